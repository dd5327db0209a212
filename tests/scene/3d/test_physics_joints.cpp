/*************************************************************************/
/*  test_physics_joints.cpp                                              */
/*************************************************************************/
// The 3D joint nodes in a real scene tree over the software 3D physics
// server: which bodies a joint finds, the pivots and parameters the server
// joint gets, its collision exception, when it is rebuilt or freed, a pin
// and a hinge holding a falling body, and bad input (missing or freed
// bodies, a body joined to itself, indices out of range, values that are
// not finite).
#include "scene/3d/physics_3d_scene_test_util.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/physics_joint.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using varlo_test::OutputCapture;

class JointTest : public PhysicsScenesTest {
protected:
	RigidBody *rigid(const char *p_name, const Vector3 &p_pos) {
		return body<RigidBody>(p_name, p_pos, box(Vector3(0.25, 0.25, 0.25)));
	}

	template <class T>
	T *joint(const Vector3 &p_pos, const char *p_a, const char *p_b) {
		T *j = memnew(T);
		j->set_translation(p_pos);
		j->set_node_a(NodePath(p_a));
		j->set_node_b(NodePath(p_b));
		root()->add_child(j);
		return j;
	}

	std::vector<RID> exceptions(PhysicsBody *p_body) {
		List<RID> got;
		ps->body_get_collision_exceptions(p_body->get_rid(), &got);
		std::vector<RID> ret;
		for (const List<RID>::Element *E = got.front(); E; E = E->next())
			ret.push_back(E->get());
		return ret;
	}
};

TEST_F(JointTest, PinPivotsComeFromTheNodeAndTheBodies) {
	RigidBody *low = rigid("low", Vector3(0, 0, 0));
	RigidBody *high = rigid("high", Vector3(0, 4, 0));
	RigidBody *big = rigid("big", Vector3(0, 0, 0));
	big->set_scale(Vector3(2, 2, 2));
	Spatial *plain = memnew(Spatial);
	plain->set_name("plain");
	root()->add_child(plain);

	struct Row {
		const char *a, *b;
		PhysicsBody *body_a; // the body the server sees as A
		Vector3 local_a, local_b;
		bool exception;
	};
	const Row rows[] = {
		{ "../low", "../high", low, Vector3(0, 2, 0), Vector3(0, -2, 0), true },
		{ "", "../high", high, Vector3(0, -2, 0), Vector3(0, 2, 0), false },
		{ "../plain", "../low", low, Vector3(0, 2, 0), Vector3(0, 2, 0), false },
		{ "../big", "", big, Vector3(0, 1, 0), Vector3(0, 2, 0), false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.a) + " " + row.b);
		OutputCapture out;
		PinJoint *pin = joint<PinJoint>(Vector3(0, 2, 0), row.a, row.b);
		const RID j = pin->get_joint();
		ASSERT_TRUE(j.is_valid());
		EXPECT_EQ(ps->joint_get_type(j), PhysicsServer::JOINT_PIN);
		EXPECT_EQ(ps->pin_joint_get_local_A(j), row.local_a);
		EXPECT_EQ(ps->pin_joint_get_local_B(j), row.local_b);
		EXPECT_EQ(ps->pin_joint_get_param(j, PhysicsServer::PIN_JOINT_BIAS), 0.3f);
		EXPECT_EQ(ps->pin_joint_get_param(j, PhysicsServer::PIN_JOINT_DAMPING), 1.0f);
		EXPECT_EQ(ps->joint_get_solver_priority(j), 1);
		EXPECT_EQ(exceptions(row.body_a), row.exception ? std::vector<RID>{ high->get_rid() } : std::vector<RID>());

		// Leaving the tree frees the joint and takes the exception back.
		root()->remove_child(pin);
		EXPECT_FALSE(pin->get_joint().is_valid());
		EXPECT_TRUE(exceptions(row.body_a).empty());
		memdelete(pin);
		EXPECT_EQ(out.text(), "");
	}
}

TEST_F(JointTest, APathChangeRebuildsAndReEntryTakesTheNewPlaces) {
	RigidBody *a = rigid("a", Vector3(0, 0, 0));
	rigid("b", Vector3(0, 4, 0));
	RigidBody *c = rigid("c", Vector3(3, 0, 0));
	PinJoint *pin = joint<PinJoint>(Vector3(0, 2, 0), "../a", "../b");
	const RID first = pin->get_joint();
	pin->set_node_a(NodePath("../a"));
	EXPECT_EQ(pin->get_joint(), first);

	pin->set_node_b(NodePath("../c"));
	const RID second = pin->get_joint();
	ASSERT_TRUE(second.is_valid());
	EXPECT_NE(second, first);
	EXPECT_EQ(exceptions(a), std::vector<RID>{ c->get_rid() });
	EXPECT_EQ(ps->pin_joint_get_local_B(second), Vector3(-3, 2, 0));

	// Settings made without a joint reach the next one.
	root()->remove_child(pin);
	pin->set_solver_priority(3);
	pin->set_param(PinJoint::PARAM_IMPULSE_CLAMP, 2);
	pin->set_translation(Vector3(0, 1, 0));
	root()->add_child(pin);
	const RID third = pin->get_joint();
	ASSERT_TRUE(third.is_valid());
	EXPECT_EQ(ps->pin_joint_get_local_A(third), Vector3(0, 1, 0));
	EXPECT_EQ(ps->joint_get_solver_priority(third), 3);
	EXPECT_EQ(ps->pin_joint_get_param(third, PhysicsServer::PIN_JOINT_IMPULSE_CLAMP), 2.0f);
	// ... and with a joint they are forwarded at once.
	pin->set_solver_priority(5);
	pin->set("params/damping", 4.0);
	EXPECT_EQ(ps->joint_get_solver_priority(third), 5);
	EXPECT_EQ(ps->pin_joint_get_param(third, PhysicsServer::PIN_JOINT_DAMPING), 4.0f);
	EXPECT_EQ(pin->get_joint(), third);
}

// One row per joint kind: a property set before the joint is built and one
// set after, each read back from the server joint.
struct KindRow {
	const char *kind;
	const char *before;
	double before_value;
	const char *after;
	double after_value;
	std::function<float(PhysicsServer *, RID, bool)> server_value; // false: before's
};

TEST_F(JointTest, EveryKindSendsItsParametersAndDegreesBecomeRadians) {
	rigid("a", Vector3(0, 0, 0));
	rigid("b", Vector3(0, 2, 0));
	using PS = PhysicsServer;
	const KindRow rows[] = {
		{ "HingeJoint", "angular_limit/upper", 45, "motor/max_impulse", 3, [](PS *s, RID j, bool after) { return after ? s->hinge_joint_get_param(j, PS::HINGE_JOINT_MOTOR_MAX_IMPULSE) : s->hinge_joint_get_param(j, PS::HINGE_JOINT_LIMIT_UPPER); } },
		{ "SliderJoint", "angular_limit/lower_angle", -90, "linear_ortho/damping", 0.25, [](PS *s, RID j, bool after) { return s->slider_joint_get_param(j, after ? PS::SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING : PS::SLIDER_JOINT_ANGULAR_LIMIT_LOWER); } },
		{ "ConeTwistJoint", "twist_span", 360, "bias", 0.5, [](PS *s, RID j, bool after) { return s->cone_twist_joint_get_param(j, after ? PS::CONE_TWIST_JOINT_BIAS : PS::CONE_TWIST_JOINT_TWIST_SPAN); } },
		{ "Generic6DOFJoint", "angular_limit_y/upper_angle", 45, "linear_limit_z/upper_distance", 2, [](PS *s, RID j, bool after) { return after ? s->generic_6dof_joint_get_param(j, Vector3::AXIS_Z, PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT) : s->generic_6dof_joint_get_param(j, Vector3::AXIS_Y, PS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT); } },
	};
	for (const KindRow &row : rows) {
		SCOPED_TRACE(row.kind);
		OutputCapture out;
		Joint *j = Object::cast_to<Joint>(ObjectTypeDB::instance(row.kind));
		ASSERT_NE(j, nullptr);
		j->set_translation(Vector3(0, 1, 0));
		j->set(row.before, row.before_value);
		// Degrees go in, radians are stored, the same degrees come out.
		EXPECT_NEAR(double(j->get(row.before)), row.before_value, 1e-4);
		j->set_node_a(NodePath("../a"));
		j->set_node_b(NodePath("../b"));
		root()->add_child(j);
		const RID rid = j->get_joint();
		ASSERT_TRUE(rid.is_valid());
		const float radians = Math::deg2rad(row.before_value);
		EXPECT_EQ(row.server_value(ps, rid, false), radians);
		j->set(row.after, row.after_value);
		EXPECT_EQ(row.server_value(ps, rid, true), float(row.after_value));
		EXPECT_EQ(j->get_joint(), rid);
		memdelete(j);
		EXPECT_EQ(out.text(), "");
	}

	// The defaults, as the server got them.
	Generic6DOFJoint *six = joint<Generic6DOFJoint>(Vector3(0, 1, 0), "../a", "../b");
	const float six_defaults[] = { 0, 0, 0.7, 0.5, 1, 0, 0, 0.5, 1, 0, 300, 0.5, 0, 300 };
	for (int axis = 0; axis < 3; axis++) {
		// The server keeps the angular force limit and the motor's in one
		// field: the motor's, sent last, is what it reads back for both.
		for (int i = 0; i < 14; i++)
			EXPECT_EQ(ps->generic_6dof_joint_get_param(six->get_joint(), Vector3::Axis(axis), PS::G6DOFJointAxisParam(i)), six_defaults[i]) << axis << " " << i;
		EXPECT_TRUE(ps->generic_6dof_joint_get_flag(six->get_joint(), Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT));
		EXPECT_FALSE(ps->generic_6dof_joint_get_flag(six->get_joint(), Vector3::Axis(axis), PS::G6DOF_JOINT_FLAG_ENABLE_MOTOR));
	}
	SliderJoint *slider = joint<SliderJoint>(Vector3(0, 1, 0), "../a", "../b");
	const float slider_defaults[] = { 1, -1, 1, 0.7, 1, 1, 0.7, 0, 1, 0.7, 1, 0, 0, 1, 0.7, 0, 1, 0.7, 1, 1, 0.7, 1 };
	for (int i = 0; i < 22; i++)
		EXPECT_EQ(ps->slider_joint_get_param(slider->get_joint(), PS::SliderJointParam(i)), slider_defaults[i]) << i;
	HingeJoint *hinge = joint<HingeJoint>(Vector3(0, 1, 0), "../a", "../b");
	EXPECT_EQ(ps->hinge_joint_get_param(hinge->get_joint(), PS::HINGE_JOINT_LIMIT_LOWER), float(-Math_PI * 0.5));
	EXPECT_FLOAT_EQ(float(hinge->get("angular_limit/lower")), -90);
	EXPECT_FALSE(ps->hinge_joint_get_flag(hinge->get_joint(), PS::HINGE_JOINT_FLAG_USE_LIMIT));
	hinge->set("angular_limit/enable", true);
	EXPECT_TRUE(ps->hinge_joint_get_flag(hinge->get_joint(), PS::HINGE_JOINT_FLAG_USE_LIMIT));
}

TEST_F(JointTest, PinAndHingeHoldAFallingBody) {
	// Each body hangs one unit beside its joint to the world and swings
	// down; the hinge's axis is the world Z axis, so the push along Z the
	// body starts with is taken away.
	RigidBody *pinned = rigid("pinned", Vector3(1, 5, 0));
	RigidBody *hinged = rigid("hinged", Vector3(11, 5, 0));
	RigidBody *loose = rigid("loose", Vector3(21, 5, 0));
	hinged->set_linear_velocity(Vector3(0, 0, 2));
	joint<PinJoint>(Vector3(0, 5, 0), "../pinned", "");
	joint<HingeJoint>(Vector3(10, 5, 0), "../hinged", "");
	run(120);
	const Vector3 p = pinned->get_global_transform().origin;
	const Vector3 h = hinged->get_global_transform().origin;
	EXPECT_NEAR(p.distance_to(Vector3(0, 5, 0)), 1, 0.05);
	EXPECT_LT(p.y, 5 - 0.5);
	EXPECT_NEAR(h.distance_to(Vector3(10, 5, 0)), 1, 0.05);
	EXPECT_LT(h.y, 5 - 0.5);
	EXPECT_LT(Math::abs(h.z), 0.05);
	EXPECT_LT(loose->get_global_transform().origin.y, -10);
}

TEST_F(JointTest, BadInputEndsWithoutAJointOrWithTheOldValue) {
	RigidBody *a = rigid("a", Vector3(0, 0, 0));
	rigid("b", Vector3(0, 2, 0));
	{
		// Paths that find no body: nothing, quietly.
		OutputCapture out;
		PinJoint *none = joint<PinJoint>(Vector3(), "../nobody", "");
		EXPECT_FALSE(none->get_joint().is_valid());
		none->set_node_b(NodePath("."));
		EXPECT_FALSE(none->get_joint().is_valid());
		EXPECT_EQ(out.text(), "");
	}
	{
		// A body joined to itself: one report, no joint, no exception.
		OutputCapture out;
		HingeJoint *self = joint<HingeJoint>(Vector3(), "../a", "../a");
		EXPECT_FALSE(self->get_joint().is_valid());
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' body_a == body_b ' is true." });
		EXPECT_TRUE(exceptions(a).empty());
	}
	{
		// A place that is not finite: the server refuses the joint, and the
		// exception added for it is taken back at once.
		OutputCapture out;
		PinJoint *lost = joint<PinJoint>(Vector3(NAN, 0, 0), "../a", "../b");
		EXPECT_FALSE(lost->get_joint().is_valid());
		EXPECT_EQ(out.errors().size(), 1u);
		EXPECT_TRUE(exceptions(a).empty());
		root()->remove_child(lost);
		memdelete(lost);
	}
	{
		// A joined body freed: the server freed the joint with it, and the
		// node neither frees it again nor sends it parameters.
		OutputCapture out;
		SliderJoint *slider = joint<SliderJoint>(Vector3(0, 1, 0), "../a", "../b");
		ASSERT_TRUE(slider->get_joint().is_valid());
		Node *b = root()->get_node(NodePath("b"));
		root()->remove_child(b);
		memdelete(b);
		EXPECT_FALSE(slider->get_joint().is_valid());
		slider->set_param(SliderJoint::PARAM_LINEAR_LIMIT_UPPER, 3);
		EXPECT_EQ(slider->get_param(SliderJoint::PARAM_LINEAR_LIMIT_UPPER), 3.0f);
		root()->remove_child(slider);
		memdelete(slider);
		EXPECT_EQ(out.text(), "");
		EXPECT_TRUE(exceptions(a).empty());
	}

	// Indices out of range and values that are not finite are refused; the
	// stored value and the server's stay.
	ConeTwistJoint *cone = joint<ConeTwistJoint>(Vector3(0, 1, 0), "../a", "");
	Generic6DOFJoint *six = joint<Generic6DOFJoint>(Vector3(0, 1, 0), "../a", "");
	ASSERT_TRUE(cone->get_joint().is_valid());
	OutputCapture out;
	cone->set_param(ConeTwistJoint::PARAM_BIAS, NAN);
	cone->set_param(ConeTwistJoint::PARAM_SOFTNESS, INFINITY);
	cone->set("swing_span", NAN);
	cone->set_param(ConeTwistJoint::Param(5), 1);
	EXPECT_EQ(cone->get_param(ConeTwistJoint::Param(-1)), 0.0f);
	six->set_param_z(Generic6DOFJoint::PARAM_ANGULAR_ERP, NAN);
	six->set_flag_z(Generic6DOFJoint::Flag(3), true);
	EXPECT_FALSE(six->get_flag_x(Generic6DOFJoint::Flag(3)));
	const std::string not_finite = "Condition ' !_joint_finite(p_value) ' is true.";
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ not_finite, not_finite, not_finite, "Index p_param out of size (PARAM_MAX).", "Index p_param out of size (PARAM_MAX).", not_finite, "Index p_flag out of size (FLAG_MAX).", "Index p_flag out of size (FLAG_MAX)." }));
	EXPECT_EQ(cone->get_param(ConeTwistJoint::PARAM_BIAS), 0.3f);
	EXPECT_EQ(cone->get_param(ConeTwistJoint::PARAM_SOFTNESS), 0.8f);
	EXPECT_EQ(cone->get_param(ConeTwistJoint::PARAM_SWING_SPAN), float(Math_PI * 0.25));
	EXPECT_EQ(ps->cone_twist_joint_get_param(cone->get_joint(), PhysicsServer::CONE_TWIST_JOINT_BIAS), 0.3f);
	EXPECT_EQ(six->get_param_z(Generic6DOFJoint::PARAM_ANGULAR_ERP), 0.5f);
}

} // namespace
