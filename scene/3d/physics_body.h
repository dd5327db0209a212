/*************************************************************************/
/*  physics_body.h                                                       */
/*************************************************************************/
// The 3D physics body nodes. Each owns one server body (made in the mode of
// its kind) through CollisionObject, keeps a copy of every setting it sends
// and answers its getters from that copy.
//
//   PhysicsBody ..... layers, collision exceptions, the velocity queries of
//                     a body the solver never moves
//   StaticBody ...... never moved; constant surface velocities
//   RigidBody ....... simulated by the server; reads its state back in the
//                     force-integration callback and reports contacts
//                     (physics_body_rigid.cpp)
//   KinematicBody ... moved by game code: pushed out of what it overlaps,
//                     then swept as far as is free (physics_body_kinematic.cpp)
//
// Everything runs on the main thread; the server calls the rigid body back
// from its query flush, before the tree's fixed processing.
#ifndef VARLO_SCENE_3D_PHYSICS_BODY_H
#define VARLO_SCENE_3D_PHYSICS_BODY_H

#include "core/vset.h"
#include "scene/3d/collision_object.h"
#include "servers/physics_server.h"

/// Abstract body node: what every kind of body shares.
class PhysicsBody : public CollisionObject {
	OBJ_TYPE(PhysicsBody, CollisionObject);

	uint32_t layer_mask = 1;

protected:
	static void _bind_methods();
	PhysicsBody(PhysicsServer::BodyMode p_mode);

public:
	/// A body the solver never moves has no velocity and no inverse mass.
	virtual Vector3 get_linear_velocity() const;
	virtual Vector3 get_angular_velocity() const;
	virtual float get_inverse_mass() const;

	void set_layer_mask(uint32_t p_mask);
	uint32_t get_layer_mask() const;

	/// Stops this body and p_node (a PhysicsBody) from colliding; the
	/// exception lives in the server only.
	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);
};

/// A body the physics never moves; its velocities move what rests on it.
class StaticBody : public PhysicsBody {
	OBJ_TYPE(StaticBody, PhysicsBody);

	Vector3 constant_linear_velocity;
	Vector3 constant_angular_velocity;
	real_t bounce = 0;
	real_t friction = 1;

protected:
	static void _bind_methods();

public:
	void set_constant_linear_velocity(const Vector3 &p_vel);
	void set_constant_angular_velocity(const Vector3 &p_vel);
	Vector3 get_constant_linear_velocity() const;
	Vector3 get_constant_angular_velocity() const;

	/// 0..1; other values are refused.
	void set_friction(real_t p_friction);
	real_t get_friction() const;

	/// 0..1; other values are refused.
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const;

	StaticBody();
};

/// A body the server simulates.
class RigidBody : public PhysicsBody {
	OBJ_TYPE(RigidBody, PhysicsBody);

public:
	/// Sent as BODY_MODE_RIGID, _STATIC, _CHARACTER, _KINEMATIC.
	enum Mode : int {
		MODE_RIGID,
		MODE_STATIC,
		MODE_CHARACTER,
		MODE_KINEMATIC,
	};

	/// The server's BodyAxisLock values.
	enum AxisLock : int {
		AXIS_LOCK_DISABLED,
		AXIS_LOCK_X,
		AXIS_LOCK_Y,
		AXIS_LOCK_Z,
	};

private:
	bool can_sleep = true;
	PhysicsDirectBodyState *state = nullptr; // only during the callback
	Mode mode = MODE_RIGID;

	real_t bounce = 0;
	real_t mass = 1;
	real_t friction = 1;

	Vector3 linear_velocity;
	Vector3 angular_velocity;
	bool sleeping = false;
	bool ccd = false;
	AxisLock axis_lock = AXIS_LOCK_DISABLED;

	int max_contacts_reported = 0;
	bool custom_integrator = false;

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

	struct RigidBody_RemoveAction {
		ObjectID body_id = 0;
		ShapePair pair;
	};

	struct BodyState {
		bool in_tree = false;
		VSet<ShapePair> shapes;
	};

	struct ContactMonitor {
		Map<ObjectID, BodyState> body_map;
	};

	struct _RigidBodyInOut {
		ObjectID id = 0;
		int shape = 0;
		int local_shape = 0;
	};

	ContactMonitor *contact_monitor = nullptr;

	// The contact update and the tree handlers walk the records while the
	// contact signals run their handlers; a handler switching the monitor
	// off then only asks for it, and the walk applies it when it is done.
	int monitor_walks = 0;
	bool monitor_change_pending = false;
	bool monitor_wanted = false;
	// Reused by every update, so a step allocates only when it sees more
	// pairs or contacts than any step before.
	Vector<RigidBody_RemoveAction> scratch_remove;
	Vector<_RigidBodyInOut> scratch_add;

	void _body_enter_tree(ObjectID p_id);
	void _body_exit_tree(ObjectID p_id);
	void _body_inout(int p_status, ObjectID p_instance, int p_body_shape, int p_local_shape);
	void _direct_state_changed(Object *p_state);
	void _update_contacts();
	void _apply_contact_monitor(bool p_enabled);
	void _begin_monitor_walk();
	void _end_monitor_walk();

protected:
	static void _bind_methods();

public:
	/// Any value is stored; only the four modes reach the server.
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

	/// Through the state during the callback, else to the server.
	void set_linear_velocity(const Vector3 &p_velocity);
	virtual Vector3 get_linear_velocity() const override;

	void set_angular_velocity(const Vector3 &p_velocity);
	virtual Vector3 get_angular_velocity() const override;

	virtual float get_inverse_mass() const override;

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

	void set_use_continuous_collision_detection(bool p_enable);
	bool is_using_continuous_collision_detection() const;

	void set_axis_lock(AxisLock p_lock);
	AxisLock get_axis_lock() const;

	/// Replaces the linear velocity's component along p_axis by p_axis.
	void set_axis_velocity(const Vector3 &p_axis);
	/// p_pos is relative to the body's origin, in world orientation.
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse);

	/// The existing objects of the contact records, by instance ID.
	Array get_colliding_bodies() const;

	RigidBody();
	~RigidBody();
};

/// A body game code moves; the solver never does, but others collide with
/// it. Queries need the space's direct state, so they work only in the
/// fixed step.
class KinematicBody : public PhysicsBody {
	OBJ_TYPE(KinematicBody, PhysicsBody);

	float margin = 0.001;
	bool collide_static = true;
	bool collide_rigid = true;
	bool collide_kinematic = true;
	bool collide_character = true;

	// The last recorded collision; a move clears only `colliding`.
	bool colliding = false;
	Vector3 collision;
	Vector3 normal;
	Vector3 collider_vel;
	ObjectID collider = 0;
	int collider_shape = 0;

	uint32_t _type_mask() const;
	/// Pushes the body out of what its shapes overlap (at most 4 moves).
	void _recover(PhysicsDirectSpaceState *p_dss, const Set<RID> &p_exclude, uint32_t p_mask);
	Variant _get_collider() const;

protected:
	static void _bind_methods();

public:
	/// Moves by at most p_motion (world space); returns what is left of it.
	Vector3 move(const Vector3 &p_motion);
	Vector3 move_to(const Vector3 &p_position);
	/// Whether the shapes fit at p_position; nothing is swept on the way,
	/// so p_discrete changes nothing.
	bool can_move_to(const Vector3 &p_position, bool p_discrete);

	bool is_colliding() const;
	Vector3 get_collision_pos() const;
	Vector3 get_collision_normal() const;
	Vector3 get_collider_velocity() const;
	ObjectID get_collider() const;
	int get_collider_shape() const;

	void set_collide_with_static_bodies(bool p_enable);
	bool can_collide_with_static_bodies() const;
	void set_collide_with_rigid_bodies(bool p_enable);
	bool can_collide_with_rigid_bodies() const;
	void set_collide_with_kinematic_bodies(bool p_enable);
	bool can_collide_with_kinematic_bodies() const;
	void set_collide_with_character_bodies(bool p_enable);
	bool can_collide_with_character_bodies() const;

	void set_collision_margin(float p_margin);
	float get_collision_margin() const;

	KinematicBody();
};

#endif // VARLO_SCENE_3D_PHYSICS_BODY_H
