/*************************************************************************/
/*  box_shape.cpp                                                        */
/*************************************************************************/
#include "scene/resources/box_shape.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_server.h"

// Keeps a box's half extents and mirrors them to the physics server. A change passes the NaN test
// in set_extents, is stored, goes to the server's shape and is then announced to the owners;
// get_extents answers from the local copy.
void BoxShape::_update_shape() {
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), extents);
}

void BoxShape::set_extents(const Vector3 &p_extents) {
	ERR_FAIL_COND(Math::is_nan(p_extents.x) || Math::is_nan(p_extents.y) || Math::is_nan(p_extents.z));
	extents = p_extents;
	_update_shape();
	notify_change_to_owners();
}

Vector3 BoxShape::get_extents() const {
	return extents;
}

void BoxShape::_bind_methods() {
	ObjectTypeDB::bind_method("set_extents", &BoxShape::set_extents);
	ObjectTypeDB::bind_method("get_extents", &BoxShape::get_extents);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR3, "extents", PROPERTY_HINT_NONE, ""), "set_extents", "get_extents");
}

BoxShape::BoxShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_BOX)) {
	// The setter both stores the default and sends it, as shape_create receives only the type.
	// Half extents of 1 make a 2 x 2 x 2 box.
	set_extents(Vector3(1, 1, 1));
}
