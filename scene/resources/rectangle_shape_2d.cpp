/*************************************************************************/
/*  rectangle_shape_2d.cpp                                               */
/*************************************************************************/
#include "scene/resources/rectangle_shape_2d.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"

// Holds the half sizes of a rectangle and sends them to the 2D physics server at construction and
// after each accepted change, signalling once they are sent.
void RectangleShape2D::_update_shape() {
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), extents);
	emit_changed();
}

void RectangleShape2D::set_extents(const Vector2 &p_extents) {
	// One NaN component refuses the whole vector: (NaN, 5) leaves both old extents in place.
	ERR_FAIL_COND(Math::is_nan(p_extents.x) || Math::is_nan(p_extents.y));
	extents = p_extents;
	_update_shape();
}

Vector2 RectangleShape2D::get_extents() const {
	return extents;
}

void RectangleShape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_extents", &RectangleShape2D::set_extents);
	ObjectTypeDB::bind_method("get_extents", &RectangleShape2D::get_extents);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR2, "extents"), "set_extents", "get_extents");
}

RectangleShape2D::RectangleShape2D() :
		Shape2D(Physics2DServer::get_singleton()->shape_create(Physics2DServer::SHAPE_RECTANGLE)) {
	// The extents already hold (10, 10) here, so the server starts with a 20 by 20 rectangle.
	_update_shape();
}
