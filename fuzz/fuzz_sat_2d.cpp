/*************************************************************************/
/*  fuzz_sat_2d.cpp                                                      */
/*************************************************************************/
// The 2D narrow phase's pair dispatch (sat_2d_calculate_penetration) on two
// shapes of any kind with data from the bytes (mostly on a small grid, now
// and then an odd value: not a number, infinite, negative zero, huge or
// subnormal, or any float; polygons of 0 to 12 points, repeated and collinear
// ones included, given as points or as raw point and normal numbers, the
// normals any or of about unit length in fine angle steps), any
// transforms, motions, margins and hint. Checked: at most two contact pairs
// per query, shapes of different kinds give the same answer in either
// order, the vector paths give the bits of the plain loops (answer, pairs,
// axis), and a circle's direct pair tests (sat_2d_circle_*, which the body
// pairs call) give the bits of the general query.
#include "fuzz_env.h"

#include "core/dvector.h"
#include "core/math/math_funcs.h"
#include "servers/physics_2d/collision_solver_2d_sat.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct FuzzSatShapes {
	LineShape2DSW line;
	RayShape2DSW ray;
	SegmentShape2DSW segment;
	CircleShape2DSW circle;
	RectangleShape2DSW rectangle;
	CapsuleShape2DSW capsule;
	ConvexPolygonShape2DSW polygon;
	ConcavePolygonShape2DSW concave;
};

// The values a placement, a size, a motion or a margin must survive.
const float fuzz_sat_odd[8] = { NAN, INFINITY, -INFINITY, -0.0f, 1e30f, -1e30f, FLT_MAX, 1e-40f };

float fuzz_sat_value(varlo_fuzz::Bytes &r_in) {
	uint8_t kind = r_in.u8();
	if (kind < 224) {
		return (kind % 17 - 8) * 0.25f;
	}
	if (kind < 232) {
		return fuzz_sat_odd[kind - 224];
	}
	return r_in.real();
}

Vector2 fuzz_sat_vector(varlo_fuzz::Bytes &r_in) {
	float x = fuzz_sat_value(r_in);
	return Vector2(x, fuzz_sat_value(r_in));
}

const Shape2DSW *fuzz_sat_shape(varlo_fuzz::Bytes &r_in, FuzzSatShapes &r_shapes) {
	switch (r_in.u8() % 8) {
		case 0: {
			Array data;
			data.push_back(fuzz_sat_vector(r_in));
			data.push_back(fuzz_sat_value(r_in));
			r_shapes.line.set_data(data);
			return &r_shapes.line;
		}
		case 1:
			r_shapes.ray.set_data(fuzz_sat_value(r_in));
			return &r_shapes.ray;
		case 2: {
			Vector2 a = fuzz_sat_vector(r_in);
			r_shapes.segment.set_data(Rect2(a, fuzz_sat_vector(r_in)));
			return &r_shapes.segment;
		}
		case 3:
			r_shapes.circle.set_data(fuzz_sat_value(r_in));
			return &r_shapes.circle;
		case 4:
			r_shapes.rectangle.set_data(fuzz_sat_vector(r_in));
			return &r_shapes.rectangle;
		case 5:
			r_shapes.capsule.set_data(fuzz_sat_vector(r_in));
			return &r_shapes.capsule;
		case 6: {
			uint8_t form = r_in.u8();
			int count = form % 13;
			if ((form & 0xC0) == 0xC0) {
				// Raw numbers with normals of about unit length (1 +- 0.002,
				// about the 1.0001 a likely edge needs) in fine angle steps:
				// some nearly parallel, some just far enough apart.
				DVector<real_t> data;
				for (int i = 0; i < count; i++) {
					const Vector2 pos = fuzz_sat_vector(r_in);
					const float angle = float(r_in.u8()) * float(Math_PI / 128) + float(r_in.u8()) * (1.0f / 4096);
					const float length = 1 + float(int8_t(r_in.u8())) * (1.0f / 65536);
					data.push_back(pos.x);
					data.push_back(pos.y);
					data.push_back(cosf(angle) * length);
					data.push_back(sinf(angle) * length);
				}
				r_shapes.polygon.set_data(data);
			} else if (form & 0x80) {
				// Raw numbers: the normals are whatever the bytes say.
				DVector<real_t> data;
				for (int i = 0; i < count * 4; i++) {
					data.push_back(fuzz_sat_value(r_in));
				}
				r_shapes.polygon.set_data(data);
			} else {
				DVector<Vector2> data;
				for (int i = 0; i < count; i++) {
					data.push_back(fuzz_sat_vector(r_in));
				}
				r_shapes.polygon.set_data(data);
			}
			return &r_shapes.polygon;
		}
		default: {
			DVector<Vector2> data;
			int count = (r_in.u8() % 4) * 2;
			for (int i = 0; i < count; i++) {
				data.push_back(fuzz_sat_vector(r_in));
			}
			r_shapes.concave.set_data(data);
			return &r_shapes.concave;
		}
	}
}

Matrix32 fuzz_sat_transform(varlo_fuzz::Bytes &r_in) {
	if (r_in.u8() & 1) {
		float angle = fuzz_sat_value(r_in);
		return Matrix32(angle, fuzz_sat_vector(r_in));
	}
	Matrix32 m;
	m.elements[0] = fuzz_sat_vector(r_in);
	m.elements[1] = fuzz_sat_vector(r_in);
	m.elements[2] = fuzz_sat_vector(r_in);
	return m;
}

// The pairs one query reported, in order.
struct FuzzSatResult {
	bool collided = false;
	int count = 0;
	Vector2 points[8];
	Vector2 axis;
};

FuzzSatResult *fuzz_sat_result = nullptr;

void fuzz_sat_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
	FuzzSatResult &r = *fuzz_sat_result;
	if (r.count < 4) {
		r.points[r.count * 2] = p_point_A;
		r.points[r.count * 2 + 1] = p_point_B;
	}
	r.count++;
}

// The same bits, or both not a number (whose bits no path promises).
bool fuzz_sat_same(float p_a, float p_b) {
	return memcmp(&p_a, &p_b, sizeof(float)) == 0 || (isnan(p_a) && isnan(p_b));
}

bool fuzz_sat_same(const Vector2 &p_a, const Vector2 &p_b) {
	return fuzz_sat_same(p_a.x, p_b.x) && fuzz_sat_same(p_a.y, p_b.y);
}

bool fuzz_sat_same(const FuzzSatResult &p_a, const FuzzSatResult &p_b) {
	if (p_a.collided != p_b.collided || p_a.count != p_b.count || !fuzz_sat_same(p_a.axis, p_b.axis))
		return false;
	for (int i = 0; i < MIN(p_a.count, 4) * 2; i++) {
		if (!fuzz_sat_same(p_a.points[i], p_b.points[i]))
			return false;
	}
	return true;
}

FuzzSatResult fuzz_sat_query(const Shape2DSW *p_A, const Matrix32 &p_xform_A, const Vector2 &p_motion_A, const Shape2DSW *p_B, const Matrix32 &p_xform_B, const Vector2 &p_motion_B, bool p_callback, bool p_swap, const Vector2 &p_hint, float p_margin_A, float p_margin_B) {
	FuzzSatResult r;
	r.axis = p_hint;
	fuzz_sat_result = &r;
	r.collided = sat_2d_calculate_penetration(p_A, p_xform_A, p_motion_A, p_B, p_xform_B, p_motion_B, p_callback ? fuzz_sat_contact : nullptr, nullptr, p_swap, &r.axis, p_margin_A, p_margin_B);
	fuzz_sat_result = nullptr;
	return r;
}

// A circle's direct test against p_other, as the body pair calls it: the
// pair it returns as the one reported pair (circle point first). False
// when p_other has no direct test.
bool fuzz_sat_direct(const CircleShape2DSW *p_circle, const Matrix32 &p_xform_circle, const Shape2DSW *p_other, const Matrix32 &p_xform_other, const Vector2 &p_hint, FuzzSatResult &r_result) {
	r_result = FuzzSatResult();
	r_result.axis = p_hint;
	Vector2 point_circle, point_other;
	int pairs = 0;
	switch (p_other->get_type()) {
		case Physics2DServer::SHAPE_CIRCLE:
			r_result.collided = sat_2d_circle_circle(p_circle, p_xform_circle, static_cast<const CircleShape2DSW *>(p_other), p_xform_other, &r_result.axis, point_circle, point_other);
			pairs = r_result.collided ? 1 : 0;
			break;
		case Physics2DServer::SHAPE_SEGMENT:
			r_result.collided = sat_2d_circle_segment(p_circle, p_xform_circle, static_cast<const SegmentShape2DSW *>(p_other), p_xform_other, &r_result.axis, point_circle, point_other, pairs);
			break;
		case Physics2DServer::SHAPE_RECTANGLE:
			r_result.collided = sat_2d_circle_rectangle(p_circle, p_xform_circle, static_cast<const RectangleShape2DSW *>(p_other), p_xform_other, &r_result.axis, point_circle, point_other, pairs);
			break;
		case Physics2DServer::SHAPE_CONVEX_POLYGON:
			r_result.collided = sat_2d_circle_convex_polygon(p_circle, p_xform_circle, static_cast<const ConvexPolygonShape2DSW *>(p_other), p_xform_other, &r_result.axis, point_circle, point_other, pairs);
			break;
		default:
			return false;
	}
	if (r_result.collided && pairs) {
		r_result.count = 1;
		r_result.points[0] = point_circle;
		r_result.points[1] = point_other;
	}
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	FuzzSatShapes shapes_A, shapes_B;
	const Shape2DSW *A = fuzz_sat_shape(in, shapes_A);
	const Shape2DSW *B = fuzz_sat_shape(in, shapes_B);
	Matrix32 xform_A = fuzz_sat_transform(in);
	Matrix32 xform_B = fuzz_sat_transform(in);
	uint8_t flags = in.u8();
	Vector2 motion_A = (flags & 1) ? fuzz_sat_vector(in) : Vector2();
	Vector2 motion_B = (flags & 2) ? fuzz_sat_vector(in) : Vector2();
	float margin_A = (flags & 4) ? fuzz_sat_value(in) : 0;
	float margin_B = (flags & 8) ? fuzz_sat_value(in) : 0;
	Vector2 hint = (flags & 16) ? fuzz_sat_vector(in) : Vector2();
	bool swap = flags & 32;
	bool with_callback = !(flags & 64);

	const FuzzSatResult ab = fuzz_sat_query(A, xform_A, motion_A, B, xform_B, motion_B, with_callback, swap, hint, margin_A, margin_B);
	if (ab.count > 2 || (ab.count && !ab.collided)) {
		abort();
	}

	const FuzzSatResult ba = fuzz_sat_query(B, xform_B, motion_B, A, xform_A, motion_A, with_callback, !swap, hint, margin_B, margin_A);
	if (A->get_type() != B->get_type() && (ab.collided != ba.collided || ab.count != ba.count)) {
		abort();
	}

	// The plain loops give the same bits.
	sat_2d_vector_paths = false;
	const FuzzSatResult ab_plain = fuzz_sat_query(A, xform_A, motion_A, B, xform_B, motion_B, with_callback, swap, hint, margin_A, margin_B);
	sat_2d_vector_paths = true;
	if (!fuzz_sat_same(ab, ab_plain)) {
		abort();
	}

	// A circle's direct test, unmoved and without margins, gives the
	// general query's bits, with the vector paths and without.
	if (A->get_type() == Physics2DServer::SHAPE_CIRCLE) {
		const CircleShape2DSW *circle = static_cast<const CircleShape2DSW *>(A);
		const FuzzSatResult general = fuzz_sat_query(A, xform_A, Vector2(), B, xform_B, Vector2(), true, false, hint, 0, 0);
		for (int plain = 0; plain < 2; plain++) {
			sat_2d_vector_paths = plain == 0;
			FuzzSatResult direct;
			const bool has_direct = fuzz_sat_direct(circle, xform_A, B, xform_B, hint, direct);
			sat_2d_vector_paths = true;
			if (has_direct && !fuzz_sat_same(general, direct)) {
				abort();
			}
		}
	}
	return 0;
}
