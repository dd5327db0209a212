/*************************************************************************/
/*  test_joints_sw.cpp                                                   */
/*************************************************************************/
// The joints' shared helpers, and the hinge and cone-twist joints through
// the server: their defaults, and what they hold.

#include "physics_server_sw_fixture.h"
#include "servers/physics/joints/hinge_joint_sw.h"
#include "servers/physics/joints/jacobian_entry_sw.h"
#include "support/test_env.h"

#include "core/math/math_funcs.h"

namespace {

using varlo_test::OutputCapture;

} // namespace

TEST(JointsSW, PlaneSpaceAndTheFastArctangent) {
	struct Plane {
		Vector3 n, p, q;
	};
	const Plane planes[] = {
		{ Vector3(0, 0, 1), Vector3(0, -1, 0), Vector3(1, 0, 0) },
		{ Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) },
		{ Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1) },
	};
	for (const Plane &row : planes) {
		SCOPED_TRACE(row.n.x + 2 * row.n.y + 4 * row.n.z);
		Vector3 p, q;
		plane_space(row.n, p, q);
		EXPECT_EQ(p, row.p);
		EXPECT_EQ(q, row.q);
		EXPECT_EQ(q, row.n.cross(p));
	}

	struct Angle {
		real_t y, x, angle;
	};
	const float pi = Math_PI;
	const Angle angles[] = {
		{ 0, 1, 0 },
		{ 1, 1, pi / 4 },
		{ 1, 0, pi / 2 },
		{ 1, -1, 3 * (pi / 4) },
		{ 0, -1, pi },
		{ -1, 0, -(pi / 2) },
		{ 0.5, 0.8660254, 0.57495 }, // a true 30 degrees reads 32.94
	};
	for (const Angle &row : angles) {
		SCOPED_TRACE(row.angle);
		EXPECT_NEAR(atan2fast(row.y, row.x), row.angle, 2e-6);
	}
	EXPECT_EQ(atan2fast(1, 1), pi / 4);
}

// The motor fields of a new hinge and the softness of a new cone-twist
// joint are defined: the motor acts only once it is given a target and a
// bound, and the twist limit engages at the joint node's 0.8 of its span.
TEST_F(PhysicsServerSWTest, NewHingeAndConeTwistJointsHaveDefinedDefaults) {
	RID a = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(0, 5, 0));
	RID hinge = ps->joint_create_hinge(a, Transform(), RID(), Transform(Matrix3(), Vector3(0, 5, 0)));
	ASSERT_TRUE(hinge.is_valid());
	EXPECT_EQ(ps->joint_get_type(hinge), PS::JOINT_HINGE);
	struct HingeRow {
		PS::HingeJointParam param;
		float value;
	};
	const HingeRow hinge_rows[] = {
		{ PS::HINGE_JOINT_BIAS, 0.3f },
		{ PS::HINGE_JOINT_LIMIT_UPPER, -(float)Math_PI },
		{ PS::HINGE_JOINT_LIMIT_LOWER, (float)Math_PI },
		{ PS::HINGE_JOINT_LIMIT_BIAS, 0.3f },
		{ PS::HINGE_JOINT_LIMIT_SOFTNESS, 0.9f },
		{ PS::HINGE_JOINT_LIMIT_RELAXATION, 1.0f },
		{ PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, 0.0f },
		{ PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 0.0f },
		{ PS::HINGE_JOINT_MAX, 0.0f },
	};
	for (const HingeRow &row : hinge_rows) {
		SCOPED_TRACE((int)row.param);
		EXPECT_EQ(ps->hinge_joint_get_param(hinge, row.param), row.value);
	}
	EXPECT_FALSE(ps->hinge_joint_get_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT));
	EXPECT_FALSE(ps->hinge_joint_get_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR));

	// The motor raised alone turns nothing.
	ps->body_set_omit_force_integration(a, true);
	ps->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, true);
	for (int i = 0; i < 10; i++)
		frame();
	EXPECT_EQ(ps->body_get_state(a, PS::BODY_STATE_ANGULAR_VELOCITY), Variant(Vector3()));

	RID b = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(3, 5, 0));
	RID cone = ps->joint_create_cone_twist(b, Transform(), RID(), Transform(Matrix3(), Vector3(3, 5, 0)));
	ASSERT_TRUE(cone.is_valid());
	struct ConeRow {
		PS::ConeTwistJointParam param;
		float value;
	};
	const ConeRow cone_rows[] = {
		{ PS::CONE_TWIST_JOINT_SWING_SPAN, (float)(Math_PI / 4.0) },
		{ PS::CONE_TWIST_JOINT_TWIST_SPAN, (float)(Math_PI * 2.0) },
		{ PS::CONE_TWIST_JOINT_BIAS, 0.3f },
		{ PS::CONE_TWIST_JOINT_SOFTNESS, 0.8f },
		{ PS::CONE_TWIST_JOINT_RELAXATION, 1.0f },
		{ PS::CONE_TWIST_MAX, 0.0f },
	};
	for (const ConeRow &row : cone_rows) {
		SCOPED_TRACE((int)row.param);
		EXPECT_EQ(ps->cone_twist_joint_get_param(cone, row.param), row.value);
	}
	{
		OutputCapture capture;
		EXPECT_EQ(ps->hinge_joint_get_param(cone, PS::HINGE_JOINT_BIAS), 0.0f);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' joint->get_type()!=JOINT_HINGE ' is true. returned: 0" });
	}
}

TEST_F(PhysicsServerSWTest, HingeTurnsOnlyAboutItsAxisAndItsMotorDrivesIt) {
	// A bar hanging from a hinge about world z at its top.
	RID bar = body(PS::BODY_MODE_RIGID, box(Vector3(0.1, 1, 0.1)), Vector3(0, 4, 0));
	RID hinge = ps->joint_create_hinge(bar, Transform(Matrix3(), Vector3(0, 1, 0)), RID(), Transform(Matrix3(), Vector3(0, 5, 0)));
	ps->body_apply_impulse(bar, Vector3(0, -1, 0), Vector3(1, 0, 1)); // pushed along x and along the axis
	for (int i = 0; i < 120; i++) {
		frame();
		Transform t = xform_of(bar);
		ASSERT_LT(t.xform(Vector3(0, 1, 0)).distance_to(Vector3(0, 5, 0)), 0.05f) << "step " << i;
		ASSERT_GT(t.basis.get_axis(2).z, 0.995f) << "step " << i; // the axis stays the axis
	}

	// The motor: target 2 rad/s, enough impulse to reach it.
	ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, 2);
	ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 10);
	ps->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, true);
	ps->body_set_omit_force_integration(bar, true);
	for (int i = 0; i < 30; i++)
		frame();
	Vector3 w = ps->body_get_state(bar, PS::BODY_STATE_ANGULAR_VELOCITY);
	EXPECT_NEAR(w.z, 2.0f, 0.05f);
}

TEST_F(PhysicsServerSWTest, HingeLimitHoldsTheAngle) {
	RID bar = body(PS::BODY_MODE_RIGID, box(Vector3(0.1, 1, 0.1)), Vector3(0, 4, 0));
	RID hinge = ps->joint_create_hinge(bar, Transform(Matrix3(), Vector3(0, 1, 0)), RID(), Transform(Matrix3(), Vector3(0, 5, 0)));
	ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER, -0.2f);
	ps->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER, 0.2f);
	ps->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT, true);
	ps->body_apply_impulse(bar, Vector3(0, -1, 0), Vector3(3, 0, 0));
	real_t widest = 0;
	for (int i = 0; i < 120; i++) {
		frame();
		Vector3 down = -xform_of(bar).basis.get_axis(1);
		widest = MAX(widest, Math::abs(Math::atan2(down.x, -down.y)));
	}
	// The fast arctangent reads angles between the multiples of 45 degrees
	// up to 4 degrees wide, so the limit stops the swing a little early.
	EXPECT_LT(widest, 0.2f);
	EXPECT_GT(widest, 0.1f);
}

TEST_F(PhysicsServerSWTest, SliderSlidesFreelyAndStopsAtItsLimits) {
	// B slides along world x below a fixed frame; gravity is off for it.
	RID slab = body(PS::BODY_MODE_RIGID, box(Vector3(0.5, 0.5, 0.5)), Vector3(0, 5, 0));
	ps->body_set_omit_force_integration(slab, true);
	RID slider = ps->joint_create_slider(RID(), Transform(), slab, Transform());
	EXPECT_EQ(slider, RID()); // body A is required
	slider = ps->joint_create_slider(slab, Transform(), RID(), Transform(Matrix3(), Vector3(0, 5, 0)));
	ASSERT_TRUE(slider.is_valid());
	EXPECT_EQ(ps->joint_get_type(slider), PS::JOINT_SLIDER);
	EXPECT_EQ(ps->slider_joint_get_param(slider, PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER), -1.0f);
	EXPECT_EQ(ps->slider_joint_get_param(slider, PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER), 1.0f);
	EXPECT_EQ(ps->slider_joint_get_param(slider, PS::SLIDER_JOINT_LINEAR_MOTION_RESTITUTION), 0.7f);
	EXPECT_EQ(ps->slider_joint_get_param(slider, PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING), 1.0f);
	EXPECT_EQ(ps->slider_joint_get_param(slider, PS::SLIDER_JOINT_MAX), 0.0f);

	// Pushed along the axis and across it: it keeps the along speed only.
	ps->body_set_state(slab, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(1, 1, 0));
	for (int i = 0; i < 60; i++)
		frame();
	Vector3 at = origin_of(slab);
	EXPECT_NEAR(at.x, 1.0f, 0.05f);
	EXPECT_NEAR(at.y, 5.0f, 0.02f);

	// Limits 0 to 1.5: it stops at 1.5 (its frame is A's, so the position
	// is measured from the static body's frame to the slab's).
	ps->slider_joint_set_param(slider, PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER, -1.5f);
	ps->slider_joint_set_param(slider, PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER, 0.0f);
	for (int i = 0; i < 120; i++)
		frame();
	EXPECT_NEAR(origin_of(slab).x, 1.5f, 0.05f);
}

TEST_F(PhysicsServerSWTest, SixDofJointLocksItsOffsetsAndReportsBadAxes) {
	RID block = body(PS::BODY_MODE_RIGID, box(Vector3(0.5, 0.5, 0.5)), Vector3(0, 5, 0));
	RID j = ps->joint_create_generic_6dof(block, Transform(), RID(), Transform(Matrix3(), Vector3(0, 5, 0)));
	ASSERT_TRUE(j.is_valid());
	EXPECT_EQ(ps->joint_get_type(j), PS::JOINT_6DOF);
	EXPECT_TRUE(ps->generic_6dof_joint_get_flag(j, Vector3::AXIS_Y, PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT));
	EXPECT_FALSE(ps->generic_6dof_joint_get_flag(j, Vector3::AXIS_Y, PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT));
	EXPECT_EQ(ps->generic_6dof_joint_get_param(j, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS), 0.7f);
	EXPECT_EQ(ps->generic_6dof_joint_get_param(j, Vector3::AXIS_X, PS::G6DOF_JOINT_ANGULAR_ERP), 0.5f);
	// Both force parameters name one field: the later write wins.
	ps->generic_6dof_joint_set_param(j, Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_FORCE_LIMIT, 5);
	ps->generic_6dof_joint_set_param(j, Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT, 7);
	EXPECT_EQ(ps->generic_6dof_joint_get_param(j, Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_FORCE_LIMIT), 7.0f);
	{
		OutputCapture capture;
		ps->generic_6dof_joint_set_param(j, (Vector3::Axis)3, PS::G6DOF_JOINT_ANGULAR_ERP, 1);
		EXPECT_EQ(ps->generic_6dof_joint_get_flag(j, (Vector3::Axis)-1, PS::G6DOF_JOINT_FLAG_ENABLE_MOTOR), false);
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Index p_axis out of size (3).", "Index p_axis out of size (3)." }));
	}

	// Under gravity and a sideways push it stays where its frame holds it.
	ps->body_apply_impulse(block, Vector3(), Vector3(2, 0, 0));
	for (int i = 0; i < 120; i++)
		frame();
	EXPECT_LT(origin_of(block).distance_to(Vector3(0, 5, 0)), 0.02f);
}
