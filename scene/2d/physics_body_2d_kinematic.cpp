/*************************************************************************/
/*  physics_body_2d_kinematic.cpp                                        */
/*************************************************************************/
// KinematicBody2D: motions tested by the server and made as far as free.
//
// The server tests a motion from the body's transform as it holds it, and
// takes a kinematic body's new transform only at its next step. So after a
// move the server still sits where that move started; a second move in the
// same frame, tested from there, would ignore the first and could end
// inside a wall. While that holds (the server still reports the start of the
// last move and the node is still where that move left it) a move sweeps
// from the server's place through the node's place, which the last move
// found free, to the new target, and the node ends where the sweep stops.
#include "scene/2d/physics_body_2d.h"

#include "core/math/math_finite.h"
#include "core/object_type_db.h"
#include "core/reference.h"

#include <math.h>

// The reports quote this name.
static bool kinematic_body_finite(const Vector2 &p_v) {
	return is_finite(p_v);
}

KinematicBody2D::KinematicBody2D() :
		PhysicsBody2D(Physics2DServer::BODY_MODE_KINEMATIC) {}

Vector2 KinematicBody2D::move(const Vector2 &p_motion) {
	// A NaN would reach the server's sweep and the node's transform.
	ERR_FAIL_COND_V(!kinematic_body_finite(p_motion), Vector2());

	Physics2DServer *ps = Physics2DServer::get_singleton();
	Matrix32 gt = get_global_transform();

	Vector2 offset;
	Variant held = ps->body_get_state(get_rid(), Physics2DServer::BODY_STATE_TRANSFORM);
	Vector2 from = gt.get_origin();
	if (held.get_type() == Variant::MATRIX32) {
		from = Matrix32(held).get_origin();
		// Outside the tree the server refuses the test: no offset to undo.
		if (is_inside_tree() && moved_since_sync && from == last_test_from && gt.get_origin() == last_move_end)
			offset = gt.get_origin() - from;
	}

	Physics2DServer::MotionResult r;
	colliding = ps->body_test_motion(get_rid(), offset + p_motion, margin, &r);

	collider_metadata = r.collider_metadata;
	collider_shape = r.collider_shape;
	collider_vel = r.collider_velocity;
	collision = r.collision_point;
	normal = r.collision_normal;
	collider = r.collider_id;

	// r.motion runs from where the server tested; the node is offset past it.
	Vector2 made = r.motion - offset;
	gt.elements[2] += made;
	set_global_transform(gt);
	travel = made;

	last_test_from = from;
	last_move_end = gt.get_origin();
	moved_since_sync = true;
	return r.remainder;
}

Vector2 KinematicBody2D::move_to(const Vector2 &p_position) {
	ERR_FAIL_COND_V(!kinematic_body_finite(p_position), Vector2());
	return move(p_position - get_global_pos());
}

bool KinematicBody2D::test_move(const Vector2 &p_motion) {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	ERR_FAIL_COND_V(!kinematic_body_finite(p_motion), false);
	return Physics2DServer::get_singleton()->body_test_motion(get_rid(), p_motion, margin, nullptr);
}

Vector2 KinematicBody2D::get_travel() const {
	return travel;
}

void KinematicBody2D::revert_motion() {
	Matrix32 gt = get_global_transform();
	gt.elements[2] -= travel;
	travel = Vector2();
	set_global_transform(gt);
	if (moved_since_sync)
		last_move_end = gt.get_origin();
}

bool KinematicBody2D::is_colliding() const {
	return colliding;
}

Vector2 KinematicBody2D::get_collision_pos() const {
	ERR_FAIL_COND_V(!colliding, Vector2());
	return collision;
}

Vector2 KinematicBody2D::get_collision_normal() const {
	ERR_FAIL_COND_V(!colliding, Vector2());
	return normal;
}

Vector2 KinematicBody2D::get_collider_velocity() const {
	return collider_vel;
}

ObjectID KinematicBody2D::get_collider() const {
	ERR_FAIL_COND_V(!colliding, 0);
	return collider;
}

Variant KinematicBody2D::_get_collider() const {
	ObjectID oid = get_collider();
	if (oid == 0)
		return Variant();
	Object *obj = ObjectDB::get_instance(oid);
	if (!obj)
		return Variant();
	Reference *ref = Object::cast_to<Reference>(obj);
	if (ref)
		return Ref<Reference>(ref);
	return obj;
}

int KinematicBody2D::get_collider_shape() const {
	ERR_FAIL_COND_V(!colliding, 0);
	return collider_shape;
}

Variant KinematicBody2D::get_collider_metadata() const {
	ERR_FAIL_COND_V(!colliding, 0);
	return collider_metadata;
}

void KinematicBody2D::set_collision_margin(float p_margin) {
	margin = p_margin;
}

float KinematicBody2D::get_collision_margin() const {
	return margin;
}

void KinematicBody2D::_bind_methods() {
	ObjectTypeDB::bind_method("move", &KinematicBody2D::move);
	ObjectTypeDB::bind_method("move_to", &KinematicBody2D::move_to);
	ObjectTypeDB::bind_method("test_move", &KinematicBody2D::test_move);
	ObjectTypeDB::bind_method("get_travel", &KinematicBody2D::get_travel);
	ObjectTypeDB::bind_method("revert_motion", &KinematicBody2D::revert_motion);
	ObjectTypeDB::bind_method("is_colliding", &KinematicBody2D::is_colliding);
	ObjectTypeDB::bind_method("get_collision_pos", &KinematicBody2D::get_collision_pos);
	ObjectTypeDB::bind_method("get_collision_normal", &KinematicBody2D::get_collision_normal);
	ObjectTypeDB::bind_method("get_collider_velocity", &KinematicBody2D::get_collider_velocity);
	ObjectTypeDB::bind_method("get_collider:Object", &KinematicBody2D::_get_collider);
	ObjectTypeDB::bind_method("get_collider_shape", &KinematicBody2D::get_collider_shape);
	ObjectTypeDB::bind_method("get_collider_metadata", &KinematicBody2D::get_collider_metadata);
	ObjectTypeDB::bind_method("set_collision_margin", &KinematicBody2D::set_collision_margin);
	ObjectTypeDB::bind_method("get_collision_margin", &KinematicBody2D::get_collision_margin);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "collision/margin", PROPERTY_HINT_RANGE, "0.001,256,0.001"), "set_collision_margin", "get_collision_margin");
}
