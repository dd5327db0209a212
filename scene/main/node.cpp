/*************************************************************************/
/*  node.cpp                                                             */
/*************************************************************************/
// The node as a member of a hierarchy: children, sibling names, tree order
// and owners, plus construction and deletion.

#include "scene/main/node.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "scene/main/scene_tree.h"

#include <alloca.h>

bool Node::node_hrcr = false;
SafeRefCount Node::node_hrcr_count; // zero until init_node_hrcr: ref() refuses to count up from 0

/*************************************************************************/
/*  Hooks for subclasses                                                 */
/*************************************************************************/

void Node::add_child_notify(Node *p_child) {}
void Node::remove_child_notify(Node *p_child) {}
void Node::move_child_notify(Node *p_child) {}

/*************************************************************************/
/*  Names                                                                */
/*************************************************************************/

StringName Node::get_name() const {
	return data.name;
}

void Node::set_name(const String &p_name) {
	String name = p_name.replace(":", "").replace("/", "").replace("@", "");
	ERR_FAIL_COND(name=="");
	data.name = name;

	if (data.parent)
		data.parent->_validate_child_name(this);

	if (data.inside_tree) {
		emit_signal("renamed");
		data.tree->tree_changed();
	}
}

void Node::set_human_readable_collision_renaming(bool p_enabled) {
	node_hrcr = p_enabled;
}

void Node::init_node_hrcr() {
	node_hrcr_count.init(1);
}

void Node::_validate_child_name(Node *p_child) {
	const int count = data.children.size();
	const Node *const *children = data.children.ptr();

	if (node_hrcr) {
		// "Sprite", "Sprite 2", "Sprite 3"...: the first one no sibling has.
		String base = p_child->data.name;
		if (base == "")
			base = p_child->get_type();
		String candidate = base;
		for (int n = 2;; n++) {
			bool taken = false;
			for (int i = 0; i < count; i++) {
				if (children[i] != p_child && String(children[i]->data.name) == candidate) {
					taken = true;
					break;
				}
			}
			if (!taken)
				break;
			candidate = base + " " + itos(n);
		}
		p_child->data.name = candidate;
		return;
	}

	bool unique = true;
	const String text = p_child->data.name;
	if (text.length() == 0 || text[0] == '@') {
		unique = false;
	} else {
		for (int i = 0; i < count; i++) {
			if (children[i] != p_child && children[i]->data.name == p_child->data.name) {
				unique = false;
				break;
			}
		}
	}
	if (unique)
		return;

	// Generated names are not checked against the siblings: users cannot
	// make a name starting with "@", and the counter never repeats.
	node_hrcr_count.ref();
	p_child->data.name = "@" + itos(node_hrcr_count.get());
}

/*************************************************************************/
/*  Hierarchy                                                            */
/*************************************************************************/

void Node::add_child(Node *p_child) {
	ERR_FAIL_NULL(p_child);
	ERR_FAIL_COND(p_child==this);
	ERR_FAIL_COND(p_child->data.parent);
	// A detached node may still be the top of this node's own hierarchy;
	// adding it would close a loop that every walk follows forever.
	ERR_FAIL_COND(p_child->is_a_parent_of(this));
	ERR_FAIL_COND(data.blocked > 0);

	_validate_child_name(p_child);
	_add_child_nocheck(p_child, p_child->data.name);
}

void Node::_add_child_nocheck(Node *p_child, const StringName &p_name) {
	// The child's callbacks (_enter_tree, _ready) may free it, or this node:
	// such a deletion waits until the child is fully added.
	CallLock parent_lock(this);
	CallLock child_lock(p_child);
	p_child->data.name = p_name;
	p_child->data.pos = data.children.size();
	data.children.push_back(p_child);
	p_child->data.parent = this;

	if (data.tree)
		p_child->_set_tree(data.tree);

	// Children added while this node is still being built are part of it.
	p_child->data.parent_owned = data.in_constructor;
	p_child->notification(NOTIFICATION_PARENTED);
	add_child_notify(p_child);
}

void Node::remove_child(Node *p_child) {
	ERR_FAIL_NULL(p_child);
	ERR_FAIL_COND(data.blocked > 0);

	int idx = -1;
	const int count = data.children.size();
	for (int i = 0; i < count; i++) {
		if (data.children[i] == p_child) {
			idx = i;
			break;
		}
	}
	ERR_FAIL_COND(idx==-1);

	// _exit_tree may free the child, or this node: such a deletion waits
	// until the child is fully removed (the deletion rule, core/object.h).
	CallLock parent_lock(this);
	CallLock child_lock(p_child);
	p_child->_set_tree(nullptr);

	remove_child_notify(p_child);
	p_child->notification(NOTIFICATION_UNPARENTED);

	data.children.remove(idx);
	const int new_count = data.children.size();
	Node **children = data.children.ptr();
	for (int i = idx; i < new_count; i++)
		children[i]->data.pos = i;

	p_child->data.parent = nullptr;
	p_child->data.pos = -1;

	p_child->_propagate_validate_owner();
}

void Node::move_child(Node *p_child, int p_pos) {
	ERR_FAIL_NULL(p_child);
	// A position equal to the count would index past the list once the
	// child is taken out; it is refused like any other out-of-range index.
	ERR_FAIL_INDEX(p_pos, data.children.size());
	ERR_FAIL_COND(p_child->data.parent!=this);
	ERR_FAIL_COND(data.blocked>0);

	data.children.remove(p_child->data.pos);
	data.children.insert(p_pos, p_child);

	if (data.tree)
		data.tree->tree_changed();

	data.blocked++;
	const int count = data.children.size();
	for (int i = 0; i < count; i++)
		data.children[i]->data.pos = i;
	move_child_notify(p_child);
	for (int i = 0; i < count; i++)
		data.children[i]->notification(NOTIFICATION_MOVED_IN_PARENT);
	data.blocked--;
}

void Node::raise() {
	if (!data.parent)
		return;
	data.parent->move_child(this, data.parent->data.children.size() - 1);
}

int Node::get_child_count() const {
	return data.children.size();
}

Node *Node::get_child(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, data.children.size(), __null);
	return data.children[p_index];
}

Node *Node::get_parent() const {
	return data.parent;
}

int Node::get_index() const {
	return data.pos;
}

int Node::get_position_in_parent() const {
	return data.pos;
}

void Node::set_filename(const String &p_filename) {
	data.filename = p_filename;
}

String Node::get_filename() const {
	return data.filename;
}

/*************************************************************************/
/*  Tree order                                                           */
/*************************************************************************/

bool Node::is_a_parent_of(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, false);
	for (const Node *p = p_node->data.parent; p; p = p->data.parent) {
		if (p == this)
			return true;
	}
	return false;
}

bool Node::_is_before_in_tree(const Node *p_a, const Node *p_b) {
	if (!p_a->data.inside_tree || !p_b->data.inside_tree || p_a == p_b)
		return Comparator()(p_a, p_b);
	// Both climb to the depth of the shallower, then together to the
	// children of their common ancestor, whose positions decide; a node
	// met on the other's way up is its ancestor, and comes first. Nodes
	// near each other in tree order meet after a step or two.
	const Node *a = p_a;
	const Node *b = p_b;
	while (a->data.depth > b->data.depth)
		a = a->data.parent;
	if (a == b)
		return false; // p_b is an ancestor of p_a
	while (b->data.depth > a->data.depth)
		b = b->data.parent;
	if (a == b)
		return true; // p_a is an ancestor of p_b
	while (a->data.parent != b->data.parent) {
		a = a->data.parent;
		b = b->data.parent;
	}
	if (!a->data.parent)
		return Comparator()(p_a, p_b); // no common ancestor: not one tree
	return a->data.pos < b->data.pos;
}

bool Node::is_greater_than(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, false);
	ERR_FAIL_COND_V(!data.inside_tree, false);
	ERR_FAIL_COND_V(!p_node->data.inside_tree, false);
	ERR_FAIL_COND_V(data.depth<0, false);
	ERR_FAIL_COND_V(p_node->data.depth<0, false);

	// Each node's path from the top as a list of positions, on the stack:
	// this runs inside sorts of whole groups.
	int *this_stack = (int *)alloca(sizeof(int) * data.depth);
	int *that_stack = (int *)alloca(sizeof(int) * p_node->data.depth);

	const Node *n = this;
	int idx = data.depth - 1;
	while (n) {
		ERR_FAIL_INDEX_V(idx, data.depth, false);
		this_stack[idx--] = n->data.pos;
		n = n->data.parent;
	}
	ERR_FAIL_COND_V(idx!=-1, false);

	n = p_node;
	idx = p_node->data.depth - 1;
	while (n) {
		ERR_FAIL_INDEX_V(idx, p_node->data.depth, false);
		that_stack[idx--] = n->data.pos;
		n = n->data.parent;
	}
	ERR_FAIL_COND_V(idx!=-1, false);

	for (idx = 0;; idx++) {
		int this_idx = (idx >= data.depth) ? -2 : this_stack[idx];
		int that_idx = (idx >= p_node->data.depth) ? -2 : that_stack[idx];
		if (this_idx > that_idx)
			return true;
		if (this_idx < that_idx)
			return false;
		if (this_idx == -2)
			return false; // the same node
	}
}

/*************************************************************************/
/*  Owner                                                                */
/*************************************************************************/

void Node::set_owner(Node *p_owner) {
	// The old owner goes first, so a refused owner leaves none.
	if (data.owner) {
		data.owner->data.owned.erase(data.OW);
		data.OW = nullptr;
		data.owner = nullptr;
	}

	ERR_FAIL_COND(p_owner==this);

	if (!p_owner)
		return;

	bool owner_valid = false;
	for (Node *check = data.parent; check; check = check->data.parent) {
		if (check == p_owner) {
			owner_valid = true;
			break;
		}
	}
	ERR_FAIL_COND(!owner_valid);

	_set_owner_nocheck(p_owner);
}

void Node::_set_owner_nocheck(Node *p_owner) {
	data.owner = p_owner;
	data.owner->data.owned.push_back(this);
	data.OW = data.owner->data.owned.back();
}

Node *Node::get_owner() const {
	return data.owner;
}

void Node::get_owned_by(Node *p_by, List<Node *> *p_owned) {
	if (data.owner == p_by)
		p_owned->push_back(this);
	for (int i = 0; i < data.children.size(); i++)
		data.children[i]->get_owned_by(p_by, p_owned);
}

void Node::_propagate_replace_owner(Node *p_owner, Node *p_by_owner) {
	if (data.owner == p_owner)
		set_owner(p_by_owner);

	data.blocked++;
	for (int i = 0; i < data.children.size(); i++)
		data.children[i]->_propagate_replace_owner(p_owner, p_by_owner);
	data.blocked--;
}

void Node::_propagate_validate_owner() {
	if (data.owner) {
		bool found = false;
		for (Node *p = data.parent; p; p = p->data.parent) {
			if (p == data.owner) {
				found = true;
				break;
			}
		}
		if (!found) {
			data.owner->data.owned.erase(data.OW);
			data.OW = nullptr;
			data.owner = nullptr;
		}
	}

	for (int i = 0; i < data.children.size(); i++)
		data.children[i]->_propagate_validate_owner();
}

/*************************************************************************/
/*  Construction and deletion                                            */
/*************************************************************************/

// NOTIFICATION_PREDELETE, most derived class first: release owner and owned
// nodes, leave the parent, then delete the children one by one.
void Node::_predelete_subtree() {
	// Deleting a node whose parent, or which itself, is walking its children
	// would leave that walk (and the parent's list) holding a freed pointer,
	// or loop forever on children that cannot be removed. The node stays
	// alive instead; queue_delete is the way to delete from inside a walk.
	const bool walked = (data.parent && data.parent->data.blocked > 0) || data.blocked > 0;
	if (walked)
		cancel_delete();
	ERR_FAIL_COND(walked);
	// Nor does a tree's root go under its tree (a script's
	// get_root().free()): the tree deletes it itself.
	if (data.tree_root)
		cancel_delete();
	ERR_FAIL_COND(data.tree_root);

	set_owner(nullptr);

	while (data.owned.size())
		data.owned.front()->get()->set_owner(nullptr);

	if (data.parent)
		data.parent->remove_child(this);

	while (data.children.size()) {
		Node *child = data.children[0];
		// Held from before it leaves until this deletion is asked for: a
		// deletion of the child claimed meanwhile (a thread's free(), a
		// handler's) cannot run as remove_child's own count ends, under
		// this pointer, and is the one that goes on (the deletion rule,
		// core/object.h).
		child->_lock_call();
		remove_child(child);
		child->_unlock_call_deleting();
	}
}

Node::Node() {
	// Its deletion takes it out of its tree, with its children.
	_delete_on_main_thread();
}

Node::~Node() {
	data.grouped.clear();
	data.owned.clear();
	data.children.clear();
	ERR_FAIL_COND(data.parent);
}
