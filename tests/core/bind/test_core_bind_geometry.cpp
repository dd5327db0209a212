/*************************************************************************/
/*  test_core_bind_geometry.cpp                                          */
/*************************************************************************/
#include "core/bind/core_bind.h"
#include "core/math/geometry.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

namespace {

// Every check goes through the script binding, so names, defaults and
// conversions are checked with the behaviour.
Object *geometry() {
	// Returned as a plain Object so that tests use call() by name and cannot reach the C++ methods
	// directly.
	return _Geometry::get_singleton();
}

TEST(CoreBindGeometry, Uv84NormalBitSortsDirectionsIntoCells) {
	struct Case {
		Vector3 v;
		int bit;
	};
	// Half the square root of 2, so that (0, d, -d) has unit length and lies 45 degrees between
	// two axes.
	const float d = 0.70710678f;
	// Each band has eight sectors of 45 degrees, counted from -Z through -X, +Z and +X. The middle
	// band starts at 8, so +Z in sector 4 gives 12 and +X in sector 6 gives 14. The lower band
	// starts at 16, so its sector 4 gives 20. The poles have cells 24 and 25 to themselves.
	const Case cases[] = {
		{ Vector3(0, 1, 0), 24 },
		{ Vector3(0, -1, 0), 25 },
		{ Vector3(0, 0, -1), 8 },
		{ Vector3(0, 0, 1), 12 },
		{ Vector3(1, 0, 0), 14 },
		{ Vector3(-1, 0, 0), 10 },
		{ Vector3(0, d, -d), 0 }, // upper band, sector 0
		{ Vector3(0, -d, d), 20 }, // lower band, sector 4
		{ Vector3(0, 0.93f, 0.37f), 24 }, // within 22.5 degrees of +Y
		{ Vector3(0, 0, 0), 12 }, // atan2(0, 0) is 0: sector 4
		{ Vector3(0, 3, 0), 24 }, // not unit length: the nearer pole
		{ Vector3(0, -3, 0), 25 },
	};
	ASSERT_NE(geometry(), nullptr);
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.v.x) + " " + std::to_string(c.v.y) + " " + std::to_string(c.v.z));
		EXPECT_EQ((int)geometry()->call("get_uv84_normal_bit", c.v), c.bit);
	}
}

TEST(CoreBindGeometry, HitsBecomeValuesAndMissesNil) {
	Object *g = geometry();
	// The two diagonals cross at (1, 1). The next pair is parallel, which counts as a miss and
	// gives Nil rather than some default point.
	EXPECT_EQ(g->call("segment_intersects_segment_2d", Vector2(0, 0), Vector2(2, 2), Vector2(0, 2), Vector2(2, 0)), Variant(Vector2(1, 1)));
	EXPECT_EQ(g->call("segment_intersects_segment_2d", Vector2(0, 0), Vector2(2, 0), Vector2(0, 1), Vector2(2, 1)).get_type(), Variant::NIL);

	Vector3 v0(-1, -1, 0), v1(1, -1, 0), v2(0, 1, 0);
	Variant ray_args[] = { Vector3(0, 0, 5), Vector3(0, 0, -1), v0, v1, v2 };
	// The pointers refer to the elements of ray_args, so assigning ray_args[1] changes the next
	// call without rebuilding this list.
	const Variant *ptrs[] = { &ray_args[0], &ray_args[1], &ray_args[2], &ray_args[3], &ray_args[4] };
	Variant::CallError err;
	EXPECT_EQ(g->call("ray_intersects_triangle", ptrs, 5, err), Variant(Vector3(0, 0, 0)));
	ray_args[1] = Vector3(0, 0, 1); // pointing away
	EXPECT_EQ(g->call("ray_intersects_triangle", ptrs, 5, err).get_type(), Variant::NIL);
	// The second argument is a direction for the ray but an end point for the segment. Starting at
	// z = 5, a segment to z = -10 passes the triangle at z = 0, while one to z = 1 stops short of
	// it.
	ray_args[1] = Vector3(0, 0, -10); // segment end
	EXPECT_EQ(g->call("segment_intersects_triangle", ptrs, 5, err), Variant(Vector3(0, 0, 0)));
	ray_args[1] = Vector3(0, 0, 1);
	EXPECT_EQ(g->call("segment_intersects_triangle", ptrs, 5, err).get_type(), Variant::NIL);

	// The result is a fraction of the segment's length. It enters the circle at x = -2, which is 2
	// of 8 units from the start, so 0.25. A miss gives -1, which can't be mistaken for a fraction.
	EXPECT_EQ((float)g->call("segment_intersects_circle", Vector2(-4, 0), Vector2(4, 0), Vector2(0, 0), 2.0f), 0.25f);
	EXPECT_EQ((float)g->call("segment_intersects_circle", Vector2(-4, 3), Vector2(4, 3), Vector2(0, 0), 2.0f), -1.0f);
	// The long side runs along x + y = 1: the first point has a sum of 0.4 and is inside, the
	// second a sum of 2 and is outside.
	EXPECT_TRUE((bool)g->call("point_is_inside_triangle", Vector2(0.2f, 0.2f), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)));
	EXPECT_FALSE((bool)g->call("point_is_inside_triangle", Vector2(1, 1), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)));
}

TEST(CoreBindGeometry, HitPointThenNormalOrEmpty) {
	Object *g = geometry();
	// Element 0 is the point where the segment enters and element 1 the outward normal there. On a
	// unit sphere around the origin the two are equal. A miss gives an empty array, not two zero
	// vectors.
	DVector<Vector3> hit = g->call("segment_intersects_sphere", Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 1.0f);
	ASSERT_EQ(hit.size(), 2);
	EXPECT_EQ(hit[0], Vector3(-1, 0, 0));
	EXPECT_EQ(hit[1], Vector3(-1, 0, 0));
	DVector<Vector3> miss = g->call("segment_intersects_sphere", Vector3(-5, 3, 0), Vector3(5, 3, 0), Vector3(0, 0, 0), 1.0f);
	EXPECT_EQ(miss.size(), 0);

	// The argument holds half sizes: the faces are at -1 and 1 on each axis, which is why the hit
	// below is at x = -1.
	Array box = g->call("build_box_planes", Vector3(1, 1, 1));
	ASSERT_EQ(box.size(), 6);
	EXPECT_EQ(box[0].get_type(), Variant::PLANE);
	DVector<Vector3> convex = g->call("segment_intersects_convex", Vector3(-5, 0, 0), Vector3(5, 0, 0), box);
	ASSERT_EQ(convex.size(), 2);
	EXPECT_EQ(convex[0], Vector3(-1, 0, 0));
	EXPECT_EQ(convex[1], Vector3(-1, 0, 0));
	EXPECT_EQ(((DVector<Vector3>)g->call("segment_intersects_convex", Vector3(-5, 3, 0), Vector3(5, 3, 0), box)).size(), 0);
	// Without planes there is no surface to hit, so the result is empty.
	EXPECT_EQ(((DVector<Vector3>)g->call("segment_intersects_convex", Vector3(-5, 0, 0), Vector3(5, 0, 0), Array())).size(), 0);

	DVector<Vector3> cyl = g->call("segment_intersects_cylinder", Vector3(-5, 0, 0), Vector3(5, 0, 0), 2.0f, 1.0f);
	ASSERT_EQ(cyl.size(), 2);
	Vector3 p, n;
	// The expected values come from the underlying routine, so this part checks only that the
	// binding passes them on with the point first and the normal second.
	ASSERT_TRUE(Geometry::segment_intersects_cylinder(Vector3(-5, 0, 0), Vector3(5, 0, 0), 2.0f, 1.0f, &p, &n));
	EXPECT_EQ(cyl[0], p);
	EXPECT_EQ(cyl[1], n);
}

TEST(CoreBindGeometry, ClosestPointsInTheirArgumentOrder) {
	Object *g = geometry();
	DVector<Vector2> p2 = g->call("get_closest_points_between_segments_2d", Vector2(0, 0), Vector2(2, 0), Vector2(1, 1), Vector2(1, 3));
	ASSERT_EQ(p2.size(), 2);
	// The first point lies on the first segment and the second on the second. The vertical segment
	// starts at (1, 1), so its nearest end faces (1, 0).
	EXPECT_EQ(p2[0], Vector2(1, 0));
	EXPECT_EQ(p2[1], Vector2(1, 1));
	DVector<Vector3> p3 = g->call("get_closest_points_between_segments", Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(1, 1, -1), Vector3(1, 1, 1));
	ASSERT_EQ(p3.size(), 2);
	EXPECT_EQ(p3[0], Vector3(1, 0, 0));
	EXPECT_EQ(p3[1], Vector3(1, 1, 0));
	// The point lies past the end at x = 2, and the answer is held to that end instead of
	// continuing along the line to x = 5.
	EXPECT_EQ(g->call("get_closest_point_to_segment", Vector3(5, 1, 0), Vector3(0, 0, 0), Vector3(2, 0, 0)), Variant(Vector3(2, 0, 0)));
}

TEST(CoreBindGeometry, PlaneSetsMatchTheRoutinesAndCheckTheAxis) {
	Object *g = geometry();
	// The axis is left out here and the planes are compared with those for AXIS_Z, which fixes the
	// default. They must also come in the same order.
	Array three = g->call("build_cylinder_planes", 1.0f, 2.0f, 6);
	DVector<Plane> expected = Geometry::build_cylinder_planes(1.0f, 2.0f, 6, Vector3::AXIS_Z);
	ASSERT_EQ(three.size(), expected.size());
	for (int i = 0; i < three.size(); i++) {
		EXPECT_TRUE((Plane)three[i] == expected[i]) << i;
	}
	// The final 1 is the axis as a script passes it and has to match AXIS_Y.
	Array capsule = g->call("build_capsule_planes", 1.0f, 2.0f, 6, 3, 1);
	DVector<Plane> expected_capsule = Geometry::build_capsule_planes(1.0f, 2.0f, 6, 3, Vector3::AXIS_Y);
	ASSERT_EQ(capsule.size(), expected_capsule.size());
	for (int i = 0; i < capsule.size(); i++) {
		EXPECT_TRUE((Plane)capsule[i] == expected_capsule[i]) << i;
	}
	varlo_test::OutputCapture out;
	// Valid axes are 0 to 2, so 3 and -1 test both sides of the range. Comparing the full list of
	// errors below also proves that each call reports exactly once.
	EXPECT_EQ(((Array)g->call("build_cylinder_planes", 1.0f, 2.0f, 6, 3)).size(), 0);
	EXPECT_EQ(((Array)g->call("build_capsule_planes", 1.0f, 2.0f, 6, 3, -1)).size(), 0);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Index p_axis out of size (3).", "Index p_axis out of size (3)." }));
}

// A rectangle past the range of an int (NaN, infinity, 1e30) was an
// undefined conversion; the atlas is refused with a report.
TEST(CoreBindGeometry, AnAtlasOfSizesBeyondTheIntRangeIsRefused) {
	Object *g = geometry();
	for (const Vector2 &bad : { Vector2(NAN, 4), Vector2(4, 1e30), Vector2(-INFINITY, 4) }) {
		DVector<Vector2> rects;
		// A valid rectangle comes first, so the test also shows that no partial atlas is returned
		// once a later size is refused.
		rects.push_back(Vector2(3, 7));
		rects.push_back(bad);
		varlo_test::OutputCapture capture;
		const Dictionary atlas = g->call("make_atlas", rects);
		EXPECT_TRUE(atlas.empty()) << bad.x << ", " << bad.y;
		EXPECT_EQ(capture.errors().size(), 1u);
	}
}

TEST(CoreBindGeometry, TriangulateAndAtlas) {
	Object *g = geometry();
	DVector<Vector2> square;
	square.push_back(Vector2(0, 0));
	square.push_back(Vector2(1, 0));
	square.push_back(Vector2(1, 1));
	square.push_back(Vector2(0, 1));
	// Four corners make two triangles, so six indices. The routine itself takes a Vector rather
	// than a DVector, hence the copy made for the expected result.
	DVector<int> tris = g->call("triangulate_polygon", square);
	Vector<Vector2> sq;
	for (int i = 0; i < 4; i++) {
		sq.push_back(square[i]);
	}
	Vector<int> expected = Geometry::triangulate_polygon(sq);
	ASSERT_EQ(tris.size(), 6);
	ASSERT_EQ(expected.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(tris[i], expected[i]);
	}
	DVector<Vector2> line;
	line.push_back(Vector2(0, 0));
	line.push_back(Vector2(1, 0));
	// Two points enclose no area, so there are no triangles.
	EXPECT_EQ(((DVector<int>)g->call("triangulate_polygon", line)).size(), 0);

	// Sizes are truncated before packing: 10.9 x 4.2 packs as 10 x 4.
	DVector<Vector2> rects;
	rects.push_back(Vector2(10.9f, 4.2f));
	rects.push_back(Vector2(3, 7));
	Dictionary atlas = g->call("make_atlas", rects);
	// Packing the already truncated sizes directly gives the reference. If the binding rounded
	// instead, 10.9 would become 11 and no longer match this input.
	Vector<Point2i> sizes;
	sizes.push_back(Point2i(10, 4));
	sizes.push_back(Point2i(3, 7));
	Vector<Point2i> pos;
	Size2i size;
	Geometry::make_atlas(sizes, pos, size);
	ASSERT_EQ(atlas.size(), 2);
	DVector<Vector2> points = atlas["points"];
	ASSERT_EQ(points.size(), 2);
	for (int i = 0; i < 2; i++) {
		// Positions come back in the order of the input rectangles, so index i refers to the same
		// rectangle in both results.
		EXPECT_EQ(points[i], Vector2(pos[i].x, pos[i].y)) << i;
	}
	EXPECT_EQ(atlas["size"], Variant(Vector2(size.x, size.y)));

	varlo_test::OutputCapture out;
	// An empty list is reported once but still gives a dictionary with both keys, unlike a refused
	// size, where the dictionary itself is empty.
	Dictionary empty = g->call("make_atlas", DVector<Vector2>());
	EXPECT_EQ(((DVector<Vector2>)empty["points"]).size(), 0);
	EXPECT_EQ(empty["size"], Variant(Vector2(0, 0)));
	EXPECT_EQ(out.errors().size(), 1u);
}

} // namespace
