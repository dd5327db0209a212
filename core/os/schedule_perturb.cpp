/*************************************************************************/
/*  schedule_perturb.cpp                                                 */
/*************************************************************************/
#include "core/os/schedule_perturb.h"

#ifdef VARLO_SCHEDULE_PERTURB

#include <mutex>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace schedule_perturb {

std::atomic<int> state(0);

namespace {

uint64_t perturb_seed = 0;
uint32_t perturb_one_in = 8;
std::atomic<uint64_t> perturb_hits(0);
std::atomic<uint64_t> perturb_yields(0);
std::atomic<uint64_t> perturb_sleeps(0);
std::atomic<uint32_t> perturb_threads(0);

// The distinct names met, in an open-addressed table filled with one
// compare-and-swap per new name: the points sit inside the engine's own
// locks and object steps, where a lock of this file's would add an order
// of its own. A name's text decides, so that one literal in two units is
// one point.
enum {
	PERTURB_NAMES_MAX = 512
};
std::atomic<const char *> perturb_names[PERTURB_NAMES_MAX];
std::atomic<int> perturb_name_count(0);

void perturb_note_name(const char *p_where) {
	uint32_t h = 2166136261u;
	for (const char *c = p_where; *c; c++)
		h = (h ^ uint8_t(*c)) * 16777619u;
	for (int probe = 0; probe < PERTURB_NAMES_MAX; probe++) {
		std::atomic<const char *> &slot = perturb_names[(h + probe) % PERTURB_NAMES_MAX];
		const char *held = slot.load(std::memory_order_acquire);
		if (!held) {
			if (slot.compare_exchange_strong(held, p_where, std::memory_order_acq_rel)) {
				perturb_name_count.fetch_add(1, std::memory_order_relaxed);
				return;
			}
		}
		if (held == p_where || strcmp(held, p_where) == 0)
			return;
	}
}

void perturb_print_stats() {
	const Figures f = figures();
	fprintf(stderr, "perturb: points=%d hits=%llu yields=%llu sleeps=%llu\n", f.points,
			(unsigned long long)f.hits, (unsigned long long)f.yields, (unsigned long long)f.sleeps);
}

// xorshift64*, one stream per thread, each seeded from the seed and the
// thread's number in the order threads first met a point.
struct PerturbStream {
	uint64_t s = 0;
	uint64_t next() {
		if (unlikely(s == 0)) {
			s = (perturb_seed ^ (uint64_t(perturb_threads.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ull)) | 1;
		}
		s ^= s >> 12;
		s ^= s << 25;
		s ^= s >> 27;
		return s * 0x2545F4914F6CDD1Dull;
	}
};

thread_local PerturbStream perturb_stream;
thread_local bool perturb_inside = false;

} // namespace

void configure(const char *p_seed, bool p_stats) {
	if (!p_seed || !*p_seed) {
		state.store(1, std::memory_order_relaxed);
		return;
	}
	perturb_seed = strtoull(p_seed, nullptr, 10);
	perturb_one_in = 8;
	const char *colon = strchr(p_seed, ':');
	if (colon) {
		const unsigned long n = strtoul(colon + 1, nullptr, 10);
		if (n >= 1 && n <= 1000000)
			perturb_one_in = uint32_t(n);
	}
	static bool stats_registered = false;
	if (p_stats && !stats_registered) {
		stats_registered = true;
		atexit(perturb_print_stats);
	}
	state.store(2, std::memory_order_relaxed);
}

Figures figures() {
	return Figures{ perturb_name_count.load(std::memory_order_relaxed), perturb_hits.load(std::memory_order_relaxed),
		perturb_yields.load(std::memory_order_relaxed), perturb_sleeps.load(std::memory_order_relaxed) };
}

bool read_state() {
	static std::once_flag once;
	std::call_once(once, []() {
		const char *stats = getenv("VARLO_PERTURB_STATS");
		configure(getenv("VARLO_PERTURB"), stats && *stats && strcmp(stats, "0") != 0);
	});
	return state.load(std::memory_order_relaxed) == 2;
}

void at(const char *p_where) {
	// A point met inside the figures' own bookkeeping is let be.
	if (perturb_inside)
		return;
	perturb_inside = true;
	perturb_hits.fetch_add(1, std::memory_order_relaxed);
	perturb_note_name(p_where);
	const uint64_t r = perturb_stream.next();
	if (r % perturb_one_in == 0) {
		// One in eight of the chosen points sleeps, from 1 to 256 µs (long
		// enough for the other core to run a few thousand instructions, or
		// for the scheduler to run another thread); the rest yield.
		if (((r >> 32) & 7) == 0) {
			perturb_sleeps.fetch_add(1, std::memory_order_relaxed);
			struct timespec ts = { 0, long(((r >> 40) & 255) + 1) * 1000 };
			nanosleep(&ts, nullptr);
		} else {
			perturb_yields.fetch_add(1, std::memory_order_relaxed);
			sched_yield();
		}
	}
	perturb_inside = false;
}

} // namespace schedule_perturb

#endif
