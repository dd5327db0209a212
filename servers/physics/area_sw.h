/*************************************************************************/
/*  area_sw.h                                                            */
/*************************************************************************/
// A 3D area: a collision object that never collides but does two jobs for
// what overlaps it. It hands its gravity and density to the bodies inside
// (by priority, unless its override mode is disabled), and it monitors the
// body shapes that enter and leave its shapes, reporting each change as a
// method call at the server's flush.
//
// Transitions are coalesced per shape pair into a signed count between two
// deliveries, so a pair that flickers in and out costs no call. Areas are
// static in the broad phase: they pair only with bodies that are not.
#ifndef VARLO_SERVERS_PHYSICS_AREA_SW_H
#define VARLO_SERVERS_PHYSICS_AREA_SW_H

#include "core/map.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/string_db.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/constraint_sw.h"
#include "servers/physics/space_sw.h"

#include <vector>

class BodySW;

class AreaSW : public CollisionObjectSW {
public:
	/// The area pairs, in the order they were made: the stepper walks them.
	/// An array kept in that order, not a tree: a pair begun in a step takes
	/// no node of its own (a new pair goes at the end, being the newest),
	/// and the room stays when pairs end.
	typedef std::vector<ConstraintSW *> ConstraintSet;

private:
	PhysicsServer::AreaSpaceOverrideMode space_override_mode = PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED;
	float gravity = 9.80665;
	Vector3 gravity_vector = Vector3(0, -1, 0);
	bool gravity_is_point = false;
	float point_attenuation = 1;
	float density = 0.1;
	int priority = 0;

	ObjectID monitor_callback_id = 0;
	StringName monitor_callback_method;

	SelfList<AreaSW> monitor_query_list;
	SelfList<AreaSW> moved_list;

public:
	/// One overlapping shape pair: the body and the two shape
	/// indices (the other's first). Ordered by the other's RID id, then the
	/// shapes; the instance id takes no part in the order.
	struct BodyKey {
		RID rid;
		ObjectID instance_id = 0;
		uint32_t body_shape = 0;
		uint32_t area_shape = 0;

		bool operator<(const BodyKey &p_key) const {
			if (rid.get_id() == p_key.rid.get_id()) {
				if (body_shape == p_key.body_shape)
					return area_shape < p_key.area_shape;
				return body_shape < p_key.body_shape;
			}
			return rid.get_id() < p_key.rid.get_id();
		}

		BodyKey() {}
		BodyKey(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	};

	/// Entries minus exits of one shape pair since the last delivery.
	struct BodyState {
		int state = 0;
		void inc() { state++; }
		void dec() { state--; }
	};

private:
	Map<BodyKey, BodyState> monitored_bodies;

	/// The area pairs that involve this area.
	ConstraintSet constraints;

	void _queue_monitor_update();

protected:
	void _shapes_changed() override {}

public:
	/// Taking the pairs down first lets the destroyed pairs see the old
	/// value, so every recorded exit matches a recorded entry.
	void set_monitor_callback(ObjectID p_id, const StringName &p_method);
	bool has_monitor_callback() const { return monitor_callback_id != 0; }
	ObjectID get_monitor_callback_id() const { return monitor_callback_id; }

	/// Called by the area pairs, only when the matching monitor is set.
	void add_body_to_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	void remove_body_from_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);

	/// Parameter numbers outside the six are ignored (set) or read as nil.
	void set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(PhysicsServer::AreaParameter p_param) const;

	void set_gravity(float p_gravity) { gravity = p_gravity; }
	float get_gravity() const { return gravity; }
	void set_gravity_vector(const Vector3 &p_gravity) { gravity_vector = p_gravity; }
	Vector3 get_gravity_vector() const { return gravity_vector; }
	void set_gravity_as_point(bool p_enable) { gravity_is_point = p_enable; }
	bool is_gravity_point() const { return gravity_is_point; }
	/// Stored and reported; the bodies' gravity does not read it.
	void set_point_attenuation(float p_attenuation) { point_attenuation = p_attenuation; }
	float get_point_attenuation() const { return point_attenuation; }
	void set_density(float p_density) { density = p_density; }
	float get_density() const { return density; }
	void set_priority(int p_priority) { priority = p_priority; }
	int get_priority() const { return priority; }

	/// Switching overriding on or off rebuilds the pairs, so the bodies'
	/// area lists follow; between combine and replace only the mode changes.
	void set_space_override_mode(PhysicsServer::AreaSpaceOverrideMode p_mode);
	PhysicsServer::AreaSpaceOverrideMode get_space_override_mode() const { return space_override_mode; }

	/// Each pair once, in creation order; adding one held already, or
	/// removing one not held, does nothing.
	void add_constraint(ConstraintSW *p_constraint);
	void remove_constraint(ConstraintSW *p_constraint);
	const ConstraintSet &get_constraints() const { return constraints; }

	/// A moved area's pairs are set up in the next step even when the
	/// bodies they touch sleep.
	void set_transform(const Transform &p_transform);

	/// Leaving a space records an exit for every overlap; each cancels an
	/// entry not yet reported, and the rest wait in the area for its next
	/// report. The area is left in no list of the old space.
	void set_space(SpaceSW *p_space) override;

	/// Delivers the pending reports in key order. The reports are taken out of the area
	/// before the first call, so a callback that changes or frees the area
	/// leaves nothing half-walked.
	void call_queries();

	AreaSW();
	~AreaSW() override;
};

#endif // VARLO_SERVERS_PHYSICS_AREA_SW_H
