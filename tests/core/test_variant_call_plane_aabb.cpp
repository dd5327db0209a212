/*************************************************************************/
/*  test_variant_call_plane_aabb.cpp                                     */
/*************************************************************************/
#include "core/math/aabb.h"
#include "core/object.h"
#include "core/variant.h"
#include "support/test_env.h"
#include "variant_call_test_util.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

using namespace varlo_test;

namespace {

const Plane UP2(0, 1, 0, 2); // y = 2, normal up
const Variant NIL_V;
const float NAN_F = NAN;

} // namespace

// ---- Plane -------------------------------------------------------------------
// No method of these types changes the value it is called on. Rows compare
// bit for bit, so the boxes with NaN sizes compare equal to themselves.

TEST(VariantCallPlane, EveryMethod) {
	const Plane px(1, 0, 0, 1), py(0, 1, 0, 2), pz(0, 0, 1, 3);
	run_rows({
			{ "normalized", Plane(0, 2, 0, 4), {}, Plane(0, 1, 0, 2) },
			{ "normalized", Plane(0, 0, 0, 5), {}, Plane(0, 0, 0, 0) }, // zero normal: zero plane
			{ "center", UP2, {}, Vector3(0, 2, 0) },
			{ "center", Plane(1, 2, 3, -2), {}, Vector3(-2, -4, -6) },
			{ "get_any_point", UP2, {}, Vector3(0, 2, 0) },
			{ "is_point_over", UP2, { Vector3(0, 2, 0) }, false }, // on the plane: not over
			{ "is_point_over", UP2, { Vector3(7, 2.5f, -7) }, true },
			{ "distance_to", UP2, { Vector3(0, 5, 0) }, 3.0 },
			{ "distance_to", UP2, { Vector3(4, 1.5f, 4) }, -0.5 },
			{ "has_point", UP2, { Vector3(0, 2.000001f, 0) }, true }, // default epsilon
			{ "has_point", UP2, { Vector3(0, 2.000001f, 0), 0.0 }, false },
			{ "has_point", UP2, { Vector3(0, 2, 0), 0.0 }, true }, // |e| <= epsilon
			{ "has_point", UP2, { Vector3(0, 1.75f, 0), 0.25 }, true },
			{ "has_point", UP2, { Vector3(0, 2, 0), NAN_F }, false },
			{ "project", UP2, { Vector3(1, 5, 1) }, Vector3(1, 2, 1) },
			{ "intersect_3", px, { py, pz }, Vector3(1, 2, 3) },
			{ "intersect_3", px, { Plane(1, 0, 0, 4), pz }, NIL_V }, // two parallel planes
			{ "intersects_ray", UP2, { Vector3(0, 5, 0), Vector3(0, -1, 0) }, Vector3(0, 2, 0) },
			{ "intersects_ray", UP2, { Vector3(0, 5, 0), Vector3(0, 1, 0) }, NIL_V }, // plane behind
			{ "intersects_ray", UP2, { Vector3(0, 5, 0), Vector3(1, 0, 0) }, NIL_V }, // parallel
			{ "intersects_segment", UP2, { Vector3(3, 6, 0), Vector3(3, -2, 0) }, Vector3(3, 2, 0) },
			{ "intersects_segment", UP2, { Vector3(0, 5, 0), Vector3(0, 3, 0) }, NIL_V }, // ends short
			{ "intersects_segment", UP2, { Vector3(0, 5, 0), Vector3(9, 5, 0) }, NIL_V }, // parallel
	});
}

TEST(VariantCallPlane, ArgumentsAreConverted) {
	run_rows({
			// An int where a Vector3 is declared arrives as (0, 0, 0).
			{ "distance_to", UP2, { 5 }, -2.0 },
			{ "project", UP2, { "text" }, Vector3(0, 2, 0) },
			// A String epsilon is read as its number.
			{ "has_point", UP2, { Vector3(0, 2.25f, 0), "0.5" }, true },
			// A Plane argument given an int arrives as the zero plane: no single point.
			{ "intersect_3", Plane(1, 0, 0, 1), { 1, Plane(0, 0, 1, 3) }, NIL_V },
			// Surplus arguments are ignored.
			{ "center", UP2, { 1, 2, 3 }, Vector3(0, 2, 0) },
	});
}

TEST(VariantCallPlane, HasPointNeedsItsPoint) {
	// One missing argument is covered by the default epsilon, two are not.
	Variant self = UP2;
	Variant::CallError err;
	Variant ret = call(self, "has_point", {}, err);
	EXPECT_EQ(Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, err.error);
	EXPECT_EQ(2, err.argument);
	EXPECT_EQ(Variant::NIL, ret.get_type());
}

TEST(VariantCallPlane, MethodList) {
	EXPECT_EQ(10, method_count(UP2));

	const MethodInfo has_point = listed_method(UP2, "has_point");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::VECTOR3, Variant::REAL }), arg_types(has_point));
	ASSERT_EQ(1, has_point.default_arguments.size());
	EXPECT_PRED2(same_variant, Variant(0.00001), has_point.default_arguments[0]);
	EXPECT_EQ(Variant::NIL, has_point.return_val.type);

	const MethodInfo intersect_3 = listed_method(UP2, "intersect_3");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::PLANE, Variant::PLANE }), arg_types(intersect_3));
	EXPECT_EQ(0, intersect_3.default_arguments.size());
	EXPECT_TRUE(args_unnamed(intersect_3)); // types only, no names
}

// ---- AABB --------------------------------------------------------------------

namespace {

AABB box(real_t px, real_t py, real_t pz, real_t sx, real_t sy, real_t sz) {
	return AABB(Vector3(px, py, pz), Vector3(sx, sy, sz));
}

const AABB UNIT = box(0, 0, 0, 1, 1, 1);
const AABB TWO = box(0, 0, 0, 2, 2, 2);
const AABB B123 = box(0, 0, 0, 1, 2, 3);

} // namespace

TEST(VariantCallAABB, EveryMethod) {
	run_rows({
			{ "get_area", B123, {}, 6.0 },
			{ "get_area", box(1, 1, 1, 0.5f, 4, -1), {}, -2.0 },
			{ "has_no_area", box(0, 0, 0, 1, 0.000005f, 1), {}, true },
			{ "has_no_area", box(0, 0, 0, 0, 0, 0), {}, true },
			{ "has_no_area", B123, {}, false },
			{ "has_no_area", box(0, 0, 0, NAN_F, 1, 1), {}, false }, // NaN counts as large
			{ "has_no_surface", box(0, 0, 0, 1, 0.000005f, 1), {}, false },
			{ "has_no_surface", box(0, 0, 0, 0, 0, 0), {}, true },
			{ "has_no_surface", box(0, 0, 0, 0.00001f, -1, 0), {}, true },
			{ "has_no_surface", box(0, 0, 0, 0, 0, NAN_F), {}, false },
			{ "intersects", UNIT, { box(1, 0, 0, 1, 1, 1) }, false }, // shared face
			{ "intersects", UNIT, { box(0.5f, 0.5f, 0.5f, 1, 1, 1) }, true },
			{ "intersects", UNIT, { box(0.5f, 0.5f, -1, 1, 1, 1) }, false }, // touches in z
			{ "encloses", TWO, { TWO }, false }, // far faces must be strictly inside
			{ "encloses", TWO, { UNIT }, true }, // a touching near face is allowed
			{ "encloses", TWO, { box(1, 1, 1, 1, 1, 1) }, false },
			{ "merge", UNIT, { box(2, 2, 2, 1, 1, 1) }, box(0, 0, 0, 3, 3, 3) },
			{ "intersection", TWO, { box(1, 1, 1, 2, 2, 2) }, box(1, 1, 1, 1, 1, 1) },
			{ "intersection", UNIT, { box(3, 0, 0, 1, 1, 1) }, AABB() },
			{ "intersects_plane", TWO, { Plane(0, 1, 0, 1) }, true },
			{ "intersects_plane", TWO, { Plane(0, 1, 0, 5) }, false },
			{ "intersects_plane", TWO, { Plane(0, 1, 0, 2) }, false }, // corners on it are not over
			{ "intersects_segment", TWO, { Vector3(-1, 1, 1), Vector3(3, 1, 1) }, true },
			{ "intersects_segment", TWO, { Vector3(-1, 5, 1), Vector3(3, 5, 1) }, false },
			{ "intersects_segment", TWO, { Vector3(-3, 1, 1), Vector3(-1, 1, 1) }, false }, // stops short
			{ "has_point", TWO, { Vector3(2, 2, 2) }, true }, // far faces are inside
			{ "has_point", TWO, { Vector3(0, 0, 0) }, true },
			{ "has_point", TWO, { Vector3(2, 2, 2.001f) }, false },
			{ "has_point", TWO, { Vector3(-0.001f, 1, 1) }, false },
			// The corner furthest along the direction; zero picks the low side.
			{ "get_support", TWO, { Vector3(1, 1, 1) }, Vector3(2, 2, 2) },
			{ "get_support", TWO, { Vector3(-1, 0, 0) }, Vector3(0, 0, 0) },
			{ "get_support", box(1, 2, 3, 4, 6, 8), { Vector3(1, -1, 0.5f) }, Vector3(5, 2, 11) },
			{ "get_longest_axis", box(0, 0, 0, 2, 2, 1), {}, Vector3(1, 0, 0) }, // tie: earlier axis
			{ "get_longest_axis", B123, {}, Vector3(0, 0, 1) },
			{ "get_longest_axis_index", box(0, 0, 0, 2, 2, 1), {}, 0 },
			{ "get_longest_axis_index", box(0, 0, 0, 1, 5, 3), {}, 1 },
			{ "get_longest_axis_size", B123, {}, 3.0 },
			{ "get_longest_axis_size", box(0, 0, 0, 1, NAN_F, 0.5f), {}, 1.0 }, // NaN never taken
			{ "get_shortest_axis", box(0, 0, 0, 2, 1, 1), {}, Vector3(0, 1, 0) },
			{ "get_shortest_axis", box(0, 0, 0, 3, 2, 1), {}, Vector3(0, 0, 1) },
			{ "get_shortest_axis_index", box(0, 0, 0, 2, 1, 1), {}, 1 },
			{ "get_shortest_axis_index", box(0, 0, 0, 1, 1, 1), {}, 0 },
			{ "get_shortest_axis_size", B123, {}, 1.0 },
			{ "get_shortest_axis_size", box(0, 0, 0, 4, NAN_F, 2), {}, 2.0 },
			{ "expand", UNIT, { Vector3(3, -1, 0.5f) }, box(0, -1, 0, 3, 2, 1) },
			{ "grow", B123, { 0.5 }, box(-0.5f, -0.5f, -0.5f, 2, 3, 4) },
			{ "get_endpoint", B123, { 5 }, Vector3(1, 0, 3) },
	});
}

TEST(VariantCallAABB, EndpointOfEveryCorner) {
	// Bit 2 of the index picks the far x, bit 1 the far y, bit 0 the far z.
	const AABB b = box(1, 2, 3, 10, 20, 30);
	for (int idx = 0; idx < 8; idx++) {
		SCOPED_TRACE(idx);
		Vector3 expected(idx & 4 ? 11 : 1, idx & 2 ? 22 : 2, idx & 1 ? 33 : 3);
		Variant self = b;
		Variant::CallError err;
		Variant ret = call(self, "get_endpoint", { idx }, err);
		EXPECT_EQ(Variant::CallError::CALL_OK, err.error);
		EXPECT_PRED2(same_variant, Variant(expected), ret);
	}
}

TEST(VariantCallAABB, EndpointOutOfRangeReportsAndGivesOrigin) {
	const Variant bad[] = { 8, -1, 1000, "x" /* int 0: a valid corner */ };
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		Variant self = B123;
		Variant::CallError err;
		OutputCapture cap;
		Variant ret = call(self, "get_endpoint", { bad[i] }, err);
		EXPECT_EQ(Variant::CallError::CALL_OK, err.error); // the call itself succeeds
		EXPECT_PRED2(same_variant, Variant(Vector3(0, 0, 0)), ret);
		EXPECT_EQ(std::vector<std::string>{ "Method/Function Failed, returning: Vector3()" }, cap.errors());
		EXPECT_NE(std::string::npos, cap.text().find("ERROR: get_endpoint: ")); // reported under its name
	}
	// A String that reads as no number converts to corner 0, silently.
	Variant self = box(1, 2, 3, 1, 1, 1);
	Variant::CallError err;
	OutputCapture cap;
	Variant ret = call(self, "get_endpoint", { bad[3] }, err);
	EXPECT_PRED2(same_variant, Variant(Vector3(1, 2, 3)), ret);
	EXPECT_EQ("", cap.text());
}

TEST(VariantCallAABB, ArgumentsAreConverted) {
	run_rows({
			// An int where an AABB is declared arrives as the zero box.
			{ "merge", box(1, 1, 1, 1, 1, 1), { 7 }, box(0, 0, 0, 2, 2, 2) },
			{ "encloses", TWO, { 7 }, true },
			// A float where an int is declared is truncated toward zero.
			{ "get_endpoint", B123, { 6.9 }, Vector3(1, 2, 0) },
			// A bool where a float is declared reads as 1.
			{ "grow", UNIT, { true }, box(-1, -1, -1, 3, 3, 3) },
			// A Vector3 where a Plane is declared gives the zero plane: no corner is over it.
			{ "intersects_plane", UNIT, { Vector3(0, 1, 0) }, false },
	});
}

TEST(VariantCallAABB, MethodList) {
	EXPECT_EQ(20, method_count(B123));

	const MethodInfo seg = listed_method(B123, "intersects_segment");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::VECTOR3, Variant::VECTOR3 }), arg_types(seg));
	EXPECT_EQ(0, seg.default_arguments.size());

	const MethodInfo endpoint = listed_method(B123, "get_endpoint");
	EXPECT_EQ((std::vector<Variant::Type>{ Variant::INT }), arg_types(endpoint));

	const MethodInfo area = listed_method(B123, "get_area");
	EXPECT_EQ(0, area.arguments.size());
	EXPECT_EQ(Variant::NIL, area.return_val.type);
}
