/*************************************************************************/
/*  test_broad_phase_2d_hash_grid.cpp                                    */
/*************************************************************************/
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include "core/globals.h"
#include "core/math/math_funcs.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using varlo_test::OutputCapture;

namespace {

typedef BroadPhase2DSW::ID ID;

// Owners are only compared, never reached through, so distinct addresses of
// a byte array stand in for collision objects.
char bphg_owner_bytes[64];
CollisionObject2DSW *owner(int p_index) {
	return reinterpret_cast<CollisionObject2DSW *>(&bphg_owner_bytes[p_index]);
}

// One shape slot: the owner and its shape index.
typedef std::pair<CollisionObject2DSW *, int> Slot;
typedef std::pair<Slot, Slot> SlotPair;

SlotPair ordered(Slot a, Slot b) {
	return a < b ? SlotPair(a, b) : SlotPair(b, a);
}

// Plays the space: every pair callback makes a token, every unpair callback
// must hand back the token of a live pair.
struct PairLog {
	std::map<SlotPair, void *> live;
	int pairs = 0;
	int unpairs = 0;
	int bad_unpairs = 0;
	uintptr_t next_token = 1;

	static void *pair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_self) {
		PairLog *log = static_cast<PairLog *>(p_self);
		log->pairs++;
		void *token = reinterpret_cast<void *>(log->next_token++);
		SlotPair key = ordered(Slot(A, p_subindex_A), Slot(B, p_subindex_B));
		if (log->live.count(key))
			log->bad_unpairs++; // paired twice without an unpair between
		log->live[key] = token;
		return token;
	}
	static void unpair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_data, void *p_self) {
		PairLog *log = static_cast<PairLog *>(p_self);
		log->unpairs++;
		SlotPair key = ordered(Slot(A, p_subindex_A), Slot(B, p_subindex_B));
		std::map<SlotPair, void *>::iterator it = log->live.find(key);
		if (it == log->live.end() || it->second != p_data) {
			log->bad_unpairs++;
			return;
		}
		log->live.erase(it);
	}
};

class HashGrid : public ::testing::Test {
protected:
	Globals *globals = nullptr;
	BroadPhase2DHashGrid *bp = nullptr;
	PairLog log;

	void SetUp() override {
		globals = memnew(Globals);
		bp = memnew(BroadPhase2DHashGrid);
		bp->set_pair_callback(PairLog::pair, &log);
		bp->set_unpair_callback(PairLog::unpair, &log);
	}
	void TearDown() override {
		if (bp)
			memdelete(bp);
		memdelete(globals);
	}

	ID add(int p_owner, int p_subindex, const Rect2 &p_rect, bool p_static = false) {
		ID id = bp->create(owner(p_owner), p_subindex);
		bp->set_static(id, p_static);
		bp->move(id, p_rect);
		return id;
	}
	// Random moves, flag changes, removals and queries over a small world,
	// so that entries share cells often; after every step the live pairs are
	// exactly the overlapping couples the brute force finds, and every query
	// matches a scan of all entries. With p_oversized some rectangles cover
	// more than OVERSIZED_CELLS cells, and moves take entries to and from the
	// oversized list.
	void run_random_moves(uint32_t p_seed, bool p_oversized = false) {
		struct Entry {
			ID id = 0;
			int owner = 0;
			int subindex = 0;
			bool is_static = false;
			Rect2 rect;
		};
		std::vector<Entry> entries;
		uint32_t seed = 12345 + p_seed;
		auto rnd = [&](int p_n) { return int(Math::rand_from_seed(&seed) % uint32_t(p_n)); };
		auto rnd_rect = [&]() {
			if (rnd(10) == 0)
				return Rect2();
			if (p_oversized && rnd(6) == 0)
				return Rect2(float(rnd(1200) - 600) + 0.25f, float(rnd(1200) - 600) + 0.5f, float(1000 + rnd(2000)), float(300 + rnd(400)));
			return Rect2(float(rnd(1200) - 600) + 0.25f, float(rnd(1200) - 600) + 0.5f, float(1 + rnd(200)), float(1 + rnd(200)));
		};
		int next_sub = 0;
		auto check = [&](int p_step) {
			std::set<SlotPair> expect;
			for (size_t i = 0; i < entries.size(); i++) {
				for (size_t j = i + 1; j < entries.size(); j++) {
					const Entry &a = entries[i];
					const Entry &b = entries[j];
					if (a.owner == b.owner || (a.is_static && b.is_static))
						continue;
					if (a.rect == Rect2() || b.rect == Rect2() || !a.rect.intersects(b.rect))
						continue;
					expect.insert(ordered(Slot(owner(a.owner), a.subindex), Slot(owner(b.owner), b.subindex)));
				}
			}
			std::set<SlotPair> got;
			for (const auto &kv : log.live)
				got.insert(kv.first);
			ASSERT_EQ(expect, got) << "step " << p_step;
			ASSERT_EQ(0, log.bad_unpairs) << "step " << p_step;
		};
		auto check_queries = [&](int p_step) {
			CollisionObject2DSW *res[128];
			int idx[128];
			Rect2 q = rnd_rect();
			if (q == Rect2())
				q = Rect2(-50, -50, 100, 100);
			std::set<Slot> expect_rect, expect_seg, got_rect, got_seg;
			Vector2 from(float(rnd(1400) - 700) + 0.3f, float(rnd(1400) - 700) + 0.7f);
			Vector2 to(float(rnd(1400) - 700) + 0.1f, float(rnd(1400) - 700) + 0.9f);
			for (const Entry &e : entries) {
				if (e.rect == Rect2())
					continue;
				if (q.intersects(e.rect))
					expect_rect.insert(Slot(owner(e.owner), e.subindex));
				if (e.rect.intersects_segment(from, to))
					expect_seg.insert(Slot(owner(e.owner), e.subindex));
			}
			int n = bp->cull_aabb(q, res, 128, idx);
			for (int i = 0; i < n; i++)
				got_rect.insert(Slot(res[i], idx[i]));
			ASSERT_EQ(size_t(n), got_rect.size()) << "step " << p_step;
			ASSERT_EQ(expect_rect, got_rect) << "step " << p_step;
			n = bp->cull_segment(from, to, res, 128, idx);
			for (int i = 0; i < n; i++)
				got_seg.insert(Slot(res[i], idx[i]));
			ASSERT_EQ(size_t(n), got_seg.size()) << "step " << p_step;
			ASSERT_EQ(expect_seg, got_seg) << "step " << p_step;
		};

		for (int step = 0; step < 3000; step++) {
			int op = rnd(20);
			if (entries.size() < 4 || (op < 3 && entries.size() < 48)) {
				Entry e;
				e.owner = rnd(12);
				e.subindex = next_sub++;
				e.is_static = rnd(4) == 0;
				e.rect = rnd_rect();
				e.id = add(e.owner, e.subindex, e.rect, e.is_static);
				entries.push_back(e);
			} else if (op == 3) {
				size_t i = size_t(rnd(int(entries.size())));
				bp->remove(entries[i].id);
				entries.erase(entries.begin() + long(i));
			} else if (op == 4) {
				Entry &e = entries[size_t(rnd(int(entries.size())))];
				e.is_static = !e.is_static;
				bp->set_static(e.id, e.is_static);
			} else {
				Entry &e = entries[size_t(rnd(int(entries.size())))];
				if (op < 12 && e.rect != Rect2()) // a small step, often inside the same cells
					e.rect.pos += Vector2(float(rnd(21) - 10), float(rnd(21) - 10));
				else
					e.rect = rnd_rect();
				bp->move(e.id, e.rect);
			}
			check(step);
			if (step % 10 == 0)
				check_queries(step);
			if (HasFatalFailure())
				return;
		}
	}

	bool is_live(int p_a, int p_sa, int p_b, int p_sb) const {
		return log.live.count(ordered(Slot(owner(p_a), p_sa), Slot(owner(p_b), p_sb))) != 0;
	}
};

// ---- construction and settings ----------------------------------------------

TEST_F(HashGrid, DefaultsAre6151ChainsAndCellsOf128) {
	EXPECT_EQ(6151u, bp->get_hash_table_size());
	EXPECT_EQ(128, bp->get_cell_size());
	EXPECT_EQ(4096, int(globals->get("physics_2d/bp_hash_table_size")));
	EXPECT_EQ(128, int(globals->get("physics_2d/cell_size")));
}

TEST(HashGridSettings, ChainsAndCellSizeComeFromTheSettings) {
	struct Case {
		int table_size, cell_size;
		uint32_t expect_chains;
		int expect_cell;
		int expect_errors;
	};
	const Case cases[] = {
		{ 100, 64, 193, 64, 0 },
		{ 0, 1, 5, 1, 0 },
		{ 6151, 128, 12289, 128, 0 }, // strictly greater than the setting
		{ -1, 0, 6151, 128, 2 }, // nonsense falls back to the defaults
		{ 1 << 30, -7, 6151, 128, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.table_size);
		Globals *g = memnew(Globals);
		g->set("physics_2d/bp_hash_table_size", c.table_size);
		g->set("physics_2d/cell_size", c.cell_size);
		OutputCapture out;
		BroadPhase2DHashGrid *grid = memnew(BroadPhase2DHashGrid);
		EXPECT_EQ(c.expect_chains, grid->get_hash_table_size());
		EXPECT_EQ(c.expect_cell, grid->get_cell_size());
		EXPECT_EQ(size_t(c.expect_errors), out.errors().size());
		memdelete(grid);
		memdelete(g);
	}
}

TEST(HashGridCell, HashMixesBothCoordinates) {
	// Worked through by hand from the mixing steps.
	BroadPhase2DHashGrid::PosKey k;
	k.x = 0;
	k.y = 0;
	uint64_t v = uint64_t(0) - 1; // (0 << 18) - 0 - 1
	v ^= v >> 31;
	v *= 21;
	v ^= v >> 11;
	v += v << 6;
	v ^= v >> 22;
	EXPECT_EQ(uint32_t(v), k.hash());
	k.x = -1;
	EXPECT_EQ(0x00000000ffffffffull, k.key());
	k.x = 0;
	k.y = -1;
	EXPECT_EQ(0xffffffff00000000ull, k.key());
	BroadPhase2DHashGrid::PosKey a, b;
	a.x = 1;
	b.y = 1;
	EXPECT_NE(a.hash(), b.hash());
}

// ---- cells ------------------------------------------------------------------

TEST_F(HashGrid, RectangleOccupiesItsInclusiveCellRange) {
	struct Case {
		Rect2 rect;
		int x0, y0, x1, y1; // expected inclusive cell range
	};
	const Case cases[] = {
		{ Rect2(0, 0, 128, 10), 0, 0, 1, 0 }, // far edge on a boundary
		{ Rect2(-1, -1, 2, 2), -1, -1, 0, 0 },
		{ Rect2(1, 1, 10, 10), 0, 0, 0, 0 },
		{ Rect2(-128, 127, 0.5f, 1), -1, 0, -1, 1 },
		{ Rect2(300, -300, 200, 300), 2, -3, 3, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.rect).utf8().get_data());
		ID id = add(0, 0, c.rect);
		for (int x = c.x0 - 2; x <= c.x1 + 2; x++) {
			for (int y = c.y0 - 2; y <= c.y1 + 2; y++) {
				bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
				EXPECT_EQ(inside ? 1 : 0, bp->get_cell_entry_count(x, y)) << x << "," << y;
			}
		}
		bp->remove(id);
		for (int x = c.x0; x <= c.x1; x++)
			for (int y = c.y0; y <= c.y1; y++)
				EXPECT_EQ(0, bp->get_cell_entry_count(x, y));
	}
}

// ---- pairs ------------------------------------------------------------------

TEST_F(HashGrid, OverlapsReachTheCallbacksByKind) {
	struct Case {
		const char *name;
		int owner_b;
		bool static_a, static_b;
		Rect2 rect_b;
		bool pairs;
	};
	const Rect2 a(10, 10, 20, 20);
	const Case cases[] = {
		{ "two dynamic", 1, false, false, Rect2(20, 20, 20, 20), true },
		{ "same owner", 0, false, false, Rect2(20, 20, 20, 20), false },
		{ "two static", 1, true, true, Rect2(20, 20, 20, 20), false },
		{ "static and dynamic", 1, true, false, Rect2(20, 20, 20, 20), true },
		{ "dynamic and static", 1, false, true, Rect2(20, 20, 20, 20), true },
		{ "touching edge", 1, false, false, Rect2(30, 10, 20, 20), false },
		{ "same cell apart", 1, false, false, Rect2(60, 60, 5, 5), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		log = PairLog();
		ID ia = add(0, 0, a, c.static_a);
		ID ib = add(c.owner_b, 1, c.rect_b, c.static_b);
		EXPECT_EQ(c.pairs ? 1 : 0, log.pairs);
		EXPECT_EQ(c.pairs, is_live(0, 0, c.owner_b, 1));
		bp->remove(ib);
		bp->remove(ia);
		EXPECT_EQ(log.pairs, log.unpairs);
		EXPECT_EQ(0, log.bad_unpairs);
		EXPECT_TRUE(log.live.empty());
	}
}

TEST_F(HashGrid, PairSurvivesMovesAcrossCells) {
	add(0, 0, Rect2(100, 10, 40, 20));
	ID b = add(1, 0, Rect2(120, 10, 40, 20));
	ASSERT_EQ(1, log.pairs);
	void *token = log.live.begin()->second;
	// Small steps, across the boundary at x = 128 and back: still overlapping.
	const float xs[] = { 121, 90, 70, 125, 110 };
	for (float x : xs)
		bp->move(b, Rect2(x, 10, 40, 20));
	EXPECT_EQ(1, log.pairs);
	EXPECT_EQ(0, log.unpairs);
	// Apart but in shared cells, then together again: a fresh pair.
	bp->move(b, Rect2(150, 40, 5, 5));
	EXPECT_EQ(1, log.unpairs);
	bp->move(b, Rect2(130, 20, 5, 5));
	EXPECT_EQ(2, log.pairs);
	EXPECT_NE(token, log.live.begin()->second);
	// Far away: the pair ends with its unpair.
	bp->move(b, Rect2(5000, 5000, 5, 5));
	EXPECT_EQ(2, log.unpairs);
	EXPECT_EQ(0, log.bad_unpairs);
	// The same rectangle again changes nothing.
	bp->move(b, Rect2(5000, 5000, 5, 5));
	EXPECT_EQ(2, log.pairs);
}

TEST_F(HashGrid, StaticFlagChangeEndsAndRemakesPairs) {
	ID a = add(0, 0, Rect2(0, 0, 50, 50));
	add(1, 0, Rect2(10, 10, 50, 50), true);
	add(2, 0, Rect2(20, 20, 50, 50));
	ASSERT_EQ(3, log.pairs); // 0-1, 0-2 and 1-2
	bp->set_static(a, true);
	// 0-1 ends for good (both static), 0-2 ends and comes back.
	EXPECT_EQ(2, log.unpairs);
	EXPECT_EQ(4, log.pairs);
	EXPECT_TRUE(is_live(1, 0, 2, 0));
	EXPECT_FALSE(is_live(0, 0, 1, 0));
	EXPECT_TRUE(is_live(0, 0, 2, 0));
	EXPECT_TRUE(bp->is_static(a));
	bp->set_static(a, true);
	EXPECT_EQ(4, log.pairs);
	EXPECT_EQ(0, log.bad_unpairs);
}

TEST_F(HashGrid, LeavingTheGridEndsPairs) {
	ID a = add(0, 0, Rect2(0, 0, 50, 50));
	ID b = add(1, 3, Rect2(10, 10, 50, 50));
	ID c = add(2, 0, Rect2(20, 20, 50, 50));
	ASSERT_EQ(3, log.pairs);
	bp->move(a, Rect2());
	EXPECT_EQ(2, log.unpairs);
	EXPECT_EQ(0, bp->get_cell_entry_count(-1, -1));
	bp->remove(c);
	EXPECT_EQ(3, log.unpairs);
	EXPECT_TRUE(log.live.empty());
	EXPECT_EQ(owner(1), bp->get_object(b));
	EXPECT_EQ(3, bp->get_subindex(b));
	EXPECT_FALSE(bp->is_static(b));
	EXPECT_EQ(0, log.bad_unpairs);
}

TEST_F(HashGrid, DestroyingWithLivePairsCallsNothingAndFreesThem) {
	add(0, 0, Rect2(0, 0, 300, 300));
	add(1, 0, Rect2(10, 10, 300, 300));
	add(2, 0, Rect2(20, 20, 30, 30), true);
	ASSERT_EQ(3, log.pairs);
	memdelete(bp);
	bp = nullptr;
	EXPECT_EQ(0, log.unpairs); // the leak check sees any PairData left behind
}

TEST_F(HashGrid, UnknownIdsAreReportedWithNeutralResults) {
	ID a = add(0, 0, Rect2(0, 0, 10, 10));
	OutputCapture out;
	bp->move(a + 7, Rect2(0, 0, 5, 5));
	bp->set_static(a + 7, true);
	bp->remove(a + 7);
	EXPECT_EQ(nullptr, bp->get_object(a + 7));
	EXPECT_FALSE(bp->is_static(0));
	EXPECT_EQ(-1, bp->get_subindex(a + 7));
	const std::vector<std::string> expect = {
		"Condition ' !E ' is true.",
		"Condition ' !E ' is true.",
		"Condition ' !E ' is true.",
		"Condition ' !E ' is true. returned: __null",
		"Condition ' !E ' is true. returned: false",
		"Condition ' !E ' is true. returned: -1",
	};
	EXPECT_EQ(expect, out.errors());
	EXPECT_EQ(1, bp->get_cell_entry_count(0, 0));
	EXPECT_EQ(a + 1, bp->create(owner(1), 0)); // IDs count on from the last
}

TEST_F(HashGrid, RemovedIdsAreUnknownAndTheirNeighboursStay) {
	ID a = add(0, 0, Rect2(0, 0, 10, 10));
	ID b = add(1, 0, Rect2(5, 5, 10, 10));
	ID c = add(2, 0, Rect2(8, 8, 10, 10));
	ASSERT_EQ(3, log.pairs);
	bp->remove(b);
	EXPECT_EQ(2, log.unpairs);
	OutputCapture out;
	EXPECT_EQ(nullptr, bp->get_object(b));
	bp->move(b, Rect2(0, 0, 5, 5));
	const std::vector<std::string> expect = {
		"Condition ' !E ' is true. returned: __null",
		"Condition ' !E ' is true.",
	};
	EXPECT_EQ(expect, out.errors());
	EXPECT_EQ(owner(0), bp->get_object(a));
	EXPECT_EQ(owner(2), bp->get_object(c));
	EXPECT_EQ(2, bp->get_cell_entry_count(0, 0));
	EXPECT_TRUE(is_live(0, 0, 2, 0));
}

// Entries are kept by ID in pages: removing every entry of a run of IDs
// longer than a page must leave those before and after it found, and the
// oversized list, which pairs with every entry in ID order, must reach
// those beyond the run.
TEST_F(HashGrid, EntriesBeyondARemovedRunOfIdsStayFound) {
	std::vector<ID> ids;
	for (int i = 0; i < 900; i++)
		ids.push_back(add(1 + i % 60, i / 60, Rect2(float(i % 30) * 200, float(i / 30) * 200, 10, 10)));
	ASSERT_EQ(0, log.pairs); // each in cells of its own
	for (int i = 100; i < 800; i++)
		bp->remove(ids[i]);
	for (int i : { 0, 99, 800, 899 })
		EXPECT_EQ(owner(1 + i % 60), bp->get_object(ids[i])) << i;
	{
		OutputCapture out;
		EXPECT_EQ(nullptr, bp->get_object(ids[400]));
		EXPECT_EQ(1u, out.errors().size());
	}
	const ID big = add(0, 0, Rect2(-10, -10, 9000, 9000));
	EXPECT_EQ(ids.back() + 1, big); // IDs count on from the last
	EXPECT_EQ(200, log.pairs);
	EXPECT_TRUE(is_live(0, 0, 1 + 899 % 60, 899 / 60));
	EXPECT_FALSE(is_live(0, 0, 1 + 400 % 60, 400 / 60));
	bp->remove(big);
	for (int i : { 0, 899 })
		bp->remove(ids[i]);
	EXPECT_EQ(200, log.unpairs);
	EXPECT_EQ(0, log.bad_unpairs);
}

// ---- queries ----------------------------------------------------------------

TEST_F(HashGrid, RectangleQueryReportsEachEntryOnce) {
	add(0, 0, Rect2(-500, -500, 1000, 1000)); // spans 64 cells
	add(0, 1, Rect2(10, 10, 5, 5), true);
	add(1, 0, Rect2(400, 400, 5, 5));
	CollisionObject2DSW *res[8];
	int idx[8];
	struct Case {
		Rect2 query;
		int max;
		int expect;
	};
	const Case cases[] = {
		{ Rect2(-1000, -1000, 2000, 2000), 8, 3 },
		{ Rect2(-1000, -1000, 2000, 2000), 2, 2 },
		{ Rect2(-1000, -1000, 2000, 2000), 0, 0 },
		{ Rect2(12, 12, 1, 1), 8, 2 },
		{ Rect2(15, 15, 1, 1), 8, 1 }, // touching the small one's far edge
		{ Rect2(600, 600, 1, 1), 8, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.query).utf8().get_data());
		int n = bp->cull_aabb(c.query, res, c.max, idx);
		EXPECT_EQ(c.expect, n);
		std::set<Slot> seen;
		for (int i = 0; i < n; i++)
			seen.insert(Slot(res[i], idx[i]));
		EXPECT_EQ(size_t(n), seen.size());
	}
}

TEST_F(HashGrid, SegmentQueryFollowsTheSegment) {
	add(0, 0, Rect2(10, 10, 5, 5));
	add(1, 0, Rect2(300, 10, 5, 5));
	add(2, 0, Rect2(300, 300, 5, 5), true);
	add(3, 0, Rect2(-300, -300, 700, 5));
	CollisionObject2DSW *res[8];
	int idx[8];
	struct Case {
		Vector2 from, to;
		std::set<int> owners;
	};
	const Case cases[] = {
		{ Vector2(0, 12), Vector2(400, 12), { 0, 1 } },
		{ Vector2(400, 12), Vector2(0, 12), { 0, 1 } },
		{ Vector2(0, 0), Vector2(400, 400), { 0, 2 } },
		{ Vector2(302, 500), Vector2(302, -500), { 1, 2, 3 } },
		{ Vector2(11, 11), Vector2(12, 12), { 0 } }, // inside one cell
		{ Vector2(12, 12), Vector2(12, 12), {} },
		{ Vector2(20, 20), Vector2(290, 20), {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE((String(c.from) + " " + String(c.to)).utf8().get_data());
		int n = bp->cull_segment(c.from, c.to, res, 8, idx);
		std::set<int> got;
		for (int i = 0; i < n; i++)
			got.insert(int(reinterpret_cast<char *>(res[i]) - bphg_owner_bytes));
		EXPECT_EQ(size_t(n), got.size());
		EXPECT_EQ(c.owners, got);
	}
}

// ---- bad input --------------------------------------------------------------

TEST_F(HashGrid, NonFiniteOrHugeRectanglesAreRefused) {
	const float nan = NAN;
	const float inf = INFINITY;
	const Rect2 bad[] = {
		Rect2(nan, 0, 10, 10),
		Rect2(0, 0, 10, nan),
		Rect2(inf, 0, 10, 10),
		Rect2(0, -inf, 10, 10),
		Rect2(0, 0, inf, 10),
		Rect2(-1e30f, -1e30f, 2e30f, 2e30f),
		Rect2(0, 0, 1e9f, 1e9f), // finite, but a hundred billion cells
	};
	ID a = add(0, 0, Rect2(0, 0, 50, 50));
	ID b = add(1, 0, Rect2(10, 10, 50, 50));
	ASSERT_EQ(1, log.pairs);
	CollisionObject2DSW *res[4];
	for (const Rect2 &r : bad) {
		SCOPED_TRACE(String(r).utf8().get_data());
		OutputCapture out;
		bp->move(b, r);
		EXPECT_EQ(0, bp->cull_aabb(r, res, 4));
		EXPECT_EQ(2u, out.errors().size());
		// Still where it was, still paired.
		EXPECT_EQ(2, bp->cull_aabb(Rect2(20, 20, 1, 1), res, 4));
		EXPECT_EQ(0, log.unpairs);
		EXPECT_EQ(2, bp->get_cell_entry_count(0, 0));
	}
	bp->remove(a);
	EXPECT_EQ(1, log.unpairs);
	EXPECT_EQ(0, log.bad_unpairs);
}

TEST_F(HashGrid, NonFiniteOrHugeSegmentsAreRefused) {
	add(0, 0, Rect2(0, 0, 50, 50));
	const float nan = NAN;
	const float inf = INFINITY;
	const Vector2 ends[][2] = {
		{ Vector2(nan, 0), Vector2(10, 10) },
		{ Vector2(0, 0), Vector2(10, nan) },
		{ Vector2(-inf, 5), Vector2(10, 5) },
		{ Vector2(0, 5), Vector2(1e30f, 5) },
		{ Vector2(0, 5), Vector2(3e8f, 7) }, // two million cells to walk
	};
	CollisionObject2DSW *res[4];
	for (const auto &e : ends) {
		SCOPED_TRACE((String(e[0]) + " " + String(e[1])).utf8().get_data());
		OutputCapture out;
		EXPECT_EQ(0, bp->cull_segment(e[0], e[1], res, 4));
		EXPECT_EQ(1u, out.errors().size());
	}
	// A long but sane ray still works.
	EXPECT_EQ(1, bp->cull_segment(Vector2(-100000, 25), Vector2(100000, 25), res, 4));
}

TEST_F(HashGrid, AnOversizedEntryIsListedNotCelled) {
	// A line shape's rectangle: 1,563 cells of 128 along x.
	const Rect2 line(-100000, -8, 200000, 16);
	ID l = add(0, 0, line, true);
	EXPECT_EQ(0, bp->get_cell_entry_count(0, 0));
	EXPECT_EQ(0, bp->get_cell_entry_count(-700, -1));
	ID near = add(1, 0, Rect2(0, 0, 50, 50));
	ID far = add(2, 0, Rect2(5000, 5000, 50, 50));
	ID fixed = add(3, 0, Rect2(100, 0, 50, 50), true);
	EXPECT_EQ(1, log.pairs);
	EXPECT_TRUE(is_live(0, 0, 1, 0));

	CollisionObject2DSW *res[8];
	EXPECT_EQ(2, bp->cull_aabb(Rect2(-10, -10, 20, 20), res, 8));
	EXPECT_EQ(1, bp->cull_segment(Vector2(-3000, -100), Vector2(-2990, 100), res, 8));
	EXPECT_EQ(owner(0), res[0]);

	// The far box moves onto the line; the near one leaves it.
	bp->move(far, Rect2(-50000, -20, 50, 50));
	bp->move(near, Rect2(0, 100, 50, 50));
	EXPECT_TRUE(is_live(0, 0, 2, 0));
	EXPECT_FALSE(is_live(0, 0, 1, 0));
	// Static no more, the line pairs with the static box.
	bp->set_static(l, false);
	EXPECT_TRUE(is_live(0, 0, 3, 0));

	// Shrunk into cells, and back out: the pairs follow.
	bp->move(l, Rect2(-60000, -8, 20000, 16));
	EXPECT_EQ(1, bp->get_cell_entry_count(-400, -1));
	EXPECT_TRUE(is_live(0, 0, 2, 0));
	EXPECT_FALSE(is_live(0, 0, 3, 0));
	bp->move(l, line);
	EXPECT_EQ(0, bp->get_cell_entry_count(-400, -1));
	EXPECT_TRUE(is_live(0, 0, 2, 0));
	EXPECT_TRUE(is_live(0, 0, 3, 0));

	bp->remove(l);
	EXPECT_TRUE(log.live.empty());
	EXPECT_EQ(log.pairs, log.unpairs);
	EXPECT_EQ(0, log.bad_unpairs);
	bp->remove(near);
	bp->remove(far);
	bp->remove(fixed);
}

TEST_F(HashGrid, CrowdedCellStaysBoundedAndQueryable) {
	// Every entry overlaps every other: without a bound this is five billion
	// pairs. Measured under the sanitizers, the unbounded form takes 17 s and
	// 0.7 GB for 2,000 entries and 98 s and 2.4 GB for 4,000 (it grows with
	// the square); with the bound 100k entries take 0.3 s optimised and about
	// two seconds under the sanitizers.
	const int count = 100000;
	struct Counter {
		static void *pair(CollisionObject2DSW *, int, CollisionObject2DSW *, int, void *p_self) {
			++*static_cast<int *>(p_self);
			return nullptr;
		}
		static void unpair(CollisionObject2DSW *, int, CollisionObject2DSW *, int, void *, void *p_self) {
			++*static_cast<int *>(p_self);
		}
	};
	int pairs = 0;
	int unpairs = 0;
	bp->set_pair_callback(Counter::pair, &pairs);
	bp->set_unpair_callback(Counter::unpair, &unpairs);
	OutputCapture out;
	auto start = std::chrono::steady_clock::now();
	std::vector<ID> ids;
	for (int i = 0; i < count; i++)
		ids.push_back(add(i % 64, i / 64, Rect2(1 + (i % 7), 1 + (i % 5), 20, 20)));
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	RecordProperty("crowd_fill_seconds", std::to_string(seconds));
	const int limit = BroadPhase2DHashGrid::CELL_PAIRING_LIMIT;
	// The first limit entries pair among themselves (owners repeat every 64).
	EXPECT_GT(pairs, limit * (limit - 1) / 2 - limit * limit / 64);
	EXPECT_LE(pairs, limit * (limit - 1) / 2);
	EXPECT_EQ(1u, out.errors().size());
	EXPECT_EQ(count, bp->get_cell_entry_count(0, 0));
	// Queries still see the crowd, each entry once.
	std::vector<CollisionObject2DSW *> res(count + 1);
	EXPECT_EQ(count, bp->cull_aabb(Rect2(0, 0, 30, 30), res.data(), count + 1));
	EXPECT_EQ(8, bp->cull_segment(Vector2(0, 10), Vector2(40, 10), res.data(), 8));
	// Leaving is as cheap as entering, and leaves no bin behind.
	// Crowd members leave without unpair attempts, the rest end every pair.
	for (ID id : ids)
		bp->remove(id);
	EXPECT_EQ(pairs, unpairs);
	EXPECT_EQ(1u, out.errors().size());
	EXPECT_EQ(0, bp->get_cell_entry_count(0, 0));
	EXPECT_LT(seconds, 60.0); // only a hang fails here; the figure is recorded
}

// ---- against a brute-force oracle -------------------------------------------

TEST_F(HashGrid, RandomMovesMatchBruteForce) {
	// The default cells, and small ones that make every rectangle span many
	// cells, so that pairs share several cells and rc counts above 1.
	// The last run, at 16, adds rectangles of over a thousand cells.
	const int cell_sizes[] = { 128, 16, 16 };
	for (int run = 0; run < 3; run++) {
		const int cell_size = cell_sizes[run];
		SCOPED_TRACE(run);
		memdelete(bp);
		globals->set("physics_2d/cell_size", cell_size);
		bp = memnew(BroadPhase2DHashGrid);
		bp->set_pair_callback(PairLog::pair, &log);
		bp->set_unpair_callback(PairLog::unpair, &log);
		log = PairLog();
		run_random_moves(uint32_t(cell_size + run), run == 2);
		if (HasFatalFailure())
			return;
	}
}

} // namespace
