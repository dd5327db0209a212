/*************************************************************************/
/*  sphere_shape.cpp                                                     */
/*************************************************************************/
#include "scene/resources/sphere_shape.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_server.h"

// Keeps a sphere's radius in step with its shape on the physics server: the constructor creates
// the server shape, and each accepted radius is stored, sent there by RID and then announced to
// the owners, who are told only after the server call.
void SphereShape::_update_shape() {
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), radius);
}

void SphereShape::set_radius(real_t p_radius) {
	ERR_FAIL_COND(Math::is_nan(p_radius));
	radius = p_radius;
	_update_shape();
	notify_change_to_owners();
}

real_t SphereShape::get_radius() const {
	return radius;
}

void SphereShape::_bind_methods() {
	ObjectTypeDB::bind_method("set_radius", &SphereShape::set_radius);
	ObjectTypeDB::bind_method("get_radius", &SphereShape::get_radius);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0,4096,0.01"), "set_radius", "get_radius");
}

SphereShape::SphereShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_SPHERE)) {
	// Goes through the setter so that the server shape gets a radius too, not just the field.
	set_radius(1.0);
}
