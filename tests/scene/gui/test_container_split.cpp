/*************************************************************************/
/*  test_container_split.cpp                                             */
/*************************************************************************/
// Split container: offsets clamped per expand mode, collapsing, the band
// widened by the grabber, the minimum size, drawing the grabber, dragging,
// the cursor over the band, and drags ended by collapsing or hiding the
// dragger.

#include "control_test_util.h"

#include "core/image.h"
#include "scene/gui/split_container.h"

namespace {

// The split tests work from one set of numbers. The first child ends at 20 when at rest, the band
// runs from there to 32, and the second child gets the rest of the 200. Taking the minimums and
// the band away leaves 200 - 20 - 30 - 12 = 138 pixels for the split to move in.
class ContainerSplitTest : public ControlTreeTest {
protected:
	SplitContainer *split = nullptr;
	ControlProbe *first = nullptr;
	ControlProbe *second = nullptr;
	Ref<ImageTexture> grabber;

	// An HSplitContainer 200 by 50, separation 12, grabber 4 by 16,
	// children of minimum width 20 and 30.
	void SetUp() override {
		ControlTreeTest::SetUp();
		split = memnew(HSplitContainer);
		split->add_constant_override("separation", 12);
		// Autohide is off, so the grabber shows without the mouse; the drawing test turns it on
		// where a row needs it.
		split->add_constant_override("autohide", 0);
		grabber = Ref<ImageTexture>(memnew(ImageTexture));
		grabber->create(4, 16, Image::FORMAT_RGBA);
		split->add_icon_override("grabber", grabber);
		root()->add_child(split);
		split->set_size(Size2(200, 50));
		first = add("a", split);
		second = add("b", split);
		first->set_min(Size2(20, 5));
		second->set_min(Size2(30, 7));
		flush();
	}

	void TearDown() override {
		// Let go of the texture before the base class tears down.
		grabber = Ref<ImageTexture>();
		ControlTreeTest::TearDown();
	}

	// The expand flags of the two children decide where offset 0 lies, and so the range an offset
	// is clamped to.
	void expand(bool p_first, bool p_second) {
		first->set_h_size_flags(p_first ? Control::SIZE_EXPAND_FILL : Control::SIZE_FILL);
		second->set_h_size_flags(p_second ? Control::SIZE_EXPAND_FILL : Control::SIZE_FILL);
	}

	// Hands the event straight to the split, without the viewport choosing a target, so positions
	// outside the control such as -100 or 400 still reach it. The height is fixed at 10, within
	// the control's 50.
	void mouse(int p_type, int p_x, bool p_pressed = false, int p_button = 1) {
		InputEvent ev;
		ev.type = p_type;
		if (p_type == InputEvent::MOUSE_BUTTON) {
			ev.mouse_button.x = p_x;
			ev.mouse_button.y = 10;
			ev.mouse_button.button_index = p_button;
			ev.mouse_button.pressed = p_pressed;
		} else {
			ev.mouse_motion.x = p_x;
			ev.mouse_motion.y = 10;
		}
		split->_input_event(ev);
	}
};

TEST_F(ContainerSplitTest, ClampsTheOffsetPerExpandMode) {
	struct Row {
		const char *name;
		bool first_expands, second_expands, collapsed;
		// The offset asked for, and the one left after the layout has clamped it.
		int offset, stored;
		float first_w, second_x, second_w;
	};
	// Neither or only the second expanding: the offset is added to the first minimum and runs from
	// 0 to 138, so 500 becomes 138 and the first is 20 + 138 = 158 wide. Both expanding: rest is
	// 20 + 138 / 2 = 89, and the offset runs from -69 to 69. Only the first expanding: rest is 158
	// and the offset runs from -138 to 0. Collapsed: the second starts directly at 20, and the 77
	// is kept without being applied.
	const Row rows[] = {
		{ "plain at rest", false, false, false, 0, 0, 20, 32, 168 },
		{ "plain moved", false, false, false, 100, 100, 120, 132, 68 },
		{ "plain clamped high", false, false, false, 500, 138, 158, 170, 30 },
		{ "plain clamped low", false, false, false, -5, 0, 20, 32, 168 },
		{ "second only is plain", false, true, false, 0, 0, 20, 32, 168 },
		{ "ratio at rest", true, true, false, 0, 0, 89, 101, 99 },
		{ "ratio clamped high", true, true, false, 100, 69, 158, 170, 30 },
		{ "ratio clamped low", true, true, false, -100, -69, 20, 32, 168 },
		{ "first at rest", true, false, false, 0, 0, 158, 170, 30 },
		{ "first clamped high", true, false, false, 10, 0, 158, 170, 30 },
		{ "first clamped low", true, false, false, -500, -138, 20, 32, 168 },
		{ "collapsed keeps the offset", false, false, true, 77, 77, 20, 20, 180 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		expand(row.first_expands, row.second_expands);
		split->set_collapsed(row.collapsed);
		split->set_split_offset(row.offset);
		// Requests a layout explicitly, so that a row does not depend on the setters above having
		// queued one.
		split->queue_sort();
		flush();
		EXPECT_EQ(split->get_split_offset(), row.stored);
		EXPECT_EQ(first->get_rect(), Rect2(0, 0, row.first_w, 50));
		EXPECT_EQ(second->get_rect(), Rect2(row.second_x, 0, row.second_w, 50));
	}
}

TEST_F(ContainerSplitTest, MinimumSizeCountsTheBandEvenWhenCollapsed) {
	// 20 + 12 + 30 = 62 along the split; across it, the larger of 5 and 7.
	EXPECT_EQ(split->get_minimum_size(), Size2(62, 7));
	split->set_collapsed(true);
	EXPECT_EQ(split->get_minimum_size(), Size2(62, 7));
	split->set_dragger_visible(false);
	// Hiding the dragger, unlike collapsing, removes the band: 20 + 30 = 50.
	EXPECT_EQ(split->get_minimum_size(), Size2(50, 7));

	// A grabber wider than the separation widens the band in the layout.
	split->set_dragger_visible(true);
	split->set_collapsed(false);
	Ref<ImageTexture> wide = memnew(ImageTexture);
	wide->create(16, 4, Image::FORMAT_RGBA);
	split->add_icon_override("grabber", wide);
	// The grabber's 16 replaces the separation of 12 as the band width: 20 + 16 + 30 = 66. The
	// second child then starts at 20 + 16 = 36 and keeps 200 - 36 = 164.
	EXPECT_EQ(split->get_minimum_size(), Size2(66, 7));
	split->queue_sort();
	flush();
	EXPECT_EQ(second->get_rect(), Rect2(36, 0, 164, 50));
}

TEST_F(ContainerSplitTest, DrawsTheGrabberUnlessHidden) {
	struct Row {
		const char *name;
		int autohide;
		bool mouse_inside, collapsed;
		bool drawn;
	};
	const Row rows[] = {
		{ "no autohide", 0, false, false, true },
		{ "autohide, mouse outside", 1, false, false, false },
		{ "autohide, mouse inside", 1, true, false, true },
		{ "collapsed", 0, false, true, false },
	};
	// The rows share one split, so each sets the autohide constant, the collapsed state and the
	// mouse state afresh.
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		split->add_constant_override("autohide", row.autohide);
		split->set_collapsed(row.collapsed);
		// The notification stands in for a real pointer crossing the edge.
		split->notification(row.mouse_inside ? Control::NOTIFICATION_MOUSE_ENTER : Control::NOTIFICATION_MOUSE_EXIT);
		// Lets redraws caused by the changes above finish first, so that the cleared log sees one
		// drawing only.
		flush();
		vs->clear_log();
		split->update();
		flush();
		std::vector<FakeVisualServer::Call> calls = vs->calls_named("canvas_item_add_texture_rect");
		ASSERT_EQ(calls.size(), row.drawn ? 1u : 0u);
		if (row.drawn) {
			// Centred in the band and in the height: 20 + (12 - 4) / 2 = 24 and (50 - 16) / 2 =
			// 17.
			EXPECT_EQ(Rect2(calls[0].args[1]), Rect2(24, 17, 4, 16));
		}
	}
}

TEST_F(ContainerSplitTest, DragsInsideTheBandOnly) {
	// Both edges of the band are outside it: a drag can start from 21 to 31.
	const int presses[] = { 20, 32 };
	for (int x : presses) {
		mouse(InputEvent::MOUSE_BUTTON, x, true);
		EXPECT_FALSE(split->is_dragging()) << x;
	}
	EXPECT_EQ(split->get_cursor_shape(Point2(20, 0)), Control::CURSOR_HSPLIT);
	EXPECT_EQ(split->get_cursor_shape(Point2(21, 0)), Control::CURSOR_HSIZE);

	mouse(InputEvent::MOUSE_BUTTON, 21, true);
	EXPECT_TRUE(split->is_dragging());
	// While dragging, the resize cursor stays wherever the pointer is, even at 150, far from the
	// band.
	EXPECT_EQ(split->get_cursor_shape(Point2(150, 0)), Control::CURSOR_HSIZE);
	// 31 - 21 = 10 from the press, so the offset goes from 0 to 10 and the first child from 20 to
	// 30.
	mouse(InputEvent::MOUSE_MOTION, 31);
	flush();
	EXPECT_EQ(split->get_split_offset(), 10);
	EXPECT_EQ(first->get_rect().size.x, 30);
	// Past the limit and back: no drift.
	mouse(InputEvent::MOUSE_MOTION, -100);
	flush();
	// The offset is measured from the press, 26 - 21 = 5. Adding up the steps from the clamped 0
	// would give 126 instead.
	mouse(InputEvent::MOUSE_MOTION, 26);
	flush();
	EXPECT_EQ(split->get_split_offset(), 5);

	// Another button's release does not end the drag; the left one does.
	mouse(InputEvent::MOUSE_BUTTON, 0, false, 2);
	EXPECT_TRUE(split->is_dragging());
	// The release lies beyond the 200 pixel width and still ends the drag, without moving the
	// split.
	mouse(InputEvent::MOUSE_BUTTON, 400, false);
	EXPECT_FALSE(split->is_dragging());
	mouse(InputEvent::MOUSE_MOTION, 100);
	flush();
	EXPECT_EQ(split->get_split_offset(), 5);
}

TEST_F(ContainerSplitTest, CollapsingOrHidingTheDraggerEndsTheDrag) {
	for (int way = 0; way < 2; way++) {
		SCOPED_TRACE(way ? "dragger hidden" : "collapsed");
		// The second pass has to start from the same offset as the first, so that a press at 21
		// falls in the band again.
		split->set_split_offset(0);
		flush();
		mouse(InputEvent::MOUSE_BUTTON, 21, true);
		ASSERT_TRUE(split->is_dragging());
		if (way)
			split->set_dragger_visible(false);
		else
			split->set_collapsed(true);
		EXPECT_FALSE(split->is_dragging());
		// Both states are restored before the motion, so that it is ignored because the drag has
		// ended and not because the dragger is hidden or the split collapsed. A drag still running
		// would give 80 - 21 = 59.
		split->set_dragger_visible(true);
		split->set_collapsed(false);
		flush();
		// Plain motion no longer moves the split.
		mouse(InputEvent::MOUSE_MOTION, 80);
		flush();
		EXPECT_EQ(split->get_split_offset(), 0);
		EXPECT_EQ(first->get_rect().size.x, 20);
	}
}

TEST_F(ContainerSplitTest, VerticalSplitsHeightsAndOneChildFills) {
	VSplitContainer *v = memnew(VSplitContainer);
	v->add_constant_override("separation", 12);
	root()->add_child(v);
	v->set_size(Size2(50, 200));
	ControlProbe *top = add("top", v);
	ControlProbe *bottom = add("bottom", v);
	// A split lays out two children; the third keeps the position it is given.
	ControlProbe *third = add("third", v);
	top->set_min(Size2(5, 20));
	bottom->set_min(Size2(7, 30));
	third->set_pos(Point2(3, 4));
	v->set_split_offset(100);
	flush();
	// 20 + 100 = 120 for the top, then the band of 12, then 200 - 132 = 68 for the bottom.
	EXPECT_EQ(top->get_rect(), Rect2(0, 0, 50, 120));
	EXPECT_EQ(bottom->get_rect(), Rect2(0, 132, 50, 68));
	EXPECT_EQ(third->get_rect().pos, Point2(3, 4));
	// The vertical grabber (4 high) does not widen a 12 pixel band.
	EXPECT_EQ(v->get_minimum_size(), Size2(7, 62));
	EXPECT_EQ(v->get_cursor_shape(Point2(0, 121)), Control::CURSOR_VSIZE);

	// With both others hidden, top is the one visible child and takes the full height, without a
	// band and regardless of the offset of 100.
	bottom->hide();
	third->hide();
	flush();
	EXPECT_EQ(top->get_rect(), Rect2(0, 0, 50, 200));
}

} // namespace
