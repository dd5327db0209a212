/*************************************************************************/
/*  face3.h                                                              */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_FACE3_H
#define VARLO_CORE_MATH_FACE3_H

// The triangle value of the 3D subsystems (collision meshes, BSP and octree
// input, baking, emission, picking): its plane and winding, clipping by a
// plane, a separating-axis overlap test with a box, projection and support
// queries for the narrow phase, the closest point and random points.
//
// V0, V1, V2 below are vertex[0..2]. A triangle is degenerate when
// |(V0 - V1) × (V0 - V2)|² < 1e-10. Only the text form allocates.

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"

class String;

class Face3 {
public:
	// The answer of get_side_of.
	enum Side {
		SIDE_OVER,
		SIDE_UNDER,
		SIDE_SPANNING,
		SIDE_COPLANAR
	};

	Vector3 vertex[3];

	// Cuts the triangle by a plane into at most three triangles, written to
	// p_res (room for 3) with p_is_point_over (room for 3) telling their
	// side; returns how many. A degenerate triangle reports and gives 0.
	int split_by_plane(const Plane &p_plane, Face3 *p_res, bool *p_is_point_over) const;

	// Plane(V0, V1, V2, p_dir): unit normal (zero for a degenerate triangle).
	Plane get_plane(ClockDirection p_dir = CLOCKWISE) const;
	// A uniformly distributed point; draws twice from the global generator.
	Vector3 get_random_point_inside() const;

	// Where the vertices of p_face lie relative to this triangle's plane.
	Side get_side_of(const Face3 &p_face, ClockDirection p_clock_dir = CLOCKWISE) const;

	bool is_degenerate() const;
	// The length of (V0 - V1) × (V0 - V2): twice the triangle's area.
	real_t get_area() const;

	// ((V0 + V1) + V2) / 3.
	Vector3 get_median_point() const;
	// Closest point of the triangle to p_point.
	Vector3 get_closest_point_to(const Vector3 &p_point) const;

	// Two-sided ray and segment tests; on a hit r_intersection (optional)
	// gets the point.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection = nullptr) const;
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection = nullptr) const;

	// Winding as seen from the origin.
	ClockDirection get_clock_dir() const;

	// Smallest and largest p_normal·xform(V_i).
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const;
	// The support feature of the transformed triangle in direction p_normal:
	// the whole face, an edge or one vertex, at most p_max points.
	void get_support(const Vector3 &p_normal, const Transform &p_transform, Vector3 *p_vertices, int *p_count, int p_max) const;

	AABB get_aabb() const;

	// Separating-axis overlap test; touching ranges count as overlapping.
	bool intersects_aabb(const AABB &p_aabb) const;

	// "V0, V1, V2" as Vector3 texts.
	operator String() const;

	inline Face3() {}
	inline Face3(const Vector3 &p_v1, const Vector3 &p_v2, const Vector3 &p_v3) {
		vertex[0] = p_v1;
		vertex[1] = p_v2;
		vertex[2] = p_v3;
	}
};

#endif // VARLO_CORE_MATH_FACE3_H
