// The built-in default theme. Its pictures are drawn here rather than
// decoded from files, so the theme needs nothing from disk.
#include "scene/resources/default_theme.h"

#include "core/image.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

namespace {

// A texture of p_width by p_height whose pixels p_paint(x, y) gives.
template <class F>
Ref<Texture> default_theme_picture(int p_width, int p_height, uint32_t p_flags, F p_paint) {
	Image img(p_width, p_height, false, Image::FORMAT_RGBA);
	for (int y = 0; y < p_height; y++)
		for (int x = 0; x < p_width; x++)
			img.put_pixel(x, y, p_paint(x, y));
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(img, p_flags);
	return tex;
}

// A plain light grey grabber image of the given size.
Ref<Texture> default_theme_grabber(int p_width, int p_height) {
	return default_theme_picture(p_width, p_height, 0, [](int, int) { return Color(0.8, 0.8, 0.8, 1); });
}

// The icon answered for any icon no theme holds: loud on purpose, so that
// a missing item shows instead of leaving a hole. 32 by 32, filtered.
Ref<Texture> default_theme_error_icon() {
	return default_theme_picture(32, 32, Texture::FLAG_FILTER, [](int x, int y) {
		const bool border = x < 2 || y < 2 || x >= 30 || y >= 30;
		const bool cross = x == y || x + 1 == y || x == 31 - y || x + 1 == 31 - y;
		return (border || cross) ? Color(1, 1, 1, 1) : Color(0.8, 0, 0.4, 1);
	});
}

// A style box that draws nothing, with the given content margins.
Ref<StyleBox> default_theme_empty_box(float p_left, float p_top, float p_right, float p_bottom) {
	Ref<StyleBoxEmpty> sb = memnew(StyleBoxEmpty);
	sb->set_default_margin(MARGIN_LEFT, p_left);
	sb->set_default_margin(MARGIN_TOP, p_top);
	sb->set_default_margin(MARGIN_RIGHT, p_right);
	sb->set_default_margin(MARGIN_BOTTOM, p_bottom);
	return sb;
}

} // namespace

void make_default_theme() {
	// Textures live in the visual server; a program without one (a tool
	// run, a test) still gets every other item.
	const bool pictures = VisualServer::get_singleton() != nullptr;

	Ref<Theme> t = memnew(Theme);

	t->set_constant("separation", "HBoxContainer", 4);
	t->set_constant("separation", "VBoxContainer", 4);
	t->set_constant("separation", "GridContainer", 4);
	t->set_constant("margin", "MarginContainer", 8);

	t->set_stylebox("panel", "PanelContainer", memnew(StyleBoxEmpty));

	t->set_constant("separation", "HSplitContainer", 12);
	t->set_constant("separation", "VSplitContainer", 12);
	t->set_constant("autohide", "HSplitContainer", 1);
	t->set_constant("autohide", "VSplitContainer", 1);
	if (pictures) {
		t->set_icon("grabber", "HSplitContainer", default_theme_grabber(4, 16));
		t->set_icon("grabber", "VSplitContainer", default_theme_grabber(16, 4));
	}
	t->set_stylebox("bg", "HSplitContainer", memnew(StyleBoxEmpty));
	t->set_stylebox("bg", "VSplitContainer", memnew(StyleBoxEmpty));

	// The tooltip popup: its box keeps the 4-pixel border of the popup's
	// picture (which comes later) so that the text sits where it will then.
	t->set_stylebox("panel", "TooltipPanel", default_theme_empty_box(4, 4, 4, 4));
	t->set_color("font_color", "TooltipLabel", Color(0, 0, 0, 1));
	t->set_color("font_color_shadow", "TooltipLabel", Color(0, 0, 0, 0.1));
	t->set_constant("shadow_offset_x", "TooltipLabel", 1);
	t->set_constant("shadow_offset_y", "TooltipLabel", 1);

	// The theme is complete before it becomes the default. The fallback
	// style reports a 2-pixel margin on every side, the border of the
	// error picture it stands for. There is no built-in font yet.
	Theme::set_default(t);
	Theme::set_default_icon(pictures ? default_theme_error_icon() : Ref<Texture>());
	Theme::set_default_style(default_theme_empty_box(2, 2, 2, 2));
	Theme::set_default_font(Ref<Font>());
}

void clear_default_theme() {
	Theme::set_default(Ref<Theme>());
	Theme::set_default_icon(Ref<Texture>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_font(Ref<Font>());
}
