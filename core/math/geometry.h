/*************************************************************************/
/*  geometry.h                                                           */
/*************************************************************************/
#ifndef GEOMETRY_H
#define GEOMETRY_H

// Geometry algorithms shared by the 3D subsystems: closest points,
// intersections and the like, as static functions of one class.
//
// Triangle tests (Möller–Trumbore): two-sided, so neither face is culled;
// points on the triangle's edges count as hits; a determinant strictly
// between -1e-5 and 1e-5 (the direction nearly in the triangle's plane) is no
// hit; hits need a parameter t > 1e-5 along the direction.

#include "core/math/vector3.h"

class Geometry {
public:
	// The ray p_from + p_dir·t (t > 1e-5; p_dir need not be unit length)
	// against the triangle p_v0, p_v1, p_v2. On a hit r_res (optional) gets
	// the point.
	static bool ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);

	// The segment p_from → p_to (1e-5 < t <= 1 along p_to - p_from) against
	// the triangle. On a hit r_res (optional) gets the point.
	static bool segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);
};

#endif // GEOMETRY_H
