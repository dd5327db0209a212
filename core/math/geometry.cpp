/*************************************************************************/
/*  geometry.cpp                                                         */
/*************************************************************************/
#include "core/math/geometry.h"

// ---- Triangle tests -----------------------------------------------------------

// Möller & Trumbore, "Fast, Minimum Storage Ray/Triangle Intersection" (1997):
// solve p_from + dir·t = v0 + e1·u + e2·v by Cramer's rule with the scalar
// triple products, testing u and v as soon as each is known. The tolerances
// are compared in double.
static inline bool _triangle_hit(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, real_t &r_t) {
	Vector3 e1 = p_v1 - p_v0;
	Vector3 e2 = p_v2 - p_v0;
	Vector3 h = p_dir.cross(e2);
	real_t a = e1.dot(h);
	if (a > -1e-5 && a < 1e-5) // direction (nearly) in the triangle's plane
		return false;

	real_t f = 1.0f / a;

	Vector3 s = p_from - p_v0;
	real_t u = f * s.dot(h);
	if (u < 0.0f || u > 1.0f)
		return false;

	Vector3 q = s.cross(e1);
	real_t v = f * p_dir.dot(q);
	if (v < 0.0f || u + v > 1.0f)
		return false;

	r_t = f * e2.dot(q);
	return true;
}

bool Geometry::ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	real_t t;
	if (!_triangle_hit(p_from, p_dir, p_v0, p_v1, p_v2, t))
		return false;
	if (!(t > 1e-5))
		return false;
	if (r_res)
		*r_res = p_from + p_dir * t;
	return true;
}

bool Geometry::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	Vector3 rel = p_to - p_from;
	real_t t;
	if (!_triangle_hit(p_from, rel, p_v0, p_v1, p_v2, t))
		return false;
	if (!(t > 1e-5) || t > 1.0f)
		return false;
	if (r_res)
		*r_res = p_from + rel * t;
	return true;
}
