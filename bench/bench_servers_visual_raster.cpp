/*************************************************************************/
/*  bench_servers_visual_raster.cpp                                      */
/*************************************************************************/
// Frame preparation of the raster visual server, on the recording driver
// with its log off (its protocol checks still run, a few map look-ups per
// call), every result sunk. The time per iteration is one frame, in µs.
//
// Scene: N mesh instances (10k, 100k) with unit boxes scattered through a
// cube of edge 200 around one perspective camera (fov 60, far 100) that
// looks down -Z from the centre, plus 16 omni lights of radius 8; one
// window viewport.
//   RasterFrame ........ draw(): cull the octree by the frustum, sort out
//                        lights and geometry, hand the driver the scene
//   RasterFrameMoving .. the same after 1% of the instances moved (the
//                        deferred update and octree moves run in the frame)
//   NaiveScan .......... the peer: the same six planes tested against every
//                        box of a std::vector each frame, collecting the
//                        visible ones: what a server without the octree
//                        would do before handing anything over.

#include "core/globals.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/servers/visual/recording_rasterizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

const real_t bench_raster_half_world = 100;

// Deterministic positions (xorshift; the engine's generator is not used).
struct BenchRasterRandom {
	uint32_t state = 2463534242u;
	real_t next(real_t p_lo, real_t p_hi) {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return p_lo + (p_hi - p_lo) * (real_t)((state >> 8) / 16777216.0);
	}
	Vector3 point() {
		return Vector3(next(-bench_raster_half_world, bench_raster_half_world), next(-bench_raster_half_world, bench_raster_half_world), next(-bench_raster_half_world, bench_raster_half_world));
	}
};

// One server with the scene above, set up outside the timed loop.
struct BenchRasterScene {
	Globals *globals;
	RecordingRasterizer rast;
	VisualServerRaster *vs;
	RID scenario, camera, vp, mesh, light;
	std::vector<RID> instances;
	std::vector<RID> lights;
	BenchRasterRandom random;

	explicit BenchRasterScene(int p_count) {
		globals = memnew(Globals);
		rast.log_calls = false;
		vs = memnew(VisualServerRaster(&rast));
		vs->init();
		scenario = vs->scenario_create();
		camera = vs->camera_create();
		vp = vs->viewport_create();
		vs->viewport_attach_camera(vp, camera);
		vs->viewport_set_scenario(vp, scenario);
		vs->viewport_attach_to_screen(vp, 0);
		mesh = vs->mesh_create();
		vs->mesh_set_custom_aabb(mesh, AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1)));
		light = vs->light_create(VisualServer::LIGHT_OMNI);
		vs->light_set_param(light, VisualServer::LIGHT_PARAM_RADIUS, 8);
		for (int i = 0; i < p_count; i++)
			instances.push_back(place(mesh));
		for (int i = 0; i < 16; i++)
			lights.push_back(place(light));
		vs->draw(); // the first update places everything
	}
	~BenchRasterScene() {
		for (RID rid : instances)
			vs->free(rid);
		for (RID rid : lights)
			vs->free(rid);
		for (RID rid : { light, mesh, vp, camera, scenario })
			vs->free(rid);
		vs->finish();
		memdelete(vs);
		memdelete(globals);
	}
	RID place(RID p_base) {
		RID instance = vs->instance_create();
		vs->instance_set_base(instance, p_base);
		vs->instance_set_scenario(instance, scenario);
		vs->instance_set_transform(instance, Transform(Matrix3(), random.point()));
		return instance;
	}
};

void BM_RasterFrame(benchmark::State &state) {
	BenchRasterScene scene(state.range(0));
	for (auto _ : state) {
		scene.vs->draw();
		benchmark::DoNotOptimize(scene.vs->has_changed());
	}
}

void BM_RasterFrameMoving(benchmark::State &state) {
	BenchRasterScene scene(state.range(0));
	size_t next = 0;
	size_t moves = scene.instances.size() / 100;
	for (auto _ : state) {
		for (size_t i = 0; i < moves; i++) {
			scene.vs->instance_set_transform(scene.instances[next], Transform(Matrix3(), scene.random.point()));
			next = (next + 1) % scene.instances.size();
		}
		scene.vs->draw();
		benchmark::DoNotOptimize(scene.vs->has_changed());
	}
}

void BM_NaiveScan(benchmark::State &state) {
	BenchRasterRandom random;
	std::vector<AABB> boxes;
	for (int i = 0; i < state.range(0); i++)
		boxes.push_back(AABB(random.point() - Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1)));
	CameraMatrix projection;
	projection.set_perspective(60, 640.0 / 480.0, 0.1, 100, false);
	Vector<Plane> planes = projection.get_projection_planes(Transform());
	std::vector<const AABB *> visible;
	visible.reserve(boxes.size());
	for (auto _ : state) {
		visible.clear();
		for (const AABB &box : boxes) {
			bool inside = true;
			for (int p = 0; p < planes.size(); p++) {
				// Wholly on the positive side of a plane: outside.
				if (planes[p].distance_to(box.get_support(planes[p].normal)) > 0) {
					inside = false;
					break;
				}
			}
			if (inside)
				visible.push_back(&box);
		}
		benchmark::DoNotOptimize(visible.data());
	}
}

BENCHMARK(BM_RasterFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterFrameMoving)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaiveScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
