/*************************************************************************/
/*  physics_bounds.h                                                     */
/*************************************************************************/
// What the 2D and 3D software physics servers share of the bounds they
// keep bodies and steps within (the bounds themselves, with why each is
// what it is, are BodySW's and Body2DSW's VELOCITY_MAX and ORIGIN_MAX and
// the servers' STEP_MIN and STEP_MAX):
//   physics_within ...... every axis of a value within ±bound
//   PhysicsStepCarry .... the steps a server takes out of those asked for
//
// Every setter of either server refuses a number, a vector or a place that
// is not finite, and a place whose origin is not within ±ORIGIN_MAX: a
// body's, and every place given in one or beside one (its shapes', an
// area's and its shapes', a 3D joint's frames), since each ends up in the
// broad phase's boxes or the solver's sums. A refused value is reported
// once and changes nothing.
//
// Each file that reports a failed test wraps physics_within in a name of
// its own (body_sw_within, body2d_within, ps_sw_within, ps2d_within): the
// report quotes the name.
#ifndef VARLO_SERVERS_PHYSICS_BOUNDS_H
#define VARLO_SERVERS_PHYSICS_BOUNDS_H

#include "core/math/math_2d.h"
#include "core/math/math_funcs.h"
#include "core/math/vector3.h"

/// Whether every axis of p_value lies within ±p_bound; false for a NaN one
/// (every comparison with it is false).
inline bool physics_within(real_t p_value, real_t p_bound) {
	return Math::abs(p_value) <= p_bound;
}
inline bool physics_within(const Vector2 &p_value, real_t p_bound) {
	return Math::abs(p_value.x) <= p_bound && Math::abs(p_value.y) <= p_bound;
}
inline bool physics_within(const Vector3 &p_value, real_t p_bound) {
	return Math::abs(p_value.x) <= p_bound && Math::abs(p_value.y) <= p_bound && Math::abs(p_value.z) <= p_bound;
}

/// The steps a server takes out of the steps it is asked for, given in
/// order. One of at least the shortest step the server takes is taken as it
/// is. A shorter one (a tiny time scale) is not lengthened, which would run
/// the world faster than asked (at 5e-7 s a step, twice as fast), nor taken,
/// since the contact bias and a kinematic body's velocity divide by the
/// step: it is carried over and joins the steps after it until they add up
/// to the shortest step. Over any run the time taken thus differs from the
/// time asked for by what is carried: it trails by less than the shortest
/// step, or leads by at most half a float's rounding of the step last taken
/// (a step is a float, the sum it rounds is not). A run of steps that are
/// all long enough is taken bit for bit as asked.
class PhysicsStepCarry {
	// Asked for and not taken yet: under the shortest step, and below zero
	// by at most half a float's rounding when the step taken rounded up. A
	// double, so that the sum of a million tiny steps loses nothing a float
	// step would notice; what rounding the sum to a float step drops or adds
	// stays here.
	double carried = 0;

public:
	/// Adds p_step (above 0) to what is carried; true with r_step the step
	/// to take when that reaches p_min, false (nothing to take) before.
	bool take(float p_step, float p_min, float &r_step) {
		if (carried == 0 && p_step >= p_min) {
			r_step = p_step;
			return true;
		}
		const double due = carried + double(p_step);
		if (due < double(p_min)) {
			carried = due;
			return false;
		}
		r_step = float(due);
		carried = due - double(r_step);
		return true;
	}
};

#endif // VARLO_SERVERS_PHYSICS_BOUNDS_H
