/*************************************************************************/
/*  packed_scene.h                                                       */
/*************************************************************************/
#ifndef VARLO_SCENE_RESOURCES_PACKED_SCENE_H
#define VARLO_SCENE_RESOURCES_PACKED_SCENE_H

// A tree of nodes in resource form.
//
// A PackedScene holds four tables: names (node, class, property, group,
// signal and method names, each once), values (property values, the packed
// scenes of instanced sub-scenes and bound arguments, each once), node
// records in depth-first pre-order (record 0 is the root, a parent always
// comes before its children) and connection records. `pack` fills them from
// a live tree, `instance` builds a new tree from them as often as needed.
//
// Resource files hold a scene through one dictionary property, "_bundled",
// whose layout is fixed here: the binary and XML formats store it like any
// other dictionary, so this class has no file handling of its own.
//
// Everything that arrives through "_bundled" comes from outside: reading it
// checks that the flattened records fit their arrays, and instancing checks
// every index against its table before it uses it.
//
// Index (files):
//   packed_scene.cpp ........... tables, "_bundled" dictionary, bindings
//   packed_scene_pack.cpp ...... pack: live tree -> tables
//   packed_scene_instance.cpp .. instance: tables -> live tree

#include "core/dictionary.h"
#include "core/resource.h"
#include "core/string_db.h"
#include "core/vector.h"

class Node;

class PackedScene : public Resource {
	OBJ_TYPE(PackedScene, Resource);

public:
	// One node of the tree.
	struct NodeData {
		// One stored property: both fields index into the tables.
		struct Property {
			int name = 0; // into names
			int value = 0; // into variants
		};

		int parent = -1; // record index of the parent; -1 for the root
		int owner = -1; // record index of the owner; -1 when none in the scene
		int type = 0; // into names: the class name
		int name = 0; // into names: the node's name
		int instance = -1; // into variants: the sub-scene this node roots; -1 when built from its class
		Vector<Property> properties; // in the order packing collected them
		Vector<int> groups; // into names
	};

	// One signal connection between two records.
	struct ConnectionData {
		int from = 0; // record index of the emitter
		int to = 0; // record index of the receiver
		int signal = 0; // into names
		int method = 0; // into names
		int flags = 0; // Object::ConnectFlags as they were on the live connection
		Vector<int> binds; // into variants, in argument order
	};

private:
	Vector<StringName> names;
	Vector<Variant> variants;
	Vector<NodeData> nodes;
	Vector<ConnectionData> connections;

	PackedScene(const PackedScene &) = delete;
	PackedScene &operator=(const PackedScene &) = delete;

	// Packing (packed_scene_pack.cpp): the working maps of one pack call.
	struct PackState;
	Error _parse_node(PackState &p_state, Node *p_owner, Node *p_node, int p_parent_idx);
	Error _parse_connections(PackState &p_state, Node *p_owner, Node *p_node);

protected:
	static void _bind_methods();

public:
	// Scenes save as ".scn".
	virtual String get_base_extension() const override { return "scn"; }
	// Claims "scn" for PackedScene in the type registry.
	static void register_custom_data_to_otdb();

	// The "_bundled" form of the four tables; shares no storage with them.
	Dictionary _get_bundled_scene() const;
	// Replaces the tables from a "_bundled" dictionary. A missing key, a
	// negative count or records that run past their array are reported and
	// leave every table as it was.
	void _set_bundled_scene(const Dictionary &p_dictionary);

	// Empties the four tables.
	void clear();
	// Replaces the tables with the packed form of the tree rooted at p_scene:
	// the nodes it owns, their storage properties, persistent groups and
	// persistent connections among them. On failure the tables are left empty
	// (a null p_scene leaves them untouched).
	Error pack(Node *p_scene);
	// True when there is at least one node record.
	bool can_instance() const;
	// A new tree built from the tables, outside any scene tree; null after a
	// failure (nothing built is leaked). With p_gen_edit_state, every
	// sub-scene root records its instance state right after it is built.
	Node *instance(bool p_gen_edit_state = false) const;

	PackedScene() {}
};

#endif // VARLO_SCENE_RESOURCES_PACKED_SCENE_H
