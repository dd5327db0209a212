/*************************************************************************/
/*  bench_core_geometry.cpp                                              */
/*************************************************************************/
// Geometry algorithms on fixed workloads, every result sunk.
//
// Octree, moving boxes (1k, 10k, 50k): boxes of edge 0.5..1.5 drift in a
// cube sized so the density stays the same at every count (about one box
// per 8 unit cubes). One step moves every box by its velocity (bouncing at
// the walls) and erases and re-creates 1% of them elsewhere; the pair
// callbacks count the couples that start and stop overlapping. The time per
// iteration is the time of one step, in µs.
//   Octree ........ Octree<Box, true>: create, move, erase with pairing
//   SortSweep ..... std::sort of the x intervals then a sweep that lists the
//                   overlapping couples from scratch each step: the usual
//                   broad phase without persistent state, as a peer.

#include "core/math/aabb.h"
#include "core/math/octree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// ---- Octree: moving boxes ----------------------------------------------------

struct Box {
	int index;
};

// Deterministic inputs (xorshift; the benchmark must not depend on the
// engine's global generator).
struct MovingBoxes {
	std::vector<AABB> boxes;
	std::vector<Vector3> velocity;
	real_t world;
	uint32_t state = 88172645u;

	real_t next(real_t p_lo, real_t p_hi) {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return p_lo + (p_hi - p_lo) * (real_t)((state >> 8) / 16777216.0);
	}

	AABB random_box() {
		Vector3 size(next(0.5, 1.5), next(0.5, 1.5), next(0.5, 1.5));
		return AABB(Vector3(next(0, world), next(0, world), next(0, world)), size);
	}

	explicit MovingBoxes(int p_count) {
		world = (real_t)std::cbrt(8.0 * p_count);
		boxes.resize(p_count);
		velocity.resize(p_count);
		for (int i = 0; i < p_count; i++) {
			boxes[i] = random_box();
			velocity[i] = Vector3(next(-0.1, 0.1), next(-0.1, 0.1), next(-0.1, 0.1));
		}
	}

	// Advances box i by one step, bouncing at the walls.
	void advance(int i) {
		AABB &b = boxes[i];
		Vector3 &v = velocity[i];
		b.pos += v;
		for (int a = 0; a < 3; a++) {
			if (b.pos[a] < 0 || b.pos[a] > world)
				v[a] = -v[a];
		}
	}

	// Every 100th box of this step jumps to a new place (erase + create).
	bool respawns(int i, int p_step) const { return (i + p_step) % 100 == 0; }
};

struct PairCounter {
	int64_t started = 0;
	int64_t ended = 0;

	static void *pair(void *p_self, OctreeElementID, Box *, int, OctreeElementID, Box *, int) {
		((PairCounter *)p_self)->started++;
		return nullptr;
	}
	static void unpair(void *p_self, OctreeElementID, Box *, int, OctreeElementID, Box *, int, void *) {
		((PairCounter *)p_self)->ended++;
	}
};

void BM_OctreeMovingBoxes_Varlo(benchmark::State &state) {
	const int count = (int)state.range(0);
	MovingBoxes mb(count);
	std::vector<Box> objs(count);
	std::vector<OctreeElementID> ids(count);
	PairCounter counter;

	Octree<Box, true> tree(1.0);
	tree.set_pair_callback(&PairCounter::pair, &counter);
	tree.set_unpair_callback(&PairCounter::unpair, &counter);
	for (int i = 0; i < count; i++) {
		objs[i].index = i;
		ids[i] = tree.create(&objs[i], mb.boxes[i], 0, true, 1, 1);
	}

	int step = 0;
	for (auto _ : state) {
		for (int i = 0; i < count; i++) {
			if (mb.respawns(i, step)) {
				tree.erase(ids[i]);
				mb.boxes[i] = mb.random_box();
				ids[i] = tree.create(&objs[i], mb.boxes[i], 0, true, 1, 1);
			} else {
				mb.advance(i);
				tree.move(ids[i], mb.boxes[i]);
			}
		}
		step++;
		benchmark::DoNotOptimize(counter.started);
	}
	state.counters["pairs"] = tree.get_pair_count();
	state.counters["ns_per_box"] = benchmark::Counter((double)count * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Interval {
	real_t from;
	int index;
	bool operator<(const Interval &p_other) const { return from < p_other.from; }
};

void BM_OctreeMovingBoxes_SortSweep(benchmark::State &state) {
	const int count = (int)state.range(0);
	MovingBoxes mb(count);
	std::vector<Interval> order(count);
	int64_t overlapping = 0;

	int step = 0;
	for (auto _ : state) {
		for (int i = 0; i < count; i++) {
			if (mb.respawns(i, step))
				mb.boxes[i] = mb.random_box();
			else
				mb.advance(i);
			order[i].from = mb.boxes[i].pos.x;
			order[i].index = i;
		}
		std::sort(order.begin(), order.end());
		overlapping = 0;
		for (int i = 0; i < count; i++) {
			const AABB &a = mb.boxes[order[i].index];
			const real_t end = a.pos.x + a.size.x;
			for (int j = i + 1; j < count && order[j].from < end; j++) {
				if (a.intersects(mb.boxes[order[j].index]))
					overlapping++;
			}
		}
		step++;
		benchmark::DoNotOptimize(overlapping);
	}
	state.counters["pairs"] = (double)overlapping;
	state.counters["ns_per_box"] = benchmark::Counter((double)count * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_OctreeMovingBoxes_Varlo)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OctreeMovingBoxes_SortSweep)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
