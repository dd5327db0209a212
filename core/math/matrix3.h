/*************************************************************************/
/*  matrix3.h                                                            */
/*************************************************************************/
#ifndef MATRIX3_H
#define MATRIX3_H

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

	Matrix3 inverse() const;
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
	void orthonormalize();
	Matrix3 orthonormalized() const;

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

// Row i of the product is the rows of p_matrix weighted by row i of this:
// element [i][j] = (e[i][0]·p[0][j] + e[i][1]·p[1][j]) + e[i][2]·p[2][j],
// the same sums as the column dot products, written so that the three
// elements of a row are computed side by side.
void Matrix3::operator*=(const Matrix3 &p_matrix) {
	// Copies: p_matrix may be this matrix.
	const Vector3 p0 = p_matrix.elements[0];
	const Vector3 p1 = p_matrix.elements[1];
	const Vector3 p2 = p_matrix.elements[2];
	for (int i = 0; i < 3; i++) {
		const Vector3 row = elements[i];
		elements[i] = (p0 * row.x + p1 * row.y) + p2 * row.z;
	}
}

Matrix3 Matrix3::operator*(const Matrix3 &p_matrix) const {
	Matrix3 m = *this;
	m *= p_matrix;
	return m;
}

#endif // MATRIX3_H
