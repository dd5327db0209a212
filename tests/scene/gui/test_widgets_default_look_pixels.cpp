/*************************************************************************/
/*  test_widgets_default_look_pixels.cpp                                 */
/*************************************************************************/
// The widgets in their default look: every button, check, range, array and
// container of the GUI built in a running scene tree under the built-in
// theme alone (no theme of the test's own), one frame drawn on the GLES2
// driver and compared with a reference picture.
//
// Tolerance: a channel may be 8 off, in at most 0.5 % of the pixels (245 of
// 256 x 192): filtered textures and glyph edges round differently between
// software GL builds; a wrong state, margin, icon or colour moves far more.

#include "default_look_pixels_util.h"
#include "scene/gui/button_array.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/option_button.h"
#include "scene/gui/panel.h"
#include "scene/gui/progress_bar.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/tool_button.h"
#include "scene/scene_pixels_test_util.h" // the GL fixture: builds into the pixel program

#include <functional>

namespace {

const int LOOK_W = 256;
const int LOOK_H = 192;
const int LOOK_TOLERANCE = 8;
const int LOOK_MAX_DIFFERING = 245;

class WidgetsDefaultLookPixels : public DefaultLookPixelTest {
protected:
	Size2i look_size() const override { return Size2i(LOOK_W, LOOK_H); }

	void motion(int p_x, int p_y) {
		InputEvent ev;
		ev.type = InputEvent::MOUSE_MOTION;
		ev.mouse_motion.x = p_x;
		ev.mouse_motion.y = p_y;
		tree->input_event(ev);
	}
};

template <class T>
T *with_text(T *p_button, const char *p_text) {
	p_button->set_text(p_text);
	return p_button;
}

Button *toggled(Button *p_button, bool p_pressed) {
	p_button->set_toggle_mode(true);
	p_button->set_pressed(p_pressed);
	return p_button;
}

// A range of 0..100 at p_val, p_page of it in view.
template <class T>
T *ranged(T *p_range, double p_val, double p_page = 0) {
	p_range->set_min(0);
	p_range->set_max(100);
	p_range->set_page(p_page);
	p_range->set_val(p_val);
	return p_range;
}

template <class T>
T *ticked(T *p_slider) {
	p_slider->set_ticks(5);
	return ranged(p_slider, 30);
}

ButtonArray *three_buttons(ButtonArray *p_array) {
	p_array->add_button("A");
	p_array->add_button("B");
	p_array->add_button("C");
	p_array->set_selected(1);
	return p_array;
}

OptionButton *two_items() {
	OptionButton *o = memnew(OptionButton);
	o->add_item("One");
	o->add_item("Two");
	o->select(0);
	return o;
}

SpinBox *spin_at_five() {
	SpinBox *s = ranged(memnew(SpinBox), 5);
	s->set_step(1);
	return s;
}

// Content larger than the view on both axes, so both bars show.
ScrollContainer *scrolling() {
	ScrollContainer *sc = memnew(ScrollContainer);
	Button *big = with_text(memnew(Button), "Scrolled");
	big->set_custom_minimum_size(Size2(120, 80));
	sc->add_child(big);
	return sc;
}

struct Widget {
	const char *what;
	Rect2 rect; // within the panel
	std::function<Control *()> make;
};

TEST_F(WidgetsDefaultLookPixels, EveryWidgetMatchesItsReference) {
	const Widget widgets[] = {
		{ "button", Rect2(4, 4, 36, 22), [] { return with_text(memnew(Button), "OK"); } },
		{ "button pressed", Rect2(44, 4, 36, 22), [] { return toggled(with_text(memnew(Button), "OK"), true); } },
		{ "button hover", Rect2(84, 4, 36, 22), [] { return with_text(memnew(Button), "OK"); } },
		{ "button disabled", Rect2(124, 4, 36, 22), [] { Button *b = with_text(memnew(Button), "No"); b->set_disabled(true); return b; } },
		{ "button focused", Rect2(164, 4, 36, 22), [] { return with_text(memnew(Button), "OK"); } },
		{ "tool button", Rect2(204, 4, 40, 22), [] { return with_text(memnew(ToolButton), "Tool"); } },
		{ "check box", Rect2(4, 30, 50, 22), [] { return toggled(with_text(memnew(CheckBox), "Off"), false); } },
		{ "check box checked", Rect2(56, 30, 50, 22), [] { return toggled(with_text(memnew(CheckBox), "On"), true); } },
		{ "check button", Rect2(4, 56, 100, 32), [] { return toggled(with_text(memnew(CheckButton), "Off"), false); } },
		{ "check button checked", Rect2(108, 56, 100, 32), [] { return toggled(with_text(memnew(CheckButton), "On"), true); } },
		{ "option button", Rect2(108, 30, 60, 22), [] { return two_items(); } },
		{ "spin box", Rect2(170, 30, 74, 23), [] { return spin_at_five(); } },
		{ "h slider", Rect2(4, 92, 100, 16), [] { return ticked(memnew(HSlider)); } },
		{ "v slider", Rect2(212, 92, 16, 84), [] { return ticked(memnew(VSlider)); } },
		{ "h scroll bar", Rect2(4, 112, 100, 12), [] { return ranged(memnew(HScrollBar), 25, 25); } },
		{ "v scroll bar", Rect2(232, 92, 12, 84), [] { return ranged(memnew(VScrollBar), 25, 25); } },
		{ "progress bar", Rect2(4, 128, 100, 18), [] { return ranged(memnew(ProgressBar), 60); } },
		{ "h button array", Rect2(4, 150, 106, 22), [] { return three_buttons(memnew(HButtonArray)); } },
		{ "v button array", Rect2(180, 92, 30, 84), [] { return three_buttons(memnew(VButtonArray)); } },
		{ "scroll container", Rect2(114, 92, 62, 84), [] { return scrolling(); } },
	};
	// Everything stands on a panel, inset so its edge shows against the
	// viewport's clear colour.
	Panel *panel = memnew(Panel);
	tree->get_root()->add_child(panel);
	panel->set_pos(Point2(4, 4));
	panel->set_size(Size2(LOOK_W - 8, LOOK_H - 8));
	std::vector<Control *> made;
	for (const Widget &w : widgets) {
		Control *c = w.make();
		panel->add_child(c);
		c->set_pos(w.rect.pos);
		c->set_size(w.rect.size);
		made.push_back(c);
	}
	frame();
	Button *hover = (Button *)made[2];
	Button *focused = (Button *)made[4];
	const Rect2 hr = hover->get_global_rect();
	motion((int)(hr.pos.x + hr.size.x / 2), (int)(hr.pos.y + hr.size.y / 2));
	focused->grab_focus();
	frame();

	// The states the picture is meant to show, so a reference cannot be
	// taken of the wrong ones.
	EXPECT_TRUE(hover->is_hovered());
	EXPECT_TRUE(focused->has_focus());
	EXPECT_EQ(((Button *)made[1])->get_draw_mode(), BaseButton::DRAW_PRESSED);
	EXPECT_EQ(hover->get_draw_mode(), BaseButton::DRAW_HOVER);
	EXPECT_EQ(((Button *)made[3])->get_draw_mode(), BaseButton::DRAW_DISABLED);
	for (size_t i = 0; i < made.size(); i++) {
		SCOPED_TRACE(widgets[i].what);
		const Size2 min = made[i]->get_combined_minimum_size();
		EXPECT_EQ(made[i]->get_rect(), widgets[i].rect) << "a widget grew past its place to its minimum " << min.x << " x " << min.y;
	}
	// Flat middles, exactly as drawn: the four button boxes apart, and the
	// scroll container's bars over its content, not under it.
	expect_pixels({
						  { 12, 12, "75,75,75" }, // normal
						  { 52, 12, "50,50,50" }, // pressed
						  { 92, 12, "87,87,87" }, // hover
						  { 132, 12, "28,28,28" }, // disabled
						  { 176, 136, "106,106,106" }, // vertical grabber over the content
						  { 140, 174, "106,106,106" }, // horizontal grabber over the content
						  { 100, 138, "34,34,34" }, // the progress bar's unfilled part
				  },
			"default look");
	EXPECT_TRUE(varlo_test::image_matches_reference(screen(), "scene/gui/data/ref/widgets_default_look.png", LOOK_TOLERANCE, LOOK_MAX_DIFFERING));
}

} // namespace
