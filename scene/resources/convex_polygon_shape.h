/*************************************************************************/
/*  convex_polygon_shape.h                                               */
/*************************************************************************/
// ConvexPolygonShape: the convex hull of a point cloud. The resource keeps
// the points it was given (get_points returns them, not the hull the server
// builds from them).
#ifndef VARLO_SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_H
#define VARLO_SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_H

#include "core/dvector.h"
#include "core/math/vector3.h"
#include "scene/resources/shape.h"

/// The convex hull of the given points.
class ConvexPolygonShape : public Shape {
	OBJ_TYPE(ConvexPolygonShape, Shape);

	DVector<Vector3> points;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_points(const DVector<Vector3> &p_points);
	DVector<Vector3> get_points() const;

	/// Pushes nothing: the server shape stays empty until points are set.
	ConvexPolygonShape();
};

#endif // VARLO_SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_H
