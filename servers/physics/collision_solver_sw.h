/*************************************************************************/
/*  collision_solver_sw.h                                                */
/*************************************************************************/
// The 3D narrow phase's one entry. solve_static orders a pair by shape kind
// and takes one of four roads:
//
//   plane vs any ........ solve_static_plane: B's supports below the plane
//   ray vs any .......... solve_ray: B's segment test along the ray
//   convex vs concave ... solve_concave: cull B's triangles near A and test
//                         each as a face (concave_callback)
//   convex vs convex .... sat_calculate_penetration (collision_solver_sat)
//
// Contacts come back as world point pairs, the caller's first shape's
// point first, whatever road was taken. solve_distance answers closest
// points of shapes that are apart (GJK; planes and concave shapes apart).
#ifndef VARLO_SERVERS_PHYSICS_COLLISION_SOLVER_SW_H
#define VARLO_SERVERS_PHYSICS_COLLISION_SOLVER_SW_H

#include "servers/physics/shape_sw.h"

class CollisionSolverSW {
public:
	/// One contact: a world point on the caller's shape A, the matching one
	/// on its shape B. B minus A points from B toward A; its length is the
	/// overlap at that contact.
	typedef void (*CallbackResult)(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);

	// The roads of solve_static and solve_distance; A is the plane, the ray
	// or the convex shape, and p_swap_result reverses every reported pair.
	static void concave_callback(void *p_userdata, ShapeSW *p_convex);
	// concave_callback for a sphere, whose triangles go straight to the
	// sphere-triangle pair test, as sat_calculate_penetration sends them.
	static void concave_sphere_callback(void *p_userdata, ShapeSW *p_convex);
	static bool sphere_face_penetration(const ShapeSW *p_sphere, const Transform &p_transform_A, const ShapeSW *p_face, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, float p_margin_A, float p_margin_B);
	static bool solve_static_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result);
	static bool solve_ray(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result);
	static bool solve_concave(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, float p_margin_A = 0, float p_margin_B = 0);
	static void concave_distance_callback(void *p_userdata, ShapeSW *p_convex);
	static bool solve_distance_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_point_A, Vector3 &r_point_B);

	/// True when the shapes touch; contacts go to p_result_callback (may be
	/// null). r_sep_axis, when given, is the previous contact normal of the
	/// pair: tested first on the convex road and replaced when they touch.
	/// The margins widen each shape on the convex and concave roads.
	static bool solve_static(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, Vector3 *r_sep_axis = nullptr, float p_margin_A = 0, float p_margin_B = 0);
	/// True when the shapes are apart, with their closest world points.
	/// False when they touch or overlap, GJK gave up, or A is concave.
	/// p_concave_hint (world, all zero for none) narrows a concave B's
	/// triangles. A concave B with no triangle near A, or a B without
	/// support points against a plane, counts as apart but measures
	/// nothing: the points are then left as they were and *r_measured (when
	/// given) is false.
	static bool solve_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_point_A, Vector3 &r_point_B, const AABB &p_concave_hint = AABB(), Vector3 *r_sep_axis = nullptr, bool *r_measured = nullptr);
};

#endif // VARLO_SERVERS_PHYSICS_COLLISION_SOLVER_SW_H
