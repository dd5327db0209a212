/*************************************************************************/
/*  physics_body_2d.cpp                                                  */
/*************************************************************************/
// PhysicsBody2D and StaticBody2D; the rigid and kinematic bodies live in
// physics_body_2d_rigid.cpp and physics_body_2d_kinematic.cpp.
#include "scene/2d/physics_body_2d.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

/*************************************************************************/
/*  PhysicsBody2D                                                        */
/*************************************************************************/

PhysicsBody2D::PhysicsBody2D(Physics2DServer::BodyMode p_mode) :
		CollisionObject2D(Physics2DServer::get_singleton()->body_create(p_mode, false), false) {
	// A new server body would use 0.1; the node's default is 0. The masks
	// need no call: a new server body already has both at 1.
	set_one_way_collision_max_depth(0);
	// This runs before the body of any derived constructor, so a kind of body that should be
	// pickable can switch it on again there.
	set_pickable(false);
}

// The mask is a set of bits, one for each layer: 5 is binary 101 and puts the body in the first
// and third layers. The node's copy and the server's value are written together, so the getter
// agrees with what was last sent.
void PhysicsBody2D::set_layer_mask(uint32_t p_mask) {
	mask = p_mask;
	Physics2DServer::get_singleton()->body_set_layer_mask(get_rid(), p_mask);
}

uint32_t PhysicsBody2D::get_layer_mask() const {
	return mask;
}

// Independent of the layer mask: that one says where the body is, this one what it looks for.
// Changing either leaves the other as it was.
void PhysicsBody2D::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	Physics2DServer::get_singleton()->body_set_collision_mask(get_rid(), p_mask);
}

uint32_t PhysicsBody2D::get_collision_mask() const {
	return collision_mask;
}

void PhysicsBody2D::set_one_way_collision_direction(const Vector2 &p_dir) {
	one_way_collision_direction = p_dir;
	// The vector is passed on exactly as given; it is not normalized here.
	Physics2DServer::get_singleton()->body_set_one_way_collision_direction(get_rid(), p_dir);
}

Vector2 PhysicsBody2D::get_one_way_collision_direction() const {
	return one_way_collision_direction;
}

// The constructor calls this too, which works because the CollisionObject2D base, and with it the
// RID, is complete by then. The field already starts at 0, so that first call matters for the
// server's value only.
void PhysicsBody2D::set_one_way_collision_max_depth(float p_depth) {
	one_way_collision_max_depth = p_depth;
	Physics2DServer::get_singleton()->body_set_one_way_collision_max_depth(get_rid(), p_depth);
}

float PhysicsBody2D::get_one_way_collision_max_depth() const {
	return one_way_collision_max_depth;
}

void PhysicsBody2D::add_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	// Any class derived from PhysicsBody2D passes the cast. Other nodes, an area for example, are
	// reported as an error and the server is not called.
	PhysicsBody2D *physics_body = Object::cast_to<PhysicsBody2D>(p_node);
	ERR_FAIL_COND(!physics_body);
	// The server is given the two RIDs and the node records nothing, so there is no list here to
	// read back or to save with the scene.
	Physics2DServer::get_singleton()->body_add_collision_exception(get_rid(), physics_body->get_rid());
}

void PhysicsBody2D::remove_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	PhysicsBody2D *physics_body = Object::cast_to<PhysicsBody2D>(p_node);
	ERR_FAIL_COND(!physics_body);
	// Whether such an exception was ever added is not checked here; the request goes straight to
	// the server.
	Physics2DServer::get_singleton()->body_remove_collision_exception(get_rid(), physics_body->get_rid());
}

void PhysicsBody2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_layer_mask", &PhysicsBody2D::set_layer_mask);
	ObjectTypeDB::bind_method("get_layer_mask", &PhysicsBody2D::get_layer_mask);
	ObjectTypeDB::bind_method("set_collision_mask", &PhysicsBody2D::set_collision_mask);
	ObjectTypeDB::bind_method("get_collision_mask", &PhysicsBody2D::get_collision_mask);
	ObjectTypeDB::bind_method("set_one_way_collision_direction", &PhysicsBody2D::set_one_way_collision_direction);
	ObjectTypeDB::bind_method("get_one_way_collision_direction", &PhysicsBody2D::get_one_way_collision_direction);
	ObjectTypeDB::bind_method("set_one_way_collision_max_depth", &PhysicsBody2D::set_one_way_collision_max_depth);
	ObjectTypeDB::bind_method("get_one_way_collision_max_depth", &PhysicsBody2D::get_one_way_collision_max_depth);
	ObjectTypeDB::bind_method("add_collision_exception_with", &PhysicsBody2D::add_collision_exception_with);
	ObjectTypeDB::bind_method("remove_collision_exception_with", &PhysicsBody2D::remove_collision_exception_with);

	// Inside this class the call names PhysicsBody2D, so the properties are registered once and
	// the derived bodies inherit them.
	const StringName type = get_type_static();
	// The property names differ from the setter names and are what saved scenes refer to, so
	// renaming one would cut existing scenes off from their stored values.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "collision/layers", PROPERTY_HINT_ALL_FLAGS), "set_layer_mask", "get_layer_mask");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "collision/mask", PROPERTY_HINT_ALL_FLAGS), "set_collision_mask", "get_collision_mask");
	// Zero can be left out when saving because a new body already starts with the zero vector here
	// and, below, with a depth of 0; loading without the entry gives the same result.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "one_way_collision/direction", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_one_way_collision_direction", "get_one_way_collision_direction");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "one_way_collision/max_depth", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_one_way_collision_max_depth", "get_one_way_collision_max_depth");
}

/*************************************************************************/
/*  StaticBody2D                                                         */
/*************************************************************************/

// A new server body already has bounce 0, friction 1 and zero velocities.
StaticBody2D::StaticBody2D() :
		PhysicsBody2D(Physics2DServer::BODY_MODE_STATIC) {}

void StaticBody2D::set_constant_linear_velocity(const Vector2 &p_vel) {
	constant_linear_velocity = p_vel;
	// The velocity goes to the server as body state, yet the body itself stays in place. A value
	// of (100, 0) acts like a conveyor belt that carries what rests on it to the right.
	Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_LINEAR_VELOCITY, constant_linear_velocity);
}

void StaticBody2D::set_constant_angular_velocity(real_t p_vel) {
	constant_angular_velocity = p_vel;
	// The counterpart for turning: bodies touching the surface are carried round as if it rotated,
	// while the node's own rotation does not change.
	Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_ANGULAR_VELOCITY, constant_angular_velocity);
}

Vector2 StaticBody2D::get_constant_linear_velocity() const {
	return constant_linear_velocity;
}

real_t StaticBody2D::get_constant_angular_velocity() const {
	return constant_angular_velocity;
}

void StaticBody2D::set_friction(real_t p_friction) {
	// Both bounds are allowed, so 0 and 1 pass while -0.1 and 1.5 are refused. The checks come
	// before the assignment, so a refused value leaves the field and the server as they were.
	ERR_FAIL_COND(p_friction<0 || p_friction>1);
	ERR_FAIL_COND(Math::is_nan(p_friction)); // passes the range check; its product poisons every contact's impulse
	friction = p_friction;
	// The field starts at 1, the same as a new server body, so get_friction is right even if this
	// setter is never called.
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_FRICTION, friction);
}

real_t StaticBody2D::get_friction() const {
	return friction;
}

void StaticBody2D::set_bounce(real_t p_bounce) {
	// The same rule as for friction: the value is checked first, then stored, then sent, so the
	// node and the server cannot end up with different values after a refusal.
	ERR_FAIL_COND(p_bounce<0 || p_bounce>1);
	ERR_FAIL_COND(Math::is_nan(p_bounce)); // passes the range check; so would the contacts' restitution
	bounce = p_bounce;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_BOUNCE, bounce);
}

real_t StaticBody2D::get_bounce() const {
	// Gives 0 until a valid value has been set; a refused one never shows up here.
	return bounce;
}

void StaticBody2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_constant_linear_velocity", &StaticBody2D::set_constant_linear_velocity);
	ObjectTypeDB::bind_method("set_constant_angular_velocity", &StaticBody2D::set_constant_angular_velocity);
	ObjectTypeDB::bind_method("get_constant_linear_velocity", &StaticBody2D::get_constant_linear_velocity);
	ObjectTypeDB::bind_method("get_constant_angular_velocity", &StaticBody2D::get_constant_angular_velocity);
	ObjectTypeDB::bind_method("set_friction", &StaticBody2D::set_friction);
	ObjectTypeDB::bind_method("get_friction", &StaticBody2D::get_friction);
	ObjectTypeDB::bind_method("set_bounce", &StaticBody2D::set_bounce);
	ObjectTypeDB::bind_method("get_bounce", &StaticBody2D::get_bounce);

	// Taken again for this class, so the four properties below belong to StaticBody2D and do not
	// appear on the other bodies.
	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "constant_linear_velocity"), "set_constant_linear_velocity", "get_constant_linear_velocity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "constant_angular_velocity"), "set_constant_angular_velocity", "get_constant_angular_velocity");
	// The range offered in the editor is the one the setter accepts, for bounce as well. If either
	// limit changes, the hint and the check have to change together, or the editor would offer
	// values that are then refused.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_friction", "get_friction");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_bounce", "get_bounce");
}
