/*************************************************************************/
/*  test_variant_call_matrix.cpp                                         */
/*************************************************************************/

// The built-in methods of Matrix32, Matrix3 and Transform, called by name
// through Variant::call: one table row per method at least (exact result
// type and value), the xform family's choice by argument type, argument
// conversion, the singular-basis reports, dispatch errors and method lists.

#include "core/math/math_2d.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/variant_call.h"

#include "support/test_env.h"
#include "variant_call_test_util.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

using namespace varlo_test;

typedef Variant V;
typedef Variant::CallError CE;

namespace {

Matrix32 m32(Vector2 p_x, Vector2 p_y, Vector2 p_origin) {
	Matrix32 m;
	m.elements[0] = p_x;
	m.elements[1] = p_y;
	m.elements[2] = p_origin;
	return m;
}

Matrix3 diag(real_t p_x, real_t p_y, real_t p_z) {
	return Matrix3(p_x, 0, 0, 0, p_y, 0, 0, 0, p_z);
}

const float kHalfPi = (float)(M_PI / 2);

// The shared table loop, comparing by value: the inverses and
// interpolations give -0 components where the rows write 0.
void run_matrix_rows(const std::vector<CallRow> &p_rows) {
	run_rows(p_rows, RowCheck{ same_variant });
}

// x axis (1, 2), y axis (3, 4), origin (5, 6).
const Matrix32 kM32 = m32(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6));
// A quarter turn: x axis (0, 1), y axis (-1, 0), origin (1, 2).
const Matrix32 kTurn32 = m32(Vector2(0, 1), Vector2(-1, 0), Vector2(1, 2));
// Rows (1, 2, 3), (4, 5, 6), (7, 8, 9).
const Matrix3 kM3(1, 2, 3, 4, 5, 6, 7, 8, 9);
// Rows (0, 0, 1), (0, 1, 0), (-1, 0, 0): a quarter turn about y.
const Matrix3 kTurn3(0, 0, 1, 0, 1, 0, -1, 0, 0);

} // namespace

// ---- Matrix32 ----------------------------------------------------------------

TEST(VariantCallMatrix32, EveryMethod) {
	run_matrix_rows({
			{ "inverse", kTurn32, {}, m32(Vector2(0, -1), Vector2(1, 0), Vector2(-2, 1)) },
			{ "affine_inverse", m32(Vector2(2, 0), Vector2(0, 4), Vector2(2, 4)), {}, m32(Vector2(0.5f, 0), Vector2(0, 0.25f), Vector2(-1, -1)) },
			{ "get_rotation", kTurn32, {}, -kHalfPi },
			{ "get_origin", kTurn32, {}, Vector2(1, 2) },
			{ "get_scale", m32(Vector2(3, 4), Vector2(0, 2), Vector2()), {}, Vector2(5, 2) },
			{ "orthonormalized", m32(Vector2(2, 0), Vector2(1, 3), Vector2(5, 6)), {}, m32(Vector2(1, 0), Vector2(0, 1), Vector2(5, 6)) },
			{ "rotated", kM32, { 0.5f }, kM32.rotated(0.5f) },
			{ "scaled", kM32, { Vector2(2, 3) }, m32(Vector2(2, 6), Vector2(6, 12), Vector2(10, 18)) },
			{ "translated", m32(Vector2(2, 0), Vector2(0, 3), Vector2(1, 1)), { Vector2(1, 1) }, m32(Vector2(2, 0), Vector2(0, 3), Vector2(3, 4)) },
			{ "xform", kM32, { Vector2(1, 1) }, Vector2(9, 12) },
			{ "xform", m32(Vector2(0, 1), Vector2(-1, 0), Vector2()), { Rect2(0, 0, 2, 1) }, Rect2(-1, 0, 1, 2) },
			{ "xform", Matrix32(), { Rect2(2, 1, -2, -1) }, Rect2(0, 0, 2, 1) }, // size never negative
			{ "xform_inv", kTurn32, { Vector2(1, 3) }, Vector2(1, 0) },
			{ "xform_inv", m32(Vector2(0, 1), Vector2(-1, 0), Vector2()), { Rect2(0, 0, 2, 1) }, Rect2(0, -2, 1, 2) },
			{ "xform_inv", Matrix32(), { Rect2(2, 1, -2, -1) }, Rect2(0, 0, 2, 1) },
			{ "basis_xform", kM32, { Vector2(1, 1) }, Vector2(4, 6) },
			{ "basis_xform_inv", kM32, { Vector2(1, 1) }, Vector2(3, 7) },
			// Halfway from the identity to a pure translation.
			{ "interpolate_with", Matrix32(), { m32(Vector2(1, 0), Vector2(0, 1), Vector2(4, 8)), 0.5f }, m32(Vector2(1, 0), Vector2(0, 1), Vector2(2, 4)) },
			{ "interpolate_with", kM32, { kTurn32, 0.25f }, kM32.interpolate_with(kTurn32, 0.25f) },
	});
}

// xform_inv of a Rect2 starts at the first corner (pos) and grows through
// (pos.x, end.y), end and (end.x, pos.y): each step rebuilds the end as
// pos + size, so the order shows in the last bit (the reverse order gives a
// width of 0x1.a2222p+0).
TEST(VariantCallMatrix32, XformInvRectCornerOrder) {
	const Matrix32 m = m32(Vector2(0.6f, -0.8f), Vector2(0.8f, 0.6f), Vector2(0.1f, 0.2f));
	run_matrix_rows({
			{ "xform_inv", m, { Rect2(0.1f, -1.0f / 7.0f, 0.5f, 5.0f / 3.0f) }, Rect2(-0x1.0f1dbep+0f, -0x1.a54d8ap-3f, 0x1.a22222p+0f, 0x1.666666p+0f) },
	});
}

// The xform family takes its argument unconverted and answers nil for a type
// it has no branch for.
TEST(VariantCallMatrix32, ArgumentTypes) {
	run_matrix_rows({
			{ "xform", kM32, { Vector3(1, 1, 1) }, V() },
			{ "xform", kM32, { 1 }, V() },
			{ "xform_inv", kM32, { Transform() }, V() },
			{ "basis_xform", kM32, { Rect2(0, 0, 1, 1) }, V() },
			{ "basis_xform_inv", kM32, { Rect2(0, 0, 1, 1) }, V() },
			// Declared arguments are converted.
			{ "scaled", kM32, { Vector3(2, 3, 4) }, m32(Vector2(2, 6), Vector2(6, 12), Vector2(10, 18)) },
			{ "scaled", kM32, { "2" }, m32(Vector2(), Vector2(), Vector2()) },
			{ "rotated", kM32, { "0.5" }, kM32.rotated(0.5f) },
			// A Transform argument converts to its x/y block; a Quat to the identity.
			{ "interpolate_with", Matrix32(), { Transform(Matrix3(), Vector3(4, 8, 9)), 0.5f }, m32(Vector2(1, 0), Vector2(0, 1), Vector2(2, 4)) },
			{ "interpolate_with", m32(Vector2(1, 0), Vector2(0, 1), Vector2(4, 8)), { Quat(), 0.5f }, m32(Vector2(1, 0), Vector2(0, 1), Vector2(2, 4)) },
	});
}

TEST(VariantCallMatrix32, SingularAffineInverseReportsAndReturnsUnchanged) {
	const Matrix32 singular = m32(Vector2(1, 2), Vector2(2, 4), Vector2(3, 3));
	V self = singular;
	CE err;
	OutputCapture cap;
	V r = call(self, "affine_inverse", {}, err);
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_PRED2(same_variant, V(singular), r);
	EXPECT_EQ((std::vector<std::string>{ "Condition ' det==0 ' is true." }), cap.errors());
}

// ---- Matrix3 -----------------------------------------------------------------

TEST(VariantCallMatrix3, EveryMethod) {
	run_matrix_rows({
			{ "inverse", diag(2, 4, 8), {}, diag(0.5f, 0.25f, 0.125f) },
			{ "inverse", kTurn3, {}, Matrix3(0, 0, -1, 0, 1, 0, 1, 0, 0) },
			{ "transposed", kM3, {}, Matrix3(1, 4, 7, 2, 5, 8, 3, 6, 9) },
			{ "orthonormalized", diag(2, 3, 4), {}, Matrix3() },
			{ "determinant", Matrix3(), {}, 1.0f },
			{ "determinant", Matrix3(1, 2, 3, 0, 1, 4, 5, 6, 0), {}, 1.0f },
			{ "determinant", Matrix3(1, 2, 3, 1, 2, 3, 4, 5, 7), {}, 0.0f }, // two equal rows
			{ "rotated", kM3, { Vector3(0, 0.6f, 0.8f), 0.5f }, kM3.rotated(Vector3(0, 0.6f, 0.8f), 0.5f) },
			{ "scaled", kM3, { Vector3(1, 10, 100) }, Matrix3(1, 20, 300, 4, 50, 600, 7, 80, 900) },
			{ "get_scale", Matrix3(3, 0, 0, 4, 0, 2, 0, 0, 0), {}, Vector3(5, 0, 2) },
			{ "get_euler", Matrix3(Vector3(0.25f, -0.5f, 0.75f)), {}, Matrix3(Vector3(0.25f, -0.5f, 0.75f)).get_euler() },
			{ "tdotx", kM3, { Vector3(1, 1, 1) }, 12.0f },
			{ "tdoty", kM3, { Vector3(1, 1, 1) }, 15.0f },
			{ "tdotz", kM3, { Vector3(1, 1, 1) }, 18.0f },
			{ "tdotx", Matrix3(), { Vector3(1, 2, 3) }, 1.0f },
			{ "tdotz", Matrix3(), { Vector3(1, 2, 3) }, 3.0f },
			{ "xform", kM3, { Vector3(1, 1, 1) }, Vector3(6, 15, 24) },
			// The transposed basis, not the inverse.
			{ "xform_inv", diag(2, 2, 2), { Vector3(2, 0, 0) }, Vector3(4, 0, 0) },
			{ "xform_inv", kM3, { Vector3(1, 1, 1) }, Vector3(12, 15, 18) },
			{ "get_orthogonal_index", Matrix3(), {}, 0 },
			{ "get_orthogonal_index", Matrix3(0, 0, 0.9f, 0, 1, 0, -0.8f, 0, 0), {}, 16 },
			{ "get_orthogonal_index", kM3, {}, 0 }, // no match
	});
}

TEST(VariantCallMatrix3, ArgumentsAreConverted) {
	run_matrix_rows({
			{ "xform", kM3, { Vector2(1, 1) }, Vector3(0, 0, 0) },
			{ "xform", kM3, { Plane(1, 1, 1, 1) }, Vector3(0, 0, 0) },
			{ "tdoty", kM3, { "7" }, 0.0f },
			{ "scaled", kM3, { Color(1, 1, 1) }, Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0) },
	});
}

TEST(VariantCallMatrix3, SingularInverseReportsAndReturnsUnchanged) {
	V self = kM3; // determinant 0
	CE err;
	OutputCapture cap;
	V r = call(self, "inverse", {}, err);
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_PRED2(same_variant, V(kM3), r);
	EXPECT_EQ((std::vector<std::string>{ "Condition ' det == 0 ' is true." }), cap.errors());
}

// ---- Transform ---------------------------------------------------------------

TEST(VariantCallTransform, EveryMethod) {
	const Transform sample(kM3, Vector3(10, 11, 12));
	const Transform turn(kTurn3, Vector3());
	run_matrix_rows({
			{ "inverse", Transform(kTurn3, Vector3(1, 2, 3)), {}, Transform(Matrix3(0, 0, -1, 0, 1, 0, 1, 0, 0), Vector3(3, -2, -1)) },
			{ "affine_inverse", Transform(diag(2, 4, 8), Vector3(2, 4, 8)), {}, Transform(diag(0.5f, 0.25f, 0.125f), Vector3(-1, -1, -1)) },
			{ "orthonormalized", Transform(diag(2, 3, 4), Vector3(1, 2, 3)), {}, Transform(Matrix3(), Vector3(1, 2, 3)) },
			{ "rotated", sample, { Vector3(0, 0.6f, 0.8f), 0.5f }, sample.rotated(Vector3(0, 0.6f, 0.8f), 0.5f) },
			{ "scaled", sample, { Vector3(1, 2, 3) }, Transform(Matrix3(1, 4, 9, 4, 10, 18, 7, 16, 27), Vector3(10, 22, 36)) },
			{ "translated", Transform(diag(2, 3, 4), Vector3(1, 1, 1)), { Vector3(1, 1, 1) }, Transform(diag(2, 3, 4), Vector3(3, 4, 5)) },
			// From (5, 0, 0) towards +x: z points back to -x, x axis = up × z.
			{ "looking_at", Transform(Matrix3(), Vector3(5, 0, 0)), { Vector3(6, 0, 0), Vector3(0, 1, 0) }, Transform(Matrix3(0, 0, -1, 0, 1, 0, 1, 0, 0), Vector3(5, 0, 0)) },
			{ "xform", sample, { Vector3(1, 1, 1) }, Vector3(16, 26, 36) },
			// The construction point is n·d with the unnormalised normal.
			{ "xform", Transform(), { Plane(Vector3(0, 2, 0), 1) }, Plane(Vector3(0, 1, 0), 2) },
			{ "xform", Transform(Matrix3(), Vector3(0, 0, 5)), { Plane(Vector3(0, 0, 1), 0) }, Plane(Vector3(0, 0, 1), 5) },
			{ "xform", turn, { AABB(Vector3(0, 0, 0), Vector3(1, 2, 3)) }, AABB(Vector3(0, 0, -1), Vector3(3, 2, 1)) },
			{ "xform", sample, { AABB(Vector3(1, 1, 1), Vector3()) }, AABB(Vector3(16, 26, 36), Vector3()) },
			{ "xform_inv", Transform(diag(2, 2, 2), Vector3()), { Vector3(2, 0, 0) }, Vector3(4, 0, 0) },
			{ "xform_inv", Transform(), { Plane(Vector3(0, 2, 0), 1) }, Plane(Vector3(0, 1, 0), 2) },
			{ "xform_inv", Transform(Matrix3(), Vector3(0, 0, 5)), { Plane(Vector3(0, 0, 1), 0) }, Plane(Vector3(0, 0, 1), -5) },
			{ "xform_inv", turn, { AABB(Vector3(0, 0, 0), Vector3(1, 2, 3)) }, AABB(Vector3(-3, 0, 0), Vector3(3, 2, 1)) },
	});
}

// A zero normal stays zero (no division by its length) and gives d 0.
TEST(VariantCallTransform, ZeroPlaneNormal) {
	const Transform t(kTurn3, Vector3(1, 2, 3));
	run_matrix_rows({
			{ "xform", t, { Plane(Vector3(), 4) }, Plane(Vector3(), 0) },
			{ "xform_inv", t, { Plane(Vector3(), 4) }, Plane(Vector3(), 0) },
	});
}

// xform_inv of an AABB starts at the far corner pos + size and grows through
// the other corners down to pos; starting at pos instead gives a y size of
// 0x1.1eb854p-2.
TEST(VariantCallTransform, XformInvBoxCornerOrder) {
	const Transform t(Matrix3(0.6f, -0.8f, 0, 0.8f, 0.6f, 0, 0, 0, 1), Vector3(0.1f, 0.2f, 0.3f));
	const AABB box(Vector3(0.1f, -1.0f / 7.0f, 1.0f / 3.0f), Vector3(0.1f, 1.0f / 3.0f, 1.0f / 7.0f));
	run_matrix_rows({
			{ "xform_inv", t, { box }, AABB(Vector3(-0x1.18de5cp-2f, -0x1.24924ap-2f, 0x1.11111p-5f), Vector3(0x1.4e81b6p-2f, 0x1.1eb852p-2f, 0x1.24924cp-3f)) },
	});
}

TEST(VariantCallTransform, ArgumentTypes) {
	const Transform t(kM3, Vector3(10, 11, 12));
	run_matrix_rows({
			{ "xform", t, { Vector2(1, 1) }, V() },
			{ "xform_inv", t, { Rect2() }, V() },
			{ "xform", t, { V() }, V() },
			{ "translated", t, { Vector2(1, 1) }, t }, // a Vector2 gives (0, 0, 0)
			{ "looking_at", Transform(Matrix3(), Vector3(5, 0, 0)), { Vector3(6, 0, 0), 3 }, Transform(Matrix3(0, 0, -1, 0, 0, 0, 0, 0, 0), Vector3(5, 0, 0)) },
	});
}

TEST(VariantCallTransform, SingularAffineInverseKeepsBasisAndMovesOrigin) {
	const Matrix3 flat(1, 2, 3, 2, 4, 6, 0, 0, 1);
	V self = Transform(flat, Vector3(1, 0, 0));
	CE err;
	OutputCapture cap;
	V r = call(self, "affine_inverse", {}, err);
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_PRED2(same_variant, V(Transform(flat, Vector3(-1, -2, 0))), r);
	EXPECT_EQ((std::vector<std::string>{ "Condition ' det == 0 ' is true." }), cap.errors());
}

// ---- Dispatch and listing ----------------------------------------------------

TEST(VariantCallMatrixTypes, CallErrors) {
	run_error_rows({
			{ Matrix32(), "get_origin", { 1, 2 }, CE::CALL_OK, 0, Vector2() }, // surplus ignored
			{ Matrix32(), "xform", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, V() },
			{ Matrix32(), "interpolate_with", { Matrix32() }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, V() }, // no defaults
			{ Matrix3(), "rotated", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, V() },
			{ Transform(), "looking_at", { Vector3() }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, V() },
			{ Matrix32(), "determinant", {}, CE::CALL_ERROR_INVALID_METHOD, 0, V() },
			{ Matrix3(), "translated", {}, CE::CALL_ERROR_INVALID_METHOD, 0, V() },
			{ Transform(), "get_origin", {}, CE::CALL_ERROR_INVALID_METHOD, 0, V() },
	});
}

TEST(VariantCallMatrixTypes, MethodLists) {
	EXPECT_EQ(14, method_count(Matrix32()));
	MethodInfo info = listed_method(Matrix32(), "interpolate_with");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::MATRIX32, Variant::REAL }), arg_types(info));
	EXPECT_EQ(0, info.default_arguments.size());

	info = listed_method(Matrix32(), "xform_inv");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::NIL }), arg_types(info));

	EXPECT_EQ(14, method_count(Matrix3()));
	info = listed_method(Matrix3(), "rotated");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::VECTOR3, Variant::REAL }), arg_types(info));
	EXPECT_EQ(0, info.default_arguments.size());

	EXPECT_EQ(9, method_count(Transform()));
	info = listed_method(Transform(), "looking_at");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::VECTOR3, Variant::VECTOR3 }), arg_types(info));
	EXPECT_EQ(0, info.default_arguments.size());
}
