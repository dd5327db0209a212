/*************************************************************************/
/*  collision_solver_2d_sw.h                                             */
/*************************************************************************/
// The 2D narrow phase's front: the contact callback every collision query
// reports through. The separating-axis pair tests behind it live in
// collision_solver_2d_sat.h.

#ifndef VARLO_SERVERS_PHYSICS_2D_COLLISION_SOLVER_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_COLLISION_SOLVER_2D_SW_H

#include "core/math/math_2d.h"

class CollisionSolver2DSW {
public:
	// One contact pair, both points in world space (or the caller's working
	// frame): the point on the shape the caller passed first comes first.
	typedef void (*CallbackResult)(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata);
};

#endif // VARLO_SERVERS_PHYSICS_2D_COLLISION_SOLVER_2D_SW_H
