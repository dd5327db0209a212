/*************************************************************************/
/*  test_check_button.cpp                                                */
/*************************************************************************/
// CheckBox, CheckButton and ToolButton: construction defaults, the mark
// chosen by the stored state (radio below a ButtonGroup) and its place,
// and the flat tool button.

#include "widget_test_util.h"

#include "scene/gui/button_group.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/tool_button.h"

namespace {

// Each mark gets its own width, from 13 to 16 for the box and 29 or 30 for the switch, so the size
// in a drawn entry tells which icon was chosen.
class CheckButtonTest : public WidgetTest {
protected:
	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_icon("checked", "CheckBox", tex(16, 16));
		theme->set_icon("unchecked", "CheckBox", tex(15, 16));
		theme->set_icon("radio_checked", "CheckBox", tex(14, 16));
		theme->set_icon("radio_unchecked", "CheckBox", tex(13, 16));
		theme->set_icon("on", "CheckButton", tex(30, 12));
		theme->set_icon("off", "CheckButton", tex(29, 12));
		// These styles have no margins, so expected positions follow from control and icon sizes
		// alone. No focus style is set.
		for (const char *type : { "CheckBox", "CheckButton", "ToolButton" })
			for (const char *s : { "normal", "pressed", "hover", "disabled" })
				theme->set_stylebox(s, type, style(s));
	}
};

// The background follows the press in progress, the mark follows the stored state. They differ
// while the mouse button is down.
TEST_F(CheckButtonTest, CheckBoxTogglesOnReleaseAndShowsTheStoredState) {
	CheckBox *c = place(memnew(CheckBox), Rect2(10, 10, 100, 21));
	EXPECT_TRUE(c->is_toggle_mode());
	EXPECT_EQ(c->get_text_align(), Button::ALIGN_LEFT);
	sig->watch(c, "toggled", 1);
	// The mark is centred vertically: (21 - 16) / 2 = 2.5, rounded down to 2. Its width of 15 is
	// the unchecked icon.
	EXPECT_EQ(drawn(c), "normal@0,0,100,21 tex15x16@0,2");
	motion(20, 20);
	press(20, 20);
	// Held down: the background is pressed, the mark still unchecked.
	EXPECT_EQ(drawn(c), "pressed@0,0,100,21 tex15x16@0,2");
	release(20, 20);
	EXPECT_EQ(take(), "toggled(True)");
	EXPECT_EQ(drawn(c), "pressed@0,0,100,21 tex16x16@0,2");
}

TEST_F(CheckButtonTest, RadioMarksFollowNodeParentsNotMembership) {
	ButtonGroup *g = place(memnew(ButtonGroup), Rect2(0, 0, 400, 300));
	CheckBox *member = place(memnew(CheckBox), Rect2(0, 0, 50, 20), g);
	// A plain node between breaks membership but not the radio look.
	Node *plain = memnew(Node);
	// The radio look is decided by searching up through the parents, so it passes this node.
	// Membership does not, and "loose" stays a free check box.
	g->add_child(plain);
	CheckBox *loose = place(memnew(CheckBox), Rect2(0, 30, 50, 20), plain);
	EXPECT_TRUE(member->is_radio());
	EXPECT_TRUE(loose->is_radio());
	EXPECT_TRUE(member->get_click_on_press());
	// Joining a group is what turns on click-on-press, so this flag shows that "loose" never
	// joined although it looks like a radio.
	EXPECT_FALSE(loose->get_click_on_press());
	// Presses the member so that both radio marks are seen: 14 wide for checked, 13 for the one
	// outside the group's choice.
	g->set_pressed_button(member);
	EXPECT_EQ(drawn(member), "pressed@0,0,50,20 tex14x16@0,2");
	EXPECT_EQ(drawn(loose), "normal@0,0,50,20 tex13x16@0,2");
}

// The switch is at 100 - 30 = 70 and (21 - 12) / 2, rounded down to 4. Using its own width, "off"
// would sit at 71 and jump by a pixel when toggled.
TEST_F(CheckButtonTest, CheckButtonSwitchAtTheRightEdge) {
	CheckButton *c = place(memnew(CheckButton), Rect2(10, 10, 100, 21));
	EXPECT_TRUE(c->is_toggle_mode());
	EXPECT_EQ(c->get_text_align(), Button::ALIGN_LEFT);
	// Placed by the "on" icon also while "off" is drawn.
	EXPECT_EQ(drawn(c), "normal@0,0,100,21 tex29x12@70,4");
	c->set_pressed(true);
	EXPECT_EQ(drawn(c), "pressed@0,0,100,21 tex30x12@70,4");
	// Narrower than the switch: the position becomes 20 - 30 = -10 and is not held at 0, so the
	// right edges still meet.
	c->set_size(Size2(20, 21));
	EXPECT_EQ(drawn(c), "pressed@0,0,20,21 tex30x12@-10,4");
}

TEST_F(CheckButtonTest, ToolButtonIsFlat) {
	ToolButton *t = place(memnew(ToolButton), Rect2(10, 10, 40, 20));
	EXPECT_TRUE(t->is_flat());
	// A flat button in its normal state draws no background, and with neither text nor icon
	// nothing is left to draw.
	EXPECT_EQ(drawn(t), "");
	motion(20, 20);
	EXPECT_EQ(drawn(t), "hover@0,0,40,20");
	t->set_disabled(true);
	// Disabled wins over hover, though the pointer is still inside, and is drawn in spite of flat.
	EXPECT_EQ(drawn(t), "disabled@0,0,40,20");
}

} // namespace
