/*************************************************************************/
/*  test_transform.cpp                                                   */
/*************************************************************************/
#include "core/math/math_test_util.h"
#include "core/math/transform.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using math_test::expect_vec;
using math_test::PI_F;
using varlo_test::str;

// Checks that a Transform maps a point p to basis · p + origin, and that composing, inverting,
// aiming and blending transforms agree with that rule. Results go through a helper that compares
// basis elements with ==, so it allows no rounding error there, while 0 and -0 count as equal.
// Several tests start from one shared quarter turn with a translation, whose whole-number elements
// keep the arithmetic exact. Operations that come as a pair, one returning a copy and one changing
// the object, are checked against the same expected value.
void expect_xf(const Transform &p_expected, const Transform &p_actual) {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++)
			EXPECT_EQ(p_expected.basis[i][j], p_actual.basis[i][j]) << "basis [" << i << "][" << j << "]";
	}
	expect_vec(p_expected.origin, p_actual.origin);
}

// A quarter turn about z with exact elements, and a translation.
Transform quarter_z_at_123() {
	Transform t;
	// The basis comes first, row by row, then the origin. This turn takes +x to +y, the opposite
	// of Matrix3's positive angle about +z.
	t.set(0, -1, 0, 1, 0, 0, 0, 0, 1, 1, 2, 3);
	return t;
}

} // namespace

TEST(Transform, CompositionAppliesTheRightOperandFirst) {
	const Transform a(Matrix3(), Vector3(1, 0, 0));
	const Transform b(Matrix3(Vector3(0, 1, 0), PI_F / 2), Vector3());
	const float c = -0x1.777a5cp-25f; // cos(π/2 rounded to float)

	// a * b turns the zero point, which stays put, and then moves it to (1, 0, 0). b * a moves it
	// first, so the turn carries it away.
	expect_vec(Vector3(1, 0, 0), (a * b).xform(Vector3()));
	// About +y a positive angle takes +x to +z.
	expect_vec(Vector3(c, 0, 1), (b * a).xform(Vector3()));
	expect_vec(b.xform(Vector3(1, 0, 0)), (b * a).xform(Vector3()));

	Transform d = b;
	d *= a;
	expect_xf(b * a, d);

	const Transform t = quarter_z_at_123();
	// The basis squares to a half turn, and the new origin is t applied to its own origin: (-2, 1,
	// 3) + (1, 2, 3) = (-1, 3, 6).
	expect_xf(Transform(Matrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1), Vector3(-1, 3, 6)), t * t);
	expect_xf(t, Transform() * t);
	expect_xf(t, t * Transform());
}

TEST(Transform, PointMapping) {
	const Transform t = quarter_z_at_123();
	struct Row {
		Vector3 p, image;
	};
	const Row rows[] = {
		{ Vector3(0, 0, 0), Vector3(1, 2, 3) },
		{ Vector3(1, 0, 0), Vector3(1, 3, 3) },
		{ Vector3(0, 1, 0), Vector3(0, 2, 3) },
		{ Vector3(2, -3, 4), Vector3(4, 4, 7) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "p " << r.p.x << " " << r.p.y << " " << r.p.z);
		expect_vec(r.image, t.xform(r.p));
		// The way back takes off the origin before turning. For the last row (4, 4, 7) - (1, 2, 3)
		// = (3, 2, 4), which turns back to (2, -3, 4).
		expect_vec(r.p, t.xform_inv(r.image));
		expect_vec(r.p, t.inverse().xform(r.image));
		expect_vec(r.p, Transform().xform(r.p));
	}
}

TEST(Transform, Inversion) {
	Transform t = quarter_z_at_123();
	t.invert();
	// The new origin is the transposed basis times the negated old one: (-1, -2, -3) becomes (-2,
	// 1, -3).
	expect_xf(Transform(Matrix3(0, 1, 0, -1, 0, 0, 0, 0, 1), Vector3(-2, 1, -3)), t);

	const Transform scaled(Matrix3(2, 0, 0, 0, 4, 0, 0, 0, 8), Vector3(2, 4, 8));
	const Transform expected(Matrix3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f), Vector3(-1, -1, -1));
	expect_xf(expected, scaled.affine_inverse());
	Transform s = scaled;
	s.affine_invert();
	expect_xf(expected, s);
	// invert only transposes: not an inverse for a scaled basis.
	expect_xf(Transform(Matrix3(2, 0, 0, 0, 4, 0, 0, 0, 8), Vector3(-4, -16, -64)), scaled.inverse());
}

TEST(Transform, AffineInvertOfSingularBasisKeepsTheBasis) {
	// The second row is twice the first, so the determinant is 0.
	const Matrix3 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
	OutputCapture cap;
	Transform t(singular, Vector3(1, 0, 0));
	t.affine_invert();
	// The basis stays; the origin is still replaced by basis · -origin.
	expect_xf(Transform(singular, Vector3(-1, -2, 0)), t);
	// Comparing the whole list also fails if the error is reported twice.
	EXPECT_EQ(std::vector<std::string>(1, "Condition ' det == 0 ' is true."), cap.errors());
}

TEST(Transform, RotateScaleTranslateWorkInTheLocalFrame) {
	const Transform t(Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(1, 2, 3));

	// The offset passes through the basis, so one local unit along z is two units outside: 3 + 2 =
	// 5.
	expect_vec(Vector3(1, 2, 5), t.translated(Vector3(0, 0, 1)).origin);
	Transform u = t;
	u.translate(1, 0, 0);
	expect_vec(Vector3(3, 2, 3), u.origin);

	const Matrix3 r(Vector3(0, 0, 1), PI_F / 2);
	// The origin stays at (1, 2, 3); a turn in the outer frame would swing it around the z axis.
	expect_xf(Transform(t.basis * r, t.origin), t.rotated(Vector3(0, 0, 1), PI_F / 2));
	u = t;
	u.rotate(Vector3(0, 0, 1), PI_F / 2);
	expect_xf(Transform(t.basis * r, t.origin), u);
	u = t;
	u.rotate_basis(Vector3(0, 0, 1), PI_F / 2);
	expect_xf(Transform(t.basis * r, t.origin), u);
	// The sense of rotation matches Matrix3: +x goes towards -y about +z.
	expect_vec(Vector3(-0x1.777a5cp-25f, -1, 0), Transform().rotated(Vector3(0, 0, 1), PI_F / 2).xform(Vector3(1, 0, 0)));

	// scaled multiplies the origin as well, giving (1·2, 2·3, 3·4), whereas scale_basis below
	// leaves it alone.
	expect_xf(Transform(Matrix3(4, 0, 0, 0, 6, 0, 0, 0, 8), Vector3(2, 6, 12)), t.scaled(Vector3(2, 3, 4)));
	u = t;
	u.scale_basis(Vector3(2, 3, 4));
	expect_xf(Transform(Matrix3(4, 0, 0, 0, 6, 0, 0, 0, 8), Vector3(1, 2, 3)), u);

	expect_xf(Transform(Matrix3(), Vector3(1, 2, 3)), t.orthonormalized());
}

TEST(Transform, LookAt) {
	struct Row {
		const char *name;
		Vector3 eye, target, up;
		Matrix3 basis;
	};
	// For "down +x", z = (-1, 0, 0) after normalising, x = up × z = (0, 0, 1) and y = z × x = (0,
	// 1, 0). With up along the view the cross product is zero, so the x and y columns stay zero
	// instead of becoming NaN, and the basis cannot be inverted.
	const Row rows[] = {
		{ "down -z", Vector3(0, 0, 5), Vector3(0, 0, 0), Vector3(0, 1, 0), Matrix3() },
		// Columns x = up × z, y = z × x, z = eye - target.
		{ "down +x", Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(0, 1, 0), Matrix3(0, 0, -1, 0, 1, 0, 1, 0, 0) },
		{ "up along the view", Vector3(0, 0, 5), Vector3(0, 0, 0), Vector3(0, 0, 1), Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 1) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// Starting from unrelated values shows that the old basis and origin do not leak into the
		// result.
		Transform t(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(7, 7, 7));
		t.set_look_at(r.eye, r.target, r.up);
		expect_xf(Transform(r.basis, r.eye), t);
	}

	const Transform at(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(0, 0, 5));
	expect_xf(Transform(Matrix3(), Vector3(0, 0, 5)), at.looking_at(Vector3(0, 0, 0), Vector3(0, 1, 0)));
}

TEST(Transform, PlaneAndBoxMapping) {
	const Transform lift(Matrix3(), Vector3(0, 2, 0));
	const Plane mapped = lift.xform(Plane(0, 1, 0, 1));
	expect_vec(Vector3(0, 1, 0), mapped.normal);
	EXPECT_EQ(3.0f, mapped.d);
	const Plane back = lift.xform_inv(mapped);
	expect_vec(Vector3(0, 1, 0), back.normal);
	EXPECT_EQ(1.0f, back.d);

	const Transform turn(Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 1), Vector3());
	const AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	const AABB image = turn.xform(unit);
	expect_vec(Vector3(-1, 0, 0), image.pos);
	expect_vec(Vector3(1, 1, 1), image.size);
	const AABB restored = turn.xform_inv(image);
	expect_vec(unit.pos, restored.pos);
	expect_vec(unit.size, restored.size);

	// The bounding box of a rotated box grows.
	const Transform diag(Matrix3(0.5f, -0.5f, 0, 0.5f, 0.5f, 0, 0, 0, 1), Vector3(10, 0, 0));
	// This basis also shrinks lengths by 0.7071, so the 2 by 2 square becomes a tilted one of side
	// 1.414. Its bounding box is 2 wide, with x from 9 to 11.
	const AABB grown = diag.xform(AABB(Vector3(0, 0, 0), Vector3(2, 2, 2)));
	expect_vec(Vector3(9, 0, 0), grown.pos);
	expect_vec(Vector3(2, 2, 2), grown.size);
}

TEST(Transform, InterpolateWith) {
	const Transform from(Matrix3(), Vector3(0, 0, 0));

	// Scale and origin blend linearly; equal rotations stay exact.
	const Transform big(Matrix3(3, 0, 0, 0, 3, 0, 0, 0, 3), Vector3(2, 4, 6));
	expect_xf(Transform(Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(1, 2, 3)), from.interpolate_with(big, 0.5f));

	// Halfway to a turn of 1 rad about z is the turn of 0.5 rad.
	const Transform turned(Matrix3(Vector3(0, 0, 1), 1), Vector3(2, 4, 6));
	// Averaging the matrix elements would not do: the mean of two unit columns 1 rad apart has
	// length cos 0.5 = 0.88, which would shrink the result.
	expect_xf(Transform(Matrix3(Vector3(0, 0, 1), 0.5f), Vector3(1, 2, 3)), from.interpolate_with(turned, 0.5f));

	// The ends reproduce origin exactly and rotation within float precision.
	struct Row {
		float c;
		Transform expected;
	};
	const Row rows[] = { { 0, from }, { 1, turned } };
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "c " << r.c);
		const Transform t = from.interpolate_with(turned, r.c);
		expect_vec(r.expected.origin, t.origin);
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++)
				EXPECT_NEAR(r.expected.basis[i][j], t.basis[i][j], 2e-7) << "[" << i << "][" << j << "]";
		}
	}
}

TEST(Transform, AccessorsComparisonAndText) {
	Transform t;
	t.set_basis(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9));
	t.set_origin(Vector3(1, 2, 3));
	EXPECT_TRUE(t.get_basis() == Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9));
	expect_vec(Vector3(1, 2, 3), t.get_origin());

	EXPECT_TRUE(t == Transform(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(1, 2, 3)));
	// One comparison differs in the origin alone and the next in the basis alone, so != has to
	// look at both.
	EXPECT_TRUE(t != Transform(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(1, 2, 4)));
	EXPECT_TRUE(t != Transform(Matrix3(), Vector3(1, 2, 3)));
	EXPECT_FALSE(t != t);

	EXPECT_EQ("1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0", str(Transform()));
	EXPECT_EQ("1, 2, 3, 4, 5, 6, 7, 8, 9 - 1, 2, 3", str(t));
}
