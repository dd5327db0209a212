/*************************************************************************/
/*  test_camera_2d_pixels.cpp                                            */
/*************************************************************************/
// The camera and a parallax background drawn for real: a scene tree over the
// concrete visual server and the GLES2 driver, read back pixel by pixel.
// Every edge lies on whole pixels and textures are sampled nearest, so the
// expected values are exact.

#include "canvas_item_test_util.h"
#include "scene/scene_pixels_test_util.h"

#include "scene/2d/camera_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "scene/2d/sprite.h"

namespace {

const char *const CP_BG = "76,76,76"; // the screen's default clear colour
const char *const CP_RED = "255,0,0";
const char *const CP_BLUE = "0,0,255";

// A uniform p_size x p_size sprite with its top-left corner at p_pos.
Sprite *camera_pixels_square(Node *p_parent, const Color &p_color, const Point2 &p_pos, float p_size) {
	Image img(1, 1, false, Image::FORMAT_RGBA);
	img.put_pixel(0, 0, p_color);
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(img, 0);
	Sprite *s = memnew(Sprite);
	s->set_texture(tex);
	s->set_centered(false);
	s->set_pos(p_pos);
	s->set_scale(Vector2(p_size, p_size));
	p_parent->add_child(s);
	return s;
}

class CameraPixels : public varlo_test::ScenePixelTest {};

TEST_F(CameraPixels, ViewFollowsTheCameraAndItsZoom) {
	camera_pixels_square(tree->get_root(), Color(1, 0, 0, 1), Point2(100, 100), 4);
	const struct {
		Vector2 zoom;
		std::vector<Expect> px;
	} cases[] = {
		// View top-left at (84, 84): the square covers pixels 16..19.
		{ Vector2(1, 1), { { 16, 16, CP_RED }, { 19, 19, CP_RED }, { 15, 16, CP_BG }, { 20, 19, CP_BG } } },
		// Half a canvas unit per pixel, view at (92, 92): pixels 16..23.
		{ Vector2(0.5, 0.5), { { 16, 16, CP_RED }, { 23, 23, CP_RED }, { 15, 15, CP_BG }, { 24, 24, CP_BG } } },
	};
	for (const auto &c : cases) {
		Camera2D *cam = memnew(Camera2D);
		cam->set_pos(Point2(100, 100));
		cam->set_zoom(c.zoom);
		tree->get_root()->add_child(cam);
		cam->make_current();
		frame();
		expect_pixels(c.px, "zoom " + std::to_string(c.zoom.x));
		memdelete(cam);
	}
}

TEST_F(CameraPixels, ParallaxLayerScrollsAndRepeats) {
	ParallaxBackground *bg = memnew(ParallaxBackground);
	tree->get_root()->add_child(bg);
	ParallaxLayer *layer = memnew(ParallaxLayer);
	layer->set_motion_scale(Size2(0.5, 0));
	layer->set_mirroring(Vector2(8, 0));
	bg->add_child(layer);
	camera_pixels_square(layer, Color(0, 0, 1, 1), Point2(), 4);

	Camera2D *cam = memnew(Camera2D);
	cam->set_pos(Point2(100, 100)); // view top-left at (84, 84)
	tree->get_root()->add_child(cam);
	cam->make_current();
	frame();
	// Half of -84 is -42, wrapped into [-8, 0) at -2: the square shows at
	// x -2..1 and its copy one repeat further at 6..9.
	EXPECT_EQ(layer->get_pos(), Point2(-2, 0));
	expect_pixels({ { 0, 1, CP_BLUE }, { 1, 3, CP_BLUE }, { 2, 1, CP_BG }, { 5, 1, CP_BG }, { 6, 1, CP_BLUE }, { 9, 3, CP_BLUE }, { 10, 1, CP_BG }, { 1, 4, CP_BG } }, "scrolled");
}

} // namespace
