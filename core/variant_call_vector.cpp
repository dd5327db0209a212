/*************************************************************************/
/*  variant_call_vector.cpp                                              */
/*************************************************************************/

// Built-in methods of Vector2 (19), Rect2 (9) and Vector3 (17). None of them
// changes the value it is called on: every method returns a new value. All
// three types live in the Variant's payload and are read in place.
//
// Most handlers forward to the value type. Vector2 linear_interpolate and
// twelve Vector3 handlers (length, length_squared, normalized, inverse,
// linear_interpolate, dot, cross, abs, distance_to, distance_squared_to,
// slide, reflect) carry their arithmetic here, in float, with the grouping
// written below: script results are compared bit for bit, so the order of
// each sum is part of the method. A square root widens the float sum of
// squares to double, takes the root there and narrows it back.
//
// No method of these types has a default argument.
//
// Index:
//   Vector2 .... handlers, register_vector2_methods
//   Rect2 ...... handlers, register_rect2_methods
//   Vector3 .... handlers, register_vector3_methods

#include "core/math/math_2d.h"
#include "core/math/vector3.h"
#include "core/variant_call.h"

// ---- Vector2 -----------------------------------------------------------------

static inline const Vector2 &_self_vector2(Variant &p_self) {
	// The reference points into p_self's own payload, so it is valid only while that Variant keeps
	// its value. Handlers stay correct even if r_ret and p_self were one Variant, because the
	// result is complete before r_ret is assigned.
	return _VariantCall::_in_place<Vector2>(p_self);
}

// p_args stays unread here, matching the registration of this method without an Arg entry.
static void _call_Vector2_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector2(p_self).normalized();
}

static void _call_Vector2_length(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_vector2(p_self).length());
}

static void _call_Vector2_atan2(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_vector2(p_self).atan2());
}

// Gives the same ordering as length without the cost of a root, which suits comparisons between
// distances.
static void _call_Vector2_length_squared(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_vector2(p_self).length_squared());
}

static void _call_Vector2_distance_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The argument goes through Variant's operator Vector2, which cannot fail: a VECTOR3 is cut to
	// its x and y, and any other foreign type becomes (0, 0), so the distance is then measured to
	// the origin.
	r_ret = Variant(_self_vector2(p_self).distance_to(Vector2(*p_args[0])));
}

static void _call_Vector2_distance_squared_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_vector2(p_self).distance_squared_to(Vector2(*p_args[0])));
}

static void _call_Vector2_angle_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_vector2(p_self).angle_to(Vector2(*p_args[0])));
}

static void _call_Vector2_angle_to_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_vector2(p_self).angle_to_point(Vector2(*p_args[0])));
}

// x + (b.x - x)·t per component; t is not clamped, so it extrapolates.
static void _call_Vector2_linear_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// a refers to the payload while b and t are converted copies, so only the receiver is read in
	// place.
	const Vector2 &a = _self_vector2(p_self);
	const Vector2 b = *p_args[0];
	// The weight is converted too: a BOOL counts as 0 or 1, a STRING is parsed as a number, and a
	// type with no numeric reading gives 0, which leaves the result at a.
	const real_t t = *p_args[1];
	// From (0, 10) to (10, 20), t = 0.25 gives (2.5, 12.5) and t = 1.5 gives (15, 25). The
	// difference is rounded before it is scaled, so t = 1 need not give b exactly: from 100000000
	// to 1 the float difference is -100000000 and the sum is 0.
	r_ret = Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

static void _call_Vector2_cubic_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The positions follow the registered order b, pre_a, post_b, t, not the order of the points
	// along the curve, which is pre_a, self, b, post_b. Exchanging two of the vectors would still
	// compile and silently bend the curve.
	r_ret = _self_vector2(p_self).cubic_interpolate(Vector2(*p_args[0]), Vector2(*p_args[1]), Vector2(*p_args[2]), float(*p_args[3]));
}

static void _call_Vector2_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector2(p_self).rotated(float(*p_args[0]));
}

static void _call_Vector2_tangent(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector2(p_self).tangent();
}

static void _call_Vector2_floor(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector2(p_self).floor();
}

// A second name for floor.
static void _call_Vector2_floorf(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector2(p_self).floor();
}

static void _call_Vector2_snapped(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The step is a vector here, whereas the Vector3 handler of the same name takes one number.
	r_ret = _self_vector2(p_self).snapped(Vector2(*p_args[0]));
}

static void _call_Vector2_get_aspect(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_vector2(p_self).get_aspect());
}

static void _call_Vector2_dot(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The sum is formed inside Vector2, unlike the Vector3 dot, which uses the local _v3_dot. A
	// change to that helper therefore leaves this method alone.
	r_ret = Variant(_self_vector2(p_self).dot(Vector2(*p_args[0])));
}

static void _call_Vector2_slide(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector2(p_self).slide(Vector2(*p_args[0]));
}

static void _call_Vector2_reflect(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector2(p_self).reflect(Vector2(*p_args[0]));
}

// Ties each method name to its handler. The Arg entries describe p_args by position, and the
// handlers index p_args without checking a count, so entries and indices must be changed together.
// The second parameter has to name the type that the handler really stores in r_ret.
void _VariantCall::register_vector2_methods() {
	const Variant::Type T = Variant::VECTOR2;
	addfunc(T, Variant::VECTOR2, "normalized", _call_Vector2_normalized, varray());
	addfunc(T, Variant::REAL, "length", _call_Vector2_length, varray());
	addfunc(T, Variant::REAL, "atan2", _call_Vector2_atan2, varray());
	addfunc(T, Variant::REAL, "length_squared", _call_Vector2_length_squared, varray());
	addfunc(T, Variant::REAL, "distance_to", _call_Vector2_distance_to, varray(), Arg(Variant::VECTOR2, "vector2"));
	addfunc(T, Variant::REAL, "distance_squared_to", _call_Vector2_distance_squared_to, varray(), Arg(Variant::VECTOR2, "vector2"));
	addfunc(T, Variant::REAL, "angle_to", _call_Vector2_angle_to, varray(), Arg(Variant::VECTOR2, "vector2"));
	addfunc(T, Variant::REAL, "angle_to_point", _call_Vector2_angle_to_point, varray(), Arg(Variant::VECTOR2, "vector2"));
	addfunc(T, Variant::VECTOR2, "linear_interpolate", _call_Vector2_linear_interpolate, varray(), Arg(Variant::VECTOR2, "b"), Arg(Variant::REAL, "t"));
	// Three vectors of one type stand side by side, so a wrong order here would pass any check by
	// type. Keep it equal to the indices 0 to 3 in the handler.
	addfunc(T, Variant::VECTOR2, "cubic_interpolate", _call_Vector2_cubic_interpolate, varray(), Arg(Variant::VECTOR2, "b"), Arg(Variant::VECTOR2, "pre_a"), Arg(Variant::VECTOR2, "post_b"), Arg(Variant::REAL, "t"));
	addfunc(T, Variant::VECTOR2, "rotated", _call_Vector2_rotated, varray(), Arg(Variant::REAL, "by"));
	addfunc(T, Variant::VECTOR2, "tangent", _call_Vector2_tangent, varray());
	addfunc(T, Variant::VECTOR2, "floor", _call_Vector2_floor, varray());
	// Registered with a handler of its own, so both names must be kept in step by hand if the
	// rounding ever changes.
	addfunc(T, Variant::VECTOR2, "floorf", _call_Vector2_floorf, varray());
	addfunc(T, Variant::VECTOR2, "snapped", _call_Vector2_snapped, varray(), Arg(Variant::VECTOR2, "by"));
	addfunc(T, Variant::REAL, "get_aspect", _call_Vector2_get_aspect, varray());
	addfunc(T, Variant::REAL, "dot", _call_Vector2_dot, varray(), Arg(Variant::VECTOR2, "other"));
	addfunc(T, Variant::VECTOR2, "slide", _call_Vector2_slide, varray(), Arg(Variant::VECTOR2, "vec"));
	addfunc(T, Variant::VECTOR2, "reflect", _call_Vector2_reflect, varray(), Arg(Variant::VECTOR2, "vec"));
}

// ---- Rect2 -------------------------------------------------------------------

static inline const Rect2 &_self_rect2(Variant &p_self) {
	// As for Vector2, this is a view into the Variant and not a copy. It is const so that a
	// handler cannot alter the receiver through it.
	return _VariantCall::_in_place<Rect2>(p_self);
}

static void _call_Rect2_get_area(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_self_rect2(p_self).get_area());
}

static void _call_Rect2_intersects(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Variant's operator Rect2 accepts only a RECT2. Any other type turns into a default Rect2,
	// and the test runs against that instead of reporting an error.
	r_ret = _self_rect2(p_self).intersects(Rect2(*p_args[0]));
}

static void _call_Rect2_encloses(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_rect2(p_self).encloses(Rect2(*p_args[0]));
}

static void _call_Rect2_has_no_area(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_rect2(p_self).has_no_area();
}

static void _call_Rect2_clip(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_rect2(p_self).clip(Rect2(*p_args[0]));
}

static void _call_Rect2_merge(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_rect2(p_self).merge(Rect2(*p_args[0]));
}

static void _call_Rect2_has_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A point is converted by operator Vector2, so a VECTOR3 is tested by its x and y alone.
	r_ret = _self_rect2(p_self).has_point(Vector2(*p_args[0]));
}

static void _call_Rect2_grow(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// One amount is passed on as a float with no check of its sign or range here.
	r_ret = _self_rect2(p_self).grow(float(*p_args[0]));
}

static void _call_Rect2_expand(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_rect2(p_self).expand(Vector2(*p_args[0]));
}

// The predicates are declared BOOL and the methods that build a rectangle RECT2, in line with what
// their handlers assign. has_point and expand are the two that take a VECTOR2 instead of a
// rectangle or number.
void _VariantCall::register_rect2_methods() {
	const Variant::Type T = Variant::RECT2;
	addfunc(T, Variant::REAL, "get_area", _call_Rect2_get_area, varray());
	addfunc(T, Variant::BOOL, "intersects", _call_Rect2_intersects, varray(), Arg(Variant::RECT2, "rect"));
	addfunc(T, Variant::BOOL, "encloses", _call_Rect2_encloses, varray(), Arg(Variant::RECT2, "rect"));
	addfunc(T, Variant::BOOL, "has_no_area", _call_Rect2_has_no_area, varray());
	addfunc(T, Variant::RECT2, "clip", _call_Rect2_clip, varray(), Arg(Variant::RECT2, "rect"));
	addfunc(T, Variant::RECT2, "merge", _call_Rect2_merge, varray(), Arg(Variant::RECT2, "rect"));
	addfunc(T, Variant::BOOL, "has_point", _call_Rect2_has_point, varray(), Arg(Variant::VECTOR2, "point"));
	addfunc(T, Variant::RECT2, "grow", _call_Rect2_grow, varray(), Arg(Variant::REAL, "by"));
	addfunc(T, Variant::RECT2, "expand", _call_Rect2_expand, varray(), Arg(Variant::VECTOR2, "vector"));
}

// ---- Vector3 -----------------------------------------------------------------

static inline const Vector3 &_self_vector3(Variant &p_self) {
	return _VariantCall::_in_place<Vector3>(p_self);
}

// (x·x + y·y) + z·z, in float.
static inline real_t _v3_length_squared(const Vector3 &p_v) {
	// The grouping shows in the result: for (4096, 1, 1) the squares are 16777216, 1 and 1. Adding
	// 1 twice in float is lost both times and gives 16777216, while adding the two ones first
	// would give 16777218.
	return (p_v.x * p_v.x + p_v.y * p_v.y) + p_v.z * p_v.z;
}

// The float sum of squares rooted in double, narrowed back to float.
static inline real_t _v3_length(const Vector3 &p_v) {
	// Widening comes after the float sum, so it cannot undo what happened there: a component of
	// 1e20 squares to infinity and the length is infinite, and one of 1e-23 squares to 0. In the
	// ordinary case (3, 4, 0) gives 25 and then 5.
	return (real_t)Math::sqrt((double)_v3_length_squared(p_v));
}

// (x·b.x + y·b.y) + z·b.z, in float.
static inline real_t _v3_dot(const Vector3 &p_a, const Vector3 &p_b) {
	// Shared by dot, slide and reflect, so regrouping it changes the bits of all three. (1, 2, 3)
	// and (4, 5, 6) give (4 + 10) + 18 = 32.
	return (p_a.x * p_b.x + p_a.y * p_b.y) + p_a.z * p_b.z;
}

static void _call_Vector3_min_axis(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The result is an integer naming an axis, not a component's value. How ties are settled is
	// left to Vector3.
	r_ret = _self_vector3(p_self).min_axis();
}

static void _call_Vector3_max_axis(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector3(p_self).max_axis();
}

static void _call_Vector3_length(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Uses the same helper as normalized and distance_to, so the three agree to the last bit on
	// the length of one vector.
	r_ret = Variant(_v3_length(_self_vector3(p_self)));
}

static void _call_Vector3_length_squared(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_v3_length_squared(_self_vector3(p_self)));
}

// Only a length comparing equal to 0 is special (no epsilon): a NaN length
// divides and gives NaN components.
static void _call_Vector3_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Vector3 &v = _self_vector3(p_self);
	// (3, 4, 0) has l = 5 and becomes (0.6, 0.8, 0).
	const real_t l = _v3_length(v);
	// Guards the division against 0 / 0, which would give NaN. The test is on the computed length,
	// so a tiny vector such as (1e-23, 0, 0), whose square underflows to 0, also gives the zero
	// vector. An infinite length takes the other branch, where finite components divide to 0.
	if (l == 0)
		r_ret = Vector3(0, 0, 0);
	else
		r_ret = Vector3(v.x / l, v.y / l, v.z / l);
}

// No zero test: a zero component gives an infinity of the zero's sign.
static void _call_Vector3_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Vector3 &v = _self_vector3(p_self);
	// This is the reciprocal of each component, not the opposite vector: (2, 4, -0.5) gives (0.5,
	// 0.25, -2).
	r_ret = Vector3(1.0f / v.x, 1.0f / v.y, 1.0f / v.z);
}

static void _call_Vector3_snapped(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector3(p_self).snapped(float(*p_args[0]));
}

static void _call_Vector3_rotated(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// An axis that is not a VECTOR3 reaches rotated as the zero vector, and no check is made here
	// that the axis has unit length.
	r_ret = _self_vector3(p_self).rotated(Vector3(*p_args[0]), float(*p_args[1]));
}

// x + (b.x - x)·t per component; t is not clamped, so it extrapolates.
static void _call_Vector3_linear_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Vector3 &a = _self_vector3(p_self);
	// operator Vector3 does not lift a VECTOR2 into three dimensions: it gives (0, 0, 0), although
	// the opposite conversion keeps x and y.
	const Vector3 b = *p_args[0];
	const real_t t = *p_args[1];
	// Must keep the same form as the Vector2 version, difference first and then scaling. The form
	// a·(1 - t) + b·t is equal on paper but rounds differently.
	r_ret = Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

static void _call_Vector3_cubic_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _self_vector3(p_self).cubic_interpolate(Vector3(*p_args[0]), Vector3(*p_args[1]), Vector3(*p_args[2]), float(*p_args[3]));
}

static void _call_Vector3_dot(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_v3_dot(_self_vector3(p_self), Vector3(*p_args[0])));
}

// self × b.
static void _call_Vector3_cross(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Vector3 &a = _self_vector3(p_self);
	const Vector3 b = *p_args[0];
	// Operand order matters, since exchanging a and b flips the sign. The x axis crossed with the
	// y axis gives (0, 0, 1·1 - 0·0), the z axis.
	r_ret = Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Sign bits cleared: -0 gives +0, a NaN stays a NaN.
static void _call_Vector3_abs(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Vector3 &v = _self_vector3(p_self);
	r_ret = Vector3(Math::absf(v.x), Math::absf(v.y), Math::absf(v.z));
}

// d = b - self, then its length.
static void _call_Vector3_distance_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Vector3 &a = _self_vector3(p_self);
	const Vector3 b = *p_args[0];
	// From (1, 2, 3) to (4, 6, 3) the difference is (3, 4, 0) and the distance 5. The direction of
	// the subtraction does not affect the result, because each component is squared.
	r_ret = Variant(_v3_length(Vector3(b.x - a.x, b.y - a.y, b.z - a.z)));
}

// Forms the same difference as distance_to but stops before the root, so that example gives 25
// here.
static void _call_Vector3_distance_squared_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Vector3 &a = _self_vector3(p_self);
	const Vector3 b = *p_args[0];
	r_ret = Variant(_v3_length_squared(Vector3(b.x - a.x, b.y - a.y, b.z - a.z)));
}

// by - self·k with k = self·by; self is the surface normal, used as given.
static void _call_Vector3_slide(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Vector3 &n = _self_vector3(p_self);
	const Vector3 by = *p_args[0];
	// k measures how far by reaches along the normal, in units that are right only for a normal of
	// length 1.
	const real_t k = _v3_dot(n, by);
	// With self (0, 1, 0) and by (1, -1, 0), k is -1 and the result (1, 0, 0) has lost its part
	// along the normal. With self (0, 2, 0), k is -2 and the result is (1, 3, 0), so callers need
	// to normalize first.
	r_ret = Vector3(by.x - n.x * k, by.y - n.y * k, by.z - n.z * k);
}

// by - (self·k)·2 with k = self·by, multiplied in that order.
static void _call_Vector3_reflect(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Vector3 &n = _self_vector3(p_self);
	const Vector3 by = *p_args[0];
	const real_t k = _v3_dot(n, by);
	// Takes away twice the part that slide takes away once. With self (0, 1, 0) and by (1, -1, 0),
	// k is -1 and y becomes -1 + 2 = 1, giving (1, 1, 0).
	r_ret = Vector3(by.x - (n.x * k) * 2.0f, by.y - (n.y * k) * 2.0f, by.z - (n.z * k) * 2.0f);
}

// Follows the same contract as the Vector2 table: Arg order equals p_args order, and the declared
// result equals the stored one. Names shared with Vector2 are registered separately under VECTOR3
// and may take other arguments, as snapped and rotated do.
void _VariantCall::register_vector3_methods() {
	const Variant::Type T = Variant::VECTOR3;
	addfunc(T, Variant::INT, "min_axis", _call_Vector3_min_axis, varray());
	addfunc(T, Variant::INT, "max_axis", _call_Vector3_max_axis, varray());
	addfunc(T, Variant::REAL, "length", _call_Vector3_length, varray());
	addfunc(T, Variant::REAL, "length_squared", _call_Vector3_length_squared, varray());
	addfunc(T, Variant::VECTOR3, "normalized", _call_Vector3_normalized, varray());
	addfunc(T, Variant::VECTOR3, "inverse", _call_Vector3_inverse, varray());
	addfunc(T, Variant::VECTOR3, "snapped", _call_Vector3_snapped, varray(), Arg(Variant::REAL, "step"));
	addfunc(T, Variant::VECTOR3, "rotated", _call_Vector3_rotated, varray(), Arg(Variant::VECTOR3, "axis"), Arg(Variant::REAL, "phi"));
	addfunc(T, Variant::VECTOR3, "linear_interpolate", _call_Vector3_linear_interpolate, varray(), Arg(Variant::VECTOR3, "b"), Arg(Variant::REAL, "t"));
	addfunc(T, Variant::VECTOR3, "cubic_interpolate", _call_Vector3_cubic_interpolate, varray(), Arg(Variant::VECTOR3, "b"), Arg(Variant::VECTOR3, "pre_a"), Arg(Variant::VECTOR3, "post_b"), Arg(Variant::REAL, "t"));
	addfunc(T, Variant::REAL, "dot", _call_Vector3_dot, varray(), Arg(Variant::VECTOR3, "b"));
	addfunc(T, Variant::VECTOR3, "cross", _call_Vector3_cross, varray(), Arg(Variant::VECTOR3, "b"));
	addfunc(T, Variant::VECTOR3, "abs", _call_Vector3_abs, varray());
	addfunc(T, Variant::REAL, "distance_to", _call_Vector3_distance_to, varray(), Arg(Variant::VECTOR3, "b"));
	addfunc(T, Variant::REAL, "distance_squared_to", _call_Vector3_distance_squared_to, varray(), Arg(Variant::VECTOR3, "b"));
	addfunc(T, Variant::VECTOR3, "slide", _call_Vector3_slide, varray(), Arg(Variant::VECTOR3, "vec"));
	addfunc(T, Variant::VECTOR3, "reflect", _call_Vector3_reflect, varray(), Arg(Variant::VECTOR3, "vec"));
}
