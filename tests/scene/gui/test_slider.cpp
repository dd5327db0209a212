/*************************************************************************/
/*  test_slider.cpp                                                      */
/*************************************************************************/
// Sliders: click, drag, wheel, direction actions and keys through the
// tree's input path, the minimum size, and the track, ticks and grabber.

#include "widget_test_util.h"

#include "scene/gui/slider.h"

#include <limits.h>

namespace {

class SliderTest : public WidgetTest {
protected:
	void SetUp() override {
		WidgetTest::SetUp();
		for (const char *type : { "HSlider", "VSlider" }) {
			Ref<LogStyle> s = style("slider", 2, 1, 2, 1);
			s->center = Size2(0.5, 4.75);
			theme->set_stylebox("slider", type, s);
			theme->set_icon("grabber", type, tex(10, 10));
			theme->set_icon("grabber_hilite", type, tex(11, 11));
			theme->set_icon("tick", type, tex(4, 4));
		}
	}
	HSlider *hs() { return place(memnew(HSlider), Rect2(0, 0, 200, 20)); }
	VSlider *vs_() { return place(memnew(VSlider), Rect2(0, 0, 20, 200)); }
};

TEST_F(SliderTest, ClicksMapLinearlyAndDragsByUnitValue) {
	HSlider *h = hs();
	VSlider *v = vs_();
	EXPECT_EQ(h->get_focus_mode(), Control::FOCUS_ALL);
	EXPECT_EQ(h->get_v_size_flags(), 0);
	EXPECT_EQ(v->get_h_size_flags(), 0);
	EXPECT_EQ(h->get_minimum_size(), Size2(4, 6));

	press(50, 10);
	release(50, 10);
	EXPECT_EQ(h->get_val(), 25);
	press(10, 50);
	EXPECT_EQ(v->get_val(), 75);
	// Up 19 pixels of 190: a tenth more; released outside still ends it.
	motion(10, 31);
	const double dragged = 100 * (double)(0.75f + 19.0f / 190.0f); // single precision unit values
	EXPECT_EQ(v->get_val(), dragged);
	release(300, 290);
	motion(10, 100);
	EXPECT_EQ(v->get_val(), dragged);

	// Exponential: the click stays linear, the drag follows the unit value.
	h->set_min(1);
	h->set_max(16);
	h->set_exp_unit_value(true);
	press(100, 10);
	EXPECT_EQ(h->get_val(), 8.5);
	h->set_val(4);
	release(100, 10);
	EXPECT_EQ(h->get_unit_value(), 0.5);
}

TEST_F(SliderTest, WheelActionsAndKeys) {
	HSlider *h = hs();
	h->set_step(2);
	h->set_custom_step(5);
	h->set_val(50);
	motion(100, 10);
	press(100, 10, BUTTON_WHEEL_UP);
	EXPECT_EQ(h->get_val(), 52);
	press(100, 10, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(h->get_val(), 50);

	h->grab_focus();
	struct Row {
		uint32_t key;
		double expected;
		bool accepted;
	} rows[] = {
		{ KEY_RIGHT, 55, true },
		{ KEY_LEFT, 50, true },
		{ KEY_UP, 50, false },
		{ KEY_END, 100, true },
		{ KEY_HOME, 0, true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.key);
		key(r.key, true);
		EXPECT_EQ(h->get_val(), r.expected);
		EXPECT_EQ(consumed(h->get_window()), r.accepted);
		key(r.key, false);
	}
	// Step 0: the wheel leaves the value.
	h->set_step(0);
	h->set_val(30);
	press(100, 10, BUTTON_WHEEL_UP);
	EXPECT_EQ(h->get_val(), 30);
}

TEST_F(SliderTest, DrawsTrackTicksAndGrabber) {
	HSlider *h = hs();
	h->set_val(50);
	// Track 200 by trunc(2 + 4.75); grabber at 0.5 * 190, 10 / 2 - 5.
	EXPECT_EQ(drawn(h), "slider@0,0,200,6 tex10x10@95,5");
	struct Row {
		int ticks;
		bool borders;
		const char *expected;
	} rows[] = {
		{ 1, true, "" },
		{ 2, false, "" },
		{ 5, false, "tex4x4@49,0 tex4x4@98,0 tex4x4@147,0" },
		{ 3, true, "tex4x4@0,0 tex4x4@98,0 tex4x4@196,0" },
	};
	// More ticks than the 196 pixels of tick track: one on each pixel.
	std::string every_pixel;
	for (int x = 0; x <= 196; x++)
		every_pixel += std::string(x ? " " : "") + "tex4x4@" + std::to_string(x) + ",0";
	h->set_val(0);
	for (const Row &r : rows) {
		SCOPED_TRACE(r.ticks);
		h->set_ticks(r.ticks);
		h->set_ticks_on_borders(r.borders);
		std::string expected = std::string("slider@0,0,200,6 ") + r.expected + (r.expected[0] ? " " : "") + "tex10x10@0,5";
		EXPECT_EQ(drawn(h), expected);
	}
	const int many[] = { 197, 1000, INT_MAX };
	for (int ticks : many) {
		SCOPED_TRACE(ticks);
		h->set_ticks(ticks);
		h->set_ticks_on_borders(true);
		EXPECT_EQ(drawn(h), "slider@0,0,200,6 " + every_pixel + " tex10x10@0,5");
	}

	VSlider *v = vs_();
	v->set_val(25);
	motion(10, 100);
	// The minimum at the bottom; hovered grabber: 200 - 0.25 * 189 - 11.
	EXPECT_EQ(drawn(v), "slider@0,0,4,200 tex11x11@4,141");
}

} // namespace
