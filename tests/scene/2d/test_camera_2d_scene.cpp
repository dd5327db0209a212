/*************************************************************************/
/*  test_camera_2d_scene.cpp                                             */
/*************************************************************************/
// The camera, a parallax background and a touch-screen button packed into a
// scene and instanced again, as scene files bring them: every stored
// property comes back through its registered setter, and the instanced
// current camera drives the view and the layers once it enters the tree.

#include "camera_2d_test_util.h"

#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "scene/2d/screen_button.h"
#include "scene/resources/packed_scene.h"

namespace {

using Camera2DScene = CameraTreeTest;

template <class T>
T *camera_scene_child(Node *p_parent, Node *p_owner, const char *p_name) {
	T *n = memnew(T);
	n->set_name(p_name);
	p_parent->add_child(n);
	n->set_owner(p_owner);
	return n;
}

TEST_F(Camera2DScene, PackedNodesComeBackWithTheirSettings) {
	Node2D *level = memnew(Node2D);
	level->set_name("level");
	ParallaxBackground *bg = camera_scene_child<ParallaxBackground>(level, level, "bg");
	bg->set_scroll_base_scale(Vector2(2, 1));
	ParallaxLayer *layer = camera_scene_child<ParallaxLayer>(bg, level, "layer");
	layer->set_motion_scale(Size2(0.5, 0));
	layer->set_mirroring(Vector2(300, 0));
	Camera2D *cam = camera_scene_child<Camera2D>(level, level, "cam");
	cam->set_pos(Point2(2500, 1800));
	cam->set_zoom(Vector2(2, 2));
	cam->set_limit(MARGIN_RIGHT, 3000);
	cam->set_limit(MARGIN_BOTTOM, 2000);
	cam->set_drag_margin(MARGIN_TOP, 0.5);
	cam->set_follow_smoothing(4);
	cam->set("current", true);
	TouchScreenButton *button = camera_scene_child<TouchScreenButton>(level, level, "button");
	button->set_action("jump");
	button->set_passby_press(true);
	button->set_visibility_mode(TouchScreenButton::VISIBILITY_TOUCHSCREEN_ONLY);

	Ref<PackedScene> scene = memnew(PackedScene);
	ASSERT_EQ(scene->pack(level), OK);
	memdelete(level);

	Node *copy = scene->instance();
	ASSERT_NE(copy, nullptr);
	Camera2D *cam2 = Object::cast_to<Camera2D>(copy->get_node(NodePath("cam")));
	ParallaxBackground *bg2 = Object::cast_to<ParallaxBackground>(copy->get_node(NodePath("bg")));
	ParallaxLayer *layer2 = Object::cast_to<ParallaxLayer>(copy->get_node(NodePath("bg/layer")));
	TouchScreenButton *button2 = Object::cast_to<TouchScreenButton>(copy->get_node(NodePath("button")));
	ASSERT_TRUE(cam2 && bg2 && layer2 && button2);

	EXPECT_EQ(cam2->get_zoom(), Vector2(2, 2));
	EXPECT_EQ(cam2->get_limit(MARGIN_RIGHT), 3000);
	EXPECT_EQ(cam2->get_limit(MARGIN_BOTTOM), 2000);
	EXPECT_FLOAT_EQ(cam2->get_drag_margin(MARGIN_TOP), 0.5f);
	EXPECT_FLOAT_EQ(cam2->get_follow_smoothing(), 4.0f);
	EXPECT_TRUE(cam2->is_current());
	EXPECT_EQ(bg2->get_scroll_base_scale(), Vector2(2, 1));
	EXPECT_EQ(layer2->get_motion_scale(), Size2(0.5, 0));
	EXPECT_EQ(layer2->get_mirroring(), Vector2(300, 0));
	EXPECT_EQ(button2->get_action(), String("jump"));
	EXPECT_TRUE(button2->is_passby_press_enabled());
	EXPECT_EQ(button2->get_visibility_mode(), TouchScreenButton::VISIBILITY_TOUCHSCREEN_ONLY);

	// Entering the tree shows the camera's view at once, and the background,
	// which entered before the camera, hears it: view top-left (1000, 800) at half size
	// puts the scroll offset at (-500, -400).
	tree->get_root()->add_child(copy);
	EXPECT_EQ(view_pos(), Point2(1000, 800));
	EXPECT_EQ(bg2->get_scroll_offset(), Point2(-500, -400));
	// Base scale (2, 1) and motion (0.5, 0) give x -500, wrapped by the
	// 300 repeat to -200; the zoom's scale arrives with the next update.
	EXPECT_EQ(layer2->get_pos(), Point2(-200, 0));
	EXPECT_FLOAT_EQ(bg2->get_scroll_scale(), 0.5f);
	EXPECT_TRUE(cam2->is_fixed_processing());
}

} // namespace
