/*************************************************************************/
/*  scene_tree.h                                                         */
/*************************************************************************/
#ifndef VARLO_SCENE_MAIN_SCENE_TREE_H
#define VARLO_SCENE_MAIN_SCENE_TREE_H

// SceneTree: the main loop of every game. The platform drives it once per
// fixed step (iteration) and once per drawn frame (idle); it owns the root
// viewport under which the running scene lives, keeps the node groups,
// sends the process notifications, flushes the deferred work of each step
// (transform changes, coalesced group calls, queued deletions), passes input
// to the viewports and fits the root viewport to the window.
//
// Where the code lives:
//   scene_tree.cpp .......... construction, init/iteration/idle/finish,
//                             window notifications, pause, quit, the
//                             delete queue, tree-change signals, bindings
//   scene_tree_groups.cpp ... group table, group calls, coalesced calls,
//                             the input walk of the viewports
//   scene_tree_input.cpp .... input dispatch and the root viewport's
//                             screen stretch
//
// One fixed step (iteration):
//   frame counter, transform flush, script "iteration", "fixed_frame",
//   NOTIFICATION_FIXED_PROCESS to "fixed_process", coalesced group calls,
//   transform flush, "update_worlds" on "_viewports", delete queue.
// One frame (idle):
//   script "idle", "idle_frame", transform flush, NOTIFICATION_PROCESS to
//   "idle_process", window size check, coalesced group calls, transform
//   flush, "update_worlds" on "_viewports", delete queue.
//
// Everything runs on the main thread except queue_delete, which any thread
// may call: the delete queue is the only state behind the tree's lock.

#include "core/array.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/os/main_loop.h"
#include "core/os/thread_safe.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "core/vector.h"

class Node;
class Viewport;
struct InputEvent;

class SceneTree : public MainLoop {
	_THREAD_SAFE_CLASS_

	OBJ_TYPE(SceneTree, MainLoop);

public:
	// How a group call reaches the members; a bit set.
	enum CallGroupFlags {
		GROUP_CALL_DEFAULT = 0, // deferred through MessageQueue, in tree order
		GROUP_CALL_REVERSE = 1, // last member in tree order first
		GROUP_CALL_REALTIME = 2, // at once instead of queued
		GROUP_CALL_UNIQUE = 4, // deferred calls coalesce per group and method until the next flush
		// Realtime calls go through call_multilevel (every script and class
		// level that defines the method). The name is the one scripts and
		// saved data already know.
		GROUP_CALL_MULIILEVEL = 8,
	};

	// How the root viewport covers the window.
	enum StretchMode : int {
		STRETCH_MODE_DISABLED, // window resolution, no scaling
		STRETCH_MODE_2D, // window resolution, 2D content scaled from the design size
		STRETCH_MODE_VIEWPORT, // rendered at the design size, drawn scaled onto the window
	};

	// What the stretch keeps of the design size.
	enum StretchAspect : int {
		STRETCH_ASPECT_IGNORE, // nothing: fill the window
		STRETCH_ASPECT_KEEP, // the aspect ratio, with black bars
		STRETCH_ASPECT_KEEP_WIDTH, // the width; taller windows show more height
		STRETCH_ASPECT_KEEP_HEIGHT, // the height; wider windows show more width
	};

	enum {
		// Same number as the notification of that name on Spatial and
		// CanvasItem: the flush sends it to the nodes of xform_change_list.
		NOTIFICATION_TRANSFORM_CHANGED = 29
	};

	// One group: its members, each once.
	struct Group {
		// Insertion order until the next sort, tree order after it.
		Vector<Node *> nodes;
		// tree_version at the last sort; 0 forces a sort before the next use
		// (the tree's version starts at 1).
		uint64_t last_tree_version = 0;
	};

	// Key of a coalesced call: one entry per group and method. Ordered by the
	// identity of the interned names, so the flush order is fixed within a
	// run but unrelated to the names.
	struct UGCall {
		StringName group;
		StringName call;
		bool operator<(const UGCall &p_with) const { return group == p_with.group ? call < p_with.call : group < p_with.group; }
	};

private:
	// Owned: created by the constructor, deleted by finish (with the scene).
	Viewport *root = nullptr; // refuses any deletion but the tree's own

	// Bumped on every structural change; groups sort lazily against it.
	uint64_t tree_version = 1;
	float fixed_process_time = 1.0;
	float idle_process_time = 1.0;
	bool accept_quit = true;
	uint32_t last_id = 1; // ID of the latest dispatched event

	bool editor_hint = false;
	bool pause = false;
	Map<StringName, Group> group_map;
	bool _quit = false;
	bool input_handled = false;
	Size2 last_screen_size; // window size the root viewport was last fitted to
	StringName tree_changed_name; // interned once: tree_changed runs on every change
	StringName node_removed_name;

	int64_t current_frame = 0; // fixed steps run
	int node_count = 0; // kept by the nodes as they enter and leave

	// Group walks running now, and the nodes that left the tree during them;
	// a running walk never touches a node in call_skip again.
	int call_lock = 0;
	Set<Node *> call_skip;

	StretchMode stretch_mode = STRETCH_MODE_DISABLED;
	StretchAspect stretch_aspect = STRETCH_ASPECT_IGNORE;
	Size2i stretch_min;

	// Instance IDs of objects to delete at the end of the step; behind the
	// tree's lock (its place in the lock order is written beside ObjectDB,
	// core/object.h) so that any thread may queue.
	List<ObjectID> delete_queue;

	// Coalesced calls waiting for the next flush, with their arguments.
	Map<UGCall, Vector<Variant>> unique_group_calls;
	bool ugc_locked = false; // a flush of unique_group_calls is running

	// ---- main loop (scene_tree.cpp) ----

	// Sends NOTIFICATION_TRANSFORM_CHANGED to every node waiting in
	// xform_change_list; nodes that link again meanwhile wait for the next flush.
	void _flush_transform_notifications();
	// Deletes every queued object that still exists, including those queued
	// by the deletions themselves.
	void _flush_delete_queue();
	// Sends p_notification at once to the members of p_group that can
	// process (the pause rules), in tree order.
	void _notify_group_pause(const StringName &p_group, int p_notification);
	// Runs "update_worlds" on every viewport of the tree.
	void _update_worlds();
	// Answers the remote debugger's request for the node tree.
	static void _debugger_request_tree(void *p_self);
	// Appends (depth, name, class) for p_node and its subtree in pre-order.
	static void _fill_debugger_tree(Node *p_node, int p_level, Array &r_array);

	// ---- groups (scene_tree_groups.cpp) ----

	// Sorts the group into tree order when the tree changed since its last sort.
	void _update_group_order(Group &g);
	// The group's members in tree order (sorting it first when needed); empty for an unknown group.
	Vector<Node *> _group_nodes_sorted(const StringName &p_group);
	// Hands each of p_nodes to p_visit (backwards when p_reverse), passing over those removed during the walk.
	template <class F>
	void _group_walk(const Vector<Node *> &p_nodes, bool p_reverse, F p_visit);
	// Runs every coalesced call, at once and forward, then forgets them.
	void _flush_ugc();
	// Script form of call_group: flags, group, method, then up to five arguments.
	Variant _call_group(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Script form of get_nodes_in_group.
	Array _get_nodes_in_group(const StringName &p_group);

	// ---- input and stretch (scene_tree_input.cpp) ----

	// Fits the root viewport to the window with the stretch settings.
	void _update_root_rect();

	// Joining for a node whose own group list already rules out a second
	// entry: the membership scan of add_to_group would make a large
	// subtree's entering quadratic.
	void _add_to_group_nocheck(const StringName &p_group, Node *p_node);

	friend class Node;
	friend class Viewport;
	// Lets the tests read the tree's version.
	friend class SceneTreeTestAccess;

protected:
	// The window notifications of MainLoop.
	void _notification(int p_notification);
	static void _bind_methods();

public:
	// ---- main loop ----

	// Passes one event to every viewport: input pass, then unhandled pass
	// unless a node marked it handled.
	virtual void input_event(const InputEvent &p_event) override;
	// Composed text: a realtime multilevel call of the method named by the
	// text on the group "input".
	virtual void input_text(const String &p_text) override;
	// Puts the root viewport (and everything placed under it) into the tree.
	virtual void init() override;
	// One fixed step of p_time seconds; true ends the program.
	virtual bool iteration(float p_time) override;
	// One drawn frame, p_time seconds after the previous one; returns the
	// same quit state as iteration (the platform does not act on it).
	virtual bool idle(float p_time) override;
	// Runs what is still queued, takes the scene out of the tree and deletes it.
	virtual void finish() override;

	// The root viewport (null after finish).
	Viewport *get_root() const;
	// The next (or current) iteration returns true.
	void quit();
	// Whether a window quit request ends the program.
	void set_auto_accept_quit(bool p_enable);
	// Marks a tree run inside an editing tool; nothing in the run-time sets it.
	void set_editor_hint(bool p_enabled);
	bool is_editor_hint() const;
	// Pauses or resumes; every node hears NOTIFICATION_PAUSED or _UNPAUSED.
	void set_pause(bool p_enabled);
	bool is_paused() const;
	// Number of fixed steps run so far.
	int64_t get_frame() const;
	// Number of nodes inside the tree.
	int get_node_count() const;
	// The step of the latest iteration.
	float get_fixed_process_time() const;
	// The time of the latest idle.
	float get_idle_process_time() const;
	// Deletes p_object at the end of the current step or frame; any thread.
	// The flush finds it by ID: freed meanwhile (on any thread), it is
	// deleted once, by whichever deletion comes first.
	void queue_delete(Object *p_object);
	// The tree's structure or a name changed: bumps the version, emits "tree_changed".
	void tree_changed();
	// p_node is leaving the tree: emits "node_removed" and keeps running
	// group walks away from it.
	void node_removed(Node *p_node);

	// Nodes whose global transform changed and that wait for
	// NOTIFICATION_TRANSFORM_CHANGED; the nodes link and unlink their own
	// elements, the tree only empties the list.
	SelfList<Node>::List xform_change_list;

	// ---- groups ----

	// p_node joins p_group; joining twice fails and changes nothing.
	void add_to_group(const StringName &p_group, Node *p_node);
	// p_node leaves p_group; the group goes away with its last member.
	void remove_from_group(const StringName &p_group, Node *p_node);
	// Calls p_function on every member of p_group as p_call_flags say; the
	// leading non-nil arguments are passed. A realtime call passes by a
	// member that is freed (Object::is_deletion_pending), as the deferred
	// delivery does; so do notify_group and set_group.
	void call_group(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// Sends p_notification to every member of p_group.
	void notify_group(uint32_t p_call_flags, const StringName &p_group, int p_notification);
	// Sets the property p_name to p_value on every member of p_group.
	void set_group(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value);
	// Appends the members of p_group in tree order, but for those freed.
	void get_nodes_in_group(const StringName &p_group, List<Node *> *p_list);
	// Used by the viewports: calls p_method with the event on the members that
	// can process, latest in tree order first, until the event is handled.
	void _call_input_pause(const StringName &p_group, const StringName &p_method, const InputEvent &p_input);

	// ---- input and stretch ----

	// Marks the event being dispatched as handled.
	void set_input_as_handled();
	// ID of the latest dispatched event.
	uint32_t get_last_event_id() const;
	// Stores the stretch settings (p_minsize is the design size, truncated to
	// whole pixels) and refits the root viewport.
	void set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize);

	SceneTree();
	virtual ~SceneTree();
};

#endif // VARLO_SCENE_MAIN_SCENE_TREE_H
