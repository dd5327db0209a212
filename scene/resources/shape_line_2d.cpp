/*************************************************************************/
/*  shape_line_2d.cpp                                                    */
/*************************************************************************/
#include "scene/resources/shape_line_2d.h"

#include "core/array.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"

// Sends both values in one array, normal first and d second, so changing either one resends the
// other as it stands. On a new shape, setting the normal to (1, 0) sends [(1, 0), 0], and then
// setting d to 5 sends [(1, 0), 5].
void LineShape2D::_update_shape() {
	Array arr;
	arr.push_back(normal);
	arr.push_back(d);
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), arr);
}

// The member must be assigned before the push, which reads the fields and takes no arguments.
void LineShape2D::set_normal(const Vector2 &p_normal) {
	normal = p_normal;
	_update_shape();
}

Vector2 LineShape2D::get_normal() const {
	return normal;
}

void LineShape2D::set_d(real_t p_d) {
	d = p_d;
	_update_shape();
}

real_t LineShape2D::get_d() const {
	return d;
}

void LineShape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_normal", &LineShape2D::set_normal);
	ObjectTypeDB::bind_method("get_normal", &LineShape2D::get_normal);
	ObjectTypeDB::bind_method("set_d", &LineShape2D::set_d);
	ObjectTypeDB::bind_method("get_d", &LineShape2D::get_d);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR2, "normal"), "set_normal", "get_normal");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "d"), "set_d", "get_d");
}

LineShape2D::LineShape2D() :
		Shape2D(Physics2DServer::get_singleton()->shape_create(Physics2DServer::SHAPE_LINE)) {
	// The base already holds the new RID and the field defaults are set by now, so this gives the
	// server the same line the getters report.
	_update_shape();
}
