/*************************************************************************/
/*  body_2d_sw.h                                                         */
/*************************************************************************/
// A body of the software 2D server: a collision object that moves.
//
// The stepper drives it through three phases per step: force integration
// (gravity, damping, applied forces, kinematic velocities), velocity
// integration (the new transform) and the sleep test. Contact pairs and
// joints change its velocities through impulses in between.
//
// An awake, non-static body in a space is in the space's active list; mass
// properties are recomputed at most once per step, through the space's
// inertia-update list; the force-integration callback runs after the step
// for the bodies queued in the space's state-query list.
#ifndef VARLO_SERVERS_PHYSICS_2D_BODY_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_BODY_2D_SW_H

#include "core/map.h"
#include "core/self_list.h"
#include "core/string_db.h"
#include "core/vset.h"
#include "servers/island_links.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"


class Constraint2DSW;

class Body2DSW : public CollisionObject2DSW {
public:
	/// A constraint with its creation serial beside it: the map orders its
	/// entries by creation without reading every constraint it passes on
	/// the way down (a cache miss each, when pairs come and go by the
	/// hundred). Stands for the constraint where a pointer is wanted.
	struct ConstraintKey {
		Constraint2DSW *constraint = nullptr;
		uint64_t serial = 0;

		ConstraintKey() {}
		ConstraintKey(Constraint2DSW *p_constraint) :
				constraint(p_constraint), serial(p_constraint->get_creation_serial()) {}
		operator Constraint2DSW *() const { return constraint; }
		Constraint2DSW *operator->() const { return constraint; }
		bool operator<(const ConstraintKey &p_other) const { return serial < p_other.serial; }
	};
	/// The body's constraints, each with the body's index in it, in the
	/// order they were made.
	typedef Map<ConstraintKey, int> ConstraintMap;
	/// The same entries, flat, for the island walk.
	typedef IslandLinks<Constraint2DSW> IslandLinkList;

private:
	// What a contact pair's setup asks of both bodies at every step: the
	// run that gave the body its slot in an island's rows, whether there is
	// any exception to look up and any contact to report, how fast bodies
	// are swept. The exceptions and the reports themselves are lines away.
	Physics2DServer::CCDMode continuous_cd_mode = Physics2DServer::CCD_MODE_DISABLED;
	uint64_t solve_run = 0; // the stepper's run that gave solve_slot
	uint32_t solve_slot = 0;
	bool any_exception = false;
	bool reports_contacts = false;

	Vector2 biased_linear_velocity;
	real_t biased_angular_velocity = 0;

	Vector2 linear_velocity;
	real_t angular_velocity = 0;

	// What a pair's setup and solve read, after the velocities.
	real_t bounce = 0;
	real_t friction = 1;
	real_t _inv_mass = 1;
	real_t _inv_inertia = 0;

	// The mode, the island fields and the ends of the island links, in 32
	// bytes: the island walk reads these of every body it takes and the
	// stamp and mode of every body across a link, the sleep test and the
	// integrations the mode, and a pair's setup everything up to the mode.
	Physics2DServer::BodyMode mode = Physics2DServer::BODY_MODE_RIGID;
	int island_depth = 0; // the walk's frame, while island_step is this step
	uint64_t island_step = 0;
	// The links are the record; the map is built from them when asked for
	// and kept until they change. Pairs come and go by the thousand a step
	// in a collapsing pile, and a tree insertion and removal each (a cache
	// miss per level in a ground body's long list) came to a tenth of it.
	IslandLinkList island_links;

	real_t linear_damp = -1;
	real_t angular_damp = -1;
	real_t gravity_scale = 1;

	real_t mass = 1;

	Vector2 gravity;
	real_t area_linear_damp = 0;
	real_t area_angular_damp = 0;

	real_t still_time = 0;

	Vector2 applied_force;
	real_t applied_torque = 0;

	Vector2 one_way_collision_direction;
	float one_way_collision_max_depth = 0.1;

	SelfList<Body2DSW> active_list;
	SelfList<Body2DSW> inertia_update_list;
	SelfList<Body2DSW> direct_state_query_list;

	VSet<RID> exceptions;
	bool omit_force_integration = false;
	bool active = true;
	bool can_sleep = false;
	bool first_time_kinematic = false;
	bool using_one_way_cache = false;
	// A step held the body within its bounds before (each is reported once
	// in the body's life, not on every step it goes on pushing).
	bool velocity_held_reported = false;
	bool origin_held_reported = false;
	// A velocity from a call was clamped before: reported once in the
	// body's life too, apart from the steps' (a script that sets one too
	// fast usually does so on every step).
	bool velocity_clamp_reported = false;
	Matrix32 new_transform;

	mutable ConstraintMap constraint_map;
	mutable bool constraint_map_stale = false;

	struct AreaCMP {
		Area2DSW *area = nullptr;
		bool operator<(const AreaCMP &p_cmp) const { return area->get_priority() < p_cmp.area->get_priority(); }
		bool operator==(const AreaCMP &p_cmp) const { return area->get_self() == p_cmp.area->get_self(); }
		AreaCMP() {}
		AreaCMP(Area2DSW *p_area) :
				area(p_area) {}
	};

	Vector<AreaCMP> areas;

	struct Contact {
		Vector2 local_pos;
		Vector2 local_normal;
		float depth = 0;
		int local_shape = 0;
		Vector2 collider_pos;
		int collider_shape = 0;
		ObjectID collider_instance_id = 0;
		RID collider;
		Vector2 collider_velocity_at_pos;
	};

	Vector<Contact> contacts;
	int contact_count = 0;
	/// Stored for the body's users; the contact pairs do not filter by it.
	float contacts_reported_depth_threshold = 0;

	struct ForceIntegrationCallback {
		ObjectID id = 0;
		StringName method;
		Variant callback_udata;
	};

	ForceIntegrationCallback *fi_callback = nullptr;


	/// Queues the mass properties for the space's next step.
	void _update_inertia();
	void _compute_area_gravity(const Area2DSW *p_area);
	/// Holds the four velocities within VELOCITY_MAX in a step.
	void _hold_velocities_in_step();
	/// Holds a moved origin within ORIGIN_MAX, stopping the motion out.
	void _hold_origin_in_step(Vector2 &r_origin);

	friend class Physics2DDirectBodyStateSW;

protected:
	void _shapes_changed() override;

public:
	/// The most a velocity holds on each axis, linear (units a second) or
	/// angular (radians a second). A contact squares the difference of two
	/// bodies' velocities at a point (linear plus angular times the offset),
	/// summed over the two axes: with every value within 1e16 and offsets up
	/// to 100 units that stays under 1e37, inside the float range
	/// (3.4e38), which 1e20 already overflowed. Light moves at 3e8 m/s.
	static constexpr real_t VELOCITY_MAX = 1e16;
	/// The farthest a body's origin lies from the world's on each axis
	/// (2^29). The hash grid names cells up to 2^30 cells out, and its cells
	/// are at least a unit wide: a shape may reach 2^29 past its body's
	/// origin before it leaves the grid, where every move would be refused.
	/// A kinematic body crossing the whole world in the shortest step
	/// (Physics2DServerSW::STEP_MIN) moves at 1.07e15, inside VELOCITY_MAX.
	/// A body a step carries past it is held at that edge.
	static constexpr real_t ORIGIN_MAX = 536870912;
	/// What is reported when a velocity from outside, or one a step made,
	/// was clamped.
	static const char *const VELOCITY_CLAMPED;

	/// Each axis of r_velocity (or the angular velocity) into ±VELOCITY_MAX,
	/// a NaN one to 0; true when anything changed. Silent: the caller
	/// reports.
	static bool hold_velocity(Vector2 &r_velocity);
	static bool hold_velocity(real_t &r_velocity);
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

	void set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata = Variant());

	void add_area(Area2DSW *p_area);
	void remove_area(Area2DSW *p_area);
	int get_area_count() const { return areas.size(); }

	void set_max_contacts_reported(int p_size);
	int get_max_contacts_reported() const { return contacts.size(); }
	bool can_report_contacts() const { return reports_contacts; }
	/// Keeps the deepest contacts of the step in the preallocated slots.
	void add_contact(const Vector2 &p_local_pos, const Vector2 &p_local_normal, float p_depth, int p_local_shape, const Vector2 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector2 &p_collider_velocity_at_pos);
	int get_contact_count() const { return contact_count; }
	void set_contacts_reported_depth_threshold(float p_threshold) { contacts_reported_depth_threshold = p_threshold; }
	float get_contacts_reported_depth_threshold() const { return contacts_reported_depth_threshold; }

	void add_exception(const RID &p_exception) {
		exceptions.insert(p_exception);
		any_exception = !exceptions.empty();
	}
	void remove_exception(const RID &p_exception) {
		exceptions.erase(p_exception);
		any_exception = !exceptions.empty();
	}
	bool has_exception(const RID &p_exception) const { return any_exception && exceptions.has(p_exception); }
	const VSet<RID> &get_exceptions() const { return exceptions; }

	/// Where the stepper keeps this body's velocities while it solves a run
	/// of contact rows: solve_slot is valid when solve_run is the run's.
	uint64_t get_solve_run() const { return solve_run; }
	uint32_t get_solve_slot() const { return solve_slot; }
	void set_solve_slot(uint64_t p_run, uint32_t p_slot) {
		solve_run = p_run;
		solve_slot = p_slot;
	}

	uint64_t get_island_step() const { return island_step; }
	/// Asks for the mode, the island fields and the island links' two ends
	/// (the first two words of the list): one line, or two as the body lies.
	void prefetch_island() const {
		__builtin_prefetch(&mode);
		__builtin_prefetch(reinterpret_cast<const char *>(&island_links) + 2 * sizeof(void *) - 1);
	}
	void set_island_step(uint64_t p_step) { island_step = p_step; }
	int get_island_depth() const { return island_depth; }
	void set_island_depth(int p_depth) { island_depth = p_depth; }

	/// Enter and leave the island links, or, while the body's space holds
	/// the links' changes back, have the space enter them later.
	void add_constraint(Constraint2DSW *p_constraint, int p_pos);
	void remove_constraint(Constraint2DSW *p_constraint);
	/// A change the space held back: p_link made by the links' set, or the
	/// link of p_constraint, of creation serial p_serial, leaving.
	void enter_island_link(const IslandLinkList::Link &p_link) {
		island_links.enter(p_link);
		constraint_map_stale = true;
	}
	void erase_island_link(Constraint2DSW *p_constraint, uint64_t p_serial) {
		island_links.erase(p_constraint, p_serial);
		constraint_map_stale = true;
	}
	/// The island links as a map; valid until a constraint enters or
	/// leaves the body.
	const ConstraintMap &get_constraint_map() const;
	/// The body's constraints in the order they were made, each with the
	/// body's index in it, as a flat array.
	const IslandLinkList &get_island_links() const { return island_links; }

	void set_omit_force_integration(bool p_omit) { omit_force_integration = p_omit; }
	bool get_omit_force_integration() const { return omit_force_integration; }

	void set_linear_velocity(const Vector2 &p_velocity) { linear_velocity = p_velocity; }
	Vector2 get_linear_velocity() const { return linear_velocity; }
	void set_angular_velocity(real_t p_velocity) { angular_velocity = p_velocity; }
	real_t get_angular_velocity() const { return angular_velocity; }

	void set_biased_linear_velocity(const Vector2 &p_velocity) { biased_linear_velocity = p_velocity; }
	Vector2 get_biased_linear_velocity() const { return biased_linear_velocity; }
	void set_biased_angular_velocity(real_t p_velocity) { biased_angular_velocity = p_velocity; }
	real_t get_biased_angular_velocity() const { return biased_angular_velocity; }

	/// p_pos is the offset from the body's origin in world orientation.
	void apply_impulse(const Vector2 &p_pos, const Vector2 &p_j) {
		linear_velocity += p_j * _inv_mass;
		angular_velocity += _inv_inertia * p_pos.cross(p_j);
	}
	void apply_bias_impulse(const Vector2 &p_pos, const Vector2 &p_j) {
		biased_linear_velocity += p_j * _inv_mass;
		biased_angular_velocity += _inv_inertia * p_pos.cross(p_j);
	}

	/// Rigid and character bodies wake; static and kinematic ones keep
	/// their own activity.
	void wakeup() {
		if (mode == Physics2DServer::BODY_MODE_STATIC || mode == Physics2DServer::BODY_MODE_KINEMATIC)
			return;
		set_active(true);
	}

	void set_active(bool p_active);
	bool is_active() const { return active; }

	/// A value that is not finite, and a mass not above 0, is refused with a
	/// report.
	void set_param(Physics2DServer::BodyParameter p_param, real_t p_value);
	real_t get_param(Physics2DServer::BodyParameter p_param) const;

	void set_mode(Physics2DServer::BodyMode p_mode);
	Physics2DServer::BodyMode get_mode() const { return mode; }

	/// Values that are not finite and origins beyond ORIGIN_MAX are refused
	/// with a report; the body stays as it was. A velocity beyond
	/// VELOCITY_MAX is clamped, reported the first time
	/// (velocity_clamp_report_due).
	void set_state(Physics2DServer::BodyState p_state, const Variant &p_variant);
	Variant get_state(Physics2DServer::BodyState p_state) const;

	void set_applied_force(const Vector2 &p_force) { applied_force = p_force; }
	Vector2 get_applied_force() const { return applied_force; }
	void set_applied_torque(real_t p_torque) { applied_torque = p_torque; }
	real_t get_applied_torque() const { return applied_torque; }

	void set_continuous_collision_detection_mode(Physics2DServer::CCDMode p_mode) { continuous_cd_mode = p_mode; }
	Physics2DServer::CCDMode get_continuous_collision_detection_mode() const { return continuous_cd_mode; }

	void set_one_way_collision_direction(const Vector2 &p_dir) {
		one_way_collision_direction = p_dir;
		using_one_way_cache = p_dir != Vector2();
	}
	Vector2 get_one_way_collision_direction() const { return one_way_collision_direction; }
	void set_one_way_collision_max_depth(float p_depth) { one_way_collision_max_depth = p_depth; }
	float get_one_way_collision_max_depth() const { return one_way_collision_max_depth; }
	bool is_using_one_way_collision() const { return using_one_way_cache; }

	void set_space(Space2DSW *p_space) override;

	void update_inertias();

	/// Asks the cache for the velocities and masses a contact or joint solve
	/// reads; a hint only.
	void prefetch_solver_state() const {
		__builtin_prefetch(&mode);
		__builtin_prefetch(&biased_linear_velocity);
		__builtin_prefetch(&_inv_inertia);
	}
	/// The same for what a contact pair's setup reads of the body: every
	/// line from the self, the space and slot 0's head to the mode.
	void prefetch_pair_setup() const {
		const uintptr_t to = reinterpret_cast<uintptr_t>(&mode);
		for (uintptr_t p = reinterpret_cast<uintptr_t>(get_prefetch_start()) & ~uintptr_t(63); p <= to; p += 64)
			__builtin_prefetch(reinterpret_cast<const void *>(p));
	}
	/// The same for what the velocity integration reads and writes.
	void prefetch_integration() const {
		__builtin_prefetch(&mode);
		__builtin_prefetch(&angular_velocity, 1);
		__builtin_prefetch(&get_transform(), 1);
		__builtin_prefetch(&get_inv_transform(), 1);
		__builtin_prefetch(&continuous_cd_mode);
		__builtin_prefetch(&fi_callback);
	}
	/// The same for what the sleep test reads and writes.
	void prefetch_sleep_state() const {
		__builtin_prefetch(&mode);
		__builtin_prefetch(&still_time, 1);
		__builtin_prefetch(&can_sleep);
	}
	real_t get_inv_mass() const { return _inv_mass; }
	real_t get_inv_inertia() const { return _inv_inertia; }
	real_t get_friction() const { return friction; }
	Vector2 get_gravity() const { return gravity; }
	real_t get_bounce() const { return bounce; }
	real_t get_linear_damp() const { return linear_damp; }
	real_t get_angular_damp() const { return angular_damp; }

	void integrate_forces(real_t p_step);
	void integrate_velocities(real_t p_step);

	/// The motion the contact pairs extrapolate along this step.
	Vector2 get_motion() const {
		if (mode > Physics2DServer::BODY_MODE_KINEMATIC)
			return new_transform.get_origin() - get_transform().get_origin();
		if (mode == Physics2DServer::BODY_MODE_KINEMATIC)
			return get_transform().get_origin() - new_transform.get_origin();
		return Vector2();
	}

	void call_queries();
	void wakeup_neighbours();

	/// Whether the body may sleep; an island sleeps only when all agree.
	bool sleep_test(real_t p_step);

	Body2DSW();
	~Body2DSW() override;
};

/// What a force-integration callback receives: one instance per server,
/// pointed at the body being called back. Meaningful only during the call.
class Physics2DDirectBodyStateSW : public Physics2DDirectBodyState {
	OBJ_TYPE(Physics2DDirectBodyStateSW, Physics2DDirectBodyState);

public:
	static Physics2DDirectBodyStateSW *singleton;
	Body2DSW *body = nullptr;
	real_t step = 0;
	/// The server's body table, where a contact's collider is looked up.
	RID_Owner<Body2DSW> *body_owner = nullptr;

	Vector2 get_total_gravity() const override { return body->gravity; }
	float get_total_linear_damp() const override { return body->area_linear_damp; }
	float get_total_angular_damp() const override { return body->area_angular_damp; }

	float get_inverse_mass() const override { return body->_inv_mass; }
	real_t get_inverse_inertia() const override { return body->_inv_inertia; }

	/// A value that is not finite is refused with a report, one beyond
	/// VELOCITY_MAX clamped (reported the first time, as
	/// Body2DSW::set_state); the body is not woken.
	void set_linear_velocity(const Vector2 &p_velocity) override;
	Vector2 get_linear_velocity() const override { return body->get_linear_velocity(); }
	void set_angular_velocity(real_t p_velocity) override;
	real_t get_angular_velocity() const override { return body->get_angular_velocity(); }

	void set_transform(const Matrix32 &p_transform) override { body->set_state(Physics2DServer::BODY_STATE_TRANSFORM, p_transform); }
	Matrix32 get_transform() const override { return body->get_transform(); }

	void set_sleep_state(bool p_enable) override { body->set_active(!p_enable); }
	bool is_sleeping() const override { return !body->is_active(); }

	int get_contact_count() const override { return body->contact_count; }

	Vector2 get_contact_local_pos(int p_contact_idx) const override {
		ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector2());
		return body->contacts[p_contact_idx].local_pos;
	}
	Vector2 get_contact_local_normal(int p_contact_idx) const override {
		ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector2());
		return body->contacts[p_contact_idx].local_normal;
	}
	int get_contact_local_shape(int p_contact_idx) const override {
		ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, -1);
		return body->contacts[p_contact_idx].local_shape;
	}
	RID get_contact_collider(int p_contact_idx) const override {
		ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, RID());
		return body->contacts[p_contact_idx].collider;
	}
	Vector2 get_contact_collider_pos(int p_contact_idx) const override {
		ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector2());
		return body->contacts[p_contact_idx].collider_pos;
	}
	ObjectID get_contact_collider_id(int p_contact_idx) const override {
		ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, 0);
		return body->contacts[p_contact_idx].collider_instance_id;
	}
	int get_contact_collider_shape(int p_contact_idx) const override {
		ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, 0);
		return body->contacts[p_contact_idx].collider_shape;
	}
	/// Nil when the collider or its shape is gone (the neutral value of the
	/// other readers).
	Variant get_contact_collider_shape_metadata(int p_contact_idx) const override {
		ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, Variant());
		const Body2DSW::Contact &c = body->contacts[p_contact_idx];
		if (!body_owner || !body_owner->owns(c.collider))
			return Variant();
		const Body2DSW *other = body_owner->get(c.collider);
		if (c.collider_shape < 0 || c.collider_shape >= other->get_shape_count())
			return Variant();
		return other->get_shape_metadata(c.collider_shape);
	}
	Vector2 get_contact_collider_velocity_at_pos(int p_contact_idx) const override {
		ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, Vector2());
		return body->contacts[p_contact_idx].collider_velocity_at_pos;
	}

	/// The queries of the body's space; none for a body in no space.
	Physics2DDirectSpaceState *get_space_state() override { return body->get_space() ? body->get_space()->get_direct_state() : nullptr; }

	real_t get_step() const override { return step; }

	Physics2DDirectBodyStateSW() { singleton = this; }
};

#endif // VARLO_SERVERS_PHYSICS_2D_BODY_2D_SW_H
