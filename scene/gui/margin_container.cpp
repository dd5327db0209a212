/*************************************************************************/
/*  margin_container.cpp                                                 */
/*************************************************************************/
// Left-margin layout.
#include "scene/gui/margin_container.h"

// Lays Control children over one another in the container's rectangle less a left strip, whose
// width both the minimum size and the sort pass read from the theme constant "margin".
Size2 MarginContainer::get_minimum_size() const {
	int margin = get_constant("margin");
	Size2 max;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel() || c->is_hidden())
			continue;
		Size2 s = _child_minimum_size(c);
		max.width = MAX(max.width, s.width);
		max.height = MAX(max.height, s.height);
	}
	max.width += margin;
	return max;
}

void MarginContainer::_notification(int p_what) {
	if (p_what != NOTIFICATION_SORT_CHILDREN)
		return;
	int margin = get_constant("margin");
	Size2 s = get_size();
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel())
			continue;
		// With a margin of 10, a 200 by 50 container gives the child x 10, width 190 and the full
		// height of 50.
		fit_child_in_rect(c, Rect2(margin, 0, s.width - margin, s.height));
	}
}
