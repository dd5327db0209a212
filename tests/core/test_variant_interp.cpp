/*************************************************************************/
/*  test_variant_interp.cpp                                              */
/*************************************************************************/

// Variant::interpolate: exact blends per type (INT and REAL mix a double and
// a float term, so rows are checked to the bit), the typewriter blend of
// texts, and the types and pairs that give the first value unchanged.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/math_funcs.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/os/input_event.h"
#include "core/variant.h"

#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string>
#include <vector>

using namespace varlo_test;

namespace {

struct InterpRow {
	Variant a, b;
	float c;
	Variant expected;
};

void check_interp(const std::vector<InterpRow> &p_rows) {
	for (size_t i = 0; i < p_rows.size(); i++) {
		const InterpRow &row = p_rows[i];
		SCOPED_TRACE("row " + std::to_string(i) + ": " + Variant::get_type_name(row.a.get_type()).utf8().get_data() +
				" c=" + std::to_string(row.c));
		Variant dst = Plane(9, 9, 9, 9); // every case writes r_dst
		Variant::interpolate(row.a, row.b, row.c, dst);
		EXPECT_TRUE(same_variant(dst, row.expected)) << "got " << String(dst).utf8().get_data();
	}
}

} // namespace

TEST(VariantInterp, NumbersBlendToTheBit) {
	const float third = 1.0f / 3;
	check_interp({
			{ 0, 10, 0.25f, 3 }, // 2.5 + 0.5 truncated
			{ 0, -10, 0.25f, -2 }, // -2.5 + 0.5 = -2.0
			{ 0, 10, 0.24f, 2 },
			{ 7, 100, third, 38 }, // 38.5000025
			{ 10, 20, 1.0f, 20 },
			{ 0, 10, 1e10f, 2147483647 }, // far extrapolation saturates
			{ 0, 10, -1e10f, -2147483647 - 1 },
			{ 0, 10, NAN, 0 },
			{ 0.1, 0.1, 0.5f, double(0.1f) }, // exact only to single precision
			{ 0.0, 1.0, 0.25f, 0.25 },
			{ 2.0, 0.1, third, 0x1.5ddddd9p+0 }, // (1 - c) * 2 in doubles + c * 0.1f in floats
			{ 1, 2.0, 0.5f, 1 }, // different types: the first value
			{ 2.0, 1, 0.5f, 2.0 },
	});
}

TEST(VariantInterp, TextsBlendLikeATypewriter) {
	check_interp({
			{ "", "hello", 0.5f, "he" }, // n = 2, split = 1: both from the second text
			{ "abcd", "wxyz", 0.0f, "abyz" }, // first half from a, second from b
			{ "abcd", "xy", 0.0f, "abcd" }, // b too short: a fills in
			{ "ab", "wxyz", 0.5f, "axy" }, // n = 2 + 1
			{ "ab", "wxyz", 1.0f, "abyz" },
			{ "ab", "abcd", 2.0f, "abcd  " }, // beyond both texts: spaces
			{ "abc", "de", 10.0f, "" }, // negative length
			{ "", "", 0.5f, "" },
	});
}

// A length far beyond any block (c = 1e30) is refused by the allocator and
// reported; the result is the empty text, not a crash or an endless fill.
TEST(VariantInterp, FarExtrapolatedTextIsReportedAndEmpty) {
	OutputCapture cap;
	Variant dst;
	Variant::interpolate("ab", "abcd", 1e30f, dst);
	EXPECT_TRUE(same_variant(dst, ""));
	EXPECT_EQ(cap.errors().size(), 1u);
}

TEST(VariantInterp, MathTypesBlendComponentWise) {
	check_interp({
			{ Vector2(0, 0), Vector2(10, -4), 0.25f, Vector2(2.5, -1) },
			{ Vector2(1, 1), Vector2(3, 3), 2.0f, Vector2(5, 5) }, // not clamped
			{ Rect2(0, 0, 2, 2), Rect2(4, 4, 6, 6), 0.5f, Rect2(2, 2, 4, 4) },
			{ Vector3(1, 2, 3), Vector3(3, 6, -1), 0.5f, Vector3(2, 4, 1) },
			{ AABB(Vector3(0, 0, 0), Vector3(2, 2, 2)), AABB(Vector3(2, 4, 6), Vector3(4, 4, 4)), 0.5f,
					AABB(Vector3(1, 2, 3), Vector3(3, 3, 3)) },
			{ Color(0, 0, 0, 1), Color(1, 0.5, 0, 0), 0.5f, Color(0.5, 0.25, 0, 0.5) },
			{ Plane(1, 2, 3, 4), Plane(5, 6, 7, 8), 0.5f, Plane(1, 2, 3, 4) }, // planes do not blend
			{ Variant(), Variant(), 0.5f, Variant() },
			{ true, false, 0.9f, true },
	});
}

TEST(VariantInterp, RotationsBlendThroughTheirOwnTypes) {
	Matrix32 turned;
	turned.set_rotation_and_scale(Math_PI / 2, Size2(1, 1));
	turned.elements[2] = Vector2(10, 0);
	const Quat qa(0, 0, 0, 1), qb(0, 0, 1, 0);
	const Matrix3 ma, mb(Vector3(0, 0, 1), Math_PI / 2);
	const Transform ta, tb(mb, Vector3(4, 0, 0));
	check_interp({
			{ Matrix32(), turned, 0.5f, Matrix32().interpolate_with(turned, 0.5f) },
			{ qa, qb, 0.25f, qa.slerp(qb, 0.25f) },
			{ ma, mb, 0.5f, Transform(ma, Vector3()).interpolate_with(Transform(mb, Vector3()), 0.5f).basis },
			{ ta, tb, 0.5f, ta.interpolate_with(tb, 0.5f) },
	});

	// Halfway is the rotation by an eighth turn with unit axes: the angle
	// blends, not the matrix elements (which would shrink the axes).
	Variant halfway;
	Variant::interpolate(Matrix32(), turned, 0.5f, halfway);
	const Matrix32 h = halfway;
	Matrix32 eighth;
	eighth.set_rotation_and_scale(Math_PI / 4, Size2(1, 1));
	for (int i = 0; i < 2; i++) {
		EXPECT_NEAR(h.elements[i].x, eighth.elements[i].x, 1e-6);
		EXPECT_NEAR(h.elements[i].y, eighth.elements[i].y, 1e-6);
	}
	EXPECT_TRUE(h.elements[2] == Vector2(5, 0));
}

TEST(VariantInterp, ArraysOfVectorsBlendOnlyAtOneNonZeroSize) {
	const Variant v2a = dvec<Vector2>({ Vector2(0, 0), Vector2(2, 2) });
	const Variant v2b = dvec<Vector2>({ Vector2(4, 8), Vector2(4, 4) });
	const Variant three = dvec<Vector2>({ Vector2(1, 1), Vector2(2, 2), Vector2(3, 3) });
	const Variant four = dvec<Vector2>({ Vector2(), Vector2(), Vector2(), Vector2() });
	check_interp({
			{ v2a, v2b, 0.25f, dvec<Vector2>({ Vector2(1, 2), Vector2(2.5, 2.5) }) },
			{ three, four, 0.5f, three },
			{ dvec<Vector2>({}), dvec<Vector2>({}), 0.5f, dvec<Vector2>({}) },
			{ dvec<Vector3>({ Vector3(0, 0, 0) }), dvec<Vector3>({ Vector3(2, 4, 6) }), 0.5f, dvec<Vector3>({ Vector3(1, 2, 3) }) },
			{ dvec<Color>({ Color(0, 0, 0) }), dvec<Color>({ Color(1, 1, 1) }), 0.5f, dvec<Color>({ Color(0, 0, 0) }) },
			{ dvec<int>({ 0 }), dvec<int>({ 10 }), 0.5f, dvec<int>({ 0 }) },
			{ dvec<float>({ 0 }), dvec<float>({ 10 }), 0.5f, dvec<float>({ 0 }) },
			{ dvec<String>({ "a" }), dvec<String>({ "b" }), 0.5f, dvec<String>({ "a" }) },
			{ arr({ 0 }), arr({ 10 }), 0.5f, arr({ 0 }) },
	});
}

TEST(VariantInterp, TypesWithoutABlendGiveTheFirstValue) {
	Dictionary first(true), second(true);
	first[1] = 2;
	const std::vector<Variant> samples = sample_values();
	check_interp({
			{ first, second, 0.5f, first }, // the copy shares the first body
			{ samples[Variant::IMAGE], Image(), 0.5f, samples[Variant::IMAGE] },
			{ NodePath("a"), NodePath("b"), 0.5f, NodePath("a") },
			{ sample_rid(), RID(), 0.5f, sample_rid() },
			{ (const Object *)nullptr, (const Object *)nullptr, 0.5f, (const Object *)nullptr },
			{ sample_input_event(), InputEvent(), 0.5f, sample_input_event() },
			{ dvec<uint8_t>({ 1 }), dvec<uint8_t>({ 2 }), 0.5f, dvec<uint8_t>({ 1 }) },
			{ Vector2(1, 1), Vector3(3, 3, 3), 0.5f, Vector2(1, 1) },
	});
}
