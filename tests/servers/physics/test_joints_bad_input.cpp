/*************************************************************************/
/*  test_joints_bad_input.cpp                                            */
/*************************************************************************/
// Bad input for each of the five joints through the server: a body joined
// to itself or a freed body, non-finite frames and parameters, and frames
// with no axes at all. Each is refused with a report, or steps to finite
// values; nothing crashes.

#include "physics_server_sw_fixture.h"
#include "support/test_env.h"

#include "core/math/math_funcs.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

typedef PhysicsServer PS;

const float NON_FINITE[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

bool finite_vector(const Vector3 &p_v) {
	for (int i = 0; i < 3; i++) {
		if (Math::is_nan(p_v[i]) || Math::is_inf(p_v[i]))
			return false;
	}
	return true;
}

/// One kind of joint as the server offers it.
struct JointKind {
	const char *name;
	std::function<RID(PhysicsServer *, RID, const Transform &, RID, const Transform &)> create;
	/// Sets one parameter, and reads it back.
	std::function<void(PhysicsServer *, RID, real_t)> set;
	std::function<real_t(PhysicsServer *, RID)> get;
};

const JointKind KINDS[] = {
	{ "pin", [](PhysicsServer *ps, RID a, const Transform &fa, RID b, const Transform &fb) { return ps->joint_create_pin(a, fa.origin, b, fb.origin); },
			[](PhysicsServer *ps, RID j, real_t v) { ps->pin_joint_set_param(j, PS::PIN_JOINT_DAMPING, v); },
			[](PhysicsServer *ps, RID j) { return (real_t)ps->pin_joint_get_param(j, PS::PIN_JOINT_DAMPING); } },
	{ "hinge", [](PhysicsServer *ps, RID a, const Transform &fa, RID b, const Transform &fb) { return ps->joint_create_hinge(a, fa, b, fb); },
			[](PhysicsServer *ps, RID j, real_t v) { ps->hinge_joint_set_param(j, PS::HINGE_JOINT_LIMIT_UPPER, v); },
			[](PhysicsServer *ps, RID j) { return (real_t)ps->hinge_joint_get_param(j, PS::HINGE_JOINT_LIMIT_UPPER); } },
	{ "slider", [](PhysicsServer *ps, RID a, const Transform &fa, RID b, const Transform &fb) { return ps->joint_create_slider(a, fa, b, fb); },
			[](PhysicsServer *ps, RID j, real_t v) { ps->slider_joint_set_param(j, PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER, v); },
			[](PhysicsServer *ps, RID j) { return (real_t)ps->slider_joint_get_param(j, PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER); } },
	{ "cone-twist", [](PhysicsServer *ps, RID a, const Transform &fa, RID b, const Transform &fb) { return ps->joint_create_cone_twist(a, fa, b, fb); },
			[](PhysicsServer *ps, RID j, real_t v) { ps->cone_twist_joint_set_param(j, PS::CONE_TWIST_JOINT_SWING_SPAN, v); },
			[](PhysicsServer *ps, RID j) { return (real_t)ps->cone_twist_joint_get_param(j, PS::CONE_TWIST_JOINT_SWING_SPAN); } },
	{ "6-DOF", [](PhysicsServer *ps, RID a, const Transform &fa, RID b, const Transform &fb) { return ps->joint_create_generic_6dof(a, fa, b, fb); },
			[](PhysicsServer *ps, RID j, real_t v) { ps->generic_6dof_joint_set_param(j, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_ERP, v); },
			[](PhysicsServer *ps, RID j) { return (real_t)ps->generic_6dof_joint_get_param(j, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_ERP); } },
};

} // namespace

TEST_F(PhysicsServerSWTest, EveryJointRefusesItsOwnBodyAFreedBodyAndNonFiniteInput) {
	for (const JointKind &kind : KINDS) {
		SCOPED_TRACE(kind.name);
		RID a = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(0, 5, 0));
		RID gone = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(0, 9, 0));
		ps->free(gone);
		forget(gone);
		const Transform here(Matrix3(), Vector3(0, 5, 0));
		{
			OutputCapture capture;
			EXPECT_EQ(kind.create(ps, a, Transform(), a, here), RID());
			EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' body_A==body_B ' is true. returned: RID()" });
		}
		{
			OutputCapture capture;
			EXPECT_EQ(kind.create(ps, a, Transform(), gone, here), RID());
			EXPECT_EQ(kind.create(ps, gone, Transform(), RID(), here), RID());
			// The table's report of the stale handle, then the joint's.
			const std::vector<std::string> expected = { "Condition ' !elem ' is true. returned: __null", "Condition ' !body_B ' is true. returned: RID()", "Condition ' !elem ' is true. returned: __null", "Condition ' !body_A ' is true. returned: RID()" };
			EXPECT_EQ(capture.errors(), expected);
		}
		for (real_t bad : NON_FINITE) {
			OutputCapture capture;
			EXPECT_EQ(kind.create(ps, a, Transform(Matrix3(), Vector3(bad, 0, 0)), RID(), here), RID());
			EXPECT_EQ(capture.errors().size(), 1u);
		}

		RID j = kind.create(ps, a, Transform(), RID(), here);
		ASSERT_TRUE(j.is_valid());
		kind.set(ps, j, 0.25);
		for (real_t bad : NON_FINITE) {
			OutputCapture capture;
			kind.set(ps, j, bad);
			EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' Math::is_nan(p_value) || Math::is_inf(p_value) ' is true." });
		}
		EXPECT_EQ(kind.get(ps, j), 0.25f);
		ps->free(j);
	}
}

// Frames whose bases are all zero have no axes: every row along them has a
// zero diagonal and reports it (the 6-DOF joint also reports the frame it
// cannot invert), and the body steps on with finite values.
TEST_F(PhysicsServerSWTest, JointsOfFramesWithNoAxesStepToFiniteValues) {
	const Transform flat(Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0), Vector3());
	for (const JointKind &kind : KINDS) {
		SCOPED_TRACE(kind.name);
		RID a = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(0, 5, 0));
		ps->body_set_state(a, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(1, 2, 3));
		RID j = kind.create(ps, a, flat, RID(), Transform(flat.basis, Vector3(0, 5, 0)));
		ASSERT_TRUE(j.is_valid());
		kind.set(ps, j, 0); // a locked limit where the kind has one
		OutputCapture capture;
		for (int i = 0; i < 5; i++)
			frame();
		Transform t = xform_of(a);
		for (int i = 0; i < 3; i++)
			EXPECT_TRUE(finite_vector(t.basis.get_axis(i)));
		EXPECT_TRUE(finite_vector(t.origin));
		EXPECT_TRUE(finite_vector(ps->body_get_state(a, PS::BODY_STATE_ANGULAR_VELOCITY)));
		for (const std::string &error : capture.errors())
			EXPECT_TRUE(error == "Condition ' m_Adiag <= real_t(0.0) ' is true." || error == "Condition ' det == 0 ' is true.") << error;
		ps->free(j);
		ps->free(a);
		forget(a);
	}
}

// A character body cannot be turned (no inverse inertia), so every angular
// row that holds it has nothing to act on. Stepped by the server, each kind
// of joint holds it up by its mass and leaves its transform finite.
TEST_F(PhysicsServerSWTest, ACharacterBodyOnEveryJointStaysFinite) {
	const Transform turned(Matrix3(Vector3(0.6, 0.8, 0), 1.0), Vector3(0, 5, 0));
	for (const JointKind &kind : KINDS) {
		SCOPED_TRACE(kind.name);
		RID a = body(PS::BODY_MODE_CHARACTER, sphere(0.5), Vector3(0, 5, 0));
		RID j = kind.create(ps, a, Transform(), RID(), turned);
		ASSERT_TRUE(j.is_valid());
		OutputCapture capture;
		for (int i = 0; i < 10; i++)
			frame();
		Transform t = xform_of(a);
		EXPECT_TRUE(finite_vector(t.origin));
		EXPECT_LT(t.origin.distance_to(Vector3(0, 5, 0)), 0.1f);
		EXPECT_TRUE(finite_vector(velocity_of(a)));
		ps->free(j);
		ps->free(a);
		forget(a);
	}
}
