/*************************************************************************/
/*  popup_panel.cpp                                                      */
/*************************************************************************/
#include "scene/gui/popup_panel.h"

void PopupPanel::set_child_rect(Control *p_child) {
	ERR_FAIL_NULL(p_child);
	// The style box is read once here. With margins of 8 on each side, the child fills the panel
	// less 8 units at every edge, and it keeps those numbers until this is called again.
	Ref<StyleBox> p = get_stylebox("panel");
	p_child->set_area_as_parent_rect(0);
	for (int i = 0; i < 4; i++)
		p_child->set_margin(Margin(i), p->get_margin(Margin(i)));
}

void PopupPanel::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW)
		get_stylebox("panel")->draw(get_canvas_item(), Rect2(Point2(), get_size()));
}
