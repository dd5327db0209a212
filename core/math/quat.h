/*************************************************************************/
/*  quat.h                                                               */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_QUAT_H
#define VARLO_CORE_MATH_QUAT_H

// The rotation quaternion: (x, y, z) is the vector part, w the scalar part.
// A plain single-precision value; unit length is expected by the rotation
// operations and never enforced.
//
// Sign conventions: the product is the Hamilton product and xform applies
// this·v·inverse(). Quat(axis, angle) stores (axis·sin(-angle/2)/|axis|,
// cos(-angle/2)), so about (0, 0, 1) a positive angle takes (1, 0, 0) to
// (cos angle, -sin angle, 0), the same sense as Matrix3(axis, angle);
// get_axis_and_angle reverses exactly that encoding.
//
// Conversion to and from Matrix3 lives in Matrix3. Only the text form
// allocates.

#include "core/math/math_funcs.h"
#include "core/math/vector3.h"
#include "core/typedefs.h"

class String;

class Quat {
public:
	real_t x, y, z, w;

	// x·q.x + y·q.y + z·q.z + w·q.w, summed in that order.
	inline real_t dot(const Quat &p_q) const;
	// dot() with itself.
	inline real_t length_squared() const;
	// Root of length_squared(), taken in double and narrowed.
	real_t length() const;
	// Multiplies every component by 1/length() (float); no zero check.
	void normalize();
	Quat normalized() const;
	// The conjugate (-x, -y, -z, w): the inverse of a unit quaternion.
	inline Quat inverse() const;

	// Rotation from Euler angles (radians); see quat.cpp for the half-angle
	// products. Only x set turns about the y axis, only y about x, only z
	// about z.
	void set_euler(const Vector3 &p_euler);

	// Spherical interpolation along the shorter arc (q or -q); not renormalised.
	Quat slerp(const Quat &p_q, const real_t &p_t) const;
	// Spherical interpolation without the shorter-arc flip; returns this
	// unchanged when |dot| > 0.9999.
	Quat slerpni(const Quat &p_q, const real_t &p_t) const;
	// Cubic spline through slerp and slerpni; t = 0 gives this.
	Quat cubic_slerp(const Quat &p_q, const Quat &p_prep, const Quat &p_postq, const real_t &p_t) const;

	// r_angle = 2·acos(w); r_axis = (-x, -y, -z) / sqrt(1 - w·w). No guard:
	// for w = ±1 the axis is not finite.
	void get_axis_and_angle(Vector3 &r_axis, real_t &r_angle) const;

	// Hamilton product, in place; all four results use the old values.
	inline void operator*=(const Quat &p_q);
	inline Quat operator*(const Quat &p_q) const;

	// This times the pure quaternion (v, 0).
	inline Quat operator*(const Vector3 &p_v) const;

	// Rotates a vector: (this·v)·inverse(), vector part.
	inline Vector3 xform(const Vector3 &p_v) const;

	inline Quat operator-(const Quat &p_q) const;
	inline Quat operator-() const;
	inline void operator*=(const real_t &p_s);
	inline Quat operator*(const real_t &p_s) const;
	// Multiplies by 1/s.
	inline void operator/=(const real_t &p_s);
	inline Quat operator/(const real_t &p_s) const;

	// Exact comparison of the four components.
	inline bool operator==(const Quat &p_q) const;

	// "x,y,z,w", each by String::num, no spaces.
	operator String() const;

	inline void set(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
		x = p_x;
		y = p_y;
		z = p_z;
		w = p_w;
	}
	inline Quat(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
		x = p_x;
		y = p_y;
		z = p_z;
		w = p_w;
	}
	// Rotation by p_angle radians about p_axis (any non-zero length; the
	// axis is normalised by the division). A zero axis gives (0, 0, 0, 0).
	Quat(const Vector3 &p_axis, const real_t &p_angle);
	// Shortest arc turning direction p_v0 into p_v1 (both unit length);
	// opposite directions give a half turn about y, (0, 1, 0, 0).
	Quat(const Vector3 &p_v0, const Vector3 &p_v1);
	// The identity.
	inline Quat() {
		x = y = z = 0;
		w = 1;
	}
};

// ---- Inline bodies ---------------------------------------------------------

real_t Quat::dot(const Quat &p_q) const {
	return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w;
}

real_t Quat::length_squared() const {
	return dot(*this);
}

Quat Quat::inverse() const {
	return Quat(-x, -y, -z, w);
}

void Quat::operator*=(const Quat &p_q) {
	set(w * p_q.x + x * p_q.w + y * p_q.z - z * p_q.y,
			w * p_q.y + y * p_q.w + z * p_q.x - x * p_q.z,
			w * p_q.z + z * p_q.w + x * p_q.y - y * p_q.x,
			w * p_q.w - x * p_q.x - y * p_q.y - z * p_q.z);
}

Quat Quat::operator*(const Quat &p_q) const {
	Quat r = *this;
	r *= p_q;
	return r;
}

Quat Quat::operator*(const Vector3 &p_v) const {
	return Quat(w * p_v.x + y * p_v.z - z * p_v.y,
			w * p_v.y + z * p_v.x - x * p_v.z,
			w * p_v.z + x * p_v.y - y * p_v.x,
			-x * p_v.x - y * p_v.y - z * p_v.z);
}

Vector3 Quat::xform(const Vector3 &p_v) const {
	Quat q = *this * p_v;
	q *= this->inverse();
	return Vector3(q.x, q.y, q.z);
}

Quat Quat::operator-(const Quat &p_q) const {
	return Quat(x - p_q.x, y - p_q.y, z - p_q.z, w - p_q.w);
}

Quat Quat::operator-() const {
	return Quat(-x, -y, -z, -w);
}

void Quat::operator*=(const real_t &p_s) {
	x *= p_s;
	y *= p_s;
	z *= p_s;
	w *= p_s;
}

Quat Quat::operator*(const real_t &p_s) const {
	return Quat(x * p_s, y * p_s, z * p_s, w * p_s);
}

void Quat::operator/=(const real_t &p_s) {
	*this *= 1.0f / p_s;
}

Quat Quat::operator/(const real_t &p_s) const {
	return *this * (1.0f / p_s);
}

bool Quat::operator==(const Quat &p_q) const {
	return x == p_q.x && y == p_q.y && z == p_q.z && w == p_q.w;
}

#endif // VARLO_CORE_MATH_QUAT_H
