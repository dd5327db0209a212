/*************************************************************************/
/*  ray_shape.cpp                                                        */
/*************************************************************************/
#include "scene/resources/ray_shape.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_server.h"

// Keeps the ray's length and the physics server's shape in step: each accepted length is stored,
// sent as the shape's data and then announced.
void RayShape::_update_shape() {
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), length);
	emit_changed();
}

void RayShape::set_length(real_t p_length) {
	// A NaN is refused before the field changes, so the previous length stays in both places.
	ERR_FAIL_COND(Math::is_nan(p_length));
	length = p_length;
	_update_shape();
	notify_change_to_owners();
}

real_t RayShape::get_length() const {
	return length;
}

void RayShape::_bind_methods() {
	ObjectTypeDB::bind_method("set_length", &RayShape::set_length);
	ObjectTypeDB::bind_method("get_length", &RayShape::get_length);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_RANGE, "0,4096,0.01"), "set_length", "get_length");
}

RayShape::RayShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_RAY)) {
	// length has no initial value in the class, so this call both sets it and sends it to the new
	// server shape.
	set_length(1.0);
}
