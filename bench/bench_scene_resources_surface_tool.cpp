/*************************************************************************/
/*  bench_scene_resources_surface_tool.cpp                               */
/*************************************************************************/
// Merging equal vertices of 1M vertices (a grid of 250k distinct vertices,
// each used four times in a shuffled order, with position, normal and uv),
// every result sunk. Times in ms per run.
//   SurfaceToolIndex ...... SurfaceTool::index on a tool holding the list
//                           (the list is rebuilt outside the timing)
//   MeshoptVertexRemap .... meshopt_generateVertexRemap on the same
//                           vertices as one packed array of 8 floats each,
//                           the peer; built only when the target defines
//                           VARLO_HAVE_MESHOPT and links meshoptimizer

#include "scene/resources/surface_tool.h"

#include "servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#ifdef VARLO_HAVE_MESHOPT
#include <meshoptimizer.h>
#endif

namespace {

const int ST_BENCH_SIDE = 500; // 500 x 500 distinct vertices
const int ST_BENCH_USES = 4;

struct StBenchVertex {
	float pos[3];
	float normal[3];
	float uv[2];
};

// The vertex sequence: every grid vertex four times, shuffled (xorshift).
const std::vector<StBenchVertex> &st_bench_vertices() {
	static std::vector<StBenchVertex> verts;
	if (verts.empty()) {
		for (int u = 0; u < ST_BENCH_USES; u++)
			for (int y = 0; y < ST_BENCH_SIDE; y++)
				for (int x = 0; x < ST_BENCH_SIDE; x++)
					verts.push_back({ { (float)x, (float)y, 0.5f }, { 0, 0, 1 }, { x / (float)ST_BENCH_SIDE, y / (float)ST_BENCH_SIDE } });
		uint32_t state = 2463534242u;
		for (size_t i = verts.size() - 1; i > 0; i--) {
			state ^= state << 13;
			state ^= state >> 17;
			state ^= state << 5;
			std::swap(verts[i], verts[state % (i + 1)]);
		}
	}
	return verts;
}

int st_bench_sink = 0;

void SurfaceToolIndex(benchmark::State &state) {
	FakeVisualServer *vs = memnew(FakeVisualServer);
	vs->log_calls = false;
	{
		const std::vector<StBenchVertex> &verts = st_bench_vertices();
		Ref<SurfaceTool> st = memnew(SurfaceTool);
		for (auto _ : state) {
			state.PauseTiming();
			st->begin(Mesh::PRIMITIVE_TRIANGLES);
			for (const StBenchVertex &v : verts) {
				st->add_normal(Vector3(v.normal[0], v.normal[1], v.normal[2]));
				st->add_uv(Vector2(v.uv[0], v.uv[1]));
				st->add_vertex(Vector3(v.pos[0], v.pos[1], v.pos[2]));
			}
			state.ResumeTiming();
			st->index();
			st_bench_sink += st->get_vertex_array().size();
		}
		state.counters["unique"] = st->get_vertex_array().size();
	}
	memdelete(vs);
}
BENCHMARK(SurfaceToolIndex)->Unit(benchmark::kMillisecond);

#ifdef VARLO_HAVE_MESHOPT
void MeshoptVertexRemap(benchmark::State &state) {
	const std::vector<StBenchVertex> &verts = st_bench_vertices();
	std::vector<unsigned int> remap(verts.size());
	size_t unique = 0;
	for (auto _ : state) {
		unique = meshopt_generateVertexRemap(remap.data(), nullptr, verts.size(), verts.data(), verts.size(), sizeof(StBenchVertex));
		st_bench_sink += (int)unique;
	}
	state.counters["unique"] = unique;
}
BENCHMARK(MeshoptVertexRemap)->Unit(benchmark::kMillisecond);
#endif

} // namespace
