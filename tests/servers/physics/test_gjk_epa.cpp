/*************************************************************************/
/*  test_gjk_epa.cpp                                                     */
/*************************************************************************/
// Closest points and penetration depth, against hand-worked pairs and a
// brute-force distance between random hulls.

#include "servers/physics/gjk_epa.h"

#include "random_shapes.h"
#include "shape_sw_test_util.h"

#include <gtest/gtest.h>

using namespace shape3d_test;

// Each result is checked by length, direction and membership rather than by exact points, because
// the closest pair need not be unique: in the edge row, any point along the upper box edge under
// the face is equally near. The three checks together still pin down a correct answer.
TEST(GjkEpa, DistanceOfSeparatedShapes) {
	auto ball = sphere(1);
	auto unit_box = box(Vector3(1, 1, 1));
	struct Row {
		const char *name;
		const ShapeSW *a;
		Transform xa;
		const ShapeSW *b;
		Transform xb;
		real_t distance;
		Vector3 normal; // from B's witness toward A's
	};
	// Worked distances: the spheres leave 5 - 1 - 1 = 3. The ball centred at y = 4 reaches down to
	// 3, and the box's top face is at 1, which leaves 2.
	const Row rows[] = {
		{ "spheres 5 apart", ball.get(), Transform(), ball.get(), at(5, 0, 0), 3, Vector3(-1, 0, 0) },
		{ "sphere over a box face", ball.get(), at(0.25, 4, -0.5), unit_box.get(), Transform(), 2, Vector3(0, 1, 0) },
		// A box turned 45 degrees about z: its top edge at height sqrt(2)
		// under the other box's bottom face at 2.
		{ "box edge under a box face", unit_box.get(), turned(Vector3(0, 0, 1), Math_PI * 0.25, Vector3()), unit_box.get(), at(0, 3, 0), 2 - 1.41421356, Vector3(0, -1, 0) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Vector3 wa, wb;
		// Fatal on failure, since the checks below read witnesses that a false return does not
		// fill in.
		ASSERT_TRUE(gjk_epa_calculate_distance(row.a, row.xa, row.b, row.xb, wa, wb));
		// The search stops within 1e-4 of the distance, relatively.
		EXPECT_NEAR(wa.distance_to(wb), row.distance, 1e-4 * (row.distance + 1));
		// Both vectors are unit length, so the dot product is the cosine of the angle between
		// them; 1e-4 short of 1 allows about 0.8 degrees.
		EXPECT_NEAR((wa - wb).normalized().dot(row.normal), 1, 1e-4);
		EXPECT_TRUE(contains(*row.a, row.xa, wa, 1e-4));
		EXPECT_TRUE(contains(*row.b, row.xb, wb, 1e-4));
	}
}

TEST(GjkEpa, OverlapOrContactIsNotApart) {
	auto ball = sphere(1);
	// Marker values, carried through all the calls below: a false return must leave both outputs
	// as they were.
	Vector3 wa(7, 7, 7), wb(7, 7, 7);
	EXPECT_FALSE(gjk_epa_calculate_distance(ball.get(), Transform(), ball.get(), at(1, 0, 0), wa, wb));
	EXPECT_FALSE(gjk_epa_calculate_distance(ball.get(), Transform(), ball.get(), Transform(), wa, wb));
	// Centres 2 apart with radii 1 and 1 touch exactly, and a gap of zero counts as not apart.
	EXPECT_FALSE(gjk_epa_calculate_distance(ball.get(), Transform(), ball.get(), at(2, 0, 0), wa, wb));
	EXPECT_EQ(wa, Vector3(7, 7, 7));
	EXPECT_EQ(wb, Vector3(7, 7, 7));
	// Not a number anywhere ends the search without an answer.
	EXPECT_FALSE(gjk_epa_calculate_distance(ball.get(), at(NAN, 0, 0), ball.get(), at(5, 0, 0), wa, wb));
	EXPECT_EQ(wa, Vector3(7, 7, 7));
}

// Here the witnesses lie inside the other shape, so A minus B points the opposite way from the
// separated case. For the spheres, A's deepest point (1, 0, 0) minus B's (0.5, 0, 0) gives depth
// 0.5 along +x.
TEST(GjkEpa, PenetrationDepthAndWitnesses) {
	auto ball = sphere(1);
	auto unit_box = box(Vector3(1, 1, 1));
	struct Row {
		const char *name;
		const ShapeSW *a;
		Transform xa;
		const ShapeSW *b;
		Transform xb;
		Vector3 normal; // witness A minus witness B, unit
		real_t depth;
	};
	// The depth is along the axis of least overlap. The boxes overlap by 2 - 0.25 = 1.75 in x, 2 -
	// 1.75 = 0.25 in y and 2 - 0.5 = 1.5 in z, so y wins.
	const Row rows[] = {
		{ "spheres 1.5 apart", ball.get(), Transform(), ball.get(), at(1.5, 0, 0), Vector3(1, 0, 0), 0.5 },
		{ "boxes 1.75 apart in y", unit_box.get(), Transform(), unit_box.get(), at(0.25, 1.75, 0.5), Vector3(0, 1, 0), 0.25 },
		{ "sphere sunk into a box", ball.get(), at(0, 0, 1.5), unit_box.get(), Transform(), Vector3(0, 0, -1), 0.5 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Contacts c;
		ASSERT_TRUE(gjk_epa_calculate_penetration(row.a, row.xa, row.b, row.xb, Contacts::record, &c));
		// Must hold before the first pair is indexed below.
		ASSERT_EQ(c.pairs.size(), 1u);
		Vector3 d = c.pairs[0].first - c.pairs[0].second;
		EXPECT_NEAR(d.length(), row.depth, 2e-4);
		EXPECT_NEAR(d.normalized().dot(row.normal), 1, 1e-4);
		EXPECT_TRUE(contains(*row.a, row.xa, c.pairs[0].first, 2e-4));

		// With the last argument true the callback receives B's point first, so the recorded pair
		// is the earlier one swapped.
		Contacts back;
		ASSERT_TRUE(gjk_epa_calculate_penetration(row.a, row.xa, row.b, row.xb, Contacts::record, &back, true));
		EXPECT_EQ(back.pairs[0], ContactPair(c.pairs[0].second, c.pairs[0].first));
	}

	Contacts none;
	EXPECT_FALSE(gjk_epa_calculate_penetration(ball.get(), Transform(), ball.get(), at(3, 0, 0), Contacts::record, &none));
	EXPECT_TRUE(none.pairs.empty());
	// The callback is optional: without one, the overlap is still reported through the return
	// value.
	EXPECT_TRUE(gjk_epa_calculate_penetration(ball.get(), Transform(), ball.get(), at(1, 0, 0), nullptr, nullptr));
	// Not a number: no answer, and no endless loop.
	EXPECT_FALSE(gjk_epa_calculate_penetration(ball.get(), at(0, NAN, 0), unit_box.get(), Transform(), Contacts::record, &none));
}

// The fixed seed makes the draws repeatable. Cloud sizes run over 4 to 16 and 4 to 10 points with
// periods 13 and 7, so the size pairs repeat only after 91 cases.
TEST(GjkEpa, DistanceAgreesWithBruteForceOnRandomHulls) {
	RandomShapes random(47);
	int measured = 0;
	for (int i = 0; i < 200; i++) {
		auto a = convex(random.cloud(4 + i % 13, 1));
		auto b = convex(random.cloud(4 + i % 7, 1));
		if (!a->is_configured() || !b->is_configured()) {
			continue;
		}
		Transform xa = random.placement(0.5);
		Transform xb = random.placement(3);
		Vector3 wa, wb;
		if (!gjk_epa_calculate_distance(a.get(), xa, b.get(), xb, wa, wb)) {
			continue;
		}
		SCOPED_TRACE(i);
		measured++;
		real_t brute = hull_distance(a->get_mesh(), xa, b->get_mesh(), xb);
		// The tolerance is absolute up to a distance of 1 and relative beyond it: 0.001 at 0.2,
		// but 0.004 at 4.
		EXPECT_NEAR(wa.distance_to(wb), brute, 1e-3 * MAX(1, brute));
		// The witnesses lie on their shapes.
		EXPECT_TRUE(contains(*a, xa, wa, 1e-4));
		EXPECT_TRUE(contains(*b, xb, wb, 1e-4));
	}
	// Pairs without a hull or a reported distance are skipped, so this keeps the test from passing
	// with little or nothing compared.
	EXPECT_GT(measured, 100);
}
