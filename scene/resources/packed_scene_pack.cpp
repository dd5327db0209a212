/*************************************************************************/
/*  packed_scene_pack.cpp                                                */
/*************************************************************************/
// Packing a live tree into the tables.
//
// Which nodes belong to the scene is decided by ownership: the packing root
// and every node it owns, walked in pre-order; a node owned by anyone else is
// left out together with its whole subtree (it belongs to an instanced
// sub-scene, which stores itself). A node owned by nobody is left out the
// same way, with a warning that names it, unless it is an internal child,
// a part its parent makes for itself. A node that roots an instanced
// scene file is stored as a reference to that scene plus what differs from
// its recorded instance state.
//
// Names and values get their indices in order of first use, so packing the
// same tree twice gives equal tables.
//
// Call tree:
//   pack
//     _parse_node          (records, properties, groups; recursive)
//     _parse_connections   (connection records; recursive, same order)
#include "scene/resources/packed_scene.h"

#include "core/hash_map.h"
#include "core/io/resource_loader.h"
#include "core/map.h"
#include "scene/main/node.h"

struct PackedScene::PackState {
	Map<StringName, int> name_map;
	// Two values are one entry when they have the same type and compare
	// equal: the integer 1 and the real 1.0 stay two entries.
	HashMap<Variant, int, VariantHasher> variant_map;
	Map<Node *, int> node_map;
	Vector<NodeData> nodes;
	Vector<ConnectionData> connections;

	int name_index(const StringName &p_name) {
		Map<StringName, int>::Element *e = name_map.find(p_name);
		if (e)
			return e->get();
		int idx = name_map.size();
		name_map[p_name] = idx;
		return idx;
	}

	int variant_index(const Variant &p_value) {
		const int *found = variant_map.getptr(p_value);
		if (found)
			return *found;
		int idx = variant_map.size();
		variant_map[p_value] = idx;
		return idx;
	}
};

namespace {

// A node belongs to the packed scene when it is the packing root or the
// root owns it.
bool packed_scene_node_belongs(Node *p_owner, Node *p_node) {
	return p_node == p_owner || p_node->get_owner() == p_owner;
}

// Instance connections match on their ends and names only: bound arguments
// and flags may differ.
bool packed_scene_is_instance_connection(const Vector<Object::Connection> &p_list, const Object::Connection &p_conn) {
	for (int i = 0; i < p_list.size(); i++) {
		const Object::Connection &c = p_list[i];
		if (c.source == p_conn.source && c.signal == p_conn.signal && c.target == p_conn.target && c.method == p_conn.method)
			return true;
	}
	return false;
}

} // namespace

Error PackedScene::_parse_node(PackState &p_state, Node *p_owner, Node *p_node, int p_parent_idx) {
	if (!packed_scene_node_belongs(p_owner, p_node)) {
		// A node owned by another belongs to an instanced sub-scene; one owned
		// by nobody was most likely added by a script that forgot set_owner,
		// and would vanish from the saved scene without a word. An internal
		// child (a dialog's label and button row, a control's tooltip) is a
		// part its parent makes for itself, again in every copy: it needs no
		// owner, and naming it would ask the game to act on a node it never
		// made.
		if (!p_node->get_owner() && !p_node->is_parent_owned())
			WARN_PRINT(("Node '" + String(p_owner->get_path_to(p_node)) + "' has no owner: it is left out of the packed scene with its children (set_owner to the scene's root keeps it).").utf8().get_data());
		return OK;
	}

	NodeData nd;
	nd.name = p_state.name_index(p_node->get_name());
	nd.type = p_state.name_index(p_node->get_type());
	nd.parent = p_parent_idx;

	// The packing root is stored whole even when it came from a file itself.
	bool sub_scene = p_node != p_owner && p_node->get_filename() != "";
	Dictionary instance_state;
	Vector<StringName> instance_groups;
	if (sub_scene) {
		Ref<PackedScene> scene = ResourceLoader::load(p_node->get_filename(), "");
		if (scene.is_null())
			return ERR_CANT_OPEN;
		nd.instance = p_state.variant_index(scene);
		instance_state = p_node->get_instance_state();
		instance_groups = p_node->get_instance_groups();
	}

	List<PropertyInfo> plist;
	p_node->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE))
			continue;
		Variant value = p_node->get(pi.name);
		if ((pi.usage & PROPERTY_USAGE_STORE_IF_NONZERO) && value.is_zero())
			continue;
		if (sub_scene) {
			if (pi.usage & PROPERTY_USAGE_NO_INSTANCE_STATE)
				continue;
			// A name missing from the state compares as nil.
			Variant recorded = instance_state.has(pi.name) ? instance_state[pi.name] : Variant();
			if (value == recorded)
				continue;
		}
		NodeData::Property prop;
		prop.name = p_state.name_index(pi.name);
		prop.value = p_state.variant_index(value);
		nd.properties.push_back(prop);
	}

	List<Node::GroupInfo> groups;
	p_node->get_groups(&groups);
	for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		const Node::GroupInfo &gi = E->get();
		if (!gi.persistent)
			continue;
		if (sub_scene && instance_groups.find(StringName(gi.name)) != -1)
			continue;
		nd.groups.push_back(p_state.name_index(gi.name));
	}

	Map<Node *, int>::Element *owner_e = p_node->get_owner() ? p_state.node_map.find(p_node->get_owner()) : nullptr;
	nd.owner = owner_e ? owner_e->get() : -1;

	int idx = p_state.nodes.size();
	p_state.node_map[p_node] = idx;
	p_state.nodes.push_back(nd);

	for (int i = 0; i < p_node->get_child_count(); i++) {
		Error err = _parse_node(p_state, p_owner, p_node->get_child(i), idx);
		if (err != OK)
			return err;
	}
	return OK;
}

Error PackedScene::_parse_connections(PackState &p_state, Node *p_owner, Node *p_node) {
	if (!packed_scene_node_belongs(p_owner, p_node))
		return OK;

	const Map<Node *, int> &node_map = p_state.node_map;
	ERR_FAIL_COND_V(!node_map.has(p_node), ERR_BUG);
	int from = node_map[p_node];

	Vector<Object::Connection> instance_connections;
	if (p_state.nodes[from].instance >= 0)
		instance_connections = p_node->get_instance_connections();

	List<MethodInfo> signals;
	p_node->get_signal_list(&signals);
	for (List<MethodInfo>::Element *S = signals.front(); S; S = S->next()) {
		List<Object::Connection> conns;
		p_node->get_signal_connection_list(S->get().name, &conns);
		for (List<Object::Connection>::Element *E = conns.front(); E; E = E->next()) {
			const Object::Connection &c = E->get();
			if (!(c.flags & CONNECT_PERSIST))
				continue;
			if (!instance_connections.empty() && packed_scene_is_instance_connection(instance_connections, c))
				continue;
			Node *target = Object::cast_to<Node>(c.target);
			if (!target)
				continue;
			const Map<Node *, int>::Element *to = node_map.find(target);
			if (!to) {
				WARN_PRINT("Connection to node outside scene??");
				continue;
			}
			ConnectionData cd;
			cd.from = from;
			cd.to = to->get();
			cd.method = p_state.name_index(c.method);
			cd.signal = p_state.name_index(c.signal);
			cd.flags = c.flags;
			for (int i = 0; i < c.binds.size(); i++)
				cd.binds.push_back(p_state.variant_index(c.binds[i]));
			p_state.connections.push_back(cd);
		}
	}

	for (int i = 0; i < p_node->get_child_count(); i++) {
		Error err = _parse_connections(p_state, p_owner, p_node->get_child(i));
		if (err != OK)
			return err;
	}
	return OK;
}

Error PackedScene::pack(Node *p_scene) {
	ERR_FAIL_NULL_V(p_scene, ERR_INVALID_PARAMETER);

	clear();
	PackState state;

	Error err = _parse_node(state, p_scene, p_scene, -1);
	if (err == OK)
		err = _parse_connections(state, p_scene, p_scene);
	if (err != OK) {
		clear();
		ERR_FAIL_V(err);
	}

	names.resize(state.name_map.size());
	for (Map<StringName, int>::Element *E = state.name_map.front(); E; E = E->next())
		names[E->get()] = E->key();

	variants.resize(state.variant_map.size());
	const Variant *key = nullptr;
	while ((key = state.variant_map.next(key)))
		variants[state.variant_map[*key]] = *key;

	nodes = state.nodes;
	connections = state.connections;
	return OK;
}
