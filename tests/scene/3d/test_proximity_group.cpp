/*************************************************************************/
/*  test_proximity_group.cpp                                             */
/*************************************************************************/
// ProximityGroup over the recording server: the cell names joined around a
// node, the names two nodes share, the deferred broadcast, moves, and the
// radius refused when it would join an unbounded number of groups.

#include "spatial_test_util.h"

#include "scene/3d/proximity_group.h"
#include "support/test_env.h"

#include <math.h>

#include <algorithm>
#include <limits>

namespace {

// Counts the messages a proximity group hands to its parent.
class ProximityParent : public Spatial {
	OBJ_TYPE(ProximityParent, Spatial);

public:
	int hits = 0;
	Variant last;
	void hello(const Variant &p_arg) {
		hits++;
		last = p_arg;
	}
	static void _bind_methods() { ObjectTypeDB::bind_method("hello", &ProximityParent::hello); }
};

class ProximityTest : public SpatialTreeTest {
protected:
	void SetUp() override {
		SpatialTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ObjectTypeDB::register_type<ProximityParent>();
		}
	}

	ProximityGroup *add_group(Node *p_parent, const char *p_name, const Vector3 &p_pos) {
		ProximityGroup *g = memnew(ProximityGroup);
		g->set_group_name(p_name);
		g->set_translation(p_pos);
		p_parent->add_child(g);
		return g;
	}

	static std::vector<std::string> names_of(const Node *p_node) {
		List<Node::GroupInfo> groups;
		p_node->get_groups(&groups);
		std::vector<std::string> out;
		for (const List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next())
			out.push_back(varlo_test::str(E->get().name));
		std::sort(out.begin(), out.end());
		return out;
	}

	static int shared(const Node *p_a, const Node *p_b) {
		const std::vector<std::string> a = names_of(p_a), b = names_of(p_b);
		std::vector<std::string> both;
		std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
		return (int)both.size();
	}
};

TEST_F(ProximityTest, NamesAroundTheCellAndWhatNeighboursShare) {
	ProximityGroup *a = add_group(root(), "a", Vector3(0, 0, 0));
	ProximityGroup *near = add_group(root(), "a", Vector3(2, 0, 0));
	ProximityGroup *far = add_group(root(), "a", Vector3(3, 0, 0));
	ProximityGroup *other = add_group(root(), "b", Vector3(0, 0, 0));
	frame();
	EXPECT_EQ(names_of(a).size(), 27u);
	EXPECT_NE(std::find(names_of(a).begin(), names_of(a).end(), "a|-1|0|1"), names_of(a).end());
	EXPECT_EQ(shared(a, near), 9);
	EXPECT_EQ(shared(a, far), 0);
	EXPECT_EQ(shared(a, other), 0);

	// Moving away leaves the old names.
	a->set_translation(Vector3(100, 0, 0));
	frame();
	EXPECT_EQ(shared(a, near), 0);
	root()->remove_child(a);
	EXPECT_TRUE(names_of(a).empty());
	memdelete(a);
}

// A position whose cell an int cannot name (NaN, 1e30) was an undefined
// conversion that named groups after garbage; the node leaves its groups
// with a report, and joins them again back in range.
TEST_F(ProximityTest, APositionBeyondTheIntRangeJoinsNoGroup) {
	ProximityGroup *g = add_group(root(), "a", Vector3(0, 0, 0));
	frame();
	ASSERT_EQ(names_of(g).size(), 27u);
	for (const Vector3 &bad : { Vector3(NAN, 0, 0), Vector3(0, 1e30f, 0), Vector3(0, 0, -INFINITY) }) {
		varlo_test::OutputCapture capture;
		g->set_translation(bad);
		frame();
		EXPECT_TRUE(names_of(g).empty()) << bad.x << ", " << bad.y << ", " << bad.z;
		EXPECT_FALSE(capture.errors().empty());
	}
	g->set_translation(Vector3(0, 0, 0));
	frame();
	EXPECT_EQ(names_of(g).size(), 27u);
}

TEST_F(ProximityTest, CellRoundsHalfAwayFromZeroAndZeroRadiusAddsEmptyFields) {
	ProximityGroup *g = memnew(ProximityGroup);
	g->set_group_name("a");
	g->set_grid_radius(Vector3(0, 0, 0.4f));
	g->set_translation(Vector3(2.5f, -2.5f, 0));
	root()->add_child(g);
	frame();
	EXPECT_EQ(names_of(g), std::vector<std::string>({ "a|3|-3|0", "a|3||0", "a||-3|0", "a|||0" }));
}

TEST_F(ProximityTest, BroadcastReachesOncePerSharedNameAtTheFlush) {
	ProximityParent *pa = add_node<ProximityParent>();
	ProximityParent *pb = add_node<ProximityParent>();
	ProximityGroup *a = add_group(pa, "g", Vector3());
	add_group(pb, "g", Vector3());
	frame();
	a->broadcast("hello", 7);
	EXPECT_EQ(pb->hits, 0); // deferred
	flush();
	EXPECT_EQ(pa->hits, 27);
	EXPECT_EQ(pb->hits, 27);
	EXPECT_EQ(pb->last, Variant(7));
}

TEST_F(ProximityTest, UnboundedRadiiAreRefused) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const Vector3 bad[] = { Vector3(1000, 1000, 1000), Vector3(1, inf, 1), Vector3(nan, 1, 1), Vector3(1, 1, -17) };
	ProximityGroup g;
	g.set_grid_radius(Vector3(2, 0, 16));
	for (const Vector3 &r : bad) {
		varlo_test::OutputCapture capture;
		g.set_grid_radius(r);
		EXPECT_EQ(capture.errors().size(), 1u);
		EXPECT_EQ(g.get_grid_radius(), Vector3(2, 0, 16));
	}
}

} // namespace
