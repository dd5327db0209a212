/*************************************************************************/
/*  test_physics_server_sw.cpp                                           */
/*************************************************************************/
// The software 3D server through its operations: stepping and the fixed
// frame, falling and resting, sleep, the counters, freeing, the query
// phase, joints and the refusal of bad input.

#include "physics_server_sw_fixture.h"
#include "support/test_env.h"

#include "core/math/math_funcs.h"

#include <algorithm>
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

// Makes each of p_spaces active (the test frees them) with one ball
// whose force integration callback names its space's index in p_spaces,
// runs two frames and gives the indices in the order the callbacks came.
class SpaceCallbackOrder : public PhysicsServerSWTest {
protected:
	std::vector<int> space_callback_order(const std::vector<RID> &p_spaces) {
		Ps3dReceiver receiver;
		RID ball = sphere(0.5);
		for (int i = 0; i < (int)p_spaces.size(); i++) {
			objects.push_back(p_spaces[i]);
			ps->space_set_active(p_spaces[i], true);
			RID b = ps->body_create(PS::BODY_MODE_RIGID, false);
			ps->body_add_shape(b, ball, Transform());
			ps->body_set_space(b, p_spaces[i]);
			ps->body_set_force_integration_callback(b, &receiver, "_integrate", i);
			objects.insert(objects.begin(), b);
		}
		frame();
		frame(); // the first one only queues the bodies for their callbacks

		std::vector<int> order;
		for (const Ps3dReceiver::Call &c : receiver.calls)
			order.push_back(c.args[1]);
		return order;
	}
};

// Spaces made after others were freed may take the freed ones' places in
// the heap, below spaces made before them; their bodies' callbacks still
// come in the order the spaces were made.
TEST_F(SpaceCallbackOrder, SpacesAreAskedForTheirCallbacksInTheOrderTheyWereMade) {
	std::vector<RID> spaces;
	for (int i = 0; i < 6; i++)
		spaces.push_back(ps->space_create());
	for (int i = 0; i < 6; i += 2)
		ps->free(spaces[i]);
	std::vector<RID> kept = { spaces[1], spaces[3], spaces[5] };
	for (int i = 0; i < 3; i++)
		kept.push_back(ps->space_create());

	EXPECT_EQ(space_callback_order(kept), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
}

// More active spaces than the query walk keeps on the stack: every one is
// still asked once, in the order they were made.
TEST_F(SpaceCallbackOrder, ManyActiveSpacesAreEachAskedOnceInOrder) {
	const int count = 11;
	std::vector<RID> spaces;
	for (int i = 0; i < count; i++)
		spaces.push_back(ps->space_create());
	const std::vector<int> order = space_callback_order(spaces);
	std::vector<int> expected;
	for (int i = 0; i < count; i++)
		expected.push_back(i);
	EXPECT_EQ(order, expected);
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
		// below 1: solved in the first pass only, stored as given
		{ -5, -5, false },
		{ -2147483647 - 1, -2147483647 - 1, false },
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
	ps->joint_set_solver_priority(j, -5);
	frame(); // and with a negative priority too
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
		// the step indexes the velocities with the locked axis
		{ "axis lock of a million", [&] { ps->body_set_axis_lock(a, PS::BodyAxisLock(1000000)); } },
		{ "axis lock past Z", [&] { ps->body_set_axis_lock(a, PS::BodyAxisLock(99)); } },
		{ "negative axis lock", [&] { ps->body_set_axis_lock(a, PS::BodyAxisLock(-40)); } },
		// the space's parameters feed every body of the space
		{ "NaN gravity", [&] { ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, Math_NAN); } },
		{ "infinite gravity vector", [&] { ps->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, inf_v); } },
		{ "NaN density", [&] { ps->area_set_param(space, PS::AREA_PARAM_DENSITY, Math_NAN); } },
		{ "NaN contact separation", [&] { ps->space_set_param(space, PS::SPACE_PARAM_CONTACT_MAX_SEPARATION, Math_NAN); } },
		{ "NaN penetration", [&] { ps->space_set_param(space, PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, Math_NAN); } },
		{ "infinite default bias", [&] { ps->space_set_param(space, PS::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS, Math_INF); } },
	};
	auto space_state = [&]() {
		std::vector<Variant> s;
		for (int p = PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS; p <= PS::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS; p++)
			s.push_back(ps->space_get_param(space, PS::SpaceParameter(p)));
		for (int p = PS::AREA_PARAM_GRAVITY; p <= PS::AREA_PARAM_PRIORITY; p++)
			s.push_back(ps->area_get_param(space, PS::AreaParameter(p)));
		return s;
	};
	const std::vector<Variant> space_before = space_state();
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
		EXPECT_EQ(ps->body_get_axis_lock(a), PS::BODY_AXIS_LOCK_DISABLED);
		EXPECT_TRUE(space_state() == space_before);
	}
	// The body still steps to finite places.
	frame();
	EXPECT_TRUE(std::isfinite(origin_of(a).y));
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

namespace {

// Four objects in a row on the x axis, each of its own kind and layer, for
// the queries of the space's direct state: A a static box (-1 .. 1, layer
// 1), B a rigid ball of radius 1 at x = 5 (layer 2, moving and turning), C a
// kinematic box (9 .. 11, layer 4) and D an area box (-6 .. -4, layer 1).
class SpaceQuerySWTest : public PhysicsServerSWTest {
protected:
	typedef PhysicsDirectSpaceState DSS;

	Object owner_a, owner_b, owner_c, owner_d;
	RID a, b, c, d;
	DSS *dss = nullptr;

	void SetUp() override {
		PhysicsServerSWTest::SetUp();
		a = body(PS::BODY_MODE_STATIC, box(Vector3(1, 1, 1)), Vector3(0, 0, 0));
		b = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(5, 0, 0));
		c = body(PS::BODY_MODE_KINEMATIC, box(Vector3(1, 1, 1)), Vector3(10, 0, 0));
		d = area(box(Vector3(1, 1, 1)), Vector3(-5, 0, 0));
		ps->body_attach_object_instance_ID(a, owner_a.get_instance_ID());
		ps->body_attach_object_instance_ID(b, owner_b.get_instance_ID());
		ps->body_attach_object_instance_ID(c, owner_c.get_instance_ID());
		ps->area_attach_object_instance_ID(d, owner_d.get_instance_ID());
		ps->body_set_layer_mask(b, 2);
		ps->body_set_layer_mask(c, 4);
		ps->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(0, 3, 0));
		ps->body_set_state(b, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, 0, 2));
		dss = ps->space_get_direct_state(space);
		ASSERT_NE(dss, nullptr);
	}

	/// The letter of the object of p_rid, "-" for none.
	std::string letter(const RID &p_rid) const {
		if (p_rid == a)
			return "A";
		if (p_rid == b)
			return "B";
		if (p_rid == c)
			return "C";
		if (p_rid == d)
			return "D";
		return p_rid.is_valid() ? "?" : "-";
	}
	/// The object attached to the object of that letter, null for none.
	const Object *owner(const std::string &p_letter) const {
		const Object *owners[] = { &owner_a, &owner_b, &owner_c, &owner_d };
		if (p_letter.size() != 1 || p_letter[0] < 'A' || p_letter[0] > 'D')
			return nullptr;
		return owners[p_letter[0] - 'A'];
	}
	Set<RID> rids(const std::string &p_letters) const {
		Set<RID> out;
		for (char l : p_letters)
			out.insert(l == 'A' ? a : l == 'B' ? b
							: l == 'C'         ? c
											   : d);
		return out;
	}
};

// The filters every query shares: which objects pass them, and the first
// of those met coming from x = 20 towards -x.
struct SpaceQueryFilterRow {
	const char *name;
	const char *exclude; // letters
	uint32_t layer_mask;
	uint32_t type_mask;
	const char *passing; // letters, in order along -x
};

// clang-format off
const SpaceQueryFilterRow space_query_filter_rows[] = {
	{ "defaults", "", 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_COLLISION, "CBA" },
	{ "C excluded", "C", 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_COLLISION, "BA" },
	{ "B and C excluded", "BC", 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_COLLISION, "A" },
	{ "layer 2", "", 2, PhysicsDirectSpaceState::TYPE_MASK_COLLISION, "B" },
	{ "layers 1 and 3", "", 1 | 4, PhysicsDirectSpaceState::TYPE_MASK_COLLISION, "CA" },
	{ "static bodies", "", 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_STATIC_BODY, "A" },
	{ "rigid and kinematic bodies", "", 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_RIGID_BODY | PhysicsDirectSpaceState::TYPE_MASK_KINEMATIC_BODY, "CB" },
	{ "areas", "", 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_AREA, "D" },
	{ "areas and static bodies", "", 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_AREA | PhysicsDirectSpaceState::TYPE_MASK_STATIC_BODY, "AD" },
	{ "areas but layer 2", "", 2, PhysicsDirectSpaceState::TYPE_MASK_AREA, "" },
	{ "character bodies", "", 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_CHARACTER_BODY, "" },
	{ "no layer", "", 0, PhysicsDirectSpaceState::TYPE_MASK_COLLISION | PhysicsDirectSpaceState::TYPE_MASK_AREA, "" },
	{ "all excluded", "ABCD", 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_COLLISION | PhysicsDirectSpaceState::TYPE_MASK_AREA, "" },
};
// clang-format on

} // namespace

TEST_F(SpaceQuerySWTest, ARayHitsTheNearestObjectThatPassesTheFilters) {
	// A new area is not ray pickable: a ray asking for areas passes through
	// D to A. Made pickable, it takes part like the bodies.
	EXPECT_FALSE(ps->area_is_ray_pickable(d));
	{
		DSS::RayResult hit;
		ASSERT_TRUE(dss->intersect_ray(Vector3(-20, 0, 0), Vector3(20, 0, 0), hit, Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_COLLISION | DSS::TYPE_MASK_AREA));
		EXPECT_EQ(letter(hit.rid), "A");
	}
	ps->area_set_ray_pickable(d, true);
	// Where a ray along -x enters each object.
	const Vector3 entry[] = { Vector3(1, 0, 0), Vector3(6, 0, 0), Vector3(11, 0, 0), Vector3(-4, 0, 0) };
	for (const SpaceQueryFilterRow &row : space_query_filter_rows) {
		SCOPED_TRACE(row.name);
		DSS::RayResult hit;
		const bool found = dss->intersect_ray(Vector3(20, 0, 0), Vector3(-20, 0, 0), hit, rids(row.exclude), row.layer_mask, row.type_mask);
		const std::string first = std::string(row.passing).substr(0, 1);
		ASSERT_EQ(found, !first.empty());
		if (!found) {
			EXPECT_EQ(hit.rid, RID()); // left as it was
			continue;
		}
		EXPECT_EQ(letter(hit.rid), first);
		EXPECT_EQ(hit.position, entry[first[0] - 'A']);
		EXPECT_EQ(hit.normal, Vector3(1, 0, 0));
		EXPECT_EQ(hit.shape, 0);
		EXPECT_EQ(hit.collider_id, owner(first)->get_instance_ID());
		EXPECT_EQ(hit.collider, owner(first));
	}

	// A ray passing above everything, and one that stops short of the
	// first object.
	DSS::RayResult hit;
	EXPECT_FALSE(dss->intersect_ray(Vector3(20, 2.5, 0), Vector3(-20, 2.5, 0), hit));
	EXPECT_FALSE(dss->intersect_ray(Vector3(20, 0, 0), Vector3(11.5, 0, 0), hit));
	// An object that is not ray pickable is passed through.
	ps->body_set_ray_pickable(c, false);
	ASSERT_TRUE(dss->intersect_ray(Vector3(20, 0, 0), Vector3(-20, 0, 0), hit));
	EXPECT_EQ(letter(hit.rid), "B");
	ps->body_set_ray_pickable(c, true);
	// From the other side the nearest is the area, when areas are asked for.
	ASSERT_TRUE(dss->intersect_ray(Vector3(-20, 0, 0), Vector3(20, 0, 0), hit, Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_COLLISION | DSS::TYPE_MASK_AREA));
	EXPECT_EQ(letter(hit.rid), "D");
	EXPECT_EQ(hit.position, Vector3(-6, 0, 0));
	EXPECT_EQ(hit.normal, Vector3(-1, 0, 0));
}

// A second server is refused as the singleton and must leave the queries of
// the first one their shape table, also once it is deleted.
TEST_F(SpaceQuerySWTest, ASecondServerLeavesTheFirstOnesQueriesAlone) {
	RID bar = box(Vector3(20, 0.5, 0.5));
	DSS::ShapeResult results[8];
	ASSERT_EQ(dss->intersect_shape(bar, Transform(), 0, results, 8), 3);
	{
		OutputCapture capture;
		PhysicsServerSW *second = memnew(PhysicsServerSW);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' singleton!=__null ' is true." });
		EXPECT_EQ(dss->intersect_shape(bar, Transform(), 0, results, 8), 3);
		memdelete(second);
	}
	EXPECT_EQ(PhysicsServer::get_singleton(), ps);
	EXPECT_EQ(dss->intersect_shape(bar, Transform(), 0, results, 8), 3);
}

TEST_F(SpaceQuerySWTest, AShapeIntersectionListsWhatPassesTheFiltersUpToTheMaximum) {
	// A bar along the whole row touches all four objects.
	RID bar = box(Vector3(20, 0.5, 0.5));
	for (const SpaceQueryFilterRow &row : space_query_filter_rows) {
		SCOPED_TRACE(row.name);
		DSS::ShapeResult results[8];
		const int n = dss->intersect_shape(bar, Transform(), 0, results, 8, rids(row.exclude), row.layer_mask, row.type_mask);
		std::string found;
		for (int i = 0; i < n; i++) {
			found += letter(results[i].rid);
			EXPECT_EQ(results[i].shape, 0);
			const Object *expected_owner = owner(letter(results[i].rid));
			ASSERT_NE(expected_owner, nullptr);
			EXPECT_EQ(results[i].collider_id, expected_owner->get_instance_ID());
			EXPECT_EQ(results[i].collider, expected_owner);
		}
		std::sort(found.begin(), found.end());
		std::string expected = row.passing;
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(found, expected);
	}

	// At most the maximum is written, each object once; none for a maximum
	// not above 0.
	const int maxima[] = { -1, 0, 1, 2, 3, 4 };
	for (int max : maxima) {
		SCOPED_TRACE(max);
		DSS::ShapeResult results[5];
		results[4].shape = 99; // the slot past every maximum stays untouched
		const int n = dss->intersect_shape(bar, Transform(), 0, results, max);
		EXPECT_EQ(n, std::min(std::max(max, 0), 3));
		std::string found;
		for (int i = 0; i < n; i++)
			found += letter(results[i].rid);
		std::sort(found.begin(), found.end());
		EXPECT_EQ(std::unique(found.begin(), found.end()), found.end());
		EXPECT_EQ(found.find_first_not_of("ABC"), std::string::npos);
		EXPECT_EQ(results[4].shape, 99);
	}

	// A small box in the gap between A and B touches nothing; moved onto B's
	// surface it touches B alone.
	RID probe = box(Vector3(0.5, 0.5, 0.5));
	DSS::ShapeResult one[4];
	EXPECT_EQ(dss->intersect_shape(probe, Transform(Matrix3(), Vector3(2.5, 0, 0)), 0, one, 4), 0);
	ASSERT_EQ(dss->intersect_shape(probe, Transform(Matrix3(), Vector3(3.75, 0, 0)), 0, one, 4), 1);
	EXPECT_EQ(letter(one[0].rid), "B");
}

TEST_F(SpaceQuerySWTest, CastMotionStopsAtTheFirstObjectThatPassesTheFilters) {
	// A ball of radius 0.5 from x = 20 moved by 30 along -x meets an object
	// when its centre is 0.5 before the object's face. The search halves the
	// motion 8 times: the free and the blocked fraction are the multiples of
	// 1/256 on either side of the meeting point.
	struct Meeting {
		float safe, unsafe;
		Vector3 point; // on the object
	};
	const Meeting meetings[] = {
		{ 157 / 256.0f, 158 / 256.0f, Vector3(1, 0, 0) }, // A at 18.5/30
		{ 115 / 256.0f, 116 / 256.0f, Vector3(6, 0, 0) }, // B at 13.5/30
		{ 72 / 256.0f, 73 / 256.0f, Vector3(11, 0, 0) }, // C at 8.5/30
		{ 200 / 256.0f, 201 / 256.0f, Vector3(-4, 0, 0) }, // D at 23.5/30
	};
	RID ball = sphere(0.5);
	const Transform start(Matrix3(), Vector3(20, 0, 0));
	for (const SpaceQueryFilterRow &row : space_query_filter_rows) {
		SCOPED_TRACE(row.name);
		float safe = -1, unsafe = -1;
		DSS::ShapeRestInfo info;
		ASSERT_TRUE(dss->cast_motion(ball, start, Vector3(-30, 0, 0), 0, safe, unsafe, rids(row.exclude), row.layer_mask, row.type_mask, &info));
		const std::string first = std::string(row.passing).substr(0, 1);
		if (first.empty()) {
			// Nothing in the way: the whole motion is free.
			EXPECT_EQ(safe, 1.0f);
			EXPECT_EQ(unsafe, 1.0f);
			EXPECT_EQ(info.rid, RID());
			continue;
		}
		const Meeting &m = meetings[first[0] - 'A'];
		EXPECT_EQ(safe, m.safe);
		EXPECT_EQ(unsafe, m.unsafe);
		EXPECT_EQ(letter(info.rid), first);
		EXPECT_EQ(info.collider_id, owner(first)->get_instance_ID());
		EXPECT_EQ(info.shape, 0);
		EXPECT_NEAR(info.point.distance_to(m.point), 0, 1e-3f);
		EXPECT_NEAR(info.normal.distance_to(Vector3(1, 0, 0)), 0, 1e-3f);
		// B moves at (0, 3, 0) and turns at 2 about z: at its point (6, 0, 0)
		// that adds (0, 2, 0); the others stand still.
		if (first == "B")
			EXPECT_NEAR(info.linear_velocity.distance_to(Vector3(0, 5, 0)), 0, 1e-2f);
		else
			EXPECT_EQ(info.linear_velocity, Vector3());
	}

	// Touching where it starts: no fraction is free. Excluding what it
	// touches lets it move again, up to B.
	float safe = -1, unsafe = -1;
	EXPECT_FALSE(dss->cast_motion(ball, Transform(Matrix3(), Vector3(10.5, 0, 0)), Vector3(-30, 0, 0), 0, safe, unsafe));
	ASSERT_TRUE(dss->cast_motion(ball, Transform(Matrix3(), Vector3(10.5, 0, 0)), Vector3(-30, 0, 0), 0, safe, unsafe, rids("C")));
	EXPECT_EQ(safe, 34 / 256.0f); // 4/30 of the motion
	EXPECT_EQ(unsafe, 35 / 256.0f);
}

TEST_F(SpaceQuerySWTest, CollideShapeGivesTheContactPairsUpToTheMaximum) {
	// A slab lying 0.25 deep in A's top face (y = 1): the four corners of
	// the face, each paired with the slab's point below it.
	RID slab = box(Vector3(1, 0.5, 1));
	const Transform on_a(Matrix3(), Vector3(0, 1.25, 0));
	std::vector<std::string> corners;
	for (float x : { -1.0f, 1.0f })
		for (float z : { -1.0f, 1.0f })
			corners.push_back(String(Variant(Vector3(x, 0.75, z))).utf8().get_data() + std::string(" ") + String(Variant(Vector3(x, 1, z))).utf8().get_data());

	const int maxima[] = { 8, 4, 2, 1 };
	for (int max : maxima) {
		SCOPED_TRACE(max);
		std::vector<Vector3> points(2 * max + 1, Vector3(7, 7, 7));
		int count = -1;
		ASSERT_TRUE(dss->collide_shape(slab, on_a, 0, points.data(), max, count));
		ASSERT_EQ(count, std::min(max, 4));
		std::vector<std::string> pairs;
		for (int i = 0; i < count; i++)
			pairs.push_back(String(Variant(points[2 * i])).utf8().get_data() + std::string(" ") + String(Variant(points[2 * i + 1])).utf8().get_data());
		std::sort(pairs.begin(), pairs.end());
		EXPECT_EQ(std::unique(pairs.begin(), pairs.end()), pairs.end());
		for (const std::string &p : pairs)
			EXPECT_NE(std::find(corners.begin(), corners.end(), p), corners.end()) << p;
		// Nothing past the pairs it reports is written.
		for (size_t i = 2 * count; i < points.size(); i++)
			EXPECT_EQ(points[i], Vector3(7, 7, 7));
	}

	// The filters: a bar through the whole row collides with what passes.
	RID bar = box(Vector3(20, 0.5, 0.5));
	for (const SpaceQueryFilterRow &row : space_query_filter_rows) {
		SCOPED_TRACE(row.name);
		Vector3 points[64];
		int count = -1;
		const bool collided = dss->collide_shape(bar, Transform(), 0, points, 32, count, rids(row.exclude), row.layer_mask, row.type_mask);
		EXPECT_EQ(collided, row.passing[0] != 0);
		EXPECT_EQ(count > 0, collided);
	}

	// No room asked for: nothing collides.
	int count = -1;
	Vector3 none[2];
	EXPECT_FALSE(dss->collide_shape(slab, on_a, 0, none, 0, count));
}

TEST_F(SpaceQuerySWTest, RestInfoNamesTheDeepestContactAndItsVelocity) {
	// A ball of radius 1 sunk 0.5 into the top of B: B's top point, the
	// normal out of B, and B's velocity there (3 up, and 2 about z at 1
	// above the centre: 2 towards -x).
	RID ball = sphere(1);
	DSS::ShapeRestInfo info;
	ASSERT_TRUE(dss->rest_info(ball, Transform(Matrix3(), Vector3(5, 1.5, 0)), 0, &info));
	EXPECT_EQ(letter(info.rid), "B");
	EXPECT_EQ(info.collider_id, owner_b.get_instance_ID());
	EXPECT_EQ(info.shape, 0);
	EXPECT_EQ(info.point, Vector3(5, 1, 0));
	EXPECT_EQ(info.normal, Vector3(0, 1, 0));
	EXPECT_EQ(info.linear_velocity, Vector3(-2, 3, 0));

	// A bar from x = 0.5 to 9.5 lies 0.5 deep in A and in C, and passes
	// through B's middle, 1.5 deep: B's contact is the deepest.
	RID bar = box(Vector3(4.5, 0.5, 0.5));
	ASSERT_TRUE(dss->rest_info(bar, Transform(Matrix3(), Vector3(5, 0, 0)), 0, &info));
	EXPECT_EQ(letter(info.rid), "B");

	// The filters, with a bar through the whole row.
	RID row_bar = box(Vector3(20, 0.5, 0.5));
	for (const SpaceQueryFilterRow &row : space_query_filter_rows) {
		SCOPED_TRACE(row.name);
		DSS::ShapeRestInfo got;
		const bool found = dss->rest_info(row_bar, Transform(), 0, &got, rids(row.exclude), row.layer_mask, row.type_mask);
		EXPECT_EQ(found, row.passing[0] != 0);
		if (found)
			EXPECT_NE(std::string(row.passing).find(letter(got.rid)), std::string::npos) << letter(got.rid);
		else
			EXPECT_EQ(got.rid, RID());
	}

	// Apart from everything: nothing to rest on.
	EXPECT_FALSE(dss->rest_info(ball, Transform(Matrix3(), Vector3(2.5, 5, 0)), 0, &info));
}
