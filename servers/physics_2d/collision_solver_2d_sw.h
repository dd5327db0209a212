/*************************************************************************/
/*  collision_solver_2d_sw.h                                             */
/*************************************************************************/
// The one entry of the 2D narrow phase: given two shapes with their world
// transforms, motions and margins, whether they touch, and the contact
// pairs through a callback when the caller wants them.
//
// solve orders the pair by shape type and dispatches:
//   line  + (segment ... concave) ... solve_static_line (a one-sided plane)
//   ray   + (segment ... concave) ... solve_raycast (tip against hit point)
//   convex + concave ................ solve_concave: the concave shape's
//                                     bounding-volume walk hands each
//                                     segment near the convex shape to
//                                     concave_callback
//   convex + convex ................. sat_2d_calculate_penetration
//   line/ray + line/ray, concave + concave: false, no callback
//
// Nothing is kept between calls except the caller's separating-axis hint.

#ifndef VARLO_SERVERS_PHYSICS_2D_COLLISION_SOLVER_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_COLLISION_SOLVER_2D_SW_H

#include "core/math/math_2d.h"

class Shape2DSW;

class CollisionSolver2DSW {
public:
	// One contact pair, both points in world space (or the caller's working
	// frame): the point on the shape the caller passed first comes first.
	typedef void (*CallbackResult)(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata);

private:
	/// p_shape_A is the line; with p_swap_result the pairs are reported as
	/// (point on B, point on the line).
	static bool solve_static_line(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result);
	/// p_shape_A is the ray; a miss stores the ray's direction in sep_axis.
	static bool solve_raycast(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *sep_axis = nullptr);
	/// p_shape_A is convex, p_shape_B concave.
	static bool solve_concave(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *sep_axis = nullptr, float p_margin_A = 0, float p_margin_B = 0);
	static void concave_callback(void *p_userdata, Shape2DSW *p_convex);
	/// solve for a pair in which a shape has no row (a line, a ray, a
	/// concave or custom shape): the order, refusals and solvers by type.
	static bool solve_general(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, Vector2 *sep_axis, float p_margin_A, float p_margin_B);

public:
	/// True when the shapes (swept along their motions, grown by their
	/// margins, as far as the pair's solver applies them) touch; every
	/// contact pair has then gone to p_result_callback when it is set.
	static bool solve(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, Vector2 *sep_axis = nullptr, float p_margin_A = 0, float p_margin_B = 0);
};

#endif // VARLO_SERVERS_PHYSICS_2D_COLLISION_SOLVER_2D_SW_H
