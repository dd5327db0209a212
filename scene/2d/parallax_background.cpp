/*************************************************************************/
/*  parallax_background.cpp                                              */
/*************************************************************************/
// ParallaxBackground: scroll state from the camera, limits, and placing the
// layers.
#include "scene/2d/parallax_background.h"

#include "core/object_type_db.h"
#include "scene/2d/parallax_layer.h"

void ParallaxBackground::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The name is kept in a field so that leaving the tree removes the node from the very
			// group it joined. The viewport id in it separates the cameras of different viewports.
			group_name = "__cameras_" + itos(get_viewport().get_id());
			add_to_group(group_name);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			remove_from_group(group_name);
		} break;
	}
}

// The origin becomes the scroll offset, and the two axis scales are averaged into the single
// scroll scale: a transform scaled by (2, 1) gives 1.5.
void ParallaxBackground::_camera_moved(const Matrix32 &p_transform) {
	set_scroll_offset(p_transform.get_origin());
	// Stored after the move on purpose: the layers take a new zoom one
	// camera update later than the offset that came with it.
	set_scroll_scale(p_transform.get_scale().dot(Vector2(0.5, 0.5)));
}

void ParallaxBackground::_update_scroll() {
	// Setters called outside the tree still store their value; it takes part in the next
	// repositioning made inside the tree.
	if (!is_inside_tree())
		return;

	// Only the camera's offset is multiplied by base_scale; base_offset is added unscaled. An
	// offset of 100 with base scale 0.5 and base offset 10 gives 60.
	Vector2 ofs = base_offset + offset * base_scale;
	const Size2 vps = get_viewport_size();

	// The scroll offset runs opposite to the view, so it is negated to compare the view's edges
	// with the limits. An offset of -300 puts the left edge at 300; with an 800 wide viewport and
	// limits 0 to 1000 the right edge would be at 1100, so the left edge becomes 200 and the
	// layers get -200.
	ofs = -ofs;
	// Each axis is limited only while its begin is below its end. Both limits start equal, so a
	// new background scrolls freely, and one axis can be limited without the other.
	if (limit_begin.x < limit_end.x) {
		if (ofs.x < limit_begin.x)
			ofs.x = limit_begin.x;
		else if (ofs.x + vps.x > limit_end.x)
			ofs.x = limit_end.x - vps.x;
	}
	if (limit_begin.y < limit_end.y) {
		if (ofs.y < limit_begin.y)
			ofs.y = limit_begin.y;
		else if (ofs.y + vps.y > limit_end.y)
			ofs.y = limit_end.y - vps.y;
	}
	ofs = -ofs;

	for (int i = 0; i < get_child_count(); i++) {
		// Only direct children are placed. Children of other types are skipped, and a layer nested
		// under one of them is not reached.
		ParallaxLayer *l = Object::cast_to<ParallaxLayer>(get_child(i));
		if (l)
			l->set_base_offset_and_scale(ofs, scale);
	}
}

void ParallaxBackground::set_scroll_offset(const Point2 &p_ofs) {
	offset = p_ofs;
	_update_scroll();
}

Point2 ParallaxBackground::get_scroll_offset() const {
	return offset;
}

// Does not reposition the layers, unlike the other setters here; _camera_moved depends on that for
// its one-update delay.
void ParallaxBackground::set_scroll_scale(float p_scale) {
	scale = p_scale;
}

float ParallaxBackground::get_scroll_scale() const {
	return scale;
}

void ParallaxBackground::set_scroll_base_offset(const Point2 &p_ofs) {
	base_offset = p_ofs;
	_update_scroll();
}

Point2 ParallaxBackground::get_scroll_base_offset() const {
	return base_offset;
}

void ParallaxBackground::set_scroll_base_scale(const Point2 &p_scale) {
	base_scale = p_scale;
	_update_scroll();
}

Point2 ParallaxBackground::get_scroll_base_scale() const {
	return base_scale;
}

void ParallaxBackground::set_limit_begin(const Point2 &p_ofs) {
	limit_begin = p_ofs;
	_update_scroll();
}

Point2 ParallaxBackground::get_limit_begin() const {
	return limit_begin;
}

void ParallaxBackground::set_limit_end(const Point2 &p_ofs) {
	limit_end = p_ofs;
	_update_scroll();
}

Point2 ParallaxBackground::get_limit_end() const {
	return limit_end;
}

void ParallaxBackground::_bind_methods() {
	const StringName type = get_type_static();

	// Bound because the camera group reaches this method by its name, so renaming it must include
	// this string and the caller's.
	ObjectTypeDB::bind_method("_camera_moved", &ParallaxBackground::_camera_moved);
	ObjectTypeDB::bind_method("set_scroll_offset", &ParallaxBackground::set_scroll_offset);
	ObjectTypeDB::bind_method("get_scroll_offset", &ParallaxBackground::get_scroll_offset);
	ObjectTypeDB::bind_method("set_scroll_base_offset", &ParallaxBackground::set_scroll_base_offset);
	ObjectTypeDB::bind_method("get_scroll_base_offset", &ParallaxBackground::get_scroll_base_offset);
	ObjectTypeDB::bind_method("set_scroll_base_scale", &ParallaxBackground::set_scroll_base_scale);
	ObjectTypeDB::bind_method("get_scroll_base_scale", &ParallaxBackground::get_scroll_base_scale);
	ObjectTypeDB::bind_method("set_limit_begin", &ParallaxBackground::set_limit_begin);
	ObjectTypeDB::bind_method("get_limit_begin", &ParallaxBackground::get_limit_begin);
	ObjectTypeDB::bind_method("set_limit_end", &ParallaxBackground::set_limit_end);
	ObjectTypeDB::bind_method("get_limit_end", &ParallaxBackground::get_limit_end);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "scroll/offset"), "set_scroll_offset", "get_scroll_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "scroll/base_offset"), "set_scroll_base_offset", "get_scroll_base_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "scroll/base_scale"), "set_scroll_base_scale", "get_scroll_base_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "scroll/limit_begin"), "set_limit_begin", "get_limit_begin");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "scroll/limit_end"), "set_limit_end", "get_limit_end");
}

ParallaxBackground::ParallaxBackground() {
	// Behind the viewport's own canvas unless told otherwise.
	set_layer(-1);
}
