/*************************************************************************/
/*  fuzz_sat_2d.cpp                                                      */
/*************************************************************************/
// The 2D narrow phase's pair dispatch (sat_2d_calculate_penetration) on two
// shapes of any kind with data from the bytes (mostly on a small grid, now
// and then any float; polygons of 0 to 12 points, repeated and collinear
// ones included, given as points or as raw point and normal numbers), any
// transforms, motions, margins and hint. Checked: at most two contact pairs
// per query, and shapes of different kinds give the same answer in either
// order.
#include "fuzz_env.h"

#include "core/dvector.h"
#include "servers/physics_2d/collision_solver_2d_sat.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include <stdlib.h>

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

float fuzz_sat_value(varlo_fuzz::Bytes &r_in) {
	uint8_t kind = r_in.u8();
	if (kind < 224) {
		return (kind % 17 - 8) * 0.25f;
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
			if (form & 0x80) {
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

int fuzz_sat_contacts = 0;

void fuzz_sat_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
	fuzz_sat_contacts++;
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

	Vector2 axis_ab = hint;
	fuzz_sat_contacts = 0;
	bool ab = sat_2d_calculate_penetration(A, xform_A, motion_A, B, xform_B, motion_B, with_callback ? fuzz_sat_contact : nullptr, nullptr, swap, &axis_ab, margin_A, margin_B);
	int contacts_ab = fuzz_sat_contacts;
	if (contacts_ab > 2 || (contacts_ab && !ab)) {
		abort();
	}

	Vector2 axis_ba = hint;
	fuzz_sat_contacts = 0;
	bool ba = sat_2d_calculate_penetration(B, xform_B, motion_B, A, xform_A, motion_A, with_callback ? fuzz_sat_contact : nullptr, nullptr, !swap, &axis_ba, margin_B, margin_A);
	if (A->get_type() != B->get_type() && (ab != ba || contacts_ab != fuzz_sat_contacts)) {
		abort();
	}
	return 0;
}
