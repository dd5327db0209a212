/*************************************************************************/
/*  circle_shape_2d.cpp                                                  */
/*************************************************************************/
#include "scene/resources/circle_shape_2d.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"

// Keeps a circle's radius in the resource and mirrors it to the physics server. The constructor
// creates the server shape, and both it and set_radius finish in _update_shape, which sends the
// bare radius and then emits the change, so listeners run after the send.
void CircleShape2D::_update_shape() {
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), radius);
	emit_changed();
}

void CircleShape2D::set_radius(real_t p_radius) {
	// A NaN is refused before the field changes, so the old radius stays.
	ERR_FAIL_COND(Math::is_nan(p_radius));
	radius = p_radius;
	_update_shape();
}

real_t CircleShape2D::get_radius() const {
	return radius;
}

void CircleShape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_radius", &CircleShape2D::set_radius);
	ObjectTypeDB::bind_method("get_radius", &CircleShape2D::get_radius);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.01,16384,0.5"), "set_radius", "get_radius");
}

CircleShape2D::CircleShape2D() :
		Shape2D(Physics2DServer::get_singleton()->shape_create(Physics2DServer::SHAPE_CIRCLE)) {
	// Sends the default radius, 10, without waiting for a setter.
	_update_shape();
}
