/*************************************************************************/
/*  fuzz_sat_3d.cpp                                                      */
/*************************************************************************/
// The 3D narrow phase's dispatch (CollisionSolverSW::solve_static, and
// solve_distance) on two shapes of any kind with data from the bytes
// (mostly on a small grid, now and then an odd value: not a number,
// infinite, negative zero, huge or subnormal, or any float; hulls of 0 to
// 20 points, repeated and coplanar ones included, or of 24 to 69 points on
// a sphere, whose hulls have more than 64 edges; triangle meshes of 0 to 63
// points;
// height maps of any size and sample count), any transforms and margins.
// Checked: no read outside a shape's data (the sanitizers), no endless
// loop, shapes of different kinds give the same answer in either order, and
// a sphere and a box give the answer and best axis of their axes taken one
// at a time.
#include "fuzz_env.h"

#include "core/dictionary.h"
#include "core/dvector.h"
#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/shape_sw.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct FuzzSat3DShapes {
	PlaneShapeSW plane;
	RayShapeSW ray;
	SphereShapeSW sphere;
	BoxShapeSW box;
	CapsuleShapeSW capsule;
	ConvexPolygonShapeSW convex;
	ConcavePolygonShapeSW concave;
	HeightMapShapeSW heightmap;
};

// The values a placement, a size or a margin must survive.
const float fuzz_sat3d_odd[8] = { NAN, INFINITY, -INFINITY, -0.0f, 1e30f, -1e30f, FLT_MAX, 1e-40f };

float fuzz_sat3d_value(varlo_fuzz::Bytes &r_in) {
	uint8_t kind = r_in.u8();
	if (kind < 224) {
		return (kind % 17 - 8) * 0.25f;
	}
	if (kind < 232) {
		return fuzz_sat3d_odd[kind - 224];
	}
	return r_in.real();
}

Vector3 fuzz_sat3d_vector(varlo_fuzz::Bytes &r_in) {
	float x = fuzz_sat3d_value(r_in);
	float y = fuzz_sat3d_value(r_in);
	return Vector3(x, y, fuzz_sat3d_value(r_in));
}

const ShapeSW *fuzz_sat3d_shape(varlo_fuzz::Bytes &r_in, FuzzSat3DShapes &r_shapes) {
	switch (r_in.u8() % 8) {
		case 0: {
			Vector3 n = fuzz_sat3d_vector(r_in);
			r_shapes.plane.set_data(Plane(n, fuzz_sat3d_value(r_in)));
			return &r_shapes.plane;
		}
		case 1:
			r_shapes.ray.set_data(fuzz_sat3d_value(r_in));
			return &r_shapes.ray;
		case 2:
			r_shapes.sphere.set_data(fuzz_sat3d_value(r_in));
			return &r_shapes.sphere;
		case 3:
			r_shapes.box.set_data(fuzz_sat3d_vector(r_in));
			return &r_shapes.box;
		case 4: {
			Dictionary d;
			d["radius"] = fuzz_sat3d_value(r_in);
			d["height"] = fuzz_sat3d_value(r_in);
			r_shapes.capsule.set_data(d);
			return &r_shapes.capsule;
		}
		case 5: {
			DVector<Vector3> data;
			const uint8_t choice = r_in.u8();
			if (choice < 210) {
				int count = choice % 21;
				for (int i = 0; i < count; i++) {
					data.push_back(fuzz_sat3d_vector(r_in));
				}
			} else {
				// Grid directions pushed out to one sphere: (nearly) every
				// point is a corner, the faces small and now and then
				// sliver thin, the edges past the 64 of one word.
				int count = 24 + (choice - 210);
				for (int i = 0; i < count; i++) {
					const Vector3 v = fuzz_sat3d_vector(r_in);
					data.push_back(v.length_squared() > 0 ? v.normalized() * 2.0f : v);
				}
			}
			r_shapes.convex.set_data(data);
			return &r_shapes.convex;
		}
		case 6: {
			// Any point count: a partial triangle is refused.
			DVector<Vector3> data;
			int count = r_in.u8() % 64;
			for (int i = 0; i < count; i++) {
				data.push_back(fuzz_sat3d_vector(r_in));
			}
			r_shapes.concave.set_data(data);
			return &r_shapes.concave;
		}
		default: {
			Dictionary d;
			int width = int(r_in.u8() % 6) - 1;
			int depth = int(r_in.u8() % 6) - 1;
			d["width"] = width;
			d["depth"] = depth;
			d["cell_size"] = fuzz_sat3d_value(r_in);
			// Now and then one height too many or too few.
			int count = MAX(0, width * depth + int(r_in.u8() % 3) - 1);
			DVector<float> heights;
			for (int i = 0; i < count; i++) {
				heights.push_back(fuzz_sat3d_value(r_in));
			}
			d["heights"] = heights;
			r_shapes.heightmap.set_data(d);
			return &r_shapes.heightmap;
		}
	}
}

Transform fuzz_sat3d_transform(varlo_fuzz::Bytes &r_in) {
	if (r_in.u8() & 1) {
		Vector3 axis = fuzz_sat3d_vector(r_in);
		if (axis.length_squared() == 0) {
			axis = Vector3(0, 1, 0);
		}
		float angle = fuzz_sat3d_value(r_in);
		return Transform(Matrix3(axis.normalized(), angle), fuzz_sat3d_vector(r_in));
	}
	Vector3 x = fuzz_sat3d_vector(r_in);
	Vector3 y = fuzz_sat3d_vector(r_in);
	Vector3 z = fuzz_sat3d_vector(r_in);
	return Transform(Matrix3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z), fuzz_sat3d_vector(r_in));
}

int fuzz_sat3d_contacts = 0;

// The same bits, or both not a number.
bool fuzz_sat3d_same(float p_a, float p_b) {
	return memcmp(&p_a, &p_b, sizeof(float)) == 0 || (isnan(p_a) && isnan(p_b));
}

// The sphere and box pair's axes one at a time, as the separator's
// test_axis takes them without margins: the axis kept before, the box's
// faces, the line from its corner towards the centre, the box's edges
// turned towards that line. The pair's lanes give the same answer and best
// axis.
struct FuzzSat3DSphereBox {
	const SphereShapeSW *ball;
	const BoxShapeSW *box;
	Transform xform_A, xform_B;
	real_t best_depth = 1e15;
	Vector3 best_axis;

	bool test_axis(const Vector3 &p_axis) {
		const float eps = sat_float_at_or_above(1e-05);
		Vector3 axis = p_axis;
		if (fabsf(axis.x) < eps && fabsf(axis.y) < eps && fabsf(axis.z) < eps)
			axis = Vector3(0.0, 1.0, 0.0);
		real_t min_A, max_A, min_B, max_B;
		ball->project_range(axis, xform_A, min_A, max_A);
		box->project_range(axis, xform_B, min_B, max_B);
		min_B -= (max_A - min_A) * 0.5;
		max_B += (max_A - min_A) * 0.5;
		real_t dmin = min_B - (min_A + max_A) * 0.5;
		real_t dmax = max_B - (min_A + max_A) * 0.5;
		if (dmin > 0.0 || dmax < 0.0)
			return false;
		dmin = fabsf(dmin);
		if (dmax < dmin) {
			if (dmax < best_depth) {
				best_depth = dmax;
				best_axis = axis;
			}
		} else if (dmin < best_depth) {
			best_depth = dmin;
			best_axis = -axis;
		}
		return true;
	}

	bool run(const Vector3 &p_prev_axis) {
		if (p_prev_axis != Vector3() && !test_axis(p_prev_axis))
			return false;
		for (int i = 0; i < 3; i++) {
			if (!test_axis(xform_B.basis.get_axis(i).normalized()))
				return false;
		}
		const Vector3 he = box->get_half_extents();
		const Vector3 towards = xform_B.xform_inv(xform_A.origin);
		const Vector3 corner(towards.x < 0 ? -he.x : he.x, towards.y < 0 ? -he.y : he.y, towards.z < 0 ? -he.z : he.z);
		const Vector3 point_axis = (xform_A.origin - xform_B.xform(corner)).normalized();
		if (!test_axis(point_axis))
			return false;
		for (int i = 0; i < 3; i++) {
			const Vector3 edge = xform_B.basis.get_axis(i);
			if (!test_axis(point_axis.cross(edge).cross(edge).normalized()))
				return false;
		}
		return best_axis != Vector3();
	}
};

void fuzz_sat3d_sphere_box(const SphereShapeSW *p_ball, const Transform &p_xform_A, const BoxShapeSW *p_box, const Transform &p_xform_B, const Vector3 &p_hint) {
	FuzzSat3DSphereBox ref;
	ref.ball = p_ball;
	ref.box = p_box;
	ref.xform_A = p_xform_A;
	ref.xform_B = p_xform_B;
	const bool expect = ref.run(p_hint);
	Vector3 axis = p_hint;
	const bool touched = sat_calculate_penetration(p_ball, p_xform_A, p_box, p_xform_B, nullptr, nullptr, false, &axis, 0, 0);
	const Vector3 want = expect ? ref.best_axis : p_hint;
	if (touched != expect || !fuzz_sat3d_same(axis.x, want.x) || !fuzz_sat3d_same(axis.y, want.y) || !fuzz_sat3d_same(axis.z, want.z))
		abort();
}

void fuzz_sat3d_contact(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
	fuzz_sat3d_contacts++;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	FuzzSat3DShapes shapes_A, shapes_B;
	const ShapeSW *A = fuzz_sat3d_shape(in, shapes_A);
	const ShapeSW *B = fuzz_sat3d_shape(in, shapes_B);
	Transform xform_A = fuzz_sat3d_transform(in);
	Transform xform_B = fuzz_sat3d_transform(in);
	uint8_t flags = in.u8();
	float margin_A = (flags & 4) ? fuzz_sat3d_value(in) : 0;
	float margin_B = (flags & 8) ? fuzz_sat3d_value(in) : 0;
	Vector3 hint = (flags & 16) ? fuzz_sat3d_vector(in) : Vector3();
	bool with_callback = !(flags & 64);

	Vector3 axis_ab = hint;
	fuzz_sat3d_contacts = 0;
	bool ab = CollisionSolverSW::solve_static(A, xform_A, B, xform_B, with_callback ? fuzz_sat3d_contact : nullptr, nullptr, &axis_ab, margin_A, margin_B);
	int contacts_ab = fuzz_sat3d_contacts;
	if (contacts_ab && !ab) {
		abort();
	}

	Vector3 axis_ba = hint;
	fuzz_sat3d_contacts = 0;
	bool ba = CollisionSolverSW::solve_static(B, xform_B, A, xform_A, with_callback ? fuzz_sat3d_contact : nullptr, nullptr, &axis_ba, margin_B, margin_A);
	if (A->get_type() != B->get_type() && (ab != ba || contacts_ab != fuzz_sat3d_contacts)) {
		abort();
	}

	if (A->get_type() == PhysicsServer::SHAPE_SPHERE && B->get_type() == PhysicsServer::SHAPE_BOX)
		fuzz_sat3d_sphere_box(&shapes_A.sphere, xform_A, &shapes_B.box, xform_B, hint);

	Vector3 point_A, point_B;
	CollisionSolverSW::solve_distance(A, xform_A, B, xform_B, point_A, point_B);
	return 0;
}
