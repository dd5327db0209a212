/*************************************************************************/
/*  ray_cast.h                                                           */
/*************************************************************************/
// RayCast: casts one ray into the 3D physics world once per fixed step
// while enabled, from the node's global origin to `cast_to` (in the node's
// own coordinates), and keeps the nearest hit for scripts to poll. A miss
// clears only the "colliding" flag: the hit fields keep describing the last
// hit. Owns no server object; main thread only.
#ifndef VARLO_SCENE_3D_RAY_CAST_H
#define VARLO_SCENE_3D_RAY_CAST_H

#include "core/set.h"
#include "scene/3d/spatial.h"

/// A ray probing the 3D physics world every fixed step.
class RayCast : public Spatial {
	OBJ_TYPE(RayCast, Spatial);

	bool enabled = false;
	bool collided = false;
	ObjectID against = 0;
	int against_shape = 0;
	Vector3 collision_point;
	Vector3 collision_normal;
	Vector3 cast_to = Vector3(0, -1, 0);
	Set<RID> exclude;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabled(bool p_enabled);
	bool is_enabled() const;

	void set_cast_to(const Vector3 &p_point);
	Vector3 get_cast_to() const;

	bool is_colliding() const;
	/// The object of the last hit (null when gone), whatever is_colliding says.
	Object *get_collider() const;
	/// The server index of the shape hit: empty entries are not counted.
	int get_collider_shape() const;
	Vector3 get_collision_point() const;
	Vector3 get_collision_normal() const;

	void add_exception_rid(const RID &p_rid);
	/// Only collision objects can be excepted; others are ignored.
	void add_exception(const Object *p_object);
	void remove_exception_rid(const RID &p_rid);
	void remove_exception(const Object *p_object);
	void clear_exceptions();

	RayCast() {}
};

#endif // VARLO_SCENE_3D_RAY_CAST_H
