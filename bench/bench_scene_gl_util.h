/*************************************************************************/
/*  bench_scene_gl_util.h                                                */
/*************************************************************************/
// What the scene benchmarks on the tests' GL context share: the context and
// the program-long engine state, the settings, driver and server of one run,
// a check that the first frame drew something, and a millisecond clock.
// Include it inside the `__has_include("support/gl_test_context.h")` branch.
#ifndef VARLO_BENCH_BENCH_SCENE_GL_UTIL_H
#define VARLO_BENCH_BENCH_SCENE_GL_UTIL_H

#include "support/bench_env.h"
#include "support/gl_test_context.h"

#include "core/globals.h"
#include "core/message_queue.h"
#include "core/os/memory.h"
#include "drivers/gles2/rasterizer_gles2_private.h"
#include "scene/register_scene_types.h"
#include "servers/visual/visual_server_raster.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <string>

namespace varlo_bench {

typedef std::chrono::steady_clock SceneClock;

inline double scene_ms(SceneClock::time_point p_from, SceneClock::time_point p_to) {
	return std::chrono::duration<double, std::milli>(p_to - p_from).count();
}

// The GL context of a p_w x p_h window on one rasterizer thread, and the
// program-long message queue, or false with the benchmark marked skipped.
inline bool scene_env(benchmark::State &state, int p_w, int p_h) {
	setenv("LP_NUM_THREADS", "1", 0);
	std::string error;
	if (!varlo_test::GLTestContext::ensure(&error, p_w, p_h)) {
		state.SkipWithError(error.c_str());
		return false;
	}
	static bool done = false;
	if (!done) {
		done = true;
		memnew(MessageQueue(16 * 1024)); // 10k first redraws queue at once
	}
	return true;
}

// Something must have been drawn, or the figures mean nothing: at least
// 1/p_min_share of the window's pixels not black.
inline bool scene_drawn(int p_w, int p_h, int p_min_share, std::string *r_error) {
	std::string px = varlo_test::GLTestContext::read_pixels(0, 0, p_w, p_h);
	int lit = 0;
	for (size_t i = 0; i + 3 < px.size(); i += 4)
		lit += (px[i] || px[i + 1] || px[i + 2]) ? 1 : 0;
	if (lit < p_w * p_h / p_min_share) {
		*r_error = "the first frame left the window (nearly) empty: " + std::to_string(lit) + " pixels drawn";
		return false;
	}
	return true;
}

// The settings, the driver and the server of one run; the settings are an
// object, so they go with the run rather than outlive the object database.
struct SceneDriver {
	Globals *globals = nullptr;
	RasterizerGLES2 *rasterizer = nullptr;
	VisualServerRaster *vs = nullptr;

	SceneDriver() {
		globals = memnew(Globals);
		static bool registered = false; // reads settings, so after them
		if (!registered) {
			registered = true;
			register_scene_types();
			bench_at_exit(unregister_scene_types);
		}
		rasterizer = memnew(RasterizerGLES2(false, true, true, false));
		vs = memnew(VisualServerRaster(rasterizer));
		vs->init();
	}
	~SceneDriver() {
		vs->finish();
		memdelete(vs);
		memdelete(rasterizer);
		memdelete(globals);
	}
};

} // namespace varlo_bench

#endif // VARLO_BENCH_BENCH_SCENE_GL_UTIL_H
