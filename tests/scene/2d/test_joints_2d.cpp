/*************************************************************************/
/*  test_joints_2d.cpp                                                   */
/*************************************************************************/
// The joint nodes over the recording physics server: when they build and
// free their joint, where they place it, and the bodies they refuse.
#include "scene/2d/joints_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/physics_2d_node_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs pin, groove and damped spring joints against a physics server that only records its calls,
// so each test checks what was sent, not how bodies move. The usual path is to add bodies under
// the root, set a joint's two paths, take mark() as the current place in the call log, act, and
// then read the calls from there on. Paths such as "../a" start at the joint, so they lead to a
// body once both are children of the same parent. Joints taken out of the tree are deleted by the
// test itself.
class Joints2DTest : public Physics2DNodeTest {};

} // namespace

// Only node B is set, yet its body must arrive in the first body slot, with an empty RID in the
// second.
TEST_F(Joints2DTest, PinWithOneBodyHoldsItAtTheNodesPlace) {
	RigidBody2D *body = add_node<RigidBody2D>("body");
	PinJoint2D *pin = memnew(PinJoint2D);
	pin->set_pos(Vector2(30, 40));
	pin->set_node_b(NodePath("../body"));
	pin->set_bias(0.3);
	size_t from = mark();
	root()->add_child(pin);
	EXPECT_EQ(ps->names(from), "pin_joint_create joint_set_param");
	const auto *create = ps->find("pin_joint_create", from)[0];
	EXPECT_EQ(create->args[0], Variant(Vector2(30, 40)));
	EXPECT_EQ(create->args[1], Variant(body->get_rid()));
	EXPECT_EQ(create->args[2], Variant(RID()));
	// The call after the create carries the bias. It is compared with 0.3f because 0.3 as a float
	// and 0.3 as a double are different numbers.
	EXPECT_EQ(ps->calls[from + 1].args[2], Variant(0.3f));

	from = mark();
	root()->remove_child(pin);
	EXPECT_EQ(ps->names(from), "free");
	EXPECT_FALSE(pin->get_joint().is_valid());
	memdelete(pin);
}

// The pin is already in the tree, so each new path rebuilds it at once. The first path gives a
// one-body pin; the second frees that pin, adds the collision exception and builds again with both
// bodies.
TEST_F(Joints2DTest, PinBetweenTwoBodiesExceptsThemFirstAndSamePathsChangeNothing) {
	RigidBody2D *a = add_node<RigidBody2D>("a");
	RigidBody2D *b = add_node<RigidBody2D>("b");
	PinJoint2D *pin = add_node<PinJoint2D>("pin");
	size_t from = mark();
	pin->set_node_a(NodePath("../a"));
	pin->set_node_b(NodePath("../b"));
	EXPECT_EQ(ps->names(from), "pin_joint_create joint_set_param free body_add_collision_exception pin_joint_create joint_set_param");
	EXPECT_EQ(ps->find("body_add_collision_exception", from)[0]->args[1], Variant(b->get_rid()));
	// The log holds two creates here, and back() picks the second, the one made with both bodies.
	EXPECT_EQ(ps->find("pin_joint_create", from).back()->args[1], Variant(a->get_rid()));
	from = mark();
	pin->set_node_a(NodePath("../a"));
	EXPECT_EQ(ps->names(from), "");
}

// The node is a quarter turn round at (100, 50), so the groove runs towards negative x. Its end
// lies 50 units from the start, at (50, 50), and its anchor 25 units along, at (75, 50).
TEST_F(Joints2DTest, GrooveIsPlacedByTheGlobalTransform) {
	RigidBody2D *a = add_node<RigidBody2D>("a");
	RigidBody2D *b = add_node<RigidBody2D>("b");
	GrooveJoint2D *groove = memnew(GrooveJoint2D);
	groove->set_transform(Matrix32(-Math_PI / 2, Vector2(100, 50)));
	groove->set_node_a(NodePath("../a"));
	groove->set_node_b(NodePath("../b"));
	size_t from = mark();
	root()->add_child(groove);
	auto create = ps->find("groove_joint_create", from);
	ASSERT_EQ(create.size(), 1u);
	const Vector2 start = create[0]->args[0], end = create[0]->args[1], anchor = create[0]->args[2];
	EXPECT_EQ(start, Vector2(100, 50));
	// The turned points pass through a float sine and cosine, hence the tolerance; the start is
	// the transform's origin and is compared exactly.
	EXPECT_NEAR(end.x, 50, 1e-4);
	EXPECT_NEAR(end.y, 50, 1e-4);
	EXPECT_NEAR(anchor.x, 75, 1e-4);
	EXPECT_NEAR(anchor.y, 50, 1e-4);
	EXPECT_EQ(create[0]->args[3], Variant(a->get_rid()));
	EXPECT_EQ(create[0]->args[4], Variant(b->get_rid()));
}

// Unlike the pin, these two make no joint with a single body.
TEST_F(Joints2DTest, SpringAndGrooveNeedTwoBodies) {
	RigidBody2D *a = add_node<RigidBody2D>("a");
	add_node<Node2D>("plain");
	(void)a;
	// The three ways to lack a second body: no path, a node that is not a body, and a path that
	// leads nowhere.
	for (const char *other : { "", "../plain", "../missing" }) {
		SCOPED_TRACE(other);
		DampedSpringJoint2D *spring = memnew(DampedSpringJoint2D);
		spring->set_node_a(NodePath("../a"));
		spring->set_node_b(NodePath(other));
		GrooveJoint2D *groove = memnew(GrooveJoint2D);
		groove->set_node_a(NodePath("../a"));
		groove->set_node_b(NodePath(other));
		varlo_test::OutputCapture out;
		size_t from = mark();
		root()->add_child(spring);
		root()->add_child(groove);
		EXPECT_EQ(ps->names(from), "");
		// An incomplete joint is a normal state while a scene is being set up, so it must stay
		// silent, unlike a body jointed to itself.
		EXPECT_TRUE(out.errors().empty());
		root()->remove_child(spring);
		root()->remove_child(groove);
		memdelete(spring);
		memdelete(groove);
	}
}

TEST_F(Joints2DTest, SpringSendsItsParametersAndARestLengthOnlyWhenGiven) {
	add_node<RigidBody2D>("a");
	add_node<RigidBody2D>("b");
	DampedSpringJoint2D *spring = memnew(DampedSpringJoint2D);
	spring->set_node_a(NodePath("../a"));
	spring->set_node_b(NodePath("../b"));
	spring->set_stiffness(5);
	size_t from = mark();
	root()->add_child(spring);
	auto params = ps->find("damped_string_joint_set_param", from);
	// Exactly two parameters, stiffness and damping, show that an unset rest length is not sent.
	// The assert also guards the indexing below.
	ASSERT_EQ(params.size(), 2u);
	EXPECT_EQ(params[0]->args[1], Variant(int(Physics2DServer::DAMPED_STRING_STIFFNESS)));
	EXPECT_EQ(params[0]->args[2], Variant(5.0f));
	EXPECT_EQ(params[1]->args[1], Variant(int(Physics2DServer::DAMPED_STRING_DAMPING)));
	from = mark();
	// Zero given explicitly does send a rest length, and the value sent is the spring's length of
	// 50, not 0.
	spring->set_rest_length(0);
	params = ps->find("damped_string_joint_set_param", from);
	ASSERT_EQ(params.size(), 1u);
	EXPECT_EQ(params[0]->args[2], Variant(50.0f)); // the length stands in
}

TEST_F(Joints2DTest, ABodyJointedToItselfIsRefused) {
	add_node<RigidBody2D>("a");
	for (int kind = 0; kind < 3; kind++) {
		SCOPED_TRACE(kind);
		// The casts give the conditional one common type, since pointers to sibling classes do not
		// convert to each other.
		Joint2D *joint = kind == 0 ? (Joint2D *)memnew(PinJoint2D) : kind == 1 ? (Joint2D *)memnew(GrooveJoint2D)
																			   : (Joint2D *)memnew(DampedSpringJoint2D);
		joint->set_node_a(NodePath("../a"));
		joint->set_node_b(NodePath("../a"));
		varlo_test::OutputCapture out;
		size_t from = mark();
		root()->add_child(joint);
		// The whole message is compared, so renaming the variables in the joint's check breaks
		// this test. The leading r_body_a test keeps two absent bodies from counting as the same
		// body.
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' r_body_a && r_body_a == r_body_b ' is true. returned: false" });
		EXPECT_EQ(ps->names(from), "");
		EXPECT_FALSE(joint->get_joint().is_valid());
		root()->remove_child(joint);
		memdelete(joint);
	}
}

TEST_F(Joints2DTest, AJointWhoseBodyWasFreedIsForgottenNotFreedAgain) {
	// The server frees a joint with its body; freeing or configuring the
	// joint's RID afterwards would name nothing.
	RigidBody2D *a = add_node<RigidBody2D>("a");
	add_node<RigidBody2D>("b");
	DampedSpringJoint2D *spring = memnew(DampedSpringJoint2D);
	spring->set_node_a(NodePath("../a"));
	spring->set_node_b(NodePath("../b"));
	root()->add_child(spring);
	ASSERT_TRUE(spring->get_joint().is_valid());
	root()->remove_child(a);
	memdelete(a);
	// Marked after the body is gone, so calls caused by its own removal do not count.
	size_t from = mark();
	spring->set_stiffness(3);
	spring->set_bias(0.5);
	root()->remove_child(spring);
	EXPECT_EQ(ps->names(from), "");
	EXPECT_FALSE(spring->get_joint().is_valid());
	memdelete(spring);
}

// A NaN setting is refused by the node: it keeps its value and sends
// nothing, so a later build still makes the joint it had.
TEST_F(Joints2DTest, NaNSettingsAreRefusedAndKept) {
	add_node<RigidBody2D>("a");
	add_node<RigidBody2D>("b");
	DampedSpringJoint2D *spring = memnew(DampedSpringJoint2D);
	GrooveJoint2D *groove = memnew(GrooveJoint2D);
	for (Joint2D *j : std::vector<Joint2D *>{ spring, groove }) {
		j->set_node_a(NodePath("../a"));
		j->set_node_b(NodePath("../b"));
		root()->add_child(j);
	}
	// Both joints must exist first; otherwise "sends nothing" would hold for the wrong reason.
	ASSERT_TRUE(spring->get_joint().is_valid());
	ASSERT_TRUE(groove->get_joint().is_valid());
	const struct {
		const char *what;
		std::function<void()> set;
		std::function<real_t()> get;
		const char *message;
	} cases[] = {
		{ "bias", [&] { spring->set_bias(NAN); }, [&] { return spring->get_bias(); }, "Condition ' Math::is_nan(p_bias) ' is true." },
		{ "spring length", [&] { spring->set_length(NAN); }, [&] { return spring->get_length(); }, "Condition ' Math::is_nan(p_length) ' is true." },
		{ "rest length", [&] { spring->set_rest_length(NAN); }, [&] { return spring->get_rest_length(); }, "Condition ' Math::is_nan(p_rest_length) ' is true." },
		{ "damping", [&] { spring->set_damping(NAN); }, [&] { return spring->get_damping(); }, "Condition ' Math::is_nan(p_damping) ' is true." },
		{ "stiffness", [&] { spring->set_stiffness(NAN); }, [&] { return spring->get_stiffness(); }, "Condition ' Math::is_nan(p_stiffness) ' is true." },
		{ "groove length", [&] { groove->set_length(NAN); }, [&] { return groove->get_length(); }, "Condition ' Math::is_nan(p_length) ' is true." },
		{ "groove offset", [&] { groove->set_initial_offset(NAN); }, [&] { return groove->get_initial_offset(); }, "Condition ' Math::is_nan(p_initial_offset) ' is true." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// The value is read before the NaN is set. Had the NaN been stored, the later comparison
		// would fail, as NaN equals nothing, itself included.
		const real_t kept = c.get();
		size_t from = mark();
		varlo_test::OutputCapture out;
		c.set();
		EXPECT_EQ(out.errors(), std::vector<std::string>{ c.message });
		EXPECT_EQ(c.get(), kept);
		EXPECT_EQ(ps->names(from), "");
	}
	for (Joint2D *j : std::vector<Joint2D *>{ spring, groove }) {
		root()->remove_child(j);
		memdelete(j);
	}
}
