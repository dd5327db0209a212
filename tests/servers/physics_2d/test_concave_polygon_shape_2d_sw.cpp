/*************************************************************************/
/*  test_concave_polygon_shape_2d_sw.cpp                                 */
/*************************************************************************/
// The concave polygon: welding, the tree's cull and segment test checked
// against a plain scan of every segment, and the shape without segments.

#include "servers/physics_2d/shape_2d_sw.h"

#include "core/math/geometry.h"
#include "shape_test_data.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Ends and normal are held by value, so a test can check them after the cull has returned.
struct CulledPiece {
	Vector2 a, b, n;
};

// The cull calls this once per segment it finds. The piece handed over reports itself as not
// configured, yet its ends and normal can be read.
void collect_piece(void *p_userdata, Shape2DSW *p_convex) {
	SegmentShape2DSW *s = static_cast<SegmentShape2DSW *>(p_convex);
	EXPECT_FALSE(s->is_configured());
	static_cast<std::vector<CulledPiece> *>(p_userdata)->push_back({ s->get_a(), s->get_b(), s->get_normal() });
}

// Returns the pieces in the order the callback received them, which the visiting-order test relies
// on.
std::vector<CulledPiece> cull(const ConcavePolygonShape2DSW &p_shape, const Rect2 &p_rect) {
	std::vector<CulledPiece> found;
	p_shape.cull(p_rect, collect_piece, &found);
	return found;
}

} // namespace

TEST(ConcavePolygonShape2DSW, SegmentTestFacesTheQuery) {
	ConcavePolygonShape2DSW s;
	s.set_data(shape_test_points({ Vector2(0, 0), Vector2(10, 0) }));
	struct Row {
		Vector2 from, to;
		bool hit;
		Vector2 point, normal;
	};
	// The segment lies on y = 0 and the normal points back to the side the query starts from: from
	// y = -5 it is (0, -1), from y = 5 it is (0, 1). The last row passes at x = 15, beyond the end
	// at x = 10, so its point and normal are never compared.
	const Row rows[] = {
		{ Vector2(5, -5), Vector2(5, 5), true, Vector2(5, 0), Vector2(0, -1) },
		{ Vector2(5, 5), Vector2(5, -5), true, Vector2(5, 0), Vector2(0, 1) },
		{ Vector2(15, 5), Vector2(15, -5), false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.from.y);
		Vector2 point, normal;
		ASSERT_EQ(s.intersect_segment(row.from, row.to, point, normal), row.hit);
		if (row.hit) {
			EXPECT_EQ(point, row.point);
			EXPECT_EQ(normal, row.normal);
		}
	}
}

TEST(ConcavePolygonShape2DSW, CullSkipsTouchingRectangles) {
	ConcavePolygonShape2DSW s;
	s.set_data(shape_test_points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10) }));
	// only touches the vertical segment's box along x = 10
	std::vector<CulledPiece> found = cull(s, Rect2(10, 2, 5, 2));
	EXPECT_TRUE(found.empty());
	// the flat segment's box has no height; a rectangle around it finds it
	found = cull(s, Rect2(2, -1, 2, 2));
	// Stops the test on a wrong count, since found[0] is read next.
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0].a, Vector2(0, 0));
	EXPECT_EQ(found[0].b, Vector2(10, 0));
	EXPECT_EQ(found[0].n, Vector2(0, -1));
}

TEST(ConcavePolygonShape2DSW, TreeAgreesWithAScanOfEverySegment) {
	// A fixed seed gives the same segments and queries on each run, so a failure can be repeated.
	std::mt19937 rng(41);
	std::uniform_real_distribution<float> coord(-100, 100);
	std::uniform_real_distribution<float> step(-8, 8);
	for (int count : { 1, 2, 3, 7, 64, 333 }) {
		SCOPED_TRACE(count);
		std::vector<Vector2> data;
		for (int i = 0; i < count; i++) {
			Vector2 a(coord(rng), coord(rng));
			data.push_back(a);
			data.push_back(a + Vector2(step(rng), step(rng)));
		}
		ConcavePolygonShape2DSW s;
		s.set_data(shape_test_points(data));
		ASSERT_EQ(s.get_data(), Variant(shape_test_points(data)));

		for (int q = 0; q < 50; q++) {
			Vector2 p(coord(rng), coord(rng));
			Rect2 rect(p, Vector2(20, 20));
			int expected = 0;
			for (int i = 0; i < count; i++) {
				// The box starts with no size at one end and grows to the other. Boxes are
				// compared, not the segments themselves, so a slanted segment counts even when
				// only a corner of its box overlaps the rectangle.
				Rect2 leaf(data[2 * i], Vector2());
				leaf.expand_to(data[2 * i + 1]);
				expected += rect.intersects(leaf) ? 1 : 0;
			}
			EXPECT_EQ((int)cull(s, rect).size(), expected);

			Vector2 from(coord(rng), coord(rng)), to(coord(rng), coord(rng));
			Vector2 dir = (to - from).normalized();
			// Larger than any projection here: query points stay within 100 on each axis, so
			// dir.dot(r) stays below about 142. A value still at 1e10 therefore means no hit.
			real_t best = 1e10;
			Vector2 best_point;
			for (int i = 0; i < count; i++) {
				Vector2 r;
				// dir.dot(r) is the distance from the start plus the constant dir.dot(from), so
				// the smallest value is the nearest hit even when it is negative.
				if (Geometry::segment_intersects_segment_2d(from, to, data[2 * i], data[2 * i + 1], &r) && dir.dot(r) < best) {
					best = dir.dot(r);
					best_point = r;
				}
			}
			Vector2 point, normal;
			bool hit = s.intersect_segment(from, to, point, normal);
			ASSERT_EQ(hit, best < 1e10);
			if (hit) {
				// Compared exactly, so the tree has to end on the very point the scan found.
				EXPECT_EQ(point, best_point);
				// Zero is allowed for a normal at right angles to the query.
				EXPECT_LE(normal.dot(dir), 0);
			}
		}
	}
}

TEST(ConcavePolygonShape2DSW, NoSegmentsMeansNothingToFind) {
	struct Row {
		const char *name;
		Variant data;
	};
	const Row rows[] = {
		{ "empty", shape_test_points({}) },
		{ "equal pairs only", shape_test_points({ Vector2(1, 1), Vector2(1, 1) }) },
		{ "numbers", DVector<real_t>() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ConcavePolygonShape2DSW s;
		// A real segment goes in first, so the checks below also show that the second set_data
		// leaves nothing of it behind. The rectangle and the query further down would both find
		// it.
		s.set_data(shape_test_points({ Vector2(0, 0), Vector2(10, 0) }));
		s.set_data(row.data);
		EXPECT_TRUE(s.is_configured());
		EXPECT_EQ(s.get_aabb(), Rect2());
		EXPECT_EQ(s.get_data(), Variant(shape_test_points({})));
		EXPECT_TRUE(cull(s, Rect2(-50, -50, 100, 100)).empty());
		Vector2 point, normal;
		EXPECT_FALSE(s.intersect_segment(Vector2(5, -5), Vector2(5, 5), point, normal));

		// Capturing starts just before get_supports, and the comparison accepts exactly one error.
		OutputCapture capture;
		Vector2 out[2];
		// Starts at -1 so that the 0 checked below must have been written by the call.
		int amount = -1;
		s.get_supports(Vector2(1, 0), out, amount);
		EXPECT_EQ(amount, 0);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' idx==-1 ' is true." });
	}
}

TEST(ConcavePolygonShape2DSW, ProjectionsLeaveTheCallersValues) {
	ConcavePolygonShape2DSW s;
	s.set_data(shape_test_points({ Vector2(0, 0), Vector2(10, 0) }));
	// The segment spans 0 to 10 along x, so a projection that did write its range would change
	// both values.
	real_t mn = 3, mx = 4;
	s.project_rangev(Vector2(1, 0), Matrix32(), mn, mx);
	s.project_range_castv(Vector2(5, 0), Vector2(1, 0), Matrix32(), mn, mx);
	EXPECT_EQ(mn, 3);
	EXPECT_EQ(mx, 4);
}

TEST(ConcavePolygonShape2DSW, CullVisitsTheTreeLeftBeforeRight) {
	// wider than high: the leaves split by the x of their centres
	ConcavePolygonShape2DSW s;
	// The centres lie at x = 20.5, 0.5 and 10.5, deliberately out of order, so visiting them as 0,
	// 10, 20 cannot come from the input order.
	s.set_data(shape_test_points({ Vector2(20, 0), Vector2(21, 1), Vector2(0, 0), Vector2(1, 1), Vector2(10, 0), Vector2(11, 1) }));
	std::vector<CulledPiece> found = cull(s, Rect2(-5, -5, 40, 10));
	ASSERT_EQ(found.size(), 3u);
	EXPECT_EQ(found[0].a, Vector2(0, 0));
	EXPECT_EQ(found[1].a, Vector2(10, 0));
	EXPECT_EQ(found[2].a, Vector2(20, 0));
	// get_data keeps the input order
	EXPECT_EQ(s.get_data(), Variant(shape_test_points({ Vector2(20, 0), Vector2(21, 1), Vector2(0, 0), Vector2(1, 1), Vector2(10, 0), Vector2(11, 1) })));
}
