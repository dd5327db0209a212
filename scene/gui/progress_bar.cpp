/*************************************************************************/
/*  progress_bar.cpp                                                     */
/*************************************************************************/
// Minimum size and drawing of the progress bar.
#include "scene/gui/progress_bar.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"

Size2 ProgressBar::get_minimum_size() const {
	Ref<StyleBox> bg = get_stylebox("bg");
	Ref<Font> font = get_font("font");
	Size2 ms = bg->get_minimum_size() + bg->get_center_size();
	// The height must leave room for a line of text between the box's own margins, even where the
	// centre of the box is lower than the font. The width ignores the text.
	ms.height = MAX(ms.height, bg->get_minimum_size().height + widget_font_height(font));
	return ms;
}

void ProgressBar::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	Ref<StyleBox> bg = get_stylebox("bg");
	Ref<StyleBox> fg = get_stylebox("fg");
	Ref<Font> font = get_font("font");
	Color font_color = get_color("font_color");
	Size2 size = get_size();
	float u = get_unit_value();

	draw_style_box(bg, Rect2(Point2(), size));
	// The fill always holds its own margins; narrower, it is not drawn.
	int m = (int)fg->get_minimum_size().width;
	// p is the fill's length beyond its own margins. With a width of 100, a fill minimum of 10 and
	// a unit value of 0.5, p is 40 and the fill is drawn 50 wide; at 0.1 p is 0 and nothing is
	// drawn.
	int p = (int)(size.width * u - m);
	if (p > 0)
		draw_style_box(fg, Rect2(0, 0, p + fg->get_minimum_size().width, size.height));

	if (percent_visible && font.is_valid()) {
		// The cast cuts off the fraction, so 0.999 shows as 99%.
		String text = itos((int)(get_unit_value() * 100)) + "%";
		// The y coordinate is the baseline: with a bar 30 high, a font height of 20 and an ascent
		// of 15, it is 15 + 5 = 20.
		font->draw_halign(get_canvas_item(), Point2(0, font->get_ascent() + (size.height - font->get_height()) / 2), HALIGN_CENTER, size.width, text, font_color);
	}
}

// A redraw is enough, since the minimum size does not depend on this flag.
void ProgressBar::set_percent_visible(bool p_visible) {
	percent_visible = p_visible;
	update();
}

bool ProgressBar::is_percent_visible() const { return percent_visible; }

void ProgressBar::_bind_methods() {
	ObjectTypeDB::bind_method("set_percent_visible", &ProgressBar::set_percent_visible);
	ObjectTypeDB::bind_method("is_percent_visible", &ProgressBar::is_percent_visible);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "percent/visible"), "set_percent_visible", "is_percent_visible");
}

ProgressBar::ProgressBar() {
	set_v_size_flags(0);
}
