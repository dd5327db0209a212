/*************************************************************************/
/*  area_pair_sw.h                                                       */
/*************************************************************************/
// The constraint that joins an area to what overlaps it: a body shape with
// an area shape. setup runs the exact overlap test and, when the overlap
// begins or ends, updates the body's list of overriding areas and the
// area's pending monitor reports; there is nothing to solve. The
// destructor ends an overlap still in force.
//
// A pair links no bodies in the island graph (its body list is empty): an
// area pair runs with its body's island, or alone when its area moved.
#ifndef VARLO_SERVERS_PHYSICS_AREA_PAIR_SW_H
#define VARLO_SERVERS_PHYSICS_AREA_PAIR_SW_H

#include "servers/physics/area_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/constraint_sw.h"

class AreaPairSW : public ConstraintSW {
	BodySW *body;
	AreaSW *area;
	int body_shape;
	int area_shape;
	bool colliding;

	void _enter();
	void _exit();

public:
	/// Always false: the pair has nothing to solve.
	bool setup(float p_step) override;
	void solve(float p_step) override {}

	bool is_colliding() const { return colliding; }

	/// A kinematic body wakes when the pair is made.
	AreaPairSW(BodySW *p_body, int p_body_shape, AreaSW *p_area, int p_area_shape);
	~AreaPairSW() override;
};

#endif // VARLO_SERVERS_PHYSICS_AREA_PAIR_SW_H
