/*************************************************************************/
/*  rectangle_shape_2d.h                                                 */
/*************************************************************************/
// RectangleShape2D: a rectangle centred on the shape's origin.
#ifndef VARLO_SCENE_RESOURCES_RECTANGLE_SHAPE_2D_H
#define VARLO_SCENE_RESOURCES_RECTANGLE_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

/// A rectangle given by half its width and half its height.
class RectangleShape2D : public Shape2D {
	OBJ_TYPE(RectangleShape2D, Shape2D);

	Vector2 extents = Vector2(10, 10);

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_extents(const Vector2 &p_extents);
	Vector2 get_extents() const;

	RectangleShape2D();
};

#endif // VARLO_SCENE_RESOURCES_RECTANGLE_SHAPE_2D_H
