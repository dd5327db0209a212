/*************************************************************************/
/*  joints_sw.h                                                          */
/*************************************************************************/
// The base of the five joints: a constraint over two bodies (A at index 0,
// B at index 1) with a type. Each joint registers itself in both bodies'
// constraint maps when made; the server unregisters it before deleting it.
#ifndef VARLO_SERVERS_PHYSICS_JOINTS_SW_H
#define VARLO_SERVERS_PHYSICS_JOINTS_SW_H

#include "servers/physics/body_sw.h"
#include "servers/physics/constraint_sw.h"

class JacobianEntrySW;

class JointSW : public ConstraintSW {
protected:
	/// The three linear rows that hold p_pivot_B_in_world on
	/// p_pivot_A_in_world: along the gap between them (world x when they
	/// nearly coincide) and the two directions across it.
	static void _build_point_rows(BodySW *p_A, BodySW *p_B, const Vector3 &p_pivot_A_in_world, const Vector3 &p_pivot_B_in_world, JacobianEntrySW *r_rows);
	/// One pass of those rows: p_tau of the gap removed per step, the
	/// relative velocity (read once, before the rows) cancelled. Returns
	/// the sum of the three impulses.
	static real_t _solve_point_rows(BodySW *p_A, BodySW *p_B, const Vector3 &p_pivot_A_in_world, const Vector3 &p_pivot_B_in_world, const JacobianEntrySW *p_rows, real_t p_tau, real_t p_step);


public:
	virtual PhysicsServer::JointType get_type() const = 0;

	JointSW(BodySW **p_body_ptr = nullptr, int p_body_count = 0) :
			ConstraintSW(p_body_ptr, p_body_count) {}
};

#endif // VARLO_SERVERS_PHYSICS_JOINTS_SW_H
