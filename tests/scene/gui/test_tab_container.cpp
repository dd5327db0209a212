/*************************************************************************/
/*  test_tab_container.cpp                                               */
/*************************************************************************/
// TabContainer: which children are pages, the page layout, clicks by input
// events (before any draw too), removal, the scrolling strip, hiding the
// strip, titles and icons as page metadata, index checks.

#include "widget_test_util.h"

#include "scene/gui/popup.h"
#include "scene/gui/tab_container.h"

namespace {

// Current tab style margins 3, 2, 3, 2, the others 2, panel 1; glyphs 6
// wide, 10 high, so the strip is 14 high; arrows 8 by 8.
class TabContainerTest : public WidgetTest {
protected:
	TabContainer *tc = nullptr;
	Control *pages[3] = {};
	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("tab_fg", "TabContainer", style("fg", 3, 2, 3, 2));
		theme->set_stylebox("tab_bg", "TabContainer", style("bg", 2, 2, 2, 2));
		theme->set_stylebox("panel", "TabContainer", style("panel", 1, 1, 1, 1));
		theme->set_icon("increment", "TabContainer", tex(8, 8));
		theme->set_icon("decrement", "TabContainer", tex(8, 8));
		theme->set_constant("side_margin", "TabContainer", 4);
		tc = place(memnew(TabContainer), Rect2(0, 0, 200, 100));
		sig->watch(tc, "tab_changed", 1);
		// A popup before the pages is not a page.
		tc->add_child(memnew(Popup));
		const char *names[] = { "one", "two", "three" };
		for (int i = 0; i < 3; i++) {
			pages[i] = memnew(Control);
			pages[i]->set_name(names[i]);
			tc->add_child(pages[i]);
		}
	}
	void click(int p_x, int p_y) {
		press(p_x, p_y);
		release(p_x, p_y);
	}
	static Rect2 rect(Control *p_c) { return Rect2(p_c->get_pos(), p_c->get_size()); }
};

TEST_F(TabContainerTest, PagesAndTheirLayout) {
	EXPECT_EQ(take(), "tab_changed(0)");
	EXPECT_EQ(tc->get_tab_count(), 3);
	EXPECT_EQ(tc->get_current_tab(), 0);
	EXPECT_FALSE(pages[0]->is_hidden());
	EXPECT_TRUE(pages[1]->is_hidden());
	EXPECT_EQ(rect(pages[0]), Rect2(1, 15, 198, 84));
	tc->set_current_tab(2);
	EXPECT_EQ(take(), "tab_changed(2)");
	EXPECT_TRUE(pages[0]->is_hidden());
	EXPECT_FALSE(pages[2]->is_hidden());
	EXPECT_EQ(rect(pages[2]), Rect2(1, 15, 198, 84));
	tc->set_tabs_visible(false);
	EXPECT_EQ(rect(pages[2]), Rect2(1, 1, 198, 98));
	EXPECT_EQ(drawn(tc), "panel@0,0,200,100");
	tc->set_tabs_visible(true);
	EXPECT_EQ(rect(pages[2]), Rect2(1, 15, 198, 84));
}

TEST_F(TabContainerTest, ClicksOnTheStrip) {
	take();
	click(70, 5); // before any draw: no tab is known yet
	EXPECT_EQ(take(), "");
	// Widths 24 (current), 22, 34: 80 in all, centred from x 60.
	EXPECT_EQ(drawn(tc), "fg@60,0,24,14 bg@84,0,22,14 bg@106,0,34,14 panel@0,14,200,86 text:onetwothree@63,2");
	struct Case {
		int x, y;
		const char *log;
	} cases[] = {
		{ 59, 5, "" },
		{ 60, 5, "tab_changed(0)" },
		{ 84, 5, "tab_changed(1)" },
		{ 139, 14, "tab_changed(2)" },
		{ 140, 5, "" },
		{ 100, 15, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.x);
		tc->set_current_tab(0);
		drawn(tc);
		take();
		click(c.x, c.y);
		EXPECT_EQ(take(), c.log);
	}
}

TEST_F(TabContainerTest, ScrollingStrip) {
	tc->set_size(Size2(60, 100));
	// From x 0; 44 left for tabs beside the arrows: only "one" fits.
	EXPECT_EQ(drawn(tc), "fg@0,0,24,14 panel@0,14,60,86 tex8x8@44,3~ tex8x8@52,3 text:one@3,2");
	click(55, 5); // right arrow
	EXPECT_EQ(drawn(tc), "bg@0,0,22,14 panel@0,14,60,86 tex8x8@44,3 tex8x8@52,3 text:two@2,2");
	click(55, 5);
	EXPECT_EQ(drawn(tc), "bg@0,0,34,14 panel@0,14,60,86 tex8x8@44,3 tex8x8@52,3~ text:three@2,2");
	click(55, 5); // nothing more to the right
	click(47, 5); // left arrow
	EXPECT_EQ(drawn(tc), "bg@0,0,22,14 panel@0,14,60,86 tex8x8@44,3 tex8x8@52,3 text:two@2,2");
	tc->set_size(Size2(200, 100)); // all fit again: from the first tab
	EXPECT_EQ(drawn(tc), "fg@60,0,24,14 bg@84,0,22,14 bg@106,0,34,14 panel@0,14,200,86 text:onetwothree@63,2");
}

TEST_F(TabContainerTest, AlignLeftDropsTabsPastTheEdge) {
	tc->set_size(Size2(82, 100));
	tc->set_tab_align(TabContainer::ALIGN_LEFT);
	// 80 fit without the side margin: no arrows, "three" cut.
	EXPECT_EQ(drawn(tc), "fg@4,0,24,14 bg@28,0,22,14 panel@0,14,82,86 text:onetwo@7,2");
}

TEST_F(TabContainerTest, Removal) {
	tc->set_current_tab(2);
	take();
	tc->remove_child(pages[2]); // the current, last page
	EXPECT_EQ(take(), "");
	flush();
	EXPECT_EQ(take(), "tab_changed(1)");
	EXPECT_FALSE(pages[1]->is_hidden());
	memdelete(pages[2]);
	tc->remove_child(pages[0]); // before the current one: it stays current
	flush();
	EXPECT_EQ(take(), "tab_changed(0)");
	EXPECT_EQ(tc->get_current_tab(), 0);
	EXPECT_FALSE(pages[1]->is_hidden());
	memdelete(pages[0]);
	tc->remove_child(pages[1]); // the only page
	flush();
	EXPECT_EQ(take(), "");
	EXPECT_EQ(tc->get_current_tab(), 0);
	memdelete(pages[1]);
	EXPECT_EQ(tc->get_tab_count(), 0);
	OutputCapture cap;
	tc->set_current_tab(0);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_current out of size (get_tab_count())." }));
}

TEST_F(TabContainerTest, TitlesAndIconsAsMetadata) {
	tc->set_tab_title(1, "Second");
	tc->set_tab_icon(2, tex(4, 20));
	EXPECT_EQ(tc->get_tab_title(0), "one");
	EXPECT_EQ(tc->get_tab_title(1), "Second");
	EXPECT_EQ(String(pages[1]->get_meta("_tab_name")), "Second");
	EXPECT_TRUE(tc->get_tab_icon(2).is_valid());
	List<String> strings;
	tc->get_translatable_strings(&strings);
	ASSERT_EQ(strings.size(), 1);
	EXPECT_EQ(strings.front()->get(), "Second");
	// A taller icon raises the strip.
	tc->set_current_tab(0);
	EXPECT_EQ(rect(pages[0]), Rect2(1, 25, 198, 74));
	OutputCapture cap;
	tc->set_tab_title(3, "x");
	tc->set_tab_icon(-1, tex(1, 1));
	EXPECT_EQ(tc->get_tab_title(3), "");
	EXPECT_TRUE(tc->get_tab_icon(5).is_null());
	tc->set_tab_align(TabContainer::TabAlign(3));
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !child ' is true.", "Condition ' !child ' is true.", "Condition ' !child ' is true. returned: \"\"", "Condition ' !child ' is true. returned: Ref<Texture>()", "Index p_align out of size (3)." }));
	EXPECT_EQ(tc->get_tab_align(), TabContainer::ALIGN_CENTER);
}

} // namespace
