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

Dictionary ps3b_capsule(real_t p_radius, real_t p_height) {
	Dictionary d;
	d["radius"] = p_radius;
	d["height"] = p_height;
	return d;
}

/// The corners of a cube of half extent 0.5, the first at (p_x, -0.5, -0.5).
DVector<Vector3> ps3b_cube(real_t p_x) {
	DVector<Vector3> points;
	for (int i = 0; i < 8; i++)
		points.push_back(Vector3(i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5));
	points.set(0, Vector3(p_x, -0.5, -0.5));
	return points;
}

/// Two triangles facing up over the square of half extent 1, the first
/// corner at (p_x, 0, -1).
DVector<Vector3> ps3b_square(real_t p_x) {
	DVector<Vector3> faces;
	for (const Vector3 &v : { Vector3(p_x, 0, -1), Vector3(1, 0, 1), Vector3(1, 0, -1), Vector3(-1, 0, -1), Vector3(-1, 0, 1), Vector3(1, 0, 1) })
		faces.push_back(v);
	return faces;
}

/// Three by three samples p_cell apart, all 0 but the middle one.
Dictionary ps3b_height_map(real_t p_cell, real_t p_middle) {
	DVector<float> heights;
	for (int i = 0; i < 9; i++)
		heights.push_back(i == 4 ? p_middle : 0);
	Dictionary d;
	d["width"] = 3;
	d["depth"] = 3;
	d["cell_size"] = p_cell;
	d["heights"] = heights;
	return d;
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

	// What the setters' table changes (world()).
	RID plane_rid, ray_rid, sphere_rid, box_rid, capsule_rid, convex_rid, concave_rid, height_map_rid;
	RID area_rid, joined[5], pin, hinge, slider, cone_twist, six_dof;
	RID made; // the joint a row makes, if any

	/// Where the ball the i-th joint holds hangs.
	static Vector3 joined_at(int p_i) { return Vector3(-8 - 4 * p_i, 5, 0); }

	/// A new server with scene() in it, a body of every kind of shape
	/// resting on the ground (the concave polygon and the height map static
	/// beside it), an area about ball a, and a ball held up by each kind of
	/// joint, stepped once.
	void world() {
		fresh();
		plane_rid = ps->body_get_shape(ground, 0);
		sphere_rid = sphere(1);
		ps->shape_set_custom_solver_bias(sphere_rid, 0.25);
		body(PS::BODY_MODE_RIGID, sphere_rid, Vector3(4, 0.99, 4));
		box_rid = box(Vector3(1, 1, 1));
		body(PS::BODY_MODE_RIGID, box_rid, Vector3(0, 0.99, 4));
		ray_rid = make_shape(PS::SHAPE_RAY, 1.0);
		RID ray_body = body(PS::BODY_MODE_RIGID, ray_rid, Vector3(8, 0.99, 0));
		// Turned to point down.
		ps->body_set_state(ray_body, PS::BODY_STATE_TRANSFORM, Transform(Matrix3(Vector3(1, 0, 0), Math_PI / 2), Vector3(8, 0.99, 0)));
		capsule_rid = make_shape(PS::SHAPE_CAPSULE, ps3b_capsule(0.5, 1));
		body(PS::BODY_MODE_RIGID, capsule_rid, Vector3(12, 0.49, 0));
		convex_rid = make_shape(PS::SHAPE_CONVEX_POLYGON, ps3b_cube(-0.5));
		body(PS::BODY_MODE_RIGID, convex_rid, Vector3(16, 0.49, 0));
		concave_rid = make_shape(PS::SHAPE_CONCAVE_POLYGON, ps3b_square(-1));
		body(PS::BODY_MODE_STATIC, concave_rid, Vector3(20, 0, 0));
		height_map_rid = make_shape(PS::SHAPE_HEIGHTMAP, ps3b_height_map(1, 1));
		body(PS::BODY_MODE_STATIC, height_map_rid, Vector3(24, 0, 0));
		area_rid = area(sphere(1), Vector3(0, 0.99, 0));
		for (int i = 0; i < 5; i++)
			joined[i] = body(PS::BODY_MODE_RIGID, sphere(0.5), joined_at(i));
		pin = ps->joint_create_pin(joined[0], Vector3(), RID(), joined_at(0));
		hinge = ps->joint_create_hinge(joined[1], Transform(), RID(), Transform(Matrix3(), joined_at(1)));
		slider = ps->joint_create_slider(joined[2], Transform(), RID(), Transform(Matrix3(), joined_at(2)));
		cone_twist = ps->joint_create_cone_twist(joined[3], Transform(), RID(), Transform(Matrix3(), joined_at(3)));
		six_dof = ps->joint_create_generic_6dof(joined[4], Transform(), RID(), Transform(Matrix3(), joined_at(4)));
		made = RID();
		EXPECT_EQ(run(1), Reports());
	}

	/// Where a ray straight down through the height map's middle cell first
	/// meets it (its body at x = 24), as a String.
	String height_map_hit() {
		ps->sync();
		ps->flush_queries(); // queries are open between the steps only
		PhysicsDirectSpaceState *state = ps->space_get_direct_state(space);
		PhysicsDirectSpaceState::RayResult hit;
		Set<RID> exclude;
		exclude.insert(ground);
		if (!state || !state->intersect_ray(Vector3(25, 10, 1), Vector3(25, -10, 1), hit, exclude))
			return "no hit";
		return String(Variant(hit.position));
	}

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


// Every setter of a number, a vector or a place takes no NaN and no
// infinity, and no place whose origin is past the bound a body's own origin
// has: each such value is refused with one report and leaves the server as
// it was, and no step reports anything after it. A value within the bounds
// is still taken (the table's rows and how they run: servers/physics_bounds_rows.h).
TEST_F(PhysicsServerSWBoundsTest, EverySetterRefusesWhatIsNotFiniteOrPastTheBound) {
	const auto place = [](float p_v) { return Transform(Matrix3(), Vector3(1, p_v, 2)); };
	const auto turned = [](float p_v) { return Transform(Matrix3(Vector3(1, 0, 0), p_v), Vector3(1, 0, 2)); };
	const auto text = physics_bounds_text;
	const auto made_text = [this]() { return String(made.is_valid() ? "a joint" : "no joint"); };
	const std::string xform_finite = "Condition ' !ps_sw_finite(p_transform) ' is true.";
	const std::string xform_within = "Condition ' !ps_sw_within(p_transform.origin, BodySW::ORIGIN_MAX) ' is true.";
	const PhysicsBoundsReports origin = physics_bounds_origin(xform_finite, xform_within);
	const PhysicsBoundsReports basis = physics_bounds_not_finite(xform_finite);
	const auto server_finite = [](const std::string &p_what) { return physics_bounds_not_finite("Condition ' !ps_sw_finite(" + p_what + ") ' is true."); };
	const PhysicsBoundsReports joint_param = physics_bounds_not_finite("Condition ' Math::is_nan(p_value) || Math::is_inf(p_value) ' is true.");
	/// A shape's size: its NaN keeps the report it had.
	const auto shape_size = [](const std::string &p_nan, const std::string &p_not_finite) {
		return PhysicsBoundsReports{ "Condition ' " + p_nan + " ' is true.", "Condition ' " + p_not_finite + " ' is true.", "Condition ' " + p_not_finite + " ' is true.", "" };
	};

	std::vector<PhysicsBoundsPart> parts = {
		// shapes
		{ "shape_set_data plane", "the normal", [=](float p_v) { ps->shape_set_data(plane_rid, Plane(Vector3(p_v, 1, 0), 0)); }, [=]() { return text(ps->shape_get_data(plane_rid)); }, 0.5f,
				shape_size("shape_has_nan(new_plane.normal) || Math::is_nan(new_plane.d)", "!shape_finite(new_plane.normal) || !shape_finite(new_plane.d)") },
		{ "shape_set_data plane", "the distance", [=](float p_v) { ps->shape_set_data(plane_rid, Plane(Vector3(0, 1, 0), p_v)); }, [=]() { return text(ps->shape_get_data(plane_rid)); }, -0.5f,
				shape_size("shape_has_nan(new_plane.normal) || Math::is_nan(new_plane.d)", "!shape_finite(new_plane.normal) || !shape_finite(new_plane.d)") },
		{ "shape_set_data ray", "the length", [=](float p_v) { ps->shape_set_data(ray_rid, p_v); }, [=]() { return text(ps->shape_get_data(ray_rid)); }, 2,
				shape_size("Math::is_nan(new_length)", "!shape_finite(new_length)") },
		{ "shape_set_data sphere", "the radius", [=](float p_v) { ps->shape_set_data(sphere_rid, p_v); }, [=]() { return text(ps->shape_get_data(sphere_rid)); }, 2,
				shape_size("Math::is_nan(new_radius)", "!shape_finite(new_radius)") },
		{ "shape_set_data box", "an extent", [=](float p_v) { ps->shape_set_data(box_rid, Vector3(1, 2, p_v)); }, [=]() { return text(ps->shape_get_data(box_rid)); }, 1e8f,
				shape_size("shape_has_nan(new_half_extents)", "!shape_finite(new_half_extents)") },
		{ "shape_set_data capsule", "the radius", [=](float p_v) { ps->shape_set_data(capsule_rid, ps3b_capsule(p_v, 1)); }, [=]() { return text(ps->shape_get_data(capsule_rid)); }, 0.25f,
				shape_size("Math::is_nan(new_height) || Math::is_nan(new_radius)", "!shape_finite(new_height) || !shape_finite(new_radius)") },
		{ "shape_set_data capsule", "the height", [=](float p_v) { ps->shape_set_data(capsule_rid, ps3b_capsule(0.5, p_v)); }, [=]() { return text(ps->shape_get_data(capsule_rid)); }, 2,
				shape_size("Math::is_nan(new_height) || Math::is_nan(new_radius)", "!shape_finite(new_height) || !shape_finite(new_radius)") },
		{ "shape_set_data convex polygon", "a point", [=](float p_v) { ps->shape_set_data(convex_rid, ps3b_cube(p_v)); }, [=]() { return text(ps->shape_get_data(convex_rid)); }, -0.75f,
				physics_bounds_not_finite("Condition ' !shape_finite(vertices[i]) ' is true.") },
		{ "shape_set_data concave polygon", "a point", [=](float p_v) { ps->shape_set_data(concave_rid, ps3b_square(p_v)); }, [=]() { return text(ps->shape_get_data(concave_rid)); }, -2,
				physics_bounds_not_finite("Condition ' !shape_finite(r[i]) ' is true.") },
		// The height map's data cannot be read back: a ray shows where it is.
		{ "shape_set_data height map", "the cell size", [=](float p_v) { ps->shape_set_data(height_map_rid, ps3b_height_map(p_v, 1)); }, [=]() { return height_map_hit(); }, 2,
				{ "Condition ' !shape_finite(cell_size) ' is true.", "Condition ' !shape_finite(cell_size) ' is true.", "Condition ' cell_size<= 0.00001 ' is true.", "" } },
		{ "shape_set_data height map", "a height", [=](float p_v) { ps->shape_set_data(height_map_rid, ps3b_height_map(1, p_v)); }, [=]() { return height_map_hit(); }, 2,
				physics_bounds_not_finite("Condition ' !shape_finite(h[i]) ' is true.") },
		{ "shape_set_custom_solver_bias", "the bias", [=](float p_v) { ps->shape_set_custom_solver_bias(sphere_rid, p_v); }, [=]() { return text(ps->shape_get_custom_solver_bias(sphere_rid)); }, 0.5f,
				server_finite("p_bias"), text(0.5f) },
		// areas
		{ "area_add_shape", "the origin", [=](float p_v) { ps->area_add_shape(area_rid, sphere_rid, place(p_v)); },
				[=]() { return text(ps->area_get_shape_count(area_rid)) + " " + text(ps->area_get_shape_transform(area_rid, ps->area_get_shape_count(area_rid) - 1)); },
				PS3B_ORIGIN_MAX, origin },
		{ "area_add_shape", "the basis", [=](float p_v) { ps->area_add_shape(area_rid, sphere_rid, turned(p_v)); }, [=]() { return text(ps->area_get_shape_count(area_rid)); }, 0.5f, basis },
		{ "area_set_shape_transform", "the origin", [=](float p_v) { ps->area_set_shape_transform(area_rid, 0, place(p_v)); }, [=]() { return text(ps->area_get_shape_transform(area_rid, 0)); }, -PS3B_ORIGIN_MAX, origin },
		{ "area_set_shape_transform", "the basis", [=](float p_v) { ps->area_set_shape_transform(area_rid, 0, turned(p_v)); }, [=]() { return text(ps->area_get_shape_transform(area_rid, 0)); }, 0.5f, basis },
		{ "area_set_param", "the gravity vector", [=](float p_v) { ps->area_set_param(area_rid, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(0, p_v, -1)); }, [=]() { return text(ps->area_get_param(area_rid, PS::AREA_PARAM_GRAVITY_VECTOR)); }, 0.5f,
				server_finite("p_value") },
		{ "area_set_transform", "the origin", [=](float p_v) { ps->area_set_transform(area_rid, place(p_v)); }, [=]() { return text(ps->area_get_transform(area_rid)); }, 1e8f, origin },
		{ "area_set_transform", "the basis", [=](float p_v) { ps->area_set_transform(area_rid, turned(p_v)); }, [=]() { return text(ps->area_get_transform(area_rid)); }, 0.5f, basis },
		// bodies
		{ "body_add_shape", "the origin", [=](float p_v) { ps->body_add_shape(a, sphere_rid, place(p_v)); },
				[=]() { return text(ps->body_get_shape_count(a)) + " " + text(ps->body_get_shape_transform(a, ps->body_get_shape_count(a) - 1)); },
				PS3B_ORIGIN_MAX, origin },
		{ "body_add_shape", "the basis", [=](float p_v) { ps->body_add_shape(a, sphere_rid, turned(p_v)); }, [=]() { return text(ps->body_get_shape_count(a)); }, 0.5f, basis },
		{ "body_set_shape_transform", "the origin", [=](float p_v) { ps->body_set_shape_transform(a, 0, place(p_v)); }, [=]() { return text(ps->body_get_shape_transform(a, 0)); }, -PS3B_ORIGIN_MAX, origin },
		{ "body_set_shape_transform", "the basis", [=](float p_v) { ps->body_set_shape_transform(a, 0, turned(p_v)); }, [=]() { return text(ps->body_get_shape_transform(a, 0)); }, 0.5f, basis },
		{ "body_set_param", "the bounce", [=](float p_v) { ps->body_set_param(a, PS::BODY_PARAM_BOUNCE, p_v); }, [=]() { return text(ps->body_get_param(a, PS::BODY_PARAM_BOUNCE)); }, 0.5f,
				physics_bounds_not_finite("Condition ' !body_sw_finite(p_value) ' is true."), text(0.5f) },
		{ "body_set_param", "the friction", [=](float p_v) { ps->body_set_param(a, PS::BODY_PARAM_FRICTION, p_v); }, [=]() { return text(ps->body_get_param(a, PS::BODY_PARAM_FRICTION)); }, 1e8f,
				physics_bounds_not_finite("Condition ' !body_sw_finite(p_value) ' is true."), text(1e8f) },
		// The mass keeps its reports.
		{ "body_set_param", "the mass", [=](float p_v) { ps->body_set_param(a, PS::BODY_PARAM_MASS, p_v); }, [=]() { return text(ps->body_get_param(a, PS::BODY_PARAM_MASS)); }, 1e8f,
				{ "Condition ' Math::is_nan(p_value) || Math::is_inf(p_value) ' is true.", "Condition ' Math::is_nan(p_value) || Math::is_inf(p_value) ' is true.", "Condition ' p_value<=0 ' is true.", "" }, text(1e8f) },
		{ "body_set_state", "the transform's origin", [=](float p_v) { ps->body_set_state(a, PS::BODY_STATE_TRANSFORM, place(p_v)); }, [=]() { return text(xform_of(a)); }, 5,
				physics_bounds_origin("Condition ' !body_sw_finite(checked) ' is true.", "Condition ' !body_sw_within(checked.origin, ORIGIN_MAX) ' is true.") },
		{ "body_set_state", "the transform's basis", [=](float p_v) { ps->body_set_state(a, PS::BODY_STATE_TRANSFORM, turned(p_v)); }, [=]() { return text(xform_of(a)); }, 0.5f,
				physics_bounds_not_finite("Condition ' !body_sw_finite(checked) ' is true.") },
		{ "body_set_state", "the linear velocity", [=](float p_v) { ps->body_set_state(a, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(0, 0, p_v)); }, [=]() { return text(velocity_of(a)); }, 5,
				physics_bounds_not_finite("Condition ' !body_sw_finite(velocity) ' is true.") },
		{ "body_set_state", "the angular velocity", [=](float p_v) { ps->body_set_state(a, PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(p_v, 0, 0)); }, [=]() { return text(spin_of(a)); }, 5,
				physics_bounds_not_finite("Condition ' !body_sw_finite(velocity) ' is true.") },
		{ "body_set_applied_force", "the force", [=](float p_v) { ps->body_set_applied_force(a, Vector3(0, p_v, 0)); }, [=]() { return text(ps->body_get_applied_force(a)); }, 5, server_finite("p_force") },
		{ "body_set_applied_torque", "the torque", [=](float p_v) { ps->body_set_applied_torque(a, Vector3(0, 0, p_v)); }, [=]() { return text(ps->body_get_applied_torque(a)); }, 5, server_finite("p_torque") },
		{ "body_apply_impulse", "the point", [=](float p_v) { ps->body_apply_impulse(a, Vector3(p_v, 0, 0), Vector3(0, 1, 0)); }, [=]() { return text(velocity_of(a)) + " " + text(spin_of(a)); }, 0.5f,
				physics_bounds_not_finite("Condition ' !ps_sw_finite(p_pos) || !ps_sw_finite(p_impulse) ' is true.") },
		{ "body_apply_impulse", "the impulse", [=](float p_v) { ps->body_apply_impulse(a, Vector3(), Vector3(0, p_v, 0)); }, [=]() { return text(velocity_of(a)) + " " + text(spin_of(a)); }, 5,
				physics_bounds_not_finite("Condition ' !ps_sw_finite(p_pos) || !ps_sw_finite(p_impulse) ' is true.") },
		{ "body_set_axis_velocity", "the velocity", [=](float p_v) { ps->body_set_axis_velocity(a, Vector3(p_v, 0, 0)); }, [=]() { return text(velocity_of(a)); }, 5, server_finite("p_axis_velocity") },
		// Kept by no one, and refused all the same.
		{ "body_set_contacts_reported_depth_treshold", "the depth", [=](float p_v) { ps->body_set_contacts_reported_depth_treshold(a, p_v); }, [=]() { return text(ps->body_get_contacts_reported_depth_treshold(a)); }, 0.5f,
				server_finite("p_treshold"), String(), false },
		// joints
		{ "joint_create_pin", "the point on A", [=](float p_v) { made = ps->joint_create_pin(joined[0], Vector3(p_v, 0, 0), RID(), joined_at(0)); }, made_text, 0.25f,
				physics_bounds_not_finite("Condition ' !ps_sw_finite(p_local_A) || !ps_sw_finite(p_local_B) ' is true. returned: RID()") },
		{ "joint_create_pin", "the point on B", [=](float p_v) { made = ps->joint_create_pin(joined[0], Vector3(), RID(), Vector3(-8, p_v, 0)); }, made_text, 5,
				physics_bounds_not_finite("Condition ' !ps_sw_finite(p_local_A) || !ps_sw_finite(p_local_B) ' is true. returned: RID()") },
		{ "pin_joint_set_local_A", "the point", [=](float p_v) { ps->pin_joint_set_local_A(pin, Vector3(0, p_v, 0)); }, [=]() { return text(ps->pin_joint_get_local_A(pin)); }, 0.25f, server_finite("p_A") },
		{ "pin_joint_set_local_B", "the point", [=](float p_v) { ps->pin_joint_set_local_B(pin, Vector3(-8, p_v, 0)); }, [=]() { return text(ps->pin_joint_get_local_B(pin)); }, 5.25f, server_finite("p_B") },
		{ "joint_create_hinge_simple", "the pivot on A", [=](float p_v) { made = ps->joint_create_hinge_simple(joined[1], Vector3(p_v, 0, 0), Vector3(0, 0, 1), RID(), joined_at(1), Vector3(0, 0, 1)); }, made_text, 0.25f,
				physics_bounds_not_finite("Condition ' !ps_sw_finite(p_pivot_A) || !ps_sw_finite(p_axis_A) || !ps_sw_finite(p_pivot_B) || !ps_sw_finite(p_axis_B) ' is true. returned: RID()") },
		{ "joint_create_hinge_simple", "the axis on A", [=](float p_v) { made = ps->joint_create_hinge_simple(joined[1], Vector3(), Vector3(0, p_v, 1), RID(), joined_at(1), Vector3(0, 0, 1)); }, made_text, 0.25f,
				physics_bounds_not_finite("Condition ' !ps_sw_finite(p_pivot_A) || !ps_sw_finite(p_axis_A) || !ps_sw_finite(p_pivot_B) || !ps_sw_finite(p_axis_B) ' is true. returned: RID()") },
		{ "joint_create_hinge_simple", "the pivot on B", [=](float p_v) { made = ps->joint_create_hinge_simple(joined[1], Vector3(), Vector3(0, 0, 1), RID(), Vector3(-12, p_v, 0), Vector3(0, 0, 1)); }, made_text, 5,
				physics_bounds_not_finite("Condition ' !ps_sw_finite(p_pivot_A) || !ps_sw_finite(p_axis_A) || !ps_sw_finite(p_pivot_B) || !ps_sw_finite(p_axis_B) ' is true. returned: RID()") },
		{ "joint_create_hinge_simple", "the axis on B", [=](float p_v) { made = ps->joint_create_hinge_simple(joined[1], Vector3(), Vector3(0, 0, 1), RID(), joined_at(1), Vector3(p_v, 0, 1)); }, made_text, 0.25f,
				physics_bounds_not_finite("Condition ' !ps_sw_finite(p_pivot_A) || !ps_sw_finite(p_axis_A) || !ps_sw_finite(p_pivot_B) || !ps_sw_finite(p_axis_B) ' is true. returned: RID()") },
	};

	// The space's parameters.
	for (int p = PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS; p <= PS::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS; p++) {
		const PS::SpaceParameter param = PS::SpaceParameter(p);
		parts.push_back({ "space_set_param", "parameter " + std::to_string(p), [=](float p_v) { ps->space_set_param(space, param, p_v); }, [=]() { return text(ps->space_get_param(space, param)); }, 0.125f,
				server_finite("p_value"), text(0.125f) });
	}
	// The area's numbers (its vector is above; whether its gravity is a
	// point is a flag).
	for (PS::AreaParameter param : { PS::AREA_PARAM_GRAVITY, PS::AREA_PARAM_GRAVITY_POINT_ATTENUATION, PS::AREA_PARAM_DENSITY, PS::AREA_PARAM_PRIORITY }) {
		parts.push_back({ "area_set_param", "parameter " + std::to_string(param), [=](float p_v) { ps->area_set_param(area_rid, param, p_v); }, [=]() { return text(ps->area_get_param(area_rid, param)); }, 3,
				server_finite("p_value") });
	}
	// The joints' parameters, and the frames of those made of two.
	struct FramedJoint {
		const char *create, *set_param;
		int index; // into joined
		std::function<RID(RID, const Transform &, RID, const Transform &)> make;
		std::string frame_A, frame_B; // the names the reports quote
		int params;
		std::function<void(int, float)> set;
		std::function<real_t(int)> get;
	};
	const FramedJoint framed[] = {
		{ "joint_create_hinge", "hinge_joint_set_param", 1, [=](RID p_a, const Transform &p_fa, RID p_b, const Transform &p_fb) { return ps->joint_create_hinge(p_a, p_fa, p_b, p_fb); }, "p_frame_A", "p_frame_B",
				PS::HINGE_JOINT_MAX, [=](int p_p, float p_v) { ps->hinge_joint_set_param(hinge, PS::HingeJointParam(p_p), p_v); }, [=](int p_p) { return ps->hinge_joint_get_param(hinge, PS::HingeJointParam(p_p)); } },
		{ "joint_create_slider", "slider_joint_set_param", 2, [=](RID p_a, const Transform &p_fa, RID p_b, const Transform &p_fb) { return ps->joint_create_slider(p_a, p_fa, p_b, p_fb); }, "p_local_frame_A", "p_local_frame_B",
				PS::SLIDER_JOINT_MAX, [=](int p_p, float p_v) { ps->slider_joint_set_param(slider, PS::SliderJointParam(p_p), p_v); }, [=](int p_p) { return ps->slider_joint_get_param(slider, PS::SliderJointParam(p_p)); } },
		{ "joint_create_cone_twist", "cone_twist_joint_set_param", 3, [=](RID p_a, const Transform &p_fa, RID p_b, const Transform &p_fb) { return ps->joint_create_cone_twist(p_a, p_fa, p_b, p_fb); }, "p_local_frame_A", "p_local_frame_B",
				PS::CONE_TWIST_MAX, [=](int p_p, float p_v) { ps->cone_twist_joint_set_param(cone_twist, PS::ConeTwistJointParam(p_p), p_v); }, [=](int p_p) { return ps->cone_twist_joint_get_param(cone_twist, PS::ConeTwistJointParam(p_p)); } },
		// Its parameters on each of the three axes, one after the other.
		{ "joint_create_generic_6dof", "generic_6dof_joint_set_param", 4, [=](RID p_a, const Transform &p_fa, RID p_b, const Transform &p_fb) { return ps->joint_create_generic_6dof(p_a, p_fa, p_b, p_fb); }, "p_local_frame_A", "p_local_frame_B",
				3 * PS::G6DOF_JOINT_MAX, [=](int p_p, float p_v) { ps->generic_6dof_joint_set_param(six_dof, Vector3::Axis(p_p / PS::G6DOF_JOINT_MAX), PS::G6DOFJointAxisParam(p_p % PS::G6DOF_JOINT_MAX), p_v); },
				[=](int p_p) { return ps->generic_6dof_joint_get_param(six_dof, Vector3::Axis(p_p / PS::G6DOF_JOINT_MAX), PS::G6DOFJointAxisParam(p_p % PS::G6DOF_JOINT_MAX)); } },
	};
	for (const FramedJoint &joint : framed) {
		const int i = joint.index;
		const auto make = joint.make;
		const Transform here(Matrix3(), joined_at(i));
		const std::string frames_finite = "Condition ' !ps_sw_finite(" + joint.frame_A + ") || !ps_sw_finite(" + joint.frame_B + ") ' is true. returned: RID()";
		const std::string frames_within = "Condition ' !ps_sw_within(" + joint.frame_A + ".origin, BodySW::ORIGIN_MAX) || !ps_sw_within(" + joint.frame_B + ".origin, BodySW::ORIGIN_MAX) ' is true. returned: RID()";
		const PhysicsBoundsReports frame_origin = physics_bounds_origin(frames_finite, frames_within);
		const PhysicsBoundsReports frame_basis = physics_bounds_not_finite(frames_finite);
		parts.push_back({ joint.create, "frame A's origin", [=](float p_v) { made = make(joined[i], Transform(Matrix3(), Vector3(0, p_v, 0)), RID(), here); }, made_text, 0.25f, frame_origin });
		parts.push_back({ joint.create, "frame A's basis", [=](float p_v) { made = make(joined[i], Transform(Matrix3(Vector3(1, 0, 0), p_v), Vector3()), RID(), here); }, made_text, 0.5f, frame_basis });
		parts.push_back({ joint.create, "frame B's origin", [=](float p_v) { made = make(joined[i], Transform(), RID(), Transform(Matrix3(), Vector3(here.origin.x, p_v, 0))); }, made_text, 5, frame_origin });
		parts.push_back({ joint.create, "frame B's basis", [=](float p_v) { made = make(joined[i], Transform(), RID(), Transform(Matrix3(Vector3(1, 0, 0), p_v), here.origin)); }, made_text, 0.5f, frame_basis });
		const auto set = joint.set;
		const auto get = joint.get;
		for (int p = 0; p < joint.params; p++) {
			parts.push_back({ joint.set_param, "parameter " + std::to_string(p), [=](float p_v) { set(p, p_v); }, [=]() { return text(get(p)); }, 0.125f, joint_param, text(0.125f) });
		}
	}
	for (int p = PS::PIN_JOINT_BIAS; p <= PS::PIN_JOINT_IMPULSE_CLAMP; p++) {
		const PS::PinJointParam param = PS::PinJointParam(p);
		parts.push_back({ "pin_joint_set_param", "parameter " + std::to_string(p), [=](float p_v) { ps->pin_joint_set_param(pin, param, p_v); }, [=]() { return text(ps->pin_joint_get_param(pin, param)); }, 0.125f,
				joint_param, text(0.125f) });
	}

	const auto make_world = [this]() { world(); };
	const auto step_world = [this]() { return run(3); };
	physics_bounds_try_setters(PHYSICS_BOUNDS_3D, parts, make_world, step_world);
}
