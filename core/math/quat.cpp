/*************************************************************************/
/*  quat.cpp                                                             */
/*************************************************************************/
#include "core/math/quat.h"

#include "core/ustring.h"

// Precision notes: every trigonometric value and root is computed by Math in
// double and narrowed where it is stored in a real_t; literals written as
// doubles (1.0, 0.5) keep the surrounding step in double on purpose.

real_t Quat::length() const {
	return Math::sqrt(length_squared());
}

void Quat::normalize() {
	*this /= length();
}

Quat Quat::normalized() const {
	return *this / length();
}

void Quat::set_euler(const Vector3 &p_euler) {
	real_t half1 = p_euler.x * 0.5f;
	real_t half2 = p_euler.y * 0.5f;
	real_t half3 = p_euler.z * 0.5f;

	real_t cos1 = Math::cos(half1);
	real_t sin1 = Math::sin(half1);
	real_t cos2 = Math::cos(half2);
	real_t sin2 = Math::sin(half2);
	real_t cos3 = Math::cos(half3);
	real_t sin3 = Math::sin(half3);

	// Each product runs left to right.
	set(sin3 * cos2 * sin1 + cos3 * sin2 * cos1,
			cos3 * cos2 * sin1 - sin3 * sin2 * cos1,
			sin3 * cos2 * cos1 - cos3 * sin2 * sin1,
			cos3 * cos2 * cos1 + sin3 * sin2 * sin1);
}

Quat Quat::slerp(const Quat &p_q, const real_t &p_t) const {
	real_t to[4];
	real_t cosom = dot(p_q);

	// The shorter arc: q and -q are the same rotation.
	if (cosom < 0) {
		cosom = -cosom;
		to[0] = -p_q.x;
		to[1] = -p_q.y;
		to[2] = -p_q.z;
		to[3] = -p_q.w;
	} else {
		to[0] = p_q.x;
		to[1] = p_q.y;
		to[2] = p_q.z;
		to[3] = p_q.w;
	}

	real_t scale0, scale1;
	if ((1.0 - cosom) > 1e-5) {
		real_t omega = Math::acos(cosom);
		real_t sinom = Math::sin(omega);
		scale0 = Math::sin((1.0 - p_t) * omega) / sinom;
		scale1 = Math::sin(p_t * omega) / sinom;
	} else {
		// Nearly equal rotations: sin(omega) would vanish, blend linearly.
		scale0 = 1.0 - p_t;
		scale1 = p_t;
	}

	return Quat(scale0 * x + scale1 * to[0],
			scale0 * y + scale1 * to[1],
			scale0 * z + scale1 * to[2],
			scale0 * w + scale1 * to[3]);
}

Quat Quat::slerpni(const Quat &p_q, const real_t &p_t) const {
	real_t d = dot(p_q);

	if (Math::absf(d) > 0.9999f)
		return *this;

	real_t theta = Math::acos(d);
	real_t sin_t = 1.0 / Math::sin(theta);
	real_t new_factor = Math::sin(p_t * theta) * sin_t;
	real_t inv_factor = Math::sin((1.0 - p_t) * theta) * sin_t;

	return Quat(inv_factor * x + new_factor * p_q.x,
			inv_factor * y + new_factor * p_q.y,
			inv_factor * z + new_factor * p_q.z,
			inv_factor * w + new_factor * p_q.w);
}

Quat Quat::cubic_slerp(const Quat &p_q, const Quat &p_prep, const Quat &p_postq, const real_t &p_t) const {
	// t2 is 0 at both ends, so the spline passes through this and the target.
	real_t t2 = (1.0f - p_t) * p_t * 2;
	Quat sp = slerp(p_q, p_t);
	Quat sq = p_prep.slerpni(p_postq, p_t);
	return sp.slerpni(sq, t2);
}

void Quat::get_axis_and_angle(Vector3 &r_axis, real_t &r_angle) const {
	r_angle = 2 * Math::acos(w);
	// The axis is negated because the constructor stores sin(-angle/2).
	r_axis = Vector3(-x, -y, -z) / Math::sqrt(1 - w * w);
}

Quat::operator String() const {
	return String::num(x) + "," + String::num(y) + "," + String::num(z) + "," + String::num(w);
}

Quat::Quat(const Vector3 &p_axis, const real_t &p_angle) {
	real_t d = p_axis.length();
	if (d == 0) {
		set(0, 0, 0, 0);
	} else {
		// Dividing by |axis| normalises the axis on the way.
		real_t s = Math::sin(-p_angle * 0.5) / d;
		set(p_axis.x * s, p_axis.y * s, p_axis.z * s, Math::cos(-p_angle * 0.5));
	}
}

Quat::Quat(const Vector3 &p_v0, const Vector3 &p_v1) {
	Vector3 c = p_v0.cross(p_v1);
	real_t d = p_v0.dot(p_v1);

	if (d < -0.99999) {
		// Opposite directions: any axis perpendicular to them works; take y.
		x = 0;
		y = 1;
		z = 0;
		w = 0;
	} else {
		real_t s = Math::sqrt((1.0f + d) * 2.0f);
		real_t rs = 1.0f / s;
		x = c.x * rs;
		y = c.y * rs;
		z = c.z * rs;
		w = s * 0.5f;
	}
}
