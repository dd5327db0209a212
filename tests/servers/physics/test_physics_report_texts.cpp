/*************************************************************************/
/*  test_physics_report_texts.cpp                                        */
/*************************************************************************/
// The fixed texts of the 3D server's joint refusals, each compared as the
// whole line the report prints: the check is quoted as it is written (here
// through the server's per-kind access macros), so a change of spacing
// inside a check's parentheses fails here.

#include "physics_server_sw_fixture.h"
#include "support/test_env.h"

namespace {

TEST_F(PhysicsServerSWTest, JointRefusalsPrintTheirFixedLines) {
	RID ball = body(PS::BODY_MODE_RIGID, sphere(0.25), Vector3(0, 8, 0));
	RID pin = ps->joint_create_pin(ball, Vector3(0, 2, 0), RID(), Vector3(0, 10, 0));
	ASSERT_TRUE(pin.is_valid());
	// A RID the joint owner does not know: its lookup reports first.
	const RID no_joint = ball;
	varlo_test::expect_report_lines({
			{ "pin parameter of no joint", [&] { EXPECT_EQ(ps->pin_joint_get_local_A(no_joint), Vector3()); }, { "ERROR: get: Condition ' !elem ' is true. returned: __null", "ERROR: pin_joint_get_local_A: Condition ' !joint ' is true. returned: Vector3()" } },
			{ "hinge parameter of a pin", [&] { EXPECT_EQ(ps->hinge_joint_get_param(pin, PS::HINGE_JOINT_BIAS), 0.0f); }, { "ERROR: hinge_joint_get_param: Condition ' joint->get_type()!=JOINT_HINGE ' is true. returned: 0" } },
			{ "hinge flag of a pin", [&] { EXPECT_FALSE(ps->hinge_joint_get_flag(pin, PS::HINGE_JOINT_FLAG_USE_LIMIT)); }, { "ERROR: hinge_joint_get_flag: Condition ' joint->get_type()!=JOINT_HINGE ' is true. returned: false" } },
			{ "hinge flag of no joint", [&] { EXPECT_FALSE(ps->hinge_joint_get_flag(no_joint, PS::HINGE_JOINT_FLAG_USE_LIMIT)); }, { "ERROR: get: Condition ' !elem ' is true. returned: __null", "ERROR: hinge_joint_get_flag: Condition ' !joint ' is true. returned: false" } },
			{ "slider parameter set on a pin", [&] { ps->slider_joint_set_param(pin, PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER, 1); }, { "ERROR: slider_joint_set_param: Condition ' joint->get_type()!=JOINT_SLIDER ' is true." } },
			{ "6DOF flag of a pin", [&] { EXPECT_FALSE(ps->generic_6dof_joint_get_flag(pin, Vector3::AXIS_X, PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT)); }, { "ERROR: generic_6dof_joint_get_flag: Condition ' joint->get_type()!=JOINT_6DOF ' is true. returned: false" } },
	});
	ps->free(pin);
}

} // namespace
