/*************************************************************************/
/*  camera_matrix.cpp                                                    */
/*************************************************************************/
#include "core/math/camera_matrix.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/ustring.h"

#include <float.h>

// ---- Simple set-ups -------------------------------------------------------------

void CameraMatrix::set_identity() {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++)
			matrix[i][j] = (i == j) ? 1 : 0;
	}
}

void CameraMatrix::set_zero() {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++)
			matrix[i][j] = 0;
	}
}

void CameraMatrix::set_light_bias() {
	real_t *m = &matrix[0][0];
	m[0] = 0.5;
	m[1] = 0.0;
	m[2] = 0.0;
	m[3] = 0.0;
	m[4] = 0.0;
	m[5] = 0.5;
	m[6] = 0.0;
	m[7] = 0.0;
	m[8] = 0.0;
	m[9] = 0.0;
	m[10] = 0.5;
	m[11] = 0.0;
	m[12] = 0.5;
	m[13] = 0.5;
	m[14] = 0.5;
	m[15] = 1.0;
}

void CameraMatrix::make_scale(const Vector3 &p_scale) {
	set_identity();
	matrix[0][0] = p_scale.x;
	matrix[1][1] = p_scale.y;
	matrix[2][2] = p_scale.z;
}

void CameraMatrix::scale_translate_to_fit(const AABB &p_aabb) {
	Vector3 min = p_aabb.pos;
	Vector3 max = p_aabb.pos + p_aabb.size;

	set_zero();
	for (int i = 0; i < 3; i++) {
		matrix[i][i] = 2 / (max[i] - min[i]);
		matrix[3][i] = -(max[i] + min[i]) / (max[i] - min[i]);
	}
	matrix[3][3] = 1;
}

// ---- Projections ----------------------------------------------------------------

void CameraMatrix::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov) {
	if (p_flip_fov)
		p_fovy_degrees = get_fovy(p_fovy_degrees, 1.0f / p_aspect);

	// Half the angle in radians, formed in double.
	real_t radians = ((p_fovy_degrees / 2.0) * Math_PI) / 180.0;

	real_t delta_z = p_z_far - p_z_near;
	real_t sine = Math::sin(radians);

	if ((delta_z == 0) || (sine == 0) || (p_aspect == 0))
		return;

	real_t cotangent = Math::cos(radians) / sine;

	set_identity();

	matrix[0][0] = cotangent / p_aspect;
	matrix[1][1] = cotangent;
	matrix[2][2] = -(p_z_far + p_z_near) / delta_z;
	matrix[2][3] = -1;
	matrix[3][2] = ((-2 * p_z_near) * p_z_far) / delta_z;
	matrix[3][3] = 0;
}

real_t CameraMatrix::get_fovy(real_t p_fovx, real_t p_aspect) {
	return Math::rad2deg(2 * Math::atan(p_aspect * Math::tan(Math::deg2rad(p_fovx) * 0.5)));
}

void CameraMatrix::set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar) {
	set_identity();

	matrix[0][0] = 2.0f / (p_right - p_left);
	matrix[3][0] = -((p_right + p_left) / (p_right - p_left));
	matrix[1][1] = 2.0f / (p_top - p_bottom);
	matrix[3][1] = -((p_top + p_bottom) / (p_top - p_bottom));
	matrix[2][2] = -2.0f / (p_zfar - p_znear);
	matrix[3][2] = -((p_zfar + p_znear) / (p_zfar - p_znear));
	matrix[3][3] = 1.0f;
}

void CameraMatrix::set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov) {
	if (!p_flip_fov)
		p_size *= p_aspect;

	set_orthogonal(-p_size / 2, +p_size / 2, (-p_size / p_aspect) / 2, (p_size / p_aspect) / 2, p_znear, p_zfar);
}

void CameraMatrix::set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	real_t *te = &matrix[0][0];
	real_t x = (p_near + p_near) / (p_right - p_left);
	real_t y = (p_near + p_near) / (p_top - p_bottom);

	real_t a = (p_right + p_left) / (p_right - p_left);
	real_t b = (p_top + p_bottom) / (p_top - p_bottom);
	real_t c = -(p_far + p_near) / (p_far - p_near);
	real_t d = ((-2 * p_far) * p_near) / (p_far - p_near);

	te[0] = x;
	te[1] = 0;
	te[2] = 0;
	te[3] = 0;
	te[4] = 0;
	te[5] = y;
	te[6] = 0;
	te[7] = 0;
	te[8] = a;
	te[9] = b;
	te[10] = c;
	te[11] = -1;
	te[12] = 0;
	te[13] = 0;
	te[14] = d;
	te[15] = 0;
}

// ---- Planes and distances ---------------------------------------------------------
//
// Each clip plane is a sum or difference of row 3 with row 0, 1 or 2 (the
// Gribb-Hartmann extraction); the sign choices below give the orientation
// each query needs.

real_t CameraMatrix::get_z_far() const {
	Plane new_plane = Plane(matrix[0][3] - matrix[0][2],
			matrix[1][3] - matrix[1][2],
			matrix[2][3] - matrix[2][2],
			matrix[3][3] - matrix[3][2]);

	new_plane.normal = -new_plane.normal;
	new_plane.normalize();

	return new_plane.d;
}

real_t CameraMatrix::get_z_near() const {
	Plane new_plane = Plane(matrix[0][3] + matrix[0][2],
			matrix[1][3] + matrix[1][2],
			matrix[2][3] + matrix[2][2],
			-matrix[3][3] - matrix[3][2]);

	new_plane.normalize();
	return new_plane.d;
}

void CameraMatrix::get_viewport_size(real_t &r_width, real_t &r_height) const {
	Plane near_plane = Plane(matrix[0][3] + matrix[0][2],
			matrix[1][3] + matrix[1][2],
			matrix[2][3] + matrix[2][2],
			-matrix[3][3] - matrix[3][2])
							   .normalized();

	Plane right_plane = Plane(matrix[0][3] - matrix[0][0],
			matrix[1][3] - matrix[1][0],
			matrix[2][3] - matrix[2][0],
			-matrix[3][3] + matrix[3][0])
								.normalized();

	Plane top_plane = Plane(matrix[0][3] - matrix[0][1],
			matrix[1][3] - matrix[1][1],
			matrix[2][3] - matrix[2][1],
			-matrix[3][3] + matrix[3][1])
							  .normalized();

	Vector3 res;
	near_plane.intersect_3(right_plane, top_plane, &res);

	r_width = res.x;
	r_height = res.y;
}

real_t CameraMatrix::get_aspect() const {
	real_t w, h;
	get_viewport_size(w, h);
	return w / h;
}

real_t CameraMatrix::get_fov() const {
	Plane right_plane = Plane(matrix[0][3] - matrix[0][0],
			matrix[1][3] - matrix[1][0],
			matrix[2][3] - matrix[2][0],
			-matrix[3][3] + matrix[3][0])
								.normalized();

	return Math::rad2deg(Math::acos(Math::absf(right_plane.normal.x))) * 2.0;
}

Vector<Plane> CameraMatrix::get_projection_planes(const Transform &p_transform) const {
	// Rows are negated where needed so that every normal points out of the
	// frustum: a point inside has normal·p <= d for all six.
	Plane planes[6] = {
		// near
		Plane(-(matrix[0][3] + matrix[0][2]), -(matrix[1][3] + matrix[1][2]), -(matrix[2][3] + matrix[2][2]), matrix[3][3] + matrix[3][2]),
		// far
		Plane(matrix[0][2] - matrix[0][3], matrix[1][2] - matrix[1][3], matrix[2][2] - matrix[2][3], matrix[3][3] - matrix[3][2]),
		// left
		Plane(-(matrix[0][3] + matrix[0][0]), -(matrix[1][3] + matrix[1][0]), -(matrix[2][3] + matrix[2][0]), matrix[3][3] + matrix[3][0]),
		// top
		Plane(matrix[0][1] - matrix[0][3], matrix[1][1] - matrix[1][3], matrix[2][1] - matrix[2][3], matrix[3][3] - matrix[3][1]),
		// right
		Plane(matrix[0][0] - matrix[0][3], matrix[1][0] - matrix[1][3], matrix[2][0] - matrix[2][3], matrix[3][3] - matrix[3][0]),
		// bottom
		Plane(-(matrix[0][3] + matrix[0][1]), -(matrix[1][3] + matrix[1][1]), -(matrix[2][3] + matrix[2][1]), matrix[3][3] + matrix[3][1]),
	};

	Vector<Plane> result;
	result.resize(6);
	for (int i = 0; i < 6; i++) {
		planes[i].normalize();
		result.set(i, p_transform.xform(planes[i]));
	}
	return result;
}

bool CameraMatrix::get_endpoints(const Transform &p_transform, Vector3 *p_8points) const {
	const Plane near_plane = Plane(matrix[0][2] + matrix[0][3], matrix[1][2] + matrix[1][3], matrix[2][2] + matrix[2][3], -matrix[3][3] - matrix[3][2]).normalized();
	const Plane far_plane = Plane(matrix[0][2] - matrix[0][3], matrix[1][2] - matrix[1][3], matrix[2][2] - matrix[2][3], matrix[3][3] - matrix[3][2]).normalized();
	const Plane right_plane = Plane(matrix[0][0] - matrix[0][3], matrix[1][0] - matrix[1][3], matrix[2][0] - matrix[2][3], matrix[3][3] - matrix[3][0]).normalized();
	const Plane top_plane = Plane(matrix[0][1] - matrix[0][3], matrix[1][1] - matrix[1][3], matrix[2][1] - matrix[2][3], matrix[3][3] - matrix[3][1]).normalized();

	Vector3 near_endpoint;
	Vector3 far_endpoint;

	bool res = near_plane.intersect_3(right_plane, top_plane, &near_endpoint);
	ERR_FAIL_COND_V(!res, false);

	res = far_plane.intersect_3(right_plane, top_plane, &far_endpoint);
	ERR_FAIL_COND_V(!res, false);

	// One corner of each rectangle, mirrored into the other three.
	p_8points[0] = p_transform.xform(Vector3(near_endpoint.x, near_endpoint.y, near_endpoint.z));
	p_8points[1] = p_transform.xform(Vector3(near_endpoint.x, -near_endpoint.y, near_endpoint.z));
	p_8points[2] = p_transform.xform(Vector3(-near_endpoint.x, near_endpoint.y, near_endpoint.z));
	p_8points[3] = p_transform.xform(Vector3(-near_endpoint.x, -near_endpoint.y, near_endpoint.z));
	p_8points[4] = p_transform.xform(Vector3(far_endpoint.x, far_endpoint.y, far_endpoint.z));
	p_8points[5] = p_transform.xform(Vector3(far_endpoint.x, -far_endpoint.y, far_endpoint.z));
	p_8points[6] = p_transform.xform(Vector3(-far_endpoint.x, far_endpoint.y, far_endpoint.z));
	p_8points[7] = p_transform.xform(Vector3(-far_endpoint.x, -far_endpoint.y, far_endpoint.z));

	return true;
}

// ---- Arithmetic -------------------------------------------------------------------

CameraMatrix CameraMatrix::operator*(const CameraMatrix &p_matrix) const {
	CameraMatrix new_matrix;

	for (int j = 0; j < 4; j++) {
		for (int i = 0; i < 4; i++) {
			real_t ab = 0;
			for (int k = 0; k < 4; k++)
				ab += matrix[k][i] * p_matrix.matrix[j][k];
			new_matrix.matrix[j][i] = ab;
		}
	}

	return new_matrix;
}

Plane CameraMatrix::xform4(const Plane &p_vec4) const {
	Plane ret;
	ret.normal.x = ((matrix[0][0] * p_vec4.normal.x + matrix[1][0] * p_vec4.normal.y) + matrix[2][0] * p_vec4.normal.z) + matrix[3][0] * p_vec4.d;
	ret.normal.y = ((matrix[0][1] * p_vec4.normal.x + matrix[1][1] * p_vec4.normal.y) + matrix[2][1] * p_vec4.normal.z) + matrix[3][1] * p_vec4.d;
	ret.normal.z = ((matrix[0][2] * p_vec4.normal.x + matrix[1][2] * p_vec4.normal.y) + matrix[2][2] * p_vec4.normal.z) + matrix[3][2] * p_vec4.d;
	ret.d = ((matrix[0][3] * p_vec4.normal.x + matrix[1][3] * p_vec4.normal.y) + matrix[2][3] * p_vec4.normal.z) + matrix[3][3] * p_vec4.d;
	return ret;
}

// Gauss-Jordan elimination with full pivoting, in place. The array is
// treated as a plain 4 by 4 matrix A[i][j]; inverting the stored layout
// gives the same result as inverting its transpose and transposing back.
//
// Singularity is judged relative to the magnitudes that went into each
// element, not by an absolute threshold on the determinant: a perfectly
// invertible matrix of small scale (a wide orthographic projection has a
// determinant near 1e-9) must invert, while a rank-deficient one leaves only
// rounding noise in its last pivot. bound[i][j] tracks the largest magnitude
// that has contributed to A[i][j]; the elimination error of an element stays
// within a few ulps of its bound, so a pivot at or below that noise level
// (or exactly 0) means the matrix is singular in float.
void CameraMatrix::invert() {
	// Noise level of a pivot relative to its bound. Each of the (at most
	// three) updates that reach an element adds a rounding of its product and
	// of its sum, and carries the error of the pivot row; in practice the
	// residue of a rank-deficient matrix stays well below one FLT_EPSILON of
	// the bound, and four leaves room without refusing matrices whose
	// elimination is merely ill-conditioned.
	const real_t singular_tolerance = 4 * FLT_EPSILON;

	real_t A[4][4];
	real_t bound[4][4];
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			A[i][j] = matrix[i][j];
			bound[i][j] = Math::absf(A[i][j]);
		}
	}

	int pi[4], pj[4];
	bool singular = false;

	for (int k = 0; k < 4; k++) {
		// The first largest remaining element, scanning rows then columns.
		real_t pivot = A[k][k];
		pi[k] = k;
		pj[k] = k;
		for (int i = k; i < 4; i++) {
			for (int j = k; j < 4; j++) {
				if (Math::absd(A[i][j]) > Math::absd(pivot)) {
					pi[k] = i;
					pj[k] = j;
					pivot = A[i][j];
				}
			}
		}

		// Zero, or no larger than the rounding noise of its inputs. A NaN
		// pivot fails the test and is left to propagate.
		if (Math::absf(pivot) <= singular_tolerance * bound[pi[k]][pj[k]]) {
			singular = true;
			break;
		}

		// Bring the pivot to [k][k]; swapped rows and columns change sign so
		// the determinant's sign is kept (undone below).
		if (pi[k] != k) {
			for (int j = 0; j < 4; j++) {
				real_t hold = -A[k][j];
				A[k][j] = A[pi[k]][j];
				A[pi[k]][j] = hold;
				SWAP(bound[k][j], bound[pi[k]][j]);
			}
		}
		if (pj[k] != k) {
			for (int i = 0; i < 4; i++) {
				real_t hold = -A[i][k];
				A[i][k] = A[i][pj[k]];
				A[i][pj[k]] = hold;
				SWAP(bound[i][k], bound[i][pj[k]]);
			}
		}

		for (int i = 0; i < 4; i++) {
			if (i != k)
				A[i][k] /= (-pivot);
		}

		for (int i = 0; i < 4; i++) {
			real_t hold = A[i][k];
			for (int j = 0; j < 4; j++) {
				if (i != k && j != k) {
					A[i][j] = A[k][j] * hold + A[i][j];
					// |hold| <= 1 under full pivoting; the error carried in
					// from row k is at most |hold| times its bound.
					real_t carried = Math::absf(hold) * bound[k][j];
					if (carried > bound[i][j])
						bound[i][j] = carried;
				}
			}
		}

		for (int j = 0; j < 4; j++) {
			if (j != k)
				A[k][j] /= pivot;
		}

		A[k][k] = 1.0f / pivot;
	}

	ERR_FAIL_COND(singular);

	// Undo the interchanges in reverse; row and column roles swap.
	for (int k = 2; k >= 0; k--) {
		int i = pj[k];
		if (i != k) {
			for (int j = 0; j < 4; j++) {
				real_t hold = A[k][j];
				A[k][j] = -A[i][j];
				A[i][j] = hold;
			}
		}

		int j = pi[k];
		if (j != k) {
			for (int i2 = 0; i2 < 4; i2++) {
				real_t hold = A[i2][k];
				A[i2][k] = -A[i2][j];
				A[i2][j] = hold;
			}
		}
	}

	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++)
			matrix[i][j] = A[i][j];
	}
}

CameraMatrix CameraMatrix::inverse() const {
	CameraMatrix cm = *this;
	cm.invert();
	return cm;
}

// ---- Conversions ------------------------------------------------------------------

CameraMatrix::operator String() const {
	String str;
	for (int i = 0; i < 4; i++) {
		str += "\n";
		for (int j = 0; j < 4; j++) {
			if (j > 0)
				str += ", ";
			str += rtos(matrix[i][j]);
		}
	}
	return str;
}

CameraMatrix::operator Transform() const {
	Transform tr;
	const real_t *m = &matrix[0][0];

	tr.basis.elements[0][0] = m[0];
	tr.basis.elements[1][0] = m[1];
	tr.basis.elements[2][0] = m[2];

	tr.basis.elements[0][1] = m[4];
	tr.basis.elements[1][1] = m[5];
	tr.basis.elements[2][1] = m[6];

	tr.basis.elements[0][2] = m[8];
	tr.basis.elements[1][2] = m[9];
	tr.basis.elements[2][2] = m[10];

	tr.origin.x = m[12];
	tr.origin.y = m[13];
	tr.origin.z = m[14];

	return tr;
}

CameraMatrix::CameraMatrix(const Transform &p_transform) {
	const Transform &tr = p_transform;
	real_t *m = &matrix[0][0];

	m[0] = tr.basis.elements[0][0];
	m[1] = tr.basis.elements[1][0];
	m[2] = tr.basis.elements[2][0];
	m[3] = 0.0;
	m[4] = tr.basis.elements[0][1];
	m[5] = tr.basis.elements[1][1];
	m[6] = tr.basis.elements[2][1];
	m[7] = 0.0;
	m[8] = tr.basis.elements[0][2];
	m[9] = tr.basis.elements[1][2];
	m[10] = tr.basis.elements[2][2];
	m[11] = 0.0;
	m[12] = tr.origin.x;
	m[13] = tr.origin.y;
	m[14] = tr.origin.z;
	m[15] = 1.0;
}

CameraMatrix::CameraMatrix() {
	set_identity();
}

CameraMatrix::~CameraMatrix() {
}
