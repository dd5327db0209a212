/*************************************************************************/
/*  bench_scene_default_theme.cpp                                        */
/*************************************************************************/
// Building and installing the built-in default theme, as every start-up
// does (make_default_theme, then clear_default_theme to be ready for the
// next round): 73 embedded PNG pictures decoded, 42 style-box textures and
// 45 icons made, three glyph pages expanded and uploaded, 314 items
// entered. Times in ms per build.
//
//   DefaultThemeBuildFake ... over a logging-free FakeVisualServer: the
//                             engine's own share (decoding, objects, items)
//   DefaultThemeBuildGL ..... over VisualServerRaster and the OpenGL driver
//                             on Mesa's software renderer: the uploads too,
//                             ending with glFinish; this is what start-up
//                             pays
//
// The start-up it is a share of: bench_main_frame prints the time from main
// to the end of the first frame of the empty window project. Run with
// LP_NUM_THREADS=1 (set here unless the environment says otherwise) on one
// core: taskset -c 3. The GL figure needs the tests' GL context
// (test_support linked); without it that benchmark says so.

#include "drivers/png/image_loader_png.h"
#include "scene/resources/default_theme/default_theme.h"
#include "support/bench_env.h"
#include "tests/servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

namespace {

// The PNG decoder the platform installs before the scene types.
void default_theme_bench_decoder() {
	Image::_png_mem_loader_func = _load_mem_png;
}

void DefaultThemeBuildFake(benchmark::State &state) {
	default_theme_bench_decoder();
	FakeVisualServer server;
	server.log_calls = false;
	for (auto _ : state) {
		make_default_theme();
		benchmark::DoNotOptimize(Theme::get_default().ptr());
		clear_default_theme();
	}
}
BENCHMARK(DefaultThemeBuildFake)->Unit(benchmark::kMillisecond);

} // namespace

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "bench_scene_gl_util.h"

#include <GL/glew.h>

namespace {

void DefaultThemeBuildGL(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, 64, 64))
		return;
	default_theme_bench_decoder();
	varlo_bench::SceneDriver d;
	// The registration made one already; start from none.
	clear_default_theme();
	for (auto _ : state) {
		make_default_theme();
		glFinish();
		benchmark::DoNotOptimize(Theme::get_default().ptr());
		clear_default_theme();
	}
}
BENCHMARK(DefaultThemeBuildGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

#else

namespace {

void DefaultThemeBuildGL_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}
BENCHMARK(DefaultThemeBuildGL_NeedsGLContext);

} // namespace

#endif
