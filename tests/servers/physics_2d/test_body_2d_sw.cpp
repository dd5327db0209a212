/*************************************************************************/
/*  test_body_2d_sw.cpp                                                  */
/*************************************************************************/
#include "servers/physics_2d/body_2d_sw.h"

#include "servers/physics_2d/constraint_2d_sw.h"
#include "space_test_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

typedef Physics2DServer PS;

// Distinct handles for the areas and colliders of a test, as a server table
// would issue them.
RID_Owner<int> test_rids;
// Every handle points at this one int: the tests compare handles with each other and never read
// what they point to.
int rid_target = 0;
RID new_rid() {
	return test_rids.make_rid(&rid_target);
}

// Gravity 98 along +y, no damping.
class BodyFixture : public SpaceTestBase {
protected:
	// Made anew for each test. Its getters read through to whatever its body field points at, so a
	// test sets state->body first; in the callback test call_queries() does that instead.
	Physics2DDirectBodyStateSW *state = nullptr;

	void SetUp() override {
		SpaceTestBase::SetUp();
		make_default_area(98, Vector2(0, 1));
		def_area->set_self(new_rid());
		state = memnew(Physics2DDirectBodyStateSW);
	}
	void TearDown() override {
		memdelete(state);
		SpaceTestBase::TearDown();
	}
};

// Binds two bodies the way contact pairs and joints do, for the wake-ups.
class TwoBodyConstraint : public Constraint2DSW {
	// The base constructor gets this array's address before its elements have values, so the
	// constructor body fills both slots before it enters the constraint in either body.
	Body2DSW *bodies[2];

public:
	bool setup(float) override { return true; }
	void solve(float) override {}
	TwoBodyConstraint(Body2DSW *p_a, Body2DSW *p_b) :
			Constraint2DSW(bodies, 2) {
		bodies[0] = p_a;
		bodies[1] = p_b;
		// The second argument is the body's index in bodies; the island link tests read it back
		// through pos().
		p_a->add_constraint(this, 0);
		p_b->add_constraint(this, 1);
	}
};

// Records the calls a force-integration callback makes.
class CallbackReceiver : public Object {
public:
	// One entry per call: 1 stands for the state alone, 2 for the state with user data.
	std::vector<int> argcs;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		argcs.push_back(p_argcount);
		// Reports the call as done, so that the caller has no error to act on.
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}
};

TEST_F(BodyFixture, ANewBodyIsAwakeRigidAndMayNotSleep) {
	Body2DSW b;
	EXPECT_EQ(PS::BODY_MODE_RIGID, b.get_mode());
	EXPECT_TRUE(b.is_active());
	EXPECT_FALSE(b.is_static());
	EXPECT_EQ(Variant(false), b.get_state(PS::BODY_STATE_CAN_SLEEP));
	EXPECT_EQ(1.0f, b.get_inv_mass());
	EXPECT_EQ(-1.0f, b.get_linear_damp());
	b.set_space(space);
	EXPECT_EQ(1, active_count());
	EXPECT_FALSE(b.sleep_test(10)); // may not sleep until allowed
	b.set_state(PS::BODY_STATE_CAN_SLEEP, true);
	EXPECT_TRUE(b.sleep_test(1)); // at rest: 1 s > 0.5 s
	// The body is a local and dies before the fixture's space, so tests that enter a space leave
	// it at the end; this also takes an awake body off the active list.
	b.set_space(nullptr);
	EXPECT_EQ(0, active_count());
}

// Gravity of overlapping areas, by priority and override mode.
TEST_F(BodyFixture, GravityResolvesByPriorityAndOverrideMode) {
	struct Case {
		const char *name;
		real_t gravity_scale;
		PS::AreaSpaceOverrideMode low_mode, high_mode; // DISABLED: not overlapping
		// The space pulls by (0, 98), low by (0, 10) and high by (10, 0). The results are those of
		// a walk down from the highest priority where combine adds and goes on, and replace adds
		// and ends it. Both combining give (10, 0) + (0, 10) + (0, 98) = (10, 108); a replacing
		// low area cuts off the space's 98, which leaves (10, 10). The body's scale multiplies the
		// outcome: 2 * 98 = 196.
		Vector2 expected;
	} cases[] = {
		{ "space only, scale 2", 2, PS::AREA_SPACE_OVERRIDE_DISABLED, PS::AREA_SPACE_OVERRIDE_DISABLED, Vector2(0, 196) },
		{ "replace on top", 1, PS::AREA_SPACE_OVERRIDE_COMBINE, PS::AREA_SPACE_OVERRIDE_REPLACE, Vector2(10, 0) },
		{ "both combine", 1, PS::AREA_SPACE_OVERRIDE_COMBINE, PS::AREA_SPACE_OVERRIDE_COMBINE, Vector2(10, 108) },
		{ "replace under combine", 1, PS::AREA_SPACE_OVERRIDE_REPLACE, PS::AREA_SPACE_OVERRIDE_COMBINE, Vector2(10, 10) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Area2DSW low, high;
		low.set_self(new_rid());
		low.set_priority(1);
		low.set_gravity(10);
		low.set_gravity_vector(Vector2(0, 1));
		low.set_space_override_mode(c.low_mode);
		high.set_self(new_rid());
		high.set_priority(2);
		high.set_gravity(10);
		high.set_gravity_vector(Vector2(1, 0));
		high.set_space_override_mode(c.high_mode);

		// Declared after the areas, the body is destroyed first, while the areas it was given
		// still exist.
		Body2DSW b;
		b.set_space(space);
		b.set_param(PS::BODY_PARAM_GRAVITY_SCALE, c.gravity_scale);
		// Inserted highest first: the body keeps them in priority order.
		if (c.high_mode != PS::AREA_SPACE_OVERRIDE_DISABLED)
			b.add_area(&high);
		if (c.low_mode != PS::AREA_SPACE_OVERRIDE_DISABLED)
			b.add_area(&low);
		// get_gravity() returns what the last force integration worked out, so one has to run
		// before the check.
		b.integrate_forces(0.1);
		EXPECT_EQ(c.expected, b.get_gravity());
		b.set_space(nullptr);
	}
}

TEST_F(BodyFixture, PointGravityPullsTowardsTheAreasPoint) {
	Area2DSW well;
	well.set_self(new_rid());
	well.set_transform(Matrix32(0, Vector2(100, 0)));
	// With gravity as a point, this vector is a place in the area's own space, no longer a
	// direction.
	well.set_gravity_vector(Vector2(0, 30)); // (100, 30) in the world
	well.set_gravity_as_point(true);
	well.set_gravity(5);
	well.set_space_override_mode(PS::AREA_SPACE_OVERRIDE_REPLACE);
	Body2DSW b;
	b.set_space(space);
	// From (100, 70) to the point at (100, 30) is (0, -40). Only its direction counts: normalised
	// and multiplied by 5 it gives (0, -5), however far away the body is.
	b.set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(100, 70)));
	b.add_area(&well);
	b.integrate_forces(0.1);
	EXPECT_EQ(Vector2(0, -5), b.get_gravity());
	b.set_space(nullptr);
}

TEST_F(BodyFixture, DampingComesFromTheBodyOrTheHighestArea) {
	struct Case {
		// A negative value means that the body has no damping of its own, so the highest area's
		// 0.5 applies, neither low's 3 nor a sum. Zero is a real value: it turns damping off in
		// spite of the areas.
		real_t body_damp;
		real_t expected;
	} cases[] = { { -1, 0.5 }, { 0.2f, 0.2f }, { 0, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.body_damp);
		Area2DSW low, high;
		low.set_self(new_rid());
		low.set_priority(1);
		// Neither area sets a space override mode here; the highest one's damping is taken all the
		// same.
		low.set_linear_damp(3);
		high.set_self(new_rid());
		high.set_priority(2);
		high.set_linear_damp(0.5);
		high.set_angular_damp(0.25);
		Body2DSW b;
		b.set_space(space);
		b.set_param(PS::BODY_PARAM_LINEAR_DAMP, c.body_damp);
		b.add_area(&high);
		b.add_area(&low);
		b.integrate_forces(0.1);
		state->body = &b;
		EXPECT_EQ(c.expected, state->get_total_linear_damp());
		EXPECT_EQ(0.25f, state->get_total_angular_damp());
		b.set_space(nullptr);
	}
}

TEST_F(BodyFixture, DampingFactorStopsAtZeroBeforeTheForceIsAdded) {
	Body2DSW b;
	b.set_space(space);
	// The factor for this step is 1 - 0.1 * 20 = -1. Used as it is, it would throw the velocity
	// back to (-50, 50); held at zero, it just stops the body.
	b.set_param(PS::BODY_PARAM_LINEAR_DAMP, 20);
	b.set_param(PS::BODY_PARAM_ANGULAR_DAMP, 20);
	b.set_state(PS::BODY_STATE_LINEAR_VELOCITY, Vector2(50, -50));
	b.set_state(PS::BODY_STATE_ANGULAR_VELOCITY, 3);
	b.integrate_forces(0.1);
	// Only this step's gravity is left, which shows that damping acts before the force is added.
	// The product is formed in real_t so that it matches exactly.
	EXPECT_EQ(Vector2(0, real_t(98) * real_t(0.1)), b.get_linear_velocity());
	EXPECT_EQ(0.0f, b.get_angular_velocity());
	b.set_space(nullptr);
}

TEST_F(BodyFixture, VelocityIntegrationTurnsAgainstTheAngularVelocity) {
	Body2DSW b;
	b.set_space(space);
	b.set_state(PS::BODY_STATE_LINEAR_VELOCITY, Vector2(10, 0));
	b.set_state(PS::BODY_STATE_ANGULAR_VELOCITY, 2);
	// The biased velocity moves the body along with the ordinary one: ((10, 0) + (0, 5)) * 0.5 =
	// (5, 2.5). The angle goes the other way: 2 * 0.5 = 1 gives a rotation of -1.
	b.set_biased_linear_velocity(Vector2(0, 5));
	b.integrate_velocities(0.5);
	EXPECT_EQ(Vector2(5, 2.5), b.get_transform().get_origin());
	EXPECT_FLOAT_EQ(-1.0f, b.get_transform().get_rotation());
	b.set_space(nullptr);
}

TEST_F(BodyFixture, KinematicBodyCarriesTheVelocityToItsTargetThenSleeps) {
	Body2DSW b;
	b.set_space(space);
	b.set_mode(PS::BODY_MODE_KINEMATIC);
	EXPECT_EQ(0, active_count());
	b.set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(5, 5))); // first: at once
	EXPECT_EQ(Vector2(5, 5), b.get_transform().get_origin());

	// From the second transform on, the value is a target: the body stays where it is until
	// velocities are integrated.
	b.set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0.5, Vector2(15, 5)));
	EXPECT_EQ(Vector2(5, 5), b.get_transform().get_origin());
	// The motion is the present origin minus the target, 5 - 15 = -10, so it points against the
	// way the body will go.
	EXPECT_EQ(Vector2(-10, 0), b.get_motion());
	// The velocity is the one that covers the distance in this step: 10 / 0.1 = 100, and 0.5 / 0.1
	// = 5 for the angle. Bodies that touch the platform can thus be carried by it.
	b.integrate_forces(0.1);
	EXPECT_FLOAT_EQ(100.0f, b.get_linear_velocity().x);
	EXPECT_EQ(0.0f, b.get_linear_velocity().y);
	EXPECT_NEAR(5.0, std::fabs(b.get_angular_velocity()), 1e-4);
	b.integrate_velocities(0.1);
	EXPECT_EQ(Vector2(15, 5), b.get_transform().get_origin());
	EXPECT_TRUE(b.is_active()); // it moved in this step

	// No new target has been set since, so both velocities fall to zero and the velocity
	// integration that follows puts the body to sleep.
	b.integrate_forces(0.1);
	EXPECT_EQ(Vector2(), b.get_linear_velocity());
	EXPECT_EQ(0.0f, b.get_angular_velocity());
	b.integrate_velocities(0.1);
	EXPECT_FALSE(b.is_active());
	EXPECT_EQ(0, active_count());
	b.set_space(nullptr);
}

TEST_F(BodyFixture, BadMassIsRefusedAndTheOldMassKept) {
	const real_t bad[] = { 0, -1, NAN, INFINITY };
	// NaN and infinity both pass a test for p_value<=0, so another check must stop them. For these
	// two, nullptr leaves the wording open and only the single error is required.
	const char *messages[] = { "Condition ' p_value<=0 ' is true.", "Condition ' p_value<=0 ' is true.", nullptr, nullptr };
	Body2DSW b;
	b.set_param(PS::BODY_PARAM_MASS, 4);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		// Made inside the loop, so that each value's errors are counted on their own.
		OutputCapture out;
		b.set_param(PS::BODY_PARAM_MASS, bad[i]);
		ASSERT_EQ(1u, out.errors().size());
		if (messages[i]) {
			EXPECT_EQ(messages[i], out.errors()[0]);
		}
		EXPECT_EQ(4.0f, b.get_param(PS::BODY_PARAM_MASS));
	}
	// The inverse mass is brought up to date here: 1 / 4 = 0.25, from the mass that outlived the
	// four refusals.
	b.update_inertias();
	EXPECT_EQ(0.25f, b.get_inv_mass());
}

TEST_F(BodyFixture, NonFiniteStatesAreRefusedAndTheOldOnesKept) {
	struct Case {
		PS::BodyState state;
		Variant value;
	} cases[] = {
		{ PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(NAN, 0)) },
		{ PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(0, INFINITY)) },
		{ PS::BODY_STATE_TRANSFORM, Matrix32(NAN, Vector2()) },
		{ PS::BODY_STATE_LINEAR_VELOCITY, Vector2(NAN, 1) },
		{ PS::BODY_STATE_LINEAR_VELOCITY, Vector2(1, -INFINITY) },
		{ PS::BODY_STATE_ANGULAR_VELOCITY, real_t(NAN) },
		{ PS::BODY_STATE_ANGULAR_VELOCITY, real_t(INFINITY) },
	};
	// The modes treat a new state differently (a kinematic body may keep a transform as a target),
	// so each value is tried in each mode.
	const PS::BodyMode modes[] = { PS::BODY_MODE_RIGID, PS::BODY_MODE_KINEMATIC, PS::BODY_MODE_STATIC };
	for (PS::BodyMode mode : modes) {
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << "mode " << mode << ", state " << c.state);
			Body2DSW b;
			b.set_space(space);
			b.set_mode(mode);
			b.set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(1, 2)));
			b.set_state(PS::BODY_STATE_LINEAR_VELOCITY, Vector2(3, 4));
			b.set_state(PS::BODY_STATE_ANGULAR_VELOCITY, 5);
			// Read back rather than written out as a constant, since what the body holds after the
			// three calls above can depend on its mode.
			Variant before = b.get_state(c.state);
			OutputCapture out;
			b.set_state(c.state, c.value);
			EXPECT_EQ(1u, out.errors().size());
			EXPECT_EQ(before, b.get_state(c.state));
			// A whole step is run because a bad value might be stored out of sight, as a kinematic
			// target, and reach the transform only now.
			b.integrate_forces(0.1);
			b.integrate_velocities(0.1);
			Matrix32 t = b.get_transform();
			EXPECT_FALSE(std::isnan(t.elements[2].x) || std::isnan(t.elements[2].y) || std::isnan(t.get_rotation()));
			b.set_space(nullptr);
		}
	}
}

TEST_F(BodyFixture, StaticAndBackToRigidKeepsTheBodyAsleep) {
	Body2DSW b;
	b.set_space(space);
	b.set_param(PS::BODY_PARAM_MASS, 2);
	b.set_state(PS::BODY_STATE_LINEAR_VELOCITY, Vector2(3, 4));
	b.set_state(PS::BODY_STATE_ANGULAR_VELOCITY, 1);
	b.set_mode(PS::BODY_MODE_STATIC);
	EXPECT_EQ(Vector2(), b.get_linear_velocity());
	EXPECT_EQ(0.0f, b.get_angular_velocity());
	EXPECT_EQ(0.0f, b.get_inv_mass());
	EXPECT_TRUE(b.is_static());
	EXPECT_FALSE(b.is_active());
	EXPECT_EQ(0, active_count());
	b.set_active(true); // a static body never joins the list
	EXPECT_EQ(0, active_count());
	// Clears the active flag set just above, so that the return to rigid starts from a sleeping
	// body.
	b.set_active(false);

	b.set_mode(PS::BODY_MODE_RIGID);
	// The mass of 2 was kept through the static mode, whose inverse mass is 0, and counts again as
	// 1 / 2.
	EXPECT_EQ(0.5f, b.get_inv_mass());
	EXPECT_FALSE(b.is_static());
	EXPECT_FALSE(b.is_active());
	EXPECT_EQ(0, active_count());
	b.set_state(PS::BODY_STATE_LINEAR_VELOCITY, Vector2(1, 0)); // wakes it
	EXPECT_EQ(1, active_count());
	b.set_space(nullptr);
}

TEST_F(BodyFixture, ContactReportsKeepTheDeepest) {
	// Contact i is added at local x = i; kept lists the x of each slot.
	struct Case {
		int slots;
		// Slots fill in order of arrival and are never sorted. Once they are full, a new contact
		// takes the place of the shallowest if it is deeper. With two slots and depths 0.3, 0.1,
		// 0.2, contact 2 beats the 0.1 in slot 1, so the slots hold contacts 0 and 2.
		std::vector<float> depths;
		std::vector<real_t> kept;
	} cases[] = {
		{ 2, { 0.3f, 0.1f, 0.2f }, { 0, 2 } },
		{ 0, { 0.3f }, {} },
		{ 2, { 0.2f, 0.2f, 0.2f }, { 0, 1 } }, // not deeper: dropped
		{ 2, { 0.1f, 0.1f, 0.4f }, { 2, 1 } }, // first of equal depths goes
		{ 3, { 0.5f, 0.4f }, { 0, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.slots << " slots, " << c.depths.size() << " contacts");
		Body2DSW b;
		RID collider = new_rid();
		b.set_space(space);
		b.set_max_contacts_reported(c.slots);
		for (size_t i = 0; i < c.depths.size(); i++)
			b.add_contact(Vector2(i, 0), Vector2(0, -1), c.depths[i], 0, Vector2(), 3, 7, collider, Vector2());
		state->body = &b;
		// An assertion that ends the test, because the loop below indexes kept by the reported
		// count.
		ASSERT_EQ(int(c.kept.size()), state->get_contact_count());
		for (int i = 0; i < state->get_contact_count(); i++) {
			EXPECT_EQ(Vector2(c.kept[i], 0), state->get_contact_local_pos(i));
			EXPECT_EQ(collider, state->get_contact_collider(i));
			EXPECT_EQ(3, state->get_contact_collider_shape(i));
			EXPECT_EQ(7u, state->get_contact_collider_id(i));
		}
		// Reports last only until the next force integration, so they have to be read before it.
		b.integrate_forces(0.1); // a new step clears the reports
		EXPECT_EQ(0, state->get_contact_count());
		b.set_space(nullptr);
	}
}

TEST_F(BodyFixture, ContactIndexOutOfRangeGivesNeutralValues) {
	Body2DSW b;
	RID collider = new_rid();
	b.set_max_contacts_reported(1);
	b.add_contact(Vector2(1, 1), Vector2(0, 1), 0.5, 2, Vector2(3, 3), 4, 5, collider, Vector2(7, 7));
	state->body = &b;
	// With one contact stored, 0 is the only valid index; these are its neighbours on either side.
	const int bad[] = { -1, 1 };
	for (int idx : bad) {
		SCOPED_TRACE(idx);
		OutputCapture out;
		EXPECT_EQ(Vector2(), state->get_contact_local_pos(idx));
		EXPECT_EQ(Vector2(), state->get_contact_local_normal(idx));
		// The local shape answers -1, while the collider's shape below answers 0.
		EXPECT_EQ(-1, state->get_contact_local_shape(idx));
		EXPECT_EQ(RID(), state->get_contact_collider(idx));
		EXPECT_EQ(Vector2(), state->get_contact_collider_pos(idx));
		EXPECT_EQ(0u, state->get_contact_collider_id(idx));
		EXPECT_EQ(0, state->get_contact_collider_shape(idx));
		EXPECT_EQ(Variant(), state->get_contact_collider_shape_metadata(idx));
		EXPECT_EQ(Vector2(), state->get_contact_collider_velocity_at_pos(idx));
		std::vector<std::string> errs = out.errors();
		// One error for each of the nine getters called above.
		ASSERT_EQ(9u, errs.size());
		EXPECT_EQ("Index p_contact_idx out of size (body->contact_count).", errs[0]);
	}
	EXPECT_EQ(Vector2(7, 7), state->get_contact_collider_velocity_at_pos(0));
}

TEST_F(BodyFixture, NegativeReportSizeIsRefused) {
	Body2DSW b;
	b.set_max_contacts_reported(2);
	OutputCapture out;
	b.set_max_contacts_reported(-3);
	// The refusal comes before any resizing, so the two slots asked for earlier remain.
	EXPECT_EQ(out.errors(), std::vector<std::string>({ "Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER" }));
	EXPECT_EQ(2, b.get_max_contacts_reported());
}

TEST_F(BodyFixture, CharacterNeverRotatesNorSleepsByItself) {
	CircleShape2DSW circle;
	circle.set_data(2);
	Body2DSW b;
	b.set_space(space);
	b.add_shape(&circle);
	b.set_mode(PS::BODY_MODE_CHARACTER);
	b.set_state(PS::BODY_STATE_CAN_SLEEP, true);
	b.update_inertias();
	EXPECT_EQ(0.0f, b.get_inv_inertia());
	EXPECT_EQ(1.0f, b.get_inv_mass());
	// A push of (0, 4) at (1, 0) would turn a body free to rotate. Here the inverse inertia of 0
	// cancels the torque, and the inverse mass of 1 passes the whole 4 on as velocity.
	b.apply_impulse(Vector2(1, 0), Vector2(0, 4));
	EXPECT_EQ(0.0f, b.get_angular_velocity());
	EXPECT_EQ(Vector2(0, 4), b.get_linear_velocity());
	// Brought to rest, so that motion can't be the reason for the refusal: sleep is allowed, 10 s
	// is far above the time needed, and it is still refused.
	b.set_linear_velocity(Vector2());
	EXPECT_FALSE(b.sleep_test(10));
	b.remove_shape(&circle);
	b.set_space(nullptr);
}

TEST_F(BodyFixture, MassIsSplitByBoundingAreaWithTheParallelAxisTerm) {
	CircleShape2DSW circle;
	circle.set_data(2);
	Body2DSW b;
	b.set_space(space);
	b.add_shape(&circle, Matrix32(0, Vector2(-3, 0)));
	b.add_shape(&circle, Matrix32(0, Vector2(3, 0)));
	b.set_param(PS::BODY_PARAM_MASS, 4);
	// The changes above have queued the body for an inertia update; the test then runs that update
	// itself.
	ASSERT_TRUE(space->get_inertia_update_list().first());
	b.update_inertias();
	// each circle: mass 2, moment 2 * 2^2 = 8, moved by 2 * 3^2 = 18
	EXPECT_FLOAT_EQ(1.0f / 52.0f, b.get_inv_inertia());
	EXPECT_EQ(0.25f, b.get_inv_mass());
	// The torque is the cross product 0 * 0 - 1 * 52 = -52; multiplied by the inverse inertia of 1
	// / 52 it gives -1.
	b.apply_impulse(Vector2(0, 1), Vector2(52, 0));
	EXPECT_FLOAT_EQ(-1.0f, b.get_angular_velocity());
	b.remove_shape(&circle);
	b.set_space(nullptr);
}

TEST_F(BodyFixture, BodyWithoutExtentGetsNoInertiaInsteadOfNaN) {
	Body2DSW b;
	// Without shapes there is no area to split the mass by. The inverse inertia becomes 0, so that
	// the body can't be turned, and the mass keeps its default of 1.
	b.update_inertias(); // no shapes at all
	EXPECT_EQ(0.0f, b.get_inv_inertia());
	EXPECT_EQ(1.0f, b.get_inv_mass());
}

TEST_F(BodyFixture, ShapeChangeWakesRigidNeighboursOnly) {
	Body2DSW a, rigid, character;
	a.set_space(space);
	rigid.set_space(space);
	character.set_space(space);
	character.set_mode(PS::BODY_MODE_CHARACTER);
	rigid.set_state(PS::BODY_STATE_SLEEPING, true);
	character.set_state(PS::BODY_STATE_SLEEPING, true);
	// Both sleepers are tied to the same body in the same way, so only their modes can explain why
	// one wakes and the other does not.
	TwoBodyConstraint c1(&a, &rigid), c2(&a, &character);
	EXPECT_EQ(1, active_count());
	CircleShape2DSW circle;
	circle.set_data(1);
	a.add_shape(&circle);
	EXPECT_TRUE(rigid.is_active());
	EXPECT_FALSE(character.is_active());
	// The circle is declared after the body and so is destroyed before it; it has to be taken out
	// while both exist.
	a.remove_shape(&circle);
	a.remove_constraint(&c1);
	a.remove_constraint(&c2);
	a.set_space(nullptr);
	rigid.set_space(nullptr);
	character.set_space(nullptr);
}

TEST_F(BodyFixture, WithoutDefaultAreaForceIntegrationChangesNothing) {
	Body2DSW b;
	b.set_space(space);
	b.set_max_contacts_reported(1);
	b.add_contact(Vector2(), Vector2(), 1, 0, Vector2(), 0, 0, RID(), Vector2());
	b.set_linear_velocity(Vector2(1, 2));
	// Force integration needs the default area and gives up without it. The refusal comes before
	// the reports are cleared or gravity is added, so the contact and the velocity both survive.
	space->set_default_area(nullptr);
	OutputCapture out;
	b.integrate_forces(0.1);
	ASSERT_EQ(1u, out.errors().size());
	EXPECT_EQ("Condition ' !def_area ' is true.", out.errors()[0]);
	EXPECT_EQ(1, b.get_contact_count());
	EXPECT_EQ(Vector2(1, 2), b.get_linear_velocity());
	space->set_default_area(def_area);
	b.set_space(nullptr);
}

TEST_F(BodyFixture, ForceIntegrationCallbackRunsWithOrWithoutUserData) {
	CallbackReceiver *receiver = memnew(CallbackReceiver);
	Body2DSW b;
	b.set_space(space);
	// An empty Variant as user data means that the receiver gets the state alone; the 5 passed
	// later adds a second argument.
	b.set_force_integration_callback(receiver->get_instance_ID(), "_integrate", Variant());
	// With a callback set, this puts the body on the space's state query list. The test then calls
	// call_queries() itself.
	b.integrate_velocities(0.1);
	ASSERT_TRUE(space->get_state_query_list().first());
	b.call_queries();
	b.set_force_integration_callback(receiver->get_instance_ID(), "_integrate", 5);
	b.call_queries();
	EXPECT_EQ((std::vector<int>{ 1, 2 }), receiver->argcs);
	EXPECT_EQ(&b, state->body);

	// The callback is held by instance ID and not by pointer, so the body can find out that the
	// receiver is gone.
	memdelete(receiver); // a gone receiver drops the callback silently
	OutputCapture out;
	b.call_queries();
	EXPECT_TRUE(out.errors().empty());
	b.integrate_velocities(0.1);
	b.set_space(nullptr);
	// Nothing of the body may stay queued after it has left the space, since the list would then
	// lead to a dead local.
	EXPECT_FALSE(space->get_state_query_list().first());
}

TEST_F(BodyFixture, SleepNeedsStillnessLongerThanTheTimeToSleep) {
	Body2DSW b;
	b.set_space(space);
	b.set_state(PS::BODY_STATE_CAN_SLEEP, true);
	EXPECT_FALSE(b.sleep_test(0.25));
	// 0.25 and 0.5 are exact in binary, so the sum lands right on the limit and tests the strict
	// comparison.
	EXPECT_FALSE(b.sleep_test(0.25)); // 0.5 is not above 0.5
	// Meeting the velocity threshold exactly counts as moving and sets the time at rest back to
	// zero. The next 0.5 s is therefore not enough, and 0.01 s more makes 0.51, which is.
	b.set_linear_velocity(Vector2(0.01, 0)); // not strictly below
	EXPECT_FALSE(b.sleep_test(0.25));
	b.set_linear_velocity(Vector2());
	EXPECT_FALSE(b.sleep_test(0.5)); // the stillness started again
	EXPECT_TRUE(b.sleep_test(0.01));
	b.set_space(nullptr);
}

// The flat links the island walk reads hold what the constraint map holds,
// in its order (by creation), through entries, changes and removals made in
// any order.
TEST_F(BodyFixture, IslandLinksFollowTheConstraintMap) {
	Body2DSW a, b;
	std::vector<TwoBodyConstraint *> made;
	for (int i = 0; i < 6; i++)
		made.push_back(new TwoBodyConstraint(&a, &b)); // entered in creation order
	// Walks the map and the flat list side by side. The sizes are compared first, so that links[i]
	// stays in range; a failed assertion leaves only this lambda, not the test.
	auto check = [&]() {
		const Body2DSW::IslandLinkList &links = a.get_island_links();
		ASSERT_EQ(size_t(a.get_constraint_map().size()), links.size());
		size_t i = 0;
		for (const Body2DSW::ConstraintMap::Element *E = a.get_constraint_map().front(); E; E = E->next(), i++) {
			EXPECT_EQ(E->key().constraint, links[i].constraint);
			EXPECT_EQ(E->get(), links[i].pos());
			EXPECT_EQ(E->key().constraint->get_creation_serial(), links[i].serial());
		}
	};
	check();
	a.remove_constraint(made[3]);
	a.remove_constraint(made[0]);
	a.remove_constraint(made[0]); // no longer there: nothing changes
	check();
	// The list holds 1, 2, 4, 5 by now. The returning constraint has to go between 2 and 4, not to
	// the end, which makes five links with the unchanged entry of 5.
	a.add_constraint(made[3], 1); // back, in its place by creation
	a.add_constraint(made[5], 1); // there already: a new position only
	check();
	EXPECT_EQ(5u, a.get_island_links().size());
	for (TwoBodyConstraint *c : made) {
		// made[0] has already left this body, so its second removal relies on the same rule as
		// above: removing what is absent does nothing.
		a.remove_constraint(c);
		b.remove_constraint(c);
		delete c;
	}
	check();
}

// A link is found from the end of the list (the newest come and go most):
// each removal, near the end, far from it, first or last, or of a link
// gone already, leaves the others in creation order; a change of
// position far from the end changes that link only.
TEST_F(BodyFixture, IslandLinksFoundAnywhereInALongList) {
	Body2DSW a, b;
	std::vector<TwoBodyConstraint *> made;
	for (int i = 0; i < 40; i++)
		made.push_back(new TwoBodyConstraint(&a, &b));
	std::vector<TwoBodyConstraint *> left = made;
	// The 20 appears twice, so nine constraints go and 31 stay; the second time the expected list
	// does not change either.
	const int removals[] = { 39, 38, 0, 20, 36, 1, 20, 7, 35, 2 };
	for (int r : removals) {
		a.remove_constraint(made[r]);
		left.erase(std::remove(left.begin(), left.end(), made[r]), left.end());
		const Body2DSW::IslandLinkList &links = a.get_island_links();
		ASSERT_EQ(left.size(), links.size()) << "after removing " << r;
		for (size_t i = 0; i < left.size(); i++)
			EXPECT_EQ(static_cast<Constraint2DSW *>(left[i]), links[i].constraint) << "after removing " << r;
	}
	// With 0, 1 and 2 gone, this is the first link, as far from the end as can be. It is already
	// present, so only its position changes, from 0 to 1.
	a.add_constraint(made[3], 1);
	const Body2DSW::IslandLinkList &links = a.get_island_links();
	ASSERT_EQ(left.size(), links.size());
	for (size_t i = 0; i < left.size(); i++)
		EXPECT_EQ(left[i] == made[3] ? 1 : 0, links[i].pos());
	for (TwoBodyConstraint *c : made) {
		a.remove_constraint(c);
		b.remove_constraint(c);
		delete c;
	}
	EXPECT_EQ(0u, a.get_island_links().size());
}

// While the space holds the links' changes back, a body's links stay as
// they were; the release enters the changes in the order they came, without
// reading the constraints, which may be gone by then (a pair made and
// ended during the moves, its memory taken by the next pair).
TEST_F(BodyFixture, HeldIslandLinkChangesEnterInOrderAtTheRelease) {
	Body2DSW a, b;
	a.set_space(space);
	b.set_space(space);
	TwoBodyConstraint *kept = new TwoBodyConstraint(&a, &b);
	// Storage of our own makes certain that the second constraint is built at the very address of
	// the first.
	alignas(TwoBodyConstraint) unsigned char place[sizeof(TwoBodyConstraint)];

	space->hold_island_links();
	TwoBodyConstraint *gone = new (place) TwoBodyConstraint(&a, &b);
	// Copied while the constraint lives. The address will be used again, so the serial is what
	// tells the two apart.
	const uint64_t gone_serial = gone->get_creation_serial();
	a.remove_constraint(kept);
	b.remove_constraint(kept);
	a.remove_constraint(gone);
	b.remove_constraint(gone);
	// From here on, the changes held back for this constraint refer to an object that no longer
	// exists.
	gone->~TwoBodyConstraint();
	TwoBodyConstraint *again = new (place) TwoBodyConstraint(&b, &a); // a at 1 now
	// The constructor has just entered this body at 1; saying so again must not produce a second
	// link.
	a.add_constraint(again, 1); // there by then: entered once
	{
		OutputCapture out;
		// A constraint of two bodies has only the positions 0 and 1.
		a.add_constraint(again, 2); // refused: nothing held
		EXPECT_EQ(1u, out.errors().size());
	}
	ASSERT_EQ(1u, a.get_island_links().size());
	EXPECT_EQ(kept, a.get_island_links()[0].constraint);
	ASSERT_EQ(1u, b.get_island_links().size());
	// For the first body the changes held are: enter gone, remove kept, remove gone, enter again.
	// Played in that order they leave one link; in another order, the shared address could lead to
	// the wrong one being removed.
	space->release_island_links();
	EXPECT_FALSE(space->is_holding_island_links());

	ASSERT_NE(gone_serial, again->get_creation_serial());
	for (Body2DSW *body : { &a, &b }) {
		const Body2DSW::IslandLinkList &links = body->get_island_links();
		ASSERT_EQ(1u, links.size());
		EXPECT_EQ(static_cast<Constraint2DSW *>(again), links[0].constraint);
		EXPECT_EQ(again->get_creation_serial(), links[0].serial());
		// The bodies were passed in reverse this time, so each link's partner must come from the
		// second constraint, as must the positions 1 and 0 checked below.
		EXPECT_EQ(body == &a ? &b : &a, links[0].partner);
		ASSERT_EQ(1, body->get_constraint_map().size());
		EXPECT_EQ(links[0].pos(), body->get_constraint_map().front()->get());
	}
	EXPECT_EQ(1, a.get_island_links()[0].pos());
	EXPECT_EQ(0, b.get_island_links()[0].pos());

	a.remove_constraint(again);
	b.remove_constraint(again);
	// Built in place, so only its destructor is called; kept came from new and is deleted.
	again->~TwoBodyConstraint();
	delete kept;
	a.set_space(nullptr);
	b.set_space(nullptr);
}

} // namespace
