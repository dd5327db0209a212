/*************************************************************************/
/*  circle_shape_2d.h                                                    */
/*************************************************************************/
// CircleShape2D: a circle about the shape's origin.
#ifndef VARLO_SCENE_RESOURCES_CIRCLE_SHAPE_2D_H
#define VARLO_SCENE_RESOURCES_CIRCLE_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

/// A circle of the given radius.
class CircleShape2D : public Shape2D {
	OBJ_TYPE(CircleShape2D, Shape2D);

	real_t radius = 10;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const;

	CircleShape2D();
};

#endif // VARLO_SCENE_RESOURCES_CIRCLE_SHAPE_2D_H
