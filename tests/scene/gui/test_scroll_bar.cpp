/*************************************************************************/
/*  test_scroll_bar.cpp                                                  */
/*************************************************************************/
// ScrollBar: geometry, minimum size, drawing, arrows, track, wheel, keys and
// grabber drags through the tree's input path, and touch scrolling from a
// drag slave with its speed sampling and coasting.

#include "widget_test_util.h"

#include "core/globals.h"
#include "scene/gui/scroll_bar.h"

namespace {

// Vertical bar 20 by 200: buttons 10 high, track box margins 2 top and 2
// bottom, grabber minimum 6 (centre size). Track length 200 - 4 - 20 - 6 = 170.
class ScrollBarTest : public WidgetTest {
protected:
	void SetUp() override {
		WidgetTest::SetUp();
		for (const char *type : { "VScrollBar", "HScrollBar" }) {
			bool v = type[0] == 'V';
			theme->set_icon("decrement", type, v ? tex(16, 10) : tex(10, 16));
			theme->set_icon("increment", type, v ? tex(16, 10) : tex(10, 16));
			// The highlighted icons are one pixel longer along the bar than the plain ones, so a
			// hover shows up in the draw log both as another texture size and as a shifted track.
			theme->set_icon("decrement_hilite", type, v ? tex(16, 11) : tex(11, 16));
			theme->set_icon("increment_hilite", type, v ? tex(16, 11) : tex(11, 16));
			theme->set_stylebox("scroll", type, v ? style("scroll", 0, 2, 0, 2) : style("scroll", 2, 0, 2, 0));
			theme->set_stylebox("scroll_focus", type, style("scroll_focus", 0, 2, 0, 2));
			Ref<LogStyle> g = style("grabber");
			g->center = v ? Size2(0, 6) : Size2(6, 0);
			theme->set_stylebox("grabber", type, g);
			theme->set_stylebox("grabber_hilite", type, style("grabber_hilite"));
		}
	}

	VScrollBar *vbar(double p_val = 45, double p_page = 10) {
		VScrollBar *b = place(memnew(VScrollBar), Rect2(100, 50, 20, 200));
		// The page goes in before the value because the value is limited to the maximum less the
		// page: with page 10 on a range of 0 to 100 it can reach 90.
		b->set_page(p_page);
		b->set_val(p_val);
		sig->watch(b, "value_changed", 1, "value");
		return b;
	}
};

TEST_F(ScrollBarTest, GeometryAndMinimumSize) {
	VScrollBar *b = vbar();
	EXPECT_EQ(b->get_grabber_min_size(), 6);
	EXPECT_EQ(b->get_area_size(), 170);
	// Page over range is divided in single precision and then widened, so the expected value does
	// the same to match exactly: about 0.1 * 170 + 6 = 23.
	EXPECT_EQ(b->get_grabber_size(), (double)(10.0f / 100.0f) * 170 + 6);
	EXPECT_EQ(b->get_grabber_offset(), 170 * 0.45);
	EXPECT_EQ(b->get_minimum_size(), Size2(16, 10 + 10 + 4 + 6));
	EXPECT_EQ(b->get_h_size_flags(), 0);
	// Equal limits leave an empty range, which has no page fraction to compute; the grabber size
	// is then 0, without even its minimum of 6.
	b->set_min(5);
	b->set_max(5);
	EXPECT_EQ(b->get_grabber_size(), 0);

	HScrollBar *h = place(memnew(HScrollBar), Rect2(0, 0, 100, 16));
	EXPECT_EQ(h->get_minimum_size(), Size2(10 + 10 + 4 + 6, 16));
	EXPECT_EQ(h->get_v_size_flags(), 0);
}

TEST_F(ScrollBarTest, DrawsButtonsTrackAndGrabber) {
	VScrollBar *b = vbar();
	// Grabber at 76.5 + 10 + 2 (track box top margin), 23 long.
	EXPECT_EQ(drawn(b), "scroll@0,10,20,180 grabber@0,88,20,23 tex16x10@0,0 tex16x10@0,190");
	// Local y 5 is on the decrement button. Its 11 px icon pushes the track start from 10 to 11,
	// cuts the track from 180 to 179 and moves the grabber down by one.
	motion(110, 55);
	EXPECT_EQ(drawn(b), "scroll@0,11,20,179 grabber@0,89,20,23 tex16x11@0,0 tex16x10@0,190");
	motion(110, 150);
	EXPECT_EQ(drawn(b), "scroll@0,10,20,180 grabber_hilite@0,88,20,23 tex16x10@0,0 tex16x10@0,190");
	motion(300, 150);
	b->set_focus_mode(Control::FOCUS_ALL);
	b->grab_focus();
	EXPECT_EQ(drawn(b), "scroll_focus@0,10,20,180 grabber@0,88,20,23 tex16x10@0,0 tex16x10@0,190");
}

TEST_F(ScrollBarTest, ClicksStepPageAndDrag) {
	// Local y: decrement < 10 <= track ... grabber at 76.5 + 10 ... > 190 increment.
	struct Row {
		// Pixels from the top of the bar, which sits at y 50 in the window. A negative custom_step
		// leaves the arrows at a step of 1, while 0 is taken literally and makes them do nothing.
		int y;
		float custom_step;
		double expected;
	} rows[] = {
		{ 5, -1, 44 },
		{ 195, -1, 46 },
		{ 5, 0, 45 },
		{ 195, 2.5, 47.5 },
		{ 40, -1, 35 }, // track before the grabber
		{ 150, -1, 55 }, // track after it
		{ 10, -1, 35 }, // a boundary goes to the later region
	};
	// A new bar per row keeps the rows independent, each starting from 45 with page 10; it is
	// deleted before the next one takes the same place.
	for (const Row &r : rows) {
		SCOPED_TRACE(r.y);
		VScrollBar *b = vbar();
		b->set_custom_step(r.custom_step);
		motion(110, 50 + r.y);
		press(110, 50 + r.y);
		release(110, 50 + r.y);
		EXPECT_EQ(b->get_val(), r.expected);
		memdelete(b);
	}

	// On the grabber (local 90): drag 17 pixels = a tenth of the track.
	VScrollBar *b = vbar();
	motion(110, 140);
	press(110, 140);
	EXPECT_EQ(b->get_val(), 45);
	motion(110, 157);
	// The unit value at the press is kept in single precision.
	EXPECT_EQ(b->get_val(), 100 * ((double)0.45f + 17.0 / 170.0));
	// Far beyond the end of the track, the drag stops at 100 - 10 = 90. After the release the
	// pointer no longer moves the value.
	motion(110, 500);
	EXPECT_EQ(b->get_val(), 90);
	release(110, 500);
	motion(110, 140);
	EXPECT_EQ(b->get_val(), 90);
}

TEST_F(ScrollBarTest, WheelAndKeys) {
	VScrollBar *b = vbar(45, 8);
	motion(110, 150);
	// A wheel notch moves a quarter of the page, here 8 / 4 = 2: 45 to 47, then two notches back
	// to 43.
	press(110, 150, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(b->get_val(), 47);
	press(110, 150, BUTTON_WHEEL_UP);
	press(110, 150, BUTTON_WHEEL_UP);
	EXPECT_EQ(b->get_val(), 43);

	b->set_focus_mode(Control::FOCUS_ALL);
	b->grab_focus();
	struct Row {
		uint32_t key;
		double expected;
	} rows[] = {
		{ KEY_DOWN, 44 },
		{ KEY_UP, 43 },
		{ KEY_LEFT, 43 },
		{ KEY_RIGHT, 43 },
		{ KEY_END, 92 },
		{ KEY_HOME, 0 },
	};
	// The rows build on each other, starting from the 43 the wheel left, so their order matters.
	// Left and Right do nothing on a vertical bar, and End stops at 100 - 8 = 92.
	for (const Row &r : rows) {
		key(r.key, true);
		key(r.key, false);
		EXPECT_EQ(b->get_val(), r.expected) << r.key;
	}

	// With page 0 the wheel and the track leave the value.
	b->set_page(0);
	b->set_val(30);
	press(110, 150, BUTTON_WHEEL_DOWN);
	press(110, 150);
	release(110, 150);
	EXPECT_EQ(b->get_val(), 30);

	HScrollBar *h = place(memnew(HScrollBar), Rect2(0, 0, 100, 16));
	h->set_focus_mode(Control::FOCUS_ALL);
	h->grab_focus();
	// Unlike the vertical bar, the horizontal one answers to the arrow keys of both axes.
	key(KEY_DOWN);
	EXPECT_EQ(h->get_val(), 1);
	key(KEY_RIGHT);
	EXPECT_EQ(h->get_val(), 2);
}

class ScrollBarSlaveTest : public ScrollBarTest {
protected:
	GuiProbe *content = nullptr;
	VScrollBar *bar = nullptr;

	void SetUp() override {
		ScrollBarTest::SetUp();
		// Dragging the slave scrolls only while this setting is on. It is global, so TearDown has
		// to switch it off again or later tests would inherit it.
		Globals::get_singleton()->set("display/emulate_touchscreen", true);
		content = gadd("content", nullptr, Rect2(0, 0, 90, 300));
		bar = vbar(0, 100);
		bar->set_max(1000);
		// The path is relative to the bar, and content is its sibling.
		bar->set_drag_slave(NodePath("../content"));
		take();
	}
	void TearDown() override {
		Globals::get_singleton()->set("display/emulate_touchscreen", false);
		ScrollBarTest::TearDown();
	}
	// A sixteenth of a second is exact in binary, so the speeds and distances below can be
	// compared with plain equality.
	void step() { tree->iteration(0.0625); }
};

TEST_F(ScrollBarSlaveTest, QuickFlickCoastsAndSlowsDown) {
	motion(40, 200);
	press(40, 200);
	EXPECT_TRUE(bar->is_fixed_processing());
	motion(40, 160, 1, 0, -40);
	EXPECT_EQ(bar->get_val(), 40);
	step(); // samples 40 / 0.0625 = 640 per second
	release(40, 160);
	// Coasting covers 640 * 0.0625 = 40 in the first step, from 40 to 80. The speed then drops by
	// 62.5 to 577.5, which the next step uses.
	step();
	EXPECT_EQ(bar->get_val(), 80);
	step();
	EXPECT_EQ(bar->get_val(), 80 + 577.5 * 0.0625);
	// At 62.5 less per step, 640 is used up in about eleven steps; the limit of 20 only keeps a
	// bar that never stops from hanging the test.
	for (int i = 0; i < 20 && bar->is_fixed_processing(); i++)
		step();
	EXPECT_FALSE(bar->is_fixed_processing());
	double end = bar->get_val();
	step();
	EXPECT_EQ(bar->get_val(), end);
	// The value could go up to 1000 - 100 = 900, so ending below that shows that the slowing
	// stopped it and not the end of the range.
	EXPECT_LT(end, 900);
}

TEST_F(ScrollBarSlaveTest, RestingBeforeLiftingStopsDead) {
	motion(40, 200);
	press(40, 200);
	motion(40, 160, 1, 0, -40);
	// Three steps without motion are 0.1875 s of rest, enough for the earlier 40 px movement not
	// to count as a flick on release.
	for (int i = 0; i < 3; i++)
		step();
	release(40, 160);
	EXPECT_FALSE(bar->is_fixed_processing());
	step();
	EXPECT_EQ(bar->get_val(), 40);
}

TEST_F(ScrollBarSlaveTest, NoHintNoScrollAndLinksFollowTheTree) {
	// SetUp switched the hint on; with it off, the same gesture as in the flick test must leave
	// the bar alone.
	Globals::get_singleton()->set("display/emulate_touchscreen", false);
	motion(40, 200);
	press(40, 200);
	motion(40, 160, 1, 0, -40);
	release(40, 160);
	EXPECT_EQ(bar->get_val(), 0);
	EXPECT_FALSE(bar->is_fixed_processing());

	// The signal link does not depend on the hint: it is there although dragging has no effect.
	EXPECT_TRUE(content->is_connected("input_event", bar, "_drag_slave_input"));
	// The slave leaves first, then the bar: nothing is disconnected twice.
	root()->remove_child(content);
	EXPECT_FALSE(content->is_connected("input_event", bar, "_drag_slave_input"));
	root()->remove_child(bar);
	// The slave returns before the bar, so that "../content" can be resolved when the bar enters
	// the tree and links itself again.
	root()->add_child(content);
	root()->add_child(bar);
	EXPECT_TRUE(content->is_connected("input_event", bar, "_drag_slave_input"));

	// A path to a node that is no Control links nothing.
	Node *plain = memnew(Node);
	plain->set_name("plain");
	root()->add_child(plain);
	bar->set_drag_slave(NodePath("../plain"));
	EXPECT_FALSE(content->is_connected("input_event", bar, "_drag_slave_input"));
	// A link would also listen for the node's exit_tree to undo itself; an empty list shows that
	// not even this half was made.
	List<Object::Connection> exits;
	plain->get_signal_connection_list("exit_tree", &exits);
	EXPECT_EQ(exits.size(), 0);
}

} // namespace
