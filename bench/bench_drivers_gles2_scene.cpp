/*************************************************************************/
/*  bench_drivers_gles2_scene.cpp                                        */
/*************************************************************************/
// One frame of 1k lit mesh instances (the server's test cube, a 10x10x10
// grid seen by a perspective camera) with one directional light casting
// shadows, through VisualServerRaster over the OpenGL driver into the
// 640x480 window of Mesa's software renderer; every frame ends with
// glFinish so the GL's work is counted. Times in ms per frame; counters per
// frame from get_render_info: draw_calls, objects, vertices.
//
//   Scene1kShadowed ... the frame as above
//   Scene1kUnshadowed . the same with the light's shadow off: what the
//                       shadow map costs is the difference
//
// Run with LP_NUM_THREADS=1 (set here unless the environment says
// otherwise) on one core: taskset -c 3. It needs the tests' GL context
// (test_support linked). A frame that draws nothing (no draw calls) marks
// the benchmarks skipped instead of timing an empty frame.

#include <benchmark/benchmark.h>

#if __has_include("support/gl_test_context.h")
#include "support/gl_test_context.h"

#include "core/globals.h"
#include "core/os/memory.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "servers/visual/visual_server_raster.h"

#include <GL/glew.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

const int SCENE_BENCH_SIDE = 10; // instances per grid edge
const int SCENE_BENCH_W = 640; // the platform's default video mode
const int SCENE_BENCH_H = 480;

// The server over the driver with the scene above, made for one run and
// freed after it.
struct SceneBench {
	bool ok = false;
	std::string error;
	Globals *globals = nullptr;
	RasterizerGLES2 *rasterizer = nullptr;
	VisualServerRaster *vs = nullptr;
	RID vp, camera, scenario, cube, light, light_instance;
	std::vector<RID> instances;

	SceneBench() {
		setenv("LP_NUM_THREADS", "1", 0);
		if (!varlo_test::GLTestContext::ensure(&error, SCENE_BENCH_W, SCENE_BENCH_H))
			return;
		globals = memnew(Globals);
		rasterizer = memnew(RasterizerGLES2(false, true, true, false));
		vs = memnew(VisualServerRaster(rasterizer));
		vs->init();

		vp = vs->viewport_create();
		VisualServer::ViewportRect rect;
		rect.width = SCENE_BENCH_W;
		rect.height = SCENE_BENCH_H;
		vs->viewport_set_rect(vp, rect);
		vs->viewport_attach_to_screen(vp, 0);
		scenario = vs->scenario_create();
		vs->viewport_set_scenario(vp, scenario);
		camera = vs->camera_create();
		vs->camera_set_perspective(camera, 60, 0.1, 100);
		// From the front, a little above, looking at the grid's centre.
		vs->camera_set_transform(camera, Transform().looking_at(Vector3(0, -6, -30), Vector3(0, 1, 0)).translated(Vector3(0, 6, 30)));
		vs->viewport_attach_camera(vp, camera);

		cube = vs->get_test_cube();
		const float step = 2.5f;
		const float half = (SCENE_BENCH_SIDE - 1) * step / 2;
		for (int x = 0; x < SCENE_BENCH_SIDE; x++) {
			for (int y = 0; y < SCENE_BENCH_SIDE; y++) {
				for (int z = 0; z < SCENE_BENCH_SIDE; z++) {
					RID inst = vs->instance_create2(cube, scenario);
					Transform t;
					t.origin = Vector3(x * step - half, y * step - half, z * step - half);
					t.basis.scale(Vector3(0.5, 0.5, 0.5));
					vs->instance_set_transform(inst, t);
					instances.push_back(inst);
				}
			}
		}

		light = vs->light_create(VisualServer::LIGHT_DIRECTIONAL);
		vs->light_set_shadow(light, true);
		light_instance = vs->instance_create2(light, scenario);
		vs->instance_set_transform(light_instance, Transform().looking_at(Vector3(-1, -2, -1), Vector3(0, 1, 0)));

		vs->draw(); // the first frame compiles the programs
		glFinish();
		const int calls = rasterizer->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME);
		if (calls == 0) {
			error = "the frame drew nothing (0 draw calls): the 3D road is not built yet";
			return;
		}
		ok = true;
	}
	~SceneBench() {
		if (!vs)
			return;
		for (RID rid : instances)
			vs->free(rid);
		vs->free(light_instance);
		vs->free(light);
		vs->free(camera);
		vs->free(scenario);
		vs->free(vp);
		vs->finish();
		memdelete(vs);
		memdelete(rasterizer);
		memdelete(globals);
	}
};

void scene_bench_frame(benchmark::State &state, bool p_shadow) {
	SceneBench s;
	if (!s.ok) {
		state.SkipWithError(s.error.c_str());
		return;
	}
	s.vs->light_set_shadow(s.light, p_shadow);
	for (auto _ : state) {
		s.vs->draw();
		glFinish();
	}
	state.counters["instances"] = SCENE_BENCH_SIDE * SCENE_BENCH_SIDE * SCENE_BENCH_SIDE;
	state.counters["draw_calls"] = s.rasterizer->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME);
	state.counters["objects"] = s.rasterizer->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME);
	state.counters["vertices"] = s.rasterizer->get_render_info(VisualServer::INFO_VERTICES_IN_FRAME);
}

void Scene1kShadowed(benchmark::State &state) {
	scene_bench_frame(state, true);
}

void Scene1kUnshadowed(benchmark::State &state) {
	scene_bench_frame(state, false);
}

} // namespace

BENCHMARK(Scene1kShadowed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Scene1kUnshadowed)->Unit(benchmark::kMillisecond)->UseRealTime();

#else

namespace {

void BM_GLES2Scene_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}

BENCHMARK(BM_GLES2Scene_NeedsGLContext);

} // namespace

#endif
