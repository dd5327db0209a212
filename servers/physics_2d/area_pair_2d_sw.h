/*************************************************************************/
/*  area_pair_2d_sw.h                                                    */
/*************************************************************************/
// The constraints that join areas to what overlaps them: a body shape with
// an area shape, and an area shape with another area's. setup runs the
// exact overlap test and, when the overlap begins or ends, updates the
// body's list of overriding areas and the areas' pending monitor reports;
// there is nothing to solve. The destructor ends an overlap still in force.
//
// A pair links no bodies in the island graph (its body list is empty): an
// area pair runs with its body's island, or alone when its area moved.
#ifndef VARLO_SERVERS_PHYSICS_2D_AREA_PAIR_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_AREA_PAIR_2D_SW_H

#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"

class AreaPair2DSW : public Constraint2DSW {
	Body2DSW *body;
	Area2DSW *area;
	int body_shape;
	int area_shape;
	bool colliding;

	void _enter();
	void _exit();

public:
	/// Always false: the pair has nothing to solve.
	bool setup(float p_step) override;
	void solve(float p_step) override {}
	bool is_idle() const override { return true; }

	bool is_colliding() const { return colliding; }

	/// A kinematic body wakes when the pair is made.
	AreaPair2DSW(Body2DSW *p_body, int p_body_shape, Area2DSW *p_area, int p_area_shape);
	~AreaPair2DSW() override;
};

class Area2Pair2DSW : public Constraint2DSW {
	Area2DSW *area_a;
	Area2DSW *area_b;
	int shape_a;
	int shape_b;
	bool colliding;

	void _enter();
	void _exit();

public:
	bool setup(float p_step) override;
	void solve(float p_step) override {}
	bool is_idle() const override { return true; }

	bool is_colliding() const { return colliding; }

	Area2Pair2DSW(Area2DSW *p_area_a, int p_shape_a, Area2DSW *p_area_b, int p_shape_b);
	~Area2Pair2DSW() override;
};

#endif // VARLO_SERVERS_PHYSICS_2D_AREA_PAIR_2D_SW_H
