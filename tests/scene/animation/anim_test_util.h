/*************************************************************************/
/*  anim_test_util.h                                                     */
/*************************************************************************/
// Shared by the animation tests: a running scene tree stepped frame by
// frame, and a target node that records what is done to it (property sets,
// method calls and signals, in order).
#ifndef VARLO_TESTS_SCENE_ANIMATION_ANIM_TEST_UTIL_H
#define VARLO_TESTS_SCENE_ANIMATION_ANIM_TEST_UTIL_H

#include "core/globals.h"
#include "core/math/transform.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A node with the properties "value" and "other" (any Variant), a method
// "rec" taking any arguments, "get_value" returning "value", and a handler
// "on_signal" that records the signal arguments it is bound with.
class AnimTestTarget : public Node {
	OBJ_TYPE(AnimTestTarget, Node);

	Variant value;
	Variant other;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("value")) {
			value = p_value;
			sets.push_back(p_value);
			return true;
		}
		if (p_name == StringName("other")) {
			other = p_value;
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == StringName("value")) {
			r_ret = value;
			return true;
		}
		if (p_name == StringName("other")) {
			r_ret = other;
			return true;
		}
		return false;
	}
	static void _bind_methods() {
		ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "rec", &AnimTestTarget::_rec);
		ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "on_signal", &AnimTestTarget::_on_signal);
		ObjectTypeDB::bind_method("get_value", &AnimTestTarget::get_value);
	}

public:
	std::vector<Variant> sets; // every value given to "value"
	std::vector<std::vector<Variant> > calls; // the arguments of each "rec"
	std::vector<std::string> signals; // "name:arg,arg" per signal heard

	Variant get_value() const { return value; }

	Variant _rec(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		std::vector<Variant> args;
		for (int i = 0; i < p_argcount; i++)
			args.push_back(*p_args[i]);
		calls.push_back(args);
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}

	// Bound with the signal's name as its last argument.
	Variant _on_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		if (p_argcount < 1)
			return Variant();
		std::string s = varlo_test::str(*p_args[p_argcount - 1]) + ":";
		for (int i = 0; i < p_argcount - 1; i++) {
			if (i)
				s += ",";
			s += p_args[i]->get_type() == Variant::OBJECT ? std::string("obj") : varlo_test::str(*p_args[i]);
		}
		signals.push_back(s);
		return Variant();
	}

	// Records p_signal of p_source, with its arguments.
	void listen(Object *p_source, const char *p_signal) {
		Vector<Variant> binds;
		binds.push_back(p_signal);
		p_source->connect(p_signal, this, "on_signal", binds);
	}
};

#if __has_include("scene/3d/spatial.h")
#include "scene/3d/spatial.h"
#else
// Until the 3D nodes are built: a node of the class name the players look
// for, with the one method they call.
class Spatial : public Node {
	OBJ_TYPE(Spatial, Node);

	Transform xform;

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("set_transform", &Spatial::set_transform);
		ObjectTypeDB::bind_method("get_transform", &Spatial::get_transform);
	}

public:
	void set_transform(const Transform &p_transform) { xform = p_transform; }
	Transform get_transform() const { return xform; }
};
#endif

// A tree with a root viewport, stepped by idle frames; the message queue is
// flushed at the end of each frame as the main loop does.
class AnimTreeTest : public ::testing::Test {
protected:
	Globals *globals = nullptr; // made here when the program has none
	FakeVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	SceneTree *tree = nullptr;

	static void SetUpTestSuite() {
		varlo_test::OutputCapture quiet; // settings asked for before a store exists
		scene_test_register_tree_types();
		if (!ObjectTypeDB::type_exists("AnimTestTarget"))
			ObjectTypeDB::register_type<AnimTestTarget>();
		if (!ObjectTypeDB::type_exists("Spatial"))
			ObjectTypeDB::register_type<Spatial>();
	}

	void SetUp() override {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		vs = memnew(FakeVisualServer);
		mq = memnew(MessageQueue(1024));
		tree = memnew(SceneTree);
		tree->init();
	}

	void TearDown() override {
		tree->finish();
		memdelete(tree);
		memdelete(mq);
		memdelete(vs);
		if (globals)
			memdelete(globals);
	}

	// One idle frame of p_delta seconds, then the deferred calls.
	void frame(float p_delta) {
		tree->idle(p_delta);
		mq->flush();
	}

	// A target node under the root.
	AnimTestTarget *add_target(const char *p_name) {
		AnimTestTarget *t = memnew(AnimTestTarget);
		t->set_name(p_name);
		tree->get_root()->add_child(t);
		return t;
	}
};

#endif // VARLO_TESTS_SCENE_ANIMATION_ANIM_TEST_UTIL_H
