/*************************************************************************/
/*  physics_body.cpp                                                     */
/*************************************************************************/
// PhysicsBody and StaticBody; the rigid body lives in physics_body_rigid.cpp.
#include "scene/3d/physics_body.h"

#include "core/math/math_finite.h"
#include "core/object_type_db.h"

// The server refuses NaN and infinities; the node refuses them as well, so
// what it reports is what the server holds.
// The reports quote this name.
static bool _static_finite(const Vector3 &p_value) {
	return is_finite(p_value);
}

/*************************************************************************/
/*  PhysicsBody                                                          */
/*************************************************************************/

// The server body starts with layer mask 1 too: nothing to send.
PhysicsBody::PhysicsBody(PhysicsServer::BodyMode p_mode) :
		CollisionObject(PhysicsServer::get_singleton()->body_create(p_mode, false), false) {}

Vector3 PhysicsBody::get_linear_velocity() const {
	return Vector3();
}

Vector3 PhysicsBody::get_angular_velocity() const {
	return Vector3();
}

float PhysicsBody::get_inverse_mass() const {
	return 0;
}

void PhysicsBody::set_layer_mask(uint32_t p_mask) {
	layer_mask = p_mask;
	PhysicsServer::get_singleton()->body_set_layer_mask(get_rid(), p_mask);
}

uint32_t PhysicsBody::get_layer_mask() const {
	return layer_mask;
}

void PhysicsBody::add_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	PhysicsBody *physics_body = Object::cast_to<PhysicsBody>(p_node);
	ERR_FAIL_COND(!physics_body);
	PhysicsServer::get_singleton()->body_add_collision_exception(get_rid(), physics_body->get_rid());
}

void PhysicsBody::remove_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	PhysicsBody *physics_body = Object::cast_to<PhysicsBody>(p_node);
	ERR_FAIL_COND(!physics_body);
	PhysicsServer::get_singleton()->body_remove_collision_exception(get_rid(), physics_body->get_rid());
}

void PhysicsBody::_bind_methods() {
	ObjectTypeDB::bind_method("set_layer_mask", &PhysicsBody::set_layer_mask);
	ObjectTypeDB::bind_method("get_layer_mask", &PhysicsBody::get_layer_mask);
	ObjectTypeDB::bind_method("add_collision_exception_with", &PhysicsBody::add_collision_exception_with);
	ObjectTypeDB::bind_method("remove_collision_exception_with", &PhysicsBody::remove_collision_exception_with);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::INT, "layers", PROPERTY_HINT_ALL_FLAGS), "set_layer_mask", "get_layer_mask");
}

/*************************************************************************/
/*  StaticBody                                                           */
/*************************************************************************/

// The defaults are the server body's own: nothing to send.
StaticBody::StaticBody() :
		PhysicsBody(PhysicsServer::BODY_MODE_STATIC) {}

void StaticBody::set_constant_linear_velocity(const Vector3 &p_vel) {
	ERR_FAIL_COND(!_static_finite(p_vel));
	constant_linear_velocity = p_vel;
	PhysicsServer::get_singleton()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_LINEAR_VELOCITY, constant_linear_velocity);
}

void StaticBody::set_constant_angular_velocity(const Vector3 &p_vel) {
	ERR_FAIL_COND(!_static_finite(p_vel));
	constant_angular_velocity = p_vel;
	PhysicsServer::get_singleton()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, constant_angular_velocity);
}

Vector3 StaticBody::get_constant_linear_velocity() const {
	return constant_linear_velocity;
}

Vector3 StaticBody::get_constant_angular_velocity() const {
	return constant_angular_velocity;
}

void StaticBody::set_friction(real_t p_friction) {
	ERR_FAIL_COND(p_friction<0 || p_friction>1);
	ERR_FAIL_COND(Math::is_nan(p_friction));
	friction = p_friction;
	PhysicsServer::get_singleton()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_FRICTION, friction);
}

real_t StaticBody::get_friction() const {
	return friction;
}

void StaticBody::set_bounce(real_t p_bounce) {
	ERR_FAIL_COND(p_bounce<0 || p_bounce>1);
	ERR_FAIL_COND(Math::is_nan(p_bounce));
	bounce = p_bounce;
	PhysicsServer::get_singleton()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_BOUNCE, bounce);
}

real_t StaticBody::get_bounce() const {
	return bounce;
}

void StaticBody::_bind_methods() {
	ObjectTypeDB::bind_method("set_constant_linear_velocity", &StaticBody::set_constant_linear_velocity);
	ObjectTypeDB::bind_method("set_constant_angular_velocity", &StaticBody::set_constant_angular_velocity);
	ObjectTypeDB::bind_method("get_constant_linear_velocity", &StaticBody::get_constant_linear_velocity);
	ObjectTypeDB::bind_method("get_constant_angular_velocity", &StaticBody::get_constant_angular_velocity);
	ObjectTypeDB::bind_method("set_friction", &StaticBody::set_friction);
	ObjectTypeDB::bind_method("get_friction", &StaticBody::get_friction);
	ObjectTypeDB::bind_method("set_bounce", &StaticBody::set_bounce);
	ObjectTypeDB::bind_method("get_bounce", &StaticBody::get_bounce);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_friction", "get_friction");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_bounce", "get_bounce");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "constant_linear_velocity"), "set_constant_linear_velocity", "get_constant_linear_velocity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "constant_angular_velocity"), "set_constant_angular_velocity", "get_constant_angular_velocity");
}
