/*************************************************************************/
/*  matrix3.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_MATRIX3_H
#define VARLO_CORE_MATH_MATRIX3_H

// The 3 by 3 single-precision matrix: the basis (rotation and scale) of every
// 3D Transform. Stored by rows; column i is the i-th axis of the basis, so
// xform dots each row with the vector.
//
// Sense of rotation: Matrix3(axis, φ) about (0, 0, 1) takes (1, 0, 0) to
// (cos φ, -sin φ, 0), like Quat(axis, φ). The Euler matrices of set_euler turn
// the other way (about z, (1, 0, 0) goes to (cos φ, sin φ, 0)) and apply as
// X × (Y × Z), z first on a vector.
//
// Precision: all arithmetic is float with sums grouped left to right as
// written; Math functions work in double and are narrowed where stored.
// Results are relied on bit for bit.
//
// Below, e[r][c] is component c of row r.

#include "core/math/quat.h"
#include "core/math/vector3.h"

class String;

class Matrix3 {
public:
	// The three rows.
	Vector3 elements[3];

	// Row p_axis (unchecked).
	inline const Vector3 &operator[](int p_axis) const { return elements[p_axis]; }
	inline Vector3 &operator[](int p_axis) { return elements[p_axis]; }

	// Inverse by cofactors; a zero determinant reports and changes nothing.
	void invert();
	// Exchanges e[0][1]/e[1][0], e[0][2]/e[2][0], e[1][2]/e[2][1].
	void transpose();

	inline Matrix3 inverse() const;
	Matrix3 transposed() const;

	// (e00·(e11·e22 - e21·e12) - e10·(e01·e22 - e21·e02)) + e20·(e01·e12 - e11·e02).
	inline real_t determinant() const;

	// Orthonormal rows whose third row is p_z (expected unit length).
	void from_z(const Vector3 &p_z);

	// Column p_axis (unchecked).
	inline Vector3 get_axis(int p_axis) const {
		return Vector3(elements[0][p_axis], elements[1][p_axis], elements[2][p_axis]);
	}
	// Writes column p_axis (unchecked).
	inline void set_axis(int p_axis, const Vector3 &p_value) {
		elements[0][p_axis] = p_value.x;
		elements[1][p_axis] = p_value.y;
		elements[2][p_axis] = p_value.z;
	}

	// this = this × Matrix3(p_axis, p_phi): the turn is applied in the
	// basis's own frame.
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Matrix3 rotated(const Vector3 &p_axis, real_t p_phi) const;

	// Column i multiplied by p_scale[i] (this × diag(p_scale)).
	void scale(const Vector3 &p_scale);
	Matrix3 scaled(const Vector3 &p_scale) const;
	// Length of each column.
	Vector3 get_scale() const;

	// Euler angles in radians, as set_euler takes them (X × (Y × Z)).
	Vector3 get_euler() const;
	void set_euler(const Vector3 &p_euler);

	// Column 0, 1 or 2 dotted with v: (e[0][c]·v.x + e[1][c]·v.y) + e[2][c]·v.z.
	inline real_t tdotx(const Vector3 &v) const {
		return (elements[0][0] * v[0] + elements[1][0] * v[1]) + elements[2][0] * v[2];
	}
	inline real_t tdoty(const Vector3 &v) const {
		return (elements[0][1] * v[0] + elements[1][1] * v[1]) + elements[2][1] * v[2];
	}
	inline real_t tdotz(const Vector3 &v) const {
		return (elements[0][2] * v[0] + elements[1][2] * v[1]) + elements[2][2] * v[2];
	}

	// Exact comparison of the nine floats, row-major; NaN never equal.
	bool operator==(const Matrix3 &p_matrix) const;
	bool operator!=(const Matrix3 &p_matrix) const;

	// The matrix applied to v: each row dotted with v.
	inline Vector3 xform(const Vector3 &p_vector) const;
	// The transpose applied to v: each column dotted with v.
	inline Vector3 xform_inv(const Vector3 &p_vector) const;

	// this = this × p_matrix.
	inline void operator*=(const Matrix3 &p_matrix);
	inline Matrix3 operator*(const Matrix3 &p_matrix) const;

	// Index 0..23 of the axis-aligned rotation this rounds to (elements
	// above 0.5 become 1, below -0.5 become -1, others 0); 0 when none.
	int get_orthogonal_index() const;
	// Copies entry p_index of the 24 axis-aligned rotations.
	void set_orthogonal_index(int p_index);

	// Orthonormalized (Gram-Schmidt) copy converted to a quaternion.
	operator Quat() const;

	// Axis and angle of the rotation, the inverse of Matrix3(axis, φ) for
	// 0 < φ < π. Both results are always written.
	void get_axis_and_angle(Vector3 &r_axis, real_t &r_angle) const;

	// The nine elements, rtos text each, row-major, joined by ", ".
	operator String() const;

	// Gram-Schmidt on the columns x, y, z; degenerate columns become zero.
	inline void orthonormalize();
	inline Matrix3 orthonormalized() const;

	inline void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		elements[0][0] = xx;
		elements[0][1] = xy;
		elements[0][2] = xz;
		elements[1][0] = yx;
		elements[1][1] = yy;
		elements[1][2] = yz;
		elements[2][0] = zx;
		elements[2][1] = zy;
		elements[2][2] = zz;
	}

	inline void set_zero() {
		elements[0] = Vector3();
		elements[1] = Vector3();
		elements[2] = Vector3();
	}

	// Nine floats in row order.
	inline Matrix3(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		set(xx, xy, xz, yx, yy, yz, zx, zy, zz);
	}
	// Zero, then set_euler(p_euler).
	Matrix3(const Vector3 &p_euler);
	// Rotation matrix of a quaternion of any non-zero length.
	Matrix3(const Quat &p_quat);
	// Rotation by p_phi radians about p_axis (used as passed, not normalized).
	Matrix3(const Vector3 &p_axis, real_t p_phi);

	// The identity.
	inline Matrix3() {
		elements[0][0] = 1;
		elements[0][1] = 0;
		elements[0][2] = 0;
		elements[1][0] = 0;
		elements[1][1] = 1;
		elements[1][2] = 0;
		elements[2][0] = 0;
		elements[2][1] = 0;
		elements[2][2] = 1;
	}

private:
	// Vector3::normalize, equal to the bit and faster (see the body).
	static inline void _normalize_exact(Vector3 &r_v);
	// Cofactor inverse of p_m into r_inverse unless the determinant, which
	// is returned, is 0.
	static inline real_t _cofactor_inverse(const Matrix3 &p_m, Matrix3 &r_inverse);
};

// ---- Inline bodies ---------------------------------------------------------

real_t Matrix3::determinant() const {
	return (elements[0][0] * (elements[1][1] * elements[2][2] - elements[2][1] * elements[1][2]) -
				   elements[1][0] * (elements[0][1] * elements[2][2] - elements[2][1] * elements[0][2])) +
			elements[2][0] * (elements[0][1] * elements[1][2] - elements[1][1] * elements[0][2]);
}

Vector3 Matrix3::xform(const Vector3 &p_vector) const {
	return Vector3(
			elements[0].dot(p_vector),
			elements[1].dot(p_vector),
			elements[2].dot(p_vector));
}

Vector3 Matrix3::xform_inv(const Vector3 &p_vector) const {
	return Vector3(tdotx(p_vector), tdoty(p_vector), tdotz(p_vector));
}

void Matrix3::operator*=(const Matrix3 &p_matrix) {
	// Every operand is read into a local first: p_matrix may be this
	// matrix, and the compiler keeps all of them in registers.
	const real_t a00 = elements[0][0], a01 = elements[0][1], a02 = elements[0][2];
	const real_t a10 = elements[1][0], a11 = elements[1][1], a12 = elements[1][2];
	const real_t a20 = elements[2][0], a21 = elements[2][1], a22 = elements[2][2];
	const real_t b00 = p_matrix.elements[0][0], b01 = p_matrix.elements[0][1], b02 = p_matrix.elements[0][2];
	const real_t b10 = p_matrix.elements[1][0], b11 = p_matrix.elements[1][1], b12 = p_matrix.elements[1][2];
	const real_t b20 = p_matrix.elements[2][0], b21 = p_matrix.elements[2][1], b22 = p_matrix.elements[2][2];

	set((a00 * b00 + a01 * b10) + a02 * b20, (a00 * b01 + a01 * b11) + a02 * b21, (a00 * b02 + a01 * b12) + a02 * b22,
			(a10 * b00 + a11 * b10) + a12 * b20, (a10 * b01 + a11 * b11) + a12 * b21, (a10 * b02 + a11 * b12) + a12 * b22,
			(a20 * b00 + a21 * b10) + a22 * b20, (a20 * b01 + a21 * b11) + a22 * b21, (a20 * b02 + a21 * b12) + a22 * b22);
}

Matrix3 Matrix3::operator*(const Matrix3 &p_matrix) const {
	Matrix3 m = *this;
	m *= p_matrix;
	return m;
}

// All nine results come from the old elements; r_inverse is written only
// when det is not 0 (a NaN det computes a NaN inverse). determinant() groups
// its terms differently and may differ from this det in the last bit.
real_t Matrix3::_cofactor_inverse(const Matrix3 &p_m, Matrix3 &r_inverse) {
	const Vector3 *e = p_m.elements;
	// Cofactors of the first row double as the first column of the adjugate.
	real_t co0 = e[1][1] * e[2][2] - e[1][2] * e[2][1];
	real_t co1 = e[1][2] * e[2][0] - e[1][0] * e[2][2];
	real_t co2 = e[1][0] * e[2][1] - e[1][1] * e[2][0];
	real_t det = (e[0][0] * co0 + e[0][1] * co1) + e[0][2] * co2;
	if (det == 0)
		return det;

	real_t s = 1.0f / det;
	r_inverse.set(co0 * s, (e[0][2] * e[2][1] - e[0][1] * e[2][2]) * s, (e[0][1] * e[1][2] - e[0][2] * e[1][1]) * s,
			co1 * s, (e[0][0] * e[2][2] - e[0][2] * e[2][0]) * s, (e[0][2] * e[1][0] - e[0][0] * e[1][2]) * s,
			co2 * s, (e[0][1] * e[2][0] - e[0][0] * e[2][1]) * s, (e[0][0] * e[1][1] - e[0][1] * e[1][0]) * s);
	return det;
}

// Inline for the same reason as orthonormalize; only the singular case
// leaves the line, through invert(), which reports.
Matrix3 Matrix3::inverse() const {
	Matrix3 inv = *this;
	if (_cofactor_inverse(*this, inv) == 0)
		inv.invert(); // reports; the copy stays as it was
	return inv;
}

// Vector3::normalize, equal to the bit:
// - the root is taken in float: a float square root equals the double root
//   of the widened value rounded back to float (double rounding is harmless
//   for square roots, 53 >= 2·24 + 2 bits);
// - the three quotients are one packed division where the compiler offers
//   vector types: the divider is the bottleneck of orthonormalize, and each
//   lane rounds exactly like a scalar division.
void Matrix3::_normalize_exact(Vector3 &r_v) {
	real_t l = sqrtf(r_v.length_squared());
	if (l == 0) {
		r_v = Vector3();
		return;
	}
#if defined(__GNUC__)
	typedef float Float4Lanes __attribute__((vector_size(16)));
	const Float4Lanes v = { r_v.x, r_v.y, r_v.z, l };
	const Float4Lanes q = v / l;
	r_v.x = q[0];
	r_v.y = q[1];
	r_v.z = q[2];
#else
	r_v.x /= l;
	r_v.y /= l;
	r_v.z /= l;
#endif
}

// Inline: it sits on the paths of get_euler, the Quat conversion and
// Transform::interpolate_with, and a call boundary keeps the result in
// memory, where the caller's copy of it stalls on store forwarding.
void Matrix3::orthonormalize() {
	Vector3 x = get_axis(0);
	Vector3 y = get_axis(1);
	Vector3 z = get_axis(2);

	_normalize_exact(x);
	y = (y - x * (x.dot(y)));
	_normalize_exact(y);
	// Both dot products use z as it was before this step.
	z = (z - x * (x.dot(z)) - y * (y.dot(z)));
	_normalize_exact(z);

	set_axis(0, x);
	set_axis(1, y);
	set_axis(2, z);
}

Matrix3 Matrix3::orthonormalized() const {
	Matrix3 m = *this;
	m.orthonormalize();
	return m;
}

#endif // VARLO_CORE_MATH_MATRIX3_H
