/*************************************************************************/
/*  vector3.cpp                                                          */
/*************************************************************************/
#include "core/math/vector3.h"

#include "core/error_macros.h"
#include "core/ustring.h"

void Vector3::set_axis(int p_axis, real_t p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	coord[p_axis] = p_value;
}

real_t Vector3::get_axis(int p_axis) const {
	ERR_FAIL_INDEX_V(p_axis, 3, 0);
	return operator[](p_axis);
}

// Snaps one component: move up by half a step, then drop the remainder
// towards -infinity (for a positive step), so c becomes step · floor(c/step +
// 1/2), the rounding Math::stepify uses. fmod keeps the dividend's sign, so a
// negative remainder is turned into the floored one by one more step;
// dropping the fmod remainder alone would truncate negative values towards
// zero (-0.7 would give 0) while positive ones round to nearest.
static inline real_t _snap_component(real_t p_value, real_t p_step) {
	real_t c = (real_t)((double)p_value + (double)p_step / 2.0);
	double rem = Math::fmod(c, p_step);
	double snapped = c - rem;
	// Floored remainder has the sign of the step. A NaN remainder (step 0)
	// fails the first test and leaves NaN.
	if (rem != 0 && (rem < 0) != (p_step < 0))
		snapped -= p_step;
	return (real_t)snapped;
}

void Vector3::snap(real_t p_step) {
	x = _snap_component(x, p_step);
	y = _snap_component(y, p_step);
	z = _snap_component(z, p_step);
}

Vector3 Vector3::snapped(real_t p_step) const {
	Vector3 v = *this;
	v.snap(p_step);
	return v;
}

// Catmull-Rom through p1 (t = 0) and p2 (t = 1), p0 and p3 shaping the
// tangents. The grouping is fixed: results are compared bit for bit.
static inline Vector3 _catmull_rom(const Vector3 &p0, const Vector3 &p1, const Vector3 &p2, const Vector3 &p3, real_t t) {
	real_t t2 = t * t;
	real_t t3 = t2 * t;
	return ((((p1 * 2.0f) + (-p0 + p2) * t) + (((p0 * 2.0f - p1 * 5.0f) + p2 * 4.0f) - p3) * t2) + (((-p0 + p1 * 3.0f) - p2 * 3.0f) + p3) * t3) * 0.5f;
}

Vector3 Vector3::cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const {
	return _catmull_rom(p_pre_a, *this, p_b, p_post_b, p_t);
}

Vector3 Vector3::cubic_interpolaten(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const {
	Vector3 p0 = p_pre_a;
	Vector3 p1 = *this;
	Vector3 p2 = p_b;
	Vector3 p3 = p_post_b;

	// Outer points rescaled to the middle segment's length, so uneven
	// spacing of the control points does not overshoot.
	real_t ab = p0.distance_to(p1);
	real_t bc = p1.distance_to(p2);
	real_t cd = p2.distance_to(p3);
	if (ab > 0)
		p0 = p1 + (p0 - p1) * (bc / ab);
	if (cd > 0)
		p3 = p2 + (p3 - p2) * (bc / cd);

	return _catmull_rom(p0, p1, p2, p3, p_t);
}

Vector3::operator String() const {
	return (rtos(x) + ", " + rtos(y) + ", " + rtos(z));
}
