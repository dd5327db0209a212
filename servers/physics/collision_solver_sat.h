/*************************************************************************/
/*  collision_solver_sat.h                                               */
/*************************************************************************/
// Separating-axis tests between convex 3D shapes (spheres, boxes, capsules,
// hulls and the single triangles that concave shapes hand out). One pair
// function per pair of kinds tests its candidate axes in a fixed order and
// stops at the first that separates; otherwise contacts are built from the
// two shapes' support features along the axis of least overlap.
#ifndef VARLO_SERVERS_PHYSICS_COLLISION_SOLVER_SAT_H
#define VARLO_SERVERS_PHYSICS_COLLISION_SOLVER_SAT_H

#include "servers/physics/collision_solver_sw.h"

#include <cstdint>
#include <cstring>

/// The per-call record a pair function reports through.
struct _CollectorCallback {
	CollisionSolverSW::CallbackResult callback;
	void *userdata;
	bool swap; // the pair function's A is the caller's B
	bool collided;
	// Contact normal in the pair function's order (from its B toward its
	// A); negated whenever contact generation exchanges the two sides.
	Vector3 normal;
	Vector3 *prev_axis; // caller's previous axis; may be null, zero = none

	// Never reached with a null callback: contact generation stops first.
	inline void call(const Vector3 &p_point_A, const Vector3 &p_point_B) {
		if (swap) {
			callback(p_point_B, p_point_A, userdata);
		} else {
			callback(p_point_A, p_point_B, userdata);
		}
	}

	_CollectorCallback() {}
};

/// Turns two world support sets (a vertex, an edge or a face's corners
/// each, at most 16 points) into contact pairs reported through
/// p_callback, whose normal must already hold the axis from B toward A.
/// A side without points reports nothing.
void _generate_contacts_from_supports(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback);

/// Spheres, boxes and capsules: the kinds that are never concave, rays or
/// planes, and need no check before a pair function.
inline bool sat_plain_kind(PhysicsServer::ShapeType p_type) {
	return unsigned(p_type - PhysicsServer::SHAPE_SPHERE) <= unsigned(PhysicsServer::SHAPE_CAPSULE - PhysicsServer::SHAPE_SPHERE);
}

/// Both margins == 0 (either zero's sign; a NaN is not zero), read from
/// their bits: the float comparisons and their NaN tests took some fourteen
/// instructions on every pair.
inline bool sat_no_margins(float p_margin_A, float p_margin_B) {
	uint32_t a, b;
	memcpy(&a, &p_margin_A, sizeof(a));
	memcpy(&b, &p_margin_B, sizeof(b));
	return ((a | b) << 1) == 0;
}

/// True when the two convex shapes, grown by the margins, touch; contacts
/// go to p_result_callback (may be null) as (point on A, point on B), the
/// other way round when p_swap. r_prev_axis is tested first and replaced by
/// the contact normal when they touch. Planes, rays, concave shapes and
/// hulls without points are refused.
bool sat_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap = false, Vector3 *r_prev_axis = nullptr, float p_margin_a = 0, float p_margin_b = 0);

/// The smallest float at or above p_limit: a float is below p_limit (taken
/// in double) exactly when it is below this one, NaN included.
float sat_float_at_or_above(double p_limit);

/// True when the two spheres (each of them a sphere kind, 0 margins) are
/// apart along the line of their centres: sat_calculate_penetration would
/// then find no contact and leave its previous axis alone. False says
/// nothing; the full test decides.
bool sat_spheres_apart(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B);

/// What CollisionSolverSW::solve_static answers and reports for a sphere
/// (p_sphere, a sphere kind) and a box (p_box, a box kind) with 0 margins,
/// given in that order (p_swap false) or the other way round (p_swap true),
/// through the sphere and box pair function itself without the dispatch by
/// kind.
bool sat_sphere_box_penetration(const ShapeSW *p_sphere, const Transform &p_sphere_xform, const ShapeSW *p_box, const Transform &p_box_xform, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap, Vector3 *r_prev_axis);

/// The same for two boxes (each of them a box kind) with 0 margins.
bool sat_box_pair_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, Vector3 *r_prev_axis);

/// What CollisionSolverSW::solve_static answers and reports for two spheres
/// (each of them a sphere kind) with 0 margins, through the sphere pair
/// function itself without the dispatch by kind.
/// The line of centres is asked first, so a pair apart along it costs one
/// axis.
bool sat_sphere_pair_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, Vector3 *r_prev_axis);

/// The same for two capsules (each of them a capsule kind) with 0 margins,
/// through the capsule pair function itself without the dispatch by kind.
bool sat_capsule_pair_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, Vector3 *r_prev_axis);

#endif // VARLO_SERVERS_PHYSICS_COLLISION_SOLVER_SAT_H
