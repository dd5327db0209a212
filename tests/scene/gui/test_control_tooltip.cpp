/*************************************************************************/
/*  test_control_tooltip.cpp                                             */
/*************************************************************************/
// Pointer services: the pending tooltip and its timer, drag and drop from a
// press (travel threshold, start point, drop without asking), force_drag,
// the drag preview and its refusals, and warp_mouse outside the tree.

#include "gui_input_test_util.h"

#include "scene/gui/tooltip_popup.h"
#include "scene/main/timer.h"
#include "scene/resources/default_theme/default_theme.h"

namespace {

using ControlTooltipTest = GuiTreeTest;

// A motion with no button held records the control under the pointer and starts the timer. One
// with a button held clears the pending control and stops the timer. The steps share one window,
// so each starts from the state the last one left.
TEST_F(ControlTooltipTest, RestingPointerArmsTheTooltipTimerAndMotionCancelsIt) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(20, 30, 100, 100));
	a->set_tooltip("hello");
	Control::Window *r = rec(w);

	struct Step {
		const char *name;
		int x, y, mask;
		Control *pending;
		// Not local to the control: a starts at (20, 30), yet a pointer at (25, 35) is kept as
		// (25, 35). The held-button step expects that same old value, because cancelling clears
		// the control but leaves the position alone.
		Point2 pos;
		bool running;
	} steps[] = {
		{ "over a", 25, 35, 0, a, Point2(25, 35), true },
		{ "button held", 30, 40, 1, nullptr, Point2(25, 35), false },
		{ "over the root", 300, 250, 0, w, Point2(300, 250), true },
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.name);
		motion(s.x, s.y, s.mask);
		EXPECT_EQ(r->tooltip, s.pending);
		EXPECT_EQ(r->tooltip_pos, s.pos);
		EXPECT_EQ(r->tooltip_timer.get()->is_processing(), s.running);
		// Each arming motion has to give the full delay again, including the third step, which
		// follows a cancelled one.
		if (s.running) {
			EXPECT_FLOAT_EQ(r->tooltip_timer.get()->get_time_left(), 0.7f);
		}
	}
	// The text belongs to the whole control, so the point passed in makes no difference here.
	EXPECT_EQ(a->get_tooltip(Point2(3, 4)), "hello");
	EXPECT_EQ(a->_get_tooltip(), "hello");
}

TEST_F(ControlTooltipTest, AWindowRootOwnsAHiddenPopupWithALabelForItsLifetime) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	Control::Window *r = rec(w);
	// These stop the test on null, since both pointers are used without a check further down.
	ASSERT_NE(r->tooltip_popup.get(), nullptr);
	ASSERT_NE(r->tooltip_label.get(), nullptr);
	TooltipPanel *panel = Object::cast_to<TooltipPanel>(r->tooltip_popup.get());
	TooltipLabel *label = Object::cast_to<TooltipLabel>(r->tooltip_label.get());
	ASSERT_NE(panel, nullptr);
	ASSERT_NE(label, nullptr);
	// The timer first, then the popup; the label is the popup's only child.
	EXPECT_EQ(w->get_child(0), r->tooltip_timer.get());
	EXPECT_EQ(w->get_child(1), panel);
	// The panel's only child is the label, so freeing the panel takes the label with it.
	EXPECT_EQ(panel->get_child_count(), 1);
	EXPECT_EQ(label->get_parent(), panel);
	EXPECT_TRUE(panel->is_set_as_toplevel());
	EXPECT_FALSE(panel->is_visible());
	EXPECT_EQ(label->get_text(), "");

	// Their class names are what a theme styles them by.
	struct Kind {
		Object *o;
		const char *type;
		const char *base;
	} kinds[] = { { panel, "TooltipPanel", "Panel" }, { label, "TooltipLabel", "Label" } };
	for (const Kind &k : kinds) {
		SCOPED_TRACE(k.type);
		EXPECT_EQ(k.o->get_type(), k.type);
		EXPECT_EQ(k.o->get_type_name(), StringName(k.type));
		EXPECT_TRUE(k.o->is_type(k.base));
		EXPECT_TRUE(k.o->is_type("Control"));
		// The type is a plain character pointer, so it is compared through std::string; a bare ==
		// would compare addresses instead of letters. Each kind must also deny being the other
		// one's base class.
		EXPECT_FALSE(k.o->is_type(k.type == std::string("TooltipPanel") ? "Label" : "Panel"));
	}

	// Leaving the tree frees the popup and its label; coming back makes new ones.
	const ObjectID panel_id = panel->get_instance_ID();
	// Ids are kept because the pointers dangle once the nodes are freed, while looking up a freed
	// id simply gives null.
	const ObjectID label_id = label->get_instance_ID();
	root()->remove_child(w);
	EXPECT_EQ(ObjectDB::get_instance(panel_id), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(label_id), nullptr);
	// The timer goes as well, so nothing the window made for itself stays behind as a child.
	EXPECT_EQ(w->get_child_count(), 0);
	root()->add_child(w);
	// The record is fetched anew instead of through r, which was taken before the window left the
	// tree.
	ASSERT_NE(rec(w)->tooltip_popup.get(), nullptr);
	// Ids are compared and not addresses, as a new popup may be allocated where the freed one was.
	EXPECT_NE(rec(w)->tooltip_popup.get()->get_instance_ID(), panel_id);
	EXPECT_EQ(w->get_child_count(), 2);
}

TEST_F(ControlTooltipTest, TooltipNodesAScriptFreesAreNeitherUsedNorFreedAgain) {
	// A script reaches the window's tooltip nodes as its children
	// (get_children) and may free them; the window then goes on without.
	struct Row {
		const char *name;
		int child; // of the window: 0 the timer, 1 the panel
		bool label_only; // the label inside the panel instead
	} rows[] = { { "timer", 0, false }, { "panel", 1, false }, { "label", 1, true } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Each row damages its window for good, so it builds a fresh one and deletes it at the
		// end.
		GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
		GuiProbe *a = gadd("a", w, Rect2(0, 0, 100, 100));
		a->set_tooltip("x");
		// The window creates its timer and panel on entering the tree, before a is added, so
		// indexes 0 and 1 still name them and a comes third.
		Node *victim = w->get_child(row.child);
		memdelete(row.label_only ? victim->get_child(0) : victim);

		motion(10, 10); // arms the timer when it is there
		// Called directly in place of waiting for the timer. Showing and cancelling must both cope
		// with whichever node is gone.
		w->_window_show_tooltip();
		w->_window_cancel_tooltip();
		const Control::Window *r = rec(w);
		EXPECT_EQ(r->tooltip_timer.get() == nullptr, row.child == 0);
		// Freeing the panel also frees its label, so the label is gone in two rows but the panel
		// in only one. The record must read null for a freed node and still point at the others.
		EXPECT_EQ(r->tooltip_popup.get() == nullptr, row.child == 1 && !row.label_only);
		EXPECT_EQ(r->tooltip_label.get() == nullptr, row.child == 1);
		// Leaving the tree frees what is left, once.
		root()->remove_child(w);
		// The one child left is a, which the test added itself.
		EXPECT_EQ(w->get_child_count(), 1);
		memdelete(w);
	}
}

TEST_F(ControlTooltipTest, ShowingPlacesThePopupBesideThePointerInsideTheViewport) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 400, 300));
	a->set_tooltip("ab");

	// Style margins 3, 4, 5, 6 around text 2 glyphs of 7 wide, 10 high.
	Ref<Theme> theme = memnew(Theme);
	Ref<StyleBoxEmpty> sb = memnew(StyleBoxEmpty);
	// Left, top, right, bottom. The first two give the label's origin (3, 4); the sums 3 + 5 = 8
	// and 4 + 6 = 10 are what the popup adds to the text's width and height.
	const float margins[4] = { 3, 4, 5, 6 };
	for (int m = 0; m < 4; m++)
		sb->set_default_margin(Margin(m), margins[m]);
	theme->set_stylebox("panel", "TooltipPanel", sb);
	Ref<Font> font = memnew(Font);
	font->set_height(10);
	font->add_char('a', 0, Rect2(0, 0, 7, 10), Size2(), 7);
	font->add_char('b', 0, Rect2(7, 0, 7, 10), Size2(), 7);
	theme->set_font("font", "TooltipLabel", font);
	w->set_theme(theme);

	// The popup is 22 by 20 and goes 10 right of and 10 below the pointer, then is pushed back to
	// fit in 400 by 300. At x 390 it would start at 400, so it moves to 400 - 22 = 378; at y 295
	// it would start at 305, so it moves to 300 - 20 = 280.
	struct Row {
		const char *name;
		int x, y;
		Point2 pos;
	} rows[] = {
		{ "room to spare", 20, 30, Point2(30, 40) },
		{ "near the right edge", 390, 30, Point2(378, 40) },
		{ "near the bottom edge", 20, 295, Point2(30, 280) },
	};
	Control::Window *r = rec(w);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Starting hidden lets the visibility check below prove that this row's call showed the
		// popup.
		r->tooltip_popup.get()->hide();
		motion(row.x, row.y);
		ASSERT_EQ(r->tooltip, a);
		w->_window_show_tooltip();
		EXPECT_EQ(r->tooltip_label.get()->get_text(), "ab");
		EXPECT_TRUE(r->tooltip_popup.get()->is_visible());
		EXPECT_EQ(r->tooltip_popup.get()->get_pos(), row.pos);
		EXPECT_EQ(r->tooltip_popup.get()->get_size(), Size2(14 + 8, 10 + 10));
		// The label fills the popup inside the style's margins.
		EXPECT_EQ(r->tooltip_label.get()->get_rect(), Rect2(3, 4, 14, 10));
	}

	// Any motion cancels the tooltip and hides the popup again.
	motion(5, 5, 1);
	EXPECT_FALSE(r->tooltip_popup.get()->is_visible());
}

TEST_F(ControlTooltipTest, AnEmptyTextOrAMissingStyleShowsNoBrokenPopup) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 100, 100));
	Control::Window *r = rec(w);

	// The control has no text yet, so showing must leave the popup hidden even with the pointer
	// resting on it.
	motion(10, 10);
	w->_window_show_tooltip();
	EXPECT_FALSE(r->tooltip_popup.get()->is_visible());

	// No theme anywhere holds the style: the text is shown without margins.
	a->set_tooltip("x");
	// Moves by one unit to arm the tooltip again after the text was set. The popup is then
	// expected at (11 + 10, 10 + 10).
	motion(11, 10);
	// Capturing starts only now, so the check covers just the errors printed while showing.
	varlo_test::OutputCapture out;
	w->_window_show_tooltip();
	EXPECT_TRUE(out.errors().empty());
	EXPECT_TRUE(r->tooltip_popup.get()->is_visible());
	EXPECT_EQ(r->tooltip_popup.get()->get_pos(), Point2(21, 20));
	EXPECT_EQ(r->tooltip_label.get()->get_text(), "x");
}

TEST_F(ControlTooltipTest, TheDefaultThemeFramesTheTextWithFourPixels) {
	make_default_theme();
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 100, 100));
	a->set_tooltip("x");
	Control::Window *r = rec(w);
	motion(20, 30);
	w->_window_show_tooltip();
	// The label, one line of the built-in font, sits inside the panel's
	// 4-pixel frame.
	const Size2 text = r->tooltip_label.get()->get_combined_minimum_size();
	// The height is fixed by the font, whereas the width is only required to be positive and is
	// then reused in the rectangles below.
	EXPECT_EQ(text.height, 13);
	EXPECT_GT(text.width, 0);
	EXPECT_EQ(r->tooltip_label.get()->get_font("font"), Theme::get_default()->get_font("font", "TooltipLabel"));
	// The pointer at (20, 30) plus 10 each way gives the origin, and 4 pixels on both sides add 8
	// to each dimension.
	EXPECT_EQ(r->tooltip_popup.get()->get_rect(), Rect2(30, 40, 8 + text.width, 8 + text.height));
	EXPECT_EQ(r->tooltip_label.get()->get_rect(), Rect2(Point2(4, 4), text));
	EXPECT_EQ(r->tooltip_label.get()->get_color("font_color"), Color(0, 0, 0, 1));
	EXPECT_EQ(r->tooltip_label.get()->get_constant("shadow_offset_y"), 1);
	// The default theme is shared by all tests in the process. Left in place, it would supply the
	// very style that the missing-style test needs to be absent.
	clear_default_theme();
}

// Unlike a motion with a button held, a press alone leaves the control pending and the timer
// running.
TEST_F(ControlTooltipTest, APressOverAControlKeepsTheTooltipPending) {
	GuiProbe *w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
	GuiProbe *a = gadd("a", w, Rect2(0, 0, 100, 100));
	motion(10, 10);
	press(10, 10);
	EXPECT_EQ(rec(w)->tooltip, a);
	EXPECT_TRUE(rec(w)->tooltip_timer.get()->is_processing());
}

TEST_F(ControlTooltipTest, CursorShapeIsTheDefaultShapeEverywhere) {
	GuiProbe *a = gadd("a", nullptr, Rect2(0, 0, 100, 100));
	EXPECT_EQ(a->get_cursor_shape(Point2(1, 1)), Control::CURSOR_ARROW);
	a->set_default_cursor_shape(Control::CURSOR_IBEAM);
	EXPECT_EQ(a->get_default_cursor_shape(), Control::CURSOR_IBEAM);
	EXPECT_EQ(a->get_cursor_shape(Point2(99, 0)), Control::CURSOR_IBEAM);
	// The two enums are declared separately, so a value inserted into just one of them could shift
	// this entry and break the match.
	EXPECT_EQ((int)Control::CURSOR_HELP, (int)OS::CURSOR_HELP);
}

class ControlDragTest : public GuiTreeTest {
protected:
	GuiProbe *w = nullptr, *a = nullptr, *b = nullptr;

	void SetUp() override {
		GuiTreeTest::SetUp();
		w = gadd("w", nullptr, Rect2(0, 0, 400, 300));
		// With the root ignoring the mouse, the gap between a and b belongs to nobody and the log
		// holds entries of those two alone.
		w->set_ignore_mouse(true);
		a = gadd("a", w, Rect2(0, 0, 100, 100));
		b = gadd("b", w, Rect2(200, 0, 100, 100));
	}
};

TEST_F(ControlDragTest, TravelBeyondTenAsksForDataOnceAtTheStartPoint) {
	struct Row {
		const char *name;
		Variant offer;
		// Three parts split by bars: what the motion to 21, the motion to 210 and the release each
		// log. Positions are local to the receiver, so 210 reads as 10 in b, which starts at 200,
		// but stays 210 in a.
		const char *expected;
		// An accepted offer takes the mouse focus away from a, so b sees the later events. Without
		// an offer a keeps the focus, and gets the motion and release even outside its own area.
		Control *holder_after;
	} rows[] = {
		{ "offer", Variant("payload"), "a:drag?10,10 a:motion@21,10 a:can_drop?21,10 | a:exit b:enter b:motion@10,10 b:can_drop?10,10 | b:drop:payload@10,10", nullptr },
		{ "no offer", Variant(), "a:drag?10,10 a:motion@21,10 | a:motion@210,10 | a:release1@210,10", a },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		a->drag_offer = row.offer;
		press(10, 10);
		motion(20, 10, 1, 10, 0);
		// Exactly 10 units of travel is not yet a drag.
		EXPECT_EQ(rec(w)->drag_attempted, false);
		// Drops the entries of the press and of the first motion, so the comparison starts at the
		// step that crosses the threshold.
		take();
		std::string got;
		// One more unit brings the travel to 11. The data is asked for at the press point (10,
		// 10), not where the pointer is now.
		motion(21, 10, 1, 1, 0);
		EXPECT_EQ(rec(w)->mouse_focus, row.holder_after);
		got += take() + " | ";
		motion(210, 10, 1, 189, 0);
		got += take() + " | ";
		release(210, 10);
		got += take();
		EXPECT_EQ(got, row.expected);
		EXPECT_EQ(rec(w)->drag_data.get_type(), Variant::NIL);
		// Parks the pointer over neither control, so the next row does not inherit a hover, and
		// the entries this causes are thrown away.
		motion(390, 290);
		take();
	}
}

TEST_F(ControlDragTest, ForcedDragDropsOnTheNextLeftRelease) {
	varlo_test::OutputCapture out;
	// Empty data cannot be dragged: the call reports one error and starts nothing.
	a->force_drag(Variant(), nullptr);
	ASSERT_EQ(out.errors().size(), 1u);
	EXPECT_EQ(out.errors()[0], "Condition ' p_data.get_type()==Variant::NIL ' is true.");

	GuiProbe *preview = memnew(GuiProbe);
	preview->tag = "preview";
	preview->set_size(Size2(300, 300));
	// The preview is placed at the last known pointer position, so the pointer has to move before
	// the drag is forced.
	motion(50, 60);
	a->force_drag(Variant("x"), preview);
	EXPECT_EQ(rec(w)->drag_preview, preview);
	EXPECT_EQ(preview->get_parent(), w);
	EXPECT_EQ(preview->get_pos(), Point2(50, 60));
	take();

	// The preview covers the pointer but is never hit.
	motion(250, 50);
	EXPECT_EQ(preview->get_pos(), Point2(250, 50));
	EXPECT_EQ(take(), "a:exit b:enter b:motion@50,50");
	// Button 2 does not end the drag; only the left release below does.
	release(250, 50, 2);
	EXPECT_EQ(rec(w)->drag_preview, preview);
	release(250, 50);
	// No can_drop entry appears here or in the motion before it: with a forced drag b is handed
	// the data without being asked.
	EXPECT_EQ(take(), "b:drop:x@50,50");
	EXPECT_EQ(rec(w)->drag_preview, nullptr);
	EXPECT_EQ(w->get_child_count(), 4); // a, b, the tooltip timer and popup
}

TEST_F(ControlDragTest, ABadPreviewIsRefusedAndTheCurrentOneStays) {
	GuiProbe *first = memnew(GuiProbe);
	a->set_drag_preview(first);
	ASSERT_EQ(rec(w)->drag_preview, first);

	// Gives child a parent while both stay outside the tree, so it passes the tree check and fails
	// on the parent check.
	Control *orphan_parent = memnew(Control);
	Control *child = memnew(Control);
	orphan_parent->add_child(child);

	varlo_test::OutputCapture out;
	a->set_drag_preview(nullptr);
	a->set_drag_preview(b);
	a->set_drag_preview(child);
	Control *outside = memnew(Control);
	Control *loose = memnew(Control);
	outside->set_drag_preview(loose);
	// One message for each refused call, in call order.
	const std::vector<std::string> expected = {
		"Parameter ' p_control ' is null.",
		"Condition ' p_control->is_inside_tree() ' is true.",
		"Condition ' p_control->get_parent()!=__null ' is true.",
		"Condition ' !is_inside_tree() || !data.window ' is true.",
	};
	EXPECT_EQ(out.errors(), expected);
	EXPECT_EQ(rec(w)->drag_preview, first);

	// A valid one replaces it.
	GuiProbe *second = memnew(GuiProbe);
	a->set_drag_preview(second);
	EXPECT_EQ(rec(w)->drag_preview, second);
	EXPECT_EQ(second->get_parent(), w);
	EXPECT_TRUE(second->is_set_as_toplevel());

	// Hiding the window root ends the drag and frees the preview.
	a->force_drag(Variant(1), nullptr);
	// The preview and the data must both go, or a later release could still drop something from a
	// hidden window.
	w->hide();
	EXPECT_EQ(rec(w)->drag_preview, nullptr);
	EXPECT_EQ(rec(w)->drag_data.get_type(), Variant::NIL);

	// Refused previews were never taken into the tree, so the test still owns them. The accepted
	// ones became children of the window and must not be deleted here.
	memdelete(orphan_parent);
	memdelete(outside);
	memdelete(loose);
}

TEST_F(ControlDragTest, APreviewFreedByItsMakerIsForgotten) {
	GuiProbe *preview = memnew(GuiProbe);
	a->force_drag(Variant("x"), preview);
	ASSERT_EQ(rec(w)->drag_preview, preview);
	// The record must notice the deletion by itself, since nobody tells the window about it.
	memdelete(preview);
	EXPECT_EQ(rec(w)->drag_preview, nullptr);
	// The pointer moving on and the drop touch nothing freed.
	motion(250, 50);
	release(250, 50);
	// The drop still happens, because only the preview is gone and the data remains. No exit from
	// a is logged, as no motion in this test put the pointer there.
	EXPECT_EQ(take(), "b:enter b:motion@50,50 b:drop:x@50,50");
}

TEST_F(ControlDragTest, WarpMouseOutsideTheTreeFails) {
	Control *c = memnew(Control);
	varlo_test::OutputCapture out;
	c->warp_mouse(Point2(1, 2));
	// The count is asserted first because the next line reads element 0.
	ASSERT_EQ(out.errors().size(), 1u);
	EXPECT_EQ(out.errors()[0], "Condition ' !is_inside_tree() ' is true.");
	memdelete(c);
}

} // namespace
