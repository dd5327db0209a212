/*************************************************************************/
/*  test_collision_solver_2d_sw.cpp                                      */
/*************************************************************************/
#include "servers/physics_2d/collision_solver_2d_sw.h"

#include "core/globals.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "shape_test_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<Vector2, Vector2>> SolverPairs;

void solver_record(const Vector2 &p_a, const Vector2 &p_b, void *p_userdata) {
	static_cast<SolverPairs *>(p_userdata)->push_back({ p_a, p_b });
}

class Dispatch : public ::testing::Test {
protected:
	std::vector<std::unique_ptr<Shape2DSW>> shapes;

	template <class S>
	S *make(const Variant &p_data) {
		S *s = new S;
		s->set_data(p_data);
		shapes.emplace_back(s);
		return s;
	}
	// The ground: solid below y = 0 (+y is down).
	LineShape2DSW *ground() {
		Array arr;
		arr.push_back(Vector2(0, -1));
		arr.push_back(0.0f);
		return make<LineShape2DSW>(arr);
	}
	RayShape2DSW *ray(real_t p_length) { return make<RayShape2DSW>(p_length); }
	CircleShape2DSW *circle(real_t p_radius) { return make<CircleShape2DSW>(p_radius); }
	RectangleShape2DSW *rect(real_t p_hx, real_t p_hy) { return make<RectangleShape2DSW>(Vector2(p_hx, p_hy)); }
	ConcavePolygonShape2DSW *concave(const std::vector<Vector2> &p_segment_ends) { return make<ConcavePolygonShape2DSW>(shape_test_points(p_segment_ends)); }

	bool solve(const Shape2DSW *p_a, const Matrix32 &p_xa, const Shape2DSW *p_b, const Matrix32 &p_xb, SolverPairs *r_pairs, Vector2 *r_sep = nullptr) {
		return CollisionSolver2DSW::solve(p_a, p_xa, Vector2(), p_b, p_xb, Vector2(), r_pairs ? solver_record : nullptr, r_pairs, r_sep);
	}
};

void expect_pairs(const SolverPairs &p_expected, const SolverPairs &p_got) {
	ASSERT_EQ(p_expected.size(), p_got.size());
	for (size_t i = 0; i < p_expected.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(p_expected[i].first, p_got[i].first);
		EXPECT_EQ(p_expected[i].second, p_got[i].second);
	}
}

SolverPairs swapped(SolverPairs p_pairs) {
	for (std::pair<Vector2, Vector2> &p : p_pairs)
		std::swap(p.first, p.second);
	return p_pairs;
}

TEST_F(Dispatch, PairsWithoutASolverNeverCollide) {
	ConcavePolygonShape2DSW *c1 = concave({ Vector2(-5, 0), Vector2(5, 0) });
	ConcavePolygonShape2DSW *c2 = concave({ Vector2(0, -5), Vector2(0, 5) });
	const std::pair<Shape2DSW *, Shape2DSW *> cases[] = {
		{ ground(), ground() },
		{ ground(), ray(5) },
		{ ray(5), ground() },
		{ ray(5), ray(5) },
		{ c1, c2 },
	};
	for (const std::pair<Shape2DSW *, Shape2DSW *> &c : cases) {
		SCOPED_TRACE(c.first->get_type() * 10 + c.second->get_type());
		SolverPairs pairs;
		EXPECT_FALSE(solve(c.first, Matrix32(), c.second, Matrix32(), &pairs));
		EXPECT_TRUE(pairs.empty());
	}
}

// Every support point behind the line is one contact with its projection
// onto the line; a point exactly on it is none.
TEST_F(Dispatch, ShapesAgainstALineTouchWithTheirSupportsBehindIt) {
	const Matrix32 turned(Math_PI / 4, Vector2(0, 1));
	const Vector2 lowest = turned.xform(Vector2(-1, 1)); // (0, 1 + sqrt 2)
	struct Case {
		const char *name;
		Matrix32 xform;
		SolverPairs line_first;
	};
	const Case cases[] = {
		{ "two corners below", Matrix32(0, Vector2(0, 0.5f)), { { Vector2(1, 0), Vector2(1, 1.5f) }, { Vector2(-1, 0), Vector2(-1, 1.5f) } } },
		{ "resting exactly on it", Matrix32(0, Vector2(0, -1)), {} },
		// The support direction is taken into the rectangle's frame, so the
		// corner lowest in the world is found.
		{ "turned 45 degrees", turned, { { Vector2(lowest.x, 0), lowest } } },
	};
	LineShape2DSW *line = ground();
	RectangleShape2DSW *box = rect(1, 1);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SolverPairs pairs;
		EXPECT_EQ(!c.line_first.empty(), solve(line, Matrix32(), box, c.xform, &pairs));
		expect_pairs(c.line_first, pairs);
		pairs.clear();
		EXPECT_EQ(!c.line_first.empty(), solve(box, c.xform, line, Matrix32(), &pairs));
		expect_pairs(swapped(c.line_first), pairs);
	}
}

// A ray runs along its local +y axis, its length scaled with that axis;
// its contact pairs the tip with the hit point.
TEST_F(Dispatch, ARayPairsItsTipWithTheHitPoint) {
	struct Case {
		const char *name;
		Matrix32 ray_xform;
		Vector2 circle_at;
		SolverPairs ray_first;
	};
	Matrix32 stretched;
	stretched.elements[1] = Vector2(0, 2);
	const Case cases[] = {
		{ "tip inside", Matrix32(), Vector2(0, 2.5f), { { Vector2(0, 2), Vector2(0, 1.5f) } } },
		{ "miss", Matrix32(), Vector2(5, 0), {} },
		{ "too short", Matrix32(), Vector2(0, 4.5f), {} },
		{ "stretched to reach", stretched, Vector2(0, 4.5f), { { Vector2(0, 4), Vector2(0, 3.5f) } } },
	};
	RayShape2DSW *r = ray(2);
	CircleShape2DSW *ball = circle(1);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Matrix32 circle_xform(0, c.circle_at);
		SolverPairs pairs;
		Vector2 sep(7, 7);
		EXPECT_EQ(!c.ray_first.empty(), solve(r, c.ray_xform, ball, circle_xform, &pairs, &sep));
		expect_pairs(c.ray_first, pairs);
		// A miss leaves the ray's direction as the separating axis; a hit
		// leaves the hint alone.
		EXPECT_EQ(c.ray_first.empty() ? Vector2(0, 1) : Vector2(7, 7), sep);
		pairs.clear();
		EXPECT_EQ(!c.ray_first.empty(), solve(ball, circle_xform, r, c.ray_xform, &pairs));
		expect_pairs(swapped(c.ray_first), pairs);
	}
}

// A convex shape over a concave polygon meets each segment near it; the
// far segment is never tested, and the caller's order of points holds.
TEST_F(Dispatch, AConvexShapeMeetsEveryNearbySegmentOfAConcavePolygon) {
	ConcavePolygonShape2DSW *floor = concave({ Vector2(-10, 0), Vector2(0, 0), Vector2(0, 0), Vector2(10, 0), Vector2(100, 5), Vector2(110, 5) });
	RectangleShape2DSW *box = rect(1, 1);
	Matrix32 box_xform(0, Vector2(0, -0.875f)); // straddles the two near segments, 0.125 deep

	SolverPairs pairs;
	EXPECT_TRUE(solve(box, box_xform, floor, Matrix32(), &pairs));
	ASSERT_FALSE(pairs.empty());
	bool left = false, right = false;
	for (const std::pair<Vector2, Vector2> &p : pairs) {
		EXPECT_EQ(0.125f, p.first.y - p.second.y); // on the box, then on the floor
		left |= p.second.x < 0;
		right |= p.second.x > 0;
	}
	EXPECT_TRUE(left && right);

	SolverPairs reversed;
	EXPECT_TRUE(solve(floor, Matrix32(), box, box_xform, &reversed));
	expect_pairs(swapped(pairs), reversed);

	EXPECT_TRUE(solve(box, box_xform, floor, Matrix32(), nullptr));
	EXPECT_FALSE(solve(box, Matrix32(0, Vector2(50, 0)), floor, Matrix32(), nullptr));
}

// Two convex shapes go to the separating-axis test in the caller's order.
TEST_F(Dispatch, ConvexPairsReportInTheCallersOrder) {
	CircleShape2DSW *ball = circle(1);
	RectangleShape2DSW *box = rect(1, 1);
	SolverPairs forward, backward;
	EXPECT_TRUE(solve(ball, Matrix32(0, Vector2(0, -1.5f)), box, Matrix32(), &forward));
	EXPECT_TRUE(solve(box, Matrix32(), ball, Matrix32(0, Vector2(0, -1.5f)), &backward));
	expect_pairs({ { Vector2(0, -0.5f), Vector2(0, -1) } }, forward);
	expect_pairs(swapped(forward), backward);
}

} // namespace
