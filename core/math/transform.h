/*************************************************************************/
/*  transform.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_TRANSFORM_H
#define VARLO_CORE_MATH_TRANSFORM_H

// The 3D affine transform: a Matrix3 basis (rotation, scale, shear) and a
// translation. A point p maps to (row 0·p + origin.x, row 1·p + origin.y,
// row 2·p + origin.z); the basis columns are the local axes in the parent
// space. Composition: (A·B)(p) = A(B(p)), B being the inner (local) one.
//
// invert() and xform_inv() are exact only for an orthonormal basis;
// affine_invert() handles any invertible basis. Only the text form allocates.

#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/plane.h"

class String;

class Transform {
public:
	Matrix3 basis;
	Vector3 origin;

	// Transposes the basis, then origin = basis applied to -origin.
	void invert();
	Transform inverse() const;

	// General inverse of the basis, then origin = basis applied to -origin.
	void affine_invert();
	Transform affine_inverse() const;

	// this · Transform(Matrix3(p_axis, p_phi), 0): turns in the local frame;
	// origin unchanged.
	Transform rotated(const Vector3 &p_axis, real_t p_phi) const;
	void rotate(const Vector3 &p_axis, real_t p_phi);
	// The basis's rotate only.
	void rotate_basis(const Vector3 &p_axis, real_t p_phi);

	// Basis columns = (up × z, z × x, z) normalized with z = eye - target;
	// origin = eye. The -z axis then looks from eye at target. Degenerate
	// input gives zero columns without a report.
	void set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up);
	// A copy looking at p_target from its own origin.
	Transform looking_at(const Vector3 &p_target, const Vector3 &p_up) const;

	// The basis's scale and origin scaled component-wise.
	void scale(const Vector3 &p_scale);
	Transform scaled(const Vector3 &p_scale) const;
	// The basis's scale only.
	void scale_basis(const Vector3 &p_scale);

	// origin += basis applied to the offset: the offset is in the local frame.
	void translate(real_t p_tx, real_t p_ty, real_t p_tz);
	void translate(const Vector3 &p_translation);
	Transform translated(const Vector3 &p_translation) const;

	inline const Matrix3 &get_basis() const { return basis; }
	inline void set_basis(const Matrix3 &p_basis) { basis = p_basis; }

	inline const Vector3 &get_origin() const { return origin; }
	inline void set_origin(const Vector3 &p_origin) { origin = p_origin; }

	// The basis's orthonormalize; origin untouched.
	void orthonormalize();
	Transform orthonormalized() const;

	// Exact comparison of basis and origin.
	bool operator==(const Transform &p_transform) const;
	bool operator!=(const Transform &p_transform) const;

	inline Vector3 xform(const Vector3 &p_vector) const;
	// Transposed basis applied to p - origin (exact for orthonormal bases).
	inline Vector3 xform_inv(const Vector3 &p_vector) const;

	// Maps a point of the plane and the point one normal further, then
	// rebuilds the plane from the two images.
	inline Plane xform(const Plane &p_plane) const;
	inline Plane xform_inv(const Plane &p_plane) const;

	// Bounding box of the eight mapped corners.
	inline AABB xform(const AABB &p_aabb) const;
	inline AABB xform_inv(const AABB &p_aabb) const;

	// this = this · p_transform.
	inline void operator*=(const Transform &p_transform);
	inline Transform operator*(const Transform &p_transform) const;

	// Scale, rotation (shorter-arc slerp) and origin blended separately
	// towards p_transform by p_c; shear is lost.
	Transform interpolate_with(const Transform &p_transform, real_t p_c) const;

	// Basis text, " - ", origin text.
	operator String() const;

	void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t tx, real_t ty, real_t tz) {
		basis.elements[0][0] = xx;
		basis.elements[0][1] = xy;
		basis.elements[0][2] = xz;
		basis.elements[1][0] = yx;
		basis.elements[1][1] = yy;
		basis.elements[1][2] = yz;
		basis.elements[2][0] = zx;
		basis.elements[2][1] = zy;
		basis.elements[2][2] = zz;
		origin.x = tx;
		origin.y = ty;
		origin.z = tz;
	}

	Transform(const Matrix3 &p_basis, const Vector3 &p_origin);
	// Identity basis, origin (0, 0, 0).
	Transform() {}
};

// ---- Inline bodies ---------------------------------------------------------

Vector3 Transform::xform(const Vector3 &p_vector) const {
	// Row r gives ((e[r][0]·x + e[r][1]·y) + e[r][2]·z) + origin[r]: written
	// as a sum of scaled columns, which is the same arithmetic per component
	// and lets the compiler work on all three components at once.
	const Vector3 c0(basis.elements[0][0], basis.elements[1][0], basis.elements[2][0]);
	const Vector3 c1(basis.elements[0][1], basis.elements[1][1], basis.elements[2][1]);
	const Vector3 c2(basis.elements[0][2], basis.elements[1][2], basis.elements[2][2]);
	return ((c0 * p_vector.x + c1 * p_vector.y) + c2 * p_vector.z) + origin;
}

Vector3 Transform::xform_inv(const Vector3 &p_vector) const {
	return basis.xform_inv(p_vector - origin);
}

Plane Transform::xform(const Plane &p_plane) const {
	Vector3 point = p_plane.normal * p_plane.d;
	Vector3 point_dir = point + p_plane.normal;
	point = xform(point);
	point_dir = xform(point_dir);

	Vector3 normal = point_dir - point;
	normal.normalize();
	real_t d = normal.dot(point);

	return Plane(normal, d);
}

Plane Transform::xform_inv(const Plane &p_plane) const {
	Vector3 point = p_plane.normal * p_plane.d;
	Vector3 point_dir = point + p_plane.normal;
	point = xform_inv(point);
	point_dir = xform_inv(point_dir);

	Vector3 normal = point_dir - point;
	normal.normalize();
	real_t d = normal.dot(point);

	return Plane(normal, d);
}

void Transform::operator*=(const Transform &p_transform) {
	// The origin first: it needs the old basis.
	origin = xform(p_transform.origin);
	basis *= p_transform.basis;
}

Transform Transform::operator*(const Transform &p_transform) const {
	Transform t = *this;
	t *= p_transform;
	return t;
}

AABB Transform::xform(const AABB &p_aabb) const {
	// The box's edges as mapped vectors: corners are start plus any subset.
	Vector3 x = basis.get_axis(0) * p_aabb.size.x;
	Vector3 y = basis.get_axis(1) * p_aabb.size.y;
	Vector3 z = basis.get_axis(2) * p_aabb.size.z;
	Vector3 pos = xform(p_aabb.pos);

	AABB new_aabb;
	new_aabb.pos = pos;
	new_aabb.expand_to(pos + x);
	new_aabb.expand_to(pos + y);
	new_aabb.expand_to(pos + z);
	new_aabb.expand_to(pos + x + y);
	new_aabb.expand_to(pos + x + z);
	new_aabb.expand_to(pos + y + z);
	new_aabb.expand_to(pos + x + y + z);
	return new_aabb;
}

AABB Transform::xform_inv(const AABB &p_aabb) const {
	// Corners from the far end (pos + size) down to pos. The order is part of
	// the result: each expand_to rebuilds the end as pos + size, which can
	// round, so another order may differ in the last bit.
	AABB ret;
	ret.pos = xform_inv(p_aabb.get_endpoint(7));
	for (int i = 6; i >= 0; i--)
		ret.expand_to(xform_inv(p_aabb.get_endpoint(i)));
	return ret;
}

#endif // VARLO_CORE_MATH_TRANSFORM_H
