/*************************************************************************/
/*  test_visual_server_raster.cpp                                        */
/*************************************************************************/
// The concrete visual server over the recording driver: the change counter,
// viewports and render targets, and what one frame hands the driver.
#include "core/globals.h"
#include "servers/visual/raster_server_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Runs the server against a driver that records calls, and checks what a frame asks of that
// driver. A typical test changes server state through RIDs, runs frame(), then reads back call
// names, ids, rectangles and colours. After frame() the log holds just the calls of that frame, so
// counts do not add up from one frame to the next. Tests of bad input hold an OutputCapture during
// the call and compare the complete list of messages. The window is 640 by 480, and render target
// id 0 stands for it in the expected lists. The lifecycle test at the end builds and tears down
// its own globals, driver and server.
class RasterServer : public RasterServerFixture {};

/* ---------------------------------------------------------------------- */
/* Change counter                                                         */
/* ---------------------------------------------------------------------- */

TEST_F(RasterServer, ChangeCounterCountsOnlyCallsThatAlterTheNextFrame) {
	RID vp = vs->viewport_create();
	RID tex = vs->texture_create();
	RID camera = vs->camera_create();
	RID particles = vs->particles_create();
	RID sampler = vs->baked_light_sampler_create();
	// A guard object and not a plain free at the end, because the ASSERT in the loop returns from
	// the test body early; the destructor still runs then.
	struct FreeSampler {
		VisualServerRaster *vs;
		RID rid;
		~FreeSampler() { vs->free(rid); } // samplers are not swept by finish
	} free_sampler{ vs, sampler };
	struct Row {
		const char *what;
		std::function<void()> call;
		bool counts;
	};
	// The rows share one server and run in order. The cursor row marked false uses index 1, which
	// is still at the origin; index 0 was moved to (10, 10) by an earlier row, so the same call on
	// it would count. A true row can still be a refused call: the counter goes up before the
	// arguments are looked at.
	const Row rows[] = {
		{ "viewport_set_rect", [&] { vs->viewport_set_rect(vp, VisualServer::ViewportRect()); }, true },
		{ "counting call on a freed RID", [&] { vs->viewport_set_hide_canvas(RID(), true); }, true },
		{ "free of nothing", [&] { vs->free(RID()); }, true },
		{ "texture_set_flags", [&] { vs->texture_set_flags(tex, 0); }, true },
		{ "cursor moved", [&] { vs->cursor_set_pos(Point2(10, 10), 0); }, true },
		{ "cursor index refused, still counted", [&] { vs->cursor_set_visible(true, 8); }, true },
		{ "custom shade model shader", [&] { vs->custom_shade_model_set_shader(0, RID()); }, true },
		{ "viewport_create", [&] { vs->viewport_create(); }, false },
		{ "cursor at the same place", [&] { vs->cursor_set_pos(Point2(), 1); }, false },
		{ "black bars", [&] { vs->black_bars_set_margins(1, 2, 3, 4); }, false },
		{ "clear colour", [&] { vs->set_default_clear_color(Color(1, 0, 0)); }, false },
		{ "texture_allocate", [&] { vs->texture_allocate(tex, 4, 4, Image::FORMAT_RGBA, 0); }, false },
		{ "environment", [&] { vs->environment_create(); }, false },
		{ "camera environment", [&] { vs->camera_set_environment(camera, RID()); }, false },
		{ "particles local coordinates", [&] { vs->particles_set_use_local_coordinates(particles, true); }, false },
		{ "sampler resolution refused before counting", [&] { vs->baked_light_sampler_set_resolution(sampler, 3); }, false },
		{ "render target clear request", [&] { vs->viewport_render_target_clear(vp); }, false },
	};
	// Swallows the messages of rows that are refused, such as cursor index 8 or sampler resolution
	// 3. Their text is not checked here, just the counter.
	OutputCapture cap;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// Drawing clears the counter, so a row is judged by its own call. Without this, the first
		// counted row would leave has_changed() true for the rows after it.
		vs->draw();
		ASSERT_FALSE(vs->has_changed());
		row.call();
		EXPECT_EQ(vs->has_changed(), row.counts);
	}
}

// No server call is made between the draws, so the flag on the driver is the sole reason for
// has_changed() to stay true. With the flag down again, one more draw settles it.
TEST_F(RasterServer, DriverAskingForAnotherFrameKeepsHasChanged) {
	EXPECT_FALSE(vs->has_changed());
	rast.draw_next_frame = true;
	vs->draw();
	EXPECT_TRUE(vs->has_changed());
	rast.draw_next_frame = false;
	vs->draw();
	EXPECT_FALSE(vs->has_changed());
}

TEST_F(RasterServer, CustomShadeModelsAreIgnored) {
	RID shader = vs->shader_create();
	// A valid shader and a non-empty name are passed, so the empty results below show that nothing
	// was stored and not that an empty value was echoed back.
	vs->custom_shade_model_set_shader(0, shader);
	vs->custom_shade_model_set_name(0, "toon");
	EXPECT_EQ(vs->custom_shade_model_get_shader(0), RID());
	EXPECT_EQ(vs->custom_shade_model_get_name(0), "");
	vs->free(shader);
}

TEST_F(RasterServer, SettingsGetTheirDefaultsAtInitAndEachFrame) {
	EXPECT_TRUE(bool(globals->get("render/shadows_enabled")));
	EXPECT_EQ(int(globals->get("render/aabb_random_points")), 16);
	// The settings arrive in two steps: init has already registered the two above, while this one
	// must stay absent until the first draw.
	EXPECT_FALSE(globals->has("render/room_cull_enabled"));
	vs->draw();
	EXPECT_TRUE(bool(globals->get("render/room_cull_enabled")));
	EXPECT_TRUE(bool(globals->get("render/light_discard_enabled")));
}

// A count of bound points above 4096 is reported and 16 used; below 0 none
// are drawn, without a report.
TEST_F(RasterServer, BoundPointsAbove4096AreSixteen) {
	struct Row {
		int setting;
		bool refused;
	};
	// 4096 is the largest count taken as given and 4097 the first one refused. The large row shows
	// that the report does not depend on being near the limit.
	const Row rows[] = { { 4097, true }, { 10000000, true }, { 4096, false }, { -1, false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.setting);
		// The setting has to be in place before the second server is initialised, because init is
		// where it is checked. The fixture's own server is past that point and cannot show the
		// report.
		globals->set("render/aabb_random_points", row.setting);
		RecordingRasterizer other_rast;
		VisualServerRaster *other = memnew(VisualServerRaster(&other_rast));
		// Opened just before init so that it holds the messages of init alone. For accepted rows
		// the comparison with an empty list also rules out unrelated errors.
		OutputCapture cap;
		other->init();
		EXPECT_EQ(cap.errors(), row.refused ? std::vector<std::string>{ "\"render/aabb_random_points\" is above 4096: 16 are used." } : std::vector<std::string>{});
		// finish() comes before the delete, and other_rast outlives both because it is a local
		// declared ahead of the server.
		other->finish();
		memdelete(other);
	}
}

TEST_F(RasterServer, TestCubeIsMadeOnce) {
	RID cube = vs->get_test_cube();
	EXPECT_EQ(vs->get_test_cube(), cube);
}

/* ---------------------------------------------------------------------- */
/* Frame drawing                                                          */
/* ---------------------------------------------------------------------- */

TEST_F(RasterServer, EmptyFrameDrawsOnlyBarsThenPresents) {
	// With no viewport attached, no visible cursor and no margins, the last pass still opens and
	// closes its canvas rectangle batch over the whole window. No canvas_draw_rect stands between
	// the two calls because there is nothing to fill.
	frame();
	std::vector<std::string> expected = { "begin_frame", "set_render_target", "set_viewport", "canvas_begin", "canvas_begin_rect", "canvas_end_rect", "end_frame", "needs_to_draw_next_frame" };
	EXPECT_EQ(rast.names(), expected);
	EXPECT_EQ(set_viewports(), (std::vector<std::vector<int64_t>>{ { 0, 0, 640, 480 } }));
}

TEST_F(RasterServer, FrameDrawsTargetsNewestFirstThenWindowViewportsInRidOrder) {
	RID target_a = viewport(0, 0, 32, 32);
	RID target_b = viewport(0, 0, 64, 64);
	for (RID t : { target_a, target_b }) {
		vs->viewport_set_as_render_target(t, true);
		// New targets start in the when-visible mode, which waits for use. ALWAYS makes both draw
		// in this frame without that condition.
		vs->viewport_set_render_target_update_mode(t, VisualServer::RENDER_TARGET_UPDATE_ALWAYS);
	}
	RID window_1 = viewport(10, 20, 100, 50);
	RID window_2 = viewport(0, 0, 0, 0);
	// Attached in the other order: drawing follows the RIDs.
	vs->viewport_attach_to_screen(window_2, 0);
	vs->viewport_attach_to_screen(window_1, 0);

	frame();

	std::vector<int64_t> targets = ids_of("set_render_target");
	// Two switches to the targets and one switch back. The final 0 shows that the window is bound
	// again before the window viewports are drawn.
	ASSERT_EQ(targets.size(), 3u);
	EXPECT_EQ(targets[2], 0);
	// The texture of each target names its render target in the driver.
	RID tex_a = vs->viewport_get_render_target_texture(target_a);
	RID tex_b = vs->viewport_get_render_target_texture(target_b);
	ASSERT_TRUE(tex_a.is_valid() && tex_b.is_valid());

	// The pairs come from setting a viewport's rectangle and then restoring the old one. target_b
	// was created last, so its 64 by 64 entry leads. window_1 has the lower RID and precedes
	// window_2, although it was attached later.
	std::vector<std::vector<int64_t>> expected = {
		{ 0, 0, 64, 64 }, { 0, 0, 0, 0 }, // newest target, then back to the old rect
		{ 0, 0, 32, 32 }, { 0, 0, 0, 0 },
		{ 10, 20, 100, 50 }, { 0, 0, 0, 0 }, // window viewports by RID
		{ 0, 0, 640, 480 }, { 0, 0, 0, 0 }, // an empty rect takes the window
		{ 0, 0, 640, 480 }, // cursors and bars
	};
	EXPECT_EQ(set_viewports(), expected);
	// One clear for each of the two targets and the two window viewports. The closing pass for
	// cursors and bars sets a viewport but does not clear it.
	EXPECT_EQ(rast.count("clear_viewport"), 4);
	EXPECT_EQ(rast.count("render_target_renedered_in_frame"), 0); // no when-visible target
	EXPECT_EQ(rast.log.front().name, "begin_frame");
	EXPECT_EQ(rast.log.back().name, "needs_to_draw_next_frame");
}

TEST_F(RasterServer, WindowViewportSizeFallsBackToTheWindow) {
	struct Row {
		int x, y, w, h;
		std::vector<int64_t> expected;
	};
	// Width and height fall back independently: a zero width with height 100 gives 640 by 100, and
	// a width of 200 with zero height gives 200 by 480. The last row has both sizes set and is
	// passed through unchanged.
	const Row rows[] = {
		{ 0, 0, 0, 0, { 0, 0, 640, 480 } },
		{ 0, 0, 0, 100, { 0, 0, 640, 100 } },
		{ 0, 0, 200, 0, { 0, 0, 200, 480 } },
		{ 5, 6, 7, 8, { 5, 6, 7, 8 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.w);
		RID vp = viewport(row.x, row.y, row.w, row.h);
		vs->viewport_attach_to_screen(vp, 0);
		frame();
		// front() on an empty vector is undefined, so the test stops here if the frame set no
		// viewport.
		ASSERT_FALSE(set_viewports().empty());
		EXPECT_EQ(set_viewports().front(), row.expected);
		// Window viewports are drawn in RID order, so one left over from an earlier row would be
		// drawn first and front() would return its rectangle in the next row.
		vs->free(vp);
	}
}

TEST_F(RasterServer, OneShotTargetIsDrawnOncePerRequest) {
	RID vp = viewport(0, 0, 16, 16);
	vs->viewport_set_as_render_target(vp, true);
	int64_t rt = -1;
	vs->viewport_set_render_target_update_mode(vp, VisualServer::RENDER_TARGET_UPDATE_ONCE);

	frame();
	std::vector<int64_t> targets = ids_of("set_render_target");
	// The target and then the window. The ASSERT also guards the read of targets[0] below.
	ASSERT_EQ(targets.size(), 2u);
	rt = targets[0];
	EXPECT_NE(rt, 0);
	// Drawing the target uses up the request by turning the mode to DISABLED, which is why the
	// next frame binds just the window.
	EXPECT_EQ(vs->viewport_get_render_target_update_mode(vp), VisualServer::RENDER_TARGET_UPDATE_DISABLED);

	frame();
	EXPECT_EQ(ids_of("set_render_target"), std::vector<int64_t>{ 0 });

	vs->viewport_set_render_target_update_mode(vp, VisualServer::RENDER_TARGET_UPDATE_ONCE);
	frame();
	// Asking again brings back the same driver target id, so a one-shot request reuses the target
	// and does not build a new one.
	EXPECT_EQ(ids_of("set_render_target"), (std::vector<int64_t>{ rt, 0 }));
}

TEST_F(RasterServer, WhenVisibleTargetWaitsForUseOrCapture) {
	RID vp = viewport(0, 0, 16, 16);
	vs->viewport_set_as_render_target(vp, true);
	// The mode is what a viewport has without being told otherwise; the test relies on it and sets
	// none.
	EXPECT_EQ(vs->viewport_get_render_target_update_mode(vp), VisualServer::RENDER_TARGET_UPDATE_WHEN_VISIBLE);

	frame();
	EXPECT_EQ(ids_of("set_render_target"), std::vector<int64_t>{ 0 });
	// The driver was asked whether the target had been used, and the target stayed undrawn.
	// Without this count, a target missing from the list altogether would look the same.
	EXPECT_EQ(rast.count("render_target_renedered_in_frame"), 1);

	// A queued capture needs a picture, so it makes the target draw in the next frame even though
	// nothing shows it.
	vs->viewport_queue_screen_capture(vp);
	frame();
	EXPECT_EQ(ids_of("set_render_target").size(), 2u);
	EXPECT_EQ(rast.count("capture_viewport"), 1);
}

TEST_F(RasterServer, DisabledModeKeepsANewTargetOffTheList) {
	RID vp = viewport(0, 0, 16, 16);
	// The mode is set before the viewport becomes a target, because this covers the choice made at
	// that moment. Setting it afterwards would exercise removal from the list instead.
	vs->viewport_set_render_target_update_mode(vp, VisualServer::RENDER_TARGET_UPDATE_DISABLED);
	vs->viewport_set_as_render_target(vp, true);
	vs->viewport_queue_screen_capture(vp);
	frame();
	EXPECT_EQ(ids_of("set_render_target"), std::vector<int64_t>{ 0 });
	// Zero questions to the driver means the target is not even considered, and the queued capture
	// does not bring it in. In the when-visible mode the count would be 1.
	EXPECT_EQ(rast.count("render_target_renedered_in_frame"), 0);
}

TEST_F(RasterServer, RenderTargetIsMadeOnceAndRemadeAfterDisabling) {
	RID vp = viewport(0, 0, 8, 4);
	// Drops the calls made while creating the viewport. The log is not cleared again in this test,
	// so the later count of 2 covers both creations.
	rast.clear_log();
	vs->viewport_set_as_render_target(vp, true);
	vs->viewport_set_as_render_target(vp, true);
	EXPECT_EQ(rast.count("render_target_create"), 1);
	std::vector<RecordingRasterizer::Call> sizes = rast.calls_named("render_target_set_size");
	ASSERT_EQ(sizes.size(), 1u);
	// The first number is the target's id, which the test cannot know beforehand, so it is
	// compared with itself. The check is really on the size 8 by 4 and on there being three
	// numbers.
	EXPECT_EQ(sizes[0].ints, (std::vector<int64_t>{ sizes[0].ints[0], 8, 4 }));
	RID first = vs->viewport_get_render_target_texture(vp);

	vs->viewport_set_as_render_target(vp, false);
	EXPECT_EQ(vs->viewport_get_render_target_texture(vp), RID());
	vs->viewport_set_as_render_target(vp, true);
	EXPECT_EQ(rast.count("render_target_create"), 2);
	// A RID read before the target was disabled must not be kept: enabling it again gives a
	// texture with a different RID.
	EXPECT_NE(vs->viewport_get_render_target_texture(vp), first);
}

TEST_F(RasterServer, TargetIsCopiedToItsWindowRectangle) {
	RID vp = viewport(0, 0, 32, 32);
	vs->viewport_set_as_render_target(vp, true);
	vs->viewport_set_render_target_update_mode(vp, VisualServer::RENDER_TARGET_UPDATE_ALWAYS);
	vs->viewport_set_render_target_to_screen_rect(vp, Rect2(10, 20, 300, 200));
	frame();

	// Searches for the second switch, the one from the target back to the window, by starting one
	// past the first. The copy to the screen must come after it, or the target would be drawn into
	// itself.
	int back = rast.find("set_render_target", rast.find("set_render_target") + 1);
	ASSERT_GE(back, 0);
	std::vector<std::string> after;
	// Reads the five calls after the switch, back + 1 to back + 5. The last of them is the copy
	// itself, which is why the draw is taken from back + 5 below.
	for (int k = back + 1; k < back + 6; k++)
		after.push_back(rast.log[k].name);
	EXPECT_EQ(after, (std::vector<std::string>{ "set_viewport", "canvas_begin", "canvas_disable_blending", "canvas_begin_rect", "canvas_draw_rect" }));
	const RecordingRasterizer::Call &draw = rast.log[back + 5];
	EXPECT_EQ(draw.rects[0], Rect2(10, 20, 300, 200));
	// The second number is the texture id. It must be the target's own texture, which ties the
	// copied picture to this viewport.
	EXPECT_EQ(draw.ints, (std::vector<int64_t>{ 0, vs->viewport_get_render_target_texture(vp).get_id() }));
	EXPECT_EQ(draw.colors[0], Color(1, 1, 1, 1));
}

TEST_F(RasterServer, ClearColourFollowsTransparencyAndDefault) {
	RID vp = viewport(0, 0, 8, 8);
	vs->viewport_attach_to_screen(vp, 0);
	struct Row {
		bool transparent;
		Color default_colour;
		Color expected;
	};
	// The last two rows share the same red default and differ in transparency alone, so the change
	// to (0, 0, 0, 0) can come just from the flag. The first two show that a new default reaches a
	// viewport that already exists.
	const Row rows[] = {
		{ false, Color(0.3, 0.3, 0.3, 1.0), Color(0.3, 0.3, 0.3, 1.0) },
		{ false, Color(1, 0, 0, 1), Color(1, 0, 0, 1) },
		{ true, Color(1, 0, 0, 1), Color(0, 0, 0, 0) },
	};
	for (const Row &row : rows) {
		vs->set_default_clear_color(row.default_colour);
		vs->viewport_set_transparent_background(vp, row.transparent);
		frame();
		std::vector<RecordingRasterizer::Call> clears = rast.calls_named("clear_viewport");
		// The viewport clears on each new frame here, so one clear per row is expected; clears[0]
		// is read only after that is certain.
		ASSERT_EQ(clears.size(), 1u);
		EXPECT_EQ(clears[0].colors[0], row.expected);
	}
}

TEST_F(RasterServer, OneClearRequestServesATargetThatKeepsItsPicture) {
	RID vp = viewport(0, 0, 8, 8);
	vs->viewport_attach_to_screen(vp, 0);
	// With clearing on new frames turned off, a clear happens just when one was requested, and the
	// frame that performs it uses the request up. The counts 1, 0, 1 follow from that.
	vs->viewport_set_render_target_clear_on_new_frame(vp, false);
	frame(); // the request every viewport starts with
	EXPECT_EQ(rast.count("clear_viewport"), 1);
	frame();
	EXPECT_EQ(rast.count("clear_viewport"), 0);
	vs->viewport_render_target_clear(vp);
	frame();
	EXPECT_EQ(rast.count("clear_viewport"), 1);
}

TEST_F(RasterServer, ZeroSizedViewportIsRefusedAndKeepsItsCapture) {
	// The fall back to the window size is for viewports attached to the screen. A render target
	// with an empty rectangle has nothing to fall back to and is refused.
	RID vp = viewport(0, 0, 0, 0);
	vs->viewport_set_as_render_target(vp, true);
	// Besides being the thing that must survive, the capture is what makes this when-visible
	// target draw at all.
	vs->viewport_queue_screen_capture(vp);
	OutputCapture cap;
	frame();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' desired_rect.width<=0 || desired_rect.height<=0 ' is true." });
	EXPECT_EQ(rast.count("clear_viewport"), 0);
	EXPECT_EQ(rast.count("capture_viewport"), 0);
	// Still queued: the target is tried again next frame.
	frame();
	// Two switches mean the target was bound again. In the when-visible mode that happens here
	// because the capture is still waiting; had the failed frame dropped it, the list would hold
	// just the window.
	EXPECT_EQ(ids_of("set_render_target").size(), 2u);
}

/* ---------------------------------------------------------------------- */
/* Viewport operations                                                    */
/* ---------------------------------------------------------------------- */

TEST_F(RasterServer, ScreenAttachmentKeepsOneEntry) {
	RID vp = viewport(0, 0, 8, 8);
	vs->viewport_attach_to_screen(vp, 1);
	// Attaching again replaces the first entry, even with another screen number. Two entries would
	// clear the viewport twice in the frame.
	vs->viewport_attach_to_screen(vp, 0);
	frame();
	EXPECT_EQ(rast.count("clear_viewport"), 1);
	vs->viewport_detach(vp);
	OutputCapture cap;
	vs->viewport_detach(vp);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !screen_viewports.has(p_viewport) ' is true." });
	// The frame above reset the counter, so the change comes from the detach calls.
	EXPECT_TRUE(vs->has_changed());
}

TEST_F(RasterServer, CanvasAttachmentIsKeptOnceAndBothWays) {
	RID vp = viewport(0, 0, 8, 8);
	RID canvas = vs->canvas_create();
	vs->viewport_attach_canvas(vp, canvas);
	vs->viewport_set_canvas_layer(vp, canvas, 3);
	Matrix32 moved(0, Vector2(5, 6));
	// A transform other than the identity is needed to tell whether the refused second attach kept
	// the existing entry or replaced it with a fresh one.
	vs->viewport_set_canvas_transform(vp, canvas, moved);

	OutputCapture cap;
	vs->viewport_attach_canvas(vp, canvas);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' viewport->canvas_map.has(p_canvas) ' is true." });
	EXPECT_EQ(vs->viewport_get_canvas_transform(vp, canvas), moved);

	// Empties the capture, so that the next comparison does not see the message of the refused
	// attach.
	cap.take();
	vs->viewport_remove_canvas(vp, canvas);
	EXPECT_EQ(vs->viewport_get_canvas_transform(vp, canvas), Matrix32());
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !E ' is true. returned: Matrix32()" });
	// The canvas no longer names the viewport: freeing it touches no map.
	cap.take();
	vs->free(canvas);
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(RasterServer, CameraAndScenarioMustBeOfTheirKind) {
	RID vp = viewport(0, 0, 8, 8);
	RID camera = vs->camera_create();
	RID scenario = vs->scenario_create();
	vs->viewport_attach_camera(vp, camera);
	vs->viewport_set_scenario(vp, scenario);
	// A valid RID of the wrong kind. The kind is tested by ownership, so a single message appears
	// per call and not the lookup message that a freed RID brings.
	RID mesh = vs->mesh_create();

	OutputCapture cap;
	vs->viewport_attach_camera(vp, mesh);
	vs->viewport_set_scenario(vp, mesh);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !camera_owner.owns(p_camera) ' is true.", "Condition ' !scenario_owner.owns(p_scenario) ' is true." }));
	// The refused calls must leave the earlier attachments alone. Both were set to real RIDs
	// first, so a reset to null would show.
	EXPECT_EQ(vs->viewport_get_attached_camera(vp), camera);
	EXPECT_EQ(vs->viewport_get_scenario(vp), scenario);

	// A null camera is accepted and detaches the current one; it is not treated as a camera of the
	// wrong kind.
	vs->viewport_attach_camera(vp, RID());
	EXPECT_EQ(vs->viewport_get_attached_camera(vp), RID());
	vs->free(mesh);
}

TEST_F(RasterServer, CaptureIsTakenOnce) {
	RID vp = viewport(0, 0, 2, 2);
	vs->viewport_attach_to_screen(vp, 0);
	vs->viewport_queue_screen_capture(vp);
	frame();
	EXPECT_EQ(rast.count("capture_viewport"), 1);
	frame();
	EXPECT_EQ(rast.count("capture_viewport"), 0);
}

TEST_F(RasterServer, FreedViewportIsReportedAndNothingElseHappens) {
	RID vp = vs->viewport_create();
	vs->free(vp);
	// Must follow the free, which may itself call the driver. From here an empty log proves that
	// the refused calls stopped before reaching it.
	rast.clear_log();
	struct Row {
		const char *what;
		std::function<void()> call;
		const char *message;
	};
	const Row rows[] = {
		{ "set_rect", [&] { vs->viewport_set_rect(vp, VisualServer::ViewportRect()); }, "Condition ' !viewport ' is true." },
		{ "attach_to_screen", [&] { vs->viewport_attach_to_screen(vp, 0); }, "Condition ' !viewport ' is true." },
		{ "render target", [&] { vs->viewport_set_as_render_target(vp, true); }, "Condition ' !viewport ' is true." },
		{ "get_rect", [&] { vs->viewport_get_rect(vp); }, "Condition ' !viewport ' is true. returned: ViewportRect()" },
		{ "get_mode", [&] { vs->viewport_get_render_target_update_mode(vp); }, "Condition ' !viewport ' is true. returned: RENDER_TARGET_UPDATE_DISABLED" },
		{ "get_texture", [&] { vs->viewport_get_render_target_texture(vp); }, "Condition ' !viewport ' is true. returned: RID()" },
		{ "get_capture", [&] { vs->viewport_get_screen_capture(vp); }, "Condition ' !viewport ' is true. returned: Image()" },
		{ "transparency", [&] { vs->viewport_has_transparent_background(vp); }, "Condition ' !viewport ' is true. returned: false" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		OutputCapture cap;
		row.call();
		// Two messages per call, in this order: the failed lookup, then the method's own
		// condition. For getters the second one also names the value handed back.
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ RasterServerFixture::lookup_failed, row.message }));
	}
	EXPECT_TRUE(rast.log.empty());
	frame();
	// Among the refused calls was an attach to the screen. No clear in this frame shows that it
	// left no entry behind.
	EXPECT_EQ(rast.count("clear_viewport"), 0);
}

/* ---------------------------------------------------------------------- */
/* Cursors, black bars, boot image                                        */
/* ---------------------------------------------------------------------- */

TEST_F(RasterServer, BarsAndCursorsAreDrawnOverTheWindow) {
	// The order is left, top, right, bottom. The zero bottom margin yields no rectangle, so with
	// one cursor and three bars the frame draws four.
	vs->black_bars_set_margins(100, 30, 100, 0);
	vs->cursor_set_visible(true, 2);
	vs->cursor_set_pos(Point2(7, 9), 2);
	frame();
	std::vector<RecordingRasterizer::Call> rects = rast.calls_named("canvas_draw_rect");
	ASSERT_EQ(rects.size(), 4u);
	// The default arrow at its own size, then left, right and top bars.
	EXPECT_EQ(rects[0].rects[0], Rect2(7, 9, 16, 16));
	EXPECT_EQ(rects[0].colors[0], Color(1, 1, 1, 1));
	EXPECT_EQ(rects[1].rects[0], Rect2(0, 0, 100, 480));
	// The right bar starts at 640 - 100 = 540. Side bars run the full height of 480.
	EXPECT_EQ(rects[2].rects[0], Rect2(540, 0, 100, 480));
	EXPECT_EQ(rects[3].rects[0], Rect2(0, 0, 640, 30));
	for (int i = 1; i < 4; i++) {
		EXPECT_EQ(rects[i].ints[1], 0); // no texture
		EXPECT_EQ(rects[i].colors[0], Color(0, 0, 0, 1));
	}
}

TEST_F(RasterServer, NegativeBarWidthsAreRefusedAndKeepTheBars) {
	vs->black_bars_set_margins(100, 30, 100, 0);
	// One side is negative per row, so a check that forgot a side would let its row pass. INT_MIN
	// is included because negating it, or subtracting it from the window size, overflows an int.
	const int rows[][4] = { { INT_MIN, 0, 0, 0 }, { 0, -1, 0, 0 }, { 0, 0, INT_MIN, 0 }, { 0, 0, 0, INT_MIN } };
	for (const int *row : rows) {
		SCOPED_TRACE(row[0]);
		OutputCapture cap;
		vs->black_bars_set_margins(row[0], row[1], row[2], row[3]);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_left < 0 || p_top < 0 || p_right < 0 || p_bottom < 0 ' is true." });
	}
	rast.clear_log();
	frame();
	std::vector<RecordingRasterizer::Call> rects = rast.calls_named("canvas_draw_rect");
	// No cursor is visible in this test, so the bars start at index 0 and the right one is at
	// index 1.
	ASSERT_EQ(rects.size(), 3u); // the bars set before: left, right, top
	EXPECT_EQ(rects[1].rects[0], Rect2(540, 0, 100, 480));
}

TEST_F(RasterServer, BootImageIsPlacedInTheWindow) {
	DVector<uint8_t> pixels;
	// Four bytes per pixel for RGBA, matching the size and format given to the Image.
	pixels.resize(400 * 300 * 4);
	Image image(400, 300, 0, Image::FORMAT_RGBA, pixels);
	struct Row {
		bool scale;
		Rect2 expected;
	};
	// The window is 640 by 480, wider than tall: a scaled image spans its height.
	const Row rows[] = {
		{ false, Rect2(120, 90, 400, 300) },
		{ true, Rect2(0, 0, 640, 480) },
	};
	// Taken before the first image so that the loop can tell a leftover texture from those the
	// server already holds.
	int textures = rast.record_count(RecordingRasterizer::KIND_TEXTURE);
	for (const Row &row : rows) {
		rast.clear_log();
		// The image is drawn and flushed within this call, with no draw() from the test.
		vs->set_boot_image(image, Color(0, 0, 1), row.scale);
		std::vector<RecordingRasterizer::Call> rects = rast.calls_named("canvas_draw_rect");
		ASSERT_EQ(rects.size(), 1u);
		// Unscaled, the image is centred: (640 - 400) / 2 = 120 and (480 - 300) / 2 = 90. Scaled
		// to a height of 480 its width becomes 400 * 480 / 300 = 640, which fills the window from
		// 0.
		EXPECT_EQ(rects[0].rects[0], row.expected);
		EXPECT_EQ(rast.calls_named("clear_viewport")[0].colors[0], Color(0, 0, 1));
		EXPECT_EQ(rast.count("flush_frame"), 1);
		// Its texture is gone again.
		EXPECT_EQ(rast.record_count(RecordingRasterizer::KIND_TEXTURE), textures);
		EXPECT_EQ(rast.count("free"), 1);
	}
}

TEST(RasterServerLifecycle, FinishSweepsLeftoversAndNamesThemWhenVerbose) {
	for (bool verbose : { false, true }) {
		SCOPED_TRACE(verbose);
		// Globals must exist before the server's init, which registers settings in them, and are
		// deleted after the server.
		Globals *globals = memnew(Globals);
		RecordingRasterizer rast;
		VisualServerRaster *vs = memnew(VisualServerRaster(&rast));
		vs->init();
		vs->viewport_create();
		vs->viewport_create();
		// Turned on just around finish(), so that the capture holds the sweep's own output. The
		// flag belongs to the OS singleton and would otherwise carry over into later tests.
		OS::get_singleton()->set_stdout_verbose(verbose);
		OutputCapture cap;
		vs->finish();
		OS::get_singleton()->set_stdout_verbose(false);
		EXPECT_EQ(cap.text(), verbose ? "VisualServerRaster: WARNING: Lost 2 RIDs of type Viewport\n" : "");
		// The leftovers are released in both modes; verbosity decides just whether they are named.
		EXPECT_EQ(rast.record_count(RecordingRasterizer::KIND_VIEWPORT_DATA), 0);
		memdelete(vs);
		memdelete(globals);
	}
}

} // namespace
