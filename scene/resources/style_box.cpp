#include "scene/resources/style_box.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "servers/visual_server.h"

bool StyleBox::test_mask(const Point2 &p_point, const Rect2 &p_rect) const {
	return true;
}

void StyleBox::set_default_margin(Margin p_margin, float p_value) {
	ERR_FAIL_INDEX(p_margin, 4);
	margin[p_margin] = p_value;
	emit_changed();
}

float StyleBox::get_default_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	return margin[p_margin];
}

float StyleBox::get_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	// 0 is a valid setting that hides a larger style margin; only a
	// negative value means "not set".
	if (margin[p_margin] < 0)
		return get_style_margin(p_margin);
	return margin[p_margin];
}

Size2 StyleBox::get_minimum_size() const {
	return Size2(get_margin(MARGIN_LEFT) + get_margin(MARGIN_RIGHT), get_margin(MARGIN_TOP) + get_margin(MARGIN_BOTTOM));
}

Point2 StyleBox::get_offset() const {
	return Point2(get_margin(MARGIN_LEFT), get_margin(MARGIN_TOP));
}

Size2 StyleBox::get_center_size() const {
	return Size2();
}

void StyleBox::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("sbx", get_type_static());
}

void StyleBox::_bind_methods() {
	ObjectTypeDB::bind_method("test_mask", &StyleBox::test_mask);
	ObjectTypeDB::bind_method("set_default_margin", &StyleBox::set_default_margin);
	ObjectTypeDB::bind_method("get_default_margin", &StyleBox::get_default_margin);
	ObjectTypeDB::bind_method("get_margin", &StyleBox::get_margin);
	ObjectTypeDB::bind_method("get_minimum_size", &StyleBox::get_minimum_size);
	ObjectTypeDB::bind_method("get_center_size", &StyleBox::get_center_size);
	ObjectTypeDB::bind_method("get_offset", &StyleBox::get_offset);
	ObjectTypeDB::bind_method("draw", &StyleBox::draw);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "content_margin/left", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_LEFT);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "content_margin/right", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_RIGHT);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "content_margin/top", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_TOP);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "content_margin/bottom", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_BOTTOM);
}

StyleBox::StyleBox() {
	for (int i = 0; i < 4; i++)
		margin[i] = -1;
}

// ---- StyleBoxTexture -------------------------------------------------------

float StyleBoxTexture::get_style_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	return margin[p_margin];
}

void StyleBoxTexture::set_texture(RES p_texture) {
	texture = Ref<Texture>(p_texture);
	emit_changed();
}

RES StyleBoxTexture::get_texture() const {
	return texture;
}

void StyleBoxTexture::set_margin_size(Margin p_margin, float p_size) {
	ERR_FAIL_INDEX(p_margin, 4);
	margin[p_margin] = p_size;
	emit_changed();
}

float StyleBoxTexture::get_margin_size(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	return margin[p_margin];
}

void StyleBoxTexture::set_expand_margin_size(Margin p_expand_margin, float p_size) {
	ERR_FAIL_INDEX(p_expand_margin, 4);
	expand_margin[p_expand_margin] = p_size;
	emit_changed();
}

float StyleBoxTexture::get_expand_margin_size(Margin p_expand_margin) const {
	ERR_FAIL_INDEX_V(p_expand_margin, 4, 0.0);
	return expand_margin[p_expand_margin];
}

void StyleBoxTexture::set_draw_center(bool p_draw) {
	draw_center = p_draw;
	emit_changed();
}

bool StyleBoxTexture::get_draw_center() const {
	return draw_center;
}

Size2 StyleBoxTexture::get_center_size() const {
	if (texture.is_null())
		return Size2();
	return texture->get_size() - get_minimum_size();
}

void StyleBoxTexture::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	if (texture.is_null())
		return;
	Rect2 r = p_rect;
	r.pos.x -= expand_margin[MARGIN_LEFT];
	r.pos.y -= expand_margin[MARGIN_TOP];
	r.size.x += expand_margin[MARGIN_LEFT] + expand_margin[MARGIN_RIGHT];
	r.size.y += expand_margin[MARGIN_TOP] + expand_margin[MARGIN_BOTTOM];
	VisualServer::get_singleton()->canvas_item_add_style_box(p_canvas_item, r, texture->get_rid(), Vector2(margin[MARGIN_LEFT], margin[MARGIN_TOP]), Vector2(margin[MARGIN_RIGHT], margin[MARGIN_BOTTOM]), draw_center, Color(1, 1, 1, 1));
}

void StyleBoxTexture::_bind_methods() {
	ObjectTypeDB::bind_method("set_texture", &StyleBoxTexture::set_texture);
	ObjectTypeDB::bind_method("get_texture:Texture", &StyleBoxTexture::get_texture);
	ObjectTypeDB::bind_method("set_margin_size", &StyleBoxTexture::set_margin_size);
	ObjectTypeDB::bind_method("get_margin_size", &StyleBoxTexture::get_margin_size);
	ObjectTypeDB::bind_method("set_expand_margin_size", &StyleBoxTexture::set_expand_margin_size);
	ObjectTypeDB::bind_method("get_expand_margin_size", &StyleBoxTexture::get_expand_margin_size);
	ObjectTypeDB::bind_method("set_draw_center", &StyleBoxTexture::set_draw_center);
	ObjectTypeDB::bind_method("get_draw_center", &StyleBoxTexture::get_draw_center);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	const char *sides[4] = { "left", "right", "top", "bottom" };
	const Margin order[4] = { MARGIN_LEFT, MARGIN_RIGHT, MARGIN_TOP, MARGIN_BOTTOM };
	for (int i = 0; i < 4; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, String("margin/") + sides[i], PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", order[i]);
	for (int i = 0; i < 4; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, String("expand_margin/") + sides[i], PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", order[i]);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "get_draw_center");
}
