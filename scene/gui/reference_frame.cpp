/*************************************************************************/
/*  reference_frame.cpp                                                  */
/*************************************************************************/
// Drawing the editing outline.
#include "scene/gui/reference_frame.h"

#include "scene/main/scene_tree.h"

// Answers a draw notification by outlining the control's whole area; the inside-tree test comes
// before get_tree() because the editor hint is read through the tree.
void ReferenceFrame::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || !is_inside_tree() || !get_tree()->is_editor_hint())
		return;
	draw_style_box(get_stylebox("border"), Rect2(Point2(), get_size()));
}
