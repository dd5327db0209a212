/*************************************************************************/
/*  test_scroll_container.cpp                                            */
/*************************************************************************/
// ScrollContainer: content placement per axis, the bars' visibility, limits
// and placement, the wheel, touch dragging with inertia, and the bars'
// start at 0.

#include "widget_test_util.h"

#include "core/globals.h"
#include "scene/gui/scroll_container.h"

namespace {

// Bars 16 thick: the vertical one at least 16 wide, the horizontal one 16 high.
class ScrollContainerTest : public WidgetTest {
protected:
	ScrollContainer *sc = nullptr;
	ControlProbe *content = nullptr;
	ScrollBar *hbar = nullptr;
	ScrollBar *vbar = nullptr;

	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_icon("increment", "VScrollBar", tex(16, 4));
		theme->set_icon("decrement", "VScrollBar", tex(16, 4));
		theme->set_icon("increment", "HScrollBar", tex(4, 16));
		theme->set_icon("decrement", "HScrollBar", tex(4, 16));
	}

	// A p_size container at (10, 10) holding one child of minimum p_min.
	void make(const Size2 &p_size, const Size2 &p_min) {
		// The content is there before the container enters the tree, as in
		// a loaded scene, so the bars are raised above it.
		sc = memnew(ScrollContainer);
		content = add("content", sc);
		content->min_size = p_min;
		place(sc, Rect2(Point2(10, 10), p_size));
		hbar = Object::cast_to<ScrollBar>(sc->get_node(NodePath("_h_scroll")));
		vbar = Object::cast_to<ScrollBar>(sc->get_node(NodePath("_v_scroll")));
		frame();
	}
	// Layout, bars, layout again: what a frame or two settle to.
	void frame() {
		for (int i = 0; i < 2; i++) {
			sc->update();
			flush();
		}
	}
};

TEST_F(ScrollContainerTest, TallContentShowsOnlyTheVerticalBar) {
	make(Size2(200, 100), Size2(150, 300));
	EXPECT_TRUE(vbar->is_visible());
	EXPECT_FALSE(hbar->is_visible());
	EXPECT_EQ(vbar->get_max(), 300);
	EXPECT_EQ(vbar->get_page(), 100 - 16);
	EXPECT_EQ(content->get_rect(), Rect2(0, 0, 150, 300));
	sc->set_v_scroll(40);
	frame();
	EXPECT_EQ(content->get_rect(), Rect2(0, -40, 150, 300));
	EXPECT_EQ(sc->get_minimum_size(), Size2(1, 1));

	// The bars sit at the right and bottom edges, drawn last.
	EXPECT_EQ(vbar->get_rect(), Rect2(184, 0, 16, 100));
	EXPECT_EQ(hbar->get_rect(), Rect2(0, 84, 200, 16));
	EXPECT_EQ(sc->get_child(sc->get_child_count() - 1), vbar);

	sc->set_enable_h_scroll(false);
	frame();
	EXPECT_EQ(content->get_rect(), Rect2(0, -40, 200, 300));
}

TEST_F(ScrollContainerTest, BothAxesOffFillTheContainer) {
	make(Size2(200, 100), Size2(150, 300));
	sc->set_enable_h_scroll(false);
	sc->set_enable_v_scroll(false);
	frame();
	EXPECT_FALSE(vbar->is_visible());
	EXPECT_FALSE(hbar->is_visible());
	EXPECT_EQ(content->get_rect(), Rect2(0, 0, 200, 300));
	// Without SIZE_FILL the child keeps its minimum size, centred.
	content->min_size = Size2(50, 40);
	content->set_h_size_flags(0);
	content->set_v_size_flags(0);
	frame();
	EXPECT_EQ(content->get_rect(), Rect2(75, 30, 50, 40));
}

// A range starts at 1; the view must start at 0, or the content sits a
// pixel up as soon as the bar shows.
TEST_F(ScrollContainerTest, BarsStartAtZero) {
	make(Size2(200, 100), Size2(300, 300));
	EXPECT_TRUE(vbar->is_visible());
	EXPECT_TRUE(hbar->is_visible());
	EXPECT_EQ(sc->get_v_scroll(), 0);
	EXPECT_EQ(sc->get_h_scroll(), 0);
	EXPECT_EQ(content->get_rect(), Rect2(0, 0, 300, 300));
}

TEST_F(ScrollContainerTest, WheelScrollsAnEighthPage) {
	make(Size2(200, 104), Size2(150, 300));
	ASSERT_EQ(vbar->get_page(), 88);
	motion(10 + 170, 50);
	press(180, 50, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(sc->get_v_scroll(), 11);
	for (int i = 0; i < 30; i++)
		press(180, 50, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(sc->get_v_scroll(), 300 - 88);
	press(180, 50, BUTTON_WHEEL_UP);
	EXPECT_EQ(sc->get_v_scroll(), 201);
	sc->set_v_scroll(1000);
	EXPECT_EQ(sc->get_v_scroll(), 212);

	// Hidden bar: the wheel does nothing; without the touch hint a drag
	// does not scroll.
	content->min_size = Size2(150, 50);
	content->minimum_size_changed();
	frame();
	ASSERT_FALSE(vbar->is_visible());
	double v = vbar->get_val();
	press(180, 50, BUTTON_WHEEL_DOWN);
	press(180, 50);
	motion(180, 20, 1, 0, -30);
	EXPECT_EQ(vbar->get_val(), v);
	EXPECT_FALSE(sc->is_fixed_processing());
}

// The content sticks out below the container; a press there, outside the
// container, does not reach it.
TEST_F(ScrollContainerTest, ContentOutsideTheContainerGetsNoPointer) {
	make(Size2(200, 100), Size2(150, 300));
	GuiProbe *probe = gadd("probe", content, Rect2(0, 0, 150, 300));
	probe->set_stop_mouse(true);
	take();
	press(20, 60); // inside the container (local 10, 50)
	release(20, 60);
	EXPECT_EQ(take(), "probe:press1@10,50 probe:release1@10,50");
	press(20, 200); // below it, over the content
	release(20, 200);
	EXPECT_EQ(take(), "");
}

TEST_F(ScrollContainerTest, TouchFlickCoastsAndStopsAtTheEnd) {
	Globals::get_singleton()->set("display/emulate_touchscreen", true);
	make(Size2(200, 100), Size2(150, 1000));
	motion(180, 80);
	press(180, 80);
	EXPECT_TRUE(sc->is_fixed_processing());
	motion(180, 40, 1, 0, -40);
	EXPECT_EQ(sc->get_v_scroll(), 40);
	tree->iteration(0.0625);
	release(180, 40);
	tree->iteration(0.0625);
	EXPECT_EQ(vbar->get_val(), 80);
	// set_v_scroll stops the inertia at once.
	sc->set_v_scroll(100);
	tree->iteration(0.0625);
	EXPECT_EQ(vbar->get_val(), 100);
	EXPECT_FALSE(sc->is_fixed_processing());

	// A hard flick runs into the end and stops there.
	press(180, 80);
	motion(180, 0, 1, 0, -800);
	tree->iteration(0.0625);
	release(180, 0);
	for (int i = 0; i < 40 && sc->is_fixed_processing(); i++)
		tree->iteration(0.0625);
	EXPECT_FALSE(sc->is_fixed_processing());
	EXPECT_EQ(vbar->get_val(), 1000 - 84);

	// Resting more than 0.1 s before lifting: no inertia.
	sc->set_v_scroll(0);
	press(180, 80);
	motion(180, 60, 1, 0, -20);
	for (int i = 0; i < 3; i++)
		tree->iteration(0.0625);
	release(180, 60);
	EXPECT_FALSE(sc->is_fixed_processing());
	EXPECT_EQ(vbar->get_val(), 20);
	Globals::get_singleton()->set("display/emulate_touchscreen", false);
}

} // namespace
