/*************************************************************************/
/*  area_sw.cpp                                                          */
/*************************************************************************/
#include "servers/physics/area_sw.h"

#include "core/error_macros.h"
#include "core/object.h"
#include "servers/physics/body_sw.h"

#include <algorithm>

AreaSW::BodyKey::BodyKey(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) :
		rid(p_body->get_self()), instance_id(p_body->get_instance_id()), body_shape(p_body_shape), area_shape(p_area_shape) {}

// ---- pairs ----------------------------------------------------------------------

// Where p_constraint is, or would go, among the pairs in creation order.
static AreaSW::ConstraintSet::iterator area_sw_constraint_place(AreaSW::ConstraintSet &r_constraints, const ConstraintSW *p_constraint) {
	return std::lower_bound(r_constraints.begin(), r_constraints.end(), p_constraint, ConstraintSW::CreationOrder());
}

void AreaSW::add_constraint(ConstraintSW *p_constraint) {
	ConstraintSet::iterator place = area_sw_constraint_place(constraints, p_constraint);
	if (place == constraints.end() || *place != p_constraint)
		constraints.insert(place, p_constraint);
}

void AreaSW::remove_constraint(ConstraintSW *p_constraint) {
	ConstraintSet::iterator place = area_sw_constraint_place(constraints, p_constraint);
	if (place != constraints.end() && *place == p_constraint)
		constraints.erase(place);
}

// ---- space, transform, broad-phase flags --------------------------------------

void AreaSW::set_transform(const Transform &p_transform) {
	if (get_space() && !moved_list.in_list())
		get_space()->area_add_to_moved_list(&moved_list);
	_set_transform(p_transform);
	_set_inv_transform(p_transform.affine_inverse());
}

void AreaSW::set_space(SpaceSW *p_space) {
	SpaceSW *old_space = get_space();
	if (old_space && moved_list.in_list())
		old_space->area_remove_from_moved_list(&moved_list);
	// The pending entries are kept: the pairs destroyed by leaving record
	// their exits, and an entry the receiver never heard of cancels against
	// its own exit instead of being reported as removed.
	_set_space(p_space);
	// Those exits queued the area in the old space once more; that space
	// may be freed before its next flush, so the link must not stay there.
	if (old_space && monitor_query_list.in_list())
		old_space->area_remove_from_monitor_query_list(&monitor_query_list);
	if (get_space() && !monitored_bodies.empty())
		_queue_monitor_update();
}

void AreaSW::set_space_override_mode(PhysicsServer::AreaSpaceOverrideMode p_mode) {
	bool do_override = p_mode != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED;
	if (do_override == (space_override_mode != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED)) {
		space_override_mode = p_mode;
		return;
	}
	_unregister_shapes();
	space_override_mode = p_mode;
	_shape_changed();
}

// ---- parameters ----------------------------------------------------------------

void AreaSW::set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY: gravity = p_value; break;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR: gravity_vector = p_value; break;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT: gravity_is_point = p_value; break;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION: point_attenuation = p_value; break;
		case PhysicsServer::AREA_PARAM_DENSITY: density = p_value; break;
		case PhysicsServer::AREA_PARAM_PRIORITY: priority = p_value; break;
	}
}

Variant AreaSW::get_param(PhysicsServer::AreaParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY: return gravity;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR: return gravity_vector;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT: return gravity_is_point;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION: return point_attenuation;
		case PhysicsServer::AREA_PARAM_DENSITY: return density;
		case PhysicsServer::AREA_PARAM_PRIORITY: return priority;
	}
	return Variant();
}

// ---- monitoring ----------------------------------------------------------------

void AreaSW::set_monitor_callback(ObjectID p_id, const StringName &p_method) {
	if (p_id == monitor_callback_id) {
		monitor_callback_method = p_method;
		return;
	}
	_unregister_shapes();
	monitor_callback_id = p_id;
	monitor_callback_method = p_method;
	monitored_bodies.clear();
	_shape_changed();
}

void AreaSW::_queue_monitor_update() {
	ERR_FAIL_COND(!get_space());
	if (!monitor_query_list.in_list())
		get_space()->area_add_to_monitor_query_list(&monitor_query_list);
}

void AreaSW::add_body_to_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	monitored_bodies[BodyKey(p_body, p_body_shape, p_area_shape)].inc();
	if (!monitor_query_list.in_list())
		_queue_monitor_update();
}

void AreaSW::remove_body_from_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	monitored_bodies[BodyKey(p_body, p_body_shape, p_area_shape)].dec();
	if (!monitor_query_list.in_list())
		_queue_monitor_update();
}

// Calls p_method on the object p_id once per entry with a non-zero count;
// false, calling nothing, when that object no longer exists.
static bool area_sw_deliver(ObjectID p_id, const StringName &p_method, const Map<AreaSW::BodyKey, AreaSW::BodyState> &p_reports) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj)
		return false;

	Variant res[5];
	const Variant *resptr[5];
	for (int i = 0; i < 5; i++)
		resptr[i] = &res[i];

	for (const Map<AreaSW::BodyKey, AreaSW::BodyState>::Element *E = p_reports.front(); E; E = E->next()) {
		if (E->get().state == 0)
			continue;
		res[0] = E->get().state > 0 ? PhysicsServer::AREA_BODY_ADDED : PhysicsServer::AREA_BODY_REMOVED;
		res[1] = E->key().rid;
		res[2] = E->key().instance_id;
		res[3] = E->key().body_shape;
		res[4] = E->key().area_shape;

		Variant::CallError ce;
		obj->call(p_method, resptr, 5, ce);
		// The receiver may free itself inside the call; look it up again.
		obj = ObjectDB::get_instance(p_id);
		if (!obj)
			break;
	}
	return true;
}

void AreaSW::call_queries() {
	// Everything the delivery needs is taken out of the area first: a
	// callback may change the area's monitor or space, or free the area,
	// and the reports it causes then wait for the next flush.
	ObjectID id = monitor_callback_id;
	StringName method = monitor_callback_method;
	if (!id || monitored_bodies.empty()) {
		monitored_bodies.clear();
		return;
	}
	if (!ObjectDB::get_instance(id)) {
		monitored_bodies.clear();
		monitor_callback_id = 0;
		return;
	}
	Map<BodyKey, BodyState> bodies = monitored_bodies;
	monitored_bodies.clear();
	area_sw_deliver(id, method, bodies);
}

AreaSW::AreaSW() :
		CollisionObjectSW(TYPE_AREA), monitor_query_list(this), moved_list(this) {
	_set_static(true);
	set_ray_pickable(false);
}

AreaSW::~AreaSW() {}
