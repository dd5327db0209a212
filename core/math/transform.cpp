/*************************************************************************/
/*  transform.cpp                                                        */
/*************************************************************************/
#include "core/math/transform.h"

#include "core/math/quat.h"
#include "core/ustring.h"

// ---- Inversion ----------------------------------------------------------------

void Transform::invert() {
	// The basis is transposed first because the new origin needs the result: p = B·q + o solves to
	// q = Bt·p + Bt·(-o) when Bt is the inverse of B.
	basis.transpose();
	origin = basis.xform(-origin);
}

Transform Transform::inverse() const {
	Transform ret = *this;
	ret.invert();
	return ret;
}

void Transform::affine_invert() {
	// A singular basis reports in Matrix3::invert and stays as it was.
	basis.invert();
	// Uses the already inverted basis. With a basis that scales by 2 and origin (4, 0, 0), the new
	// basis scales by 0.5 and the origin becomes (-2, 0, 0), so the point (4, 0, 0) maps back to
	// zero.
	origin = basis.xform(-origin);
}

Transform Transform::affine_inverse() const {
	Transform ret = *this;
	ret.affine_invert();
	return ret;
}

// ---- Rotation, scale, translation -----------------------------------------------

void Transform::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

Transform Transform::rotated(const Vector3 &p_axis, real_t p_phi) const {
	return *this * Transform(Matrix3(p_axis, p_phi), Vector3());
}

void Transform::rotate_basis(const Vector3 &p_axis, real_t p_phi) {
	basis.rotate(p_axis, p_phi);
}

void Transform::scale(const Vector3 &p_scale) {
	basis.scale(p_scale);
	// Positions scale along with the axes here: origin (1, 2, 3) scaled by (2, 2, 2) becomes (2,
	// 4, 6). scale_basis leaves the origin where it is.
	origin *= p_scale;
}

Transform Transform::scaled(const Vector3 &p_scale) const {
	Transform t = *this;
	t.scale(p_scale);
	return t;
}

void Transform::scale_basis(const Vector3 &p_scale) {
	basis.scale(p_scale);
}

void Transform::translate(real_t p_tx, real_t p_ty, real_t p_tz) {
	translate(Vector3(p_tx, p_ty, p_tz));
}

void Transform::translate(const Vector3 &p_translation) {
	// Each pass reads one basis row and writes one origin component, so updating in place is
	// sound. With a basis that scales by 2, an offset of (1, 0, 0) moves the origin by 2 along x.
	for (int i = 0; i < 3; i++)
		origin[i] += basis[i].dot(p_translation);
}

Transform Transform::translated(const Vector3 &p_translation) const {
	Transform t = *this;
	t.translate(p_translation);
	return t;
}

void Transform::orthonormalize() {
	basis.orthonormalize();
}

Transform Transform::orthonormalized() const {
	Transform t = *this;
	t.orthonormalize();
	return t;
}

// ---- Look-at --------------------------------------------------------------------

void Transform::set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up) {
	// +z points away from the target, so the camera looks down -z.
	Vector3 v_z = p_eye - p_target;
	v_z.normalize();

	// For eye (0, 0, 5), target (0, 0, 0) and up (0, 1, 0), z is (0, 0, 1), x is (1, 0, 0) and y
	// is (0, 1, 0). An up vector parallel to z makes this product zero, and y with it.
	Vector3 v_x = p_up.cross(v_z);
	// y from the unnormalized x: only its direction matters.
	Vector3 v_y = v_z.cross(v_x);

	v_x.normalize();
	v_y.normalize();

	basis.set_axis(0, v_x);
	basis.set_axis(1, v_y);
	basis.set_axis(2, v_z);
	origin = p_eye;
}

Transform Transform::looking_at(const Vector3 &p_target, const Vector3 &p_up) const {
	Transform t = *this;
	// The old basis is replaced as a whole, so any scale or shear in it is gone from the result.
	t.set_look_at(origin, p_target, p_up);
	return t;
}

// ---- Composition and comparison ---------------------------------------------------

bool Transform::operator==(const Transform &p_transform) const {
	return (basis == p_transform.basis && origin == p_transform.origin);
}

bool Transform::operator!=(const Transform &p_transform) const {
	return (basis != p_transform.basis || origin != p_transform.origin);
}

Transform Transform::interpolate_with(const Transform &p_transform, real_t p_c) const {
	Vector3 src_scale = basis.get_scale();
	Quat src_rot = basis;
	Vector3 src_loc = origin;

	Vector3 dst_scale = p_transform.basis.get_scale();
	Quat dst_rot = p_transform.basis;
	Vector3 dst_loc = p_transform.origin;

	Transform dst;
	// The rotation has to be in place before the scale is applied, since this assignment
	// overwrites the whole basis. p_c is not clamped here: 0.25 between origins at x = 0 and x = 8
	// gives x = 2.
	dst.basis = Matrix3(src_rot.slerp(dst_rot, p_c));
	dst.basis.scale(src_scale.linear_interpolate(dst_scale, p_c));
	dst.origin = src_loc.linear_interpolate(dst_loc, p_c);

	return dst;
}

Transform::operator String() const {
	return String(basis) + " - " + String(origin);
}

Transform::Transform(const Matrix3 &p_basis, const Vector3 &p_origin) :
		basis(p_basis),
		origin(p_origin) {
}
