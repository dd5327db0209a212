/*************************************************************************/
/*  capsule_shape.h                                                      */
/*************************************************************************/
// CapsuleShape: a cylinder of the given height capped by two half spheres,
// its axis along the shape's z axis.
#ifndef VARLO_SCENE_RESOURCES_CAPSULE_SHAPE_H
#define VARLO_SCENE_RESOURCES_CAPSULE_SHAPE_H

#include "scene/resources/shape.h"

/// A capsule; the height excludes the caps.
class CapsuleShape : public Shape {
	OBJ_TYPE(CapsuleShape, Shape);

	real_t radius = 1.0;
	real_t height = 1.0;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const;

	void set_height(real_t p_height);
	real_t get_height() const;

	CapsuleShape();
};

#endif // VARLO_SCENE_RESOURCES_CAPSULE_SHAPE_H
