/*************************************************************************/
/*  canvas_item_test_util.h                                              */
/*************************************************************************/
// Shared by the canvas item and Node2D tests: a Node2D that logs what
// reaches it, and a fixture that runs a scene tree over a recording visual
// server with a MessageQueue of its own (the shared one of
// fake_server_tree_test_util.h).
#ifndef VARLO_TESTS_SCENE_2D_CANVAS_ITEM_TEST_UTIL_H
#define VARLO_TESTS_SCENE_2D_CANVAS_ITEM_TEST_UTIL_H

#include "core/object_type_db.h"
#include "scene/2d/canvas_item.h"
#include "scene/2d/node_2d.h"
#include "scene/fake_server_tree_test_util.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/viewport.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Logs "<tag>:<what>" for the canvas-item notifications and signals; the log
// is shared so that the order across nodes shows. on_draw, when set, runs
// inside the redraw.
class LogItem2D : public Node2D {
	OBJ_TYPE(LogItem2D, Node2D);

public:
	static inline std::vector<std::string> *log = nullptr;
	std::string tag;
	std::function<void(LogItem2D *)> on_draw;

	void rec(const std::string &p_what) {
		if (log)
			log->push_back(tag + ":" + p_what);
	}

	void _notification(int p_what) {
		switch (p_what) {
			case NOTIFICATION_TRANSFORM_CHANGED: rec("xform"); break;
			case NOTIFICATION_DRAW: {
				rec("DRAW");
				if (on_draw)
					on_draw(this);
			} break;
			case NOTIFICATION_VISIBILITY_CHANGED: rec("VIS"); break;
			case NOTIFICATION_ENTER_CANVAS: rec("enter_canvas"); break;
			case NOTIFICATION_EXIT_CANVAS: rec("exit_canvas"); break;
			case NOTIFICATION_LOCAL_TRANSFORM_CHANGED: rec("local_xform"); break;
		}
	}

	// item_rect_changed is for subclasses; tests reach it through here.
	void rect_changed() { item_rect_changed(); }

	void on_signal(const String &p_name) { rec(std::string(p_name.utf8().get_data())); }

	// Signals logged in lower case, next to the upper-case notifications.
	void watch_signals() {
		const char *names[] = { "draw", "visibility_changed", "hide", "item_rect_changed" };
		for (const char *n : names)
			connect(n, this, "on_signal", Node::make_binds(String(n)));
	}

	static void _bind_methods() {
		ObjectTypeDB::bind_method("on_signal", &LogItem2D::on_signal);
	}
};

/// The shared tree with LogItem2D registered and logging into its log.
class CanvasItemTreeTest : public FakeServerTreeTest {
protected:
	CanvasItemTreeTest() :
			FakeServerTreeTest(256) {}

	void SetUp() override {
		FakeServerTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ObjectTypeDB::register_type<LogItem2D>();
		}
		LogItem2D::log = &log;
	}

	void TearDown() override {
		FakeServerTreeTest::TearDown();
		LogItem2D::log = nullptr;
	}

	// A logging item named p_tag under p_parent (the root when null).
	LogItem2D *add(const std::string &p_tag, Node *p_parent = nullptr) {
		LogItem2D *n = memnew(LogItem2D);
		n->tag = p_tag;
		n->set_name(p_tag.c_str());
		n->watch_signals();
		(p_parent ? p_parent : root())->add_child(n);
		return n;
	}

	// Runs the deferred calls, the coalesced group calls and the transform
	// flush, as a frame does.
	void frame() {
		mq->flush();
		tree->idle(0);
		mq->flush();
	}

	// The ids of the items passed to the recorded calls of p_name, in order.
	std::vector<int> items_of(const char *p_name) const {
		std::vector<int> ids;
		for (const FakeVisualServer::Call &c : vs->calls_named(p_name))
			ids.push_back(c.args[0]);
		return ids;
	}
};

inline int ci_id(const CanvasItem *p_item) {
	return (int)p_item->get_canvas_item().get_id();
}

#endif // VARLO_TESTS_SCENE_2D_CANVAS_ITEM_TEST_UTIL_H
