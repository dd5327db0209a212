/*************************************************************************/
/*  test_joints_sw.cpp                                                   */
/*************************************************************************/
// The joints' shared helpers, and the hinge and cone-twist joints through
// the server: their defaults, what they hold, and one hand-worked step of
// each joint.

#include "physics_server_sw_fixture.h"
#include "servers/physics/joints/hinge_joint_sw.h"
#include "servers/physics/joints/jacobian_entry_sw.h"
#include "support/test_env.h"

#include "core/math/math_funcs.h"

#include <cmath>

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

// Hand-worked single steps. The body is a cube of half extent 1 and mass
// 1.5 (inverse mass 2/3, moment 1 about every axis) at the origin, with no
// gravity or damping, joined at its centre to the world; so the linear and
// the angular rows do not couple, and a row that removes a velocity does it
// in the first of the step's 8 passes, the other 7 finding nothing to do.
TEST_F(PhysicsServerSWTest, OneStepOfEachJointGivesTheHandWorkedVelocities) {
	const float s = 0.70710677f; // cos and sin of 45 degrees, both the same float
	const float pi = Math_PI;
	struct Row {
		const char *name;
		PS::JointType type;
		Matrix3 basis; // of the body
		Vector3 v, w; // before the step
		std::function<void(PhysicsServer *, RID)> configure;
		Vector3 v_after, w_after;
	};
	const Vector3 v0(1, 2, 3), w0(0.1f, 0.2f, 0.3f);
	const float ortho_left = 0.00390625f; // 0.5⁸
	const float fade = (s * s + s * s) * 100 / ((s * s + s * s) * 100 + 1);
	const float swing = (pi / 4) * fade;
	auto none = [](PhysicsServer *, RID) {};
	const Row rows[] = {
		// The pivot holds the centre; only the turn about the axis (z) is kept.
		{ "hinge", PS::JOINT_HINGE, Matrix3(), v0, Vector3(1, 2, 3), none, Vector3(), Vector3(0, 0, 3) },
		// The motor takes the spin to its target: k = 1 / (moment⁻¹) = 1.
		{ "hinge motor", PS::JOINT_HINGE, Matrix3(), Vector3(), Vector3(0, 0, 0.5f), [](PhysicsServer *p_ps, RID p_j) {
			 p_ps->hinge_joint_set_flag(p_j, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, true);
			 p_ps->hinge_joint_set_param(p_j, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, 2);
			 p_ps->hinge_joint_set_param(p_j, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 10);
		 },
				Vector3(), Vector3(0, 0, 2) },
		// Its bound holds for each pass: 0.5 + 8 × 0.1.
		{ "hinge motor bound", PS::JOINT_HINGE, Matrix3(), Vector3(), Vector3(0, 0, 0.5f), [](PhysicsServer *p_ps, RID p_j) {
			 p_ps->hinge_joint_set_flag(p_j, PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, true);
			 p_ps->hinge_joint_set_param(p_j, PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, 2);
			 p_ps->hinge_joint_set_param(p_j, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, 0.1f);
		 },
				Vector3(), Vector3(0, 0, 1.3f) },
		// Turned 45 degrees (read exactly by the fast arctangent) past a limit
		// of 0.2: pushed back at bias 0.3 × the overshoot per second.
		{ "hinge limit", PS::JOINT_HINGE, Matrix3(s, -s, 0, s, s, 0, 0, 0, 1), Vector3(), Vector3(), [](PhysicsServer *p_ps, RID p_j) {
			 p_ps->hinge_joint_set_flag(p_j, PS::HINGE_JOINT_FLAG_USE_LIMIT, true);
			 p_ps->hinge_joint_set_param(p_j, PS::HINGE_JOINT_LIMIT_LOWER, -0.2f);
			 p_ps->hinge_joint_set_param(p_j, PS::HINGE_JOINT_LIMIT_UPPER, 0.2f);
		 },
				Vector3(), Vector3(0, 0, -(pi / 4 - 0.2f) * 0.3f * 60) },
		// Along its axis (x) it slides and turns freely; across, it is held.
		{ "slider", PS::JOINT_SLIDER, Matrix3(), v0, w0, none, Vector3(1, 0, 0), Vector3(0.1f, 0, 0) },
		// Each pass takes out its damping (here 0.5) of what is left across
		// the axis, so 0.5⁸ stays.
		{ "slider damped", PS::JOINT_SLIDER, Matrix3(), v0, w0, [](PhysicsServer *p_ps, RID p_j) {
			 p_ps->slider_joint_set_param(p_j, PS::SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING, 0.5f);
			 p_ps->slider_joint_set_param(p_j, PS::SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING, 0.5f);
		 },
				Vector3(1, 2 * ortho_left, 3 * ortho_left), Vector3(0.1f, 0.2f * ortho_left, 0.3f * ortho_left) },
		// Inside its cone it turns freely; the pivot holds the centre.
		{ "cone-twist", PS::JOINT_CONE_TWIST, Matrix3(), v0, w0, none, Vector3(), w0 },
		// Its axis (x) swung 45 degrees about z, past a cone of 0.5: the swing
		// reads 45 degrees faded by 100 (2 s²) / (100 (2 s²) + 1), the
		// correction is the ellipse measure (swing / span)² less 1, pushed
		// back at bias 0.3 per step.
		{ "cone-twist swing limit", PS::JOINT_CONE_TWIST, Matrix3(s, -s, 0, s, s, 0, 0, 0, 1), Vector3(), Vector3(), [](PhysicsServer *p_ps, RID p_j) {
			 p_ps->cone_twist_joint_set_param(p_j, PS::CONE_TWIST_JOINT_SWING_SPAN, 0.5f);
		 },
				Vector3(), Vector3(0, 0, -((swing / 0.5f) * (swing / 0.5f) - 1) * 0.3f * 60) },
		// The locked offsets remove 0.7 (their softness) of what is left in
		// each pass, so 0.3⁸ stays; the turns are free by default.
		{ "6-DOF", PS::JOINT_6DOF, Matrix3(), v0, w0, none, v0 * (real_t)std::pow(0.3, 8), w0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID cube = body(PS::BODY_MODE_RIGID, box(Vector3(1, 1, 1)), Vector3());
		ps->body_set_param(cube, PS::BODY_PARAM_MASS, 1.5f);
		ps->body_set_omit_force_integration(cube, true);
		ps->body_set_state(cube, PS::BODY_STATE_TRANSFORM, Transform(row.basis, Vector3()));
		ps->body_set_state(cube, PS::BODY_STATE_LINEAR_VELOCITY, row.v);
		ps->body_set_state(cube, PS::BODY_STATE_ANGULAR_VELOCITY, row.w);
		// Joined at the cube's centre to the world's frame at the origin.
		RID j;
		switch (row.type) {
			case PS::JOINT_HINGE: j = ps->joint_create_hinge(cube, Transform(), RID(), Transform()); break;
			case PS::JOINT_SLIDER: j = ps->joint_create_slider(cube, Transform(), RID(), Transform()); break;
			case PS::JOINT_CONE_TWIST: j = ps->joint_create_cone_twist(cube, Transform(), RID(), Transform()); break;
			default: j = ps->joint_create_generic_6dof(cube, Transform(), RID(), Transform()); break;
		}
		ASSERT_TRUE(j.is_valid());
		row.configure(ps, j);

		frame();

		Vector3 v = velocity_of(cube);
		Vector3 w = ps->body_get_state(cube, PS::BODY_STATE_ANGULAR_VELOCITY);
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(v[i], row.v_after[i], 1e-6f) << "v" << i;
			EXPECT_NEAR(w[i], row.w_after[i], 1e-5f) << "w" << i;
		}
		ps->free(j);
		ps->free(cube);
		forget(cube);
	}
}
