/*************************************************************************/
/*  matrix3.cpp                                                          */
/*************************************************************************/
#include "core/math/matrix3.h"

#include "core/error_macros.h"
#include "core/ustring.h"

// π/2 and 1/√2 as doubles; the comparisons that use them are made in double.
static const double HALF_PI = 1.5707963267948966;
static const double SQRT_HALF = 0.7071067811865476;

// ---- Products, inverse, transpose -------------------------------------------

bool Matrix3::operator==(const Matrix3 &p_matrix) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (elements[i][j] != p_matrix.elements[i][j])
				return false;
		}
	}
	return true;
}

bool Matrix3::operator!=(const Matrix3 &p_matrix) const {
	return !(*this == p_matrix);
}

void Matrix3::invert() {
	Matrix3 inv = *this;
	real_t det = _cofactor_inverse(*this, inv);
	ERR_FAIL_COND(det == 0);
	*this = inv;
}

void Matrix3::transpose() {
	SWAP(elements[0][1], elements[1][0]);
	SWAP(elements[0][2], elements[2][0]);
	SWAP(elements[1][2], elements[2][1]);
}

Matrix3 Matrix3::transposed() const {
	Matrix3 m = *this;
	m.transpose();
	return m;
}

void Matrix3::from_z(const Vector3 &p_z) {
	// Pick the larger of the two in-plane components to divide by, so the
	// first row never degenerates for a unit p_z.
	if (Math::absf(p_z.z) > SQRT_HALF) {
		real_t a = p_z[1] * p_z[1] + p_z[2] * p_z[2];
		real_t k = 1.0 / Math::sqrt(a);
		elements[0] = Vector3(0, -p_z[2] * k, p_z[1] * k);
		elements[1] = Vector3(a * k, -p_z[0] * elements[0][2], p_z[0] * elements[0][1]);
	} else {
		real_t a = p_z.x * p_z.x + p_z.y * p_z.y;
		real_t k = 1.0 / Math::sqrt(a);
		elements[0] = Vector3(-p_z.y * k, p_z.x * k, 0);
		elements[1] = Vector3(-p_z.z * elements[0].y, p_z.z * elements[0].x, a * k);
	}
	elements[2] = p_z;
}

// ---- Orthonormalization, scale, rotation ------------------------------------

void Matrix3::scale(const Vector3 &p_scale) {
	elements[0][0] *= p_scale.x;
	elements[1][0] *= p_scale.x;
	elements[2][0] *= p_scale.x;
	elements[0][1] *= p_scale.y;
	elements[1][1] *= p_scale.y;
	elements[2][1] *= p_scale.y;
	elements[0][2] *= p_scale.z;
	elements[1][2] *= p_scale.z;
	elements[2][2] *= p_scale.z;
}

Matrix3 Matrix3::scaled(const Vector3 &p_scale) const {
	Matrix3 m = *this;
	m.scale(p_scale);
	return m;
}

Vector3 Matrix3::get_scale() const {
	return Vector3(get_axis(0).length(), get_axis(1).length(), get_axis(2).length());
}

void Matrix3::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = *this * Matrix3(p_axis, p_phi);
}

Matrix3 Matrix3::rotated(const Vector3 &p_axis, real_t p_phi) const {
	return *this * Matrix3(p_axis, p_phi);
}

// Vector3's rotation helpers live here because they need the matrix.
void Vector3::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = Matrix3(p_axis, p_phi).xform(*this);
}

Vector3 Vector3::rotated(const Vector3 &p_axis, real_t p_phi) const {
	Vector3 r = *this;
	r.rotate(p_axis, p_phi);
	return r;
}

// ---- Euler angles -----------------------------------------------------------

void Matrix3::set_euler(const Vector3 &p_euler) {
	real_t c, s;

	c = Math::cos(p_euler.x);
	s = Math::sin(p_euler.x);
	Matrix3 xmat(1.0, 0.0, 0.0, 0.0, c, -s, 0.0, s, c);

	c = Math::cos(p_euler.y);
	s = Math::sin(p_euler.y);
	Matrix3 ymat(c, 0.0, s, 0.0, 1.0, 0.0, -s, 0.0, c);

	c = Math::cos(p_euler.z);
	s = Math::sin(p_euler.z);
	Matrix3 zmat(c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0);

	// z applies first on a vector, then y, then x.
	*this = xmat * (ymat * zmat);
}

Vector3 Matrix3::get_euler() const {
	Matrix3 m = orthonormalized();

	Vector3 euler;
	euler.y = Math::asin(m[0][2]);
	if (euler.y < HALF_PI) {
		if (euler.y > -HALF_PI) {
			euler.x = Math::atan2(-m[1][2], m[2][2]);
			euler.z = Math::atan2(-m[0][1], m[0][0]);
		} else {
			// At a pole x and z turn about the same axis: fold into x.
			euler.z = 0;
			euler.x = 0.0 - Math::atan2(m[1][0], m[1][1]);
		}
	} else {
		// y rounded to float lands at or above π/2 (or is NaN).
		euler.z = 0;
		euler.x = Math::atan2(m[1][0], m[1][1]) - 0.0;
	}
	return euler;
}

// ---- Quaternion and axis-angle ----------------------------------------------

Matrix3::operator Quat() const {
	Matrix3 m = orthonormalized();

	real_t trace = (m.elements[0][0] + m.elements[1][1]) + m.elements[2][2];
	real_t temp[4];

	if (trace > 0.0) {
		real_t s = Math::sqrt(trace + 1.0);
		temp[3] = (s * 0.5);
		s = 0.5 / s;
		temp[0] = ((m.elements[2][1] - m.elements[1][2]) * s);
		temp[1] = ((m.elements[0][2] - m.elements[2][0]) * s);
		temp[2] = ((m.elements[1][0] - m.elements[0][1]) * s);
	} else {
		// Largest diagonal element keeps the root away from zero.
		int i = m.elements[0][0] < m.elements[1][1] ? (m.elements[1][1] < m.elements[2][2] ? 2 : 1) : (m.elements[0][0] < m.elements[2][2] ? 2 : 0);
		int j = (i + 1) % 3;
		int k = (i + 2) % 3;

		real_t s = Math::sqrt(((m.elements[i][i] - m.elements[j][j]) - m.elements[k][k]) + 1.0);
		temp[i] = s * 0.5;
		s = 0.5 / s;

		temp[3] = (m.elements[k][j] - m.elements[j][k]) * s;
		temp[j] = (m.elements[i][j] + m.elements[j][i]) * s;
		temp[k] = (m.elements[i][k] + m.elements[k][i]) * s;
	}

	return Quat(temp[0], temp[1], temp[2], temp[3]);
}

Matrix3::Matrix3(const Quat &p_quat) {
	real_t d = p_quat.length_squared();
	real_t s = 2.0f / d;
	real_t xs = p_quat.x * s, ys = p_quat.y * s, zs = p_quat.z * s;
	real_t wx = p_quat.w * xs, wy = p_quat.w * ys, wz = p_quat.w * zs;
	real_t xx = p_quat.x * xs, xy = p_quat.x * ys, xz = p_quat.x * zs;
	real_t yy = p_quat.y * ys, yz = p_quat.y * zs, zz = p_quat.z * zs;
	set(1.0f - (yy + zz), xy - wz, xz + wy,
			xy + wz, 1.0f - (xx + zz), yz - wx,
			xz - wy, yz + wx, 1.0f - (xx + yy));
}

void Matrix3::get_axis_and_angle(Vector3 &r_axis, real_t &r_angle) const {
	const double epsilon = 0.01; // margin for the angle being 0 or π
	const double epsilon2 = 0.1; // margin telling 0 from π

	const Vector3 *e = elements;

	if ((Math::absf(e[1][0] - e[0][1]) < epsilon) && (Math::absf(e[2][0] - e[0][2]) < epsilon) && (Math::absf(e[2][1] - e[1][2]) < epsilon)) {
		// Symmetric: the angle is 0 or π.
		if ((Math::absf(e[1][0] + e[0][1]) < epsilon2) && (Math::absf(e[2][0] + e[0][2]) < epsilon2) && (Math::absf(e[2][1] + e[1][2]) < epsilon2) && (Math::absf(((e[0][0] + e[1][1]) + e[2][2]) - 3) < epsilon2)) {
			r_axis = Vector3(0, 1, 0);
			r_angle = 0;
			return;
		}

		// The angle is π: the axis comes from the diagonal of (M + I) / 2.
		r_angle = Math_PI;
		double xx = (e[0][0] + 1) / 2;
		double yy = (e[1][1] + 1) / 2;
		double zz = (e[2][2] + 1) / 2;
		double xy = (e[1][0] + e[0][1]) / 4;
		double xz = (e[2][0] + e[0][2]) / 4;
		double yz = (e[2][1] + e[1][2]) / 4;
		double x = 0.7071, y = 0.7071, z = 0.7071;
		if ((xx > yy) && (xx > zz)) {
			if (xx < epsilon) {
				x = 0;
				y = 0.7071;
				z = 0.7071;
			} else {
				x = Math::sqrt(xx);
				y = xy / x;
				z = xz / x;
			}
		} else if (yy > zz) {
			if (yy < epsilon) {
				x = 0.7071;
				y = 0;
				z = 0.7071;
			} else {
				y = Math::sqrt(yy);
				x = xy / y;
				z = yz / y;
			}
		} else {
			if (zz < epsilon) {
				x = 0.7071;
				y = 0.7071;
				z = 0;
			} else {
				z = Math::sqrt(zz);
				x = xz / z;
				y = yz / z;
			}
		}
		r_axis = Vector3(x, y, z);
		return;
	}

	double s = Math::sqrt(((e[1][2] - e[2][1]) * (e[1][2] - e[2][1]) + (e[2][0] - e[0][2]) * (e[2][0] - e[0][2])) + (e[0][1] - e[1][0]) * (e[0][1] - e[1][0]));
	if (Math::absf(s) < 0.001)
		s = 1; // guards the division; cannot happen for a proper rotation

	r_angle = Math::acos((((e[0][0] + e[1][1]) + e[2][2]) - 1) / 2);
	r_axis = Vector3((e[1][2] - e[2][1]) / s, (e[2][0] - e[0][2]) / s, (e[0][1] - e[1][0]) / s);
}

Matrix3::Matrix3(const Vector3 &p_euler) {
	set_zero();
	set_euler(p_euler);
}

Matrix3::Matrix3(const Vector3 &p_axis, real_t p_phi) {
	// Rodrigues' formula, transposed so that the sense of rotation matches
	// Quat(axis, φ). Every element is formed in double (1.0 literals) and
	// rounded once.
	Vector3 axis_sq(p_axis.x * p_axis.x, p_axis.y * p_axis.y, p_axis.z * p_axis.z);

	real_t cosine = Math::cos(p_phi);
	real_t sine = Math::sin(p_phi);

	elements[0][0] = axis_sq.x + cosine * (1.0 - axis_sq.x);
	elements[0][1] = p_axis.x * p_axis.y * (1.0 - cosine) + p_axis.z * sine;
	elements[0][2] = p_axis.z * p_axis.x * (1.0 - cosine) - p_axis.y * sine;

	elements[1][0] = p_axis.x * p_axis.y * (1.0 - cosine) - p_axis.z * sine;
	elements[1][1] = axis_sq.y + cosine * (1.0 - axis_sq.y);
	elements[1][2] = p_axis.y * p_axis.z * (1.0 - cosine) + p_axis.x * sine;

	elements[2][0] = p_axis.z * p_axis.x * (1.0 - cosine) + p_axis.y * sine;
	elements[2][1] = p_axis.y * p_axis.z * (1.0 - cosine) - p_axis.x * sine;
	elements[2][2] = axis_sq.z + cosine * (1.0 - axis_sq.z);
}

// ---- The 24 axis-aligned rotations -----------------------------------------

// Six groups of four by the third row: (0,0,1), (0,1,0), (0,0,-1), (0,-1,0),
// (-1,0,0), (1,0,0). Index 0 is the identity; every entry has determinant 1.
// Grid-map cells store their orientation as an index into this table.
static const Matrix3 _ortho_bases[24] = {
	Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1),
	Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 1),
	Matrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1),
	Matrix3(0, 1, 0, -1, 0, 0, 0, 0, 1),
	Matrix3(1, 0, 0, 0, 0, -1, 0, 1, 0),
	Matrix3(0, 0, 1, 1, 0, 0, 0, 1, 0),
	Matrix3(-1, 0, 0, 0, 0, 1, 0, 1, 0),
	Matrix3(0, 0, -1, -1, 0, 0, 0, 1, 0),
	Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1),
	Matrix3(0, 1, 0, 1, 0, 0, 0, 0, -1),
	Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1),
	Matrix3(0, -1, 0, -1, 0, 0, 0, 0, -1),
	Matrix3(1, 0, 0, 0, 0, 1, 0, -1, 0),
	Matrix3(0, 0, -1, 1, 0, 0, 0, -1, 0),
	Matrix3(-1, 0, 0, 0, 0, -1, 0, -1, 0),
	Matrix3(0, 0, 1, -1, 0, 0, 0, -1, 0),
	Matrix3(0, 0, 1, 0, 1, 0, -1, 0, 0),
	Matrix3(0, -1, 0, 0, 0, 1, -1, 0, 0),
	Matrix3(0, 0, -1, 0, -1, 0, -1, 0, 0),
	Matrix3(0, 1, 0, 0, 0, -1, -1, 0, 0),
	Matrix3(0, 0, 1, 0, -1, 0, 1, 0, 0),
	Matrix3(0, 1, 0, 0, 0, 1, 1, 0, 0),
	Matrix3(0, 0, -1, 0, 1, 0, 1, 0, 0),
	Matrix3(0, -1, 0, 0, 0, -1, 1, 0, 0)
};

int Matrix3::get_orthogonal_index() const {
	Matrix3 orth = *this;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			real_t v = orth[i][j];
			if (v > 0.5)
				v = 1.0;
			else if (v < -0.5)
				v = -1.0;
			else
				v = 0;
			orth[i][j] = v;
		}
	}

	for (int i = 0; i < 24; i++) {
		if (_ortho_bases[i] == orth)
			return i;
	}
	return 0;
}

void Matrix3::set_orthogonal_index(int p_index) {
	ERR_FAIL_INDEX(p_index, 24);
	*this = _ortho_bases[p_index];
}

// ---- Text -------------------------------------------------------------------

Matrix3::operator String() const {
	String text;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (i != 0 || j != 0)
				text += ", ";
			text += rtos(elements[i][j]);
		}
	}
	return text;
}
