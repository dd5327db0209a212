/*************************************************************************/
/*  plane.h                                                              */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_PLANE_H
#define VARLO_CORE_MATH_PLANE_H

// An oriented plane: the points p with normal·p = d. A point is "over" the
// plane when normal·p > d. Most queries assume a unit normal; none enforces
// it. Tolerances: 1e-5 for parallelism and for a point lying on the plane.

#include "core/math/vector3.h"

// The winding from which a plane through three points takes its normal.
enum ClockDirection {
	CLOCKWISE,
	COUNTERCLOCKWISE
};

class Plane {
public:
	Vector3 normal;
	real_t d;

	inline void set_normal(const Vector3 &p_normal) { normal = p_normal; }
	inline Vector3 get_normal() const { return normal; }

	// Scales normal and d by 1/|normal|; a zero normal gives (0, 0, 0, 0).
	void normalize();
	Plane normalized() const;

	// normal·d: the point of the plane closest to the origin (unit normal).
	inline Vector3 center() const { return normal * d; }
	// A unit vector perpendicular to the normal.
	Vector3 get_any_perpendicular_normal() const;

	// normal·p > d (strict).
	inline bool is_point_over(const Vector3 &p_point) const;
	// Signed distance normal·p - d.
	inline real_t distance_to(const Vector3 &p_point) const;
	// |normal·p - d| <= p_epsilon.
	inline bool has_point(const Vector3 &p_point, real_t p_epsilon = 1e-5) const;

	// The point common to this plane and two others; false (nothing written)
	// when they do not meet in one point. r_result may be null.
	bool intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result = nullptr) const;
	// Where the ray from p_from along p_dir crosses the plane; false when it is
	// parallel or the crossing lies behind the start by more than 1e-5.
	// r_intersection is written on success only (and may be null).
	bool intersects_ray(Vector3 p_from, Vector3 p_dir, Vector3 *r_intersection) const;
	// Where the segment crosses the plane, allowing 1e-5 of its length beyond
	// either end. r_intersection is written on success only (and may be null).
	bool intersects_segment(Vector3 p_begin, Vector3 p_end, Vector3 *r_intersection) const;

	// p moved along the normal onto the plane.
	inline Vector3 project(const Vector3 &p_point) const {
		return p_point - normal * distance_to(p_point);
	}

	// Same as center().
	inline Vector3 get_any_point() const { return get_normal() * d; }

	// Nearly the same normal (dot > 0.999) and distance (|Δd| < 0.0001).
	bool is_almost_like(const Plane &p_plane) const;

	// Exact comparison of normal and d.
	inline bool operator==(const Plane &p_plane) const;
	inline bool operator!=(const Plane &p_plane) const;
	// The other side: (-normal, -d).
	inline Plane operator-() const { return Plane(-normal, -d); }

	// Normal text, ", ", then rtos(d).
	operator String() const;

	inline Plane() { d = 0; }
	inline Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c),
			d(p_d) {}
	inline Plane(const Vector3 &p_normal, real_t p_d) :
			normal(p_normal),
			d(p_d) {}
	// The plane through p_point with the given normal.
	inline Plane(const Vector3 &p_point, const Vector3 &p_normal) :
			normal(p_normal),
			d(p_normal.dot(p_point)) {}
	// The plane through three points; a degenerate triangle gives a zero normal.
	Plane(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3, ClockDirection p_dir = CLOCKWISE);
};

// ---- Inline bodies ---------------------------------------------------------

bool Plane::is_point_over(const Vector3 &p_point) const {
	return (normal.dot(p_point) > d);
}

real_t Plane::distance_to(const Vector3 &p_point) const {
	return (normal.dot(p_point) - d);
}

bool Plane::has_point(const Vector3 &p_point, real_t p_epsilon) const {
	real_t dist = normal.dot(p_point) - d;
	dist = Math::absf(dist);
	return (dist <= p_epsilon);
}

bool Plane::operator==(const Plane &p_plane) const {
	return normal == p_plane.normal && d == p_plane.d;
}

bool Plane::operator!=(const Plane &p_plane) const {
	return normal != p_plane.normal || d != p_plane.d;
}

#endif // VARLO_CORE_MATH_PLANE_H
