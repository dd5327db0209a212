/*************************************************************************/
/*  test_gles2_canvaslight_server.cpp                                    */
/*************************************************************************/
// 2D lights drawn the whole way through the visual server over the GL
// driver: a grey item under a light in each mode, a light whose mask misses
// the item, and an occluder whose wall casts a shadow on the item behind it,
// read back from the window.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "core/os/os.h"
#include "servers/visual/visual_server_raster.h"
#include "support/test_env.h"

#include <string>
#include <vector>

namespace {

using varlo_test::GLTestContext;
using varlo_test::OutputCapture;

// An unlit item of grey 0.4 (102) and the part a light of grey 0.5 adds
// over it, 0.4 × 0.5 (51).
const int CANVASLIGHT_SERVER_ITEM = 102;
const int CANVASLIGHT_SERVER_LIT = 51;

// A server over the driver, drawing a 16x16 viewport in the top left corner
// of the 256x256 test window.
class GLES2CanvasLightServerTest : public varlo_test::RasterizerGLES2ServerTest {
protected:
	static constexpr int SIZE = 16;
	static constexpr int WINDOW = 256;
	RID canvas, item, light;

	int window_size() const override { return WINDOW; }

	void SetUp() override {
		RasterizerGLES2ServerTest::SetUp();
		if (HasFatalFailure())
			return;
		canvas = screen_canvas(SIZE);

		item = keep(vs->canvas_item_create());
		vs->canvas_item_set_parent(item, canvas);
		vs->canvas_item_add_rect(item, Rect2(0, 0, SIZE, SIZE), Color(0.4, 0.4, 0.4, 1));

		// A 4x4 white texture scaled by 4: the light covers the viewport
		// from its centre.
		RID texture = make_texture(
				4, [](int, int) { return Color(1, 1, 1, 1); }, 0);
		light = keep(vs->canvas_light_create());
		vs->canvas_light_attach_to_canvas(light, canvas);
		vs->canvas_light_set_texture(light, texture);
		vs->canvas_light_set_scale(light, 4);
		vs->canvas_light_set_transform(light, Matrix32(0, Vector2(8, 8)));
		vs->canvas_light_set_color(light, Color(0.5, 0.5, 0.5, 1));
	}

	// One frame; red of each viewport pixel, canvas rows top first.
	std::vector<int> draw_red() {
		vs->draw();
		std::string bytes = GLTestContext::read_pixels(0, WINDOW - SIZE, SIZE, SIZE);
		std::vector<int> out(SIZE * SIZE);
		for (int y = 0; y < SIZE; y++)
			for (int x = 0; x < SIZE; x++)
				out[y * SIZE + x] = static_cast<unsigned char>(bytes[((SIZE - 1 - y) * SIZE + x) * 4]);
		return out;
	}
};

TEST_F(GLES2CanvasLightServerTest, LightModesAndMasksOverAnItem) {
	struct Case {
		const char *name;
		VisualServer::CanvasLightMode mode;
		int item_light_mask;
		int expect;
	};
	const Case cases[] = {
		{ "add", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, CANVASLIGHT_SERVER_ITEM + CANVASLIGHT_SERVER_LIT },
		{ "sub", VisualServer::CANVAS_LIGHT_MODE_SUB, 1, CANVASLIGHT_SERVER_ITEM - CANVASLIGHT_SERVER_LIT },
		{ "mix", VisualServer::CANVAS_LIGHT_MODE_MIX, 1, CANVASLIGHT_SERVER_LIT },
		{ "item mask misses the light", VisualServer::CANVAS_LIGHT_MODE_ADD, 2, CANVASLIGHT_SERVER_ITEM },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		vs->canvas_light_set_mode(light, c.mode);
		vs->canvas_item_set_light_mask(item, c.item_light_mask);
		std::vector<int> px = draw_red();
		for (int i : { 0, 7 * SIZE + 8, SIZE * SIZE - 1 })
			EXPECT_EQ(px[i], c.expect) << i;
	}
}

TEST_F(GLES2CanvasLightServerTest, OccluderShadowsWhatLiesBehindIt) {
	// A wall across the viewport at y = 4, 4 pixels above the light.
	RID polygon = keep(vs->canvas_occluder_polygon_create());
	DVector<Vector2> wall;
	wall.push_back(Vector2(-100, 4));
	wall.push_back(Vector2(100, 4));
	vs->canvas_occluder_polygon_set_shape_as_lines(polygon, wall);
	RID occluder = keep(vs->canvas_light_occluder_create());
	vs->canvas_light_occluder_attach_to_canvas(occluder, canvas);
	vs->canvas_light_occluder_set_polygon(occluder, polygon);
	vs->canvas_light_set_shadow_enabled(light, true);
	vs->canvas_light_set_shadow_buffer_size(light, 256);
	// The server hands this mask to the shadow pass: occluders outside it
	// cast nothing.
	vs->canvas_light_set_item_shadow_mask(light, 1);

	const int lit = CANVASLIGHT_SERVER_ITEM + CANVASLIGHT_SERVER_LIT;
	struct Case {
		const char *name;
		int occluder_mask;
		int behind; // red above the wall
	};
	const Case cases[] = {
		{ "shadow", 1, CANVASLIGHT_SERVER_ITEM },
		{ "occluder mask misses the light", 2, lit },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		vs->canvas_light_occluder_set_light_mask(occluder, c.occluder_mask);
		OutputCapture capture;
		std::vector<int> px = draw_red();
		EXPECT_EQ(capture.errors(), std::vector<std::string>());
		EXPECT_EQ(px[1 * SIZE + 8], c.behind);
		EXPECT_EQ(px[6 * SIZE + 8], lit) << "between the light and the wall";
		EXPECT_EQ(px[13 * SIZE + 8], lit) << "below the light";
	}
}

} // namespace
