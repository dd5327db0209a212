/*************************************************************************/
/*  segment_shape_2d.h                                                   */
/*************************************************************************/
// SegmentShape2D, a segment between two end points, and RayShape2D, a ray
// from the shape's origin along its local +y axis: the two shapes of one
// straight piece.
#ifndef VARLO_SCENE_RESOURCES_SEGMENT_SHAPE_2D_H
#define VARLO_SCENE_RESOURCES_SEGMENT_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

/// A segment from a to b; sent as the Rect2 (a, b), b itself as the size.
class SegmentShape2D : public Shape2D {
	OBJ_TYPE(SegmentShape2D, Shape2D);

	Vector2 a;
	Vector2 b = Vector2(0, 10);

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_a(const Vector2 &p_a);
	Vector2 get_a() const;

	void set_b(const Vector2 &p_b);
	Vector2 get_b() const;

	SegmentShape2D();
};

/// A ray of the given length along local +y.
class RayShape2D : public Shape2D {
	OBJ_TYPE(RayShape2D, Shape2D);

	real_t length = 20;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_length(real_t p_length);
	real_t get_length() const;

	RayShape2D();
};

#endif // VARLO_SCENE_RESOURCES_SEGMENT_SHAPE_2D_H
