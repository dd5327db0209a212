/*************************************************************************/
/*  node_duplicate.cpp                                                   */
/*************************************************************************/
// Operations on whole subtrees: deep copies (plain, and re-owned for a
// scene), replacing a node by another, removing a node while keeping its
// owned children; the instance state an instanced scene root records so the
// packer stores only what changed; debugging printouts and argument
// completion.

#include "scene/main/node.h"

#include "core/error_macros.h"
#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "scene/resources/packed_scene.h"

namespace {

// One stored property carried over by replace_by.
struct _NodeReplaceByPair {
	String name;
	// Read from the old node before anything is moved, and applied to the new one after everything
	// is in place.
	Variant value;
};

// Sets every stored property of p_from on p_to, in property list order.
void node_copy_stored_properties(const Node *p_from, Node *p_to) {
	List<PropertyInfo> plist;
	p_from->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE))
			continue;
		// Values pass through set(), so the setters run on the target. A resource held by a
		// property is shared by both nodes, not copied.
		p_to->set(E->get().name, p_from->get(E->get().name));
	}
}

} // namespace

/*************************************************************************/
/*  Copies                                                               */
/*************************************************************************/

Node *Node::duplicate() const {
	// A new object of the same class, made by name. On top of it go the filename, stored
	// properties, name and children; this method sets no owner and adds no groups.
	Object *obj = ObjectTypeDB::instance(get_type());
	ERR_FAIL_COND_V(!obj, __null);
	Node *node = Object::cast_to<Node>(obj);
	// Freed before the error macro below, which returns at once and would otherwise leak an object
	// that is not a Node.
	if (!node)
		memdelete(obj);
	ERR_FAIL_COND_V(!node, __null);

	if (get_filename() != "")
		node->set_filename(get_filename());

	node_copy_stored_properties(this, node);
	node->set_name(get_name());

	for (int i = 0; i < data.children.size(); i++) {
		const Node *child = data.children[i];
		if (child->data.parent_owned)
			continue; // the copy's constructor made its own
		Node *dup = child->duplicate();
		// One child that cannot be copied fails the whole copy. Deleting the partial root takes
		// the children already attached with it, so the caller gets either a full subtree or null.
		if (!dup) {
			memdelete(node);
			return nullptr;
		}
		node->add_child(dup);
	}

	return node;
}

Node *Node::duplicate_and_reown(const Map<Node *, Node *> &p_reown_map) const {
	// The root of an instanced scene is refused with null; only nodes below the starting one may
	// carry a filename, and those are instanced from their scene.
	ERR_FAIL_COND_V(get_filename()!="", __null);

	Object *obj = ObjectTypeDB::instance(get_type());
	if (!obj)
		print_line("could not duplicate: " + String(get_type()));
	ERR_FAIL_COND_V(!obj, __null);
	Node *node = Object::cast_to<Node>(obj);
	if (!node)
		memdelete(obj);
	ERR_FAIL_COND_V(!node, __null);

	node->set_name(get_name());
	node_copy_stored_properties(this, node);

	for (int i = 0; i < data.children.size(); i++)
		data.children[i]->_duplicate_and_reown(node, p_reown_map);

	return node;
}

// Copies this node under p_new_parent and then recurses with the copy as the new parent. It needs
// a parent, because ownership is compared with the parent's: if A and its child B are both owned
// by S, B is copied, but if B is owned by A, B and all below it are skipped.
void Node::_duplicate_and_reown(Node *p_new_parent, const Map<Node *, Node *> &p_reown_map) const {
	// Another scene's inside (an instanced sub-scene) is recreated by that
	// scene's own instancing, not copied node by node.
	if (get_owner() != get_parent()->get_owner())
		return;

	Node *node = nullptr;
	// The scene file supplies the instance's inner nodes; the stored properties are then laid over
	// its root. Nodes of the outer scene placed under the instance share its owner, so the
	// recursion below still copies them.
	if (get_filename() != "") {
		Ref<PackedScene> res = ResourceLoader::load(get_filename());
		ERR_FAIL_COND(res.is_null());
		node = res->instance();
		ERR_FAIL_COND(!node);
	} else {
		Object *obj = ObjectTypeDB::instance(get_type());
		if (!obj)
			print_line("could not duplicate: " + String(get_type()));
		ERR_FAIL_COND(!obj);
		node = Object::cast_to<Node>(obj);
		if (!node)
			memdelete(obj);
		ERR_FAIL_COND(!node);
	}

	node_copy_stored_properties(this, node);
	node->set_name(get_name());
	// Attached before the owner is looked up, since the relative path used for that only resolves
	// once the copy has its place in the new tree.
	p_new_parent->add_child(node);

	Node *owner = get_owner();
	const Map<Node *, Node *>::Element *mapped = p_reown_map.find(owner);
	if (mapped)
		owner = mapped->get();

	if (owner) {
		NodePath p = get_path_to(owner);
		Node *new_owner = node->get_node(p);
		if (new_owner)
			node->set_owner(new_owner);
	}

	for (int i = 0; i < data.children.size(); i++)
		data.children[i]->_duplicate_and_reown(node, p_reown_map);
}

/*************************************************************************/
/*  Restructuring                                                        */
/*************************************************************************/

void Node::replace_by(Node *p_node, bool p_keep_data) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND(p_node->data.parent);
	// Replacing a node by itself would move its children to itself forever.
	ERR_FAIL_COND(p_node==this);

	// A copy of the list, because detaching the children below changes data.owned while they move.
	List<Node *> owned = data.owned;
	Node *owner = data.owner;

	List<_NodeReplaceByPair> replace_data;
	if (p_keep_data) {
		List<PropertyInfo> plist;
		get_property_list(&plist);
		for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
			if (!(E->get().usage & PROPERTY_USAGE_STORAGE))
				continue;
			_NodeReplaceByPair rd;
			rd.name = E->get().name;
			rd.value = get(rd.name);
			replace_data.push_back(rd);
		}
	}

	// Detaching below clears owners that are no longer ancestors; note who
	// had this node's owner so it can be given back.
	List<Node *> owned_by_owner;
	if (data.owner) {
		for (int i = 0; i < data.children.size(); i++)
			data.children[i]->get_owned_by(data.owner, &owned_by_owner);
	}

	if (data.parent) {
		Node *parent = data.parent;
		// Read before removal. add_child appends, so the move puts the replacement in the old
		// slot: with A, X, C and X replaced by N, the list goes A, C, then A, C, N, then A, N, C.
		const int pos_in_parent = data.pos;
		parent->remove_child(this);
		parent->add_child(p_node);
		parent->move_child(p_node, pos_in_parent);
	}

	// The first child is taken until none is left, since each removal shifts the rest down;
	// appending them one by one keeps their order.
	while (data.children.size()) {
		Node *child = data.children[0];
		remove_child(child);
		p_node->add_child(child);
	}

	// Owners are given back only now, when p_node and the moved children sit under them again,
	// since an owner has to be an ancestor. This node ends up detached and childless but is not
	// freed; that is left to the caller.
	p_node->set_owner(owner);
	for (List<Node *>::Element *E = owned.front(); E; E = E->next())
		E->get()->set_owner(p_node);
	for (List<Node *>::Element *E = owned_by_owner.front(); E; E = E->next())
		E->get()->set_owner(owner);

	p_node->set_filename(get_filename());

	for (List<_NodeReplaceByPair>::Element *E = replace_data.front(); E; E = E->next())
		p_node->set(E->get().name, E->get().value);
}

// Children that have an owner move up to this node's parent, at the end of its list; children
// without one stay here and leave together with this node. The node is detached, not deleted.
void Node::remove_and_skip() {
	ERR_FAIL_COND(!data.parent);

	Node *new_owner = get_owner();

	List<Node *> children;
	// The search restarts at 0 after each removal because the indices have shifted. With a
	// (owned), b (no owner) and c (owned), it takes a, then c, then finds nothing and stops.
	for (;;) {
		Node *taken = nullptr;
		for (int i = 0; i < data.children.size(); i++) {
			if (data.children[i]->get_owner()) {
				taken = data.children[i];
				break;
			}
		}
		if (!taken)
			break;
		remove_child(taken);
		children.push_back(taken);
	}

	for (List<Node *>::Element *E = children.front(); E; E = E->next()) {
		data.parent->add_child(E->get());
		// Detaching has cleared the owner, so it is the null owners in the moved subtree that are
		// replaced by this node's owner.
		E->get()->_propagate_replace_owner(nullptr, new_owner);
	}

	// Comes last because data.parent is needed by the loop above and is gone after this call.
	data.parent->remove_child(this);
}

/*************************************************************************/
/*  Instance state                                                       */
/*************************************************************************/

void Node::generate_instance_state() {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	data.instance_state.clear();
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		// A property must be both stored and shown in the editor to be recorded, and
		// NO_INSTANCE_STATE excludes it even then.
		if (!(pi.usage & PROPERTY_USAGE_EDITOR) || !(pi.usage & PROPERTY_USAGE_STORAGE) || (pi.usage & PROPERTY_USAGE_NO_INSTANCE_STATE))
			continue;
		data.instance_state[pi.name] = get(pi.name);
	}

	for (const StringName *K = data.grouped.next(nullptr); K; K = data.grouped.next(K)) {
		// Groups joined with persistent false, such as "idle_process", are runtime bookkeeping and
		// stay out of the record.
		if (data.grouped.getptr(*K)->persistent)
			data.instance_groups.push_back(*K);
	}

	List<MethodInfo> signal_list;
	get_signal_list(&signal_list);
	for (List<MethodInfo>::Element *E = signal_list.front(); E; E = E->next()) {
		List<Connection> connections;
		get_signal_connection_list(E->get().name, &connections);
		for (List<Connection>::Element *F = connections.front(); F; F = F->next()) {
			if (F->get().flags & CONNECT_PERSIST)
				data.instance_connections.push_back(F->get());
		}
	}
}

Dictionary Node::get_instance_state() const {
	return data.instance_state;
}

Vector<StringName> Node::get_instance_groups() const {
	return data.instance_groups;
}

Vector<Object::Connection> Node::get_instance_connections() const {
	return data.instance_connections;
}

// Stops at the first nil, so (1, nil, 3) gives [1]: a nil can neither be bound itself nor have
// arguments after it.
Vector<Variant> Node::make_binds(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	Vector<Variant> binds;
	const Variant *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (int i = 0; i < 5; i++) {
		if (args[i]->get_type() == Variant::NIL)
			break;
		binds.push_back(*args[i]);
	}
	return binds;
}

/*************************************************************************/
/*  Debugging and completion                                             */
/*************************************************************************/

void Node::print_tree() {
	_print_tree(this);
}

// Runs on the starting node throughout while p_node walks down in pre-order, so each printed path
// is relative to the start, which itself prints as ".".
void Node::_print_tree(const Node *p_node) {
	print_line(String(get_path_to(p_node)));
	for (int i = 0; i < p_node->data.children.size(); i++)
		_print_tree(p_node->data.children[i]);
}

void Node::print_stray_nodes() {
}

void Node::_print_stray_nodes() {
	print_stray_nodes();
}

namespace {

// Quoted relative paths from p_base to p_node and its owned descendants.
void node_add_path_options(const Node *p_base, const Node *p_node, List<String> *r_options) {
	// The base is exempt from the owner test, because a scene's root usually has no owner and
	// would otherwise offer no paths at all.
	if (p_node != p_base && !p_node->get_owner())
		return; // not part of a scene: neither it nor its subtree
	r_options->push_back("\"" + String(p_base->get_path_to(p_node)) + "\"");
	for (int i = 0; i < p_node->get_child_count(); i++)
		node_add_path_options(p_base, p_node->get_child(i), r_options);
}

} // namespace

void Node::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	const String pf = p_function;
	// Only the first argument is a path. The base class is asked in every case, so its options are
	// added after these.
	if ((pf == "get_node" || pf == "has_node") && p_idx == 0)
		node_add_path_options(this, this, r_options);
	Object::get_argument_options(p_function, p_idx, r_options);
}
