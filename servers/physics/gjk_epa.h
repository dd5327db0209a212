/*************************************************************************/
/*  gjk_epa.h                                                            */
/*************************************************************************/
// Closest points (GJK) and penetration depth (GJK, then the expanding
// polytope) of two convex shapes, known only through their support points.
// Both work on the Minkowski difference A - B without building it; every
// loop has a fixed iteration limit and all working memory is on the stack.
#ifndef VARLO_SERVERS_PHYSICS_GJK_EPA_H
#define VARLO_SERVERS_PHYSICS_GJK_EPA_H

#include "servers/physics/collision_solver_sw.h"

/// True when the shapes are apart (by more than 1e-4), with the world
/// closest points; false (outputs untouched) when they touch, overlap or
/// the search gave up.
bool gjk_epa_calculate_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_result_A, Vector3 &r_result_B);

/// True when the shapes overlap; one pair of witness points (on A, on B,
/// reversed when p_swap) then goes to p_result_callback (may be null).
/// Their difference is the penetration normal times the depth.
bool gjk_epa_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap = false);

#endif // VARLO_SERVERS_PHYSICS_GJK_EPA_H
