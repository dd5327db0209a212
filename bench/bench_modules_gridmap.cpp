/*************************************************************************/
/*  bench_modules_gridmap.cpp                                            */
/*************************************************************************/
// A GridMap of 100,000 cells (100 x 10 x 100, one item: a cube of twelve
// triangles, octants of 4 cells a side, so 25 x 3 x 25 = 1,875 octants) in a running
// SceneTree over VisualServerRaster and the OpenGL driver:
//
//   GridMap100kFill ... set_cell_item on every cell and the one deferred
//                       rebuild that makes the octants' multimeshes, ms
//   GridMap100kBake ... bake_geometry on the filled map: every octant's
//                       cells merged into one mesh sent to the server, ms
//
// Run on one core (taskset -c 3); needs the tests' GL context
// (test_support linked) and skips without it.

#include <benchmark/benchmark.h>

#ifdef VARLO_BENCH_TEST_SUPPORT

#include "core/message_queue.h"
#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/mesh_library.h"
#include "modules/gridmap/register_types.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include "bench_scene_gl_util.h"

#include <stdio.h>
#include <unistd.h>

namespace {

const int GM_BENCH_X = 100;
const int GM_BENCH_Y = 10;
const int GM_BENCH_Z = 100;

Ref<Mesh> gm_bench_cube() {
	static const int faces[6][4] = {
		{ 0, 1, 3, 2 }, { 4, 6, 7, 5 }, { 0, 4, 5, 1 }, { 2, 3, 7, 6 }, { 0, 2, 6, 4 }, { 1, 5, 7, 3 }
	};
	DVector<Vector3> verts;
	for (int f = 0; f < 6; f++) {
		const int tri[6] = { 0, 1, 2, 0, 2, 3 };
		for (int i = 0; i < 6; i++) {
			const int c = faces[f][tri[i]];
			verts.push_back(Vector3(c & 1 ? 1 : 0, c & 2 ? 1 : 0, c & 4 ? 1 : 0));
		}
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = verts;
	Ref<Mesh> mesh = memnew(Mesh);
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

void gm_bench_register() {
	static bool done = false;
	if (!done) {
		done = true;
		register_gridmap_types();
	}
}

void gm_bench_fill(GridMap *p_map) {
	for (int x = 0; x < GM_BENCH_X; x++)
		for (int y = 0; y < GM_BENCH_Y; y++)
			for (int z = 0; z < GM_BENCH_Z; z++)
				p_map->set_cell_item(x, y, z, 0);
	MessageQueue::get_singleton()->flush();
}

// The bake reports its progress on standard output, a line an octant:
// kept out of the benchmark's own report.
struct QuietStdout {
	int saved;
	QuietStdout() {
		fflush(stdout);
		saved = dup(1);
		FILE *null = fopen("/dev/null", "w");
		dup2(fileno(null), 1);
		fclose(null);
	}
	~QuietStdout() {
		fflush(stdout);
		dup2(saved, 1);
		close(saved);
	}
};

template <bool BAKE>
void gm_bench_run(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, 64, 64))
		return;
	varlo_bench::SceneDriver d;
	gm_bench_register();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		Ref<MeshLibrary> lib = memnew(MeshLibrary);
		lib->create_item(0);
		lib->set_item_mesh(0, gm_bench_cube());
		for (auto _ : state) {
			state.PauseTiming();
			GridMap *map = memnew(GridMap);
			map->set_theme(lib);
			tree->get_root()->add_child(map);
			if (BAKE)
				gm_bench_fill(map);
			state.ResumeTiming();
			if (BAKE) {
				QuietStdout quiet;
				map->bake_geometry();
			} else {
				gm_bench_fill(map);
			}
			state.PauseTiming();
			state.counters["octants"] = map->get_octants().size();
			memdelete(map);
			MessageQueue::get_singleton()->flush();
			state.ResumeTiming();
		}
	}
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

void GridMap100kFill(benchmark::State &state) {
	gm_bench_run<false>(state);
}
void GridMap100kBake(benchmark::State &state) {
	gm_bench_run<true>(state);
}

BENCHMARK(GridMap100kFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GridMap100kBake)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

#endif // VARLO_BENCH_TEST_SUPPORT
