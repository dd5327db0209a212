/*************************************************************************/
/*  test_popup_menu.cpp                                                  */
/*************************************************************************/
// PopupMenu beyond what the drop-down buttons use: highlight and choice
// rules by input events, submenus opened by the timer and closed by the
// auto-hide areas, a menu rebuilt or freed while open, the wheel, tooltips.

#include "widget_test_util.h"

#include "core/os/keyboard.h"
#include "scene/gui/popup_menu.h"

namespace {

// Menu at (10, 20), 80 by 60: panel margins 2, rows 10 high with 2 between,
// so row i spans global y 22 + 12 i .. 32 + 12 i; row_y(i) is its middle.
class PopupMenuTest : public WidgetTest {
protected:
	PopupMenu *m = nullptr;
	PopupMenu *sub = nullptr;
	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("panel", "PopupMenu", style("panel", 2, 2, 2, 2));
		theme->set_constant("vseparation", "PopupMenu", 2);
		theme->set_constant("hseparation", "PopupMenu", 3);
		m = place(memnew(PopupMenu), Rect2(10, 20, 80, 60));
		m->add_item("a", 1);
		m->add_submenu_item("more", "sub", 2);
		m->add_item("b", 3);
		m->add_item("c", 4);
		sub = memnew(PopupMenu);
		sub->set_name("sub");
		m->add_child(sub);
		sub->set_size(Size2(50, 40));
		sub->add_item("x", 7);
		sig->watch(m, "item_pressed", 1);
		sig->watch(sub, "item_pressed", 1, "sub.item_pressed");
		sig->watch(sub, "popup_hide", 0, "sub.popup_hide");
		m->popup();
		flush(); // a draw: the row offsets the submenu is placed by
	}
	static int row_y(int p_row) { return 27 + 12 * p_row; }
	void wait(float p_seconds) { tree->idle(p_seconds); }
	// The release goes to the control that had the press.
	void click(int p_x, int p_y, int p_button = BUTTON_LEFT) {
		press(p_x, p_y, p_button);
		release(p_x, p_y, p_button);
	}
};

TEST_F(PopupMenuTest, RestingOnASubmenuItemOpensItBesideTheRow) {
	motion(30, row_y(1));
	wait(0.2f);
	EXPECT_FALSE(sub->is_visible());
	wait(0.15f);
	ASSERT_TRUE(sub->is_visible());
	// The submenu's first row level with the hovered one.
	EXPECT_EQ(sub->get_global_pos(), Point2(90, 32));
	// Over the parent's other rows the submenu goes (deferred); over its own row it stays.
	sub->_input_event([] { InputEvent ev; ev.type = InputEvent::MOUSE_MOTION; ev.mouse_motion.x = -75; ev.mouse_motion.y = 3; return ev; }());
	flush();
	EXPECT_TRUE(sub->is_visible());
	struct Case {
		int y; // submenu coordinates
	} outside[] = { { -8 }, { 20 } };
	for (const Case &c : outside) {
		SCOPED_TRACE(c.y);
		if (!sub->is_visible()) {
			motion(30, row_y(2));
			motion(30, row_y(1));
			wait(0.35f);
		}
		ASSERT_TRUE(sub->is_visible());
		InputEvent ev;
		ev.type = InputEvent::MOUSE_MOTION;
		ev.mouse_motion.x = -75;
		ev.mouse_motion.y = c.y;
		sub->_input_event(ev);
		EXPECT_TRUE(sub->is_visible());
		flush();
		EXPECT_FALSE(sub->is_visible());
	}
	EXPECT_TRUE(m->is_visible());
}

TEST_F(PopupMenuTest, LeavingTheSubmenuItemCancelsAndComingBackRestarts) {
	motion(30, row_y(1));
	wait(0.2f);
	motion(30, row_y(0)); // away before the timer fires
	wait(0.2f);
	EXPECT_FALSE(sub->is_visible());
	motion(30, row_y(1)); // back: the timer starts again
	wait(0.35f);
	EXPECT_TRUE(sub->is_visible());
}

TEST_F(PopupMenuTest, ChoosingInASubmenuHidesOnlyIt) {
	click(30, row_y(1)); // a release on a submenu item opens it at once
	ASSERT_TRUE(sub->is_visible());
	EXPECT_EQ(take(), "");
	sub->activate_item(0);
	EXPECT_EQ(take(), "sub.item_pressed(7) sub.popup_hide");
	EXPECT_TRUE(m->is_visible());
}

TEST_F(PopupMenuTest, EnterAndReleaseRefuseDisabledItems) {
	motion(30, row_y(2));
	m->set_item_disabled(2, true);
	key(KEY_RETURN);
	click(30, row_y(2));
	EXPECT_EQ(take(), "");
	EXPECT_TRUE(m->is_visible());
	m->set_item_disabled(2, false);
	key(KEY_ENTER);
	EXPECT_EQ(take(), "item_pressed(3)");
}

// The highlight is dropped only when the pointer leaves the menu, so a menu
// closed by a mouse choice opens again with that row lit; and Enter reports
// a submenu item like any other item instead of opening its submenu.
TEST_F(PopupMenuTest, ReopenedMenuKeepsHighlightAndEnterReportsSubmenuItems) {
	motion(30, row_y(2));
	click(30, row_y(2));
	EXPECT_EQ(take(), "item_pressed(3)");
	ASSERT_FALSE(m->is_visible());
	motion(150, 150); // outside, while the menu is hidden
	struct Case {
		int key;
		int presses;
		const char *expected;
	} cases[] = {
		{ KEY_DOWN, 1, "item_pressed(4)" }, // from the kept row 2, not from the top
		{ KEY_UP, 2, "item_pressed(2)" }, // 3 -> 2 -> 1, the submenu item
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		m->popup();
		flush();
		for (int i = 0; i < c.presses; i++)
			key(c.key);
		key(KEY_RETURN);
		EXPECT_EQ(take(), c.expected);
		EXPECT_FALSE(m->is_visible());
	}
	EXPECT_FALSE(sub->is_visible());
}

TEST_F(PopupMenuTest, RebuiltMenuForgetsHighlightAndPendingSubmenu) {
	struct Case {
		const char *name;
		bool use_clear;
	} cases[] = { { "clear", true }, { "remove_item", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		m->clear();
		m->add_item("a", 1);
		m->add_submenu_item("more", "sub", 2);
		m->add_item("b", 3);
		m->add_item("c", 4);
		if (!m->is_visible())
			m->popup();
		flush();
		motion(30, row_y(1)); // timer pending for the submenu item
		if (c.use_clear) {
			m->clear();
			m->add_item("n", 9);
			m->add_item("o", 10);
		} else {
			m->remove_item(1); // "b" moves up to row 1
		}
		OutputCapture cap;
		key(KEY_UP); // no highlight any more: nothing
		key(KEY_RETURN);
		motion(30, row_y(1)); // onto the plain item that now holds row 1
		wait(0.35f);
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
		EXPECT_FALSE(sub->is_visible());
		EXPECT_EQ(take(), "");
		key(KEY_RETURN);
		EXPECT_EQ(take(), c.use_clear ? "item_pressed(10)" : "item_pressed(3)");
	}
	OutputCapture cap;
	m->remove_item(5);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_index out of size (size())." }));
}

TEST_F(PopupMenuTest, HandlerMayFreeTheMenu) {
	NodeFreer *freer = memnew(NodeFreer);
	freer->target = m;
	m->connect("item_pressed", freer, "free1");
	m->activate_item(2); // as a menu button's accelerator does
	EXPECT_EQ(freer->target, nullptr);
	memdelete(freer);
}

TEST_F(PopupMenuTest, WheelScrollsAMenuStickingOut) {
	m->set_size(Size2(80, 400));
	m->popup(); // kept inside: top 0, bottom beyond 300
	ASSERT_EQ(m->get_global_pos().y, 0);
	// One step: (10 + 2) * 3.
	click(30, 100, BUTTON_WHEEL_UP);
	EXPECT_EQ(m->get_global_pos().y, 0);
	click(30, 100, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(m->get_global_pos().y, -36);
	click(30, 100, BUTTON_WHEEL_UP);
	EXPECT_EQ(m->get_global_pos().y, 0);
}

TEST_F(PopupMenuTest, TooltipsAndHitTest) {
	m->set_item_tooltip(2, "third");
	struct Case {
		Point2 local;
		String expected;
	} cases[] = {
		{ Point2(5, 25), "third" }, // the gap above row 2 counts as row 2
		{ Point2(5, 35), "third" },
		{ Point2(5, 36), "" },
		{ Point2(-1, 30), "" },
		{ Point2(80, 30), "" },
		{ Point2(5, 1), "" }, // the panel's top margin
	};
	for (const Case &c : cases)
		EXPECT_EQ(m->get_tooltip(c.local), c.expected) << c.local.x << "," << c.local.y;
	OutputCapture cap;
	EXPECT_EQ(m->get_item_tooltip(9), "");
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_idx out of size (items.size())." }));
}

} // namespace
