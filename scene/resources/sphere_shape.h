/*************************************************************************/
/*  sphere_shape.h                                                       */
/*************************************************************************/
// SphereShape: a sphere about the shape's origin.
#ifndef VARLO_SCENE_RESOURCES_SPHERE_SHAPE_H
#define VARLO_SCENE_RESOURCES_SPHERE_SHAPE_H

#include "scene/resources/shape.h"

/// A sphere about the shape's origin.
class SphereShape : public Shape {
	OBJ_TYPE(SphereShape, Shape);

	real_t radius;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const;

	SphereShape();
};

#endif // VARLO_SCENE_RESOURCES_SPHERE_SHAPE_H
