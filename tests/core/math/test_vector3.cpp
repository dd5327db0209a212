/*************************************************************************/
/*  test_vector3.cpp                                                     */
/*************************************************************************/
#include "core/math/vector3.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <ostream>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

// Printed by gtest on a failure.
static void PrintTo(const Vector3 &p_v, std::ostream *os) {
	*os << "(" << p_v.x << ", " << p_v.y << ", " << p_v.z << ")";
}

namespace {

using varlo_test::str;

// Bitwise-exact comparison that also accepts matching NaNs.
void expect_same(const Vector3 &p_expected, const Vector3 &p_actual) {
	// EXPECT_EQ compares with ==, so an expected 0 also matches -0, while all other finite values
	// must agree to the last bit.
	for (int i = 0; i < 3; i++) {
		// NaN is unequal to everything, itself included, so == could never confirm an expected
		// NaN. Its sign and payload are not compared.
		if (isnan(p_expected[i]))
			EXPECT_TRUE(isnan(p_actual[i])) << "axis " << i;
		else
			EXPECT_EQ(p_expected[i], p_actual[i]) << "axis " << i;
	}
}

} // namespace

TEST(Vector3, LengthAndDotGroupTheFirstTwoTermsFirst) {
	// (1 + 2^-24) rounds back to 1 before the last 2^-24 is added; summing
	// the two small terms first would give 1 + 2^-23.
	const float tiny = 0x1p-12f;
	// tiny squared is 2^-24, exactly half the gap between 1 and the next float. The tie rounds to
	// even, so 1 + 2^-24 falls back to 1 at each of the two additions.
	Vector3 v(1, tiny, tiny);
	EXPECT_EQ(1.0f, v.length_squared());
	EXPECT_EQ(1.0f, v.length());
	EXPECT_EQ(1.0f, v.dot(v));
	EXPECT_EQ(0x1.bb67aep+0f, Vector3(1, 1, 1).length()); // sqrt(3) narrowed
	// The differences are (0, 3, 4), so the sum is 9 + 16 = 25 and its root is 5. The next check
	// has equal x values of 1 that cancel, leaving the same 25 without the root.
	EXPECT_EQ(5.0f, Vector3(0, 3, 4).distance_to(Vector3(0, 0, 0)));
	EXPECT_EQ(25.0f, Vector3(1, 3, 4).distance_squared_to(Vector3(1, 0, 0)));
}

TEST(Vector3, Normalize) {
	struct Row {
		Vector3 in, out;
	};
	// 1e-10 squared is 1e-20, still well within float range, so the length survives and the
	// division gives 1; a test against a small epsilon would return zero instead. A NaN length is
	// not equal to 0 either, so every component is divided by NaN and becomes NaN.
	const Row rows[] = {
		{ Vector3(0, 0, 0), Vector3(0, 0, 0) },
		{ Vector3(1e-10f, 0, 0), Vector3(1, 0, 0) }, // only exactly 0 is special
		{ Vector3(0, 3, -4), Vector3(0, 0.6f, -0.8f) },
		{ Vector3(1, 1, 1), Vector3(0x1.279a74p-1f, 0x1.279a74p-1f, 0x1.279a74p-1f) },
		{ Vector3(NAN, 0, 0), Vector3(NAN, NAN, NAN) },
	};
	for (const Row &r : rows) {
		// gtest finds the PrintTo above by argument-dependent lookup, so that function has to stay
		// at global scope beside Vector3; inside the unnamed namespace it would not be found.
		SCOPED_TRACE(testing::PrintToString(r.in));
		expect_same(r.out, r.in.normalized());
		// normalized() returns a new vector and normalize() changes its own, so the in-place form
		// needs a copy of the const row. Both must give the same bits.
		Vector3 v = r.in;
		v.normalize();
		expect_same(r.out, v);
	}
}

TEST(Vector3, MinAndMaxAxis) {
	struct Row {
		Vector3 v;
		int min, max;
	};
	// In (1, 1, 2) x and y tie for smallest and min_axis gives 1; in (2, 2, 1) they tie for
	// largest and max_axis gives 0. Three equal components therefore give two different axes, 2
	// and 0.
	const Row rows[] = {
		{ Vector3(1, 1, 1), 2, 0 }, // ties: min takes the later, max the earlier axis
		{ Vector3(1, 1, 2), 1, 2 },
		{ Vector3(3, 2, 1), 2, 0 },
		{ Vector3(2, 3, 1), 2, 1 },
		{ Vector3(-5, 0, 5), 0, 2 },
		{ Vector3(2, 2, 1), 2, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.v));
		EXPECT_EQ(r.min, r.v.min_axis());
		EXPECT_EQ(r.max, r.v.max_axis());
	}
}

TEST(Vector3, SnapRoundsNegativeValuesLikePositiveOnes) {
	struct Row {
		Vector3 in;
		real_t step;
		Vector3 out;
	};
	// The expected values fit floor(x / step + 0.5) * step: -0.7 by 1 becomes floor(-0.2) = -1,
	// and -2.5 becomes floor(-2) = -2. A step of 0 has no special case: 1 / 0 is infinite and
	// infinity times 0 is NaN, as is 0 / 0.
	const Row rows[] = {
		// Negative components round to nearest too (not towards zero).
		{ Vector3(0.5f, -0.7f, -1.6f), 1, Vector3(1, -1, -2) },
		{ Vector3(-1.2f, 1.2f, -0.2f), 1, Vector3(-1, 1, 0) },
		// Halves go up on both sides of zero.
		{ Vector3(-0.5f, 1.5f, -2.5f), 1, Vector3(0, 2, -2) },
		{ Vector3(0.3f, 0.4f, 0.1f), 0.25f, Vector3(0.25f, 0.5f, 0) },
		{ Vector3(-0.3f, -0.4f, -0.1f), 0.25f, Vector3(-0.25f, -0.5f, 0) },
		{ Vector3(0.26f, -0.26f, 7.77f), 0.1f, Vector3(0x1.333334p-2f, -0x1.333334p-2f, 0x1.f33334p+2f) },
		{ Vector3(1, -1, 0), 0, Vector3(NAN, NAN, NAN) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << testing::PrintToString(r.in) << " by " << r.step);
		expect_same(r.out, r.in.snapped(r.step));
		Vector3 v = r.in;
		v.snap(r.step);
		expect_same(r.out, v);
	}
}

TEST(Vector3, CubicInterpolate) {
	// The curve runs from a to b; pre_a and post_b only shape it. At t = 0.5 the expected row
	// equals (9(a + b) - pre_a - post_b) / 16, which for x is (36 - 0 - 4) / 16 = 2.
	const Vector3 pre_a(0, -10, 5), a(1, 0, -2), b(3, 1, 7), post_b(4, 2, 1);
	struct Row {
		real_t t;
		Vector3 out;
	};
	const Row rows[] = {
		{ 0, a },
		{ 1, b },
		{ 0.5f, Vector3(2, 0x1.1p+0f, 0x1.38p+1f) },
		{ 0.3f, Vector3(0x1.8ed918p+0f, 0x1.ec49bcp-1f, -0x1.cac3p-9f) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.t);
		// The receiver is the start of the segment and the end comes before the two outer points.
		// All of them are Vector3, so a swapped pair would still compile.
		expect_same(r.out, a.cubic_interpolate(b, pre_a, post_b, r.t));
	}
}

TEST(Vector3, CubicInterpolatenRescalesTheOuterPoints) {
	// pre_a lies 10 away, the middle segment is 1 long: it is pulled in to
	// (-1, 0, 0), making four evenly spaced points and a straight line.
	const Vector3 pre_a(-10, 0, 0), a(0, 0, 0), b(1, 0, 0), post_b(2, 0, 0);
	// With the outer point at -1 the midpoint is (9 + 1 - 2) / 16 = 0.5, exactly on the line.
	expect_same(Vector3(0.5f, 0, 0), a.cubic_interpolaten(b, pre_a, post_b, 0.5f));
	expect_same(Vector3(0x1.333334p-2f, 0, 0), a.cubic_interpolaten(b, pre_a, post_b, 0.3f));
	// The plain form uses pre_a as given, so the same midpoint is (9 + 10 - 2) / 16 = 1.0625,
	// which overshoots b.
	expect_same(Vector3(0x1.1p+0f, 0, 0), a.cubic_interpolate(b, pre_a, post_b, 0.5f));
	// Coinciding neighbours (zero distances) are left alone.
	expect_same(a.cubic_interpolate(b, a, b, 0.3f), a.cubic_interpolaten(b, a, b, 0.3f));
}

TEST(Vector3, CheckedAxisAccess) {
	Vector3 v(1, 2, 3);
	EXPECT_EQ(2.0f, v.get_axis(Vector3::AXIS_Y));
	v.set_axis(Vector3::AXIS_Z, 9);
	EXPECT_EQ(Vector3(1, 2, 9), v);

	const int bad[] = { 3, -1 };
	for (int axis : bad) {
		SCOPED_TRACE(axis);
		// A fresh capture for each index keeps the messages of one pass out of the next.
		OutputCapture cap;
		EXPECT_EQ(0.0f, v.get_axis(axis));
		v.set_axis(axis, 7);
		EXPECT_EQ(Vector3(1, 2, 9), v);
		// One message comes from the getter and one from the setter. The number in brackets is the
		// size, not the index, so 3 and -1 produce the same text.
		EXPECT_EQ((std::vector<std::string>{ "Index p_axis out of size (3).", "Index p_axis out of size (3)." }), cap.errors());
	}
}

TEST(Vector3, Ordering) {
	struct Row {
		Vector3 a, b;
		bool less, less_equal;
	};
	// The first axis that differs decides, so (1, 9, 9) is less than (2, 0, 0) whatever y and z
	// hold. The row with equal vectors is the one that tells < from <=.
	const Row rows[] = {
		{ Vector3(1, 9, 9), Vector3(2, 0, 0), true, true },
		{ Vector3(1, 2, 9), Vector3(1, 3, 0), true, true },
		{ Vector3(1, 2, 3), Vector3(1, 2, 4), true, true },
		{ Vector3(1, 2, 3), Vector3(1, 2, 3), false, true },
		{ Vector3(1, 2, 4), Vector3(1, 2, 3), false, false },
		{ Vector3(1, 3, 0), Vector3(1, 2, 9), false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.a) + " vs " + testing::PrintToString(r.b));
		EXPECT_EQ(r.less, r.a < r.b);
		EXPECT_EQ(r.less_equal, r.a <= r.b);
		EXPECT_EQ(r.a == r.b, !(r.a != r.b));
	}
	EXPECT_NE(Vector3(0, 0, 1), Vector3(0, 0, 2));
}

TEST(Vector3, Products) {
	EXPECT_EQ(Vector3(0, 0, 1), Vector3(1, 0, 0).cross(Vector3(0, 1, 0)));
	// The terms are 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6 and 1 * 5 - 2 * 4 = -3; swapped operands
	// would flip every sign.
	EXPECT_EQ(Vector3(-3, 6, -3), Vector3(1, 2, 3).cross(Vector3(4, 5, 6)));
	EXPECT_EQ(32.0f, Vector3(1, 2, 3).dot(Vector3(4, 5, 6)));

	const Vector3 up(0, 1, 0);
	// The receiver is the normal and the argument is the vector being turned. Their dot product is
	// -1: reflect takes the normal away twice, giving y = -1 + 2 = 1, and slide takes it away
	// once, giving y = 0.
	EXPECT_EQ(Vector3(1, 1, 0), up.reflect(Vector3(1, -1, 0)));
	EXPECT_EQ(Vector3(1, 0, 0), up.slide(Vector3(1, -1, 0)));
}

TEST(Vector3, ComponentArithmetic) {
	const Vector3 a(1, -2, 4), b(2, 4, -8);
	EXPECT_EQ(Vector3(3, 2, -4), a + b);
	EXPECT_EQ(Vector3(-1, -6, 12), a - b);
	EXPECT_EQ(Vector3(2, -8, -32), a * b);
	EXPECT_EQ(Vector3(0.5f, -0.5f, -0.5f), a / b);
	EXPECT_EQ(Vector3(3, -6, 12), a * 3.0f);
	EXPECT_EQ(Vector3(3, -6, 12), 3.0f * a);
	EXPECT_EQ(Vector3(-1, 2, -4), -a);
	// Division by a scalar divides: 5 · (1/3) would give 0x1.aaaaacp+0.
	EXPECT_EQ(Vector3(0x1.aaaaaap+0f, 0x1.2aaaaap+1f, 1), Vector3(5, 7, 3) / 3.0f);
	Vector3 d(5, 7, 3);
	d /= 3.0f;
	EXPECT_EQ(Vector3(0x1.aaaaaap+0f, 0x1.2aaaaap+1f, 1), d);
	// A zero component is not guarded: 1 / 0 gives infinity.
	EXPECT_EQ(Vector3(0.5f, -0.25f, INFINITY), Vector3(2, -4, 0).inverse());
	EXPECT_EQ(Vector3(1, 2, 4), a.abs());
	EXPECT_EQ(Vector3(1.5f, 1, -2), a.linear_interpolate(b, 0.5f));

	// From here each step works on the result of the one before, so a failure can carry into the
	// later checks. All values are small integers or halves, which floats hold exactly.
	Vector3 c = a;
	c += b;
	c -= a;
	EXPECT_EQ(b, c);
	c *= 0.5f;
	EXPECT_EQ(Vector3(1, 2, -4), c);
	c /= 2.0f;
	EXPECT_EQ(Vector3(0.5f, 1, -2), c);
	c *= Vector3(2, 2, 2);
	c /= Vector3(1, 4, -2);
	EXPECT_EQ(Vector3(1, 0.5f, 2), c);
}

TEST(Vector3, Text) {
	struct Row {
		Vector3 v;
		const char *text;
	};
	// The text has no brackets, unlike PrintTo above. 0.1f is not exactly 0.1 yet prints short,
	// negative zero keeps its sign, and 100000 is not turned into an exponent.
	const Row rows[] = {
		{ Vector3(1, 2.5f, -3), "1, 2.5, -3" },
		{ Vector3(0, 0, 0), "0, 0, 0" },
		{ Vector3(0.1f, -0.0f, 100000), "0.1, -0, 100000" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(std::string(r.text), str(r.v));
	}
}
