// The raster server's 3D world: instance settings, the deferred update and
// octree pairing, the instance queries, and what one camera view hands the
// driver.
#include "servers/visual/raster_server_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// A scenario seen by a camera at the origin looking down -Z, through a
// window viewport of 64 by 64.
class RasterScene : public RasterServerFixture {
protected:
	RID scenario, camera, vp, mesh;
	std::vector<RID> made;

	void SetUp() override {
		RasterServerFixture::SetUp();
		scenario = vs->scenario_create();
		camera = vs->camera_create();
		vp = viewport(0, 0, 64, 64);
		vs->viewport_attach_camera(vp, camera);
		vs->viewport_set_scenario(vp, scenario);
		vs->viewport_attach_to_screen(vp, 0);
		mesh = vs->mesh_create();
		vs->mesh_set_custom_aabb(mesh, AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1)));
	}
	void TearDown() override {
		for (RID rid : made)
			vs->free(rid);
		for (RID rid : { mesh, vp, camera, scenario })
			vs->free(rid);
		RasterServerFixture::TearDown();
	}
	RID place(RID p_base, const Vector3 &p_at) {
		RID instance = vs->instance_create();
		vs->instance_set_base(instance, p_base);
		vs->instance_set_scenario(instance, scenario);
		vs->instance_set_transform(instance, Transform(Matrix3(), p_at));
		made.push_back(instance);
		return instance;
	}
	RID omni(float p_radius) {
		RID light = vs->light_create(VisualServer::LIGHT_OMNI);
		vs->light_set_param(light, VisualServer::LIGHT_PARAM_RADIUS, p_radius);
		return light;
	}
	// The instance data handed with each add_mesh of the last frame.
	std::vector<const Rasterizer::InstanceData *> meshes_drawn() const {
		std::vector<const Rasterizer::InstanceData *> drawn;
		for (const RecordingRasterizer::Call &c : rast.calls_named("add_mesh"))
			drawn.push_back((const Rasterizer::InstanceData *)c.ptrs[0]);
		return drawn;
	}
};

/* ---------------------------------------------------------------------- */
/* Instance settings                                                      */
/* ---------------------------------------------------------------------- */

TEST_F(RasterScene, NewInstanceDefaults) {
	RID instance = vs->instance_create();
	made.push_back(instance);
	OutputCapture cap;
	EXPECT_EQ(vs->instance_get_layer_mask(instance), 1u);
	EXPECT_EQ(vs->instance_get_scenario(instance), RID());
	EXPECT_EQ(vs->instance_geometry_get_draw_range_min(instance), 0);
	EXPECT_EQ(vs->instance_geometry_get_draw_range_max(instance), 0);
	EXPECT_EQ(vs->instance_get_extra_visibility_margin(instance), 0);
	EXPECT_EQ(vs->instance_geometry_get_baked_light_texture_index(instance), -1);
	const bool expected[VisualServer::INSTANCE_FLAG_MAX] = { true, false, false, true, true, false, false, false };
	for (int f = 0; f < VisualServer::INSTANCE_FLAG_MAX; f++) {
		SCOPED_TRACE(f);
		EXPECT_EQ(vs->instance_geometry_get_flag(instance, VisualServer::InstanceFlags(f)), expected[f]);
		vs->instance_geometry_set_flag(instance, VisualServer::InstanceFlags(f), !expected[f]);
		// The baked-light flag is not kept: it reads false whatever is set.
		bool kept = f != VisualServer::INSTANCE_FLAG_USE_BAKED_LIGHT;
		EXPECT_EQ(vs->instance_geometry_get_flag(instance, VisualServer::InstanceFlags(f)), kept ? !expected[f] : false);
	}
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(RasterScene, LightTransformIsKeptOrthonormal) {
	RID light = omni(1);
	RID instance = place(light, Vector3());
	Transform scaled(Matrix3().scaled(Vector3(2, 3, 4)), Vector3(1, 2, 3));
	vs->instance_set_transform(instance, scaled);
	EXPECT_EQ(vs->instance_get_transform(instance), scaled.orthonormalized());
	made.push_back(light);
}

TEST_F(RasterScene, SkeletonAttachmentMovesBetweenSkeletons) {
	RID first = vs->skeleton_create();
	RID second = vs->skeleton_create();
	RID instance = place(mesh, Vector3());
	vs->instance_attach_skeleton(instance, first);
	vs->instance_attach_skeleton(instance, second);
	// Freeing the first no longer touches the instance.
	vs->free(first);
	EXPECT_EQ(vs->instance_get_skeleton(instance), second);
	vs->free(second);
	EXPECT_EQ(vs->instance_get_skeleton(instance), RID());
}

TEST_F(RasterScene, BadInstanceInputIsReportedAndChangesNothing) {
	RID light = omni(1);
	RID lamp = place(light, Vector3());
	RID thing = place(mesh, Vector3());
	RID gone = vs->instance_create();
	vs->free(gone);
	struct Row {
		const char *what;
		std::function<void()> call;
		std::vector<std::string> messages;
	};
	const Row rows[] = {
		{ "freed instance", [&] { vs->instance_set_layer_mask(gone, 4); }, { RasterServerFixture::lookup_failed, "Condition ' !instance ' is true." } },
		{ "freed instance getter", [&] { vs->instance_get_base_aabb(gone); }, { RasterServerFixture::lookup_failed, "Condition ' !instance ' is true. returned: AABB()" } },
		{ "light call on a mesh", [&] { vs->instance_light_set_enabled(thing, false); }, { "Condition ' instance->base_type!=INSTANCE_LIGHT ' is true." } },
		{ "base of no kind", [&] { vs->instance_set_base(lamp, vp); }, { "Method/Function Failed." } },
		{ "scenario of no kind", [&] { vs->instance_set_scenario(thing, camera); }, { RasterServerFixture::lookup_failed, "Condition ' !scenario ' is true." } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		OutputCapture cap;
		row.call();
		EXPECT_EQ(cap.errors(), row.messages);
	}
	// A refused base or scenario leaves the instance without one.
	EXPECT_EQ(vs->instance_get_base(lamp), RID());
	EXPECT_EQ(vs->instance_get_scenario(thing), RID());
	made.push_back(light);
}

/* ---------------------------------------------------------------------- */
/* One camera view                                                        */
/* ---------------------------------------------------------------------- */

TEST_F(RasterScene, ViewHandsTheDriverCameraLightsAndGeometryInOrder) {
	RID light = omni(3);
	RID lamp = place(light, Vector3(0, 0, -5));
	RID thing = place(mesh, Vector3(0, 0, -5));
	frame();

	std::vector<std::string> skeleton = rast.sequence({ "set_camera", "shadow_clear_near", "begin_scene", "add_light", "add_mesh", "end_scene" });
	EXPECT_EQ(skeleton, (std::vector<std::string>{ "set_camera", "shadow_clear_near", "begin_scene", "add_light", "add_mesh", "end_scene" }));
	std::vector<const Rasterizer::InstanceData *> drawn = meshes_drawn();
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0]->transform.origin, Vector3(0, 0, -5));
	ASSERT_EQ(drawn[0]->light_instances.size(), 1);
	EXPECT_EQ(rast.calls_named("add_light")[0].ints[0], int64_t(drawn[0]->light_instances[0].get_id()));
	EXPECT_EQ(rast.count("clear_viewport"), 0); // the scene replaces the clear

	// A disabled light unpairs: it is neither added nor listed.
	vs->instance_light_set_enabled(lamp, false);
	frame();
	EXPECT_EQ(rast.count("add_light"), 0);
	ASSERT_EQ(meshes_drawn().size(), 1u);
	EXPECT_EQ(meshes_drawn()[0]->light_instances.size(), 0);
	(void)thing;
	made.push_back(light);
}

TEST_F(RasterScene, LayersAndDrawRangeDecideWhatIsDrawn) {
	struct Row {
		float z; // in front of the camera at -z
		uint32_t layer_mask;
		float range_begin, range_end;
		bool drawn;
	};
	const Row rows[] = {
		{ 5, 1, 0, 0, true },
		{ 5, 2, 0, 0, false }, // no layer in common with the camera
		{ 10, 1, 10, 20, true },
		{ 20, 1, 10, 20, false }, // the range end is excluded
		{ 30, 1, 0, 0, true }, // draw range off
		{ 200, 1, 0, 0, false }, // beyond the far plane
	};
	vs->camera_set_visible_layers(camera, 1);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.z);
		RID instance = place(mesh, Vector3(0, 0, -row.z));
		vs->instance_set_layer_mask(instance, row.layer_mask);
		vs->instance_geometry_set_draw_range(instance, row.range_begin, row.range_end);
		frame();
		EXPECT_EQ(rast.count("add_mesh"), row.drawn ? 1 : 0);
		vs->free(instance);
		made.pop_back();
	}
}

TEST_F(RasterScene, LightThatLightsNothingIsDiscardedUnlessDiscardIsOff) {
	RID light = omni(1);
	place(light, Vector3(5, 0, -30)); // in view, far from the mesh
	place(mesh, Vector3(0, 0, -5));
	frame();
	EXPECT_EQ(rast.count("add_light"), 0);
	globals->set("render/light_discard_enabled", false);
	frame();
	EXPECT_EQ(rast.count("add_light"), 1);
	made.push_back(light);
}

TEST_F(RasterScene, CameraEnvironmentWinsOverTheScenarios) {
	RID scenario_env = vs->environment_create();
	RID fallback = vs->environment_create();
	RID camera_env = vs->environment_create();
	vs->scenario_set_fallback_environment(scenario, fallback);
	struct Row {
		std::function<void()> step;
		RID expected;
	};
	const Row rows[] = {
		{ [] {}, fallback },
		{ [&] { vs->scenario_set_environment(scenario, scenario_env); }, scenario_env },
		{ [&] { vs->camera_set_environment(camera, camera_env); }, camera_env },
	};
	for (const Row &row : rows) {
		row.step();
		frame();
		std::vector<RecordingRasterizer::Call> scenes = rast.calls_named("begin_scene");
		ASSERT_EQ(scenes.size(), 1u);
		EXPECT_EQ(scenes[0].ints[1], int64_t(row.expected.get_id()));
	}
	EXPECT_EQ(vs->scenario_get_environment(scenario, RID()), scenario_env);
	made.insert(made.end(), { scenario_env, fallback, camera_env });
}

TEST_F(RasterScene, ViewportWithoutCameraIsClearedNotRendered) {
	vs->viewport_attach_camera(vp, RID());
	place(mesh, Vector3(0, 0, -5));
	frame();
	EXPECT_EQ(rast.count("begin_scene"), 0);
	EXPECT_EQ(rast.count("clear_viewport"), 1);
}

/* ---------------------------------------------------------------------- */
/* Queries                                                                */
/* ---------------------------------------------------------------------- */

TEST_F(RasterScene, QueriesSeePendingMovesAndAllKinds) {
	RID light = omni(1);
	RID thing = place(mesh, Vector3(10, 0, 0));
	RID lamp = place(light, Vector3(10, 0, 0));
	AABB around(Vector3(9, -1, -1), Vector3(2, 2, 2));
	EXPECT_EQ(vs->instances_cull_aabb(around, scenario).size(), 2);

	vs->instance_set_transform(thing, Transform(Matrix3(), Vector3(-10, 0, 0)));
	Vector<RID> found = vs->instances_cull_aabb(around, scenario);
	ASSERT_EQ(found.size(), 1);
	EXPECT_EQ(found[0], lamp);

	// The segment runs to 10000 times the end point.
	EXPECT_EQ(vs->instances_cull_ray(Vector3(0, 0, 0), Vector3(-0.001, 0, 0), scenario).size(), 1);
	EXPECT_EQ(vs->instances_cull_ray(Vector3(0, 0, 0), Vector3(0.0001, 0, 0), scenario).size(), 0);

	OutputCapture cap;
	EXPECT_TRUE(vs->instances_cull_aabb(around, camera).empty());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ RasterServerFixture::lookup_failed, "Condition ' !scenario ' is true. returned: instances" }));
	made.push_back(light);
}

TEST_F(RasterScene, QueryResultsStopAt1024) {
	for (int i = 0; i < 1500; i++)
		place(mesh, Vector3(0, 0, 0));
	EXPECT_EQ(vs->instances_cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), scenario).size(), 1024);
}

/* ---------------------------------------------------------------------- */
/* Rooms and baked light                                                  */
/* ---------------------------------------------------------------------- */

// A light put into a room must not keep pointing into the room's record
// once the room instance loses its base.
TEST_F(RasterScene, LightLeavesARoomThatLosesItsBase) {
	RID room = vs->room_create();
	RID room_instance = place(room, Vector3());
	RID light = omni(1);
	RID lamp = place(light, Vector3());
	vs->instance_set_room(lamp, room_instance);
	EXPECT_EQ(vs->instance_get_room(lamp), room_instance);

	vs->instance_set_base(room_instance, RID());
	EXPECT_EQ(vs->instance_get_room(lamp), RID());
	// Leaving again must not reach the deleted room record.
	vs->instance_set_room(lamp, RID());
	made.push_back(light);
	made.push_back(room);
}

TEST_F(RasterScene, RoomCannotBePlacedIntoItself) {
	RID room = vs->room_create();
	RID outer = place(room, Vector3());
	RID inner = place(room, Vector3());
	vs->instance_set_room(inner, outer);
	OutputCapture cap;
	vs->instance_set_room(outer, inner);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' parent == room ' is true." });
	EXPECT_EQ(vs->instance_get_room(outer), RID());
	made.push_back(room);
}

TEST_F(RasterScene, ShortOctreeArrayIsRefusedBeforeItIsRead) {
	RID baked = vs->baked_light_create();
	DVector<uint8_t> short_octree;
	short_octree.resize(20);
	int textures = rast.record_count(RecordingRasterizer::KIND_TEXTURE);
	OutputCapture cap;
	vs->baked_light_set_octree(baked, short_octree);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_octree.size()<visual_server_raster_octree_header_size ' is true." });
	EXPECT_EQ(rast.record_count(RecordingRasterizer::KIND_TEXTURE), textures);
	EXPECT_TRUE(vs->baked_light_get_octree(baked).size() == 0);
	made.push_back(baked);
}

} // namespace
