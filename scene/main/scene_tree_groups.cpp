/*************************************************************************/
/*  scene_tree_groups.cpp                                                */
/*************************************************************************/
// The tree's side of groups: the table, the lazy sort into tree order, the
// group calls with their flags, the coalesced calls and the input walk.
//
// Every walk runs over a copy of the member vector, so members may join,
// leave, free each other or start nested walks from their calls. The copy
// shares the group's block (Vector is copy-on-write) and is only read, so a
// walk allocates nothing unless the group itself changes meanwhile. While a walk
// runs (call_lock > 0), node_removed puts every node that leaves the tree
// into call_skip, and no running walk touches it again.
//
// A member freed on another thread stays in the tree until the end of the
// frame (Object::_delete_on_main_thread), but is found freed at once: the
// realtime walks pass it by, and the queries leave it out.

#include "scene/main/scene_tree.h"

#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/schedule_perturb.h"
#include "core/sort.h"
#include "scene/main/node.h"

// Argument slots of a group call.
#define SCENE_TREE_GROUP_ARG_MAX 5

// ---- membership -----------------------------------------------------------

void SceneTree::add_to_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E)
		E = group_map.insert(p_group, Group());

	if (E->get().nodes.find(p_node) != -1) {
		ERR_FAIL();
	}
	E->get().nodes.push_back(p_node);
	E->get().last_tree_version = 0;
}

void SceneTree::_add_to_group_nocheck(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E)
		E = group_map.insert(p_group, Group());
	E->get().nodes.push_back(p_node);
	E->get().last_tree_version = 0;
}

void SceneTree::remove_from_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	ERR_FAIL_COND(!E);

	// Removing keeps the order of the rest, so a sorted group stays sorted.
	// The search runs from the end: a subtree leaves last node first, which
	// in a sorted group is the last member, so leaving stays cheap.
	Vector<Node *> &nodes = E->get().nodes;
	int idx = nodes.size() - 1;
	while (idx >= 0 && nodes[idx] != p_node)
		idx--;
	if (idx != -1)
		nodes.remove(idx);
	if (E->get().nodes.empty())
		group_map.erase(E);
}

void SceneTree::_update_group_order(Group &g) {
	if (g.last_tree_version == tree_version)
		return;
	if (g.nodes.empty())
		return;

	// Members join as they enter, which is tree order, so a group is
	// usually in order already: one pass tells, where a sort would cost
	// n log n comparisons, each a walk up the tree.
	const Vector<Node *> &members = g.nodes;
	Node *const *ordered = members.ptr();
	const int count = members.size();
	int i = 1;
	while (i < count && Node::_is_before_in_tree(ordered[i - 1], ordered[i]))
		i++;
	if (i < count) {
		Node **nodes = &g.nodes[0];
		SortArray<Node *, Node::Comparator> sorter;
		sorter.sort(nodes, count);
	}
	g.last_tree_version = tree_version;
}

// A copy, so that nodes joining or leaving from their handlers do not
// disturb the walk over it.
Vector<Node *> SceneTree::_group_nodes_sorted(const StringName &p_group) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E)
		return Vector<Node *>();
	Group &g = E->get();
	if (g.nodes.empty())
		return Vector<Node *>();

	_update_group_order(g);
	return g.nodes;
}

// Handlers may remove later members (they land in call_skip) or start
// walks of their own: the skip list lives until the outermost walk ends.
template <class F>
void SceneTree::_group_walk(const Vector<Node *> &p_nodes, bool p_reverse, F p_visit) {
	Node *const *nodes = p_nodes.ptr();
	int count = p_nodes.size();
	call_lock++;
	for (int k = 0; k < count; k++) {
		Node *n = nodes[p_reverse ? count - 1 - k : k];
		if (call_lock && call_skip.has(n))
			continue;
		p_visit(n);
	}
	call_lock--;
	if (call_lock == 0)
		call_skip.clear();
}

// ---- group calls ----------------------------------------------------------

// A realtime visit of p_node, held for the visit (a setter or handler that
// frees it leaves it whole until the visit ends), and passed by once it is
// freed: a node freed on another thread is deleted only on this thread, at
// the end of the frame, and found freed until then (the deletion rule,
// core/object.h).
template <class F>
static inline void scene_tree_visit_live(Node *p_node, F p_visit) {
	Object::CallLock lock(p_node);
	if (p_node->is_deletion_pending())
		return;
	SCHEDULE_PERTURB("group walk: a member found live");
	p_visit();
}

void SceneTree::call_group(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E)
		return;
	Group &g = E->get();
	if (g.nodes.empty())
		return;

	_update_group_order(g);

	if ((p_call_flags & GROUP_CALL_UNIQUE) && !(p_call_flags & GROUP_CALL_REALTIME)) {
		ERR_FAIL_COND(ugc_locked);

		UGCall ug;
		ug.call = p_function;
		ug.group = p_group;
		// The first request's arguments win until the flush.
		if (unique_group_calls.has(ug))
			return;

		const Variant *argptr[SCENE_TREE_GROUP_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
		Vector<Variant> args;
		for (int i = 0; i < SCENE_TREE_GROUP_ARG_MAX; i++) {
			if (argptr[i]->get_type() == Variant::NIL)
				break;
			args.push_back(*argptr[i]);
		}
		unique_group_calls[ug] = args;
		return;
	}

	const Vector<Node *> nodes_copy = g.nodes;
	_group_walk(nodes_copy, p_call_flags & GROUP_CALL_REVERSE, [&](Node *n) {
		if (p_call_flags & GROUP_CALL_REALTIME) {
			scene_tree_visit_live(n, [&]() {
				if (p_call_flags & GROUP_CALL_MULIILEVEL)
					n->call_multilevel(p_function, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
				else
					n->call(p_function, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
			});
		} else {
			MessageQueue::get_singleton()->push_call(n, p_function, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
		}
	});
}

void SceneTree::notify_group(uint32_t p_call_flags, const StringName &p_group, int p_notification) {
	const Vector<Node *> nodes_copy = _group_nodes_sorted(p_group);
	if (nodes_copy.empty())
		return;
	_group_walk(nodes_copy, p_call_flags & GROUP_CALL_REVERSE, [&](Node *n) {
		if (p_call_flags & GROUP_CALL_REALTIME)
			scene_tree_visit_live(n, [&]() { n->notification(p_notification); });
		else
			MessageQueue::get_singleton()->push_notification(n, p_notification);
	});
}

void SceneTree::set_group(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value) {
	const Vector<Node *> nodes_copy = _group_nodes_sorted(p_group);
	if (nodes_copy.empty())
		return;
	StringName name = p_name;
	_group_walk(nodes_copy, p_call_flags & GROUP_CALL_REVERSE, [&](Node *n) {
		if (p_call_flags & GROUP_CALL_REALTIME)
			scene_tree_visit_live(n, [&]() { n->set(name, p_value); });
		else
			MessageQueue::get_singleton()->push_set(n, name, p_value);
	});
}

void SceneTree::_flush_ugc() {
	ugc_locked = true;
	while (unique_group_calls.size()) {
		Map<UGCall, Vector<Variant>>::Element *E = unique_group_calls.front();

		Variant v[SCENE_TREE_GROUP_ARG_MAX];
		for (int i = 0; i < E->get().size(); i++)
			v[i] = E->get()[i];

		call_group(GROUP_CALL_REALTIME, E->key().group, E->key().call, v[0], v[1], v[2], v[3], v[4]);
		unique_group_calls.erase(E);
	}
	ugc_locked = false;
}

Variant SceneTree::_call_group(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;

	// Each check is worded as scripts have always seen it.
	if (p_argcount < 3) {
		ERR_PRINT("Condition ' p_argcount<3 ' is true. returned: Variant()");
		return Variant();
	}
	Variant::Type flags_type = p_args[0]->get_type();
	if (flags_type != Variant::INT && flags_type != Variant::REAL) {
		ERR_PRINT("Condition ' !p_args[0]->is_num() ' is true. returned: Variant()");
		return Variant();
	}
	if (p_args[1]->get_type() != Variant::STRING) {
		ERR_PRINT("Condition ' p_args[1]->get_type()!=Variant::STRING ' is true. returned: Variant()");
		return Variant();
	}
	if (p_args[2]->get_type() != Variant::STRING) {
		ERR_PRINT("Condition ' p_args[2]->get_type()!=Variant::STRING ' is true. returned: Variant()");
		return Variant();
	}

	int flags = *p_args[0];
	StringName group = *p_args[1];
	StringName method = *p_args[2];
	Variant v[SCENE_TREE_GROUP_ARG_MAX];
	for (int i = 0; i < MIN(p_argcount - 3, SCENE_TREE_GROUP_ARG_MAX); i++)
		v[i] = *p_args[i + 3];

	call_group(flags, group, method, v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}

// ---- queries --------------------------------------------------------------

void SceneTree::get_nodes_in_group(const StringName &p_group, List<Node *> *p_list) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E)
		return;
	_update_group_order(E->get());
	int nc = E->get().nodes.size();
	if (nc == 0)
		return;
	Node *const *ptr = static_cast<const Vector<Node *> &>(E->get().nodes).ptr();
	for (int i = 0; i < nc; i++) {
		if (!ptr[i]->is_deletion_pending())
			p_list->push_back(ptr[i]);
	}
}

Array SceneTree::_get_nodes_in_group(const StringName &p_group) {
	Array ret;
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E)
		return ret;
	_update_group_order(E->get());
	int nc = E->get().nodes.size();
	if (nc == 0)
		return ret;
	ret.resize(nc);
	Node *const *ptr = static_cast<const Vector<Node *> &>(E->get().nodes).ptr();
	// One question per member: another thread may free one meanwhile.
	int live = 0;
	for (int i = 0; i < nc; i++) {
		if (!ptr[i]->is_deletion_pending())
			ret[live++] = ptr[i];
	}
	if (live < nc)
		ret.resize(live);
	return ret;
}

// ---- input walk -----------------------------------------------------------

void SceneTree::_call_input_pause(const StringName &p_group, const StringName &p_method, const InputEvent &p_input) {
	const Vector<Node *> nodes_copy = _group_nodes_sorted(p_group);
	if (nodes_copy.empty())
		return;
	int node_count_copy = nodes_copy.size();
	Node *const *nodes = nodes_copy.ptr();

	Variant arg = p_input;
	const Variant *v[1] = { &arg };

	call_lock++;
	// The latest and deepest nodes get the event first.
	for (int i = node_count_copy - 1; i >= 0; i--) {
		if (input_handled)
			break;
		Node *n = nodes[i];
		if (call_lock && call_skip.has(n))
			continue;
		if (!n->can_process())
			continue;
		scene_tree_visit_live(n, [&]() { n->call_multilevel(p_method, v, 1); });
	}
	call_lock--;
	if (call_lock == 0)
		call_skip.clear();
}

#undef SCENE_TREE_GROUP_ARG_MAX
