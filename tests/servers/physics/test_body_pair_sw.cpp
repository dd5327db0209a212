/*************************************************************************/
/*  test_body_pair_sw.cpp                                                */
/*************************************************************************/
// The contact cache of a 3D body pair: which points found in a step take
// over the slot and the impulses of a cached one.

#include "physics_server_sw_fixture.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/collision_solver_sat.h"

#include <cmath>
#include <vector>

// Two bodies at the origin (so the pair frame, and each body's frame, is
// the world's) paired in a space of default tolerances (recycle radius
// 0.01), and the pair's cache as the narrow phase would fill it.
class BodyPairSWTest : public PhysicsServerSWTest {
protected:
	SpaceSW *s = nullptr;
	AreaSW def_area;
	BodySW a, b;
	BodyPairSW *pair = nullptr;

	void SetUp() override {
		PhysicsServerSWTest::SetUp();
		s = memnew(SpaceSW);
		def_area.set_space(s);
		s->set_default_area(&def_area);
		a.set_space(s);
		b.set_space(s);
		pair = memnew(BodyPairSW(&a, 0, &b, 0));
		pair->offset_B = Vector3();
	}
	void TearDown() override {
		memdelete(pair);
		a.set_space(nullptr);
		b.set_space(nullptr);
		def_area.set_space(nullptr);
		memdelete(s);
		PhysicsServerSWTest::TearDown();
	}

	/// A point found this step: p_on_A on A, p_on_B on B, 0.02 below it.
	void found(const Vector3 &p_on_A, const Vector3 &p_on_B) { pair->contact_added_callback(p_on_A, p_on_B - Vector3(0, 0.02, 0)); }
	/// A point found and solved in an earlier step, carrying p_impulse.
	void cached(const Vector3 &p_on_A, const Vector3 &p_on_B, real_t p_impulse) {
		BodyPairSW::Contact &c = pair->contacts[pair->contact_count++];
		c = BodyPairSW::Contact();
		c.local_A = p_on_A;
		c.local_B = p_on_B - Vector3(0, 0.02, 0);
		c.normal = Vector3(0, 1, 0);
		c.acc_normal_impulse = p_impulse;
		c.acc_tangent_impulse = Vector3(p_impulse, 0, 0);
	}
	/// Drops the cached points that drifted apart, as a step's setup does.
	void validate() { pair->validate_contacts(); }
	int count() const { return pair->contact_count; }
	void forget_all() { pair->contact_count = 0; }
	Vector3 on_A(int p_i) const { return pair->contacts[p_i].local_A; }
	real_t normal_impulse(int p_i) const { return pair->contacts[p_i].acc_normal_impulse; }
	real_t tangent_impulse(int p_i) const { return pair->contacts[p_i].acc_tangent_impulse.x; }
	BodyPairSW::Contact &contact(int p_i) { return pair->contacts[p_i]; }
	using Contact = BodyPairSW::Contact;
	/// A new cached point's record, all as a new point's.
	Contact &add_cached() { return pair->contacts[pair->contact_count++] = Contact(); }
	Vector3 &offset_B() { return pair->offset_B; }
};

namespace {

// The corners of a box's bottom face, 2 wide.
const Vector3 body_pair_corners[4] = { Vector3(-1, -1, -1), Vector3(1, -1, -1), Vector3(1, -1, 1), Vector3(-1, -1, 1) };

} // namespace

TEST_F(BodyPairSWTest, APointFoundAgainKeepsItsImpulsesWhenOneEndSlides) {
	// Each step a resting box's corners are found again; when the box
	// slides or tips, one end of each point moves over the other body by
	// more than the recycle radius while the other end stays on its corner.
	struct Row {
		const char *what;
		Vector3 slide_A, slide_B; // how far each end moved since the cache
	};
	const Row rows[] = {
		{ "still", Vector3(), Vector3() },
		{ "A slides over B", Vector3(), Vector3(0.03f, 0, 0.02f) },
		{ "B slides under A", Vector3(-0.04f, 0, 0), Vector3() },
		{ "both ends a little", Vector3(0.004f, 0, 0), Vector3(0, 0, 0.004f) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		forget_all();
		for (int i = 0; i < 4; i++)
			cached(body_pair_corners[i], body_pair_corners[i], i + 1);
		for (int i = 0; i < 4; i++)
			found(body_pair_corners[i] + row.slide_A, body_pair_corners[i] + row.slide_B);
		ASSERT_EQ(count(), 4);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(on_A(i), body_pair_corners[i] + row.slide_A); // the new position
			EXPECT_EQ(normal_impulse(i), i + 1);
			EXPECT_EQ(tangent_impulse(i), i + 1);
		}
	}
}

TEST_F(BodyPairSWTest, CopiesOfOnePointMergeAndAFarPointStartsFromNothing) {
	// Two cached copies of one corner (one left from a step when both ends
	// moved) become one point with both impulses; a point near no cached
	// one takes a free slot with no impulse.
	const Vector3 corner = body_pair_corners[0];
	cached(corner, corner, 1);
	cached(body_pair_corners[1], body_pair_corners[1], 2);
	cached(corner + Vector3(0.015f, 0, 0), corner + Vector3(0.3f, 0, 0), 4);
	found(corner + Vector3(0.008f, 0, 0), corner + Vector3(0.15f, 0, 0));
	ASSERT_EQ(count(), 2);
	EXPECT_EQ(on_A(0), corner + Vector3(0.008f, 0, 0));
	EXPECT_EQ(normal_impulse(0), 5);
	EXPECT_EQ(tangent_impulse(0), 5);
	EXPECT_EQ(normal_impulse(1), 2);

	found(body_pair_corners[2], body_pair_corners[2]);
	ASSERT_EQ(count(), 3);
	EXPECT_EQ(on_A(2), body_pair_corners[2]);
	EXPECT_EQ(normal_impulse(2), 0);
	EXPECT_EQ(tangent_impulse(2), 0);
}

TEST_F(BodyPairSWTest, CopiesMergeIntoTheNearestCopyTheFirstOfEqualOnes) {
	// Four cached copies of one corner, all within the recycle radius: the
	// found point takes the nearest one's slot and impulse, and the others'
	// impulses are added to it from the last slot down. The impulses are
	// such that only a sum started from slot 1 comes to 2: one started from
	// slot 0 gives 0, from slot 2 or 3 gives 1.
	struct Row {
		const char *what;
		Vector3 moved[4]; // each copy's A end from the corner
	};
	const Row rows[] = {
		{ "the second nearest", { Vector3(0.008f, 0, 0), Vector3(0.002f, 0, 0), Vector3(0.006f, 0, 0), Vector3(0.004f, 0, 0) } },
		{ "the second and third as near", { Vector3(0.008f, 0, 0), Vector3(0.003f, 0, 0), Vector3(0, 0, 0.003f), Vector3(0.006f, 0, 0) } },
	};
	const real_t impulses[4] = { 1, 1e8f, 1, -1e8f };
	const Vector3 corner = body_pair_corners[0];
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		forget_all();
		for (int i = 0; i < 4; i++)
			cached(corner + row.moved[i], corner + Vector3(0.3f, 0, 0), impulses[i]);
		found(corner, corner);
		ASSERT_EQ(count(), 1);
		EXPECT_EQ(on_A(0), corner);
		EXPECT_EQ(normal_impulse(0), 2);
		EXPECT_EQ(tangent_impulse(0), 2);
	}
}

TEST_F(PhysicsServerSWTest, ABodyKeepsItsOneSphereCurrentForTheIslandWalksApartTest) {
	// Two balls of radius 0.5 with centres 1.2 apart along x are plainly
	// apart; each case changes the second body after its shapes were made,
	// and the answer follows from what the body is then.
	struct Row {
		const char *what;
		std::function<void(BodySW &, SphereShapeSW &, BoxShapeSW &)> change;
		bool apart;
	};
	const Row rows[] = {
		{ "as made", [](BodySW &, SphereShapeSW &, BoxShapeSW &) {}, true },
		{ "moved to touch", [](BodySW &b, SphereShapeSW &, BoxShapeSW &) { b.set_state(PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(1, 0, 0))); }, false },
		{ "its sphere grown", [](BodySW &, SphereShapeSW &s, BoxShapeSW &) { s.set_data(0.75f); }, false },
		{ "its sphere offset towards the other", [](BodySW &b, SphereShapeSW &, BoxShapeSW &) { b.set_shape_transform(0, Transform(Matrix3(), Vector3(-0.3f, 0, 0))); }, false },
		{ "offset away, and turned to face the other",
				[](BodySW &b, SphereShapeSW &, BoxShapeSW &) {
					b.set_shape_transform(0, Transform(Matrix3(), Vector3(0.3f, 0, 0)));
					b.set_state(PS::BODY_STATE_TRANSFORM, Transform(Matrix3(Vector3(0, 1, 0), Math_PI), Vector3(1.2f, 0, 0)));
				},
				false },
		{ "a second shape far away", [](BodySW &b, SphereShapeSW &, BoxShapeSW &c) { b.add_shape(&c, Transform(Matrix3(), Vector3(9, 0, 0))); }, false },
		{ "a second shape, then removed again",
				[](BodySW &b, SphereShapeSW &, BoxShapeSW &c) {
					b.add_shape(&c, Transform(Matrix3(), Vector3(9, 0, 0)));
					b.remove_shape(1);
				},
				true },
		{ "its sphere swapped for a box", [](BodySW &b, SphereShapeSW &, BoxShapeSW &c) { b.set_shape(0, &c); }, false },
		{ "continuous", [](BodySW &b, SphereShapeSW &, BoxShapeSW &) { b.set_continuous_collision_detection(true); }, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		SphereShapeSW ball_a, ball_b;
		ball_a.set_data(0.5f);
		ball_b.set_data(0.5f);
		BoxShapeSW cube;
		cube.set_data(Vector3(0.1f, 0.1f, 0.1f));
		BodySW a, b;
		a.add_shape(&ball_a);
		b.add_shape(&ball_b);
		b.set_state(PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(1.2f, 0, 0)));
		row.change(b, ball_b, cube);
		EXPECT_EQ(BodyPairSW::single_spheres_plainly_apart(&a, &b), row.apart);
		EXPECT_EQ(BodyPairSW::single_spheres_plainly_apart(&b, &a), row.apart);
		while (b.get_shape_count())
			b.remove_shape(0);
		a.remove_shape(0);
	}
}

TEST(BodyPairSWThresholds, AFloatIsAboveOrBelowTheSingleLimitExactlyWhenAboveOrBelowTheDoubleOne) {
	// The solver's tests against its double limits compare floats with the
	// limits' single counterparts: every float a few steps either side of
	// each limit, and the odd ones, must get the same answer.
	const double limits[] = { 0.0001, 1e-05, 0.5, 1.0 / 3.0, 0.1, 1e-30 };
	for (double limit : limits) {
		SCOPED_TRACE(limit);
		float single = BodyPairSW::float_at_or_below(limit);
		EXPECT_LE(double(single), limit);
		std::vector<float> values = { 0.0f, -0.0f, -float(limit), INFINITY, -INFINITY, NAN, 1e30f };
		float at = float(limit);
		for (int i = 0; i < 4; i++)
			at = std::nextafter(at, -INFINITY);
		for (int i = 0; i < 9; i++) {
			values.push_back(at);
			at = std::nextafter(at, INFINITY);
		}
		// And the narrow phase's limits the other way.
		float single_above = sat_float_at_or_above(limit);
		EXPECT_GE(double(single_above), limit);
		for (float v : values) {
			SCOPED_TRACE(v);
			EXPECT_EQ(v > single, double(v) > limit);
			EXPECT_EQ(v < single_above, double(v) < limit);
		}
	}
}

TEST_F(BodyPairSWTest, ACachedPointSlidFurtherThanTheSpacesSeparationIsDropped) {
	// The two ends of a cached point slid apart sideways: kept within the
	// space's contact separation, dropped beyond it, the separation as the
	// space was last given it.
	struct Row {
		real_t separation; // 0: the space's default, 0.05
		real_t slide;
		bool kept;
	};
	const Row rows[] = { { 0, 0.03f, true }, { 0, 0.3f, false }, { 0.5f, 0.3f, true }, { 0.5f, 0.6f, false }, { 0.05f, 0.06f, false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "separation " << row.separation << ", slide " << row.slide);
		if (row.separation)
			s->set_param(PhysicsServer::SPACE_PARAM_CONTACT_MAX_SEPARATION, row.separation);
		forget_all();
		cached(body_pair_corners[0], body_pair_corners[0] + Vector3(row.slide, 0, 0), 1);
		validate();
		EXPECT_EQ(count(), row.kept ? 1 : 0);
	}
}

TEST(BodyPairSWThresholds, ASquaredLengthIsAboveTheSquaredLimitExactlyWhenTheLengthIsAboveTheLimit) {
	// The contact validation compares squared lengths: every float a few
	// steps either side of each limit's square, and the odd ones, must get
	// the answer of the single-precision root.
	const float limits[] = { 0.05f, 0.01f, 1, 0.1f, 3, 1e-30f, 0, 3e19f, INFINITY, -1, NAN };
	for (float limit : limits) {
		SCOPED_TRACE(limit);
		const float squared = BodyPairSW::squared_limit(limit);
		std::vector<float> values = { 0.0f, INFINITY, NAN, 1e30f, 1e-40f, std::nextafter(INFINITY, 0.0f) };
		for (float start : { squared, limit * limit }) {
			if (!std::isfinite(start))
				continue;
			float at = start;
			for (int i = 0; i < 4; i++)
				at = std::nextafter(at, -INFINITY);
			for (int i = 0; i < 9; i++) {
				values.push_back(at);
				at = std::nextafter(at, INFINITY);
			}
		}
		for (float v : values) {
			if (!(v >= 0) && !std::isnan(v))
				continue; // no square is below 0
			SCOPED_TRACE(v);
			EXPECT_EQ(v > squared, std::sqrt(v) > limit);
		}
	}
}

TEST_F(PhysicsServerSWTest, ATriggerShapesPointsAreNeverSolved) {
	// Two boxes sunk 0.05 into a ground box each, far apart: the pair whose
	// box's shape is a trigger keeps its points and applies nothing (the box
	// falls on as it would in the air), the other holds its box up.
	struct Row {
		bool trigger;
		float x;
		RID cube;
	};
	Row rows[] = { { true, 0, RID() }, { false, 50, RID() } };
	RID ground_shape = box(Vector3(10, 1, 10));
	RID cube_shape = box(Vector3(1, 1, 1));
	for (Row &row : rows) {
		body(PS::BODY_MODE_STATIC, ground_shape, Vector3(row.x, -1, 0));
		row.cube = body(PS::BODY_MODE_RIGID, cube_shape, Vector3(row.x, 0.95f, 0));
		ps->body_set_shape_as_trigger(row.cube, 0, row.trigger);
	}
	for (int i = 0; i < 3; i++)
		frame();
	for (const Row &row : rows) {
		SCOPED_TRACE(row.trigger ? "trigger" : "solid");
		float vy = velocity_of(row.cube).y;
		if (row.trigger)
			EXPECT_LT(vy, -0.48f); // 3 steps of gravity, less the damping
		else
			EXPECT_GT(vy, -0.1f);
	}
}

// A solved point's normal mass and the warm start of its carried impulses
// are the point's formula on each body's arm, tensor and inverse mass, to
// the bit: two turned boxes of unlike masses, the upper one's face sunk a
// little into the lower one's, each corner carrying an impulse of its own.
TEST_F(BodyPairSWTest, ASolvedPointsMassAndWarmStartAreTheFormulasOnEachBody) {
	BoxShapeSW upper, lower;
	upper.set_data(Vector3(1, 0.5f, 0.75f));
	lower.set_data(Vector3(2, 1, 1.5f));
	a.add_shape(&upper);
	b.add_shape(&lower);
	a.set_param(PhysicsServer::BODY_PARAM_MASS, 2);
	b.set_param(PhysicsServer::BODY_PARAM_MASS, 7);
	a.set_state(PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(Vector3(0.3f, 1, -0.2f).normalized(), 0.05f), Vector3(0.2f, 1.47f, -0.1f)));
	b.set_state(PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(Vector3(-0.1f, 1, 0.4f).normalized(), -0.03f), Vector3(0, 0, 0)));
	a.update_inertias(); // as the space's step would before it
	b.update_inertias();
	ASSERT_TRUE(pair->setup(1.0f / 60.0f));
	ASSERT_GT(count(), 0);

	// Again from rest, each corner carrying its own impulse, to see the
	// warm start's velocities.
	for (int i = 0; i < count(); i++) {
		contact(i).acc_normal_impulse = 0.5f + i;
		contact(i).acc_tangent_impulse = Vector3(0.1f * (i + 1), -0.02f, 0.03f * i);
	}
	a.set_linear_velocity(Vector3());
	a.set_angular_velocity(Vector3());
	b.set_linear_velocity(Vector3());
	b.set_angular_velocity(Vector3());
	std::vector<Vector3> tangent;
	for (int i = 0; i < count(); i++)
		tangent.push_back(contact(i).acc_tangent_impulse);
	ASSERT_TRUE(pair->setup(1.0f / 60.0f));

	Vector3 lv_A, av_A, lv_B, av_B;
	const Matrix3 ii_A = a.get_inv_inertia_tensor(), ii_B = b.get_inv_inertia_tensor();
	ASSERT_NE(ii_A.elements[0].x, 0);
	ASSERT_NE(ii_B.elements[1].y, ii_A.elements[1].y);
	int active = 0;
	for (int i = 0; i < count(); i++) {
		SCOPED_TRACE(i);
		const auto &c = contact(i);
		ASSERT_LT(size_t(i), tangent.size());
		if (!c.active)
			continue;
		active++;
		real_t k = a.get_inv_mass() + b.get_inv_mass();
		k += c.normal.dot(ii_A.xform(c.rA.cross(c.normal)).cross(c.rA)) + c.normal.dot(ii_B.xform(c.rB.cross(c.normal)).cross(c.rB));
		EXPECT_EQ(c.mass_normal, 1.0f / k);
		Vector3 j = c.normal * c.acc_normal_impulse + tangent[i];
		lv_A += -j * a.get_inv_mass();
		av_A += ii_A.xform(c.rA.cross(-j));
		lv_B += j * b.get_inv_mass();
		av_B += ii_B.xform(c.rB.cross(j));
	}
	EXPECT_GE(active, 3);
	// Each point's place, depth and arms as the one-point formulas give.
	for (int i = 0; i < count(); i++) {
		SCOPED_TRACE(i);
		const auto &c = contact(i);
		Vector3 global_A = a.get_transform().basis.xform(c.local_A);
		Vector3 global_B = b.get_transform().basis.xform(c.local_B) + offset_B();
		real_t depth = c.normal.dot(global_A - global_B);
		EXPECT_EQ(c.active, depth > 0);
		if (!c.active)
			continue;
		EXPECT_EQ(c.depth, depth);
		EXPECT_EQ(c.rA, global_A);
		EXPECT_EQ(c.rB, global_B - offset_B());
	}
	EXPECT_EQ(a.get_linear_velocity(), lv_A);
	EXPECT_EQ(a.get_angular_velocity(), av_A);
	EXPECT_EQ(b.get_linear_velocity(), lv_B);
	EXPECT_EQ(b.get_angular_velocity(), av_B);
	a.remove_shape(0);
	b.remove_shape(0);
}

// The cached points' drops, all four slots tested at once, answer as the
// one-point test walked over the slots would, to the bit: two to four
// points of two turned bodies apart, each one's ends slid sideways and along its normal
// within a rounding or two of the space's limits, and the slots left in
// the order of the walk that moves the last slot into a dropped one.
TEST_F(BodyPairSWTest, CachedPointsDropAsTheOnePointTestWalkedOverTheSlots) {
	a.set_state(PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(Vector3(0.3f, 1, -0.2f).normalized(), 0.7f), Vector3(3.1f, 1.47f, -2.3f)));
	b.set_state(PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(Vector3(-0.6f, 0.2f, 0.4f).normalized(), -1.3f), Vector3(2.2f, 0.3f, -1.9f)));
	const Transform xform_A = a.get_transform(), xform_B = b.get_transform();
	offset_B() = xform_B.origin - xform_A.origin;
	const real_t separation = s->get_contact_max_separation();
	const real_t separation_2 = s->get_contact_max_separation_squared();
	uint32_t seed = 12345;
	auto next = [&seed]() { // in [-1, 1)
		seed = seed * 1664525u + 1013904223u;
		return real_t(int32_t(seed >> 8) - (1 << 23)) / real_t(1 << 23);
	};
	int kept = 0, dropped = 0;
	for (int round = 0; round < 300; round++) {
		SCOPED_TRACE(round);
		forget_all();
		Contact expected[4];
		const int points = 2 + round % 3; // the slots past them keep older points
		for (int i = 0; i < points; i++) {
			Contact &c = add_cached();
			c.normal = Vector3(next(), next(), next()).normalized();
			Vector3 side = c.normal.cross(Vector3(next(), next(), next())).normalized();
			// Near the sideways limit, near the limit along the normal, or
			// well within both.
			int kind = (round + i) % 3;
			real_t slide = kind == 0 ? separation * (1 + next() * 2e-6f) : separation * 0.5f * (next() + 1);
			real_t along = kind == 1 ? -separation * (1 + next() * 2e-6f) : separation * next();
			Vector3 global_A = Vector3(next(), next(), next()) * real_t(1.5);
			Vector3 global_B = global_A - c.normal * along + side * slide;
			c.local_A = xform_A.basis.xform_inv(global_A);
			c.local_B = xform_B.basis.xform_inv(global_B - offset_B());
			c.acc_normal_impulse = real_t(i + 1); // tells the points apart
			expected[i] = c;
		}
		int expected_count = points;
		for (int i = 0; i < expected_count; i++) {
			const Contact &c = expected[i];
			Vector3 global_A = xform_A.basis.xform(c.local_A);
			Vector3 global_B = xform_B.basis.xform(c.local_B) + offset_B();
			real_t depth = (global_A - global_B).dot(c.normal);
			if (depth < -separation || (global_B + c.normal * depth - global_A).length_squared() > separation_2) {
				expected[i] = expected[--expected_count];
				i--;
			}
		}
		validate();
		ASSERT_EQ(count(), expected_count);
		for (int i = 0; i < expected_count; i++)
			EXPECT_EQ(normal_impulse(i), expected[i].acc_normal_impulse) << "slot " << i;
		kept += expected_count;
		dropped += points - expected_count;
	}
	// Both answers near both limits.
	EXPECT_GT(kept, 250);
	EXPECT_GT(dropped, 250);
}
