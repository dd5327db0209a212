/*************************************************************************/
/*  shape_2d.cpp                                                         */
/*************************************************************************/
#include "scene/resources/shape_2d.h"

#include "core/array.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"

// The contact buffer of the script tests: 16 point pairs.
static const int SHAPE2D_MAX_CONTACT_PAIRS = 16;

Shape2D::Shape2D(const RID &p_rid) :
		shape(p_rid) {}

Shape2D::~Shape2D() {
	Physics2DServer::get_singleton()->free(shape);
}

// The value is stored unclamped and with no early return for an equal value, so each call reaches
// the server.
void Shape2D::set_custom_solver_bias(real_t p_bias) {
	custom_bias = p_bias;
	Physics2DServer::get_singleton()->shape_set_custom_solver_bias(shape, custom_bias);
}

real_t Shape2D::get_custom_solver_bias() const {
	return custom_bias;
}

// A null p_shape reports an error and returns false, the same result as two shapes that are apart.
bool Shape2D::collide_with_motion(const Matrix32 &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_shape_motion) {
	ERR_FAIL_COND_V(p_shape.is_null(), false);
	int count = 0;
	// The null buffer with room for 0 pairs asks for the yes or no answer alone; count is there
	// because the call needs an output argument, and its value is dropped.
	return Physics2DServer::get_singleton()->shape_collide(get_rid(), p_local_xform, p_local_motion, p_shape->get_rid(), p_shape_xform, p_shape_motion, nullptr, 0, count);
}

// Two zero motions reduce the swept test to a test of the shapes where they stand.
bool Shape2D::collide(const Matrix32 &p_local_xform, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform) {
	return collide_with_motion(p_local_xform, Vector2(), p_shape, p_shape_xform, Vector2());
}

// Both contact queries end here, the still one with zero motions. Nil stands for a null p_shape as
// well as for no overlap, while a hit for which the server reports 0 pairs gives an empty Array,
// so callers can tell a hit without points from a miss.
Variant Shape2D::_collide_contacts(const Matrix32 &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_shape_motion) {
	ERR_FAIL_COND_V(p_shape.is_null(), Variant());
	// Each pair takes two entries, so 16 pairs need 32 vectors.
	Vector2 result[SHAPE2D_MAX_CONTACT_PAIRS * 2];
	int count = 0;
	// The limit passed is in pairs, not in vectors; passing the array's length of 32 would let the
	// server write past its end.
	if (!Physics2DServer::get_singleton()->shape_collide(get_rid(), p_local_xform, p_local_motion, p_shape->get_rid(), p_shape_xform, p_shape_motion, result, SHAPE2D_MAX_CONTACT_PAIRS, count))
		return Variant();
	// A server that claims more pairs than the buffer holds must not make
	// us read past it.
	count = CLAMP(count, 0, SHAPE2D_MAX_CONTACT_PAIRS);
	Array points;
	// From here the count is in points: 3 pairs give 6 entries, with indices 0 and 1 holding the
	// first pair.
	points.resize(count * 2);
	for (int i = 0; i < count * 2; i++)
		points[i] = result[i];
	return points;
}

Variant Shape2D::collide_and_get_contacts(const Matrix32 &p_local_xform, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform) {
	return _collide_contacts(p_local_xform, Vector2(), p_shape, p_shape_xform, Vector2());
}

Variant Shape2D::collide_with_motion_and_get_contacts(const Matrix32 &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_shape_motion) {
	return _collide_contacts(p_local_xform, p_local_motion, p_shape, p_shape_xform, p_shape_motion);
}

void Shape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_custom_solver_bias", &Shape2D::set_custom_solver_bias);
	ObjectTypeDB::bind_method("get_custom_solver_bias", &Shape2D::get_custom_solver_bias);
	ObjectTypeDB::bind_method("collide", &Shape2D::collide);
	ObjectTypeDB::bind_method("collide_with_motion", &Shape2D::collide_with_motion);
	ObjectTypeDB::bind_method("collide_and_get_contacts:var", &Shape2D::collide_and_get_contacts);
	ObjectTypeDB::bind_method("collide_with_motion_and_get_contacts:var", &Shape2D::collide_with_motion_and_get_contacts);

	// The accessor names must match the strings bound above. The 0 to 1 range is only a property
	// hint, as the setter accepts values outside it.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "custom_solver_bias", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_custom_solver_bias", "get_custom_solver_bias");
}
