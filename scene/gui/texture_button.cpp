/*************************************************************************/
/*  texture_button.cpp                                                   */
/*************************************************************************/
// Sizing, drawing and hit testing of the textured button.
#include "scene/gui/texture_button.h"

#include "core/object_type_db.h"

// Picks, sizes and hit-tests the button's textures. The setters store a value and report what it
// affects: a redraw, a new minimum size or both. On a draw notification the texture for the
// current draw mode is chosen, with fallbacks when one is unset, and drawn from the top-left
// corner at its own size times the scale, with the focus texture over it. Hit testing divides by
// the same scale, so mask bits line up with the drawn pixels. The bindings expose the same setters
// and getters as editable properties.
Size2 TextureButton::get_minimum_size() const {
	Size2 s;
	if (normal.is_valid())
		s = normal->get_size();
	else if (pressed.is_valid())
		s = pressed->get_size();
	else if (hover.is_valid())
		s = hover->get_size();
	else if (click_mask.is_valid())
		s = click_mask->get_size();
	// Scales each axis on its own: a 64 by 32 texture with scale (0.5, 2) asks for 32 by 64. With
	// no texture or mask the result is (0, 0).
	return Size2(s.x * scale.x, s.y * scale.y);
}

bool TextureButton::has_point(const Point2 &p_point) const {
	// This test has to come first, because the mask lookup below divides by both scale components.
	if (scale.x <= 0 || scale.y <= 0)
		return false;
	if (click_mask.is_valid()) {
		// Maps the point back to mask pixels: with scale (2, 2), the point (30, 10) tests bit (15,
		// 5).
		int x = (int)(p_point.x / scale.x);
		int y = (int)(p_point.y / scale.y);
		Size2 ms = click_mask->get_size();
		// The upper bounds are exclusive, since a mask 32 wide has columns 0 to 31. The bit is
		// read only after this check.
		if (x < 0 || x >= ms.x || y < 0 || y >= ms.y)
			return false;
		return click_mask->get_bit(Point2(x, y));
	}
	// Without a mask the base class decides; with one, the base test is not consulted at all.
	return Control::has_point(p_point);
}

Ref<Texture> TextureButton::_current_texture() const {
	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			return normal;
		case DRAW_PRESSED:
			// A missing pressed texture falls back to hover before normal, so a press still shows
			// when just a hover texture is set.
			return pressed.is_valid() ? pressed : (hover.is_valid() ? hover : normal);
		case DRAW_HOVER:
			if (hover.is_valid())
				return hover;
			// With no hover texture, a button that is held or toggled down keeps its pressed look
			// while the mouse is over it.
			return pressed.is_valid() && is_pressed() ? pressed : normal;
		case DRAW_DISABLED:
			return disabled.is_valid() ? disabled : normal;
	}
	return normal;
}

void TextureButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	Ref<Texture> tex = _current_texture();
	// The rectangle comes from the texture and the scale, not from the control's size, so a
	// container that enlarges the button does not stretch the picture.
	if (tex.is_valid())
		draw_texture_rect(tex, Rect2(Point2(), Size2(tex->get_width() * scale.x, tex->get_height() * scale.y)), false, modulate);
	// Drawn last so that it lies on top, and independent of the draw mode: it also shows when the
	// texture above is null.
	if (has_focus() && focused.is_valid())
		draw_texture_rect(focused, Rect2(Point2(), Size2(focused->get_width() * scale.x, focused->get_height() * scale.y)), false, modulate);
}

// ---- setters -------------------------------------------------------------------
// The textures and the mask that can size the button tell the layout, so a
// container never keeps a stale size.

void TextureButton::set_normal_texture(const Ref<Texture> &p_normal) {
	normal = p_normal;
	update();
	minimum_size_changed();
}

void TextureButton::set_pressed_texture(const Ref<Texture> &p_pressed) {
	pressed = p_pressed;
	update();
	minimum_size_changed();
}

void TextureButton::set_hover_texture(const Ref<Texture> &p_hover) {
	hover = p_hover;
	update();
	minimum_size_changed();
}

void TextureButton::set_disabled_texture(const Ref<Texture> &p_disabled) {
	disabled = p_disabled;
	// The disabled texture takes no part in get_minimum_size(), so a redraw is enough here.
	update();
}

void TextureButton::set_focused_texture(const Ref<Texture> &p_focused) {
	focused = p_focused;
}

void TextureButton::set_click_mask(const Ref<BitMap> &p_click_mask) {
	click_mask = p_click_mask;
	update();
	minimum_size_changed();
}

void TextureButton::set_scale(Size2 p_scale) {
	scale = p_scale;
	// The minimum size is multiplied by the scale, so the layout has to hear of the change as well
	// as the canvas.
	minimum_size_changed();
	update();
}

void TextureButton::set_modulate(const Color &p_modulate) {
	modulate = p_modulate;
	update();
}

Ref<Texture> TextureButton::get_normal_texture() const { return normal; }
Ref<Texture> TextureButton::get_pressed_texture() const { return pressed; }
Ref<Texture> TextureButton::get_hover_texture() const { return hover; }
Ref<Texture> TextureButton::get_disabled_texture() const { return disabled; }
Ref<Texture> TextureButton::get_focused_texture() const { return focused; }
Ref<BitMap> TextureButton::get_click_mask() const { return click_mask; }
Size2 TextureButton::get_scale() const { return scale; }
Color TextureButton::get_modulate() const { return modulate; }

void TextureButton::_bind_methods() {
	ObjectTypeDB::bind_method("set_normal_texture", &TextureButton::set_normal_texture);
	ObjectTypeDB::bind_method("set_pressed_texture", &TextureButton::set_pressed_texture);
	ObjectTypeDB::bind_method("set_hover_texture", &TextureButton::set_hover_texture);
	ObjectTypeDB::bind_method("set_disabled_texture", &TextureButton::set_disabled_texture);
	ObjectTypeDB::bind_method("set_focused_texture", &TextureButton::set_focused_texture);
	ObjectTypeDB::bind_method("set_click_mask", &TextureButton::set_click_mask);
	ObjectTypeDB::bind_method("set_scale", &TextureButton::set_scale);
	ObjectTypeDB::bind_method("set_modulate", &TextureButton::set_modulate);
	ObjectTypeDB::bind_method("get_normal_texture:Texture", &TextureButton::get_normal_texture);
	ObjectTypeDB::bind_method("get_pressed_texture:Texture", &TextureButton::get_pressed_texture);
	ObjectTypeDB::bind_method("get_hover_texture:Texture", &TextureButton::get_hover_texture);
	ObjectTypeDB::bind_method("get_disabled_texture:Texture", &TextureButton::get_disabled_texture);
	ObjectTypeDB::bind_method("get_focused_texture:Texture", &TextureButton::get_focused_texture);
	ObjectTypeDB::bind_method("get_click_mask:BitMap", &TextureButton::get_click_mask);
	ObjectTypeDB::bind_method("get_scale", &TextureButton::get_scale);
	ObjectTypeDB::bind_method("get_modulate", &TextureButton::get_modulate);

	const StringName type = get_type_static();
	// Properties reach their accessors through the names bound above, without the part after the
	// colon; renaming a bound method means changing its property too.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "textures/normal", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_texture", "get_normal_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "textures/pressed", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_pressed_texture", "get_pressed_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "textures/hover", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_hover_texture", "get_hover_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "textures/disabled", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_disabled_texture", "get_disabled_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "textures/focused", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_focused_texture", "get_focused_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "textures/click_mask", PROPERTY_HINT_RESOURCE_TYPE, "BitMap"), "set_click_mask", "get_click_mask");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "params/scale", PROPERTY_HINT_RANGE, "0.01,1024,0.01"), "set_scale", "get_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "params/modulate"), "set_modulate", "get_modulate");
}

TextureButton::TextureButton() {}
