/*************************************************************************/
/*  camera_matrix.h                                                      */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_CAMERA_MATRIX_H
#define VARLO_CORE_MATH_CAMERA_MATRIX_H

// The 4 by 4 single-precision projection matrix of cameras, the visual server
// and the GL back end.
//
// matrix[c][r] is column c, row r in the column-vector sense: applied to
// (x, y, z, w), row r of the result is m[0][r]·x + m[1][r]·y + m[2][r]·z +
// m[3][r]·w. Column 3 holds the translation, row 3 the perspective terms;
// storage is column after column.
//
// Units: angles are radians everywhere in the engine except the field-of-view
// arguments and results here, which are degrees.

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/vector.h"

class String;

struct CameraMatrix {
	real_t matrix[4][4];

	// 1 on the diagonal, 0 elsewhere.
	void set_identity();
	// All sixteen elements 0.
	void set_zero();
	// Maps -1..1 to 0..1 on every axis.
	void set_light_bias();
	// Perspective from the vertical field of view in degrees (horizontal when
	// p_flip_fov). Equal near and far, a zero half-angle sine or a zero
	// aspect leave the matrix unchanged, silently.
	void set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov = false);
	// Orthographic box; z is flipped (looking down -z). Equal bounds give
	// infinities.
	void set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar);
	// Orthographic by size: the vertical extent (width size·aspect), or the
	// horizontal one with p_flip_fov (height size/aspect).
	void set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov = false);
	// Off-centre perspective frustum; writes all sixteen elements.
	void set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);

	// Vertical field of view (degrees) for a horizontal one and an aspect.
	static real_t get_fovy(real_t p_fovx, real_t p_aspect);

	// Far and near distances (the d of the normalized far and near planes).
	real_t get_z_far() const;
	real_t get_z_near() const;
	// width / height of get_viewport_size.
	real_t get_aspect() const;
	// Horizontal field of view in degrees; 0 for an orthographic matrix.
	real_t get_fov() const;

	// The six clip planes near, far, left, top, right, bottom with outward
	// normals, mapped by p_transform.
	Vector<Plane> get_projection_planes(const Transform &p_transform) const;

	// The eight frustum corners mapped by p_transform: points 0..3 near,
	// 4..7 far, each as (+x, +y), (+x, -y), (-x, +y), (-x, -y) of one
	// mirrored corner (exact for frusta symmetric about the view axis).
	// Reports and writes nothing when the planes do not meet.
	bool get_endpoints(const Transform &p_transform, Vector3 *p_8points) const;
	// Half width and height of the near-plane rectangle; (0, 0) when the
	// planes do not meet.
	void get_viewport_size(real_t &r_width, real_t &r_height) const;

	// Inverse in place (Gauss-Jordan, full pivoting). A singular matrix
	// reports and stays unchanged.
	void invert();
	CameraMatrix inverse() const;

	// this × p_matrix.
	CameraMatrix operator*(const CameraMatrix &p_matrix) const;

	// The matrix applied to (normal, d) as a 4-vector.
	Plane xform4(const Plane &p_vec4) const;
	// The matrix applied to (v, 1), divided by the resulting w.
	inline Vector3 xform(const Vector3 &p_vec3) const;

	// Per column: "\n", then the four rows as rtos text joined by ", ".
	operator String() const;

	// Maps p_aabb onto -1..1 on every axis (z not flipped).
	void scale_translate_to_fit(const AABB &p_aabb);
	// The identity with the diagonal set to p_scale.
	void make_scale(const Vector3 &p_scale);
	// The affine part: basis [r][c] = m[c][r], origin column 3; row 3 dropped.
	operator Transform() const;

	// The identity.
	CameraMatrix();
	// Columns 0..2 the basis axes with 0 below, column 3 (origin, 1).
	CameraMatrix(const Transform &p_transform);
	~CameraMatrix();
};

// ---- Inline bodies ---------------------------------------------------------

Vector3 CameraMatrix::xform(const Vector3 &p_vec3) const {
	Vector3 ret;
	ret.x = ((matrix[0][0] * p_vec3.x + matrix[1][0] * p_vec3.y) + matrix[2][0] * p_vec3.z) + matrix[3][0];
	ret.y = ((matrix[0][1] * p_vec3.x + matrix[1][1] * p_vec3.y) + matrix[2][1] * p_vec3.z) + matrix[3][1];
	ret.z = ((matrix[0][2] * p_vec3.x + matrix[1][2] * p_vec3.y) + matrix[2][2] * p_vec3.z) + matrix[3][2];
	real_t w = ((matrix[0][3] * p_vec3.x + matrix[1][3] * p_vec3.y) + matrix[2][3] * p_vec3.z) + matrix[3][3];
	return ret / w;
}

#endif // VARLO_CORE_MATH_CAMERA_MATRIX_H
