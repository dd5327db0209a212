/*************************************************************************/
/*  physics_body_kinematic.cpp                                           */
/*************************************************************************/
// KinematicBody: move-and-stop through the space's direct state.
//
//   move
//     recovery ... up to 4 pushes out of what the shapes overlap, each the
//                  relaxed sum of the contact pairs of every shape
//     cast ....... each shape swept along the motion; the least free
//                  fraction, less a small safety step, wins
//     record ..... the rest query at the first touch gives the collision
//     advance .... the body moves by the safe part; the rest is returned
//
// Shape entries may be empty (a null shape added or set, or stored so in a
// file); they are skipped like trigger shapes, since they have no server
// shape to query.
#include "scene/3d/physics_body.h"

#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "core/reference.h"
#include "scene/resources/world.h"

#include <algorithm>

// Room for the contact pairs of all shapes in one recovery attempt.
static const int KINEMATIC_MAX_PAIRS = 32;

// The reports quote this name.
static bool kinematic_body_finite(const Vector3 &p_v) {
	return is_finite(p_v);
}

KinematicBody::KinematicBody() :
		PhysicsBody(PhysicsServer::BODY_MODE_KINEMATIC) {}

uint32_t KinematicBody::_type_mask() const {
	uint32_t mask = 0;
	if (collide_static)
		mask |= PhysicsDirectSpaceState::TYPE_MASK_STATIC_BODY;
	if (collide_kinematic)
		mask |= PhysicsDirectSpaceState::TYPE_MASK_KINEMATIC_BODY;
	if (collide_rigid)
		mask |= PhysicsDirectSpaceState::TYPE_MASK_RIGID_BODY;
	if (collide_character)
		mask |= PhysicsDirectSpaceState::TYPE_MASK_CHARACTER_BODY;
	return mask;
}

// Whether entry i takes part in queries: it has a shape and is no trigger.
static bool kinematic_shape_queried(const CollisionObject *p_body, int p_idx) {
	return !p_body->is_shape_set_as_trigger(p_idx) && p_body->get_shape(p_idx).is_valid();
}

void KinematicBody::_recover(PhysicsDirectSpaceState *p_dss, const Set<RID> &p_exclude, uint32_t p_mask) {
	Vector3 pairs[KINEMATIC_MAX_PAIRS * 2];
	bool collided = false;
	for (int attempt = 4; attempt > 0; attempt--) {
		// Every shape appends its pairs behind the ones before, so a body
		// whose first shape is in a wall is pushed out even when a later
		// shape touches something too.
		int count = 0;
		const Transform gt = get_global_transform();
		for (int i = 0; i < get_shape_count() && count < KINEMATIC_MAX_PAIRS; i++) {
			if (!kinematic_shape_queried(this, i))
				continue;
			int found = 0;
			if (p_dss->collide_shape(get_shape(i)->get_rid(), gt * get_shape_transform(i), margin, pairs + count * 2, KINEMATIC_MAX_PAIRS - count, found, p_exclude, get_layer_mask(), p_mask))
				collided = true;
			count += std::min(std::max(found, 0), KINEMATIC_MAX_PAIRS - count);
		}
		if (!collided)
			return;

		// Relaxation: a pair already covered by the motion along its normal
		// adds only what is missing; one pair is worked off to 1 - 0.6^8.
		Vector3 recover_motion;
		bool all_outside = true;
		for (int pass = 0; pass < 8; pass++) {
			for (int k = 0; k < count; k++) {
				const Vector3 a = pairs[k * 2 + 0];
				const Vector3 b = pairs[k * 2 + 1];
				const float dist = (b - a).length();
				if (double(dist) > 1e-5) {
					const Vector3 norm = (b - a).normalized();
					if (double(dist) > double(margin) * 0.5)
						all_outside = false;
					const float adv = norm.dot(recover_motion);
					recover_motion += norm * std::max(dist - adv, 0.0f) * 0.4f;
				}
			}
		}
		if (recover_motion == Vector3())
			return;

		Transform moved = get_global_transform();
		moved.origin += recover_motion;
		set_global_transform(moved);
		if (all_outside)
			return;
	}
}

Vector3 KinematicBody::move(const Vector3 &p_motion) {
	// A NaN would reach the space's sweep and the node's transform.
	ERR_FAIL_COND_V(!kinematic_body_finite(p_motion), Vector3());
	colliding = false;
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());
	PhysicsDirectSpaceState *dss = PhysicsServer::get_singleton()->space_get_direct_state(get_world()->get_space());
	ERR_FAIL_COND_V(!dss, Vector3());

	Set<RID> exclude;
	exclude.insert(get_rid());
	const uint32_t mask = _type_mask();

	_recover(dss, exclude, mask);

	// Cast: the least free fraction of any shape, less a safety step so the
	// body stops short of the surface; a stuck shape ends the cast.
	float safe = 1;
	float unsafe = 1;
	int best_shape = -1;
	PhysicsDirectSpaceState::ShapeRestInfo rest;
	const Transform gt = get_global_transform();
	for (int i = 0; i < get_shape_count(); i++) {
		if (!kinematic_shape_queried(this, i))
			continue;
		float lsafe = 1;
		float lunsafe = 1;
		PhysicsDirectSpaceState::ShapeRestInfo lrest;
		if (!dss->cast_motion(get_shape(i)->get_rid(), gt * get_shape_transform(i), p_motion, 0, lsafe, lunsafe, exclude, get_layer_mask(), mask, &lrest)) {
			safe = 0;
			unsafe = 0;
			best_shape = i;
			break;
		}
		if (lsafe == 1)
			continue;
		if (lsafe < safe) {
			safe = std::max(0.0, double(lsafe) - 0.01);
			unsafe = lunsafe;
			best_shape = i;
			rest = lrest;
		}
	}

	if (safe < 1) {
		colliding = true;
		Transform touch = get_global_transform();
		touch.origin += p_motion * unsafe;
		if (!dss->rest_info(get_shape(best_shape)->get_rid(), touch * get_shape_transform(best_shape), margin, &rest, exclude, get_layer_mask(), mask))
			colliding = false;
		if (colliding) {
			collision = rest.point;
			normal = rest.normal;
			collider = rest.collider_id;
			collider_vel = rest.linear_velocity;
			collider_shape = rest.shape;
		}
	}

	const Vector3 motion = p_motion * safe;
	Transform advanced = get_global_transform();
	advanced.origin += motion;
	set_global_transform(advanced);
	return p_motion - motion;
}

Vector3 KinematicBody::move_to(const Vector3 &p_position) {
	ERR_FAIL_COND_V(!kinematic_body_finite(p_position), Vector3());
	return move(p_position - get_global_transform().origin);
}

bool KinematicBody::can_move_to(const Vector3 &p_position, bool p_discrete) {
	(void)p_discrete; // the test is made at the target only
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	ERR_FAIL_COND_V(!kinematic_body_finite(p_position), false);
	PhysicsDirectSpaceState *dss = PhysicsServer::get_singleton()->space_get_direct_state(get_world()->get_space());
	ERR_FAIL_COND_V(!dss, false);

	Set<RID> exclude;
	exclude.insert(get_rid());
	const uint32_t mask = _type_mask();
	Transform target = get_global_transform();
	target.origin += p_position - target.origin;

	for (int i = 0; i < get_shape_count(); i++) {
		if (!kinematic_shape_queried(this, i))
			continue;
		PhysicsDirectSpaceState::ShapeResult result;
		if (dss->intersect_shape(get_shape(i)->get_rid(), target * get_shape_transform(i), 0, &result, 1, exclude, get_layer_mask(), mask) > 0)
			return false;
	}
	return true;
}

bool KinematicBody::is_colliding() const {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	return colliding;
}

Vector3 KinematicBody::get_collision_pos() const {
	ERR_FAIL_COND_V(!colliding, Vector3());
	return collision;
}

Vector3 KinematicBody::get_collision_normal() const {
	ERR_FAIL_COND_V(!colliding, Vector3());
	return normal;
}

Vector3 KinematicBody::get_collider_velocity() const {
	return collider_vel;
}

ObjectID KinematicBody::get_collider() const {
	ERR_FAIL_COND_V(!colliding, 0);
	return collider;
}

Variant KinematicBody::_get_collider() const {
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

int KinematicBody::get_collider_shape() const {
	ERR_FAIL_COND_V(!colliding, -1);
	return collider_shape;
}

void KinematicBody::set_collide_with_static_bodies(bool p_enable) {
	collide_static = p_enable;
}

bool KinematicBody::can_collide_with_static_bodies() const {
	return collide_static;
}

void KinematicBody::set_collide_with_rigid_bodies(bool p_enable) {
	collide_rigid = p_enable;
}

bool KinematicBody::can_collide_with_rigid_bodies() const {
	return collide_rigid;
}

void KinematicBody::set_collide_with_kinematic_bodies(bool p_enable) {
	collide_kinematic = p_enable;
}

bool KinematicBody::can_collide_with_kinematic_bodies() const {
	return collide_kinematic;
}

void KinematicBody::set_collide_with_character_bodies(bool p_enable) {
	collide_character = p_enable;
}

bool KinematicBody::can_collide_with_character_bodies() const {
	return collide_character;
}

void KinematicBody::set_collision_margin(float p_margin) {
	margin = p_margin;
}

float KinematicBody::get_collision_margin() const {
	return margin;
}

void KinematicBody::_bind_methods() {
	ObjectTypeDB::bind_method("move", &KinematicBody::move);
	ObjectTypeDB::bind_method("move_to", &KinematicBody::move_to);
	ObjectTypeDB::bind_method("can_move_to", &KinematicBody::can_move_to);
	ObjectTypeDB::bind_method("is_colliding", &KinematicBody::is_colliding);
	ObjectTypeDB::bind_method("get_collision_pos", &KinematicBody::get_collision_pos);
	ObjectTypeDB::bind_method("get_collision_normal", &KinematicBody::get_collision_normal);
	ObjectTypeDB::bind_method("get_collider_velocity", &KinematicBody::get_collider_velocity);
	ObjectTypeDB::bind_method("get_collider:Object", &KinematicBody::_get_collider);
	ObjectTypeDB::bind_method("get_collider_shape", &KinematicBody::get_collider_shape);
	ObjectTypeDB::bind_method("set_collide_with_static_bodies", &KinematicBody::set_collide_with_static_bodies);
	ObjectTypeDB::bind_method("can_collide_with_static_bodies", &KinematicBody::can_collide_with_static_bodies);
	ObjectTypeDB::bind_method("set_collide_with_kinematic_bodies", &KinematicBody::set_collide_with_kinematic_bodies);
	ObjectTypeDB::bind_method("can_collide_with_kinematic_bodies", &KinematicBody::can_collide_with_kinematic_bodies);
	ObjectTypeDB::bind_method("set_collide_with_rigid_bodies", &KinematicBody::set_collide_with_rigid_bodies);
	ObjectTypeDB::bind_method("can_collide_with_rigid_bodies", &KinematicBody::can_collide_with_rigid_bodies);
	ObjectTypeDB::bind_method("set_collide_with_character_bodies", &KinematicBody::set_collide_with_character_bodies);
	ObjectTypeDB::bind_method("can_collide_with_character_bodies", &KinematicBody::can_collide_with_character_bodies);
	ObjectTypeDB::bind_method("set_collision_margin", &KinematicBody::set_collision_margin);
	ObjectTypeDB::bind_method("get_collision_margin", &KinematicBody::get_collision_margin);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "collide_with/static"), "set_collide_with_static_bodies", "can_collide_with_static_bodies");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "collide_with/kinematic"), "set_collide_with_kinematic_bodies", "can_collide_with_kinematic_bodies");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "collide_with/rigid"), "set_collide_with_rigid_bodies", "can_collide_with_rigid_bodies");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "collide_with/character"), "set_collide_with_character_bodies", "can_collide_with_character_bodies");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "collision/margin", PROPERTY_HINT_RANGE, "0.001,256,0.001"), "set_collision_margin", "get_collision_margin");
}
