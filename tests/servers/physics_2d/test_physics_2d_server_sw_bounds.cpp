/*************************************************************************/
/*  test_physics_2d_server_sw_bounds.cpp                                 */
/*************************************************************************/
// What no finite input may do to the software 2D server: leave a body with
// a velocity or a place that is not finite, or report on every step (a
// body out of the hash grid's reach is refused by it on every move). Each
// row sets one value, then steps a ball that touches another and the
// ground, checking every body after every step.

#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/globals.h"
#include "servers/physics_bounds_rows.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

typedef Physics2DServer PS;
typedef std::vector<std::string> Reports;

// The bounds: a velocity's axis (or the angular velocity), and a moving
// body's origin's axis (2^29).
const float PS2B_VELOCITY_MAX = 1e16f;
const float PS2B_ORIGIN_MAX = 536870912.0f;

const std::string PS2B_VELOCITY = "Body velocity beyond 1e16 on an axis; clamped.";
const std::string PS2B_ORIGIN = "Body moved beyond 536870912 from the origin on an axis; held there.";
const std::string PS2B_STEP = "Physics step outside 0.000001 to 1000 seconds; clamped.";

bool ps2b_within(const Vector2 &p_value, real_t p_bound) {
	return std::fabs(p_value.x) <= p_bound && std::fabs(p_value.y) <= p_bound;
}

Array ps2b_line(const Vector2 &p_normal, real_t p_d) {
	Array arr;
	arr.push_back(p_normal);
	arr.push_back(p_d);
	return arr;
}

/// The corners of a square of half extent 0.5, the first at (p_x, -0.5).
DVector<Vector2> ps2b_square(real_t p_x) {
	DVector<Vector2> points;
	for (const Vector2 &p : { Vector2(p_x, -0.5), Vector2(0.5, -0.5), Vector2(0.5, 0.5), Vector2(-0.5, 0.5) })
		points.push_back(p);
	return points;
}

/// The same square in the form of points and their edges' normals, its
/// first number p_x.
DVector<real_t> ps2b_square_numbers(real_t p_x) {
	DVector<real_t> numbers;
	for (real_t n : { p_x, -0.5f, 0.0f, -1.0f, 0.5f, -0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, -0.5f, 0.5f, -1.0f, 0.0f })
		numbers.push_back(n);
	return numbers;
}

/// Two segments, a floor and a wall, the first point at (p_x, 0).
DVector<Vector2> ps2b_segments(real_t p_x) {
	DVector<Vector2> points;
	for (const Vector2 &p : { Vector2(p_x, 0), Vector2(1, 0), Vector2(1, 0), Vector2(1, -2) })
		points.push_back(p);
	return points;
}

class Physics2DServerSWBoundsTest : public ::testing::Test {
protected:
	static constexpr float STEP = 1.0f / 60.0f;

	Globals *globals = nullptr;
	Physics2DServerSW *ps = nullptr;
	std::vector<RID> owned; // freed last made first
	RID space, ground, a, b;

	void SetUp() override {
		globals = memnew(Globals);
		ps = memnew(Physics2DServerSW);
		ps->init();
		space = keep(ps->space_create());
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 98.0);
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
		ps->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, 0.0);
		ps->area_set_param(space, PS::AREA_PARAM_ANGULAR_DAMP, 0.0);
		ps->space_set_active(space, true);
		// The ground's top at y = 0, ball a resting on it and ball b
		// resting against a.
		ground = body(PS::BODY_MODE_STATIC, shape(PS::SHAPE_RECTANGLE, Vector2(100, 10)), Vector2(0, 10));
		a = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_CIRCLE, 1.0), Vector2(0, -0.99));
		b = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_CIRCLE, 1.0), Vector2(1.99, -0.99));
	}

	void TearDown() override {
		for (size_t i = owned.size(); i > 0; i--)
			ps->free(owned[i - 1]);
		owned.clear();
		ps->finish();
		memdelete(ps);
		BroadPhase2DSW::create_func = nullptr;
		memdelete(globals);
	}

	/// A new server with the scene in it.
	void fresh() {
		TearDown();
		SetUp();
	}

	RID keep(RID p_rid) {
		owned.push_back(p_rid);
		return p_rid;
	}
	RID shape(PS::ShapeType p_type, const Variant &p_data) {
		RID s = keep(ps->shape_create(p_type));
		ps->shape_set_data(s, p_data);
		return s;
	}
	RID body(PS::BodyMode p_mode, RID p_shape, const Vector2 &p_pos) {
		RID r = keep(ps->body_create(p_mode, false));
		ps->body_add_shape(r, p_shape, Matrix32());
		ps->body_set_state(r, PS::BODY_STATE_TRANSFORM, Matrix32(0, p_pos));
		ps->body_set_space(r, space);
		return r;
	}

	void frame(float p_step = STEP) {
		ps->sync();
		ps->flush_queries();
		ps->step(p_step);
	}
	Matrix32 xform_of(RID p_body) const { return ps->body_get_state(p_body, PS::BODY_STATE_TRANSFORM); }
	Vector2 origin_of(RID p_body) const { return xform_of(p_body).get_origin(); }
	Vector2 velocity_of(RID p_body) const { return ps->body_get_state(p_body, PS::BODY_STATE_LINEAR_VELOCITY); }
	real_t spin_of(RID p_body) const { return ps->body_get_state(p_body, PS::BODY_STATE_ANGULAR_VELOCITY); }

	// What the setters' table changes (world()).
	RID line_rid, ray_rid, segment_rid, circle_rid, rectangle_rid, capsule_rid, convex_rid, concave_rid;
	RID area_rid, pinned, grooved, sprung, pin, groove, spring;
	RID made; // the joint a row makes, if any

	/// A new server with the ball a of the scene rolling along the ground,
	/// spinning, a body of every kind of shape resting on the ground (the
	/// line, the segment and the concave polygon static, the line below
	/// everything), an area about ball a, and a ball held by each kind of
	/// joint, stepped once.
	void world() {
		fresh();
		ps->body_set_state(a, PS::BODY_STATE_LINEAR_VELOCITY, Vector2(-5, 0));
		ps->body_set_state(a, PS::BODY_STATE_ANGULAR_VELOCITY, -5.0);
		line_rid = shape(PS::SHAPE_LINE, ps2b_line(Vector2(0, -1), 0));
		body(PS::BODY_MODE_STATIC, line_rid, Vector2(0, 100));
		ray_rid = shape(PS::SHAPE_RAY, 1.0);
		body(PS::BODY_MODE_RIGID, ray_rid, Vector2(8, -0.99));
		segment_rid = shape(PS::SHAPE_SEGMENT, Rect2(-1, 0, 1, 0));
		body(PS::BODY_MODE_STATIC, segment_rid, Vector2(12, -3));
		circle_rid = shape(PS::SHAPE_CIRCLE, 1.0);
		ps->shape_set_custom_solver_bias(circle_rid, 0.25);
		body(PS::BODY_MODE_RIGID, circle_rid, Vector2(16, -0.99));
		rectangle_rid = shape(PS::SHAPE_RECTANGLE, Vector2(1, 1));
		body(PS::BODY_MODE_RIGID, rectangle_rid, Vector2(20, -0.99));
		capsule_rid = shape(PS::SHAPE_CAPSULE, Vector2(0.5, 1));
		body(PS::BODY_MODE_RIGID, capsule_rid, Vector2(24, -0.99));
		convex_rid = shape(PS::SHAPE_CONVEX_POLYGON, ps2b_square(-0.5));
		body(PS::BODY_MODE_RIGID, convex_rid, Vector2(28, -0.49));
		concave_rid = shape(PS::SHAPE_CONCAVE_POLYGON, ps2b_segments(-1));
		body(PS::BODY_MODE_STATIC, concave_rid, Vector2(32, -3));
		area_rid = keep(ps->area_create());
		ps->area_add_shape(area_rid, shape(PS::SHAPE_CIRCLE, 1.0), Matrix32());
		ps->area_set_transform(area_rid, Matrix32(0, Vector2(0, -0.99)));
		ps->area_set_space(area_rid, space);
		// Each held by a joint to a static body, or to the world.
		RID holder = body(PS::BODY_MODE_STATIC, shape(PS::SHAPE_CIRCLE, 0.5), Vector2(-20, -30));
		pinned = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_CIRCLE, 0.5), Vector2(-10, -20));
		grooved = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_CIRCLE, 0.5), Vector2(-14, -20));
		sprung = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_CIRCLE, 0.5), Vector2(-18, -20));
		pin = keep(ps->pin_joint_create(Vector2(-10, -20), pinned, RID()));
		groove = keep(ps->groove_joint_create(Vector2(0, 0), Vector2(0, 20), Vector2(-14, -20), holder, grooved));
		spring = keep(ps->damped_spring_joint_create(Vector2(-20, -30), Vector2(-18, -20), holder, sprung));
		made = RID();
		EXPECT_EQ(run(1), Reports());
	}

	/// Steps p_frames frames of p_step; after each, every body must be
	/// finite and within the bounds. Returns the reports of them all.
	Reports run(int p_frames, float p_step = STEP) {
		OutputCapture capture;
		for (int f = 0; f < p_frames; f++) {
			frame(p_step);
			for (RID r : { a, b }) {
				SCOPED_TRACE(f);
				Matrix32 t = xform_of(r);
				EXPECT_TRUE(ps2b_within(t.get_origin(), PS2B_ORIGIN_MAX)) << t.get_origin().x << " " << t.get_origin().y;
				EXPECT_TRUE(ps2b_within(t.elements[0], 1.0001f) && ps2b_within(t.elements[1], 1.0001f));
				EXPECT_TRUE(ps2b_within(velocity_of(r), PS2B_VELOCITY_MAX));
				EXPECT_LE(std::fabs(spin_of(r)), PS2B_VELOCITY_MAX);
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
TEST_F(Physics2DServerSWBoundsTest, WhatTheSolverLeavesIsHeldWhenTheBodyMoves) {
	const float nan = NAN;
	struct Row {
		const char *name;
		Vector2 linear;
		float angular;
		Vector2 biased_linear;
		float biased_angular;
		Reports reports;
	};
	// clang-format off
	const Row rows[] = {
		{ "spin 1e30", Vector2(), 1e30f, Vector2(), 0, { PS2B_VELOCITY } },
		{ "biased spin -inf", Vector2(), 0, Vector2(), -INFINITY, { PS2B_VELOCITY } },
		{ "spin NaN", Vector2(), nan, Vector2(), 0, { PS2B_VELOCITY } },
		{ "linear 1e30", Vector2(1e30f, 0), 0, Vector2(), 0, { PS2B_ORIGIN } },
		{ "biased linear -FLT_MAX", Vector2(), 0, Vector2(0, -FLT_MAX), 0, { PS2B_ORIGIN } },
		{ "biased linear NaN", Vector2(), 0, Vector2(nan, 0), 0, { PS2B_ORIGIN } },
		{ "within", Vector2(1e9f, 0), 1e15f, Vector2(0, -1e9f), 1e15f, {} },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Body2DSW moved;
		moved.set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(1, 2)));
		OutputCapture capture;
		for (int i = 0; i < 3; i++) {
			moved.set_linear_velocity(row.linear);
			moved.set_angular_velocity(row.angular);
			moved.set_biased_linear_velocity(row.biased_linear);
			moved.set_biased_angular_velocity(row.biased_angular);
			moved.integrate_velocities(STEP);
			const Matrix32 &t = moved.get_transform();
			EXPECT_TRUE(ps2b_within(t.get_origin(), PS2B_ORIGIN_MAX));
			EXPECT_TRUE(ps2b_within(t.elements[0], 1.0001f) && ps2b_within(t.elements[1], 1.0001f));
			EXPECT_TRUE(ps2b_within(moved.get_linear_velocity(), PS2B_VELOCITY_MAX));
			EXPECT_LE(std::fabs(moved.get_angular_velocity()), PS2B_VELOCITY_MAX);
		}
		EXPECT_EQ(capture.errors(), row.reports); // once, not every step
	}
}

// A velocity beyond the bound is clamped at the call, with one report;
// the steps after it report what they hold back once, and the bodies stay
// finite and in the grid.
TEST_F(Physics2DServerSWBoundsTest, VelocitiesAndImpulsesFromOutsideStayWithinTheBound) {
	const float inf = INFINITY;
	const float v_max = PS2B_VELOCITY_MAX;
	struct Row {
		const char *name;
		std::function<void(float)> set;
		float value;
		Vector2 linear;
		float angular;
		Reports at_call, in_steps;
	};
	const auto linear = [&](float p_v) { ps->body_set_state(a, PS::BODY_STATE_LINEAR_VELOCITY, Vector2(p_v, 0)); };
	const auto angular = [&](float p_v) { ps->body_set_state(a, PS::BODY_STATE_ANGULAR_VELOCITY, p_v); };
	const auto impulse = [&](float p_v) { ps->body_apply_impulse(a, Vector2(), Vector2(p_v, 0)); };
	const auto axis = [&](float p_v) { ps->body_set_axis_velocity(a, Vector2(p_v, 0)); };
	const auto force = [&](float p_v) { ps->body_set_applied_force(a, Vector2(p_v, 0)); };
	const auto torque = [&](float p_v) { ps->body_set_applied_torque(a, p_v); };
	const Reports none;
	const Reports held = { PS2B_ORIGIN, PS2B_ORIGIN };
	const Reports refused_velocity = { "Condition ' !body2d_finite(velocity) ' is true." };
	// clang-format off
	const Row rows[] = {
		{ "linear 1e15", linear, 1e15f, Vector2(1e15f, 0), 0, none, held },
		{ "linear 1e20", linear, 1e20f, Vector2(v_max, 0), 0, { PS2B_VELOCITY }, held },
		{ "linear 1e30", linear, 1e30f, Vector2(v_max, 0), 0, { PS2B_VELOCITY }, held },
		{ "linear -FLT_MAX", linear, -FLT_MAX, Vector2(-v_max, 0), 0, { PS2B_VELOCITY }, { PS2B_ORIGIN } },
		{ "linear inf", linear, inf, Vector2(), 0, refused_velocity, none },
		{ "angular 1e15", angular, 1e15f, Vector2(), 1e15f, none, none },
		{ "angular 1e20", angular, 1e20f, Vector2(), v_max, { PS2B_VELOCITY }, none },
		{ "angular 1e30", angular, 1e30f, Vector2(), v_max, { PS2B_VELOCITY }, none },
		{ "angular -FLT_MAX", angular, -FLT_MAX, Vector2(), -v_max, { PS2B_VELOCITY }, none },
		{ "angular inf", angular, inf, Vector2(), 0, refused_velocity, none },
		{ "impulse 1e15", impulse, 1e15f, Vector2(1e15f, 0), 0, none, held },
		{ "impulse 1e20", impulse, 1e20f, Vector2(v_max, 0), 0, { PS2B_VELOCITY }, held },
		{ "impulse FLT_MAX", impulse, FLT_MAX, Vector2(v_max, 0), 0, { PS2B_VELOCITY }, held },
		{ "impulse inf", impulse, inf, Vector2(), 0, { "Condition ' !ps2d_finite(p_pos) || !ps2d_finite(p_impulse) ' is true." }, none },
		{ "axis velocity 1e30", axis, 1e30f, Vector2(v_max, 0), 0, { PS2B_VELOCITY }, held },
		{ "axis velocity FLT_MAX", axis, FLT_MAX, Vector2(v_max, 0), 0, { PS2B_VELOCITY }, held },
		// A force acts in every step: the step clamps what it made, once.
		{ "force 1e20", force, 1e20f, Vector2(), 0, none, { PS2B_VELOCITY, PS2B_ORIGIN, PS2B_ORIGIN } },
		{ "force FLT_MAX", force, FLT_MAX, Vector2(), 0, none, { PS2B_VELOCITY, PS2B_ORIGIN, PS2B_ORIGIN } },
		{ "torque 1e30", torque, 1e30f, Vector2(), 0, none, { PS2B_VELOCITY } },
		{ "torque FLT_MAX", torque, FLT_MAX, Vector2(), 0, none, { PS2B_VELOCITY } },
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
// what is not above 0 is refused as before.
TEST_F(Physics2DServerSWBoundsTest, ALongStepIsShortenedAndATinyOneWaits) {
	const float g = 98.0f;
	struct Row {
		const char *name;
		float step;
		float fall; // the free ball's velocity after one step
		Reports reports;
	};
	const std::string refused = "Condition ' !(p_step > 0) || !ps2d_finite(p_step) ' is true.";
	const Row rows[] = {
		{ "a sixtieth", STEP, g * STEP, {} },
		// Four steps of 1000 s drop the free ball out of the world.
		{ "time scale 1e30", STEP * 1e30f, g * 1000.0f, { PS2B_STEP, PS2B_ORIGIN } },
		{ "time scale FLT_MAX", FLT_MAX, g * 1000.0f, { PS2B_STEP, PS2B_ORIGIN } },
		{ "the longest", 1000.0f, g * 1000.0f, { PS2B_ORIGIN } },
		{ "the shortest", 1e-6f, g * 1e-6f, {} },
		{ "time scale 1e-30", STEP * 1e-30f, 0, {} },
		{ "the smallest float", FLT_TRUE_MIN, 0, {} },
		{ "infinite", INFINITY, 0, { refused, refused, refused, refused } },
		{ "minus infinite", -INFINITY, 0, { refused, refused, refused, refused } },
		{ "NaN", NAN, 0, { refused, refused, refused, refused } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		fresh();
		RID falling = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_CIRCLE, 1.0), Vector2(0, -100));
		Reports reports;
		{
			OutputCapture capture;
			frame(row.step);
			reports = capture.errors();
		}
		EXPECT_EQ(velocity_of(falling), Vector2(0, row.fall));
		Reports later = run(3, row.step);
		reports.insert(reports.end(), later.begin(), later.end());
		EXPECT_EQ(reports, row.reports);
		EXPECT_TRUE(ps2b_within(origin_of(falling), PS2B_ORIGIN_MAX));
	}
}

// An origin beyond the bound is refused like a NaN one; the body stays
// where it was. Within it, a kinematic body may cross the whole world in
// the shortest step, at a velocity still inside the bound.
TEST_F(Physics2DServerSWBoundsTest, AnOriginBeyondTheBoundIsRefused) {
	const float o_max = PS2B_ORIGIN_MAX;
	const std::string beyond = "Condition ' !body2d_within(checked.elements[2], ORIGIN_MAX) ' is true.";
	const std::string not_finite = "Condition ' !body2d_finite(checked.elements[0]) || !body2d_finite(checked.elements[1]) || !body2d_finite(checked.elements[2]) ' is true.";
	struct Row {
		const char *name;
		PS::BodyMode mode;
		Vector2 origin;
		Reports reports; // none: taken
	};
	// clang-format off
	const Row rows[] = {
		{ "rigid at the bound", PS::BODY_MODE_RIGID, Vector2(o_max, -o_max), {} },
		{ "rigid 1e15", PS::BODY_MODE_RIGID, Vector2(1e15f, -50), { beyond } },
		{ "rigid just past", PS::BODY_MODE_RIGID, Vector2(0, -o_max * 1.0000001f), { beyond } },
		{ "kinematic 1e20", PS::BODY_MODE_KINEMATIC, Vector2(0, 1e20f), { beyond } },
		{ "static 1e30", PS::BODY_MODE_STATIC, Vector2(-1e30f, -50), { beyond } },
		{ "character FLT_MAX", PS::BODY_MODE_CHARACTER, Vector2(FLT_MAX, -50), { beyond } },
		{ "rigid inf", PS::BODY_MODE_RIGID, Vector2(INFINITY, -50), { not_finite } },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		fresh();
		RID moved = body(row.mode, shape(PS::SHAPE_CIRCLE, 1.0), Vector2(30, -50));
		Matrix32 before = xform_of(moved);
		{
			OutputCapture capture;
			ps->body_set_state(moved, PS::BODY_STATE_TRANSFORM, Matrix32(0, row.origin));
			EXPECT_EQ(capture.errors(), row.reports);
		}
		if (row.reports.empty())
			EXPECT_EQ(origin_of(moved), row.origin);
		else
			EXPECT_TRUE(xform_of(moved) == before);
		EXPECT_EQ(run(3), Reports());
	}

	fresh();
	RID mover = body(PS::BODY_MODE_KINEMATIC, shape(PS::SHAPE_CIRCLE, 1.0), Vector2(-o_max, -50));
	ps->body_set_state(mover, PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(o_max, -50)));
	{
		// The rectangle it sweeps spans millions of cells: the grid refuses
		// it, for this one move.
		OutputCapture capture;
		frame(1e-6f);
		EXPECT_EQ(capture.errors(), Reports{ "Condition ' !_cell_range(p_aabb, from, to) ' is true." });
	}
	EXPECT_EQ(origin_of(mover), Vector2(o_max, -50));
	EXPECT_EQ(velocity_of(mover), Vector2((o_max + o_max) / 1e-6f, 0));
	EXPECT_TRUE(ps2b_within(velocity_of(mover), PS2B_VELOCITY_MAX));
	EXPECT_EQ(run(3), Reports());
}

// A force-integration callback sets velocities through the direct state:
// the same bounds, reported at the call, and no value that is not finite.
TEST_F(Physics2DServerSWBoundsTest, TheDirectStateHoldsWhatACallbackSets) {
	struct Receiver : public Object {
		std::function<void(Physics2DDirectBodyState *)> on_call;
		int calls = 0;
		Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
			r_error.error = Variant::CallError::CALL_OK;
			if (calls++ == 0)
				on_call(Object::cast_to<Physics2DDirectBodyState>((Object *)*p_args[0]));
			return Variant();
		}
	} receiver;
	receiver.on_call = [&](Physics2DDirectBodyState *p_state) {
		ASSERT_NE(p_state, nullptr);
		p_state->set_linear_velocity(Vector2(1e30f, 0));
		EXPECT_EQ(p_state->get_linear_velocity(), Vector2(PS2B_VELOCITY_MAX, 0));
		p_state->set_angular_velocity(-FLT_MAX);
		EXPECT_EQ(p_state->get_angular_velocity(), -PS2B_VELOCITY_MAX);
		p_state->set_linear_velocity(Vector2(NAN, 0));
		p_state->set_angular_velocity(INFINITY);
		EXPECT_EQ(p_state->get_linear_velocity(), Vector2(PS2B_VELOCITY_MAX, 0));
		EXPECT_EQ(p_state->get_angular_velocity(), -PS2B_VELOCITY_MAX);
	};
	ps->body_set_force_integration_callback(a, &receiver, "_integrate", Variant());
	frame();
	// The first step's callback arrives at the next flush; that step then
	// carries both balls past the bound.
	// The two clamps of ball a are reported once (the body's first).
	EXPECT_EQ(run(1), (Reports{ PS2B_VELOCITY, "Condition ' !body2d_finite(p_velocity) ' is true.", "Condition ' !body2d_finite(p_velocity) ' is true.", PS2B_ORIGIN, PS2B_ORIGIN }));
	EXPECT_EQ(receiver.calls, 1);
	EXPECT_EQ(run(6), Reports());
}

namespace {

/// Runs on_call at every force-integration callback, with the body's state.
struct Ps2bReceiver : public Object {
	std::function<void(Physics2DDirectBodyState *)> on_call;
	int calls = 0;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		calls++;
		on_call(Object::cast_to<Physics2DDirectBodyState>((Object *)*p_args[0]));
		return Variant();
	}
};

} // namespace

// A tiny time scale asks for steps shorter than the server takes (1e-6 s):
// they are not lengthened, which ran the world twice as fast at 1,000 steps
// a second and a time scale of 0.0005, but wait until they add up to one.
// Over the run the steps taken (as the callbacks see them) trail the time
// asked for by less than the shortest step and never run ahead of it; steps
// long enough are taken as asked, to the bit.
TEST_F(Physics2DServerSWBoundsTest, TheStepsTakenAddUpToTheTimeAskedFor) {
	for (const PhysicsBoundsStepRow &row : physics_bounds_step_rows(STEP)) {
		SCOPED_TRACE(row.name);
		fresh();
		RID falling = body(PS::BODY_MODE_RIGID, shape(PS::SHAPE_CIRCLE, 1.0), Vector2(0, -100));
		double taken = 0;
		Ps2bReceiver receiver;
		receiver.on_call = [&](Physics2DDirectBodyState *p_state) {
			ASSERT_NE(p_state, nullptr);
			taken += p_state->get_step();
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
			EXPECT_EQ(receiver.calls, asked_count);
		}
		EXPECT_LE(taken, asked + 1e-12) << "ahead by " << taken - asked;
		EXPECT_LT(asked - taken, 1e-6) << "behind by " << asked - taken;
		EXPECT_TRUE(ps2b_within(origin_of(falling), PS2B_ORIGIN_MAX));
	}
}

// A script that sets too fast a velocity does so on every step: the clamp
// at the call is reported once in each body's life, not at every call.
TEST_F(Physics2DServerSWBoundsTest, AVelocityClampedAtEveryCallIsReportedOncePerBody) {
	struct Row {
		const char *name;
		std::function<void(RID, float)> set;
	};
	const Row rows[] = {
		{ "linear", [&](RID p_body, float p_v) { ps->body_set_state(p_body, PS::BODY_STATE_LINEAR_VELOCITY, Vector2(p_v, 0)); } },
		{ "angular", [&](RID p_body, float p_v) { ps->body_set_state(p_body, PS::BODY_STATE_ANGULAR_VELOCITY, p_v); } },
		{ "impulse", [&](RID p_body, float p_v) { ps->body_apply_impulse(p_body, Vector2(), Vector2(0, p_v)); } },
		{ "axis velocity", [&](RID p_body, float p_v) { ps->body_set_axis_velocity(p_body, Vector2(0, p_v)); } },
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
		EXPECT_EQ(at_calls, (Reports{ PS2B_VELOCITY, PS2B_VELOCITY })); // a's, then b's
	}

	// The same through the direct state, from a callback on every step.
	fresh();
	Ps2bReceiver receiver;
	receiver.on_call = [&](Physics2DDirectBodyState *p_state) {
		ASSERT_NE(p_state, nullptr);
		p_state->set_linear_velocity(Vector2(0, -1e30f));
		p_state->set_angular_velocity(1e30f);
	};
	ps->body_set_force_integration_callback(a, &receiver, "_integrate", Variant());
	const Reports reports = run(8);
	EXPECT_EQ(receiver.calls, 7);
	EXPECT_EQ(std::count(reports.begin(), reports.end(), PS2B_VELOCITY), 1);
}


// Every setter of a number, a vector or a place takes no NaN and no
// infinity, and no place whose origin is past the bound a body's own origin
// has: each such value is refused with one report and leaves the server as
// it was, and no step reports anything after it. A value within the bounds
// is still taken (the table's rows and how they run: servers/physics_bounds_rows.h).
TEST_F(Physics2DServerSWBoundsTest, EverySetterRefusesWhatIsNotFiniteOrPastTheBound) {
	const auto place = [](float p_v) { return Matrix32(0, Vector2(1, p_v)); };
	const auto turned = [](float p_v) { return Matrix32(p_v, Vector2(1, 0)); };
	const auto text = physics_bounds_text;
	const auto made_text = [this]() { return String(made.is_valid() ? "a joint" : "no joint"); };
	const std::string xform_finite = "Condition ' !ps2d_finite(p_transform) ' is true.";
	const std::string xform_within = "Condition ' !ps2d_within(p_transform.elements[2], Body2DSW::ORIGIN_MAX) ' is true.";
	const PhysicsBoundsReports origin = physics_bounds_origin(xform_finite, xform_within);
	const PhysicsBoundsReports basis = physics_bounds_not_finite(xform_finite);
	const auto server_finite = [](const std::string &p_what) { return physics_bounds_not_finite("Condition ' !ps2d_finite(" + p_what + ") ' is true."); };
	const auto shape_finite = [](const std::string &p_condition) { return physics_bounds_not_finite("Condition ' " + p_condition + " ' is true."); };
	const PhysicsBoundsReports body_finite = physics_bounds_not_finite("Condition ' !body2d_finite(p_value) ' is true.");
	const PhysicsBoundsReports velocity_finite = physics_bounds_not_finite("Condition ' !body2d_finite(velocity) ' is true.");
	const std::string groove_finite = "!ps2d_finite(p_a_groove1) || !ps2d_finite(p_a_groove2) || !ps2d_finite(p_b_anchor)";
	const std::string spring_finite = "!ps2d_finite(p_anchor_a) || !ps2d_finite(p_anchor_b)";

	std::vector<PhysicsBoundsPart> parts = {
		// shapes
		{ "shape_set_data line", "the normal", [=](float p_v) { ps->shape_set_data(line_rid, ps2b_line(Vector2(p_v, -1), 0)); }, [=]() { return text(ps->shape_get_data(line_rid)); }, 0.5f,
				shape_finite("!shape2d_finite(new_normal) || !shape2d_finite(new_d)") },
		{ "shape_set_data line", "the distance", [=](float p_v) { ps->shape_set_data(line_rid, ps2b_line(Vector2(0, -1), p_v)); }, [=]() { return text(ps->shape_get_data(line_rid)); }, -0.5f,
				shape_finite("!shape2d_finite(new_normal) || !shape2d_finite(new_d)") },
		{ "shape_set_data ray", "the length", [=](float p_v) { ps->shape_set_data(ray_rid, p_v); }, [=]() { return text(ps->shape_get_data(ray_rid)); }, 2, shape_finite("!shape2d_finite(new_length)") },
		{ "shape_set_data segment", "point a", [=](float p_v) { ps->shape_set_data(segment_rid, Rect2(-1, p_v, 1, 0)); }, [=]() { return text(ps->shape_get_data(segment_rid)); }, 0.5f,
				shape_finite("!shape2d_finite(r.pos) || !shape2d_finite(r.size)") },
		{ "shape_set_data segment", "point b", [=](float p_v) { ps->shape_set_data(segment_rid, Rect2(-1, 0, p_v, 0)); }, [=]() { return text(ps->shape_get_data(segment_rid)); }, 2,
				shape_finite("!shape2d_finite(r.pos) || !shape2d_finite(r.size)") },
		{ "shape_set_data circle", "the radius", [=](float p_v) { ps->shape_set_data(circle_rid, p_v); }, [=]() { return text(ps->shape_get_data(circle_rid)); }, 2, shape_finite("!shape2d_finite(new_radius)") },
		{ "shape_set_data rectangle", "an extent", [=](float p_v) { ps->shape_set_data(rectangle_rid, Vector2(1, p_v)); }, [=]() { return text(ps->shape_get_data(rectangle_rid)); }, 3,
				shape_finite("!shape2d_finite(new_half_extents)") },
		{ "shape_set_data capsule", "the radius", [=](float p_v) { ps->shape_set_data(capsule_rid, Vector2(p_v, 1)); }, [=]() { return text(ps->shape_get_data(capsule_rid)); }, 0.25f,
				shape_finite("!shape2d_finite(new_height) || !shape2d_finite(new_radius)") },
		{ "shape_set_data capsule", "the height", [=](float p_v) { ps->shape_set_data(capsule_rid, Vector2(0.5, p_v)); }, [=]() { return text(ps->shape_get_data(capsule_rid)); }, 2,
				shape_finite("!shape2d_finite(new_height) || !shape2d_finite(new_radius)") },
		{ "shape_set_data convex polygon", "a point", [=](float p_v) { ps->shape_set_data(convex_rid, ps2b_square(p_v)); }, [=]() { return text(ps->shape_get_data(convex_rid)); }, -0.75f,
				shape_finite("!shape2d_finite(r[i])") },
		{ "shape_set_data convex polygon", "a number of the points and normals", [=](float p_v) { ps->shape_set_data(convex_rid, ps2b_square_numbers(p_v)); }, [=]() { return text(ps->shape_get_data(convex_rid)); }, -0.75f,
				shape_finite("!shape2d_finite(r[i])") },
		{ "shape_set_data concave polygon", "a point", [=](float p_v) { ps->shape_set_data(concave_rid, ps2b_segments(p_v)); }, [=]() { return text(ps->shape_get_data(concave_rid)); }, -2,
				shape_finite("!shape2d_finite(arr[i])") },
		{ "shape_set_custom_solver_bias", "the bias", [=](float p_v) { ps->shape_set_custom_solver_bias(circle_rid, p_v); }, [=]() { return text(ps->shape_get_custom_solver_bias(circle_rid)); }, 0.5f,
				server_finite("p_bias"), text(0.5f) },
		// areas
		{ "area_add_shape", "the origin", [=](float p_v) { ps->area_add_shape(area_rid, circle_rid, place(p_v)); },
				[=]() { return text(ps->area_get_shape_count(area_rid)) + " " + text(ps->area_get_shape_transform(area_rid, ps->area_get_shape_count(area_rid) - 1)); },
				PS2B_ORIGIN_MAX, origin },
		{ "area_add_shape", "the basis", [=](float p_v) { ps->area_add_shape(area_rid, circle_rid, turned(p_v)); }, [=]() { return text(ps->area_get_shape_count(area_rid)); }, 0.5f, basis },
		{ "area_set_shape_transform", "the origin", [=](float p_v) { ps->area_set_shape_transform(area_rid, 0, place(p_v)); }, [=]() { return text(ps->area_get_shape_transform(area_rid, 0)); }, -PS2B_ORIGIN_MAX, origin },
		{ "area_set_shape_transform", "the basis", [=](float p_v) { ps->area_set_shape_transform(area_rid, 0, turned(p_v)); }, [=]() { return text(ps->area_get_shape_transform(area_rid, 0)); }, 0.5f, basis },
		{ "area_set_param", "the gravity vector", [=](float p_v) { ps->area_set_param(area_rid, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(p_v, 1)); }, [=]() { return text(ps->area_get_param(area_rid, PS::AREA_PARAM_GRAVITY_VECTOR)); }, 0.5f,
				server_finite("p_value") },
		{ "area_set_transform", "the origin", [=](float p_v) { ps->area_set_transform(area_rid, place(p_v)); }, [=]() { return text(ps->area_get_transform(area_rid)); }, 1e8f, origin },
		{ "area_set_transform", "the basis", [=](float p_v) { ps->area_set_transform(area_rid, turned(p_v)); }, [=]() { return text(ps->area_get_transform(area_rid)); }, 0.5f, basis },
		// bodies
		{ "body_add_shape", "the origin", [=](float p_v) { ps->body_add_shape(a, circle_rid, place(p_v)); },
				[=]() { return text(ps->body_get_shape_count(a)) + " " + text(ps->body_get_shape_transform(a, ps->body_get_shape_count(a) - 1)); },
				PS2B_ORIGIN_MAX, origin },
		{ "body_add_shape", "the basis", [=](float p_v) { ps->body_add_shape(a, circle_rid, turned(p_v)); }, [=]() { return text(ps->body_get_shape_count(a)); }, 0.5f, basis },
		{ "body_set_shape_transform", "the origin", [=](float p_v) { ps->body_set_shape_transform(a, 0, place(p_v)); }, [=]() { return text(ps->body_get_shape_transform(a, 0)); }, -PS2B_ORIGIN_MAX, origin },
		{ "body_set_shape_transform", "the basis", [=](float p_v) { ps->body_set_shape_transform(a, 0, turned(p_v)); }, [=]() { return text(ps->body_get_shape_transform(a, 0)); }, 0.5f, basis },
		// The mass keeps its reports.
		{ "body_set_param", "the mass", [=](float p_v) { ps->body_set_param(a, PS::BODY_PARAM_MASS, p_v); }, [=]() { return text(ps->body_get_param(a, PS::BODY_PARAM_MASS)); }, 1e8f,
				{ "Condition ' Math::is_nan(p_value) || Math::is_inf(p_value) ' is true.", "Condition ' Math::is_nan(p_value) || Math::is_inf(p_value) ' is true.", "Condition ' p_value<=0 ' is true.", "" }, text(1e8f) },
		{ "body_set_state", "the transform's origin", [=](float p_v) { ps->body_set_state(a, PS::BODY_STATE_TRANSFORM, place(p_v)); }, [=]() { return text(xform_of(a)); }, -5,
				physics_bounds_origin("Condition ' !body2d_finite(checked.elements[0]) || !body2d_finite(checked.elements[1]) || !body2d_finite(checked.elements[2]) ' is true.",
						"Condition ' !body2d_within(checked.elements[2], ORIGIN_MAX) ' is true.") },
		{ "body_set_state", "the transform's basis", [=](float p_v) { ps->body_set_state(a, PS::BODY_STATE_TRANSFORM, turned(p_v)); }, [=]() { return text(xform_of(a)); }, 0.5f,
				physics_bounds_not_finite("Condition ' !body2d_finite(checked.elements[0]) || !body2d_finite(checked.elements[1]) || !body2d_finite(checked.elements[2]) ' is true.") },
		{ "body_set_state", "the linear velocity", [=](float p_v) { ps->body_set_state(a, PS::BODY_STATE_LINEAR_VELOCITY, Vector2(0, p_v)); }, [=]() { return text(velocity_of(a)); }, 5, velocity_finite },
		{ "body_set_state", "the angular velocity", [=](float p_v) { ps->body_set_state(a, PS::BODY_STATE_ANGULAR_VELOCITY, p_v); }, [=]() { return text(spin_of(a)); }, 5, velocity_finite },
		{ "body_set_applied_force", "the force", [=](float p_v) { ps->body_set_applied_force(a, Vector2(p_v, 0)); }, [=]() { return text(ps->body_get_applied_force(a)); }, 5, server_finite("p_force") },
		{ "body_set_applied_torque", "the torque", [=](float p_v) { ps->body_set_applied_torque(a, p_v); }, [=]() { return text(ps->body_get_applied_torque(a)); }, 5, server_finite("p_torque") },
		{ "body_apply_impulse", "the point", [=](float p_v) { ps->body_apply_impulse(a, Vector2(p_v, 0), Vector2(0, -1)); }, [=]() { return text(velocity_of(a)) + " " + text(spin_of(a)); }, 0.5f,
				physics_bounds_not_finite("Condition ' !ps2d_finite(p_pos) || !ps2d_finite(p_impulse) ' is true.") },
		{ "body_apply_impulse", "the impulse", [=](float p_v) { ps->body_apply_impulse(a, Vector2(), Vector2(0, p_v)); }, [=]() { return text(velocity_of(a)) + " " + text(spin_of(a)); }, 5,
				physics_bounds_not_finite("Condition ' !ps2d_finite(p_pos) || !ps2d_finite(p_impulse) ' is true.") },
		{ "body_set_axis_velocity", "the velocity", [=](float p_v) { ps->body_set_axis_velocity(a, Vector2(p_v, 0)); }, [=]() { return text(velocity_of(a)); }, 5, server_finite("p_axis_velocity") },
		{ "body_set_one_way_collision_direction", "the direction", [=](float p_v) { ps->body_set_one_way_collision_direction(a, Vector2(p_v, -1)); }, [=]() { return text(ps->body_get_one_way_collision_direction(a)); }, 0.5f,
				server_finite("p_direction") },
		{ "body_set_one_way_collision_max_depth", "the depth", [=](float p_v) { ps->body_set_one_way_collision_max_depth(a, p_v); }, [=]() { return text(ps->body_get_one_way_collision_max_depth(a)); }, 0.5f,
				server_finite("p_max_depth"), text(0.5f) },
		{ "body_set_contacts_reported_depth_treshold", "the depth", [=](float p_v) { ps->body_set_contacts_reported_depth_treshold(a, p_v); }, [=]() { return text(ps->body_get_contacts_reported_depth_treshold(a)); }, 0.5f,
				server_finite("p_treshold"), text(0.5f) },
		// joints
		{ "pin_joint_create", "the point", [=](float p_v) { made = keep(ps->pin_joint_create(Vector2(-10, p_v), pinned, RID())); }, made_text, -21,
				physics_bounds_not_finite("Condition ' !ps2d_finite(p_pos) ' is true. returned: RID()") },
		{ "groove_joint_create", "the groove's first end", [=](float p_v) { made = keep(ps->groove_joint_create(Vector2(p_v, 0), Vector2(0, 20), Vector2(-14, -20), grooved, sprung)); }, made_text, 1,
				physics_bounds_not_finite("Condition ' " + groove_finite + " ' is true. returned: RID()") },
		{ "groove_joint_create", "the groove's second end", [=](float p_v) { made = keep(ps->groove_joint_create(Vector2(), Vector2(0, p_v), Vector2(-14, -20), grooved, sprung)); }, made_text, 10,
				physics_bounds_not_finite("Condition ' " + groove_finite + " ' is true. returned: RID()") },
		{ "groove_joint_create", "the anchor", [=](float p_v) { made = keep(ps->groove_joint_create(Vector2(), Vector2(0, 20), Vector2(p_v, -20), grooved, sprung)); }, made_text, -15,
				physics_bounds_not_finite("Condition ' " + groove_finite + " ' is true. returned: RID()") },
		{ "damped_spring_joint_create", "the anchor on A", [=](float p_v) { made = keep(ps->damped_spring_joint_create(Vector2(p_v, -20), Vector2(-18, -20), pinned, sprung)); }, made_text, -11,
				physics_bounds_not_finite("Condition ' " + spring_finite + " ' is true. returned: RID()") },
		{ "damped_spring_joint_create", "the anchor on B", [=](float p_v) { made = keep(ps->damped_spring_joint_create(Vector2(-10, -20), Vector2(-18, p_v), pinned, sprung)); }, made_text, -19,
				physics_bounds_not_finite("Condition ' " + spring_finite + " ' is true. returned: RID()") },
	};

	// The body's parameters but the mass (above): bounce and friction scale
	// its contacts' impulses, the gravity scale and the damping its
	// velocities on every step.
	const std::pair<PS::BodyParameter, float> body_params[] = {
		{ PS::BODY_PARAM_BOUNCE, 0.5f },
		{ PS::BODY_PARAM_FRICTION, 1e8f },
		{ PS::BODY_PARAM_GRAVITY_SCALE, -128 },
		{ PS::BODY_PARAM_LINEAR_DAMP, 3 },
		{ PS::BODY_PARAM_ANGULAR_DAMP, 0 },
	};
	for (const auto &param : body_params) {
		const PS::BodyParameter p = param.first;
		parts.push_back({ "body_set_param", "parameter " + std::to_string(p), [=](float p_v) { ps->body_set_param(a, p, p_v); }, [=]() { return text(ps->body_get_param(a, p)); }, param.second,
				body_finite, text(param.second) });
	}
	for (int p = PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS; p <= PS::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS; p++) {
		const PS::SpaceParameter param = PS::SpaceParameter(p);
		parts.push_back({ "space_set_param", "parameter " + std::to_string(p), [=](float p_v) { ps->space_set_param(space, param, p_v); }, [=]() { return text(ps->space_get_param(space, param)); }, 0.125f,
				server_finite("p_value"), text(0.125f) });
	}
	// The area's numbers (its vector is above; whether its gravity is a
	// point is a flag).
	for (PS::AreaParameter param : { PS::AREA_PARAM_GRAVITY, PS::AREA_PARAM_GRAVITY_POINT_ATTENUATION, PS::AREA_PARAM_LINEAR_DAMP, PS::AREA_PARAM_ANGULAR_DAMP, PS::AREA_PARAM_PRIORITY }) {
		parts.push_back({ "area_set_param", "parameter " + std::to_string(param), [=](float p_v) { ps->area_set_param(area_rid, param, p_v); }, [=]() { return text(ps->area_get_param(area_rid, param)); }, 3,
				server_finite("p_value") });
	}
	for (int p = PS::JOINT_PARAM_BIAS; p <= PS::JOINT_PARAM_MAX_FORCE; p++) {
		const PS::JointParam param = PS::JointParam(p);
		parts.push_back({ "joint_set_param", "parameter " + std::to_string(p), [=](float p_v) { ps->joint_set_param(pin, param, p_v); }, [=]() { return text(ps->joint_get_param(pin, param)); }, 0.125f,
				server_finite("p_value"), text(0.125f) });
	}
	for (int p = PS::DAMPED_STRING_REST_LENGTH; p <= PS::DAMPED_STRING_DAMPING; p++) {
		const PS::DampedStringParam param = PS::DampedStringParam(p);
		parts.push_back({ "damped_string_joint_set_param", "parameter " + std::to_string(p), [=](float p_v) { ps->damped_string_joint_set_param(spring, param, p_v); },
				[=]() { return text(ps->damped_string_joint_get_param(spring, param)); }, 0.125f, server_finite("p_value"), text(0.125f) });
	}

	const auto make_world = [this]() { world(); };
	const auto step_world = [this]() { return run(6); };
	physics_bounds_try_setters(PHYSICS_BOUNDS_2D, parts, make_world, step_world);
}
