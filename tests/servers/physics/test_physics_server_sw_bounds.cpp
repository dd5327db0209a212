/*************************************************************************/
/*  test_physics_server_sw_bounds.cpp                                    */
/*************************************************************************/
// What no finite input may do to the software 3D server: leave a body with
// a velocity or a place that is not finite, or report on every step. Each
// row sets one value, then steps a ball that touches another and the
// ground, checking every body after every step.

#include "physics_server_sw_fixture.h"
#include "servers/physics_bounds_rows.h"
#include "support/test_env.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

typedef std::vector<std::string> Reports;

// The bounds: a velocity's axis, linear or angular, and a moving body's
// origin's axis (2^29).
const float PS3B_VELOCITY_MAX = 1e16f;
const float PS3B_ORIGIN_MAX = 536870912.0f;

const std::string PS3B_VELOCITY = "Body velocity beyond 1e16 on an axis; clamped.";
const std::string PS3B_ORIGIN = "Body moved beyond 536870912 from the origin on an axis; held there.";
const std::string PS3B_STEP = "Physics step outside 0.000001 to 1000 seconds; clamped.";

bool ps3b_within(const Vector3 &p_value, real_t p_bound) {
	for (int i = 0; i < 3; i++) {
		if (!(std::fabs(p_value[i]) <= p_bound))
			return false;
	}
	return true;
}

class PhysicsServerSWBoundsTest : public PhysicsServerSWTest {
protected:
	RID ground, a, b;

	/// The ground, ball a resting on it and ball b resting against a.
	void scene() {
		ground = body(PS::BODY_MODE_STATIC, ground_plane(), Vector3());
		a = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 0.99, 0));
		b = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(1.99, 0.99, 0));
	}

	/// A new server with the scene in it.
	void fresh() {
		TearDown();
		SetUp();
		objects.clear();
		shapes.clear();
		scene();
	}

	Vector3 spin_of(RID p_body) const { return ps->body_get_state(p_body, PS::BODY_STATE_ANGULAR_VELOCITY); }

	/// Steps p_frames frames of p_step; after each, every body must be
	/// finite and within the bounds. Returns the reports of them all.
	Reports run(int p_frames, float p_step = STEP) {
		OutputCapture capture;
		for (int f = 0; f < p_frames; f++) {
			frame(p_step);
			for (RID r : { a, b }) {
				SCOPED_TRACE(f);
				Transform t = xform_of(r);
				EXPECT_TRUE(ps3b_within(t.origin, PS3B_ORIGIN_MAX)) << t.origin.x << " " << t.origin.y << " " << t.origin.z;
				for (int i = 0; i < 3; i++)
					EXPECT_TRUE(ps3b_within(t.basis[i], 1.0001f));
				EXPECT_TRUE(ps3b_within(velocity_of(r), PS3B_VELOCITY_MAX));
				EXPECT_TRUE(ps3b_within(spin_of(r), PS3B_VELOCITY_MAX));
			}
		}
		return capture.errors();
	}
};

} // namespace

// The solver writes a body's velocities straight, and impulses between
// masses far apart or a bias over a deep overlap can make them huge: the
// body's move holds them, the spin by its rate and a linear one by the edge
// of the world it carries the body past, each reported once.
TEST_F(PhysicsServerSWBoundsTest, WhatTheSolverLeavesIsHeldWhenTheBodyMoves) {
	const float nan = NAN;
	struct Row {
		const char *name;
		Vector3 linear, angular, biased_linear, biased_angular;
		Reports reports;
	};
	// clang-format off
	const Row rows[] = {
		{ "spin 1e30", Vector3(), Vector3(0, 0, 1e30f), Vector3(), Vector3(), { PS3B_VELOCITY } },
		{ "biased spin -inf", Vector3(), Vector3(), Vector3(), Vector3(-INFINITY, 0, 0), { PS3B_VELOCITY } },
		{ "spin NaN", Vector3(), Vector3(0, nan, 0), Vector3(), Vector3(), { PS3B_VELOCITY } },
		{ "linear 1e30", Vector3(1e30f, 0, 0), Vector3(), Vector3(), Vector3(), { PS3B_ORIGIN } },
		{ "biased linear -FLT_MAX", Vector3(), Vector3(), Vector3(0, -FLT_MAX, 0), Vector3(), { PS3B_ORIGIN } },
		{ "biased linear NaN", Vector3(), Vector3(), Vector3(0, 0, nan), Vector3(), { PS3B_ORIGIN } },
		{ "within", Vector3(1e9f, 0, 0), Vector3(0, 1e15f, 0), Vector3(0, 0, -1e9f), Vector3(1e15f, 0, 0), {} },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		BodySW moved;
		moved.set_state(PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(1, 2, 3)));
		OutputCapture capture;
		for (int i = 0; i < 3; i++) {
			moved.set_linear_velocity(row.linear);
			moved.set_angular_velocity(row.angular);
			moved.set_biased_linear_velocity(row.biased_linear);
			moved.set_biased_angular_velocity(row.biased_angular);
			moved.integrate_velocities(STEP);
			const Transform &t = moved.get_transform();
			EXPECT_TRUE(ps3b_within(t.origin, PS3B_ORIGIN_MAX));
			for (int j = 0; j < 3; j++)
				EXPECT_TRUE(ps3b_within(t.basis[j], 1.0001f));
			EXPECT_TRUE(ps3b_within(moved.get_linear_velocity(), PS3B_VELOCITY_MAX));
			EXPECT_TRUE(ps3b_within(moved.get_angular_velocity(), PS3B_VELOCITY_MAX));
		}
		EXPECT_EQ(capture.errors(), row.reports); // once, not every step
	}
}

// A velocity beyond the bound is clamped at the call, with one report;
// the steps after it report what they hold back once, and the bodies stay
// finite.
TEST_F(PhysicsServerSWBoundsTest, VelocitiesAndImpulsesFromOutsideStayWithinTheBound) {
	const float inf = INFINITY;
	const float v_max = PS3B_VELOCITY_MAX;
	struct Row {
		const char *name;
		std::function<void(float)> set;
		float value;
		Vector3 linear, angular;
		Reports at_call, in_steps;
	};
	const auto linear = [&](float p_v) { ps->body_set_state(a, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(p_v, 0, 0)); };
	const auto angular = [&](float p_v) { ps->body_set_state(a, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, 0, p_v)); };
	const auto impulse = [&](float p_v) { ps->body_apply_impulse(a, Vector3(), Vector3(p_v, 0, 0)); };
	const auto axis = [&](float p_v) { ps->body_set_axis_velocity(a, Vector3(p_v, 0, 0)); };
	const auto force = [&](float p_v) { ps->body_set_applied_force(a, Vector3(p_v, 0, 0)); };
	const auto torque = [&](float p_v) { ps->body_set_applied_torque(a, Vector3(0, 0, p_v)); };
	const Reports none;
	const Reports held = { PS3B_ORIGIN, PS3B_ORIGIN };
	const Reports refused_velocity = { "Condition ' !body_sw_finite(velocity) ' is true." };
	// clang-format off
	const Row rows[] = {
		{ "linear 1e15", linear, 1e15f, Vector3(1e15f, 0, 0), Vector3(), none, held },
		{ "linear 1e20", linear, 1e20f, Vector3(v_max, 0, 0), Vector3(), { PS3B_VELOCITY }, held },
		{ "linear 1e30", linear, 1e30f, Vector3(v_max, 0, 0), Vector3(), { PS3B_VELOCITY }, held },
		{ "linear -FLT_MAX", linear, -FLT_MAX, Vector3(-v_max, 0, 0), Vector3(), { PS3B_VELOCITY }, { PS3B_ORIGIN } },
		{ "linear inf", linear, inf, Vector3(), Vector3(), refused_velocity, none },
		{ "angular 1e15", angular, 1e15f, Vector3(), Vector3(0, 0, 1e15f), none, none },
		{ "angular 1e20", angular, 1e20f, Vector3(), Vector3(0, 0, v_max), { PS3B_VELOCITY }, none },
		{ "angular 1e30", angular, 1e30f, Vector3(), Vector3(0, 0, v_max), { PS3B_VELOCITY }, none },
		{ "angular FLT_MAX", angular, FLT_MAX, Vector3(), Vector3(0, 0, v_max), { PS3B_VELOCITY }, none },
		{ "angular -inf", angular, -inf, Vector3(), Vector3(), refused_velocity, none },
		{ "impulse 1e15", impulse, 1e15f, Vector3(1e15f, 0, 0), Vector3(), none, held },
		{ "impulse 1e20", impulse, 1e20f, Vector3(v_max, 0, 0), Vector3(), { PS3B_VELOCITY }, held },
		{ "impulse FLT_MAX", impulse, FLT_MAX, Vector3(v_max, 0, 0), Vector3(), { PS3B_VELOCITY }, held },
		{ "impulse inf", impulse, inf, Vector3(), Vector3(), { "Condition ' !ps_sw_finite(p_pos) || !ps_sw_finite(p_impulse) ' is true." }, none },
		{ "axis velocity 1e30", axis, 1e30f, Vector3(v_max, 0, 0), Vector3(), { PS3B_VELOCITY }, held },
		{ "axis velocity FLT_MAX", axis, FLT_MAX, Vector3(v_max, 0, 0), Vector3(), { PS3B_VELOCITY }, held },
		// A force acts in the step: the step clamps what it made, once.
		{ "force 1e20", force, 1e20f, Vector3(), Vector3(), none, { PS3B_VELOCITY, PS3B_ORIGIN, PS3B_ORIGIN } },
		{ "force FLT_MAX", force, FLT_MAX, Vector3(), Vector3(), none, { PS3B_VELOCITY, PS3B_ORIGIN, PS3B_ORIGIN } },
		{ "torque 1e30", torque, 1e30f, Vector3(), Vector3(), none, { PS3B_VELOCITY } },
		{ "torque FLT_MAX", torque, FLT_MAX, Vector3(), Vector3(), none, { PS3B_VELOCITY } },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		fresh();
		{
			OutputCapture capture;
			row.set(row.value);
			EXPECT_EQ(capture.errors(), row.at_call);
		}
		EXPECT_EQ(velocity_of(a), row.linear);
		EXPECT_EQ(spin_of(a), row.angular);
		EXPECT_EQ(run(6), row.in_steps);
		EXPECT_EQ(run(6), none); // once, not every step
	}
}

// The frame loop steps by its slice times the time scale: a huge or a tiny
// scale asks for such a step on every frame. The server takes steps from
// 1e-6 to 1000 s: a longer one is shortened, and said so once; a shorter
// one waits for the next ones, silently (see TheStepsTakenAddUpToTheTimeAskedFor);
// an infinite step is refused.
TEST_F(PhysicsServerSWBoundsTest, ALongStepIsShortenedAndATinyOneWaits) {
	const float g = -9.80665f;
	struct Row {
		const char *name;
		float step;
		float fall; // the free ball's velocity after one step
		Reports reports;
	};
	const std::string refused = "Condition ' Math::is_inf(p_step) ' is true.";
	const Row rows[] = {
		{ "a sixtieth", STEP, g * STEP, {} },
		{ "time scale 1e30", STEP * 1e30f, g * 1000.0f, { PS3B_STEP } },
		{ "time scale FLT_MAX", FLT_MAX, g * 1000.0f, { PS3B_STEP } },
		{ "just above", 1000.0001f, g * 1000.0f, { PS3B_STEP } },
		{ "the longest", 1000.0f, g * 1000.0f, {} },
		{ "the shortest", 1e-6f, g * 1e-6f, {} },
		{ "time scale 1e-30", STEP * 1e-30f, 0, {} },
		{ "the smallest float", FLT_TRUE_MIN, 0, {} },
		{ "infinite", INFINITY, 0, { refused, refused, refused, refused } },
		{ "minus infinite", -INFINITY, 0, {} },
		{ "NaN", NAN, 0, {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		fresh();
		RID falling = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 100, 0));
		Reports reports;
		{
			OutputCapture capture;
			frame(row.step);
			reports = capture.errors();
		}
		EXPECT_EQ(velocity_of(falling), Vector3(0, row.fall, 0));
		Reports later = run(3, row.step);
		reports.insert(reports.end(), later.begin(), later.end());
		EXPECT_EQ(reports, row.reports);
		EXPECT_TRUE(ps3b_within(origin_of(falling), PS3B_ORIGIN_MAX));
	}
}

// An origin beyond the bound is refused like a NaN one; the body stays
// where it was. Within it, a kinematic body may cross the whole world in
// the shortest step, at a velocity still inside the bound.
TEST_F(PhysicsServerSWBoundsTest, AnOriginBeyondTheBoundIsRefused) {
	const float o_max = PS3B_ORIGIN_MAX;
	const std::string beyond = "Condition ' !body_sw_within(checked.origin, ORIGIN_MAX) ' is true.";
	const std::string not_finite = "Condition ' !body_sw_finite(checked) ' is true.";
	struct Row {
		const char *name;
		PS::BodyMode mode;
		Vector3 origin;
		Reports reports; // none: taken
	};
	// clang-format off
	const Row rows[] = {
		{ "rigid at the bound", PS::BODY_MODE_RIGID, Vector3(o_max, 5, -o_max), {} },
		{ "rigid 1e15", PS::BODY_MODE_RIGID, Vector3(1e15f, 5, 0), { beyond } },
		{ "rigid just past", PS::BODY_MODE_RIGID, Vector3(0, 5, -o_max * 1.0000001f), { beyond } },
		{ "kinematic 1e20", PS::BODY_MODE_KINEMATIC, Vector3(0, 1e20f, 0), { beyond } },
		{ "static 1e30", PS::BODY_MODE_STATIC, Vector3(-1e30f, 5, 0), { beyond } },
		{ "character FLT_MAX", PS::BODY_MODE_CHARACTER, Vector3(0, 5, FLT_MAX), { beyond } },
		{ "rigid inf", PS::BODY_MODE_RIGID, Vector3(INFINITY, 5, 0), { not_finite } },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		fresh();
		RID moved = body(row.mode, sphere(1), Vector3(3, 5, 0));
		Transform before = xform_of(moved);
		{
			OutputCapture capture;
			ps->body_set_state(moved, PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), row.origin));
			EXPECT_EQ(capture.errors(), row.reports);
		}
		if (row.reports.empty())
			EXPECT_EQ(origin_of(moved), row.origin);
		else
			EXPECT_EQ(xform_of(moved), before);
		EXPECT_EQ(run(3), Reports());
	}

	fresh();
	RID mover = body(PS::BODY_MODE_KINEMATIC, sphere(1), Vector3(-o_max, 0.99, 0));
	ps->body_set_state(mover, PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(o_max, 0.99, 0)));
	OutputCapture capture;
	frame(1e-6f);
	EXPECT_EQ(origin_of(mover), Vector3(o_max, 0.99, 0));
	EXPECT_EQ(velocity_of(mover), Vector3((o_max + o_max) / 1e-6f, 0, 0));
	EXPECT_TRUE(ps3b_within(velocity_of(mover), PS3B_VELOCITY_MAX));
	EXPECT_EQ(capture.errors(), Reports());
}

// A force-integration callback sets velocities and impulses through the
// direct state: the same bounds, reported at the call.
TEST_F(PhysicsServerSWBoundsTest, TheDirectStateHoldsWhatACallbackSets) {
	scene();
	Ps3dReceiver receiver;
	receiver.on_call = [&](const Ps3dReceiver::Call &p_call) {
		if (receiver.calls.size() > 1)
			return;
		PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>((Object *)p_call.args[0]);
		ASSERT_NE(state, nullptr);
		state->set_linear_velocity(Vector3(1e30f, 0, 0));
		EXPECT_EQ(state->get_linear_velocity(), Vector3(PS3B_VELOCITY_MAX, 0, 0));
		state->set_angular_velocity(Vector3(0, -FLT_MAX, 0));
		EXPECT_EQ(state->get_angular_velocity(), Vector3(0, -PS3B_VELOCITY_MAX, 0));
		state->apply_impulse(Vector3(0, 1, 0), Vector3(0, 0, 1e20f));
		EXPECT_EQ(state->get_angular_velocity(), Vector3(PS3B_VELOCITY_MAX, -PS3B_VELOCITY_MAX, 0));
		state->add_force(Vector3(NAN, 0, 0), Vector3());
		state->add_force(Vector3(1, 0, 0), Vector3(0, INFINITY, 0));
	};
	ps->body_set_force_integration_callback(a, &receiver, "_integrate", Variant());
	frame();
	// The first step's callback arrives at the next flush; that step then
	// carries both balls past the bound.
	const std::string force_refused = "Condition ' !body_sw_finite(p_force) || !body_sw_finite(p_pos) ' is true.";
	// The three clamps of ball a are reported once (the body's first).
	EXPECT_EQ(run(1), (Reports{ PS3B_VELOCITY, force_refused, force_refused, PS3B_ORIGIN, PS3B_ORIGIN }));
	EXPECT_EQ(run(6), Reports());
}

// A tiny time scale asks for steps shorter than the server takes (1e-6 s):
// they are not lengthened, which ran the world twice as fast at 1,000 steps
// a second and a time scale of 0.0005, but wait until they add up to one.
// Over the run the steps taken (as the callbacks see them) trail the time
// asked for by less than the shortest step and never run ahead of it; steps
// long enough are taken as asked, to the bit.
TEST_F(PhysicsServerSWBoundsTest, TheStepsTakenAddUpToTheTimeAskedFor) {
	for (const PhysicsBoundsStepRow &row : physics_bounds_step_rows(STEP)) {
		SCOPED_TRACE(row.name);
		fresh();
		RID falling = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 100, 0));
		double taken = 0;
		int taken_count = 0;
		Ps3dReceiver receiver;
		receiver.on_call = [&](const Ps3dReceiver::Call &p_call) {
			PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>((Object *)p_call.args[0]);
			ASSERT_NE(state, nullptr);
			taken += state->get_step();
			taken_count++;
		};
		ps->body_set_force_integration_callback(falling, &receiver, "_integrate", Variant());
		double asked = 0;
		int asked_count = 0;
		OutputCapture capture;
		for (const PhysicsBoundsStepRun &r : row.runs) {
			for (int i = 0; i < r.count; i++) {
				frame(r.step);
				asked += r.step;
				asked_count++;
			}
		}
		ps->flush_queries(); // the last step's callback
		EXPECT_EQ(capture.errors(), Reports());
		if (row.exact) {
			EXPECT_EQ(taken, asked);
			EXPECT_EQ(taken_count, asked_count);
		}
		EXPECT_LE(taken, asked + 1e-12) << "ahead by " << taken - asked;
		EXPECT_LT(asked - taken, 1e-6) << "behind by " << asked - taken;
		EXPECT_TRUE(ps3b_within(origin_of(falling), PS3B_ORIGIN_MAX));
	}
}

// A script that sets too fast a velocity does so on every step: the clamp
// at the call is reported once in each body's life, not at every call.
TEST_F(PhysicsServerSWBoundsTest, AVelocityClampedAtEveryCallIsReportedOncePerBody) {
	struct Row {
		const char *name;
		std::function<void(RID, float)> set;
	};
	const Row rows[] = {
		{ "linear", [&](RID p_body, float p_v) { ps->body_set_state(p_body, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(p_v, 0, 0)); } },
		{ "angular", [&](RID p_body, float p_v) { ps->body_set_state(p_body, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, p_v, 0)); } },
		{ "impulse", [&](RID p_body, float p_v) { ps->body_apply_impulse(p_body, Vector3(), Vector3(0, 0, p_v)); } },
		{ "axis velocity", [&](RID p_body, float p_v) { ps->body_set_axis_velocity(p_body, Vector3(0, p_v, 0)); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		fresh();
		Reports at_calls;
		for (int f = 0; f < 8; f++) {
			{
				OutputCapture capture;
				row.set(a, 1e20f);
				row.set(b, -FLT_MAX);
				const Reports reports = capture.errors();
				at_calls.insert(at_calls.end(), reports.begin(), reports.end());
			}
			run(1);
		}
		EXPECT_EQ(at_calls, (Reports{ PS3B_VELOCITY, PS3B_VELOCITY })); // a's, then b's
	}

	// The same through the direct state, from a callback on every step.
	fresh();
	Ps3dReceiver receiver;
	receiver.on_call = [&](const Ps3dReceiver::Call &p_call) {
		PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>((Object *)p_call.args[0]);
		ASSERT_NE(state, nullptr);
		state->set_linear_velocity(Vector3(0, 0, 1e30f));
		state->apply_impulse(Vector3(), Vector3(0, 0, 1e30f));
	};
	ps->body_set_force_integration_callback(a, &receiver, "_integrate", Variant());
	const Reports reports = run(8);
	EXPECT_EQ(receiver.calls.size(), 7u);
	EXPECT_EQ(std::count(reports.begin(), reports.end(), PS3B_VELOCITY), 1);
}

// The setters of what places a shape or an area, sizes a box or scales a
// body's contacts take no NaN or infinity, nor an origin past the bound a
// body's own origin has: each such value is refused with one report and
// leaves the server as it was, and no step reports anything after it. A
// value within the bounds is still taken.
TEST_F(PhysicsServerSWBoundsTest, SettersRefuseWhatIsNotFiniteOrPastTheBound) {
	const float nan = NAN, inf = INFINITY;
	const float past = -PS3B_ORIGIN_MAX * 1.0000001f;
	const std::string xform_finite = "Condition ' !ps_sw_finite(p_transform) ' is true.";
	const std::string xform_within = "Condition ' !ps_sw_within(p_transform.origin, BodySW::ORIGIN_MAX) ' is true.";
	const std::string param_finite = "Condition ' !body_sw_finite(p_value) ' is true.";
	struct Bad {
		float value;
		std::string report;
	};
	struct Row {
		const char *name;
		std::function<void(float)> set;
		std::function<String()> get; // the state the setter changes
		float good;
		std::vector<Bad> bad;
	};
	RID area_rid, box_rid, sphere_rid;
	const auto place = [](float p_v) { return Transform(Matrix3(), Vector3(1, p_v, 2)); };
	const auto param = [&](PS::BodyParameter p_param) {
		return std::make_pair([&, p_param](float p_v) { ps->body_set_param(a, p_param, p_v); },
				[&, p_param]() { return String(Variant(ps->body_get_param(a, p_param))); });
	};
	const auto bounce = param(PS::BODY_PARAM_BOUNCE);
	const auto friction = param(PS::BODY_PARAM_FRICTION);
	const auto mass = param(PS::BODY_PARAM_MASS);
	const std::vector<Bad> xform_bad = { { nan, xform_finite }, { inf, xform_finite }, { -inf, xform_finite }, { past, xform_within } };
	const std::vector<Bad> param_bad = { { nan, param_finite }, { inf, param_finite }, { -inf, param_finite } };
	const Row rows[] = {
		{ "body_add_shape", [&](float p_v) { ps->body_add_shape(a, sphere_rid, place(p_v)); },
				[&]() { return String(Variant(ps->body_get_shape_count(a))) + " " + String(Variant(ps->body_get_shape_transform(a, ps->body_get_shape_count(a) - 1))); },
				PS3B_ORIGIN_MAX, xform_bad },
		{ "body_add_shape, the basis", [&](float p_v) { ps->body_add_shape(a, sphere_rid, Transform(Matrix3(Vector3(1, 0, 0), p_v), Vector3())); },
				[&]() { return String(Variant(ps->body_get_shape_count(a))); },
				0.5f, { { nan, xform_finite }, { inf, xform_finite } } },
		{ "body_set_shape_transform", [&](float p_v) { ps->body_set_shape_transform(a, 0, place(p_v)); },
				[&]() { return String(Variant(ps->body_get_shape_transform(a, 0))); },
				-PS3B_ORIGIN_MAX, xform_bad },
		{ "area_set_transform", [&](float p_v) { ps->area_set_transform(area_rid, place(p_v)); },
				[&]() { return String(Variant(ps->area_get_transform(area_rid))); },
				1e8f, xform_bad },
		{ "box extents", [&](float p_v) { ps->shape_set_data(box_rid, Vector3(1, 2, p_v)); },
				[&]() { return String(ps->shape_get_data(box_rid)); },
				1e8f, { { nan, "Condition ' shape_has_nan(new_half_extents) ' is true." }, { inf, "Condition ' !shape_finite(new_half_extents) ' is true." }, { -inf, "Condition ' !shape_finite(new_half_extents) ' is true." } } },
		{ "custom solver bias", [&](float p_v) { ps->shape_set_custom_solver_bias(sphere_rid, p_v); },
				[&]() { return String(Variant(ps->shape_get_custom_solver_bias(sphere_rid))); },
				0.5f, { { nan, "Condition ' !ps_sw_finite(p_bias) ' is true." }, { inf, "Condition ' !ps_sw_finite(p_bias) ' is true." }, { -inf, "Condition ' !ps_sw_finite(p_bias) ' is true." } } },
		{ "bounce", bounce.first, bounce.second, 0.5f, param_bad },
		{ "friction", friction.first, friction.second, 1e8f, param_bad },
		// The mass keeps its reports.
		{ "mass", mass.first, mass.second, 1e8f, { { nan, "Condition ' Math::is_nan(p_value) || Math::is_inf(p_value) ' is true." }, { inf, "Condition ' Math::is_nan(p_value) || Math::is_inf(p_value) ' is true." }, { -inf, "Condition ' p_value<=0 ' is true." } } },
	};
	for (const Row &row : rows) {
		for (const Bad &bad : row.bad) {
			SCOPED_TRACE(std::string(row.name) + " " + std::to_string(bad.value));
			fresh();
			sphere_rid = sphere(1);
			box_rid = box(Vector3(1, 1, 1));
			body(PS::BODY_MODE_RIGID, box_rid, Vector3(0, 0.99, 4)); // resting on the ground
			area_rid = area(sphere(1), Vector3(0, 0.99, 0));
			ps->shape_set_custom_solver_bias(sphere_rid, 0.25);
			run(1);
			const String before = row.get();
			{
				OutputCapture capture;
				row.set(bad.value);
				EXPECT_EQ(capture.errors(), Reports{ bad.report });
			}
			EXPECT_EQ(row.get(), before);
			EXPECT_EQ(run(3), Reports());
		}
		SCOPED_TRACE(std::string(row.name) + " within");
		{
			OutputCapture capture;
			const String before = row.get();
			row.set(row.good);
			EXPECT_EQ(capture.errors(), Reports());
			EXPECT_NE(row.get(), before);
		}
	}
}
