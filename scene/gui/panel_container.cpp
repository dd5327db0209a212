/*************************************************************************/
/*  panel_container.cpp                                                  */
/*************************************************************************/
// Style-box background and inset layout.
#include "scene/gui/panel_container.h"

// Paints a style box behind its children and, in the sort pass, gives the visible Control children
// that are not top level one shared area inside the box's margins.
Ref<StyleBox> PanelContainer::_get_panel_style() const {
	// Subclasses without their own "panel" still draw like a panel container.
	if (has_stylebox("panel"))
		return get_stylebox("panel");
	return get_stylebox("panel", "PanelContainer");
}

Size2 PanelContainer::get_minimum_size() const {
	Ref<StyleBox> style = get_stylebox("panel");
	Size2 ms;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible() || c->is_set_as_toplevel())
			continue;
		Size2 minsize = _child_minimum_size(c);
		// The children share one area, so the largest value per axis counts, not the sum: 30 by 10
		// and 20 by 40 need 30 by 40.
		ms.width = MAX(ms.width, minsize.width);
		ms.height = MAX(ms.height, minsize.height);
	}
	if (style.is_valid())
		ms += style->get_minimum_size();
	return ms;
}

void PanelContainer::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		Ref<StyleBox> style = _get_panel_style();
		if (style.is_valid())
			style->draw(get_canvas_item(), Rect2(Point2(), get_size()));
		return;
	}
	if (p_what != NOTIFICATION_SORT_CHILDREN)
		return;
	Ref<StyleBox> style = _get_panel_style();
	Size2 size = get_size();
	Point2 ofs;
	if (style.is_valid()) {
		// The box's minimum size covers the margins of both sides, its offset only left and top.
		// With margins of 4, a 100 by 60 container gives its children the position (4, 4) and the
		// size 92 by 52.
		size -= style->get_minimum_size();
		ofs += style->get_offset();
	}
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible() || c->is_set_as_toplevel())
			continue;
		fit_child_in_rect(c, Rect2(ofs, size));
	}
}
