/*************************************************************************/
/*  test_physics_body_2d.cpp                                             */
/*************************************************************************/
// The body nodes over the recording physics server: what they send, what
// they refuse, the rigid body's state callback and contact monitor, and the
// kinematic body's moves.
#include "scene/2d/physics_body_2d.h"
#include "scene/physics_2d_node_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

// Drives static, rigid and kinematic body nodes over a fake server that records the calls it gets,
// so a test can check both what a node answers and what it sent. Most tests take mark() just
// before a step and then look only at the calls recorded from there on. Nothing is simulated: a
// rigid body is fed a hand-filled FakeNodeBodyState through callback(), and a kinematic body's
// moves are answered from motion_result or from a wall set at wall_x. Signals of a watched body
// are logged as text, and take() hands over the log and empties it, so successive calls show what
// each step added.
class PhysicsBody2DTest : public Physics2DNodeTest {
protected:
	// Runs the rigid body's state callback as the server's flush does.
	void callback(RigidBody2D *p_body, FakeNodeBodyState &p_state) {
		Variant st = &p_state;
		// The method is called by name with a Variant holding the state as an object. CALL_OK
		// tells only that the call was dispatched; a state the body refuses shows up as a printed
		// error instead.
		const Variant *args[1] = { &st };
		Variant::CallError ce;
		p_body->call("_direct_state_changed", args, 1, ce);
		// A failed ASSERT leaves only this helper, so the calling test goes on with its own
		// checks.
		ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
	}
};

} // namespace

/*************************************************************************/
/*  StaticBody2D                                                         */
/*************************************************************************/

TEST_F(PhysicsBody2DTest, StaticBodyStartsWithItsDefaultsAndSendsOnlyTheDepth) {
	// Marked before the node exists, because its constructor already talks to the server.
	size_t from = mark();
	StaticBody2D *body = memnew(StaticBody2D);
	// The whole list is compared, so sending a default such as the friction would fail here. The
	// order also matters below: calls[from] is the creation and calls[from + 1] the attached
	// instance ID.
	EXPECT_EQ(ps->names(from), "body_create body_attach_object_instance_ID body_set_one_way_collision_max_depth");
	EXPECT_EQ(ps->calls[from].args[0], Variant(int(Physics2DServer::BODY_MODE_STATIC)));
	EXPECT_EQ(ps->calls[from].args[1], Variant(false));
	EXPECT_EQ(ps->calls[from + 1].args[1], Variant(int(body->get_instance_ID())));
	EXPECT_EQ(body->get_layer_mask(), 1u);
	EXPECT_EQ(body->get_collision_mask(), 1u);
	EXPECT_EQ(body->get_one_way_collision_max_depth(), 0);
	EXPECT_EQ(body->get_friction(), 1);
	EXPECT_EQ(body->get_bounce(), 0);
	EXPECT_FALSE(body->is_pickable());
	// The RID is copied out first, since the node can't be asked for it once deleted.
	RID rid = body->get_rid();
	memdelete(body);
	EXPECT_EQ(ps->find("free").back()->args[0], Variant(rid));
}

TEST_F(PhysicsBody2DTest, StaticBodyRefusesOutOfRangeSurfaces) {
	StaticBody2D *body = add_node<StaticBody2D>("body");
	body->set_friction(1.0);
	// Both ends of the range, 1 and 0, are accepted. The friction left at 0 and the bounce at 0.5
	// differ from the defaults 1 and 0, so the last checks tell a refused value from one reset to
	// its default.
	body->set_friction(0.0);
	body->set_bounce(0.5);
	const struct {
		std::function<void()> step;
		const char *error;
	} cases[] = {
		{ [&] { body->set_friction(1.01); }, "Condition ' p_friction<0 || p_friction>1 ' is true." },
		{ [&] { body->set_bounce(-0.01); }, "Condition ' p_bounce<0 || p_bounce>1 ' is true." },
		// NaN passes the range checks.
		{ [&] { body->set_friction(NAN); }, "Condition ' Math::is_nan(p_friction) ' is true." },
		{ [&] { body->set_bounce(NAN); }, "Condition ' Math::is_nan(p_bounce) ' is true." },
	};
	for (const auto &c : cases) {
		// A new capture for each case keeps the errors of earlier cases out of the comparison.
		varlo_test::OutputCapture out;
		size_t from = mark();
		c.step();
		EXPECT_EQ(out.errors(), std::vector<std::string>{ c.error });
		EXPECT_EQ(ps->names(from), "");
	}
	EXPECT_EQ(body->get_friction(), 0);
	EXPECT_EQ(body->get_bounce(), 0.5f);
}

TEST_F(PhysicsBody2DTest, ExceptionsNeedAnotherBody) {
	StaticBody2D *a = add_node<StaticBody2D>("a");
	StaticBody2D *b = add_node<StaticBody2D>("b");
	Node *plain = add_node<Node>("plain");
	varlo_test::OutputCapture out;
	size_t from = mark();
	// Null is caught by a check of its own; a node that is no physics body gets past that one and
	// fails at the next. Adding and removing refuse it alike, and none of the three calls reaches
	// the server.
	a->add_collision_exception_with(nullptr);
	a->add_collision_exception_with(plain);
	a->remove_collision_exception_with(plain);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Parameter ' p_node ' is null.", "Condition ' !physics_body ' is true.", "Condition ' !physics_body ' is true." }));
	EXPECT_EQ(ps->names(from), "");
	a->add_collision_exception_with(b);
	auto added = ps->find("body_add_collision_exception", from);
	ASSERT_EQ(added.size(), 1u);
	// The other body goes to the server as its RID, not as a node.
	EXPECT_EQ(added[0]->args[1], Variant(b->get_rid()));
}

/*************************************************************************/
/*  RigidBody2D                                                          */
/*************************************************************************/

TEST_F(PhysicsBody2DTest, RigidBodyRegistersItsCallbackAndKeepsItsDefaults) {
	size_t from = mark();
	RigidBody2D *body = add_node<RigidBody2D>("body");
	auto cb = ps->find("body_set_force_integration_callback", from);
	ASSERT_EQ(cb.size(), 1u);
	// This is the name under which callback() calls the method.
	EXPECT_EQ(cb[0]->args[2], Variant("_direct_state_changed"));
	EXPECT_EQ(body->get_mass(), 1);
	EXPECT_EQ(body->get_weight(), 9.8f);
	EXPECT_EQ(body->get_linear_damp(), -1);
	EXPECT_TRUE(body->is_able_to_sleep());
	EXPECT_FALSE(body->is_contact_monitor_enabled());
	// Weight and mass are two views of one value with a factor of 9.8: mass 1 reads as weight 9.8,
	// and weight 19.6 gives mass 19.6 / 9.8 = 2.
	body->set_weight(19.6);
	EXPECT_EQ(body->get_mass(), 2);
}

TEST_F(PhysicsBody2DTest, RigidBodyRefusedValuesChangeNothing) {
	RigidBody2D *body = add_node<RigidBody2D>("body");
	// Exactly -1 is still allowed, as the check refuses only values below it; the cases then try
	// -1.5 and -2.
	body->set_linear_damp(-1);
	const struct {
		std::function<void()> step;
		const char *error;
	} cases[] = {
		{ [&] { body->set_mass(0); }, "Condition ' p_mass<=0 ' is true." },
		{ [&] { body->set_weight(-1); }, "Condition ' p_mass<=0 ' is true." },
		{ [&] { body->set_mass(NAN); }, "Condition ' Math::is_nan(p_mass) || Math::is_inf(p_mass) ' is true." },
		{ [&] { body->set_weight(INFINITY); }, "Condition ' Math::is_nan(p_mass) || Math::is_inf(p_mass) ' is true." },
		{ [&] { body->set_friction(1.01); }, "Condition ' p_friction<0 || p_friction>1 ' is true." },
		{ [&] { body->set_bounce(2); }, "Condition ' p_bounce<0 || p_bounce>1 ' is true." },
		{ [&] { body->set_friction(NAN); }, "Condition ' Math::is_nan(p_friction) ' is true." },
		{ [&] { body->set_bounce(NAN); }, "Condition ' Math::is_nan(p_bounce) ' is true." },
		{ [&] { body->set_linear_damp(-1.5); }, "Condition ' p_linear_damp<-1 ' is true." },
		{ [&] { body->set_angular_damp(-2); }, "Condition ' p_angular_damp<-1 ' is true." },
		{ [&] { body->get_colliding_bodies(); }, "Condition ' !contact_monitor ' is true. returned: Array()" },
	};
	// The two weight cases fail with the mass's messages, because a weight is turned into a mass
	// and checked there: -1 stays negative and infinity stays infinite after the division.
	for (const auto &c : cases) {
		varlo_test::OutputCapture out;
		size_t from = mark();
		c.step();
		EXPECT_EQ(out.errors(), std::vector<std::string>{ c.error });
		EXPECT_EQ(ps->names(from), "");
	}
	// The mass, friction and bounce are still the defaults, so no refused value was stored before
	// its check.
	EXPECT_EQ(body->get_mass(), 1);
	EXPECT_EQ(body->get_friction(), 1);
	EXPECT_EQ(body->get_bounce(), 0);
	EXPECT_EQ(body->get_linear_damp(), -1);
}

TEST_F(PhysicsBody2DTest, RigidBodyModesMapToTheServersModes) {
	RigidBody2D *body = add_node<RigidBody2D>("body");
	const struct {
		RigidBody2D::Mode mode;
		Physics2DServer::BodyMode sent;
	} cases[] = {
		{ RigidBody2D::MODE_RIGID, Physics2DServer::BODY_MODE_RIGID },
		{ RigidBody2D::MODE_STATIC, Physics2DServer::BODY_MODE_STATIC },
		{ RigidBody2D::MODE_CHARACTER, Physics2DServer::BODY_MODE_CHARACTER },
		{ RigidBody2D::MODE_KINEMATIC, Physics2DServer::BODY_MODE_KINEMATIC },
	};
	for (const auto &c : cases) {
		size_t from = mark();
		body->set_mode(c.mode);
		// An ASSERT, because the next line indexes the recorded call and must not run when nothing
		// was sent.
		ASSERT_EQ(ps->names(from), "body_set_mode");
		EXPECT_EQ(ps->calls[from].args[1], Variant(int(c.sent)));
	}
	size_t from = mark();
	// Only a change is sent: false is already the value, the first true goes out, and the second
	// true is dropped, which leaves one call for three settings.
	body->set_use_custom_integrator(false);
	body->set_use_custom_integrator(true);
	body->set_use_custom_integrator(true);
	EXPECT_EQ(ps->names(from), "body_set_omit_force_integration");
}

TEST_F(PhysicsBody2DTest, StateCallbackCopiesTheSimulationBackUnlessKinematic) {
	RigidBody2D *body = add_node<RigidBody2D>("body");
	FakeNodeBodyState st;
	st.xform = Matrix32(0, Vector2(4, 5));
	st.lv = Vector2(1, 2);
	st.av = 3;
	st.sleeping = true;
	frame(); // the place taken on entering is sent
	size_t from = mark();
	callback(body, st);
	// A second frame gives the node the chance to send its changed place, so the empty search
	// below means that it held it back.
	frame();
	EXPECT_EQ(body->get_global_pos(), Vector2(4, 5));
	EXPECT_EQ(body->get_linear_velocity(), Vector2(1, 2));
	EXPECT_EQ(body->get_angular_velocity(), 3);
	EXPECT_TRUE(body->is_sleeping());
	// The simulated place is not sent back as a new one.
	EXPECT_TRUE(ps->find("body_set_state", from).empty());

	// In kinematic mode the node owns its place: (40, 50) from the state is ignored and (4, 5)
	// stays. The velocity is still copied, so (6, 7) does arrive.
	body->set_mode(RigidBody2D::MODE_KINEMATIC);
	st.xform = Matrix32(0, Vector2(40, 50));
	st.lv = Vector2(6, 7);
	callback(body, st);
	EXPECT_EQ(body->get_global_pos(), Vector2(4, 5));
	EXPECT_EQ(body->get_linear_velocity(), Vector2(6, 7));
}

TEST_F(PhysicsBody2DTest, VelocitiesSetDuringTheCallbackGoThroughTheState) {
	RigidBody2D *body = add_node<RigidBody2D>("body");
	StaticBody2D *floor = add_node<StaticBody2D>("floor");
	body->set_contact_monitor(true);
	signals->watch(body, "body");
	// The handler runs inside the state callback. It picks out the one "body_enter" entry, because
	// "body_enter_shape" is logged through it as well.
	signals->on_signal = [&](const std::string &p_entry) {
		if (p_entry == "body_enter(floor)") {
			body->set_linear_velocity(Vector2(0, -50));
			body->set_angular_velocity(2);
			body->set_axis_velocity(Vector2(10, 0));
		}
	};
	FakeNodeBodyState st;
	st.lv = Vector2(5, 5);
	st.contacts = { { floor->get_instance_ID(), 0, 0 } };
	size_t from = mark();
	callback(body, st);
	// The handler refers to locals of this test, so it is taken off before they go out of scope.
	signals->on_signal = nullptr;
	// The setters act in turn: the linear velocity becomes (0, -50), then the axis velocity
	// replaces only the part along x, giving (10, -50). The body must end with the same value as
	// the state, and not with the (5, 5) the callback began with.
	EXPECT_EQ(st.lv, Vector2(10, -50));
	EXPECT_EQ(st.av, 2);
	EXPECT_EQ(body->get_linear_velocity(), Vector2(10, -50));
	EXPECT_EQ(ps->names(from), "");
}

TEST_F(PhysicsBody2DTest, AxisVelocityReplacesOneComponent) {
	RigidBody2D *body = add_node<RigidBody2D>("body");
	body->set_linear_velocity(Vector2(100, 50));
	// Marked after the linear velocity is set, so that only the axis call is counted.
	size_t from = mark();
	// The part of (100, 50) along the given direction, here the 50 in y, is taken out and -300 put
	// in its place; the 100 across it stays. The server is sent the axis velocity itself, not the
	// combined result.
	body->set_axis_velocity(Vector2(0, -300));
	EXPECT_EQ(body->get_linear_velocity(), Vector2(100, -300));
	EXPECT_EQ(ps->names(from), "body_set_axis_velocity");
}

TEST_F(PhysicsBody2DTest, ContactMonitorReportsFirstAndLastPairsOfABody) {
	RigidBody2D *body = add_node<RigidBody2D>("body");
	StaticBody2D *floor = add_node<StaticBody2D>("floor");
	body->set_contact_monitor(true);
	signals->watch(body, "body");
	const std::string fid = std::to_string(floor->get_instance_ID());

	FakeNodeBodyState st;
	// Three contacts but two shape pairs, (0,0) twice and (1,0) once. The two numbers after the ID
	// come back in the signal in the same order.
	st.contacts = { { floor->get_instance_ID(), 0, 0 }, { floor->get_instance_ID(), 0, 0 }, { floor->get_instance_ID(), 1, 0 } };
	callback(body, st);
	// Two contacts on one unrecorded pair announce it once.
	EXPECT_EQ(take(), "body_enter(floor) body_enter_shape(" + fid + ",floor,0,0) body_enter_shape(" + fid + ",floor,1,0)");
	// The same contacts again match the recorded pairs, so nothing is new and nothing has ended.
	callback(body, st);
	EXPECT_EQ(take(), "");
	Array touching = body->get_colliding_bodies();
	// The floor is listed once although two of its pairs are touching.
	ASSERT_EQ(touching.size(), 1);

	// Pair (0,0) is gone but (1,0) still holds the floor, so only the shape's exit is told. The
	// body's own exit waits for the last pair and then comes before that pair's.
	st.contacts = { { floor->get_instance_ID(), 1, 0 } };
	callback(body, st);
	EXPECT_EQ(take(), "body_exit_shape(" + fid + ",floor,0,0)");
	st.contacts.clear();
	callback(body, st);
	EXPECT_EQ(take(), "body_exit(floor) body_exit_shape(" + fid + ",floor,1,0)");
	EXPECT_EQ(body->get_colliding_bodies().size(), 0);
}

TEST_F(PhysicsBody2DTest, TouchingBodyLeavingTheTreeSaysSoAtOnce) {
	RigidBody2D *body = add_node<RigidBody2D>("body");
	StaticBody2D *floor = add_node<StaticBody2D>("floor");
	body->set_contact_monitor(true);
	signals->watch(body, "body");
	const std::string fid = std::to_string(floor->get_instance_ID());
	FakeNodeBodyState st;
	// Two different shape numbers, so that swapping them would show.
	st.contacts = { { floor->get_instance_ID(), 2, 1 } };
	callback(body, st);
	take();
	// No state callback runs here: leaving the tree alone brings the exit signals.
	root()->remove_child(floor);
	EXPECT_EQ(take(), "body_exit(floor) body_exit_shape(" + fid + ",floor,2,1)");
	// The pair is still on record while the floor is out of the tree, so its return announces it
	// again without a new contact report.
	root()->add_child(floor);
	EXPECT_EQ(take(), "body_enter(floor) body_enter_shape(" + fid + ",floor,2,1)");
	// Freed while touching: the records answer only existing objects.
	root()->remove_child(floor);
	memdelete(floor);
	take();
	EXPECT_EQ(body->get_colliding_bodies().size(), 0);
	st.contacts.clear();
	// The update now finds no contacts and drops the freed floor's record silently; its exit was
	// already told when it left the tree.
	callback(body, st);
	EXPECT_EQ(take(), "");
}

TEST_F(PhysicsBody2DTest, HandlerSwitchingTheMonitorOffWaitsForTheUpdate) {
	// The handler of the first "body_enter" switches the monitor off while
	// the update still has two bodies to report: the records it walks must
	// stay until it is done (under AddressSanitizer a use after free
	// otherwise).
	RigidBody2D *body = add_node<RigidBody2D>("body");
	StaticBody2D *a = add_node<StaticBody2D>("a");
	StaticBody2D *b = add_node<StaticBody2D>("b");
	body->set_contact_monitor(true);
	signals->watch(body, "body");
	signals->on_signal = [&](const std::string &p_entry) {
		if (p_entry == "body_enter(a)") {
			body->set_contact_monitor(false);
			// The getter answers false at once, even though the records are kept until the update
			// ends.
			EXPECT_FALSE(body->is_contact_monitor_enabled());
		}
	};
	FakeNodeBodyState st;
	st.contacts = { { a->get_instance_ID(), 0, 0 }, { b->get_instance_ID(), 0, 0 } };
	callback(body, st);
	signals->on_signal = nullptr;
	const std::string aid = std::to_string(a->get_instance_ID());
	const std::string bid = std::to_string(b->get_instance_ID());
	// Body b is still reported in full, although the monitor was switched off during a's first
	// signal.
	EXPECT_EQ(take(), "body_enter(a) body_enter_shape(" + aid + ",a,0,0) body_enter(b) body_enter_shape(" + bid + ",b,0,0)");
	EXPECT_FALSE(body->is_contact_monitor_enabled());
	// Once the update is over, the connection that told the body of a's leaving must be gone too;
	// taking b out of the tree below checks the same through the signals.
	EXPECT_FALSE(a->is_connected("exit_tree", body, "_body_exit_tree"));
	// Switched off, nothing more is reported.
	root()->remove_child(b);
	EXPECT_EQ(take(), "");
	// A node outside the tree is not freed along with its former parent, so b goes back.
	root()->add_child(b);
}

TEST_F(PhysicsBody2DTest, StateCallbackTakesOnlyABodyState) {
	RigidBody2D *body = add_node<RigidBody2D>("body");
	Node *other = add_node<Node>("other");
	// A plain node is an object too, so the call itself goes through and the refusal comes from
	// the type check inside the method.
	Variant arg = other;
	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	varlo_test::OutputCapture out;
	body->call("_direct_state_changed", args, 1, ce);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' !body_state ' is true." });
	EXPECT_EQ(body->get_global_pos(), Vector2());
}

/*************************************************************************/
/*  KinematicBody2D                                                      */
/*************************************************************************/

TEST_F(PhysicsBody2DTest, MoveTakesTheServersResult) {
	KinematicBody2D *body = add_node<KinematicBody2D>("body");
	StaticBody2D *floor = add_node<StaticBody2D>("floor");
	body->set_pos(Vector2(0, 0));
	ps->motion_answer = true;
	// Travel and remainder add up to the motion asked for: 9.5 + 20.5 = 30. The move places the
	// body by the first and returns the second.
	ps->motion_result.motion = Vector2(0, 9.5);
	ps->motion_result.remainder = Vector2(0, 20.5);
	ps->motion_result.collision_point = Vector2(0, 10);
	ps->motion_result.collision_normal = Vector2(0, -1);
	ps->motion_result.collider_id = floor->get_instance_ID();
	ps->motion_result.collider_shape = 2;
	EXPECT_EQ(body->move(Vector2(0, 30)), Vector2(0, 20.5));
	auto test = ps->find("body_test_motion").back();
	EXPECT_EQ(test->args[1], Variant(Vector2(0, 30)));
	EXPECT_EQ(test->args[2], Variant(0.08f));
	EXPECT_TRUE(body->is_colliding());
	EXPECT_EQ(body->get_global_pos(), Vector2(0, 9.5));
	EXPECT_EQ(body->get_travel(), Vector2(0, 9.5));
	EXPECT_EQ(body->get_collision_pos(), Vector2(0, 10));
	EXPECT_EQ(body->get_collision_normal(), Vector2(0, -1));
	EXPECT_EQ(body->get_collider_shape(), 2);
	EXPECT_EQ(body->call("get_collider"), Variant(floor));

	// Reverting takes the travel back, 9.5 - 9.5 = 0, and clears it, but the hit stays on record.
	body->revert_motion();
	EXPECT_EQ(body->get_global_pos(), Vector2(0, 0));
	EXPECT_EQ(body->get_travel(), Vector2());
	EXPECT_TRUE(body->is_colliding());

	root()->remove_child(floor);
	memdelete(floor);
	varlo_test::OutputCapture out;
	// The collider is looked up by its ID, so a freed one gives nil without an error, unlike
	// asking when there was no hit.
	EXPECT_EQ(body->call("get_collider").get_type(), Variant::NIL);
	EXPECT_TRUE(out.errors().empty());
}

TEST_F(PhysicsBody2DTest, WithoutAHitTheCollisionGettersRefuse) {
	KinematicBody2D *body = add_node<KinematicBody2D>("body");
	ps->motion_answer = false;
	ps->motion_result.motion = Vector2(3, 0);
	// With no hit there is no remainder to return, and the result is zero.
	EXPECT_EQ(body->move(Vector2(3, 0)), Vector2());
	varlo_test::OutputCapture out;
	EXPECT_EQ(body->get_collision_pos(), Vector2());
	EXPECT_EQ(body->get_collision_normal(), Vector2());
	EXPECT_EQ(body->call("get_collider").get_type(), Variant::NIL);
	EXPECT_EQ(body->get_collider_shape(), 0);
	// One error for each getter, in the order called. The values returned look like ordinary
	// answers, so callers must ask is_colliding() first.
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' !colliding ' is true. returned: Vector2()", "Condition ' !colliding ' is true. returned: Vector2()", "Condition ' !colliding ' is true. returned: 0", "Condition ' !colliding ' is true. returned: 0" }));
}

TEST_F(PhysicsBody2DTest, SecondMoveInOneFrameTestsFromWhereTheFirstEnded) {
	// A wall at x = 10. The server holds the body at 0 until its next step;
	// the second move, tested from there alone, would go to 13, inside the
	// wall.
	KinematicBody2D *body = add_node<KinematicBody2D>("body");
	ps->motion_uses_wall = true;
	ps->wall_x = 10;
	// From 0 to 8 the way is free, so no motion remains.
	EXPECT_EQ(body->move(Vector2(8, 0)), Vector2());
	EXPECT_EQ(body->get_global_pos(), Vector2(8, 0));
	// From 8, a motion of 5 would end at 13; the wall at 10 stops it after 2 and leaves 3. The
	// travel counts this move alone, not the 10 covered since the server's place.
	EXPECT_EQ(body->move(Vector2(5, 0)), Vector2(3, 0));
	EXPECT_EQ(body->get_global_pos(), Vector2(10, 0));
	EXPECT_EQ(body->get_travel(), Vector2(2, 0));
	EXPECT_TRUE(body->is_colliding());

	// Once the server has taken the new place, a move tests from it alone.
	frame();
	// The fake server does not step, so the test hands it the body's place, as a real step would.
	ps->set_body_place(body->get_rid(), body->get_global_transform());
	// Moved far off, so that the step from 10 to 11 is free.
	ps->wall_x = 100;
	size_t from = mark();
	body->move(Vector2(1, 0));
	// With node and server agreeing on the place, the motion tested is just the one asked for.
	EXPECT_EQ(ps->find("body_test_motion", from)[0]->args[1], Variant(Vector2(1, 0)));
	EXPECT_EQ(body->get_global_pos(), Vector2(11, 0));
}

TEST_F(PhysicsBody2DTest, NonFiniteMotionsAreRefused) {
	KinematicBody2D *body = add_node<KinematicBody2D>("body");
	// A place other than the origin, so that a reset to zero would not go unnoticed.
	body->set_pos(Vector2(1, 2));
	for (Vector2 m : { Vector2(NAN, 0), Vector2(0, INFINITY), Vector2(-INFINITY, NAN) }) {
		varlo_test::OutputCapture out;
		size_t from = mark();
		EXPECT_EQ(body->move(m), Vector2());
		EXPECT_EQ(body->move_to(m), Vector2());
		EXPECT_FALSE(body->test_move(m));
		// One error for each of the three calls. Nothing is sent either, so the check comes before
		// the server is asked to test the motion.
		EXPECT_EQ(out.errors().size(), 3u);
		EXPECT_EQ(ps->names(from), "");
	}
	EXPECT_EQ(body->get_global_pos(), Vector2(1, 2));
	EXPECT_EQ(body->get_travel(), Vector2());
}

TEST_F(PhysicsBody2DTest, TestMoveNeedsTheTree) {
	KinematicBody2D *body = memnew(KinematicBody2D);
	varlo_test::OutputCapture out;
	// False is also the answer for a free way, so only the error tells the refusal apart.
	EXPECT_FALSE(body->test_move(Vector2(1, 0)));
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true. returned: false" });
	// The body never entered the tree, so the test has to delete it itself.
	memdelete(body);
}
