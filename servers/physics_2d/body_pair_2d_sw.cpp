/*************************************************************************/
/*  body_pair_2d_sw.cpp                                                  */
/*************************************************************************/
#include "servers/physics_2d/body_pair_2d_sw.h"

#include "servers/physics_2d/space_2d_sw.h"

BodyPair2DSW::BodyPair2DSW(Body2DSW *p_A, int p_shape_A, Body2DSW *p_B, int p_shape_B) :
		Constraint2DSW(_arr, 2) {
	A = p_A;
	B = p_B;
	shape_A = p_shape_A;
	shape_B = p_shape_B;
	space = A->get_space();
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
	contact_count = 0;
	collided = false;
}

BodyPair2DSW::~BodyPair2DSW() {
	A->remove_constraint(this);
	B->remove_constraint(this);
}

bool BodyPair2DSW::setup(float p_step) {
	collided = false;
	return false;
}

void BodyPair2DSW::solve(float p_step) {}
