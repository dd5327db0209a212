/*************************************************************************/
/*  bench_scene_mesh.cpp                                                 */
/*************************************************************************/
// Meshes and shader graphs: loading a 100k-triangle mesh from the binary
// format beside an fread of the same file (the goal is within 3x of it),
// MeshDataTool taking apart and committing the same surface, and compiling
// a shader graph of 200 nodes. The visual server is the recording double
// with recording off, so the figures are the resources' own work.

#include "core/io/resource_format_binary.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/print_string.h"
#include "drivers/unix/file_access_unix.h"
#include "scene/resources/mesh_data_tool.h"
#include "scene/resources/shader_graph.h"
#include "servers/fake_visual_server.h"
#include "support/bench_env.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A grid of 225 x 225 vertices: 224 x 224 x 2 = 100,352 triangles.
const int GRID = 225;

FakeVisualServer *bench_mesh_vs = nullptr;

void bench_mesh_start() {
	if (bench_mesh_vs)
		return;
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	ObjectTypeDB::register_type<Mesh>();
	bench_mesh_vs = memnew(FakeVisualServer);
	bench_mesh_vs->log_calls = false;
	bench_at_exit([] {
		memdelete(bench_mesh_vs);
		bench_mesh_vs = nullptr;
	});
}

Ref<Mesh> bench_mesh_grid() {
	DVector<Vector3> v, n;
	DVector<Vector2> uv;
	DVector<int> idx;
	for (int y = 0; y < GRID; y++) {
		for (int x = 0; x < GRID; x++) {
			v.push_back(Vector3(x, (x * y) % 7 * 0.125f, y));
			n.push_back(Vector3(0, 1, 0));
			uv.push_back(Vector2(x / float(GRID), y / float(GRID)));
		}
	}
	for (int y = 0; y + 1 < GRID; y++) {
		for (int x = 0; x + 1 < GRID; x++) {
			const int a = y * GRID + x;
			const int quad[6] = { a, a + 1, a + GRID, a + 1, a + GRID + 1, a + GRID };
			for (int q : quad)
				idx.push_back(q);
		}
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = v;
	arrays[Mesh::ARRAY_NORMAL] = n;
	arrays[Mesh::ARRAY_TEX_UV] = uv;
	arrays[Mesh::ARRAY_INDEX] = idx;
	Ref<Mesh> mesh = memnew(Mesh);
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

std::string bench_mesh_path() {
	static std::string path;
	if (path.empty()) {
		char tmpl[] = "/tmp/varlo_bench_mesh_XXXXXX";
		const int fd = mkstemp(tmpl);
		if (fd < 0)
			abort();
		close(fd);
		unlink(tmpl);
		path = std::string(tmpl) + ".msh";
		bench_at_exit([] { unlink(path.c_str()); });
	}
	return path;
}

// Mesh load and raw read, and their ratio, in one run so the two share the
// page cache state.
void BM_MeshLoadBinary(benchmark::State &state) {
	bench_mesh_start();
	const std::string path = bench_mesh_path();
	{
		ResourceFormatSaverBinary saver;
		_print_line_enabled = false;
		if (saver.save(String::utf8(path.c_str()), bench_mesh_grid(), 0) != OK)
			state.SkipWithError("save failed");
		_print_line_enabled = true;
	}
	ResourceFormatLoaderBinary loader;
	std::vector<char> raw;
	double load_s = 0, read_s = 0;
	for (auto _ : state) {
		auto t0 = std::chrono::steady_clock::now();
		RES res = loader.load(String::utf8(path.c_str()));
		auto t1 = std::chrono::steady_clock::now();
		FILE *f = fopen(path.c_str(), "rb");
		fseek(f, 0, SEEK_END);
		raw.resize(ftell(f));
		fseek(f, 0, SEEK_SET);
		const size_t got = fread(raw.data(), 1, raw.size(), f);
		fclose(f);
		auto t2 = std::chrono::steady_clock::now();
		if (res.is_null() || got != raw.size())
			state.SkipWithError("load failed");
		benchmark::DoNotOptimize(res.ptr());
		benchmark::DoNotOptimize(raw.data());
		load_s += std::chrono::duration<double>(t1 - t0).count();
		read_s += std::chrono::duration<double>(t2 - t1).count();
	}
	state.counters["load_ms"] = load_s * 1e3 / state.iterations();
	state.counters["fread_ms"] = read_s * 1e3 / state.iterations();
	state.counters["ratio"] = load_s / read_s;
	state.counters["MB"] = raw.size() / 1e6;
}
BENCHMARK(BM_MeshLoadBinary)->Unit(benchmark::kMillisecond);

void BM_MeshDataToolRoundTrip(benchmark::State &state) {
	bench_mesh_start();
	const Ref<Mesh> mesh = bench_mesh_grid();
	for (auto _ : state) {
		Ref<MeshDataTool> tool = memnew(MeshDataTool);
		Ref<Mesh> out = memnew(Mesh);
		if (tool->create_from_surface(mesh, 0) != OK || tool->commit_to_surface(out) != OK)
			state.SkipWithError("round trip failed");
		benchmark::DoNotOptimize(out.ptr());
	}
	state.counters["triangles"] = (GRID - 1) * (GRID - 1) * 2;
}
BENCHMARK(BM_MeshDataToolRoundTrip)->Unit(benchmark::kMillisecond);

// 200 nodes in the fragment stage: a constant and a chain of 199 scalar
// operations, each fed by the one before and the constant, into Glow.
void BM_ShaderGraphCompile200(benchmark::State &state) {
	bench_mesh_start();
	MessageQueue *mq = memnew(MessageQueue(1024));
	Ref<ShaderGraph> g = memnew(MaterialShaderGraph);
	const ShaderGraph::ShaderType f = ShaderGraph::SHADER_TYPE_FRAGMENT;
	g->node_add(f, ShaderGraph::NODE_SCALAR_CONST, 1);
	int prev = 1;
	for (int i = 2; i <= 200; i++) {
		g->node_add(f, ShaderGraph::NODE_SCALAR_OP, i);
		g->scalar_op_node_set_op(f, i, ShaderGraph::ScalarOp(i % 9));
		g->connect_node(f, prev, 0, i, 0);
		g->connect_node(f, 1, 0, i, 1);
		prev = i;
	}
	g->connect_node(f, prev, 0, 0, 5);
	mq->flush();
	for (auto _ : state)
		g->_update_shader();
	if (g->get_graph_error(f) != ShaderGraph::GRAPH_OK)
		state.SkipWithError("graph did not compile");
	g = Ref<ShaderGraph>();
	mq->flush();
	memdelete(mq);
}
BENCHMARK(BM_ShaderGraphCompile200)->Unit(benchmark::kMillisecond);

} // namespace
