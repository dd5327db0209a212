/*************************************************************************/
/*  scene_tree_test_util.h                                               */
/*************************************************************************/
// Shared by the SceneTree tests: a node that writes what reaches it into one
// log, and a fixture that runs a tree over a FakeVisualServer and a
// MessageQueue of its own.
#ifndef VARLO_TESTS_SCENE_MAIN_SCENE_TREE_TEST_UTIL_H
#define VARLO_TESTS_SCENE_MAIN_SCENE_TREE_TEST_UTIL_H

#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/os/input_event.h"
#include "core/script_language.h"
#include "core/script_test_stubs.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Logs "<tag>:<what>" for the notifications, methods and signals that the
// tree sends; the log is shared so that the order across nodes shows.
class TreeLogNode : public Node {
	OBJ_TYPE(TreeLogNode, Node);

public:
	static inline std::vector<std::string> *log = nullptr;
	std::string tag;
	// Linked into the tree's xform_change_list by mark_xform.
	SelfList<Node> xform_item{ this };
	// Set on "ping": a node to free, a node to add to group "g", or the tree
	// to mark the input as handled.
	Node *free_on_ping = nullptr;
	Node *join_on_ping = nullptr;
	// Freed from this node's process notification or notification 42 (the
	// node itself when it points here).
	Node *free_on_notify = nullptr;
	bool relink_on_xform = false;
	bool xform_on_step = false; // links itself from its process notifications
	bool handle_input = false;
	bool unique_on_ping = false; // asks for a coalesced call from its ping
	bool defer_on_input = false;
	Variant prop;

	void rec(const std::string &p_what) {
		if (log)
			log->push_back(tag + ":" + p_what);
	}

	void mark_xform() { get_tree()->xform_change_list.add(&xform_item); }

	void _notification(int p_what) {
		switch (p_what) {
			case NOTIFICATION_FIXED_PROCESS:
			case NOTIFICATION_PROCESS: {
				rec(p_what == NOTIFICATION_PROCESS ? "process" : "fixed");
				if (xform_on_step)
					mark_xform();
			} break;
			case NOTIFICATION_PAUSED: rec("paused"); break;
			case NOTIFICATION_UNPAUSED: rec("unpaused"); break;
			case SceneTree::NOTIFICATION_TRANSFORM_CHANGED: {
				rec("xform");
				if (relink_on_xform) {
					relink_on_xform = false;
					mark_xform();
				}
			} break;
			case NOTIFICATION_PREDELETE: rec("deleted"); break;
			default:
				if (p_what >= 5 && p_what <= 9)
					rec("wm" + std::to_string(p_what));
				else if (p_what == 42)
					rec("n42");
				break;
		}
		if (free_on_notify && (p_what == NOTIFICATION_PROCESS || p_what == 42)) {
			Node *n = free_on_notify;
			free_on_notify = nullptr;
			memdelete(n);
		}
	}

	void ping(const Variant &p_a, const Variant &p_b) {
		std::string s = "ping";
		if (p_a.get_type() != Variant::NIL)
			s += " " + std::string(String(p_a).utf8().get_data());
		if (p_b.get_type() != Variant::NIL)
			s += " " + std::string(String(p_b).utf8().get_data());
		rec(s);
		if (free_on_ping) {
			Node *n = free_on_ping;
			free_on_ping = nullptr;
			memdelete(n);
			if (n == this)
				return;
		}
		if (unique_on_ping)
			get_tree()->call_group(SceneTree::GROUP_CALL_UNIQUE, "g", "ping", "again");
		if (join_on_ping) {
			join_on_ping->add_to_group("g");
			join_on_ping = nullptr;
		}
	}
	void args5(const Variant &p_a, const Variant &p_b, const Variant &p_c, const Variant &p_d, const Variant &p_e) {
		std::string s = "args";
		const Variant *v[5] = { &p_a, &p_b, &p_c, &p_d, &p_e };
		for (int i = 0; i < 5; i++)
			s += " " + std::string(String(*v[i]).utf8().get_data());
		rec(s);
	}
	void on_signal(const String &p_name) { rec(std::string(p_name.utf8().get_data())); }
	void update_worlds() { rec("update_worlds"); }
	void _vp_input(const InputEvent &p_ev) {
		rec("vp_input " + std::to_string(p_ev.ID));
		if (handle_input)
			get_tree()->set_input_as_handled();
		if (defer_on_input)
			call_deferred("ping", "deferred");
	}
	void _vp_unhandled_input(const InputEvent &p_ev) { rec("vp_unhandled " + std::to_string(p_ev.ID)); }
	void _input(const InputEvent &p_ev) {
		rec("input " + std::to_string(p_ev.ID));
		if (handle_input)
			get_tree()->set_input_as_handled();
	}

	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name != StringName("prop"))
			return false;
		prop = p_value;
		rec("set " + std::string(String(p_value).utf8().get_data()));
		return true;
	}

	static void _bind_methods() {
		ObjectTypeDB::bind_method("ping", &TreeLogNode::ping, Variant(), Variant());
		ObjectTypeDB::bind_method("args5", &TreeLogNode::args5);
		ObjectTypeDB::bind_method("on_signal", &TreeLogNode::on_signal);
		ObjectTypeDB::bind_method("update_worlds", &TreeLogNode::update_worlds);
		ObjectTypeDB::bind_method("_vp_input", &TreeLogNode::_vp_input);
		ObjectTypeDB::bind_method("_vp_unhandled_input", &TreeLogNode::_vp_unhandled_input);
		ObjectTypeDB::bind_method("_input", &TreeLogNode::_input);
	}
};

// Reads the tree's state that has no accessor of its own.
class SceneTreeTestAccess {
public:
	static uint64_t version(const SceneTree *p_tree) { return p_tree->tree_version; }
};

// A main-loop script that logs "script:<method>" and answers true, so that a
// test can see when the tree calls it and that the answer is ignored.
class TreeRecordingInstance : public StubScriptInstance {
public:
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (TreeLogNode::log)
			TreeLogNode::log->push_back(std::string("script:") + String(p_method).utf8().get_data());
		r_error.error = Variant::CallError::CALL_OK;
		return true;
	}
	using StubScriptInstance::call;
};

inline StubScriptInstance *make_tree_recording_instance() {
	return memnew(TreeRecordingInstance);
}

// A tree over a FakeVisualServer; tree->init() has run, so nodes added under
// the root enter at once.
class SceneTreeFixture : public ::testing::Test {
protected:
	FakeVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	Globals *globals = nullptr; // made here when the program has none
	SceneTree *tree = nullptr;
	std::vector<std::string> log;
	bool finished = false;

	static void register_types_once() {
		static bool done = false;
		if (done)
			return;
		done = true;
		scene_test_register_tree_types();
		ObjectTypeDB::register_type<TreeLogNode>();
	}

	void SetUp() override {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		vs = memnew(FakeVisualServer);
		mq = memnew(MessageQueue(64));
		register_types_once();
		TreeLogNode::log = &log;
		tree = memnew(SceneTree);
		tree->init();
	}

	void TearDown() override {
		if (!finished)
			tree->finish();
		memdelete(tree);
		TreeLogNode::log = nullptr;
		memdelete(mq);
		memdelete(vs);
		if (globals)
			memdelete(globals);
	}

	// A logging node named p_tag under p_parent (the root when null).
	TreeLogNode *add(const std::string &p_tag, Node *p_parent = nullptr) {
		TreeLogNode *n = memnew(TreeLogNode);
		n->tag = p_tag;
		n->set_name(p_tag.c_str());
		(p_parent ? p_parent : (Node *)tree->get_root())->add_child(n);
		return n;
	}

	// Gives the tree a main-loop script that logs its calls.
	void attach_script() { tree->set_script(Ref<Script>(memnew(StubScript("SceneTree", make_tree_recording_instance))).get_ref_ptr()); }

	// The log so far as one line, then forget it.
	std::string take() {
		std::string s;
		for (const std::string &e : log)
			s += (s.empty() ? "" : " | ") + e;
		log.clear();
		return s;
	}
};

#endif // VARLO_TESTS_SCENE_MAIN_SCENE_TREE_TEST_UTIL_H
