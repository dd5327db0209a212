/*************************************************************************/
/*  test_box_box_axes.cpp                                                */
/*************************************************************************/
// The box pair's and the sphere and box pair's axis tests against the
// one-axis-at-a-time computation they replace: for every pair the same
// answer (touching or apart) and, when touching, the same best axis to the
// bit.

#include "servers/physics/collision_solver_sat.h"

#include "shape_sw_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace shape3d_test;

namespace {

// The two neighbouring distances along a line at which a pair last touches
// (r_lo) and first stands apart (r_hi), or false when it does not touch at 0
// or still touches at 64.
template <class Touches>
bool edge_of_touching(const Touches &p_touches, float &r_lo, float &r_hi) {
	float lo = 0, hi = 64;
	if (!p_touches(lo) || p_touches(hi))
		return false;
	while (std::nextafter(lo, hi) != hi) {
		float mid = lo + (hi - lo) * 0.5f;
		if (mid == lo || mid == hi)
			mid = std::nextafter(lo, hi);
		(p_touches(mid) ? lo : hi) = mid;
	}
	r_lo = lo;
	r_hi = hi;
	return true;
}

struct ScalarBoxAxes {
	const ShapeSW *shape_A; // a box, or the sphere pair's ball
	const BoxShapeSW *box_B;
	Transform xform_A, xform_B;
	real_t best_depth = 1e15;
	Vector3 best_axis;

	static Vector3 normalized(const Vector3 &p_v) {
		real_t l = std::sqrt(p_v.length_squared());
		return l == 0 ? Vector3() : Vector3(p_v.x / l, p_v.y / l, p_v.z / l);
	}

	bool test_axis(const Vector3 &p_axis) {
		const float eps = sat_float_at_or_above(1e-05);
		Vector3 axis = p_axis;
		if (std::fabs(axis.x) < eps && std::fabs(axis.y) < eps && std::fabs(axis.z) < eps)
			axis = Vector3(0.0, 1.0, 0.0);
		real_t min_A, max_A, min_B, max_B;
		shape_A->project_range(axis, xform_A, min_A, max_A);
		box_B->project_range(axis, xform_B, min_B, max_B);
		min_B -= (max_A - min_A) * 0.5;
		max_B += (max_A - min_A) * 0.5;
		real_t dmin = min_B - (min_A + max_A) * 0.5;
		real_t dmax = max_B - (min_A + max_A) * 0.5;
		if (dmin > 0.0 || dmax < 0.0)
			return false;
		dmin = std::fabs(dmin);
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

	// Whether they touch; the best axis in best_axis.
	bool run(const Vector3 &p_prev_axis) {
		if (p_prev_axis != Vector3() && !test_axis(p_prev_axis))
			return false;
		for (int i = 0; i < 3; i++) {
			if (!test_axis(normalized(xform_A.basis.get_axis(i))))
				return false;
		}
		for (int i = 0; i < 3; i++) {
			if (!test_axis(normalized(xform_B.basis.get_axis(i))))
				return false;
		}
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++) {
				Vector3 axis = xform_A.basis.get_axis(i).cross(xform_B.basis.get_axis(j));
				if (axis.length_squared() < sat_float_at_or_above(1e-05))
					continue;
				if (!test_axis(normalized(axis)))
					return false;
			}
		}
		return best_axis != Vector3();
	}
};

uint32_t bits(float p_f) {
	uint32_t b;
	memcpy(&b, &p_f, sizeof(b));
	return b;
}

// The pair's answer against the reference's, and its best axis to the bit.
// No result callback: the pair reports its best axis through the previous
// axis and no contacts.
void expect_pair_answer(const ShapeSW *p_A, const Transform &p_xform_A, const ShapeSW *p_B, const Transform &p_xform_B, const Vector3 &p_prev_axis, bool p_expect, const Vector3 &p_best_axis, size_t p_case) {
	Vector3 axis = p_prev_axis;
	bool touched = sat_calculate_penetration(p_A, p_xform_A, p_B, p_xform_B, nullptr, nullptr, false, &axis, 0, 0);
	ASSERT_EQ(touched, p_expect) << "case " << p_case;
	Vector3 want = p_expect ? p_best_axis : p_prev_axis;
	EXPECT_EQ(bits(axis.x), bits(want.x)) << "case " << p_case;
	EXPECT_EQ(bits(axis.y), bits(want.y)) << "case " << p_case;
	EXPECT_EQ(bits(axis.z), bits(want.z)) << "case " << p_case;
}

// The axes one by one, as SeparatorAxisTest's test_axis takes them with
// the box projection, in the box pair's order.

struct BoxPairCase {
	Vector3 half_A, half_B;
	Transform xform_A, xform_B;
	Vector3 prev_axis;
};

std::vector<BoxPairCase> box_pair_cases() {
	const Vector3 one(1, 1, 1);
	std::vector<BoxPairCase> cases = {
		// A tower's boxes: parallel faces, every edge pair parallel (all
		// nine cross products skipped), ties between the axes.
		{ one, one, at(0, 0, 0), at(0, 1.99f, 0), Vector3() },
		{ one, one, at(0, 0, 0), at(0.01f, 1.98f, -0.02f), Vector3(0, -1, 0) },
		// Corner on corner, B a quarter turn about y: A's three face axes
		// and B's first (another axis) overlap alike, and the first is kept.
		{ one, one, at(0, 0, 0), Transform(Matrix3(0, 0, 1, 0, 1, 0, -1, 0, 0), Vector3(1.99f, 1.99f, 1.99f)), Vector3() },
		// Touching, one turned about a face axis, then about a slant one.
		{ one, Vector3(0.5f, 2, 1), at(0, 0, 0), turned(Vector3(0, 1, 0), 0.3f, Vector3(0.4f, 2.7f, 0)), Vector3() },
		{ one, one, turned(Vector3(1, 2, 3), 0.7f, Vector3()), turned(Vector3(-1, 0.5f, 2), 1.1f, Vector3(1.2f, 1.3f, 0.9f)), Vector3() },
		// Apart across a face, then across an edge pair only.
		{ one, one, at(0, 0, 0), at(0, 2.01f, 0), Vector3() },
		{ one, one, at(0, 0, 0), turned(Vector3(1, 0, 1), 0.785f, Vector3(2.2f, 2.2f, 0)), Vector3() },
		// A flattened box: one face axis of zero length, which the test
		// replaces by the vertical.
		{ one, one, Transform(Matrix3(1, 0, 0, 0, 0, 0, 0, 0, 1), Vector3()), at(0, 0.5f, 0), Vector3() },
		// A stretched basis: axes of lengths other than 1.
		{ one, one, Transform(Matrix3(2, 0, 0, 0, 0.5f, 0, 0, 0, 1), Vector3()), turned(Vector3(0, 0, 1), 0.2f, Vector3(0.5f, 1.2f, 0)), Vector3(1, 0, 0) },
	};
	Lcg lcg{ 12345 };
	// Pairs on the edge of touching: B moved along a line from A's centre
	// to the last float step at which the test still finds them touching,
	// and the first at which it finds them apart. There a range rounded
	// one step otherwise changes the answer.
	// Then the same at the bottom of the float range (sizes times 1e-38):
	// there a range's half can lose a digit below the normal numbers,
	// which the double steps keep.
	const struct {
		int count;
		float scale;
	} edge_runs[] = { { 600, 1.0f }, { 300, 1e-38f } };
	for (const auto &run : edge_runs) {
		for (int i = 0; i < run.count; i++) {
			BoxPairCase c;
			c.half_A = lcg.vec(0.1f, 2) * run.scale;
			c.half_B = lcg.vec(0.1f, 2) * run.scale;
			c.xform_A = turned(lcg.vec(-1, 1) + Vector3(0.01f, 0, 0), lcg.next(-3, 3), lcg.vec(-1, 1) * run.scale);
			c.xform_B = turned(lcg.vec(-1, 1) + Vector3(0, 0.01f, 0), lcg.next(-3, 3), Vector3());
			Vector3 direction = (lcg.vec(-1, 1) + Vector3(0, 0, 0.01f)) * run.scale;
			std::unique_ptr<BoxShapeSW> box_A = box(c.half_A), box_B = box(c.half_B);
			auto touches = [&](float p_t) {
				Transform xform_B = c.xform_B;
				xform_B.origin = c.xform_A.origin + direction * p_t;
				ScalarBoxAxes ref{ box_A.get(), box_B.get(), c.xform_A, xform_B };
				return ref.run(Vector3());
			};
			float lo, hi;
			if (!edge_of_touching(touches, lo, hi))
				continue;
			for (float t : { lo, hi }) {
				c.xform_B.origin = c.xform_A.origin + direction * t;
				cases.push_back(c);
			}
		}
	}
	for (int i = 0; i < 200; i++) {
		BoxPairCase c;
		c.half_A = lcg.vec(0.1f, 2);
		c.half_B = lcg.vec(0.1f, 2);
		c.xform_A = turned(lcg.vec(-1, 1) + Vector3(0.01f, 0, 0), lcg.next(-3, 3), lcg.vec(-1, 1));
		c.xform_B = turned(lcg.vec(-1, 1) + Vector3(0, 0.01f, 0), lcg.next(-3, 3), lcg.vec(-3, 3));
		// Every fourth pair tries an axis kept from an earlier step first.
		c.prev_axis = i % 4 == 0 ? lcg.vec(-1, 1).normalized() : Vector3();
		cases.push_back(c);
	}
	return cases;
}

TEST(BoxBoxAxes, AnswersAndBestAxesMatchTheAxisByAxisTest) {
	int touching = 0, apart = 0;
	std::vector<BoxPairCase> cases = box_pair_cases();
	for (size_t i = 0; i < cases.size(); i++) {
		const BoxPairCase &c = cases[i];
		std::unique_ptr<BoxShapeSW> box_A = box(c.half_A), box_B = box(c.half_B);
		ScalarBoxAxes ref{ box_A.get(), box_B.get(), c.xform_A, c.xform_B };
		bool expect = ref.run(c.prev_axis);

		expect_pair_answer(box_A.get(), c.xform_A, box_B.get(), c.xform_B, c.prev_axis, expect, ref.best_axis, i);
		(expect ? touching : apart)++;
	}
	// The table holds both answers in numbers.
	EXPECT_GT(touching, 500);
	EXPECT_GT(apart, 500);
}

// The box pair's contacts against the plain contact generation on the best
// axis: each box's support set along it (its local direction normalized in
// single precision), placed by Transform::xform and handed to the shared
// generation, the same points in the same order to the bit.
TEST(BoxBoxAxes, ContactsMatchThePlainGenerationOnTheBestAxis) {
	int faces = 0, others = 0;
	std::vector<BoxPairCase> cases = box_pair_cases();
	// Stacked as in a tower: B on A's top face, sunk a little, turned a
	// little and moved sideways so that A's sides cut B's face.
	Lcg lcg{ 4242 };
	for (int i = 0; i < 300; i++) {
		BoxPairCase c;
		c.half_A = lcg.vec(0.5f, 2);
		c.half_B = lcg.vec(0.5f, 2);
		c.xform_A = turned(lcg.vec(-1, 1) + Vector3(0, 0.01f, 0), lcg.next(-0.05f, 0.05f), lcg.vec(-1, 1));
		Vector3 side(lcg.next(-1, 1) * (c.half_A.x + c.half_B.x), 0, lcg.next(-1, 1) * (c.half_A.z + c.half_B.z));
		c.xform_B = turned(lcg.vec(-1, 1) + Vector3(0, 0.01f, 0), lcg.next(-0.05f, 0.05f), c.xform_A.origin + side + Vector3(0, c.half_A.y + c.half_B.y - lcg.next(0, 0.05f), 0));
		c.prev_axis = i % 2 ? Vector3(0, 1, 0) : Vector3();
		cases.push_back(c);
	}
	for (size_t i = 0; i < cases.size(); i++) {
		const BoxPairCase &c = cases[i];
		std::unique_ptr<BoxShapeSW> box_A = box(c.half_A), box_B = box(c.half_B);
		Vector3 axis = c.prev_axis;
		if (!sat_calculate_penetration(box_A.get(), c.xform_A, box_B.get(), c.xform_B, nullptr, nullptr, false, &axis, 0, 0))
			continue;
		Vector3 supports_A[16], supports_B[16];
		int count_A = 0, count_B = 0;
		box_A->get_supports(ScalarBoxAxes::normalized(c.xform_A.basis.xform_inv(-axis)), 16, supports_A, count_A);
		box_B->get_supports(ScalarBoxAxes::normalized(c.xform_B.basis.xform_inv(axis)), 16, supports_B, count_B);
		for (int k = 0; k < count_A; k++)
			supports_A[k] = c.xform_A.xform(supports_A[k]);
		for (int k = 0; k < count_B; k++)
			supports_B[k] = c.xform_B.xform(supports_B[k]);
		Contacts want;
		_CollectorCallback cb = contacts_collector(&want, axis);
		_generate_contacts_from_supports(supports_A, count_A, supports_B, count_B, &cb);

		Contacts got;
		Vector3 prev = c.prev_axis;
		ASSERT_TRUE(sat_calculate_penetration(box_A.get(), c.xform_A, box_B.get(), c.xform_B, Contacts::record, &got, false, &prev, 0, 0)) << "case " << i;
		ASSERT_EQ(got.pairs.size(), want.pairs.size()) << "case " << i;
		for (size_t k = 0; k < want.pairs.size(); k++) {
			EXPECT_EQ(memcmp(&got.pairs[k], &want.pairs[k], sizeof(ContactPair)), 0) << "case " << i << " point " << k;
		}
		(count_A == 4 && count_B == 4 ? faces : others)++;
	}
	// Face on face, and the edges and corners.
	EXPECT_GT(faces, 100);
	EXPECT_GT(others, 300);
}

// The sphere and box pair's axes one by one, as SeparatorAxisTest's
// test_axis takes them, in the pair's order: the box's faces, the line from
// its corner towards the centre, then the box's edges turned towards it.
struct ScalarSphereBoxAxes : ScalarBoxAxes {
	bool run(const Vector3 &p_prev_axis) {
		if (p_prev_axis != Vector3() && !test_axis(p_prev_axis))
			return false;
		for (int i = 0; i < 3; i++) {
			if (!test_axis(normalized(xform_B.basis.get_axis(i))))
				return false;
		}
		const Vector3 he = box_B->get_half_extents();
		Vector3 towards = xform_B.xform_inv(xform_A.origin);
		Vector3 corner(towards.x < 0 ? -he.x : he.x, towards.y < 0 ? -he.y : he.y, towards.z < 0 ? -he.z : he.z);
		Vector3 point_axis = normalized(xform_A.origin - xform_B.xform(corner));
		if (!test_axis(point_axis))
			return false;
		for (int i = 0; i < 3; i++) {
			Vector3 edge = xform_B.basis.get_axis(i);
			if (!test_axis(normalized(point_axis.cross(edge).cross(edge))))
				return false;
		}
		return best_axis != Vector3();
	}
};

struct SphereBoxCase {
	real_t radius;
	Vector3 half;
	Transform xform_A, xform_B;
	Vector3 prev_axis;
};

TEST(BoxBoxAxes, SphereBoxAnswersAndBestAxesMatchTheAxisByAxisTest) {
	const Vector3 one(1, 1, 1);
	std::vector<SphereBoxCase> cases = {
		// On a floor, the centre over the box's corner line: the line is
		// a face axis, so that edge's turned axis is zero and replaced.
		{ 0.5f, Vector3(100, 1, 100), at(100, 1.49f, 100), at(0, 0, 0), Vector3() },
		{ 1.5f, one, at(2.4f, 1, 1), at(0, 0, 0), Vector3() },
		// Resting on a floor, with the axis kept from the step before.
		{ 0.5f, Vector3(100, 1, 100), turned(Vector3(1, 2, 3), 0.7f, Vector3(3, 1.48f, -2)), at(0, 0, 0), Vector3(0, 1, 0) },
		// Against a turned box, then a stretched one, then apart.
		{ 0.7f, Vector3(0.5f, 2, 1), at(0, 0, 0), turned(Vector3(0, 1, 0), 0.3f, Vector3(0.9f, 1.5f, 0)), Vector3() },
		{ 1, one, turned(Vector3(-1, 0.5f, 2), 1.1f, Vector3()), Transform(Matrix3(2, 0, 0, 0, 0.5f, 0, 0.3f, 0, 1), Vector3(2.1f, 0.4f, 0.2f)), Vector3(1, 0, 0) },
		{ 0.5f, one, at(0, 2.6f, 0), at(0, 0, 0), Vector3() },
		// A flattened box: its second face axis of zero length, replaced
		// by the vertical, along which the ball overlaps least.
		{ 0.5f, one, at(0, 0.3f, 0), Transform(Matrix3(1, 0, 0, 0, 0, 0, 0, 0, 1), Vector3()), Vector3() },
	};
	Lcg lcg{ 777 };
	// On the edge of touching, as for the box pairs.
	for (int i = 0; i < 400; i++) {
		SphereBoxCase c;
		c.radius = lcg.next(0.1f, 2);
		c.half = lcg.vec(0.1f, 2);
		c.xform_A = turned(lcg.vec(-1, 1) + Vector3(0.01f, 0, 0), lcg.next(-3, 3), lcg.vec(-1, 1));
		c.xform_B = turned(lcg.vec(-1, 1) + Vector3(0, 0.01f, 0), lcg.next(-3, 3), Vector3());
		Vector3 direction = lcg.vec(-1, 1) + Vector3(0, 0, 0.01f);
		std::unique_ptr<SphereShapeSW> ball = sphere(c.radius);
		std::unique_ptr<BoxShapeSW> box_B = box(c.half);
		auto touches = [&](float p_t) {
			Transform xform_B = c.xform_B;
			xform_B.origin = c.xform_A.origin + direction * p_t;
			ScalarSphereBoxAxes ref;
			ref.box_B = box_B.get();
			ref.shape_A = ball.get();
			ref.xform_A = c.xform_A;
			ref.xform_B = xform_B;
			return ref.run(Vector3());
		};
		float lo, hi;
		if (!edge_of_touching(touches, lo, hi))
			continue;
		for (float t : { lo, hi }) {
			c.xform_B.origin = c.xform_A.origin + direction * t;
			c.prev_axis = i % 4 == 0 ? lcg.vec(-1, 1).normalized() : Vector3();
			cases.push_back(c);
		}
	}
	int touching = 0, apart = 0;
	for (size_t i = 0; i < cases.size(); i++) {
		const SphereBoxCase &c = cases[i];
		std::unique_ptr<SphereShapeSW> ball = sphere(c.radius);
		std::unique_ptr<BoxShapeSW> box_B = box(c.half);
		ScalarSphereBoxAxes ref;
		ref.box_B = box_B.get();
		ref.shape_A = ball.get();
		ref.xform_A = c.xform_A;
		ref.xform_B = c.xform_B;
		bool expect = ref.run(c.prev_axis);
		expect_pair_answer(ball.get(), c.xform_A, box_B.get(), c.xform_B, c.prev_axis, expect, ref.best_axis, i);
		(expect ? touching : apart)++;
	}
	EXPECT_GT(touching, 300);
	EXPECT_GT(apart, 300);
}

} // namespace
