/*************************************************************************/
/*  variant_call_plane_aabb.cpp                                          */
/*************************************************************************/

// Built-in methods of Plane (10) and AABB (20). None of them changes the
// value it is called on: every method returns a new value.
//
// A Plane lives in the Variant's payload, an AABB on the heap; both are read
// in place. The three Plane intersection methods answer nil, not a zero
// vector, when there is no intersection, so a script can tell a miss from a
// hit at the origin.
//
// Where the handler's arithmetic is its own (centre, distances, the AABB
// boundary tests, support point, axis sizes), the value type's inline
// operation computes exactly that formula in the same order, so the handlers
// call it rather than repeat it.

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/variant_call.h"

// ---- Plane -------------------------------------------------------------------

static void _call_Plane_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The result is a new Plane with both the normal and d divided by the normal's length: normal
	// (0, 2, 0) with d 4 gives (0, 1, 0) with d 2, the same surface. A zero-length normal gives an
	// all-zero plane rather than a division by zero.
	r_ret = _VariantCall::_in_place<Plane>(p_self).normalized();
}

static void _call_Plane_center(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Normal times d, which lies on the plane only while the normal has unit length: (0, 1, 0)
	// with d 3 gives (0, 3, 0), but (0, 2, 0) with d 4 gives (0, 8, 0), although that plane sits
	// at y = 2.
	r_ret = _VariantCall::_in_place<Plane>(p_self).center();
}

static void _call_Plane_get_any_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Plane>(p_self).get_any_point();
}

static void _call_Plane_is_point_over(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The test is strict: a point exactly on the plane is not over it. Over means the side the
	// normal points to.
	r_ret = _VariantCall::_in_place<Plane>(p_self).is_point_over(Vector3(*p_args[0]));
}

static void _call_Plane_distance_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The distance is signed, negative on the side away from the normal: for normal (0, 1, 0) and
	// d 3, the point (0, 1, 0) gives 1 - 3 = -2.
	r_ret = Variant(_VariantCall::_in_place<Plane>(p_self).distance_to(Vector3(*p_args[0])));
}

static void _call_Plane_has_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// p_args[1] is read with no check of the argument count, so a call that gives only the point
	// depends on the default epsilon in the has_point row.
	r_ret = _VariantCall::_in_place<Plane>(p_self).has_point(Vector3(*p_args[0]), float(*p_args[1]));
}

static void _call_Plane_project(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Moves the point along the normal by its signed distance, which needs a unit normal: (5, 7,
	// 1) on the plane y = 3 becomes (5, 3, 1).
	r_ret = _VariantCall::_in_place<Plane>(p_self).project(Vector3(*p_args[0]));
}

static void _call_Plane_intersect_3(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 result;
	// Fails when the three normals do not fix a single point, for instance when two of the planes
	// are parallel. result has a meaning only after a true return.
	if (_VariantCall::_in_place<Plane>(p_self).intersect_3(Plane(*p_args[0]), Plane(*p_args[1]), &result))
		r_ret = result;
	else
		r_ret = Variant();
}

static void _call_Plane_intersects_ray(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 result;
	// The second argument is a direction, and only hits forward of the start count: against the
	// plane y = 3 from the origin, (0, 1, 0) hits at (0, 3, 0) and (0, -1, 0) gives nil. A ray
	// parallel to the plane gives nil too.
	if (_VariantCall::_in_place<Plane>(p_self).intersects_ray(Vector3(*p_args[0]), Vector3(*p_args[1]), &result))
		r_ret = result;
	else
		r_ret = Variant();
}

static void _call_Plane_intersects_segment(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 result;
	// Here both arguments are points, and the hit must lie between them: from the origin to (0, 4,
	// 0) the plane y = 3 is hit at (0, 3, 0), while a segment ending at (0, 2, 0) stops short and
	// gives nil.
	if (_VariantCall::_in_place<Plane>(p_self).intersects_segment(Vector3(*p_args[0]), Vector3(*p_args[1]), &result))
		r_ret = result;
	else
		r_ret = Variant();
}

// The handlers index p_args by position, so the Arg entries of a row must keep the number and
// order its handler reads. The varray holds defaults for the last arguments.
void _VariantCall::register_plane_methods() {
	const Variant::Type T = Variant::PLANE;
	addfunc(T, Variant::PLANE, "normalized", _call_Plane_normalized, varray());
	addfunc(T, Variant::VECTOR3, "center", _call_Plane_center, varray());
	addfunc(T, Variant::VECTOR3, "get_any_point", _call_Plane_get_any_point, varray());
	addfunc(T, Variant::BOOL, "is_point_over", _call_Plane_is_point_over, varray(), Arg(Variant::VECTOR3, "point"));
	addfunc(T, Variant::REAL, "distance_to", _call_Plane_distance_to, varray(), Arg(Variant::VECTOR3, "point"));
	// The default epsilon is stored as a REAL and narrowed like an explicit one.
	addfunc(T, Variant::BOOL, "has_point", _call_Plane_has_point, varray(0.00001), Arg(Variant::VECTOR3, "point"), Arg(Variant::REAL, "epsilon"));
	addfunc(T, Variant::VECTOR3, "project", _call_Plane_project, varray(), Arg(Variant::VECTOR3, "point"));
	// VECTOR3 is the type of a hit. This row and the two after it can also return nil, so the
	// declared type does not tell a caller that a vector came back.
	addfunc(T, Variant::VECTOR3, "intersect_3", _call_Plane_intersect_3, varray(), Arg(Variant::PLANE, "plane1"), Arg(Variant::PLANE, "plane2"));
	addfunc(T, Variant::VECTOR3, "intersects_ray", _call_Plane_intersects_ray, varray(), Arg(Variant::VECTOR3, "from"), Arg(Variant::VECTOR3, "dir"));
	addfunc(T, Variant::VECTOR3, "intersects_segment", _call_Plane_intersects_segment, varray(), Arg(Variant::VECTOR3, "begin"), Arg(Variant::VECTOR3, "end"));
}

// ---- AABB --------------------------------------------------------------------

static void _call_AABB_get_area(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The product of the three sizes, so a volume: size (2, 3, 4) gives 24.
	r_ret = Variant(_VariantCall::_aabb(p_self).get_area());
}

static void _call_AABB_has_no_area(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// One flat axis is enough: size (2, 3, 0) is true here but false for has_no_surface, which
	// needs all three axes flat.
	r_ret = _VariantCall::_aabb(p_self).has_no_area();
}

static void _call_AABB_has_no_surface(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).has_no_surface();
}

static void _call_AABB_intersects(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).intersects(AABB(*p_args[0]));
}

static void _call_AABB_encloses(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).encloses(AABB(*p_args[0]));
}

static void _call_AABB_merge(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).merge(AABB(*p_args[0]));
}

static void _call_AABB_intersection(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Boxes that lie apart give an empty box at the origin, not nil as the Plane methods do, so a
	// caller that must know of a miss should ask intersects first.
	r_ret = _VariantCall::_aabb(p_self).intersection(AABB(*p_args[0]));
}

static void _call_AABB_intersects_plane(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// True when the box has corners on both sides of the plane, so a box wholly on one side gives
	// false.
	r_ret = _VariantCall::_aabb(p_self).intersects_plane(Plane(*p_args[0]));
}

static void _call_AABB_intersects_segment(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Only the yes or no reaches the script; the point where the segment enters the box is not
	// returned.
	r_ret = _VariantCall::_aabb(p_self).intersects_segment(Vector3(*p_args[0]), Vector3(*p_args[1]));
}

static void _call_AABB_has_point(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).has_point(Vector3(*p_args[0]));
}

static void _call_AABB_get_support(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).get_support(Vector3(*p_args[0]));
}

static void _call_AABB_get_longest_axis(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A unit vector along the largest size. Size (2, 5, 3) gives (0, 1, 0), with index 1 and axis
	// size 5 from the two handlers below; on a tie the earlier axis in x, y, z order wins.
	r_ret = _VariantCall::_aabb(p_self).get_longest_axis();
}

static void _call_AABB_get_longest_axis_index(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).get_longest_axis_index();
}

static void _call_AABB_get_longest_axis_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_VariantCall::_aabb(p_self).get_longest_axis_size());
}

static void _call_AABB_get_shortest_axis(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).get_shortest_axis();
}

static void _call_AABB_get_shortest_axis_index(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).get_shortest_axis_index();
}

static void _call_AABB_get_shortest_axis_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_VariantCall::_aabb(p_self).get_shortest_axis_size());
}

static void _call_AABB_expand(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_aabb(p_self).expand(Vector3(*p_args[0]));
}

static void _call_AABB_grow(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Each face moves out by the amount, so a size changes by twice as much: an axis from 0 to 2
	// grown by 1 runs from -1 to 3. A negative amount shrinks the box.
	r_ret = _VariantCall::_aabb(p_self).grow(float(*p_args[0]));
}

// Corner idx (bit 2 far x, bit 1 far y, bit 0 far z). An index outside 0..7
// is reported by the box under the name get_endpoint and gives (0, 0, 0);
// the call itself still succeeds.
static void _call_AABB_get_endpoint(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// For a box at the origin with size (1, 2, 3), index 5 is binary 101, far x and far z, which
	// gives (1, 0, 3).
	r_ret = _VariantCall::_aabb(p_self).get_endpoint(int(*p_args[0]));
}

void _VariantCall::register_aabb_methods() {
	const Variant::Type T = Variant::_AABB;
	addfunc(T, Variant::REAL, "get_area", _call_AABB_get_area, varray());
	addfunc(T, Variant::BOOL, "has_no_area", _call_AABB_has_no_area, varray());
	addfunc(T, Variant::BOOL, "has_no_surface", _call_AABB_has_no_surface, varray());
	addfunc(T, Variant::BOOL, "intersects", _call_AABB_intersects, varray(), Arg(Variant::_AABB, "aabb"));
	addfunc(T, Variant::BOOL, "encloses", _call_AABB_encloses, varray(), Arg(Variant::_AABB, "aabb"));
	addfunc(T, Variant::_AABB, "merge", _call_AABB_merge, varray(), Arg(Variant::_AABB, "with"));
	addfunc(T, Variant::_AABB, "intersection", _call_AABB_intersection, varray(), Arg(Variant::_AABB, "aabb"));
	addfunc(T, Variant::BOOL, "intersects_plane", _call_AABB_intersects_plane, varray(), Arg(Variant::PLANE, "plane"));
	addfunc(T, Variant::BOOL, "intersects_segment", _call_AABB_intersects_segment, varray(), Arg(Variant::VECTOR3, "from"), Arg(Variant::VECTOR3, "to"));
	addfunc(T, Variant::BOOL, "has_point", _call_AABB_has_point, varray(), Arg(Variant::VECTOR3, "point"));
	addfunc(T, Variant::VECTOR3, "get_support", _call_AABB_get_support, varray(), Arg(Variant::VECTOR3, "normal"));
	addfunc(T, Variant::VECTOR3, "get_longest_axis", _call_AABB_get_longest_axis, varray());
	addfunc(T, Variant::INT, "get_longest_axis_index", _call_AABB_get_longest_axis_index, varray());
	addfunc(T, Variant::REAL, "get_longest_axis_size", _call_AABB_get_longest_axis_size, varray());
	addfunc(T, Variant::VECTOR3, "get_shortest_axis", _call_AABB_get_shortest_axis, varray());
	addfunc(T, Variant::INT, "get_shortest_axis_index", _call_AABB_get_shortest_axis_index, varray());
	addfunc(T, Variant::REAL, "get_shortest_axis_size", _call_AABB_get_shortest_axis_size, varray());
	addfunc(T, Variant::_AABB, "expand", _call_AABB_expand, varray(), Arg(Variant::VECTOR3, "vector"));
	addfunc(T, Variant::_AABB, "grow", _call_AABB_grow, varray(), Arg(Variant::REAL, "by"));
	// Despite its name, the point argument is a corner index, hence INT and not VECTOR3.
	addfunc(T, Variant::VECTOR3, "get_endpoint", _call_AABB_get_endpoint, varray(), Arg(Variant::INT, "point"));
}
