/*************************************************************************/
/*  test_visual_server_raster_scene.cpp                                  */
/*************************************************************************/
// The raster server's 3D world: instance settings, the deferred update and
// octree pairing, the instance queries, and what one camera view hands the
// driver.
#include "core/io/marshalls.h"
#include "servers/visual/raster_server_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// A scenario seen by a camera at the origin looking down -Z, through a
// window viewport of 64 by 64.
class RasterScene : public RasterServerFixture {
protected:
	// Made anew for each test by SetUp and freed by TearDown; tests do not free these four
	// themselves.
	RID scenario, camera, vp, mesh;
	// Extra RIDs that TearDown frees, in the order they were added. A test that frees one earlier
	// must also take it out, or it would be freed twice.
	std::vector<RID> made;

	// The fixture's own SetUp runs first because the calls below need its server.
	void SetUp() override {
		RasterServerFixture::SetUp();
		scenario = vs->scenario_create();
		camera = vs->camera_create();
		vp = viewport(0, 0, 64, 64);
		vs->viewport_attach_camera(vp, camera);
		vs->viewport_set_scenario(vp, scenario);
		vs->viewport_attach_to_screen(vp, 0);
		mesh = vs->mesh_create();
		// A unit cube centred on the origin, so an instance placed at p reaches 0.5 to each side
		// of p.
		vs->mesh_set_custom_aabb(mesh, AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1)));
	}
	// Frees the instances and bases of the test first, then the shared objects. The fixture's
	// TearDown comes last, since the frees still need the server.
	void TearDown() override {
		for (RID rid : made)
			vs->free(rid);
		for (RID rid : { mesh, vp, camera, scenario })
			vs->free(rid);
		RasterServerFixture::TearDown();
	}
	// Registers the new instance in made. The base is not registered: a test that creates one adds
	// it itself, mostly after its instances so that those are freed first.
	RID place(RID p_base, const Vector3 &p_at) {
		RID instance = vs->instance_create();
		vs->instance_set_base(instance, p_base);
		vs->instance_set_scenario(instance, scenario);
		vs->instance_set_transform(instance, Transform(Matrix3(), p_at));
		made.push_back(instance);
		return instance;
	}
	// The radius sets how far the light reaches, and with it the bounds by which it is paired and
	// found. The caller must add the returned RID to made.
	RID omni(float p_radius) {
		RID light = vs->light_create(VisualServer::LIGHT_OMNI);
		vs->light_set_param(light, VisualServer::LIGHT_PARAM_RADIUS, p_radius);
		return light;
	}
	// The instance data handed with each add_mesh of the last frame.
	std::vector<const Rasterizer::InstanceData *> meshes_drawn() const {
		// The log holds the address that add_mesh received, so the data has to be read while the
		// instance still exists.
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
	// Has no base and no scenario, so the values read below are those of the bare instance.
	RID instance = vs->instance_create();
	made.push_back(instance);
	OutputCapture cap;
	EXPECT_EQ(vs->instance_get_layer_mask(instance), 1u);
	EXPECT_EQ(vs->instance_get_scenario(instance), RID());
	EXPECT_EQ(vs->instance_geometry_get_draw_range_min(instance), 0);
	EXPECT_EQ(vs->instance_geometry_get_draw_range_max(instance), 0);
	EXPECT_EQ(vs->instance_get_extra_visibility_margin(instance), 0);
	EXPECT_EQ(vs->instance_geometry_get_baked_light_texture_index(instance), -1);
	// In the order of the InstanceFlags values: flags 0, 3 and 4 start on, the others off.
	const bool expected[VisualServer::INSTANCE_FLAG_MAX] = { true, false, false, true, true, false, false, false };
	for (int f = 0; f < VisualServer::INSTANCE_FLAG_MAX; f++) {
		SCOPED_TRACE(f);
		EXPECT_EQ(vs->instance_geometry_get_flag(instance, VisualServer::InstanceFlags(f)), expected[f]);
		// Each flag is inverted straight after its default is read. The later defaults are thus
		// read with the earlier flags already changed, which would show a setter that touches a
		// neighbour.
		vs->instance_geometry_set_flag(instance, VisualServer::InstanceFlags(f), !expected[f]);
		// The baked-light flag is not kept: it reads false whatever is set.
		bool kept = f != VisualServer::INSTANCE_FLAG_USE_BAKED_LIGHT;
		EXPECT_EQ(vs->instance_geometry_get_flag(instance, VisualServer::InstanceFlags(f)), kept ? !expected[f] : false);
	}
	// The geometry calls accept an instance without a base and report nothing.
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(RasterScene, LightTransformIsKeptOrthonormal) {
	RID light = omni(1);
	RID instance = place(light, Vector3());
	// Scaled by 2, 3 and 4 along its axes. Reading it back must give axes of length 1 and the same
	// origin, (1, 2, 3).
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
	// Attaching the second skeleton has to take the instance off the first one's list. Otherwise
	// freeing the first would clear an attachment that is no longer its own.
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
	// Created directly rather than with place, which would put it into made and have TearDown free
	// it again.
	RID gone = vs->instance_create();
	vs->free(gone);
	struct Row {
		const char *what;
		std::function<void()> call;
		std::vector<std::string> messages;
	};
	// The first two rows use a stale RID and get two messages, one from the lookup and one from
	// the null check. The last two pass live RIDs of the wrong kind, a viewport as base and a
	// camera as scenario.
	const Row rows[] = {
		{ "freed instance", [&] { vs->instance_set_layer_mask(gone, 4); }, { RasterServerFixture::lookup_failed, "Condition ' !instance ' is true." } },
		{ "freed instance getter", [&] { vs->instance_get_base_aabb(gone); }, { RasterServerFixture::lookup_failed, "Condition ' !instance ' is true. returned: AABB()" } },
		{ "light call on a mesh", [&] { vs->instance_light_set_enabled(thing, false); }, { "Condition ' instance->base_type!=INSTANCE_LIGHT ' is true." } },
		{ "base of no kind", [&] { vs->instance_set_base(lamp, vp); }, { "Method/Function Failed." } },
		{ "scenario of no kind", [&] { vs->instance_set_scenario(thing, camera); }, { RasterServerFixture::lookup_failed, "Condition ' !scenario ' is true." } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// A new capture per row, so that messages do not carry over into the next one.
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
	// Light and mesh are placed at the same point, so they pair whatever the exact reach of the
	// light.
	RID light = omni(3);
	RID lamp = place(light, Vector3(0, 0, -5));
	RID thing = place(mesh, Vector3(0, 0, -5));
	frame();

	// sequence keeps only the names listed, in the order they were logged, so other driver calls
	// in between do not matter.
	std::vector<std::string> skeleton = rast.sequence({ "set_camera", "shadow_clear_near", "begin_scene", "add_light", "add_mesh", "end_scene" });
	EXPECT_EQ(skeleton, (std::vector<std::string>{ "set_camera", "shadow_clear_near", "begin_scene", "add_light", "add_mesh", "end_scene" }));
	std::vector<const Rasterizer::InstanceData *> drawn = meshes_drawn();
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0]->transform.origin, Vector3(0, 0, -5));
	// The mesh carries the light instances paired with it. The next check compares that id with
	// the one given to add_light, so both must speak of the same light instance.
	ASSERT_EQ(drawn[0]->light_instances.size(), 1);
	EXPECT_EQ(rast.calls_named("add_light")[0].ints[0], int64_t(drawn[0]->light_instances[0].get_id()));
	EXPECT_EQ(rast.count("clear_viewport"), 0); // the scene replaces the clear

	// A disabled light unpairs: it is neither added nor listed.
	vs->instance_light_set_enabled(lamp, false);
	// The lamp keeps its base and its scenario; being disabled is enough to drop it from the next
	// frame.
	frame();
	EXPECT_EQ(rast.count("add_light"), 0);
	ASSERT_EQ(meshes_drawn().size(), 1u);
	EXPECT_EQ(meshes_drawn()[0]->light_instances.size(), 0);
	(void)thing;
	made.push_back(light);
}

// A camera whose projection has no volume (no field of view, near on far,
// no size) sees nothing sensible, but the frame still goes through in its
// fixed order, with a light and a shadow caster in the scene.
TEST_F(RasterScene, DegenerateProjectionsStillCloseTheFrame) {
	// A directional light with a shadow makes the server derive its shadow views from the camera's
	// projection, so a degenerate projection goes through that arithmetic as well.
	RID light = vs->light_create(VisualServer::LIGHT_DIRECTIONAL);
	vs->light_set_shadow(light, true);
	made.push_back(light);
	place(light, Vector3());
	RID lamp = omni(3);
	made.push_back(lamp);
	place(lamp, Vector3(0, 0, -5));
	place(mesh, Vector3(0, 0, -5));
	// In turn: no field of view, near and far both 5, a 180 degree view with both planes at 0, an
	// orthogonal size of 0, and an orthogonal view with both planes at 1.
	const std::vector<std::function<void()>> projections = {
		[&] { vs->camera_set_perspective(camera, 0, 0.1, 100); },
		[&] { vs->camera_set_perspective(camera, 60, 5, 5); },
		[&] { vs->camera_set_perspective(camera, 180, 0, 0); },
		[&] { vs->camera_set_orthogonal(camera, 0, 0.1, 100); },
		[&] { vs->camera_set_orthogonal(camera, 10, 1, 1); },
	};
	for (size_t i = 0; i < projections.size(); i++) {
		SCOPED_TRACE(i);
		projections[i]();
		frame();
		EXPECT_EQ(rast.count("begin_frame"), 1);
		EXPECT_EQ(rast.count("end_frame"), 1);
		// Compares the two counts with each other instead of with 1: the test leaves open whether
		// a scene is drawn, but one that is begun must be ended.
		EXPECT_EQ(rast.count("begin_scene"), rast.count("end_scene"));
	}
}

TEST_F(RasterScene, LayersAndDrawRangeDecideWhatIsDrawn) {
	struct Row {
		float z; // in front of the camera at -z
		uint32_t layer_mask;
		// The range is half open: with 10 to 20, a mesh at distance 10 is drawn and one at 20 is
		// not. A range of 0 to 0 sets no limit, so the mesh at 30 is drawn.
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
	// The camera sees only the layer of bit 1. Mask 1 shares it, while 2 & 1 is 0.
	vs->camera_set_visible_layers(camera, 1);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.z);
		RID instance = place(mesh, Vector3(0, 0, -row.z));
		vs->instance_set_layer_mask(instance, row.layer_mask);
		vs->instance_geometry_set_draw_range(instance, row.range_begin, row.range_end);
		// Mask, range and position were all set since the last frame, so this one frame has to
		// pick up all three.
		frame();
		EXPECT_EQ(rast.count("add_mesh"), row.drawn ? 1 : 0);
		// The instance goes before the next row, which expects at most one mesh. The entry that
		// place added is removed with it, or TearDown would free it a second time.
		vs->free(instance);
		made.pop_back();
	}
}

TEST_F(RasterScene, LightThatLightsNothingIsDiscardedUnlessDiscardIsOff) {
	// With radius 1 the light ends more than 20 units short of the mesh, so it pairs with nothing
	// although the camera sees it.
	RID light = omni(1);
	place(light, Vector3(5, 0, -30)); // in view, far from the mesh
	place(mesh, Vector3(0, 0, -5));
	frame();
	EXPECT_EQ(rast.count("add_light"), 0);
	// The scene stays the same between the two frames, so the setting alone brings the light back.
	// It takes effect without a new server.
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
	// The rows build on each other. The weaker environments stay set while a stronger one is
	// added: first the fallback, then the scenario's own, then the camera's.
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
		// The second integer logged for begin_scene is the id of the environment in use.
		EXPECT_EQ(scenes[0].ints[1], int64_t(row.expected.get_id()));
	}
	// The camera's environment wins for the view only; the scenario still reports its own.
	EXPECT_EQ(vs->scenario_get_environment(scenario, RID()), scenario_env);
	made.insert(made.end(), { scenario_env, fallback, camera_env });
}

TEST_F(RasterScene, ViewportWithoutCameraIsClearedNotRendered) {
	// A null RID detaches the camera. The scenario stays attached and gets a mesh, so there would
	// be something to draw.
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
	// Runs from 9 to 11 in x and from -1 to 1 in y and z, around the point where both instances
	// stand. A mesh and a light are both found, since the query does not filter by kind.
	AABB around(Vector3(9, -1, -1), Vector3(2, 2, 2));
	EXPECT_EQ(vs->instances_cull_aabb(around, scenario).size(), 2);

	// No frame is drawn after this move, so the query itself has to apply it.
	vs->instance_set_transform(thing, Transform(Matrix3(), Vector3(-10, 0, 0)));
	Vector<RID> found = vs->instances_cull_aabb(around, scenario);
	ASSERT_EQ(found.size(), 1);
	EXPECT_EQ(found[0], lamp);

	// The segment runs to 10000 times the end point.
	EXPECT_EQ(vs->instances_cull_ray(Vector3(0, 0, 0), Vector3(-0.001, 0, 0), scenario).size(), 1);
	// 0.0001 times 10000 ends at x = 1, short of the lamp, whose radius of 1 begins at x = 9. The
	// query before it ended at x = -10, inside the moved mesh, which spans -10.5 to -9.5.
	EXPECT_EQ(vs->instances_cull_ray(Vector3(0, 0, 0), Vector3(0.0001, 0, 0), scenario).size(), 0);

	OutputCapture cap;
	// The camera's RID is alive but is no scenario, so the lookup fails and the result is the
	// empty list.
	EXPECT_TRUE(vs->instances_cull_aabb(around, camera).empty());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ RasterServerFixture::lookup_failed, "Condition ' !scenario ' is true. returned: instances" }));
	made.push_back(light);
}

TEST_F(RasterScene, QueryResultsStopAt1024) {
	for (int i = 0; i < 1500; i++)
		place(mesh, Vector3(0, 0, 0));
	// The box encloses every one of the 1500 cubes, so 1024 is the limit of the query and not the
	// number of matches.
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
	// A room is entered by way of its instance, not its base: both arguments are instances.
	vs->instance_set_room(lamp, room_instance);
	EXPECT_EQ(vs->instance_get_room(lamp), room_instance);

	// Only the base is taken away and the room instance lives on. The lamp must be released here,
	// because the record it points to belongs to the base.
	vs->instance_set_base(room_instance, RID());
	EXPECT_EQ(vs->instance_get_room(lamp), RID());
	// Leaving again must not reach the deleted room record.
	vs->instance_set_room(lamp, RID());
	made.push_back(light);
	// Added after the light and both instances, so TearDown frees the room base last of these.
	made.push_back(room);
}

TEST_F(RasterScene, RoomCannotBePlacedIntoItself) {
	RID room = vs->room_create();
	// Both instances share one room base; the nesting tested here is between the instances.
	RID outer = place(room, Vector3());
	RID inner = place(room, Vector3());
	// Puts inner into outer. Placing outer into inner afterwards would close a loop, and any walk
	// up the parents would never end.
	vs->instance_set_room(inner, outer);
	OutputCapture cap;
	vs->instance_set_room(outer, inner);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' parent == room ' is true." });
	// The refused call leaves outer without a room, as it was before.
	EXPECT_EQ(vs->instance_get_room(outer), RID());
	made.push_back(room);
}

TEST_F(RasterScene, RoomCullingDrawsOnlyWhatTheWalkReaches) {
	RID room = vs->room_create();
	RID room_instance = place(room, Vector3(0, 0, -5));
	// Both meshes stand five units ahead, one unit to either side, so the camera's volume takes in
	// both and only the room decides.
	RID roomless = place(mesh, Vector3(1, 0, -5));
	RID inside = place(mesh, Vector3(-1, 0, -5));
	vs->instance_set_room(inside, room_instance);
	struct Row {
		const char *what;
		// Written to the render/room_cull_enabled setting before the row's frame.
		bool room_cull;
		bool all_rooms;
		int drawn;
	};
	// The camera stands in no room: the walk visits the exterior only.
	const Row rows[] = {
		{ "walk from the exterior", true, false, 1 },
		{ "visible in all rooms", true, true, 2 },
		{ "room culling off", false, false, 2 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// Setting and flag are both written in every row, so no row inherits a value from the one
		// before.
		globals->set("render/room_cull_enabled", row.room_cull);
		vs->instance_geometry_set_flag(inside, VisualServer::INSTANCE_FLAG_VISIBLE_IN_ALL_ROOMS, row.all_rooms);
		frame();
		EXPECT_EQ(rast.count("add_mesh"), row.drawn);
		bool roomless_drawn = false;
		// The mesh without a room is told apart by its x of 1. It has to be drawn in every row, so
		// a count of 1 cannot mean that the wrong mesh was kept.
		for (const Rasterizer::InstanceData *data : meshes_drawn())
			roomless_drawn |= data->transform.origin == Vector3(1, 0, -5);
		EXPECT_TRUE(roomless_drawn);
	}
	(void)roomless;
	made.push_back(room);
}

// Two rooms joined by a pair of portals at z = -10; the camera stands in
// the near room and looks through the opening into the far one.
TEST_F(RasterScene, WalkPassesConnectedPortalsWithinTheirDistance) {
	RID near_room = vs->room_create();
	RID far_room = vs->room_create();
	BSP_Tree near_bounds, far_bounds;
	// The near room runs from z = -10 to 0 and the far one from z = -20 to -10, so they meet in
	// the plane where the portals stand.
	near_bounds.from_aabb(AABB(Vector3(-5, -5, -10), Vector3(10, 10, 10)));
	far_bounds.from_aabb(AABB(Vector3(-5, -5, -20), Vector3(10, 10, 10)));
	vs->room_set_bounds(near_room, near_bounds);
	vs->room_set_bounds(far_room, far_bounds);
	RID near_instance = place(near_room, Vector3());
	RID far_instance = place(far_room, Vector3());

	RID portal = vs->portal_create();
	// The outline lies in the portal's own XY plane, a square 2 units wide around its origin.
	Vector<Vector2> square;
	for (Vector2 p : { Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1) })
		square.push_back(p);
	vs->portal_set_shape(portal, square);
	vs->portal_set_disable_distance(portal, 0);
	// Opposed Z axes: the near one faces away from the camera.
	RID near_door = place(portal, Vector3());
	// Half a turn about Y points this portal's Z axis down world -Z. The far portal is not turned
	// and stands at the same place, so the two face opposite ways.
	vs->instance_set_transform(near_door, Transform(Matrix3(Vector3(0, 1, 0), Math_PI), Vector3(0, 0, -10)));
	RID far_door = place(portal, Vector3(0, 0, -10));
	// Each portal belongs to the room on its own side; that is what makes the pair a passage
	// between the rooms.
	vs->instance_set_room(near_door, near_instance);
	vs->instance_set_room(far_door, far_instance);

	// Moves the camera to z = -1, inside the near room's bounds. At z = 0 it would stand on their
	// border.
	vs->camera_set_transform(camera, Transform(Matrix3(), Vector3(0, 0, -1)));
	RID beyond = place(mesh, Vector3(0, 0, -15));
	vs->instance_set_room(beyond, far_instance);
	RID here = place(mesh, Vector3(0, 0, -5));
	vs->instance_set_room(here, near_instance);
	// In front of the camera but in neither room. If it were drawn, each count below would be one
	// too high.
	place(mesh, Vector3(0, 0, -30)); // outside both rooms: the exterior is not reached

	struct Row {
		float disable_distance;
		int drawn;
	};
	// The near portal lies 9 units from the camera.
	const Row rows[] = { { 0, 2 }, { 20, 2 }, { 5, 1 } };
	// From z = -1 to -10 is 9 units. Distance 0 sets no limit and 20 exceeds 9, so both room
	// meshes are drawn. Distance 5 is less than 9, so the portal is shut and only the near mesh
	// remains.
	for (const Row &row : rows) {
		SCOPED_TRACE(row.disable_distance);
		vs->portal_set_disable_distance(portal, row.disable_distance);
		frame();
		EXPECT_EQ(rast.count("add_mesh"), row.drawn);
		std::vector<real_t> depths;
		for (const Rasterizer::InstanceData *data : meshes_drawn())
			depths.push_back(data->transform.origin.z);
		// The mesh in the camera's own room is drawn in every row, so the count of 1 is the near
		// mesh and not the far one.
		EXPECT_NE(std::find(depths.begin(), depths.end(), -5), depths.end());
	}
	// The bases come after all the instances placed above, so TearDown frees the instances first.
	made.insert(made.end(), { portal, near_room, far_room });
	(void)beyond;
	(void)here;
}

TEST_F(RasterScene, ShortOctreeArrayIsRefusedBeforeItIsRead) {
	RID baked = vs->baked_light_create();
	DVector<uint8_t> short_octree;
	// Twenty bytes are fewer than the header needs, so the array has to be refused by its size
	// alone.
	short_octree.resize(20);
	// Taken before the call, so that a texture made for a refused array would show as a
	// difference.
	int textures = rast.record_count(RecordingRasterizer::KIND_TEXTURE);
	OutputCapture cap;
	vs->baked_light_set_octree(baked, short_octree);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_octree.size()<visual_server_raster_octree_header_size ' is true." });
	EXPECT_EQ(rast.record_count(RecordingRasterizer::KIND_TEXTURE), textures);
	EXPECT_TRUE(vs->baked_light_get_octree(baked).size() == 0);
	made.push_back(baked);
}

TEST_F(RasterScene, CanvasBackgroundPutsTheSceneBetweenLayers) {
	RID env = vs->environment_create();
	vs->environment_set_background(env, VisualServer::ENV_BG_CANVAS);
	// Canvases up to layer 0 are drawn before the scene, those above it afterwards.
	vs->environment_set_background_param(env, VisualServer::ENV_BG_PARAM_CANVAS_MAX_LAYER, 0);
	vs->scenario_set_environment(scenario, env);
	struct Row {
		const char *what;
		std::vector<int> layers;
		bool camera;
		// With layers -1, 0 and 1 two canvases open before begin_scene, then layer 1 and the final
		// canvas follow. With layer 2 alone nothing opens before the scene.
		std::vector<std::string> expected;
	};
	// canvas_begin opens the drawing of each canvas; the last one is the
	// cursors' and bars'.
	const Row rows[] = {
		{ "layers -1, 0, 1", { -1, 0, 1 }, true, { "begin_canvas_bg", "clear_viewport", "canvas_begin", "canvas_begin", "begin_scene", "canvas_begin", "canvas_begin" } },
		{ "only layer 2", { 2 }, true, { "begin_canvas_bg", "clear_viewport", "begin_scene", "canvas_begin", "canvas_begin" } },
		{ "no canvas", {}, true, { "begin_canvas_bg", "clear_viewport", "begin_scene", "canvas_begin" } },
		{ "layers -1, 0, 1 without camera", { -1, 0, 1 }, false, { "begin_canvas_bg", "clear_viewport", "canvas_begin", "canvas_begin", "begin_scene", "canvas_begin", "canvas_begin" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// With this background begin_scene is expected even in the row without a camera, unlike
		// the plain viewport without a camera, which is only cleared.
		vs->viewport_attach_camera(vp, row.camera ? camera : RID());
		std::vector<RID> canvases;
		for (int layer : row.layers) {
			RID canvas = vs->canvas_create();
			vs->viewport_attach_canvas(vp, canvas);
			vs->viewport_set_canvas_layer(vp, canvas, layer);
			canvases.push_back(canvas);
		}
		frame();
		EXPECT_EQ(rast.sequence({ "begin_canvas_bg", "clear_viewport", "canvas_begin", "begin_scene" }), row.expected);
		// The background shows through where no canvas draws.
		EXPECT_EQ(rast.calls_named("clear_viewport")[0].colors[0], Color(0.3, 0.3, 0.3, 0));
		// Freeing a canvas also detaches it from the viewport, so the next row starts with none.
		for (RID canvas : canvases)
			vs->free(canvas);
	}
	made.push_back(env);
}

TEST_F(RasterScene, ShadowPassesCollectTheVisibleCasters) {
	RID omni_light = omni(10);
	vs->light_set_shadow(omni_light, true);
	RID spot_light = vs->light_create(VisualServer::LIGHT_SPOT);
	vs->light_set_param(spot_light, VisualServer::LIGHT_PARAM_RADIUS, 10);
	vs->light_set_param(spot_light, VisualServer::LIGHT_PARAM_SPOT_ANGLE, 45);
	vs->light_set_shadow(spot_light, true);
	RID caster = place(mesh, Vector3(0, 0, -5));
	RID hidden = place(mesh, Vector3(0, 0, -5.2));
	// Stays visible in the scene but must not appear in a shadow map. It stands slightly deeper
	// than the caster, so the two can be told apart by position.
	vs->instance_geometry_set_flag(hidden, VisualServer::INSTANCE_FLAG_CAST_SHADOW, false);
	struct Row {
		const char *what;
		RID light;
		int passes; // what the driver answers
		// An omni light answered with 2 passes draws 2 maps; any other answer tried here, such as
		// 1, draws none. The spot light draws its single map.
		int shadow_maps;
	};
	const Row rows[] = {
		{ "omni, two passes", omni_light, 2, 2 },
		{ "omni, other pass count", omni_light, 1, 0 },
		{ "spot", spot_light, 1, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RID lamp = place(row.light, Vector3(0, 0, -2));
		// The recording driver gives this number when the server asks how many shadow passes the
		// light takes.
		rast.shadow_passes = row.passes;
		frame();
		EXPECT_EQ(rast.count("begin_shadow_map"), row.shadow_maps);
		EXPECT_EQ(rast.count("end_shadow_map"), row.shadow_maps);
		// Each pass adds the caster only; the scene adds both meshes.
		EXPECT_EQ(rast.count("add_mesh"), row.shadow_maps + 2);
		// Negative when no shadow map was begun, as in the row with the other pass count; the
		// details of a pass are then skipped.
		int pass_start = rast.find("begin_shadow_map");
		if (pass_start >= 0) {
			EXPECT_EQ(rast.log[pass_start + 1].name, "light_get_var");
			// The search starts at the shadow pass, so it finds the mesh added there and not the
			// one added later for the scene.
			int added = rast.find("add_mesh", pass_start);
			EXPECT_LT(added, rast.find("end_shadow_map", pass_start));
			const Rasterizer::InstanceData *data = (const Rasterizer::InstanceData *)rast.log[added].ptrs[0];
			EXPECT_EQ(data->transform.origin, Vector3(0, 0, -5));
		}
		// One lamp at a time, or the maps of two lights would add up. It is the latest entry in
		// made, so pop_back removes the right one.
		vs->free(lamp);
		made.pop_back();
	}
	(void)caster;
	made.push_back(omni_light);
	made.push_back(spot_light);
}

TEST_F(RasterScene, NoShadowBufferMeansNoShadowWork) {
	RID light = omni(10);
	vs->light_set_shadow(light, true);
	place(light, Vector3(0, 0, -2));
	place(mesh, Vector3(0, 0, -5));
	// The driver offers no near shadow buffer. The server still asks once, and must then skip the
	// shadow type and the shadow maps altogether.
	rast.near_shadow_buffers = 0;
	frame();
	EXPECT_EQ(rast.count("shadow_allocate_near"), 1);
	EXPECT_EQ(rast.count("light_instance_get_shadow_type"), 0);
	EXPECT_EQ(rast.count("begin_shadow_map"), 0);
	made.push_back(light);
}

TEST_F(RasterScene, DirectionalLightDrawsOneShadowMapPerSplit) {
	RID sun = vs->light_create(VisualServer::LIGHT_DIRECTIONAL);
	vs->light_set_shadow(sun, true);
	RID lamp = place(sun, Vector3());
	// Light from above: its -Z looks down.
	vs->instance_set_transform(lamp, Transform(Matrix3(Vector3(1, 0, 0), -Math_PI / 2), Vector3()));
	place(mesh, Vector3(0, 0, -5));
	struct Row {
		int passes; // what the driver answers
		int drawn;
	};
	// The split table holds four splits: more are not drawn.
	const Row rows[] = { { 1, 1 }, { 2, 2 }, { 4, 4 }, { 5, 4 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.passes);
		rast.shadow_passes = row.passes;
		frame();
		std::vector<int64_t> splits;
		// The second integer logged is the index of the split. The list must read 0, 1, 2 and so
		// on, which also rules out a repeated or skipped index.
		for (const RecordingRasterizer::Call &c : rast.calls_named("light_instance_set_shadow_transform"))
			splits.push_back(c.ints[1]);
		std::vector<int64_t> expected;
		for (int i = 0; i < row.drawn; i++)
			expected.push_back(i);
		EXPECT_EQ(splits, expected);
		// Each transform handed over has its own shadow map, even for the splits that contain no
		// caster.
		EXPECT_EQ(rast.count("begin_shadow_map"), row.drawn);
		// Five units ahead the mesh lies in the first split only: one
		// caster there, and once in the scene.
		EXPECT_EQ(rast.count("add_mesh"), 2);
	}
	made.push_back(sun);
}

// For tests that need a server per table row over a driver of their own:
// a scenario seen by a camera through a screen viewport, and a unit mesh.
// Made after the driver, so it is gone before the driver is.
struct SceneRig {
	// Plain pointers, because the destructor has to delete the two in a fixed order, after finish.
	Globals *globals = nullptr;
	VisualServerRaster *vs = nullptr;
	RID scenario, camera, vp, mesh;

	// Unlike RasterScene, this adds nothing to a list for clean-up. A test frees its own instances
	// and bases before the rig goes out of scope, since finish reports bases still in use.
	explicit SceneRig(Rasterizer *p_rast) {
		globals = memnew(Globals);
		vs = memnew(VisualServerRaster(p_rast));
		vs->init();
		scenario = vs->scenario_create();
		camera = vs->camera_create();
		vp = vs->viewport_create();
		vs->viewport_attach_camera(vp, camera);
		vs->viewport_set_scenario(vp, scenario);
		vs->viewport_attach_to_screen(vp, 0);
		mesh = vs->mesh_create();
		vs->mesh_set_custom_aabb(mesh, AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1)));
	}
	// The frees need a running server, so they come before finish. The server is deleted before
	// Globals, the reverse of the order in which they were made.
	~SceneRig() {
		for (RID rid : { mesh, vp, camera, scenario })
			vs->free(rid);
		vs->finish();
		memdelete(vs);
		memdelete(globals);
	}
	// A copy would hold the same pointers and RIDs and release them a second time.
	SceneRig(const SceneRig &) = delete;
	SceneRig &operator=(const SceneRig &) = delete;
};

// The recording driver answers orthogonal maps for every directional
// light; this one asks for light-space perspective maps instead.
class PerspectiveShadowRasterizer : public RecordingRasterizer {
public:
	// The base method still runs so that the call is logged; only its answer is replaced.
	ShadowType light_instance_get_shadow_type(RID p_light_instance, bool p_far) override {
		RecordingRasterizer::light_instance_get_shadow_type(p_light_instance, p_far);
		return SHADOW_PSM;
	}
	// The matrix arrives by reference and is copied, so that the test can look at it after the
	// draw.
	void light_instance_set_shadow_transform(RID p_light_instance, int p_index, const CameraMatrix &p_camera, const Transform &p_transform, float p_split_near, float p_split_far) override {
		RecordingRasterizer::light_instance_set_shadow_transform(p_light_instance, p_index, p_camera, p_transform, p_split_near, p_split_far);
		projection = p_camera;
	}
	CameraMatrix projection; // the last one handed over

	// Compares exactly, without a tolerance: the fallback must be the identity itself, not a
	// matrix close to it.
	bool projection_is_identity() const {
		for (int i = 0; i < 4; i++) {
			for (int j = 0; j < 4; j++) {
				if (projection.matrix[i][j] != (i == j ? 1 : 0))
					return false;
			}
		}
		return true;
	}
};

TEST(RasterServerPerspectiveShadow, OnePassForPassZeroWhateverTheCasters) {
	struct Row {
		const char *what;
		// A zero axis means that the light is not turned and shines along -Z, the way the camera
		// looks.
		Vector3 light_axis; // rotation axis of the light, turned a quarter
		bool caster;
		// Counts the caster in the shadow pass only; the scene adds the same mesh once more.
		int added; // in the shadow pass
		bool warped; // a perspective warp, not the identity fallback
	};
	const Row rows[] = {
		{ "light from above, one caster", Vector3(1, 0, 0), true, 1, true },
		{ "no caster", Vector3(1, 0, 0), false, 0, false },
		{ "light along the view", Vector3(), true, 1, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// Declared before the rig, so it is destroyed after it; the server uses the driver until
		// the end.
		PerspectiveShadowRasterizer rast;
		SceneRig rig(&rast);
		VisualServerRaster *vs = rig.vs;
		RID scenario = rig.scenario;
		RID mesh = rig.mesh;
		RID sun = vs->light_create(VisualServer::LIGHT_DIRECTIONAL);
		vs->light_set_shadow(sun, true);
		std::vector<RID> instances;
		for (RID base : { sun, mesh }) {
			// The row without a caster leaves the mesh out altogether, so both the shadow pass and
			// the scene are empty.
			if (base == mesh && !row.caster)
				continue;
			RID instance = vs->instance_create();
			vs->instance_set_base(instance, base);
			vs->instance_set_scenario(instance, scenario);
			// The condition covers both cases on its left: the identity goes to the mesh and to a
			// light without an axis. Only a light with an axis gets the quarter turn.
			Matrix3 basis = row.light_axis == Vector3() || base == mesh ? Matrix3() : Matrix3(row.light_axis, -Math_PI / 2);
			vs->instance_set_transform(instance, Transform(basis, base == mesh ? Vector3(0, 0, -5) : Vector3()));
			instances.push_back(instance);
		}
		// Drops the calls of the set-up, so the counts below belong to the one draw.
		rast.clear_log();
		OutputCapture cap;
		vs->draw();
		EXPECT_TRUE(cap.errors().empty());
		std::vector<RecordingRasterizer::Call> transforms = rast.calls_named("light_instance_set_shadow_transform");
		// Exactly one transform, with index 0, is handed over even when there is no caster or no
		// warp can be made.
		ASSERT_EQ(transforms.size(), 1u);
		EXPECT_EQ(transforms[0].ints[1], 0);
		EXPECT_EQ(rast.projection_is_identity(), !row.warped);
		// Goes through the 4 by 4 matrix by row i / 4 and column i % 4. With no caster, or with
		// the light along the view, a division in the warp could give infinity or NaN, which must
		// not reach the driver.
		for (int i = 0; i < 16; i++)
			EXPECT_TRUE(std::isfinite(rast.projection.matrix[i / 4][i % 4]));
		EXPECT_EQ(rast.count("begin_shadow_map"), 1);
		EXPECT_EQ(rast.count("end_shadow_map"), 1);
		// With a caster this is 1 + 1 = 2, without one it is 0. The caster is drawn into the map
		// even when the identity is used.
		EXPECT_EQ(rast.count("add_mesh"), row.added + (row.caster ? 1 : 0));
		EXPECT_TRUE(rast.violations.empty());
		// The instances go before the light they are based on; the rig then frees the mesh and the
		// rest.
		for (RID rid : instances)
			vs->free(rid);
		for (RID rid : { sun })
			vs->free(rid);
	}
}

// Keeps the colours of the last sampled-light upload.
class SampledLightRasterizer : public RecordingRasterizer {
public:
	// Stays empty until the first upload, and each upload replaces the one before.
	std::vector<Color> uploaded;
	void sampled_light_dp_update(RID p_sampled_light, const Color *p_data, float p_multiplier) override {
		RecordingRasterizer::sampled_light_dp_update(p_sampled_light, p_data, p_multiplier);
		// The call passes no size, so the number of colours is taken from the record made when the
		// sampled light was created.
		const Record *r = record(p_sampled_light);
		uploaded.assign(p_data, p_data + r->width * r->height);
	}
};

// A baked light whose sampler octree is one white leaf over the box
// (-5, -5, -5) to (5, 5, 5), a sampler inside it and a mesh linked to the
// sampler, in front of the camera.
TEST(RasterServerSampledLight, LinkedGeometryIsLitFromTheLeafAround) {
	enum Octree {
		ONE_LEAF,
		NONE,
		SHORT_HEADER, // refused before it is read
	};
	// The three cases differ only in the sampler octree. The baked light, the sampler and the
	// linked mesh are set up alike each time, and each round has its own driver and server.
	for (Octree kind : { ONE_LEAF, NONE, SHORT_HEADER }) {
		SCOPED_TRACE(kind);
		bool with_octree = kind == ONE_LEAF;
		SampledLightRasterizer rast;
		SceneRig rig(&rast);
		VisualServerRaster *vs = rig.vs;
		RID scenario = rig.scenario;
		RID mesh = rig.mesh;

		RID baked = vs->baked_light_create();
		DVector<uint8_t> octree;
		// 64 bytes. The last float below is written at 44 + 2 * 4 = 52 and ends at byte 55, so it
		// all fits.
		octree.resize(4 * 4 * 4);
		{
			DVector<uint8_t>::Write w = octree.write();
			// Clears the array first, since only some of its bytes are written below.
			for (int i = 0; i < octree.size(); i++)
				w.ptr()[i] = 0;
			encode_uint32(4, &w.ptr()[0]);
			encode_uint32(4, &w.ptr()[4]);
			for (int a = 0; a < 3; a++) {
				// Three floats from byte 32 give the corner of the box and three from byte 44 its
				// size: -5 plus 10 ends at 5 on each axis.
				encode_float(-5, &w.ptr()[32 + a * 4]);
				encode_float(10, &w.ptr()[44 + a * 4]);
			}
		}
		{
			OutputCapture quiet; // the octree's header lines
			vs->baked_light_set_octree(baked, octree);
		}
		if (with_octree) {
			DVector<int> words;
			// 4 header words, 3 for the corner, 3 for the size and 2 for the leaf make 12, which
			// is why the root sits at word 10.
			words.resize(12);
			DVector<int>::Write w = words.write();
			int header[4] = { 0, 10, 1, 1 }; // root at 10, depth 1, colours already linear
			for (int i = 0; i < 4; i++)
				w.ptr()[i] = header[i];
			for (int a = 0; a < 3; a++) {
				// The floats are stored bit for bit in integer words, so they are encoded through
				// a byte pointer and not assigned, which would convert them to whole numbers.
				encode_float(-5, (uint8_t *)&w.ptr()[4 + a]);
				encode_float(10, (uint8_t *)&w.ptr()[7 + a]);
			}
			// Colour channels are fixed point numbers in which 256 stands for 1.0.
			w.ptr()[10] = 256; // no children, red 1.0
			w.ptr()[11] = (256 << 16) | 256; // green and blue 1.0
			// Replacing the Write with an empty one ends the write access before the array is
			// handed to the server.
			w = DVector<int>::Write();
			vs->baked_light_set_sampler_octree(baked, words);
		} else if (kind == SHORT_HEADER) {
			DVector<int> words;
			// Three words are fewer than the header takes. The setter accepts them, and the draw
			// reports them later.
			words.resize(3);
			vs->baked_light_set_sampler_octree(baked, words);
		}
		RID sampler = vs->baked_light_sampler_create();

		std::vector<RID> instances;
		// Does the work of RasterScene::place for this rig; the instances are freed at the end of
		// the round.
		auto place = [&](RID p_base, const Vector3 &p_at) {
			RID instance = vs->instance_create();
			vs->instance_set_base(instance, p_base);
			vs->instance_set_scenario(instance, scenario);
			vs->instance_set_transform(instance, Transform(Matrix3(), p_at));
			instances.push_back(instance);
			return instance;
		};
		// The baked light stays at the origin, so its box has the same coordinates in the world.
		place(baked, Vector3());
		RID sampler_instance = place(sampler, Vector3(0, 0, -5));
		RID thing = place(mesh, Vector3(0, 0, -5));
		// The link is to the sampler's instance, not to its base.
		vs->instance_geometry_set_baked_light_sampler(thing, sampler_instance);

		rast.clear_log();
		OutputCapture cap;
		vs->draw();
		std::vector<std::string> expected_errors;
		// The message ends in a continue: the draw skips this octree and goes on, so the mesh is
		// still added.
		if (kind == SHORT_HEADER)
			expected_errors.push_back("Condition ' octree.size()<visual_server_raster_sampler_header_words ' is true. Continuing..:");
		EXPECT_EQ(cap.errors(), expected_errors);
		// The driver object is made for the sampler whether or not there is light to put into it.
		EXPECT_EQ(rast.count("sampled_light_dp_create"), 1); // made either way
		std::vector<RecordingRasterizer::Call> meshes = rast.calls_named("add_mesh");
		ASSERT_EQ(meshes.size(), 1u);
		const Rasterizer::InstanceData *data = (const Rasterizer::InstanceData *)meshes[0].ptrs[0];
		if (with_octree) {
			ASSERT_NE(rast.record(data->sampled_light), nullptr);
			EXPECT_EQ(rast.record(data->sampled_light)->kind, RecordingRasterizer::KIND_SAMPLED_LIGHT);
			// 16 wide and 32 high: two square halves of 16 by 16, one above the other, for the two
			// opposite directions.
			ASSERT_EQ(rast.uploaded.size(), 16u * 32u);
			// The leaf lies straight ahead (+Z in the light's space): full
			// light facing it, none facing away; seams get alpha 1.
			EXPECT_EQ(rast.uploaded[8 * 16 + 8], Color(1, 1, 1, 0));
			// 16 * 16 skips the first half, and 8 * 16 + 8 is then the middle of the second, at
			// index 392. The check before it reads the middle of the first half, at index 136.
			EXPECT_EQ(rast.uploaded[16 * 16 + 8 * 16 + 8], Color(0, 0, 0, 0));
			// Index 5 lies in the first row of the first half, at its border.
			EXPECT_EQ(rast.uploaded[5].a, 1);
		} else {
			// Without usable light data the mesh gets a null RID instead of a sampled light that
			// was never filled.
			EXPECT_EQ(data->sampled_light, RID());
			EXPECT_EQ(rast.count("sampled_light_dp_update"), 0);
		}
		EXPECT_TRUE(rast.violations.empty());

		// Instances first, then the sampler and the baked light, so that finish in the rig's
		// destructor finds no base in use.
		for (RID rid : instances)
			vs->free(rid);
		for (RID rid : { sampler, baked })
			vs->free(rid);
	}
}

} // namespace
