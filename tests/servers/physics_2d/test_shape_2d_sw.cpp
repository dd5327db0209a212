/*************************************************************************/
/*  test_shape_2d_sw.cpp                                                 */
/*************************************************************************/
// The server shapes: supports, projections, point and segment tests,
// inertia, data forms and what owners hear.

#include "servers/physics_2d/shape_2d_sw.h"

#include "shape_test_data.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Packs two values into an Array, the form the rows use for a line (normal, then distance) and for
// a capsule given as an array (height, then radius).
Array arr2(const Variant &p_a, const Variant &p_b) {
	Array a;
	a.push_back(p_a);
	a.push_back(p_b);
	return a;
}

// Builds the concrete class for p_type and configures it through set_data, so the tests can work
// through the base class alone. p_type must be one of the listed cases: s stays null in the
// default branch and is dereferenced right after the switch. The caller owns the result.
std::unique_ptr<Shape2DSW> make_shape(Physics2DServer::ShapeType p_type, const Variant &p_data) {
	std::unique_ptr<Shape2DSW> s;
	switch (p_type) {
		case Physics2DServer::SHAPE_LINE: s.reset(new LineShape2DSW); break;
		case Physics2DServer::SHAPE_RAY: s.reset(new RayShape2DSW); break;
		case Physics2DServer::SHAPE_SEGMENT: s.reset(new SegmentShape2DSW); break;
		case Physics2DServer::SHAPE_CIRCLE: s.reset(new CircleShape2DSW); break;
		case Physics2DServer::SHAPE_RECTANGLE: s.reset(new RectangleShape2DSW); break;
		case Physics2DServer::SHAPE_CAPSULE: s.reset(new CapsuleShape2DSW); break;
		case Physics2DServer::SHAPE_CONVEX_POLYGON: s.reset(new ConvexPolygonShape2DSW); break;
		case Physics2DServer::SHAPE_CONCAVE_POLYGON: s.reset(new ConcavePolygonShape2DSW); break;
		default: break;
	}
	s->set_data(p_data);
	return s;
}

// The unit square both ways round (made once the engine's pools exist).
Variant square_ccw() {
	return shape_test_points({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
}
Variant square_cw() {
	// This is the reverse of the list above and starts at (0, 1), so the same index names a
	// different vertex and edge in the two squares.
	return shape_test_points({ Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) });
}

// Counts change notices so tests can tell an accepted configuration from a refused one.
// remove_shape does nothing, so a test has to detach the owner with remove_owner before the shape
// is destroyed.
struct CountingOwner : public ShapeOwner2DSW {
	int changed = 0;
	void _shape_changed() override { changed++; }
	void remove_shape(Shape2DSW *p_shape) override {}
};

} // namespace

// Checks get_supports and get_support together, in the shape's own space. A direction that meets
// an edge squarely yields both ends of that edge, any other yields a single point, and a line
// yields none.
TEST(Shape2DSW, SupportsTable) {
	struct Row {
		const char *name;
		Physics2DServer::ShapeType type;
		Variant data;
		Vector2 dir;
		// The order matters: points are compared slot by slot, and the first one is also the
		// answer expected from get_support.
		std::vector<Vector2> expected;
	};
	// Capsule data is (radius, height), with the height measured between the cap centres. For (5,
	// 20) the side ends at y = 10 and -10, and the tip lies at 10 + 5 = 15. The threshold row is
	// tilted slightly off +x and still yields the whole edge, unlike (0.6, 0.8), which yields one
	// corner. In the concave row (10, 0) and (10, 10) tie along +x and the earlier point wins.
	const Row rows[] = {
		{ "line has none", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 0), Vector2(0, 1), {} },
		{ "ray up", Physics2DServer::SHAPE_RAY, 4, Vector2(0, 1), { Vector2(0, 4) } },
		{ "ray down", Physics2DServer::SHAPE_RAY, 4, Vector2(0, -1), { Vector2(0, 0) } },
		{ "segment facing", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Vector2(0, -1), { Vector2(0, 0), Vector2(10, 0) } },
		{ "segment along", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Vector2(1, 0), { Vector2(10, 0) } },
		{ "segment against", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Vector2(-1, 0), { Vector2(0, 0) } },
		{ "circle", Physics2DServer::SHAPE_CIRCLE, 2, Vector2(0.6, 0.8), { Vector2(0.6, 0.8) * 2 } },
		{ "rectangle +x", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(1, 0), { Vector2(2, 3), Vector2(2, -3) } },
		{ "rectangle -y", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(0, -1), { Vector2(2, -3), Vector2(-2, -3) } },
		{ "rectangle corner", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(0.6, 0.8), { Vector2(2, 3) } },
		{ "rectangle within the threshold", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(0.99999, 0.0044721), { Vector2(2, 3), Vector2(2, -3) } },
		{ "capsule side", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Vector2(1, 0), { Vector2(5, 10), Vector2(5, -10) } },
		{ "capsule bottom", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Vector2(0, -1), { Vector2(0, -15) } },
		{ "convex edge", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), Vector2(1, 0), { Vector2(1, 0), Vector2(1, 1) } },
		{ "convex edge, clockwise", Physics2DServer::SHAPE_CONVEX_POLYGON, square_cw(), Vector2(1, 0), { Vector2(1, 1), Vector2(1, 0) } },
		{ "convex vertex", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), Vector2(0.6, 0.8), { Vector2(1, 1) } },
		{ "concave first best", Physics2DServer::SHAPE_CONCAVE_POLYGON, shape_test_points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10) }), Vector2(1, 0), { Vector2(10, 0) } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::unique_ptr<Shape2DSW> s = make_shape(row.type, row.data);
		Vector2 out[2];
		// Starting from -1, which no row expects, exposes a get_supports that leaves the count
		// unset, even for the line, where 0 is right.
		int amount = -1;
		s->get_supports(row.dir, out, amount);
		// This has to be fatal, because the loop below indexes both out and row.expected by
		// amount.
		ASSERT_EQ(amount, (int)row.expected.size());
		for (int i = 0; i < amount; i++) {
			EXPECT_EQ(out[i], row.expected[i]) << i;
		}
		// A shape without supports answers with the zero vector, so a caller cannot tell that
		// result from a real support at the origin.
		EXPECT_EQ(s->get_support(row.dir), row.expected.empty() ? Vector2() : row.expected[0]);
	}
}

// Pins down which shapes have an inside and whether their boundary belongs to it. Rays, segments
// and concave outlines contain nothing, not even a point lying on them.
TEST(Shape2DSW, ContainsPointTable) {
	struct Row {
		const char *name;
		Physics2DServer::ShapeType type;
		Variant data;
		Vector2 point;
		bool inside;
	};
	// A line contains the side its normal points away from. The boundary is outside for the line,
	// circle, rectangle and capsule but inside for the convex polygon. The point (4, 13) is 4
	// across and 3 up from the cap centre (0, 10); 16 + 9 = 25 puts it exactly 5 away, on the rim,
	// so it is out although the bounding box holds it.
	const Row rows[] = {
		{ "line below", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 0), Vector2(3, -1), true },
		{ "line on", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 0), Vector2(3, 0), false },
		{ "ray", Physics2DServer::SHAPE_RAY, 4, Vector2(0, 1), false },
		{ "segment", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Vector2(5, 0), false },
		{ "circle in", Physics2DServer::SHAPE_CIRCLE, 2, Vector2(1.9, 0), true },
		{ "circle rim", Physics2DServer::SHAPE_CIRCLE, 2, Vector2(2, 0), false },
		{ "rectangle in", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(-1.9, 2.9), true },
		{ "rectangle edge", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(2, 0), false },
		{ "capsule cap", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Vector2(0, 14.9), true },
		{ "capsule past the cap", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Vector2(4, 13), false },
		{ "convex in", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), Vector2(0.5, 0.5), true },
		{ "convex in, clockwise", Physics2DServer::SHAPE_CONVEX_POLYGON, square_cw(), Vector2(0.5, 0.5), true },
		{ "convex on an edge", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), Vector2(1, 0.5), true },
		{ "convex out", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), Vector2(1.5, 0.5), false },
		{ "convex out, clockwise", Physics2DServer::SHAPE_CONVEX_POLYGON, square_cw(), Vector2(1.5, 0.5), false },
		{ "concave", Physics2DServer::SHAPE_CONCAVE_POLYGON, shape_test_points({ Vector2(0, 0), Vector2(10, 0) }), Vector2(5, 0), false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(make_shape(row.type, row.data)->contains_point(row.point), row.inside);
	}
}

// Checks the hit flag, the hit point and the surface normal for segments given in the shape's own
// space.
TEST(Shape2DSW, IntersectSegmentTable) {
	struct Row {
		const char *name;
		Physics2DServer::ShapeType type;
		Variant data;
		Vector2 from, to;
		bool hit;
		// Rows that expect no hit leave these two out; aggregate initialisation zeroes them and
		// the loop does not read them.
		Vector2 point, normal;
	};
	// Starting inside differs by shape: the circle reports no hit, while the rectangle reports one
	// at the start point with a zero normal. A line keeps its own normal from either side, but a
	// segment's normal turns towards the side the query comes from. The line also has a small
	// tolerance: a query ending 0.00005 above it still hits at (0, 0), and one ending 0.01 above
	// it misses.
	const Row rows[] = {
		{ "circle", Physics2DServer::SHAPE_CIRCLE, 2, Vector2(-5, 0), Vector2(5, 0), true, Vector2(-2, 0), Vector2(-1, 0) },
		{ "circle from inside", Physics2DServer::SHAPE_CIRCLE, 2, Vector2(0, 0), Vector2(5, 0), false },
		{ "circle, no length", Physics2DServer::SHAPE_CIRCLE, 2, Vector2(5, 0), Vector2(5, 0), false },
		{ "line", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 0), Vector2(0, 5), Vector2(0, -5), true, Vector2(0, 0), Vector2(0, 1) },
		{ "line from below", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 0), Vector2(0, -5), Vector2(0, 5), true, Vector2(0, 0), Vector2(0, 1) },
		{ "line just short", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 0), Vector2(0, 10), Vector2(0, 0.00005), true, Vector2(0, 0), Vector2(0, 1) },
		{ "line short", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 0), Vector2(0, 10), Vector2(0, 0.01), false },
		{ "ray", Physics2DServer::SHAPE_RAY, 4, Vector2(-1, 1), Vector2(1, 1), false },
		{ "segment from below", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Vector2(5, -5), Vector2(5, 5), true, Vector2(5, 0), Vector2(0, -1) },
		{ "segment from above", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Vector2(5, 5), Vector2(5, -5), true, Vector2(5, 0), Vector2(0, 1) },
		{ "rectangle", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(-5, 0), Vector2(5, 0), true, Vector2(-2, 0), Vector2(-1, 0) },
		{ "rectangle from inside", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(0, 0), Vector2(5, 0), true, Vector2(0, 0), Vector2(0, 0) },
		{ "capsule cap", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Vector2(0, 30), Vector2(0, 0), true, Vector2(0, 15), Vector2(0, 1) },
		{ "capsule side", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Vector2(-10, 0), Vector2(10, 0), true, Vector2(-5, 0), Vector2(-1, 0) },
		{ "convex", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), Vector2(0.5, 3), Vector2(0.5, -3), true, Vector2(0.5, 1), Vector2(0, 1) },
		{ "convex, clockwise", Physics2DServer::SHAPE_CONVEX_POLYGON, square_cw(), Vector2(3, 0.5), Vector2(-3, 0.5), true, Vector2(1, 0.5), Vector2(1, 0) },
		{ "convex miss", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), Vector2(3, 3), Vector2(4, -3), false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::unique_ptr<Shape2DSW> s = make_shape(row.type, row.data);
		// No row expects (99, 99), so the marker shows both a hit that fails to write its results
		// and a miss that writes them anyway.
		Vector2 point(99, 99), normal(99, 99);
		ASSERT_EQ(s->intersect_segment(row.from, row.to, point, normal), row.hit);
		if (row.hit) {
			EXPECT_EQ(point, row.point);
			EXPECT_EQ(normal, row.normal);
		} else {
			// nothing is written without a hit
			EXPECT_EQ(point, Vector2(99, 99));
			EXPECT_EQ(normal, Vector2(99, 99));
		}
	}
}

// Checks inertia for a mass of 2 about the shape's origin, not about its centre, so an offset adds
// mass times squared distance.
TEST(Shape2DSW, MomentOfInertiaTable) {
	struct Row {
		const char *name;
		Physics2DServer::ShapeType type;
		Variant data;
		Vector2 scale;
		real_t expected;
	};
	// The scaled circle gives mass 2 times radius squared 9 times the mean scale (2 + 4) / 2 = 3,
	// or 54. The capsule counts as its bounding box: radius 1 and height 2 make it 2 wide and 2 +
	// 2 = 4 tall, hence 4 + 16. The offset segment runs from (0, 2) to (2, 2), so its middle (1,
	// 2) adds 1 + 4 = 5. The convex square scaled by 2 is centred on (1, 1), which adds 2.
	const Row rows[] = {
		{ "line", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 0), Vector2(1, 1), 0 },
		{ "ray", Physics2DServer::SHAPE_RAY, 4, Vector2(1, 1), 0 },
		{ "circle", Physics2DServer::SHAPE_CIRCLE, 3, Vector2(1, 1), 18 },
		{ "circle scaled", Physics2DServer::SHAPE_CIRCLE, 3, Vector2(2, 4), 2 * 9 * 3 },
		{ "rectangle", Physics2DServer::SHAPE_RECTANGLE, Vector2(1, 2), Vector2(1, 1), 2.0f * (4 + 16) / 12.0f },
		{ "segment", Physics2DServer::SHAPE_SEGMENT, Rect2(-1, 0, 1, 0), Vector2(1, 1), 2.0f * (4.0f / 12.0f) },
		{ "segment off the origin", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 2, 2, 2), Vector2(1, 1), 2.0f * (4.0f / 12.0f + 5) },
		{ "capsule box", Physics2DServer::SHAPE_CAPSULE, Vector2(1, 2), Vector2(1, 1), 2.0f * (4 + 16) / 12.0f },
		{ "convex box off the origin", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), Vector2(2, 2), 2.0f * 8 / 12.0f + 2.0f * 2 },
		{ "concave", Physics2DServer::SHAPE_CONCAVE_POLYGON, shape_test_points({ Vector2(0, 0), Vector2(10, 0) }), Vector2(1, 1), 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_FLOAT_EQ(make_shape(row.type, row.data)->get_moment_of_inertia(2, row.scale), row.expected);
	}
}

// Checks the interval a shape covers along an axis, first at rest and then swept along a cast
// vector.
TEST(Shape2DSW, ProjectionsPlainAndSwept) {
	struct Row {
		const char *name;
		Physics2DServer::ShapeType type;
		Variant data;
		Matrix32 xform;
		Vector2 axis, cast;
		real_t min, max, cast_min, cast_max;
	};
	Matrix32 moved;
	moved.set_origin(Vector2(10, 0));
	Matrix32 scaled = Matrix32().scaled(Vector2(2, 2));
	// A cast stretches the interval only on the side it moves towards. The circle covers -1 to 1;
	// a cast of 5 along the axis gives -1 to 6, and a cast of -5 gives -6 to 1. A cast across the
	// axis, as in the scaled circle and rectangle rows, changes nothing. For the ray the axis
	// points down, so a cast of (0, 1) projects to -1 and lowers the minimum from -4 to -5. The
	// line covers a fixed huge range instead of an infinite one.
	const Row rows[] = {
		{ "circle", Physics2DServer::SHAPE_CIRCLE, 1, Matrix32(), Vector2(1, 0), Vector2(5, 0), -1, 1, -1, 6 },
		{ "circle cast back", Physics2DServer::SHAPE_CIRCLE, 1, Matrix32(), Vector2(1, 0), Vector2(-5, 0), -1, 1, -6, 1 },
		{ "circle scaled", Physics2DServer::SHAPE_CIRCLE, 1, scaled, Vector2(1, 0), Vector2(0, 5), -2, 2, -2, 2 },
		{ "line", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 0), moved, Vector2(1, 0), Vector2(5, 0), -1e10, 1e10, -1e10, 1e10 },
		{ "ray", Physics2DServer::SHAPE_RAY, 4, moved, Vector2(0, -1), Vector2(0, 1), -4, 0, -5, 0 },
		{ "segment", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), moved, Vector2(1, 0), Vector2(-20, 0), 10, 20, -10, 20 },
		{ "rectangle", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), moved, Vector2(1, 0), Vector2(0, 3), 8, 12, 8, 12 },
		{ "capsule", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Matrix32(), Vector2(0, 1), Vector2(0, 1), -15, 15, -15, 16 },
		{ "convex", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), moved, Vector2(1, 0), Vector2(1, 0), 10, 11, 10, 12 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::unique_ptr<Shape2DSW> s = make_shape(row.type, row.data);
		real_t mn = 0, mx = 0;
		s->project_rangev(row.axis, row.xform, mn, mx);
		EXPECT_FLOAT_EQ(mn, row.min);
		EXPECT_FLOAT_EQ(mx, row.max);
		s->project_range_castv(row.cast, row.axis, row.xform, mn, mx);
		EXPECT_FLOAT_EQ(mn, row.cast_min);
		EXPECT_FLOAT_EQ(mx, row.cast_max);
	}
}

// Checks the supports of a swept shape, where the motion can move a support point or turn one
// point into an edge.
TEST(Shape2DSW, SupportsTransformedCast) {
	struct Row {
		const char *name;
		Physics2DServer::ShapeType type;
		Variant data;
		Vector2 axis, cast;
		std::vector<Vector2> expected;
	};
	// Points are in world space with the shape at (10, 0), so the unit circle's resting support is
	// (11, 0). Motion across the axis sweeps that point into an edge from (11, 0) to (11, 3).
	// Motion ahead moves the support to (14, 0), and motion away leaves it behind. An edge already
	// has two points, so motion along it stretches the leading end: y = 3 becomes 8 for a cast of
	// +5 while -3 stays.
	const Row rows[] = {
		{ "point, perpendicular motion", Physics2DServer::SHAPE_CIRCLE, 1, Vector2(1, 0), Vector2(0, 3), { Vector2(11, 0), Vector2(11, 3) } },
		{ "point moving ahead", Physics2DServer::SHAPE_CIRCLE, 1, Vector2(1, 0), Vector2(3, 0), { Vector2(14, 0) } },
		{ "point moving away", Physics2DServer::SHAPE_CIRCLE, 1, Vector2(1, 0), Vector2(-3, 0), { Vector2(11, 0) } },
		{ "edge along +y motion", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(1, 0), Vector2(0, 5), { Vector2(12, 8), Vector2(12, -3) } },
		{ "edge along -y motion", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(1, 0), Vector2(0, -5), { Vector2(12, 3), Vector2(12, -8) } },
		{ "edge moving ahead", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(1, 0), Vector2(1, 0), { Vector2(13, 3), Vector2(13, -3) } },
	};
	Matrix32 xform;
	xform.set_origin(Vector2(10, 0));
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::unique_ptr<Shape2DSW> s = make_shape(row.type, row.data);
		Vector2 out[2];
		int amount = -1;
		// The cast comes before the axis here; both are Vector2, so swapping them would still
		// compile.
		s->get_supports_transformed_cast(row.cast, row.axis, xform, out, amount);
		ASSERT_EQ(amount, (int)row.expected.size());
		for (int i = 0; i < amount; i++) {
			EXPECT_EQ(out[i], row.expected[i]) << i;
		}
	}
}

// Checks what set_data accepts, the form get_data gives back and the bounding box derived from it.
TEST(Shape2DSW, DataFormsAndBounds) {
	struct Row {
		const char *name;
		Physics2DServer::ShapeType type;
		Variant data;
		Variant expected_data;
		Rect2 aabb;
	};
	// A segment's Rect2 holds two end points, not a position and a size: (4, 5, 1, 2) runs from
	// (4, 5) to (1, 2), so its box starts at (1, 2) and measures 3 by 3. Rays and segments get at
	// least 0.001 of thickness per axis, but a flat concave outline does not. Convex numbers come
	// in fours and only the first two of each four return as a point, so nine numbers make two
	// vertices and the trailing 7 is dropped. Concave points pair up, so an odd last point is
	// dropped too.
	const Row rows[] = {
		{ "line", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 2), arr2(Vector2(0, 1), 2.0), Rect2(-10000, -10000, 20000, 20000) },
		{ "ray", Physics2DServer::SHAPE_RAY, 4, 4.0, Rect2(0, 0, 0.001, 4) },
		{ "segment flat", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Rect2(0, 0, 10, 0), Rect2(0, 0, 10, 0.001) },
		{ "segment backwards", Physics2DServer::SHAPE_SEGMENT, Rect2(4, 5, 1, 2), Rect2(4, 5, 1, 2), Rect2(1, 2, 3, 3) },
		{ "segment of no length", Physics2DServer::SHAPE_SEGMENT, Rect2(3, 3, 3, 3), Rect2(3, 3, 3, 3), Rect2(3, 3, 0.001, 0.001) },
		{ "circle from an int", Physics2DServer::SHAPE_CIRCLE, 2, 2.0, Rect2(-2, -2, 4, 4) },
		{ "rectangle", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(2, 3), Rect2(-2, -3, 4, 6) },
		{ "capsule vector", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Vector2(5, 20), Rect2(-5, -15, 10, 30) },
		{ "capsule array: height, radius", Physics2DServer::SHAPE_CAPSULE, arr2(20, 5), Vector2(5, 20), Rect2(-5, -15, 10, 30) },
		{ "convex", Physics2DServer::SHAPE_CONVEX_POLYGON, square_ccw(), square_ccw(), Rect2(0, 0, 1, 1) },
		{ "convex numbers", Physics2DServer::SHAPE_CONVEX_POLYGON, shape_test_numbers({ 0, 0, 0, -1, 2, 3, 1, 0, 7 }), shape_test_points({ Vector2(0, 0), Vector2(2, 3) }), Rect2(0, 0, 2, 3) },
		{ "concave welded", Physics2DServer::SHAPE_CONCAVE_POLYGON, shape_test_points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10) }), shape_test_points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10) }), Rect2(0, 0, 10, 10) },
		{ "concave drops equal pairs", Physics2DServer::SHAPE_CONCAVE_POLYGON, shape_test_points({ Vector2(5, 5), Vector2(5, 5), Vector2(0, 0), Vector2(1, 0) }), shape_test_points({ Vector2(0, 0), Vector2(1, 0) }), Rect2(0, 0, 1, 0) },
		{ "concave odd count", Physics2DServer::SHAPE_CONCAVE_POLYGON, shape_test_points({ Vector2(0, 0), Vector2(1, 0), Vector2(7, 7) }), shape_test_points({ Vector2(0, 0), Vector2(1, 0) }), Rect2(0, 0, 1, 0) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::unique_ptr<Shape2DSW> s = make_shape(row.type, row.data);
		EXPECT_TRUE(s->is_configured());
		// The result may differ in form from the input: an int comes back as a real, and a capsule
		// given as (height, radius) comes back as a Vector2 of (radius, height).
		EXPECT_EQ(s->get_data(), row.expected_data);
		EXPECT_EQ(s->get_aabb(), row.aabb);
		EXPECT_EQ(s->get_type(), row.type);
		EXPECT_EQ(s->is_concave(), row.type == Physics2DServer::SHAPE_CONCAVE_POLYGON);
	}
}

// Checks that the segment's normal is its direction turned a quarter: (1, 0) gives (0, -1).
TEST(Shape2DSW, SegmentStoresTurnedNormal) {
	SegmentShape2DSW s;
	s.set_data(Rect2(0, 0, 10, 0));
	EXPECT_EQ(s.get_a(), Vector2(0, 0));
	EXPECT_EQ(s.get_b(), Vector2(10, 0));
	EXPECT_EQ(s.get_normal(), Vector2(0, -1));
	// a quarter turn that maps +x to +y, then a move
	Matrix32 turn;
	// The first two elements are the images of the x and y axes and the third is the origin. The
	// normal (0, -1) therefore maps to minus the second element, (1, 0), and the move by (3, 4)
	// must not leak into it.
	turn.elements[0] = Vector2(0, 1);
	turn.elements[1] = Vector2(-1, 0);
	turn.elements[2] = Vector2(3, 4);
	EXPECT_EQ(s.get_xformed_normal(turn), Vector2(1, 0));

	// a segment of no length has no direction to turn
	s.set_data(Rect2(3, 3, 3, 3));
	EXPECT_EQ(s.get_normal(), Vector2(0, 0));
}

// The two capsule forms order their values differently, so get_data must return a form that
// set_data reads back the same way. A mix-up would show here as radius 20 and height 5.
TEST(Shape2DSW, CapsuleDataSurvivesARoundTrip) {
	CapsuleShape2DSW a;
	a.set_data(Vector2(5, 20));
	CapsuleShape2DSW b;
	b.set_data(a.get_data());
	EXPECT_EQ(b.get_radius(), 5);
	EXPECT_EQ(b.get_height(), 20);
	EXPECT_EQ(b.get_aabb(), a.get_aabb());
}

TEST(Shape2DSW, ConvexNormalsFaceOutwardInEitherWinding) {
	// normals of edges from vertex i, for the same square both ways round
	ConvexPolygonShape2DSW ccw, cw;
	ccw.set_data(square_ccw());
	cw.set_data(square_cw());
	// Edge i runs from vertex i to the next one. Edge 0 is the bottom in the first square and the
	// top in the reversed one, so the expected normals differ by index although both sets face
	// outward.
	const Vector2 ccw_normals[] = { Vector2(0, -1), Vector2(1, 0), Vector2(0, 1), Vector2(-1, 0) };
	const Vector2 cw_normals[] = { Vector2(0, 1), Vector2(1, 0), Vector2(0, -1), Vector2(-1, 0) };
	ASSERT_EQ(cw.get_point_count(), 4);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(ccw.get_segment_normal(i), ccw_normals[i]);
		EXPECT_EQ(cw.get_segment_normal(i), cw_normals[i]);
		// every normal points away from the centre
		EXPECT_GT(cw.get_segment_normal(i).dot(cw.get_point(i) - Vector2(0.5, 0.5)), 0);
	}
	Vector2 out[2];
	int amount = 0;
	// the floor's edge faces down: a polygon resting on it finds it there
	cw.get_supports(Vector2(0, -1), out, amount);
	ASSERT_EQ(amount, 2);
	// Only y is checked, since both ends at y = 0 already identify the bottom edge whatever their
	// order.
	EXPECT_EQ(out[0].y, 0);
	EXPECT_EQ(out[1].y, 0);
}

// Checks that refused data changes nothing: outline, configured state and edge queries stay as
// they were, and owners are not told.
TEST(Shape2DSW, ConvexRefusalKeepsThePreviousOutline) {
	struct Row {
		const char *name;
		Variant data;
		const char *message;
	};
	// Each message quotes the failing condition as written in the shape code, spacing included, so
	// rewording a check there means updating it here. Three numbers are too few for one vertex,
	// which takes four. The infinite value sits in the fourth slot, which does not come back as
	// part of a point but is still checked.
	const Row rows[] = {
		{ "empty outline", shape_test_points({}), "Condition ' arr.size()==0 ' is true." },
		{ "fewer than four numbers", shape_test_numbers({ 1, 2, 3 }), "Condition ' point_count==0 ' is true." },
		{ "wrong type", Vector2(1, 1), "Condition ' p_data.get_type()!=Variant::VECTOR2_ARRAY && p_data.get_type()!=Variant::REAL_ARRAY ' is true." },
		{ "NaN vertex", shape_test_points({ Vector2(0, 0), Vector2(NAN, 0), Vector2(0, 1) }), "Condition ' !shape2d_finite(r[i]) ' is true." },
		{ "infinite number", shape_test_numbers({ 0, 0, 0, INFINITY }), "Condition ' !shape2d_finite(r[i]) ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ConvexPolygonShape2DSW s;
		CountingOwner owner;
		s.set_data(square_ccw());
		// The owner is attached after the valid configuration, so its count is still 0 when the
		// bad data arrives.
		s.add_owner(&owner);
		OutputCapture capture;
		s.set_data(row.data);
		// Comparing the whole list demands exactly one error, so a second report after the first
		// refusal would fail too.
		ASSERT_EQ(capture.errors(), std::vector<std::string>{ row.message });
		EXPECT_EQ(owner.changed, 0);
		EXPECT_TRUE(s.is_configured());
		ASSERT_EQ(s.get_point_count(), 4);
		EXPECT_EQ(s.get_data(), square_ccw());
		Vector2 out[2];
		int amount = 0;
		// The right-hand edge must still answer with two points, which shows the polygon can be
		// queried after the refusal and not just read back.
		s.get_supports(Vector2(1, 0), out, amount);
		EXPECT_EQ(amount, 2);
		s.remove_owner(&owner);
	}
}

// Applies the same rule to the other shape types: a wrong type, a wrong size or a value that is
// not finite is reported once and leaves data, bounds and owners untouched.
TEST(Shape2DSW, RefusedDataKeepsTheShapeAsItWas) {
	struct Row {
		const char *name;
		Physics2DServer::ShapeType type;
		Variant good, bad;
		const char *message;
	};
	const Variant inf = INFINITY;
	// Numbers are not parsed from text, so the string "2" is refused as a radius. An empty Array
	// passes the type check and is stopped by the size check instead.
	const Row rows[] = {
		{ "line not an array", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 2.0), 3, "Condition ' p_data.get_type()!=Variant::ARRAY ' is true." },
		{ "line short array", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 2.0), Array(), "Condition ' arr.size()!=2 ' is true." },
		{ "line NaN", Physics2DServer::SHAPE_LINE, arr2(Vector2(0, 1), 2.0), arr2(Vector2(NAN, 1), 2), "Condition ' !shape2d_finite(new_normal) || !shape2d_finite(new_d) ' is true." },
		{ "ray infinite", Physics2DServer::SHAPE_RAY, 4, inf, "Condition ' !shape2d_finite(new_length) ' is true." },
		{ "segment type", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Vector2(), "Condition ' p_data.get_type()!=Variant::RECT2 ' is true." },
		{ "segment NaN", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Rect2(0, NAN, 10, 0), "Condition ' !shape2d_finite(r.pos) || !shape2d_finite(r.size) ' is true." },
		{ "circle type", Physics2DServer::SHAPE_CIRCLE, 2, "2", "Condition ' !p_data.is_num() ' is true." },
		{ "circle NaN", Physics2DServer::SHAPE_CIRCLE, 2, NAN, "Condition ' !shape2d_finite(new_radius) ' is true." },
		{ "rectangle type", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), 2, "Condition ' p_data.get_type()!=Variant::VECTOR2 ' is true." },
		{ "rectangle infinite", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 3), Vector2(INFINITY, 1), "Condition ' !shape2d_finite(new_half_extents) ' is true." },
		{ "capsule type", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), 2, "Condition ' p_data.get_type()!=Variant::ARRAY && p_data.get_type()!=Variant::VECTOR2 ' is true." },
		{ "capsule array size", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Array(), "Condition ' arr.size()!=2 ' is true." },
		{ "capsule NaN", Physics2DServer::SHAPE_CAPSULE, Vector2(5, 20), Vector2(5, NAN), "Condition ' !shape2d_finite(new_height) || !shape2d_finite(new_radius) ' is true." },
		{ "concave type", Physics2DServer::SHAPE_CONCAVE_POLYGON, shape_test_points({ Vector2(0, 0), Vector2(1, 0) }), 2, "Condition ' p_data.get_type()!=Variant::VECTOR2_ARRAY && p_data.get_type()!=Variant::REAL_ARRAY ' is true." },
		{ "concave NaN", Physics2DServer::SHAPE_CONCAVE_POLYGON, shape_test_points({ Vector2(0, 0), Vector2(1, 0) }), shape_test_points({ Vector2(0, 0), Vector2(NAN, 0) }), "Condition ' !shape2d_finite(arr[i]) ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::unique_ptr<Shape2DSW> s = make_shape(row.type, row.good);
		// Taken before the refused call, so the comparison below catches bounds that were
		// overwritten before the data was rejected.
		Rect2 aabb = s->get_aabb();
		CountingOwner owner;
		s->add_owner(&owner);
		OutputCapture capture;
		s->set_data(row.bad);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.message });
		EXPECT_EQ(owner.changed, 0);
		// The ray and circle rows are written as ints but stored as reals, so the expected value
		// is converted first: 4 becomes 4.0.
		EXPECT_EQ(s->get_data(), row.good.get_type() == Variant::INT ? Variant(real_t(row.good)) : row.good);
		EXPECT_EQ(s->get_aabb(), aabb);
		s->remove_owner(&owner);
	}
}

// Checks that ownership is counted: an owner using a shape in several slots has one entry with a
// count, and leaves only when that count is used up.
TEST(Shape2DSW, OwnersCountSlotsAndHearEveryConfiguration) {
	CircleShape2DSW s;
	CountingOwner a, b;
	s.add_owner(&a);
	s.add_owner(&a);
	s.add_owner(&b);
	EXPECT_EQ(s.get_owners().size(), 2);
	EXPECT_EQ(s.get_owners()[&a], 2);

	s.set_data(1);
	s.set_data(1); // equal data still tells them
	// The owner a holds two slots but hears each configuration once, so two calls give 2 and not
	// 4.
	EXPECT_EQ(a.changed, 2);
	EXPECT_EQ(b.changed, 2);

	// The first removal lowers the count from 2 to 1, so a is still an owner; the second one drops
	// its entry.
	s.remove_owner(&a);
	EXPECT_TRUE(s.is_owner(&a));
	s.remove_owner(&a);
	EXPECT_FALSE(s.is_owner(&a));
	{
		OutputCapture capture;
		// With no entry left, a further removal is reported as an error, and the check on b below
		// shows that other owners are unaffected.
		s.remove_owner(&a);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !E ' is true." });
	}
	EXPECT_TRUE(s.is_owner(&b));
	// The last owner must go before s is destroyed, because a shape destroyed with owners left
	// reports an error.
	s.remove_owner(&b);
	EXPECT_TRUE(s.get_owners().empty());
}

TEST(Shape2DSW, DestroyingAShapeWithOwnersReports) {
	CountingOwner owner;
	OutputCapture capture;
	{
		// The inner scope makes the destructor run while capture is still listening, and owner,
		// declared outside it, outlives the shape that points to it.
		RectangleShape2DSW s;
		s.add_owner(&owner);
	}
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' owners.size() ' is true." });
}

// Checks the state before the first set_data: empty bounds, zero bias and an empty RID. The bias
// can be set without configuring the shape.
TEST(Shape2DSW, NewShapesAreUnconfigured) {
	ConvexPolygonShape2DSW convex;
	EXPECT_FALSE(convex.is_configured());
	EXPECT_EQ(convex.get_aabb(), Rect2());
	EXPECT_EQ(convex.get_custom_bias(), 0);
	EXPECT_EQ(convex.get_self(), RID());
	convex.set_custom_bias(0.5);
	EXPECT_EQ(convex.get_custom_bias(), 0.5);
	// an unconfigured polygon has no support to give
	OutputCapture capture;
	Vector2 out[2];
	int amount = -1;
	convex.get_supports(Vector2(1, 0), out, amount);
	EXPECT_EQ(amount, 0);
	// With no vertices no best index is found, so the query reports an error and gives a count of
	// 0. The list is compared before get_support runs, so it holds only what get_supports
	// reported.
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' support_idx==-1 ' is true." });
	EXPECT_EQ(convex.get_support(Vector2(1, 0)), Vector2());
}
