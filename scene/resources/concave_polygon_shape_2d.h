/*************************************************************************/
/*  concave_polygon_shape_2d.h                                           */
/*************************************************************************/
// ConcavePolygonShape2D: loose segments, points 2k and 2k + 1 of a flat list
// being the ends of segment k. The list lives only in the server shape,
// which merges equal end points and drops zero-length segments, so
// get_segments answers in that form.
#ifndef VARLO_SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_2D_H
#define VARLO_SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_2D_H

#include "core/dvector.h"
#include "scene/resources/shape_2d.h"

/// A shape of loose segments, kept by the server.
class ConcavePolygonShape2D : public Shape2D {
	OBJ_TYPE(ConcavePolygonShape2D, Shape2D);

protected:
	static void _bind_methods();

public:
	/// Sends the list to the server as it is.
	void set_segments(const DVector<Vector2> &p_segments);
	/// The server's kept segments; empty (with the server's report) before
	/// any list was set.
	DVector<Vector2> get_segments() const;

	ConcavePolygonShape2D();
};

#endif // VARLO_SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_2D_H
