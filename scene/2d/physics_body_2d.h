/*************************************************************************/
/*  physics_body_2d.h                                                    */
/*************************************************************************/
// The 2D physics body nodes. Each owns one server body (made in the mode of
// its kind) through CollisionObject2D, keeps a copy of every setting it sends
// and answers its getters from that copy.
//
//   PhysicsBody2D ..... layers, mask, one-way collision, exceptions
//   StaticBody2D ...... never moved; constant surface velocities
//   RigidBody2D ....... simulated by the server; reads its state back in the
//                       force-integration callback and reports contacts
//                       (physics_body_2d_rigid.cpp)
//   KinematicBody2D ... moved by scripts with move(), stopping at obstacles
//                       (physics_body_2d_kinematic.cpp)
//
// Everything runs on the main thread; the server calls the rigid body back
// from its query flush, before the tree's fixed processing.
#ifndef VARLO_SCENE_2D_PHYSICS_BODY_2D_H
#define VARLO_SCENE_2D_PHYSICS_BODY_2D_H

#include "core/vset.h"
#include "scene/2d/collision_object_2d.h"
#include "servers/physics_2d_server.h"

/// Abstract body node: what every kind of body shares.
class PhysicsBody2D : public CollisionObject2D {
	OBJ_TYPE(PhysicsBody2D, CollisionObject2D);

	uint32_t mask = 1;
	uint32_t collision_mask = 1;
	Vector2 one_way_collision_direction;
	float one_way_collision_max_depth = 0;

protected:
	static void _bind_methods();
	PhysicsBody2D(Physics2DServer::BodyMode p_mode);

public:
	/// The layers the body is in.
	void set_layer_mask(uint32_t p_mask);
	uint32_t get_layer_mask() const;

	/// The layers the body collides with.
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const;

	/// The zero vector switches one-way collision off.
	void set_one_way_collision_direction(const Vector2 &p_dir);
	Vector2 get_one_way_collision_direction() const;

	void set_one_way_collision_max_depth(float p_depth);
	float get_one_way_collision_max_depth() const;

	/// Stops this body and p_node (a PhysicsBody2D) from colliding; the
	/// exception lives in the server only.
	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);
};

/// A body the physics never moves; its velocities move what rests on it.
class StaticBody2D : public PhysicsBody2D {
	OBJ_TYPE(StaticBody2D, PhysicsBody2D);

	Vector2 constant_linear_velocity;
	real_t constant_angular_velocity = 0;
	real_t bounce = 0;
	real_t friction = 1;

protected:
	static void _bind_methods();

public:
	void set_constant_linear_velocity(const Vector2 &p_vel);
	void set_constant_angular_velocity(real_t p_vel);
	Vector2 get_constant_linear_velocity() const;
	real_t get_constant_angular_velocity() const;

	/// 0..1; other values are refused.
	void set_friction(real_t p_friction);
	real_t get_friction() const;

	/// 0..1; other values are refused.
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const;

	StaticBody2D();
};

/// A body the server simulates.
class RigidBody2D : public PhysicsBody2D {
	OBJ_TYPE(RigidBody2D, PhysicsBody2D);

public:
	/// Sent as BODY_MODE_RIGID, _STATIC, _CHARACTER, _KINEMATIC.
	enum Mode : int {
		MODE_RIGID,
		MODE_STATIC,
		MODE_CHARACTER,
		MODE_KINEMATIC,
	};

	enum CCDMode : int {
		CCD_MODE_DISABLED,
		CCD_MODE_CAST_RAY,
		CCD_MODE_CAST_SHAPE,
	};

private:
	bool can_sleep = true;
	Physics2DDirectBodyState *state = nullptr; // only during the callback
	Mode mode = MODE_RIGID;

	real_t bounce = 0;
	real_t mass = 1;
	real_t friction = 1;
	real_t gravity_scale = 1;
	real_t linear_damp = -1;
	real_t angular_damp = -1;

	Vector2 linear_velocity;
	real_t angular_velocity = 0;
	bool sleeping = false;

	int max_contacts_reported = 0;
	bool custom_integrator = false;
	CCDMode ccd_mode = CCD_MODE_DISABLED;

	struct ShapePair {
		int body_shape = 0;
		int local_shape = 0;
		bool tagged = false;
		bool operator<(const ShapePair &p_sp) const {
			if (body_shape == p_sp.body_shape)
				return local_shape < p_sp.local_shape;
			return body_shape < p_sp.body_shape;
		}
		ShapePair() {}
		ShapePair(int p_bs, int p_ls) :
				body_shape(p_bs), local_shape(p_ls) {}
	};

	struct RigidBody2D_RemoveAction {
		ObjectID body_id = 0;
		ShapePair pair;
	};

	struct BodyState {
		bool in_scene = false;
		VSet<ShapePair> shapes;
	};

	struct ContactMonitor {
		Map<ObjectID, BodyState> body_map;
	};

	struct _RigidBody2DInOut {
		ObjectID id = 0;
		int shape = 0;
		int local_shape = 0;
	};

	ContactMonitor *contact_monitor = nullptr;

	// The update walks the records while contact signals run their handlers;
	// a handler switching the monitor off then only asks for it, and the
	// update applies it when it is done.
	bool updating_state = false;
	bool monitor_change_pending = false;
	bool monitor_wanted = false;
	// Reused by every update, so a step allocates only when it sees more
	// pairs or contacts than any step before.
	Vector<RigidBody2D_RemoveAction> scratch_remove;
	Vector<_RigidBody2DInOut> scratch_add;

	void _body_enter_tree(ObjectID p_id);
	void _body_exit_tree(ObjectID p_id);
	void _body_inout(int p_status, ObjectID p_instance, int p_body_shape, int p_local_shape);
	void _direct_state_changed(Object *p_state);
	void _apply_contact_monitor(bool p_enabled);

protected:
	static void _bind_methods();

public:
	void set_mode(Mode p_mode);
	Mode get_mode() const;

	/// Greater than 0; other values are refused.
	void set_mass(real_t p_mass);
	real_t get_mass() const;

	/// The mass times 9.8.
	void set_weight(real_t p_weight);
	real_t get_weight() const;

	void set_friction(real_t p_friction);
	real_t get_friction() const;

	void set_bounce(real_t p_bounce);
	real_t get_bounce() const;

	void set_gravity_scale(real_t p_gravity_scale);
	real_t get_gravity_scale() const;

	/// -1: the space's and the areas' damping applies.
	void set_linear_damp(real_t p_linear_damp);
	real_t get_linear_damp() const;

	void set_angular_damp(real_t p_angular_damp);
	real_t get_angular_damp() const;

	/// Through the state during the callback, else to the server.
	void set_linear_velocity(const Vector2 &p_velocity);
	Vector2 get_linear_velocity() const;

	void set_angular_velocity(real_t p_velocity);
	real_t get_angular_velocity() const;

	void set_use_custom_integrator(bool p_enable);
	bool is_using_custom_integrator();

	void set_sleeping(bool p_sleeping);
	bool is_sleeping() const;

	void set_can_sleep(bool p_active);
	bool is_able_to_sleep() const;

	void set_contact_monitor(bool p_enabled);
	bool is_contact_monitor_enabled() const;

	void set_max_contacts_reported(int p_amount);
	int get_max_contacts_reported() const;

	void set_continuous_collision_detection_mode(CCDMode p_mode);
	CCDMode get_continuous_collision_detection_mode() const;

	/// Replaces the linear velocity's component along p_axis by p_axis.
	void set_axis_velocity(const Vector2 &p_axis);
	void apply_impulse(const Vector2 &p_pos, const Vector2 &p_impulse);

	void set_applied_force(const Vector2 &p_force);
	Vector2 get_applied_force() const;

	/// Whether the body could move by p_motion; the node is not touched.
	bool test_motion(const Vector2 &p_motion, float p_margin = 0.08, const Ref<Physics2DTestMotionResult> &p_result = Ref<Physics2DTestMotionResult>());

	/// The existing objects of the contact records, by instance ID.
	Array get_colliding_bodies() const;

	RigidBody2D();
	~RigidBody2D();
};


/// A body moved by scripts, one motion at a time.
class KinematicBody2D : public PhysicsBody2D {
	OBJ_TYPE(KinematicBody2D, PhysicsBody2D);

	float margin = 0.08;

	bool colliding = false;
	Vector2 collision;
	Vector2 normal;
	Vector2 collider_vel;
	ObjectID collider = 0;
	int collider_shape = 0;
	Variant collider_metadata;
	Vector2 travel;

	// Where the server tested the last move from and where that move left
	// the node: until the server takes the node's new transform (at its
	// next step), a further move sweeps on from there.
	Vector2 last_test_from;
	Vector2 last_move_end;
	bool moved_since_sync = false;

	Variant _get_collider() const;

protected:
	static void _bind_methods();

public:
	/// Moves as far as p_motion is free; returns the part not made. A
	/// non-finite motion is refused and returns (0, 0).
	Vector2 move(const Vector2 &p_motion);
	Vector2 move_to(const Vector2 &p_position);

	/// Whether p_motion would collide; moves and stores nothing.
	bool test_move(const Vector2 &p_motion);

	Vector2 get_travel() const;
	/// Undoes the displacement of the last move.
	void revert_motion();

	bool is_colliding() const;
	Vector2 get_collision_pos() const;
	Vector2 get_collision_normal() const;
	Vector2 get_collider_velocity() const;
	ObjectID get_collider() const;
	int get_collider_shape() const;
	Variant get_collider_metadata() const;

	void set_collision_margin(float p_margin);
	float get_collision_margin() const;

	KinematicBody2D();
};

#endif // VARLO_SCENE_2D_PHYSICS_BODY_2D_H
