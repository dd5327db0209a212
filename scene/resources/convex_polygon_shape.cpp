/*************************************************************************/
/*  convex_polygon_shape.cpp                                             */
/*************************************************************************/
#include "scene/resources/convex_polygon_shape.h"

#include "core/object_type_db.h"
#include "servers/physics_server.h"

// Stores a point cloud and hands it to the physics server as the shape's data. set_points keeps
// the list first, then _update_shape sends that field and emits the change, and the owners are
// notified last, once the server call has been made. get_points reads the field and never asks the
// server.
void ConvexPolygonShape::_update_shape() {
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), points);
	emit_changed();
}

void ConvexPolygonShape::set_points(const DVector<Vector3> &p_points) {
	points = p_points;
	_update_shape();
	notify_change_to_owners();
}

DVector<Vector3> ConvexPolygonShape::get_points() const {
	return points;
}

void ConvexPolygonShape::_bind_methods() {
	ObjectTypeDB::bind_method("set_points", &ConvexPolygonShape::set_points);
	ObjectTypeDB::bind_method("get_points", &ConvexPolygonShape::get_points);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::ARRAY, "points"), "set_points", "get_points");
}

ConvexPolygonShape::ConvexPolygonShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_CONVEX_POLYGON)) {}
