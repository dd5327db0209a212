/*************************************************************************/
/*  test_tile_map_pixels.cpp                                             */
/*************************************************************************/
// A tile map drawn for real over the concrete visual server and the GLES2
// driver: plain, flipped and transposed cells, a region tile, an offset
// tile, compared with a reference picture and checked pixel by pixel.

#include "scene/scene_pixels_test_util.h"

#include "scene/2d/tile_map.h"
#include "servers/physics_2d/fake_physics_2d_server.h"
#include "support/image_compare.h"

namespace {

class TileMapPixels : public varlo_test::ScenePixelTest {
protected:
	FakePhysics2DServer *ps = nullptr;
	void SetUp() override {
		ps = memnew(FakePhysics2DServer);
		ScenePixelTest::SetUp();
	}
	void TearDown() override {
		ScenePixelTest::TearDown();
		memdelete(ps);
	}
	Image screen() const {
		const std::string rgba = varlo_test::GLTestContext::read_pixels(0, 0, SIZE, SIZE);
		return varlo_test::image_from_rgba((const uint8_t *)rgba.data(), SIZE, SIZE, true);
	}
};

const char *const TMP_BG = "76,76,76";
const char *const TMP_RED = "255,0,0";
const char *const TMP_GREEN = "0,255,0";
const char *const TMP_BLUE = "0,0,255";
const char *const TMP_WHITE = "255,255,255";

// 8 x 8: red, green over blue, white, in 4 x 4 blocks; sampled nearest.
Ref<ImageTexture> tile_map_pixels_texture() {
	Image img(8, 8, false, Image::FORMAT_RGBA);
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 8; x++)
			img.put_pixel(x, y, y < 4 ? (x < 4 ? Color(1, 0, 0) : Color(0, 1, 0)) : (x < 4 ? Color(0, 0, 1) : Color(1, 1, 1)));
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(img, 0);
	return tex;
}

TEST_F(TileMapPixels, CellsFlipsTransposeRegionsAndOffsets) {
	Ref<TileSet> ts = memnew(TileSet);
	Ref<ImageTexture> tex = tile_map_pixels_texture();
	ts->create_tile(0);
	ts->tile_set_texture(0, tex);
	ts->create_tile(1); // the white block only, drawn 4 pixels in
	ts->tile_set_texture(1, tex);
	ts->tile_set_region(1, Rect2(4, 4, 4, 4));
	ts->tile_set_texture_offset(1, Vector2(4, 4));

	TileMap *tm = memnew(TileMap);
	tm->set_tileset(ts);
	tm->set_cell_size(Vector2(8, 8));
	tm->set_quadrant_size(2); // two quadrants across the picture
	tm->set_cell(0, 0, 0);
	tm->set_cell(1, 0, 0, true);
	tm->set_cell(0, 1, 0, false, true);
	tm->set_cell(1, 1, 0, false, false, true);
	tm->set_cell(2, 2, 1);
	tree->get_root()->add_child(tm);
	frame();

	expect_pixels({
						  { 1, 1, TMP_RED },
						  { 6, 1, TMP_GREEN },
						  { 1, 6, TMP_BLUE },
						  { 6, 6, TMP_WHITE }, // plain
						  { 9, 1, TMP_GREEN },
						  { 14, 1, TMP_RED },
						  { 9, 6, TMP_WHITE }, // flipped across
						  { 1, 9, TMP_BLUE },
						  { 1, 14, TMP_RED },
						  { 6, 14, TMP_GREEN }, // flipped down
						  { 14, 9, TMP_BLUE },
						  { 9, 14, TMP_GREEN },
						  { 14, 14, TMP_WHITE }, // transposed
						  { 17, 17, TMP_BG },
						  { 21, 21, TMP_WHITE },
						  { 24, 24, TMP_BG }, // region, offset
						  { 30, 2, TMP_BG },
				  },
			"map");
	EXPECT_TRUE(varlo_test::image_matches_reference(screen(), "scene/2d/data/tile_map.png", 0, 0));
	memdelete(tm);
}

} // namespace
