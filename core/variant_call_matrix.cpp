/*************************************************************************/
/*  variant_call_matrix.cpp                                              */
/*************************************************************************/

// Built-in methods of Matrix32 (14), Matrix3 (14) and Transform (9). None of
// them changes the value it is called on: every method returns a new value.
// The three types live on the heap behind the Variant and are read there.
//
// The xform family of Matrix32 and Transform takes an argument of any type
// and picks its computation by that type (a point, a rectangle, a plane or a
// box); a type it has no branch for gives nil, and nothing is converted or
// reported. Every other argument is converted to its declared type.
//
// A singular basis is reported by the math operation itself (affine_inverse,
// inverse), which then returns the value unchanged; the call still succeeds.
//
// No method of these types has a default argument.
//
// Index:
//   Matrix32 ... handlers, register_matrix32_methods
//   Matrix3 .... handlers, register_matrix3_methods
//   Transform .. handlers, register_transform_methods

#include "core/math/math_2d.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/variant_call.h"

// ---- Matrix32 ----------------------------------------------------------------

static inline const Matrix32 &_self_matrix32(Variant &p_self) {
	// Const access to the caller's own matrix without copying it. The const is what holds the
	// handlers below to returning new values.
	return _VariantCall::_matrix32(p_self);
}

// Meant for a basis of pure rotation, where transposing is enough to invert. With scale in the
// basis, affine_inverse is the one that undoes the transform.
static void _call_Matrix32_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_matrix32(p_self).inverse();
}

static void _call_Matrix32_affine_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Divides by the determinant, so it handles scale and skew too: a basis scaled by 2 comes back
	// scaled by 0.5. A determinant of 0 is the singular case.
	r_ret = _self_matrix32(p_self).affine_inverse();
}

static void _call_Matrix32_get_rotation(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The angle is in radians, in the same unit rotated takes. It is wrapped in a Variant
	// explicitly and gives the REAL its row declares.
	r_ret = Variant(_self_matrix32(p_self).get_rotation());
}

static void _call_Matrix32_get_origin(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_matrix32(p_self).get_origin();
}

static void _call_Matrix32_get_scale(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The scale is read from the lengths of the basis axes: axes (2, 0) and (0, 3) give (2, 3).
	r_ret = _self_matrix32(p_self).get_scale();
}

static void _call_Matrix32_orthonormalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Drops scale and skew from the basis and keeps the origin. After this the transposed basis is
	// a true inverse, so xform_inv really undoes xform.
	r_ret = _self_matrix32(p_self).orthonormalized();
}

static void _call_Matrix32_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// phi is in radians and is narrowed to single precision before the math sees it.
	r_ret = _self_matrix32(p_self).rotated(float(*p_args[0]));
}

static void _call_Matrix32_scaled(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_matrix32(p_self).scaled(Vector2(*p_args[0]));
}

static void _call_Matrix32_translated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The offset is taken along the matrix's own axes, not the parent's. With a basis scaled by 2
	// and the origin at (0, 0), an offset of (1, 0) moves the origin to (2, 0).
	r_ret = _self_matrix32(p_self).translated(Vector2(*p_args[0]));
}

// A Vector2 or a Rect2 is mapped; any other type gives nil.
static void _call_Matrix32_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Matrix32 &m = _self_matrix32(p_self);
	// The type is checked before any conversion. Converting first would lose the difference
	// between a point and a rectangle, which need different computations and give different result
	// types.
	switch (p_args[0]->get_type()) {
		case Variant::VECTOR2:
			r_ret = m.xform(Vector2(*p_args[0]));
			break;
		case Variant::RECT2:
			// The result is the upright rectangle around the mapped corners, so rotation can
			// enlarge it: a 2 by 2 square turned by 45 degrees gives one of about 2.83 by 2.83.
			r_ret = m.xform(Rect2(*p_args[0]));
			break;
		default:
			// nil is assigned explicitly, so the answer for an unhandled type does not depend on
			// what r_ret held before.
			r_ret = Variant();
	}
}

// As xform, through the transposed basis (an inverse only when orthonormal).
static void _call_Matrix32_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Matrix32 &m = _self_matrix32(p_self);
	switch (p_args[0]->get_type()) {
		case Variant::VECTOR2:
			// The origin is subtracted first, then the transposed basis is applied. With scale 2
			// and no offset, xform takes (1, 0) to (2, 0), but xform_inv takes (2, 0) to (4, 0),
			// not back to (1, 0).
			r_ret = m.xform_inv(Vector2(*p_args[0]));
			break;
		case Variant::RECT2:
			r_ret = m.xform_inv(Rect2(*p_args[0]));
			break;
		default:
			r_ret = Variant();
	}
}

// Only a Vector2 is mapped; any other type (a Rect2 too) gives nil.
static void _call_Matrix32_basis_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Leaves the origin out, which suits directions and sizes. With an identity basis and origin
	// (10, 0), xform maps (1, 2) to (11, 2), while this returns (1, 2).
	if (p_args[0]->get_type() == Variant::VECTOR2)
		r_ret = _self_matrix32(p_self).basis_xform(Vector2(*p_args[0]));
	else
		r_ret = Variant();
}

static void _call_Matrix32_basis_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Same type rule as basis_xform, but through the transposed basis and again without the
	// origin, so it undoes basis_xform only for an orthonormal basis.
	if (p_args[0]->get_type() == Variant::VECTOR2)
		r_ret = _self_matrix32(p_self).basis_xform_inv(Vector2(*p_args[0]));
	else
		r_ret = Variant();
}

static void _call_Matrix32_interpolate_with(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The second argument is the weight of the other transform: 0 stays at the called matrix and 1
	// arrives at the argument.
	r_ret = _self_matrix32(p_self).interpolate_with(Matrix32(*p_args[0]), float(*p_args[1]));
}

void _VariantCall::register_matrix32_methods() {
	// T is the type that owns every row of this function. The next argument of addfunc is the
	// return type, which is easy to mix up here because it is often MATRIX32 too.
	const Variant::Type T = Variant::MATRIX32;
	addfunc(T, Variant::MATRIX32, "inverse", _call_Matrix32_inverse, varray());
	addfunc(T, Variant::MATRIX32, "affine_inverse", _call_Matrix32_affine_inverse, varray());
	addfunc(T, Variant::REAL, "get_rotation", _call_Matrix32_get_rotation, varray());
	addfunc(T, Variant::VECTOR2, "get_origin", _call_Matrix32_get_origin, varray());
	addfunc(T, Variant::VECTOR2, "get_scale", _call_Matrix32_get_scale, varray());
	addfunc(T, Variant::MATRIX32, "orthonormalized", _call_Matrix32_orthonormalized, varray());
	addfunc(T, Variant::MATRIX32, "rotated", _call_Matrix32_rotated, varray(), Arg(Variant::REAL, "phi"));
	addfunc(T, Variant::MATRIX32, "scaled", _call_Matrix32_scaled, varray(), Arg(Variant::VECTOR2, "scale"));
	addfunc(T, Variant::MATRIX32, "translated", _call_Matrix32_translated, varray(), Arg(Variant::VECTOR2, "offset"));
	// The xform family answers with the argument's own type.
	addfunc(T, RETURN_VARIES, "xform", _call_Matrix32_xform, varray(), Arg(Variant::NIL, "vec"));
	addfunc(T, RETURN_VARIES, "xform_inv", _call_Matrix32_xform_inv, varray(), Arg(Variant::NIL, "vec"));
	// Declared Nil so that the argument arrives unconverted; with VECTOR2 here, the handler's type
	// check could no longer tell a real Vector2 from a converted value.
	addfunc(T, RETURN_VARIES, "basis_xform", _call_Matrix32_basis_xform, varray(), Arg(Variant::NIL, "vec"));
	addfunc(T, RETURN_VARIES, "basis_xform_inv", _call_Matrix32_basis_xform_inv, varray(), Arg(Variant::NIL, "vec"));
	addfunc(T, Variant::MATRIX32, "interpolate_with", _call_Matrix32_interpolate_with, varray(), Arg(Variant::MATRIX32, "transform"), Arg(Variant::REAL, "c"));
}

// ---- Matrix3 -----------------------------------------------------------------

static inline const Matrix3 &_self_matrix3(Variant &p_self) {
	// The Matrix3 counterpart of _self_matrix32. This type is a basis alone, with no origin, so
	// nothing below moves a point by an offset.
	return _VariantCall::_matrix3(p_self);
}

static void _call_Matrix3_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A full inverse, so scale is undone as well, unlike transposed, which equals it only for an
	// orthonormal basis.
	r_ret = _self_matrix3(p_self).inverse();
}

static void _call_Matrix3_transposed(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_matrix3(p_self).transposed();
}

static void _call_Matrix3_orthonormalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_matrix3(p_self).orthonormalized();
}

static void _call_Matrix3_determinant(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A result of 0 marks a singular basis, so a script can test it before calling inverse. A
	// basis scaled by (2, 3, 4) gives 24.
	r_ret = Variant(_self_matrix3(p_self).determinant());
}

static void _call_Matrix3_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The axis is expected to have length 1 and phi is in radians.
	r_ret = _self_matrix3(p_self).rotated(Vector3(*p_args[0]), float(*p_args[1]));
}

static void _call_Matrix3_scaled(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_matrix3(p_self).scaled(Vector3(*p_args[0]));
}

static void _call_Matrix3_get_scale(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_matrix3(p_self).get_scale();
}

static void _call_Matrix3_get_euler(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The angles are in radians and are meaningful for a pure rotation; scale in the basis
	// distorts them, so orthonormalized comes first for a scaled one.
	r_ret = _self_matrix3(p_self).get_euler();
}

static void _call_Matrix3_tdotx(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The dot product of the basis's x axis, its first column, with the argument. tdotx, tdoty and
	// tdotz are the three components of xform_inv: for a basis scaled by (2, 3, 4), the vector (1,
	// 1, 1) gives 2, 3 and 4.
	r_ret = Variant(_self_matrix3(p_self).tdotx(Vector3(*p_args[0])));
}

static void _call_Matrix3_tdoty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_matrix3(p_self).tdoty(Vector3(*p_args[0])));
}

static void _call_Matrix3_tdotz(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_matrix3(p_self).tdotz(Vector3(*p_args[0])));
}

static void _call_Matrix3_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_matrix3(p_self).xform(Vector3(*p_args[0]));
}

// The transposed basis applied, not the inverse.
static void _call_Matrix3_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_matrix3(p_self).xform_inv(Vector3(*p_args[0]));
}

static void _call_Matrix3_get_orthogonal_index(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The basis is matched against the 24 axis-aligned orientations, so the result lies between 0
	// and 23.
	r_ret = _self_matrix3(p_self).get_orthogonal_index();
}

void _VariantCall::register_matrix3_methods() {
	const Variant::Type T = Variant::MATRIX3;
	addfunc(T, Variant::MATRIX3, "inverse", _call_Matrix3_inverse, varray());
	addfunc(T, Variant::MATRIX3, "transposed", _call_Matrix3_transposed, varray());
	addfunc(T, Variant::MATRIX3, "orthonormalized", _call_Matrix3_orthonormalized, varray());
	addfunc(T, Variant::REAL, "determinant", _call_Matrix3_determinant, varray());
	addfunc(T, Variant::MATRIX3, "rotated", _call_Matrix3_rotated, varray(), Arg(Variant::VECTOR3, "axis"), Arg(Variant::REAL, "phi"));
	addfunc(T, Variant::MATRIX3, "scaled", _call_Matrix3_scaled, varray(), Arg(Variant::VECTOR3, "scale"));
	addfunc(T, Variant::VECTOR3, "get_scale", _call_Matrix3_get_scale, varray());
	addfunc(T, Variant::VECTOR3, "get_euler", _call_Matrix3_get_euler, varray());
	addfunc(T, Variant::REAL, "tdotx", _call_Matrix3_tdotx, varray(), Arg(Variant::VECTOR3, "v"));
	addfunc(T, Variant::REAL, "tdoty", _call_Matrix3_tdoty, varray(), Arg(Variant::VECTOR3, "v"));
	addfunc(T, Variant::REAL, "tdotz", _call_Matrix3_tdotz, varray(), Arg(Variant::VECTOR3, "v"));
	// Only a vector makes sense here, so both the argument and the return type are fixed, unlike
	// the RETURN_VARIES rows of Matrix32 and Transform.
	addfunc(T, Variant::VECTOR3, "xform", _call_Matrix3_xform, varray(), Arg(Variant::VECTOR3, "vector"));
	addfunc(T, Variant::VECTOR3, "xform_inv", _call_Matrix3_xform_inv, varray(), Arg(Variant::VECTOR3, "vector"));
	addfunc(T, Variant::INT, "get_orthogonal_index", _call_Matrix3_get_orthogonal_index, varray());
}

// ---- Transform ---------------------------------------------------------------

static inline const Transform &_self_transform(Variant &p_self) {
	return _VariantCall::_transform(p_self);
}

static void _call_Transform_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// As with Matrix32, this suits a transform of rotation and translation; one with scale needs
	// affine_inverse.
	r_ret = _self_transform(p_self).inverse();
}

static void _call_Transform_affine_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_transform(p_self).affine_inverse();
}

static void _call_Transform_orthonormalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_transform(p_self).orthonormalized();
}

static void _call_Transform_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_transform(p_self).rotated(Vector3(*p_args[0]), float(*p_args[1]));
}

static void _call_Transform_scaled(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_transform(p_self).scaled(Vector3(*p_args[0]));
}

static void _call_Transform_translated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The offset runs along the transform's own axes, so a rotated or scaled basis changes where
	// the origin ends up.
	r_ret = _self_transform(p_self).translated(Vector3(*p_args[0]));
}

static void _call_Transform_looking_at(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The origin stays and the basis is rebuilt so that the negative z axis points at the target;
	// earlier rotation and scale are lost. The target must differ from the origin, and up must not
	// be parallel to the line between them.
	r_ret = _self_transform(p_self).looking_at(Vector3(*p_args[0]), Vector3(*p_args[1]));
}

// A Vector3, a Plane or an AABB is mapped; any other type gives nil.
static void _call_Transform_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform &t = _self_transform(p_self);
	// The same dispatch on the unconverted argument as in Matrix32, with the 3D types. A Vector2
	// has no branch here and ends in nil; it is not widened to a Vector3.
	switch (p_args[0]->get_type()) {
		case Variant::VECTOR3:
			r_ret = t.xform(Vector3(*p_args[0]));
			break;
		case Variant::PLANE:
			r_ret = t.xform(Plane(*p_args[0]));
			break;
		case Variant::_AABB:
			// The result is again axis-aligned and encloses the mapped box, so a rotation can make
			// it larger than the original.
			r_ret = t.xform(AABB(*p_args[0]));
			break;
		default:
			r_ret = Variant();
	}
}

// As xform, through the transposed basis (an inverse only when orthonormal).
static void _call_Transform_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform &t = _self_transform(p_self);
	switch (p_args[0]->get_type()) {
		case Variant::VECTOR3:
			r_ret = t.xform_inv(Vector3(*p_args[0]));
			break;
		case Variant::PLANE:
			r_ret = t.xform_inv(Plane(*p_args[0]));
			break;
		case Variant::_AABB:
			// Mapping a box with xform and back with xform_inv need not restore it: under a
			// rotation each step encloses its input anew, and the box can grow twice.
			r_ret = t.xform_inv(AABB(*p_args[0]));
			break;
		default:
			r_ret = Variant();
	}
}

void _VariantCall::register_transform_methods() {
	// As in the other two functions, T is the owner type of every row, and the argument after it
	// is the return type.
	const Variant::Type T = Variant::TRANSFORM;
	addfunc(T, Variant::TRANSFORM, "inverse", _call_Transform_inverse, varray());
	addfunc(T, Variant::TRANSFORM, "affine_inverse", _call_Transform_affine_inverse, varray());
	addfunc(T, Variant::TRANSFORM, "orthonormalized", _call_Transform_orthonormalized, varray());
	addfunc(T, Variant::TRANSFORM, "rotated", _call_Transform_rotated, varray(), Arg(Variant::VECTOR3, "axis"), Arg(Variant::REAL, "phi"));
	addfunc(T, Variant::TRANSFORM, "scaled", _call_Transform_scaled, varray(), Arg(Variant::VECTOR3, "scale"));
	addfunc(T, Variant::TRANSFORM, "translated", _call_Transform_translated, varray(), Arg(Variant::VECTOR3, "translation"));
	addfunc(T, Variant::TRANSFORM, "looking_at", _call_Transform_looking_at, varray(), Arg(Variant::VECTOR3, "target"), Arg(Variant::VECTOR3, "up"));
	// See the Matrix32 xform family: the result has the argument's type.
	addfunc(T, RETURN_VARIES, "xform", _call_Transform_xform, varray(), Arg(Variant::NIL, "vector"));
	// Its type list must stay in step with the switch in the handler: a new case there needs no
	// change here, since the argument is Nil and the return type is left open.
	addfunc(T, RETURN_VARIES, "xform_inv", _call_Transform_xform_inv, varray(), Arg(Variant::NIL, "vector"));
}
