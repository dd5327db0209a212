/*************************************************************************/
/*  ray_cast_2d.h                                                        */
/*************************************************************************/
// RayCast2D: casts one ray into the 2D physics world once per fixed step
// while enabled, from the node's global origin to `cast_to` (in the node's
// own coordinates), and keeps the nearest hit for scripts to poll. A miss
// clears only the "colliding" flag: the hit fields keep describing the last
// hit. Owns no server object; main thread only.
#ifndef VARLO_SCENE_2D_RAY_CAST_2D_H
#define VARLO_SCENE_2D_RAY_CAST_2D_H

#include "core/set.h"
#include "scene/2d/node_2d.h"

/// A ray probing the 2D physics world every fixed step.
class RayCast2D : public Node2D {
	OBJ_TYPE(RayCast2D, Node2D);

	bool enabled = false;
	bool collided = false;
	ObjectID against = 0;
	int against_shape = 0;
	Vector2 collision_point;
	Vector2 collision_normal;
	Set<RID> exclude;
	uint32_t layer_mask = 1;
	Vector2 cast_to = Vector2(0, 50);

	void _cast();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabled(bool p_enabled);
	bool is_enabled() const;

	void set_cast_to(const Vector2 &p_point);
	Vector2 get_cast_to() const;

	void set_layer_mask(uint32_t p_mask);
	uint32_t get_layer_mask() const;

	bool is_colliding() const;
	/// The object of the last hit (null when gone), whatever is_colliding says.
	Object *get_collider() const;
	int get_collider_shape() const;
	Vector2 get_collision_point() const;
	Vector2 get_collision_normal() const;

	void add_exception_rid(const RID &p_rid);
	/// Only collision objects can be excepted; others are ignored.
	void add_exception(const Object *p_object);
	void remove_exception_rid(const RID &p_rid);
	void remove_exception(const Object *p_object);
	void clear_exceptions();

	RayCast2D() {}
};

#endif // VARLO_SCENE_2D_RAY_CAST_2D_H
