/*************************************************************************/
/*  test_path_2d_pixels.cpp                                              */
/*************************************************************************/
// The path, remote-transform and visibility nodes in a tree drawn for real:
// a sprite carried along a path by a follower, a second sprite driven by a
// remote transform under that follower, and notifiers seen or not by the
// 32 x 32 screen. Every edge lies on whole pixels, so the colours are exact.

#include "scene/scene_pixels_test_util.h"

#include "scene/2d/path_2d.h"
#include "scene/2d/remote_transform_2d.h"
#include "scene/2d/sprite.h"
#include "scene/2d/visibility_notifier_2d.h"

#include <string>

namespace {

class PathPixels : public varlo_test::ScenePixelTest {
protected:
	template <class T>
	T *add(Node *p_parent, const char *p_name) {
		T *n = memnew(T);
		n->set_name(p_name);
		p_parent->add_child(n);
		return n;
	}

	static Ref<ImageTexture> solid(const Color &p_color) {
		Image img(4, 4, false, Image::FORMAT_RGBA);
		for (int y = 0; y < 4; y++)
			for (int x = 0; x < 4; x++)
				img.put_pixel(x, y, p_color);
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create_from_image(img, 0);
		return tex;
	}

	// The colour of the 4 x 4 block whose top-left pixel is (x, y), or
	// "mixed" when its pixels differ.
	std::string block(int p_x, int p_y) const {
		const std::string first = pixel(p_x, p_y);
		for (int y = p_y; y < p_y + 4; y++)
			for (int x = p_x; x < p_x + 4; x++)
				if (pixel(x, y) != first)
					return "mixed";
		return first;
	}
};

const char *const PATH_BG = "76,76,76"; // the screen's default clear colour
const char *const PATH_RED = "255,0,0";
const char *const PATH_BLUE = "0,0,255";

TEST_F(PathPixels, FollowerCarriesASpriteAndDrivesAnother) {
	ASSERT_TRUE(ObjectTypeDB::type_exists("PathFollow2D"));
	Node *root = tree->get_root();
	Path2D *path = add<Path2D>(root, "Path");
	Ref<Curve2D> c = path->get_curve();
	c->set_bake_interval(512); // just the two ends: samples are exact
	c->add_point(Vector2(4, 8));
	c->add_point(Vector2(28, 8));
	PathFollow2D *follow = add<PathFollow2D>(path, "Follow");
	follow->set_cubic_interpolation(false);
	follow->set_offset(10);
	Sprite *red = add<Sprite>(follow, "Red");
	red->set_texture(solid(Color(1, 0, 0, 1)));
	Sprite *blue = add<Sprite>(root, "Blue");
	blue->set_texture(solid(Color(0, 0, 1, 1)));
	RemoteTransform2D *remote = add<RemoteTransform2D>(follow, "Remote");
	remote->set_pos(Vector2(0, 12));
	remote->set_remote_node(NodePath("../../../Blue"));
	VisibilityNotifier2D *near = add<VisibilityNotifier2D>(follow, "Near");
	VisibilityNotifier2D *far = add<VisibilityNotifier2D>(root, "Far");
	far->set_pos(Vector2(250, 16));
	frame();

	// The follower stands at (14, 8): red covers 12..15 x 6..9, and the
	// remote, 12 below, puts blue at 12..15 x 18..21.
	EXPECT_EQ(follow->get_pos(), Vector2(14, 8));
	EXPECT_EQ(block(12, 6), PATH_RED);
	EXPECT_EQ(block(12, 18), PATH_BLUE);
	EXPECT_EQ(block(4, 6), PATH_BG);
	EXPECT_EQ(block(4, 18), PATH_BG);
	EXPECT_TRUE(near->is_on_screen());
	EXPECT_FALSE(far->is_on_screen());

	follow->set_offset(-22); // looping: 24 - 22 = 2 along, at (6, 8)
	frame();
	EXPECT_EQ(block(4, 6), PATH_RED);
	EXPECT_EQ(block(4, 18), PATH_BLUE);
	EXPECT_EQ(block(12, 6), PATH_BG);
	EXPECT_EQ(block(12, 18), PATH_BG);
}

} // namespace
