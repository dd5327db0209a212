/*************************************************************************/
/*  concave_polygon_shape.cpp                                            */
/*************************************************************************/
#include "scene/resources/concave_polygon_shape.h"

#include "core/object_type_db.h"
#include "servers/physics_server.h"

// "data" is handed over as is: a file stores exactly what the server gave.
bool ConcavePolygonShape::_set(const StringName &p_name, const Variant &p_value) {
	// False means the name is not handled here; _get answers unknown names the same way.
	if (String(p_name) != "data")
		return false;
	// The value goes on without a check of type or length here, and true says only that the name
	// was recognised.
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), p_value);
	return true;
}

bool ConcavePolygonShape::_get(const StringName &p_name, Variant &r_ret) const {
	if (String(p_name) != "data")
		return false;
	r_ret = PhysicsServer::get_singleton()->shape_get_data(get_rid());
	return true;
}

void ConcavePolygonShape::_get_property_list(List<PropertyInfo> *p_list) const {
	// Must stay spelled as _set and _get compare it, or the listed property could not be read or
	// written.
	p_list->push_back(PropertyInfo(Variant::ARRAY, "data"));
}

void ConcavePolygonShape::set_faces(const DVector<Vector3> &p_faces) {
	PhysicsServer::get_singleton()->shape_set_data(get_rid(), p_faces);
	// Comes after the server call, so an owner that reacts by calling get_faces asks a server that
	// has already been handed the new list.
	notify_change_to_owners();
}

DVector<Vector3> ConcavePolygonShape::get_faces() const {
	return PhysicsServer::get_singleton()->shape_get_data(get_rid());
}

void ConcavePolygonShape::_bind_methods() {
	ObjectTypeDB::bind_method("set_faces", &ConcavePolygonShape::set_faces);
	ObjectTypeDB::bind_method("get_faces", &ConcavePolygonShape::get_faces);
}

ConcavePolygonShape::ConcavePolygonShape() :
		Shape(PhysicsServer::get_singleton()->shape_create(PhysicsServer::SHAPE_CONCAVE_POLYGON)) {}
