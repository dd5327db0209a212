/*************************************************************************/
/*  area_pair_2d_sw.cpp                                                  */
/*************************************************************************/
#include "servers/physics_2d/area_pair_2d_sw.h"

#include "servers/physics_2d/collision_solver_2d_sw.h"

// Whether shape p_shape_A of p_A overlaps shape p_shape_B of p_B: only a
// yes or no, and only when their masks meet.
static bool area_pair_overlap(const CollisionObject2DSW *p_A, int p_shape_A, CollisionObject2DSW *p_B, int p_shape_B) {
	// Unmatched masks read as no overlap, so a pair that was colliding when its masks changed gets
	// its exit through the usual change test in setup.
	if (!p_A->test_collision_mask(p_B))
		return false;
	Matrix32 xform_A = p_A->get_transform() * p_A->get_shape_transform(p_shape_A);
	Matrix32 xform_B = p_B->get_transform() * p_B->get_shape_transform(p_shape_B);
	return CollisionSolver2DSW::solve(p_A->get_shape(p_shape_A), xform_A, Vector2(), p_B->get_shape(p_shape_B), xform_B, Vector2(), nullptr, nullptr);
}

// ---- body with area --------------------------------------------------------------

void AreaPair2DSW::_enter() {
	// The list entry is per shape pair, not per body: a body with two shapes inside the area is
	// added twice and has to be removed twice.
	if (area->get_space_override_mode() != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED)
		body->add_area(area);
	if (area->has_monitor_callback())
		area->add_body_to_query(body, body_shape, area_shape);
}

// Undoes _enter by the mode and callback the area has now, not those it had on entry. The area's
// setters therefore take the pairs down before they switch either one.
void AreaPair2DSW::_exit() {
	if (area->get_space_override_mode() != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED)
		body->remove_area(area);
	if (area->has_monitor_callback())
		area->remove_body_from_query(body, body_shape, area_shape);
}

bool AreaPair2DSW::setup(float p_step) {
	bool result = area_pair_overlap(body, body_shape, area, area_shape);

	// Only a change is passed on. Results of false, true, true, false over four steps give one
	// _enter and one _exit.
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
	// The constraint's own body list is empty, so the body finds no neighbour to wake through this
	// link.
	body->add_constraint(this, 0);
	area->add_constraint(this);
	// A kinematic body at rest may have left the active list; once active again, its island brings
	// the new pair to setup.
	if (body->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC)
		body->set_active(true);
}

AreaPair2DSW::~AreaPair2DSW() {
	// The exit still uses both objects, so the pair must be destroyed while the body and the area
	// are alive.
	if (colliding)
		_exit();
	body->remove_constraint(this);
	area->remove_constraint(this);
}

// ---- area with area --------------------------------------------------------------

void Area2Pair2DSW::_enter() {
	// Each direction is decided on its own. If only area_a has a callback and only area_b is
	// monitorable, area_a is told about area_b and area_b hears nothing.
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
	bool result = area_pair_overlap(area_a, shape_a, area_b, shape_b);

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
	// With no body to carry the pair, both areas keep it in their sets, and it is set up when one
	// of them moves.
	area_a->add_constraint(this);
	area_b->add_constraint(this);
}

Area2Pair2DSW::~Area2Pair2DSW() {
	if (colliding)
		_exit();
	area_a->remove_constraint(this);
	area_b->remove_constraint(this);
}
