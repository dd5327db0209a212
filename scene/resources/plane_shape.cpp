/*************************************************************************/
/*  plane_shape.cpp                                                      */
/*************************************************************************/
#include "scene/resources/plane_shape.h"

#include "core/object_type_db.h"
#include "servers/physics_server.h"

// Keeps a plane and mirrors it to the physics server: a new value is stored, sent to the server's
// shape, and only then announced to the owners, so they react to data already in place.
void PlaneShape::_update_shape() {
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), plane);
}

void PlaneShape::set_plane(const Plane &p_plane) {
	plane = p_plane;
	_update_shape();
	notify_change_to_owners();
}

Plane PlaneShape::get_plane() const {
	return plane;
}

void PlaneShape::_bind_methods() {
	ObjectTypeDB::bind_method("set_plane", &PlaneShape::set_plane);
	ObjectTypeDB::bind_method("get_plane", &PlaneShape::get_plane);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::PLANE, "plane", PROPERTY_HINT_NONE, ""), "set_plane", "get_plane");
}

PlaneShape::PlaneShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_PLANE)) {
	// Goes through the setter so the fresh server shape gets data at once: a floor through the
	// origin, facing up.
	set_plane(Plane(Vector3(0, 1, 0), 0));
}
