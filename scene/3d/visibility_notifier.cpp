/*************************************************************************/
/*  visibility_notifier.cpp                                              */
/*************************************************************************/
#include "scene/3d/visibility_notifier.h"

#include "core/object_type_db.h"
#include "scene/3d/camera.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/world.h"
#include "scene/scene_string_names.h"

/* ---------------------------------------------------------------------- */
/*  VisibilityNotifier                                                    */
/* ---------------------------------------------------------------------- */

AABB VisibilityNotifier::_world_aabb() const {
	// The result stays axis-aligned and must enclose every corner, so a turned node gets a larger
	// box than its own. The default box, -1 to 1 on each axis, turned 45 degrees about Y spans
	// about -1.41 to 1.41 on X and Z.
	return get_global_transform().xform(aabb);
}

void VisibilityNotifier::set_aabb(const AABB &p_aabb) {
	if (aabb == p_aabb)
		return;
	aabb = p_aabb;
	if (is_inside_world())
		get_world()->_update_notifier(this, _world_aabb());
	update_gizmo();
}

// A handler of any of these signals may free the notifier: the deletion
// waits for the call to return, and the call does nothing more.
void VisibilityNotifier::_enter_camera(Camera *p_camera) {
	ERR_FAIL_COND(cameras.has(p_camera));
	CallLock lock(this);
	cameras.insert(p_camera);
	// Only the step from no camera to one reaches the screen. If A enters and then B, enter_screen
	// fires for A alone; if A then leaves, B still holds the notifier on screen, and exit_screen
	// waits until B leaves too.
	if (cameras.size() == 1) {
		emit_signal(SceneStringNames::get_singleton()->enter_screen);
		if (is_deletion_pending())
			return;
		// VisibilityEnabler overrides this hook to wake its nodes, so enter_screen handlers run
		// before those nodes are woken.
		_screen_enter();
	}
	emit_signal(SceneStringNames::get_singleton()->enter_camera, Variant(p_camera));
}

void VisibilityNotifier::_exit_camera(Camera *p_camera) {
	ERR_FAIL_COND(!cameras.has(p_camera));
	CallLock lock(this);
	cameras.erase(p_camera);
	emit_signal(SceneStringNames::get_singleton()->exit_camera, Variant(p_camera));
	// The set is counted after exit_camera has been handled, so a camera that entered during that
	// handler keeps the notifier on screen.
	if (cameras.size() == 0 && !is_deletion_pending()) {
		emit_signal(SceneStringNames::get_singleton()->exit_screen);
		if (is_deletion_pending())
			return;
		_screen_exit();
	}
}

void VisibilityNotifier::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			Ref<World> world = get_world();
			if (world.is_valid())
				world->_register_notifier(this, _world_aabb());
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			Ref<World> world = get_world();
			if (world.is_valid())
				world->_update_notifier(this, _world_aabb());
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			Ref<World> world = get_world();
			if (world.is_valid())
				world->_remove_notifier(this);
		} break;
	}
}

void VisibilityNotifier::_bind_methods() {
	ObjectTypeDB::bind_method("set_aabb", &VisibilityNotifier::set_aabb);
	ObjectTypeDB::bind_method("get_aabb", &VisibilityNotifier::get_aabb);
	ObjectTypeDB::bind_method("is_on_screen", &VisibilityNotifier::is_on_screen);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::_AABB, "aabb"), "set_aabb", "get_aabb");
	ObjectTypeDB::add_signal(type, MethodInfo("enter_camera", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ObjectTypeDB::add_signal(type, MethodInfo("exit_camera", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ObjectTypeDB::add_signal(type, MethodInfo("enter_screen"));
	ObjectTypeDB::add_signal(type, MethodInfo("exit_screen"));
}

/* ---------------------------------------------------------------------- */
/*  VisibilityEnabler                                                     */
/* ---------------------------------------------------------------------- */

// The rigid body modes, by number: the body class is reached by name.
enum {
	VISI3D_BODY_MODE_RIGID = 0,
	VISI3D_BODY_MODE_CHARACTER = 2,
};

void VisibilityEnabler::_screen_enter() {
	for (Map<Node *, Variant>::Element *E = nodes.front(); E; E = E->next())
		_change_node_state(E->key(), true);
	visible = true;
}

void VisibilityEnabler::_screen_exit() {
	for (Map<Node *, Variant>::Element *E = nodes.front(); E; E = E->next())
		_change_node_state(E->key(), false);
	visible = false;
}

bool VisibilityEnabler::_is_managed_kind(Node *p_node, Variant &r_value) const {
	if (enabler[ENABLER_FREEZE_BODIES] && p_node->is_type("RigidBody")) {
		// A body that may sleep settles by itself; only those that never
		// would are frozen.
		const int mode = p_node->call("get_mode");
		// A body in mode 0 qualifies if it cannot sleep, one in mode 2 qualifies regardless, and a
		// body in another mode is left alone.
		if (mode == VISI3D_BODY_MODE_CHARACTER || (mode == VISI3D_BODY_MODE_RIGID && !bool(p_node->call("is_able_to_sleep")))) {
			r_value = mode;
			return true;
		}
	}
	if (enabler[ENABLER_PAUSE_ANIMATIONS] && p_node->is_type("AnimationPlayer")) {
		r_value = Variant();
		return true;
	}
	return false;
}

void VisibilityEnabler::_find_nodes(Node *p_node) {
	Variant value;
	if (!nodes.has(p_node) && _is_managed_kind(p_node, value)) {
		// The node is bound as the argument so that _node_removed knows which one left. The
		// one-shot connection drops itself on firing, which is why _node_removed does not
		// disconnect; the nodes.has test above keeps a node from being connected twice.
		p_node->connect(SceneStringNames::get_singleton()->exit_tree, this, "_node_removed", varray(p_node), CONNECT_ONESHOT);
		nodes[p_node] = value;
		// A found node starts suspended and waits for _screen_enter to wake it. It has to be in
		// the map first, since _change_node_state refuses unknown nodes.
		_change_node_state(p_node, false);
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *c = p_node->get_child(i);
		if (c->get_filename() != String())
			continue; // another scene instance: its inside is its own
		_find_nodes(c);
	}
}

void VisibilityEnabler::_change_node_state(Node *p_node, bool p_enabled) {
	ERR_FAIL_COND(!nodes.has(p_node));
	if (p_node->is_type("RigidBody"))
		p_node->call("set_sleeping", !p_enabled);
	else if (p_node->is_type("AnimationPlayer"))
		p_node->call("set_active", p_enabled);
}

// A node that leaves while off screen is woken first, or it would stay asleep or inactive with
// this enabler no longer tracking it. The erase comes last because _change_node_state needs the
// entry.
void VisibilityEnabler::_node_removed(Node *p_node) {
	if (!visible)
		_change_node_state(p_node, true);
	nodes.erase(p_node);
}

void VisibilityEnabler::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (get_tree()->is_editor_hint())
				break;
			Node *from = this;
			// Climbs to the root of the scene that holds this node: the nearest node with a
			// filename, itself included, or the top of the tree if there is none. An enabler with
			// its own filename therefore searches only its own subtree.
			while (from->get_parent() && from->get_filename() == String())
				from = from->get_parent();
			_find_nodes(from);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (get_tree()->is_editor_hint())
				break;
			// Wakes the nodes if they were suspended and cuts their connections, so that none
			// calls _node_removed on an enabler that has stopped tracking it. Nodes that left
			// earlier are already out of the map.
			for (Map<Node *, Variant>::Element *E = nodes.front(); E; E = E->next()) {
				if (!visible)
					_change_node_state(E->key(), true);
				E->key()->disconnect(SceneStringNames::get_singleton()->exit_tree, this, "_node_removed");
			}
			nodes.clear();
		} break;
	}
}

void VisibilityEnabler::set_enabler(Enabler p_enabler, bool p_enable) {
	ERR_FAIL_INDEX(p_enabler, ENABLER_MAX);
	enabler[p_enabler] = p_enable;
}

bool VisibilityEnabler::is_enabler_enabled(Enabler p_enabler) const {
	ERR_FAIL_INDEX_V(p_enabler, ENABLER_MAX, false);
	return enabler[p_enabler];
}

void VisibilityEnabler::_bind_methods() {
	ObjectTypeDB::bind_method("set_enabler", &VisibilityEnabler::set_enabler);
	ObjectTypeDB::bind_method("is_enabler_enabled", &VisibilityEnabler::is_enabler_enabled);
	// Bound because the exit_tree connections reach it by name.
	ObjectTypeDB::bind_method("_node_removed", &VisibilityEnabler::_node_removed);

	const StringName type = get_type_static();
	// Both properties share one setter and getter; the trailing index is passed to them as
	// p_enabler.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabler/pause_animations"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATIONS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabler/freeze_bodies"), "set_enabler", "is_enabler_enabled", ENABLER_FREEZE_BODIES);
	ObjectTypeDB::bind_integer_constant(type, "ENABLER_FREEZE_BODIES", ENABLER_FREEZE_BODIES);
	ObjectTypeDB::bind_integer_constant(type, "ENABLER_PAUSE_ANIMATIONS", ENABLER_PAUSE_ANIMATIONS);
	ObjectTypeDB::bind_integer_constant(type, "ENABLER_MAX", ENABLER_MAX);
}
