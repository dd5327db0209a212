/*************************************************************************/
/*  test_joints_2d_sw.cpp                                                */
/*************************************************************************/
#include "servers/physics_2d/joints_2d_sw.h"

#include "space_test_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>

using varlo_test::OutputCapture;

namespace {

typedef Physics2DServer PS;

// Bodies without shapes: mass 1, no rotational inertia, so each impulse
// shows up one to one in the linear velocity.
class JointFixture : public SpaceTestBase {
protected:
	// The mode goes in before the pose, and update_inertias ends the call, so the mass values the
	// joints read fit the mode. The tests call setup and solve on the joint themselves and never
	// step the space.
	void place(Body2DSW &p_body, const Vector2 &p_pos, PS::BodyMode p_mode = PS::BODY_MODE_RIGID) {
		p_body.set_mode(p_mode);
		p_body.set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, p_pos));
		p_body.update_inertias();
	}
};

// A joint bias of 0 falls back to the space's: -0.01 * 3 / 0.5 = -0.06. A bias of 0.2 gives -0.2 *
// 3 / 0.5 = -1.2, and the last row expects the same -1.2 under limits of 0.001, which would cut
// the speed if the pin read them.
TEST_F(JointFixture, PinBiasComesFromTheJointOrTheSpace) {
	struct Case {
		real_t joint_bias;
		real_t max_bias, max_force; // ignored by the pin
		real_t expected_speed;
	} cases[] = {
		{ 0, 3.40282e+38, 3.40282e+38, -0.01f * 3 / 0.5f },
		{ 0.2f, 3.40282e+38, 3.40282e+38, -0.2f * 3 / 0.5f },
		{ 0.2f, 0.001f, 0.001f, -0.2f * 3 / 0.5f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.joint_bias);
		Body2DSW a;
		a.set_space(space);
		place(a, Vector2(0, 0));
		PinJoint2DSW pin(Vector2(5, 0), &a); // held to the world point (5, 0)
		pin.set_bias(c.joint_bias);
		pin.set_max_bias(c.max_bias);
		pin.set_max_force(c.max_force);
		// the anchor rides on A: moved to (8, 0), 3 past the world point
		a.set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(3, 0)));
		ASSERT_TRUE(pin.setup(0.5));
		// One pass from rest at mass 1, so the velocity read next is exactly the impulse of this
		// pass. The step of 0.5 is the divisor in the expected speeds.
		pin.solve(0.5);
		EXPECT_FLOAT_EQ(c.expected_speed, a.get_linear_velocity().x);
		EXPECT_EQ(0.0f, a.get_linear_velocity().y);
		// Takes the body out of the space before its destructor runs. The pin, declared after the
		// body, is destroyed first and can still take itself out of the body's constraint map.
		a.set_space(nullptr);
	}
}

// Setup needs a space and refuses without one. Once body a is in a space setup succeeds, but two
// static bodies leave the pin's matrix with a determinant of 0: that is reported once over setup
// and solve together, and no velocity changes.
TEST_F(JointFixture, PinWithoutSpaceAndBetweenImmovableBodiesReports) {
	Body2DSW a, b;
	place(a, Vector2(), PS::BODY_MODE_STATIC);
	place(b, Vector2(1, 0), PS::BODY_MODE_STATIC);
	PinJoint2DSW pin(Vector2(0.5, 0), &a, &b);
	{
		// The block ends this capture before the second one starts, so each sees only the report
		// of its own half.
		OutputCapture out;
		EXPECT_FALSE(pin.setup(0.1));
		ASSERT_EQ(1u, out.errors().size());
		EXPECT_EQ("Condition ' !space ' is true. returned: false;", out.errors()[0]);
	}
	a.set_space(space);
	OutputCapture out;
	EXPECT_TRUE(pin.setup(0.1));
	pin.solve(0.1);
	ASSERT_EQ(1u, out.errors().size());
	EXPECT_EQ("Condition ' det==0 ' is true.", out.errors()[0]);
	EXPECT_EQ(Vector2(), a.get_linear_velocity());
	EXPECT_EQ(Vector2(), b.get_linear_velocity());
	a.set_space(nullptr);
}

// A static groove from (-10, 0) to (10, 0) and a body anchored at its origin.
TEST_F(JointFixture, GrooveKeepsTheAnchorOnTheSegment) {
	// Worked at mass 1 and step 0.1: a max force of 10 allows an impulse of 10 * 0.1 = 1, so y
	// falls from 4 to 3 and not to 0. A body 5 beyond an end and moving away loses its whole 3 and
	// gets 0.05 back towards the groove; a max bias of 0.01 cuts that 0.05 to 0.01.
	struct Case {
		const char *name;
		Vector2 b_pos, b_velocity;
		real_t max_force, max_bias;
		Vector2 expected;
	} cases[] = {
		{ "between the ends: slides freely", Vector2(0, 0), Vector2(3, 4), 3.40282e+38, 3.40282e+38, Vector2(3, 0) },
		{ "impulse limited by max force", Vector2(0, 0), Vector2(3, 4), 10, 3.40282e+38, Vector2(3, 3) },
		{ "beyond the first end, pushing back in", Vector2(-15, 0), Vector2(3, 4), 3.40282e+38, 3.40282e+38, Vector2(3, 0) },
		{ "beyond the first end, leaving: kept whole", Vector2(-15, 0), Vector2(-3, 4), 3.40282e+38, 3.40282e+38, Vector2(0.05f, 0) },
		{ "correction limited by max bias", Vector2(-15, 0), Vector2(-3, 4), 3.40282e+38, 0.01f, Vector2(0.01f, 0) },
		{ "beyond the second end, leaving: kept whole", Vector2(15, 0), Vector2(3, 4), 3.40282e+38, 3.40282e+38, Vector2(-0.05f, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Body2DSW a, b;
		place(a, Vector2(), PS::BODY_MODE_STATIC);
		place(b, c.b_pos);
		GrooveJoint2DSW groove(Vector2(-10, 0), Vector2(10, 0), c.b_pos, &a, &b);
		groove.set_bias(0.7f); // never read by the groove
		groove.set_max_force(c.max_force);
		groove.set_max_bias(c.max_bias);
		b.set_linear_velocity(c.b_velocity);
		// Neither body is in a space here, and setup must still succeed, unlike the pin's.
		ASSERT_TRUE(groove.setup(0.1));
		groove.solve(0.1);
		// 3.05 - 3 and the like: float sums, off by a few ulps of 3
		EXPECT_NEAR(c.expected.x, b.get_linear_velocity().x, 1e-6);
		EXPECT_NEAR(c.expected.y, b.get_linear_velocity().y, 1e-6);
	}
}

// A static and a kinematic body both count as immovable, so the tensor cannot be inverted. Setup
// still returns true; the single report covers setup and solve together, and b stays at rest.
TEST_F(JointFixture, GrooveBetweenImmovableBodiesReportsTheSingularTensor) {
	Body2DSW a, b;
	place(a, Vector2(), PS::BODY_MODE_STATIC);
	place(b, Vector2(), PS::BODY_MODE_KINEMATIC);
	GrooveJoint2DSW groove(Vector2(-10, 0), Vector2(10, 0), Vector2(), &a, &b);
	OutputCapture out;
	EXPECT_TRUE(groove.setup(0.1));
	groove.solve(0.1);
	ASSERT_EQ(1u, out.errors().size());
	EXPECT_EQ("Condition ' determinant== 0.0 ' is true.", out.errors()[0]);
	EXPECT_EQ(Vector2(), b.get_linear_velocity());
}

// The rest length is taken from the anchors at construction: (30, 40) is 50 long. Writing the
// unknown parameter 99 must leave the stiffness at 7, and reading it gives 0 with one report. The
// write comes before the capture, so only the read's report is counted.
TEST_F(JointFixture, SpringDefaultsAndParameters) {
	Body2DSW a, b;
	place(a, Vector2(0, 0));
	place(b, Vector2(30, 40));
	DampedSpringJoint2DSW spring(Vector2(0, 0), Vector2(30, 40), &a, &b);
	EXPECT_EQ(PS::JOINT_DAMPED_SPRING, spring.get_type());
	EXPECT_EQ(50.0f, spring.get_param(PS::DAMPED_STRING_REST_LENGTH));
	EXPECT_EQ(20.0f, spring.get_param(PS::DAMPED_STRING_STIFFNESS));
	EXPECT_EQ(1.5f, spring.get_param(PS::DAMPED_STRING_DAMPING));
	spring.set_param(PS::DAMPED_STRING_STIFFNESS, 7);
	spring.set_param(PS::DampedStringParam(99), 5);
	EXPECT_EQ(7.0f, spring.get_param(PS::DAMPED_STRING_STIFFNESS));
	OutputCapture out;
	EXPECT_EQ(0.0f, spring.get_param(PS::DampedStringParam(99)));
	ASSERT_EQ(1u, out.errors().size());
	EXPECT_EQ("Method/Function Failed, returning: 0", out.errors()[0]);
}

// The pull belongs to setup, the damping to solve: b already moves at -20 before any pass, and one
// pass brings it to about -17.21. Calling setup twice in a step would therefore pull twice.
TEST_F(JointFixture, SpringPullsOncePerStepAndDampsInThePasses) {
	Body2DSW a, b;
	place(a, Vector2(0, 0), PS::BODY_MODE_STATIC);
	place(b, Vector2(50, 0));
	DampedSpringJoint2DSW spring(Vector2(0, 0), Vector2(50, 0), &a, &b);
	// Must follow the joint's construction, which fixed the rest length at 50. With b moved first,
	// the spring would start at its rest length and there would be no pull to measure.
	b.set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(60, 0))); // 10 too long
	ASSERT_TRUE(spring.setup(0.1));
	EXPECT_FLOAT_EQ(-20.0f, b.get_linear_velocity().x); // (50 - 60) * 20 * 0.1
	spring.solve(0.1);
	// the pass removes 1 - e^(-1.5 * 0.1 * 1) of the relative velocity
	EXPECT_FLOAT_EQ(float(-20.0 * std::exp(-0.15)), b.get_linear_velocity().x);
	EXPECT_EQ(0.0f, b.get_linear_velocity().y);
}

TEST_F(JointFixture, SpringWithoutDirectionOrMassAppliesNoImpulse) {
	struct Case {
		const char *name;
		Vector2 b_pos;
		PS::BodyMode mode;
	} cases[] = {
		{ "coincident anchors", Vector2(0, 0), PS::BODY_MODE_RIGID },
		{ "immovable bodies", Vector2(10, 0), PS::BODY_MODE_KINEMATIC },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Body2DSW a, b;
		place(a, Vector2(0, 0), PS::BODY_MODE_STATIC);
		place(b, c.b_pos, c.mode);
		DampedSpringJoint2DSW spring(Vector2(0, 0), c.b_pos, &a, &b);
		// Differs from both real lengths, 0 and 10, so there is a stretch to correct in each case.
		// Coincident anchors give no direction to push along, and a division by their zero
		// distance would show as NaN in the comparisons below.
		spring.set_param(PS::DAMPED_STRING_REST_LENGTH, 3);
		ASSERT_TRUE(spring.setup(0.1));
		spring.solve(0.1);
		EXPECT_EQ(Vector2(), a.get_linear_velocity());
		EXPECT_EQ(Vector2(), b.get_linear_velocity());
		EXPECT_EQ(0.0f, b.get_angular_velocity());
	}
}

// The value kept for a joint in a body's map is that body's place in the joint: 0 for a, 1 for b.
// The inner block destroys the joints before the bodies, and their destructors must empty both
// maps.
TEST_F(JointFixture, JointsEnterAndLeaveTheirBodiesConstraintMaps) {
	Body2DSW a, b;
	{
		PinJoint2DSW pin(Vector2(), &a);
		GrooveJoint2DSW groove(Vector2(-1, 0), Vector2(1, 0), Vector2(), &a, &b);
		EXPECT_EQ(1, pin.get_body_count());
		EXPECT_EQ(2, groove.get_body_count());
		EXPECT_EQ(&b, groove.get_body_ptr()[1]);
		ASSERT_EQ(2, a.get_constraint_map().size());
		EXPECT_EQ(0, a.get_constraint_map().find(&groove)->get());
		EXPECT_EQ(1, b.get_constraint_map().find(&groove)->get());
	}
	EXPECT_EQ(0, a.get_constraint_map().size());
	EXPECT_EQ(0, b.get_constraint_map().size());
}

} // namespace
