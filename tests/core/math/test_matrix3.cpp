/*************************************************************************/
/*  test_matrix3.cpp                                                     */
/*************************************************************************/
#include "core/math/math_test_util.h"
#include "core/math/matrix3.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using math_test::expect_quat;
using math_test::expect_vec;
using math_test::PI_F;
using varlo_test::str;

// Exact comparison, reported element by element.
void expect_mat(const Matrix3 &p_expected, const Matrix3 &p_actual) {
	// EXPECT_EQ on floats takes -0 and +0 as equal and never matches NaN, so a matrix expected to
	// hold NaN needs a separate check.
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++)
			EXPECT_EQ(p_expected[i][j], p_actual[i][j]) << "element [" << i << "][" << j << "]";
	}
}

// Rotation by 1 radian about the unit axis (0.6, 0.8, 0).
const Matrix3 ROT_68(0x1.695dc2p-1f, 0x1.c3e6bap-3f, -0x1.58aaap-1f,
		0x1.c3e6bap-3f, 0x1.ab44bep-1f, 0x1.027ff8p-1f,
		0x1.58aaap-1f, -0x1.027ff8p-1f, 0x1.14a28p-1f);

} // namespace

TEST(Matrix3, AxisAngleTurnsXTowardsMinusYAboutZ) {
	// The float nearest π/2 lies slightly above it, so the cosine is a tiny negative number, not
	// 0. The exact comparisons below need this value.
	const float c = -0x1.777a5cp-25f; // cos(π/2 rounded to float)
	Matrix3 m(Vector3(0, 0, 1), PI_F / 2);
	expect_mat(Matrix3(c, 1, 0, -1, c, 0, 0, 0, 1), m);
	// xform dots each row with the vector, so (1, 0, 0) picks out the first column, (c, -1, 0).
	// Vector3's rotated() and rotate() must turn the same way.
	expect_vec(Vector3(c, -1, 0), m.xform(Vector3(1, 0, 0)));
	expect_vec(Vector3(c, -1, 0), Vector3(1, 0, 0).rotated(Vector3(0, 0, 1), PI_F / 2));
	Vector3 v(1, 0, 0);
	v.rotate(Vector3(0, 0, 1), PI_F / 2);
	expect_vec(Vector3(c, -1, 0), v);

	// Each element is formed in double and rounded once.
	expect_mat(ROT_68, Matrix3(Vector3(0.6f, 0.8f, 0), 1));
}

TEST(Matrix3, AxisAndAngle) {
	struct Row {
		const char *name;
		Matrix3 m;
		Vector3 axis;
		float angle;
	};
	// With no rotation the axis is undefined, and the identity reports (0, 1, 0) with angle 0. In
	// a half turn the matrix equals its transpose, so the differences of mirrored elements that
	// normally give the axis are all zero. The diagonal still holds it: for (1, -1, -1), x² = (1 +
	// 1) / 2 = 1.
	const Row rows[] = {
		{ "identity", Matrix3(), Vector3(0, 1, 0), 0 },
		{ "quarter turn about z", Matrix3(Vector3(0, 0, 1), PI_F / 2), Vector3(0, 0, 1), 0x1.921fb6p+0f },
		{ "1 rad about (0.6, 0.8, 0)", ROT_68, Vector3(0.6f, 0.8f, 0), 1 },
		// Symmetric branch: the angle is π, the axis from the diagonal.
		{ "half turn about x", Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1), Vector3(1, 0, 0), PI_F },
		{ "half turn about y", Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1), Vector3(0, 1, 0), PI_F },
		{ "half turn about z", Matrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1), Vector3(0, 0, 1), PI_F },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// The starting 9s match no expected result, so an output that is left unwritten shows up.
		Vector3 axis(9, 9, 9);
		real_t angle = 9;
		r.m.get_axis_and_angle(axis, angle);
		expect_vec(r.axis, axis);
		EXPECT_EQ(r.angle, angle);
	}
}

TEST(Matrix3, EulerAnglesTurnTheOtherWayZFirst) {
	// About z the Euler matrix takes (1, 0, 0) to (cos φ, +sin φ, 0).
	expect_vec(Vector3(-0x1.777a5cp-25f, 1, 0), Matrix3(Vector3(0, 0, PI_F / 2)).xform(Vector3(1, 0, 0)));

	// X × (Y × Z), the product Y × Z formed first.
	const Vector3 euler(0.1f, 0.2f, 0.3f);
	const Matrix3 expected(0x1.df61dap-1f, -0x1.2894a2p-2f, 0x1.96dff2p-3f,
			0x1.4080eep-2f, 0x1.e3b00ep-1f, -0x1.90c43ep-4f,
			-0x1.4656b6p-3f, 0x1.3af74ep-3f, 0x1.f34988p-1f);
	Matrix3 m(euler);
	expect_mat(expected, m);
	const Matrix3 x(Vector3(0.1f, 0, 0)), y(Vector3(0, 0.2f, 0)), z(Vector3(0, 0, 0.3f));
	// Float products round at each step and are not associative, so (x * y) * z may differ in the
	// last bits. The brackets have to match the order used by the constructor.
	expect_mat(x * (y * z), m);
	Matrix3 s;
	s.set_euler(euler);
	expect_mat(expected, s);
}

TEST(Matrix3, GetEuler) {
	struct Row {
		const char *name;
		Matrix3 m;
		Vector3 expected;
	};
	// The round trip loses one unit in the last place of each angle: 0.1f is 0x1.99999ap-4 and
	// comes back as 0x1.99999cp-4. With y at ±π/2 the x and z turns share one axis, so only their
	// combination can be recovered. It is all given to x, and z is 0.
	const Row rows[] = {
		{ "identity", Matrix3(), Vector3(0, 0, 0) },
		{ "round trip", Matrix3(Vector3(0.1f, 0.2f, 0.3f)), Vector3(0x1.99999cp-4f, 0x1.999998p-3f, 0x1.333332p-2f) },
		// m[0][2] = 1: y = π/2 rounded up in float, so z = 0 and x takes all.
		{ "table entry 16", Matrix3(0, 0, 1, 0, 1, 0, -1, 0, 0), Vector3(0, 0x1.921fb6p+0f, 0) },
		{ "north pole", Matrix3(Vector3(0.5f, PI_F / 2, 0)), Vector3(0.5f, 0x1.921fb6p+0f, 0) },
		{ "south pole", Matrix3(Vector3(0.5f, -PI_F / 2, 0)), Vector3(0.5f, -0x1.921fb6p+0f, 0) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		expect_vec(r.expected, r.m.get_euler());
	}
}

TEST(Matrix3, QuaternionConversions) {
	struct Row {
		const char *name;
		Matrix3 m;
		Quat q;
	};
	// For ROT_68 the trace is about 2.08, so w = √(1 + 2.08) / 2, about 0.878, the cosine of half
	// a radian. The vector part is the axis times -sin(0.5): -0.6 · 0.479 is about -0.288. The
	// half turns have trace -1 and hence w = 0, so dividing by w is impossible and the largest
	// diagonal element has to lead instead.
	const Row rows[] = {
		{ "identity", Matrix3(), Quat(0, 0, 0, 1) },
		{ "positive trace", ROT_68, Quat(-0x1.268f1ep-2f, -0x1.88bed4p-2f, 0x1.23b5ep-27f, 0x1.c1528p-1f) },
		{ "half turn about x", Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1), Quat(1, 0, 0, 0) },
		{ "half turn about z", Matrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1), Quat(0, 0, 1, 0) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		expect_quat(r.q, Quat(r.m));
	}

	// Quat to matrix: rows from the products scaled by 2 / |q|².
	expect_mat(Matrix3(0x1.695dc2p-1f, 0x1.c3e6bcp-3f, -0x1.58aaa2p-1f,
					   0x1.c3e6bcp-3f, 0x1.ab44bcp-1f, 0x1.027ffap-1f,
					   0x1.58aaa2p-1f, -0x1.027ffap-1f, 0x1.14a27ep-1f),
			Matrix3(Quat(Vector3(0.6f, 0.8f, 0), 1)));
	// Any non-zero length gives the same rotation.
	expect_mat(Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1), Matrix3(Quat(0, 2, 0, 0)));
	// The scale 2 / |q|² is 2 / 0, infinity, and infinity times a zero product is NaN. No error is
	// expected from the conversion itself, only a matrix that is not usable.
	const Matrix3 zero_quat = Matrix3(Quat(0, 0, 0, 0));
	EXPECT_TRUE(isnan(zero_quat[0][0]));
}

TEST(Matrix3, InvertByCofactors) {
	struct Row {
		Matrix3 m, expected;
	};
	// Each element is a cofactor over the determinant. In the third row that is 2 · (3 · 4 - 1 ·
	// 1) - 1 · (1 · 4 - 1 · 0) = 18, so the first element is 11 / 18, about 0.611.
	const Row rows[] = {
		{ Matrix3(2, 0, 0, 0, 4, 0, 0, 0, 8), Matrix3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f) },
		{ Matrix3(1, 2, 3, 0, 1, 4, 5, 6, 0), Matrix3(-24, 18, 5, 20, -15, -4, -5, 4, 1) },
		{ Matrix3(2, 1, 0, 1, 3, 1, 0, 1, 4),
				Matrix3(0x1.38e38ep-1f, -0x1.c71c72p-3f, 0x1.c71c72p-5f,
						-0x1.c71c72p-3f, 0x1.c71c72p-2f, -0x1.c71c72p-4f,
						0x1.c71c72p-5f, -0x1.c71c72p-4f, 0x1.1c71c8p-2f) },
		// A tiny but non-zero determinant inverts without a report.
		{ Matrix3(0x1p-60f, 0, 0, 0, 1, 0, 0, 0, 1), Matrix3(0x1p60f, 0, 0, 0, 1, 0, 0, 0, 1) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "m[0][0] " << r.m[0][0]);
		OutputCapture cap;
		expect_mat(r.expected, r.m.inverse());
		// invert() works in place and inverse() returns a copy, so the table row stays usable for
		// both and they have to agree exactly.
		Matrix3 m = r.m;
		m.invert();
		expect_mat(r.expected, m);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(Matrix3, InvertSingularReportsAndKeepsTheMatrix) {
	// The second row is twice the first, and with such small integers the determinant comes out as
	// exactly 0, which the check for det == 0 needs.
	const Matrix3 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
	OutputCapture cap;
	Matrix3 m = singular;
	m.invert();
	expect_mat(singular, m);
	expect_mat(singular, singular.inverse());
	// Two reports are expected, one from invert() and one from inverse(), which hands back the
	// matrix unchanged.
	EXPECT_EQ(std::vector<std::string>(2, "Condition ' det == 0 ' is true."), cap.errors());
	// The path is matched without its extension, so a report from either the header or the source
	// file is accepted.
	EXPECT_NE(std::string::npos, cap.text().find("core/math/matrix3"));
}

TEST(Matrix3, ProductsAndTranspose) {
	const Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
	const Matrix3 b(0, 1, 0, -1, 0, 0, 0, 0, 2);
	expect_mat(Matrix3(-2, 1, 6, -5, 4, 12, -8, 7, 18), a * b);
	// The right operand is multiplied on the right, c = c * b. Matrix products do not commute, so
	// the order is part of the contract.
	Matrix3 c = a;
	c *= b;
	expect_mat(a * b, c);
	expect_mat(a, a * Matrix3());
	expect_mat(a, Matrix3() * a);

	expect_mat(Matrix3(1, 4, 7, 2, 5, 8, 3, 6, 9), a.transposed());
	expect_vec(Vector3(14, 32, 50), a.xform(Vector3(1, 2, 3)));
	// xform_inv multiplies by the transpose, which equals the inverse only for a pure rotation.
	// The first element is column 0 dotted with the vector: 1 · 1 + 4 · 2 + 7 · 3 = 30. It works
	// here even though a has determinant 0 and no inverse.
	expect_vec(Vector3(30, 36, 42), a.xform_inv(Vector3(1, 2, 3)));
	EXPECT_EQ(30.0f, a.tdotx(Vector3(1, 2, 3)));
	EXPECT_EQ(0.0f, a.determinant());
	EXPECT_EQ(1.0f, Matrix3(1, 2, 3, 0, 1, 4, 5, 6, 0).determinant());

	// An axis is a column, not a row, for reading as well as for set_axis below.
	expect_vec(Vector3(1, 4, 7), a.get_axis(0));
	Matrix3 d;
	d.set_axis(1, Vector3(7, 8, 9));
	expect_mat(Matrix3(1, 7, 0, 0, 8, 0, 0, 9, 1), d);
	d.set_zero();
	expect_mat(Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0), d);
	d.set(1, 2, 3, 4, 5, 6, 7, 8, 9);
	expect_mat(a, d);
}

TEST(Matrix3, ScaleAndRotate) {
	const Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
	// Scaling multiplies the columns, so row (1, 2, 3) becomes (1 · 2, 2 · 3, 3 · 4).
	expect_mat(Matrix3(2, 6, 12, 8, 15, 24, 14, 24, 36), a.scaled(Vector3(2, 3, 4)));
	// The scale is the length of each column. Column 0 is (0, 3, 4), of length 5, and a zero
	// column gives 0. Measuring the rows would give different numbers.
	expect_vec(Vector3(5, 0, 2), Matrix3(0, 0, 0, 3, 0, 0, 4, 0, 2).get_scale());

	// The turn is applied in the basis's own frame: this × R.
	const Matrix3 r(Vector3(0.6f, 0.8f, 0), 1);
	expect_mat(a * r, a.rotated(Vector3(0.6f, 0.8f, 0), 1));
	Matrix3 b = a;
	b.rotate(Vector3(0.6f, 0.8f, 0), 1);
	expect_mat(a * r, b);
}

TEST(Matrix3, Orthonormalize) {
	struct Row {
		const char *name;
		Matrix3 m, expected;
	};
	// The columns are handled in the order 0, 1, 2, and each loses its parts along the earlier
	// ones before it is normalized. In the skewed row, column 0 becomes (1, 0, 1) / √2. Column 1
	// then loses half of (1, 0, 1), leaving (0.5, 1, -0.5), which is normalized to about (0.408,
	// 0.816, -0.408).
	const Row rows[] = {
		{ "skewed", Matrix3(1, 1, 0, 0, 1, 1, 1, 0, 1),
				Matrix3(0x1.6a09e6p-1f, 0x1.a20bd6p-2f, -0x1.279a76p-1f,
						0, 0x1.a20bd6p-1f, 0x1.279a76p-1f,
						0x1.6a09e6p-1f, -0x1.a20bd4p-2f, 0x1.279a76p-1f) },
		{ "scaled", Matrix3(2, 0, 0, 0, 3, 0, 0, 0, 4), Matrix3() },
		// A zero first column stays zero; column 1 is only normalized and
		// column 2 loses its part along column 1.
		{ "zero column", Matrix3(0, 0, 0, 0, 2, 1, 0, 0, 1), Matrix3(0, 0, 0, 0, 1, 0, 0, 0, 1) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		expect_mat(r.expected, r.m.orthonormalized());
		Matrix3 m = r.m;
		m.orthonormalize();
		expect_mat(r.expected, m);
	}
}

TEST(Matrix3, FromZ) {
	struct Row {
		Vector3 z;
		Matrix3 expected;
	};
	// z ends up as the third row, and row 1 is the cross product z × row 0. For (0, 0.6, 0.8) row
	// 0 is (0, -0.8, 0.6) and row 1 is (0.36 + 0.64, 0, 0) = (1, 0, 0).
	const Row rows[] = {
		{ Vector3(0, 0, 1), Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 1) }, // first branch: table entry 1
		{ Vector3(1, 0, 0), Matrix3(0, 1, 0, 0, 0, 1, 1, 0, 0) }, // second branch: table entry 21
		{ Vector3(0, 0.6f, 0.8f), Matrix3(0, -0.8f, 0.6f, 1, 0, 0, 0, 0.6f, 0.8f) }, // |(y, z)|² is 1 in float
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "z " << r.z.x << " " << r.z.y << " " << r.z.z);
		Matrix3 m;
		m.from_z(r.z);
		expect_mat(r.expected, m);
	}
}

TEST(Matrix3, OrthogonalIndex) {
	// Determinant 1 rules out reflections. Getting the same index back also shows that no two of
	// the 24 entries are equal, since a duplicate would return the index of only one of them.
	for (int i = 0; i < 24; i++) {
		SCOPED_TRACE(::testing::Message() << "index " << i);
		Matrix3 m;
		m.set_orthogonal_index(i);
		EXPECT_EQ(1.0f, m.determinant());
		EXPECT_EQ(i, m.get_orthogonal_index());
	}

	struct Row {
		const char *name;
		Matrix3 m;
		int index;
	};
	// Elements are reduced to -1, 0 or 1 before the lookup, so the 2 and -2 of the scaled row
	// count as 1 and -1. A matrix that matches no entry gives 0, which is also the index of the
	// identity, so 0 alone does not prove a match.
	const Row rows[] = {
		{ "0.5 rounds to 0", Matrix3(0.5f, 0, 0, 0, 1, 0, 0, 0, 1), 0 },
		{ "0.51 rounds to 1", Matrix3(0, -0.51f, 0, 0.51f, 0, 0, 0, 0, 0.9f), 1 },
		{ "half turn about x", Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1), 8 },
		{ "reflection", Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, 1), 0 },
		{ "skewed", Matrix3(1, 1, 0, 0, 1, 0, 0, 0, 1), 0 },
		{ "scaled rounds to its rotation", Matrix3(2, 0, 0, 0, 0, -2, 0, 2, 0), 4 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.index, r.m.get_orthogonal_index());
	}
}

TEST(Matrix3, SetOrthogonalIndexOutOfRangeReports) {
	const Matrix3 start(1, 2, 3, 4, 5, 6, 7, 8, 9);
	// These are the nearest values outside the valid range 0..23. Either one has to leave the
	// matrix untouched and produce a single report.
	for (int index : { -1, 24 }) {
		SCOPED_TRACE(::testing::Message() << "index " << index);
		OutputCapture cap;
		Matrix3 m = start;
		m.set_orthogonal_index(index);
		expect_mat(start, m);
		EXPECT_EQ(std::vector<std::string>(1, "Index p_index out of size (24)."), cap.errors());
	}
}

TEST(Matrix3, ComparisonAndText) {
	EXPECT_TRUE(Matrix3() == Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));
	// Elements are compared as numbers, not as bits, so the sign of a zero does not matter.
	EXPECT_TRUE(Matrix3(-0.0f, 0, 0, 0, 0, 0, 0, 0, 0) == Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0));
	EXPECT_TRUE(Matrix3() != Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 2));
	const Matrix3 with_nan(NAN, 0, 0, 0, 1, 0, 0, 0, 1);
	// NaN is unequal to itself, so a matrix that holds one differs even from itself, and != has to
	// agree with that.
	EXPECT_FALSE(with_nan == with_nan);
	EXPECT_TRUE(with_nan != with_nan);

	// The text lists the nine elements row by row: in the next line -2 is element [0][1] and comes
	// second.
	EXPECT_EQ("1, 0, 0, 0, 1, 0, 0, 0, 1", str(Matrix3()));
	EXPECT_EQ("1.5, -2, 0, 0, 1, 0, 0, 0, 0.25", str(Matrix3(1.5f, -2, 0, 0, 1, 0, 0, 0, 0.25f)));
}
