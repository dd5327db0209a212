/*************************************************************************/
/*  test_variant_call_vector.cpp                                         */
/*************************************************************************/

// The built-in methods of Vector2, Rect2 and Vector3, called by name through
// Variant::call: one table row per method at least (exact result type and
// value), the arithmetic the handlers carry themselves checked bit for bit,
// argument conversion, the dispatch errors and the method lists.

#include "core/math/math_2d.h"
#include "core/math/vector3.h"
#include "core/object.h"
#include "core/variant_call.h"

#include "support/test_env.h"
#include "variant_call_test_util.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <vector>

using namespace varlo_test;

typedef Variant V;
typedef Variant::CallError CE;

namespace {

uint32_t bits(float p_value) {
	uint32_t b;
	memcpy(&b, &p_value, sizeof(b));
	return b;
}

const float kVectorHalfPi = (float)(M_PI / 2);

} // namespace

// ---- Vector2 -----------------------------------------------------------------

TEST(VariantCallVector2, EveryMethod) {
	run_rows({
			{ "normalized", Vector2(3, 4), {}, Vector2(0.6f, 0.8f) },
			{ "normalized", Vector2(0, 0), {}, Vector2(0, 0) },
			{ "length", Vector2(3, 4), {}, 5.0f },
			// The float root, not the double one.
			{ "length", Vector2(1, 1), {}, 0x1.6a09e6p+0f },
			{ "atan2", Vector2(1, 0), {}, kVectorHalfPi },
			{ "atan2", Vector2(0, 1), {}, 0.0f },
			{ "length_squared", Vector2(3, 4), {}, 25.0f },
			{ "distance_to", Vector2(1, 1), { Vector2(4, 5) }, 5.0f },
			{ "distance_squared_to", Vector2(1, 1), { Vector2(4, 5) }, 25.0f },
			{ "angle_to", Vector2(1, 0), { Vector2(0, 1) }, -kVectorHalfPi },
			{ "angle_to_point", Vector2(2, 1), { Vector2(1, 1) }, kVectorHalfPi },
			// t is not clamped.
			{ "linear_interpolate", Vector2(2, 3), { Vector2(4, 7), 2 }, Vector2(6, 11) },
			// x + (b.x - x)·t; x·(1 - t) + b.x·t would give -0x1.747ae4p+1.
			{ "linear_interpolate", Vector2(-3, -3), { Vector2(-2.9f, -3), 0.9f }, Vector2(-0x1.747ae2p+1f, -3) },
			// Arguments b, pre_a, post_b, t: y runs through 0, 1, 4, 9.
			{ "cubic_interpolate", Vector2(1, 1), { Vector2(2, 4), Vector2(0, 0), Vector2(3, 9), 0.25f }, Vector2(1.25f, 1.5625f) },
			{ "rotated", Vector2(3, 4), { 0.5f }, Vector2(3, 4).rotated(0.5f) },
			{ "tangent", Vector2(1, 2), {}, Vector2(2, -1) },
			{ "floor", Vector2(1.5f, -1.5f), {}, Vector2(1, -2) },
			{ "floorf", Vector2(1.5f, -1.5f), {}, Vector2(1, -2) },
			{ "snapped", Vector2(7.3f, -7.3f), { Vector2(2, 0.5f) }, Vector2(8, -7.5f) },
			{ "snapped", Vector2(1.25f, 3.7f), { Vector2(0, 1) }, Vector2(1.25f, 4) }, // zero step keeps x
			{ "get_aspect", Vector2(3, 4), {}, 0.75f },
			{ "dot", Vector2(1, 2), { Vector2(3, 4) }, 11.0f },
			{ "slide", Vector2(0, 1), { Vector2(1, -1) }, Vector2(1, 0) },
			{ "reflect", Vector2(0, 1), { Vector2(1, -1) }, Vector2(1, 1) },
	});
}

TEST(VariantCallVector2, RotationSense) {
	const struct {
		Vector2 self;
		Vector2 expected;
	} cases[] = {
		{ Vector2(1, 0), Vector2(0, -1) },
		{ Vector2(0, 1), Vector2(1, 0) },
	};
	for (const auto &c : cases) {
		V self = c.self;
		CE err;
		Vector2 got = call(self, "rotated", { kVectorHalfPi }, err);
		EXPECT_EQ(CE::CALL_OK, err.error);
		EXPECT_NEAR(c.expected.x, got.x, 1e-6);
		EXPECT_NEAR(c.expected.y, got.y, 1e-6);
	}
}

TEST(VariantCallVector2, ArgumentsAreConverted) {
	run_rows({
			{ "dot", Vector2(1, 1), { Vector3(1, 2, 3) }, 3.0f }, // x and y of a Vector3
			{ "dot", Vector2(1, 1), { 5 }, 0.0f }, // an int gives (0, 0)
			{ "distance_to", Vector2(3, 4), { V() }, 5.0f }, // nil gives (0, 0)
			{ "linear_interpolate", Vector2(0, 0), { Vector2(2, 4), "2.5" }, Vector2(5, 10) },
			{ "rotated", Vector2(3, 4), { true }, Vector2(3, 4).rotated(1.0f) },
	});
}

// ---- Rect2 -------------------------------------------------------------------

TEST(VariantCallRect2, EveryMethod) {
	run_rows({
			{ "get_area", Rect2(1, 1, 2, 3), {}, 6.0f },
			{ "intersects", Rect2(0, 0, 1, 1), { Rect2(0.5f, 0.5f, 1, 1) }, true },
			{ "intersects", Rect2(0, 0, 1, 1), { Rect2(1, 0, 1, 1) }, false }, // touching
			{ "encloses", Rect2(0, 0, 4, 4), { Rect2(0, 1, 2, 2) }, true },
			{ "encloses", Rect2(0, 0, 2, 2), { Rect2(0, 0, 2, 2) }, false }, // equal
			{ "has_no_area", Rect2(0, 0, 0, 1), {}, true },
			{ "has_no_area", Rect2(0, 0, 1, 1), {}, false },
			{ "clip", Rect2(0, 0, 4, 4), { Rect2(2, 1, 4, 1) }, Rect2(2, 1, 2, 1) },
			{ "clip", Rect2(0, 0, 1, 1), { Rect2(5, 5, 1, 1) }, Rect2(0, 0, 0, 0) },
			{ "merge", Rect2(0, 0, 1, 1), { Rect2(2, 3, 1, 1) }, Rect2(0, 0, 3, 4) },
			{ "has_point", Rect2(0, 0, 2, 2), { Vector2(0, 0) }, true },
			{ "has_point", Rect2(0, 0, 2, 2), { Vector2(2, 1) }, false }, // far edge
			{ "grow", Rect2(1, 1, 2, 2), { 0.5f }, Rect2(0.5f, 0.5f, 3, 3) },
			{ "expand", Rect2(0, 0, 1, 1), { Vector2(3, -2) }, Rect2(0, -2, 3, 3) },
	});
}

TEST(VariantCallRect2, ArgumentsAreConverted) {
	run_rows({
			{ "merge", Rect2(1, 1, 1, 1), { 7 }, Rect2(0, 0, 2, 2) }, // the zero rectangle
			{ "has_point", Rect2(0, 0, 2, 2), { Vector3(1, 1, 9) }, true },
			{ "grow", Rect2(1, 1, 2, 2), { "2.5" }, Rect2(-1.5f, -1.5f, 7, 7) },
	});
}

// ---- Vector3 -----------------------------------------------------------------

TEST(VariantCallVector3, EveryMethod) {
	run_rows({
			{ "min_axis", Vector3(1, 1, 1), {}, 2 }, // ties go to the later axis
			{ "min_axis", Vector3(0, 1, 2), {}, 0 },
			{ "max_axis", Vector3(1, 1, 1), {}, 0 }, // ties go to the earlier axis
			{ "max_axis", Vector3(0, 3, 2), {}, 1 },
			{ "length", Vector3(3, 0, 4), {}, 5.0f },
			{ "length_squared", Vector3(1, 2, 3), {}, 14.0f },
			{ "normalized", Vector3(3, 0, 4), {}, Vector3(0.6f, 0, 0.8f) },
			{ "normalized", Vector3(0, 0, 0), {}, Vector3(0, 0, 0) },
			{ "inverse", Vector3(0, 2, 4), {}, Vector3(INFINITY, 0.5f, 0.25f) },
			{ "inverse", Vector3(-0.0f, -8, 0.5f), {}, Vector3(-INFINITY, -0.125f, 2) },
			// Negative values round like positive ones: -1.6 goes to -2.
			{ "snapped", Vector3(1.4f, -1.6f, -0.5f), { 1 }, Vector3(1, -2, 0) },
			{ "snapped", Vector3(7, -7, 0.2f), { 5 }, Vector3(5, -5, 0) },
			{ "rotated", Vector3(1, 2, 3), { Vector3(0.6f, 0, 0.8f), 0.5f }, Vector3(1, 2, 3).rotated(Vector3(0.6f, 0, 0.8f), 0.5f) },
			{ "linear_interpolate", Vector3(1, 2, 3), { Vector3(2, 4, 6), -1 }, Vector3(0, 0, 0) },
			{ "linear_interpolate", Vector3(-3, -3, 0.1f), { Vector3(-2.9f, -3, 0.7f), 0.9f }, Vector3(-0x1.747ae2p+1f, -3, 0x1.47ae14p-1f) },
			// Arguments b, pre_a, post_b, t: z runs through 0, 1, 8, 27.
			{ "cubic_interpolate", Vector3(1, 1, 1), { Vector3(2, 4, 8), Vector3(0, 0, 0), Vector3(3, 9, 27), 0.25f }, Vector3(1.25f, 1.5625f, 2.046875f) },
			{ "dot", Vector3(1, 2, 3), { Vector3(4, -5, 6) }, 12.0f },
			{ "cross", Vector3(1, 0, 0), { Vector3(0, 1, 0) }, Vector3(0, 0, 1) },
			{ "cross", Vector3(0, 1, 0), { Vector3(1, 0, 0) }, Vector3(0, 0, -1) },
			{ "abs", Vector3(-1, 2, -3.5f), {}, Vector3(1, 2, 3.5f) },
			{ "distance_to", Vector3(1, 2, 3), { Vector3(4, 6, 3) }, 5.0f },
			{ "distance_squared_to", Vector3(1, 2, 3), { Vector3(4, 6, 3) }, 25.0f },
			{ "slide", Vector3(0, 1, 0), { Vector3(1, -1, 0) }, Vector3(1, 0, 0) },
			{ "reflect", Vector3(0, 1, 0), { Vector3(1, -1, 0) }, Vector3(1, 1, 0) },
	});
}

// The handlers' own float arithmetic, bit for bit; the expected values are
// the written formulas evaluated in float with their grouping, and each row
// would differ under the obvious other grouping where noted.
TEST(VariantCallVector3, ArithmeticIsBitExact) {
	const Vector3 a(0.1f, 0.2f, 0.3f);
	const Vector3 b(1.7f, -0.4f, 2.2f);
	run_rows({
			// (x·x + y·y) + z·z: x·x + (y·y + z·z) gives 1 + 2^-23.
			{ "length_squared", Vector3(1, 0x1p-12f, 0x1p-12f), {}, 1.0f },
			{ "length", Vector3(1, 0x1p-12f, 0x1p-12f), {}, 1.0f },
			{ "length", a, {}, 0x1.7f255p-2f },
			// Division by the length; multiplying by its reciprocal gives
			// 0x1.11aceep-2 and 0x1.11aceep-1.
			{ "normalized", a, {}, Vector3(0x1.11acecp-2f, 0x1.11acecp-1f, 0x1.9a8364p-1f) },
			// Squares underflow to 0: no epsilon, the zero vector.
			{ "normalized", Vector3(1e-30f, -1e-30f, 1e-30f), {}, Vector3(0, 0, 0) },
			{ "inverse", a, {}, Vector3(0x1.4p+3f, 0x1.4p+2f, 0x1.aaaaaap+1f) },
			// (x·b.x + y·b.y) + z·b.z: 1e8 - 1e8 + 1; the other grouping gives 0.
			{ "dot", Vector3(1e8f, -1e8f, 1), { Vector3(1, 1, 1) }, 1.0f },
			{ "dot", a, { b }, 0x1.8p-1f },
			{ "cross", a, { b }, Vector3(0x1.1eb854p-1f, 0x1.28f5c4p-2f, -0x1.851eb8p-2f) },
			{ "distance_squared_to", a, { b }, 0x1.a1eb88p+2f },
			{ "distance_to", a, { b }, 0x1.4716e8p+1f },
			// Normal (0.6, 0.8, 0.1) used as given, not normalised.
			{ "slide", Vector3(0.6f, 0.8f, 0.1f), { Vector3(1.3f, -0.7f, 2.9f) }, Vector3(0x1.fced8ep-1f, -0x1.1ba5e4p+0f, 0x1.6cac08p+1f) },
			{ "reflect", Vector3(0.6f, 0.8f, 0.1f), { Vector3(1.3f, -0.7f, 2.9f) }, Vector3(0x1.604184p-1f, -0x1.841894p+0f, 0x1.6624dep+1f) },
	});
}

TEST(VariantCallVector3, SignsOfZeroAndNaN) {
	V self = Vector3(-0.0f, -2, NAN);
	CE err;
	Vector3 r = call(self, "abs", {}, err);
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_EQ(0u, bits(r.x)); // +0, not -0
	EXPECT_EQ(2.0f, r.y);
	EXPECT_TRUE(isnan(r.z));

	V minus_zero = Vector3(-0.0f, 1, 1);
	Vector3 inv = call(minus_zero, "inverse", {}, err);
	EXPECT_EQ(-INFINITY, inv.x);

	// A NaN length divides: every component becomes NaN.
	V with_nan = Vector3(NAN, 1, 1);
	Vector3 n = call(with_nan, "normalized", {}, err);
	EXPECT_TRUE(isnan(n.x) && isnan(n.y) && isnan(n.z));
}

TEST(VariantCallVector3, RotationSense) {
	V self = Vector3(1, 0, 0);
	CE err;
	Vector3 r = call(self, "rotated", { Vector3(0, 0, 1), kVectorHalfPi }, err);
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_NEAR(0, r.x, 1e-6);
	EXPECT_NEAR(-1, r.y, 1e-6);
	EXPECT_EQ(0, r.z);
}

TEST(VariantCallVector3, ArgumentsAreConverted) {
	run_rows({
			{ "cross", Vector3(1, 0, 0), { Vector2(0, 1) }, Vector3(0, 0, 0) }, // a Vector2 is not a Vector3
			{ "snapped", Vector3(1.4f, 2.6f, 0), { "0.5" }, Vector3(1.5f, 2.5f, 0) },
			{ "linear_interpolate", Vector3(0, 0, 0), { Vector3(2, 4, 6), V() }, Vector3(0, 0, 0) },
	});
}

// ---- Dispatch and listing ----------------------------------------------------

TEST(VariantCallVectorTypes, CallErrors) {
	run_error_rows({
			{ Vector2(3, 4), "length", { 1 }, CE::CALL_OK, 0, 5.0f }, // surplus ignored
			{ Vector2(3, 4), "distance_to", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, V() },
			{ Vector2(3, 4), "cubic_interpolate", { Vector2(), Vector2(), Vector2() }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 4, V() },
			{ Rect2(), "expand", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, V() },
			{ Vector3(), "rotated", { Vector3(0, 0, 1) }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, V() }, // no defaults
			{ Vector2(3, 4), "cross", {}, CE::CALL_ERROR_INVALID_METHOD, 0, V() },
			{ Vector3(), "tangent", {}, CE::CALL_ERROR_INVALID_METHOD, 0, V() },
			{ Rect2(), "length", {}, CE::CALL_ERROR_INVALID_METHOD, 0, V() },
	});
}

TEST(VariantCallVectorTypes, MethodLists) {
	EXPECT_EQ(19, method_count(Vector2()));
	MethodInfo info = listed_method(Vector2(), "cubic_interpolate");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::VECTOR2, Variant::VECTOR2, Variant::VECTOR2, Variant::REAL }), arg_types(info));
	EXPECT_TRUE(args_unnamed(info));
	EXPECT_EQ(0, info.default_arguments.size());
	EXPECT_EQ(Variant::NIL, info.return_val.type);

	EXPECT_EQ(9, method_count(Rect2()));
	info = listed_method(Rect2(), "has_point");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::VECTOR2 }), arg_types(info));
	EXPECT_TRUE(args_unnamed(info));
	EXPECT_EQ(0, info.default_arguments.size());

	EXPECT_EQ(17, method_count(Vector3()));
	info = listed_method(Vector3(), "snapped");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::REAL }), arg_types(info));
	EXPECT_TRUE(args_unnamed(info));
	EXPECT_EQ(0, info.default_arguments.size());

	info = listed_method(Vector3(), "rotated");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::VECTOR3, Variant::REAL }), arg_types(info));
	EXPECT_TRUE(args_unnamed(info));
}

TEST(VariantCallVectorTypes, HasMethod) {
	EXPECT_TRUE(V(Vector2()).has_method("floorf"));
	EXPECT_TRUE(V(Rect2()).has_method("clip"));
	EXPECT_TRUE(V(Vector3()).has_method("abs"));
	EXPECT_FALSE(V(Vector3()).has_method("floorf"));
}
