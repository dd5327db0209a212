/*************************************************************************/
/*  test_collision_solver_sat_properties.cpp                             */
/*************************************************************************/
// Properties over many random convex pairs, judged by what does not use
// separating axes: GJK's distance and the expanding polytope's depth say
// whether the pair is apart, and the shapes' own farthest points whether a
// contact lies on them.

#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/gjk_epa.h"

#include "random_shapes.h"
#include "shape_sw_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace shape3d_test;

namespace {

struct PairCase {
	std::unique_ptr<ShapeSW> a, b;
	Transform xa, xb;
};

PairCase random_pair(RandomShapes &p_random, int p_kind_a, int p_kind_b) {
	PairCase c;
	c.a = p_random.shape(p_kind_a);
	c.b = p_random.shape(p_kind_b);
	c.xa = p_random.placement(0.5);
	c.xb = p_random.placement(2);
	return c;
}

// The GJK gap when apart, minus the polytope depth when overlapping; NaN
// when neither answers.
real_t signed_gap(const PairCase &p_case) {
	Vector3 wa, wb;
	if (gjk_epa_calculate_distance(p_case.a.get(), p_case.xa, p_case.b.get(), p_case.xb, wa, wb)) {
		return wa.distance_to(wb);
	}
	Contacts c;
	if (gjk_epa_calculate_penetration(p_case.a.get(), p_case.xa, p_case.b.get(), p_case.xb, Contacts::record, &c) && c.pairs.size() == 1) {
		return -c.pairs[0].first.distance_to(c.pairs[0].second);
	}
	return NAN;
}

} // namespace

TEST(CollisionSolverSATProperties, TouchingAgreesWithDistanceAndDepth) {
	RandomShapes random(4711);
	int apart = 0, overlapping = 0;
	for (int kind_a = 0; kind_a < 4; kind_a++) {
		for (int kind_b = kind_a; kind_b < 4; kind_b++) {
			for (int i = 0; i < 150; i++) {
				PairCase c = random_pair(random, kind_a, kind_b);
				if (!c.a->is_configured() || !c.b->is_configured()) {
					continue;
				}
				real_t gap = signed_gap(c);
				if (Math::is_nan(gap) || Math::abs(gap) < 2e-3) {
					continue; // too close to call either way
				}
				SCOPED_TRACE(testing::Message() << "kinds " << kind_a << "-" << kind_b << " case " << i << " gap " << gap);
				bool touching = sat_calculate_penetration(c.a.get(), c.xa, c.b.get(), c.xb, nullptr, nullptr);
				// Apart: some tested axis must separate them; overlapping:
				// none may.
				EXPECT_EQ(touching, gap < 0);
				(gap < 0 ? overlapping : apart)++;
			}
		}
	}
	EXPECT_GT(apart, 300);
	EXPECT_GT(overlapping, 300);
}

TEST(CollisionSolverSATProperties, ContactsLieOnBothShapesAndPointFromBToA) {
	RandomShapes random(99);
	int checked = 0;
	for (int kind_a = 0; kind_a < 4; kind_a++) {
		for (int kind_b = kind_a; kind_b < 4; kind_b++) {
			for (int i = 0; i < 100; i++) {
				PairCase c = random_pair(random, kind_a, kind_b);
				if (!c.a->is_configured() || !c.b->is_configured()) {
					continue;
				}
				Contacts contacts;
				Vector3 axis;
				if (!sat_calculate_penetration(c.a.get(), c.xa, c.b.get(), c.xb, Contacts::record, &contacts, false, &axis)) {
					continue;
				}
				SCOPED_TRACE(testing::Message() << "kinds " << kind_a << "-" << kind_b << " case " << i);
				checked++;
				// The stored axis points from B toward A.
				real_t a_min, a_max, b_min, b_max;
				c.a->project_range(axis, c.xa, a_min, a_max);
				c.b->project_range(axis, c.xb, b_min, b_max);
				EXPECT_GE(a_max + a_min, b_max + b_min - 1e-3);
				for (const ContactPair &p : contacts.pairs) {
					// Each point lies on its shape. A vertex paired with a
					// face or edge is projected onto that feature's plane or
					// line, which can pass the feature's border by up to the
					// overlap, so the overlap is allowed as well.
					real_t depth = p.first.distance_to(p.second);
					EXPECT_TRUE(contains(*c.a, c.xa, p.first, 2e-3 + depth));
					EXPECT_TRUE(contains(*c.b, c.xb, p.second, 2e-3 + depth));
					// B's point lies no lower along the normal than A's.
					EXPECT_GE((p.second - p.first).dot(axis), -1e-4);
				}
			}
		}
	}
	EXPECT_GT(checked, 250);
}

TEST(CollisionSolverSATProperties, SwappingThePairSwapsEveryContact) {
	RandomShapes random(2026);
	int checked = 0;
	for (int kind_a = 0; kind_a < 4; kind_a++) {
		for (int kind_b = kind_a + 1; kind_b < 4; kind_b++) {
			for (int i = 0; i < 100; i++) {
				PairCase c = random_pair(random, kind_a, kind_b);
				if (!c.a->is_configured() || !c.b->is_configured()) {
					continue;
				}
				SCOPED_TRACE(testing::Message() << "kinds " << kind_a << "-" << kind_b << " case " << i);
				Contacts ab, ba;
				bool t_ab = sat_calculate_penetration(c.a.get(), c.xa, c.b.get(), c.xb, Contacts::record, &ab);
				bool t_ba = sat_calculate_penetration(c.b.get(), c.xb, c.a.get(), c.xa, Contacts::record, &ba);
				ASSERT_EQ(t_ab, t_ba);
				ASSERT_EQ(ab.pairs.size(), ba.pairs.size());
				for (size_t k = 0; k < ab.pairs.size(); k++) {
					EXPECT_EQ(ab.pairs[k].first, ba.pairs[k].second);
					EXPECT_EQ(ab.pairs[k].second, ba.pairs[k].first);
				}
				checked += t_ab;
			}
		}
	}
	EXPECT_GT(checked, 100);
}

// The contact pair's shortcut for two spheres: whenever it says apart, the
// full test finds no contact and leaves the previous axis as it was; it
// says apart for pairs the full test finds apart, up to the pairs whose
// previous axis separates them but whose line of centres does not.
TEST(CollisionSolverSATProperties, SpheresApartOnlyWhenTheFullTestFindsNothing) {
	RandomShapes random(977);
	int apart = 0, touching = 0, near_apart = 0;
	for (int i = 0; i < 600; i++) {
		PairCase c = random_pair(random, 0, 0);
		// A third of the pairs a hair from touching, either side.
		if (i % 3 == 0) {
			real_t ra = static_cast<SphereShapeSW *>(c.a.get())->get_radius();
			real_t rb = static_cast<SphereShapeSW *>(c.b.get())->get_radius();
			Vector3 dir = random.vector(1);
			if (dir.length_squared() < 0.01) {
				dir = Vector3(1, 0, 0);
			}
			c.xb.origin = c.xa.origin + dir.normalized() * (ra + rb) * (1 + random.uniform(-1e-6, 1e-6));
		}
		Vector3 previous = i % 2 ? random.vector(1).normalized() : Vector3();
		Vector3 axis = previous;
		bool shortcut = sat_spheres_apart(c.a.get(), c.xa, c.b.get(), c.xb);
		bool found = sat_calculate_penetration(c.a.get(), c.xa, c.b.get(), c.xb, nullptr, nullptr, false, &axis);
		if (shortcut) {
			EXPECT_FALSE(found) << i;
			EXPECT_EQ(axis, previous) << i;
			apart++;
			near_apart += i % 3 == 0;
		} else {
			touching += found;
		}
		if (!found && previous == Vector3()) {
			EXPECT_TRUE(shortcut) << i; // no previous axis: the same axis decides
		}
	}
	EXPECT_GT(apart, 100);
	EXPECT_GT(touching, 50);
	EXPECT_GT(near_apart, 20);
}

// The contact pair's direct call for two spheres answers, reports and
// leaves the previous axis in the same bits as the general solve.
TEST(CollisionSolverSATProperties, TheSpherePairCallIsTheGeneralSolveToTheBit) {
	RandomShapes random(1231);
	int touching = 0;
	for (int i = 0; i < 600; i++) {
		PairCase c = random_pair(random, 0, 0);
		if (i % 3 == 0) { // a hair from touching, either side
			real_t ra = static_cast<SphereShapeSW *>(c.a.get())->get_radius();
			real_t rb = static_cast<SphereShapeSW *>(c.b.get())->get_radius();
			Vector3 dir = random.vector(1);
			if (dir.length_squared() < 0.01) {
				dir = Vector3(1, 0, 0);
			}
			c.xb.origin = c.xa.origin + dir.normalized() * (ra + rb) * (1 + random.uniform(-1e-6, 1e-6));
		}
		if (i % 7 == 0) {
			c.xb.origin = c.xa.origin; // the same centre: no line of centres
		}
		// No previous axis, a random one, or one from an earlier call.
		Vector3 previous = i % 3 == 1 ? random.vector(1).normalized() : Vector3();
		Vector3 axis_general = previous, axis_direct = previous;
		if (i % 3 == 2) {
			shape3d_test::solve(c.a.get(), c.xa, c.b.get(), c.xb, nullptr, &axis_general);
			axis_direct = axis_general;
		}
		SCOPED_TRACE(i);
		shape3d_test::Contacts general, direct;
		bool found_general = shape3d_test::solve(c.a.get(), c.xa, c.b.get(), c.xb, &general, &axis_general);
		bool found_direct = sat_sphere_pair_penetration(c.a.get(), c.xa, c.b.get(), c.xb, shape3d_test::Contacts::record, &direct, &axis_direct);
		ASSERT_EQ(found_direct, found_general);
		EXPECT_EQ(memcmp(&axis_direct, &axis_general, sizeof(Vector3)), 0);
		ASSERT_EQ(direct.pairs.size(), general.pairs.size());
		for (size_t k = 0; k < general.pairs.size(); k++) {
			EXPECT_EQ(memcmp(&direct.pairs[k].first, &general.pairs[k].first, sizeof(Vector3)), 0);
			EXPECT_EQ(memcmp(&direct.pairs[k].second, &general.pairs[k].second, sizeof(Vector3)), 0);
		}
		touching += found_general;
	}
	EXPECT_GT(touching, 100);
}

// Round hulls of 30 to 34 points, every point on the hull: 56 to 64 faces
// and 84 to 96 edges a side, the most the edge-pair pruning takes, where
// A's face rows against B's edges are made per edge of A rather than kept.
TEST(CollisionSolverSATProperties, RoundHullsWithManyFacesAgreeWithDistanceAndDepth) {
	RandomShapes random(2027);
	auto round_hull = [&random]() {
		std::vector<Vector3> pts;
		size_t count = 30 + size_t(random.uniform(0, 5));
		while (pts.size() < count) {
			Vector3 v = random.vector(1);
			if (v.length_squared() > 0.01) {
				pts.push_back(v.normalized() * 0.8);
			}
		}
		return convex(pts);
	};
	int apart = 0, overlapping = 0;
	for (int i = 0; i < 300; i++) {
		PairCase c;
		c.a = round_hull();
		c.b = round_hull();
		c.xa = random.placement(0.2);
		c.xb = random.placement(1.2);
		real_t gap = signed_gap(c);
		if (Math::is_nan(gap) || Math::abs(gap) < 2e-3) {
			continue; // too close to call either way
		}
		SCOPED_TRACE(testing::Message() << "case " << i << " gap " << gap);
		Contacts contacts;
		bool touching = sat_calculate_penetration(c.a.get(), c.xa, c.b.get(), c.xb, Contacts::record, &contacts);
		EXPECT_EQ(touching, gap < 0);
		for (const ContactPair &p : contacts.pairs) {
			real_t depth = p.first.distance_to(p.second);
			EXPECT_TRUE(contains(*c.a, c.xa, p.first, 2e-3 + depth));
			EXPECT_TRUE(contains(*c.b, c.xb, p.second, 2e-3 + depth));
		}
		(gap < 0 ? overlapping : apart)++;
	}
	EXPECT_GT(apart, 50);
	EXPECT_GT(overlapping, 150);
}
