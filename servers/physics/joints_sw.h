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

class JointSW : public ConstraintSW {
public:
	virtual PhysicsServer::JointType get_type() const = 0;

	JointSW(BodySW **p_body_ptr = nullptr, int p_body_count = 0) :
			ConstraintSW(p_body_ptr, p_body_count) {}
};

#endif // VARLO_SERVERS_PHYSICS_JOINTS_SW_H
