/*************************************************************************/
/*  area_pair_2d_sw.cpp                                                  */
/*************************************************************************/
#include "servers/physics_2d/area_pair_2d_sw.h"

#include "servers/physics_2d/collision_solver_2d_sw.h"

// ---- body with area --------------------------------------------------------------

void AreaPair2DSW::_enter() {
	if (area->get_space_override_mode() != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED)
		body->add_area(area);
	if (area->has_monitor_callback())
		area->add_body_to_query(body, body_shape, area_shape);
}

void AreaPair2DSW::_exit() {
	if (area->get_space_override_mode() != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED)
		body->remove_area(area);
	if (area->has_monitor_callback())
		area->remove_body_from_query(body, body_shape, area_shape);
}

bool AreaPair2DSW::setup(float p_step) {
	bool result = false;
	if (area->test_collision_mask(body)) {
		Matrix32 xform_body = body->get_transform() * body->get_shape_transform(body_shape);
		Matrix32 xform_area = area->get_transform() * area->get_shape_transform(area_shape);
		result = CollisionSolver2DSW::solve(body->get_shape(body_shape), xform_body, Vector2(), area->get_shape(area_shape), xform_area, Vector2(), nullptr, this);
	}

	if (result != colliding) {
		if (result)
			_enter();
		else
			_exit();
		colliding = result;
	}
	return false;
}

AreaPair2DSW::AreaPair2DSW(Body2DSW *p_body, int p_body_shape, Area2DSW *p_area, int p_area_shape) :
		Constraint2DSW(nullptr, 0) {
	body = p_body;
	area = p_area;
	body_shape = p_body_shape;
	area_shape = p_area_shape;
	colliding = false;
	body->add_constraint(this, 0);
	area->add_constraint(this);
	if (body->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC)
		body->set_active(true);
}

AreaPair2DSW::~AreaPair2DSW() {
	if (colliding)
		_exit();
	body->remove_constraint(this);
	area->remove_constraint(this);
}

// ---- area with area --------------------------------------------------------------

void Area2Pair2DSW::_enter() {
	if (area_b->has_area_monitor_callback() && area_a->is_monitorable())
		area_b->add_area_to_query(area_a, shape_a, shape_b);
	if (area_a->has_area_monitor_callback() && area_b->is_monitorable())
		area_a->add_area_to_query(area_b, shape_b, shape_a);
}

void Area2Pair2DSW::_exit() {
	if (area_b->has_area_monitor_callback() && area_a->is_monitorable())
		area_b->remove_area_from_query(area_a, shape_a, shape_b);
	if (area_a->has_area_monitor_callback() && area_b->is_monitorable())
		area_a->remove_area_from_query(area_b, shape_b, shape_a);
}

bool Area2Pair2DSW::setup(float p_step) {
	bool result = false;
	if (area_a->test_collision_mask(area_b)) {
		Matrix32 xform_a = area_a->get_transform() * area_a->get_shape_transform(shape_a);
		Matrix32 xform_b = area_b->get_transform() * area_b->get_shape_transform(shape_b);
		result = CollisionSolver2DSW::solve(area_a->get_shape(shape_a), xform_a, Vector2(), area_b->get_shape(shape_b), xform_b, Vector2(), nullptr, this);
	}

	if (result != colliding) {
		if (result)
			_enter();
		else
			_exit();
		colliding = result;
	}
	return false;
}

Area2Pair2DSW::Area2Pair2DSW(Area2DSW *p_area_a, int p_shape_a, Area2DSW *p_area_b, int p_shape_b) :
		Constraint2DSW(nullptr, 0) {
	area_a = p_area_a;
	area_b = p_area_b;
	shape_a = p_shape_a;
	shape_b = p_shape_b;
	colliding = false;
	area_a->add_constraint(this);
	area_b->add_constraint(this);
}

Area2Pair2DSW::~Area2Pair2DSW() {
	if (colliding)
		_exit();
	area_a->remove_constraint(this);
	area_b->remove_constraint(this);
}
