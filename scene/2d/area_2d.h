/*************************************************************************/
/*  area_2d.h                                                            */
/*************************************************************************/
// Area2D: a region of 2D space that is no body. It may override the space's
// gravity and damping for the bodies inside it (the server applies the
// values the node forwards), and it monitors the bodies and areas that
// overlap it: the server reports every shape pair that opens or closes
// (_body_inout, _area_inout, from its query flush), and the node keeps one
// record per overlapping object, emits one signal per object and one per
// shape pair, and follows the overlapping nodes in and out of the tree.
//
// `locked` is set while a monitor report is handled: handlers of the signals
// emitted then may not switch monitoring or clear the records. An area taken
// out of the tree by such a handler clears its records once the report is
// handled. Main thread only.
#ifndef VARLO_SCENE_2D_AREA_2D_H
#define VARLO_SCENE_2D_AREA_2D_H

#include "core/vset.h"
#include "scene/2d/collision_object_2d.h"

/// A monitored region with optional gravity and damping overrides.
class Area2D : public CollisionObject2D {
	OBJ_TYPE(Area2D, CollisionObject2D);

public:
	enum SpaceOverride : int {
		SPACE_OVERRIDE_DISABLED,
		SPACE_OVERRIDE_COMBINE,
		SPACE_OVERRIDE_REPLACE,
	};

private:
	SpaceOverride space_override = SPACE_OVERRIDE_DISABLED;
	Vector2 gravity_vec;
	real_t gravity = 0;
	bool gravity_is_point = false;
	real_t linear_damp = 0.1;
	real_t angular_damp = 1;
	uint32_t collision_mask = 1;
	uint32_t layer_mask = 1;
	int priority = 0;
	bool monitoring = false;
	bool monitorable = false;
	bool locked = false;
	// Set when the area left the tree during a report, whose handling then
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

	struct AreaShapePair {
		int area_shape = 0;
		int self_shape = 0;
		bool operator<(const AreaShapePair &p_sp) const {
			if (area_shape == p_sp.area_shape)
				return self_shape < p_sp.self_shape;
			return area_shape < p_sp.area_shape;
		}
		AreaShapePair() {}
		AreaShapePair(int p_as, int p_ss) :
				area_shape(p_as), self_shape(p_ss) {}
	};

	struct AreaState {
		int rc = 0;
		bool in_tree = false;
		VSet<AreaShapePair> shapes;
	};

	Map<ObjectID, BodyState> body_map;
	Map<ObjectID, AreaState> area_map;

	void _body_inout(int p_status, const RID &p_body, ObjectID p_instance, int p_body_shape, int p_area_shape);
	void _body_enter_tree(ObjectID p_id);
	void _body_exit_tree(ObjectID p_id);

	void _area_inout(int p_status, const RID &p_area, ObjectID p_instance, int p_area_shape, int p_self_shape);
	void _area_enter_tree(ObjectID p_id);
	void _area_exit_tree(ObjectID p_id);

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

	void set_gravity_vector(const Vector2 &p_vec);
	Vector2 get_gravity_vector() const;

	void set_gravity(real_t p_gravity);
	real_t get_gravity() const;

	void set_linear_damp(real_t p_linear_damp);
	real_t get_linear_damp() const;

	void set_angular_damp(real_t p_angular_damp);
	real_t get_angular_damp() const;

	/// Stored truncated toward zero; the server gets the value as given.
	void set_priority(real_t p_priority);
	real_t get_priority() const;

	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const;

	void set_layer_mask(uint32_t p_mask);
	uint32_t get_layer_mask() const;

	/// Refused while a report is handled.
	void set_enable_monitoring(bool p_enable);
	bool is_monitoring_enabled() const;

	/// Refused while a report is handled.
	void set_monitorable(bool p_enable);
	bool is_monitorable() const;

	/// The existing objects of the records, by instance ID.
	Array get_overlapping_bodies() const;
	Array get_overlapping_areas() const;

	/// Whether the body overlaps and is in the tree.
	bool overlaps_body(Node *p_body) const;
	bool overlaps_area(Node *p_area) const;

	Area2D();
	~Area2D();
};

#endif // VARLO_SCENE_2D_AREA_2D_H
