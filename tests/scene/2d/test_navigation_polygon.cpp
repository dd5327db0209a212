/*************************************************************************/
/*  test_navigation_polygon.cpp                                          */
/*************************************************************************/
// NavigationPolygon: the convex partition of outlines with holes (and of
// bad outlines), the stored properties; NavigationPolygonInstance: its
// registration with the Navigation2D above it while in the tree.

#include "scene/2d/navigation_polygon.h"

#include "scene/2d/navigation2d.h"
#include "scene/fake_server_tree_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// A signal needs an Object with a bound method as its receiver, so counting emissions takes a
// small registered class and not a plain variable.
class NavPolyChangeCounter : public Object {
	OBJ_TYPE(NavPolyChangeCounter, Object);

protected:
	static void _bind_methods() {
		// connect() finds the receiver's method by this name, so it must match the string passed
		// in the tests.
		ObjectTypeDB::bind_method("on_changed", &NavPolyChangeCounter::on_changed);
	}

public:
	int calls = 0;
	void on_changed() { calls++; }
};

DVector<Vector2> navpoly_loop(std::initializer_list<Vector2> p_points) {
	DVector<Vector2> out;
	for (const Vector2 &p : p_points)
		out.push_back(p);
	return out;
}

// A 30 x 30 square with a 10 x 10 hole in the middle; the hole wound
// either way.
Ref<NavigationPolygon> navpoly_ring(bool p_hole_clockwise) {
	// Outline 0 is the outer square and outline 1 the hole; the property test relies on that
	// order.
	Ref<NavigationPolygon> np = memnew(NavigationPolygon);
	np->add_outline(navpoly_loop({ Vector2(0, 0), Vector2(30, 0), Vector2(30, 30), Vector2(0, 30) }));
	// With false the hole runs the same way round as the outer square, with true the opposite way.
	// Both list the same four corners, so the two results can be held to the same checks.
	if (p_hole_clockwise)
		np->add_outline(navpoly_loop({ Vector2(10, 10), Vector2(10, 20), Vector2(20, 20), Vector2(20, 10) }));
	else
		np->add_outline(navpoly_loop({ Vector2(10, 10), Vector2(20, 10), Vector2(20, 20), Vector2(10, 20) }));
	return np;
}

class NavigationPolygonTest : public FakeServerTreeTest {
protected:
	NavigationPolygonTest() :
			FakeServerTreeTest(1 << 16) {}
	void SetUp() override {
		FakeServerTreeTest::SetUp();
		// SetUp runs before every test while the type registry outlasts a single one, so the class
		// is registered the first time only.
		if (!ObjectTypeDB::type_exists("NavPolyChangeCounter"))
			ObjectTypeDB::register_type<NavPolyChangeCounter>();
	}
};

TEST_F(NavigationPolygonTest, OutlinesWithAHolePartitionIntoConvexPiecesAroundIt) {
	for (bool clockwise : { false, true }) {
		SCOPED_TRACE(clockwise);
		Ref<NavigationPolygon> np = navpoly_ring(clockwise);
		NavPolyChangeCounter counter;
		ASSERT_EQ(np->connect("changed", &counter, "on_changed"), OK);
		np->make_polygons_from_outlines();
		// Rebuilding yields several polygons but must announce itself once.
		EXPECT_EQ(counter.calls, 1);
		np->disconnect("changed", &counter, "on_changed");

		// Every corner once, shared by the pieces that meet there.
		DVector<Vector2> verts = np->get_vertices();
		// Four outer corners and four of the hole make 8. The set below also holding 8 distinct
		// points proves that no corner is stored twice.
		ASSERT_EQ(verts.size(), 8);
		std::set<std::pair<float, float> > unique;
		for (int i = 0; i < verts.size(); i++)
			unique.insert({ verts.get(i).x, verts.get(i).y });
		EXPECT_EQ(unique.size(), 8u);
		// No convex piece can bend round a corner of the hole, so fewer than four cannot cover the
		// ring. More are accepted, because the exact cut is not fixed.
		ASSERT_GE(np->get_polygon_count(), 4);

		// The pieces walk round the hole, never through it.
		Navigation2D *nav = memnew(Navigation2D);
		OutputCapture capture;
		nav->navpoly_create(np, Matrix32());
		// The point lies in the hole, 2 from its edge at y = 10, 5 from each side and 8 from the
		// edge at y = 20, so the answer is (15, 10). A piece covering the hole would return the
		// point itself.
		EXPECT_EQ(nav->get_closest_point(Vector2(15, 12)), Vector2(15, 10));
		EXPECT_EQ(nav->get_closest_point(Vector2(5, 5)), Vector2(5, 5));
		// The straight way is blocked between x = 10 and x = 20. Both ends lie at y = 12, nearer
		// to the corners at y = 10 than to those at y = 20, so the path bends at (10, 10) and (20,
		// 10).
		DVector<Vector2> path = nav->get_simple_path(Vector2(5, 12), Vector2(25, 12));
		std::vector<Vector2> got;
		for (int i = 0; i < path.size(); i++)
			got.push_back(path.get(i));
		EXPECT_EQ(got, (std::vector<Vector2>{ Vector2(5, 12), Vector2(10, 10), Vector2(20, 10), Vector2(25, 12) }));
		EXPECT_TRUE(capture.errors().empty());
		memdelete(nav);
	}
}

TEST_F(NavigationPolygonTest, DegenerateOutlinesNeverCrash) {
	// Two points only: ignored, so the partition holds nothing.
	Ref<NavigationPolygon> np = navpoly_ring(false);
	// A valid partition is built first, so the zeros below show that the old result was thrown
	// away and not that there never was one.
	np->make_polygons_from_outlines();
	np->clear_outlines();
	np->add_outline(navpoly_loop({ Vector2(0, 0), Vector2(5, 5) }));
	np->make_polygons_from_outlines();
	EXPECT_EQ(np->get_vertices().size(), 0);
	EXPECT_EQ(np->get_polygon_count(), 0);

	// A self-crossing bow tie either partitions or is refused with the
	// resource unchanged.
	Ref<NavigationPolygon> bow = navpoly_ring(false);
	// Starts from a good partition as well, so that a refusal has something to leave unchanged.
	bow->make_polygons_from_outlines();
	int before = bow->get_polygon_count();
	bow->clear_outlines();
	bow->add_outline(navpoly_loop({ Vector2(0, 0), Vector2(10, 10), Vector2(10, 0), Vector2(0, 10) }));
	OutputCapture capture;
	bow->make_polygons_from_outlines();
	// Either outcome is allowed and the printed message tells which one happened. The count is
	// compared just for a refusal, since a success replaces the polygons.
	if (capture.text().find("convex partition failed!") != std::string::npos) {
		EXPECT_EQ(bow->get_polygon_count(), before);
	}
	// Holds for both outcomes: an index at or past the vertex count would send users of the
	// polygon outside the vertex array.
	for (int i = 0; i < bow->get_polygon_count(); i++) {
		Vector<int> poly = bow->get_polygon(i);
		for (int k = 0; k < poly.size(); k++)
			EXPECT_LT(poly[k], bow->get_vertices().size());
	}
}

TEST_F(NavigationPolygonTest, PropertiesAndIndexChecks) {
	Ref<NavigationPolygon> np = navpoly_ring(false);
	np->make_polygons_from_outlines();
	Ref<NavigationPolygon> copy = memnew(NavigationPolygon);
	// The values pass from one resource to the other as plain Variants, which shows that these
	// three properties carry the whole content.
	copy->set("vertices", np->get("vertices"));
	copy->set("polygons", np->get("polygons"));
	copy->set("outlines", np->get("outlines"));
	ASSERT_EQ(copy->get_polygon_count(), np->get_polygon_count());
	for (int i = 0; i < np->get_polygon_count(); i++)
		EXPECT_EQ(Variant(copy->get_polygon(i)), Variant(np->get_polygon(i))) << i;
	EXPECT_EQ(copy->get_outline_count(), 2);
	EXPECT_EQ(Variant(copy->get_outline(1)), Variant(np->get_outline(1)));
	EXPECT_EQ(copy->get_vertices().size(), 8);

	OutputCapture capture;
	// With two outlines, index 2 is the end and still valid, so this appends. Index 4 on the next
	// call is refused, because with three outlines 3 is the highest allowed.
	copy->add_outline_at_index(navpoly_loop({ Vector2(1, 1) }), 2);
	EXPECT_EQ(copy->get_outline_count(), 3);
	copy->add_outline_at_index(navpoly_loop({ Vector2(1, 1) }), 4);
	copy->set_outline(5, DVector<Vector2>());
	copy->remove_outline(-1);
	// A getter with a bad index reports it and answers an empty array. The refused calls must
	// leave the count at 3, and the errors below stand in the order of the calls.
	EXPECT_EQ(copy->get_outline(3).size(), 0);
	EXPECT_EQ(copy->get_polygon(99).size(), 0);
	EXPECT_EQ(copy->get_outline_count(), 3);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Index p_pos out of size (size()+1).", "Index p_idx out of size (outlines.size()).", "Index p_idx out of size (outlines.size()).", "Index p_idx out of size (outlines.size()).", "Index p_idx out of size (polygons.size())." }));
}

TEST_F(NavigationPolygonTest, InstanceRegistersWhileInTheTreeUnderANavigation2D) {
	Navigation2D *nav = memnew(Navigation2D);
	root()->add_child(nav);
	Ref<NavigationPolygon> np = memnew(NavigationPolygon);
	np->set_vertices(navpoly_loop({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }));
	Vector<int> quad;
	for (int k = 0; k < 4; k++)
		quad.push_back(k);
	np->add_polygon(quad);

	OutputCapture capture;
	NavigationPolygonInstance *inst = memnew(NavigationPolygonInstance);
	inst->set_navigation_polygon(np);
	// Resource and position are set before entering the tree, so a single LINK is expected,
	// already at the right place.
	inst->set_pos(Vector2(100, 0));
	nav->add_child(inst);
	EXPECT_EQ(capture.take(), "LINK\n");
	// The cell is 10 wide and starts at the instance's position, so it covers x from 100 to 110,
	// and its corner (100, 0) is nearest to the origin.
	EXPECT_EQ(nav->get_closest_point(Vector2(0, 0)), Vector2(100, 0));

	inst->set_navigation_polygon(np); // the same resource: nothing
	EXPECT_EQ(capture.take(), "");
	// The move is checked after a tree iteration. It takes the polygon out and links it again at
	// the new place, hence UNLINK before LINK.
	inst->set_pos(Vector2(200, 0));
	tree->iteration(0.016f);
	EXPECT_EQ(capture.take(), "UNLINK\nLINK\n");
	EXPECT_EQ(nav->get_closest_point(Vector2(0, 0)), Vector2(200, 0));

	inst->set_enabled(false);
	// Disabling takes effect without an iteration. With nothing registered, the closest point is
	// the zero vector.
	EXPECT_EQ(capture.take(), "UNLINK\n");
	EXPECT_EQ(nav->get_closest_point(Vector2(0, 0)), Vector2());
	inst->set_enabled(true);
	nav->remove_child(inst);
	// LINK comes from enabling it again, UNLINK from leaving the tree.
	EXPECT_EQ(capture.take(), "LINK\nUNLINK\n");

	// Below a plain Node under the Navigation2D: never registered.
	Node *plain = memnew(Node);
	nav->add_child(plain);
	// The instance is still enabled and still holds its resource, so the empty log is due to the
	// parent in between alone.
	plain->add_child(inst);
	EXPECT_EQ(capture.take(), "");
	EXPECT_EQ(nav->get_closest_point(Vector2(0, 0)), Vector2());
	EXPECT_TRUE(capture.errors().empty());
	// Deletes plain and the instance along with it, as they are its children.
	memdelete(nav);
}

} // namespace
