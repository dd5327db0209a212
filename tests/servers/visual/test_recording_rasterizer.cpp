/*************************************************************************/
/*  test_recording_rasterizer.cpp                                        */
/*************************************************************************/
// The recording driver that server tests run on: a frame in the server's
// order passes its checks, and each kind of out-of-order call is named.

#include "servers/visual/recording_rasterizer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the recording driver by hand, without a server, and reads back its call log, its list of
// violations and its records. RecordingScene initialises a driver and makes the RIDs the frame
// tests use; recording_draw_scene then plays one camera's shadow passes and scene. The first test
// plays a complete frame and expects no violation, while the second brings a new driver into a
// known state per row and makes one wrong call. The remaining tests cover checking with the log
// off and the values that can be read back.
typedef VisualServer VS;

// The driver only passes these records on by pointer, so any storage does.
long long recording_dummy_storage[4];
// The cast pointer must never be dereferenced, as no such object lives there. Its fixed address
// also lets a test recognise the pointer in the log.
Rasterizer::CanvasItem *const recording_dummy_item = reinterpret_cast<Rasterizer::CanvasItem *>(&recording_dummy_storage);
// It has to be non-null, because add_mesh reports a call without instance data.
const Rasterizer::InstanceData *const recording_dummy_data = reinterpret_cast<const Rasterizer::InstanceData *>(&recording_dummy_storage);

// The records a frame needs, made right after init.
struct RecordingScene {
	RID viewport_data, env, mesh, light, light_instance, target, texture, shadow_buffer;

	explicit RecordingScene(RecordingRasterizer &r) {
		// Init has to precede the create calls, which are reported outside init..finish.
		r.init();
		viewport_data = r.viewport_data_create();
		env = r.environment_create();
		mesh = r.mesh_create();
		light = r.light_create(VS::LIGHT_OMNI);
		r.light_set_shadow(light, true);
		light_instance = r.light_instance_create(light);
		target = r.render_target_create();
		texture = r.texture_create();
		shadow_buffer = r.canvas_light_shadow_buffer_create(256);
	}
};

VS::ViewportRect recording_rect(int x, int y, int w, int h) {
	VS::ViewportRect v;
	v.x = x;
	v.y = y;
	v.width = w;
	v.height = h;
	return v;
}

// One 3D camera with a shadowed light, as the server draws it.
void recording_draw_scene(RecordingRasterizer &r, const RecordingScene &s) {
	// The camera comes first: begin_scene is reported without one, and the near shadow buffers are
	// tracked per camera.
	r.set_camera(Transform(), CameraMatrix());
	// Has to follow set_camera, since shadow_allocate_near demands a clear made for the current
	// camera.
	r.shadow_clear_near();
	// A shadow pass may begin only for a light instance that has reserved a buffer here, so the
	// passes sit inside this branch.
	if (r.shadow_allocate_near(s.light_instance)) {
		r.light_instance_get_shadow_type(s.light_instance, false);
		// Pass indices run from 0 to the count less one; with two passes the loop draws 0 and 1,
		// and an index equal to the count is reported.
		for (int pass = 0; pass < r.light_instance_get_shadow_passes(s.light_instance); pass++) {
			r.light_instance_set_shadow_transform(s.light_instance, pass, CameraMatrix(), Transform(), 0, 1);
			r.begin_shadow_map(s.light_instance, pass);
			// The same mesh is added in each shadow pass and once more in the scene; add_mesh is
			// accepted in both places but not between them.
			r.add_mesh(s.mesh, recording_dummy_data);
			r.end_shadow_map();
		}
	}
	// The scene opens after the last shadow map has been closed, and lights can be added only from
	// here to end_scene.
	r.begin_scene(s.viewport_data, s.env, VS::SCENARIO_DEBUG_DISABLED);
	r.set_viewport(recording_rect(0, 0, 640, 480));
	r.add_light(s.light_instance);
	r.add_mesh(s.mesh, recording_dummy_data);
	r.end_scene();
}

TEST(RecordingRasterizer, FrameInServerOrderHasNoViolations) {
	RecordingRasterizer r;
	RecordingScene s(r);
	// Two passes make the loop in recording_draw_scene visible in the log: two begin/end pairs of
	// shadow maps before one scene.
	r.shadow_passes = 2;
	CameraMatrix shadow_projection;

	r.begin_frame();
	// A render-target viewport with a 2D shadow and one canvas layer.
	r.set_render_target(s.target, false, false);
	// The viewport must be set before clear_viewport, which is reported without one.
	r.set_viewport(recording_rect(0, 0, 128, 128));
	r.clear_viewport(Color(0, 0, 0, 0));
	r.canvas_light_shadow_buffer_update(s.shadow_buffer, Matrix32(), 1, 0, 100, nullptr, &shadow_projection);
	r.canvas_begin();
	r.canvas_render_items(recording_dummy_item, -3, Color(1, 1, 1), nullptr);
	r.set_render_target(RID(), false, false);
	// The screen viewport: its 3D scene, then a canvas layer.
	r.set_viewport(recording_rect(0, 0, 640, 480));
	recording_draw_scene(r, s);
	// Setting a viewport ends the canvas state, so canvas_begin is needed again for this layer and
	// once more for the cursors below.
	r.canvas_begin();
	r.canvas_render_items(recording_dummy_item, 0, Color(1, 1, 1), nullptr);
	EXPECT_TRUE(r.render_target_renedered_in_frame(s.target));
	// Cursors and black bars.
	r.set_viewport(recording_rect(0, 0, 640, 480));
	r.canvas_begin();
	// Single draw commands need this inner bracket; canvas_begin alone is not enough for them.
	r.canvas_begin_rect(Matrix32());
	r.canvas_draw_rect(Rect2(0, 0, 16, 16), 0, Rect2(0, 0, 16, 16), s.texture, Color(1, 1, 1));
	r.canvas_end_rect();
	r.end_frame();
	// Asked after end_frame, because this query is reported inside a frame, as is finish.
	r.needs_to_draw_next_frame();
	r.flush_frame();
	r.finish();

	EXPECT_EQ(r.violations, std::vector<std::string>{});
	// The sequence keeps just the named calls, in the order they were made, so other calls in
	// between do not matter.
	EXPECT_EQ(r.sequence({ "begin_shadow_map", "end_shadow_map", "begin_scene", "end_scene" }),
			(std::vector<std::string>{ "begin_shadow_map", "end_shadow_map", "begin_shadow_map", "end_shadow_map", "begin_scene", "end_scene" }));
	std::vector<RecordingRasterizer::Call> items = r.calls_named("canvas_render_items");
	ASSERT_EQ(items.size(), 2u);
	// Integer arguments are logged in ints and pointers in ptrs. The first call, made for the
	// render target, therefore shows z level -3 here and the item with a null pointer in the next
	// check.
	EXPECT_EQ(items[0].ints, (std::vector<int64_t>{ -3 }));
	EXPECT_EQ(items[0].ptrs, (std::vector<const void *>{ recording_dummy_item, nullptr }));
	// A RID argument is logged by its id among the integers.
	EXPECT_EQ(r.calls_named("add_light")[0].ints, (std::vector<int64_t>{ s.light_instance.get_id() }));
	// The search for the canvas call starts at end_scene, since the render target's layer already
	// logged one before the scene.
	EXPECT_LT(r.find("end_scene"), r.find("canvas_render_items", r.find("end_scene")));
	// Two shadow passes and one scene pass add the mesh once each: 2 + 1 = 3.
	EXPECT_EQ(r.count("add_mesh"), 3);
}

TEST(RecordingRasterizer, EachOutOfOrderCallIsReported) {
	typedef std::function<void(RecordingRasterizer &, const RecordingScene &)> Step;
	auto in_frame = [](RecordingRasterizer &r, const RecordingScene &) {
		r.begin_frame();
		r.set_viewport(recording_rect(0, 0, 64, 64));
	};
	// An empty environment RID is accepted by begin_scene, so this set-up stays free of
	// violations.
	auto in_scene = [](RecordingRasterizer &r, const RecordingScene &s) {
		r.begin_frame();
		r.set_viewport(recording_rect(0, 0, 64, 64));
		r.set_camera(Transform(), CameraMatrix());
		r.begin_scene(s.viewport_data, RID(), VS::SCENARIO_DEBUG_DISABLED);
	};
	auto in_canvas = [](RecordingRasterizer &r, const RecordingScene &) {
		r.begin_frame();
		r.set_viewport(recording_rect(0, 0, 64, 64));
		r.canvas_begin();
	};
	struct Row {
		// The first step brings the driver into a valid state and may be empty; the second makes
		// the one wrong call.
		Step before, call;
		std::string violation;
	};
	// Rows for limits step just past them: 4097 is the first z level above the allowed 4096.
	const std::vector<Row> rows = {
		{ [](RecordingRasterizer &r, const RecordingScene &) { r.finish(); },
				[](RecordingRasterizer &r, const RecordingScene &) { r.texture_create(); }, "texture_create: outside init..finish" },
		{ nullptr, [](RecordingRasterizer &r, const RecordingScene &) { r.init(); }, "init: called twice" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &) { r.finish(); }, "finish: inside a frame" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &) { r.begin_frame(); }, "begin_frame: inside a frame" },
		{ nullptr, [](RecordingRasterizer &r, const RecordingScene &) { r.end_frame(); }, "end_frame: without begin_frame" },
		{ nullptr, [](RecordingRasterizer &r, const RecordingScene &) { r.set_viewport(recording_rect(0, 0, 1, 1)); }, "set_viewport: outside begin_frame..end_frame" },
		{ [](RecordingRasterizer &r, const RecordingScene &) { r.begin_frame(); },
				[](RecordingRasterizer &r, const RecordingScene &) { r.clear_viewport(Color()); }, "clear_viewport: before set_viewport" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &s) { r.begin_scene(s.viewport_data, RID(), VS::SCENARIO_DEBUG_DISABLED); }, "begin_scene: before set_camera" },
		{ in_scene, [](RecordingRasterizer &r, const RecordingScene &s) { r.begin_scene(s.viewport_data, RID(), VS::SCENARIO_DEBUG_DISABLED); }, "begin_scene: inside begin_scene..end_scene" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &) { r.end_scene(); }, "end_scene: without begin_scene" },
		{ in_scene, [](RecordingRasterizer &r, const RecordingScene &) { r.end_frame(); }, "end_frame: inside begin_scene..end_scene" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &s) { r.add_light(s.light_instance); }, "add_light: outside begin_scene..end_scene" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &s) { r.add_mesh(s.mesh, recording_dummy_data); }, "add_mesh: outside a scene or shadow pass" },
		{ in_scene, [](RecordingRasterizer &r, const RecordingScene &s) { r.add_mesh(s.light, recording_dummy_data); }, "add_mesh: given a RID of the wrong kind" },
		{ in_scene, [](RecordingRasterizer &r, const RecordingScene &s) { r.add_mesh(s.mesh, nullptr); }, "add_mesh: without instance data" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &s) {
			 r.set_camera(Transform(), CameraMatrix());
			 // The camera is set but nothing was cleared for it, which is the one step left out.
			 r.shadow_allocate_near(s.light_instance); },
				"shadow_allocate_near: without shadow_clear_near for this camera" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &s) {
			 r.set_camera(Transform(), CameraMatrix());
			 r.shadow_clear_near();
			 // Here the clear was done but no buffer was reserved for the light instance.
			 r.begin_shadow_map(s.light_instance, 0); },
				"begin_shadow_map: for a light instance without a reserved near shadow buffer" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &s) {
			 r.set_camera(Transform(), CameraMatrix());
			 r.shadow_clear_near();
			 r.shadow_allocate_near(s.light_instance);
			 // The pass count is left at its default here, and index 1 already lies beyond the
			 // last pass.
			 r.begin_shadow_map(s.light_instance, 1); },
				"begin_shadow_map: pass index out of range" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &) { r.end_shadow_map(); }, "end_shadow_map: without begin_shadow_map" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &) { r.canvas_render_items(recording_dummy_item, 0, Color(), nullptr); }, "canvas_render_items: outside canvas_begin" },
		{ in_canvas, [](RecordingRasterizer &r, const RecordingScene &) { r.canvas_render_items(recording_dummy_item, 4097, Color(), nullptr); }, "canvas_render_items: z level out of -4096..4096" },
		{ in_canvas, [](RecordingRasterizer &r, const RecordingScene &) { r.canvas_draw_line(Point2(), Point2(1, 1), Color(), 1); }, "canvas_draw_line: outside canvas_begin_rect" },
		{ in_canvas, [](RecordingRasterizer &r, const RecordingScene &) {
			 // A second set_viewport closes the canvas opened by the set-up, so the opacity call
			 // comes too late although canvas_begin was called.
			 r.set_viewport(recording_rect(0, 0, 8, 8));
			 r.canvas_set_opacity(0.5); },
				"canvas_set_opacity: outside canvas_begin" },
		{ in_canvas, [](RecordingRasterizer &r, const RecordingScene &) { r.canvas_end_rect(); }, "canvas_end_rect: without canvas_begin_rect" },
		{ in_scene, [](RecordingRasterizer &r, const RecordingScene &) { r.canvas_begin(); }, "canvas_begin: inside begin_scene..end_scene" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &s) { r.set_render_target(s.texture, false, false); }, "set_render_target: given a RID of the wrong kind" },
		{ in_frame, [](RecordingRasterizer &r, const RecordingScene &) { r.needs_to_draw_next_frame(); }, "needs_to_draw_next_frame: inside a frame" },
	};
	for (size_t k = 0; k < rows.size(); k++) {
		SCOPED_TRACE(rows[k].violation);
		// A new driver for each row keeps an open frame, scene or violation from leaking into the
		// next.
		RecordingRasterizer r;
		RecordingScene s(r);
		// Rows with a null first step hold an empty std::function, and calling that would throw.
		if (rows[k].before)
			rows[k].before(r, s);
		// Proves that the set-up is valid, so whatever is reported later comes from the call under
		// test. A failure ends the whole test, not just this row.
		ASSERT_EQ(r.violations, std::vector<std::string>{});
		// Capturing starts after the set-up, which leaves unexpected output from the earlier steps
		// visible.
		varlo_test::OutputCapture quiet; // the driver's own reports are not the point here
		rows[k].call(r, s);
		// Comparing the whole list also rejects a second report caused by the same call.
		EXPECT_EQ(r.violations, std::vector<std::string>{ rows[k].violation });
	}
}

TEST(RecordingRasterizer, LoggingOffStillChecks) {
	RecordingRasterizer r;
	// Switched off before init, so that not even the first call reaches the log.
	r.log_calls = false;
	r.init();
	RID mesh = r.mesh_create();
	r.add_mesh(mesh, recording_dummy_data);

	EXPECT_TRUE(r.log.empty());
	EXPECT_EQ(r.violations, std::vector<std::string>{ "add_mesh: outside a scene or shadow pass" });
	// The record exists as well: turning the log off affects neither checks nor bookkeeping.
	EXPECT_TRUE(r.is_mesh(mesh));
}

TEST(RecordingRasterizer, KeepsTheStateServerTestsReadBack) {
	RecordingRasterizer r;
	r.init();

	RID texture = r.texture_create();
	r.texture_allocate(texture, 64, 32, Image::FORMAT_RGBA, VS::TEXTURE_FLAG_VIDEO_SURFACE | VS::TEXTURE_FLAG_MIPMAPS);
	EXPECT_EQ(r.texture_get_width(texture), 64u);
	EXPECT_EQ(r.texture_get_height(texture), 32u);
	// MIPMAPS was passed too but is dropped for a video surface.
	EXPECT_EQ(r.texture_get_flags(texture), uint32_t(VS::TEXTURE_FLAG_VIDEO_SURFACE));
	EXPECT_TRUE(r.texture_has_alpha(texture));

	DVector<Vector3> vertices;
	vertices.push_back(Vector3(1, 2, 3));
	vertices.push_back(Vector3(-1, 0, 5));
	DVector<int> indices;
	indices.push_back(0);
	indices.push_back(1);
	indices.push_back(0);
	Array arrays;
	// Slots are given as plain numbers: nine in all, vertices in 0 and indices in 8. The format
	// check below expects one bit per filled slot, (1 << 0) | (1 << 8) = 257.
	arrays.resize(9);
	arrays[0] = vertices;
	arrays[8] = indices;
	RID mesh = r.mesh_create();
	r.mesh_add_surface(mesh, VS::PRIMITIVE_TRIANGLES, arrays, Array(), false);
	EXPECT_EQ(r.mesh_get_surface_count(mesh), 1);
	EXPECT_EQ(r.mesh_surface_get_array_len(mesh, 0), 2);
	EXPECT_EQ(r.mesh_surface_get_array_index_len(mesh, 0), 3);
	EXPECT_EQ(r.mesh_surface_get_format(mesh, 0), (1u << 0) | (1u << 8));
	// x spans -1 to 1, y 0 to 2 and z 3 to 5, so the box starts at (-1, 0, 3) and measures 2 along
	// each axis.
	EXPECT_EQ(r.mesh_get_aabb(mesh, RID()), AABB(Vector3(-1, 0, 3), Vector3(2, 2, 2)));
	r.mesh_set_custom_aabb(mesh, AABB(Vector3(), Vector3(1, 1, 1)));
	// The custom box replaces the computed one and is not merged with it; a merge would still
	// reach down to x = -1.
	EXPECT_EQ(r.mesh_get_aabb(mesh, RID()), AABB(Vector3(), Vector3(1, 1, 1)));

	RID light = r.light_create(VS::LIGHT_SPOT);
	r.light_set_var(light, VS::LIGHT_PARAM_RADIUS, 3);
	EXPECT_EQ(r.light_get_type(light), VS::LIGHT_SPOT);
	// The box is the cube around the radius: from -3 to 3 on each axis, hence size 6. A spot light
	// gets it too, whatever its direction.
	EXPECT_EQ(r.light_get_aabb(light), AABB(Vector3(-3, -3, -3), Vector3(6, 6, 6)));
	EXPECT_TRUE(r.is_light_instance(r.light_instance_create(light)));

	RID target = r.render_target_create();
	r.render_target_set_size(target, 100, 50);
	// Resizing the target also resizes the texture it owns.
	EXPECT_EQ(r.texture_get_width(r.render_target_get_texture(target)), 100u);
	r.free(target);
	EXPECT_EQ(r.record(target), nullptr);
	// Two textures existed, the allocated one and the target's. The second went with its target,
	// which leaves 1.
	EXPECT_EQ(r.record_count(RecordingRasterizer::KIND_TEXTURE), 1);
	EXPECT_EQ(r.violations, std::vector<std::string>{});
}

} // namespace
