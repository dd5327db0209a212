/*************************************************************************/
/*  test_visual_server_raster_resources.cpp                              */
/*************************************************************************/
// The raster server's resource calls (passed to the driver with the change
// count and the upkeep of dependent instances) and free, its one release
// point for every kind of object.
#include "servers/visual/raster_server_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Neither helper remembers the RID it returns, so a test frees what it made itself. What is still
// in use as a base when the server finishes is reported as an error.
class RasterResources : public RasterServerFixture {
protected:
	// A mesh with bounds, so instances of it enter the octree.
	RID boxed_mesh() {
		// AABB takes a corner and a size, so this box runs from -1 to 1 on each axis.
		RID mesh = vs->mesh_create();
		vs->mesh_set_custom_aabb(mesh, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
		return mesh;
	}
	RID placed(RID p_base, RID p_scenario) {
		// No transform is set here. Tests that query by position rely on the new instance sitting
		// at the origin, so that the mesh's own bounds are also its place in the scenario.
		RID instance = vs->instance_create();
		vs->instance_set_base(instance, p_base);
		vs->instance_set_scenario(instance, p_scenario);
		return instance;
	}
};

/* ---------------------------------------------------------------------- */
/* Forwarding                                                             */
/* ---------------------------------------------------------------------- */

TEST_F(RasterResources, CallsReachTheDriverWithTheirChangeCount) {
	// The objects are made before the table because its lambdas capture them by reference and run
	// later, in the loop.
	RID tex = vs->texture_create();
	RID material = vs->material_create();
	RID mesh = vs->mesh_create();
	RID light = vs->light_create(VisualServer::LIGHT_OMNI);
	RID skeleton = vs->skeleton_create();
	RID env = vs->environment_create();
	RID immediate = vs->immediate_create();
	// One server call, the single driver call it may cause, and whether has_changed must be true
	// afterwards.
	struct Row {
		std::function<void()> call;
		const char *driver_call; // "" for none
		bool counts;
	};
	// Rows share the objects and depend on their order: the skeleton is resized to 2 before bone 1
	// is set, immediate_begin comes before the vertex and the end, and the radius set to 3 here is
	// read back after the loop.
	const Row rows[] = {
		{ [&] { vs->texture_set_flags(tex, 4); }, "texture_set_flags", true },
		{ [&] { vs->texture_set_size_override(tex, 2, 2); }, "texture_set_size_override", false },
		{ [&] { vs->material_set_param(material, "k", 1.0); }, "material_set_param", true },
		{ [&] { vs->material_get_param(material, "k"); }, "material_get_param", false },
		{ [&] { vs->mesh_set_morph_target_mode(mesh, VisualServer::MORPH_MODE_RELATIVE); }, "mesh_set_morph_target_mode", false },
		{ [&] { vs->mesh_set_custom_aabb(mesh, AABB()); }, "mesh_set_custom_aabb", true },
		{ [&] { vs->light_set_param(light, VisualServer::LIGHT_PARAM_RADIUS, 3); }, "light_set_var", true },
		{ [&] { vs->light_get_param(light, VisualServer::LIGHT_PARAM_RADIUS); }, "light_get_var", false },
		{ [&] { vs->light_set_operator(light, VisualServer::LIGHT_OPERATOR_SUB); }, "light_set_operator", true },
		{ [&] { vs->skeleton_resize(skeleton, 2); }, "skeleton_resize", true },
		{ [&] { vs->skeleton_bone_set_transform(skeleton, 1, Transform()); }, "skeleton_bone_set_transform", true },
		{ [&] { vs->environment_set_background(env, VisualServer::ENV_BG_COLOR); }, "environment_set_background", false },
		{ [&] { vs->environment_fx_get_param(env, VisualServer::ENV_FX_PARAM_GLOW_BLOOM); }, "environment_fx_get_param", false },
		{ [&] { vs->immediate_begin(immediate, VisualServer::PRIMITIVE_LINES, RID()); }, "immediate_begin", false },
		{ [&] { vs->immediate_vertex(immediate, Vector3(1, 2, 3)); }, "immediate_vertex", false },
		{ [&] { vs->immediate_end(immediate); }, "immediate_end", true },
		{ [&] { vs->texture_can_stream(tex); }, "", false },
		{ [&] { vs->mesh_add_custom_surface(mesh, Variant()); }, "", false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.driver_call);
		// Drawing resets the change count, so has_changed below speaks for this row alone. The log
		// is cleared after it because the draw makes driver calls of its own.
		vs->draw();
		rast.clear_log();
		row.call();
		EXPECT_EQ(vs->has_changed(), row.counts);
		// An empty name means that the driver must not be called at all. Otherwise the log must
		// hold exactly the one name, so an extra call fails the row too.
		if (row.driver_call[0])
			EXPECT_EQ(rast.names(), std::vector<std::string>{ row.driver_call });
		else
			EXPECT_TRUE(rast.log.empty());
	}
	// Shows that the value itself went to the driver and back, which the names in the log cannot
	// tell.
	EXPECT_EQ(vs->light_get_param(light, VisualServer::LIGHT_PARAM_RADIUS), 3);
	for (RID rid : { tex, material, mesh, light, skeleton, env, immediate })
		vs->free(rid);
}

TEST_F(RasterResources, MultimeshBoundsComeFromTheDriverWhateverIsPassed) {
	RID mm = vs->multimesh_create();
	// The box passed to the getter below differs from this one in every component, so a getter
	// that merely echoed its argument would fail.
	vs->multimesh_set_aabb(mm, AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	EXPECT_EQ(vs->multimesh_get_aabb(mm, AABB(Vector3(9, 9, 9), Vector3(1, 1, 1))), AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	vs->free(mm);
}

TEST_F(RasterResources, BoundsChangesReachInstancesBeforeTheNextQuery) {
	RID scenario = vs->scenario_create();
	RID mesh = boxed_mesh();
	RID instance = placed(mesh, scenario);
	// This box runs from 9 to 11, clear of the mesh's first bounds of -1 to 1.
	AABB far_box(Vector3(9, 9, 9), Vector3(2, 2, 2));
	EXPECT_TRUE(vs->instances_cull_aabb(far_box, scenario).empty());

	// The new bounds run from 8 to 12 and enclose far_box. There is no draw in between, so the
	// query has to bring the instance up to date before it searches.
	vs->mesh_set_custom_aabb(mesh, AABB(Vector3(8, 8, 8), Vector3(4, 4, 4)));
	Vector<RID> found = vs->instances_cull_aabb(far_box, scenario);
	ASSERT_EQ(found.size(), 1);
	EXPECT_EQ(found[0], instance);
	EXPECT_EQ(vs->instance_get_base_aabb(instance), AABB(Vector3(8, 8, 8), Vector3(4, 4, 4)));
	for (RID rid : { instance, mesh, scenario })
		vs->free(rid);
}

TEST_F(RasterResources, MorphWeightsFollowTheCountTheMeshKeeps) {
	RID mesh = vs->mesh_create();
	RID instance = vs->instance_create();
	vs->instance_set_base(instance, mesh);

	// Clears the change count left by the set-up, so the check below concerns the morph target
	// count only.
	vs->draw();
	vs->mesh_set_morph_target_count(mesh, 3);
	EXPECT_FALSE(vs->has_changed());
	// The instance already had the mesh as its base when the count became 3, so its weights had to
	// grow in place. Index 2 is the last valid one.
	vs->instance_set_morph_target_weight(instance, 2, 0.5);
	EXPECT_EQ(vs->instance_get_morph_target_weight(instance, 2), 0.5f);
	EXPECT_EQ(vs->instance_get_morph_target_weight(instance, 0), 0.0f); // new weights start at rest

	OutputCapture cap;
	// Index 3 equals the number of weights and is the first one refused.
	vs->instance_set_morph_target_weight(instance, 3, 1.0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Index p_shape out of size (instance->data.morph_values.size())." });
	for (RID rid : { instance, mesh })
		vs->free(rid);
}

/* ---------------------------------------------------------------------- */
/* Freeing                                                                */
/* ---------------------------------------------------------------------- */

TEST_F(RasterResources, FreeingABaseLeavesItsInstancesWithoutOne) {
	RID scenario = vs->scenario_create();
	RID mesh = boxed_mesh();
	RID a = placed(mesh, scenario);
	RID b = placed(mesh, scenario);
	vs->free(mesh);
	EXPECT_EQ(vs->instance_get_base(a), RID());
	EXPECT_EQ(vs->instance_get_base(b), RID());
	// Only the base is lost; the instances stay members of their scenario.
	EXPECT_EQ(vs->instance_get_scenario(a), scenario);
	EXPECT_TRUE(vs->instances_cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), scenario).empty());

	OutputCapture cap;
	// Resets the change count, so the has_changed below can only come from the second free.
	vs->draw();
	// The RID is stale by now. Freeing it again gives one error and still counts as a change.
	vs->free(mesh);
	EXPECT_TRUE(vs->has_changed());
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Method/Function Failed." });
	for (RID rid : { a, b, scenario })
		vs->free(rid);
}

TEST_F(RasterResources, FreeingAScenarioRunsPendingUpdatesAndKeepsInstances) {
	RID scenario = vs->scenario_create();
	RID mesh = boxed_mesh();
	RID instance = placed(mesh, scenario);
	// The move leaves an update pending at the moment the scenario is freed, which is the case
	// under test.
	vs->instance_set_transform(instance, Transform(Matrix3(), Vector3(5, 0, 0)));
	vs->free(scenario);
	EXPECT_EQ(vs->instance_get_scenario(instance), RID());
	EXPECT_EQ(vs->instance_get_base(instance), mesh);
	// The update ran while the scenario lived.
	EXPECT_EQ(vs->instance_get_base_aabb(instance), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	for (RID rid : { instance, mesh })
		vs->free(rid);
}

TEST_F(RasterResources, FreeingASkeletonDetachesItsInstancesWithoutQueuing) {
	RID skeleton = vs->skeleton_create();
	RID instance = vs->instance_create();
	// The attachment needs neither a base nor a scenario, so the skeleton is the instance's only
	// tie.
	vs->instance_attach_skeleton(instance, skeleton);
	vs->free(skeleton);
	EXPECT_EQ(vs->instance_get_skeleton(instance), RID());
	vs->free(instance);
}

TEST_F(RasterResources, FreeingAViewportReleasesItsDriverRecordsAndLeavesTheScreen) {
	RID vp = vs->viewport_create();
	VisualServer::ViewportRect r;
	r.width = 8;
	r.height = 8;
	// The viewport gets a size, a render target, a place on the screen and a canvas, so that
	// freeing it has each of these ties to undo.
	vs->viewport_set_rect(vp, r);
	vs->viewport_set_as_render_target(vp, true);
	vs->viewport_set_render_target_update_mode(vp, VisualServer::RENDER_TARGET_UPDATE_ALWAYS);
	vs->viewport_attach_to_screen(vp, 0);
	RID canvas = vs->canvas_create();
	vs->viewport_attach_canvas(vp, canvas);
	// From here on the log counts only the frees that releasing the viewport causes.
	rast.clear_log();

	vs->free(vp);
	EXPECT_EQ(rast.count("free"), 2); // its data and its render target
	EXPECT_EQ(rast.record_count(RecordingRasterizer::KIND_RENDER_TARGET), 0);
	EXPECT_EQ(rast.record_count(RecordingRasterizer::KIND_VIEWPORT_DATA), 0);

	OutputCapture cap;
	frame();
	EXPECT_EQ(rast.count("clear_viewport"), 0);
	// One call with id 0, the id of a null RID, is left: the freed viewport's target is not
	// selected again.
	EXPECT_EQ(ids_of("set_render_target"), std::vector<int64_t>{ 0 });
	// The canvas forgot the viewport: freeing it reaches no stale map.
	vs->free(canvas);
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(RasterResources, FreeingACanvasDetachesItFromEveryViewport) {
	RID vp_1 = vs->viewport_create();
	RID vp_2 = vs->viewport_create();
	RID canvas = vs->canvas_create();
	vs->viewport_attach_canvas(vp_1, canvas);
	vs->viewport_attach_canvas(vp_2, canvas);
	vs->free(canvas);
	for (RID vp : { vp_1, vp_2 }) {
		OutputCapture cap;
		// The layer call looks the canvas up among those attached to the viewport, so its error
		// shows that the canvas is gone from there. Both viewports are tried, since one canvas can
		// be attached to several.
		vs->viewport_set_canvas_layer(vp, canvas, 1);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !E ' is true." });
	}
	vs->free(vp_1);
	vs->free(vp_2);
}

TEST_F(RasterResources, FreeingAnOccluderPolygonReleasesItsBufferOnce) {
	RID polygon = vs->canvas_occluder_polygon_create();
	// Creating the polygon already makes a driver record, so freeing the polygon has to release
	// that as well.
	EXPECT_EQ(rast.record_count(RecordingRasterizer::KIND_OCCLUDER), 1);
	vs->free(polygon);
	EXPECT_EQ(rast.record_count(RecordingRasterizer::KIND_OCCLUDER), 0);
	EXPECT_EQ(rast.count("free"), 1);
}

TEST_F(RasterResources, FreeingAnInstanceThatWaitsForUpdateLeavesTheList) {
	RID scenario = vs->scenario_create();
	RID mesh = boxed_mesh();
	RID instance = placed(mesh, scenario);
	// The move queues the instance for update, and it is freed while still waiting.
	vs->instance_set_transform(instance, Transform(Matrix3(), Vector3(1, 0, 0)));
	vs->free(instance);
	// The next update pass must not reach the deleted record.
	EXPECT_TRUE(vs->instances_cull_aabb(AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10)), scenario).empty());
	vs->free(mesh);
	vs->free(scenario);
}

// Runs without the fixture because it calls finish itself while objects are still alive.
TEST(RasterServerFinish, ReportsBasesStillInUse) {
	// Globals is made before the server and deleted after it. The driver is a local that outlives
	// the explicit memdelete of the server.
	Globals *globals = memnew(Globals);
	RecordingRasterizer rast;
	VisualServerRaster *vs = memnew(VisualServerRaster(&rast));
	vs->init();
	RID scenario = vs->scenario_create();
	RID mesh = vs->mesh_create();
	RID instance = vs->instance_create();
	vs->instance_set_base(instance, mesh);
	vs->instance_set_scenario(instance, scenario);
	// finish sweeps the scenario and the instance, but the mesh is the
	// driver's: its dependency entry outlives the sweep.
	OutputCapture cap;
	// Nothing has been freed at this point. One base still has a dependent instance, hence the
	// amount of 1 below.
	vs->finish();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' instance_dependency_map.size() ' is true." });
	EXPECT_NE(cap.text().find("Base resources missing amount: 1\n"), std::string::npos);
	EXPECT_EQ(cap.text().find("Lost"), std::string::npos); // quiet unless verbose
	memdelete(vs);
	memdelete(globals);
}

} // namespace
