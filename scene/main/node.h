/*************************************************************************/
/*  node.h                                                               */
/*************************************************************************/
#ifndef VARLO_SCENE_MAIN_NODE_H
#define VARLO_SCENE_MAIN_NODE_H

// Node: the base class of every scene object.
//
// A node owns its children (deleting a node deletes its subtree) and keeps
// them in a fixed order; sibling names are unique. A subtree attached under a
// node that is inside a SceneTree is inside that tree too: attaching and
// detaching are how subtrees enter and leave a running tree. The "owner" of a
// node is the ancestor whose scene it is saved with.
//
// Lifecycle, in one picture (P with children A and B entering at once):
//   enter:  P (ENTER_TREE, _enter_tree, "enter_tree"), A, B   parent first
//   ready:  A, B, P                                            children first
//   exit:   B, A, P                                            children first,
//           last child first
// While a node walks its own children (entering, ready, leaving, propagating
// a notification, renumbering after a move) its `blocked` count is above
// zero and add_child / remove_child / move_child refuse, and so does
// deleting one of the walked children (memdelete leaves it alive); such
// changes go through the MessageQueue or queue_delete instead.
//
// A node is deleted on the main thread, whichever thread frees it: freed on
// another (or its last running call ending there), it is found freed at
// once and taken out of its tree and deleted at the end of the frame
// (Object::_delete_on_main_thread).
//
// Processing and input are group memberships ("idle_process",
// "fixed_process", "_vp_input<viewport id>"...), so the tree and the
// viewports walk only the nodes that asked.
//
// Index:
//   Node::PauseMode, GroupInfo, Comparator ..... public nested types
//   Node::Data .................................. the whole per-node state
//   hierarchy, names, paths, order, owner ....... node.cpp, node_path_lookup.cpp
//   tree membership, processing, pause, groups .. node_lifecycle.cpp
//   duplicate, replace, instance state .......... node_duplicate.cpp
//   script-facing table ......................... node_bind.cpp

#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/path_db.h"
#include "core/resource.h"
#include "core/safe_refcount.h"
#include "core/string_db.h"
#include "core/vector.h"

#include <atomic>

class Viewport;
class SceneTree;

class Node : public Object {
	OBJ_TYPE(Node, Object);

public:
	// Whether a node runs while its tree is paused. Stored in scenes as an
	// integer: the numbers must not move.
	enum PauseMode : int {
		PAUSE_MODE_INHERIT, // follow the pause owner
		PAUSE_MODE_STOP, // never runs while paused
		PAUSE_MODE_PROCESS // always runs
	};

	// Tree order as a less-than: sorting with it puts nodes in pre-order
	// with siblings by position.
	struct Comparator {
		inline bool operator()(const Node *p_a, const Node *p_b) const { return p_b->is_greater_than(p_a); }
	};

	// One entry of get_groups.
	struct GroupInfo {
		String name;
		bool persistent = false; // stored when the scene is packed
	};

	enum {
		NOTIFICATION_ENTER_TREE = 10, // parent before children
		NOTIFICATION_EXIT_TREE = 11, // children before parent, sent reversed
		NOTIFICATION_MOVED_IN_PARENT = 12, // to every child after a move
		NOTIFICATION_READY = 13, // children before parent
		NOTIFICATION_PAUSED = 14,
		NOTIFICATION_UNPAUSED = 15,
		NOTIFICATION_FIXED_PROCESS = 16, // each fixed step, "fixed_process" members
		NOTIFICATION_PROCESS = 17, // each frame, "idle_process" members
		NOTIFICATION_PARENTED = 18, // to the new child in add_child
		NOTIFICATION_UNPARENTED = 19, // to the removed child in remove_child
		NOTIFICATION_INSTANCED = 20, // to the root of a freshly instanced scene
	};

private:
	struct GroupData {
		bool persistent = false;
	};

	// All per-node state, in one record.
	struct Data {
		String filename; // the scene file this node is the root of, if instanced
		Dictionary instance_state; // stored property values at instancing
		Vector<StringName> instance_groups; // persistent groups at instancing
		Vector<Connection> instance_connections; // persistent connections at instancing

		Node *parent = nullptr;
		Node *owner = nullptr; // an ancestor, or null
		Vector<Node *> children; // in their fixed order
		int pos = -1; // index in parent's children; -1 without parent
		int depth = -1; // 1 at the top of a tree; -1 outside a tree
		int blocked = 0; // child walks running on this node
		StringName name; // unique among siblings
		SceneTree *tree = nullptr;
		// `tree` while inside it, for queue_delete on any thread: read
		// once there, so the node leaving meanwhile cannot be seen half.
		std::atomic<SceneTree *> queue_tree{ nullptr };
		bool inside_tree = false;
		bool ready_sent = false; // READY sent since the last entering
		Viewport *viewport = nullptr; // the node itself or the nearest viewport above

		HashMap<StringName, GroupData, StringNameHasher> grouped;
		List<Node *>::Element *OW = nullptr; // entry in owner's `owned`
		List<Node *> owned; // nodes owned by this one, in the order given

		PauseMode pause_mode = PAUSE_MODE_INHERIT;
		Node *pause_owner = nullptr; // the node whose mode decides for this one

		bool fixed_process = false;
		bool idle_process = false;
		bool input = false;
		bool unhandled_input = false;
		bool unhandled_key_input = false;

		bool parent_owned = false; // internal child: duplicate skips it
		bool tree_root = false; // a SceneTree's root, which only the tree deletes
		bool in_constructor = true; // until NOTIFICATION_POSTINITIALIZE
	} data;

	friend class SceneTree;

	// Human-readable renaming ("Sprite 2") instead of generated names ("@7").
	static bool node_hrcr;
	// The counter behind generated names; init_node_hrcr sets it to 1.
	static SafeRefCount node_hrcr_count;

	// ---- node.cpp ----------------------------------------------------------
	void _validate_child_name(Node *p_child);
	// Clears every owner in this subtree that is no longer an ancestor.
	void _propagate_validate_owner();
	// PREDELETE: drops owner and owned nodes, leaves the parent, deletes
	// the children.
	void _predelete_subtree();

	// ---- node_lifecycle.cpp ------------------------------------------------
	void _propagate_enter_tree();
	void _propagate_ready();
	void _propagate_exit_tree();
	void _propagate_pause_owner(Node *p_owner);
	// The viewport input group of one flag: p_prefix + viewport instance ID.
	StringName _vp_group(const char *p_prefix) const;
	// Joins or leaves the viewport input groups of the set input flags.
	void _update_vp_input_groups(bool p_join);

	// ---- node_duplicate.cpp ------------------------------------------------
	void _duplicate_and_reown(Node *p_new_parent, const Map<Node *, Node *> &p_reown_map) const;
	// Recursive step of print_tree.
	void _print_tree(const Node *p_node);

	// ---- node_bind.cpp -----------------------------------------------------
	Array _get_children() const;
	Array _get_groups() const;
	Array _get_node_and_resource(const NodePath &p_path);

protected:
	// Called after a child was added.
	virtual void add_child_notify(Node *p_child);
	// Called while a child is being removed: it has left the tree already
	// and is still in `children`.
	virtual void remove_child_notify(Node *p_child);
	// Called after a child was moved.
	virtual void move_child_notify(Node *p_child);

	bool _use_builtin_script() const override { return true; }

	void _notification(int p_notification);
	static void _bind_methods();

public:
	// ---- Hierarchy (node.cpp) ----------------------------------------------

	// Adds p_child last, after making its name unique among the siblings.
	void add_child(Node *p_child);
	// Detaches a child; it is not deleted.
	void remove_child(Node *p_child);
	// Moves a child to index p_pos and tells every child.
	void move_child(Node *p_child, int p_pos);
	// Moves this node to the last place among its siblings.
	void raise();

	int get_child_count() const;
	// Null (after a report) for an index outside the children.
	Node *get_child(int p_index) const;
	Node *get_parent() const;
	// Index among the siblings; -1 without parent.
	int get_index() const;
	// The same as get_index.
	int get_position_in_parent() const;

	void set_filename(const String &p_filename);
	String get_filename() const;

	// ---- Names (node.cpp) --------------------------------------------------

	StringName get_name() const;
	// Removes ":", "/" and "@", refuses an empty result, then lets the
	// parent make the name unique.
	void set_name(const String &p_name);

	static void set_human_readable_collision_renaming(bool p_enabled);
	// Must run once before the first generated name (scene registration).
	static void init_node_hrcr();

	// ---- Paths (node_path_lookup.cpp) --------------------------------------

	// Whether a node is at p_path; never reports.
	bool has_node(const NodePath &p_path) const;
	// The node at p_path, from this node (from the root for an absolute
	// path); null when none is there, after a line naming the path and a
	// report. A freed node (is_deletion_pending) is not there, nor is
	// anything reached through it.
	Node *get_node(const NodePath &p_path) const;
	// The absolute path; empty (after a report) outside a tree.
	NodePath get_path() const;
	// The relative path to p_node; empty (after a report) without a common
	// ancestor.
	NodePath get_path_to(const Node *p_node) const;

	// ---- Order (node.cpp) --------------------------------------------------

	// Strict ancestor of p_node.
	bool is_a_parent_of(const Node *p_node) const;
	// Comes after p_node in tree order; both must be inside a tree.
	bool is_greater_than(const Node *p_node) const;

	// ---- Owner (node.cpp) --------------------------------------------------

	// Releases the old owner first; p_owner must be an ancestor (or null).
	void set_owner(Node *p_owner);
	Node *get_owner() const;
	// Appends, in pre-order, every node of this subtree owned by p_by.
	void get_owned_by(Node *p_by, List<Node *> *p_owned);
	// Marks this node as an internal child of its parent (duplicate skips it).
	void force_parent_owned() { data.parent_owned = true; }
	// Whether this node is an internal child of its parent: one the parent
	// added while it was being constructed, or marked by force_parent_owned.
	bool is_parent_owned() const { return data.parent_owned; }

	// ---- Tree membership, processing, pause (node_lifecycle.cpp) ----------

	// Null (after a report) outside a tree.
	SceneTree *get_tree() const;
	bool is_inside_tree() const { return data.inside_tree; }
	// Null outside a tree.
	Viewport *get_viewport() const { return data.viewport; }

	void set_process(bool p_process);
	bool is_processing() const { return data.idle_process; }
	void set_fixed_process(bool p_process);
	bool is_fixed_processing() const { return data.fixed_process; }
	// The tree's latest frame step; 0 outside a tree.
	float get_process_delta_time() const;
	// The tree's fixed step; 0 outside a tree.
	float get_fixed_process_delta_time() const;

	void set_process_input(bool p_enable);
	bool is_processing_input() const { return data.input; }
	void set_process_unhandled_input(bool p_enable);
	bool is_processing_unhandled_input() const { return data.unhandled_input; }
	void set_process_unhandled_key_input(bool p_enable);
	bool is_processing_unhandled_key_input() const { return data.unhandled_key_input; }

	void set_pause_mode(PauseMode p_mode);
	PauseMode get_pause_mode() const { return data.pause_mode; }
	// Whether the node runs now: always when the tree is not paused.
	bool can_process() const;

	// ---- Groups (node_lifecycle.cpp) ---------------------------------------

	// A group the node already has keeps its persistent flag.
	void add_to_group(const StringName &p_identifier, bool p_persistent = false);
	void remove_from_group(const StringName &p_identifier);
	bool is_in_group(const StringName &p_identifier) const;
	// One record per group, in the group map's order.
	void get_groups(List<GroupInfo> *p_groups) const;

	// ---- Notifications and deletion (node_lifecycle.cpp) -------------------

	// Pre-order: this node, then each child's subtree.
	void propagate_notification(int p_notification);
	// Deletion at the tree's next flush; the node must be inside a tree.
	// Any thread, also while the main thread moves the node in or out.
	void queue_delete();

	// ---- Copies and restructuring (node_duplicate.cpp) ---------------------

	// A detached deep copy (internal children skipped); null on failure.
	Node *duplicate() const;
	// A copy of this node's scene-owned subtree with owners remapped through
	// p_reown_map.
	Node *duplicate_and_reown(const Map<Node *, Node *> &p_reown_map) const;
	// Puts p_node where this node is, with this node's children and owned
	// nodes; this node ends detached and empty.
	void replace_by(Node *p_node, bool p_keep_data = false);
	// Leaves the parent, moving the owned children up to it.
	void remove_and_skip();

	// ---- Instance state (node_duplicate.cpp) -------------------------------

	// Records stored properties, persistent groups and persistent
	// connections, for the packer to compare against.
	void generate_instance_state();
	Dictionary get_instance_state() const;
	Vector<StringName> get_instance_groups() const;
	Vector<Connection> get_instance_connections() const;

	// The leading non-NIL arguments, for signal binds.
	static Vector<Variant> make_binds(const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());

	// ---- Node and resource by path (node_path_lookup.cpp) ------------------

	bool has_node_and_resource(const NodePath &p_path) const;
	// The node of p_path; r_res the resource its subnames lead to.
	Node *get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res) const;

	// ---- Debugging (node_duplicate.cpp) ------------------------------------

	// One line per node of the subtree, relative paths from this node.
	void print_tree();
	static void print_stray_nodes();
	void _print_stray_nodes();

	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	// ---- Trusted steps for the scene machinery -----------------------------
	// SceneTree, PackedScene and the viewports use these; they skip the
	// checks of the public operations above.

	// Adds without validation, naming the child p_name.
	void _add_child_nocheck(Node *p_child, const StringName &p_name);
	// Stores the name unchanged.
	void _set_name_nocheck(const StringName &p_name) { data.name = p_name; }
	// Links the owner without checking that it is an ancestor.
	void _set_owner_nocheck(Node *p_owner);
	// Path resolution without a report when nothing is found.
	Node *_get_node(const NodePath &p_path) const;
	// Moves this subtree into p_tree, out of its tree, or between trees.
	void _set_tree(SceneTree *p_tree);
	// Whether p_a comes before p_b in tree order: Comparator's answer, but
	// for nodes near each other without walking up to the top.
	static bool _is_before_in_tree(const Node *p_a, const Node *p_b);
	// Starts fetching what a walk over the tree reads of this node, so that
	// a walk fetches the next sibling while it works on this one's subtree.
	void _prefetch() const {
		__builtin_prefetch(this);
		__builtin_prefetch((const char *)this + 32);
		__builtin_prefetch(&data.parent);
		__builtin_prefetch(&data.grouped);
	}
	// Guards a walk over this node's children.
	void _block() { data.blocked++; }
	void _unblock() { data.blocked--; }
	// Pre-order over the subtree: owner p_owner (null included) becomes
	// p_by_owner.
	void _propagate_replace_owner(Node *p_owner, Node *p_by_owner);
	// Post-order, last sibling first, each node notified reversed.
	void _propagate_reverse_notification(int p_notification);
	// Queues the notification for every node of the subtree.
	void _propagate_deferred_notification(int p_notification, bool p_reverse);

	Node();
	~Node() override;
};

#endif // VARLO_SCENE_MAIN_NODE_H
