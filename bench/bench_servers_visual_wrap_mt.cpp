/*************************************************************************/
/*  bench_servers_visual_wrap_mt.cpp                                     */
/*************************************************************************/
// The render-thread wrapper in "separate" mode against calling the server
// directly, on the recording fake with recording off (so the server's own
// work is next to nothing and what is timed is the carrying of calls):
//   - 100k canvas_item_add_rect commands from one thread, then from four
//     threads (25k each), each batch timed until the render thread has run
//     it; the peer makes the same 100k calls on the server itself;
//   - 10k instance_create (each waits for its result from the render thread)
//     and 10k instance_set_transform (queued); per call = 1 / items_per_second.

#include "servers/visual/visual_server_wrap_mt.h"

#include "../tests/servers/fake_visual_server.h"
#include "core/globals.h"
#include "core/print_string.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

const int RECT_CALLS = 100000;
const int INSTANCES = 10000;

// A settings store, the fake and, when asked, the wrapper with its render
// thread running; torn down in the order the platform uses.
struct WrapMTBenchServer {
	Globals *globals;
	FakeVisualServer *fake;
	VisualServerWrapMT *wrapper = nullptr;
	VisualServer *vs;

	explicit WrapMTBenchServer(bool p_wrapped) {
		globals = memnew(Globals);
		fake = memnew(FakeVisualServer);
		fake->log_calls = false;
		if (p_wrapped)
			wrapper = memnew(VisualServerWrapMT(fake, true));
		vs = VisualServer::get_singleton();
		const bool printing = _print_line_enabled;
		_print_line_enabled = false; // the render thread's start-up lines
		vs->init();
		_print_line_enabled = printing;
	}
	~WrapMTBenchServer() {
		vs->finish();
		memdelete(vs); // the wrapper deletes the fake with it
		memdelete(globals);
	}
	// Returns once the server thread has run everything queued before.
	void sync() { benchmark::DoNotOptimize(vs->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME)); }
};

void wrapmt_bench_rects(VisualServer *p_vs, RID p_item, int p_from, int p_count) {
	for (int i = p_from; i < p_from + p_count; i++)
		p_vs->canvas_item_add_rect(p_item, Rect2(i, i, 8, 8), Color(1, 0.5, 0.25, 1));
}

void BM_WrapMT_CanvasRect100k_OneThread(benchmark::State &state) {
	const bool wrapped = state.range(0) != 0;
	WrapMTBenchServer server(wrapped);
	const RID item = server.vs->canvas_item_create();
	for (auto _ : state) {
		wrapmt_bench_rects(server.vs, item, 0, RECT_CALLS);
		server.sync();
	}
	state.SetItemsProcessed(state.iterations() * RECT_CALLS);
	state.SetLabel(wrapped ? "through the wrapper" : "server directly");
}
BENCHMARK(BM_WrapMT_CanvasRect100k_OneThread)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WrapMT_CanvasRect100k_FourThreads(benchmark::State &state) {
	const bool wrapped = state.range(0) != 0;
	WrapMTBenchServer server(wrapped);
	const RID item = server.vs->canvas_item_create();
	const int per_thread = RECT_CALLS / 4;
	for (auto _ : state) {
		std::vector<std::thread> producers;
		for (int t = 0; t < 4; t++)
			producers.emplace_back(wrapmt_bench_rects, server.vs, item, t * per_thread, per_thread);
		for (std::thread &t : producers)
			t.join();
		server.sync();
	}
	state.SetItemsProcessed(state.iterations() * RECT_CALLS);
	// Directly, four threads would race on a server that is not thread-safe;
	// the fake keeps nothing per rect, so the figure only shows call cost.
	state.SetLabel(wrapped ? "through the wrapper" : "server directly");
}
BENCHMARK(BM_WrapMT_CanvasRect100k_FourThreads)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WrapMT_InstanceCreate10k(benchmark::State &state) {
	const bool wrapped = state.range(0) != 0;
	WrapMTBenchServer server(wrapped);
	std::vector<RID> instances(INSTANCES);
	for (auto _ : state) {
		for (int i = 0; i < INSTANCES; i++)
			instances[i] = server.vs->instance_create();
		state.PauseTiming();
		for (const RID &r : instances)
			server.vs->free(r);
		server.sync();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * INSTANCES);
	state.SetLabel(wrapped ? "through the wrapper" : "server directly");
}
BENCHMARK(BM_WrapMT_InstanceCreate10k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WrapMT_InstanceSetTransform10k(benchmark::State &state) {
	const bool wrapped = state.range(0) != 0;
	WrapMTBenchServer server(wrapped);
	std::vector<RID> instances(INSTANCES);
	for (int i = 0; i < INSTANCES; i++)
		instances[i] = server.vs->instance_create();
	Transform xform;
	for (auto _ : state) {
		for (int i = 0; i < INSTANCES; i++) {
			xform.origin.x = (real_t)i;
			server.vs->instance_set_transform(instances[i], xform);
		}
		server.sync();
	}
	state.SetItemsProcessed(state.iterations() * INSTANCES);
	state.SetLabel(wrapped ? "through the wrapper" : "server directly");
}
BENCHMARK(BM_WrapMT_InstanceSetTransform10k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
