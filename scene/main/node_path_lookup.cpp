/*************************************************************************/
/*  node_path_lookup.cpp                                                 */
/*************************************************************************/
// Node paths: resolving them to nodes (and to resources through the path's
// subnames) and building them from nodes.

#include "scene/main/node.h"

#include "core/error_macros.h"
#include "core/print_string.h"
#include "core/set.h"
#include "scene/scene_string_names.h"

// A node freed on another thread stays in the tree until the end of the
// frame, but is found freed at once: no path leads to it or through it.
Node *Node::_get_node(const NodePath &p_path) const {
	ERR_FAIL_COND_V(!data.inside_tree && p_path.is_absolute(), __null);

	// An absolute walk starts above the top node, `current` null and `top`
	// set; the top's own name is the first step down.
	Node *current = nullptr;
	Node *top = nullptr;
	if (p_path.is_absolute()) {
		top = const_cast<Node *>(this);
		while (top->data.parent)
			top = top->data.parent;
	} else {
		current = const_cast<Node *>(this);
	}

	const SceneStringNames *names = SceneStringNames::get_singleton();
	const int count = p_path.get_name_count();
	for (int i = 0; i < count; i++) {
		const StringName name = p_path.get_name(i);

		if (name == names->dot)
			continue;

		if (name == names->doubledot) {
			if (!current || !current->data.parent || current->data.parent->is_deletion_pending())
				return nullptr;
			current = current->data.parent;
			continue;
		}

		// Only the top's own name leads into the tree: a path naming
		// anything else above it addresses no node of this tree.
		if (!current) {
			if (name != top->data.name || top->is_deletion_pending())
				return nullptr;
			current = top;
			continue;
		}

		Node *next = nullptr;
		const int child_count = current->data.children.size();
		const Node *const *children = current->data.children.ptr();
		for (int j = 0; j < child_count; j++) {
			if (children[j]->data.name == name) {
				next = const_cast<Node *>(children[j]);
				break;
			}
		}
		if (!next || next->is_deletion_pending())
			return nullptr;
		current = next;
	}

	return current;
}

bool Node::has_node(const NodePath &p_path) const {
	return _get_node(p_path) != nullptr;
}

Node *Node::get_node(const NodePath &p_path) const {
	Node *node = _get_node(p_path);
	if (!node) {
		// Which path, looked for from where: the report below names neither.
		const String from = is_inside_tree() ? String(get_path()) : "'" + String(get_name()) + "' (in no scene tree)";
		print_report_line("Node not found: \"" + String(p_path) + "\"" + (p_path.is_absolute() ? String() : " from " + from));
	}
	ERR_FAIL_COND_V(!node, __null);
	return node;
}

NodePath Node::get_path() const {
	ERR_FAIL_COND_V(!is_inside_tree(), NodePath());

	Vector<StringName> path;
	for (const Node *n = this; n; n = n->data.parent)
		path.push_back(n->data.name);
	path.invert();

	return NodePath(path, true, String());
}

NodePath Node::get_path_to(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, NodePath());

	if (p_node == this)
		return NodePath(".");

	Set<const Node *> visited;
	for (const Node *n = this; n; n = n->data.parent)
		visited.insert(n);

	Vector<StringName> path;
	const Node *common_parent = p_node;
	while (common_parent && !visited.has(common_parent)) {
		path.push_back(common_parent->data.name);
		common_parent = common_parent->data.parent;
	}
	ERR_FAIL_COND_V(!common_parent, NodePath());

	path.invert();
	const StringName &up = SceneStringNames::get_singleton()->doubledot;
	Vector<StringName> ups;
	for (const Node *n = this; n != common_parent; n = n->data.parent)
		ups.push_back(up);

	for (int i = 0; i < path.size(); i++)
		ups.push_back(path[i]);

	return NodePath(ups, false, String());
}

/*************************************************************************/
/*  Node and resource                                                    */
/*************************************************************************/

Node *Node::get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res) const {
	r_res = Ref<Resource>();
	Node *node = get_node(p_path);
	if (!node)
		return nullptr;

	const int subnames = p_path.get_subname_count();
	for (int i = 0; i < subnames; i++) {
		Variant value = (i == 0) ? node->get(p_path.get_subname(i)) : r_res->get(p_path.get_subname(i));
		r_res = value;
		ERR_FAIL_COND_V(r_res.is_null(), node);
	}
	return node;
}

bool Node::has_node_and_resource(const NodePath &p_path) const {
	if (!has_node(p_path))
		return false;

	Node *node = _get_node(p_path);
	Ref<Resource> res;
	const int subnames = p_path.get_subname_count();
	for (int i = 0; i < subnames; i++) {
		Variant value = (i == 0) ? node->get(p_path.get_subname(i)) : res->get(p_path.get_subname(i));
		res = value;
		if (res.is_null())
			return false;
	}
	return true;
}
