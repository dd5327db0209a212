/*************************************************************************/
/*  bench_scene_2d_particles.cpp                                         */
/*************************************************************************/
// One frame of 10k living 2D particles: ten Particles2D emitters of 1000
// slots each, spread over the 640x480 window of Mesa's software renderer,
// every particle an 8x8 textured square moving under gravity, in a running
// SceneTree over VisualServerRaster and the OpenGL driver; every frame ends
// with glFinish so the GL's work is counted. Times in ms per frame; the
// counters split it (ms per frame):
//   sim_ms ... the scene tree's idle step: every emitter's simulation step
//   cmd_ms ... the deferred redraws: every emitter hands its 10k transform
//              and rectangle commands to the server
//   draw_ms .. the visual server's frame and the GL's work
//
//   Particles10kAlive ..... the engine's frame through Particles2D nodes
//   ServerQuads10kMoving .. the peer: the same 10k squares moved by a plain
//                           loop and handed to the server directly, one
//                           item, no nodes; what the node adds (the
//                           per-particle random draws, the colour ramp,
//                           the transforms) is the difference
//
// Run with LP_NUM_THREADS=1 (set here unless the environment says
// otherwise) on one core: taskset -c 3. It needs the tests' GL context
// (test_support linked); without it the program says so and measures
// nothing.

#include <benchmark/benchmark.h>

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "bench_scene_gl_util.h"

#include "core/image.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "scene/2d/particles_2d.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/texture.h"

#include <GL/glew.h>

#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

const int PARTICLES_BENCH_EMITTERS = 10;
const int PARTICLES_BENCH_PER_EMITTER = 1000;
const int PARTICLES_BENCH_W = 640; // the platform's default video mode
const int PARTICLES_BENCH_H = 480;
const float PARTICLES_BENCH_LIFETIME = 2;

// The emitter centres: a 5 x 2 grid over the window.
Vector2 particles_bench_centre(int p_emitter) {
	return Vector2(64 + 128 * (p_emitter % 5), 120 + 240 * (p_emitter / 5));
}

// 8x8 RGBA disc, half-transparent at its rim.
Image particles_bench_image() {
	Image img(8, 8, false, Image::FORMAT_RGBA);
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 8; x++) {
			const float dx = x - 3.5f, dy = y - 3.5f;
			const float d2 = dx * dx + dy * dy;
			img.put_pixel(x, y, d2 < 9 ? Color(1, 0.8, 0.3, 1) : (d2 < 16 ? Color(1, 0.4, 0.1, 0.5) : Color(0, 0, 0, 0)));
		}
	return img;
}

void Particles10kAlive(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, PARTICLES_BENCH_W, PARTICLES_BENCH_H))
		return;
	varlo_bench::SceneDriver d;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		Math::seed(7);
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create_from_image(particles_bench_image());
		std::vector<Particles2D *> emitters;
		for (int e = 0; e < PARTICLES_BENCH_EMITTERS; e++) {
			Particles2D *p = memnew(Particles2D);
			p->set_amount(PARTICLES_BENCH_PER_EMITTER);
			p->set_lifetime(PARTICLES_BENCH_LIFETIME);
			p->set_texture(tex);
			p->set_pos(particles_bench_centre(e));
			p->set_param(Particles2D::PARAM_SPREAD, 180);
			p->set_param(Particles2D::PARAM_LINEAR_VELOCITY, 40);
			p->set_randomness(Particles2D::PARAM_LINEAR_VELOCITY, 0.5);
			p->set_param(Particles2D::PARAM_GRAVITY_STRENGTH, 9.8);
			tree->get_root()->add_child(p);
			// One whole cycle and a little, in short steps (one long step
			// from the cycle's start would not count as a wrap): every slot
			// has been born, but for the few whose restart moment a step
			// ends on exactly (the passing test is strict).
			for (int s = 0; s < 23; s++)
				p->pre_process(0.0917);
			emitters.push_back(p);
		}
		MessageQueue::get_singleton()->flush();
		tree->idle(0);
		MessageQueue::get_singleton()->flush();
		d.vs->draw();
		glFinish();
		int alive = 0;
		for (Particles2D *p : emitters)
			alive += p->get_active_count();
		std::string error;
		if (alive < PARTICLES_BENCH_EMITTERS * PARTICLES_BENCH_PER_EMITTER * 99 / 100)
			state.SkipWithError(("only " + std::to_string(alive) + " particles alive").c_str());
		else if (!varlo_bench::scene_drawn(PARTICLES_BENCH_W, PARTICLES_BENCH_H, 50, &error))
			state.SkipWithError(error.c_str());
		else {
			double sim = 0, cmd = 0, draw = 0;
			for (auto _ : state) {
				const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
				tree->idle(1.0 / 60);
				const varlo_bench::SceneClock::time_point t1 = varlo_bench::SceneClock::now();
				MessageQueue::get_singleton()->flush();
				const varlo_bench::SceneClock::time_point t2 = varlo_bench::SceneClock::now();
				d.vs->draw();
				glFinish();
				const varlo_bench::SceneClock::time_point t3 = varlo_bench::SceneClock::now();
				sim += varlo_bench::scene_ms(t0, t1);
				cmd += varlo_bench::scene_ms(t1, t2);
				draw += varlo_bench::scene_ms(t2, t3);
			}
			state.counters["sim_ms"] = benchmark::Counter(sim, benchmark::Counter::kAvgIterations);
			state.counters["cmd_ms"] = benchmark::Counter(cmd, benchmark::Counter::kAvgIterations);
			state.counters["draw_ms"] = benchmark::Counter(draw, benchmark::Counter::kAvgIterations);
			state.counters["alive"] = alive;
		}
	}
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

void ServerQuads10kMoving(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, PARTICLES_BENCH_W, PARTICLES_BENCH_H))
		return;
	varlo_bench::SceneDriver d;
	VisualServer *vs = d.vs;
	RID vp = vs->viewport_create();
	VisualServer::ViewportRect rect;
	rect.width = PARTICLES_BENCH_W;
	rect.height = PARTICLES_BENCH_H;
	vs->viewport_set_rect(vp, rect);
	vs->viewport_attach_to_screen(vp, 0);
	RID canvas = vs->canvas_create();
	vs->viewport_attach_canvas(vp, canvas);
	RID texture = vs->texture_create_from_image(particles_bench_image());
	RID ci = vs->canvas_item_create();
	vs->canvas_item_set_parent(ci, canvas);

	// The same spread of speeds and directions, drawn once up front.
	const int count = PARTICLES_BENCH_EMITTERS * PARTICLES_BENCH_PER_EMITTER;
	std::vector<Vector2> pos(count), vel(count);
	Math::seed(7);
	for (int i = 0; i < count; i++) {
		const float a = Math::random(-Math_PI, Math_PI);
		const float s = Math::random(20, 60);
		pos[i] = particles_bench_centre(i / PARTICLES_BENCH_PER_EMITTER) + Vector2(Math::sin(a), Math::cos(a)) * s;
		vel[i] = Vector2(Math::sin(a), Math::cos(a)) * s;
	}
	const float dt = 1.0f / 60;
	auto frame = [&]() {
		vs->canvas_item_clear(ci);
		for (int i = 0; i < count; i++) {
			vel[i].y += 9.8f * dt;
			pos[i] += vel[i] * dt;
			Matrix32 m;
			m.elements[2] = pos[i] - Vector2(4, 4);
			vs->canvas_item_add_set_transform(ci, m);
			vs->canvas_item_add_texture_rect_region(ci, Rect2(0, 0, 8, 8), texture, Rect2(0, 0, 8, 8));
		}
	};
	frame();
	vs->draw();
	glFinish();
	std::string error;
	if (!varlo_bench::scene_drawn(PARTICLES_BENCH_W, PARTICLES_BENCH_H, 50, &error))
		state.SkipWithError(error.c_str());
	else {
		double cmd = 0, draw = 0;
		for (auto _ : state) {
			const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
			frame();
			const varlo_bench::SceneClock::time_point t1 = varlo_bench::SceneClock::now();
			vs->draw();
			glFinish();
			const varlo_bench::SceneClock::time_point t2 = varlo_bench::SceneClock::now();
			cmd += varlo_bench::scene_ms(t0, t1);
			draw += varlo_bench::scene_ms(t1, t2);
		}
		state.counters["cmd_ms"] = benchmark::Counter(cmd, benchmark::Counter::kAvgIterations);
		state.counters["draw_ms"] = benchmark::Counter(draw, benchmark::Counter::kAvgIterations);
	}
	vs->free(ci);
	vs->free(texture);
	vs->free(canvas);
	vs->free(vp);
}

} // namespace

BENCHMARK(Particles10kAlive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ServerQuads10kMoving)->Unit(benchmark::kMillisecond)->UseRealTime();

#else

namespace {

void BM_Scene2DParticles_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}

BENCHMARK(BM_Scene2DParticles_NeedsGLContext);

} // namespace

#endif
