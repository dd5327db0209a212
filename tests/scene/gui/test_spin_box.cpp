/*************************************************************************/
/*  test_spin_box.cpp                                                    */
/*************************************************************************/
// SpinBox and its LineEdit: the field's text from value, step, prefix and
// suffix; typing, Enter and focus loss committing it (the prefix passed
// over); arrows and wheel through the tree's input path.

#include "widget_test_util.h"

#include "scene/gui/spin_box.h"

namespace {

class SpinBoxTest : public WidgetTest {
protected:
	SpinBox *sb = nullptr;
	LineEdit *le = nullptr;

	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_icon("updown", "SpinBox", tex(12, 16));
		theme->set_stylebox("normal", "LineEdit", style("normal", 2, 2, 2, 2));
		theme->set_constant("minimum_spaces", "LineEdit", 4);
		sb = place(memnew(SpinBox), Rect2(10, 10, 100, 20));
		le = sb->get_line_edit();
		sig->watch(sb, "value_changed", 1, "value");
	}

	void type(const char *p_text) {
		for (const char *c = p_text; *c; c++) {
			InputEvent ev;
			ev.type = InputEvent::KEY;
			ev.key.scancode = (uint32_t)*c;
			ev.key.unicode = (CharType)*c;
			ev.key.pressed = true;
			tree->input_event(ev);
			ev.key.pressed = false;
			tree->input_event(ev);
		}
	}
	void enter() {
		key(KEY_RETURN, true);
		key(KEY_RETURN, false);
		flush();
	}
	void click_field() {
		motion(20, 20);
		press(20, 20);
		release(20, 20);
	}
	std::string text() { return std::string(le->get_text().utf8().get_data()); }
};

TEST_F(SpinBoxTest, FieldTextFollowsValueStepPrefixAndSuffix) {
	EXPECT_EQ(text(), "1");
	struct Row {
		double step, value;
		const char *expected;
	} rows[] = {
		{ 1, 5, "5" },
		{ 0.25, 5, "5" },
		{ 0.25, 5.25, "5.25" },
		{ 0.01, 3.14159, "3.14" },
		{ 0.00001, 2.718281, "2.7183" },
		{ 0, 7.5, "8" }, // no decimals, the value kept
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		sb->set_step(r.step);
		sb->set_val(r.value);
		EXPECT_EQ(text(), r.expected);
	}
	sb->set_step(1);
	sb->set_val(5);
	sb->set_prefix("$");
	EXPECT_EQ(text(), "$ 5");
	sb->set_suffix("kg");
	EXPECT_EQ(text(), "$ 5 kg");
}

// With a prefix the field reads "$ 5"; committing it must keep 5, not read
// the prefix as a number that is not there.
TEST_F(SpinBoxTest, CommittingWithAPrefixReadsTheNumber) {
	sb->set_prefix("$");
	sb->set_suffix("kg");
	sb->set_val(5);
	click_field();
	ASSERT_TRUE(le->has_focus());
	take();
	enter();
	EXPECT_EQ(sb->get_val(), 5);
	EXPECT_EQ(text(), "$ 5 kg");

	// Focus loss commits too.
	key(KEY_END);
	for (int i = 0; i < 3; i++)
		key(KEY_BACKSPACE);
	type("2");
	EXPECT_EQ(text(), "$ 52");
	le->release_focus();
	flush();
	EXPECT_EQ(sb->get_val(), 52);
	EXPECT_EQ(text(), "$ 52 kg");
}

TEST_F(SpinBoxTest, TypedTextCommitsOnEnterClampedAndCanonical) {
	sb->set_step(0.01);
	sb->set_val(3.14159);
	click_field();
	enter();
	EXPECT_EQ(sb->get_val(), 3.14);

	struct Row {
		const char *typed;
		double value;
		const char *shown;
	} rows[] = {
		{ "42", 42, "42" },
		{ "1e1", 10, "10" },
		{ "250", 100, "100" },
		{ "abc", 0, "0" },
		{ "abc", 0, "0" }, // rewritten even when the value stays 0
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.typed);
		le->set_text("");
		type(r.typed);
		enter();
		EXPECT_EQ(sb->get_val(), r.value);
		EXPECT_EQ(text(), r.shown);
	}
}

TEST_F(SpinBoxTest, ArrowsAndWheelOverTheArrowStrip) {
	sb->update();
	flush();
	// Drawn once: the field stops 12 pixels short of the right edge.
	EXPECT_EQ(le->get_size().width, 88);
	EXPECT_EQ(sb->get_minimum_size(), Size2(4 + 4 * 6 + 12, 4 + 10));
	sb->set_val(50);
	sb->set_page(10);
	sb->set_editable(false);
	struct Row {
		int y, button;
		bool doubleclick;
		double expected;
	} rows[] = {
		{ 12, 1, false, 51 }, // upper half
		{ 20, 1, false, 50 }, // y == half: lower
		{ 20, 1, true, 50 },
		{ 12, 2, false, 90 },
		{ 25, 2, false, 0 },
		{ 25, 4, false, 1 },
		{ 12, 5, false, 0 },
	};
	motion(105, 20);
	for (const Row &r : rows) {
		SCOPED_TRACE(r.y * 10 + r.button);
		InputEvent ev;
		ev.type = InputEvent::MOUSE_BUTTON;
		ev.mouse_button.x = 105;
		ev.mouse_button.y = r.y;
		ev.mouse_button.button_index = r.button;
		ev.mouse_button.pressed = true;
		ev.mouse_button.doubleclick = r.doubleclick;
		tree->input_event(ev);
		release(105, r.y, r.button);
		EXPECT_EQ(sb->get_val(), r.expected);
	}
	EXPECT_EQ(drawn(sb), "tex12x16@88,2");
	// Over the field the wheel stays with the line edit.
	press(20, 20, 4);
	EXPECT_EQ(sb->get_val(), 0);
}

} // namespace
