/*************************************************************************/
/*  panel.cpp                                                            */
/*************************************************************************/
// Drawing the panel's style box.
#include "scene/gui/panel.h"

// Paints the theme's "panel" style box across the control's full rectangle on a draw notification,
// and paints nothing when there is no such box.
void Panel::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	Ref<StyleBox> style = get_stylebox("panel");
	if (style.is_valid())
		style->draw(get_canvas_item(), Rect2(Point2(), get_size()));
}
