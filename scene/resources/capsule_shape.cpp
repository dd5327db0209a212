/*************************************************************************/
/*  capsule_shape.cpp                                                    */
/*************************************************************************/
#include "scene/resources/capsule_shape.h"

#include "core/dictionary.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_server.h"

// Both keys always go out, so the server never sees half a capsule.
void CapsuleShape::_update_shape() {
	Dictionary d;
	d["radius"] = radius;
	d["height"] = height;
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), d);
}

void CapsuleShape::set_radius(real_t p_radius) {
	// A NaN returns here, before the assignment, so the old radius stays in use here and on the
	// server. Zero and negative values pass this test.
	ERR_FAIL_COND(Math::is_nan(p_radius));
	radius = p_radius;
	// Sends the stored height along with the new radius: set_radius(2) on a new capsule sends
	// radius 2, height 1. The owners are notified only after the server has the new data.
	_update_shape();
	notify_change_to_owners();
}

real_t CapsuleShape::get_radius() const {
	return radius;
}

void CapsuleShape::set_height(real_t p_height) {
	ERR_FAIL_COND(Math::is_nan(p_height));
	height = p_height;
	_update_shape();
	notify_change_to_owners();
}

real_t CapsuleShape::get_height() const {
	return height;
}

void CapsuleShape::_bind_methods() {
	ObjectTypeDB::bind_method("set_radius", &CapsuleShape::set_radius);
	ObjectTypeDB::bind_method("get_radius", &CapsuleShape::get_radius);
	ObjectTypeDB::bind_method("set_height", &CapsuleShape::set_height);
	ObjectTypeDB::bind_method("get_height", &CapsuleShape::get_height);

	// The range is a hint for the property's editor; set_radius itself does not clamp to it.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_radius", "get_radius");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_height", "get_height");
}

CapsuleShape::CapsuleShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_CAPSULE)) {
	// The member initializers have already set both sizes to 1.0, so this first send carries
	// complete data.
	_update_shape();
}
