/*************************************************************************/
/*  test_style_box_pixels.cpp                                            */
/*************************************************************************/
// Style boxes drawn for real: a node draws one through the concrete visual
// server and the GLES2 driver, and the frame is read back pixel by pixel.
// Colours are chosen so that every blended ring lands on a whole byte, and
// textures are sampled unfiltered, so every expected value is exact.
#include "scene/resources/style_box.h"

#include "scene/2d/node_2d.h"
#include "scene/scene_pixels_test_util.h"

#include <string>
#include <vector>

namespace {

// Draws its style box into its rectangle.
class StyleBoxPixelItem : public Node2D {
	OBJ_TYPE(StyleBoxPixelItem, Node2D);

public:
	Ref<StyleBox> box;
	Rect2 rect;

	void _notification(int p_what) {
		if (p_what == NOTIFICATION_DRAW)
			draw_style_box(box, rect);
	}
};

// A byte value as a colour channel.
float style_box_px(int p_byte) {
	return p_byte / 255.0f;
}

class StyleBoxPixels : public varlo_test::ScenePixelTest {
protected:
	StyleBoxPixelItem *show(const Ref<StyleBox> &p_box, const Rect2 &p_rect) {
		StyleBoxPixelItem *item = memnew(StyleBoxPixelItem);
		item->box = p_box;
		item->rect = p_rect;
		tree->get_root()->add_child(item);
		frame();
		return item;
	}
};

const char *const PX_BG = "76,76,76";

TEST_F(StyleBoxPixels, FlatBoxRingsFadeTowardsTheFill) {
	Ref<StyleBoxFlat> sb = memnew(StyleBoxFlat);
	sb->set_border_size(2);
	sb->set_bg_color(Color(style_box_px(51), 0, style_box_px(204)));
	sb->set_light_color(Color(1, style_box_px(102), 0));
	sb->set_dark_color(Color(style_box_px(51), style_box_px(204), 0));
	StyleBoxPixelItem *item = show(sb, Rect2(2.9, 3, 10.5, 8));
	// The rectangle truncates to (2, 3) size 10 x 8; the second ring is
	// half way to the fill on every channel.
	expect_pixels({
						  { 1, 5, PX_BG },
						  { 2, 3, "255,102,0" }, // top-left: light
						  { 11, 3, "255,102,0" }, // top-right corner: light wins
						  { 2, 10, "255,102,0" }, // bottom-left corner too
						  { 11, 10, "51,204,0" }, // bottom-right: dark
						  { 11, 6, "51,204,0" }, // right edge
						  { 6, 10, "51,204,0" }, // bottom edge
						  { 3, 4, "153,51,102" }, // second ring, light
						  { 10, 9, "51,102,102" }, // second ring, dark
						  { 4, 5, "51,0,204" }, // the fill
						  { 9, 8, "51,0,204" },
						  { 12, 5, PX_BG },
						  { 5, 11, PX_BG },
				  },
			"blended");

	// Without blending or centre: pure rings round the clear colour.
	sb->set_border_blend(false);
	sb->set_draw_center(false);
	item->update();
	frame();
	expect_pixels({ { 3, 4, "255,102,0" }, { 10, 9, "51,204,0" }, { 4, 5, PX_BG }, { 9, 8, PX_BG } }, "plain");
}

// A 6 x 6 nine-patch: 2-pixel red corners, green edges, a blue middle.
Ref<ImageTexture> style_box_pixels_patch() {
	Image img(6, 6, false, Image::FORMAT_RGBA);
	for (int y = 0; y < 6; y++) {
		for (int x = 0; x < 6; x++) {
			const bool edge_x = x < 2 || x >= 4;
			const bool edge_y = y < 2 || y >= 4;
			img.put_pixel(x, y, edge_x && edge_y ? Color(1, 0, 0) : (edge_x || edge_y ? Color(0, 1, 0) : Color(0, 0, 1)));
		}
	}
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(img, 0);
	return tex;
}

TEST_F(StyleBoxPixels, TextureBoxStretchesEdgesAndCentreAndReachesPastTheRect) {
	Ref<StyleBoxTexture> sb = memnew(StyleBoxTexture);
	sb->set_texture(style_box_pixels_patch());
	for (int i = 0; i < 4; i++)
		sb->set_margin_size((Margin)i, 2);
	sb->set_expand_margin_size(MARGIN_LEFT, 1);
	sb->set_expand_margin_size(MARGIN_TOP, 2);
	// Drawn over (4, 4) size 16 x 12, grown to (3, 2) size 17 x 14.
	StyleBoxPixelItem *item = show(sb, Rect2(4, 4, 16, 12));
	const std::vector<varlo_test::ScenePixelTest::Expect> frame_pixels = {
		{ 2, 8, PX_BG },
		{ 3, 1, PX_BG },
		{ 3, 2, "255,0,0" }, // top-left corner, 2 x 2
		{ 4, 3, "255,0,0" },
		{ 5, 2, "0,255,0" }, // top edge, stretched
		{ 17, 3, "0,255,0" },
		{ 18, 2, "255,0,0" }, // top-right corner
		{ 19, 3, "255,0,0" },
		{ 20, 3, PX_BG },
		{ 3, 14, "255,0,0" }, // bottom-left corner
		{ 4, 15, "255,0,0" },
		{ 4, 16, PX_BG },
		{ 3, 8, "0,255,0" }, // left edge
		{ 19, 8, "0,255,0" }, // right edge
		{ 10, 15, "0,255,0" }, // bottom edge
	};
	expect_pixels(frame_pixels, "frame");
	expect_pixels({ { 5, 4, "0,0,255" }, { 17, 13, "0,0,255" }, { 11, 8, "0,0,255" } }, "centre");

	sb->set_draw_center(false);
	item->update();
	frame();
	expect_pixels(frame_pixels, "frame without centre");
	expect_pixels({ { 5, 4, PX_BG }, { 17, 13, PX_BG }, { 11, 8, PX_BG } }, "no centre");
}

} // namespace
