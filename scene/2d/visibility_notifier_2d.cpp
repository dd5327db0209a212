/*************************************************************************/
/*  visibility_notifier_2d.cpp                                           */
/*************************************************************************/
// The notifier's registration with the visibility index and its signals, and
// the enabler's scan and switching; see visibility_notifier_2d.h.
#include "scene/2d/visibility_notifier_2d.h"

#include "core/object_type_db.h"
#include "scene/2d/particles_2d.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"

// The modes of a 2D rigid body, as its get_mode answers.
enum {
	VISI_BODY_MODE_RIGID = 0,
	VISI_BODY_MODE_CHARACTER = 2,
};

// ---- VisibilityNotifier2D ---------------------------------------------------

Rect2 VisibilityNotifier2D::_global_rect() const {
	return get_global_transform().xform(rect);
}

// A handler of any of these signals may free the notifier: the deletion
// waits for the call to return, and the call does nothing more.
void VisibilityNotifier2D::_enter_viewport(Viewport *p_viewport) {
	ERR_FAIL_COND(viewports.has(p_viewport));
	CallLock lock(this);
	viewports.insert(p_viewport);
	if (viewports.size() == 1) {
		emit_signal("enter_screen");
		if (is_deletion_pending())
			return;
		_screen_enter();
	}
	emit_signal("enter_viewport", p_viewport);
}

void VisibilityNotifier2D::_exit_viewport(Viewport *p_viewport) {
	ERR_FAIL_COND(!viewports.has(p_viewport));
	CallLock lock(this);
	viewports.erase(p_viewport);
	emit_signal("exit_viewport", p_viewport);
	if (viewports.size() == 0 && !is_deletion_pending()) {
		emit_signal("exit_screen");
		if (is_deletion_pending())
			return;
		_screen_exit();
	}
}

void VisibilityNotifier2D::set_rect(const Rect2 &p_rect) {
	rect = p_rect;
	if (!is_inside_tree())
		return;
	get_world_2d()->_update_notifier(this, _global_rect());
	if (get_tree()->is_editor_hint()) {
		update();
		item_rect_changed();
	}
}

Rect2 VisibilityNotifier2D::get_rect() const {
	return rect;
}

bool VisibilityNotifier2D::is_on_screen() const {
	return viewports.size() > 0;
}

Rect2 VisibilityNotifier2D::get_item_rect() const {
	return rect;
}

void VisibilityNotifier2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			get_world_2d()->_register_notifier(this, _global_rect());
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			if (is_inside_tree())
				get_world_2d()->_update_notifier(this, _global_rect());
		} break;
		case NOTIFICATION_DRAW: {
			if (is_inside_tree() && get_tree()->is_editor_hint())
				draw_rect(rect, Color(1, 0.5, 1, 0.2));
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// The index tells every viewport that still sees the node, now.
			get_world_2d()->_remove_notifier(this);
		} break;
	}
}

void VisibilityNotifier2D::_bind_methods() {
	const StringName type = get_type_static();
	ObjectTypeDB::bind_method("set_rect", &VisibilityNotifier2D::set_rect);
	ObjectTypeDB::bind_method("get_rect", &VisibilityNotifier2D::get_rect);
	ObjectTypeDB::bind_method("is_on_screen", &VisibilityNotifier2D::is_on_screen);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::RECT2, "rect"), "set_rect", "get_rect");

	ObjectTypeDB::add_signal(type, MethodInfo("enter_viewport", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ObjectTypeDB::add_signal(type, MethodInfo("exit_viewport", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ObjectTypeDB::add_signal(type, MethodInfo("enter_screen"));
	ObjectTypeDB::add_signal(type, MethodInfo("exit_screen"));
}

VisibilityNotifier2D::VisibilityNotifier2D() {
}

// ---- VisibilityEnabler2D ----------------------------------------------------

void VisibilityEnabler2D::_screen_enter() {
	for (Map<Node *, Variant>::Element *E = nodes.front(); E; E = E->next())
		_change_node_state(E->key(), true);
	visible = true;
}

void VisibilityEnabler2D::_screen_exit() {
	for (Map<Node *, Variant>::Element *E = nodes.front(); E; E = E->next())
		_change_node_state(E->key(), false);
	visible = false;
}

bool VisibilityEnabler2D::_is_managed_kind(Node *p_node) const {
	if (enabler[ENABLER_FREEZE_BODIES] && p_node->is_type("RigidBody2D")) {
		// A body that may sleep settles by itself; only those that never
		// would are frozen.
		int mode = p_node->call("get_mode");
		if (mode == VISI_BODY_MODE_CHARACTER)
			return true;
		if (mode == VISI_BODY_MODE_RIGID && !bool(p_node->call("is_able_to_sleep")))
			return true;
	}
	if (enabler[ENABLER_PAUSE_ANIMATIONS] && p_node->is_type("AnimationPlayer"))
		return true;
	if (enabler[ENABLER_PAUSE_PARTICLES] && Object::cast_to<Particles2D>(p_node))
		return true;
	return false;
}

void VisibilityEnabler2D::_find_nodes(Node *p_node) {
	if (_is_managed_kind(p_node) && !nodes.has(p_node)) {
		p_node->connect(SceneStringNames::get_singleton()->exit_tree, this, "_node_removed", varray(p_node), CONNECT_ONESHOT);
		nodes[p_node] = Variant();
		_change_node_state(p_node, false);
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *c = p_node->get_child(i);
		if (c->get_filename() != String())
			continue; // another scene instance: its inside is its own
		_find_nodes(c);
	}
}

void VisibilityEnabler2D::_change_node_state(Node *p_node, bool p_enabled) {
	ERR_FAIL_COND(!nodes.has(p_node));
	if (p_node->is_type("RigidBody2D"))
		p_node->call("set_sleeping", !p_enabled);
	else if (p_node->is_type("AnimationPlayer"))
		p_node->call("set_active", p_enabled);
	else if (Particles2D *particles = Object::cast_to<Particles2D>(p_node))
		particles->set_emitting(p_enabled);
}

void VisibilityEnabler2D::_node_removed(Node *p_node) {
	if (!visible)
		_change_node_state(p_node, true);
	nodes.erase(p_node);
}

void VisibilityEnabler2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (get_tree()->is_editor_hint())
				break;
			// The root of the scene instance holding the enabler, or the
			// tree's root.
			Node *from = this;
			while (from->get_parent() && from->get_filename() == String())
				from = from->get_parent();
			_find_nodes(from);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (get_tree()->is_editor_hint())
				break;
			for (Map<Node *, Variant>::Element *E = nodes.front(); E; E = E->next()) {
				if (!visible)
					_change_node_state(E->key(), true);
				E->key()->disconnect(SceneStringNames::get_singleton()->exit_tree, this, "_node_removed");
			}
			nodes.clear();
		} break;
	}
}

void VisibilityEnabler2D::set_enabler(Enabler p_enabler, bool p_enable) {
	ERR_FAIL_INDEX(p_enabler, ENABLER_MAX);
	enabler[p_enabler] = p_enable;
}

bool VisibilityEnabler2D::is_enabler_enabled(Enabler p_enabler) const {
	ERR_FAIL_INDEX_V(p_enabler, ENABLER_MAX, false);
	return enabler[p_enabler];
}

void VisibilityEnabler2D::_bind_methods() {
	const StringName type = get_type_static();
	ObjectTypeDB::bind_method("set_enabler", &VisibilityEnabler2D::set_enabler);
	ObjectTypeDB::bind_method("is_enabler_enabled", &VisibilityEnabler2D::is_enabler_enabled);
	ObjectTypeDB::bind_method("_node_removed", &VisibilityEnabler2D::_node_removed);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabler/pause_animations"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATIONS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabler/freeze_bodies"), "set_enabler", "is_enabler_enabled", ENABLER_FREEZE_BODIES);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabler/pause_particles"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_PARTICLES);

	ObjectTypeDB::bind_integer_constant(type, "ENABLER_FREEZE_BODIES", ENABLER_FREEZE_BODIES);
	ObjectTypeDB::bind_integer_constant(type, "ENABLER_PAUSE_ANIMATIONS", ENABLER_PAUSE_ANIMATIONS);
	ObjectTypeDB::bind_integer_constant(type, "ENABLER_PAUSE_PARTICLES", ENABLER_PAUSE_PARTICLES);
	ObjectTypeDB::bind_integer_constant(type, "ENABLER_MAX", ENABLER_MAX);
}

VisibilityEnabler2D::VisibilityEnabler2D() {
}
