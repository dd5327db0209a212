/*************************************************************************/
/*  scene_pixels_test_util.h                                             */
/*************************************************************************/
#ifndef VARLO_TESTS_SCENE_SCENE_PIXELS_TEST_UTIL_H
#define VARLO_TESTS_SCENE_SCENE_PIXELS_TEST_UTIL_H

// Scene nodes drawn for real: a scene tree over the concrete visual server
// and the GLES2 driver on the test GL context, in a SIZE x SIZE screen (or
// the size a test's screen_size() gives), with its frames run by hand and
// its pixels read back.

#include "core/message_queue.h"
#include "core/os/os.h"
#include "drivers/gles2/rasterizer_gles2_test_util.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_test_types.h"
#include "servers/visual/visual_server_raster.h"

#include <string>
#include <vector>

namespace varlo_test {

class ScenePixelTest : public RasterizerGLES2Test {
protected:
	static constexpr int SIZE = 32;
	VisualServerRaster *vs = nullptr;
	MessageQueue *mq = nullptr;
	SceneTree *tree = nullptr;
	OS::VideoMode saved_mode;

	bool run_init() const override { return false; }
	// The screen, at most the GL context's 256 x 256.
	virtual Size2i screen_size() const { return Size2i(SIZE, SIZE); }
	// Bytes of the deferred-call queue (layouts queue many calls).
	virtual int message_queue_bytes() const { return 256; }

	void SetUp() override {
		RasterizerGLES2Test::SetUp();
		if (HasFatalFailure())
			return;
		saved_mode = OS::get_singleton()->get_video_mode(0);
		OS::get_singleton()->set_video_mode(OS::VideoMode(screen_size().x, screen_size().y), 0);
		vs = memnew(VisualServerRaster(rasterizer));
		vs->init();
		mq = memnew(MessageQueue(message_queue_bytes()));
		static bool registered = false;
		if (!registered) {
			registered = true;
			scene_test_register_tree_types();
		}
		tree = memnew(SceneTree);
		tree->init();
	}

	void TearDown() override {
		if (vs) {
			tree->finish();
			memdelete(tree);
			mq->flush();
			memdelete(mq);
			vs->finish();
			memdelete(vs);
			vs = nullptr;
			OS::get_singleton()->set_video_mode(saved_mode, 0);
		}
		RasterizerGLES2Test::TearDown();
	}

	// One frame: deferred calls, the idle step, deferred calls, drawing.
	void frame() {
		mq->flush();
		tree->idle(0);
		mq->flush();
		vs->draw();
	}

	// The pixel at (x, y) counted from the top left, as "r,g,b".
	std::string pixel(int p_x, int p_y) const {
		const std::string px = GLTestContext::read_pixels(p_x, screen_size().y - 1 - p_y, 1, 1);
		return std::to_string((uint8_t)px[0]) + "," + std::to_string((uint8_t)px[1]) + "," + std::to_string((uint8_t)px[2]);
	}

	// One pixel a frame must show, as pixel() reads it.
	struct Expect {
		int x, y;
		const char *rgb;
	};

	void expect_pixels(const std::vector<Expect> &p_expect, const std::string &p_what) {
		for (const Expect &e : p_expect)
			EXPECT_EQ(pixel(e.x, e.y), e.rgb) << p_what << " at " << e.x << "," << e.y;
	}
};

} // namespace varlo_test

#endif // VARLO_TESTS_SCENE_SCENE_PIXELS_TEST_UTIL_H
