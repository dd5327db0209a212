/*************************************************************************/
/*  test_button.cpp                                                      */
/*************************************************************************/
// BaseButton's press state machine and activation order, ButtonGroup's one
// choice, and Button's minimum size and drawing, driven through the tree's
// input path.

#include "widget_test_util.h"

#include "scene/gui/button.h"
#include "scene/gui/button_group.h"

namespace {

// Logs its virtual activation hooks beside the signals.
class HookButton : public Button {
	// Lets the test see where the virtual hooks fall relative to the signals: both write to the
	// same log, so one string from take() holds the full order.
	OBJ_TYPE(HookButton, Button);

protected:
	// ControlProbe::log may be null, for instance while no test is collecting, so the hook checks
	// it before writing.
	void pressed() override {
		if (ControlProbe::log)
			ControlProbe::log->push_back("hook_pressed");
	}
	// The argument is spelled "True" or "False" to match how the signal log prints a bool, so hook
	// and signal entries read alike in the expected strings.
	void toggled(bool p_on) override {
		if (ControlProbe::log)
			ControlProbe::log->push_back(std::string("hook_toggled(") + (p_on ? "True" : "False") + ")");
	}
	static void _bind_methods() {}
};

// Shared by the BaseButton, ButtonGroup and Button tests. The event helpers, the theme and the
// signal log come from WidgetTest; this class adds a logged button and a full click.
class ButtonTest : public WidgetTest {
protected:
	// A 100 by 20 button at (10, 10), its signals logged.
	template <class T = Button>
	T *make_button(Node *p_parent = nullptr, const Rect2 &p_rect = Rect2(10, 10, 100, 20)) {
		// The node is placed first and watched afterwards. The number given to watch is the
		// signal's argument count, which is why "toggled" is logged with its value and the other
		// two as bare names.
		T *b = place(memnew(T), p_rect, p_parent);
		sig->watch(b, "pressed", 0);
		sig->watch(b, "released", 0);
		sig->watch(b, "toggled", 1);
		return b;
	}
	// Moves before pressing so that the button under the point is already hovered, as with a real
	// pointer. Coordinates are the window's: the default button covers x 10 to 110 and y 10 to 30,
	// so (20, 20) is inside.
	void click(int p_x, int p_y) {
		motion(p_x, p_y);
		press(p_x, p_y);
		release(p_x, p_y);
	}
};

// In each row the hook comes before its signal, and the pressed pair before the toggled pair.
// "released" appears only for click-on-press without toggle mode; with both set, letting go adds
// nothing.
TEST_F(ButtonTest, ActivationOrderPerPathAndToggleMode) {
	struct Row {
		bool toggle, on_press, by_key;
		const char *expected;
	} rows[] = {
		{ false, false, false, "hook_pressed pressed" },
		{ true, false, false, "hook_pressed pressed hook_toggled(True) toggled(True)" },
		{ false, true, false, "hook_pressed pressed released" },
		{ true, true, false, "hook_pressed pressed hook_toggled(True) toggled(True)" },
		{ false, false, true, "hook_pressed pressed" },
		{ true, false, true, "hook_pressed pressed hook_toggled(True) toggled(True)" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.toggle ? "toggle " : "") + (r.on_press ? "on_press " : "") + (r.by_key ? "key" : "mouse"));
		HookButton *b = make_button<HookButton>();
		b->set_toggle_mode(r.toggle);
		b->set_click_on_press(r.on_press);
		// Drops whatever placing and configuring the button logged, so the comparison below sees
		// activation alone.
		take();
		if (r.by_key) {
			// Keys go to the focused control, so the key rows need focus where the mouse rows need
			// a position.
			b->grab_focus();
			key(KEY_RETURN, true);
			// Holding the key down activates nothing yet; the key path fires on release.
			EXPECT_EQ(take(), "");
			key(KEY_RETURN, false);
		} else {
			click(20, 20);
		}
		EXPECT_EQ(take(), r.expected);
		// A fresh toggle button ends switched on after one activation, while a plain one is up
		// again. The expected value is therefore the toggle flag itself.
		EXPECT_EQ(b->is_pressed(), r.toggle);
		// Each row places a button at the same rectangle. Deleting this one keeps the next row's
		// click from meeting two overlapping buttons.
		memdelete(b);
	}
}

// While the mouse button is held, the look follows whether the pointer is inside, and the position
// at release decides if anything fires. Leaving does not end the press, so coming back can still
// complete it.
TEST_F(ButtonTest, PressFollowsThePointerAndFiresOnlyInside) {
	Button *b = make_button();
	motion(20, 20);
	press(20, 20);
	// Without toggle mode is_pressed() reports the press in progress; here it is true although
	// nothing has been emitted.
	EXPECT_TRUE(b->is_pressed());
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_PRESSED);
	motion(200, 200);
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_NORMAL);
	release(200, 200);
	EXPECT_FALSE(b->is_pressed());
	EXPECT_EQ(take(), "");

	// Leaves and returns within one press. Only the final position counts, so the result is a
	// single "pressed" with no trace of the excursion.
	press(20, 20);
	motion(200, 200);
	motion(30, 20);
	release(30, 20);
	EXPECT_EQ(take(), "pressed");

	// A toggled-on button under a press outside draws pressed, inside normal.
	b->set_toggle_mode(true);
	b->set_pressed(true);
	// The held look previews the outcome. The stored state is on, so releasing inside would switch
	// it off and the button draws normal; outside, the state would stay on and it draws pressed.
	press(20, 20);
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_NORMAL);
	motion(200, 200);
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_PRESSED);
	release(200, 200);
	EXPECT_TRUE(b->is_pressed());
	// The log was last emptied before set_pressed(true), so an empty result also shows that this
	// call was silent, besides the release outside.
	EXPECT_EQ(take(), "");
}

// The press handling reacts to the default mouse button. The other indices must neither start a
// press nor cause a redraw.
TEST_F(ButtonTest, OtherButtonsAndWheelChangeNothing) {
	Button *b = make_button();
	motion(20, 20);
	// Entering the button queues a hover redraw. Flushing it here keeps it out of the calls
	// inspected in the loop.
	flush();
	for (int button : { 2, 3, 4, 5 }) {
		SCOPED_TRACE(button);
		vs->clear_log();
		press(20, 20, button);
		EXPECT_FALSE(b->is_pressing());
		release(20, 20, button);
		flush();
		// A redraw starts by clearing the canvas item, so the absence of that call shows none was
		// queued by the press or the release.
		EXPECT_TRUE(vs->calls_named("canvas_item_clear").empty());
	}
	EXPECT_EQ(take(), "");
}

// Return and Space both accept, and activation waits until neither is held. Letting go of Return
// while Space is down is neither consumed nor reported; letting go of Space then gives the single
// "pressed".
TEST_F(ButtonTest, TwoAcceptKeysActivateOnceOnTheLastRelease) {
	Button *b = make_button();
	b->grab_focus();
	key(KEY_RETURN, true);
	EXPECT_TRUE(consumed(b->get_window()));
	key(KEY_SPACE, true);
	key(KEY_RETURN, false);
	EXPECT_FALSE(consumed(b->get_window()));
	EXPECT_EQ(take(), "");
	key(KEY_SPACE, false);
	EXPECT_TRUE(consumed(b->get_window()));
	EXPECT_EQ(take(), "pressed");
}

// Whichever input starts a press owns it until it ends. The other kind is ignored meanwhile, so
// overlapping input yields one activation and not two.
TEST_F(ButtonTest, MouseAndKeyPressesExcludeEachOther) {
	Button *b = make_button();
	b->grab_focus();
	motion(20, 20);
	press(20, 20);
	key(KEY_RETURN, true);
	// The key is left unconsumed because the mouse already holds the button; its release must not
	// fire either. The one "pressed" below belongs to the mouse release.
	EXPECT_FALSE(consumed(b->get_window()));
	key(KEY_RETURN, false);
	release(20, 20);
	EXPECT_EQ(take(), "pressed");

	// The same in reverse: a whole click inside the button passes without effect while Return is
	// down, and the key's release activates.
	key(KEY_RETURN, true);
	press(20, 20);
	release(20, 20);
	EXPECT_EQ(take(), "");
	key(KEY_RETURN, false);
	EXPECT_EQ(take(), "pressed");
}

// Losing focus drops the key press at once, and regaining focus does not revive it. The key
// release that arrives later finds no press to complete.
TEST_F(ButtonTest, FocusLossCancelsAKeyPress) {
	Button *b = make_button();
	b->grab_focus();
	key(KEY_RETURN, true);
	EXPECT_TRUE(b->is_pressing());
	b->release_focus();
	EXPECT_FALSE(b->is_pressing());
	b->grab_focus();
	key(KEY_RETURN, false);
	// The button still consumes the late release as an accept key, although it emits nothing for
	// it.
	EXPECT_TRUE(consumed(b->get_window()));
	EXPECT_EQ(take(), "");
}

// With click-on-press the activation happens on the way down. Releasing outside ends the press
// without "released", so a listener cannot count on that signal to pair with "pressed".
TEST_F(ButtonTest, ClickOnPressReleasesOnlyInside) {
	Button *b = make_button();
	b->set_click_on_press(true);
	motion(20, 20);
	press(20, 20);
	EXPECT_EQ(take(), "pressed");
	motion(200, 200);
	release(200, 200);
	EXPECT_EQ(take(), "");
	EXPECT_FALSE(b->is_pressing());

	b->set_toggle_mode(true);
	motion(20, 20);
	press(20, 20);
	// Checked before the release: in this combination the stored state flips on the press.
	EXPECT_TRUE(b->is_pressed());
	release(20, 20);
	// The release inside is silent here, unlike click-on-press without toggle mode, where it would
	// add "released".
	EXPECT_EQ(take(), "pressed toggled(True)");
}

// set_pressed() works on the stored state, which only toggle mode lets code change. It emits
// neither "pressed" nor "toggled", so code that sets it must update its own listeners.
TEST_F(ButtonTest, SetPressedOnlyInToggleModeAndSilently) {
	Button *b = make_button();
	b->set_pressed(true);
	EXPECT_FALSE(b->is_pressed());
	b->set_toggle_mode(true);
	b->set_pressed(true);
	EXPECT_TRUE(b->is_pressed());
	EXPECT_EQ(take(), "");
	// Leaving toggle mode keeps the stored state for the draw mode.
	b->set_toggle_mode(false);
	// is_pressed() and the draw mode disagree on purpose in this check: the first ignores the
	// stored state outside toggle mode, while the second still reads it.
	EXPECT_FALSE(b->is_pressed());
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_PRESSED);
}

// Disabling changes the focus mode as well as the look. Hover is tracked throughout, which lets
// the button draw as hovered the moment it is enabled, with no further pointer motion.
TEST_F(ButtonTest, DisabledIgnoresInputButFollowsHover) {
	Button *b = make_button();
	b->set_focus_mode(Control::FOCUS_CLICK);
	b->set_disabled(true);
	EXPECT_EQ(b->get_focus_mode(), Control::FOCUS_NONE);
	click(20, 20);
	EXPECT_TRUE(b->is_hovered());
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_DISABLED);
	EXPECT_EQ(take(), "");
	b->set_disabled(false);
	// Enabling sets FOCUS_ALL; the FOCUS_CLICK chosen before disabling is not restored. A caller
	// that needs another mode must set it again afterwards.
	EXPECT_EQ(b->get_focus_mode(), Control::FOCUS_ALL);
	EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_HOVER);
	motion(300, 200);
	EXPECT_FALSE(b->is_hovered());
}

// ---- ButtonGroup -----------------------------------------------------------------

class ButtonGroupTest : public ButtonTest {
protected:
	// Placed in the tree and therefore owned by it, like the members below it; the fixture keeps
	// bare pointers.
	ButtonGroup *group = nullptr;
	// Members in tree order, so an array position equals the group's button index. A test that
	// deletes one must not use its entry again.
	Button *m[3] = {};

	// The members start at y 10, 40 and 70 and are 20 high, so clicks at y 20, 50 and 80 hit m[0],
	// m[1] and m[2]. The group sits at the origin, which makes local and window positions the
	// same.
	void SetUp() override {
		ButtonTest::SetUp();
		group = place(memnew(ButtonGroup), Rect2(0, 0, 400, 300));
		for (int i = 0; i < 3; i++)
			m[i] = make_button(group, Rect2(10, 10 + 30 * i, 100, 20));
		take();
	}
};

// Joining the group turns on toggle mode and click-on-press. The log does not name its sender, so
// exactly one pair per click is what shows that the other members stayed silent.
TEST_F(ButtonGroupTest, TheLastActivatedMemberStaysPressed) {
	for (Button *b : m) {
		EXPECT_TRUE(b->is_toggle_mode());
		EXPECT_TRUE(b->get_click_on_press());
	}
	EXPECT_EQ(group->get_pressed_button(), nullptr);
	// With no choice made, the index is -1 and the button is null; a caller has to handle both.
	EXPECT_EQ(group->get_pressed_button_index(), -1);

	click(20, 50);
	EXPECT_EQ(take(), "pressed toggled(True)");
	EXPECT_EQ(group->get_pressed_button(), m[1]);
	EXPECT_EQ(group->get_pressed_button_index(), 1);

	// The member that is released says nothing; pressing again re-emits.
	click(20, 80);
	EXPECT_EQ(take(), "pressed toggled(True)");
	EXPECT_FALSE(m[1]->is_pressed());
	// A lone toggle button would switch off on this second click. In a group the pressed member
	// stays on and reports True again.
	click(20, 80);
	EXPECT_EQ(take(), "pressed toggled(True)");
	EXPECT_TRUE(m[2]->is_pressed());

	// The accept key gives the same result.
	m[0]->grab_focus();
	key(KEY_RETURN, true);
	key(KEY_RETURN, false);
	EXPECT_EQ(take(), "pressed toggled(True)");
	EXPECT_EQ(group->get_pressed_button_index(), 0);
	EXPECT_EQ(group->get_focused_button(), m[0]);
}

// Goes through call() to exercise the methods as scripts see them, with a Variant argument that
// can hold the wrong type.
TEST_F(ButtonGroupTest, ScriptListIsInTreeOrderAndBadArgumentsAreRefused) {
	Array list = group->call("get_button_list");
	ASSERT_EQ(list.size(), 3);
	for (int i = 0; i < 3; i++)
		EXPECT_EQ((Object *)list[i], m[i]);

	// Gives the group a choice first, so that the refused calls below can be seen to leave it
	// alone.
	m[1]->set_pressed(true);
	{
		OutputCapture cap;
		group->set_pressed_button(nullptr);
		// The group itself is a valid object but no button, so it gets past Variant and fails the
		// cast, giving the second message; the null pointer gives the first.
		group->call("set_pressed_button", Variant(group));
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Parameter ' p_button ' is null.", "Condition ' !b ' is true." }));
	}
	EXPECT_TRUE(m[1]->is_pressed());

	// A button that is no member is not touched; every member is released.
	Button *outsider = make_button(nullptr, Rect2(200, 10, 50, 20));
	outsider->set_toggle_mode(true);
	// Releases m[1] although the outsider is not pressed in its place, so the group ends with no
	// choice at all.
	group->set_pressed_button(outsider);
	EXPECT_FALSE(outsider->is_pressed());
	EXPECT_EQ(group->get_pressed_button(), nullptr);
}

// Whatever way a member leaves, the group must hold no stale pointer to it and must not react to
// it later.
TEST_F(ButtonGroupTest, MembersFreedOrMovedWhilePressedLeaveTheGroup) {
	click(20, 50);
	// Deletes the member while it is the group's choice. The queries below would touch freed
	// memory if the group still remembered it.
	memdelete(m[1]);
	EXPECT_EQ(group->get_pressed_button(), nullptr);
	EXPECT_EQ(group->get_pressed_button_index(), -1);
	click(20, 20);
	EXPECT_EQ(group->get_pressed_button_index(), 0);

	// Moved out: no longer reaches the group, keeps its modes.
	group->remove_child(m[2]);
	// The button keeps its position under the root, at y 70 to 90, so the click at y 80 still
	// reaches it.
	root()->add_child(m[2]);
	m[2]->set_pressed(true);
	EXPECT_EQ(group->get_pressed_button(), m[0]);
	take();
	// Switches m[2] off, since it was set on above and now acts as a free toggle button. m[0]
	// stays the group's choice through both changes.
	click(20, 80);
	EXPECT_TRUE(m[0]->is_pressed());
	EXPECT_TRUE(m[2]->get_click_on_press());

	// A top-level button below the group does not join.
	Button *top = memnew(Button);
	// Set before add_child(), because the decision to join is made on entering the group.
	top->set_as_toplevel(true);
	group->add_child(top);
	EXPECT_FALSE(top->is_toggle_mode());

	// Outside the tree the index is refused.
	root()->remove_child(group);
	{
		OutputCapture cap;
		// The value returned with the error is 0, which is also m[0]'s index. The message is what
		// tells the refusal apart from a normal answer.
		EXPECT_EQ(group->get_pressed_button_index(), 0);
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true. returned: 0" }));
	}
	// Puts the group back under the root, so that the tree owns it again at teardown.
	root()->add_child(group);
}

// ---- Button ----------------------------------------------------------------------

TEST_F(ButtonTest, MinimumSize) {
	// Margins are left, top, right, bottom: 4 + 2 = 6 across and 3 + 1 = 4 down, the constants
	// repeated in the rows.
	theme->set_stylebox("normal", "Button", style("normal", 4, 3, 2, 1));
	theme->set_constant("hseparation", "Button", 5);
	// Text is 6 wide per character and 10 high, even when empty. With an icon the height is 4 +
	// max(10, icon height). Clipping removes the text's width but keeps the separation, 6 + 5 + 12
	// = 23; with an empty string no separation is added, 6 + 12 = 18.
	struct Row {
		const char *text;
		int icon_h; // 0: no icon
		bool clip;
		Size2 expected;
	} rows[] = {
		{ "", 0, false, Size2(6, 4 + 10) },
		{ "abc", 0, false, Size2(6 + 18, 14) },
		{ "abc", 0, true, Size2(6, 14) },
		{ "abc", 16, false, Size2(6 + 18 + 5 + 12, 4 + 16) },
		{ "abc", 16, true, Size2(6 + 5 + 12, 20) },
		{ "", 8, false, Size2(6 + 12, 14) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " icon " + std::to_string(r.icon_h) + (r.clip ? " clip" : ""));
		Button *b = place(memnew(Button(r.text)), Rect2(0, 0, 1, 1));
		b->set_clip_text(r.clip);
		if (r.icon_h)
			b->set_icon(tex(12, r.icon_h));
		EXPECT_EQ(b->get_minimum_size(), r.expected);
		memdelete(b);
	}
	// The theme's icon counts too, but is not the button's own.
	theme->set_icon("icon", "Button", tex(12, 8));
	Button *b = place(memnew(Button), Rect2(0, 0, 1, 1));
	EXPECT_EQ(b->get_minimum_size(), Size2(6 + 12, 14));
	// get_icon() returns what was set on the button and stays null when the icon comes from the
	// theme, though the size counts it.
	EXPECT_TRUE(b->get_icon().is_null());
}

// The minimum size is kept between layouts; every change it depends on
// shows in the next answer.
TEST_F(ButtonTest, MinimumSizeFollowsTextIconAndTheme) {
	// Each step asks for the size before the next change, so a kept value exists that would be
	// returned if the change did not discard it.
	Button *b = place(memnew(Button("ab")), Rect2(0, 0, 1, 1));
	EXPECT_EQ(b->get_minimum_size(), Size2(12, 10));
	b->add_style_override("normal", style("wide", 5, 0, 5, 0));
	EXPECT_EQ(b->get_minimum_size(), Size2(22, 10));
	Ref<Font> big = Ref<Font>(memnew(Font));
	big->set_height(20);
	big->add_texture(glyphs);
	// The font has a glyph for 'a' alone. In "ab" the 'b' adds nothing, so the width is 10 of
	// margin plus 9.
	big->add_char('a', 0, Rect2(0, 0, 9, 20), Size2(), 9);
	b->add_font_override("font", big);
	EXPECT_EQ(b->get_minimum_size(), Size2(10 + 9, 20));
	b->set_text("aa");
	EXPECT_EQ(b->get_minimum_size(), Size2(10 + 18, 20));
	b->set_icon(tex(3, 30));
	EXPECT_EQ(b->get_minimum_size(), Size2(10 + 18 + 3, 30));
	b->set_clip_text(true);
	EXPECT_EQ(b->get_minimum_size(), Size2(10 + 3, 30));
	// A new theme owner above it.
	Control *parent = place(memnew(Control), Rect2(0, 0, 100, 100));
	Ref<Theme> other = Ref<Theme>(memnew(Theme));
	other->set_stylebox("normal", "Button", style("other", 1, 1, 1, 1));
	Button *c = memnew(Button("ab"));
	parent->add_child(c);
	// This first answer comes from the inherited theme and must not survive set_theme() on the
	// parent. The new style adds 1 on each side, 12 + 2 by 10 + 2; the new theme has no font, so
	// the text measures as before.
	EXPECT_EQ(c->get_minimum_size(), Size2(12, 10));
	parent->set_theme(other);
	EXPECT_EQ(c->get_minimum_size(), Size2(14, 12));
}

// The announcement is deferred, hence a flush before each look at the log. Setting the same text,
// or properties that affect drawing alone, must not start a layout pass.
TEST_F(ButtonTest, SizeChangesAreAnnouncedOnlyWhenSomethingChanged) {
	Button *b = make_button();
	sig->watch(b, "minimum_size_changed", 0);
	b->set_text("go");
	flush();
	EXPECT_EQ(take(), "minimum_size_changed");
	b->set_text("go");
	b->set_flat(true);
	b->set_text_align(Button::ALIGN_LEFT);
	flush();
	EXPECT_EQ(take(), "");
	b->set_clip_text(true);
	flush();
	EXPECT_EQ(take(), "minimum_size_changed");
}

// drawn() lists the drawing calls in order, so the strings check stacking as well as position:
// background, focus box, icon, text.
TEST_F(ButtonTest, DrawsBackgroundTextIconAndFocusByMode) {
	for (const char *s : { "normal", "pressed", "hover", "disabled", "focus" })
		theme->set_stylebox(s, "Button", style(s, 4, 2, 4, 2));
	theme->set_constant("hseparation", "Button", 3);
	theme->set_color("font_color", "Button", Color(1, 0, 0));
	Button *b = make_button(nullptr, Rect2(10, 10, 100, 30));
	b->set_text("ab");
	// Centred: (100 - 8 - 12) / 2 = 40, + left offset 4; (30 - 4 - 10) / 2 = 8, + 2.
	EXPECT_EQ(drawn(b), "normal@0,0,100,30 text:ab@44,10");

	// The text centres in what the icon leaves: (100 - 8 - 13 - 12) / 2 = 33.5, plus offset 4 and
	// 13 for icon and separation, drawn at 50. Vertically the icon is at (30 - 15) / 2, rounded
	// down to 7.
	b->set_icon(tex(10, 15));
	// The icon and separation shift the text; the icon sits at the left offset.
	EXPECT_EQ(drawn(b), "normal@0,0,100,30 tex10x15@4,7 text:ab@50,10");

	// Left alignment starts the text at 4 + 10 + 3 = 17. Right alignment below ends it at the
	// right margin, 100 - 4 - 12 = 84; the icon does not move in either.
	b->set_text_align(Button::ALIGN_LEFT);
	EXPECT_EQ(drawn(b), "normal@0,0,100,30 tex10x15@4,7 text:ab@17,10");
	b->set_text_align(Button::ALIGN_RIGHT);
	EXPECT_EQ(drawn(b), "normal@0,0,100,30 tex10x15@4,7 text:ab@84,10");

	// Flat drops the normal background only; hover and disabled are still drawn, as the following
	// steps show.
	b->set_flat(true);
	EXPECT_EQ(drawn(b), "tex10x15@4,7 text:ab@84,10");
	motion(20, 20);
	EXPECT_EQ(drawn(b), "hover@0,0,100,30 tex10x15@4,7 text:ab@84,10");
	b->grab_focus();
	EXPECT_EQ(drawn(b), "hover@0,0,100,30 focus@0,0,100,30 tex10x15@4,7 text:ab@84,10");
	b->set_disabled(true);
	// The focus box is gone because disabling also sets the focus mode to none. The icon's entry
	// changes with the mode, its position does not.
	EXPECT_EQ(drawn(b), "disabled@0,0,100,30 tex10x15@4,7~ text:ab@84,10");
}

TEST_F(ButtonTest, ClippedTextStopsAtTheContentWidth) {
	theme->set_stylebox("normal", "Button", style("normal", 4, 0, 4, 0));
	Button *b = make_button(nullptr, Rect2(10, 10, 30, 10));
	// Clipping keeps the text out of the minimum width. Unclipped, six characters would need 8 +
	// 36 = 44 and the button could not stay 30 wide.
	b->set_clip_text(true);
	b->set_text("abcdef");
	b->set_size(Size2(30, 10));
	// 30 - 8 = 22 pixels of text: three characters of six.
	std::string d = drawn(b);
	EXPECT_NE(d.find("text:abc@"), std::string::npos) << d;
	EXPECT_EQ(d.find("text:abcd"), std::string::npos) << d;
}

} // namespace
