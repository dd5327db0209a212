/*************************************************************************/
/*  default_look_pixels_util.h                                           */
/*************************************************************************/
// Shared by the pictures of widgets in their default look: a scene tree on
// the GLES2 driver whose root fills the screen, with the built-in theme
// installed and the PNG decoder the platform would install, and a read-back
// of the whole screen.
#ifndef VARLO_TESTS_SCENE_GUI_DEFAULT_LOOK_PIXELS_UTIL_H
#define VARLO_TESTS_SCENE_GUI_DEFAULT_LOOK_PIXELS_UTIL_H

#include "drivers/png/image_loader_png.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/scene_pixels_test_util.h"
#include "support/image_compare.h"

class DefaultLookPixelTest : public varlo_test::ScenePixelTest {
protected:
	Image (*saved_png)(const uint8_t *, int) = nullptr;

	/// The screen, and the root control's size.
	virtual Size2i look_size() const = 0;

	Size2i screen_size() const override { return look_size(); }
	int message_queue_bytes() const override { return 1 << 18; }

	void SetUp() override {
		ScenePixelTest::SetUp();
		if (HasFatalFailure())
			return;
		tree->get_root()->set_rect(Rect2(Point2(), Size2(look_size())));
		saved_png = Image::_png_mem_loader_func;
		Image::_png_mem_loader_func = _load_mem_png;
		make_default_theme();
	}

	void TearDown() override {
		if (vs) {
			// The widgets hold the theme's pictures: free them under this
			// server, before the theme goes.
			Node *root = tree->get_root();
			while (root->get_child_count())
				memdelete(root->get_child(0));
			mq->flush();
			clear_default_theme();
			Image::_png_mem_loader_func = saved_png;
		}
		ScenePixelTest::TearDown();
	}

	Image screen() const {
		const Size2i size = look_size();
		const std::string rgba = varlo_test::GLTestContext::read_pixels(0, 0, size.width, size.height);
		return varlo_test::image_from_rgba((const uint8_t *)rgba.data(), size.width, size.height, true);
	}
};

#endif // VARLO_TESTS_SCENE_GUI_DEFAULT_LOOK_PIXELS_UTIL_H
