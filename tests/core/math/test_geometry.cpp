/*************************************************************************/
/*  test_geometry.cpp                                                    */
/*************************************************************************/
#include "core/map.h"
#include "core/math/geometry.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks each axis on its own with a non-fatal EXPECT_NEAR, so one failure shows all the axes that
// are off, and a NaN component fails too because no comparison with it holds. The tolerance is
// absolute: 1e-5 suits results of a few units, but near 1024 neighbouring floats are already about
// 1.2e-4 apart, so larger values need a wider p_tol.
void expect_vec_near(const Vector3 &p_expected, const Vector3 &p_actual, float p_tol = 1e-5f) {
	EXPECT_NEAR(p_expected.x, p_actual.x, p_tol) << "x";
	EXPECT_NEAR(p_expected.y, p_actual.y, p_tol) << "y";
	EXPECT_NEAR(p_expected.z, p_actual.z, p_tol) << "z";
}

void expect_vec2_near(const Vector2 &p_expected, const Vector2 &p_actual, float p_tol = 1e-5f) {
	EXPECT_NEAR(p_expected.x, p_actual.x, p_tol) << "x";
	EXPECT_NEAR(p_expected.y, p_actual.y, p_tol) << "y";
}

// ---- Closest points ---------------------------------------------------------

TEST(GeometryClosest, SegmentsTwoD) {
	// The first segment runs from p1 to q1 and the second from p2 to q2, the same order as in the
	// call below. The 3D test groups its points the other way (p1, p2 then q1, q2), so rows can't
	// be copied between the two without reordering.
	struct Row {
		const char *name;
		Vector2 p1, q1, p2, q2;
		Vector2 c1, c2;
		float dist;
	};
	// Segments 0.001 long are expected to count as points and give their start: on the first one
	// (0.001, 0) would be nearer to (3, 4), but the 1e-5 tolerance rejects it. In the last row the
	// lines meet at t = -0.5; clamping t to 0 gives (1, 3), whose projection on the first segment
	// is s = 1.5, clamped to 1, so the pair is (0, 2) and (1, 3), sqrt(2) apart.
	const Row rows[] = {
		{ "both points", Vector2(0, 0), Vector2(0.001, 0), Vector2(3, 4), Vector2(3, 4.001), Vector2(0, 0), Vector2(3, 4), 5 },
		{ "first a point", Vector2(1, 1), Vector2(1, 1), Vector2(0, 0), Vector2(4, 0), Vector2(1, 1), Vector2(1, 0), 1 },
		{ "second a point", Vector2(0, 0), Vector2(4, 0), Vector2(5, 2), Vector2(5, 2), Vector2(4, 0), Vector2(5, 2), std::sqrt(5.0f) },
		{ "crossing", Vector2(0, 0), Vector2(2, 2), Vector2(0, 2), Vector2(2, 0), Vector2(1, 1), Vector2(1, 1), 0 },
		// Parallel overlap: s starts at 0, t is the projection of p1.
		{ "parallel overlap", Vector2(1, 0), Vector2(3, 0), Vector2(0, 1), Vector2(4, 1), Vector2(1, 0), Vector2(1, 1), 1 },
		{ "t clamped to 0", Vector2(0, 0), Vector2(0, 2), Vector2(1, 3), Vector2(3, 5), Vector2(0, 2), Vector2(1, 3), std::sqrt(2.0f) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector2 c1, c2;
		// The 2D version returns the plain distance, not its square (the 3-4-5 row expects 5), and
		// hands back both points through c1 and c2. All three are checked, since a right distance
		// could still come with a wrong pair.
		real_t d = Geometry::get_closest_points_between_segments(r.p1, r.q1, r.p2, r.q2, c1, c2);
		expect_vec2_near(r.c1, c1);
		expect_vec2_near(r.c2, c2);
		EXPECT_NEAR(r.dist, d, 1e-5);
	}
}

TEST(GeometryClosest, SegmentsThreeD) {
	// Here p1 to p2 is the first segment and q1 to q2 the second; c1 lies on the first and c2 on
	// the second.
	struct Row {
		const char *name;
		Vector3 p1, p2, q1, q2;
		Vector3 c1, c2;
	};
	// In the first row, holding (1, 0, 0) and projecting it on the second segment gives t = (-1,
	// 2, -1) · (2, 4, 0) / 20 = 0.3, hence (2.6, -0.8, 1). In "parallel" each x from 1 to 2 gives
	// an equally close pair, so the row also fixes which one is picked: the pair at x = 1.
	const Row rows[] = {
		// Clamping each parameter on the infinite lines would give (1,0,0)
		// and (3,0,1), 2.236 apart; the true pair is 2.049 apart.
		{ "clamped pair is not the closest", Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, -2, 1), Vector3(4, 2, 1), Vector3(1, 0, 0), Vector3(2.6, -0.8, 1) },
		{ "crossing lines", Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 2), Vector3(0, 1, 2), Vector3(0, 0, 0), Vector3(0, 0, 2) },
		{ "parallel", Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(1, 1, 0), Vector3(5, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 0) },
		{ "parallel apart", Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(3, 1, 0), Vector3(5, 1, 0), Vector3(1, 0, 0), Vector3(3, 1, 0) },
		{ "first zero length", Vector3(1, 2, 0), Vector3(1, 2, 0), Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(1, 2, 0), Vector3(1, 0, 0) },
		{ "second zero length", Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(6, 1, 0), Vector3(6, 1, 0), Vector3(4, 0, 0), Vector3(6, 1, 0) },
		{ "both zero length", Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(2, 2, 2), Vector3(1, 1, 1), Vector3(2, 2, 2) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector3 c1, c2;
		Geometry::get_closest_points_between_segments(r.p1, r.p2, r.q1, r.q2, c1, c2);
		expect_vec_near(r.c1, c1);
		expect_vec_near(r.c2, c2);
	}
}

// Random segments against a dense sampling of both: the pair found is never
// farther apart than the best sampled pair.
TEST(GeometryClosest, SegmentsThreeDMatchSampling) {
	// The fixed seed repeats the same generator output on each run, so a failing n can be
	// reproduced with the same build. Coordinates may still differ between compilers, because the
	// order in which constructor arguments call u(rng) is unspecified; the checks therefore rely
	// on properties and not on particular numbers.
	std::mt19937 rng(7);
	std::uniform_real_distribution<float> u(-3, 3);
	for (int n = 0; n < 200; n++) {
		SCOPED_TRACE(n);
		Vector3 p1(u(rng), u(rng), u(rng)), p2(u(rng), u(rng), u(rng));
		Vector3 q1(u(rng), u(rng), u(rng)), q2(u(rng), u(rng), u(rng));
		Vector3 c1, c2;
		Geometry::get_closest_points_between_segments(p1, p2, q1, q2, c1, c2);
		float best = 1e30f;
		// Both segments are sampled at 201 points, ends included, which makes 40401 pairs per
		// round and about 8 million over the 200 rounds. The cost grows with the square of this
		// value.
		const int steps = 200;
		for (int i = 0; i <= steps; i++) {
			Vector3 a = p1.linear_interpolate(p2, i / (float)steps);
			for (int j = 0; j <= steps; j++)
				best = std::min(best, a.distance_to(q1.linear_interpolate(q2, j / (float)steps)));
		}
		// The comparison is one-sided because sampling can only overestimate the true minimum;
		// 1e-4 absorbs rounding. Points on the extended lines could also pass it, so the next two
		// checks are needed: the distances to both ends add up to the segment length only for a
		// point between them. With ends at 0 and 2, a point at 3 gives 3 + 1 = 4.
		EXPECT_LE(c1.distance_to(c2), best + 1e-4f);
		// Both points lie on their segments.
		EXPECT_NEAR(p1.distance_to(c1) + c1.distance_to(p2), p1.distance_to(p2), 1e-4);
		EXPECT_NEAR(q1.distance_to(c2) + c2.distance_to(q2), q1.distance_to(q2), 1e-4);
	}
}

TEST(GeometryClosest, PointToSegment) {
	// capped is the nearest point on the segment itself, uncapped the nearest on the infinite line
	// through it. For "before start" the projection falls at -1 along the direction: capped stops
	// at the start (0, 0, 0) and uncapped keeps (-1, 0, 0). A segment without length must give its
	// own point in both cases, not a division by zero.
	struct Row {
		const char *name;
		Vector3 point, a, b;
		Vector3 capped, uncapped;
	};
	const Row rows[] = {
		{ "inside", Vector3(1, 1, 0), Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 0) },
		{ "before start", Vector3(-1, 1, 0), Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, 0), Vector3(-1, 0, 0) },
		{ "beyond end", Vector3(3, -1, 0), Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0) },
		{ "segment is a point", Vector3(5, 5, 5), Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector3 seg[2] = { r.a, r.b };
		EXPECT_EQ(r.capped, Geometry::get_closest_point_to_segment(r.point, seg));
		EXPECT_EQ(r.uncapped, Geometry::get_closest_point_to_segment_uncapped(r.point, seg));
		// The 2D functions reuse the rows by dropping z. That works because each segment with a
		// length lies in the plane z = 0, as does its query point, so the projection is the same
		// in both versions. A row that slopes in z would need its own 2D expectations.
		Vector2 seg2[2] = { Vector2(r.a.x, r.a.y), Vector2(r.b.x, r.b.y) };
		Vector2 pt(r.point.x, r.point.y);
		EXPECT_EQ(Vector2(r.capped.x, r.capped.y), Geometry::get_closest_point_to_segment_2d(pt, seg2));
		EXPECT_EQ(Vector2(r.uncapped.x, r.uncapped.y), Geometry::get_closest_point_to_segment_uncapped_2d(pt, seg2));
	}
}

// ---- 2D tests -----------------------------------------------------------------

TEST(Geometry2D, SegmentIntersectsSegment) {
	// Segment A goes from fa to ta and B from fb to tb. at is looked at only when hit is true.
	struct Row {
		const char *name;
		Vector2 fa, ta, fb, tb;
		bool hit;
		Vector2 at;
	};
	// The two segments are not treated alike at the limits. B ending exactly on A is a hit, while
	// an A without length is a miss even though B passes through that point. Collinear segments
	// are a miss even where they overlap, as there is no single crossing point to report.
	const Row rows[] = {
		{ "crossing", Vector2(0, 0), Vector2(4, 0), Vector2(1, -1), Vector2(1, 3), true, Vector2(1, 0) },
		{ "A has zero length", Vector2(1, 1), Vector2(1, 1), Vector2(0, 0), Vector2(2, 2), false, Vector2() },
		{ "collinear overlap", Vector2(0, 0), Vector2(4, 0), Vector2(1, 0), Vector2(3, 0), false, Vector2() },
		{ "B ends on A's line", Vector2(0, 0), Vector2(4, 0), Vector2(2, -2), Vector2(2, 0), true, Vector2(2, 0) },
		{ "B misses past A's end", Vector2(0, 0), Vector2(4, 0), Vector2(5, -1), Vector2(5, 1), false, Vector2() },
		{ "same side", Vector2(0, 0), Vector2(4, 0), Vector2(1, 1), Vector2(2, 3), false, Vector2() },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// No row can produce (-7, -7), so finding it unchanged after a miss proves that the output
		// was not written.
		Vector2 res(-7, -7);
		EXPECT_EQ(r.hit, Geometry::segment_intersects_segment_2d(r.fa, r.ta, r.fb, r.tb, &res));
		EXPECT_EQ(r.hit ? r.at : Vector2(-7, -7), res); // written only on a hit
	}
}

TEST(Geometry2D, PointInTriangle) {
	struct Row {
		const char *name;
		Vector2 s, a, b, c;
		bool inside;
	};
	// Both windings must give the same answer. The point in the large triangle is less than one
	// unit from a on both axes, so an offset cut to whole units would collapse onto the vertex and
	// lose it. For this winding a point on ab is outside and one on ac is inside; callers can't
	// count on edge points.
	const Row rows[] = {
		{ "centre", Vector2(0.25, 0.25), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), true },
		{ "centre, other winding", Vector2(0.25, 0.25), Vector2(0, 0), Vector2(0, 1), Vector2(1, 0), true },
		{ "outside", Vector2(1, 1), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), false },
		{ "near vertex a of a large triangle", Vector2(0.5, 0.5), Vector2(0, 0), Vector2(1000, 0), Vector2(0, 1000), true },
		{ "collinear triangle", Vector2(1, 1), Vector2(0, 0), Vector2(1, 1), Vector2(2, 2), false },
		// The tests are strict, so edge points depend on the edge.
		{ "on edge ab", Vector2(0.5, 0), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), false },
		{ "on edge ac", Vector2(0, 0.5), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.inside, Geometry::is_point_in_triangle(r.s, r.a, r.b, r.c));
	}
}

TEST(Geometry2D, SegmentIntersectsCircle) {
	struct Row {
		const char *name;
		Vector2 from, to, centre;
		float radius, expected;
	};
	// The result is the fraction of the segment at which it enters the circle, or -1 without an
	// entry. From x = -4 to 4 the circle is met at x = -1, 3 of 8 units along, so 0.375, which a
	// float holds exactly and EXPECT_EQ can compare. Starting inside gives -1 although the segment
	// leaves the circle later.
	const Row rows[] = {
		{ "enters", Vector2(-4, 0), Vector2(4, 0), Vector2(0, 0), 1, 0.375 },
		{ "starts inside", Vector2(0, 0), Vector2(4, 0), Vector2(0, 0), 1, -1 },
		{ "misses", Vector2(-4, 2), Vector2(4, 2), Vector2(0, 0), 1, -1 },
		{ "ends before", Vector2(-4, 0), Vector2(-2, 0), Vector2(0, 0), 1, -1 },
		{ "zero length", Vector2(0, 0), Vector2(0, 0), Vector2(0, 0), 1, -1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.expected, Geometry::segment_intersects_circle(r.from, r.to, r.centre, r.radius));
	}
}

// ---- 3D tests -----------------------------------------------------------------

TEST(Geometry3D, SegmentIntersectsSphere) {
	struct Row {
		const char *name;
		Vector3 from, to, centre;
		float radius;
		bool hit;
		Vector3 res, norm;
	};
	// The hit is the entry point and the normal points from the centre towards it: with the centre
	// at y = 5 and radius 1, a segment rising from 0 enters at y = 4 with normal (0, -1, 0). In
	// the tangent row the exact entry would be near x = -0.001, outside the tolerance, so the row
	// requires that such a short chord collapses to the point nearest the centre.
	const Row rows[] = {
		{ "enters", Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 2, true, Vector3(-2, 0, 0), Vector3(-1, 0, 0) },
		{ "off-centre sphere", Vector3(0, 0, 0), Vector3(0, 10, 0), Vector3(0, 5, 0), 1, true, Vector3(0, 4, 0), Vector3(0, -1, 0) },
		{ "tangent keeps the nearest point", Vector3(-5, 1, 0), Vector3(5, 1, 0), Vector3(0, 1.000001, 0), 0.001, true, Vector3(0, 1, 0), Vector3(0, -1, 0) },
		{ "starts inside", Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 2, false, Vector3(), Vector3() },
		{ "ends before", Vector3(-5, 0, 0), Vector3(-3, 0, 0), Vector3(0, 0, 0), 2, false, Vector3(), Vector3() },
		{ "too short", Vector3(-5, 0, 0), Vector3(-5, 0, 0.000001), Vector3(0, 0, 0), 10, false, Vector3(), Vector3() },
		{ "radius 0", Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 0, false, Vector3(), Vector3() },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector3 res(9, 9, 9), norm(9, 9, 9);
		// ASSERT_EQ leaves the test at the first wrong hit flag, so the rows after it do not run.
		// Going on would compare res and norm with values that have no meaning for that outcome.
		ASSERT_EQ(r.hit, Geometry::segment_intersects_sphere(r.from, r.to, r.centre, r.radius, &res, &norm));
		if (r.hit) {
			expect_vec_near(r.res, res);
			expect_vec_near(r.norm, norm);
		} else {
			EXPECT_EQ(Vector3(9, 9, 9), res);
		}
	}
}

TEST(Geometry3D, SegmentIntersectsCylinder) {
	// Unlike the sphere and convex tests, a segment that starts inside is a hit here: it reports
	// its own start point with normal (0, 0, 1). In the grazing row y = 0.999999 leaves 1 - y * y
	// at about 2e-6, under the 1e-5 limit, so it counts as a miss although the line cuts the
	// circle by a hair.
	struct Row {
		const char *name;
		Vector3 from, to;
		bool hit;
		Vector3 res, norm;
	};
	// Height 4 (z from -2 to 2), radius 1.
	const Row rows[] = {
		{ "through the side", Vector3(-5, 0, 0), Vector3(5, 0, 0), true, Vector3(-1, 0, 0), Vector3(-1, 0, 0) },
		{ "down the axis through a cap", Vector3(0, 0, 5), Vector3(0, 0, -5), true, Vector3(0, 0, 2), Vector3(0, 0, 1) },
		{ "up through the lower cap", Vector3(0.5, 0, -5), Vector3(0.5, 0, 0), true, Vector3(0.5, 0, -2), Vector3(0, 0, -1) },
		{ "starts inside", Vector3(0, 0, 1), Vector3(5, 0, 1), true, Vector3(0, 0, 1), Vector3(0, 0, 1) },
		{ "passes beside", Vector3(-5, 1.5, 0), Vector3(5, 1.5, 0), false, Vector3(), Vector3() },
		{ "grazes (w2 below 1e-5)", Vector3(-5, 0.999999, 0), Vector3(5, 0.999999, 0), false, Vector3(), Vector3() },
		{ "above the top", Vector3(-5, 0, 3), Vector3(5, 0, 3), false, Vector3(), Vector3() },
		{ "stops short", Vector3(-5, 0, 0), Vector3(-2, 0, 0), false, Vector3(), Vector3() },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector3 res, norm;
		// The cylinder is centred on the origin with its axis along z. The full height is passed,
		// 4, and not the half, which is why the caps are met at z = 2 and z = -2.
		ASSERT_EQ(r.hit, Geometry::segment_intersects_cylinder(r.from, r.to, 4, 1, &res, &norm));
		if (r.hit) {
			expect_vec_near(r.res, res);
			expect_vec_near(r.norm, norm);
		}
	}
}

TEST(Geometry3D, SegmentIntersectsConvex) {
	DVector<Plane> box = Geometry::build_box_planes(Vector3(1, 1, 1));
	// The pointer passed to segment_intersects_convex comes from this Read object, so both it and
	// box have to stay in scope until the last row has run. It takes the name r, hence the loop
	// variable row.
	DVector<Plane>::Read r = box.read();
	struct Row {
		const char *name;
		Vector3 from, to;
		int count;
		bool hit;
		Vector3 res, norm;
	};
	// Hits need an entry from outside: crossing x = 1 from x = 5 gives the point and the normal of
	// that plane, while a start at the centre is a miss. With count 0 there is no plane to enter
	// through, so the answer is a miss as well and not the whole of space.
	const Row rows[] = {
		{ "enters through +x", Vector3(5, 0.5, 0), Vector3(-5, 0.5, 0), 6, true, Vector3(1, 0.5, 0), Vector3(1, 0, 0) },
		{ "enters through -z", Vector3(0, 0, -3), Vector3(0, 0, 3), 6, true, Vector3(0, 0, -1), Vector3(0, 0, -1) },
		{ "starts inside", Vector3(0, 0, 0), Vector3(5, 0, 0), 6, false, Vector3(), Vector3() },
		{ "misses", Vector3(5, 3, 0), Vector3(-5, 3, 0), 6, false, Vector3(), Vector3() },
		{ "stops short", Vector3(5, 0, 0), Vector3(2, 0, 0), 6, false, Vector3(), Vector3() },
		{ "no planes", Vector3(5, 0, 0), Vector3(-5, 0, 0), 0, false, Vector3(), Vector3() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Vector3 res, norm;
		ASSERT_EQ(row.hit, Geometry::segment_intersects_convex(row.from, row.to, r.ptr(), row.count, &res, &norm));
		if (row.hit) {
			expect_vec_near(row.res, res);
			EXPECT_EQ(row.norm, norm);
		}
	}
}

// ---- Convex meshes from planes ------------------------------------------------

struct MeshCounts {
	// edges is the plain length of the mesh's edge list, so an edge from an index to itself counts
	// here, whereas expect_closed_polyhedron leaves such edges out.
	int faces, vertices, edges;
};

// The values are matched by position with the fields of MeshCounts. All three are ints, so a
// changed field order would still compile and silently swap the counts.
MeshCounts counts(const Geometry::MeshData &p_mesh) {
	return { p_mesh.faces.size(), p_mesh.vertices.size(), p_mesh.edges.size() };
}

// Lets the rows write their planes as brace lists. The order is kept, which matters where a test
// looks at faces or vertices by index, and an empty list gives an empty DVector.
DVector<Plane> to_dvector(const std::vector<Plane> &p_planes) {
	DVector<Plane> out;
	for (const Plane &p : p_planes)
		out.push_back(p);
	return out;
}

// Each face runs clockwise seen from outside: the polygon's area vector
// (sum of v_i × v_(i+1), pointing to the side it runs counter-clockwise
// from) is opposite the face's normal; every corner lies on the plane.
void expect_faces_wound_outwards(const Geometry::MeshData &p_mesh) {
	for (int i = 0; i < p_mesh.faces.size(); i++) {
		SCOPED_TRACE(::testing::Message() << "face " << i);
		const Geometry::MeshData::Face &f = p_mesh.faces[i];
		// Fewer than three corners have no area to take a direction from. The ASSERT returns from
		// this helper only; the test that called it goes on with its next row.
		ASSERT_GE(f.indices.size(), 3);
		Vector3 area;
		// The wrap with % closes the polygon, which makes the sum independent of where the origin
		// lies. For (0,0), (0,1), (1,1), (1,0) in the plane z = 0 the terms are 0, -1, -1, 0 on z,
		// so area is (0, 0, -2) and its negative points to +z, the side from which the corners run
		// clockwise. An index listed twice in a row adds v × v = 0 and does no harm.
		for (int j = 0; j < f.indices.size(); j++) {
			const Vector3 &v = p_mesh.vertices[f.indices[j]];
			const Vector3 &vn = p_mesh.vertices[f.indices[(j + 1) % f.indices.size()]];
			area += v.cross(vn);
			EXPECT_NEAR(0, f.plane.distance_to(v), 1e-3);
		}
		// Normalizing first makes this a test of direction alone, whatever the size of the face.
		// 0.999 allows about 2.6 degrees between the two vectors.
		EXPECT_GT((-area).normalized().dot(f.plane.normal), 0.999f);
	}
}

TEST(GeometryConvexMesh, Counts) {
	struct Row {
		const char *name;
		std::vector<Plane> planes;
		MeshCounts expected;
	};
	// Each plane starts as a square of four corners and four edges, so two planes that do not clip
	// each other give 2, 8, 8. Closed solids satisfy vertices - edges + faces = 2, as the box does
	// with 8 - 12 + 6. The redundant plane reaches at most 0.6 + 0.8 = 1.4 on the unit box, far
	// below its distance 5.
	const Row rows[] = {
		{ "no planes", {}, { 0, 0, 0 } },
		{ "one plane: the big square", { Plane(Vector3(0, 1, 0), 2) }, { 1, 4, 4 } },
		{ "box", { Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1), Plane(Vector3(0, 1, 0), 2), Plane(Vector3(0, -1, 0), 2), Plane(Vector3(0, 0, 1), 3), Plane(Vector3(0, 0, -1), 3) }, { 6, 8, 12 } },
		{ "slab: opposite planes never cut each other", { Plane(Vector3(0, 1, 0), 1), Plane(Vector3(0, -1, 0), 1) }, { 2, 8, 8 } },
		// Normals 10 degrees apart (dot > 0.95) do not clip each other.
		{ "close normals do not clip", { Plane(Vector3(0, 1, 0), 1), Plane(Vector3(0, std::cos(0.1745f), std::sin(0.1745f)), 1) }, { 2, 8, 8 } },
		// x <= 5 does not touch the unit box: its square is clipped away.
		{ "redundant plane gives no face", { Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1), Plane(Vector3(0, 1, 0), 1), Plane(Vector3(0, -1, 0), 1), Plane(Vector3(0, 0, 1), 1), Plane(Vector3(0, 0, -1), 1), Plane(Vector3(-0.6, 0.8, 0), 5) }, { 6, 8, 12 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Geometry::MeshData mesh = Geometry::build_convex_mesh(to_dvector(r.planes));
		MeshCounts c = counts(mesh);
		EXPECT_EQ(r.expected.faces, c.faces);
		EXPECT_EQ(r.expected.vertices, c.vertices);
		EXPECT_EQ(r.expected.edges, c.edges);
		expect_faces_wound_outwards(mesh);
	}
}

TEST(GeometryConvexMesh, SinglePlaneSquareAndEdges) {
	Geometry::MeshData mesh = Geometry::build_convex_mesh(to_dvector({ Plane(Vector3(0, 1, 0), 2) }));
	// ref = (0,0,1); right = n × ref = (1,0,0); up = n × right = (0,0,-1).
	const Vector3 expected[4] = { Vector3(1024, 2, 1024), Vector3(-1024, 2, 1024), Vector3(-1024, 2, -1024), Vector3(1024, 2, -1024) };
	ASSERT_EQ(4, mesh.vertices.size());
	// Corner 0 is 2n + 1024 right - 1024 up = (1024, 2, 1024). The following corners flip the sign
	// of right, then of up, then of right again. Edge i joins corner i to the next one, and the
	// last edge returns to corner 0.
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(expected[i], mesh.vertices[i]);
		EXPECT_EQ(i, mesh.faces[0].indices[i]);
		EXPECT_EQ(i, mesh.edges[i].a);
		EXPECT_EQ((i + 1) % 4, mesh.edges[i].b);
	}
	EXPECT_EQ(Plane(Vector3(0, 1, 0), 2), mesh.faces[0].plane);
}

TEST(GeometryConvexMesh, OptimizeVertices) {
	Geometry::MeshData mesh;
	for (int i = 0; i < 9; i++)
		mesh.vertices.push_back(Vector3(i, 0, 0));
	Geometry::MeshData::Face f;
	f.indices.push_back(5);
	f.indices.push_back(2);
	f.indices.push_back(7);
	mesh.faces.push_back(f);
	mesh.edges.push_back({ 7, 5 });
	mesh.edges.push_back({ 2, 8 }); // 8 is used only by an edge
	// Vertices are renumbered in the order of first use, faces before edges: the face turns 5, 2,
	// 7 into 0, 1, 2, then the edges become (2, 0) and (1, 3), with 8 as the one new index. The
	// five vertices that nothing refers to are dropped, leaving four. Faces, edges and vertices
	// must change together, or indices would point at the wrong vertices.
	mesh.optimize_vertices();

	ASSERT_EQ(3, mesh.faces[0].indices.size());
	EXPECT_EQ(0, mesh.faces[0].indices[0]);
	EXPECT_EQ(1, mesh.faces[0].indices[1]);
	EXPECT_EQ(2, mesh.faces[0].indices[2]);
	EXPECT_EQ(2, mesh.edges[0].a);
	EXPECT_EQ(0, mesh.edges[0].b);
	EXPECT_EQ(1, mesh.edges[1].a);
	EXPECT_EQ(3, mesh.edges[1].b);
	ASSERT_EQ(4, mesh.vertices.size());
	const float xs[4] = { 5, 2, 7, 8 };
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(Vector3(xs[i], 0, 0), mesh.vertices[i]);
}

// ---- Plane sets ---------------------------------------------------------------

TEST(GeometryPlaneSets, Box) {
	// The argument holds half sizes: each distance is measured from the centre along the plane's
	// own normal, so both planes of an axis have the same positive distance. The order +x, -x, +y,
	// -y, +z, -z is part of what is checked.
	DVector<Plane> planes = Geometry::build_box_planes(Vector3(1, 2, 3));
	const Plane expected[6] = { Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1), Plane(Vector3(0, 1, 0), 2), Plane(Vector3(0, -1, 0), 2), Plane(Vector3(0, 0, 1), 3), Plane(Vector3(0, 0, -1), 3) };
	ASSERT_EQ(6, planes.size());
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(expected[i], planes[i]) << i;
}

TEST(GeometryPlaneSets, CylinderAxisY) {
	// Radius 1, height 2 and four sides give the side planes first and then the two caps, at
	// height / 2 = 1 from the centre.
	DVector<Plane> planes = Geometry::build_cylinder_planes(1, 2, 4, Vector3::AXIS_Y);
	ASSERT_EQ(6, planes.size());
	// Around y: cos on z, sin on x, both computed in double.
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		// The angle stays a double so that both sides round to float in the same way. At i = 1 the
		// double cosine is about 6e-17, while a float angle would give about -4e-8.
		double a = 6.283185307179586 * i / 4;
		EXPECT_EQ(Plane(Vector3(std::sin(a), 0, std::cos(a)), 1), planes[i]);
	}
	EXPECT_EQ(Plane(Vector3(0, 1, 0), 1), planes[4]);
	EXPECT_EQ(Plane(Vector3(0, -1, 0), 1), planes[5]);
	EXPECT_EQ(2, Geometry::build_cylinder_planes(1, 2, 0, Vector3::AXIS_Z).size());
}

TEST(GeometryPlaneSets, SphereAndCapsuleCounts) {
	struct Row {
		const char *name;
		DVector<Plane> planes;
		int expected;
	};
	// With n longitudes and at least one latitude the count is n * (2 * lats - 1) + 2: one ring at
	// the equator, two for each latitude short of the poles, and each pole once. Two latitudes and
	// eight longitudes give 8 * 3 + 2 = 26. Without longitudes the poles are missing too, because
	// they come out together with longitude 0.
	const Row rows[] = {
		{ "sphere lats 0", Geometry::build_sphere_planes(1, 0, 8, Vector3::AXIS_Z), 8 },
		{ "sphere lats 1", Geometry::build_sphere_planes(1, 1, 8, Vector3::AXIS_Z), 8 + 2 },
		{ "sphere lats 2", Geometry::build_sphere_planes(1, 2, 8, Vector3::AXIS_Z), 8 * 3 + 2 },
		{ "sphere lons 0", Geometry::build_sphere_planes(1, 2, 0, Vector3::AXIS_Z), 0 },
		{ "capsule lats 2", Geometry::build_capsule_planes(1, 3, 6, 2, Vector3::AXIS_X), 6 * 3 + 2 },
		{ "capsule sides 0", Geometry::build_capsule_planes(1, 3, 0, 2, Vector3::AXIS_X), 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.expected, r.planes.size());
	}
}

TEST(GeometryPlaneSets, SphereLayoutAndPolesOnce) {
	DVector<Plane> planes = Geometry::build_sphere_planes(2, 1, 4, Vector3::AXIS_Z);
	ASSERT_EQ(6, planes.size());
	// Longitude 0: equator, north pole, south pole; then the other equators.
	EXPECT_EQ(Plane(Vector3(1, 0, 0), 2), planes[0]);
	EXPECT_EQ(Plane(Vector3(0, 0, 1), 2), planes[1]);
	EXPECT_EQ(Plane(Vector3(0, 0, -1), 2), planes[2]);
	// Longitude 0 has exact sines and cosines and can be compared with EXPECT_EQ. The quarter
	// turns after it leave tiny remainders in place of 0, so they need a tolerance.
	expect_vec_near(Vector3(0, 1, 0), planes[3].normal);
	expect_vec_near(Vector3(-1, 0, 0), planes[4].normal);
	expect_vec_near(Vector3(0, -1, 0), planes[5].normal);

	// Capsule latitude planes move out by half the height; its pole planes
	// lie at height/2 + radius.
	DVector<Plane> capsule = Geometry::build_capsule_planes(2, 6, 4, 1, Vector3::AXIS_Y);
	// Half the height plus the radius is 6 / 2 + 2 = 5. The poles sit at indices 1 and 2, right
	// behind the side plane of the first longitude, as in the sphere.
	EXPECT_EQ(Plane(Vector3(0, 1, 0), 5), capsule[1]);
	EXPECT_EQ(Plane(Vector3(0, -1, 0), 5), capsule[2]);
}

// Builds the convex mesh and checks it is a closed polyhedron: V - E + F = 2,
// every edge borders exactly two faces. Where four planes meet in one point,
// clipping yields corners closer than the merge distance; they share an
// index, listed twice in a row, with an edge from the index to itself. Such
// zero-length edges are not edges of the polyhedron and are left out.
void expect_closed_polyhedron(const DVector<Plane> &p_planes) {
	Geometry::MeshData mesh = Geometry::build_convex_mesh(p_planes);
	// Keyed by the smaller and then the larger index. Two neighbouring faces walk their common
	// edge in opposite directions, so without the ordering one edge would end up under two keys
	// with a count of 1 each.
	std::map<std::pair<int, int>, int> edge_use;
	for (int i = 0; i < mesh.faces.size(); i++) {
		const Vector<int> &ind = mesh.faces[i].indices;
		for (int j = 0; j < ind.size(); j++) {
			int a = ind[j], b = ind[(j + 1) % ind.size()];
			if (a != b)
				edge_use[std::make_pair(std::min(a, b), std::max(a, b))]++;
		}
	}
	int edges = 0;
	for (int i = 0; i < mesh.edges.size(); i++)
		edges += mesh.edges[i].a != mesh.edges[i].b;
	EXPECT_EQ(2, mesh.vertices.size() - edges + mesh.faces.size());
	// Compares the mesh's own edge list with the edges found by walking the faces. A duplicated or
	// a missing entry in the list makes the two sizes differ.
	EXPECT_EQ((size_t)edges, edge_use.size());
	for (const auto &e : edge_use)
		EXPECT_EQ(2, e.second) << e.first.first << "-" << e.first.second;
	expect_faces_wound_outwards(mesh);
}

TEST(GeometryPlaneSets, ConvexMeshesAreClosed) {
	// The plane sets here must enclose a finite volume. The side planes alone, as a sphere with 0
	// latitudes gives them, form a tube with open ends whose outer edges border one face, and the
	// check would fail.
	struct Row {
		const char *name;
		DVector<Plane> planes;
	};
	const Row rows[] = {
		{ "box", Geometry::build_box_planes(Vector3(1, 2, 3)) },
		{ "cylinder 8 sides", Geometry::build_cylinder_planes(1, 3, 8, Vector3::AXIS_Z) },
		{ "cylinder 5 sides on x", Geometry::build_cylinder_planes(2, 1, 5, Vector3::AXIS_X) },
		{ "sphere lats 1", Geometry::build_sphere_planes(1, 1, 6, Vector3::AXIS_Y) },
		{ "sphere lats 2", Geometry::build_sphere_planes(1, 2, 8, Vector3::AXIS_Z) },
		{ "sphere lats 3", Geometry::build_sphere_planes(2, 3, 6, Vector3::AXIS_X) },
		{ "capsule lats 2", Geometry::build_capsule_planes(1, 2, 8, 2, Vector3::AXIS_Y) },
		{ "capsule lats 3", Geometry::build_capsule_planes(0.5, 4, 6, 3, Vector3::AXIS_Z) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		expect_closed_polyhedron(r.planes);
	}
}

} // namespace

namespace {

// ---- Atlas packing ------------------------------------------------------------

TEST(GeometryAtlas, Packing) {
	// positions follow the order of rects, not the order in which the packer places them. size is
	// the extent really used: (4, 6) in the third row, even though widths are compared by the size
	// rounded up to powers of two, (4, 8).
	struct Row {
		const char *name;
		std::vector<Point2i> rects;
		std::vector<Point2i> positions;
		Size2i size;
	};
	const Row rows[] = {
		// Widths 8..4096 all give the same aspect: w = 8 wins.
		{ "one rectangle", { Point2i(5, 3) }, { Point2i(0, 0) }, Size2i(5, 3) },
		// w = 4 stacks them (aspect 2); wider attempts tie at 2 and lose.
		{ "two squares stack", { Point2i(4, 4), Point2i(4, 4) }, { Point2i(0, 0), Point2i(0, 4) }, Size2i(4, 8) },
		// Sorted: the square, then the 2x1s in input order. w = 4: the square
		// fills the first row; the first 2x1 opens the next row (limit 5),
		// the second goes right of it and the third stacks on the second.
		// Size (4, 6) -> (4, 8), aspect 2; w = 8 packs (6, 4) -> (8, 4),
		// also aspect 2, and loses the tie.
		{ "stacking in a column", { Point2i(2, 1), Point2i(4, 4), Point2i(2, 1), Point2i(2, 1) }, { Point2i(0, 4), Point2i(0, 0), Point2i(2, 4), Point2i(2, 5) }, Size2i(4, 6) },
		// Attempts start at w = 8, where the 2x1s wrap under the square:
		// (8, 9) -> (8, 16). w = 16 puts them beside it, (10, 8) -> (16, 8):
		// aspect 2 both, so w = 8 wins.
		{ "wide first", { Point2i(8, 8), Point2i(2, 1), Point2i(2, 1) }, { Point2i(0, 0), Point2i(0, 8), Point2i(2, 8) }, Size2i(8, 9) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector<Point2i> rects;
		for (const Point2i &p : r.rects)
			rects.push_back(p);
		Vector<Point2i> result;
		Size2i size;
		Geometry::make_atlas(rects, result, size);
		ASSERT_EQ((int)r.positions.size(), result.size());
		for (int i = 0; i < result.size(); i++)
			EXPECT_EQ(r.positions[i], result[i]) << i;
		EXPECT_EQ(r.size, size);
	}
}

TEST(GeometryAtlas, RejectedInputChangesNothing) {
	struct Row {
		const char *name;
		std::vector<Point2i> rects;
		const char *message;
	};
	// The bad rectangle in "negative width" comes second, so the first one must not have been
	// placed in the output by then. The last two rows pass the input checks and fail later because
	// no width gives a usable packing.
	const Row rows[] = {
		{ "empty", {}, "Condition ' p_rects.size()==0 ' is true." },
		{ "negative width", { Point2i(4, 4), Point2i(-2, 3) }, "Condition ' p_rects[i].x<0 || p_rects[i].y<0 ' is true." },
		{ "wider than 4096", { Point2i(5000, 1) }, "Condition ' best==-1 ' is true." },
		{ "all flat", { Point2i(3, 0), Point2i(2, 0) }, "Condition ' best==-1 ' is true." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector<Point2i> rects;
		for (const Point2i &p : r.rects)
			rects.push_back(p);
		Vector<Point2i> result;
		// The outputs are filled with recognizable values beforehand, so a rejected call that
		// cleared or resized them would be noticed.
		result.push_back(Point2i(7, 7));
		Size2i size(9, 9);
		varlo_test::OutputCapture cap;
		Geometry::make_atlas(rects, result, size);
		ASSERT_EQ(1u, cap.errors().size());
		EXPECT_EQ(r.message, cap.errors()[0]);
		ASSERT_EQ(1, result.size());
		EXPECT_EQ(Point2i(7, 7), result[0]);
		EXPECT_EQ(Size2i(9, 9), size);
	}
}

} // namespace

namespace {

// ---- Triangle soups -----------------------------------------------------------

DVector<Face3> soup(const std::vector<Face3> &p_faces) {
	DVector<Face3> out;
	for (const Face3 &f : p_faces)
		out.push_back(f);
	return out;
}

TEST(GeometryWrap, ShellSizes) {
	struct Row {
		const char *name;
		std::vector<Face3> faces;
		int triangles;
		Vector3 voxel;
	};
	// The half-unit triangle becomes 0.5 + 2 * 0.01 = 0.52 wide and 0.02 thick. In the last row
	// 100.02 is split into 20 cells of 5.001 each; neighbouring cells share a side that is not
	// built, which leaves 82 cell sides and 164 triangles.
	const Row rows[] = {
		// Bounds grow by 0.01 per side: one 0.02 cell, nothing solid.
		{ "empty soup", {}, 0, Vector3(0.02, 0.02, 0.02) },
		// One solid cell: two triangles on each of its six sides.
		{ "one small triangle", { Face3(Vector3(0, 0, 0), Vector3(0.5, 0, 0), Vector3(0, 0.5, 0)) }, 12, Vector3(0.52, 0.52, 0.02) },
		// 100 wide: 20 cells in a row; 4 long sides each plus 2 ends.
		{ "100 units wide", { Face3(Vector3(0, 0, 0), Vector3(100, 0, 0), Vector3(0, 0.5, 0)) }, 2 * (20 * 4 + 2), Vector3(100.02 / 20, 0.52, 0.02) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		varlo_test::OutputCapture cap;
		float error = -1;
		DVector<Face3> shell = Geometry::wrap_geometry(soup(r.faces), &error);
		EXPECT_EQ(r.triangles, shell.size());
		// The reported error is the diagonal of one cell: for the small triangle sqrt(0.52² +
		// 0.52² + 0.02²), about 0.736. It starts at -1 so that a value left unwritten can't match.
		EXPECT_NEAR(r.voxel.length(), error, 1e-4);
		EXPECT_EQ("Wrapper: Initializing Cells\nWrapper (1/6): Plotting Faces\nWrapper (2/6) Flood Filling\n"
				  "Wrapper (3/6): Building Faces\nWrapper (4/6): Transforming Back Vertices\n"
				  "Wrapper (5/6): Grid Cleanup\nWrapper (6/6): Finished.\n",
				cap.text());
	}
}

// The twelve triangles of a closed box 0..6: the 5×5×5 cells inside are
// enclosed, so only the outer surface (7×7 cell sides per side) is built.
TEST(GeometryWrap, HollowBoxBuildsOnlyTheOuterSurface) {
	varlo_test::OutputCapture quiet;
	DVector<Face3> box;
	// A 0..6 cube surface from a one-cell shell, scaled up.
	DVector<Face3> unit = Geometry::wrap_geometry(soup({ Face3(Vector3(0, 0, 0), Vector3(0.5, 0, 0), Vector3(0, 0.5, 0.5)) }));
	ASSERT_EQ(12, unit.size());
	// The shell's coordinates lie near -0.01 and 0.51, so the threshold 0.25 tells the low from
	// the high side and maps them to 0 and 6. This needs a source triangle that spans all three
	// axes; a flat one would have both sides below 0.25 on one axis and crush the box.
	for (int i = 0; i < unit.size(); i++) {
		Face3 f = unit[i];
		for (int j = 0; j < 3; j++)
			for (int a = 0; a < 3; a++)
				f.vertex[j][a] = f.vertex[j][a] < 0.25 ? 0 : 6;
		box.push_back(f);
	}
	DVector<Face3> shell = Geometry::wrap_geometry(box);
	// Building the walls of the inner hollow as well would add 6 * 5 * 5 * 2 = 300 triangles to
	// the expected 588.
	EXPECT_EQ(6 * 7 * 7 * 2, shell.size());
	for (int i = 0; i < shell.size(); i++)
		for (int j = 0; j < 3; j++) {
			const Vector3 &v = shell[i].vertex[j];
			// One coordinate at either outer limit is enough, since a vertex in the middle of a
			// wall touches the limit on one axis. Cells are 6.02 / 7 = 0.86 wide, so vertices of
			// an inner wall would lie between 0.85 and 5.15 and fail.
			bool on_surface = false;
			for (int a = 0; a < 3; a++)
				on_surface = on_surface || std::fabs(v[a] + 0.01f) < 1e-4 || std::fabs(v[a] - 6.01f) < 1e-4;
			EXPECT_TRUE(on_surface) << i;
		}
}

TEST(GeometrySeparate, Objects) {
	varlo_test::OutputCapture quiet;
	// Two one-cell shells five units apart: two closed objects of 12 faces.
	DVector<Face3> two = Geometry::wrap_geometry(soup({ Face3(Vector3(0, 0, 0), Vector3(0.3, 0, 0), Vector3(0, 0.3, 0)), Face3(Vector3(5, 0, 0), Vector3(5.3, 0, 0), Vector3(5, 0.3, 0)) }));
	ASSERT_EQ(24, two.size());
	// Feed the second shell's faces first: it becomes object 0.
	DVector<Face3> input;
	// Two passes split the faces at x = 2.5, halfway between the shells, and keep their order
	// within each shell. That makes input[o * 12 + i] the expected face i of object o below.
	for (int i = 0; i < 24; i++)
		if (two[i].vertex[0].x > 2.5)
			input.push_back(two[i]);
	for (int i = 0; i < 24; i++)
		if (two[i].vertex[0].x <= 2.5)
			input.push_back(two[i]);

	quiet.take(); // drop the wrapper's progress lines
	DVector<DVector<Face3> > objects = Geometry::separate_objects(input);
	ASSERT_EQ(2, objects.size());
	for (int o = 0; o < 2; o++) {
		DVector<Face3> obj = objects[o];
		ASSERT_EQ(12, obj.size());
		for (int i = 0; i < 12; i++)
			EXPECT_EQ(input[o * 12 + i].vertex[0], obj[i].vertex[0]);
	}
	EXPECT_TRUE(quiet.errors().empty());
}

TEST(GeometrySeparate, OpenAndOverSharedEdges) {
	varlo_test::OutputCapture quiet;
	DVector<Face3> cube = Geometry::wrap_geometry(soup({ Face3(Vector3(0, 0, 0), Vector3(0.5, 0, 0), Vector3(0, 0.5, 0)) }));

	// A lone triangle is never valid: no object, nothing printed.
	{
		// Emptying the capture right before the call makes the check after it see nothing but what
		// separate_objects reports.
		quiet.take(); // drop the wrapper's progress lines
		EXPECT_EQ(0, Geometry::separate_objects(soup({ cube[0] })).size());
		EXPECT_TRUE(quiet.errors().empty());
	}
	// A cube missing one triangle: its three neighbours have an open edge,
	// are reported when the walk reaches them, and are left out.
	{
		DVector<Face3> open;
		for (int i = 1; i < cube.size(); i++)
			open.push_back(cube[i]);
		quiet.take(); // drop the wrapper's progress lines
		DVector<DVector<Face3> > objects = Geometry::separate_objects(open);
		ASSERT_EQ(1, objects.size());
		// Of the 12 triangles one is missing and its three neighbours are dropped, which leaves 8.
		// They still form one object because the walk goes on through the remaining links.
		EXPECT_EQ(8, objects[0].size());
		std::vector<std::string> errors = quiet.errors();
		ASSERT_EQ(3u, errors.size());
		for (const std::string &e : errors)
			EXPECT_EQ("Index p_faces[p_index].links[i].face out of size (len).", e);
	}
	// A third face on one edge: empty result.
	{
		DVector<Face3> three = cube;
		// Repeating face 0 puts a third face on its edges, which already join two. The links hold
		// one neighbour per edge, so the whole input is refused, instead of an object being left
		// out.
		three.push_back(cube[0]);
		quiet.take(); // drop the wrapper's progress lines
		EXPECT_EQ(0, Geometry::separate_objects(three).size());
		std::vector<std::string> errors = quiet.errors();
		ASSERT_EQ(2u, errors.size());
		EXPECT_EQ("already linked", errors[0]); // the report's own line end is not kept
		EXPECT_EQ("Condition ' error ' is true. returned: DVector< DVector< Face3 > >()", errors[1]);
	}
}

} // namespace
