/*************************************************************************/
/*  packed_scene_instance.cpp                                            */
/*************************************************************************/
// Building a live tree from the tables.
//
// Records are handled in index order; the parent and owner of a record have
// lower indices, so their slots are settled when the record comes. A slot
// stays empty when its record names a disabled class. Every index is checked
// against its table before use: the tables may come from any file.
//
// A failure frees what was built so far (the nodes not yet attached to a
// parent; attached ones go with them) and answers null.
#include "scene/resources/packed_scene.h"

#include "core/object_type_db.h"
#include "scene/main/node.h"

namespace {

// The scenes being instanced on this thread, innermost last: a scene that
// (through its sub-scenes) contains itself would otherwise recurse until the
// stack runs out.
thread_local Vector<const PackedScene *> packed_scene_instancing;

// Pops the scene off the chain however the call ends.
struct PackedSceneInstancingGuard {
	PackedSceneInstancingGuard(const PackedScene *p_scene) { packed_scene_instancing.push_back(p_scene); }
	~PackedSceneInstancingGuard() { packed_scene_instancing.remove(packed_scene_instancing.size() - 1); }
};

// The nodes of one call; frees the detached ones unless released.
class PackedSceneSlots {
	Vector<Node *> slots;
	Node *pending = nullptr; // built, not yet in a slot

public:
	explicit PackedSceneSlots(int p_count) { slots.resize(p_count); }
	~PackedSceneSlots() {
		if (pending && !pending->get_parent())
			memdelete(pending);
		// Children first, so no node is freed twice: a node goes with its
		// parent, and only the parentless ones are freed here.
		for (int i = slots.size() - 1; i >= 0; i--) {
			if (slots[i] && !slots[i]->get_parent())
				memdelete(slots[i]);
		}
	}
	Node *operator[](int p_idx) const { return slots[p_idx]; }
	void set_pending(Node *p_node) { pending = p_node; }
	void settle(int p_idx) {
		slots[p_idx] = pending;
		pending = nullptr;
	}
	// Hands the tree to the caller.
	Node *release() {
		Node *root = slots[0];
		slots.clear();
		return root;
	}
};

// The node that stands in for a record whose class could not be made.
// 3D, GUI and 2D parents get a plain node of their own kind here once those
// classes exist, so that a missing class keeps its subtree working.
Node *packed_scene_fallback_node(Node *p_parent) {
	(void)p_parent;
	return memnew(Node);
}

} // namespace

Node *PackedScene::instance(bool p_gen_edit_state) const {
	int nc = nodes.size();
	ERR_FAIL_COND_V(nc==0, __null);
	ERR_FAIL_COND_V(packed_scene_instancing.find(this) != -1, __null);
	PackedSceneInstancingGuard guard(this);

	const int sname_count = names.size();
	const int prop_count = variants.size();
	PackedSceneSlots ret_nodes(nc);

	for (int i = 0; i < nc; i++) {
		const NodeData &n = nodes[i];
		ERR_FAIL_INDEX_V(n.type, sname_count, __null);
		const StringName &type = names[n.type];

		if (ObjectTypeDB::type_exists(type) && !ObjectTypeDB::is_type_enabled(type))
			continue;

		ERR_FAIL_INDEX_V(n.name, sname_count, __null);
		Node *node = nullptr;
		if (n.instance == -1) {
			Object *obj = ObjectTypeDB::instance(type);
			node = Object::cast_to<Node>(obj);
			if (!node) {
				if (obj)
					memdelete(obj);
				WARN_PRINT(String("Warning node of type " + String(type) + " does not exist.").utf8().get_data());
				Node *parent = (n.parent >= 0 && n.parent < nc) ? ret_nodes[n.parent] : nullptr;
				node = packed_scene_fallback_node(parent);
			}
		} else {
			ERR_FAIL_INDEX_V(n.instance, prop_count, __null);
			Ref<PackedScene> sdata = variants[n.instance];
			ERR_FAIL_COND_V(!sdata.is_valid(), __null);
			node = sdata->instance(false);
			ERR_FAIL_COND_V(!node, __null);
			if (p_gen_edit_state)
				node->generate_instance_state();
		}
		ret_nodes.set_pending(node);

		for (int j = 0; j < n.properties.size(); j++) {
			const NodeData::Property *nprops = n.properties.ptr();
			ERR_FAIL_INDEX_V(nprops[j].name, sname_count, __null);
			ERR_FAIL_INDEX_V(nprops[j].value, prop_count, __null);
			node->set(names[nprops[j].name], variants[nprops[j].value]);
		}

		for (int j = 0; j < n.groups.size(); j++) {
			ERR_FAIL_INDEX_V(n.groups[j], sname_count, __null);
			node->add_to_group(names[n.groups[j]], true);
		}

		if (i == 0) {
			node->_set_name_nocheck(names[n.name]);
		} else {
			ERR_FAIL_INDEX_V(n.parent, i, __null);
			ERR_FAIL_COND_V(!ret_nodes[n.parent], __null);
			ret_nodes[n.parent]->_add_child_nocheck(node, names[n.name]);
		}
		ret_nodes.settle(i);

		if (n.owner >= 0) {
			ERR_FAIL_INDEX_V(n.owner, i, __null);
			ERR_FAIL_COND_V(!ret_nodes[n.owner], __null);
			node->_set_owner_nocheck(ret_nodes[n.owner]);
		}
	}

	for (int i = 0; i < connections.size(); i++) {
		const ConnectionData &c = connections[i];
		ERR_FAIL_INDEX_V(c.from, nc, __null);
		ERR_FAIL_INDEX_V(c.to, nc, __null);
		ERR_FAIL_INDEX_V(c.signal, sname_count, __null);
		ERR_FAIL_INDEX_V(c.method, sname_count, __null);

		Vector<Variant> binds;
		for (int j = 0; j < c.binds.size(); j++) {
			ERR_FAIL_INDEX_V(c.binds[j], prop_count, __null);
			binds.push_back(variants[c.binds[j]]);
		}

		Node *cfrom = ret_nodes[c.from];
		Node *cto = ret_nodes[c.to];
		if (!cfrom || !cto)
			continue;
		cfrom->connect(names[c.signal], cto, names[c.method], binds, CONNECT_PERSIST | c.flags);
	}

	// A root record of a disabled class leaves no tree to return.
	ERR_FAIL_COND_V(!ret_nodes[0], __null);
	Node *s = ret_nodes.release();

	// A scene stored inside another file has no file of its own to name.
	String path = get_path();
	if (path != "" && path.find("::") == -1)
		s->set_filename(path);

	s->notification(Node::NOTIFICATION_INSTANCED);
	return s;
}
