/*************************************************************************/
/*  area.h                                                               */
/*************************************************************************/
// Area: a region of 3D space that is no body. It may override the space's
// gravity and density for the bodies inside it (the server applies the
// values the node forwards), and it monitors the bodies that overlap it: the
// server reports every (body shape, area shape) pair that opens or closes
// (_body_inout, from its query flush), and the node keeps one record per
// overlapping body, emits one signal per body and one per shape pair, and
// follows the overlapping nodes in and out of the tree.
//
// `locked` is set while a monitor report is handled: handlers of the signals
// emitted then may not switch monitoring or clear the records. An area taken
// out of the tree by such a handler clears its records once the report is
// handled. Main thread only.
#ifndef VARLO_SCENE_3D_AREA_H
#define VARLO_SCENE_3D_AREA_H

#include "core/vset.h"
#include "scene/3d/collision_object.h"

/// A monitored region with optional gravity and density overrides.
class Area : public CollisionObject {
	OBJ_TYPE(Area, CollisionObject);

public:
	/// The server's AreaSpaceOverrideMode values.
	enum SpaceOverride : int {
		SPACE_OVERRIDE_DISABLED,
		SPACE_OVERRIDE_COMBINE,
		SPACE_OVERRIDE_REPLACE,
	};

private:
	SpaceOverride space_override = SPACE_OVERRIDE_DISABLED;
	Vector3 gravity_vec;
	real_t gravity = 0;
	bool gravity_is_point = false;
	real_t density = 0.1;
	int priority = 0;
	bool monitoring = false;
	bool locked = false;
	// Set when the area left the tree during a report, whose end then
	// clears the records it could not clear at once.
	bool clear_after_report = false;

	struct ShapePair {
		int body_shape = 0;
		int area_shape = 0;
		bool operator<(const ShapePair &p_sp) const {
			if (body_shape == p_sp.body_shape)
				return area_shape < p_sp.area_shape;
			return body_shape < p_sp.body_shape;
		}
		ShapePair() {}
		ShapePair(int p_bs, int p_as) :
				body_shape(p_bs), area_shape(p_as) {}
	};

	struct BodyState {
		int rc = 0;
		bool in_tree = false;
		VSet<ShapePair> shapes;
	};

	Map<ObjectID, BodyState> body_map;

	void _body_inout(int p_status, const RID &p_body, ObjectID p_instance, int p_body_shape, int p_area_shape);
	void _body_enter_tree(ObjectID p_id);
	void _body_exit_tree(ObjectID p_id);
	void _clear_monitoring();
	void _end_report();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_space_override_mode(SpaceOverride p_mode);
	SpaceOverride get_space_override_mode() const;

	void set_gravity_is_point(bool p_enabled);
	bool is_gravity_a_point() const;

	/// The direction, or the attraction point when gravity is a point.
	void set_gravity_vector(const Vector3 &p_vec);
	Vector3 get_gravity_vector() const;

	void set_gravity(real_t p_gravity);
	real_t get_gravity() const;

	void set_density(real_t p_density);
	real_t get_density() const;

	/// Stored truncated toward zero; the server gets the value as given.
	void set_priority(real_t p_priority);
	real_t get_priority() const;

	/// Refused while a monitor report is being handled.
	void set_enable_monitoring(bool p_enable);
	bool is_monitoring_enabled() const;

	/// Every body on record that still exists, by instance ID, also those
	/// whose node is outside the tree.
	Array get_overlapping_bodies() const;

	Area();
	~Area();
};

#endif // VARLO_SCENE_3D_AREA_H
