/*************************************************************************/
/*  test_container_pixels.cpp                                            */
/*************************************************************************/
// Controls drawn for real: a scene tree over the concrete visual server and
// the GLES2 driver, read back pixel by pixel. White textures tinted with
// flat colours on whole pixels, so every expected value is exact.

#include "control_test_util.h"

#include "core/image.h"
#include "core/os/os.h"
#include "scene/gui/box_container.h"
#include "scene/gui/label.h"
#include "scene/gui/texture_frame.h"
#include "scene/scene_pixels_test_util.h"
#include "servers/visual/visual_server_raster.h"

#include <string>

namespace {

// Base for the pixel tests: sizes the root viewport to the area that is read back and prepares one
// 16 by 16 opaque white texture. Multiplying white by a colour gives that colour exactly, so a
// test chooses its output through modulate or the font colour.
class ContainerPixels : public varlo_test::ScenePixelTest {
protected:
	Ref<ImageTexture> white;

	int message_queue_bytes() const override { return 1 << 16; }

	void SetUp() override {
		ScenePixelTest::SetUp();
		// A fatal failure in the base SetUp() returns from that function alone, so it has to be
		// checked here before the tree is used.
		if (HasFatalFailure())
			return;
		tree->get_root()->set_rect(Rect2(0, 0, SIZE, SIZE));
		Image img(16, 16, false, Image::FORMAT_RGBA);
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++)
				img.put_pixel(x, y, Color(1, 1, 1, 1));
		white = Ref<ImageTexture>(memnew(ImageTexture));
		white->create_from_image(img, 0);
	}

	void TearDown() override {
		// The fixture's reference must go before the base class tears down; as a member it would
		// otherwise live until the fixture is destroyed.
		white = Ref<ImageTexture>();
		ScenePixelTest::TearDown();
	}
};

// What pixel() returns where no control has drawn.
const char *const PX_BG = "76,76,76";

TEST_F(ContainerPixels, BoxChildrenDrawWhereTheLayoutPutsThem) {
	HBoxContainer *box = memnew(HBoxContainer);
	box->add_constant_override("separation", 4);
	tree->get_root()->add_child(box);
	box->set_size(Size2(30, 10));
	const Color colours[] = { Color(1, 0, 0, 1), Color(0, 1, 0, 1) };
	for (const Color &c : colours) {
		TextureFrame *f = memnew(TextureFrame);
		f->set_texture(white);
		// Without expand each frame would ask for the 16 pixels of its texture, and 16 + 4 + 16 =
		// 36 does not fit in 30.
		f->set_expand(true);
		f->set_modulate(c);
		f->set_h_size_flags(Control::SIZE_EXPAND_FILL);
		box->add_child(f);
	}
	frame();
	// Two 13 pixel halves with a 4 pixel gap between them.
	const struct {
		// The samples sit on both sides of the edges: red covers x 0 to 12, the gap 13 to 16 and
		// green 17 to 29. The last two rows lie just past the right and bottom edges of the box.
		int x, y;
		const char *rgb;
	} expect[] = {
		{ 0, 0, "255,0,0" },
		{ 12, 9, "255,0,0" },
		{ 13, 5, PX_BG },
		{ 16, 5, PX_BG },
		{ 17, 0, "0,255,0" },
		{ 29, 9, "0,255,0" },
		{ 30, 5, PX_BG },
		{ 5, 10, PX_BG },
	};
	for (const auto &e : expect)
		EXPECT_EQ(pixel(e.x, e.y), e.rgb) << e.x << "," << e.y;
}

TEST_F(ContainerPixels, LabelDrawsCentredText) {
	Ref<Font> font = Ref<Font>(memnew(Font));
	font->set_height(4);
	font->set_ascent(4);
	font->add_texture(white);
	// The glyph is 2 wide but advances by 3, which leaves an empty column after it. The first
	// covers x 7 and 8, the second 10 and 11, so 9 and 12 must show the background.
	font->add_char('i', 0, Rect2(0, 0, 2, 4), Size2(), 3);
	Label *l = memnew(Label);
	l->add_font_override("font", font);
	l->add_color_override("font_color", Color(0, 0, 1, 1));
	// A fully transparent shadow cannot colour the background pixels sampled beside the glyphs.
	l->add_color_override("font_color_shadow", Color(0, 0, 0, 0));
	l->set_align(Label::ALIGN_CENTER);
	tree->get_root()->add_child(l);
	l->set_text("ii");
	l->set_size(Size2(20, 4));
	frame();
	// "ii" is 6 wide: centred at (20 - 6) / 2 = 7, each glyph 2 of its 3.
	const struct {
		int x, y;
		const char *rgb;
	} expect[] = {
		{ 6, 1, PX_BG },
		{ 7, 0, "0,0,255" },
		{ 8, 3, "0,0,255" },
		{ 9, 1, PX_BG },
		{ 10, 1, "0,0,255" },
		{ 11, 1, "0,0,255" },
		{ 12, 1, PX_BG },
		{ 7, 4, PX_BG },
	};
	for (const auto &e : expect)
		EXPECT_EQ(pixel(e.x, e.y), e.rgb) << e.x << "," << e.y;
}

} // namespace
