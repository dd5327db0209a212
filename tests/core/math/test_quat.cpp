/*************************************************************************/
/*  test_quat.cpp                                                        */
/*************************************************************************/
#include "core/math/math_test_util.h"
#include "core/math/quat.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>

namespace {

using math_test::expect_quat;
using math_test::expect_vec;
using math_test::PI_F;
using varlo_test::str;

} // namespace

// Pins the numbers that Quat's constructors, rotation, products, interpolations and text give.
// Many tests are tables: a loop feeds each row to the call under test, and SCOPED_TRACE names the
// inputs of a row that fails. Results that carry rounding are written as hexadecimal floats, so
// the literal adds no rounding of its own. The xform and slerp tests build their rotations with
// the axis-angle constructor, so its sign convention shows in their expected values.
TEST(Quat, AxisAngleConstructionStoresTheNegatedHalfAngle) {
	struct Row {
		Vector3 axis;
		float angle;
		Quat expected;
	};
	const Row rows[] = {
		{ Vector3(0, 0, 0), 1, Quat(0, 0, 0, 0) }, // zero axis: zero quaternion, not the identity
		// The axis is normalised by the division and the angle's sign reversed.
		{ Vector3(0, 0, 2), PI_F, Quat(-0.0f, -0.0f, -1.0f, -0x1.777a5cp-25f) },
		{ Vector3(0, 0, 1), PI_F / 2, Quat(-0.0f, -0.0f, -0x1.6a09e6p-1f, 0x1.6a09e6p-1f) },
		{ Vector3(1, 0, 0), 1, Quat(-0x1.eaee88p-2f, -0.0f, -0.0f, 0x1.c1528p-1f) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "angle " << r.angle);
		expect_quat(r.expected, Quat(r.axis, r.angle));
	}
}

TEST(Quat, XformTurnsByTheAngleClockwiseSeenFromTheAxisTip) {
	struct Row {
		Vector3 axis;
		float angle;
		Vector3 in, expected;
	};
	const Row rows[] = {
		// About +z a positive angle takes +x towards -y.
		{ Vector3(0, 0, 1), PI_F / 2, Vector3(1, 0, 0), Vector3(0, -0x1.fffffep-1f, 0) },
		// About +x it takes +y to (0, cos 1, -sin 1).
		{ Vector3(1, 0, 0), 1, Vector3(0, 1, 0), Vector3(0, 0x1.14a28p-1f, -0x1.aed54ap-1f) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "angle " << r.angle);
		// The direction follows from the minus sign the constructor stores. In the first row z =
		// -0.7071 and w = 0.7071, so +x maps to x = 1 - 2z² = 0 and y = 2wz = -1, which rounding
		// leaves one float step short.
		expect_vec(r.expected, Quat(r.axis, r.angle).xform(r.in));
	}
}

TEST(Quat, AxisAndAngleRoundTrip) {
	Vector3 axis;
	real_t angle;
	// The constructor stores z = -sin 0.5 and w = cos 0.5. The getter has to take the minus sign
	// out again, or the axis would come back as -z.
	Quat(Vector3(0, 0, 1), 1).get_axis_and_angle(axis, angle);
	EXPECT_EQ(1.0f, angle);
	expect_vec(Vector3(0, 0, 1), axis);

	// No guard at w = 1: the axis is 0 / 0.
	Quat().get_axis_and_angle(axis, angle);
	EXPECT_EQ(0.0f, angle);
	// NaN compares unequal even to itself, so an equality check could not confirm it.
	EXPECT_TRUE(isnan(axis.x) && isnan(axis.y) && isnan(axis.z));
}

TEST(Quat, ShortestArcBetweenDirections) {
	struct Row {
		Vector3 from, to;
		Quat expected;
	};
	const Row rows[] = {
		{ Vector3(1, 0, 0), Vector3(-1, 0, 0), Quat(0, 1, 0, 0) }, // opposite: half turn about y
		{ Vector3(1, 0, 0), Vector3(0, 1, 0), Quat(0, 0, 0x1.6a09e6p-1f, 0x1.6a09e6p-1f) },
		{ Vector3(0, 0, 1), Vector3(0, 0, 1), Quat(0, 0, 0, 1) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "to " << r.to.x << " " << r.to.y << " " << r.to.z);
		// The vector part is not negated here: +x to +y gives z = +sin 45°, while the axis-angle
		// form of a quarter turn about +z stores -sin 45° and takes +x to -y.
		expect_quat(r.expected, Quat(r.from, r.to));
	}
}

TEST(Quat, SetEulerTakesHalfAnglesAboutSwappedAxes) {
	const float s = 0x1.6a09e6p-1f; // sin(π/4) = cos(π/4) in float
	struct Row {
		Vector3 euler;
		Quat expected;
	};
	const Row rows[] = {
		{ Vector3(PI_F / 2, 0, 0), Quat(0, s, 0, s) }, // x turns about y
		{ Vector3(0, PI_F / 2, 0), Quat(s, 0, 0, s) }, // y turns about x
		{ Vector3(0, 0, PI_F / 2), Quat(0, 0, s, s) },
		{ Vector3(0, 0, 0), Quat(0, 0, 0, 1) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "euler " << r.euler.x << " " << r.euler.y << " " << r.euler.z);
		Quat q(1, 2, 3, 4);
		q.set_euler(r.euler);
		expect_quat(r.expected, q);
	}
}

TEST(Quat, HamiltonProduct) {
	struct Row {
		Quat a, b, expected;
	};
	const Row rows[] = {
		{ Quat(1, 0, 0, 0), Quat(0, 1, 0, 0), Quat(0, 0, 1, 0) }, // i·j = k
		{ Quat(0, 1, 0, 0), Quat(1, 0, 0, 0), Quat(0, 0, -1, 0) }, // j·i = -k
		{ Quat(0, 0, 0, 1), Quat(1, 2, 3, 4), Quat(1, 2, 3, 4) },
		{ Quat(1, 2, 3, 4), Quat(5, 6, 7, 8), Quat(24, 48, 48, -6) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "a.w " << r.a.w << " b.w " << r.b.w);
		expect_quat(r.expected, r.a * r.b);
		// The compound form writes to the quaternion it reads, so the old components must be used
		// before they are replaced. In the last row w = 4·8 - 1·5 - 2·6 - 3·7 = -6, which a new x
		// of 24 in place of 1 would spoil.
		Quat c = r.a;
		c *= r.b;
		expect_quat(r.expected, c);
	}
	// With a vector: this times the pure quaternion (v, 0).
	expect_quat(Quat(4, 8, 12, -14), Quat(1, 2, 3, 4) * Vector3(1, 2, 3));
}

TEST(Quat, ScalarOperatorsAndNormalization) {
	Quat q(0, 3, 0, 4);
	EXPECT_EQ(25.0f, q.length_squared());
	EXPECT_EQ(5.0f, q.length());
	// Multiplied by 1/5 in float, not divided by 5.
	expect_quat(Quat(0, 0x1.333334p-1f, 0, 0x1.99999ap-1f), q.normalized());
	q.normalize();
	expect_quat(Quat(0, 0x1.333334p-1f, 0, 0x1.99999ap-1f), q);

	// inverse flips x, y and z without dividing by the squared length, 30 here, so it undoes a
	// rotation only for a unit quaternion. Unary minus flips w too, which leaves the rotation as
	// it was.
	expect_quat(Quat(-1, -2, -3, 4), Quat(1, 2, 3, 4).inverse());
	expect_quat(Quat(-1, -2, -3, -4), -Quat(1, 2, 3, 4));
	expect_quat(Quat(-4, -4, -4, -4), Quat(1, 2, 3, 4) - Quat(5, 6, 7, 8));
	expect_quat(Quat(2, 4, 6, 8), Quat(1, 2, 3, 4) * 2.0f);
	expect_quat(Quat(0.5f, 1, 1.5f, 2), Quat(1, 2, 3, 4) / 2.0f);
	EXPECT_EQ(70.0f, Quat(1, 2, 3, 4).dot(Quat(5, 6, 7, 8)));
	EXPECT_TRUE(Quat(1, 2, 3, 4) == Quat(1, 2, 3, 4));
	EXPECT_FALSE(Quat(1, 2, 3, 4) == Quat(1, 2, 3, 5));
}

TEST(Quat, Slerp) {
	const Quat a;
	const Quat b(Vector3(0, 0, 1), 1);
	struct Row {
		float t;
		Quat expected;
	};
	// t scales the angle: at 0.25 the turn is 0.25 rad, stored as z = -sin 0.125 = -0.1247.
	const Row rows[] = {
		{ 0, Quat(0, 0, 0, 1) },
		{ 0.25f, Quat(0, 0, -0x1.feaaeep-4f, 0x1.fc0154p-1f) },
		{ 0.5f, Quat(0, 0, -0x1.faaeecp-3f, 0x1.f01548p-1f) },
		{ 1, b },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "t " << r.t);
		expect_quat(r.expected, a.slerp(b, r.t));
		// -b is the same rotation: the shorter arc is taken either way.
		expect_quat(r.expected, a.slerp(-b, r.t));
	}

	// Equal rotations take the linear branch and return this for every t.
	const Quat q(0.5f, 0.5f, 0.5f, 0.5f);
	for (float t : { 0.0f, 0.3f, 1.0f }) {
		SCOPED_TRACE(::testing::Message() << "t " << t);
		expect_quat(q, q.slerp(q, t));
		expect_quat(q, q.slerp(-q, t));
	}
}

TEST(Quat, SlerpniHasNoShorterArcFlip) {
	const Quat a;
	const Quat b(Vector3(0, 0, 1), 1);
	expect_quat(Quat(0, 0, -0x1.faaefp-3f, 0x1.f0154cp-1f), a.slerpni(b, 0.5f));

	// |dot| > 0.9999: this, unchanged, including towards -this.
	const Quat q(0.5f, 0.5f, 0.5f, 0.5f);
	expect_quat(q, q.slerpni(-q, 0.5f));
	// The dot product is about 1.000005, so even t = 0.7 moves nothing towards the slightly
	// different target.
	expect_quat(q, q.slerpni(Quat(0.5f, 0.5f, 0.5f, 0.50001f), 0.7f));
}

TEST(Quat, CubicSlerpPassesThroughItsEnds) {
	const Quat a;
	const Quat b(Vector3(0, 0, 1), 1);
	const Quat pre(Vector3(1, 0, 0), 0.3f);
	const Quat post(Vector3(0, 1, 0), 0.7f);
	struct Row {
		float t;
		Quat expected;
	};
	// a and b have no x or y part, so those at 0.5, about -0.038 and -0.088, come from pre and
	// post. At t = 0 and 1 these neighbours must have no influence, or curves joined end to end
	// would not meet.
	const Row rows[] = {
		{ 0, a },
		{ 1, b },
		{ 0.5f, Quat(-0x1.3b8508p-5f, -0x1.69fe1ap-4f, -0x1.007dd2p-3f, 0x1.f990ap-1f) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "t " << r.t);
		expect_quat(r.expected, a.cubic_slerp(b, pre, post, r.t));
	}
}

TEST(Quat, Text) {
	EXPECT_EQ("0.5,0,0,1", str(Quat(0.5f, 0, 0, 1)));
	EXPECT_EQ("-1,2.25,0,-0.125", str(Quat(-1, 2.25f, 0, -0.125f)));
}
