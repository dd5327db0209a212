/*************************************************************************/
/*  body_sw.h                                                            */
/*************************************************************************/
// A body of the software 3D server: a collision object that moves.
//
// The stepper drives it through three phases per step: force integration
// (gravity, density damping, applied forces, kinematic velocities), velocity
// integration (the new transform) and the sleep test. Contact pairs and
// joints change its velocities through impulses in between.
//
// An awake, non-static body in a space is in the space's active list; mass
// properties are recomputed at most once per step, through the space's
// inertia-update list; the force-integration callback runs after the step
// for the bodies queued in the space's state-query list.
#ifndef VARLO_SERVERS_PHYSICS_BODY_SW_H
#define VARLO_SERVERS_PHYSICS_BODY_SW_H

#include "core/map.h"
#include "core/self_list.h"
#include "core/string_db.h"
#include "core/vset.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_links_sw.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/constraint_sw.h"

#include <vector>


class BodySW : public CollisionObjectSW {
public:
	/// Each constraint with the body's index in it, in the order the
	/// constraints were made: the stepper builds islands, and so the solve
	/// order, by walking it.
	typedef BodyLinksSW IslandLinkList;

private:
	// What the island walk reads of a body it reaches, on the body's first
	// lines, the mark and the constraint list first.
	uint64_t island_step = 0;
	uint64_t island_walk_serial = 0;
	IslandLinkList island_links;
	PhysicsServer::BodyMode mode = PhysicsServer::BODY_MODE_RIGID;
	BodySW *island_next = nullptr;
	BodySW *island_list_next = nullptr;
	// Of a body of one sphere shape: the sphere's radius and its centre in
	// the body's frame, kept with the shapes.
	bool single_sphere = false;
	real_t single_sphere_radius = 0;
	Vector3 single_sphere_centre;
	// The body's place among the solver rows' bodies of the island with
	// this stamp (BodyPairSW::Rows).
	uint64_t row_stamp = 0;
	uint32_t row_slot = 0;

	Vector3 biased_linear_velocity;
	Vector3 biased_angular_velocity;

	Vector3 linear_velocity;
	Vector3 angular_velocity;

	real_t mass = 1;
	real_t bounce = 0;
	real_t friction = 1;

	real_t _inv_mass = 1;
	Vector3 _inv_inertia;
	Matrix3 _inv_inertia_tensor;

	Vector3 gravity;
	real_t density = 0;

	real_t still_time = 0;

	Vector3 applied_force;
	Vector3 applied_torque;

	SelfList<BodySW> active_list;
	SelfList<BodySW> inertia_update_list;
	SelfList<BodySW> direct_state_query_list;

	VSet<RID> exceptions;
	PhysicsServer::BodyAxisLock axis_lock = PhysicsServer::BODY_AXIS_LOCK_DISABLED;
	bool omit_force_integration = false;
	bool active = true;
	bool continuous_cd = false;
	bool can_sleep = false;
	bool first_time_kinematic = false;
	// A step held the body within its bounds before (each is reported once
	// in the body's life, not on every step it goes on pushing).
	bool velocity_held_reported = false;
	bool origin_held_reported = false;
	// A velocity from a call was clamped before: reported once in the
	// body's life too, apart from the steps' (a script that sets one too
	// fast usually does so on every step).
	bool velocity_clamp_reported = false;
	Transform new_transform;

	struct AreaCMP {
		AreaSW *area = nullptr;
		bool operator<(const AreaCMP &p_cmp) const { return area->get_priority() < p_cmp.area->get_priority(); }
		bool operator==(const AreaCMP &p_cmp) const { return area->get_self() == p_cmp.area->get_self(); }
		AreaCMP() {}
		AreaCMP(AreaSW *p_area) :
				area(p_area) {}
	};

	// An array that keeps its room: a body entering an area in a step
	// takes no new block.
	std::vector<AreaCMP> areas;

	struct Contact {
		Vector3 local_pos;
		Vector3 local_normal;
		float depth = 0;
		int local_shape = 0;
		Vector3 collider_pos;
		int collider_shape = 0;
		ObjectID collider_instance_id = 0;
		RID collider;
		Vector3 collider_velocity_at_pos;
	};

	Vector<Contact> contacts;
	int contact_count = 0;

	struct ForceIntegrationCallback {
		ObjectID id = 0;
		StringName method;
		Variant udata;
	};

	ForceIntegrationCallback *fi_callback = nullptr;

	/// Queues the mass properties for the space's next step.
	void _update_inertia();
	/// R · diag(inverse inertia) · Rᵀ for the current basis.
	void _update_inertia_tensor();
	void _compute_area_gravity(const AreaSW *p_area);
	/// Holds the four velocities within VELOCITY_MAX in a step.
	void _hold_velocities_in_step();
	/// Holds a moved origin within ORIGIN_MAX, stopping the motion out.
	void _hold_origin_in_step(Vector3 &r_origin);

	friend class PhysicsDirectBodyStateSW;

protected:
	void _shapes_changed() override;

public:
	/// The most a velocity holds on each axis, linear (units a second) or
	/// angular (radians a second). A contact squares the difference of two
	/// bodies' velocities at a point (linear plus angular times the offset),
	/// summed over the three axes: with every axis within 1e16 and offsets
	/// up to 100 units that stays under 5e37, inside the float range
	/// (3.4e38), which 1e20 already overflowed. Light moves at 3e8 m/s.
	static constexpr real_t VELOCITY_MAX = 1e16;
	/// The farthest a body's origin lies from the world's on each axis
	/// (2^29). A kinematic body's velocity is its move over the step:
	/// across the whole world in the shortest step the server takes
	/// (PhysicsServerSW::STEP_MIN) that is 2^30 / 1e-6 = 1.07e15, inside
	/// VELOCITY_MAX. A body a step carries past it is held at that edge.
	static constexpr real_t ORIGIN_MAX = 536870912;
	/// What is reported when a velocity from outside, or one a step made,
	/// was clamped.
	static const char *const VELOCITY_CLAMPED;

	/// Each axis of r_velocity into ±VELOCITY_MAX, a NaN one to 0; true when
	/// anything changed. Silent: the caller reports.
	static bool hold_velocity(Vector3 &r_velocity);
	/// hold_velocity on both velocities, after an impulse from outside.
	bool hold_velocities() {
		const bool linear = hold_velocity(linear_velocity);
		const bool angular = hold_velocity(angular_velocity);
		return linear || angular;
	}
	/// Whether a clamp of a velocity from a call is to be reported
	/// (VELOCITY_CLAMPED): true the first time in the body's life only.
	bool velocity_clamp_report_due() {
		const bool due = !velocity_clamp_reported;
		velocity_clamp_reported = true;
		return due;
	}

	/// An id of 0 clears the callback.
	void set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata = Variant());

	/// Kept in ascending priority, a new area after those of equal priority.
	void add_area(AreaSW *p_area);
	void remove_area(AreaSW *p_area);
	int get_area_count() const { return int(areas.size()); }

	void set_max_contacts_reported(int p_size);
	int get_max_contacts_reported() const { return contacts.size(); }
	bool can_report_contacts() const { return !contacts.empty(); }
	/// Keeps the deepest contacts of the step in the preallocated slots.
	void add_contact(const Vector3 &p_local_pos, const Vector3 &p_local_normal, float p_depth, int p_local_shape, const Vector3 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector3 &p_collider_velocity_at_pos);
	int get_contact_count() const { return contact_count; }

	void add_exception(const RID &p_exception) { exceptions.insert(p_exception); }
	void remove_exception(const RID &p_exception) { exceptions.erase(p_exception); }
	bool has_exception(const RID &p_exception) const { return exceptions.has(p_exception); }
	const VSet<RID> &get_exceptions() const { return exceptions; }

	uint64_t get_island_step() const { return island_step; }
	void set_island_step(uint64_t p_step) { island_step = p_step; }
	BodySW *get_island_next() const { return island_next; }
	void set_island_next(BodySW *p_next) { island_next = p_next; }
	BodySW *get_island_list_next() const { return island_list_next; }
	void set_island_list_next(BodySW *p_next) { island_list_next = p_next; }

	void add_constraint(ConstraintSW *p_constraint, int p_pos) { island_links.set(p_constraint, p_pos); }
	void remove_constraint(ConstraintSW *p_constraint) { island_links.erase(p_constraint); }
	/// The body's constraints, each with the body's place in it, in the
	/// order they were made.
	const IslandLinkList &get_island_links() const { return island_links; }
	/// Marks the link of a contact pair that keeps no point and touches
	/// nothing (see BodyPairSW).
	void set_idle_pair(const ConstraintSW *p_pair, bool p_idle) { island_links.set_idle_pair(p_pair, p_idle); }
	/// The serial of the link the island walk of this step is at in the
	/// body's list: every link up to it has been taken (see StepSW).
	/// Whether the body has exactly one shape and it is a sphere; its
	/// radius and centre (the shape's offset) then.
	bool is_single_sphere() const { return single_sphere; }
	real_t get_single_sphere_radius() const { return single_sphere_radius; }
	const Vector3 &get_single_sphere_centre() const { return single_sphere_centre; }
	uint64_t get_row_stamp() const { return row_stamp; }
	uint32_t get_row_slot() const { return row_slot; }
	void set_row_slot(uint64_t p_stamp, uint32_t p_slot) {
		row_stamp = p_stamp;
		row_slot = p_slot;
	}
	uint64_t get_island_walk_serial() const { return island_walk_serial; }
	void set_island_walk_serial(uint64_t p_serial) { island_walk_serial = p_serial; }
	/// Asks the cache for what the island walk reads of the body (its mark,
	/// constraint list and mode); a hint only.
	void prefetch_island() const {
		__builtin_prefetch(&island_step);
		__builtin_prefetch(&mode);
	}
	/// The same for what a contact setup reads first of the body: its
	/// shapes, transform, layers and mode, on its first four lines.
	/// The transform and the sphere kept, which the walk's test of two balls
	/// plainly apart reads; a hint only.
	void prefetch_apart_test() const {
		__builtin_prefetch(&get_transform());
		__builtin_prefetch(&single_sphere_centre);
	}
	void prefetch_setup_state() const {
		for (int i = 0; i < 4; i++)
			__builtin_prefetch(reinterpret_cast<const char *>(this) + i * 64);
	}

	void set_omit_force_integration(bool p_omit) { omit_force_integration = p_omit; }
	bool get_omit_force_integration() const { return omit_force_integration; }

	void set_linear_velocity(const Vector3 &p_velocity) { linear_velocity = p_velocity; }
	/// Asks the cache for the velocities and masses a contact or joint solve
	/// reads; a hint only.
	void prefetch_solver_state() const {
		__builtin_prefetch(&biased_linear_velocity);
		__builtin_prefetch(&_inv_inertia_tensor);
	}
	/// The same for what integrate_velocities reads: the object's first
	/// lines (its shapes and transform), the mode, the velocities, the
	/// inertia and the query link; a hint only.
	void prefetch_integration() const {
		prefetch_setup_state();
		__builtin_prefetch(&mode);
		prefetch_solver_state();
		__builtin_prefetch(&direct_state_query_list);
	}
	Vector3 get_linear_velocity() const { return linear_velocity; }
	void set_angular_velocity(const Vector3 &p_velocity) { angular_velocity = p_velocity; }
	Vector3 get_angular_velocity() const { return angular_velocity; }

	void set_biased_linear_velocity(const Vector3 &p_velocity) { biased_linear_velocity = p_velocity; }
	Vector3 get_biased_linear_velocity() const { return biased_linear_velocity; }
	void set_biased_angular_velocity(const Vector3 &p_velocity) { biased_angular_velocity = p_velocity; }
	Vector3 get_biased_angular_velocity() const { return biased_angular_velocity; }

	/// p_pos is the offset from the body's origin in world axes.
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) {
		linear_velocity += p_j * _inv_mass;
		angular_velocity += _inv_inertia_tensor.xform(p_pos.cross(p_j));
	}
	void apply_bias_impulse(const Vector3 &p_pos, const Vector3 &p_j) {
		biased_linear_velocity += p_j * _inv_mass;
		biased_angular_velocity += _inv_inertia_tensor.xform(p_pos.cross(p_j));
	}
	void apply_torque_impulse(const Vector3 &p_j) {
		angular_velocity += _inv_inertia_tensor.xform(p_j);
	}

	/// Rigid and character bodies wake; static and kinematic ones keep
	/// their own activity.
	void wakeup() {
		if ((get_space() && active) || mode == PhysicsServer::BODY_MODE_STATIC || mode == PhysicsServer::BODY_MODE_KINEMATIC)
			return;
		set_active(true);
	}

	void set_active(bool p_active);
	bool is_active() const { return active; }

	/// A value that is not finite, and a mass not above 0, is refused with a
	/// report.
	void set_param(PhysicsServer::BodyParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::BodyParameter p_param) const;

	void set_mode(PhysicsServer::BodyMode p_mode);
	PhysicsServer::BodyMode get_mode() const { return mode; }

	/// Values that are not finite (NaN or infinite transforms and
	/// velocities) and origins beyond ORIGIN_MAX are refused with a report;
	/// the body stays as it was. A velocity beyond VELOCITY_MAX is clamped,
	/// reported the first time (velocity_clamp_report_due).
	void set_state(PhysicsServer::BodyState p_state, const Variant &p_variant);
	Variant get_state(PhysicsServer::BodyState p_state) const;

	void set_applied_force(const Vector3 &p_force) { applied_force = p_force; }
	Vector3 get_applied_force() const { return applied_force; }
	void set_applied_torque(const Vector3 &p_torque) { applied_torque = p_torque; }
	Vector3 get_applied_torque() const { return applied_torque; }

	void set_axis_lock(PhysicsServer::BodyAxisLock p_lock) { axis_lock = p_lock; }
	PhysicsServer::BodyAxisLock get_axis_lock() const { return axis_lock; }

	void set_continuous_collision_detection(bool p_enable) { continuous_cd = p_enable; }
	bool is_continuous_collision_detection_enabled() const { return continuous_cd; }

	void set_space(SpaceSW *p_space) override;

	void update_inertias();

	real_t get_inv_mass() const { return _inv_mass; }
	Vector3 get_inv_inertia() const { return _inv_inertia; }
	Matrix3 get_inv_inertia_tensor() const { return _inv_inertia_tensor; }
	real_t get_friction() const { return friction; }
	Vector3 get_gravity() const { return gravity; }
	real_t get_density() const { return density; }
	real_t get_bounce() const { return bounce; }

	void integrate_forces(real_t p_step);
	void integrate_velocities(real_t p_step);

	/// The inverse angular mass about the unit world axis p_axis.
	real_t compute_angular_impulse_denominator(const Vector3 &p_axis) const {
		return p_axis.dot(_inv_inertia_tensor.xform(p_axis));
	}

	/// Velocity of the body's material at the world offset p_pos.
	Vector3 get_velocity_in_local_point(const Vector3 &p_pos) const {
		return linear_velocity + angular_velocity.cross(p_pos);
	}

	void call_queries();
	void wakeup_neighbours();

	/// Whether the body may sleep; an island sleeps only when all agree.
	bool sleep_test(real_t p_step);

	BodySW();
	/// Detaches the shared direct state when it still points here, so a
	/// callback that freed its own body reads neutral values from then on.
	~BodySW() override;
};

/// What a force-integration callback receives: one instance per server,
/// pointed at the body being called back. Meaningful only during the call;
/// once that body is freed every operation reports and answers neutrally.
class PhysicsDirectBodyStateSW : public PhysicsDirectBodyState {
	OBJ_TYPE(PhysicsDirectBodyStateSW, PhysicsDirectBodyState);

public:
	static PhysicsDirectBodyStateSW *singleton;
	BodySW *body = nullptr;
	real_t step = 0;

#define PDBS_BODY_V(m_ret) ERR_FAIL_COND_V(!body, m_ret)
#define PDBS_BODY ERR_FAIL_COND(!body)

	Vector3 get_total_gravity() const override {
		PDBS_BODY_V(Vector3());
		return body->gravity;
	}
	float get_total_density() const override {
		PDBS_BODY_V(0);
		return body->density;
	}

	float get_inverse_mass() const override {
		PDBS_BODY_V(0);
		return body->_inv_mass;
	}
	Vector3 get_inverse_inertia() const override {
		PDBS_BODY_V(Vector3());
		return body->_inv_inertia;
	}
	Matrix3 get_inverse_inertia_tensor() const override {
		PDBS_BODY_V(Matrix3());
		return body->_inv_inertia_tensor;
	}

	void set_linear_velocity(const Vector3 &p_velocity) override {
		PDBS_BODY;
		body->set_state(PhysicsServer::BODY_STATE_LINEAR_VELOCITY, p_velocity);
	}
	Vector3 get_linear_velocity() const override {
		PDBS_BODY_V(Vector3());
		return body->get_linear_velocity();
	}
	void set_angular_velocity(const Vector3 &p_velocity) override {
		PDBS_BODY;
		body->set_state(PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, p_velocity);
	}
	Vector3 get_angular_velocity() const override {
		PDBS_BODY_V(Vector3());
		return body->get_angular_velocity();
	}

	void set_transform(const Transform &p_transform) override {
		PDBS_BODY;
		body->set_state(PhysicsServer::BODY_STATE_TRANSFORM, p_transform);
	}
	Transform get_transform() const override {
		PDBS_BODY_V(Transform());
		return body->get_transform();
	}

	void add_force(const Vector3 &p_force, const Vector3 &p_pos) override;
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) override;

	void set_sleep_state(bool p_enable) override {
		PDBS_BODY;
		body->set_active(!p_enable);
	}
	bool is_sleeping() const override {
		PDBS_BODY_V(false);
		return !body->is_active();
	}

	int get_contact_count() const override {
		PDBS_BODY_V(0);
		return body->contact_count;
	}

	Vector3 get_contact_local_pos(int p_contact_idx) const override;
	Vector3 get_contact_local_normal(int p_contact_idx) const override;
	int get_contact_local_shape(int p_contact_idx) const override;
	RID get_contact_collider(int p_contact_idx) const override;
	Vector3 get_contact_collider_pos(int p_contact_idx) const override;
	ObjectID get_contact_collider_id(int p_contact_idx) const override;
	int get_contact_collider_shape(int p_contact_idx) const override;
	Vector3 get_contact_collider_velocity_at_pos(int p_contact_idx) const override;

	/// The queries of the body's space; none for a body in no space.
	PhysicsDirectSpaceState *get_space_state() override;

	real_t get_step() const override { return step; }

#undef PDBS_BODY_V
#undef PDBS_BODY

	PhysicsDirectBodyStateSW() { singleton = this; }
	~PhysicsDirectBodyStateSW() override {
		if (singleton == this)
			singleton = nullptr;
	}
};

#endif // VARLO_SERVERS_PHYSICS_BODY_SW_H
