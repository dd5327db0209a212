/*************************************************************************/
/*  test_broad_phase_grid.cpp                                            */
/*************************************************************************/
// The grid broad phase beside the plain one that tests every element
// against every other: the same operations must give the same pairs, made
// and ended at the same calls, and the same culls.

#include "servers/physics/broad_phase_basic.h"
#include "servers/physics/broad_phase_grid.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// Live pairs as (object, subindex) pairs, ordered so both sides compare.
struct BpgPairs {
	std::set<std::pair<std::pair<intptr_t, int>, std::pair<intptr_t, int>>> live;
	int made = 0, ended = 0;

	static std::pair<std::pair<intptr_t, int>, std::pair<intptr_t, int>> key(CollisionObjectSW *A, int a, CollisionObjectSW *B, int b) {
		std::pair<intptr_t, int> x((intptr_t)A, a), y((intptr_t)B, b);
		if (y < x)
			std::swap(x, y);
		return { x, y };
	}
	static void *pair(CollisionObjectSW *A, int a, CollisionObjectSW *B, int b, void *p_self) {
		BpgPairs *self = static_cast<BpgPairs *>(p_self);
		EXPECT_TRUE(self->live.insert(key(A, a, B, b)).second);
		self->made++;
		return p_self;
	}
	static void unpair(CollisionObjectSW *A, int a, CollisionObjectSW *B, int b, void *p_data, void *p_self) {
		BpgPairs *self = static_cast<BpgPairs *>(p_self);
		EXPECT_EQ(p_data, p_self);
		EXPECT_EQ(self->live.erase(key(A, a, B, b)), 1u);
		self->ended++;
	}
};

uint32_t bpg_next(uint32_t &r_state) {
	r_state = r_state * 1664525u + 1013904223u;
	return r_state >> 8;
}

float bpg_unit(uint32_t &r_state) {
	return (bpg_next(r_state) & 0xFFFF) / 65536.0f;
}

} // namespace

TEST(BroadPhaseGrid, MatchesThePlainBroadPhaseOverRandomMoves) {
	BroadPhaseBasic plain;
	BroadPhaseGrid grid;
	BpgPairs plain_pairs, grid_pairs;
	plain.set_pair_callback(BpgPairs::pair, &plain_pairs);
	plain.set_unpair_callback(BpgPairs::unpair, &plain_pairs);
	grid.set_pair_callback(BpgPairs::pair, &grid_pairs);
	grid.set_unpair_callback(BpgPairs::unpair, &grid_pairs);

	// Fake owners: only their addresses matter. Two elements share owner 0.
	char owners[40];
	std::vector<BroadPhaseSW::ID> ids_plain, ids_grid;
	for (int i = 0; i < 40; i++) {
		CollisionObjectSW *owner = (CollisionObjectSW *)&owners[i == 1 ? 0 : i];
		ids_plain.push_back(plain.create(owner, i));
		ids_grid.push_back(grid.create(owner, i));
	}
	// A large static ground.
	plain.set_static(ids_plain[0], true);
	grid.set_static(ids_grid[0], true);
	plain.move(ids_plain[0], AABB(Vector3(-100, -2, -100), Vector3(200, 2, 200)));
	grid.move(ids_grid[0], AABB(Vector3(-100, -2, -100), Vector3(200, 2, 200)));

	uint32_t state = 7;
	for (int step = 0; step < 400; step++) {
		SCOPED_TRACE(step);
		int i = 1 + bpg_next(state) % 39;
		uint32_t what = bpg_next(state) % 10;
		if (what == 0) {
			bool s = bpg_next(state) & 1;
			plain.set_static(ids_plain[i], s);
			grid.set_static(ids_grid[i], s);
		} else if (what == 1) {
			plain.move(ids_plain[i], AABB());
			grid.move(ids_grid[i], AABB());
		} else {
			// Mostly small boxes near the ground, now and then a huge one.
			float size = what == 2 ? 60.0f : 0.5f + 3 * bpg_unit(state);
			Vector3 pos(40 * bpg_unit(state) - 20, 6 * bpg_unit(state) - 3, 40 * bpg_unit(state) - 20);
			AABB box(pos, Vector3(size, size, size));
			plain.move(ids_plain[i], box);
			grid.move(ids_grid[i], box);
		}
		ASSERT_EQ(grid_pairs.live, plain_pairs.live);
	}
	EXPECT_EQ(grid_pairs.made, plain_pairs.made);
	EXPECT_GT(plain_pairs.made, 100);

	// Culls find the same elements (in any order).
	CollisionObjectSW *found_plain[64], *found_grid[64];
	int sub_plain[64], sub_grid[64];
	AABB probe(Vector3(-5, -3, -5), Vector3(10, 6, 10));
	int np = plain.cull_aabb(probe, found_plain, 64, sub_plain);
	int ng = grid.cull_aabb(probe, found_grid, 64, sub_grid);
	std::multiset<int> a(sub_plain, sub_plain + np), b(sub_grid, sub_grid + ng);
	EXPECT_EQ(a, b);
	np = plain.cull_segment(Vector3(-30, 0, 0), Vector3(30, 0.5, 1), found_plain, 64, sub_plain);
	ng = grid.cull_segment(Vector3(-30, 0, 0), Vector3(30, 0.5, 1), found_grid, 64, sub_grid);
	std::multiset<int> c(sub_plain, sub_plain + np), d(sub_grid, sub_grid + ng);
	EXPECT_EQ(c, d);

	for (int i = 0; i < 40; i++) {
		plain.remove(ids_plain[i]);
		grid.remove(ids_grid[i]);
	}
	EXPECT_TRUE(grid_pairs.live.empty());
	EXPECT_EQ(grid_pairs.ended, plain_pairs.ended);
}
