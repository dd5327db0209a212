/*************************************************************************/
/*  vector3.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_VECTOR3_H
#define VARLO_CORE_MATH_VECTOR3_H

// The 3D point and direction value. Three single-precision components with no
// shared storage; every operation is small, pure and computes in float with
// the grouping written here, because results are relied on bit for bit.
// Square roots and remainders go through Math (double) and are narrowed back
// before use. Only the text form allocates.

#include "core/math/math_funcs.h"
#include "core/typedefs.h"

class String;
class Matrix3;

struct Vector3 {
	enum Axis : int {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	union {
		struct {
			real_t x;
			real_t y;
			real_t z;
		};
		// The same three cells by index: 0 is x, 1 is y, 2 is z.
		real_t coord[3];
	};

	// Unchecked element access (index 0..2 is the caller's promise).
	inline const real_t &operator[](int p_axis) const { return coord[p_axis]; }
	inline real_t &operator[](int p_axis) { return coord[p_axis]; }

	// Checked element access: an axis outside 0..2 reports and changes nothing.
	void set_axis(int p_axis, real_t p_value);
	// Checked element access: an axis outside 0..2 reports and returns 0.
	real_t get_axis(int p_axis) const;

	// Index of the smallest component; ties go to the later axis.
	inline int min_axis() const;
	// Index of the largest component; ties go to the earlier axis.
	inline int max_axis() const;

	// sqrt of length_squared(), root taken in double and narrowed.
	inline real_t length() const;
	// (x·x + y·y) + z·z.
	inline real_t length_squared() const;

	// Divides by the length; a length of exactly 0 gives (0, 0, 0).
	inline void normalize();
	inline Vector3 normalized() const;
	// (1/x, 1/y, 1/z), no check for zero components.
	inline Vector3 inverse() const;

	// Rounds each component to the nearest multiple of p_step, halves up.
	void snap(real_t p_step);
	Vector3 snapped(real_t p_step) const;

	// Turns the vector about p_axis by p_phi radians (see Matrix3(axis, phi)).
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Vector3 rotated(const Vector3 &p_axis, real_t p_phi) const;

	// Per component x + (b.x - x)·t.
	inline Vector3 linear_interpolate(const Vector3 &p_b, real_t p_t) const;
	// Catmull-Rom between this (t = 0) and p_b (t = 1).
	Vector3 cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const;
	// As cubic_interpolate, with the outer control points first rescaled to
	// the length of the middle segment.
	Vector3 cubic_interpolaten(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const;

	inline Vector3 cross(const Vector3 &p_b) const;
	inline real_t dot(const Vector3 &p_b) const;

	// Each component with its sign bit cleared.
	inline Vector3 abs() const;

	inline real_t distance_to(const Vector3 &p_b) const;
	inline real_t distance_squared_to(const Vector3 &p_b) const;

	// v - this·(this·v): v sliding along the surface whose normal is this.
	inline Vector3 slide(const Vector3 &p_vec) const;
	// v - this·(this·v)·2: v mirrored in the plane whose normal is this.
	inline Vector3 reflect(const Vector3 &p_vec) const;

	// Component-wise arithmetic.
	inline Vector3 &operator+=(const Vector3 &p_v);
	inline Vector3 operator+(const Vector3 &p_v) const;
	inline Vector3 &operator-=(const Vector3 &p_v);
	inline Vector3 operator-(const Vector3 &p_v) const;
	inline Vector3 &operator*=(const Vector3 &p_v);
	inline Vector3 operator*(const Vector3 &p_v) const;
	inline Vector3 &operator/=(const Vector3 &p_v);
	inline Vector3 operator/(const Vector3 &p_v) const;

	// Scalar forms; division divides each component (no reciprocal).
	inline Vector3 &operator*=(real_t p_scalar);
	inline Vector3 operator*(real_t p_scalar) const;
	inline Vector3 &operator/=(real_t p_scalar);
	inline Vector3 operator/(real_t p_scalar) const;

	inline Vector3 operator-() const;

	// Exact comparison of all three components.
	inline bool operator==(const Vector3 &p_v) const;
	inline bool operator!=(const Vector3 &p_v) const;
	// Lexicographic order, x first (the key order of maps and sets).
	inline bool operator<(const Vector3 &p_v) const;
	inline bool operator<=(const Vector3 &p_v) const;

	// "x, y, z", each component as rtos text.
	operator String() const;

	inline Vector3() {
		x = y = z = 0;
	}
	inline Vector3(real_t p_x, real_t p_y, real_t p_z) {
		x = p_x;
		y = p_y;
		z = p_z;
	}
};

// A scalar on the left of * scales like one on the right.
inline Vector3 operator*(real_t p_scalar, const Vector3 &p_vec) {
	return p_vec * p_scalar;
}

// ---- Inline bodies ---------------------------------------------------------

int Vector3::min_axis() const {
	return x < y ? (x < z ? 0 : 2) : (y < z ? 1 : 2);
}

int Vector3::max_axis() const {
	return x < y ? (y < z ? 2 : 1) : (x < z ? 2 : 0);
}

real_t Vector3::length_squared() const {
	return (x * x + y * y) + z * z;
}

real_t Vector3::length() const {
	return (real_t)Math::sqrt(length_squared());
}

void Vector3::normalize() {
	real_t l = length();
	if (l == 0) {
		x = y = z = 0;
	} else {
		x /= l;
		y /= l;
		z /= l;
	}
}

Vector3 Vector3::normalized() const {
	Vector3 v = *this;
	v.normalize();
	return v;
}

Vector3 Vector3::inverse() const {
	return Vector3(1.0f / x, 1.0f / y, 1.0f / z);
}

Vector3 Vector3::linear_interpolate(const Vector3 &p_b, real_t p_t) const {
	return Vector3(
			x + (p_b.x - x) * p_t,
			y + (p_b.y - y) * p_t,
			z + (p_b.z - z) * p_t);
}

Vector3 Vector3::cross(const Vector3 &p_b) const {
	return Vector3(
			(y * p_b.z) - (z * p_b.y),
			(z * p_b.x) - (x * p_b.z),
			(x * p_b.y) - (y * p_b.x));
}

real_t Vector3::dot(const Vector3 &p_b) const {
	return (x * p_b.x + y * p_b.y) + z * p_b.z;
}

Vector3 Vector3::abs() const {
	return Vector3(Math::absf(x), Math::absf(y), Math::absf(z));
}

real_t Vector3::distance_to(const Vector3 &p_b) const {
	return (p_b - *this).length();
}

real_t Vector3::distance_squared_to(const Vector3 &p_b) const {
	return (p_b - *this).length_squared();
}

Vector3 Vector3::slide(const Vector3 &p_vec) const {
	return p_vec - *this * this->dot(p_vec);
}

Vector3 Vector3::reflect(const Vector3 &p_vec) const {
	return p_vec - *this * this->dot(p_vec) * 2.0f;
}

Vector3 &Vector3::operator+=(const Vector3 &p_v) {
	x += p_v.x;
	y += p_v.y;
	z += p_v.z;
	return *this;
}

Vector3 Vector3::operator+(const Vector3 &p_v) const {
	return Vector3(x + p_v.x, y + p_v.y, z + p_v.z);
}

Vector3 &Vector3::operator-=(const Vector3 &p_v) {
	x -= p_v.x;
	y -= p_v.y;
	z -= p_v.z;
	return *this;
}

Vector3 Vector3::operator-(const Vector3 &p_v) const {
	return Vector3(x - p_v.x, y - p_v.y, z - p_v.z);
}

Vector3 &Vector3::operator*=(const Vector3 &p_v) {
	x *= p_v.x;
	y *= p_v.y;
	z *= p_v.z;
	return *this;
}

Vector3 Vector3::operator*(const Vector3 &p_v) const {
	return Vector3(x * p_v.x, y * p_v.y, z * p_v.z);
}

Vector3 &Vector3::operator/=(const Vector3 &p_v) {
	x /= p_v.x;
	y /= p_v.y;
	z /= p_v.z;
	return *this;
}

Vector3 Vector3::operator/(const Vector3 &p_v) const {
	return Vector3(x / p_v.x, y / p_v.y, z / p_v.z);
}

Vector3 &Vector3::operator*=(real_t p_scalar) {
	x *= p_scalar;
	y *= p_scalar;
	z *= p_scalar;
	return *this;
}

Vector3 Vector3::operator*(real_t p_scalar) const {
	return Vector3(x * p_scalar, y * p_scalar, z * p_scalar);
}

Vector3 &Vector3::operator/=(real_t p_scalar) {
	x /= p_scalar;
	y /= p_scalar;
	z /= p_scalar;
	return *this;
}

Vector3 Vector3::operator/(real_t p_scalar) const {
	return Vector3(x / p_scalar, y / p_scalar, z / p_scalar);
}

Vector3 Vector3::operator-() const {
	return Vector3(-x, -y, -z);
}

bool Vector3::operator==(const Vector3 &p_v) const {
	return (x == p_v.x && y == p_v.y && z == p_v.z);
}

bool Vector3::operator!=(const Vector3 &p_v) const {
	return (x != p_v.x || y != p_v.y || z != p_v.z);
}

bool Vector3::operator<(const Vector3 &p_v) const {
	if (x == p_v.x) {
		if (y == p_v.y)
			return z < p_v.z;
		return y < p_v.y;
	}
	return x < p_v.x;
}

bool Vector3::operator<=(const Vector3 &p_v) const {
	if (x == p_v.x) {
		if (y == p_v.y)
			return z <= p_v.z;
		return y < p_v.y;
	}
	return x < p_v.x;
}

#endif // VARLO_CORE_MATH_VECTOR3_H
