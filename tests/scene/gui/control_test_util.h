/*************************************************************************/
/*  control_test_util.h                                                  */
/*************************************************************************/
// Shared by the Control tests: a control that reports a settable minimum
// size and logs what reaches it, read access to its private state, and a
// fixture that runs a scene tree (400 by 300 root) over a recording server
// (the shared one of fake_server_tree_test_util.h).
#ifndef VARLO_TESTS_SCENE_GUI_CONTROL_TEST_UTIL_H
#define VARLO_TESTS_SCENE_GUI_CONTROL_TEST_UTIL_H

#include "core/object_type_db.h"
#include "scene/fake_server_tree_test_util.h"
#include "scene/gui/control.h"
#include "scene/gui/label.h"
#include "scene/gui/panel.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Logs the control notifications and signals as "<tag>:<what>" into one
// shared log, so the order across controls shows.
class ControlProbe : public Control {
	OBJ_TYPE(ControlProbe, Control);

public:
	static inline std::vector<std::string> *log = nullptr;
	std::string tag;
	Size2 min_size; // what get_minimum_size reports
	bool log_draw = false; // also log every redraw as "draw"

	void rec(const std::string &p_what) {
		if (log)
			log->push_back(tag + ":" + p_what);
	}

	Size2 get_minimum_size() const override { return min_size; }
	void set_min(const Size2 &p_min) {
		min_size = p_min;
		minimum_size_changed();
	}

	void on_signal(const String &p_name) { rec(std::string(p_name.utf8().get_data())); }

	// Logs every signal this test suite watches.
	void watch() {
		const char *signals[] = { "resized", "item_rect_changed", "minimum_size_changed", "size_flags_changed", "focus_exit" };
		for (const char *s : signals)
			connect(s, this, "on_signal", varray(String(s)));
	}

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_THEME_CHANGED)
			rec("theme_changed");
		if (p_what == NOTIFICATION_DRAW && log_draw)
			rec("draw");
	}
	static void _bind_methods() { ObjectTypeDB::bind_method("on_signal", &ControlProbe::on_signal); }
};

// Read access to what the tests check but the class does not publish.
class ControlTestAccess {
public:
	static Control::Window *record(Control *p_c) { return p_c->window; }
	static bool pending(Control *p_c) { return p_c->data.pending_min_size_update; }
	static Control *theme_owner(Control *p_c) { return p_c->data.theme_owner; }
	static bool is_subwindow(Control *p_c) { return p_c->data.SI != nullptr; }
	static CanvasItem *parent_canvas_item(Control *p_c) { return p_c->data.parent_canvas_item; }
	static Viewport *viewport(Control *p_c) { return p_c->data.viewport; }
};

/// The tree with a 400 by 300 root; ControlProbe logs into the shared log.
class ControlTreeTest : public FakeServerTreeTest {
protected:
	ControlTreeTest() :
			FakeServerTreeTest(1 << 16) {}

	void SetUp() override {
		FakeServerTreeTest::SetUp();
		ControlProbe::log = &log;
		tree->get_root()->set_rect(Rect2(0, 0, 400, 300));
	}

	void TearDown() override {
		FakeServerTreeTest::TearDown();
		ControlProbe::log = nullptr;
	}

	// A probe named p_tag under p_parent (the root when null).
	ControlProbe *add(const std::string &p_tag, Node *p_parent = nullptr) {
		ControlProbe *c = memnew(ControlProbe);
		c->tag = p_tag;
		c->set_name(p_tag.c_str());
		(p_parent ? p_parent : root())->add_child(c);
		return c;
	}
};

#endif // VARLO_TESTS_SCENE_GUI_CONTROL_TEST_UTIL_H
