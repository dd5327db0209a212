/*************************************************************************/
/*  test_viewport_render_target.cpp                                      */
/*************************************************************************/
// Viewport render targets: mode switches with their server calls, the update
// modes and settings passed on, the RenderTargetTexture (size, RID, flags,
// life after its viewport) and screen capture.

#include "viewport_test_util.h"

namespace {

// Adds only a suite name to the tree fixture, so a test starts with root on screen and an empty
// server log.
class ViewportRenderTarget : public ViewportTreeFixture {};

TEST_F(ViewportRenderTarget, SwitchingInTheTreeMovesBetweenScreenAndTexture) {
	RID vp = root->get_viewport();
	Ref<RenderTargetTexture> tex = root->get_render_target_texture();
	ViewportSignalCounter changed;
	tex->connect("changed", &changed, "_hit");

	// One mode request and what it must cause. The fourth step asks for the mode already set, so
	// its call list is empty, while rid stays the server's texture because the mode is still on.
	struct Step {
		bool enable;
		std::vector<String> calls;
		RID rid;
	} steps[] = {
		{ true, { "viewport_set_as_render_target", "viewport_set_rect", "viewport_detach", "viewport_get_render_target_texture", "texture_set_flags" }, vs.rt_texture },
		{ false, { "viewport_set_as_render_target", "viewport_set_rect", "viewport_attach_to_screen", "texture_set_flags" }, RID() },
		{ true, { "viewport_set_as_render_target", "viewport_set_rect", "viewport_detach", "viewport_get_render_target_texture", "texture_set_flags" }, vs.rt_texture },
		{ true, {}, vs.rt_texture },
		{ false, { "viewport_set_as_render_target", "viewport_set_rect", "viewport_attach_to_screen", "texture_set_flags" }, RID() },
	};
	int switches = 0;
	for (const Step &step : steps) {
		vs.clear_log();
		// Read before the setter runs. Afterwards the mode equals step.enable in either case, and
		// a real switch could no longer be told from a repeat.
		bool switched = step.enable != root->is_set_as_render_target();
		root->set_as_render_target(step.enable);
		switches += switched ? 1 : 0;
		EXPECT_EQ(vs.call_names(), step.calls);
		EXPECT_EQ(root->is_set_as_render_target(), step.enable);
		EXPECT_EQ(tex->get_rid(), step.rid);
		// The signal count is cumulative over the steps: 1, 2, 3, 3, 4. The repeated request must
		// not emit "changed".
		EXPECT_EQ(changed.count, switches);
		// A repeated request logs nothing, so arguments are looked up only after a real switch.
		if (switched) {
			EXPECT_EQ(vs.last("viewport_set_as_render_target").args, (std::vector<Variant>{ viewport_test_id(vp), step.enable }));
			EXPECT_EQ(vs.last("texture_set_flags").args, (std::vector<Variant>{ viewport_test_id(step.rid), 0 }));
		}
	}
	// The counter is a local object, so the connection is cut before it is destroyed at the end of
	// the body.
	tex->disconnect("changed", &changed, "_hit");
}

TEST_F(ViewportRenderTarget, SwitchingResendsTheRectWithTheRightOrigin) {
	Viewport *sub = memnew(Viewport);
	root->add_child(sub);
	sub->set_rect(Rect2(5, 5, 64, 32));
	// A render target draws from its own corner; a window viewport at its place.
	sub->set_as_render_target(true);
	// args[0] is the viewport and args[1] the rect in text form. The size stays 64 by 32 across
	// both switches; only the origin moves between (0, 0) and (5, 5).
	EXPECT_EQ(vs.last("viewport_set_rect").args[1], Variant("ViewportRect(0, 0, 64, 32)"));
	sub->set_as_render_target(false);
	EXPECT_EQ(vs.last("viewport_set_rect").args[1], Variant("ViewportRect(5, 5, 64, 32)"));
}

TEST_F(ViewportRenderTarget, SettingsArePassedOnAndTheUpdateModeAlways) {
	// Never added to the tree, so the settings must reach the server without one, and the test
	// deletes the viewport itself.
	Viewport *v = memnew(Viewport);
	Variant vp = viewport_test_id(v->get_viewport());
	vs.clear_log();
	v->set_render_target_update_mode(Viewport::RENDER_TARGET_UPDATE_ONCE);
	// The same mode again on purpose: unlike a repeated set_as_render_target, it is expected to be
	// sent a second time.
	v->set_render_target_update_mode(Viewport::RENDER_TARGET_UPDATE_ONCE);
	v->set_render_target_update_mode(Viewport::RENDER_TARGET_UPDATE_ALWAYS);
	v->set_render_target_vflip(true);
	v->set_render_target_clear_on_new_frame(false);
	v->render_target_clear();
	v->set_render_target_to_screen_rect(Rect2(1, 2, 300, 200));
	// Expected to log nothing: eight calls are made on v but only seven rows are listed. The value
	// is still read back below.
	v->set_render_target_gen_mipmaps(true);

	std::vector<FakeVisualServer::Call> calls = vs.calls();
	std::vector<std::pair<String, std::vector<Variant>>> expected = {
		{ "viewport_set_render_target_update_mode", { vp, 1 } },
		{ "viewport_set_render_target_update_mode", { vp, 1 } },
		{ "viewport_set_render_target_update_mode", { vp, 3 } },
		{ "viewport_set_render_target_vflip", { vp, true } },
		{ "viewport_set_render_target_clear_on_new_frame", { vp, false } },
		{ "viewport_render_target_clear", { vp } },
		{ "viewport_set_render_target_to_screen_rect", { vp, Rect2(1, 2, 300, 200) } },
	};
	// Must stop the test on a mismatch, because the loop indexes both vectors by the size of one.
	ASSERT_EQ(calls.size(), expected.size());
	for (size_t i = 0; i < calls.size(); i++) {
		EXPECT_EQ(calls[i].name, expected[i].first);
		EXPECT_EQ(calls[i].args, expected[i].second);
	}
	EXPECT_EQ(v->get_render_target_update_mode(), Viewport::RENDER_TARGET_UPDATE_ALWAYS);
	EXPECT_TRUE(v->get_render_target_vflip());
	EXPECT_FALSE(v->get_render_target_clear_on_new_frame());
	EXPECT_EQ(v->get_render_target_to_screen_rect(), Rect2(1, 2, 300, 200));
	EXPECT_TRUE(v->get_render_target_gen_mipmaps());
	memdelete(v);
}

TEST_F(ViewportRenderTarget, TextureFollowsTheViewportRect) {
	Viewport *v = memnew(Viewport);
	// Fetched before the rect is set, so the same texture object has to report the later size.
	Ref<RenderTargetTexture> tex = v->get_render_target_texture();
	EXPECT_EQ(tex->get_width(), 0);
	EXPECT_EQ(tex->get_height(), 0);
	EXPECT_FALSE(tex->get_rid().is_valid());
	EXPECT_FALSE(tex->has_alpha());
	EXPECT_EQ(tex->get_flags(), 0u);

	v->set_rect(Rect2(5, 5, 100.7, 50.2));
	// Width and height are cut to whole numbers, 100.7 to 100 rather than 101, while get_size
	// keeps the fractions. The position (5, 5) plays no part.
	EXPECT_EQ(tex->get_width(), 100);
	EXPECT_EQ(tex->get_height(), 50);
	EXPECT_EQ(tex->get_size(), Size2(100.7, 50.2));
	memdelete(v);
}

TEST_F(ViewportRenderTarget, FilterIsTheOnlyFlagKeptAndLivesInTheTexture) {
	Viewport *v = memnew(Viewport);
	Ref<RenderTargetTexture> tex = v->get_render_target_texture();
	struct Row {
		uint32_t given;
		uint32_t kept;
	} rows[] = { { 0xFFFFFFFF, 4 }, { 1 | 2, 0 }, { 4, 4 }, { 0, 0 } };
	for (const Row &row : rows) {
		vs.clear_log();
		// Only bit 4 survives: 1 | 2 gives 0, and all bits set gives 4. The kept values run 4, 0,
		// 4, 0, so every row has to change what the row before it left.
		tex->set_flags(row.given);
		EXPECT_EQ(tex->get_flags(), row.kept);
		EXPECT_EQ(v->get_render_target_filter(), row.kept != 0);
		// Sent for the empty RID while not a render target.
		EXPECT_EQ(vs.last("texture_set_flags").args, (std::vector<Variant>{ 0, (int)row.kept }));
	}
	v->set_render_target_filter(true);
	// The viewport's filter setting and the texture's flag are one state, so setting either side
	// shows in the other.
	EXPECT_EQ(tex->get_flags(), 4u);
	// Switching the mode on sends the kept flag for the real texture.
	vs.clear_log();
	v->set_as_render_target(true);
	EXPECT_EQ(vs.last("texture_set_flags").args, (std::vector<Variant>{ viewport_test_id(vs.rt_texture), 4 }));
	memdelete(v);
}

TEST_F(ViewportRenderTarget, TextureOutlivingItsViewportAnswersWithFailures) {
	Viewport *v = memnew(Viewport);
	v->set_rect(Rect2(0, 0, 10, 10));
	Ref<RenderTargetTexture> tex = v->get_render_target_texture();
	// From here tex is held only by the test and has no viewport behind it.
	memdelete(v);

	varlo_test::OutputCapture capture;
	vs.clear_log();
	EXPECT_EQ(tex->get_width(), 0);
	EXPECT_EQ(tex->get_height(), 0);
	EXPECT_EQ(tex->get_size(), Size2());
	EXPECT_FALSE(tex->get_rid().is_valid());
	tex->set_flags(4);
	// The refused set_flags(4) stored nothing, so the flags are still 0.
	EXPECT_EQ(tex->get_flags(), 0u);
	EXPECT_TRUE(vs.calls().empty());
	// Six calls on the texture give five reports, in call order; get_flags answers without needing
	// the viewport.
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{
										"Condition ' !vp ' is true. returned: 0",
										"Condition ' !vp ' is true. returned: 0",
										"Condition ' !vp ' is true. returned: Size2()",
										"Condition ' !vp ' is true. returned: RID()",
										"Condition ' !vp ' is true.",
								}));
}

TEST_F(ViewportRenderTarget, ScreenCaptureIsQueuedAndHandedOverOnce) {
	Viewport *v = memnew(Viewport);
	Variant vp = viewport_test_id(v->get_viewport());
	vs.clear_log();
	v->queue_screen_capture();
	EXPECT_EQ(vs.last("viewport_queue_screen_capture").args, (std::vector<Variant>{ vp }));

	// What the server kept from the next drawing.
	vs.kept = Image(2, 1, false, Image::FORMAT_RGBA);
	Image first = v->get_screen_capture();
	EXPECT_EQ(first.get_width(), 2);
	EXPECT_EQ(first.get_height(), 1);
	// The test server empties its kept image when it hands it over, so the second request gets an
	// empty one.
	EXPECT_TRUE(v->get_screen_capture().empty());
	// Both requests went to the server, so the viewport keeps no copy of the first capture.
	EXPECT_EQ(vs.count("viewport_get_screen_capture"), 2);
	EXPECT_EQ(vs.last("viewport_get_screen_capture").args, (std::vector<Variant>{ vp }));
	memdelete(v);
}

} // namespace
