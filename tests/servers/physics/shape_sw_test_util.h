/*************************************************************************/
/*  shape_sw_test_util.h                                                 */
/*************************************************************************/
// Shapes, transforms and a contact recorder for the 3D narrow-phase tests.
#ifndef VARLO_TESTS_SERVERS_PHYSICS_SHAPE_SW_TEST_UTIL_H
#define VARLO_TESTS_SERVERS_PHYSICS_SHAPE_SW_TEST_UTIL_H

#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/math/transform.h"
#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/shape_sw.h"

#include <cstdint>
#include <iomanip>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// GoogleTest finds this printer by argument-dependent lookup, so it stays outside the namespace
// below. Nine significant digits are enough to tell any two distinct floats apart in a failure
// message.
inline void PrintTo(const Vector3 &p_v, std::ostream *os) {
	*os << std::setprecision(9) << "(" << p_v.x << ", " << p_v.y << ", " << p_v.z << ")";
}

namespace shape3d_test {

typedef std::pair<Vector3, Vector3> ContactPair;

inline Transform at(real_t p_x, real_t p_y, real_t p_z) {
	return Transform(Matrix3(), Vector3(p_x, p_y, p_z));
}

// The axis may have any nonzero length, since it is normalized here: (0, 2, 0) turns like (0, 1,
// 0). The shape turns about its own origin and is then moved to p_origin.
inline Transform turned(const Vector3 &p_axis, real_t p_angle, const Vector3 &p_origin) {
	return Transform(Matrix3(p_axis.normalized(), p_angle), p_origin);
}

// Keeps order and duplicates, so what a shape receives is exactly the list the test wrote.
inline DVector<Vector3> points(const std::vector<Vector3> &p_points) {
	DVector<Vector3> arr;
	for (const Vector3 &p : p_points) {
		arr.push_back(p);
	}
	return arr;
}

// The caller owns the shape. The solver takes raw pointers, so keep the result alive through the
// query.
inline std::unique_ptr<SphereShapeSW> sphere(real_t p_radius) {
	std::unique_ptr<SphereShapeSW> s(new SphereShapeSW);
	s->set_data(p_radius);
	return s;
}

inline std::unique_ptr<BoxShapeSW> box(const Vector3 &p_half_extents) {
	std::unique_ptr<BoxShapeSW> s(new BoxShapeSW);
	s->set_data(p_half_extents);
	return s;
}

inline std::unique_ptr<CapsuleShapeSW> capsule(real_t p_radius, real_t p_height) {
	std::unique_ptr<CapsuleShapeSW> s(new CapsuleShapeSW);
	Dictionary d;
	d["radius"] = p_radius;
	d["height"] = p_height;
	s->set_data(d);
	return s;
}

inline std::unique_ptr<ConvexPolygonShapeSW> convex(const std::vector<Vector3> &p_points) {
	std::unique_ptr<ConvexPolygonShapeSW> s(new ConvexPolygonShapeSW);
	s->set_data(points(p_points));
	return s;
}

// The eight corners of the box of half size p_h, the convex twin of box().
inline std::vector<Vector3> cube_points(const Vector3 &p_h) {
	std::vector<Vector3> pts;
	for (int i = 0; i < 8; i++) {
		// Bits 0, 1 and 2 of i pick the signs of x, y and z: i = 5 (binary 101) gives (+x, -y,
		// +z).
		pts.push_back(Vector3((i & 1) ? p_h.x : -p_h.x, (i & 2) ? p_h.y : -p_h.y, (i & 4) ? p_h.z : -p_h.z));
	}
	return pts;
}

inline std::unique_ptr<ConcavePolygonShapeSW> mesh(const std::vector<Vector3> &p_points) {
	std::unique_ptr<ConcavePolygonShapeSW> s(new ConcavePolygonShapeSW);
	s->set_data(points(p_points));
	return s;
}

// Kept apart from heightmap() so that a test can also use or alter the dictionary itself. The
// heights go in as given, with no check of their count against width and depth.
inline Dictionary heightmap_data(int p_width, int p_depth, float p_cell, const std::vector<float> &p_heights) {
	Dictionary d;
	d["width"] = p_width;
	d["depth"] = p_depth;
	d["cell_size"] = p_cell;
	DVector<float> h;
	for (float v : p_heights) {
		h.push_back(v);
	}
	d["heights"] = h;
	return d;
}

inline std::unique_ptr<HeightMapShapeSW> heightmap(int p_width, int p_depth, float p_cell, const std::vector<float> &p_heights) {
	std::unique_ptr<HeightMapShapeSW> s(new HeightMapShapeSW);
	s->set_data(heightmap_data(p_width, p_depth, p_cell, p_heights));
	return s;
}

// Every pair one query reported, in order.
struct Contacts {
	std::vector<ContactPair> pairs;

	// Static, so it fits a plain callback pointer; p_userdata must therefore point to a Contacts.
	// Pairs are appended, so reusing one recorder for a second query adds to the first one's
	// pairs.
	static void record(const Vector3 &p_a, const Vector3 &p_b, void *p_userdata) {
		static_cast<Contacts *>(p_userdata)->pairs.emplace_back(p_a, p_b);
	}
};

// A collector that records into r_contacts the points made for p_normal,
// as the pair tests hand one to the contact generation.
inline _CollectorCallback contacts_collector(Contacts *r_contacts, const Vector3 &p_normal) {
	// The collector only borrows r_contacts, which must outlive it.
	_CollectorCallback cb;
	cb.callback = Contacts::record;
	cb.userdata = r_contacts;
	cb.swap = false;
	cb.collided = false;
	cb.prev_axis = nullptr;
	cb.normal = p_normal;
	return cb;
}

// A small generator of its own, so the random cases are the same everywhere.
struct Lcg {
	uint32_t state;
	float next(float p_lo, float p_hi) {
		state = state * 1664525u + 1013904223u;
		// Dropping the low 8 bits leaves 24, which a float holds exactly, so the fraction runs
		// from 0 to just under 1. A state of 0x80000000 after the step gives 0.5, the middle of
		// the range.
		return p_lo + (p_hi - p_lo) * float(state >> 8) / float(1 << 24);
	}
	Vector3 vec(float p_lo, float p_hi) {
		// x and y are drawn in their own declarations because the evaluation order of call
		// arguments is unspecified; three draws inside the constructor call could swap components
		// between compilers.
		float x = next(p_lo, p_hi), y = next(p_lo, p_hi);
		return Vector3(x, y, next(p_lo, p_hi));
	}
};

// With a null r_contacts no callback is passed either, so record never sees a null recorder and
// the test gets just the yes or no answer.
inline bool solve(const ShapeSW *p_a, const Transform &p_xa, const ShapeSW *p_b, const Transform &p_xb, Contacts *r_contacts, Vector3 *r_axis = nullptr, float p_margin_a = 0, float p_margin_b = 0) {
	return CollisionSolverSW::solve_static(p_a, p_xa, p_b, p_xb, r_contacts ? Contacts::record : nullptr, r_contacts, r_axis, p_margin_a, p_margin_b);
}

} // namespace shape3d_test

#endif // VARLO_TESTS_SERVERS_PHYSICS_SHAPE_SW_TEST_UTIL_H
