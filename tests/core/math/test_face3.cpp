/*************************************************************************/
/*  test_face3.cpp                                                       */
/*************************************************************************/
#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "core/math/math_test_util.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using math_test::expect_vec;
using varlo_test::str;

// Vertices are compared by position, so a face listing the same corners from another starting
// vertex fails even though its winding is equal.
void expect_face(const Face3 &p_expected, const Face3 &p_actual) {
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(::testing::Message() << "vertex " << i);
		expect_vec(p_expected.vertex[i], p_actual.vertex[i]);
	}
}

// The right triangle in the z = 0 plane.
const Face3 TRI(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));

} // namespace

TEST(Face3, PlaneWindingAreaAndMedian) {
	// Without an argument the winding is clockwise. Seen from +z the vertices of TRI run
	// counterclockwise, so the clockwise normal points to -z and the counterclockwise one to +z.
	const Plane cw = TRI.get_plane();
	expect_vec(Vector3(0, 0, -1), cw.normal);
	EXPECT_EQ(0.0f, cw.d);
	expect_vec(Vector3(0, 0, 1), TRI.get_plane(COUNTERCLOCKWISE).normal);
	// The answer depends on where the face lies relative to the origin, not on vertex order alone:
	// the same triangle moved to z = -1 gives the opposite result. TRI's plane contains the
	// origin, and that tie counts as clockwise.
	EXPECT_EQ(CLOCKWISE, TRI.get_clock_dir());
	EXPECT_EQ(COUNTERCLOCKWISE, Face3(Vector3(0, 0, -1), Vector3(1, 0, -1), Vector3(0, 1, -1)).get_clock_dir());
	EXPECT_EQ(1.0f, TRI.get_area()); // not halved
	expect_vec(Vector3(1.0f / 3, 1.0f / 3, 0), TRI.get_median_point());

	// The minimum is (-1, 0, 3) and the maximum (1, 5, 4); the box stores the difference as its
	// size.
	const AABB box = Face3(Vector3(1, 2, 3), Vector3(-1, 5, 3), Vector3(0, 0, 4)).get_aabb();
	expect_vec(Vector3(-1, 0, 3), box.pos);
	expect_vec(Vector3(2, 5, 1), box.size);
}

// The measure is the squared cross product, which shrinks with size as well as with shape. A
// well-formed right triangle with legs of 1e-3 has a cross product of 1e-6, squared 1e-12, and so
// counts as degenerate too.
TEST(Face3, Degenerate) {
	struct Row {
		const char *name;
		Face3 face;
		bool degenerate;
	};
	const Row rows[] = {
		{ "right triangle", TRI, false },
		{ "collinear", Face3(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)), true },
		{ "equal points", Face3(Vector3(3, 3, 3), Vector3(3, 3, 3), Vector3(3, 3, 3)), true },
		// |cross|² against the double 1e-10: 1.0201e-10 is not degenerate,
		// while 1e-5f squared in float (9.9999994e-11) is.
		{ "just above", Face3(Vector3(0, 0, 0), Vector3(1.01e-5f, 0, 0), Vector3(0, 1, 0)), false },
		{ "at 1e-5", Face3(Vector3(0, 0, 0), Vector3(1e-5f, 0, 0), Vector3(0, 1, 0)), true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.degenerate, r.face.is_degenerate());
	}
}

TEST(Face3, SplitByPlane) {
	// The normal is +y, so a true flag in over means the piece lies at y > 0 or was assigned to
	// that side.
	const Plane y0(0, 1, 0, 0);
	struct Row {
		const char *name;
		Face3 face;
		int count;
		// Only the first count entries of res and over are meaningful; the remaining ones are
		// default values and are not compared.
		Face3 res[3];
		bool over[3];
	};
	// In the first row the edges from (0, -1) to (1, 1) and (-1, 1) cross y = 0 halfway, at x =
	// 0.5 and -0.5. The part above has four corners q0..q3 and is split into q0 q1 q2 and q2 q3
	// q0, which keeps the winding; the part below is one triangle. A face lying in the plane is
	// reported once for each side.
	const Row rows[] = {
		{ "spanning with two above", Face3(Vector3(0, -1, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0)), 3,
				{ Face3(Vector3(0.5f, 0, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0)),
						Face3(Vector3(-1, 1, 0), Vector3(-0.5f, 0, 0), Vector3(0.5f, 0, 0)),
						Face3(Vector3(0, -1, 0), Vector3(0.5f, 0, 0), Vector3(-0.5f, 0, 0)) },
				{ true, true, false } },
		{ "wholly above", Face3(Vector3(0, 1, 0), Vector3(1, 2, 0), Vector3(0, 3, 1)), 1,
				{ Face3(Vector3(0, 1, 0), Vector3(1, 2, 0), Vector3(0, 3, 1)) }, { true } },
		{ "lying in the plane", Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)), 2,
				{ Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)), Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)) },
				{ true, false } },
		// One vertex on the plane, the others on opposite sides: two halves.
		{ "vertex on the plane, spanning", Face3(Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(1, -1, 0)), 2,
				{ Face3(Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(1, 0, 0)), Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, -1, 0)) },
				{ true, false } },
		// Touching the plane from above yields the face itself, once.
		{ "vertex on the plane, above", Face3(Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0)), 1,
				{ Face3(Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0)) }, { true } },
		{ "edge on the plane, below", Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 0)), 1,
				{ Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 0)) }, { false } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		Face3 res[3];
		bool over[3] = { false, false, false };
		// A wrong count ends the test here, because the loop below would otherwise read faces that
		// were not written.
		ASSERT_EQ(r.count, r.face.split_by_plane(y0, res, over));
		for (int i = 0; i < r.count; i++) {
			SCOPED_TRACE(::testing::Message() << "result face " << i);
			expect_face(r.res[i], res[i]);
			EXPECT_EQ(r.over[i], over[i]);
		}
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(Face3, SplitDegenerateReports) {
	OutputCapture cap;
	Face3 res[3];
	bool over[3];
	// A face without a usable normal is refused with one error and a count of 0, so res and over
	// hold nothing to read.
	EXPECT_EQ(0, Face3(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)).split_by_plane(Plane(0, 1, 0, 0), res, over));
	EXPECT_EQ(std::vector<std::string>(1, "Condition ' is_degenerate() ' is true. returned: 0"), cap.errors());
}

TEST(Face3, SideOf) {
	struct Row {
		const char *name;
		Face3 other;
		Face3::Side side;
	};
	// Vertices on the plane do not decide the side: the touching face is judged by its two
	// vertices at z = 1. The crossing one has vertices at -1, 1 and 0 and spans. Offsets of 5e-6
	// to either side still count as on the plane, so that face is coplanar rather than spanning.
	const Row rows[] = {
		{ "itself", TRI, Face3::SIDE_COPLANAR },
		// The clockwise normal is (0, 0, -1): over means z < 0.
		{ "below z = 0", Face3(Vector3(0, 0, -1), Vector3(1, 0, -2), Vector3(0, 1, -1)), Face3::SIDE_OVER },
		{ "above z = 0", Face3(Vector3(0, 0, 1), Vector3(1, 0, 2), Vector3(0, 1, 1)), Face3::SIDE_UNDER },
		{ "touching from above", Face3(Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(0, 1, 1)), Face3::SIDE_UNDER },
		{ "crossing", Face3(Vector3(0, 0, -1), Vector3(1, 0, 1), Vector3(0, 1, 0)), Face3::SIDE_SPANNING },
		{ "within tolerance", Face3(Vector3(0, 0, 5e-6f), Vector3(1, 0, -5e-6f), Vector3(0, 1, 0)), Face3::SIDE_COPLANAR },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.side, TRI.get_side_of(r.other));
	}
	// Reversing the winding flips the normal, so the face below z = 0 goes from over to under. The
	// index refers to the table above and must follow it if rows move.
	EXPECT_EQ(Face3::SIDE_UNDER, TRI.get_side_of(rows[1].other, COUNTERCLOCKWISE));
}

TEST(Face3, RandomPointInsideDrawsTwiceAndStaysInside) {
	// Records the third number of the seeded sequence. After reseeding, one call to
	// get_random_point_inside must leave the generator exactly there, so using more or fewer draws
	// would shift the later values for code that replays a seed.
	Math::seed(777);
	Math::rand();
	Math::rand();
	const uint32_t third = Math::rand();

	Math::seed(777);
	TRI.get_random_point_inside();
	EXPECT_EQ(third, Math::rand());

	// The generator continues from the seed above, so the 200 points are the same in each run. For
	// TRI, x >= 0, y >= 0 and x + y <= 1 describe the inside exactly, with no allowance for
	// rounding.
	for (int i = 0; i < 200; i++) {
		const Vector3 p = TRI.get_random_point_inside();
		SCOPED_TRACE(::testing::Message() << "point " << p.x << " " << p.y << " " << p.z);
		EXPECT_GE(p.x, 0.0f);
		EXPECT_GE(p.y, 0.0f);
		EXPECT_LE(p.x + p.y, 1.0f);
		EXPECT_EQ(0.0f, p.z);
	}
}

TEST(Face3, ClosestPoint) {
	struct Row {
		Vector3 p, closest;
	};
	// The hypotenuse is the line x + y = 1. Point (2, 2) projects onto it at (0.5, 0.5). Point (3,
	// 0.5) projects to (1.75, -0.75), which is past the end of the edge, so the result is clamped
	// to V1.
	const Row rows[] = {
		{ Vector3(0.25f, 0.25f, 5), Vector3(0.25f, 0.25f, 0) }, // inside
		{ Vector3(-1, -1, 0), Vector3(0, 0, 0) }, // corner V0
		{ Vector3(2, 2, 0), Vector3(0.5f, 0.5f, 0) }, // across the hypotenuse
		{ Vector3(2, -1, 0), Vector3(1, 0, 0) }, // corner V1
		{ Vector3(-1, 2, 0), Vector3(0, 1, 0) }, // corner V2
		{ Vector3(0.5f, -3, 1), Vector3(0.5f, 0, 0) }, // edge V0 V1
		{ Vector3(-2, 0.75f, 0), Vector3(0, 0.75f, 0) }, // edge V0 V2
		{ Vector3(3, 0.5f, 0), Vector3(1, 0, 0) }, // beyond V1 along the hypotenuse side
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << "p " << r.p.x << " " << r.p.y << " " << r.p.z);
		expect_vec(r.closest, TRI.get_closest_point_to(r.p));
	}
}

TEST(Face3, Support) {
	// The offset of 5 in z shows that the support points come back transformed, not in the face's
	// own coordinates.
	const Transform lift(Matrix3(), Vector3(0, 0, 5));
	struct Row {
		const char *name;
		Vector3 normal;
		int max;
		int count;
		Vector3 points[3];
	};
	// Ties decide the kind of support. Along -y both V0 and V1 have the dot product 0 and V2 has
	// -1, giving an edge; along +x only V1 reaches 1, giving a vertex. The limit cuts the list
	// after its first entries.
	const Row rows[] = {
		{ "the face", Vector3(0, 0, -1), 3, 3, { Vector3(0, 0, 5), Vector3(1, 0, 5), Vector3(0, 1, 5) } },
		{ "the face, at most 2", Vector3(0, 0, -1), 2, 2, { Vector3(0, 0, 5), Vector3(1, 0, 5) } },
		{ "an edge", Vector3(0, -1, 0), 3, 2, { Vector3(0, 0, 5), Vector3(1, 0, 5) } },
		{ "an edge, at most 1", Vector3(0, -1, 0), 1, 1, { Vector3(0, 0, 5) } },
		{ "a vertex", Vector3(1, 0, 0), 3, 1, { Vector3(1, 0, 5) } },
		// Facing away: every edge is perpendicular; the first through the
		// furthest vertex (V0 on a tie) supports.
		{ "the far side", Vector3(0, 0, 1), 3, 2, { Vector3(0, 0, 5), Vector3(1, 0, 5) } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector3 points[3];
		// -1 cannot be a real count, so it shows whether get_support wrote one.
		int count = -1;
		TRI.get_support(r.normal, lift, points, &count, r.max);
		// Stops before the loop, whose bound is the returned count, could run past the
		// three-element arrays.
		ASSERT_EQ(r.count, count);
		for (int i = 0; i < count; i++)
			expect_vec(r.points[i], points[i]);
	}

	// max <= 0 writes nothing, not even the count.
	Vector3 untouched[1] = { Vector3(7, 7, 7) };
	int count = -1;
	TRI.get_support(Vector3(0, 0, -1), lift, untouched, &count, 0);
	EXPECT_EQ(-1, count);
	expect_vec(Vector3(7, 7, 7), untouched[0]);
}

TEST(Face3, ProjectRangeAndBoxOverlap) {
	real_t min = 9, max = 9;
	// The range is made of raw dot products 0, 1 and 1, so the axis is not normalized; a unit axis
	// would give about 0.707 as the maximum.
	TRI.project_range(Vector3(1, 1, 0), Transform(), min, max);
	EXPECT_EQ(0.0f, min);
	EXPECT_EQ(1.0f, max);
	// The moved vertices have x = 2, 3 and 2, giving -2, -3 and -2. The outputs still hold 0 and 1
	// from the call above, so they must be overwritten, not widened.
	TRI.project_range(Vector3(-1, 0, 0), Transform(Matrix3(), Vector3(2, 0, 0)), min, max);
	EXPECT_EQ(-3.0f, min);
	EXPECT_EQ(-2.0f, max);

	struct Row {
		const char *name;
		AABB box;
		bool overlaps;
	};
	// The box past the hypotenuse overlaps TRI's own bounds on each coordinate axis, yet its
	// smallest x + y is 1.6, above 1, so only a test along the slanted edge's direction separates
	// them. The box around the hypotenuse runs from 0.8 to 1.2 in that sum and therefore overlaps.
	const Row rows[] = {
		{ "around an inner point", AABB(Vector3(0.2f, 0.2f, -0.1f), Vector3(0.1f, 0.1f, 0.2f)), true },
		{ "past the hypotenuse", AABB(Vector3(0.8f, 0.8f, -0.1f), Vector3(0.1f, 0.1f, 0.2f)), false },
		{ "above the plane", AABB(Vector3(0.2f, 0.2f, 0.1f), Vector3(0.1f, 0.1f, 0.2f)), false },
		{ "beside along x", AABB(Vector3(1.5f, 0, -0.1f), Vector3(0.2f, 0.2f, 0.2f)), false },
		{ "around the hypotenuse", AABB(Vector3(0.4f, 0.4f, -0.1f), Vector3(0.2f, 0.2f, 0.2f)), true },
		{ "enclosing", AABB(Vector3(-1, -1, -1), Vector3(3, 3, 2)), true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.overlaps, TRI.intersects_aabb(r.box));
	}
}

TEST(Face3, RayAndSegment) {
	struct Row {
		const char *name;
		Vector3 from, dir;
		bool hit;
		Vector3 point;
	};
	// The boundary of the triangle counts as a hit, but a hit at distance zero does not. The
	// nearly parallel ray would meet the plane at (0.45, 0.25), inside the triangle, so only the
	// determinant tolerance turns it down.
	const Row rays[] = {
		{ "down onto it", Vector3(0.25f, 0.25f, 1), Vector3(0, 0, -1), true, Vector3(0.25f, 0.25f, 0) },
		{ "up from below (two-sided)", Vector3(0.25f, 0.25f, -1), Vector3(0, 0, 1), true, Vector3(0.25f, 0.25f, 0) },
		{ "unnormalized direction", Vector3(0.25f, 0.25f, 1), Vector3(0, 0, -2), true, Vector3(0.25f, 0.25f, 0) },
		{ "on the hypotenuse", Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -1), true, Vector3(0.5f, 0.5f, 0) },
		{ "on a vertex", Vector3(0, 0, 1), Vector3(0, 0, -1), true, Vector3(0, 0, 0) },
		{ "outside", Vector3(0.6f, 0.6f, 1), Vector3(0, 0, -1), false, Vector3() },
		{ "pointing away", Vector3(0.25f, 0.25f, 1), Vector3(0, 0, 1), false, Vector3() },
		{ "starting on it", Vector3(0.25f, 0.25f, 0), Vector3(0, 0, -1), false, Vector3() },
		{ "in the plane", Vector3(-1, 0.25f, 0), Vector3(1, 0, 0), false, Vector3() },
		// Determinant 5e-6 is inside the tolerance, 2e-5 outside it.
		{ "nearly parallel", Vector3(0.25f, 0.25f, 1e-6f), Vector3(1, 0, -5e-6f), false, Vector3() },
	};
	for (const Row &r : rays) {
		SCOPED_TRACE(r.name);
		Vector3 point(9, 9, 9);
		EXPECT_EQ(r.hit, TRI.intersects_ray(r.from, r.dir, &point));
		// The Geometry function takes loose vertices and must agree with the method on each row,
		// so a change to one has to be matched in the other.
		EXPECT_EQ(r.hit, Geometry::ray_intersects_triangle(r.from, r.dir, TRI.vertex[0], TRI.vertex[1], TRI.vertex[2]));
		// On a miss the output point must keep the caller's value (9, 9, 9).
		expect_vec(r.hit ? r.point : Vector3(9, 9, 9), point);
	}
	// Slope -2e-5 takes this ray from z = 1e-5 to the plane after half its direction, at (0.25,
	// 0.25, 0). The point argument is optional and left out here.
	EXPECT_TRUE(TRI.intersects_ray(Vector3(-0.25f, 0.25f, 1e-5f), Vector3(1, 0, -2e-5f)));

	struct SegRow {
		const char *name;
		Vector3 from, to;
		bool hit;
		Vector3 point;
	};
	// The end of a segment is inclusive and its start exclusive. A path going from z = 1 to 0 and
	// then from 0 to -1 therefore hits the face once, with its first segment.
	const SegRow segments[] = {
		{ "crossing", Vector3(0.25f, 0.25f, 1), Vector3(0.25f, 0.25f, -1), true, Vector3(0.25f, 0.25f, 0) },
		{ "ending on it", Vector3(0.25f, 0.25f, 1), Vector3(0.25f, 0.25f, 0), true, Vector3(0.25f, 0.25f, 0) },
		{ "crossing upwards", Vector3(0.25f, 0.5f, -3), Vector3(0.25f, 0.5f, 1), true, Vector3(0.25f, 0.5f, 0) },
		{ "ending short", Vector3(0.25f, 0.25f, 1), Vector3(0.25f, 0.25f, 0.5f), false, Vector3() },
		{ "starting on it", Vector3(0.25f, 0.25f, 0), Vector3(0.25f, 0.25f, -1), false, Vector3() },
		{ "beside it", Vector3(2, 2, 1), Vector3(2, 2, -1), false, Vector3() },
	};
	for (const SegRow &r : segments) {
		SCOPED_TRACE(r.name);
		Vector3 point(9, 9, 9);
		EXPECT_EQ(r.hit, TRI.intersects_segment(r.from, r.to, &point));
		EXPECT_EQ(r.hit, Geometry::segment_intersects_triangle(r.from, r.to, TRI.vertex[0], TRI.vertex[1], TRI.vertex[2]));
		expect_vec(r.hit ? r.point : Vector3(9, 9, 9), point);
	}
}

TEST(Face3, Text) {
	// The nine coordinates are printed flat, vertex by vertex, with no brackets to mark where one
	// vertex ends.
	EXPECT_EQ("0, 0, 0, 1, 0, 0, 0, 1, 0", str(TRI));
	EXPECT_EQ("1.5, -2, 3, 0, 0, 0, 0, 0, 0", str(Face3(Vector3(1.5f, -2, 3), Vector3(), Vector3())));
}
