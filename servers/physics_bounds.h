/*************************************************************************/
/*  physics_bounds.h                                                     */
/*************************************************************************/
// What the 2D and 3D software physics servers share of the bounds they
// keep bodies and steps within (the bounds themselves, with why each is
// what it is, are BodySW's and Body2DSW's VELOCITY_MAX and ORIGIN_MAX and
// the servers' STEP_MIN and STEP_MAX):
//   physics_within ...... every axis of a value within ±bound
//
// Each file that reports a failed test wraps physics_within in a name of
// its own (body_sw_within, body2d_within, ps_sw_within): the report quotes
// the name.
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

#endif // VARLO_SERVERS_PHYSICS_BOUNDS_H
