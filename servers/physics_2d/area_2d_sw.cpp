/*************************************************************************/
/*  area_2d_sw.cpp                                                       */
/*************************************************************************/
#include "servers/physics_2d/area_2d_sw.h"

#include "core/error_macros.h"
#include "core/object.h"
#include "servers/physics_2d/body_2d_sw.h"

Area2DSW::BodyKey::BodyKey(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) :
		rid(p_body->get_self()), instance_id(p_body->get_instance_id()), body_shape(p_body_shape), area_shape(p_area_shape) {}

Area2DSW::BodyKey::BodyKey(Area2DSW *p_area, uint32_t p_body_shape, uint32_t p_area_shape) :
		rid(p_area->get_self()), instance_id(p_area->get_instance_id()), body_shape(p_body_shape), area_shape(p_area_shape) {}

// ---- space, transform, broad-phase flags --------------------------------------

void Area2DSW::set_transform(const Matrix32 &p_transform) {
	if (get_space() && !moved_list.in_list())
		get_space()->area_add_to_moved_list(&moved_list);
	_set_transform(p_transform);
	_set_inv_transform(p_transform.affine_inverse());
}

void Area2DSW::set_space(Space2DSW *p_space) {
	if (get_space()) {
		if (monitor_query_list.in_list())
			get_space()->area_remove_from_monitor_query_list(&monitor_query_list);
		if (moved_list.in_list())
			get_space()->area_remove_from_moved_list(&moved_list);
	}
	monitored_bodies.clear();
	monitored_areas.clear();
	// The pairs destroyed here record their exits while the area still
	// names the old space, which queues it there once more.
	_set_space(p_space);
}

void Area2DSW::set_space_override_mode(Physics2DServer::AreaSpaceOverrideMode p_mode) {
	bool do_override = p_mode != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED;
	if (do_override == (space_override_mode != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED)) {
		space_override_mode = p_mode;
		return;
	}
	_unregister_shapes();
	space_override_mode = p_mode;
	_shape_changed();
}

void Area2DSW::set_monitorable(bool p_monitorable) {
	if (monitorable == p_monitorable)
		return;
	// The pairs torn down by the flag change still see the old value, so
	// an area monitoring this one gets an exit for every entry it got.
	_unregister_shapes();
	monitorable = p_monitorable;
	_set_static(!monitorable);
	_shape_changed();
}

// ---- parameters ----------------------------------------------------------------

void Area2DSW::set_param(Physics2DServer::AreaParameter p_param, const Variant &p_value) {
	switch (p_param) {
		case Physics2DServer::AREA_PARAM_GRAVITY: gravity = p_value; break;
		case Physics2DServer::AREA_PARAM_GRAVITY_VECTOR: gravity_vector = p_value; break;
		case Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT: gravity_is_point = p_value; break;
		case Physics2DServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION: point_attenuation = p_value; break;
		case Physics2DServer::AREA_PARAM_LINEAR_DAMP: linear_damp = p_value; break;
		case Physics2DServer::AREA_PARAM_ANGULAR_DAMP: angular_damp = p_value; break;
		case Physics2DServer::AREA_PARAM_PRIORITY: priority = p_value; break;
	}
}

Variant Area2DSW::get_param(Physics2DServer::AreaParameter p_param) const {
	switch (p_param) {
		case Physics2DServer::AREA_PARAM_GRAVITY: return gravity;
		case Physics2DServer::AREA_PARAM_GRAVITY_VECTOR: return gravity_vector;
		case Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT: return gravity_is_point;
		case Physics2DServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION: return point_attenuation;
		case Physics2DServer::AREA_PARAM_LINEAR_DAMP: return linear_damp;
		case Physics2DServer::AREA_PARAM_ANGULAR_DAMP: return angular_damp;
		case Physics2DServer::AREA_PARAM_PRIORITY: return priority;
	}
	return Variant();
}

// ---- monitoring ----------------------------------------------------------------

void Area2DSW::set_monitor_callback(ObjectID p_id, const StringName &p_method) {
	if (p_id == monitor_callback_id) {
		monitor_callback_method = p_method;
		return;
	}
	_unregister_shapes();
	monitor_callback_id = p_id;
	monitor_callback_method = p_method;
	monitored_bodies.clear();
	monitored_areas.clear();
	_shape_changed();
}

void Area2DSW::set_area_monitor_callback(ObjectID p_id, const StringName &p_method) {
	if (p_id == area_monitor_callback_id) {
		area_monitor_callback_method = p_method;
		return;
	}
	_unregister_shapes();
	area_monitor_callback_id = p_id;
	area_monitor_callback_method = p_method;
	monitored_bodies.clear();
	monitored_areas.clear();
	_shape_changed();
}

void Area2DSW::_queue_monitor_update() {
	ERR_FAIL_COND(!get_space());
	if (!monitor_query_list.in_list())
		get_space()->area_add_to_monitor_query_list(&monitor_query_list);
}

void Area2DSW::add_body_to_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	monitored_bodies[BodyKey(p_body, p_body_shape, p_area_shape)].inc();
	if (!monitor_query_list.in_list())
		_queue_monitor_update();
}

void Area2DSW::remove_body_from_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	monitored_bodies[BodyKey(p_body, p_body_shape, p_area_shape)].dec();
	if (!monitor_query_list.in_list())
		_queue_monitor_update();
}

void Area2DSW::add_area_to_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	monitored_areas[BodyKey(p_area, p_area_shape, p_self_shape)].inc();
	if (!monitor_query_list.in_list())
		_queue_monitor_update();
}

void Area2DSW::remove_area_from_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	monitored_areas[BodyKey(p_area, p_area_shape, p_self_shape)].dec();
	if (!monitor_query_list.in_list())
		_queue_monitor_update();
}

// Calls p_method on the object p_id once per entry with a non-zero count;
// false, calling nothing, when that object no longer exists.
static bool area_2d_sw_deliver(ObjectID p_id, const StringName &p_method, const Map<Area2DSW::BodyKey, Area2DSW::BodyState> &p_reports) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj)
		return false;

	Variant res[5];
	const Variant *resptr[5];
	for (int i = 0; i < 5; i++)
		resptr[i] = &res[i];

	for (const Map<Area2DSW::BodyKey, Area2DSW::BodyState>::Element *E = p_reports.front(); E; E = E->next()) {
		if (E->get().state == 0)
			continue;
		res[0] = E->get().state > 0 ? Physics2DServer::AREA_BODY_ADDED : Physics2DServer::AREA_BODY_REMOVED;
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

void Area2DSW::call_queries() {
	// Everything the delivery needs is taken out of the area first: a
	// callback may change the area's monitors or space, or free the area,
	// and the reports it causes then wait for the next flush.
	ObjectID body_id = monitor_callback_id;
	StringName body_method = monitor_callback_method;
	ObjectID area_id = area_monitor_callback_id;
	StringName area_method = area_monitor_callback_method;

	Map<BodyKey, BodyState> bodies;
	bool deliver_bodies = body_id && !monitored_bodies.empty();
	if (deliver_bodies && !ObjectDB::get_instance(body_id)) {
		monitored_bodies.clear();
		monitor_callback_id = 0;
		return;
	}
	bodies = monitored_bodies;
	monitored_bodies.clear();

	Map<BodyKey, BodyState> areas;
	bool deliver_areas = area_id && !monitored_areas.empty();
	if (deliver_areas && !ObjectDB::get_instance(area_id)) {
		// The body reports are delivered below; the area reports and their
		// receiver are dropped, as a missing body receiver drops its own.
		monitored_areas.clear();
		area_monitor_callback_id = 0;
		deliver_areas = false;
	} else {
		areas = monitored_areas;
		monitored_areas.clear();
	}

	if (deliver_bodies)
		area_2d_sw_deliver(body_id, body_method, bodies);
	if (deliver_areas)
		area_2d_sw_deliver(area_id, area_method, areas);
}

Area2DSW::Area2DSW() :
		CollisionObject2DSW(TYPE_AREA), monitor_query_list(this), moved_list(this) {
	_set_static(true);
}

Area2DSW::~Area2DSW() {}
