/*************************************************************************/
/*  area_pair_sw.cpp                                                     */
/*************************************************************************/
#include "servers/physics/area_pair_sw.h"

#include "servers/physics/collision_solver_sw.h"

// Whether shape p_shape_A of p_A overlaps shape p_shape_B of p_B: only a
// yes or no; the layer masks play no part for areas.
static bool area_pair_overlap(const CollisionObjectSW *p_A, int p_shape_A, CollisionObjectSW *p_B, int p_shape_B) {
	// The shape's own transform applies first, then the object's, which takes the shape into world
	// space.
	Transform xform_A = p_A->get_transform() * p_A->get_shape_transform(p_shape_A);
	Transform xform_B = p_B->get_transform() * p_B->get_shape_transform(p_shape_B);
	return CollisionSolverSW::solve_static(p_A->get_shape(p_shape_A), xform_A, p_B->get_shape(p_shape_B), xform_B, nullptr, nullptr, nullptr, 0, 0);
}

// ---- body with area --------------------------------------------------------------

void AreaPairSW::_enter() {
	// _exit reads this mode again, so it must not switch between disabled and enabled while the
	// overlap lasts; AreaSW takes its pairs down before it stores such a change.
	if (area->get_space_override_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED)
		body->add_area(area);
	if (area->has_monitor_callback())
		area->add_body_to_query(body, body_shape, area_shape);
}

void AreaPairSW::_exit() {
	if (area->get_space_override_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED)
		body->remove_area(area);
	if (area->has_monitor_callback())
		area->remove_body_from_query(body, body_shape, area_shape);
}

bool AreaPairSW::setup(float p_step) {
	bool result = area_pair_overlap(body, body_shape, area, area_shape);

	// Only a change acts: results of false, true, true, false over four steps give one _enter and
	// one _exit.
	if (result != colliding) {
		if (result)
			_enter();
		else
			_exit();
		colliding = result;
	}
	return false;
}

AreaPairSW::AreaPairSW(BodySW *p_body, int p_body_shape, AreaSW *p_area, int p_area_shape) :
		ConstraintSW(nullptr, 0) {
	body = p_body;
	area = p_area;
	body_shape = p_body_shape;
	area_shape = p_area_shape;
	// Starting false makes the first setup that finds an overlap count as an entry.
	colliding = false;
	body->add_constraint(this, 0);
	area->add_constraint(this);
	if (body->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC)
		body->set_active(true);
}

AreaPairSW::~AreaPairSW() {
	// An entry not yet delivered (+1) cancels against this exit to 0, and nothing is reported.
	if (colliding)
		_exit();
	body->remove_constraint(this);
	// The area's searches read the serials of the pairs it holds, so none may stay listed once
	// destroyed.
	area->remove_constraint(this);
}
