/*************************************************************************/
/*  area_2d.cpp                                                          */
/*************************************************************************/
#include "scene/2d/area_2d.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/scene_string_names.h"
#include "servers/physics_2d_server.h"

// Mirrors a physics-server area in a scene node and turns the server's overlap reports into enter
// and exit signals. Settings are kept in the node and forwarded to the server by their setters.
// Reports come in through _body_inout and _area_inout, which run the same template code on
// separate maps keyed by instance ID. Each record counts the open shape pairs and remembers
// whether the other node is in the tree; that node's own tree signals keep this up to date. While
// a report is handled, locked refuses changes to monitoring, and a clearing that came too early is
// made up for by _end_report.
Area2D::Area2D() :
		CollisionObject2D(Physics2DServer::get_singleton()->area_create(), true) {
	// The base class has already received the new server area, so get_rid() can be used here.
	// Going through the setters gives node and server the same starting gravity, 98 along positive
	// y.
	set_gravity(98);
	set_gravity_vector(Vector2(0, 1));
	// A new server area already has these damping, priority, mask and
	// point-gravity values; monitoring and monitorability go through their
	// setters, which register the callbacks and tell the server.
	set_enable_monitoring(true);
	set_monitorable(true);
}

Area2D::~Area2D() {}

/*************************************************************************/
/*  Overrides                                                            */
/*************************************************************************/

void Area2D::set_space_override_mode(SpaceOverride p_mode) {
	space_override = p_mode;
	// The cast carries the number over unchanged, so the two enums must give each mode the same
	// value.
	Physics2DServer::get_singleton()->area_set_space_override_mode(get_rid(), Physics2DServer::AreaSpaceOverrideMode(p_mode));
}

Area2D::SpaceOverride Area2D::get_space_override_mode() const {
	return space_override;
}

void Area2D::set_gravity_is_point(bool p_enabled) {
	gravity_is_point = p_enabled;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT, p_enabled);
}

bool Area2D::is_gravity_a_point() const {
	return gravity_is_point;
}

void Area2D::set_gravity_vector(const Vector2 &p_vec) {
	// Tested before anything is stored, so a refused vector leaves both node and server with the
	// previous one.
	ERR_FAIL_COND(Math::is_nan(p_vec.x) || Math::is_nan(p_vec.y)); // the server refuses it; the node would keep it apart
	gravity_vec = p_vec;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, p_vec);
}

Vector2 Area2D::get_gravity_vector() const {
	return gravity_vec;
}

void Area2D::set_gravity(real_t p_gravity) {
	ERR_FAIL_COND(Math::is_nan(p_gravity)); // the server refuses it; the node would keep it apart
	gravity = p_gravity;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_GRAVITY, p_gravity);
}

real_t Area2D::get_gravity() const {
	return gravity;
}

void Area2D::set_linear_damp(real_t p_linear_damp) {
	ERR_FAIL_COND(Math::is_nan(p_linear_damp)); // the server refuses it; the node would keep it apart
	linear_damp = p_linear_damp;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_LINEAR_DAMP, p_linear_damp);
}

real_t Area2D::get_linear_damp() const {
	return linear_damp;
}

void Area2D::set_angular_damp(real_t p_angular_damp) {
	ERR_FAIL_COND(Math::is_nan(p_angular_damp)); // the server refuses it; the node would keep it apart
	angular_damp = p_angular_damp;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_ANGULAR_DAMP, p_angular_damp);
}

real_t Area2D::get_angular_damp() const {
	return angular_damp;
}

void Area2D::set_priority(real_t p_priority) {
	// Stored truncated; NaN and reals past the int range saturate.
	priority = Point2i::truncate(p_priority);
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_PRIORITY, p_priority);
}

// Returns the truncated value: after set_priority(2.7) this gives 2.
real_t Area2D::get_priority() const {
	return priority;
}

void Area2D::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	Physics2DServer::get_singleton()->area_set_collision_mask(get_rid(), p_mask);
}

uint32_t Area2D::get_collision_mask() const {
	return collision_mask;
}

void Area2D::set_layer_mask(uint32_t p_mask) {
	layer_mask = p_mask;
	Physics2DServer::get_singleton()->area_set_layer_mask(get_rid(), p_mask);
}

uint32_t Area2D::get_layer_mask() const {
	return layer_mask;
}

/*************************************************************************/
/*  Monitor reports                                                      */
/*************************************************************************/

void Area2D::_end_report() {
	// Unlocked first, because _clear_monitoring refuses to run while locked.
	locked = false;
	// A handler took the area out of the tree: the records it could not
	// clear then would emit exits from outside the tree later on.
	if (clear_after_report) {
		// Reset before clearing, so the request is used up once even if a handler of the exit
		// signals starts another report.
		clear_after_report = false;
		// An area that a handler removed and put back is in the tree again by now and keeps its
		// records.
		if (!is_inside_tree())
			_clear_monitoring();
	}
}

Area2D::MonitorKind Area2D::_body_kind() const {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	// The values follow the field order of MonitorKind: enter, exit, enter_shape, exit_shape, then
	// the two method names. Those names must match the ones bound in _bind_methods, since the tree
	// signals call them by name.
	return { sn->body_enter, sn->body_exit, sn->body_enter_shape, sn->body_exit_shape, "_body_enter_tree", "_body_exit_tree" };
}

Area2D::MonitorKind Area2D::_area_kind() const {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	// Same layout as _body_kind, with the signals and methods for areas.
	return { sn->area_enter, sn->area_exit, sn->area_enter_shape, sn->area_exit_shape, "_area_enter_tree", "_area_exit_tree" };
}

// One report of a shape pair opening (p_in) or closing. The first pair of an
// object in the tree emits its enter signal before its shape signal, the
// last its exit signal before its shape signal; objects that are no nodes
// get the shape signals only.
template <class S>
void Area2D::_monitor_inout(Map<ObjectID, S> &r_map, const MonitorKind &p_kind, bool p_in, ObjectID p_id, int p_other_shape, int p_own_shape) {
	typedef typename S::Pair Pair;

	// Looked up by ID because the object may already be gone when its pairs close. obj and node
	// are then null, and the code below takes the path for objects that are no nodes.
	Object *obj = ObjectDB::get_instance(p_id);
	Node *node = Object::cast_to<Node>(obj);
	typename Map<ObjectID, S>::Element *E = r_map.find(p_id);

	// Until _end_report, handlers cannot switch monitoring or monitorability or clear the maps,
	// which would pull the record out from under this method.
	locked = true;
	if (p_in) {
		// Only the first open pair creates a record. A body with two shapes touching one area
		// shape sends two reports: the first emits the enter and the shape signal, the second only
		// its shape signal.
		if (!E) {
			E = r_map.insert(p_id, S());
			// A node outside the tree is recorded without signals; _monitor_tree emits them once
			// it enters.
			E->get().in_tree = node && node->is_inside_tree();
			if (node) {
				// The bound ID tells the shared handler which record the tree signal belongs to.
				// The connections last as long as the record, so the node is followed even while
				// it is outside the tree.
				node->connect(SceneStringNames::get_singleton()->enter_tree, this, p_kind.enter_tree_method, make_binds(p_id));
				node->connect(SceneStringNames::get_singleton()->exit_tree, this, p_kind.exit_tree_method, make_binds(p_id));
				if (E->get().in_tree)
					emit_signal(p_kind.enter, node);
			}
		}
		// A handler of the enter signal may have changed the records.
		E = r_map.find(p_id);
		if (E) {
			// The count covers nodes and other objects alike, while the pairs are kept for nodes
			// only, because only _monitor_tree and _monitor_clear need them to repeat shape
			// signals.
			E->get().rc++;
			if (node)
				E->get().shapes.insert(Pair(p_other_shape, p_own_shape));
			if (!node || E->get().in_tree)
				emit_signal(p_kind.enter_shape, p_id, node, p_other_shape, p_own_shape);
		}
	} else {
		// E is not null here: _body_inout and _area_inout turn away a closing report without a
		// record.
		E->get().rc--;
		if (node)
			E->get().shapes.erase(Pair(p_other_shape, p_own_shape));
		// Read before any signal goes out, so the exit signal and the shape signal below agree
		// even if a handler changes the record.
		bool in_tree = E->get().in_tree;
		bool eraseit = false;
		if (E->get().rc == 0) {
			if (node) {
				// Disconnected before the exit signal, so a handler that takes the node out of the
				// tree does not set off a second exit through _monitor_tree.
				node->disconnect(SceneStringNames::get_singleton()->enter_tree, this, p_kind.enter_tree_method);
				node->disconnect(SceneStringNames::get_singleton()->exit_tree, this, p_kind.exit_tree_method);
				if (in_tree)
					emit_signal(p_kind.exit, obj);
			}
			// The record outlives the signals, so it can still be found while the handlers run.
			eraseit = true;
		}
		// A node outside the tree had its exit signals when it left, so its pairs close silently.
		if (!node || in_tree)
			emit_signal(p_kind.exit_shape, p_id, obj, p_other_shape, p_own_shape);
		// Erased by key and not through E, because the handlers have run in between.
		if (eraseit)
			r_map.erase(p_id);
	}
	// Both branches end here, so the lock is lifted after opening and closing reports alike.
	_end_report();
}

// A monitored node entering or leaving the tree: its enter (exit) signal,
// then one shape signal per open pair in ascending order.
template <class S>
void Area2D::_monitor_tree(Map<ObjectID, S> &r_map, const MonitorKind &p_kind, ObjectID p_id, bool p_enter) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	// The record must exist, since the connections that lead here are made and removed together
	// with it.
	ERR_FAIL_COND(!node);
	typename Map<ObjectID, S>::Element *E = r_map.find(p_id);
	ERR_FAIL_COND(!E);
	// Guards against a repeated signal: an enter for a record already in the tree, or an exit for
	// one already outside, is reported and emits nothing.
	if (p_enter) {
		ERR_FAIL_COND(E->get().in_tree);
	} else {
		ERR_FAIL_COND(!E->get().in_tree);
	}

	// Changed before the signals, so overlaps_body and overlaps_area already give the new answer
	// in a handler. The pair count is left alone: leaving the tree closes no pairs, the server
	// reports that separately.
	E->get().in_tree = p_enter;
	emit_signal(p_enter ? p_kind.enter : p_kind.exit, node);
	// A handler may change the records; walk a copy of the pairs.
	const auto pairs = E->get().shapes;
	for (int i = 0; i < pairs.size(); i++)
		emit_signal(p_enter ? p_kind.enter_shape : p_kind.exit_shape, p_id, node, pairs[i].other(), pairs[i].own());
}

// Drops every record; those of nodes in the tree emit their shape signals
// and then their exit signal.
template <class S>
void Area2D::_monitor_clear(Map<ObjectID, S> &r_map, const MonitorKind &p_kind) {
	// Emptied first, so handlers of the exits already see no overlaps.
	Map<ObjectID, S> copy = r_map;
	r_map.clear();
	for (typename Map<ObjectID, S>::Element *E = copy.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		Node *node = Object::cast_to<Node>(obj);
		// Records of freed objects or of objects that are no nodes are dropped without signals;
		// there is no connection left to undo for them.
		ERR_CONTINUE(!node);
		// Nodes outside the tree have had their exits already, so for them only the connections
		// are removed.
		if (E->get().in_tree) {
			for (int i = 0; i < E->get().shapes.size(); i++)
				emit_signal(p_kind.exit_shape, E->key(), node, E->get().shapes[i].other(), E->get().shapes[i].own());
			emit_signal(p_kind.exit, obj);
		}
		// A handler may have freed the node meanwhile.
		node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()));
		if (node) {
			// Without this the node would keep calling the tree handlers for a record that no
			// longer exists, and each call would fail the record check in _monitor_tree.
			node->disconnect(SceneStringNames::get_singleton()->enter_tree, this, p_kind.enter_tree_method);
			node->disconnect(SceneStringNames::get_singleton()->exit_tree, this, p_kind.exit_tree_method);
		}
	}
}

// The records' objects that still exist, in ascending instance ID.
template <class S>
Array Area2D::_monitor_objects(const Map<ObjectID, S> &p_map) {
	Array ret;
	// Sized for every record, then shortened by one for each object that is gone. With three
	// records and the second object freed, the size drops to 2 and idx fills places 0 and 1,
	// leaving no gap.
	ret.resize(p_map.size());
	int idx = 0;
	// The in_tree flag is not looked at, so nodes that are recorded but outside the tree are
	// listed as well.
	for (const typename Map<ObjectID, S>::Element *E = p_map.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		if (!obj) {
			ret.resize(ret.size() - 1);
			continue;
		}
		ret[idx++] = obj;
	}
	return ret;
}

void Area2D::_body_inout(int p_status, const RID &p_body, ObjectID p_instance, int p_body_shape, int p_area_shape) {
	// Any status other than ADDED counts as a pair closing.
	bool body_in = p_status == Physics2DServer::AREA_BODY_ADDED;
	Map<ObjectID, BodyState>::Element *E = body_map.find(p_instance);
	// A closing report can arrive after its record was cleared, for instance when the area left
	// the tree. It is refused here because _monitor_inout uses the record without testing it.
	ERR_FAIL_COND(!body_in && !E);
	_monitor_inout(body_map, _body_kind(), body_in, p_instance, p_body_shape, p_area_shape);
}

// Called by name from the body's own tree signal, with the ID bound when the record was made.
void Area2D::_body_enter_tree(ObjectID p_id) {
	_monitor_tree(body_map, _body_kind(), p_id, true);
}

void Area2D::_body_exit_tree(ObjectID p_id) {
	_monitor_tree(body_map, _body_kind(), p_id, false);
}

// The area counterpart of _body_inout. p_area_shape is the other area's shape and p_self_shape
// this one's, passed on in the order other, own.
void Area2D::_area_inout(int p_status, const RID &p_area, ObjectID p_instance, int p_area_shape, int p_self_shape) {
	bool area_in = p_status == Physics2DServer::AREA_BODY_ADDED;
	Map<ObjectID, AreaState>::Element *E = area_map.find(p_instance);
	ERR_FAIL_COND(!area_in && !E);
	_monitor_inout(area_map, _area_kind(), area_in, p_instance, p_area_shape, p_self_shape);
}

void Area2D::_area_enter_tree(ObjectID p_id) {
	_monitor_tree(area_map, _area_kind(), p_id, true);
}

void Area2D::_area_exit_tree(ObjectID p_id) {
	_monitor_tree(area_map, _area_kind(), p_id, false);
}

/*************************************************************************/
/*  Monitoring                                                           */
/*************************************************************************/

void Area2D::_clear_monitoring() {
	// Refused during a report, because _monitor_inout still holds an element of one of these maps.
	// Callers that cannot wait set clear_after_report instead.
	ERR_FAIL_COND(locked);
	_monitor_clear(body_map, _body_kind());
	_monitor_clear(area_map, _area_kind());
}

void Area2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_EXIT_TREE) {
		// While a report is being handled the call below is refused, so the flag leaves the work
		// to _end_report. Otherwise the records are cleared at once and the exits go out now.
		if (locked)
			clear_after_report = true;
		_clear_monitoring();
	}
}

void Area2D::set_enable_monitoring(bool p_enable) {
	// A signal handler cannot switch monitoring directly; it has to do so after the report has
	// ended.
	ERR_FAIL_COND(locked);
	// Asking for the current state must do nothing: registering again is needless, and clearing
	// would find no records.
	if (p_enable == monitoring)
		return;
	monitoring = p_enable;
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (monitoring) {
		// The server calls back by method name, so both names have to stay bound in _bind_methods.
		ps->area_set_monitor_callback(get_rid(), this, "_body_inout");
		ps->area_set_area_monitor_callback(get_rid(), this, "_area_inout");
	} else {
		// The callbacks go first, so no new report is requested while the records are cleared.
		// Clearing emits the exits of everything still overlapping, so listeners see each enter
		// matched.
		ps->area_set_monitor_callback(get_rid(), nullptr, StringName());
		ps->area_set_area_monitor_callback(get_rid(), nullptr, StringName());
		_clear_monitoring();
	}
}

bool Area2D::is_monitoring_enabled() const {
	return monitoring;
}

void Area2D::set_monitorable(bool p_enable) {
	// Refused while a report is handled, like set_enable_monitoring. This flag concerns whether
	// other areas can detect this one and leaves its own records alone.
	ERR_FAIL_COND(locked);
	if (p_enable == monitorable)
		return;
	monitorable = p_enable;
	Physics2DServer::get_singleton()->area_set_monitorable(get_rid(), monitorable);
}

bool Area2D::is_monitorable() const {
	return monitorable;
}

Array Area2D::get_overlapping_bodies() const {
	// Without monitoring no records are kept, so the question is reported as an error instead of
	// passing for "no overlaps".
	ERR_FAIL_COND_V(!monitoring, Array());
	return _monitor_objects(body_map);
}

Array Area2D::get_overlapping_areas() const {
	ERR_FAIL_COND_V(!monitoring, Array());
	return _monitor_objects(area_map);
}

bool Area2D::overlaps_body(Node *p_body) const {
	// A null body is reported and counts as not overlapping.
	ERR_FAIL_NULL_V(p_body, false);
	const Map<ObjectID, BodyState>::Element *E = body_map.find(p_body->get_instance_ID());
	if (!E)
		return false;
	// True only while the body is also in the tree; a recorded body outside it gives false. With
	// monitoring off the map is empty and the answer is false without an error, unlike
	// get_overlapping_bodies.
	return E->get().in_tree;
}

bool Area2D::overlaps_area(Node *p_area) const {
	ERR_FAIL_NULL_V(p_area, false);
	// The same rule as overlaps_body, asked of the area records.
	const Map<ObjectID, AreaState>::Element *E = area_map.find(p_area->get_instance_ID());
	if (!E)
		return false;
	return E->get().in_tree;
}

void Area2D::_bind_methods() {
	// These four are called by name from the tree signals that _monitor_inout connects; unbinding
	// or renaming one breaks the tracking of nodes that enter or leave the tree.
	ObjectTypeDB::bind_method("_body_enter_tree", &Area2D::_body_enter_tree);
	ObjectTypeDB::bind_method("_body_exit_tree", &Area2D::_body_exit_tree);
	ObjectTypeDB::bind_method("_area_enter_tree", &Area2D::_area_enter_tree);
	ObjectTypeDB::bind_method("_area_exit_tree", &Area2D::_area_exit_tree);
	ObjectTypeDB::bind_method("set_space_override_mode", &Area2D::set_space_override_mode);
	ObjectTypeDB::bind_method("get_space_override_mode", &Area2D::get_space_override_mode);
	ObjectTypeDB::bind_method("set_gravity_is_point", &Area2D::set_gravity_is_point);
	ObjectTypeDB::bind_method("is_gravity_a_point", &Area2D::is_gravity_a_point);
	ObjectTypeDB::bind_method("set_gravity_vector", &Area2D::set_gravity_vector);
	ObjectTypeDB::bind_method("get_gravity_vector", &Area2D::get_gravity_vector);
	ObjectTypeDB::bind_method("set_gravity", &Area2D::set_gravity);
	ObjectTypeDB::bind_method("get_gravity", &Area2D::get_gravity);
	ObjectTypeDB::bind_method("set_linear_damp", &Area2D::set_linear_damp);
	ObjectTypeDB::bind_method("get_linear_damp", &Area2D::get_linear_damp);
	ObjectTypeDB::bind_method("set_angular_damp", &Area2D::set_angular_damp);
	ObjectTypeDB::bind_method("get_angular_damp", &Area2D::get_angular_damp);
	ObjectTypeDB::bind_method("set_priority", &Area2D::set_priority);
	ObjectTypeDB::bind_method("get_priority", &Area2D::get_priority);
	ObjectTypeDB::bind_method("set_collision_mask", &Area2D::set_collision_mask);
	ObjectTypeDB::bind_method("get_collision_mask", &Area2D::get_collision_mask);
	ObjectTypeDB::bind_method("set_layer_mask", &Area2D::set_layer_mask);
	ObjectTypeDB::bind_method("get_layer_mask", &Area2D::get_layer_mask);
	ObjectTypeDB::bind_method("set_enable_monitoring", &Area2D::set_enable_monitoring);
	ObjectTypeDB::bind_method("is_monitoring_enabled", &Area2D::is_monitoring_enabled);
	ObjectTypeDB::bind_method("set_monitorable", &Area2D::set_monitorable);
	ObjectTypeDB::bind_method("is_monitorable", &Area2D::is_monitorable);
	ObjectTypeDB::bind_method("get_overlapping_bodies", &Area2D::get_overlapping_bodies);
	ObjectTypeDB::bind_method("get_overlapping_areas", &Area2D::get_overlapping_areas);
	ObjectTypeDB::bind_method("overlaps_body:PhysicsBody2D", &Area2D::overlaps_body);
	ObjectTypeDB::bind_method("overlaps_area:Area2D", &Area2D::overlaps_area);
	// The server's monitor callbacks, registered under these names by set_enable_monitoring.
	ObjectTypeDB::bind_method("_body_inout", &Area2D::_body_inout);
	ObjectTypeDB::bind_method("_area_inout", &Area2D::_area_inout);

	const StringName type = get_type_static();
	const PropertyInfo body_arg(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsBody2D");
	const PropertyInfo area_arg(Variant::OBJECT, "area", PROPERTY_HINT_RESOURCE_TYPE, "Area2D");
	// The argument order has to match the emit_signal calls of the template code: ID, node, the
	// other object's shape, this area's shape. The node can be null, and then the ID is all that
	// identifies the object.
	ObjectTypeDB::add_signal(type, MethodInfo("body_enter_shape", PropertyInfo(Variant::INT, "body_id"), body_arg, PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "area_shape")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_exit_shape", PropertyInfo(Variant::INT, "body_id"), body_arg, PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "area_shape")));
	// The plain enter and exit signals carry the node alone and are emitted for nodes only.
	ObjectTypeDB::add_signal(type, MethodInfo("body_enter", body_arg));
	ObjectTypeDB::add_signal(type, MethodInfo("body_exit", body_arg));
	ObjectTypeDB::add_signal(type, MethodInfo("area_enter_shape", PropertyInfo(Variant::INT, "area_id"), area_arg, PropertyInfo(Variant::INT, "area_shape"), PropertyInfo(Variant::INT, "area_shape")));
	ObjectTypeDB::add_signal(type, MethodInfo("area_exit_shape", PropertyInfo(Variant::INT, "area_id"), area_arg, PropertyInfo(Variant::INT, "area_shape"), PropertyInfo(Variant::INT, "area_shape")));
	ObjectTypeDB::add_signal(type, MethodInfo("area_enter", area_arg));
	ObjectTypeDB::add_signal(type, MethodInfo("area_exit", area_arg));

	// Properties that carry the store-if-nonzero flag rely on zero being their value when nothing
	// was stored.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "space_override", PROPERTY_HINT_ENUM, "Disabled,Combine,Replace", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_space_override_mode", "get_space_override_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "gravity_point"), "set_gravity_is_point", "is_gravity_a_point");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "gravity_vec"), "set_gravity_vector", "get_gravity_vector");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "gravity", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_gravity", "get_gravity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "0,1024,0.001"), "set_linear_damp", "get_linear_damp");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "0,1024,0.001"), "set_angular_damp", "get_angular_damp");
	// Declared as an integer, in line with the truncated value that get_priority returns, although
	// the setter takes a real.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "priority", PROPERTY_HINT_RANGE, "0,128,1", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_priority", "get_priority");
	// Restoring these two goes through the guarded setters, so a stored value equal to the current
	// one causes no server call.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "monitoring"), "set_enable_monitoring", "is_monitoring_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "monitorable"), "set_monitorable", "is_monitorable");
	// "collision/layers" is the layer mask and "collision/mask" the collision mask; the two
	// setters forward to separate server calls, so the pairs must not be swapped.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "collision/layers", PROPERTY_HINT_ALL_FLAGS), "set_layer_mask", "get_layer_mask");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "collision/mask", PROPERTY_HINT_ALL_FLAGS), "set_collision_mask", "get_collision_mask");
}
