/*************************************************************************/
/*  test_gles2_reference_canvas.cpp                                      */
/*************************************************************************/
// A 2D frame whose pixels are not worth working out by hand, compared with
// the picture this driver made when it was checked by eye: textured and
// plain shapes under a soft 2D light with a filtered occluder shadow.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "servers/visual/visual_server_raster.h"
#include "support/image_compare.h"

#include <string>
#include <vector>

namespace {

// Draws one canvas item holding a background, a checkered rectangle, a circle, a triangle with a
// colour per corner and a line, lights it with a single shadowed 2D light, and compares the
// finished frame with a stored image. The server calls first build up the scene; draw() then
// renders it, and the pixels are read back from GL and wrapped in an Image. SIZE ties window,
// canvas, read-back and tolerance together, while the shapes' coordinates are written out for a
// frame of 64.
class GLES2ReferenceCanvasTest : public varlo_test::RasterizerGLES2ServerTest {
protected:
	static constexpr int SIZE = 64;

	int window_size() const override { return SIZE; }
};

TEST_F(GLES2ReferenceCanvasTest, ShapesUnderAShadowedLightMatchTheirReference) {
	RID canvas = screen_canvas(SIZE);

	RID checker = make_texture(
			8, [](int x, int y) { return ((x ^ y) & 1) ? Color(0.9, 0.8, 0.2, 1) : Color(0.2, 0.5, 0.9, 1); }, 0);
	RID item = keep(vs->canvas_item_create());
	vs->canvas_item_set_parent(item, canvas);
	vs->canvas_item_add_rect(item, Rect2(0, 0, SIZE, SIZE), Color(0.35, 0.35, 0.4, 1));
	// Eight texels over 20 pixels is 2.5 pixels per texel, and the texture was made with no filter
	// flag.
	vs->canvas_item_add_texture_rect(item, Rect2(6, 6, 20, 20), checker, false);
	vs->canvas_item_add_circle(item, Point2(44, 18), 10, Color(0.2, 0.8, 0.3, 1));
	Vector<Vector2> points;
	Vector<Color> colors;
	const Vector2 corners[3] = { Vector2(8, 58), Vector2(30, 34), Vector2(56, 56) };
	const Color tints[3] = { Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1) };
	for (int i = 0; i < 3; i++) {
		points.push_back(corners[i]);
		colors.push_back(tints[i]);
	}
	vs->canvas_item_add_polygon(item, points, colors, Vector<Vector2>(), RID());
	vs->canvas_item_add_line(item, Point2(2, 30), Point2(62, 40), Color(1, 1, 1, 1), 2);

	// A round light fading to its rim, with a wall above its centre.
	RID glow = make_texture(
			32, [](int x, int y) {
				// The added half measures from texel centres, so the falloff is symmetric about
				// 16. The four middle texels get d = 0.044 and v = 0.956; a corner gets d = 1.37
				// and is held at 0.
				float d = Vector2(x + 0.5f - 16, y + 0.5f - 16).length() / 16;
				float v = d < 1 ? 1 - d : 0;
				return Color(v, v, v, 1);
			},
			VisualServer::TEXTURE_FLAG_FILTER);
	RID light = keep(vs->canvas_light_create());
	vs->canvas_light_attach_to_canvas(light, canvas);
	vs->canvas_light_set_texture(light, glow);
	// 32 texels times 2.5 make the light 80 pixels across: from (34, 36) it reaches 40 pixels,
	// past all four frame edges.
	vs->canvas_light_set_scale(light, 2.5);
	vs->canvas_light_set_transform(light, Matrix32(0, Vector2(34, 36)));
	vs->canvas_light_set_color(light, Color(1, 0.9, 0.7, 1));
	vs->canvas_light_set_shadow_enabled(light, true);
	vs->canvas_light_set_shadow_buffer_size(light, 256);
	vs->canvas_light_set_item_shadow_mask(light, 1);
	RID polygon = keep(vs->canvas_occluder_polygon_create());
	DVector<Vector2> wall;
	wall.push_back(Vector2(26, 24));
	wall.push_back(Vector2(40, 24));
	wall.push_back(Vector2(40, 27));
	wall.push_back(Vector2(26, 27));
	// The shadow falls towards the top of the frame, across parts of the checker and the circle.
	vs->canvas_occluder_polygon_set_shape(polygon, wall, true);
	RID occluder = keep(vs->canvas_light_occluder_create());
	vs->canvas_light_occluder_attach_to_canvas(occluder, canvas);
	vs->canvas_light_occluder_set_polygon(occluder, polygon);

	vs->draw();
	std::string rows = varlo_test::GLTestContext::read_pixels(0, 0, SIZE, SIZE);
	Image picture = varlo_test::image_from_rgba(reinterpret_cast<const uint8_t *>(rows.data()), SIZE, SIZE, true);
	// The last argument is 4096 / 100, which truncates to 40.
	EXPECT_TRUE(varlo_test::image_matches_reference(picture, "drivers/gles2/data/ref/canvas_light_shadow.png", 3, SIZE * SIZE / 100));
}

} // namespace
