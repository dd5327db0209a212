/*************************************************************************/
/*  area.cpp                                                             */
/*************************************************************************/
#include "scene/3d/area.h"

#include "core/math/math_finite.h"
#include "core/object_type_db.h"
#include "scene/scene_string_names.h"
#include "servers/physics_server.h"

// An area's gravity and density reach every body inside it, so one NaN or
// infinity would spread to them all, and a NaN priority has no whole number
// to become: the area refuses them and keeps its old value.
static bool _area_finite(real_t p_value) {
	return is_finite(p_value);
}

// A finite priority past the int range has no whole number to become either.
static bool _area_int_range(real_t p_value) {
	return p_value > -2147483649.0 && p_value < 2147483648.0;
}

// The server area starts disabled, with density 0.1 and priority 0: only
// gravity needs sending.
Area::Area() :
		CollisionObject(PhysicsServer::get_singleton()->area_create(), true) {
	set_gravity(9.8);
	set_gravity_vector(Vector3(0, -1, 0));
	set_ray_pickable(false);
	set_enable_monitoring(true);
}

Area::~Area() {}

/*************************************************************************/
/*  Space override                                                       */
/*************************************************************************/

void Area::set_space_override_mode(SpaceOverride p_mode) {
	space_override = p_mode;
	PhysicsServer::get_singleton()->area_set_space_override_mode(get_rid(), PhysicsServer::AreaSpaceOverrideMode(p_mode));
}

Area::SpaceOverride Area::get_space_override_mode() const {
	return space_override;
}

void Area::set_gravity_is_point(bool p_enabled) {
	gravity_is_point = p_enabled;
	PhysicsServer::get_singleton()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT, p_enabled);
}

bool Area::is_gravity_a_point() const {
	return gravity_is_point;
}

void Area::set_gravity_vector(const Vector3 &p_vec) {
	ERR_FAIL_COND(!_area_finite(p_vec.x) || !_area_finite(p_vec.y) || !_area_finite(p_vec.z));
	gravity_vec = p_vec;
	PhysicsServer::get_singleton()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY_VECTOR, p_vec);
}

Vector3 Area::get_gravity_vector() const {
	return gravity_vec;
}

void Area::set_gravity(real_t p_gravity) {
	ERR_FAIL_COND(!_area_finite(p_gravity));
	gravity = p_gravity;
	PhysicsServer::get_singleton()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY, p_gravity);
}

real_t Area::get_gravity() const {
	return gravity;
}

void Area::set_density(real_t p_density) {
	ERR_FAIL_COND(!_area_finite(p_density));
	density = p_density;
	PhysicsServer::get_singleton()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_DENSITY, p_density);
}

real_t Area::get_density() const {
	return density;
}

void Area::set_priority(real_t p_priority) {
	ERR_FAIL_COND(!_area_finite(p_priority));
	ERR_FAIL_COND(!_area_int_range(p_priority));
	priority = int(p_priority);
	PhysicsServer::get_singleton()->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_PRIORITY, p_priority);
}

real_t Area::get_priority() const {
	return priority;
}

/*************************************************************************/
/*  Monitor reports                                                      */
/*************************************************************************/

void Area::_end_report() {
	locked = false;
	// A handler took the area out of the tree: the records it could not
	// clear then would emit exits from outside the tree later, and the
	// server's fresh reports after re-entry would count the pairs twice.
	if (clear_after_report) {
		clear_after_report = false;
		if (!is_inside_tree())
			_clear_monitoring();
	}
}

void Area::_body_inout(int p_status, const RID &p_body, ObjectID p_instance, int p_body_shape, int p_area_shape) {
	const bool body_in = p_status == 0;
	const ObjectID objid = p_instance;

	Object *obj = ObjectDB::get_instance(objid);
	Node *node = Object::cast_to<Node>(obj);

	Map<ObjectID, BodyState>::Element *E = body_map.find(objid);
	ERR_FAIL_COND(!body_in && !E);

	const SceneStringNames *sn = SceneStringNames::get_singleton();
	locked = true;

	if (body_in) {
		if (!E) {
			E = body_map.insert(objid, BodyState());
			E->get().in_tree = node && node->is_inside_tree();
			if (node) {
				node->connect(sn->enter_tree, this, "_body_enter_tree", make_binds(objid));
				node->connect(sn->exit_tree, this, "_body_exit_tree", make_binds(objid));
				if (E->get().in_tree)
					emit_signal(sn->body_enter, node);
			}
		}
		// `locked` keeps the records, but look the record up again: the
		// handler may have moved the map around.
		E = body_map.find(objid);
		E->get().rc++;
		if (node)
			E->get().shapes.insert(ShapePair(p_body_shape, p_area_shape));
		if (E->get().in_tree)
			emit_signal(sn->body_enter_shape, objid, node, p_body_shape, p_area_shape);
	} else {
		E->get().rc--;
		if (node)
			E->get().shapes.erase(ShapePair(p_body_shape, p_area_shape));
		const bool in_tree = E->get().in_tree;
		const bool eraseit = E->get().rc == 0;
		if (eraseit) {
			if (node) {
				node->disconnect(sn->enter_tree, this, "_body_enter_tree");
				node->disconnect(sn->exit_tree, this, "_body_exit_tree");
				if (in_tree)
					emit_signal(sn->body_exit, obj);
			}
		}
		if (node && in_tree)
			emit_signal(sn->body_exit_shape, objid, obj, p_body_shape, p_area_shape);
		if (eraseit)
			body_map.erase(objid);
	}

	_end_report();
}

// The handlers of the signals below run unlocked and may clear the records:
// the loops walk a copy of the pairs taken before the first emission.
void Area::_body_enter_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!node);
	Map<ObjectID, BodyState>::Element *E = body_map.find(p_id);
	ERR_FAIL_COND(!E);
	ERR_FAIL_COND(E->get().in_tree);

	E->get().in_tree = true;
	const VSet<ShapePair> pairs = E->get().shapes;
	emit_signal(SceneStringNames::get_singleton()->body_enter, node);
	for (int i = 0; i < pairs.size(); i++)
		emit_signal(SceneStringNames::get_singleton()->body_enter_shape, p_id, node, pairs[i].body_shape, pairs[i].area_shape);
}

void Area::_body_exit_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!node);
	Map<ObjectID, BodyState>::Element *E = body_map.find(p_id);
	ERR_FAIL_COND(!E);
	ERR_FAIL_COND(!E->get().in_tree);

	E->get().in_tree = false;
	const VSet<ShapePair> pairs = E->get().shapes;
	emit_signal(SceneStringNames::get_singleton()->body_exit, node);
	for (int i = 0; i < pairs.size(); i++)
		emit_signal(SceneStringNames::get_singleton()->body_exit_shape, p_id, node, pairs[i].body_shape, pairs[i].area_shape);
}

/*************************************************************************/
/*  Monitoring                                                           */
/*************************************************************************/

void Area::_clear_monitoring() {
	ERR_FAIL_COND(locked);
	// Moved out first: handlers of the signals below already see no bodies.
	Map<ObjectID, BodyState> bmcopy = body_map;
	body_map.clear();
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	for (Map<ObjectID, BodyState>::Element *E = bmcopy.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		Node *node = Object::cast_to<Node>(obj);
		ERR_CONTINUE(!node);
		if (E->get().in_tree) {
			for (int i = 0; i < E->get().shapes.size(); i++)
				emit_signal(sn->body_exit_shape, E->key(), node, E->get().shapes[i].body_shape, E->get().shapes[i].area_shape);
			emit_signal(sn->body_exit, obj);
		}
		node->disconnect(sn->enter_tree, this, "_body_enter_tree");
		node->disconnect(sn->exit_tree, this, "_body_exit_tree");
	}
}

void Area::_notification(int p_what) {
	if (p_what == NOTIFICATION_EXIT_TREE) {
		if (locked)
			clear_after_report = true;
		_clear_monitoring();
	}
}

void Area::set_enable_monitoring(bool p_enable) {
	ERR_FAIL_COND(locked);
	if (p_enable == monitoring)
		return;
	monitoring = p_enable;
	if (monitoring) {
		PhysicsServer::get_singleton()->area_set_monitor_callback(get_rid(), this, "_body_inout");
	} else {
		PhysicsServer::get_singleton()->area_set_monitor_callback(get_rid(), nullptr, StringName());
		_clear_monitoring();
	}
}

bool Area::is_monitoring_enabled() const {
	return monitoring;
}

Array Area::get_overlapping_bodies() const {
	ERR_FAIL_COND_V(!monitoring, Array());
	Array ret;
	ret.resize(body_map.size());
	int idx = 0;
	for (const Map<ObjectID, BodyState>::Element *E = body_map.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		if (!obj) {
			ret.resize(ret.size() - 1);
			continue;
		}
		ret[idx++] = obj;
	}
	return ret;
}

void Area::_bind_methods() {
	ObjectTypeDB::bind_method("_body_enter_tree", &Area::_body_enter_tree);
	ObjectTypeDB::bind_method("_body_exit_tree", &Area::_body_exit_tree);
	ObjectTypeDB::bind_method("set_space_override_mode", &Area::set_space_override_mode);
	ObjectTypeDB::bind_method("get_space_override_mode", &Area::get_space_override_mode);
	ObjectTypeDB::bind_method("set_gravity_is_point", &Area::set_gravity_is_point);
	ObjectTypeDB::bind_method("is_gravity_a_point", &Area::is_gravity_a_point);
	ObjectTypeDB::bind_method("set_gravity_vector", &Area::set_gravity_vector);
	ObjectTypeDB::bind_method("get_gravity_vector", &Area::get_gravity_vector);
	ObjectTypeDB::bind_method("set_gravity", &Area::set_gravity);
	ObjectTypeDB::bind_method("get_gravity", &Area::get_gravity);
	ObjectTypeDB::bind_method("set_density", &Area::set_density);
	ObjectTypeDB::bind_method("get_density", &Area::get_density);
	ObjectTypeDB::bind_method("set_priority", &Area::set_priority);
	ObjectTypeDB::bind_method("get_priority", &Area::get_priority);
	ObjectTypeDB::bind_method("set_enable_monitoring", &Area::set_enable_monitoring);
	ObjectTypeDB::bind_method("is_monitoring_enabled", &Area::is_monitoring_enabled);
	ObjectTypeDB::bind_method("get_overlapping_bodies", &Area::get_overlapping_bodies);
	ObjectTypeDB::bind_method("_body_inout", &Area::_body_inout);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("body_enter_shape", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "area_shape")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_exit_shape", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "area_shape")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_enter", PropertyInfo(Variant::OBJECT, "body")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_exit", PropertyInfo(Variant::OBJECT, "body")));

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "space_override", PROPERTY_HINT_ENUM, "Disabled,Combine,Replace"), "set_space_override_mode", "get_space_override_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "gravity_point"), "set_gravity_is_point", "is_gravity_a_point");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "gravity_vec"), "set_gravity_vector", "get_gravity_vector");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "gravity", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_gravity", "get_gravity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "density", PROPERTY_HINT_RANGE, "0,1024,0.001"), "set_density", "get_density");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "priority", PROPERTY_HINT_RANGE, "0,128,1"), "set_priority", "get_priority");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "monitoring"), "set_enable_monitoring", "is_monitoring_enabled");
}
