/*************************************************************************/
/*  capsule_shape_2d.cpp                                                 */
/*************************************************************************/
#include "scene/resources/capsule_shape_2d.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"

// Keeps a 2D capsule's radius and height and mirrors them to the 2D physics server. Each setter
// refuses a NaN, stores its value and calls this method, which sends both sizes together and then
// signals the change, so the setters need no notification of their own.
void CapsuleShape2D::_update_shape() {
	// The order in the vector matters: x carries the radius and y the height.
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), Vector2(radius, height));
	emit_changed();
}

void CapsuleShape2D::set_radius(real_t p_radius) {
	ERR_FAIL_COND(Math::is_nan(p_radius));
	radius = p_radius;
	_update_shape();
}

real_t CapsuleShape2D::get_radius() const {
	return radius;
}

void CapsuleShape2D::set_height(real_t p_height) {
	// Tested before the assignment, so a refused value leaves the old height in place and signals
	// nothing.
	ERR_FAIL_COND(Math::is_nan(p_height));
	height = p_height;
	_update_shape();
}

real_t CapsuleShape2D::get_height() const {
	return height;
}

void CapsuleShape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_radius", &CapsuleShape2D::set_radius);
	ObjectTypeDB::bind_method("get_radius", &CapsuleShape2D::get_radius);
	ObjectTypeDB::bind_method("set_height", &CapsuleShape2D::set_height);
	ObjectTypeDB::bind_method("get_height", &CapsuleShape2D::get_height);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "radius"), "set_radius", "get_radius");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "height"), "set_height", "get_height");
}

CapsuleShape2D::CapsuleShape2D() :
		Shape2D(Physics2DServer::get_singleton()->shape_create(Physics2DServer::SHAPE_CAPSULE)) {
	// Gives the newly created server shape its first sizes, from the members' initial values.
	_update_shape();
}
