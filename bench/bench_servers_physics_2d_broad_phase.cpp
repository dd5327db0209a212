/*************************************************************************/
/*  bench_servers_physics_2d_broad_phase.cpp                             */
/*************************************************************************/
// The hash-grid broad phase against Box2D 2.4.1's broad phase (its dynamic
// tree, through the public b2BroadPhase interface) on one workload: a square
// field of boxes that each overlap their neighbours slightly and jitter by
// up to half a unit every step, as a settling pile does. Each side is used
// the way its engine uses it: the hash grid gets every box's grown
// rectangle every step and reports pair changes through its callbacks;
// Box2D moves a proxy only when its box leaves the fat box and then reports
// the overlapping pairs of the moved proxies in UpdatePairs. The counter
// "pairs" is what the callbacks saw per step (changes for the grid, all
// overlaps of moved proxies for Box2D), so the two counts are not the same
// quantity; ms per step is the comparison.
//
// First figures (RelWithDebInfo -O2, one run, shared machine), ms per step:
//   boxes  grid, cells 128  grid, cells 32  Box2D
//   2000   36.7             0.90            0.94
//   5050   99.7             11.3            2.61
// With the default cells ~160 boxes share a cell and every move walks all
// their pairs (the motion check dominates the profile).
// After the entries were found by their ID in a flat array, a move that
// keeps its cell range skipped the cell walks and a bin's pair records and
// partners were asked for ahead, ms per step, medians of five runs taken in
// turn with the program before on one pinned core (load high):
//   boxes  grid, cells 128  grid, cells 32  Box2D
//   2000   1.49 to 1.11     0.77 to 0.39    1.35-1.41
//   5050   6.59 to 5.57     2.78 to 1.11    3.80-3.84
// After the motion check compared each partner's rectangle kept as its
// start and negated end (one comparison and no sums a partner, four
// partners' flags from one sign mask) and a move kept its old cell range
// instead of taking it again, ms per step, medians of five runs taken in
// turn with the program before on one pinned core (load high):
//   boxes  grid, cells 128  grid, cells 32  Box2D
//   2000   0.87 to 0.50     0.35 to 0.21    1.17-1.25
//   5050   4.44 to 2.66     0.82 to 0.61    3.19-3.35
// After the bin merges found a partner's place and pair record in a table
// at the partner's slot (stamped by each fill, nothing cleared) instead of
// an open-addressed table by id, a new pair's records took the mate's id
// and slot from the cell's item, and the callbacks' objects were asked
// for ahead: callgrind, 5050 boxes in cells of 32, 336 instructions a
// move to 270 and 1.02 L1 data misses a move to 0.92 (512-KB misses 0.56
// to 0.59); 2000 in cells of 128 349 M to 350 M over the same 14
// iterations. Timed, ms per step, medians of two sets of five runs taken
// in turn with the program before on one pinned core (load 5-8):
//   boxes  grid, cells 128             grid, cells 32               Box2D
//   2000   0.48 to 0.49, 0.50 to 0.54  0.196 to 0.213, 0.20 to 0.22  1.13-1.14
//   5050   1.63 to 1.95, 3.35 to 3.45  0.63 to 0.59, 0.61 to 0.70   3.13-3.17
// Single runs spread up to 2.6 times (cells 128) and 1.6 times (cells 32)
// here, so the sets disagree; the counts are what is repeatable.
// After a pair's other side was found through a table at its slot (the
// entry, where its records and marks are and how many, and its id) and
// the pair records by index in pages, so that a partner record is 8 bytes
// (it had been 24) and a flip reaches the other's mark without waiting on
// the other entry's line, and a move asked for its first records with its
// first marks: ms per step, medians of five runs taken in turn with the
// program before on one pinned core (load high; the grid's "pairs" as
// they were):
//   boxes  grid, cells 128  grid, cells 32   Box2D
//   2000   0.64 to 0.49     0.225 to 0.208   1.16-1.24
//   5050   3.77 to 1.67     0.77 to 0.53     3.37
// The 5050 boxes ran faster in all five rounds, the 2000 in cells of 128
// in four, in cells of 32 in three.
// Tried and dropped: the partner records and marks kept in the slot table
// instead of the entry (see the scenes bench). In one block per entry,
// the marks after the records, ms per step, medians of five runs taken in
// turn with the program before on one pinned core:
//   boxes  grid, cells 128  grid, cells 32   Box2D
//   2000   0.52 to 0.49     0.234 to 0.201   1.11-1.34
//   5050   1.96 to 2.98     0.68 to 0.53     3.12-4.19
// the 5050 in cells of 128 slower in all five rounds: the marks' blocks
// no longer lie side by side for the moves, which go through the entries
// in turn. As two arrays again, that case was still slower in three of
// four quick rounds: a move waits on its slot's line for its marks after
// its entry's line.
// After the motion check noted each changed partner from the masks of
// eight, then four at a time, and left at once when none changed (see the
// scenes bench): ms per step, medians of five runs taken in turn with the
// program before on one pinned core (load low):
//   boxes  grid, cells 128  grid, cells 32   Box2D
//   2000   0.434 to 0.388   0.192 to 0.181   1.08-1.16
//   5050   1.12 to 1.06     0.493 to 0.463   3.01-3.58
// The 5050 in cells of 128 ran faster in all five rounds, in cells of 32
// in four, the 2000 in three and four; the "pairs" as they were.
// After the ended pairs' records sorted by insertion when few and the pair
// free list's take inline (see the scenes bench), medians of five rounds
// taken in turn, load high, ms per step:
//   boxes  grid, cells 128  grid, cells 32   Box2D
//   2000   0.379 to 0.378   0.180 to 0.184   1.11
//   5050   1.17 to 1.11     0.466 to 0.479   3.05-3.13
// After the motion check noted its changed partners in a plain array and
// a cell's ended pairs asked for their partners' moved records' other
// sides (see the scenes bench), medians of five rounds taken in turn, load
// 6-8, ms per step (Box2D one run after):
//   boxes  grid, cells 128  grid, cells 32   Box2D
//   2000   0.406 to 0.362   0.190 to 0.183   1.22
//   5050   1.42 to 1.16     0.485 to 0.473   3.28
// The 5050 in cells of 128 ran faster in four of the five rounds.

#include "core/globals.h"
#include "core/math/math_funcs.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#ifdef VARLO_HAVE_BOX2D
#include <box2d/b2_broad_phase.h>
#endif

namespace {

const float BPB_SPACING = 10.0f;
const float BPB_SIDE = 10.5f; // neighbours overlap by half a unit

// The box of index i at step s: a fixed place on the field plus a jitter
// that changes every step.
Rect2 bpb_box(int p_i, int p_side, int p_step) {
	float jx = 0.5f * std::sin(0.7f * float(p_step) + 1.3f * float(p_i));
	float jy = 0.5f * std::cos(0.9f * float(p_step) + 0.7f * float(p_i));
	float x = float(p_i % p_side) * BPB_SPACING + jx;
	float y = float(p_i / p_side) * BPB_SPACING + jy;
	return Rect2(x, y, BPB_SIDE, BPB_SIDE);
}

struct BpbCounter {
	int64_t pairs = 0;

	static void *pair(CollisionObject2DSW *, int, CollisionObject2DSW *, int, void *p_self) {
		static_cast<BpbCounter *>(p_self)->pairs++;
		return nullptr;
	}
	static void unpair(CollisionObject2DSW *, int, CollisionObject2DSW *, int, void *, void *p_self) {
		static_cast<BpbCounter *>(p_self)->pairs++;
	}
};

// Owners are only compared, never reached through: the addresses of a
// byte array stand in for collision objects.
char bpb_owners[5050];

void BM_HashGridJitter(benchmark::State &state) {
	const int count = int(state.range(0));
	const int side = int(std::sqrt(double(count)));
	Globals *globals = Globals::get_singleton() ? nullptr : memnew(Globals);
	// The cell side is the second argument: the default 128, and 32, nearer
	// the size of the boxes, so that fewer entries share a cell.
	Globals::get_singleton()->set("physics_2d/cell_size", int(state.range(1)));
	BroadPhase2DHashGrid *bp = memnew(BroadPhase2DHashGrid);
	BpbCounter counter;
	bp->set_pair_callback(BpbCounter::pair, &counter);
	bp->set_unpair_callback(BpbCounter::unpair, &counter);
	std::vector<BroadPhase2DSW::ID> ids(count);
	for (int i = 0; i < count; i++) {
		// Each box its own owner, so that neighbours pair.
		ids[i] = bp->create(reinterpret_cast<CollisionObject2DSW *>(&bpb_owners[i]), 0);
		bp->move(ids[i], bpb_box(i, side, 0).grow(0.05f * BPB_SIDE));
	}
	int step = 1;
	counter.pairs = 0;
	for (auto _ : state) {
		for (int i = 0; i < count; i++)
			bp->move(ids[i], bpb_box(i, side, step).grow(0.05f * BPB_SIDE));
		step++;
	}
	state.counters["pairs"] = benchmark::Counter(double(counter.pairs) / double(state.iterations()));
	memdelete(bp);
	if (globals)
		memdelete(globals);
}
BENCHMARK(BM_HashGridJitter)->Args({ 2000, 128 })->Args({ 5050, 128 })->Args({ 2000, 32 })->Args({ 5050, 32 })->Unit(benchmark::kMillisecond);

#ifdef VARLO_HAVE_BOX2D
struct BpbBox2DPairs {
	int64_t pairs = 0;
	void AddPair(void *, void *) { pairs++; }
};

b2AABB bpb_b2_box(const Rect2 &p_rect) {
	b2AABB aabb;
	aabb.lowerBound.Set(p_rect.pos.x, p_rect.pos.y);
	aabb.upperBound.Set(p_rect.pos.x + p_rect.size.x, p_rect.pos.y + p_rect.size.y);
	return aabb;
}

void BM_Box2DBroadPhaseJitter(benchmark::State &state) {
	const int count = int(state.range(0));
	const int side = int(std::sqrt(double(count)));
	b2BroadPhase bp;
	BpbBox2DPairs pairs;
	std::vector<int32> ids(count);
	std::vector<Rect2> last(count);
	for (int i = 0; i < count; i++) {
		last[i] = bpb_box(i, side, 0);
		ids[i] = bp.CreateProxy(bpb_b2_box(last[i]), &bpb_owners[i]);
	}
	bp.UpdatePairs(&pairs);
	int step = 1;
	pairs.pairs = 0;
	for (auto _ : state) {
		for (int i = 0; i < count; i++) {
			Rect2 r = bpb_box(i, side, step);
			b2AABB aabb = bpb_b2_box(r);
			if (!bp.GetFatAABB(ids[i]).Contains(aabb))
				bp.MoveProxy(ids[i], aabb, b2Vec2(r.pos.x - last[i].pos.x, r.pos.y - last[i].pos.y));
			last[i] = r;
		}
		bp.UpdatePairs(&pairs);
		step++;
	}
	state.counters["pairs"] = benchmark::Counter(double(pairs.pairs) / double(state.iterations()));
}
BENCHMARK(BM_Box2DBroadPhaseJitter)->Arg(2000)->Arg(5050)->Unit(benchmark::kMillisecond);
#endif

} // namespace
