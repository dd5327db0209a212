/*************************************************************************/
/*  test_joints_exact.cpp                                                */
/*************************************************************************/
// The five joints worked by hand: one setup and one or two solver passes
// over bodies of known mass, inertia, pose and velocity, and the velocities
// they leave. Every body is a unit sphere: mass 1 gives inverse mass 1 and
// inverse inertia 2.5 on each axis, mass 2 gives 0.5 and 1.25, a static body
// gives 0 and 0. The step is 0.5 s, so most of the arithmetic is exact.

#include "servers/physics/body_sw.h"
#include "servers/physics/joints/cone_twist_joint_sw.h"
#include "servers/physics/joints/generic_6dof_joint_sw.h"
#include "servers/physics/joints/hinge_joint_sw.h"
#include "servers/physics/joints/pin_joint_sw.h"
#include "servers/physics/joints/slider_joint_sw.h"
#include "servers/physics/shape_sw.h"
#include "support/test_env.h"

#include "core/math/math_funcs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

typedef PhysicsServer PS;

const float JOINT_STEP = 0.5f; // the step of every case

/// Quarter turns, written out so that they are exact.
const Matrix3 TURN_Z_90(0, -1, 0, 1, 0, 0, 0, 0, 1);
const Matrix3 TURN_Z_MINUS_90(0, 1, 0, -1, 0, 0, 0, 0, 1);
const Matrix3 TURN_X_90(1, 0, 0, 0, 0, -1, 0, 1, 0);
/// A turn about z that takes x to (0.6, 0.8, 0), about 53 degrees.
const Matrix3 TURN_Z_53(0.6f, -0.8f, 0, 0.8f, 0.6f, 0, 0, 0, 1);

struct BodySpec {
	PS::BodyMode mode;
	real_t mass;
	Vector3 origin;
	Matrix3 basis;
	Vector3 v, w;
};

BodySpec rigid(real_t p_mass, const Vector3 &p_origin = Vector3(), const Vector3 &p_v = Vector3(), const Vector3 &p_w = Vector3()) {
	return BodySpec{ PS::BODY_MODE_RIGID, p_mass, p_origin, Matrix3(), p_v, p_w };
}

BodySpec fixed(const Matrix3 &p_basis = Matrix3(), const Vector3 &p_origin = Vector3()) {
	return BodySpec{ PS::BODY_MODE_STATIC, 1, p_origin, p_basis, Vector3(), Vector3() };
}

/// What a case leaves on both bodies.
struct Velocities {
	Vector3 vA, wA, vB, wB;
};

class JointsExact : public ::testing::Test {
protected:
	std::vector<ShapeSW *> shapes;
	std::vector<BodySW *> bodies;
	std::vector<JointSW *> joints;

	void TearDown() override {
		for (JointSW *j : joints) {
			for (int i = 0; i < j->get_body_count(); i++)
				j->get_body_ptr()[i]->remove_constraint(j);
			memdelete(j);
		}
		for (BodySW *b : bodies) {
			b->remove_shape(0);
			memdelete(b);
		}
		for (ShapeSW *s : shapes)
			memdelete(s);
	}

	BodySW *make(const BodySpec &p_spec) {
		SphereShapeSW *s = memnew(SphereShapeSW);
		s->set_data(1.0f);
		shapes.push_back(s);
		BodySW *b = memnew(BodySW);
		bodies.push_back(b);
		b->add_shape(s);
		b->set_mode(p_spec.mode);
		b->set_param(PS::BODY_PARAM_MASS, p_spec.mass);
		b->set_state(PS::BODY_STATE_TRANSFORM, Transform(p_spec.basis, p_spec.origin));
		b->update_inertias();
		b->set_linear_velocity(p_spec.v);
		b->set_angular_velocity(p_spec.w);
		return b;
	}

	template <class T>
	T *keep(T *p_joint) {
		joints.push_back(p_joint);
		return p_joint;
	}

	/// One step of the joint: setup, then p_passes solver passes.
	static Velocities run(JointSW *p_joint, int p_passes = 1) {
		p_joint->setup(JOINT_STEP);
		for (int i = 0; i < p_passes; i++)
			p_joint->solve(JOINT_STEP);
		BodySW *A = p_joint->get_body_ptr()[0];
		BodySW *B = p_joint->get_body_ptr()[1];
		return Velocities{ A->get_linear_velocity(), A->get_angular_velocity(), B->get_linear_velocity(), B->get_angular_velocity() };
	}
};

/// p_tolerance 0 asks for the exact value; otherwise the float rounding the
/// formulas imply.
void expect_vector(const Vector3 &p_actual, const Vector3 &p_expected, float p_tolerance, const char *p_what) {
	SCOPED_TRACE(p_what);
	for (int i = 0; i < 3; i++) {
		if (p_tolerance == 0)
			EXPECT_EQ(p_actual[i], p_expected[i]) << "axis " << i;
		else
			EXPECT_NEAR(p_actual[i], p_expected[i], p_tolerance) << "axis " << i;
	}
}

void expect_velocities(const Velocities &p_actual, const Velocities &p_expected, float p_tolerance) {
	expect_vector(p_actual.vA, p_expected.vA, p_tolerance, "A linear");
	expect_vector(p_actual.wA, p_expected.wA, p_tolerance, "A angular");
	expect_vector(p_actual.vB, p_expected.vB, p_tolerance, "B linear");
	expect_vector(p_actual.wB, p_expected.wB, p_tolerance, "B angular");
}

} // namespace

TEST_F(JointsExact, BodiesOfTheCases) {
	BodySW *one = make(rigid(1));
	BodySW *two = make(rigid(2));
	BodySW *wall = make(fixed(TURN_Z_90));
	EXPECT_EQ(one->get_inv_mass(), 1.0f);
	EXPECT_EQ(one->get_inv_inertia(), Vector3(2.5, 2.5, 2.5));
	EXPECT_EQ(two->get_inv_mass(), 0.5f);
	EXPECT_EQ(two->get_inv_inertia(), Vector3(1.25, 1.25, 1.25));
	EXPECT_EQ(wall->get_inv_mass(), 0.0f);
	EXPECT_EQ(wall->get_inv_inertia(), Vector3());
	EXPECT_EQ(wall->get_transform().basis, TURN_Z_90);
}

// The pivots are corrected along x, y, z in turn, each axis reading the
// velocities the earlier ones left.
TEST_F(JointsExact, PinJointTable) {
	struct Row {
		const char *name;
		BodySpec a, b;
		Vector3 pivot_a, pivot_b;
		real_t clamp;
		Velocities expected;
		float tolerance;
	};
	const Row rows[] = {
		// Pivot (1, 1, 0) on A moving along x, the world holding it: each
		// row's diagonal is 1 + 2.5 |r x n|^2 = 3.5. The x impulse -1/3.5
		// stops the pivot along x but spins A about z by 5/7, which moves
		// the pivot along y at 5/7; the y row then takes -(5/7)/3.5.
		{ "the y row sees the x impulse", rigid(1, Vector3(), Vector3(1, 0, 0)), fixed(), Vector3(1, 1, 0), Vector3(1, 1, 0), 0,
				{ Vector3(5.0 / 7, -10.0 / 49, 0), Vector3(0, 0, 10.0 / 49), Vector3(), Vector3() }, 1e-6f },
		// Pivots 1 apart along x between two bodies at rest: diagonal
		// 1 + 0.5, impulse 0.3 * 1 / 0.5 / 1.5 = 0.4, shared by the masses.
		{ "the bias closes the gap", rigid(1), rigid(2, Vector3(2, 0, 0)), Vector3(), Vector3(-1, 0, 0), 0,
				{ Vector3(0.4, 0, 0), Vector3(), Vector3(-0.2, 0, 0), Vector3() }, 1e-7f },
		{ "a clamp bounds each impulse", rigid(1), rigid(2, Vector3(2, 0, 0)), Vector3(), Vector3(-1, 0, 0), 0.25,
				{ Vector3(0.25, 0, 0), Vector3(), Vector3(-0.125, 0, 0), Vector3() }, 0 },
		{ "a negative clamp is no bound", rigid(1), rigid(2, Vector3(2, 0, 0)), Vector3(), Vector3(-1, 0, 0), -1,
				{ Vector3(0.4, 0, 0), Vector3(), Vector3(-0.2, 0, 0), Vector3() }, 1e-7f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		PinJointSW *j = keep(memnew(PinJointSW(make(row.a), row.pivot_a, make(row.b), row.pivot_b)));
		j->set_param(PS::PIN_JOINT_IMPULSE_CLAMP, row.clamp);
		expect_velocities(run(j), row.expected, row.tolerance);
	}
}

// Identical frames on A and on the world unless a row says otherwise, so
// the hinge axis is z and the pivots meet at the origin.
TEST_F(JointsExact, HingeJointTable) {
	const real_t pi = Math_PI;
	struct Row {
		const char *name;
		BodySpec a, b;
		Vector3 pivot; // the frames' origin on both sides
		Vector3 axis; // when set, the joint is made from pivots and this axis on both sides
		std::function<void(HingeJointSW *)> set;
		Velocities expected;
		float tolerance;
	};
	auto none = [](HingeJointSW *) {};
	auto motor = [](real_t p_target, real_t p_bound) {
		return [=](HingeJointSW *j) {
			j->set_param(PS::HINGE_JOINT_MOTOR_TARGET_VELOCITY, p_target);
			j->set_param(PS::HINGE_JOINT_MOTOR_MAX_IMPULSE, p_bound);
			j->set_flag(PS::HINGE_JOINT_FLAG_ENABLE_MOTOR, true);
		};
	};
	auto limit = [](HingeJointSW *j) {
		j->set_param(PS::HINGE_JOINT_LIMIT_LOWER, -0.5f);
		j->set_param(PS::HINGE_JOINT_LIMIT_UPPER, 0.5f);
		j->set_flag(PS::HINGE_JOINT_FLAG_USE_LIMIT, true);
	};
	const Row rows[] = {
		// The spin across the axis meets A's angular mass 1/2.5 and stops;
		// the spin about the axis is free.
		{ "only the spin about the axis stays", rigid(1, Vector3(), Vector3(), Vector3(1, 0, 3)), fixed(), Vector3(), Vector3(), none,
				{ Vector3(), Vector3(0, 0, 3), Vector3(), Vector3() }, 1e-6f },
		// As the pin's first case, but the three point rows share one
		// reading of the velocity: the y row sees none, and the spin the x
		// row gave lies along the hinge axis, which the alignment leaves.
		{ "the point rows read the velocity once", rigid(1, Vector3(), Vector3(1, 0, 0)), fixed(), Vector3(1, 1, 0), Vector3(), none,
				{ Vector3(5.0 / 7, 0, 0), Vector3(0, 0, 5.0 / 7), Vector3(), Vector3() }, 1e-6f },
		// k = 1 / (2.5 + 1.25); the impulse 2k turns A by 2.5 * 2k = 4/3
		// and B back by 1.25 * 2k = 2/3: their difference is the target.
		{ "the motor drives both bodies", rigid(1), rigid(2), Vector3(), Vector3(), motor(2, 10),
				{ Vector3(), Vector3(0, 0, 4.0 / 3), Vector3(), Vector3(0, 0, -2.0 / 3) }, 1e-6f },
		{ "the motor's bound caps its impulse", rigid(1), fixed(), Vector3(), Vector3(), motor(2, 0.5),
				{ Vector3(), Vector3(0, 0, 1.25), Vector3(), Vector3() }, 0 },
		{ "a motor bound of 0 applies nothing", rigid(1), fixed(), Vector3(), Vector3(), motor(2, 0),
				{ Vector3(), Vector3(), Vector3(), Vector3() }, 0 },
		// The world's hinge axis a quarter turn away about x: the error
		// (2, 0, 0), from 1 / 0.5 s, times 1 / 2.5 turns A by 2 about x.
		{ "a crossed axis is turned into line", rigid(1), fixed(TURN_X_90), Vector3(), Vector3(), none,
				{ Vector3(), Vector3(2, 0, 0), Vector3(), Vector3() }, 1e-6f },
		// The world turned +90 degrees about z reads an angle of -pi/2: the
		// correction pi/2 - 0.5 at bias 0.3 over 0.5 s times k = 0.4 turns
		// A by 2.5 * 0.4 * 0.6 (pi/2 - 0.5).
		{ "below the lower limit A is turned up", rigid(1), fixed(TURN_Z_90), Vector3(), Vector3(), limit,
				{ Vector3(), Vector3(0, 0, 0.6 * (pi / 2 - 0.5)), Vector3(), Vector3() }, 1e-6f },
		{ "above the upper limit A is turned down", rigid(1), fixed(TURN_Z_MINUS_90), Vector3(), Vector3(), limit,
				{ Vector3(), Vector3(0, 0, -0.6 * (pi / 2 - 0.5)), Vector3(), Vector3() }, 1e-6f },
		// Already turning back faster than the correction asks: the limit
		// would have to pull, so it applies nothing.
		// Made from pivots and an axis: the axis along A's x takes the
		// frame (-z, y, x); the one along y takes (x, -z, y).
		{ "an axis along A's x", rigid(1, Vector3(), Vector3(), Vector3(3, 1, 2)), fixed(), Vector3(), Vector3(1, 0, 0), none,
				{ Vector3(), Vector3(3, 0, 0), Vector3(), Vector3() }, 1e-6f },
		{ "an axis along A's y", rigid(1, Vector3(), Vector3(), Vector3(3, 1, 2)), fixed(), Vector3(), Vector3(0, 1, 0), none,
				{ Vector3(), Vector3(0, 1, 0), Vector3(), Vector3() }, 1e-6f },
		{ "a limit never pulls", rigid(1, Vector3(), Vector3(), Vector3(0, 0, 5)), fixed(TURN_Z_90), Vector3(), Vector3(), limit,
				{ Vector3(), Vector3(0, 0, 5), Vector3(), Vector3() }, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		HingeJointSW *j;
		if (row.axis == Vector3())
			j = keep(memnew(HingeJointSW(make(row.a), make(row.b), Transform(Matrix3(), row.pivot), Transform(Matrix3(), row.pivot))));
		else
			j = keep(memnew(HingeJointSW(make(row.a), make(row.b), row.pivot, row.pivot, row.axis, row.axis)));
		row.set(j);
		expect_velocities(run(j), row.expected, row.tolerance);
	}
}

// A's frame is the identity: the slider axis is x. B is the world, whose
// frame origin sets the slider position.
TEST_F(JointsExact, SliderJointTable) {
	const real_t pi = Math_PI;
	struct Row {
		const char *name;
		BodySpec a, b;
		Vector3 frame_b_origin;
		std::function<void(SliderJointSW *)> set;
		real_t position;
		Velocities expected;
		float tolerance;
	};
	auto none = [](SliderJointSW *) {};
	auto range = [](SliderJointSW *j) {
		j->set_param(PS::SLIDER_JOINT_LINEAR_LIMIT_LOWER, -1);
		j->set_param(PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER, 2);
	};
	auto free_twist = [](SliderJointSW *j) {
		j->set_param(PS::SLIDER_JOINT_ANGULAR_LIMIT_LOWER, 1);
		j->set_param(PS::SLIDER_JOINT_ANGULAR_LIMIT_UPPER, -1);
	};
	const Row rows[] = {
		// Along the axis the default damping is 0; across it 1 with the
		// diagonal 1: the cross speed is taken away whole.
		{ "free along the axis, held across it", rigid(1, Vector3(), Vector3(1, 2, 0)), fixed(), Vector3(), none, 0,
				{ Vector3(1, 0, 0), Vector3(), Vector3(), Vector3() }, 0 },
		{ "spin about the axis stays, across it stops", rigid(1, Vector3(), Vector3(), Vector3(2, 3, 0)), fixed(), Vector3(), none, 0,
				{ Vector3(), Vector3(2, 0, 0), Vector3(), Vector3() }, 1e-6f },
		// Position 2.5 against the upper limit 2: depth 0.5, restitution
		// 0.7 over 0.5 s, diagonal 1.
		{ "past the upper limit", rigid(1), fixed(), Vector3(2.5, 0, 0), range, 2.5,
				{ Vector3(0.7f, 0, 0), Vector3(), Vector3(), Vector3() }, 0 },
		{ "past the lower limit", rigid(1), fixed(), Vector3(-3, 0, 0), range, -3,
				{ Vector3(-4 * 0.7f, 0, 0), Vector3(), Vector3(), Vector3() }, 0 },
		{ "inside the range it slides on", rigid(1, Vector3(), Vector3(1, 0, 0)), fixed(), Vector3(0.5, 0, 0), range, 0.5,
				{ Vector3(1, 0, 0), Vector3(), Vector3(), Vector3() }, 0 },
		// The world's frame turned 90 degrees about the axis against the
		// twist limits 0 and 0: depth pi/2 at restitution 0.7 over 0.5 s,
		// times 1 / 2.5, turns A by 0.7 pi.
		{ "a twist past the limits is turned back", rigid(1), fixed(TURN_X_90), Vector3(), none, 0,
				{ Vector3(), Vector3(0.7 * pi, 0, 0), Vector3(), Vector3() }, 2e-6f },
		// The world's axis a quarter turn away about z: the error (0, 0, 1)
		// over 0.5 s at restitution 0.7 times 1 / 2.5 turns A towards it.
		{ "a crossed axis is turned into line", rigid(1), fixed(TURN_Z_90), Vector3(), none, 0,
				{ Vector3(), Vector3(0, 0, 2 * 0.7), Vector3(), Vector3() }, 1e-6f },
		{ "lower above upper frees the twist", rigid(1), fixed(TURN_X_90), Vector3(), free_twist, 0,
				{ Vector3(), Vector3(), Vector3(), Vector3() }, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		SliderJointSW *j = keep(memnew(SliderJointSW(make(row.a), make(row.b), Transform(), Transform(Matrix3(), row.frame_b_origin))));
		row.set(j);
		expect_velocities(run(j), row.expected, row.tolerance);
		EXPECT_EQ(j->get_linear_pos(), row.position);
	}
}

// The main axis is x of both frames; the world is B.
TEST_F(JointsExact, ConeTwistJointTable) {
	const real_t pi = Math_PI;
	struct Row {
		const char *name;
		BodySpec a, b;
		Vector3 pivot;
		std::function<void(ConeTwistJointSW *)> set;
		int passes;
		Velocities expected;
		float tolerance;
	};
	auto none = [](ConeTwistJointSW *) {};
	auto twist_span = [](real_t p_span, real_t p_swing) {
		return [=](ConeTwistJointSW *j) {
			j->set_param(PS::CONE_TWIST_JOINT_TWIST_SPAN, p_span);
			j->set_param(PS::CONE_TWIST_JOINT_SWING_SPAN, p_swing);
		};
	};
	// B's axis at (0.6, 0.8): the fast arctangent reads 8/7 of pi/4, faded
	// by 100/101; squared over (pi/4)^2 that is 1.2803867, so the correction
	// 0.2803867 at bias 0.3 over 0.5 s, times k = 0.4, turns A about z.
	const real_t swing = 2.5 * 0.4 * 0.6 * 0.2803866767763865;
	const Row rows[] = {
		{ "the point rows read the velocity once", rigid(1, Vector3(), Vector3(1, 0, 0)), fixed(), Vector3(1, 1, 0), none, 1,
				{ Vector3(5.0 / 7, 0, 0), Vector3(0, 0, 5.0 / 7), Vector3(), Vector3() }, 1e-6f },
		{ "a swing past the cone", rigid(1), fixed(TURN_Z_53), Vector3(), none, 1,
				{ Vector3(), Vector3(0, 0, swing), Vector3(), Vector3() }, 1e-6f },
		// The second pass finds A turning at the corrected rate: nothing more.
		{ "a second pass adds nothing", rigid(1), fixed(TURN_Z_53), Vector3(), none, 2,
				{ Vector3(), Vector3(0, 0, swing), Vector3(), Vector3() }, 1e-6f },
		{ "a swing limit never pulls", rigid(1, Vector3(), Vector3(), Vector3(0, 0, 1)), fixed(TURN_Z_53), Vector3(), none, 1,
				{ Vector3(), Vector3(0, 0, 1), Vector3(), Vector3() }, 0 },
		// A quarter twist against the span 0.01: correction pi/2 - 0.01.
		{ "a twist past a small span", rigid(1), fixed(TURN_X_90), Vector3(), twist_span(0.01, pi / 4), 1,
				{ Vector3(), Vector3(0.6 * (pi / 2 - 0.01), 0, 0), Vector3(), Vector3() }, 2e-6f },
		// Turned the other way the lower branch acts, about -x.
		{ "a twist the other way", rigid(1), fixed(TURN_X_90.transposed()), Vector3(), twist_span(0.01, pi / 4), 1,
				{ Vector3(), Vector3(-0.6 * (pi / 2 - 0.01), 0, 0), Vector3(), Vector3() }, 2e-6f },
		// B's axis opposite to A's: the swing and twist axes have no length
		// and their limits no effective mass; they apply nothing.
		{ "an axis turned right round", rigid(1), fixed(TURN_Z_90 * TURN_Z_90), Vector3(), twist_span(0.01, pi / 4), 2,
				{ Vector3(), Vector3(), Vector3(), Vector3() }, 0 },
		{ "a negative span has no twist limit", rigid(1), fixed(TURN_X_90), Vector3(), twist_span(-1, pi / 4), 1,
				{ Vector3(), Vector3(), Vector3(), Vector3() }, 0 },
		{ "swing spans of 0 leave a plain point", rigid(1), fixed(TURN_X_90), Vector3(), twist_span(0.01, 0), 1,
				{ Vector3(), Vector3(), Vector3(), Vector3() }, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ConeTwistJointSW *j = keep(memnew(ConeTwistJointSW(make(row.a), make(row.b), Transform(Matrix3(), row.pivot), Transform(Matrix3(), row.pivot))));
		row.set(j);
		expect_velocities(run(j, row.passes), row.expected, row.tolerance);
	}
}

// Identical frames; the world is B unless a row says otherwise.
TEST_F(JointsExact, SixDofJointTable) {
	const real_t pi = Math_PI;
	struct Row {
		const char *name;
		BodySpec a, b;
		Vector3 frame_b_origin;
		std::function<void(Generic6DOFJointSW *)> set;
		Velocities expected;
		float tolerance;
	};
	auto none = [](Generic6DOFJointSW *) {};
	auto x_range = [](real_t p_lower, real_t p_upper) {
		return [=](Generic6DOFJointSW *j) {
			j->set_param(Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, p_lower);
			j->set_param(Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT, p_upper);
		};
	};
	auto z_motor = [](bool p_limit_flag, real_t p_force) {
		return [=](Generic6DOFJointSW *j) {
			j->set_flag(Vector3::AXIS_Z, PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, p_limit_flag);
			j->set_flag(Vector3::AXIS_Z, PS::G6DOF_JOINT_FLAG_ENABLE_MOTOR, true);
			j->set_param(Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY, 2);
			j->set_param(Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT, p_force);
		};
	};
	auto z_locked = [](Generic6DOFJointSW *j) {
		j->set_flag(Vector3::AXIS_Z, PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, true);
		j->set_param(Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_LOWER_LIMIT, 0);
		j->set_param(Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT, 0);
	};
	const float keep07 = 1 - 0.7f; // what the softness 0.7 leaves of a speed
	const Row rows[] = {
		// Locked axes at softness 0.7, damping 1, diagonal 1: 0.7 of each
		// component of the speed is taken away; the spin is free.
		{ "locked offsets take 0.7 of the speed", rigid(1, Vector3(), Vector3(1, 2, -1), Vector3(1, 2, 3)), fixed(), Vector3(), none,
				{ Vector3(keep07, 2 * keep07, -keep07), Vector3(1, 2, 3), Vector3(), Vector3() }, 0 },
		// Offset 2 over the upper limit 1: 0.7 * (0.5 * 1 / 0.5).
		{ "above the range", rigid(1), fixed(), Vector3(2, 0, 0), x_range(-1, 1),
				{ Vector3(0.7f, 0, 0), Vector3(), Vector3(), Vector3() }, 0 },
		{ "inside the range", rigid(1, Vector3(), Vector3(3, 0, 0)), fixed(), Vector3(0.5, 0, 0), x_range(-1, 1),
				{ Vector3(3, 0, 0), Vector3(), Vector3(), Vector3() }, 0 },
		// Moving back into the range faster than the correction: the sum
		// would go below 0, so the row applies nothing.
		{ "above the range it never pulls", rigid(1, Vector3(), Vector3(5, 0, 0)), fixed(), Vector3(2, 0, 0), x_range(-1, 1),
				{ Vector3(5, 0, 0), Vector3(), Vector3(), Vector3() }, 0 },
		// Equal limits hold the offset at 0, not at their value.
		{ "equal limits hold at zero", rigid(1), fixed(), Vector3(2, 0, 0), x_range(1, 1),
				{ Vector3(2 * 0.7f, 0, 0), Vector3(), Vector3(), Vector3() }, 0 },
		// The anchor lies on B's frame origin when only B can move: its
		// offset (0, 1, 0) from B makes the x row's diagonal 1 + 2.5 = 3.5
		// and the x impulse 0.7 * 1 / 3.5 = 0.2 spins B by 2.5 * 0.2; the y
		// row then sees B's point still, and pulls it down by 0.7.
		{ "the anchor follows the body that can move", fixed(), rigid(1, Vector3(), Vector3(1, 0, 0)), Vector3(0, 1, 0), none,
				{ Vector3(), Vector3(), Vector3(0.8, -0.7, 0), Vector3(0, 0, 0.5) }, 1e-6f },
		// The motor: softness 0.5 of the target 2 over the diagonal 2.5 asks
		// 0.4; the bound is the motor force 0.1 times the step. The motor
		// force parameter reaches the limit force, not the motor's: the
		// joint node sends all the parameters in order and relies on that.
		{ "the motor is bounded by its force", rigid(1), fixed(), Vector3(), z_motor(true, 1000),
				{ Vector3(), Vector3(0, 0, 2.5 * 0.1 * 0.5), Vector3(), Vector3() }, 1e-7f },
		{ "a motor without its limit flag does nothing", rigid(1), fixed(), Vector3(), z_motor(false, 1000),
				{ Vector3(), Vector3(), Vector3(), Vector3() }, 0 },
		// The world a quarter turn about z reads the angle -pi/2 below the
		// limit 0: target ERP 0.5 * (pi/2) / 0.5 at softness 0.5 over 2.5.
		{ "a violated angular limit turns A back", rigid(1), fixed(TURN_Z_90), Vector3(), z_locked,
				{ Vector3(), Vector3(0, 0, pi / 4), Vector3(), Vector3() }, 1e-6f },
		// Whichever force parameter came last bounds the limit: 0.1 * 0.5.
		{ "the later force write bounds the limit", rigid(1), fixed(TURN_Z_90), Vector3(), [&](Generic6DOFJointSW *j) {
			 z_locked(j);
			 j->set_param(Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT, 1000);
			 j->set_param(Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_FORCE_LIMIT, 0.1);
		 },
				{ Vector3(), Vector3(0, 0, 2.5 * 0.1 * 0.5), Vector3(), Vector3() }, 1e-7f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Generic6DOFJointSW *j = keep(memnew(Generic6DOFJointSW(make(row.a), make(row.b), Transform(), Transform(Matrix3(), row.frame_b_origin), true)));
		row.set(j);
		expect_velocities(run(j), row.expected, row.tolerance);
	}
}

// A character body has an inverse mass but no inverse inertia: no angular
// row can turn it, and each of their denominators is 0. Such a row applies
// nothing (its Jacobian entry reports the zero diagonal) rather than
// infinity times zero, which turned the body's velocities into NaN.
TEST_F(JointsExact, ARowNoBodyCanTurnAlongAppliesNothing) {
	BodySpec character = rigid(1, Vector3(), Vector3(1, 1, 1));
	character.mode = PS::BODY_MODE_CHARACTER;
	struct Row {
		const char *name;
		std::function<JointSW *(BodySW *, BodySW *)> make;
		Matrix3 world; // the world's turn, which puts an angular row to work
		Vector3 v;
	};
	const float keep07 = 1 - 0.7f;
	const Row rows[] = {
		{ "hinge", [](BodySW *a, BodySW *b) { return memnew(HingeJointSW(a, b, Transform(), Transform())); }, TURN_X_90, Vector3() },
		{ "slider", [](BodySW *a, BodySW *b) { return memnew(SliderJointSW(a, b, Transform(), Transform())); }, TURN_X_90, Vector3(1, 0, 0) },
		{ "cone-twist", [](BodySW *a, BodySW *b) { return memnew(ConeTwistJointSW(a, b, Transform(), Transform())); }, TURN_Z_53, Vector3() },
		{ "6-DOF", [](BodySW *a, BodySW *b) {
			 Generic6DOFJointSW *j = memnew(Generic6DOFJointSW(a, b, Transform(), Transform(), true));
			 j->set_flag(Vector3::AXIS_Z, PS::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT, true);
			 j->set_param(Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_LOWER_LIMIT, 0);
			 j->set_param(Vector3::AXIS_Z, PS::G6DOF_JOINT_ANGULAR_UPPER_LIMIT, 0);
			 return j;
		 },
				TURN_Z_90, Vector3(keep07, keep07, keep07) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		JointSW *j = keep(row.make(make(character), make(fixed(row.world))));
		OutputCapture capture;
		// The point rows still hold the body by its mass.
		expect_velocities(run(j), Velocities{ row.v, Vector3(), Vector3(), Vector3() }, 0);
		for (const std::string &error : capture.errors())
			EXPECT_EQ(error, "Condition ' m_Adiag <= real_t(0.0) ' is true.");
	}
}

// The joint's own fast arctangent is checked beside plane_space in
// test_joints_sw.cpp; here the Euler angles the 6-DOF joint reads.
TEST(JointsExactEuler, EulerAnglesAndThePoles) {
	const real_t half_pi = 1.5707964f;
	const real_t tilt = 0.64350110879328438; // atan2(0.6, 0.8)
	struct Row {
		const char *name;
		Matrix3 m;
		Vector3 angles;
		bool regular;
	};
	const Row rows[] = {
		{ "a quarter turn about z", TURN_Z_90, Vector3(0, 0, -half_pi), true },
		{ "a quarter turn about x", TURN_X_90, Vector3(-half_pi, 0, 0), true },
		{ "m[2][0] at 1", Matrix3(0, 0.6f, 0, 0, 0.8f, 0, 1, 0, 0), Vector3(tilt, half_pi, 0), false },
		{ "m[2][0] beyond -1", Matrix3(0, 0.6f, 0, 0, 0.8f, 0, -1.5f, 0, 0), Vector3(-tilt, -half_pi, 0), false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Vector3 angles;
		EXPECT_EQ(matrixToEulerXYZ(row.m, angles), row.regular);
		expect_vector(angles, row.angles, 1e-7f, "angles");
	}
}
