/*************************************************************************/
/*  test_tabs.cpp                                                        */
/*************************************************************************/
// Tabs: minimum size, the drawn row, clicks by input events, removal rules
// and index checks.

#include "widget_test_util.h"

#include "scene/gui/tabs.h"

namespace {

// Current tab style margins 3, 2, 3, 2; the others 2 on every side; glyphs
// 6 wide, 10 high; hseparation 2.
class TabsTest : public WidgetTest {
protected:
	Tabs *tabs = nullptr;
	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("tab_fg", "Tabs", style("fg", 3, 2, 3, 2));
		theme->set_stylebox("tab_bg", "Tabs", style("bg", 2, 2, 2, 2));
		theme->set_constant("hseparation", "Tabs", 2);
		tabs = place(memnew(Tabs), Rect2(10, 10, 300, 20));
		sig->watch(tabs, "tab_changed", 1);
	}
	void three() {
		tabs->add_tab("ab", Ref<Texture>());
		tabs->add_tab("c", tex(8, 8));
		tabs->add_tab("", tex(5, 14)); // icon only: no separation
	}
};

TEST_F(TabsTest, MinimumSizeAndDrawnRow) {
	EXPECT_EQ(tabs->get_minimum_size(), Size2(0, 14));
	EXPECT_EQ(drawn(tabs), "");
	three();
	EXPECT_EQ(take(), ""); // adding changes no current tab
	EXPECT_EQ(tabs->get_minimum_size(), Size2(18 + 20 + 9, 14));
	EXPECT_EQ(drawn(tabs), "fg@0,0,18,20 bg@18,0,20,20 bg@38,0,9,20 tex8x8@20,6 tex5x14@40,3 text:abc@3,5");
	tabs->set_tab_icon(2, tex(5, 30)); // taller than style and font: sets the height alone
	EXPECT_EQ(tabs->get_minimum_size().height, 30);
}

TEST_F(TabsTest, ClicksByEvents) {
	three();
	drawn(tabs); // lays out the right edges
	struct Case {
		int x; // local
		int button;
		bool pressed;
		const char *log;
		int current;
	} cases[] = {
		{ 17, BUTTON_LEFT, true, "tab_changed(0)", 0 },
		{ 18, BUTTON_LEFT, true, "tab_changed(1)", 1 },
		{ 46, BUTTON_LEFT, true, "tab_changed(2)", 2 },
		{ 47, BUTTON_LEFT, true, "", 2 }, // right of the last tab
		{ 5, BUTTON_RIGHT, true, "", 2 },
		{ 5, BUTTON_LEFT, false, "", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.x);
		button(10 + c.x, 15, c.button, c.pressed);
		if (c.pressed)
			button(10 + c.x, 15, c.button, false);
		EXPECT_EQ(take(), c.log);
		EXPECT_EQ(tabs->get_current_tab(), c.current);
	}
	tabs->set_current_tab(2);
	EXPECT_EQ(take(), "tab_changed(2)"); // already current: reported again
}

TEST_F(TabsTest, RemovalRules) {
	struct Case {
		int current;
		int remove;
		const char *log;
		int after;
	} cases[] = {
		{ 1, 1, "tab_changed(0)", 0 }, // the one before becomes current
		{ 0, 0, "tab_changed(0)", 0 },
		{ 0, 2, "tab_changed(0)", 0 }, // right of it: reported unchanged
		{ 2, 2, "tab_changed(1)", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.remove);
		while (tabs->get_tab_count())
			tabs->remove_tab(0);
		three();
		tabs->set_current_tab(c.current);
		take();
		tabs->remove_tab(c.remove);
		EXPECT_EQ(take(), c.log);
		EXPECT_EQ(tabs->get_current_tab(), c.after);
	}
	while (tabs->get_tab_count() > 1)
		tabs->remove_tab(0);
	take();
	tabs->remove_tab(0);
	EXPECT_EQ(take(), "tab_changed(-1)");
	tabs->add_tab("n", Ref<Texture>());
	EXPECT_EQ(tabs->get_current_tab(), -1);
	EXPECT_EQ(drawn(tabs), "bg@0,0,10,20 text:n@2,5");
}

TEST_F(TabsTest, BadIndicesChangeNothing) {
	three();
	take();
	OutputCapture cap;
	tabs->set_current_tab(3);
	tabs->set_current_tab(-1);
	tabs->remove_tab(3);
	tabs->set_tab_title(-1, "x");
	tabs->set_tab_icon(3, tex(1, 1));
	EXPECT_EQ(tabs->get_tab_title(3), "");
	EXPECT_TRUE(tabs->get_tab_icon(-1).is_null());
	const std::string tab_msg = "Index p_tab out of size (tabs.size()).";
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_current out of size (get_tab_count()).", "Index p_current out of size (get_tab_count()).", "Index p_idx out of size (tabs.size()).", tab_msg, tab_msg, tab_msg, tab_msg }));
	EXPECT_EQ(take(), "");
	EXPECT_EQ(tabs->get_tab_count(), 3);
	EXPECT_EQ(tabs->get_current_tab(), 0);
}

} // namespace
