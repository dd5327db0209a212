/*************************************************************************/
/*  test_button_array.cpp                                                */
/*************************************************************************/
// Button arrays: selection rules, erasing, the dynamic properties (a
// negative count refused before anything moves), minimum-size announcements
// of every list change, alignments and drawing, and input.

#include "widget_test_util.h"

#include "scene/gui/box_container.h"
#include "scene/gui/button_array.h"

namespace {

// Buttons: style margins 2 on each side, texts 6 per character, height 10;
// "ab" is 12 + 4 = 16 wide and 14 high, with 3 between buttons.
class ButtonArrayTest : public WidgetTest {
protected:
	// Owned by the tree once placed. At x 10, so a window x is a button position plus 10.
	HButtonArray *ba = nullptr;
	// Both array types get the same styles under their own theme type. ALIGN_BEGIN puts buttons of
	// "ab" at x 0, 19 and 38, which the pointer tests rely on.
	void SetUp() override {
		WidgetTest::SetUp();
		for (const char *type : { "HButtonArray", "VButtonArray" }) {
			for (const char *s : { "normal", "selected", "hover", "focus" })
				theme->set_stylebox(s, type, style(s, 2, 2, 2, 2));
			theme->set_constant("button_separator", type, 3);
			theme->set_constant("icon_separator", type, 1);
		}
		ba = place(memnew(HButtonArray), Rect2(10, 10, 100, 20));
		ba->set_align(ButtonArray::ALIGN_BEGIN);
		sig->watch(ba, "button_selected", 1);
	}
	// Appends to what is there. The first button added to an empty array becomes the selected one.
	void fill(int p_n) {
		for (int i = 0; i < p_n; i++)
			ba->add_button("ab");
	}
	// Forces a pending redraw through now, so that the pointer tests start from an array that has
	// been drawn with its current buttons.
	void draw() {
		ba->update();
		flush();
	}
};

TEST_F(ButtonArrayTest, SelectionFollowsErasing) {
	EXPECT_EQ(ba->get_selected(), -1);
	fill(4);
	EXPECT_EQ(ba->get_selected(), 0);
	// Erasing at or before the selection moves it down by one, but not below 0 while buttons
	// remain: selected 2, erased 0 gives 1, and 0, 0 gives 0. Erasing after it, as in 1, 2,
	// changes nothing.
	struct Row {
		int selected, erase, expected;
	} rows[] = { { 1, 2, 1 }, { 2, 0, 1 }, { 2, 2, 1 }, { 0, 0, 0 }, { 3, 3, 2 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.erase);
		ba->clear();
		fill(4);
		ba->set_selected(r.selected);
		ba->erase_button(r.erase);
		EXPECT_EQ(ba->get_selected(), r.expected);
	}
	ba->clear();
	EXPECT_EQ(ba->get_selected(), -1);
	fill(1);
	ba->erase_button(0);
	EXPECT_EQ(ba->get_selected(), -1);
	// Covers the whole test: adding, erasing, clearing and set_selected() never emit
	// "button_selected".
	EXPECT_EQ(take(), "");
}

// A negative count is refused before the selection moves.
TEST_F(ButtonArrayTest, CountPropertyChecksFirst) {
	fill(3);
	ba->set_selected(2);
	{
		OutputCapture cap;
		ba->set("button/count", -1);
		EXPECT_EQ(cap.errors().size(), 1u);
	}
	EXPECT_EQ(ba->get_button_count(), 3);
	EXPECT_EQ(ba->get_selected(), 2);

	// Shrinking below the selection pulls it to the last button left, here from 2 to 0. Zero
	// buttons give -1, and growing from empty selects 0 again.
	ba->set("button/count", 1);
	EXPECT_EQ(ba->get_selected(), 0);
	ba->set("button/count", 0);
	EXPECT_EQ(ba->get_selected(), -1);
	ba->set("button/count", 2);
	EXPECT_EQ(ba->get_selected(), 0);
	ba->set("button/1/text", "xy");
	EXPECT_EQ(std::string(String(ba->get("button/1/text")).utf8().get_data()), "xy");
	EXPECT_EQ((int)ba->get("button/count"), 2);

	OutputCapture cap;
	// Two buttons exist at this point, so indices 5 and 9 are both refused, each with its own
	// message.
	ba->set("button/5/text", "no");
	ba->set_selected(9);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index idx out of size (buttons.size()).", "Index p_selected out of size (buttons.size())." }));
}

// Every change of the list moves the minimum size and tells the layout.
TEST_F(ButtonArrayTest, ListChangesRelayoutTheContainer) {
	HBoxContainer *box = place(memnew(HBoxContainer), Rect2(0, 100, 10, 40));
	HButtonArray *a = memnew(HButtonArray);
	// This array is created directly, not with place(), and gets the theme by hand before it is
	// measured.
	a->set_theme(theme);
	box->add_child(a);
	flush();
	// The rows build on each other. "ab" needs 16; the icon button adds the gap 3, icon 5,
	// separator 1 despite its empty text, and margins 4, for 29. Erasing button 0 leaves the icon
	// button's 10.
	struct Row {
		const char *what;
		float width;
	} rows[] = {
		{ "add", 16 },
		{ "add icon", 16 + 3 + 5 + 1 + 4 },
		{ "erase", 5 + 1 + 4 },
		{ "clear", 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		std::string w = r.what;
		if (w == "add")
			a->add_button("ab");
		else if (w == "add icon")
			a->add_icon_button(tex(5, 5), "");
		else if (w == "erase")
			a->erase_button(0);
		else
			a->clear();
		// Flushed twice so that a sort queued while the first flush runs is also carried out
		// before the size is read.
		flush();
		flush();
		EXPECT_EQ(a->get_size().width, r.width);
	}
}

TEST_F(ButtonArrayTest, AlignmentsAndDrawing) {
	fill(3); // minimum 3 * 16 + 2 * 3 = 54 of 100: 46 spare
	EXPECT_EQ(ba->get_minimum_size(), Size2(54, 14));
	// Centre starts at 46 / 2 = 23 and end at 46. Fill adds 23 to each of the two gaps, so the
	// second button is at 16 + 3 + 23 = 42. Expand-fill widens each button by 46 / 3, rounded down
	// to 15, giving 31. A value outside the enum lays out like begin.
	struct Row {
		ButtonArray::Align align;
		const char *expected;
	} rows[] = {
		{ ButtonArray::ALIGN_BEGIN, "selected@0,0,16,20 normal@19,0,16,20 normal@38,0,16,20" },
		{ ButtonArray::ALIGN_CENTER, "selected@23,0,16,20 normal@42,0,16,20 normal@61,0,16,20" },
		{ ButtonArray::ALIGN_END, "selected@46,0,16,20 normal@65,0,16,20 normal@84,0,16,20" },
		{ ButtonArray::ALIGN_FILL, "selected@0,0,16,20 normal@42,0,16,20 normal@84,0,16,20" },
		{ ButtonArray::ALIGN_EXPAND_FILL, "selected@0,0,31,20 normal@34,0,31,20 normal@68,0,31,20" },
		{ ButtonArray::Align(9), "selected@0,0,16,20 normal@19,0,16,20 normal@38,0,16,20" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE((int)r.align);
		ba->set_align(r.align);
		std::string d = drawn(ba);
		// Cuts the string at the first text entry, leaving the button boxes that alignment is
		// about.
		EXPECT_EQ(d.substr(0, d.find(" text:")), r.expected);
	}
	ba->set_align(ButtonArray::ALIGN_BEGIN);
	// Widens the drawn buttons to 20, which puts them at 0, 23 and 46, but does not enter the
	// minimum size, still 54 at the end.
	ba->set("button/min_button_size", 20);
	ba->grab_focus();
	std::string d = drawn(ba);
	EXPECT_EQ(d.substr(0, d.find(" text:")), "selected@0,0,20,20 focus@0,0,20,20 normal@23,0,20,20 normal@46,0,20,20");
	EXPECT_EQ(ba->get_minimum_size(), Size2(54, 14));
}

TEST_F(ButtonArrayTest, ClicksHoverAndKeys) {
	fill(3);
	draw();
	sig->watch(ba, "mouse_sub_enter", 0);
	motion(10 + 20, 20);
	EXPECT_EQ(ba->get_hovered(), 1);
	// Local x 17 lies between the first button's end at 16 and the second's start at 19. Moving
	// into the gap is a hover change too, so it emits "mouse_sub_enter" a second time.
	motion(10 + 17, 20); // in the gap
	EXPECT_EQ(ba->get_hovered(), -1);
	EXPECT_EQ(take(), "mouse_sub_enter mouse_sub_enter");
	press(10 + 40, 20);
	EXPECT_EQ(take(), "button_selected(2)");
	// Pressing the button that is already selected reports it again.
	press(10 + 40, 20);
	EXPECT_EQ(take(), "button_selected(2)");
	press(10 + 80, 20); // past the last button
	EXPECT_EQ(take(), "");

	ba->grab_focus();
	// Button 2 is the last, so Right cannot move and the key is left for others to use. Left moves
	// to 1 and is consumed.
	key(KEY_RIGHT);
	EXPECT_FALSE(consumed(ba->get_window()));
	key(KEY_LEFT);
	EXPECT_TRUE(consumed(ba->get_window()));
	EXPECT_EQ(ba->get_selected(), 1);
	// A horizontal array does not react to the vertical keys, so the log holds Left's report
	// alone.
	key(KEY_UP);
	EXPECT_EQ(ba->get_selected(), 1);
	EXPECT_EQ(take(), "button_selected(1)");
	ba->set_selected(0);
	EXPECT_EQ(take(), "");
}

} // namespace
