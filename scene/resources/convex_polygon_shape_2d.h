/*************************************************************************/
/*  convex_polygon_shape_2d.h                                            */
/*************************************************************************/
// ConvexPolygonShape2D: a convex polygon given by its corners in order. A new
// one is the triangle (0, -10), (8.660254, 5), (-8.660254, 5). Changes emit no
// "changed".
#ifndef VARLO_SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_2D_H
#define VARLO_SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_2D_H

#include "core/dvector.h"
#include "scene/resources/shape_2d.h"

/// A convex polygon shape.
class ConvexPolygonShape2D : public Shape2D {
	OBJ_TYPE(ConvexPolygonShape2D, Shape2D);

	Vector<Vector2> points;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	/// Replaces the polygon by the convex hull of the points, corners in
	/// order. Fewer than three distinct points, or a NaN, are refused and
	/// change nothing.
	void set_point_cloud(const DVector<Vector2> &p_points);
	/// Replaces the corners as given; the server refuses an empty list.
	void set_points(const DVector<Vector2> &p_points);
	DVector<Vector2> get_points() const;

	ConvexPolygonShape2D();
};

#endif // VARLO_SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_2D_H
