/*************************************************************************/
/*  test_camera_matrix.cpp                                               */
/*************************************************************************/
#include "core/math/camera_matrix.h"
#include "core/math/math_test_util.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using math_test::expect_vec;
using varlo_test::str;

// The first index is the column, so each inner brace in the initializers below is one column and
// the last brace holds the translation. expect_same_cm binds CameraMatrix::matrix straight to a
// reference of this type, which compiles only while that member is a 4 by 4 array of float.
typedef float Columns[4][4];

// Exact comparison against columns written as in the matrix (m[c][r]).
void expect_cm(const Columns &p_expected, const CameraMatrix &p_actual) {
	for (int c = 0; c < 4; c++) {
		// EXPECT_EQ does not stop at the first mismatch, so one run lists each element that
		// differs. It treats -0 and 0 as equal and fails on NaN.
		for (int r = 0; r < 4; r++)
			EXPECT_EQ(p_expected[c][r], p_actual.matrix[c][r]) << "m[" << c << "][" << r << "]";
	}
}

void expect_same_cm(const CameraMatrix &p_expected, const CameraMatrix &p_actual) {
	expect_cm(p_expected.matrix, p_actual);
}

CameraMatrix from_columns(const Columns &p_columns) {
	CameraMatrix cm;
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++)
			cm.matrix[c][r] = p_columns[c][r];
	}
	return cm;
}

// The hex constants in the perspective, inversion and Transform checks are derived from these
// arguments; changing one means recomputing them.
CameraMatrix perspective_60() {
	CameraMatrix cm;
	cm.set_perspective(60, 1.5f, 0.1f, 100, false);
	return cm;
}

// Takes half extents: orthogonal(2, 1) is a box 4 wide and 2 high, so its x scale is 2 / 4 = 0.5.
// The depth range is fixed at 0.5 to 50, hence the 49.5 in the expected values.
CameraMatrix orthogonal(float p_half_width, float p_half_height) {
	CameraMatrix cm;
	cm.set_orthogonal(-p_half_width, p_half_width, -p_half_height, p_half_height, 0.5f, 50);
	return cm;
}

const Columns IDENTITY = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };

} // namespace

// Hex float literals fix the exact bits, so merely reordering the arithmetic in set_perspective
// can fail this by one ulp. With near 0.1 and far 100 the depth terms are -(100.1 / 99.9) =
// -1.002002 and -(2 · 100 · 0.1 / 99.9) = -0.2002.
TEST(CameraMatrix, PerspectiveFromDegrees) {
	// cotangent of 30° over the aspect, and of 30°.
	const Columns expected = {
		{ 0x1.279a74p+0f, 0, 0, 0 },
		{ 0, 0x1.bb67aep+0f, 0, 0 },
		{ 0, 0, -0x1.008334p+0f, -1 },
		{ 0, 0, -0x1.9a029p-3f, 0 },
	};
	const CameraMatrix cm = perspective_60();
	expect_cm(expected, cm);

	EXPECT_EQ(0x1.99999ap-4f, cm.get_z_near()); // 0.1f
	// Algebraically the far distance is m[3][2] / (m[2][2] + 1). That denominator is only about
	// -0.002, so the rounding of m[2][2] is strongly magnified and 100 does not come back exactly.
	EXPECT_EQ(0x1.90001p+6f, cm.get_z_far()); // 100.00024
	real_t w = 0, h = 0;
	// These are half extents of the near rectangle, about 0.0866 by 0.0577, not its full width and
	// height.
	cm.get_viewport_size(w, h);
	EXPECT_EQ(0x1.62b958p-4f, w); // 0.1 · tan 30° · 1.5
	EXPECT_EQ(0x1.d8f722p-5f, h); // 0.1 · tan 30°
	EXPECT_EQ(0x1.7ffffep+0f, cm.get_aspect()); // 1.5 less one ulp
	EXPECT_EQ(0x1.4725acp+6f, cm.get_fov()); // 81.787 degrees, horizontal

	// Near and far planes map to -1 and +1.
	expect_vec(Vector3(0, 0, -1), cm.xform(Vector3(0, 0, -0.1f)));
	// xform divides by w, which is -z here: 1.002002 · 100 - 0.2002 = 100, and 100 / 100 = 1.
	expect_vec(Vector3(0, 0, 1), cm.xform(Vector3(0, 0, -100)));
}

TEST(CameraMatrix, PerspectiveFlipFovAndRefusals) {
	// With aspect 1 the horizontal angle is the vertical one.
	CameraMatrix flipped;
	flipped.set_perspective(60, 1, 0.1f, 100, true);
	CameraMatrix plain;
	plain.set_perspective(60, 1, 0.1f, 100, false);
	expect_same_cm(plain, flipped);

	// The second argument scales the tangent of the half angle, so it acts as height over width: 1
	// keeps 90 degrees, 0.5 narrows it to about 53.13.
	EXPECT_EQ(90.0f, CameraMatrix::get_fovy(90, 1));
	EXPECT_EQ(0x1.a90a74p+5f, CameraMatrix::get_fovy(90, 0.5f)); // 2·atan(0.5) in degrees

	struct Row {
		const char *name;
		float fovy, aspect, z_near, z_far;
	};
	// Each row spoils one argument and keeps the others valid. Each would otherwise put a zero in
	// a denominator: the depth range, the sine of the half angle, or the aspect.
	const Row refused[] = {
		{ "near equals far", 60, 1.5f, 5, 5 },
		{ "zero angle", 0, 1.5f, 0.1f, 100 },
		{ "zero aspect", 60, 0, 0.1f, 100 },
	};
	for (const Row &r : refused) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		// Starting from a matrix that is not the identity tells an untouched matrix from one that
		// was reset or half written. The refusal is also silent, as the empty error list shows.
		CameraMatrix cm = orthogonal(2, 1);
		cm.set_perspective(r.fovy, r.aspect, r.z_near, r.z_far, false);
		expect_same_cm(orthogonal(2, 1), cm);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(CameraMatrix, Orthogonal) {
	const Columns expected = {
		{ 0.5f, 0, 0, 0 },
		{ 0, 1, 0, 0 },
		{ 0, 0, -0x1.4afd6ap-5f, 0 }, // -2 / 49.5
		{ 0, 0, -0x1.052bf6p+0f, 1 }, // -50.5 / 49.5
	};
	const CameraMatrix cm = orthogonal(2, 1);
	expect_cm(expected, cm);

	// Near is (m[3][2] + 1) / m[2][2] = -0.0202 / -0.0404. Adding 1 to -1.0202 cancels leading
	// digits, so 0.5 comes back as about 0.50000054.
	EXPECT_EQ(0x1.000012p-1f, cm.get_z_near());
	EXPECT_EQ(0x1.900002p+5f, cm.get_z_far());
	real_t w = 0, h = 0;
	cm.get_viewport_size(w, h);
	EXPECT_EQ(2.0f, w);
	EXPECT_EQ(1.0f, h);
	EXPECT_EQ(2.0f, cm.get_aspect());
	// The side planes are parallel and enclose no angle.
	EXPECT_EQ(0.0f, cm.get_fov());

	// By size: vertical extent, width size · aspect; flipped: horizontal.
	CameraMatrix by_size;
	// Size 2 with aspect 2 is 4 wide and 2 high. The flipped call takes 4 as the width and derives
	// the height as 4 / 2 = 2, so both describe orthogonal(2, 1).
	by_size.set_orthogonal(2, 2, 0.5f, 50, false);
	expect_cm(expected, by_size);
	by_size.set_orthogonal(4, 2, 0.5f, 50, true);
	expect_cm(expected, by_size);
}

TEST(CameraMatrix, Endpoints) {
	// Negative because the camera looks along -z. Both values must agree with the get_z_near and
	// get_z_far results in the Orthogonal test.
	const float nz = -0x1.000012p-1f; // the near distance as reconstructed
	const float fz = -0x1.900002p+5f;
	Vector3 points[8];
	// The order is part of the contract: four near corners, then four far ones, each group running
	// through (+x, +y), (+x, -y), (-x, +y), (-x, -y).
	ASSERT_TRUE(orthogonal(2, 1).get_endpoints(Transform(), points));
	const Vector3 expected[8] = {
		Vector3(2, 1, nz), Vector3(2, -1, nz), Vector3(-2, 1, nz), Vector3(-2, -1, nz),
		Vector3(2, 1, fz), Vector3(2, -1, fz), Vector3(-2, 1, fz), Vector3(-2, -1, fz)
	};
	for (int i = 0; i < 8; i++) {
		SCOPED_TRACE(::testing::Message() << "point " << i);
		expect_vec(expected[i], points[i]);
	}

	// Mapped by the transform.
	ASSERT_TRUE(orthogonal(2, 1).get_endpoints(Transform(Matrix3(), Vector3(10, 0, 0)), points));
	expect_vec(Vector3(12, 1, nz), points[0]);
	expect_vec(Vector3(8, -1, fz), points[7]);
}

TEST(CameraMatrix, DegenerateMatrices) {
	// A default-constructed matrix is the identity. It keeps the sign of z, unlike a camera
	// projection with its negative m[2][2], so the reported near distance is negative here.
	CameraMatrix identity;
	EXPECT_EQ(1.0f, identity.get_z_far());
	EXPECT_EQ(-1.0f, identity.get_z_near());

	CameraMatrix zero;
	zero.set_zero();
	EXPECT_EQ(0.0f, zero.get_z_far());
	EXPECT_EQ(0.0f, zero.get_z_near());
	// The start value 9 proves that both outputs are written. A NaN from dividing by zero would
	// fail the comparisons too.
	real_t w = 9, h = 9;
	zero.get_viewport_size(w, h);
	EXPECT_EQ(0.0f, w);
	EXPECT_EQ(0.0f, h);

	OutputCapture cap;
	Vector3 points[8];
	// A marker that must survive: on failure the first point is left as the caller had it.
	points[0] = Vector3(7, 7, 7);
	EXPECT_FALSE(zero.get_endpoints(Transform(), points));
	expect_vec(Vector3(7, 7, 7), points[0]);
	// Exactly one error is expected, and its text quotes the condition as written in the source,
	// so renaming that variable changes the message and fails this line.
	EXPECT_EQ(std::vector<std::string>(1, "Condition ' !res ' is true. returned: false"), cap.errors());
	EXPECT_NE(std::string::npos, cap.text().find("core/math/camera_matrix"));
}

// Callers index the result, so the order of the planes matters as much as their values. With the
// identity the volume is the cube from -1 to 1, which puts each plane at distance 1 along its
// outward normal.
TEST(CameraMatrix, ProjectionPlanesPointOutward) {
	const Vector<Plane> planes = CameraMatrix().get_projection_planes(Transform());
	ASSERT_EQ(6, planes.size());
	// near, far, left, top, right, bottom
	const Vector3 normals[6] = {
		Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(-1, 0, 0),
		Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, -1, 0)
	};
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(::testing::Message() << "plane " << i);
		expect_vec(normals[i], planes[i].normal);
		EXPECT_EQ(1.0f, planes[i].d);
	}

	// Mapped: moved along +x by 3, the right plane is at 4 and the left at -2.
	const Vector<Plane> moved = CameraMatrix().get_projection_planes(Transform(Matrix3(), Vector3(3, 0, 0)));
	// A plane's d grows by normal · offset: left is 1 + (-1 · 3) = -2, right is 1 + 3 = 4, and
	// near is perpendicular to the move and keeps 1.
	EXPECT_EQ(-2.0f, moved[2].d);
	EXPECT_EQ(4.0f, moved[4].d);
	EXPECT_EQ(1.0f, moved[0].d);

	// The side planes of an orthographic box sit at its half extents.
	const Vector<Plane> box = orthogonal(2, 1).get_projection_planes(Transform());
	expect_vec(Vector3(1, 0, 0), box[4].normal);
	EXPECT_EQ(2.0f, box[4].d);
	expect_vec(Vector3(0, -1, 0), box[5].normal);
	EXPECT_EQ(1.0f, box[5].d);
}

TEST(CameraMatrix, Invert) {
	struct Row {
		const char *name;
		CameraMatrix m;
		Columns inverse;
	};
	// For the orthogonal rows the depth terms are 1 / -0.0404 = -24.75 and -1.0202 / 0.0404 =
	// -25.25. In the perspective row the exact inverse has 0 where 0x1p-24f stands; that is
	// rounding residue, so a different elimination order may change it.
	const Row rows[] = {
		{ "orthogonal 4 by 2", orthogonal(2, 1),
				{ { 2, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, -24.75f, 0 }, { 0, 0, -25.25f, 1 } } },
		// Determinant about -1.6e-9, far below an absolute 1e-7 pivot product,
		// yet perfectly invertible.
		{ "orthogonal 10000 by 10000", orthogonal(5000, 5000),
				{ { 5000, 0, 0, 0 }, { 0, 5000, 0, 0 }, { 0, 0, -24.75f, 0 }, { 0, 0, -25.25f, 1 } } },
		{ "perspective", perspective_60(),
				{ { 0x1.bb67bp-1f, 0, 0, 0 }, { 0, 0x1.279a74p-1f, 0, 0 }, { 0, 0, 0x1p-24f, -0x1.3fae16p+2f }, { 0, 0, -1, 0x1.4051ecp+2f } } },
		{ "identity", CameraMatrix(), { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		expect_cm(r.inverse, r.m.inverse());
		// The row is const, so the in-place invert() works on a copy. It must give the same bits
		// as inverse().
		CameraMatrix m = r.m;
		m.invert();
		expect_cm(r.inverse, m);
		EXPECT_TRUE(cap.errors().empty());
	}

	// A general matrix: the product with its inverse is the identity.
	const Columns general = { { 4, 1, 0, 2 }, { -1, 3, 2, 0 }, { 0.5f, 0, 5, 1 }, { 1, 2, -3, 6 } };
	const CameraMatrix g = from_columns(general);
	const CameraMatrix product = g * g.inverse();
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++)
			EXPECT_NEAR(c == r ? 1.0f : 0.0f, product.matrix[c][r], 1e-6f) << "m[" << c << "][" << r << "]";
	}
}

// A failed inversion must leave the input bit for bit as it was, so partial elimination results
// may not leak into the matrix. The tolerance is held from both sides: the noisy row must be
// rejected, while the tiny determinant of the 10000 by 10000 box in the Invert test must be
// accepted.
TEST(CameraMatrix, InvertSingularReportsAndKeepsTheMatrix) {
	struct Row {
		const char *name;
		Columns m;
	};
	const Row rows[] = {
		{ "zero", { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
		{ "two equal columns", { { 1, 2, 3, 4 }, { 0, 1, 0, 1 }, { 1, 2, 3, 4 }, { 5, 0, 1, 2 } } },
		// Rank 3 (the third is twice the second minus the first); elimination
		// leaves only rounding noise in the last pivot.
		{ "dependent, noisy", { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 12 }, { 1, 3, 2, 7 } } },
		{ "projection of a flat box", { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 1 } } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		CameraMatrix m = from_columns(r.m);
		m.invert();
		expect_cm(r.m, m);
		EXPECT_EQ(std::vector<std::string>(1, "Condition ' singular ' is true."), cap.errors());
	}
}

TEST(CameraMatrix, ProductAndVectorForms) {
	const CameraMatrix p = perspective_60();
	expect_same_cm(p, p * CameraMatrix());
	expect_same_cm(p, CameraMatrix() * p);

	CameraMatrix s;
	s.make_scale(Vector3(2, 3, 4));
	CameraMatrix bias;
	bias.set_light_bias();
	const Columns expected = { { 1, 0, 0, 0 }, { 0, 1.5f, 0, 0 }, { 0, 0, 2, 0 }, { 1, 1.5f, 2, 1 } };
	// The right factor applies first: the bias offset 0.5 is then scaled to 1, 1.5 and 2. In the
	// other order it would stay 0.5.
	expect_cm(expected, s * bias);

	// The light bias maps -1..1 to 0..1.
	expect_vec(Vector3(0, 0, 0), bias.xform(Vector3(-1, -1, -1)));
	expect_vec(Vector3(1, 1, 1), bias.xform(Vector3(1, 1, 1)));
	expect_vec(Vector3(0.75f, 0.5f, 0.25f), bias.xform(Vector3(0.5f, 0, -0.5f)));

	// xform4 treats the plane as a plain four-vector (x, y, z, d) and does not divide by w. With d
	// = 2 the bias gives 1 · 0.5 + 2 · 0.5 = 1.5 per axis.
	const Plane out = s.xform4(Plane(1, 1, 1, 2));
	expect_vec(Vector3(2, 3, 4), out.normal);
	EXPECT_EQ(2.0f, out.d);
	const Plane biased = bias.xform4(Plane(1, 1, 1, 2));
	expect_vec(Vector3(1.5f, 1.5f, 1.5f), biased.normal);
	EXPECT_EQ(2.0f, biased.d);
}

TEST(CameraMatrix, FitFrustumAndTransforms) {
	CameraMatrix fit;
	// AABB takes position and size, so the box spans x -1..1, y 0..4 and z 2..6. Scale is 2 / size
	// and translation is -centre · scale, for y -2 · 0.5 = -1.
	fit.scale_translate_to_fit(AABB(Vector3(-1, 0, 2), Vector3(2, 4, 4)));
	const Columns fit_expected = { { 1, 0, 0, 0 }, { 0, 0.5f, 0, 0 }, { 0, 0, 0.5f, 0 }, { 0, -1, -2, 1 } };
	expect_cm(fit_expected, fit);
	expect_vec(Vector3(-1, -1, -1), fit.xform(Vector3(-1, 0, 2)));
	expect_vec(Vector3(1, 1, 1), fit.xform(Vector3(1, 4, 6)));

	CameraMatrix frustum;
	// Left -1 and right 3 make it off-centre, which fills m[2][0] with (3 - 1) / (3 + 1) = 0.5.
	// Depth 1 to 3 gives -4 / 2 = -2 and -2 · 3 / 2 = -3.
	frustum.set_frustum(-1, 3, -1, 1, 1, 3);
	const Columns frustum_expected = { { 0.5f, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0.5f, 0, -2, -1 }, { 0, 0, -3, 0 } };
	expect_cm(frustum_expected, frustum);
	// The near rectangle's corners land on the clip cube's near corners.
	expect_vec(Vector3(1, 1, -1), frustum.xform(Vector3(3, 1, -1)));
	expect_vec(Vector3(-1, -1, -1), frustum.xform(Vector3(-1, -1, -1)));

	const Transform t(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
	const CameraMatrix from_t(t);
	// Matrix3 takes its elements row by row while Columns lists columns, so the basis looks
	// transposed here.
	const Columns from_t_expected = { { 1, 4, 7, 0 }, { 2, 5, 8, 0 }, { 3, 6, 9, 0 }, { 10, 11, 12, 1 } };
	expect_cm(from_t_expected, from_t);
	EXPECT_TRUE(Transform(from_t) == t);
	expect_vec(t.xform(Vector3(1, -2, 3)), from_t.xform(Vector3(1, -2, 3)));
	// Row 3 is dropped.
	EXPECT_TRUE(Transform(perspective_60()) == Transform(Matrix3(0x1.279a74p+0f, 0, 0, 0, 0x1.bb67aep+0f, 0, 0, 0, -0x1.008334p+0f), Vector3(0, 0, -0x1.9a029p-3f)));
}

TEST(CameraMatrix, SetUpsAndText) {
	// A perspective start has -1 in m[2][3] and 0 in m[3][3], so set_identity has to write the
	// bottom row too. The later calls likewise replace the matrix: a bias multiplied onto the
	// scale would leave 1, 1.5, 2 on the diagonal.
	CameraMatrix cm = perspective_60();
	cm.set_identity();
	expect_cm(IDENTITY, cm);
	cm.make_scale(Vector3(2, 3, 4));
	const Columns scale = { { 2, 0, 0, 0 }, { 0, 3, 0, 0 }, { 0, 0, 4, 0 }, { 0, 0, 0, 1 } };
	expect_cm(scale, cm);
	cm.set_light_bias();
	const Columns bias = { { 0.5f, 0, 0, 0 }, { 0, 0.5f, 0, 0 }, { 0, 0, 0.5f, 0 }, { 0.5f, 0.5f, 0.5f, 1 } };
	expect_cm(bias, cm);

	EXPECT_EQ("\n1, 0, 0, 0\n0, 1, 0, 0\n0, 0, 1, 0\n0, 0, 0, 1", str(CameraMatrix()));
	// Each printed line is one column, which is why the translation comes last; the text starts
	// with a newline.
	EXPECT_EQ("\n0.5, 0, 0, 0\n0, 0.5, 0, 0\n0, 0, 0.5, 0\n0.5, 0.5, 0.5, 1", str(cm));
}
