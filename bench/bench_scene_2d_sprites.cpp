/*************************************************************************/
/*  bench_scene_2d_sprites.cpp                                           */
/*************************************************************************/
// One frame of 10k Sprite nodes that all move every frame (a shared 16x16
// texture, sprites 16x16 pixels at random places in the 640x480 window of
// Mesa's software renderer), in a running SceneTree over VisualServerRaster
// and the OpenGL driver; every frame ends with glFinish so the GL's work is
// counted. Times in ms per frame; CPU is the whole process's (the GL's
// rasterizer thread too), so it reads as the frame's cost on one core even
// when the machine is busy. The counters split the real time (ms per
// frame) and count the canvas's GL draws:
//   move_ms .. the canvas-item updates: set_pos on every sprite (matrix,
//              server transform, stale global transforms, queued change)
//   tree_ms .. the scene tree's frame: the MessageQueue flush and idle,
//              with the transform-change flush that notifies every sprite
//   draw_ms .. the visual server's frame and the GL's work
//   draws .... GL draws of the canvas in the frame (a batch is one)
//   main_cpu_ms .. CPU time of the calling thread: the engine and the GL's
//              vertex work; the rest of the process's CPU is Mesa's
//              rasterizer thread filling pixels
//
// The argument is 1 with canvas batching, 0 with every item drawn by
// itself.
//
//   Sprites10kMoving ... the engine's frame through Sprite nodes
//   Server10kMoving .... the peer: the same 10k textured items made and
//                        moved on the visual server directly, no nodes;
//                        what the node layer adds is the difference
//
// Run with LP_NUM_THREADS=1 (set here unless the environment says
// otherwise) on one core: taskset -c 3. It needs the tests' GL context
// (test_support linked); without it the program says so and measures
// nothing.

#include <benchmark/benchmark.h>

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "bench_scene_gl_util.h"

#include "core/image.h"
#include "core/os/memory.h"
#include "scene/2d/sprite.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/texture.h"

#include <GL/glew.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

const int SPRITES_BENCH_COUNT = 10000;
const int SPRITES_BENCH_W = 640; // the platform's default video mode
const int SPRITES_BENCH_H = 480;
const float SPRITES_BENCH_SIDE = 16;

// CPU time of the calling thread in ms.
double sprites_bench_thread_ms() {
	timespec ts;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
	return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Deterministic places and velocities (xorshift; the engine's generator is
// not used, so both sides see the same numbers).
struct SpritesBenchRandom {
	uint32_t state = 2463534242u;
	float next(float p_lo, float p_hi) {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return p_lo + (p_hi - p_lo) * float((state >> 8) / 16777216.0);
	}
};

struct SpritesBenchMotion {
	std::vector<Vector2> pos, vel;

	SpritesBenchMotion() {
		SpritesBenchRandom r;
		for (int i = 0; i < SPRITES_BENCH_COUNT; i++) {
			pos.push_back(Vector2(r.next(0, SPRITES_BENCH_W - SPRITES_BENCH_SIDE), r.next(0, SPRITES_BENCH_H - SPRITES_BENCH_SIDE)));
			vel.push_back(Vector2(r.next(-2, 2), r.next(-2, 2)));
		}
	}

	// One step, wrapping inside the window.
	const Vector2 &step(int p_i) {
		Vector2 &p = pos[p_i];
		p += vel[p_i];
		if (p.x < 0)
			p.x += SPRITES_BENCH_W - SPRITES_BENCH_SIDE;
		else if (p.x > SPRITES_BENCH_W - SPRITES_BENCH_SIDE)
			p.x -= SPRITES_BENCH_W - SPRITES_BENCH_SIDE;
		if (p.y < 0)
			p.y += SPRITES_BENCH_H - SPRITES_BENCH_SIDE;
		else if (p.y > SPRITES_BENCH_H - SPRITES_BENCH_SIDE)
			p.y -= SPRITES_BENCH_H - SPRITES_BENCH_SIDE;
		return p;
	}
};

// 16x16 RGBA checker of two half-transparent colours.
Image sprites_bench_image() {
	Image img(16, 16, false, Image::FORMAT_RGBA);
	for (int y = 0; y < 16; y++)
		for (int x = 0; x < 16; x++) {
			const bool odd = (x / 4 + y / 4) % 2;
			img.put_pixel(x, y, odd ? Color(0.9, 0.47, 0.12, 0.78) : Color(0.16, 0.78, 0.94, 0.63));
		}
	return img;
}

void Sprites10kMoving(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, SPRITES_BENCH_W, SPRITES_BENCH_H))
		return;
	varlo_bench::SceneDriver d;
	d.rasterizer->canvas_batching = state.range(0) != 0;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create_from_image(sprites_bench_image());
		SpritesBenchMotion motion;
		std::vector<Sprite *> sprites;
		for (int i = 0; i < SPRITES_BENCH_COUNT; i++) {
			Sprite *s = memnew(Sprite);
			s->set_texture(tex);
			s->set_centered(false);
			s->set_pos(motion.pos[i]);
			tree->get_root()->add_child(s);
			sprites.push_back(s);
		}
		MessageQueue::get_singleton()->flush();
		tree->idle(0);
		MessageQueue::get_singleton()->flush();
		d.vs->draw();
		glFinish();
		std::string error;
		if (!varlo_bench::scene_drawn(SPRITES_BENCH_W, SPRITES_BENCH_H, 10, &error))
			state.SkipWithError(error.c_str());
		else {
			double move = 0, tree_work = 0, draw = 0;
			const double cpu_from = sprites_bench_thread_ms();
			for (auto _ : state) {
				const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
				for (int i = 0; i < SPRITES_BENCH_COUNT; i++)
					sprites[i]->set_pos(motion.step(i));
				const varlo_bench::SceneClock::time_point t1 = varlo_bench::SceneClock::now();
				MessageQueue::get_singleton()->flush();
				tree->idle(1.0 / 60);
				MessageQueue::get_singleton()->flush();
				const varlo_bench::SceneClock::time_point t2 = varlo_bench::SceneClock::now();
				d.vs->draw();
				glFinish();
				const varlo_bench::SceneClock::time_point t3 = varlo_bench::SceneClock::now();
				move += varlo_bench::scene_ms(t0, t1);
				tree_work += varlo_bench::scene_ms(t1, t2);
				draw += varlo_bench::scene_ms(t2, t3);
			}
			state.counters["move_ms"] = benchmark::Counter(move, benchmark::Counter::kAvgIterations);
			state.counters["tree_ms"] = benchmark::Counter(tree_work, benchmark::Counter::kAvgIterations);
			state.counters["draw_ms"] = benchmark::Counter(draw, benchmark::Counter::kAvgIterations);
			state.counters["draws"] = d.rasterizer->_rinfo.ci_draw_commands;
			state.counters["main_cpu_ms"] = benchmark::Counter(sprites_bench_thread_ms() - cpu_from, benchmark::Counter::kAvgIterations);
		}
	}
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

void Server10kMoving(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, SPRITES_BENCH_W, SPRITES_BENCH_H))
		return;
	varlo_bench::SceneDriver d;
	d.rasterizer->canvas_batching = state.range(0) != 0;
	VisualServer *vs = d.vs;
	RID vp = vs->viewport_create();
	VisualServer::ViewportRect rect;
	rect.width = SPRITES_BENCH_W;
	rect.height = SPRITES_BENCH_H;
	vs->viewport_set_rect(vp, rect);
	vs->viewport_attach_to_screen(vp, 0);
	RID canvas = vs->canvas_create();
	vs->viewport_attach_canvas(vp, canvas);
	RID texture = vs->texture_create_from_image(sprites_bench_image());
	SpritesBenchMotion motion;
	std::vector<RID> items;
	for (int i = 0; i < SPRITES_BENCH_COUNT; i++) {
		RID ci = vs->canvas_item_create();
		vs->canvas_item_set_parent(ci, canvas);
		Matrix32 m;
		m.elements[2] = motion.pos[i];
		vs->canvas_item_set_transform(ci, m);
		vs->canvas_item_add_texture_rect_region(ci, Rect2(0, 0, SPRITES_BENCH_SIDE, SPRITES_BENCH_SIDE), texture, Rect2(0, 0, 16, 16));
		items.push_back(ci);
	}
	vs->draw();
	glFinish();
	std::string error;
	if (!varlo_bench::scene_drawn(SPRITES_BENCH_W, SPRITES_BENCH_H, 10, &error))
		state.SkipWithError(error.c_str());
	else {
		double move = 0, draw = 0;
		const double cpu_from = sprites_bench_thread_ms();
		for (auto _ : state) {
			const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
			for (int i = 0; i < SPRITES_BENCH_COUNT; i++) {
				Matrix32 m;
				m.elements[2] = motion.step(i);
				vs->canvas_item_set_transform(items[i], m);
			}
			const varlo_bench::SceneClock::time_point t1 = varlo_bench::SceneClock::now();
			vs->draw();
			glFinish();
			const varlo_bench::SceneClock::time_point t2 = varlo_bench::SceneClock::now();
			move += varlo_bench::scene_ms(t0, t1);
			draw += varlo_bench::scene_ms(t1, t2);
		}
		state.counters["move_ms"] = benchmark::Counter(move, benchmark::Counter::kAvgIterations);
		state.counters["draw_ms"] = benchmark::Counter(draw, benchmark::Counter::kAvgIterations);
		state.counters["draws"] = d.rasterizer->_rinfo.ci_draw_commands;
		state.counters["main_cpu_ms"] = benchmark::Counter(sprites_bench_thread_ms() - cpu_from, benchmark::Counter::kAvgIterations);
	}
	for (RID rid : items)
		vs->free(rid);
	vs->free(texture);
	vs->free(canvas);
	vs->free(vp);
}

} // namespace

BENCHMARK(Sprites10kMoving)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(Server10kMoving)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

#else

namespace {

void BM_Scene2DSprites_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}

BENCHMARK(BM_Scene2DSprites_NeedsGLContext);

} // namespace

#endif
