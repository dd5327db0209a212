/*************************************************************************/
/*  quick_hull.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_QUICK_HULL_H
#define VARLO_CORE_MATH_QUICK_HULL_H

// Convex hull of a 3D point cloud (QuickHull): grown from a starting
// tetrahedron by adding, step by step, the farthest point outside a face;
// neighbouring triangles with almost equal planes are merged into polygons.
// A point no more than 0.0001 over the faces it is tested against counts as
// inside. The result is a Geometry::MeshData whose vertices are all input
// points.

#include "core/math/geometry.h"
#include "core/typedefs.h"

#include <cstdint>

class QuickHull {
public:
	// Upper bound on growth steps per build (for stepping through a build).
	static uint32_t debug_stop_after;

	// OK with r_mesh filled; ERR_CANT_CREATE (nothing printed) when the
	// points span no volume: no points, all points equal, or all points on
	// one line or plane within 0.0001; ERR_BUG (reported) on a broken
	// invariant, which coordinates that are not finite can cause;
	// ERR_OUT_OF_MEMORY. r_mesh is left unchanged on failure.
	static Error build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh);
};

#endif // VARLO_CORE_MATH_QUICK_HULL_H
