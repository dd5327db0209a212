/*************************************************************************/
/*  test_navigation2d.cpp                                                */
/*************************************************************************/
// Navigation2D: linking registrations across snapped shared edges, the
// path search around holes (exact point lists), nearest points, and the
// unlinking of a polygon refused on an edge two others already share.

#include "scene/2d/navigation2d.h"

#include "scene/2d/navigation_polygon.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// A resource of axis-aligned 10 x 10 cells, one polygon each, corners in
// the order (x0, y0), (x1, y0), (x1, y1), (x0, y1).
Ref<NavigationPolygon> nav2d_cells(const std::vector<Vector2> &p_cells, float p_size = 10) {
	Ref<NavigationPolygon> np = memnew(NavigationPolygon);
	DVector<Vector2> verts;
	for (size_t i = 0; i < p_cells.size(); i++) {
		Vector2 o = p_cells[i] * p_size;
		verts.push_back(o);
		verts.push_back(o + Vector2(p_size, 0));
		verts.push_back(o + Vector2(p_size, p_size));
		verts.push_back(o + Vector2(0, p_size));
		Vector<int> poly;
		for (int k = 0; k < 4; k++)
			poly.push_back(i * 4 + k);
		np->add_polygon(poly);
	}
	np->set_vertices(verts);
	return np;
}

std::vector<Vector2> nav2d_vec(const DVector<Vector2> &p_path) {
	std::vector<Vector2> out;
	for (int i = 0; i < p_path.size(); i++)
		out.push_back(p_path.get(i));
	return out;
}

class Navigation2DTest : public ::testing::Test {
protected:
	FakeVisualServer *vs = nullptr;
	Navigation2D *nav = nullptr;
	void SetUp() override {
		vs = memnew(FakeVisualServer);
		nav = memnew(Navigation2D);
	}
	void TearDown() override {
		memdelete(nav);
		memdelete(vs);
	}
};

TEST_F(Navigation2DTest, PathsGoAroundAHole) {
	// A 3 x 3 block of cells without its centre.
	OutputCapture capture;
	nav->navpoly_create(nav2d_cells({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(0, 1), Vector2(2, 1), Vector2(0, 2), Vector2(1, 2), Vector2(2, 2) }), Matrix32());
	const struct {
		Vector2 from, to;
		bool optimize;
		std::vector<Vector2> want;
	} rows[] = {
		// Below the hole, pulled tight round its two lower corners.
		{ Vector2(5, 12), Vector2(25, 12), true, { Vector2(5, 12), Vector2(10, 10), Vector2(20, 10), Vector2(25, 12) } },
		// Above it, when the ends lie nearer the top.
		{ Vector2(5, 18), Vector2(25, 18), true, { Vector2(5, 18), Vector2(10, 20), Vector2(20, 20), Vector2(25, 18) } },
		// Midpoints of every crossed edge without the pull.
		{ Vector2(5, 12), Vector2(25, 12), false, { Vector2(5, 12), Vector2(5, 10), Vector2(10, 5), Vector2(20, 5), Vector2(25, 10), Vector2(25, 12) } },
		// A straight run along the bottom row keeps only its ends.
		{ Vector2(2, 5), Vector2(28, 5), true, { Vector2(2, 5), Vector2(28, 5) } },
		// Start and end in one cell: exactly the two points, even if equal.
		{ Vector2(3, 3), Vector2(3, 3), true, { Vector2(3, 3), Vector2(3, 3) } },
		// A start in the hole begins on the nearest edge; of the two equal
		// ways round, the search settles the right one first.
		{ Vector2(15, 12), Vector2(15, 25), true, { Vector2(15, 10), Vector2(20, 10), Vector2(20, 20), Vector2(15, 25) } },
	};
	capture.take();
	for (const auto &row : rows) {
		SCOPED_TRACE(testing::Message() << row.from.x << "," << row.from.y << " -> " << row.to.x << "," << row.to.y << " " << row.optimize);
		EXPECT_EQ(nav2d_vec(nav->get_simple_path(row.from, row.to, row.optimize)), row.want);
	}
	EXPECT_EQ(capture.text(), "");
	EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Navigation2DTest, SeparateRegistrationsJoinOnlyOnWholeSnappedEdges) {
	OutputCapture capture;
	nav->navpoly_create(nav2d_cells({ Vector2(0, 0) }), Matrix32());
	// Moved by (10.6, 0.4): snapping floors its corners onto (10, 0).
	int right = nav->navpoly_create(nav2d_cells({ Vector2(0, 0) }), Matrix32(0, Vector2(10.6, 0.4)));
	EXPECT_EQ(nav2d_vec(nav->get_simple_path(Vector2(5, 5), Vector2(15, 5))), (std::vector<Vector2>{ Vector2(5, 5), Vector2(15, 5) }));
	// Half a cell down: a T-junction, not a shared edge. The end is placed on
	// the nearest edge of its own polygon, but no route leads there.
	nav->navpoly_set_transform(right, Matrix32(0, Vector2(10, 5)));
	EXPECT_TRUE(nav2d_vec(nav->get_simple_path(Vector2(5, 5), Vector2(15, 12))).empty());
	EXPECT_EQ(capture.take(), "LINK\nLINK\nUNLINK\nLINK\n");
	// The same transform again neither unlinks nor links.
	nav->navpoly_set_transform(right, Matrix32(0, Vector2(10, 5)));
	EXPECT_EQ(capture.take(), "");
	nav->navpoly_remove(right);
	EXPECT_EQ(capture.take(), "UNLINK\n");
	EXPECT_TRUE(nav2d_vec(nav->get_simple_path(Vector2(5, 5), Vector2(15, 12))).size() == 2);
	EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Navigation2DTest, RemovingARefusedThirdPolygonKeepsTheOtherTwoJoined) {
	OutputCapture capture;
	nav->navpoly_create(nav2d_cells({ Vector2(0, 0), Vector2(1, 0) }), Matrix32());
	// A copy of the right cell: its left edge is already shared.
	int third = nav->navpoly_create(nav2d_cells({ Vector2(1, 0) }), Matrix32());
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' C->get().B!=__null ' is true. Continuing..:" });
	EXPECT_NE(capture.text().find("10,0 -> 10,10\n"), std::string::npos);
	const std::vector<Vector2> across = { Vector2(5, 5), Vector2(15, 5) };
	EXPECT_EQ(nav2d_vec(nav->get_simple_path(Vector2(5, 5), Vector2(15, 5))), across);
	capture.take();
	nav->navpoly_remove(third);
	EXPECT_TRUE(capture.errors().empty());
	// The first registration's two cells are still joined.
	EXPECT_EQ(nav2d_vec(nav->get_simple_path(Vector2(5, 5), Vector2(15, 5))), across);
	// And removing the original later leaves nothing behind to link to.
	int again = nav->navpoly_create(nav2d_cells({ Vector2(2, 0) }), Matrix32());
	EXPECT_EQ(nav2d_vec(nav->get_simple_path(Vector2(5, 5), Vector2(25, 5))), (std::vector<Vector2>{ Vector2(5, 5), Vector2(25, 5) }));
	nav->navpoly_remove(again);
	EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Navigation2DTest, BadInputIsReportedAndLeftOut) {
	OutputCapture capture;
	Ref<NavigationPolygon> np = nav2d_cells({ Vector2(0, 0), Vector2(1, 0) });
	Vector<int> bad;
	bad.push_back(0);
	bad.push_back(99);
	bad.push_back(1);
	np->add_polygon(bad);
	int id = nav->navpoly_create(np, Matrix32());
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !valid ' is true. Continuing..:" });
	EXPECT_EQ(nav->get_simple_path(Vector2(5, 5), Vector2(15, 5)).size(), 2);
	capture.take();

	// Unknown ids, an empty resource (kept unlinked) and non-finite points.
	nav->navpoly_set_transform(77, Matrix32());
	nav->navpoly_remove(77);
	int empty = nav->navpoly_create(Ref<NavigationPolygon>(), Matrix32());
	nav->navpoly_remove(empty);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' !navpoly_map.has(p_id) ' is true.", "Condition ' !navpoly_map.has(p_id) ' is true.", "Condition ' !nm.linked ' is true." }));
	capture.take();
	EXPECT_TRUE(nav->get_simple_path(Vector2(NAN, 0), Vector2(INFINITY, 5)).size() == 0);
	// Corners beyond the integer range all snap to one pinned point: the
	// polygon folds onto itself (reported), and the rest still works.
	int far = nav->navpoly_create(nav2d_cells({ Vector2(0, 0) }), Matrix32(0, Vector2(1e30, NAN)));
	EXPECT_EQ(nav->get_simple_path(Vector2(5, 5), Vector2(15, 5)).size(), 2);
	nav->navpoly_remove(far);
	EXPECT_EQ(nav->get_simple_path(Vector2(5, 5), Vector2(15, 5)).size(), 2);
	capture.take();
	nav->navpoly_remove(id);
	EXPECT_TRUE(nav->get_simple_path(Vector2(5, 5), Vector2(15, 5)).size() == 0);
	EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Navigation2DTest, ClosestPointAndOwner) {
	Object owner_a, owner_b;
	EXPECT_EQ(nav->get_closest_point(Vector2(3, 4)), Vector2());
	EXPECT_EQ(nav->get_closest_point_owner(Vector2(3, 4)), nullptr);
	nav->navpoly_create(nav2d_cells({ Vector2(0, 0) }), Matrix32(), &owner_a);
	nav->navpoly_create(nav2d_cells({ Vector2(3, 0) }), Matrix32(), &owner_b);
	const struct {
		Vector2 point, want;
		Object *owner;
	} rows[] = {
		{ Vector2(3, 4), Vector2(3, 4), &owner_a },
		{ Vector2(14, 4), Vector2(10, 4), &owner_a },
		{ Vector2(27, -3), Vector2(30, 0), &owner_b },
		{ Vector2(35, 5), Vector2(35, 5), &owner_b },
	};
	for (const auto &row : rows) {
		EXPECT_EQ(nav->get_closest_point(row.point), row.want) << row.point.x;
		EXPECT_EQ(nav->get_closest_point_owner(row.point), row.owner) << row.point.x;
	}
}

} // namespace
