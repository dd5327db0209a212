/*************************************************************************/
/*  test_physics_server_sw.cpp                                           */
/*************************************************************************/
// The software 3D server through its operations: stepping and the fixed
// frame, falling and resting, sleep, the counters, freeing, the query
// phase, joints and the refusal of bad input.

#include "physics_server_sw_fixture.h"
#include "support/test_env.h"

#include "core/math/math_funcs.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

const float Math_NAN = std::numeric_limits<float>::quiet_NaN();
const float Math_INF = std::numeric_limits<float>::infinity();

} // namespace

// A time scale of 0 makes the frame loop step by 0: every contact bias and
// kinematic velocity would divide by it. Such a step moves nothing.
TEST_F(PhysicsServerSWTest, AStepNotAbovezeroChangesNoBody) {
	RID ground = body(PS::BODY_MODE_STATIC, ground_plane(), Vector3());
	RID ball = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 0.99, 0)); // resting into the ground
	RID mover = body(PS::BODY_MODE_KINEMATIC, sphere(1), Vector3(10, 5, 0));
	ps->body_set_state(ball, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(1, 0, 0));
	ps->body_set_state(mover, PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(11, 5, 0)));
	frame(); // one real step first: pairs, counters
	(void)ground;

	const float steps[] = { 0.0f, -STEP, Math_NAN, -0.0f };
	for (float s : steps) {
		SCOPED_TRACE(s);
		Transform ball_xform = xform_of(ball);
		Vector3 ball_velocity = velocity_of(ball);
		Transform mover_xform = xform_of(mover);
		Vector3 mover_velocity = velocity_of(mover);
		int pairs = ps->get_process_info(PS::INFO_COLLISION_PAIRS);
		int active = ps->get_process_info(PS::INFO_ACTIVE_OBJECTS);

		ps->flush_queries();
		ps->step(s);

		EXPECT_EQ(xform_of(ball), ball_xform);
		EXPECT_EQ(velocity_of(ball), ball_velocity);
		EXPECT_EQ(xform_of(mover), mover_xform);
		EXPECT_EQ(velocity_of(mover), mover_velocity);
		EXPECT_EQ(ps->get_process_info(PS::INFO_COLLISION_PAIRS), pairs);
		EXPECT_EQ(ps->get_process_info(PS::INFO_ACTIVE_OBJECTS), active);
		// Still the query phase: nothing was stepped.
		EXPECT_NE(ps->space_get_direct_state(space), nullptr);
	}
}

TEST_F(PhysicsServerSWTest, FreeFallMatchesTheIntegrationFormula) {
	// Default area: gravity 9.80665 down, density 0.1; damping acts before
	// the new gravity of each step.
	RID ball = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(0, 100, 0));
	frame();
	float g = 9.80665f, h = STEP, d = 0.1f;
	float v1 = -(g * h);
	EXPECT_EQ(velocity_of(ball), Vector3(0, v1, 0));
	frame();
	float damp = 1.0f - h * d;
	float v2 = v1 * damp - g * h;
	EXPECT_EQ(velocity_of(ball), Vector3(0, v2, 0));
}

TEST_F(PhysicsServerSWTest, BoxDroppedOnTheGroundRestsAndSleeps) {
	body(PS::BODY_MODE_STATIC, ground_plane(), Vector3());
	RID crate = body(PS::BODY_MODE_RIGID, box(Vector3(1, 1, 1)), Vector3(0, 3, 0));
	ps->body_set_state(crate, PS::BODY_STATE_CAN_SLEEP, true);

	for (int i = 0; i < 240; i++)
		frame();

	// The bias pass leaves the allowed penetration (0.01) in the contact.
	Vector3 at = origin_of(crate);
	// The four corner contacts are solved one after the other, which leaves
	// a sideways drift and a turn of a few millionths.
	EXPECT_NEAR(at.x, 0.0f, 1e-5f);
	EXPECT_NEAR(at.z, 0.0f, 1e-5f);
	EXPECT_NEAR(at.y, 0.99f, 0.0001f);
	Vector3 up = xform_of(crate).basis.get_axis(1);
	EXPECT_NEAR(up.y, 1.0f, 1e-6f);
	EXPECT_EQ(ps->body_get_state(crate, PS::BODY_STATE_SLEEPING), Variant(true));
	EXPECT_EQ(ps->get_process_info(PS::INFO_ACTIVE_OBJECTS), 0);

	// Asleep, it stays exactly where it fell asleep.
	Vector3 slept_at = origin_of(crate);
	for (int i = 0; i < 30; i++)
		frame();
	EXPECT_EQ(origin_of(crate), slept_at);
}

TEST_F(PhysicsServerSWTest, ATowerOfTwentyBoxesStandsForTenSeconds) {
	// Each box rests on the one below through four face corners; unless the
	// corners found each step take over the impulses of the step before, the
	// solver starts from nothing and the tower sinks, leans and falls.
	body(PS::BODY_MODE_STATIC, box(Vector3(100, 1, 100)), Vector3(0, -1, 0));
	RID cube = box(Vector3(1, 1, 1));
	std::vector<RID> tower;
	for (int layer = 0; layer < 20; layer++) {
		tower.push_back(body(PS::BODY_MODE_RIGID, cube, Vector3(0, 1 + layer * 2, 0)));
		ps->body_set_param(tower.back(), PS::BODY_PARAM_MASS, 2);
	}

	for (int i = 0; i < 600; i++)
		frame();

	// Each of the 20 contacts below a box keeps about the allowed
	// penetration (0.01); each box stays upright on the one below it (a box
	// is 2 wide: the tower leans by a few hundredths a box at most).
	for (int layer = 0; layer < 20; layer++) {
		SCOPED_TRACE(layer);
		Vector3 at = origin_of(tower[layer]);
		Vector3 below = layer ? origin_of(tower[layer - 1]) : Vector3();
		EXPECT_LE(at.y, 1 + layer * 2);
		EXPECT_GE(at.y, 1 + layer * 2 - 0.01f * (layer + 1) - 0.01f);
		EXPECT_LT(std::abs(at.x - below.x), 0.1f);
		EXPECT_LT(std::abs(at.z - below.z), 0.1f);
		EXPECT_GT(xform_of(tower[layer]).basis.get_axis(1).y, 0.9999f);
	}
}

TEST_F(PhysicsServerSWTest, CountersOfTheLastStep) {
	body(PS::BODY_MODE_STATIC, ground_plane(), Vector3());
	body(PS::BODY_MODE_RIGID, sphere(1), Vector3(-5, 0.99, 0));
	body(PS::BODY_MODE_RIGID, sphere(1), Vector3(5, 0.99, 0));
	// The plane's box is unbounded: a ball high above still pairs with it.
	body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 50, 0));
	frame();
	EXPECT_EQ(ps->get_process_info(PS::INFO_ACTIVE_OBJECTS), 3);
	EXPECT_EQ(ps->get_process_info(PS::INFO_COLLISION_PAIRS), 3);
	// The static floor joins no island: one island per ball.
	EXPECT_EQ(ps->get_process_info(PS::INFO_ISLAND_COUNT), 3);

	// Paused: nothing moves and the counts stay.
	ps->set_active(false);
	ps->space_set_active(space, false);
	ps->space_set_active(space, true);
	frame();
	EXPECT_EQ(ps->get_process_info(PS::INFO_ACTIVE_OBJECTS), 3);
	ps->set_active(true);
}

TEST_F(PhysicsServerSWTest, DirectStateOnlyInTheQueryPhase) {
	EXPECT_NE(ps->space_get_direct_state(space), nullptr); // after init
	ps->step(STEP);
	{
		OutputCapture capture;
		EXPECT_EQ(ps->space_get_direct_state(space), nullptr);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Method/Function Failed, returning: __null" });
	}
	ps->flush_queries();
	EXPECT_NE(ps->space_get_direct_state(space), nullptr);
}

TEST_F(PhysicsServerSWTest, FreeingABodyFreesItsJointsAndFreeingASpaceKeepsItsBodies) {
	RID a = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 5, 0));
	RID b = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 8, 0));
	RID j = ps->joint_create_pin(a, Vector3(0, 1.5, 0), b, Vector3(0, -1.5, 0));
	ASSERT_TRUE(j.is_valid());
	EXPECT_EQ(ps->joint_get_type(j), PS::JOINT_PIN);

	ps->free(a);
	forget(a);
	{
		OutputCapture capture;
		ps->free(j);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Method/Function Failed." });
	}

	RID other = ps->space_create();
	ps->body_set_space(b, other);
	ps->free(other);
	EXPECT_EQ(ps->body_get_space(b), RID());
	EXPECT_EQ(ps->body_get_shape_count(b), 1);
}

// Spaces made after others were freed may take the freed ones' places in
// the heap, below spaces made before them; their bodies' callbacks still
// come in the order the spaces were made.
TEST_F(PhysicsServerSWTest, SpacesAreAskedForTheirCallbacksInTheOrderTheyWereMade) {
	std::vector<RID> spaces;
	for (int i = 0; i < 6; i++)
		spaces.push_back(ps->space_create());
	for (int i = 0; i < 6; i += 2)
		ps->free(spaces[i]);
	std::vector<RID> kept = { spaces[1], spaces[3], spaces[5] };
	for (int i = 0; i < 3; i++)
		kept.push_back(ps->space_create());

	Ps3dReceiver receiver;
	RID ball = sphere(0.5);
	for (int i = 0; i < (int)kept.size(); i++) {
		objects.push_back(kept[i]);
		ps->space_set_active(kept[i], true);
		RID b = ps->body_create(PS::BODY_MODE_RIGID, false);
		ps->body_add_shape(b, ball, Transform());
		ps->body_set_space(b, kept[i]);
		ps->body_set_force_integration_callback(b, &receiver, "_integrate", i);
		objects.insert(objects.begin(), b);
	}
	frame();
	frame(); // the first one only queues the bodies for their callbacks

	std::vector<int> order;
	for (const Ps3dReceiver::Call &c : receiver.calls)
		order.push_back(c.args[1]);
	EXPECT_EQ(order, (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
}

TEST_F(PhysicsServerSWTest, SpaceCreateMakesItsDefaultAreaAndStaticBody) {
	RID s = ps->space_create();
	objects.push_back(s);
	EXPECT_FALSE(ps->space_is_active(s));
	EXPECT_EQ(ps->area_get_param(s, PS::AREA_PARAM_PRIORITY), Variant(-1));
	EXPECT_EQ(ps->area_get_param(s, PS::AREA_PARAM_GRAVITY), Variant(9.80665f));
	EXPECT_EQ(ps->area_get_param(s, PS::AREA_PARAM_GRAVITY_VECTOR), Variant(Vector3(0, -1, 0)));
	ps->area_set_param(s, PS::AREA_PARAM_GRAVITY, 3.5f);
	EXPECT_EQ(ps->area_get_param(s, PS::AREA_PARAM_GRAVITY), Variant(3.5f));

	struct Row {
		PS::SpaceParameter param;
		float value;
	};
	const Row rows[] = {
		{ PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 0.01f },
		{ PS::SPACE_PARAM_CONTACT_MAX_SEPARATION, 0.05f },
		{ PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, 0.01f },
		{ PS::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD, 0.1f },
		{ PS::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_TRESHOLD, (float)(8.0 / 180.0 * Math_PI) },
		{ PS::SPACE_PARAM_BODY_TIME_TO_SLEEP, 0.5f },
		{ PS::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO, 10.0f },
		{ PS::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS, 0.01f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE((int)row.param);
		EXPECT_EQ(ps->space_get_param(s, row.param), row.value);
	}
}

TEST_F(PhysicsServerSWTest, PinJointHoldsAPendulumOnItsPivot) {
	// A ball hangs 2 below a pivot fixed to the world and is pushed sideways.
	RID ball = body(PS::BODY_MODE_RIGID, sphere(0.25), Vector3(0, 8, 0));
	RID j = ps->joint_create_pin(ball, Vector3(0, 2, 0), RID(), Vector3(0, 10, 0));
	ASSERT_TRUE(j.is_valid());
	EXPECT_EQ(ps->pin_joint_get_param(j, PS::PIN_JOINT_BIAS), 0.3f);
	EXPECT_EQ(ps->pin_joint_get_param(j, PS::PIN_JOINT_DAMPING), 1.0f);
	EXPECT_EQ(ps->pin_joint_get_param(j, PS::PIN_JOINT_IMPULSE_CLAMP), 0.0f);
	EXPECT_EQ(ps->pin_joint_get_local_B(j), Vector3(0, 10, 0));

	ps->body_apply_impulse(ball, Vector3(), Vector3(3, 0, 0));
	for (int i = 0; i < 240; i++) {
		frame();
		Vector3 pivot_in_world = xform_of(ball).xform(Vector3(0, 2, 0));
		// The bias removes 0.3 of the error per step: a swing at 3 m/s keeps
		// the ball some centimetres out, never more.
		ASSERT_LT(pivot_in_world.distance_to(Vector3(0, 10, 0)), 0.07f) << "step " << i;
	}
	// It swung: the ball is off the vertical below the pivot.
	EXPECT_GT(Math::abs(origin_of(ball).x), 0.1f);
}

// A priority of p costs p passes of the solver's sweeps in every step: one
// taken unchecked from a script would keep the step from ever ending.
TEST_F(PhysicsServerSWTest, JointSolverPriorityIsClampedWithAReport) {
	RID ball = body(PS::BODY_MODE_RIGID, sphere(0.25), Vector3(0, 8, 0));
	RID j = ps->joint_create_pin(ball, Vector3(0, 2, 0), RID(), Vector3(0, 10, 0));
	EXPECT_EQ(ps->joint_get_solver_priority(j), 1);

	struct Row {
		int priority;
		int stored;
		bool reported;
	};
	const Row rows[] = {
		{ 3, 3, false },
		{ 0, 0, false },
		{ PS::JOINT_SOLVER_PRIORITY_MAX, PS::JOINT_SOLVER_PRIORITY_MAX, false },
		{ PS::JOINT_SOLVER_PRIORITY_MAX + 1, PS::JOINT_SOLVER_PRIORITY_MAX, true },
		{ 2147483647, PS::JOINT_SOLVER_PRIORITY_MAX, true },
		{ -5, 0, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.priority);
		OutputCapture capture;
		ps->joint_set_solver_priority(j, row.priority);
		EXPECT_EQ(capture.errors().size(), row.reported ? 1u : 0u);
		EXPECT_EQ(ps->joint_get_solver_priority(j), row.stored);
	}
	ps->joint_set_solver_priority(j, 2147483647);
	frame(); // ends
}

TEST_F(PhysicsServerSWTest, BadInputIsRefusedAndChangesNothing) {
	RID a = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 5, 0));
	Transform before = xform_of(a);
	Transform nan_xform(Matrix3(), Vector3(Math_NAN, 0, 0));
	Transform inf_basis(Matrix3(Math_INF, 0, 0, 0, 1, 0, 0, 0, 1), Vector3());
	const Vector3 nan_v(0, Math_NAN, 0), inf_v(Math_INF, 0, 0);

	struct Row {
		const char *name;
		std::function<void()> call;
	};
	const Row rows[] = {
		{ "NaN transform", [&] { ps->body_set_state(a, PS::BODY_STATE_TRANSFORM, nan_xform); } },
		{ "infinite basis", [&] { ps->body_set_state(a, PS::BODY_STATE_TRANSFORM, inf_basis); } },
		{ "NaN velocity", [&] { ps->body_set_state(a, PS::BODY_STATE_LINEAR_VELOCITY, nan_v); } },
		{ "infinite angular velocity", [&] { ps->body_set_state(a, PS::BODY_STATE_ANGULAR_VELOCITY, inf_v); } },
		{ "NaN impulse", [&] { ps->body_apply_impulse(a, Vector3(), nan_v); } },
		{ "impulse at an infinite point", [&] { ps->body_apply_impulse(a, inf_v, Vector3(1, 0, 0)); } },
		{ "NaN axis velocity", [&] { ps->body_set_axis_velocity(a, nan_v); } },
		{ "infinite force", [&] { ps->body_set_applied_force(a, inf_v); } },
		{ "zero mass", [&] { ps->body_set_param(a, PS::BODY_PARAM_MASS, 0); } },
		{ "NaN mass", [&] { ps->body_set_param(a, PS::BODY_PARAM_MASS, Math_NAN); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		OutputCapture capture;
		row.call();
		EXPECT_EQ(capture.errors().size(), 1u);
		EXPECT_EQ(xform_of(a), before);
		EXPECT_EQ(velocity_of(a), Vector3());
		EXPECT_EQ(ps->body_get_state(a, PS::BODY_STATE_ANGULAR_VELOCITY), Variant(Vector3()));
		EXPECT_EQ(ps->body_get_param(a, PS::BODY_PARAM_MASS), 1.0f);
		EXPECT_EQ(ps->body_get_applied_force(a), Vector3());
	}
}

TEST_F(PhysicsServerSWTest, JointsRefuseASelfJointAFreedBodyAndNaNParameters) {
	RID a = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 5, 0));
	RID b = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 9, 0));
	{
		OutputCapture capture;
		EXPECT_EQ(ps->joint_create_pin(a, Vector3(), a, Vector3()), RID());
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' body_A==body_B ' is true. returned: RID()" });
	}
	ps->free(b);
	forget(b);
	{
		OutputCapture capture;
		EXPECT_EQ(ps->joint_create_pin(a, Vector3(), b, Vector3()), RID());
		EXPECT_EQ(capture.errors().size(), 2u); // the table's, then the joint's
	}
	RID j = ps->joint_create_pin(a, Vector3(), RID(), Vector3(0, 5, 0));
	{
		OutputCapture capture;
		ps->pin_joint_set_param(j, PS::PIN_JOINT_BIAS, Math_NAN);
		ps->pin_joint_set_local_A(j, Vector3(Math_INF, 0, 0));
		EXPECT_EQ(capture.errors().size(), 2u);
	}
	EXPECT_EQ(ps->pin_joint_get_param(j, PS::PIN_JOINT_BIAS), 0.3f);
	EXPECT_EQ(ps->pin_joint_get_local_A(j), Vector3());
}
