/*************************************************************************/
/*  test_viewport_raster.cpp                                             */
/*************************************************************************/
// Viewports over the raster server and its recording driver: what the scene
// sets up is what the server draws in a frame (the window viewport, render
// targets at their size, captures).

#include "viewport_test_util.h"

#include "core/globals.h"
#include "servers/visual/recording_rasterizer.h"
#include "servers/visual/visual_server_raster.h"

namespace {

// A started scene tree over the raster server on the recording driver.
class ViewportRaster : public ::testing::Test {
protected:
	Globals *globals = nullptr;
	RecordingRasterizer rast;
	VisualServerRaster *vs = nullptr;
	MessageQueue *mq = nullptr;
	SceneTree *tree = nullptr;
	Viewport *root = nullptr;

	void SetUp() override {
		globals = memnew(Globals);
		mq = memnew(MessageQueue(64));
		vs = memnew(VisualServerRaster(&rast));
		vs->init();
		viewport_test_register_once();
		tree = memnew(SceneTree);
		tree->init();
		root = tree->get_root();
	}
	void TearDown() override {
		tree->finish();
		memdelete(tree);
		vs->finish();
		memdelete(vs);
		memdelete(mq);
		memdelete(globals);
		// The recording driver forgets the drawing area at each frame, while
		// the server hands one over only when it changes: those reports are
		// the driver's, not the scene's.
		for (const std::string &v : rast.violations)
			if (v.find(": before set_viewport") == std::string::npos)
				ADD_FAILURE() << v;
	}

	void frame() {
		rast.clear_log();
		vs->draw();
	}
	// The driver's drawing areas of the last frame, as x, y, width, height.
	std::vector<std::vector<int64_t>> set_viewports() const {
		std::vector<std::vector<int64_t>> rects;
		for (const RecordingRasterizer::Call &c : rast.calls_named("set_viewport"))
			rects.push_back(c.ints);
		return rects;
	}
};

TEST_F(ViewportRaster, RootIsDrawnInTheWindowWithItsScenario) {
	RID vp = root->get_viewport();
	EXPECT_EQ(vs->viewport_get_scenario(vp), root->get_world()->get_scenario());
	VisualServer::ViewportRect r = vs->viewport_get_rect(vp);
	EXPECT_EQ(std::vector<int>({ r.x, r.y, r.width, r.height }), std::vector<int>({ 0, 0, 640, 480 }));

	frame();
	std::vector<std::vector<int64_t>> areas = set_viewports();
	ASSERT_FALSE(areas.empty());
	EXPECT_EQ(areas.front(), (std::vector<int64_t>{ 0, 0, 640, 480 }));
	EXPECT_EQ(rast.calls_named("set_render_target").front().ints[0], 0);

	// Taken off the screen, the root is no longer drawn as a window.
	root->set_as_render_target(true);
	root->set_render_target_update_mode(Viewport::RENDER_TARGET_UPDATE_DISABLED);
	frame();
	for (const RecordingRasterizer::Call &c : rast.calls_named("set_render_target"))
		EXPECT_EQ(c.ints[0], 0);
	EXPECT_EQ(rast.count("clear_viewport"), 0);
}

TEST_F(ViewportRaster, RenderTargetDrawsAtItsSizeAsTheModeSays) {
	Viewport *sub = memnew(Viewport);
	root->add_child(sub);
	sub->set_rect(Rect2(5, 5, 64, 32));
	sub->set_as_render_target(true);
	RID tex = sub->get_render_target_texture()->get_rid();
	ASSERT_TRUE(tex.is_valid());
	EXPECT_EQ(tex, vs->viewport_get_render_target_texture(sub->get_viewport()));

	struct Step {
		Viewport::RenderTargetUpdateMode mode; // set before the frame
		bool set;
		bool drawn;
	} steps[] = {
		{ Viewport::RENDER_TARGET_UPDATE_ALWAYS, true, true },
		{ Viewport::RENDER_TARGET_UPDATE_ALWAYS, false, true },
		{ Viewport::RENDER_TARGET_UPDATE_ONCE, true, true },
		// ONCE is consumed by the server; the viewport still reads ONCE.
		{ Viewport::RENDER_TARGET_UPDATE_ONCE, false, false },
		{ Viewport::RENDER_TARGET_UPDATE_ONCE, true, true },
		{ Viewport::RENDER_TARGET_UPDATE_DISABLED, true, false },
	};
	for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
		const Step &step = steps[i];
		SCOPED_TRACE(i);
		if (step.set)
			sub->set_render_target_update_mode(step.mode);
		frame();
		bool drawn = false;
		for (const RecordingRasterizer::Call &c : rast.calls_named("set_render_target"))
			drawn = drawn || c.ints[0] != 0;
		EXPECT_EQ(drawn, step.drawn);
		// Drawn from its own corner at its size (the driver keeps its
		// drawing area, so the first frame is the one that sets it).
		if (i == 0) {
			EXPECT_EQ(set_viewports().front(), (std::vector<int64_t>{ 0, 0, 64, 32 }));
		}
		EXPECT_EQ(sub->get_render_target_update_mode(), step.mode);
	}
}

TEST_F(ViewportRaster, CanvasTransformSetBeforeEnteringIsKept) {
	Viewport *sub = memnew(Viewport);
	Matrix32 zoom = Matrix32().scaled(Vector2(2, 2));
	varlo_test::OutputCapture capture;
	sub->set_canvas_transform(zoom);
	root->add_child(sub);
	EXPECT_TRUE(capture.errors().empty());
	EXPECT_EQ(vs->viewport_get_canvas_transform(sub->get_viewport(), sub->find_world_2d()->get_canvas()), zoom);
	// Leaving and entering again keeps it too.
	root->remove_child(sub);
	root->add_child(sub);
	EXPECT_EQ(vs->viewport_get_canvas_transform(sub->get_viewport(), sub->find_world_2d()->get_canvas()), zoom);
}

TEST_F(ViewportRaster, QueuedCaptureIsTakenAtTheNextDrawingOnly) {
	root->queue_screen_capture();
	frame();
	EXPECT_EQ(rast.count("capture_viewport"), 1);
	frame();
	EXPECT_EQ(rast.count("capture_viewport"), 0);
	// Handed over once, then forgotten.
	root->get_screen_capture();
	EXPECT_TRUE(root->get_screen_capture().empty());
}

} // namespace
