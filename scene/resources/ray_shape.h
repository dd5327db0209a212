/*************************************************************************/
/*  ray_shape.h                                                          */
/*************************************************************************/
// RayShape: a ray from the shape's origin along its +z axis, for bodies that stand on it.
#ifndef VARLO_SCENE_RESOURCES_RAY_SHAPE_H
#define VARLO_SCENE_RESOURCES_RAY_SHAPE_H

#include "scene/resources/shape.h"

/// A ray from the shape's origin along its +z axis, for bodies that stand on it.
class RayShape : public Shape {
	OBJ_TYPE(RayShape, Shape);

	real_t length;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_length(real_t p_length);
	real_t get_length() const;

	RayShape();
};

#endif // VARLO_SCENE_RESOURCES_RAY_SHAPE_H
