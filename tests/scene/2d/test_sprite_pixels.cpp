/*************************************************************************/
/*  test_sprite_pixels.cpp                                               */
/*************************************************************************/
// The sprite nodes drawn for real: a scene tree over the concrete visual
// server and the GLES2 driver, read back pixel by pixel. Textures are
// sampled nearest and every edge lies on whole pixels, so the expected
// values are exact.

#include "canvas_item_test_util.h"
#include "scene/scene_pixels_test_util.h"

#include "core/os/os.h"
#include "scene/2d/animated_sprite.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/sprite.h"
#include "scene/2d/y_sort.h"
#include "servers/visual/visual_server_raster.h"

#include <string>

namespace {

class SpritePixels : public varlo_test::ScenePixelTest {
protected:
	template <class T>
	T *add(Node *p_parent = nullptr) {
		// The tree owns the node once it is added. The pointer handed back stays valid until the
		// test deletes the node or the tree goes.
		T *n = memnew(T);
		(p_parent ? p_parent : (Node *)tree->get_root())->add_child(n);
		return n;
	}
};

const char *const SP_BG = "76,76,76"; // the screen's default clear colour
// Colours as the text that pixel() gives, red, green and blue from 0 to 255, without alpha.
const char *const SP_RED = "255,0,0";
const char *const SP_GREEN = "0,255,0";
const char *const SP_BLUE = "0,0,255";
const char *const SP_WHITE = "255,255,255";

// A texture sampled nearest from rows of colours, top row first.
Ref<ImageTexture> pixels_texture(const std::vector<std::vector<Color> > &p_rows) {
	// The size comes from the number of rows and the length of the first one. There must be at
	// least one row, and no row may be shorter than the first, since the loops index without a
	// check.
	const int h = (int)p_rows.size();
	const int w = (int)p_rows[0].size();
	Image img(w, h, false, Image::FORMAT_RGBA);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			img.put_pixel(x, y, p_rows[y][x]);
	Ref<ImageTexture> tex = memnew(ImageTexture);
	// Flags 0 leaves out filtering, repeat and mipmaps. With filtering, neighbouring texels would
	// blend when scaled up and the exact comparisons would fail.
	tex->create_from_image(img, 0);
	return tex;
}

// Channels of exactly 0 or 1 read back as 0 or 255, with no rounding to allow for.
const Color C_RED(1, 0, 0, 1);
const Color C_GREEN(0, 1, 0, 1);
const Color C_BLUE(0, 0, 1, 1);
const Color C_WHITE(1, 1, 1, 1);

// Red green / blue white.
Ref<ImageTexture> quad_texture() {
	return pixels_texture({ { C_RED, C_GREEN }, { C_BLUE, C_WHITE } });
}

TEST_F(SpritePixels, FlipsMirrorInPlace) {
	// Expected colours by corner of the drawn picture. Flipping h swaps left and right, flipping v
	// swaps top and bottom, and both together turn the picture by half a turn.
	const struct {
		const char *name;
		bool h, v;
		const char *tl, *tr, *bl, *br;
	} cases[] = {
		{ "plain", false, false, SP_RED, SP_GREEN, SP_BLUE, SP_WHITE },
		{ "flip h", true, false, SP_GREEN, SP_RED, SP_WHITE, SP_BLUE },
		{ "flip v", false, true, SP_BLUE, SP_WHITE, SP_RED, SP_GREEN },
		{ "both", true, true, SP_WHITE, SP_BLUE, SP_GREEN, SP_RED },
	};
	Ref<ImageTexture> tex = quad_texture();
	for (const auto &c : cases) {
		Sprite *s = add<Sprite>();
		s->set_texture(tex);
		s->set_pos(Vector2(8, 8)); // centred: the picture spans 4..12 after scaling
		s->set_scale(Vector2(4, 4));
		s->set_flip_h(c.h);
		s->set_flip_v(c.v);
		frame();
		// Each texel covers 4 x 4 pixels, so 5 and 10 fall in the first and second texel on each
		// axis. 3 and 12 lie just outside the span 4..12: a flip that moved the picture instead of
		// mirroring it in place would show there or leave a corner bare.
		expect_pixels({ { 5, 5, c.tl }, { 10, 5, c.tr }, { 5, 10, c.bl }, { 10, 10, c.br }, { 3, 5, SP_BG }, { 12, 10, SP_BG } }, c.name);
		// The rows draw at the same place, so each sprite has to go before the next is drawn.
		memdelete(s);
	}
}

TEST_F(SpritePixels, SheetCellRegionAndModulate) {
	// A 4 x 1 strip: red, green, blue, white.
	Ref<ImageTexture> strip = pixels_texture({ { C_RED, C_GREEN, C_BLUE, C_WHITE } });
	// Each setup shows two of the four texels. Cell 1 of 2 is texels 2 and 3, the region is texels
	// 1 and 2. The cyan modulate multiplies by channel: red becomes black and green stays green.
	const struct {
		const char *name;
		std::function<void(Sprite *)> setup;
		const char *left, *right;
	} cases[] = {
		{ "cell 1 of 2", [](Sprite *s) { s->set_hframes(2); s->set_frame(1); }, SP_BLUE, SP_WHITE },
		{ "region", [](Sprite *s) { s->set_region(true); s->set_region_rect(Rect2(1, 0, 2, 1)); }, SP_GREEN, SP_BLUE },
		{ "modulate", [](Sprite *s) { s->set_hframes(2); s->set_modulate(Color(0, 1, 1, 1)); }, "0,0,0", SP_GREEN },
	};
	for (const auto &c : cases) {
		Sprite *s = add<Sprite>();
		s->set_texture(strip);
		s->set_centered(false);
		// Two texels scaled by 4 cover x 0..8 and y 0..4 from the origin, so x = 9 is just to the
		// right of the picture and y = 5 just below it.
		s->set_scale(Vector2(4, 4));
		c.setup(s);
		frame();
		expect_pixels({ { 1, 1, c.left }, { 6, 2, c.right }, { 9, 1, SP_BG }, { 1, 5, SP_BG } }, c.name);
		memdelete(s);
	}
}

TEST_F(SpritePixels, ZeroSizeTextureDrawsNothing) {
	Sprite *s = add<Sprite>();
	// A texture that never got an image has size zero.
	s->set_texture(memnew(ImageTexture));
	s->set_centered(false);
	varlo_test::OutputCapture out;
	frame();
	// Pixel (0, 0) is where the one unit rectangle reported for such a sprite would lie if it were
	// drawn.
	EXPECT_EQ(pixel(0, 0), SP_BG);
	EXPECT_TRUE(out.errors().empty());
}

TEST_F(SpritePixels, YSortDrawsLowerChildrenOver) {
	YSort *ys = add<YSort>();
	// Adds a 16 x 16 block of one colour under the YSort: a single texel, scaled up, with its top
	// edge at p_y.
	auto solid = [&](const Color &p_color, float p_y) {
		Sprite *s = add<Sprite>(ys);
		s->set_texture(pixels_texture({ { p_color } }));
		s->set_centered(false);
		s->set_scale(Vector2(16, 16));
		s->set_pos(Vector2(0, p_y));
		return s;
	};
	// Red covers y 12..28 and green 4..20, so they overlap in 12..20. Of the sampled points y = 14
	// is in the overlap, 6 is green alone and 26 is red alone.
	solid(C_RED, 12); // first child, lower on the screen
	solid(C_GREEN, 4);
	frame();
	expect_pixels({ { 8, 14, SP_RED }, { 8, 6, SP_GREEN }, { 8, 26, SP_RED } }, "sorted");
	// With sorting off the later child is drawn on top, so only the overlap changes, from red to
	// green.
	ys->set_sort_enabled(false);
	frame();
	expect_pixels({ { 8, 14, SP_GREEN }, { 8, 6, SP_GREEN }, { 8, 26, SP_RED } }, "child order");
}

TEST_F(SpritePixels, PolygonFillAndTexture) {
	Polygon2D *tri = add<Polygon2D>();
	// The long edge is the line x + y = 16: (12, 2) with sum 14 is inside, (10, 10) with sum 20 is
	// outside.
	tri->set_polygon([] {
		DVector<Vector2> d;
		d.push_back(Vector2(0, 0));
		d.push_back(Vector2(16, 0));
		d.push_back(Vector2(0, 16));
		return d;
	}());
	tri->set_color(C_GREEN);

	Polygon2D *sq = add<Polygon2D>();
	sq->set_polygon([] {
		DVector<Vector2> d;
		d.push_back(Vector2(16, 16));
		d.push_back(Vector2(24, 16));
		d.push_back(Vector2(24, 24));
		d.push_back(Vector2(16, 24));
		return d;
	}());
	sq->set_texture(quad_texture());
	// Shifted back to the origin and scaled, the square spans the texture
	// once (coordinates 0..1; the texture does not repeat).
	sq->set_texture_offset(Vector2(-16, -16));
	// The offset is applied before the scale: the corner at 24 becomes (24 - 16) x 0.25 = 2, the
	// texture's width in texels. Each texel thus covers 4 pixels, so 17 samples the first and 22
	// the second.
	sq->set_texture_scale(Vector2(0.25, 0.25));
	frame();
	expect_pixels({
						  { 2, 2, SP_GREEN },
						  { 12, 2, SP_GREEN },
						  { 10, 10, SP_BG }, // beyond the long edge
						  { 17, 17, SP_RED },
						  { 22, 17, SP_GREEN },
						  { 17, 22, SP_BLUE },
						  { 22, 22, SP_WHITE },
						  { 25, 20, SP_BG },
				  },
			"fill and texture");
}

TEST_F(SpritePixels, InvertedPolygonFillsAroundTheOutlineForBothWindings) {
	// The same right triangle with its points in opposite order. The fill around it must not
	// depend on which way the outline runs.
	const Vector2 windings[2][3] = {
		{ Vector2(8, 8), Vector2(24, 8), Vector2(8, 24) },
		{ Vector2(8, 8), Vector2(8, 24), Vector2(24, 8) },
	};
	for (const auto &w : windings) {
		Polygon2D *p = add<Polygon2D>();
		DVector<Vector2> d;
		for (const Vector2 &v : w)
			d.push_back(v);
		p->set_polygon(d);
		p->set_color(C_BLUE);
		p->set_invert(true);
		// The border widens the outline's bounds 8..24 by 4 on each side to 4..28, so 5 and 26 are
		// filled while 2 and 29 are not. The long edge is x + y = 32, so (20, 20) is outside the
		// triangle and filled, and (10, 10) is inside and left open.
		p->set_invert_border(4);
		frame();
		expect_pixels({
							  { 5, 5, SP_BLUE }, // inside the border
							  { 26, 5, SP_BLUE },
							  { 26, 26, SP_BLUE },
							  { 5, 26, SP_BLUE },
							  { 20, 20, SP_BLUE }, // beyond the long edge
							  { 10, 10, SP_BG }, // the shape itself
							  { 2, 2, SP_BG }, // beyond the border
							  { 29, 29, SP_BG },
					  },
				w[1] == Vector2(24, 8) ? "first winding" : "second winding");
		memdelete(p);
	}
}

TEST_F(SpritePixels, AnimatedSpriteShowsTheSelectedFrame) {
	// The two frames differ in size, 1 x 1 and 2 x 2, so the drawn area also tells which one is
	// shown.
	Ref<SpriteFrames> f = memnew(SpriteFrames);
	f->add_frame(pixels_texture({ { C_RED } }));
	f->add_frame(quad_texture());
	AnimatedSprite *s = add<AnimatedSprite>();
	s->set_sprite_frames(f);
	s->set_centered(false);
	s->set_scale(Vector2(4, 4));
	frame();
	// One texel scaled by 4 ends at x = 4, so x = 5 is still background. Frame 1 reaches to 8 and
	// covers that point.
	expect_pixels({ { 1, 1, SP_RED }, { 5, 1, SP_BG } }, "frame 0");
	s->set_frame(1);
	s->set_flip_h(true);
	frame();
	expect_pixels({ { 1, 1, SP_GREEN }, { 5, 1, SP_RED }, { 1, 5, SP_WHITE }, { 5, 5, SP_BLUE } }, "frame 1 flipped");
}

} // namespace
