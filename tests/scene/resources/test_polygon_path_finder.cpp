/*************************************************************************/
/*  test_polygon_path_finder.cpp                                         */
/*************************************************************************/
// PolygonPathFinder: routes around a hole, snapping, refusals that keep the
// old graph, and the stored form coming back whole.
#include "scene/resources/polygon_path_finder.h"

#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// A polygon of p_points whose edges join the pairs of p_pairs.
void ppf_setup(PolygonPathFinder *p_finder, const std::vector<Vector2> &p_points, const std::vector<int> &p_pairs) {
	Vector<Vector2> pts;
	for (const Vector2 &p : p_points)
		pts.push_back(p);
	Vector<int> c;
	for (int i : p_pairs)
		c.push_back(i);
	p_finder->setup(pts, c);
}

// Two loops of four points each: 0-1-2-3 and 4-5-6-7.
const std::vector<int> PPF_TWO_LOOPS = { 0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4 };

// A 10x10 square with a 4x4 square hole in its middle.
void ppf_square_with_hole(PolygonPathFinder *p_finder) {
	ppf_setup(p_finder, { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10), Vector2(3, 3), Vector2(7, 3), Vector2(7, 7), Vector2(3, 7) }, PPF_TWO_LOOPS);
}

std::vector<Vector2> ppf_list(const Vector<Vector2> &p_list) {
	std::vector<Vector2> out;
	for (int i = 0; i < p_list.size(); i++)
		out.push_back(p_list[i]);
	return out;
}

class PolygonPathFinderTest : public ::testing::Test {
protected:
	Ref<PolygonPathFinder> finder;
	void SetUp() override { finder = Ref<PolygonPathFinder>(memnew(PolygonPathFinder)); }
};

TEST_F(PolygonPathFinderTest, RouteGoesAroundTheHole) {
	ppf_square_with_hole(finder.ptr());
	EXPECT_TRUE(finder->is_point_inside(Vector2(1, 1)));
	EXPECT_FALSE(finder->is_point_inside(Vector2(5, 5)));
	EXPECT_EQ(finder->get_bounds(), Rect2(0, 0, 10, 10));

	EXPECT_EQ(ppf_list(finder->find_path(Vector2(1, 1), Vector2(1, 9))), (std::vector<Vector2>{ Vector2(1, 1), Vector2(1, 9) }));
	const std::vector<Vector2> route = ppf_list(finder->find_path(Vector2(5, 1), Vector2(5, 9)));
	ASSERT_GT(route.size(), 2u);
	EXPECT_EQ(route.front(), Vector2(5, 1));
	EXPECT_EQ(route.back(), Vector2(5, 9));
	// No leg runs through the hole (legs along its sides are fine).
	for (size_t i = 1; i < route.size(); i++) {
		const Vector2 m = route[i - 1] * 0.5 + route[i] * 0.5;
		EXPECT_FALSE(m.x > 3 && m.x < 7 && m.y > 3 && m.y < 7) << i;
	}
	// Queries restore the graph: the same question, the same answer.
	EXPECT_EQ(ppf_list(finder->find_path(Vector2(5, 1), Vector2(5, 9))), route);
	// Outside is snapped onto the boundary.
	EXPECT_EQ(ppf_list(finder->find_path(Vector2(-2, 1), Vector2(1, 1))).front(), Vector2(0, 1));
}

// Two squares apart, (0,0)-(4,4) and (6,0)-(10,4): no leg may join their
// corners across the gap, so there is no route from one to the other, and
// within one square the route stays inside it.
TEST_F(PolygonPathFinderTest, SeparateSquaresAreNotJoined) {
	ppf_setup(finder.ptr(), { Vector2(0, 0), Vector2(4, 0), Vector2(4, 4), Vector2(0, 4), Vector2(6, 0), Vector2(10, 0), Vector2(10, 4), Vector2(6, 4) }, PPF_TWO_LOOPS);
	EXPECT_TRUE(finder->is_point_inside(Vector2(1, 1.5)));
	EXPECT_TRUE(finder->is_point_inside(Vector2(9, 2.5)));
	EXPECT_FALSE(finder->is_point_inside(Vector2(5, 2)));

	EXPECT_EQ(ppf_list(finder->find_path(Vector2(1, 1.5), Vector2(9, 2.5))), std::vector<Vector2>());
	EXPECT_EQ(ppf_list(finder->find_path(Vector2(1, 1.5), Vector2(3, 2.5))), (std::vector<Vector2>{ Vector2(1, 1.5), Vector2(3, 2.5) }));
}

TEST_F(PolygonPathFinderTest, NeverSetUpFinderHasNoRoute) {
	EXPECT_TRUE(finder->find_path(Vector2(), Vector2()).empty());
	EXPECT_FALSE(finder->is_point_inside(Vector2()));
	OutputCapture capture;
	EXPECT_EQ(finder->get_closest_point(Vector2(1, 1)), Vector2());
	EXPECT_EQ(capture.errors().size(), 1u);
	EXPECT_EQ(capture.report_lines(), std::vector<std::string>{ "ERROR: get_closest_point: Condition ' closest_dist==1e20 ' is true. returned: Vector2()" });
}

TEST_F(PolygonPathFinderTest, RefusedSetupKeepsTheOldGraph) {
	ppf_square_with_hole(finder.ptr());
	const Dictionary before = finder->_get_data();
	Vector<Vector2> pts;
	pts.push_back(Vector2());
	pts.push_back(Vector2(1, 0));
	Vector<int> odd;
	odd.push_back(0);
	Vector<int> bad;
	bad.push_back(0);
	bad.push_back(5);
	OutputCapture capture;
	finder->setup(pts, odd);
	finder->setup(pts, bad);
	EXPECT_EQ(capture.errors().size(), 2u);
	const Dictionary after = finder->_get_data();
	EXPECT_EQ(DVector<Vector2>(after["points"]).size(), 8);
	EXPECT_EQ(DVector<int>(after["segments"]).size(), DVector<int>(before["segments"]).size());
	EXPECT_TRUE(finder->is_point_inside(Vector2(1, 1)));
}

TEST_F(PolygonPathFinderTest, StoredFormComesBackWhole) {
	ppf_square_with_hole(finder.ptr());
	finder->set_point_penalty(2, 5.0f);
	const Dictionary d = finder->_get_data();
	Ref<PolygonPathFinder> back = memnew(PolygonPathFinder);
	back->_set_data(d);
	EXPECT_EQ(back->get_bounds(), Rect2(0, 0, 10, 10));
	EXPECT_EQ(back->get_point_penalty(2), 5.0f);
	EXPECT_TRUE(back->is_point_inside(Vector2(1, 1)));
	EXPECT_EQ(ppf_list(back->find_path(Vector2(5, 1), Vector2(5, 9))), ppf_list(finder->find_path(Vector2(5, 1), Vector2(5, 9))));

	// An index naming no point is refused whole.
	Dictionary broken = d; // unshared: a copy
	DVector<int> segs = broken["segments"];
	segs.set(1, 40);
	broken["segments"] = segs;
	OutputCapture capture;
	back->_set_data(broken);
	EXPECT_EQ(capture.errors().size(), 1u);
	EXPECT_EQ(back->get_point_penalty(2), 5.0f);
	EXPECT_TRUE(back->is_point_inside(Vector2(1, 1)));
}

TEST_F(PolygonPathFinderTest, HugePenaltiesGiveNoRouteRatherThanABadIndex) {
	ppf_square_with_hole(finder.ptr());
	for (int i = 0; i < 8; i++)
		finder->set_point_penalty(i, 1e31f);
	EXPECT_TRUE(finder->find_path(Vector2(5, 1), Vector2(5, 9)).empty());
}

} // namespace
