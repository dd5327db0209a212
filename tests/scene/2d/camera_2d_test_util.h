/*************************************************************************/
/*  camera_2d_test_util.h                                                */
/*************************************************************************/
// Shared by the camera and parallax tests: a scene tree over the recording
// server whose root viewport is 1000 x 600 pixels, and what a camera made
// of the root's canvas transform.
#ifndef VARLO_TESTS_SCENE_2D_CAMERA_2D_TEST_UTIL_H
#define VARLO_TESTS_SCENE_2D_CAMERA_2D_TEST_UTIL_H

#include "sprite_test_util.h"

#include "scene/2d/camera_2d.h"

class CameraTreeTest : public SpriteNodeTest {
protected:
	void SetUp() override {
		SpriteNodeTest::SetUp();
		// One frame first: it sizes the root from the window, which must not
		// undo the size set here later.
		frame();
		tree->get_root()->set_rect(Rect2(0, 0, 1000, 600));
	}

	// The canvas point shown at the root's top-left pixel.
	Point2 view_pos() const {
		return tree->get_root()->get_canvas_transform().affine_inverse().get_origin();
	}

	// A camera at p_pos under the root (or p_parent), made current unless
	// told otherwise.
	Camera2D *add_camera(const Point2 &p_pos, bool p_current = true, Node *p_parent = nullptr) {
		Camera2D *c = memnew(Camera2D);
		c->set_pos(p_pos);
		(p_parent ? p_parent : (Node *)tree->get_root())->add_child(c);
		if (p_current)
			c->make_current();
		return c;
	}

	// Moves p_camera's node and lets the transform flush reach it.
	void move(Camera2D *p_camera, const Point2 &p_pos) {
		p_camera->set_pos(p_pos);
		frame();
	}
};

#endif // VARLO_TESTS_SCENE_2D_CAMERA_2D_TEST_UTIL_H
