/*************************************************************************/
/*  bench_main_frame.cpp                                                 */
/*************************************************************************/
// The program's own start-up and frame loop on the X display in DISPLAY
// (xvfb-run works): the time from entering main to the end of the first
// frame of a project and the CPU time taken by then, printed once, then
// the cost of one frame of the frame loop on that project (fixed steps, idle
// step, drawing, buffer swap).
//
//   xvfb-run -s "-screen 0 1280x720x24" ./build/bench/bench_main_frame [project]
//
// The project is the empty-scene window project of the end-to-end tests
// unless one is named; it must run without the frame pacing of
// "application/target_fps". Named here, the demo gives both figures on its
// own scene (it plays until Q; its "-demo_measure" run prints the same
// figures from inside).

#include "core/os/main_loop.h"
#include "main/main.h"
#include "platform/x11/os_x11.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <time.h>

namespace {

uint64_t bench_frame_usec(clockid_t p_clock) {
	timespec ts;
	clock_gettime(p_clock, &ts);
	return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint64_t bench_frame_now_usec() {
	return bench_frame_usec(CLOCK_MONOTONIC);
}

void BM_FrameLoopIteration(benchmark::State &state) {
	for (auto _ : state) {
		if (Main::iteration()) {
			state.SkipWithError("the project quit while being measured");
			break;
		}
	}
}
BENCHMARK(BM_FrameLoopIteration)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
	const uint64_t entered = bench_frame_now_usec();
	OS_X11 os;

	// The project is the first word that is not a benchmark option.
	const char *project = VARLO_BENCH_PROJECT;
	for (int i = 1; i < argc; i++) {
		if (argv[i][0] != '-') {
			project = argv[i];
			break;
		}
	}
	char path_option[] = "-path";
	char *args[] = { path_option, const_cast<char *>(project) };
	if (Main::setup(argv[0], 2, args) != OK) {
		fprintf(stderr, "bench_main_frame: the engine did not set up on %s\n", project);
		return 255;
	}
	if (!Main::start()) {
		fprintf(stderr, "bench_main_frame: %s did not start\n", project);
		Main::cleanup();
		return 1;
	}
	MainLoop *loop = os.get_main_loop();
	loop->init();
	Main::iteration();
	const uint64_t first_frame = bench_frame_now_usec() - entered;
	// The CPU time of every thread so far (the GL driver's too), loading the
	// program included: on a shared machine it moves far less than the wall
	// clock does.
	const uint64_t first_frame_cpu = bench_frame_usec(CLOCK_PROCESS_CPUTIME_ID);
	printf("start-up to the end of the first frame of %s: %.1f ms (CPU %.1f ms)\n", project, first_frame / 1000.0, first_frame_cpu / 1000.0);

	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();

	loop->finish();
	Main::cleanup();
	return 0;
}
