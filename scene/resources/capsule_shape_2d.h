/*************************************************************************/
/*  capsule_shape_2d.h                                                   */
/*************************************************************************/
// CapsuleShape2D: a capsule along the local y axis. height is the length of
// the straight middle part, so the capsule reaches height / 2 + radius above
// and below the origin.
#ifndef VARLO_SCENE_RESOURCES_CAPSULE_SHAPE_2D_H
#define VARLO_SCENE_RESOURCES_CAPSULE_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

/// A capsule; sent as the Vector2 (radius, height).
class CapsuleShape2D : public Shape2D {
	OBJ_TYPE(CapsuleShape2D, Shape2D);

	real_t height = 20;
	real_t radius = 10;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const;

	void set_height(real_t p_height);
	real_t get_height() const;

	CapsuleShape2D();
};

#endif // VARLO_SCENE_RESOURCES_CAPSULE_SHAPE_2D_H
