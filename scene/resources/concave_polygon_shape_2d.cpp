/*************************************************************************/
/*  concave_polygon_shape_2d.cpp                                         */
/*************************************************************************/
#include "scene/resources/concave_polygon_shape_2d.h"

#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"

// Passes a flat list of segment end points between callers and the physics server, with no field
// of its own to hold them. The "segments" property uses the same setter and getter as scripts, so
// reading it costs a server call. Setting the list emits no change from here.
void ConcavePolygonShape2D::set_segments(const DVector<Vector2> &p_segments) {
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), p_segments);
}

DVector<Vector2> ConcavePolygonShape2D::get_segments() const {
	// The server's answer is converted to the vector type on return.
	return Physics2DServer::get_singleton()->shape_get_data(get_rid());
}

void ConcavePolygonShape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_segments", &ConcavePolygonShape2D::set_segments);
	ObjectTypeDB::bind_method("get_segments", &ConcavePolygonShape2D::get_segments);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR2_ARRAY, "segments"), "set_segments", "get_segments");
}

// The server shape starts with no segments; nothing is sent.
ConcavePolygonShape2D::ConcavePolygonShape2D() :
		Shape2D(Physics2DServer::get_singleton()->shape_create(Physics2DServer::SHAPE_CONCAVE_POLYGON)) {}
