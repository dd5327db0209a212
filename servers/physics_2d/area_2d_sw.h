/*************************************************************************/
/*  area_2d_sw.h                                                         */
/*************************************************************************/
// A 2D area: a collision object that never collides but does two jobs for
// what overlaps it. It hands its gravity and damping to the bodies inside
// (by priority, unless its override mode is disabled), and it monitors the
// body shapes and monitorable area shapes that enter and leave its shapes,
// reporting each change as a method call at the server's flush.
//
// Transitions are coalesced per shape pair into a signed count between two
// deliveries, so a pair that flickers in and out costs no call. An area
// that is not monitorable is static in the broad phase: it pairs only with
// moving bodies and monitorable areas.
#ifndef VARLO_SERVERS_PHYSICS_2D_AREA_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_AREA_2D_SW_H

#include "core/map.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/string_db.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

class Body2DSW;
class Constraint2DSW;

class Area2DSW : public CollisionObject2DSW {
public:
	typedef Set<Constraint2DSW *, Constraint2DSW::CreationOrder> ConstraintSet;

private:
	Physics2DServer::AreaSpaceOverrideMode space_override_mode = Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED;
	float gravity = 9.80665;
	Vector2 gravity_vector = Vector2(0, -1);
	bool gravity_is_point = false;
	float point_attenuation = 1;
	float linear_damp = 0.1;
	float angular_damp = 1;
	int priority = 0;
	bool monitorable = false;

	ObjectID monitor_callback_id = 0;
	StringName monitor_callback_method;

	ObjectID area_monitor_callback_id = 0;
	StringName area_monitor_callback_method;

	SelfList<Area2DSW> monitor_query_list;
	SelfList<Area2DSW> moved_list;

public:
	/// One overlapping shape pair: the other object and the two shape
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
		BodyKey(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
		BodyKey(Area2DSW *p_area, uint32_t p_body_shape, uint32_t p_area_shape);
	};

	/// Entries minus exits of one shape pair since the last delivery.
	struct BodyState {
		int state = 0;
		void inc() { state++; }
		void dec() { state--; }
	};

private:
	Map<BodyKey, BodyState> monitored_bodies;
	Map<BodyKey, BodyState> monitored_areas;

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

	void set_area_monitor_callback(ObjectID p_id, const StringName &p_method);
	bool has_area_monitor_callback() const { return area_monitor_callback_id != 0; }
	ObjectID get_area_monitor_callback_id() const { return area_monitor_callback_id; }

	/// Called by the area pairs, only when the matching monitor is set.
	void add_body_to_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	void remove_body_from_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	void add_area_to_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);
	void remove_area_from_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);

	/// Parameter numbers outside the seven are ignored (set) or read as nil.
	void set_param(Physics2DServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(Physics2DServer::AreaParameter p_param) const;

	void set_gravity(float p_gravity) { gravity = p_gravity; }
	float get_gravity() const { return gravity; }
	void set_gravity_vector(const Vector2 &p_gravity) { gravity_vector = p_gravity; }
	Vector2 get_gravity_vector() const { return gravity_vector; }
	void set_gravity_as_point(bool p_enable) { gravity_is_point = p_enable; }
	bool is_gravity_point() const { return gravity_is_point; }
	/// Stored and reported; the bodies' gravity does not read it.
	void set_point_attenuation(float p_attenuation) { point_attenuation = p_attenuation; }
	float get_point_attenuation() const { return point_attenuation; }
	void set_linear_damp(float p_damp) { linear_damp = p_damp; }
	float get_linear_damp() const { return linear_damp; }
	void set_angular_damp(float p_damp) { angular_damp = p_damp; }
	float get_angular_damp() const { return angular_damp; }
	void set_priority(int p_priority) { priority = p_priority; }
	int get_priority() const { return priority; }

	/// Switching overriding on or off rebuilds the pairs, so the bodies'
	/// area lists follow; between combine and replace only the mode changes.
	void set_space_override_mode(Physics2DServer::AreaSpaceOverrideMode p_mode);
	Physics2DServer::AreaSpaceOverrideMode get_space_override_mode() const { return space_override_mode; }

	void set_monitorable(bool p_monitorable);
	bool is_monitorable() const { return monitorable; }

	void add_constraint(Constraint2DSW *p_constraint) { constraints.insert(p_constraint); }
	void remove_constraint(Constraint2DSW *p_constraint) { constraints.erase(p_constraint); }
	const ConstraintSet &get_constraints() const { return constraints; }

	/// A moved area's pairs are set up in the next step even when the
	/// bodies they touch sleep.
	void set_transform(const Matrix32 &p_transform);

	/// Leaving a space records an exit for every overlap, reported at the
	/// old space's next flush.
	void set_space(Space2DSW *p_space) override;

	/// Delivers the pending reports: every body report, then every area
	/// report, each in key order. The reports are taken out of the area
	/// before the first call, so a callback that changes or frees the area
	/// leaves nothing half-walked.
	void call_queries();

	Area2DSW();
	~Area2DSW() override;
};

#endif // VARLO_SERVERS_PHYSICS_2D_AREA_2D_SW_H
