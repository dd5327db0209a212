/*************************************************************************/
/*  shape.cpp                                                            */
/*************************************************************************/
#include "scene/resources/shape.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "servers/physics_server.h"

Shape::Shape() {
	ERR_PRINT("Constructor must not be called!");
}

Shape::Shape(const RID &p_rid) :
		shape(p_rid) {}

// A resource may outlive the server at shutdown; the server then took its
// shapes with it.
Shape::~Shape() {
	if (shape.is_valid() && PhysicsServer::get_singleton())
		PhysicsServer::get_singleton()->free(shape);
}

void Shape::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("shp", get_type_static());
}
