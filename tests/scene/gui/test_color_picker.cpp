/*************************************************************************/
/*  test_color_picker.cpp                                                */
/*************************************************************************/
// ColorPicker (the three slider mappings, the text field, which edits are
// reported, text that is not a colour) and ColorPickerButton.

#include "widget_test_util.h"

#include "scene/gui/color_picker.h"

namespace {

// Gathers the descendants of type T in depth-first order, a parent before its children. The node
// itself is not tested, and results are appended, so the vector should start empty.
template <class T>
void collect(Node *p_node, std::vector<T *> &r_found) {
	for (int i = 0; i < p_node->get_child_count(); i++) {
		if (T *t = Object::cast_to<T>(p_node->get_child(i)))
			r_found.push_back(t);
		collect(p_node->get_child(i), r_found);
	}
}

class ColorPickerTest : public WidgetTest {
protected:
	ColorPicker *cp = nullptr;
	// One per row in the order the picker creates them; the index stands for R, H or raw red
	// depending on the mode, and 3 is alpha.
	std::vector<HSlider *> sliders;
	LineEdit *html = nullptr;
	std::vector<Label *> labels; // the four row labels, then "#"
	void SetUp() override {
		WidgetTest::SetUp();
		cp = place(memnew(ColorPicker), Rect2(0, 0, 300, 200));
		collect(cp, sliders);
		std::vector<LineEdit *> edits;
		collect(cp, edits);
		// Depends on collect() visiting in tree order. Moving the text field ahead of the number
		// fields in the picker would break this pick.
		html = edits.back(); // after the number fields' own
		collect(cp, labels);
		sig->watch(cp, "color_changed", 1);
	}
	std::string text() { return std::string(html->get_text().utf8().get_data()); }
	// The value is cut to an int, so an alpha of 127.5 shows as 127, and raw values below 1 show
	// as 0. A hidden row is still listed, with a mark.
	std::string rows() {
		std::string s;
		for (int i = 0; i < 4; i++)
			s += std::string(labels[i]->get_text().utf8().get_data()) + "=" + std::to_string((int)sliders[i]->get_val()) + (labels[i]->is_hidden() ? "(hidden)" : "") + " ";
		return s;
	}
	// Emits the signal as if Enter had been pressed but leaves the field's own text alone, so a
	// test sets that first.
	void enter(const char *p_text) { html->emit_signal("text_entered", String(p_text)); }
};

TEST_F(ColorPickerTest, NewPickerShowsOpaqueBlack) {
	ASSERT_EQ(sliders.size(), 4u);
	EXPECT_EQ(rows(), "R=0 G=0 B=0 A=255 ");
	EXPECT_EQ(text(), "000000");
	EXPECT_EQ(cp->get_mode(), ColorPicker::MODE_RGB);
}

// The cases share one picker and depend on their order: the last three expect the colour left by
// "800000ff". With eight digits alpha comes first, so 80 is an alpha of 128 / 255 and the rest is
// blue.
TEST_F(ColorPickerTest, TextEntries) {
	struct Case {
		const char *text;
		Color expected;
		bool emitted;
		const char *field;
	} cases[] = {
		{ "#FF0000", Color(1, 0, 0, 1), true, "ff0000" },
		{ "00ff00", Color(0, 1, 0, 1), true, "00ff00" },
		{ "800000ff", Color(0, 0, 1, 128 / 255.0f), true, "800000ff" },
		// Not colours: the colour stays and the field shows it again.
		{ "blue", Color(0, 0, 1, 128 / 255.0f), false, "800000ff" },
		{ "", Color(0, 0, 1, 128 / 255.0f), false, "800000ff" },
		{ "#12345", Color(0, 0, 1, 128 / 255.0f), false, "800000ff" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		OutputCapture cap;
		html->set_text(c.text);
		enter(c.text);
		EXPECT_EQ(cp->get_color(), c.expected);
		EXPECT_EQ(take().empty(), !c.emitted);
		EXPECT_EQ(text(), c.field);
		// Text that is no colour is ordinary input and must not print errors.
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
	}
	EXPECT_EQ(rows(), "R=0 G=0 B=255 A=128 ");
}

TEST_F(ColorPickerTest, SlidersPerModeAndWhatIsReported) {
	cp->set_color(Color(1, 0, 0, 1));
	EXPECT_EQ(take(), ""); // set from code: silent
	// Changing the mode converts the slider values and not the colour: pure red becomes hue 0 with
	// saturation, value and alpha at 100.
	cp->set_mode(ColorPicker::MODE_HSV);
	EXPECT_EQ(rows(), "H=0 S=100 V=100 A=100 ");
	EXPECT_EQ(cp->get_color(), Color(1, 0, 0, 1));
	// Moving a slider counts as the user's edit and is reported. The hue is 359 / 360, about
	// 0.9972.
	sliders[0]->set_val(359);
	EXPECT_EQ(take(), "color_changed(" + SignalLog::str(cp->get_color()) + ")");
	EXPECT_FLOAT_EQ(cp->get_color().get_h(), 0.9972f);
	cp->set_mode(ColorPicker::MODE_RAW);
	// In raw mode the slider holds the component itself, so 0.5 becomes green 0.5 without scaling.
	sliders[1]->set_val(0.5);
	EXPECT_FLOAT_EQ(cp->get_color().g, 0.5f);
	cp->set_mode(ColorPicker::MODE_RGB);
	// An alpha of 0.5 is 127.5 of 255 and is cut to 127, or 7f in the text.
	cp->set_color(Color(0, 0, 0, 0.5));
	EXPECT_EQ(text(), "7f000000");
	// Turning alpha editing off hides its row and drops the two digits from the text, while the
	// slider keeps its value.
	cp->set_edit_alpha(false);
	EXPECT_EQ(text(), "000000");
	EXPECT_EQ(rows(), "R=0 G=0 B=0 A=127(hidden) ");
	take();
	OutputCapture cap;
	cp->set_mode(ColorPicker::Mode(3));
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_mode out of size (3)." }));
	EXPECT_EQ(cp->get_mode(), ColorPicker::MODE_RGB);
}

TEST_F(ColorPickerTest, ButtonOpensAPopupAboveAndPassesChangesOn) {
	ColorPickerButton *b = place(memnew(ColorPickerButton), Rect2(20, 250, 40, 20));
	// The last argument is the name to log under, which tells the button's signal from the
	// picker's own of the same name.
	sig->watch(b, "color_changed", 1, "button.color_changed");
	b->set_color(Color(0, 1, 0, 1));
	EXPECT_EQ(take(), "");
	press(30, 260);
	release(30, 260);
	PopupPanel *p = b->get_popup();
	ASSERT_TRUE(p->is_visible());
	EXPECT_EQ(p->get_size().width, 350);
	// The popup's bottom edge meets the button's top at y 250.
	EXPECT_EQ(p->get_global_pos().y + p->get_size().height, 250);
	// Fixes the mode so that slider 0 is red on a scale to 255. Starting from green, the full
	// value gives (1, 1, 0).
	b->get_picker()->set_mode(ColorPicker::MODE_RGB);
	std::vector<HSlider *> s;
	collect(b->get_picker(), s);
	s[0]->set_val(255);
	EXPECT_EQ(take(), "button.color_changed(" + SignalLog::str(Color(1, 1, 0, 1)) + ")");
}

} // namespace
