/*************************************************************************/
/*  bench_servers_visual_raster_canvas.cpp                               */
/*************************************************************************/
// The canvas side of a raster frame: 10k canvas items with 4 draw commands
// each (rectangle, line, circle, textured rectangle) on one canvas of one
// 1280 by 720 window viewport, on the recording driver with its log off
// (its protocol checks still run), every result sunk. The time per
// iteration is one whole frame (draw()), in µs.
//
//   CanvasFlat ....... 10k top-level items, z spread over 16 layers
//   CanvasTree ....... 100 top-level items with 99 children each
//   CanvasTreeSortY .. the same, every parent sorting its children by y
//   CanvasMoving ..... CanvasFlat after 1% of the items moved (each move
//                      marks nothing: the walk recomputes every frame)
//   NaiveWalk ........ the peer: the same 10k transforms and bounds in a
//                      std::vector, each frame transformed, tested against
//                      the viewport and stable-sorted by z into one list;
//                      what the walk would cost without intrusive z lists

#include "core/globals.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/servers/visual/recording_rasterizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const int bench_canvas_items = 10000;
const int bench_canvas_width = 1280;
const int bench_canvas_height = 720;

// Deterministic positions (xorshift; the engine's generator is not used).
struct BenchCanvasRandom {
	uint32_t state = 2463534242u;
	real_t next(real_t p_lo, real_t p_hi) {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return p_lo + (p_hi - p_lo) * (real_t)((state >> 8) / 16777216.0);
	}
	Matrix32 place() {
		Matrix32 m;
		m.elements[2] = Vector2(next(0, bench_canvas_width), next(0, bench_canvas_height));
		return m;
	}
};

enum BenchCanvasShape {
	BENCH_CANVAS_FLAT,
	BENCH_CANVAS_TREE,
	BENCH_CANVAS_TREE_SORT_Y,
};

// One server with the scene above, set up outside the timed loop.
struct BenchCanvasScene {
	Globals *globals;
	RecordingRasterizer rast;
	VisualServerRaster *vs;
	RID vp, canvas, texture;
	std::vector<RID> items;
	BenchCanvasRandom random;

	explicit BenchCanvasScene(BenchCanvasShape p_shape) {
		globals = memnew(Globals);
		rast.log_calls = false;
		vs = memnew(VisualServerRaster(&rast));
		vs->init();
		vp = vs->viewport_create();
		VisualServer::ViewportRect rect;
		rect.width = bench_canvas_width;
		rect.height = bench_canvas_height;
		vs->viewport_set_rect(vp, rect);
		vs->viewport_attach_to_screen(vp, 0);
		canvas = vs->canvas_create();
		vs->viewport_attach_canvas(vp, canvas);
		texture = vs->texture_create();
		vs->texture_allocate(texture, 16, 16, Image::FORMAT_RGBA, VisualServer::TEXTURE_FLAGS_DEFAULT);

		RID parent;
		for (int i = 0; i < bench_canvas_items; i++) {
			RID ci = vs->canvas_item_create();
			bool top = p_shape == BENCH_CANVAS_FLAT || i % 100 == 0;
			if (top) {
				vs->canvas_item_set_parent(ci, canvas);
				vs->canvas_item_set_transform(ci, random.place());
				parent = ci;
				if (p_shape == BENCH_CANVAS_TREE_SORT_Y)
					vs->canvas_item_set_sort_children_by_y(ci, true);
			} else {
				vs->canvas_item_set_parent(ci, parent);
				Matrix32 local = random.place();
				local.elements[2] -= Vector2(bench_canvas_width / 2, bench_canvas_height / 2);
				vs->canvas_item_set_transform(ci, local);
			}
			if (p_shape == BENCH_CANVAS_FLAT)
				vs->canvas_item_set_z(ci, i % 16);
			vs->canvas_item_add_rect(ci, Rect2(0, 0, 8, 8), Color(1, 0, 0, 1));
			vs->canvas_item_add_line(ci, Point2(0, 0), Point2(8, 8), Color(0, 1, 0, 1), 1);
			vs->canvas_item_add_circle(ci, Point2(4, 4), 3, Color(0, 0, 1, 1));
			vs->canvas_item_add_texture_rect(ci, Rect2(0, 0, 8, 8), texture, false, Color(1, 1, 1, 1), false);
			items.push_back(ci);
		}
		vs->draw(); // the first frame computes every item's bounds
	}
	~BenchCanvasScene() {
		for (RID rid : items)
			vs->free(rid);
		vs->free(texture);
		vs->free(canvas);
		vs->free(vp);
		vs->finish();
		memdelete(vs);
		memdelete(globals);
	}
};

void bench_canvas_frame(benchmark::State &p_state, BenchCanvasShape p_shape) {
	BenchCanvasScene scene(p_shape);
	for (auto _ : p_state) {
		scene.vs->draw();
		benchmark::DoNotOptimize(scene.rast.violations.size());
	}
	p_state.counters["items"] = bench_canvas_items;
}

void CanvasFlat(benchmark::State &p_state) {
	bench_canvas_frame(p_state, BENCH_CANVAS_FLAT);
}
void CanvasTree(benchmark::State &p_state) {
	bench_canvas_frame(p_state, BENCH_CANVAS_TREE);
}
void CanvasTreeSortY(benchmark::State &p_state) {
	bench_canvas_frame(p_state, BENCH_CANVAS_TREE_SORT_Y);
}

void CanvasMoving(benchmark::State &p_state) {
	BenchCanvasScene scene(BENCH_CANVAS_FLAT);
	size_t next = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < bench_canvas_items / 100; i++) {
			scene.vs->canvas_item_set_transform(scene.items[next], scene.random.place());
			next = (next + 1) % scene.items.size();
		}
		scene.vs->draw();
		benchmark::DoNotOptimize(scene.rast.violations.size());
	}
}

// The peer's item: what the walk reads and writes per item.
struct BenchNaiveItem {
	Matrix32 xform;
	Rect2 rect;
	int z = 0;
	Rect2 global_rect;
};

void NaiveWalk(benchmark::State &p_state) {
	BenchCanvasRandom random;
	std::vector<BenchNaiveItem> items(bench_canvas_items);
	for (int i = 0; i < bench_canvas_items; i++) {
		items[i].xform = random.place();
		items[i].rect = Rect2(-3, -3, 11, 11);
		items[i].z = i % 16;
	}
	Rect2 clip(0, 0, bench_canvas_width, bench_canvas_height);
	std::vector<const BenchNaiveItem *> drawn;
	drawn.reserve(items.size());
	for (auto _ : p_state) {
		drawn.clear();
		for (BenchNaiveItem &it : items) {
			it.global_rect = it.xform.xform(it.rect);
			if (clip.intersects(it.global_rect))
				drawn.push_back(&it);
		}
		std::stable_sort(drawn.begin(), drawn.end(), [](const BenchNaiveItem *a, const BenchNaiveItem *b) { return a->z < b->z; });
		benchmark::DoNotOptimize(drawn.data());
	}
}

} // namespace

BENCHMARK(CanvasFlat)->Unit(benchmark::kMicrosecond);
BENCHMARK(CanvasTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(CanvasTreeSortY)->Unit(benchmark::kMicrosecond);
BENCHMARK(CanvasMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(NaiveWalk)->Unit(benchmark::kMicrosecond);
