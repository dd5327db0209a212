/*************************************************************************/
/*  shape_line_2d.h                                                      */
/*************************************************************************/
// LineShape2D: an infinite line (a half-plane boundary) given by its normal
// and its distance from the origin along that normal. The normal is kept as
// given, never normalised: the server reads it as set.
#ifndef VARLO_SCENE_RESOURCES_SHAPE_LINE_2D_H
#define VARLO_SCENE_RESOURCES_SHAPE_LINE_2D_H

#include "scene/resources/shape_2d.h"

/// A line shape; changes emit no "changed".
class LineShape2D : public Shape2D {
	OBJ_TYPE(LineShape2D, Shape2D);

	Vector2 normal = Vector2(0, -1);
	real_t d = 0;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_normal(const Vector2 &p_normal);
	Vector2 get_normal() const;

	void set_d(real_t p_d);
	real_t get_d() const;

	LineShape2D();
};

#endif // VARLO_SCENE_RESOURCES_SHAPE_LINE_2D_H
