/*************************************************************************/
/*  bench_core_bind_thread.cpp                                           */
/*************************************************************************/
// The script Mutex and Semaphore, uncontended: a lock and an unlock, a post
// and a wait, on one thread and on four threads each with an object of its
// own (so the figure shows whatever the threads share besides the object).
// Called directly and by name, as a script calls them. The peers are the
// plain std::mutex and POSIX semaphore doing the same round trips.

#include "core/bind/core_bind.h"
#include "core/reference.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <semaphore.h>

namespace {

void BM_ScriptMutexLockUnlock(benchmark::State &state) {
	Ref<_Mutex> m = memnew(_Mutex);
	for (auto _ : state) {
		m->lock();
		m->unlock();
	}
}
BENCHMARK(BM_ScriptMutexLockUnlock)->Threads(1)->Threads(4)->UseRealTime();

void BM_ScriptMutexLockUnlockByName(benchmark::State &state) {
	Ref<_Mutex> m = memnew(_Mutex);
	const StringName lock("lock"), unlock("unlock");
	Variant::CallError ce;
	for (auto _ : state) {
		m->call(lock, nullptr, 0, ce);
		m->call(unlock, nullptr, 0, ce);
	}
}
BENCHMARK(BM_ScriptMutexLockUnlockByName)->Threads(1)->Threads(4)->UseRealTime();

void BM_ScriptSemaphorePostWait(benchmark::State &state) {
	Ref<_Semaphore> s = memnew(_Semaphore);
	for (auto _ : state) {
		s->post();
		s->wait();
	}
}
BENCHMARK(BM_ScriptSemaphorePostWait)->Threads(1)->Threads(4)->UseRealTime();

void BM_PeerStdMutexLockUnlock(benchmark::State &state) {
	std::recursive_mutex m;
	for (auto _ : state) {
		m.lock();
		m.unlock();
	}
}
BENCHMARK(BM_PeerStdMutexLockUnlock)->Threads(1)->Threads(4)->UseRealTime();

void BM_PeerPosixSemaphorePostWait(benchmark::State &state) {
	sem_t s;
	sem_init(&s, 0, 0);
	for (auto _ : state) {
		sem_post(&s);
		sem_wait(&s);
	}
	sem_destroy(&s);
}
BENCHMARK(BM_PeerPosixSemaphorePostWait)->Threads(1)->Threads(4)->UseRealTime();

} // namespace
