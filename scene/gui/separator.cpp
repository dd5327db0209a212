/*************************************************************************/
/*  separator.cpp                                                        */
/*************************************************************************/
// Measuring and drawing a separator line.
#include "scene/gui/separator.h"

// Gives the control a small themed minimum size and draws its style box as a line at the box's own
// thickness, stretched along the other axis.
Size2 Separator::get_minimum_size() const {
	Size2 ms(3, 3);
	ms[orientation] = get_constant("separation");
	return ms;
}

void Separator::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	Size2i size = Size2i(get_size());
	Ref<StyleBox> style = get_stylebox("separator");
	if (style.is_null())
		return;
	Size2i line = Size2i(style->get_minimum_size() + style->get_center_size());
	if (orientation == VERTICAL)
		style->draw(get_canvas_item(), Rect2((size.x - line.x) / 2, 0, line.x, size.y));
	else
		style->draw(get_canvas_item(), Rect2(0, (size.y - line.y) / 2, size.x, line.y));
}
