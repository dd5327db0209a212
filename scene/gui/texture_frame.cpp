/*************************************************************************/
/*  texture_frame.cpp                                                    */
/*************************************************************************/
// Drawing and sizing a texture frame.
#include "scene/gui/texture_frame.h"

#include "core/object_type_db.h"

// Draws one tinted texture from the top-left corner and reports the size it needs. The expand flag
// decides both: when set, the picture fills the control and asks for no space; when clear, it
// keeps the texture's size and asks for that much. So the setters of the texture and the flag
// announce a new minimum size as well as a redraw.
void TextureFrame::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || texture.is_null())
		return;
	Size2 s = expand ? get_size() : texture->get_size();
	draw_texture_rect(texture, Rect2(Point2(), s), false, modulate);
}

Size2 TextureFrame::get_minimum_size() const {
	if (!expand && texture.is_valid())
		return texture->get_size();
	// Also the answer without a texture, so an empty frame claims no space.
	return Size2();
}

void TextureFrame::set_texture(const Ref<Texture> &p_tex) {
	texture = p_tex;
	update();
	minimum_size_changed();
}

Ref<Texture> TextureFrame::get_texture() const {
	return texture;
}

void TextureFrame::set_modulate(const Color &p_tex) {
	modulate = p_tex;
	// The tint does not enter the minimum size, so only a redraw is asked for.
	update();
}

Color TextureFrame::get_modulate() const {
	return modulate;
}

void TextureFrame::set_expand(bool p_expand) {
	expand = p_expand;
	update();
	minimum_size_changed();
}

bool TextureFrame::has_expand() const {
	return expand;
}

void TextureFrame::_bind_methods() {
	ObjectTypeDB::bind_method("set_texture", &TextureFrame::set_texture);
	ObjectTypeDB::bind_method("get_texture", &TextureFrame::get_texture);
	ObjectTypeDB::bind_method("set_modulate", &TextureFrame::set_modulate);
	ObjectTypeDB::bind_method("get_modulate", &TextureFrame::get_modulate);
	ObjectTypeDB::bind_method("set_expand", &TextureFrame::set_expand);
	ObjectTypeDB::bind_method("has_expand", &TextureFrame::has_expand);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "expand"), "set_expand", "has_expand");
}
