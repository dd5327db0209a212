// The built-in default theme.
#include "scene/resources/default_theme.h"

#include "core/image.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

namespace {

// A plain light grey grabber image of the given size.
Ref<Texture> default_theme_grabber(int p_width, int p_height) {
	Image img(p_width, p_height, false, Image::FORMAT_RGBA);
	for (int y = 0; y < p_height; y++)
		for (int x = 0; x < p_width; x++)
			img.put_pixel(x, y, Color(0.8, 0.8, 0.8, 1));
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(img, 0);
	return tex;
}

} // namespace

Ref<Theme> make_default_theme() {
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
	t->set_icon("grabber", "HSplitContainer", default_theme_grabber(4, 16));
	t->set_icon("grabber", "VSplitContainer", default_theme_grabber(16, 4));
	t->set_stylebox("bg", "HSplitContainer", memnew(StyleBoxEmpty));
	t->set_stylebox("bg", "VSplitContainer", memnew(StyleBoxEmpty));

	return t;
}
