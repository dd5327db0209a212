/*************************************************************************/
/*  test_default_theme_pixels.cpp                                        */
/*************************************************************************/
// The default look, drawn for real: the built-in theme's boxes, icons and
// fonts as the widgets use them (a button in its four states with the focus
// frame, check boxes and radio buttons, a switch, a text field, a progress
// bar, a slider, an option button and a tooltip), drawn by one control
// straight from the theme and compared with a reference picture.
//
// Tolerance: a channel may be 8 off, in at most 1 % of the pixels (150 of
// 160 x 96): filtered textures and glyph edges round differently between
// software GL builds; a wrong picture, margin or colour moves far more.

#include "drivers/png/image_loader_png.h"
#include "scene/gui/control.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/scene_pixels_test_util.h"
#include "support/image_compare.h"
#include "support/test_env.h"

namespace {

// Draws the theme's items where a widget of each type would.
class DefaultLookSheet : public Control {
	OBJ_TYPE(DefaultLookSheet, Control);

	// p_text on p_rect's box p_box of p_type, at the box's content offset.
	void button(const char *p_type, const char *p_box, const Rect2 &p_rect, const char *p_text, const char *p_color) {
		Ref<StyleBox> box = get_stylebox(p_box, p_type);
		draw_style_box(box, p_rect);
		Ref<Font> font = get_font("font", p_type);
		const Point2 at = p_rect.pos + box->get_offset() + Point2(0, font->get_ascent());
		draw_string(font, at, p_text, get_color(p_color, p_type));
	}

protected:
	void _notification(int p_what) {
		if (p_what != NOTIFICATION_DRAW)
			return;
		draw_style_box(get_stylebox("panel", "Panel"), Rect2(0, 0, 160, 96));

		// A button in its four looks; the first one has the focus.
		button("Button", "normal", Rect2(4, 4, 36, 20), "OK", "font_color");
		draw_style_box(get_stylebox("focus", "Button"), Rect2(4, 4, 36, 20));
		button("Button", "hover", Rect2(44, 4, 36, 20), "OK", "font_color_hover");
		button("Button", "pressed", Rect2(84, 4, 36, 20), "OK", "font_color_pressed");
		button("Button", "disabled", Rect2(124, 4, 32, 20), "No", "font_color_disabled");

		// Check boxes, radio buttons and the switch of a check button.
		const char *checks[] = { "unchecked", "checked", "radio_unchecked", "radio_checked" };
		for (int i = 0; i < 4; i++)
			draw_texture(get_icon(checks[i], "CheckBox"), Point2(4 + 18 * i, 30));
		draw_texture(get_icon("off", "CheckButton"), Point2(76, 22));
		draw_texture_rect(get_icon("on", "CheckButton"), Rect2(118, 30, 32, 16), false);

		// A text field, a progress bar at 60 % and a slider.
		button("LineEdit", "normal", Rect2(4, 52, 60, 18), "abc", "font_color");
		draw_style_box(get_stylebox("bg", "ProgressBar"), Rect2(70, 54, 40, 14));
		draw_style_box(get_stylebox("fg", "ProgressBar"), Rect2(70, 54, 24, 14));
		draw_style_box(get_stylebox("slider", "HSlider"), Rect2(116, 54, 40, 16));
		draw_texture(get_icon("grabber", "HSlider"), Point2(128, 54));

		// An option button and a tooltip.
		button("OptionButton", "normal", Rect2(4, 72, 64, 20), "One", "font_color");
		Ref<Texture> arrow = get_icon("arrow", "OptionButton");
		draw_texture(arrow, Point2(68 - 5 - arrow->get_width(), 74));
		Ref<StyleBox> tip = get_stylebox("panel", "TooltipPanel");
		const Rect2 tip_rect(84, 76, 60, 14);
		draw_style_box(tip, tip_rect);
		Ref<Font> tip_font = get_font("font", "TooltipLabel");
		draw_string(tip_font, tip_rect.pos + tip->get_offset() + Point2(0, tip_font->get_ascent() - 4), "Tip!", get_color("font_color", "TooltipLabel"));
	}
};

class DefaultThemePixels : public varlo_test::ScenePixelTest {
protected:
	Image (*saved_png)(const uint8_t *, int) = nullptr;

	Size2i screen_size() const override { return Size2i(160, 96); }
	int message_queue_bytes() const override { return 1 << 16; }

	void SetUp() override {
		ScenePixelTest::SetUp();
		if (HasFatalFailure())
			return;
		tree->get_root()->set_rect(Rect2(0, 0, 160, 96));
		saved_png = Image::_png_mem_loader_func;
		Image::_png_mem_loader_func = _load_mem_png;
		make_default_theme();
	}

	void TearDown() override {
		if (vs) {
			clear_default_theme();
			Image::_png_mem_loader_func = saved_png;
		}
		ScenePixelTest::TearDown();
	}

	Image screen() const {
		const std::string rgba = varlo_test::GLTestContext::read_pixels(0, 0, 160, 96);
		return varlo_test::image_from_rgba((const uint8_t *)rgba.data(), 160, 96, true);
	}
};

TEST_F(DefaultThemePixels, TheDefaultLookMatchesItsReference) {
	DefaultLookSheet *sheet = memnew(DefaultLookSheet);
	tree->get_root()->add_child(sheet);
	sheet->set_size(Size2(160, 96));
	frame();
	// The panel's flat picture stretched over everything not covered, and
	// the middle of a button, exactly as drawn.
	EXPECT_EQ(pixel(2, 49), "46,46,46");
	EXPECT_EQ(pixel(158, 94), "46,46,46");
	EXPECT_EQ(pixel(1, 27), "46,46,46");
	EXPECT_TRUE(varlo_test::image_matches_reference(screen(), "scene/resources/default_theme/data/ref/default_look.png", 8, 150));
}

// Without the PNG decoder every picture stays empty: the GL driver, which
// refuses textures of no size, is not asked for one, so nothing is reported.
TEST_F(DefaultThemePixels, WithoutThePngDecoderTheBuildReportsNothing) {
	clear_default_theme();
	Image::_png_mem_loader_func = nullptr;
	varlo_test::OutputCapture out;
	make_default_theme();
	Ref<Theme> t = Theme::get_default();
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(t->get_icon("checked", "CheckBox")->get_size(), Size2(0, 0));
	t = Ref<Theme>();
	clear_default_theme();
	EXPECT_EQ(out.errors(), std::vector<std::string>());
}

} // namespace
