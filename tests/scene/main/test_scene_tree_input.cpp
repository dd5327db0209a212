/*************************************************************************/
/*  test_scene_tree_input.cpp                                            */
/*************************************************************************/
// SceneTree input dispatch and the root viewport's screen stretch. The test
// platform's window is 640 by 480, so the stretch rows vary the design size.

#include "scene_tree_test_util.h"

#include <string>

namespace {

// Sets the type alone. The event ID seen in the logs is given out by input_event(), not here.
InputEvent tree_test_event(int p_type) {
	InputEvent ev;
	ev.type = p_type;
	return ev;
}

// Rectangles are compared by their printed form, so two of them count as equal when their text is
// the same.
std::string tree_test_rect(const Rect2 &p_r) {
	return std::string(String(Variant(p_r)).utf8().get_data());
}

} // namespace

// ---- input ----------------------------------------------------------------

TEST_F(SceneTreeFixture, InputPassesThenUnhandledPassAfterDeferredCalls) {
	TreeLogNode *v = add("V");
	// The input passes reach their receivers through this group; V stands in it in place of a real
	// viewport.
	v->add_to_group("_viewports");
	// V queues a ping while it handles the input pass. Its place in the log, between vp_input and
	// vp_unhandled, proves that the message queue is flushed between the two passes.
	v->defer_on_input = true;
	attach_script();
	take();

	// Handled before the event: no effect on it.
	tree->set_input_as_handled();
	tree->input_event(tree_test_event(InputEvent::MOUSE_BUTTON));
	EXPECT_EQ(take(), "script:input_event | V:vp_input 2 | V:ping deferred | V:vp_unhandled 2");
	// The counter stood at 1 before, so the first event gets 2.
	EXPECT_EQ(tree->get_last_event_id(), 2u);

	// Handling the event in the first pass cancels the unhandled pass, but not the flush: the
	// deferred ping still runs, and the event still uses up ID 3.
	v->handle_input = true;
	tree->input_event(tree_test_event(InputEvent::KEY));
	EXPECT_EQ(take(), "script:input_event | V:vp_input 3 | V:ping deferred");
	EXPECT_EQ(tree->get_last_event_id(), 3u);
}

TEST_F(SceneTreeFixture, EditorIgnoresJoystickEventsWithoutUsingAnId) {
	TreeLogNode *v = add("V");
	v->add_to_group("_viewports");
	take();
	tree->set_editor_hint(true);
	for (int type : { InputEvent::JOYSTICK_MOTION, InputEvent::JOYSTICK_BUTTON })
		tree->input_event(tree_test_event(type));
	EXPECT_EQ(take(), "");
	// Still the starting value, so the two ignored events were dropped before an ID was taken. The
	// key event that follows gets 2.
	EXPECT_EQ(tree->get_last_event_id(), 1u);

	tree->input_event(tree_test_event(InputEvent::KEY));
	EXPECT_EQ(take(), "V:vp_input 2 | V:vp_unhandled 2");

	// With the hint off, the same joystick event goes through both passes and takes the next ID,
	// 3.
	tree->set_editor_hint(false);
	tree->input_event(tree_test_event(InputEvent::JOYSTICK_BUTTON));
	EXPECT_EQ(take(), "V:vp_input 3 | V:vp_unhandled 3");
}

TEST_F(SceneTreeFixture, InputTextCallsTheTextAsMethodOnInputGroup) {
	TreeLogNode *a = add("A");
	a->add_to_group("input");
	take();
	// The string is the method name itself and no argument goes with it, hence a bare "A:ping" in
	// the log.
	tree->input_text("ping");
	EXPECT_EQ(take(), "A:ping");
}

// ---- stretch --------------------------------------------------------------

TEST_F(SceneTreeFixture, StretchTable) {
	typedef SceneTree ST;
	// The window's aspect is 640 / 480 = 1.333. With KEEP, a 1280 by 720 design (1.778) fills the
	// width and gets 640 / 1.778 = 360 lines, leaving bars of (480 - 360) / 2 = 60. KEEP_WIDTH
	// instead extends the design height to 1280 / 1.333 = 960 and needs no bars. For the 480 by
	// 640 design, KEEP_HEIGHT extends the width to 640 * 1.333 = 853.3, cut to 853.
	struct Row {
		ST::StretchMode mode;
		ST::StretchAspect aspect;
		Size2 design;
		const char *bars; // "left top right bottom", or "" for no call
		// In 2D mode this is the window area between the bars, and the design size becomes the
		// size override. In viewport mode it is the design size itself, and to_screen holds the
		// window area that the result is drawn to.
		Rect2 rect;
		bool override_on;
		Size2 override_size;
		bool render_target;
		Rect2 to_screen;
	} rows[] = {
		{ ST::STRETCH_MODE_DISABLED, ST::STRETCH_ASPECT_KEEP, Size2(800, 600), "", Rect2(0, 0, 640, 480), false, Size2(), false, Rect2() },
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_IGNORE, Size2(1280.9, 720.9), "0 0 0 0", Rect2(0, 0, 640, 480), true, Size2(1280, 720), false, Rect2() },
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_KEEP, Size2(800, 600), "0 0 0 0", Rect2(0, 0, 640, 480), true, Size2(800, 600), false, Rect2() },
		// Aspects 4:3 and 400000:300001 differ by less than 0.00001.
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_KEEP, Size2(400000, 300001), "0 0 0 0", Rect2(0, 0, 640, 480), true, Size2(400000, 300001), false, Rect2() },
		// Design wider than the window.
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_KEEP, Size2(1280, 720), "0 60 0 60", Rect2(0, 60, 640, 360), true, Size2(1280, 720), false, Rect2() },
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_KEEP_WIDTH, Size2(1280, 720), "0 0 0 0", Rect2(0, 0, 640, 480), true, Size2(1280, 960), false, Rect2() },
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_KEEP_HEIGHT, Size2(1280, 720), "0 60 0 60", Rect2(0, 60, 640, 360), true, Size2(1280, 720), false, Rect2() },
		// Design taller than the window.
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_KEEP, Size2(480, 640), "140 0 140 0", Rect2(140, 0, 360, 480), true, Size2(480, 640), false, Rect2() },
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_KEEP_WIDTH, Size2(480, 640), "140 0 140 0", Rect2(140, 0, 360, 480), true, Size2(480, 640), false, Rect2() },
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_KEEP_HEIGHT, Size2(480, 640), "0 0 0 0", Rect2(0, 0, 640, 480), true, Size2(853, 640), false, Rect2() },
		// A 1-pixel gap: half a pixel each side rounds away from zero.
		{ ST::STRETCH_MODE_2D, ST::STRETCH_ASPECT_KEEP, Size2(641, 480), "0 1 0 1", Rect2(0, 1, 640, 479), true, Size2(641, 480), false, Rect2() },
		{ ST::STRETCH_MODE_VIEWPORT, ST::STRETCH_ASPECT_KEEP, Size2(1280, 720), "0 60 0 60", Rect2(0, 0, 1280, 720), false, Size2(), true, Rect2(0, 60, 640, 360) },
		{ ST::STRETCH_MODE_VIEWPORT, ST::STRETCH_ASPECT_KEEP_HEIGHT, Size2(480, 640), "0 0 0 0", Rect2(0, 0, 853, 640), false, Size2(), true, Rect2(0, 0, 640, 480) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.mode) + "/" + std::to_string(r.aspect) + " " + std::to_string(r.design.x) + "x" + std::to_string(r.design.y));
		// Each row gets its own tree, so no override or render target setting carries over from
		// the row before.
		SceneTree *t = memnew(SceneTree);
		// Cleared after the tree is built, so the calls counted below come from
		// set_screen_stretch().
		vs->clear_log();
		t->set_screen_stretch(r.mode, r.aspect, r.design);

		std::vector<FakeVisualServer::Call> bars = vs->calls_named("black_bars_set_margins");
		// An empty string expects no call at all, unlike "0 0 0 0", which expects one call that
		// sets the margins to zero.
		if (!*r.bars) {
			EXPECT_TRUE(bars.empty());
		} else {
			ASSERT_EQ(bars.size(), 1u);
			std::string got;
			// Joins the margins with single spaces, in argument order, to match the form used in
			// the table.
			for (const Variant &a : bars[0].args)
				got += (got.empty() ? "" : " ") + std::string(String(a).utf8().get_data());
			EXPECT_EQ(got, r.bars);
		}
		Viewport *root = t->get_root();
		EXPECT_EQ(tree_test_rect(root->get_rect()), tree_test_rect(r.rect));
		if (r.mode != ST::STRETCH_MODE_DISABLED) {
			EXPECT_EQ(root->is_size_override_enabled(), r.override_on);
			// Both scaling modes may change the root's size, but the override is stretched in 2D
			// mode alone.
			EXPECT_EQ(root->is_size_override_stretch_enabled(), r.mode == ST::STRETCH_MODE_2D);
			if (r.override_on) {
				EXPECT_EQ(root->get_size_override(), r.override_size);
			}
		}
		EXPECT_EQ(root->is_set_as_render_target(), r.render_target);
		if (r.render_target) {
			// The root must be redrawn every frame, because in viewport mode the window shows its
			// render target.
			EXPECT_EQ(root->get_render_target_update_mode(), Viewport::RENDER_TARGET_UPDATE_ALWAYS);
			EXPECT_EQ(tree_test_rect(root->get_render_target_to_screen_rect()), tree_test_rect(r.to_screen));
		}
		memdelete(t);
	}
}

TEST_F(SceneTreeFixture, StretchRejectsADesignSizeWithoutArea) {
	// Taken before the call, to show that a rejected size leaves the root viewport as it was.
	Rect2 before = tree->get_root()->get_rect();
	vs->clear_log();
	varlo_test::OutputCapture cap;
	// A size of 0 by 0 has no aspect to compute with. The check comes before any change: no
	// margins are sent, the rectangle stays the same and no override is switched on.
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(0, 0));
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Condition ' stretch_min.x <= 0 || stretch_min.y <= 0 ' is true.");
	EXPECT_TRUE(vs->calls_named("black_bars_set_margins").empty());
	EXPECT_EQ(tree_test_rect(tree->get_root()->get_rect()), tree_test_rect(before));
	EXPECT_FALSE(tree->get_root()->is_size_override_enabled());
}
