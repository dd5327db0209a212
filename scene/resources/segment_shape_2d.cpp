/*************************************************************************/
/*  segment_shape_2d.cpp                                                 */
/*************************************************************************/
#include "scene/resources/segment_shape_2d.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"

/*************************************************************************/
/*  SegmentShape2D                                                       */
/*************************************************************************/

void SegmentShape2D::_update_shape() {
	// The server's reader takes b itself as the rectangle's size.
	Rect2 r;
	// With a = (5, 5) and b = (8, 5) the size sent is (8, 5), not the difference (3, 0).
	r.pos = a;
	r.size = b;
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), r);
	// Signalled after the send, so a listener that asks the server finds the new segment.
	emit_changed();
}

// Each end point is sent as soon as it is set. Moving the segment (0, 0)-(0, 10) to (5, 0)-(5, 10)
// by set_a and then set_b therefore passes through (5, 0)-(0, 10), and signals twice.
void SegmentShape2D::set_a(const Vector2 &p_a) {
	ERR_FAIL_COND(Math::is_nan(p_a.x) || Math::is_nan(p_a.y));
	a = p_a;
	_update_shape();
}

Vector2 SegmentShape2D::get_a() const {
	return a;
}

void SegmentShape2D::set_b(const Vector2 &p_b) {
	// A NaN in either component refuses the whole point, and the old b stays.
	ERR_FAIL_COND(Math::is_nan(p_b.x) || Math::is_nan(p_b.y));
	b = p_b;
	_update_shape();
}

Vector2 SegmentShape2D::get_b() const {
	return b;
}

void SegmentShape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_a", &SegmentShape2D::set_a);
	ObjectTypeDB::bind_method("get_a", &SegmentShape2D::get_a);
	ObjectTypeDB::bind_method("set_b", &SegmentShape2D::set_b);
	ObjectTypeDB::bind_method("get_b", &SegmentShape2D::get_b);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR2, "a"), "set_a", "get_a");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR2, "b"), "set_b", "get_b");
}

SegmentShape2D::SegmentShape2D() :
		Shape2D(Physics2DServer::get_singleton()->shape_create(Physics2DServer::SHAPE_SEGMENT)) {
	// The base class is built before a and b get their initial values, so they can be sent only
	// from the body. The server starts with (0, 0) and (0, 10).
	_update_shape();
}

/*************************************************************************/
/*  RayShape2D                                                           */
/*************************************************************************/

void RayShape2D::_update_shape() {
	// The length alone is the ray's data; its direction is not sent.
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), length);
	emit_changed();
}

void RayShape2D::set_length(real_t p_length) {
	// Checked before the store, so the field and the server both keep the last accepted length.
	ERR_FAIL_COND(Math::is_nan(p_length));
	length = p_length;
	_update_shape();
}

real_t RayShape2D::get_length() const {
	return length;
}

void RayShape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_length", &RayShape2D::set_length);
	ObjectTypeDB::bind_method("get_length", &RayShape2D::get_length);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "length"), "set_length", "get_length");
}

RayShape2D::RayShape2D() :
		Shape2D(Physics2DServer::get_singleton()->shape_create(Physics2DServer::SHAPE_RAY)) {
	// Sends the initial length of 20, since the setter has not run.
	_update_shape();
}
