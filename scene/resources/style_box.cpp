#include "scene/resources/style_box.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"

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
