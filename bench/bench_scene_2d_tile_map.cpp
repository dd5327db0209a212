/*************************************************************************/
/*  bench_scene_2d_tile_map.cpp                                          */
/*************************************************************************/
// A 1,000 x 1,000 tile map of 16 x 16 cells (one 16 x 16 texture, no
// shapes), over a physics server double that only records.
//   TileMapFill ........ set_cell on every cell of a map outside the tree
//                        (cells and quadrants; nothing is drawn yet), ms
//   TileMapFrame ....... one frame of the filled map in the tree, moved so
//                        that a 640 x 480 screen in its middle is on
//                        screen, over VisualServerRaster and the OpenGL
//                        driver on the tests' context, ms per frame; only
//                        the quadrants under the screen reach the GL
//                        (the counter "draws" counts the GL draws)
//
// Run on one core (taskset -c 3); TileMapFrame needs the tests' GL
// context (test_support linked) and skips without it.

#include <benchmark/benchmark.h>

#include "core/message_queue.h"
#include "scene/2d/tile_map.h"
#include "servers/fake_visual_server.h"
#include "servers/physics_2d/fake_physics_2d_server.h"

#ifdef VARLO_BENCH_TEST_SUPPORT
#define TILE_BENCH_GL 1
#include "bench_scene_gl_util.h"

#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <GL/glew.h>
#endif

namespace {

const int TILE_BENCH_SIDE = 1000;

// The double records every call; the benchmarks empty its log between runs.
class TileBenchPhysics : public FakePhysics2DServer {
public:
	void clear() { calls.clear(); }
};

Ref<TileSet> tile_bench_set() {
	Ref<TileSet> ts = memnew(TileSet);
	Image img(16, 16, false, Image::FORMAT_RGBA);
	for (int y = 0; y < 16; y++)
		for (int x = 0; x < 16; x++)
			img.put_pixel(x, y, ((x / 4 + y / 4) % 2) ? Color(0.9, 0.47, 0.12) : Color(0.16, 0.78, 0.94));
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(img, 0);
	ts->create_tile(0);
	ts->tile_set_texture(0, tex);
	return ts;
}

void tile_bench_fill(TileMap *p_map) {
	for (int y = 0; y < TILE_BENCH_SIDE; y++)
		for (int x = 0; x < TILE_BENCH_SIDE; x++)
			p_map->set_cell(x, y, 0);
}

void TileMapFill(benchmark::State &state) {
	FakeVisualServer *vs = memnew(FakeVisualServer);
	vs->log_calls = false;
	TileBenchPhysics *ps = memnew(TileBenchPhysics);
	{
		Ref<TileSet> ts = tile_bench_set();
		for (auto _ : state) {
			state.PauseTiming();
			TileMap *tm = memnew(TileMap);
			tm->set_tileset(ts);
			tm->set_cell_size(Vector2(16, 16));
			state.ResumeTiming();
			tile_bench_fill(tm);
			state.PauseTiming();
			state.counters["cells"] = tm->get_used_cells().size();
			memdelete(tm);
			ps->clear();
			state.ResumeTiming();
		}
	}
	memdelete(ps);
	memdelete(vs);
}
BENCHMARK(TileMapFill)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef TILE_BENCH_GL
void TileMapFrame(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, 640, 480))
		return;
	varlo_bench::SceneDriver d;
	TileBenchPhysics *ps = memnew(TileBenchPhysics);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		Ref<TileSet> ts = tile_bench_set();
		TileMap *tm = memnew(TileMap);
		tm->set_tileset(ts);
		tm->set_cell_size(Vector2(16, 16));
		tile_bench_fill(tm);
		// The screen shows cells 480..520 across and 485..515 down.
		tm->set_pos(Vector2(-480 * 16, -485 * 16));
		tree->get_root()->add_child(tm);
		MessageQueue::get_singleton()->flush();
		tree->idle(0);
		MessageQueue::get_singleton()->flush();
		ps->clear();
		d.vs->draw();
		glFinish();
		std::string error;
		if (!varlo_bench::scene_drawn(640, 480, 2, &error)) {
			state.SkipWithError(error.c_str());
		} else {
			for (auto _ : state) {
				MessageQueue::get_singleton()->flush();
				tree->idle(1.0 / 60);
				MessageQueue::get_singleton()->flush();
				d.vs->draw();
				glFinish();
			}
			state.counters["draws"] = d.rasterizer->_rinfo.ci_draw_commands;
		}
	}
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	memdelete(ps);
}
BENCHMARK(TileMapFrame)->Unit(benchmark::kMillisecond);
#endif

} // namespace
