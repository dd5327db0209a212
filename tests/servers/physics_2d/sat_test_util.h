/*************************************************************************/
/*  sat_test_util.h                                                      */
/*************************************************************************/
// Shapes, transforms and a contact recorder for the narrow-phase tests: one
// query through sat_2d_calculate_penetration and everything it reported.

#ifndef VARLO_TESTS_SERVERS_PHYSICS_2D_SAT_TEST_UTIL_H
#define VARLO_TESTS_SERVERS_PHYSICS_2D_SAT_TEST_UTIL_H

#include "core/dvector.h"
#include "core/math/math_2d.h"
#include "servers/physics_2d/collision_solver_2d_sat.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <utility>
#include <vector>

inline void PrintTo(const Vector2 &p_v, std::ostream *os) {
	*os << std::setprecision(9) << "(" << p_v.x << ", " << p_v.y << ")";
}

namespace sat_test {

typedef std::pair<Vector2, Vector2> ContactPair;

// A transform from its two basis columns and origin.
inline Matrix32 xf(const Vector2 &p_x, const Vector2 &p_y, const Vector2 &p_origin) {
	Matrix32 m;
	m.elements[0] = p_x;
	m.elements[1] = p_y;
	m.elements[2] = p_origin;
	return m;
}

inline Matrix32 at(real_t p_x, real_t p_y) {
	return xf(Vector2(1, 0), Vector2(0, 1), Vector2(p_x, p_y));
}

// A transform turned by p_angle, its columns scaled by p_scale.
inline Matrix32 placed(real_t p_angle, const Vector2 &p_scale, const Vector2 &p_origin) {
	real_t c = std::cos(p_angle), s = std::sin(p_angle);
	return xf(Vector2(c, s) * p_scale.x, Vector2(-s, c) * p_scale.y, p_origin);
}

// The bits of a float, to compare results exactly (-0 and NaN included).
inline uint32_t bits(real_t p_v) {
	uint32_t b;
	std::memcpy(&b, &p_v, sizeof(b));
	return b;
}

inline void set_segment(SegmentShape2DSW &r_shape, const Vector2 &p_a, const Vector2 &p_b) {
	r_shape.set_data(Rect2(p_a, p_b));
}

inline void set_polygon(ConvexPolygonShape2DSW &r_shape, const std::vector<Vector2> &p_points) {
	DVector<Vector2> arr;
	for (const Vector2 &p : p_points) {
		arr.push_back(p);
	}
	r_shape.set_data(arr);
}

// What one query gave back.
struct Result {
	bool collided = false;
	std::vector<ContactPair> pairs;
	Vector2 sep_axis;
};

inline void record_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
	static_cast<std::vector<ContactPair> *>(p_userdata)->push_back(ContactPair(p_point_A, p_point_B));
}

struct Query {
	Vector2 motion_A;
	Vector2 motion_B;
	float margin_A = 0;
	float margin_B = 0;
	Vector2 hint; // the separating-axis hint handed in
	bool swap = false;
	bool with_callback = true;
};

inline Result run(const Shape2DSW &p_A, const Matrix32 &p_xform_A, const Shape2DSW &p_B, const Matrix32 &p_xform_B, const Query &p_query = Query()) {
	Result r;
	r.sep_axis = p_query.hint;
	r.collided = sat_2d_calculate_penetration(&p_A, p_xform_A, p_query.motion_A, &p_B, p_xform_B, p_query.motion_B,
			p_query.with_callback ? record_contact : nullptr, &r.pairs, p_query.swap, &r.sep_axis, p_query.margin_A, p_query.margin_B);
	return r;
}

} // namespace sat_test

#endif // VARLO_TESTS_SERVERS_PHYSICS_2D_SAT_TEST_UTIL_H
