/*************************************************************************/
/*  node_test_support.h                                                  */
/*************************************************************************/
// Shared set-up of the Node tests: the scene name table, the generated-name
// counter, class registration, a recording node class and a running
// SceneTree over a FakeVisualServer.
#ifndef VARLO_TESTS_SCENE_MAIN_NODE_TEST_SUPPORT_H
#define VARLO_TESTS_SCENE_MAIN_NODE_TEST_SUPPORT_H

#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"
#include "servers/fake_visual_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace node_test {

// Everything a LogNode sees, in order, as "name:event".
inline std::vector<std::string> &event_log() {
	static std::vector<std::string> log;
	return log;
}

// A node that logs its lifecycle notifications and its two tree signals.
class LogNode : public Node {
	OBJ_TYPE(LogNode, Node);

	void _log(const char *p_event) {
		event_log().push_back(std::string(String(get_name()).utf8().get_data()) + ":" + p_event);
	}
	void _on_enter_tree() { _log("enter_tree"); }
	void _on_exit_tree() { _log("exit_tree"); }

protected:
	void _notification(int p_what) {
		switch (p_what) {
			case NOTIFICATION_ENTER_TREE: _log("ENTER"); break;
			case NOTIFICATION_EXIT_TREE: _log("EXIT"); break;
			case NOTIFICATION_READY: _log("READY"); break;
			case NOTIFICATION_PARENTED: _log("PARENTED"); break;
			case NOTIFICATION_UNPARENTED: _log("UNPARENTED"); break;
			case NOTIFICATION_MOVED_IN_PARENT: _log("MOVED"); break;
			case NOTIFICATION_PROCESS: _log("PROCESS"); break;
			case NOTIFICATION_FIXED_PROCESS: _log("FIXED"); break;
			default: break;
		}
	}
	static void _bind_methods() {
		ObjectTypeDB::bind_method("_on_enter_tree", &LogNode::_on_enter_tree);
		ObjectTypeDB::bind_method("_on_exit_tree", &LogNode::_on_exit_tree);
		ObjectTypeDB::bind_method("set_value", &LogNode::set_value);
		ObjectTypeDB::bind_method("get_value", &LogNode::get_value);
		ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}

public:
	// A stored property, so copies and replacements have something to carry.
	int value = 0;
	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }

	LogNode() {
		connect("enter_tree", this, "_on_enter_tree");
		connect("exit_tree", this, "_on_exit_tree");
	}
};

// What the scene classes need once per program: the generated-name counter
// and the classes.
inline void ensure_scene_env() {
	static bool done = false;
	if (done)
		return;
	done = true;
	Node::init_node_hrcr();
	ObjectTypeDB::register_type<Node>();
	ObjectTypeDB::register_type<SceneTree>();
	ObjectTypeDB::register_type<Viewport>();
	ObjectTypeDB::register_type<LogNode>();
}

// Base of the Node test fixtures: per suite, the scene name table, the
// message queue and the settings a tree reads (made only when missing, and freed after the suite
// so no object outlives the tests).
class SceneTestBase : public ::testing::Test {
	static MessageQueue *queue;
	static Globals *globals;

public:
	static void SetUpTestSuite() {
		if (!MessageQueue::get_singleton())
			queue = memnew(MessageQueue);
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		// Other suites of the program may have freed the name table.
		SceneStringNames::create();
		ensure_scene_env();
	}
	static void TearDownTestSuite() {
		if (globals)
			memdelete(globals);
		globals = nullptr;
		if (queue)
			memdelete(queue);
		queue = nullptr;
	}
};
inline MessageQueue *SceneTestBase::queue = nullptr;
inline Globals *SceneTestBase::globals = nullptr;

// A node's name as std::string, for readable comparisons.
inline std::string name_of(const Node *p_node) {
	return String(p_node->get_name()).utf8().get_data();
}

// A named node of class T, not yet attached.
template <class T = Node>
T *make_node(const char *p_name) {
	T *n = memnew(T);
	n->set_name(p_name);
	return n;
}

// A running SceneTree whose root viewport is "root". The fake server must
// outlive the tree, so it is the first member.
struct RunningTree {
	FakeVisualServer server;
	SceneTree *tree = nullptr;

	RunningTree() {
		server.log_calls = false;
		tree = memnew(SceneTree);
		tree->init();
	}
	~RunningTree() {
		tree->finish();
		memdelete(tree);
	}
	Viewport *root() const { return tree->get_root(); }
};

} // namespace node_test

#endif // VARLO_TESTS_SCENE_MAIN_NODE_TEST_SUPPORT_H
