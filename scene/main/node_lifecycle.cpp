/*************************************************************************/
/*  node_lifecycle.cpp                                                   */
/*************************************************************************/
// What a node does while it enters, lives in and leaves a SceneTree: the
// order of notifications, callbacks and signals; processing and input flags
// (kept as group memberships the tree and viewports walk); pause mode and
// pause owner; the node's side of groups; propagated notifications; queued
// deletion.
//
// Call tree of a subtree attached under a node inside a tree:
//   add_child -> _add_child_nocheck -> _set_tree(tree)
//     _propagate_enter_tree   pre-order: ENTER_TREE, _enter_tree, "enter_tree"
//     _propagate_ready        post-order: _ready, READY (once per entering)
//     tree_changed

#include "scene/main/node.h"

#include "core/error_macros.h"
#include "core/message_queue.h"
#include "core/script_language.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"

/*************************************************************************/
/*  Class handler                                                        */
/*************************************************************************/

void Node::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_PROCESS: {
			// Without a script there is nothing to do here; the time is wrapped in a Variant
			// because script calls take their arguments as Variant pointers.
			if (get_script_instance()) {
				Variant time = get_process_delta_time();
				const Variant *args[1] = { &time };
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_process, args, 1);
			}
		} break;
		case NOTIFICATION_FIXED_PROCESS: {
			if (get_script_instance()) {
				Variant time = get_fixed_process_delta_time();
				const Variant *args[1] = { &time };
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_fixed_process, args, 1);
			}
		} break;
		case NOTIFICATION_ENTER_TREE: {
			// Entering is pre-order, so the parent's pause owner is already settled. Under a
			// PROCESS root, an inheriting child gets the root as owner, while a STOP grandchild
			// becomes its own.
			if (data.pause_mode == PAUSE_MODE_INHERIT)
				data.pause_owner = data.parent ? data.parent->data.pause_owner : nullptr;
			else
				data.pause_owner = this;

			// Joined here and left again on exit, because the group names contain the viewport's
			// id and the node may come back under another viewport.
			_update_vp_input_groups(true);
			data.tree->node_count++;
		} break;
		case NOTIFICATION_EXIT_TREE: {
			data.tree->node_count--;
			_update_vp_input_groups(false);
		} break;
		case NOTIFICATION_READY: {
			// The reversed call runs the base script's _ready before the derived one's, so a
			// derived script finds its base set up.
			if (get_script_instance())
				get_script_instance()->call_multilevel_reversed(SceneStringNames::get_singleton()->_ready, nullptr, 0);
		} break;
		case NOTIFICATION_POSTINITIALIZE: {
			data.in_constructor = false;
		} break;
		case NOTIFICATION_PREDELETE: {
			_predelete_subtree();
		} break;
	}
}

/*************************************************************************/
/*  Entering and leaving                                                 */
/*************************************************************************/

void Node::_set_tree(SceneTree *p_tree) {
	// The exit pass clears data.tree: the tree left is taken before it.
	SceneTree *tree_changed_a = data.tree;
	SceneTree *tree_changed_b = nullptr;

	// Moving from one tree to another is a full exit followed by a full enter. The whole subtree
	// has entered before the first _ready, so ready handlers can reach any node in it.
	if (data.tree)
		_propagate_exit_tree();

	data.tree = p_tree;

	if (data.tree) {
		_propagate_enter_tree();
		_propagate_ready();
		tree_changed_b = data.tree;
	}

	// Both trees are told only once the node has settled, after all enter and ready handlers have
	// run.
	if (tree_changed_a)
		tree_changed_a->tree_changed();
	if (tree_changed_b)
		tree_changed_b->tree_changed();
}

void Node::_propagate_enter_tree() {
	// With a parent, tree and depth come from it, which works because parents enter first. A top
	// node keeps the tree _set_tree stored and gets depth 1, its children 2, and so on.
	if (data.parent) {
		data.tree = data.parent->data.tree;
		data.depth = data.parent->data.depth + 1;
	} else {
		data.depth = 1;
	}

	// A viewport is its own viewport; other nodes take the parent's, so each node points to the
	// nearest one at or above it.
	data.viewport = Object::cast_to<Viewport>(this);
	if (!data.viewport)
		data.viewport = data.parent ? data.parent->data.viewport : nullptr;

	data.inside_tree = true;
	// An atomic copy of data.tree for queue_delete, which may run on another thread. The release
	// here pairs with the acquire there.
	data.queue_tree.store(data.tree, std::memory_order_release);
	data.ready_sent = false;

	// Groups joined outside a tree are registered before any handler runs, so a handler that
	// searches the tree by group already finds this node.
	for (const StringName *K = data.grouped.next(nullptr); K; K = data.grouped.next(K))
		data.tree->_add_to_group_nocheck(*K, this);

	notification(NOTIFICATION_ENTER_TREE);

	const SceneStringNames *names = SceneStringNames::get_singleton();
	if (get_script_instance())
		get_script_instance()->call_multilevel_reversed(names->_enter_tree, nullptr, 0);

	emit_signal(names->enter_tree);

	// A child that a handler above added has entered through add_child.
	data.blocked++;
	for (int i = 0; i < data.children.size(); i++) {
		if (i + 1 < data.children.size())
			data.children[i + 1]->_prefetch();
		if (!data.children[i]->data.inside_tree)
			data.children[i]->_propagate_enter_tree();
	}
	data.blocked--;
}

void Node::_propagate_ready() {
	// A child that a handler added while this node was entering became
	// ready through add_child, with its whole subtree; once is enough.
	data.blocked++;
	for (int i = 0; i < data.children.size(); i++) {
		if (i + 1 < data.children.size())
			data.children[i + 1]->_prefetch();
		if (!data.children[i]->data.ready_sent)
			data.children[i]->_propagate_ready();
	}
	data.blocked--;
	// Set before the notification, so the node already counts as ready while its own handlers run.
	data.ready_sent = true;
	notification(NOTIFICATION_READY);
}

void Node::_propagate_exit_tree() {
	data.blocked++;
	// Last child first and children before parents, the exact reverse of entering.
	for (int i = data.children.size() - 1; i >= 0; i--) {
		if (i > 0)
			data.children[i - 1]->_prefetch();
		data.children[i]->_propagate_exit_tree();
	}
	data.blocked--;

	// Script callback, signal and notification come in the opposite order to entering, and all
	// three still see the tree, viewport and groups, which are cleared further down.
	const SceneStringNames *names = SceneStringNames::get_singleton();
	if (get_script_instance())
		get_script_instance()->call_multilevel(names->_exit_tree, nullptr, 0);

	emit_signal(names->exit_tree);

	// The reversed flag lets derived classes handle the exit before Node's own handler, which
	// lowers the node count and leaves the viewport input groups.
	notification(NOTIFICATION_EXIT_TREE, true);

	if (data.tree)
		data.tree->node_removed(this);

	// Memberships stay in `grouped`: they are registered again on entering.
	for (const StringName *K = data.grouped.next(nullptr); K; K = data.grouped.next(K))
		data.tree->remove_from_group(*K, this);

	// Must stay after the exit notification: leaving the input groups rebuilds their names from
	// this viewport's id.
	data.viewport = nullptr;
	if (data.tree)
		data.tree->tree_changed();
	data.inside_tree = false;
	data.queue_tree.store(nullptr, std::memory_order_release);
	data.tree = nullptr;
	data.depth = -1;
}

SceneTree *Node::get_tree() const {
	// Asking outside a tree is reported as an error and gives null; callers that may be outside
	// test is_inside_tree first.
	ERR_FAIL_COND_V(!data.tree, __null);
	return data.tree;
}

/*************************************************************************/
/*  Processing and input flags                                           */
/*************************************************************************/

void Node::set_process(bool p_process) {
	// The early return keeps flag and group in step: remove_from_group reports an error for a
	// group the node is not in.
	if (data.idle_process == p_process)
		return;
	data.idle_process = p_process;
	if (p_process)
		add_to_group("idle_process", false);
	else
		remove_from_group("idle_process");
}

void Node::set_fixed_process(bool p_process) {
	if (data.fixed_process == p_process)
		return;
	data.fixed_process = p_process;
	if (p_process)
		add_to_group("fixed_process", false);
	else
		remove_from_group("fixed_process");
}

float Node::get_process_delta_time() const {
	// Outside a tree there is no frame time, so the result is 0.
	return data.tree ? data.tree->get_idle_process_time() : 0;
}

float Node::get_fixed_process_delta_time() const {
	return data.tree ? data.tree->get_fixed_process_time() : 0;
}

// The id keeps the groups of different viewports apart: "_vp_input" and id 42 give "_vp_input42".
// Callers must have checked that data.viewport is set.
StringName Node::_vp_group(const char *p_prefix) const {
	return String(p_prefix) + itos(data.viewport->get_instance_ID());
}

void Node::_update_vp_input_groups(bool p_join) {
	// A node inside a tree always has a viewport when the top of the tree is
	// one; a bare node put in as top has none and joins nothing.
	if (!data.viewport)
		return;
	static const char *const prefixes[3] = { "_vp_input", "_vp_unhandled_input", "_vp_unhandled_key_input" };
	const bool flags[3] = { data.input, data.unhandled_input, data.unhandled_key_input };
	for (int i = 0; i < 3; i++) {
		if (!flags[i])
			continue;
		if (p_join)
			add_to_group(_vp_group(prefixes[i]), false);
		else
			remove_from_group(_vp_group(prefixes[i]));
	}
}

void Node::set_process_input(bool p_enable) {
	if (data.input == p_enable)
		return;
	data.input = p_enable;
	// Outside a tree, or without a viewport, only the flag changes; the group is joined on
	// entering if the flag is still set.
	if (!is_inside_tree() || !data.viewport)
		return;
	if (p_enable)
		add_to_group(_vp_group("_vp_input"), false);
	else
		remove_from_group(_vp_group("_vp_input"));
}

void Node::set_process_unhandled_input(bool p_enable) {
	if (data.unhandled_input == p_enable)
		return;
	data.unhandled_input = p_enable;
	if (!is_inside_tree() || !data.viewport)
		return;
	if (p_enable)
		add_to_group(_vp_group("_vp_unhandled_input"), false);
	else
		remove_from_group(_vp_group("_vp_unhandled_input"));
}

void Node::set_process_unhandled_key_input(bool p_enable) {
	if (data.unhandled_key_input == p_enable)
		return;
	data.unhandled_key_input = p_enable;
	if (!is_inside_tree() || !data.viewport)
		return;
	if (p_enable)
		add_to_group(_vp_group("_vp_unhandled_key_input"), false);
	else
		remove_from_group(_vp_group("_vp_unhandled_key_input"));
}

/*************************************************************************/
/*  Pause                                                                */
/*************************************************************************/

void Node::set_pause_mode(PauseMode p_mode) {
	if (data.pause_mode == p_mode)
		return;

	const bool prev_inherits = data.pause_mode == PAUSE_MODE_INHERIT;
	data.pause_mode = p_mode;

	if (!is_inside_tree())
		return; // computed on entering
	if ((data.pause_mode == PAUSE_MODE_INHERIT) == prev_inherits)
		return; // stop <-> process: the same owner for everyone below

	Node *owner = nullptr;
	// Going back to inherit takes the parent's owner, or null at the top; any other mode makes
	// this node the owner for itself and the inheriting nodes below.
	if (data.pause_mode == PAUSE_MODE_INHERIT) {
		if (data.parent)
			owner = data.parent->data.pause_owner;
	} else {
		owner = this;
	}
	_propagate_pause_owner(owner);
}

void Node::_propagate_pause_owner(Node *p_owner) {
	// The walk stops at a descendant with its own mode. If the top switches from inherit to STOP,
	// an inheriting child gets the top as owner, but a PROCESS child and what inherits from it
	// keep theirs.
	if (this != p_owner && data.pause_mode != PAUSE_MODE_INHERIT)
		return; // decides for itself and its inheriting descendants
	data.pause_owner = p_owner;
	for (int i = 0; i < data.children.size(); i++)
		data.children[i]->_propagate_pause_owner(p_owner);
}

bool Node::can_process() const {
	ERR_FAIL_COND_V(!is_inside_tree(), false);

	if (!get_tree()->is_paused())
		return true;

	if (data.pause_mode == PAUSE_MODE_STOP)
		return false;
	if (data.pause_mode == PAUSE_MODE_PROCESS)
		return true;

	// Inheriting all the way up with no node deciding means stopping while the tree is paused.
	if (!data.pause_owner)
		return false;
	if (data.pause_owner->data.pause_mode == PAUSE_MODE_PROCESS)
		return true;
	if (data.pause_owner->data.pause_mode == PAUSE_MODE_STOP)
		return false;
	return true;
}

/*************************************************************************/
/*  Groups                                                               */
/*************************************************************************/

void Node::add_to_group(const StringName &p_identifier, bool p_persistent) {
	ERR_FAIL_COND(!p_identifier.operator String().length());

	// A second call changes nothing, not even persistence: joining with false and then with true
	// leaves the membership non-persistent.
	if (data.grouped.has(p_identifier))
		return;

	// Outside a tree the membership is only recorded; _propagate_enter_tree registers it later.
	if (data.tree)
		data.tree->add_to_group(p_identifier, this);

	GroupData gd;
	gd.persistent = p_persistent;
	data.grouped[p_identifier] = gd;
}

void Node::remove_from_group(const StringName &p_identifier) {
	ERR_FAIL_COND(!data.grouped.has(p_identifier));

	if (data.tree)
		data.tree->remove_from_group(p_identifier, this);

	data.grouped.erase(p_identifier);
}

bool Node::is_in_group(const StringName &p_identifier) const {
	return data.grouped.has(p_identifier);
}

void Node::get_groups(List<GroupInfo> *p_groups) const {
	// Passing null to next() gives the first key, and null comes back after the last. Entries are
	// appended; the caller's list is not cleared first.
	for (const StringName *K = data.grouped.next(nullptr); K; K = data.grouped.next(K)) {
		GroupInfo gi;
		gi.name = *K;
		gi.persistent = data.grouped.getptr(*K)->persistent;
		p_groups->push_back(gi);
	}
}

/*************************************************************************/
/*  Propagated notifications and deletion                                */
/*************************************************************************/

void Node::propagate_notification(int p_notification) {
	data.blocked++;
	notification(p_notification);
	for (int i = 0; i < data.children.size(); i++)
		data.children[i]->propagate_notification(p_notification);
	data.blocked--;
}

void Node::_propagate_reverse_notification(int p_notification) {
	data.blocked++;
	for (int i = data.children.size() - 1; i >= 0; i--)
		data.children[i]->_propagate_reverse_notification(p_notification);
	notification(p_notification, true);
	data.blocked--;
}

// Queues the notifications instead of sending them, so handlers run when the message queue is
// flushed. For A with children B and C the order is A, B, C, or B, C, A in reverse: unlike
// _propagate_reverse_notification, which gives C, B, A, siblings keep their order.
void Node::_propagate_deferred_notification(int p_notification, bool p_reverse) {
	ERR_FAIL_COND(!is_inside_tree());

	data.blocked++;
	if (!p_reverse)
		MessageQueue::get_singleton()->push_notification(this, p_notification);
	for (int i = 0; i < data.children.size(); i++)
		data.children[i]->_propagate_deferred_notification(p_notification, p_reverse);
	if (p_reverse)
		MessageQueue::get_singleton()->push_notification(this, p_notification);
	data.blocked--;
}

void Node::queue_delete() {
	// Read once: another thread may be asking while the main thread moves
	// the node, and the tree read is the one the node is queued in.
	SceneTree *const tree = data.queue_tree.load(std::memory_order_acquire);
	// The lambda hides the member of the same name, so the check below tests the pointer just read
	// instead of reading the node's state a second time.
	auto is_inside_tree = [tree]() { return tree != nullptr; };
	ERR_FAIL_COND(!is_inside_tree());
	tree->queue_delete(this);
}
