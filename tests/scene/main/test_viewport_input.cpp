/*************************************************************************/
/*  test_viewport_input.cpp                                              */
/*************************************************************************/
// Viewport input: events made local to each viewport, the order in which the
// input groups named after the viewport receive them, where a handled event
// stops, the membership rules of those groups, mouse warping and the events
// kept for physics picking.

#include "viewport_test_util.h"

#include "core/os/input_default.h"
#include "core/script_test_stubs.h"

namespace {

// What every probe received, in order: "<name>.<method>".
std::vector<std::string> *vpin_log = nullptr;

// A node that records the input callbacks it receives and, when asked,
// marks the event as handled in one of them.
class ViewportInputProbe : public Node {
	OBJ_TYPE(ViewportInputProbe, Node);

public:
	String handle_in; // method that marks the event handled
	InputEvent last; // the last event received, as received

	void _record(const char *p_method, const InputEvent &p_event) {
		last = p_event;
		if (vpin_log)
			vpin_log->push_back(std::string(String(get_name()).utf8().get_data()) + "." + p_method);
		if (handle_in == p_method)
			get_tree()->set_input_as_handled();
	}
	void _input(const InputEvent &p_event) { _record("_input", p_event); }
	void _gui_input(const InputEvent &p_event) { _record("_gui_input", p_event); }
	void _unhandled_input(const InputEvent &p_event) { _record("_unhandled_input", p_event); }
	void _unhandled_key_input(const InputEvent &p_event) { _record("_unhandled_key_input", p_event); }

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("_input", &ViewportInputProbe::_input);
		ObjectTypeDB::bind_method("_gui_input", &ViewportInputProbe::_gui_input);
		ObjectTypeDB::bind_method("_unhandled_input", &ViewportInputProbe::_unhandled_input);
		ObjectTypeDB::bind_method("_unhandled_key_input", &ViewportInputProbe::_unhandled_key_input);
	}
};

// Keeps where the pointer was sent.
class ViewportWarpInput : public InputDefault {
public:
	Vector2 warped = Vector2(-1, -1);
	void warp_mouse_pos(const Vector2 &p_to) override { warped = p_to; }
};

InputEvent vpin_button(int p_x, int p_y) {
	InputEvent ev;
	ev.set_type(InputEvent::MOUSE_BUTTON);
	ev.mouse_button.button_index = 1;
	ev.mouse_button.pressed = true;
	ev.mouse_button.x = ev.mouse_button.global_x = p_x;
	ev.mouse_button.y = ev.mouse_button.global_y = p_y;
	return ev;
}

InputEvent vpin_key() {
	InputEvent ev;
	ev.set_type(InputEvent::KEY);
	ev.key.pressed = true;
	ev.key.scancode = 65;
	return ev;
}

class ViewportInput : public ViewportTreeFixture {
protected:
	std::vector<std::string> log;

	void SetUp() override {
		ViewportTreeFixture::SetUp();
		vpin_log = &log;
	}
	void TearDown() override {
		vpin_log = nullptr;
		ViewportTreeFixture::TearDown();
	}
	// A probe under p_parent taking every kind of input; GUI roots join the
	// viewport's GUI group themselves (as GUI controls do).
	ViewportInputProbe *probe(Node *p_parent, const char *p_name, bool p_gui = false) {
		ViewportInputProbe *p = memnew(ViewportInputProbe);
		p->set_name(p_name);
		if (p_gui) {
			p_parent->add_child(p);
			p->add_to_group("_vp_gui_input" + itos(p->get_viewport()->get_instance_ID()));
		} else {
			p->set_process_input(true);
			p->set_process_unhandled_input(true);
			p->set_process_unhandled_key_input(true);
			p_parent->add_child(p);
		}
		return p;
	}
};

TEST_F(ViewportInput, LatestInTreeOrderFirstAndAHandledEventStops) {
	ViewportInputProbe *a = probe(root, "A");
	probe(a, "A1");
	probe(root, "B");
	probe(root, "G1", true);
	probe(root, "G2", true);

	struct Row {
		const char *handler; // path from the root of the probe that marks it handled
		const char *handle_in;
		InputEvent event;
		std::vector<std::string> expected;
	} rows[] = {
		{ "", "", vpin_button(1, 1),
				{ "B._input", "A1._input", "A._input", "G2._gui_input", "G1._gui_input",
						"B._unhandled_input", "A1._unhandled_input", "A._unhandled_input" } },
		{ "", "", vpin_key(),
				{ "B._input", "A1._input", "A._input", "G2._gui_input", "G1._gui_input",
						"B._unhandled_input", "A1._unhandled_input", "A._unhandled_input",
						"B._unhandled_key_input", "A1._unhandled_key_input", "A._unhandled_key_input" } },
		// Handled in the input pass: the GUI roots still see it, nothing else does.
		{ "A/A1", "_input", vpin_key(), { "B._input", "A1._input", "G2._gui_input", "G1._gui_input" } },
		// Handled by a GUI root: no unhandled pass.
		{ "G2", "_gui_input", vpin_key(), { "B._input", "A1._input", "A._input", "G2._gui_input", "G1._gui_input" } },
		// Handled in the unhandled pass: the key pass never runs.
		{ "B", "_unhandled_input", vpin_key(),
				{ "B._input", "A1._input", "A._input", "G2._gui_input", "G1._gui_input", "B._unhandled_input" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.handler) + row.handle_in);
		ViewportInputProbe *h = nullptr;
		if (*row.handler) {
			h = Object::cast_to<ViewportInputProbe>(root->get_node(NodePath(row.handler)));
			ASSERT_NE(h, nullptr);
			h->handle_in = row.handle_in;
		}
		log.clear();
		tree->input_event(row.event);
		EXPECT_EQ(log, row.expected);
		if (h)
			h->handle_in = "";
	}
}

// The script of a probe frees it from one of its input callbacks: the probe's
// own handler of that callback still runs, the passes go on without it.
TEST_F(ViewportInput, ANodeFreeingItselfInAnInputCallbackLeavesThePassesRunning) {
	struct Row {
		const char *method;
		std::vector<std::string> expected;
	} rows[] = {
		{ "_input", { "B._input", "A._input", "G._gui_input", "A._unhandled_input", "A._unhandled_key_input" } },
		{ "_gui_input", { "B._input", "A._input", "B._gui_input", "G._gui_input", "A._unhandled_input", "A._unhandled_key_input" } },
		{ "_unhandled_input", { "B._input", "A._input", "G._gui_input", "B._unhandled_input", "A._unhandled_input", "A._unhandled_key_input" } },
		{ "_unhandled_key_input", { "B._input", "A._input", "G._gui_input", "B._unhandled_input", "A._unhandled_input", "B._unhandled_key_input", "A._unhandled_key_input" } },
	};
	probe(root, "A");
	probe(root, "G", true);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.method);
		// The one that frees itself comes last in tree order: it is called first.
		ViewportInputProbe *b = probe(root, "B");
		if (std::string(row.method) == "_gui_input")
			b->add_to_group("_vp_gui_input" + itos(root->get_instance_ID()));
		b->set_script_instance(memnew(SelfFreeingScriptInstance(b, row.method)));
		const ObjectID id = b->get_instance_ID();

		varlo_test::OutputCapture capture;
		log.clear();
		tree->input_event(vpin_key());
		EXPECT_EQ(log, row.expected);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(capture.text(), "");
	}
}

TEST_F(ViewportInput, GroupsAreNamedAfterTheViewportTheNodeIsIn) {
	Viewport *sub = memnew(Viewport);
	root->add_child(sub);
	ViewportInputProbe *p = probe(sub, "P");
	String root_id = itos(root->get_instance_ID());
	String sub_id = itos(sub->get_instance_ID());
	const char *prefixes[] = { "_vp_input", "_vp_unhandled_input", "_vp_unhandled_key_input" };
	for (const char *prefix : prefixes) {
		SCOPED_TRACE(prefix);
		EXPECT_TRUE(p->is_in_group(prefix + sub_id));
		EXPECT_FALSE(p->is_in_group(prefix + root_id));
	}

	// Only the viewport it is in delivers to it.
	log.clear();
	tree->input_event(vpin_key());
	EXPECT_EQ(log, (std::vector<std::string>{ "P._input", "P._unhandled_input", "P._unhandled_key_input" }));

	// Moved under the root it changes groups; outside a tree it has none.
	sub->remove_child(p);
	for (const char *prefix : prefixes) {
		EXPECT_FALSE(p->is_in_group(prefix + sub_id));
		EXPECT_FALSE(p->is_in_group(prefix + root_id));
	}
	root->add_child(p);
	for (const char *prefix : prefixes) {
		EXPECT_FALSE(p->is_in_group(prefix + sub_id));
		EXPECT_TRUE(p->is_in_group(prefix + root_id));
	}
}

TEST_F(ViewportInput, EventsAreMadeLocalToTheViewport) {
	Viewport *sub = memnew(Viewport);
	root->add_child(sub);
	ViewportInputProbe *p = probe(sub, "P");

	struct Row {
		const char *what;
		Rect2 rect;
		bool render_target;
		Rect2 to_screen;
		int type;
		Vector2 window;
		Vector2 local;
		Vector2 relative_in, relative_out;
		Vector2 speed_in, speed_out;
		real_t global_zoom = 1; // global canvas transform scale
		real_t canvas_zoom = 1; // canvas transform scale: never part of input
	} rows[] = {
		{ "offset viewport", Rect2(100, 50, 300, 200), false, Rect2(), InputEvent::MOUSE_BUTTON, Vector2(130, 70), Vector2(30, 20) },
		{ "render target on screen at half size", Rect2(0, 0, 800, 600), true, Rect2(0, 0, 400, 300), InputEvent::MOUSE_MOTION,
				Vector2(100, 100), Vector2(200, 200), Vector2(10, 0), Vector2(20, 0), Vector2(3, 1), Vector2(6, 2) },
		{ "offset screen rect", Rect2(0, 0, 800, 600), true, Rect2(40, 30, 400, 300), InputEvent::SCREEN_DRAG,
				Vector2(140, 130), Vector2(200, 200), Vector2(-3, 5), Vector2(-6, 10), Vector2(0.5, 0), Vector2(1, 0) },
		{ "touch", Rect2(10, 10, 100, 100), false, Rect2(), InputEvent::SCREEN_TOUCH, Vector2(15, 12), Vector2(5, 2) },
		// Truncation toward zero: -0.7 becomes 0, 3.9 becomes 3.
		{ "negative fraction", Rect2(0.7, 0, 10, 10), false, Rect2(), InputEvent::MOUSE_BUTTON, Vector2(0, 0), Vector2(0, 0) },
		{ "positive fraction", Rect2(-3.9, 0, 10, 10), false, Rect2(), InputEvent::MOUSE_BUTTON, Vector2(0, 0), Vector2(3, 0) },
		// Past the int range: its nearest end (INT32_MAX reads back as 2^31).
		{ "past the int range", Rect2(-1e30f, 1e30f, 10, 10), false, Rect2(), InputEvent::MOUSE_BUTTON, Vector2(130, 70),
				Vector2(2147483648.0f, -2147483648.0f) },
		// The place in the window comes off first, then the global canvas
		// transform; the canvas transform is left to the 2D nodes.
		{ "zoomed layers", Rect2(100, 50, 300, 200), false, Rect2(), InputEvent::MOUSE_MOTION,
				Vector2(130, 70), Vector2(15, 10), Vector2(8, -4), Vector2(4, -2), Vector2(2, 2), Vector2(1, 1), 2, 3 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		sub->set_as_render_target(row.render_target);
		sub->set_rect(row.rect);
		sub->set_render_target_to_screen_rect(row.to_screen);
		sub->set_global_canvas_transform(Matrix32().scaled(Vector2(row.global_zoom, row.global_zoom)));
		sub->set_canvas_transform(Matrix32().scaled(Vector2(row.canvas_zoom, row.canvas_zoom)));
		InputEvent ev;
		ev.set_type(row.type);
		switch (row.type) {
			case InputEvent::MOUSE_BUTTON:
				ev.mouse_button.x = ev.mouse_button.global_x = (int)row.window.x;
				ev.mouse_button.y = ev.mouse_button.global_y = (int)row.window.y;
				break;
			case InputEvent::MOUSE_MOTION:
				ev.mouse_motion.x = ev.mouse_motion.global_x = (int)row.window.x;
				ev.mouse_motion.y = ev.mouse_motion.global_y = (int)row.window.y;
				ev.mouse_motion.relative_x = (int)row.relative_in.x;
				ev.mouse_motion.relative_y = (int)row.relative_in.y;
				ev.mouse_motion.speed_x = row.speed_in.x;
				ev.mouse_motion.speed_y = row.speed_in.y;
				break;
			case InputEvent::SCREEN_TOUCH:
				ev.screen_touch.x = (int)row.window.x;
				ev.screen_touch.y = (int)row.window.y;
				break;
			case InputEvent::SCREEN_DRAG:
				ev.screen_drag.x = (int)row.window.x;
				ev.screen_drag.y = (int)row.window.y;
				ev.screen_drag.relative_x = (int)row.relative_in.x;
				ev.screen_drag.relative_y = (int)row.relative_in.y;
				ev.screen_drag.speed_x = row.speed_in.x;
				ev.screen_drag.speed_y = row.speed_in.y;
				break;
		}
		p->last = InputEvent();
		tree->input_event(ev);
		const InputEvent &got = p->last;
		ASSERT_EQ(got.type, row.type);
		switch (row.type) {
			case InputEvent::MOUSE_BUTTON:
				EXPECT_EQ(Vector2(got.mouse_button.x, got.mouse_button.y), row.local);
				EXPECT_EQ(Vector2(got.mouse_button.global_x, got.mouse_button.global_y), row.local);
				break;
			case InputEvent::MOUSE_MOTION:
				EXPECT_EQ(Vector2(got.mouse_motion.x, got.mouse_motion.y), row.local);
				EXPECT_EQ(Vector2(got.mouse_motion.global_x, got.mouse_motion.global_y), row.local);
				EXPECT_EQ(Vector2(got.mouse_motion.relative_x, got.mouse_motion.relative_y), row.relative_out);
				EXPECT_EQ(Vector2(got.mouse_motion.speed_x, got.mouse_motion.speed_y), row.speed_out);
				break;
			case InputEvent::SCREEN_TOUCH:
				EXPECT_EQ(Vector2(got.screen_touch.x, got.screen_touch.y), row.local);
				break;
			case InputEvent::SCREEN_DRAG:
				EXPECT_EQ(Vector2(got.screen_drag.x, got.screen_drag.y), row.local);
				EXPECT_EQ(Vector2(got.screen_drag.relative_x, got.screen_drag.relative_y), row.relative_out);
				EXPECT_EQ(Vector2(got.screen_drag.speed_x, got.screen_drag.speed_y), row.speed_out);
				break;
		}
	}
}

TEST_F(ViewportInput, RenderTargetsOffScreenTakeNoInputAndZeroScreenSizesReport) {
	Viewport *sub = memnew(Viewport);
	root->add_child(sub);
	sub->set_rect(Rect2(0, 0, 800, 600));
	ViewportInputProbe *p = probe(sub, "P");
	sub->set_as_render_target(true);

	log.clear();
	tree->input_event(vpin_button(10, 10));
	EXPECT_TRUE(log.empty());

	// A zero-width screen rect reports on each conversion and maps nothing.
	sub->set_render_target_to_screen_rect(Rect2(5, 5, 0, 10));
	varlo_test::OutputCapture capture;
	tree->input_event(vpin_button(10, 10));
	EXPECT_EQ(Vector2(p->last.mouse_button.x, p->last.mouse_button.y), Vector2(10, 10));
	std::vector<std::string> errors = capture.errors();
	ASSERT_FALSE(errors.empty());
	EXPECT_EQ(errors[0], "Condition ' to_screen_rect.size.x==0 ' is true. returned: pre_xf");
}

TEST_F(ViewportInput, OutsideTheTreeNothingIsDelivered) {
	Viewport *vp = memnew(Viewport);
	varlo_test::OutputCapture capture;
	vp->input(vpin_key());
	vp->unhandled_input(vpin_key());
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true.", "Condition ' !is_inside_tree() ' is true." }));
	memdelete(vp);
}

TEST_F(ViewportInput, WarpMouseTurnsALocalPointBackIntoWindowPixels) {
	ViewportWarpInput input;
	Viewport *sub = memnew(Viewport);
	root->add_child(sub);
	sub->set_rect(Rect2(0, 0, 800, 600));
	sub->set_as_render_target(true);
	sub->set_render_target_to_screen_rect(Rect2(40, 30, 400, 300));
	sub->warp_mouse(Vector2(200, 200));
	EXPECT_EQ(input.warped, Vector2(140, 130));
	root->warp_mouse(Vector2(7, 8));
	EXPECT_EQ(input.warped, Vector2(7, 8));
}

TEST_F(ViewportInput, PickingRunsAsFixedProcessing) {
	// The tree turns picking on for its root from the project setting.
	EXPECT_TRUE(root->get_physics_object_picking());
	EXPECT_TRUE(root->is_fixed_processing());
	root->set_physics_object_picking(false);
	EXPECT_FALSE(root->is_fixed_processing());
	EXPECT_FALSE(root->is_in_group("fixed_process"));
	root->set_physics_object_picking(true);
	EXPECT_TRUE(root->is_in_group("fixed_process"));
	// A fixed step consumes what picking collected without failing.
	tree->input_event(vpin_button(3, 3));
	tree->iteration(0.1f);
}

} // namespace
