/*************************************************************************/
/*  scene_tree.cpp                                                       */
/*************************************************************************/
// SceneTree's life: construction, the fixed step and the frame, window
// notifications, pause, quit, the delete queue, the tree-change signals,
// the debugger's tree request and the script bindings. Groups are in
// scene_tree_groups.cpp, input and stretch in scene_tree_input.cpp.

#include "scene/main/scene_tree.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "core/script_language.h"
#include "scene/main/node.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"

// ---- construction ---------------------------------------------------------

SceneTree::SceneTree() {
	tree_changed_name = "tree_changed";
	node_removed_name = "node_removed";

	root = memnew(Viewport);
	root->data.tree_root = true;
	root->set_name("root");
	root->set_world(Ref<World>(memnew(World)));
	root->set_as_audio_listener(true);
	root->set_as_audio_listener_2d(true);

	stretch_mode = STRETCH_MODE_DISABLED;
	stretch_aspect = STRETCH_ASPECT_IGNORE;

	OS::VideoMode vm = OS::get_singleton()->get_video_mode(0);
	last_screen_size = Size2(vm.width, vm.height);
	root->set_rect(Rect2(Point2(), last_screen_size));

	if (ScriptDebugger::get_singleton())
		ScriptDebugger::get_singleton()->set_request_scene_tree_message_func(_debugger_request_tree, this);

	root->set_physics_object_picking(_GLOBAL_DEF("physics/enable_object_picking", true));

	// Registered here rather than in _bind_methods: they belong to a running
	// tree, and a second tree only replaces the same entries.
	ObjectTypeDB::add_signal("SceneTree", MethodInfo("idle_frame"));
	ObjectTypeDB::add_signal("SceneTree", MethodInfo("fixed_frame"));
}

SceneTree::~SceneTree() {
	// The root went with finish(); a tree deleted without it still owns its
	// scene, which would otherwise be lost.
	if (root) {
		if (root->is_inside_tree())
			root->_set_tree(nullptr);
		root->data.tree_root = false;
		memdelete(root);
		root = nullptr;
	}
}

// ---- main loop ------------------------------------------------------------

void SceneTree::init() {
	input_handled = false;
	editor_hint = false;
	pause = false;

	root->_set_tree(this);
	MainLoop::init();
}

bool SceneTree::iteration(float p_time) {
	current_frame++;
	_flush_transform_notifications();

	MainLoop::iteration(p_time);
	fixed_process_time = p_time;
	emit_signal("fixed_frame");
	_notify_group_pause("fixed_process", Node::NOTIFICATION_FIXED_PROCESS);

	_flush_ugc();
	_flush_transform_notifications();
	_update_worlds();
	_flush_delete_queue();
	return _quit;
}

bool SceneTree::idle(float p_time) {
	MainLoop::idle(p_time);
	idle_process_time = p_time;
	emit_signal("idle_frame");

	_flush_transform_notifications();
	_notify_group_pause("idle_process", Node::NOTIFICATION_PROCESS);

	OS::VideoMode vm = OS::get_singleton()->get_video_mode(0);
	Size2 win_size(vm.width, vm.height);
	if (win_size != last_screen_size) {
		last_screen_size = win_size;
		_update_root_rect();
		emit_signal("screen_resized");
	}

	_flush_ugc();
	_flush_transform_notifications();
	_update_worlds();
	_flush_delete_queue();
	return _quit;
}

void SceneTree::finish() {
	_flush_delete_queue();
	_flush_ugc();
	MainLoop::finish();

	if (root) {
		root->_set_tree(nullptr);
		root->data.tree_root = false;
		memdelete(root);
		root = nullptr;
	}
	// Nodes of the scene that other threads had freed were kept for this
	// thread; the scene's deletion took them out of it.
	ObjectDB::flush_handed_deletions();
}

void SceneTree::_update_worlds() {
	call_group(GROUP_CALL_REALTIME, "_viewports", "update_worlds");
}

void SceneTree::_flush_transform_notifications() {
	SelfList<Node> *n = xform_change_list.first();
	while (n) {
		// The node may link itself again from its handler: that puts it at
		// the front, behind the walk, so it waits for the next flush.
		SelfList<Node> *nx = n->next();
		xform_change_list.remove(n);
		// Freed on another thread: it leaves the tree at the frame's end.
		if (likely(!n->self()->is_deletion_pending()))
			n->self()->notification(NOTIFICATION_TRANSFORM_CHANGED);
		n = nx;
	}
}

void SceneTree::_notify_group_pause(const StringName &p_group, int p_notification) {
	const Vector<Node *> nodes_copy = _group_nodes_sorted(p_group);
	if (nodes_copy.empty())
		return;
	int node_count_copy = nodes_copy.size();
	Node *const *nodes = nodes_copy.ptr();

	// In a large tree the members lie all over memory, and each visit would
	// wait for its node: the node some places ahead is fetched meanwhile.
	// What a notification reads of it lies in its first 32 bytes, which may
	// span two cache lines.
	const int PREFETCH_AHEAD = 16;
	call_lock++;
	for (int i = 0; i < node_count_copy; i++) {
		if (i + PREFETCH_AHEAD < node_count_copy) {
			const char *ahead = (const char *)nodes[i + PREFETCH_AHEAD];
			__builtin_prefetch(ahead);
			__builtin_prefetch(ahead + 31);
		}
		Node *n = nodes[i];
		if (call_lock && call_skip.has(n))
			continue;
		// Freed already, by another thread or while another thread still
		// ran one of its methods: it leaves the tree at the frame's end.
		if (unlikely(n->is_deletion_pending()))
			continue;
		// Every member is inside the tree (one that leaves is skipped), so
		// it can process whenever the tree is not paused; a handler may
		// pause the tree, hence the check per member.
		if (pause && !n->can_process())
			continue;
		n->notification(p_notification);
	}
	call_lock--;
	if (call_lock == 0)
		call_skip.clear();
}

// ---- window notifications, pause, quit ------------------------------------

void SceneTree::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_WM_QUIT_REQUEST: {
			if (root)
				root->propagate_notification(p_notification);
			if (accept_quit)
				_quit = true;
		} break;
		case NOTIFICATION_WM_FOCUS_IN:
		case NOTIFICATION_WM_FOCUS_OUT:
		case NOTIFICATION_OS_MEMORY_WARNING: {
			if (root)
				root->propagate_notification(p_notification);
		} break;
		case NOTIFICATION_WM_UNFOCUS_REQUEST: {
			notify_group(GROUP_CALL_REALTIME | GROUP_CALL_MULIILEVEL, "input", NOTIFICATION_WM_UNFOCUS_REQUEST);
		} break;
		default:
			break;
	}
}

void SceneTree::set_pause(bool p_enabled) {
	if (p_enabled == pause)
		return;
	pause = p_enabled;
	// The physics servers stop stepping while paused.
	if (PhysicsServer::get_singleton())
		PhysicsServer::get_singleton()->set_active(!p_enabled);
	if (Physics2DServer::get_singleton())
		Physics2DServer::get_singleton()->set_active(!p_enabled);
	if (get_root())
		get_root()->propagate_notification(p_enabled ? Node::NOTIFICATION_PAUSED : Node::NOTIFICATION_UNPAUSED);
}

bool SceneTree::is_paused() const {
	return pause;
}

void SceneTree::quit() {
	_quit = true;
}

void SceneTree::set_auto_accept_quit(bool p_enable) {
	accept_quit = p_enable;
}

void SceneTree::set_editor_hint(bool p_enabled) {
	editor_hint = p_enabled;
}

bool SceneTree::is_editor_hint() const {
	return editor_hint;
}

Viewport *SceneTree::get_root() const {
	return root;
}

int64_t SceneTree::get_frame() const {
	return current_frame;
}

int SceneTree::get_node_count() const {
	return node_count;
}

float SceneTree::get_fixed_process_time() const {
	return fixed_process_time;
}

float SceneTree::get_idle_process_time() const {
	return idle_process_time;
}

// ---- delete queue ---------------------------------------------------------

void SceneTree::queue_delete(Object *p_object) {
	// Checked before the lock: a report takes the global lock, which is
	// outside this one in the lock order.
	ERR_FAIL_NULL(p_object);
	_THREAD_SAFE_METHOD_
	p_object->_is_queued_for_deletion.store(true, std::memory_order_relaxed);
	delete_queue.push_back(p_object->get_instance_ID());
}

void SceneTree::_flush_delete_queue() {
	// Each entry is taken off under the lock and deleted outside it: a
	// destructor must not run while other threads wait to queue (it may wait
	// for one of them). Entries queued by the deletions themselves are still
	// taken by this loop.
	while (true) {
		ObjectID id;
		{
			_THREAD_SAFE_METHOD_
			if (delete_queue.empty())
				break;
			id = delete_queue.front()->get();
			delete_queue.pop_front();
		}
		// Found with a call counted, which ends as the deletion is asked
		// for: another thread may free the object meanwhile, and whichever
		// request comes second finds the deletion claimed (the deletion
		// rule, core/object.h).
		Object *obj = ObjectDB::lock_instance(id);
		if (!obj)
			continue;
		obj->_unlock_call_deleting();
	}
	// And what other threads freed that only this thread may delete: the
	// nodes among them leave the tree here.
	ObjectDB::flush_handed_deletions();
}

// ---- tree-change signals --------------------------------------------------

void SceneTree::tree_changed() {
	tree_version++;
	emit_signal(tree_changed_name);
}

void SceneTree::node_removed(Node *p_node) {
	emit_signal(node_removed_name, p_node);
	if (call_lock > 0)
		call_skip.insert(p_node);
}

// ---- debugger -------------------------------------------------------------

void SceneTree::_fill_debugger_tree(Node *p_node, int p_level, Array &r_array) {
	r_array.push_back(p_level);
	r_array.push_back(String(p_node->get_name()));
	r_array.push_back(p_node->get_type());
	for (int i = 0; i < p_node->get_child_count(); i++)
		_fill_debugger_tree(p_node->get_child(i), p_level + 1, r_array);
}

void SceneTree::_debugger_request_tree(void *p_self) {
	SceneTree *self = static_cast<SceneTree *>(p_self);
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || !self->root)
		return;
	Array arr;
	_fill_debugger_tree(self->root, 0, arr);
	debugger->send_message("scene_tree", arr);
}

// ---- bindings -------------------------------------------------------------

void SceneTree::_bind_methods() {
	ObjectTypeDB::bind_method("notify_group", &SceneTree::notify_group);
	ObjectTypeDB::bind_method("set_group", &SceneTree::set_group);
	ObjectTypeDB::bind_method("get_nodes_in_group", &SceneTree::_get_nodes_in_group);
	ObjectTypeDB::bind_method("get_root:Viewport", &SceneTree::get_root);
	ObjectTypeDB::bind_method("set_auto_accept_quit", &SceneTree::set_auto_accept_quit);
	ObjectTypeDB::bind_method("set_editor_hint", &SceneTree::set_editor_hint);
	ObjectTypeDB::bind_method("is_editor_hint", &SceneTree::is_editor_hint);
	ObjectTypeDB::bind_method("set_pause", &SceneTree::set_pause);
	ObjectTypeDB::bind_method("is_paused", &SceneTree::is_paused);
	ObjectTypeDB::bind_method("set_input_as_handled", &SceneTree::set_input_as_handled);
	ObjectTypeDB::bind_method("get_node_count", &SceneTree::get_node_count);
	ObjectTypeDB::bind_method("get_frame", &SceneTree::get_frame);
	ObjectTypeDB::bind_method("quit", &SceneTree::quit);
	ObjectTypeDB::bind_method("set_screen_stretch", &SceneTree::set_screen_stretch);
	ObjectTypeDB::bind_method("queue_delete", &SceneTree::queue_delete);

	MethodInfo mi;
	mi.name = "call_group";
	mi.arguments.push_back(PropertyInfo(Variant::INT, "flags"));
	mi.arguments.push_back(PropertyInfo(Variant::STRING, "group"));
	mi.arguments.push_back(PropertyInfo(Variant::STRING, "method"));
	Vector<Variant> defargs;
	for (int i = 0; i < 5; i++) {
		mi.arguments.push_back(PropertyInfo(Variant::NIL, "arg" + itos(i)));
		defargs.push_back(Variant());
	}
	ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "call_group", &SceneTree::_call_group, mi, defargs);

	ObjectTypeDB::add_signal(get_type_static(), MethodInfo("tree_changed"));
	ObjectTypeDB::add_signal(get_type_static(), MethodInfo("node_removed", PropertyInfo(Variant::OBJECT, "node")));
	ObjectTypeDB::add_signal(get_type_static(), MethodInfo("screen_resized"));

	ObjectTypeDB::bind_integer_constant(get_type_static(), "GROUP_CALL_DEFAULT", GROUP_CALL_DEFAULT);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "GROUP_CALL_REVERSE", GROUP_CALL_REVERSE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "GROUP_CALL_REALTIME", GROUP_CALL_REALTIME);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "GROUP_CALL_UNIQUE", GROUP_CALL_UNIQUE);

	ObjectTypeDB::bind_integer_constant(get_type_static(), "STRETCH_MODE_DISABLED", STRETCH_MODE_DISABLED);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STRETCH_MODE_2D", STRETCH_MODE_2D);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STRETCH_MODE_VIEWPORT", STRETCH_MODE_VIEWPORT);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STRETCH_ASPECT_IGNORE", STRETCH_ASPECT_IGNORE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STRETCH_ASPECT_KEEP", STRETCH_ASPECT_KEEP);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STRETCH_ASPECT_KEEP_WIDTH", STRETCH_ASPECT_KEEP_WIDTH);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STRETCH_ASPECT_KEEP_HEIGHT", STRETCH_ASPECT_KEEP_HEIGHT);
}
