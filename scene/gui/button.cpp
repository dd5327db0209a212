/*************************************************************************/
/*  button.cpp                                                           */
/*************************************************************************/
// Minimum size and drawing of the push button.
#include "scene/gui/button.h"
#include "scene/gui/widget_theme.h"

#include "core/object_type_db.h"

#include <cmath>

// Measures and paints a push button from its text, icon and theme items. The minimum size is
// computed on demand and cached; the setters that affect it drop the cache before they announce
// the change, and a theme change or entering the tree drops it too. Drawing asks the base class
// for the draw mode, which picks the background and text colour, and then lays text and icon over
// it. Measuring and drawing both take the icon from one helper, so they agree on which icon is
// shown.
Ref<Texture> Button::_effective_icon() const {
	if (icon.is_valid())
		return icon;
	if (has_icon("icon"))
		return get_icon("icon");
	return Ref<Texture>();
}

Size2 Button::get_minimum_size() const {
	if (minsize_valid)
		return minsize_cache;
	Size2 m = widget_string_size(get_font("font"), text);
	// Clipped text asks for no width but still counts for the height, so a line of text fits
	// vertically.
	if (clip_text)
		m.width = 0;
	Ref<Texture> tex = _effective_icon();
	if (tex.is_valid()) {
		m.height = MAX(m.height, tex->get_height());
		m.width += tex->get_width();
		if (text != "")
			m.width += get_constant("hseparation");
	}
	// The "normal" box is used whatever the draw mode, so hovering or pressing never changes the
	// size and the cache need not depend on the mode.
	minsize_cache = get_stylebox("normal")->get_minimum_size() + m;
	minsize_valid = true;
	return minsize_cache;
}

void Button::_notification(int p_what) {
	// This must come before the early return below, which leaves for everything but drawing.
	if (p_what == NOTIFICATION_THEME_CHANGED || p_what == NOTIFICATION_ENTER_TREE)
		minsize_valid = false;
	if (p_what != NOTIFICATION_DRAW)
		return;
	RID ci = get_canvas_item();
	Size2 size = get_size();
	Rect2 whole(Point2(), size);
	Color color;

	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			// Flat only removes the normal background; the hover, pressed and disabled boxes are
			// still drawn.
			if (!flat)
				get_stylebox("normal")->draw(ci, whole);
			color = get_color("font_color");
			break;
		case DRAW_PRESSED:
			get_stylebox("pressed")->draw(ci, whole);
			// The pressed colour is optional in the theme and falls back to the normal one; the
			// hover and disabled colours are looked up without such a test.
			color = has_color("font_color_pressed") ? get_color("font_color_pressed") : get_color("font_color");
			break;
		case DRAW_HOVER:
			get_stylebox("hover")->draw(ci, whole);
			color = get_color("font_color_hover");
			break;
		case DRAW_DISABLED:
			get_stylebox("disabled")->draw(ci, whole);
			color = get_color("font_color_disabled");
			break;
	}

	// The content sits by the "normal" box in every mode, so it does not
	// jump when the background changes.
	Ref<StyleBox> style = get_stylebox("normal");
	Ref<Font> font = get_font("font");
	Ref<Texture> tex = _effective_icon();

	Point2 icon_ofs = tex.is_valid() ? Point2(tex->get_width() + get_constant("hseparation"), 0) : Point2();
	int text_clip = (int)(size.width - style->get_minimum_size().width - icon_ofs.x);
	Size2 text_size = widget_string_size(font, text);
	// Half of the space left over. With a width of 100, a style minimum of 10, an icon offset of
	// 20 and a text width of 40, x is 15; centring then adds the 20 and the style's own offset.
	Point2 text_ofs = (size - style->get_minimum_size() - icon_ofs - text_size) / 2.0;

	switch (align) {
		case ALIGN_LEFT:
			// Left and right alignment replace x outright and keep only the centred y.
			text_ofs.x = style->get_margin(MARGIN_LEFT) + icon_ofs.x;
			text_ofs.y += style->get_offset().y;
			break;
		case ALIGN_CENTER:
			text_ofs += icon_ofs;
			text_ofs += style->get_offset();
			break;
		case ALIGN_RIGHT:
			text_ofs.x = size.width - style->get_margin(MARGIN_RIGHT) - text_size.width;
			text_ofs.y += style->get_offset().y;
			break;
	}
	// Text is drawn from its baseline, so the ascent turns the top of the line into the drawing
	// position.
	text_ofs.y += widget_font_ascent(font);
	// A width of -1 means no clipping.
	widget_draw_string(font, ci, text_ofs.floor(), text, color, clip_text ? text_clip : -1);

	if (tex.is_valid()) {
		double y = std::floor(((double)size.height - tex->get_height()) / 2.0);
		Color modulate = is_disabled() ? Color(1, 1, 1, 0.4) : Color(1, 1, 1, 1);
		tex->draw(ci, Point2(style->get_offset().x, y), modulate);
	}

	// Drawn last, so the focus box lies over the background, text and icon.
	if (has_focus())
		get_stylebox("focus")->draw(ci, whole);
}

// ---- properties ----------------------------------------------------------------

void Button::set_text(const String &p_text) {
	if (text == p_text)
		return;
	text = XL_MESSAGE(p_text);
	// The cache has to be dropped before minimum_size_changed(), or a new measurement would return
	// the old size.
	minsize_valid = false;
	update();
	minimum_size_changed();
}

String Button::get_text() const { return text; }

void Button::set_icon(const Ref<Texture> &p_icon) {
	if (icon == p_icon)
		return;
	icon = p_icon;
	minsize_valid = false;
	update();
	minimum_size_changed();
}

Ref<Texture> Button::get_icon() const { return icon; }

void Button::set_flat(bool p_flat) {
	// Neither this nor the alignment enters the minimum size, so a redraw is enough.
	flat = p_flat;
	update();
}

bool Button::is_flat() const { return flat; }

void Button::set_clip_text(bool p_clip_text) {
	clip_text = p_clip_text;
	minsize_valid = false;
	update();
	minimum_size_changed();
}

bool Button::get_clip_text() const { return clip_text; }

void Button::set_text_align(TextAlign p_align) {
	align = p_align;
	update();
}

Button::TextAlign Button::get_text_align() const { return align; }

void Button::_bind_methods() {
	ObjectTypeDB::bind_method("set_text", &Button::set_text);
	ObjectTypeDB::bind_method("get_text", &Button::get_text);
	ObjectTypeDB::bind_method("set_button_icon", &Button::set_icon);
	// The cast picks the getter without arguments, since the header also brings in the theme
	// lookup of the same name.
	ObjectTypeDB::bind_method("get_button_icon:Texture", static_cast<Ref<Texture> (Button::*)() const>(&Button::get_icon));
	ObjectTypeDB::bind_method("set_flat", &Button::set_flat);
	ObjectTypeDB::bind_method("set_clip_text", &Button::set_clip_text);
	ObjectTypeDB::bind_method("get_clip_text", &Button::get_clip_text);
	ObjectTypeDB::bind_method("set_text_align", &Button::set_text_align);
	ObjectTypeDB::bind_method("get_text_align", &Button::get_text_align);
	ObjectTypeDB::bind_method("is_flat", &Button::is_flat);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_text", "get_text");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "icon", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_button_icon", "get_button_icon");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "flat"), "set_flat", "is_flat");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "clip_text"), "set_clip_text", "get_clip_text");
	// The order of the names must match TextAlign, whose values run from 0 for left to 2 for
	// right.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right"), "set_text_align", "get_text_align");
}

Button::Button(const String &p_text) {
	set_stop_mouse(true);
	set_text(p_text);
}
