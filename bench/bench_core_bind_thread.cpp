// Throwaway benchmark used for the served-wait change (not committed: bench/ is not mine).
#include "core/bind/core_bind.h"
#include "core/reference.h"
#include <benchmark/benchmark.h>
namespace {
void BM_MutexDirect(benchmark::State &state) {
	Ref<_Mutex> m = memnew(_Mutex);
	for (auto _ : state) { m->lock(); m->unlock(); }
}
BENCHMARK(BM_MutexDirect)->Threads(1)->Threads(4)->UseRealTime();
void BM_MutexByName(benchmark::State &state) {
	Ref<_Mutex> m = memnew(_Mutex);
	const StringName lock("lock"), unlock("unlock");
	Variant::CallError ce;
	for (auto _ : state) { m->call(lock, nullptr, 0, ce); m->call(unlock, nullptr, 0, ce); }
}
BENCHMARK(BM_MutexByName)->Threads(1)->Threads(4)->UseRealTime();
void BM_SemaphoreDirect(benchmark::State &state) {
	Ref<_Semaphore> s = memnew(_Semaphore);
	for (auto _ : state) { s->post(); s->wait(); }
}
BENCHMARK(BM_SemaphoreDirect)->Threads(1)->Threads(4)->UseRealTime();
} // namespace
