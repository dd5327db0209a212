/*************************************************************************/
/*  test_broad_phase_2d_hash_grid_order.cpp                              */
/*************************************************************************/
// The order of the broad phase's pair and unpair callbacks is part of what
// the space computes: pair objects are made in it, and the solver meets
// their constraints in that order, so the bits of every body's state follow
// from it. These cases play random scenes (moves that jitter across cell
// borders, jumps, flag changes, removals, entries into and out of the
// oversized list) and compare a fingerprint of the whole callback sequence,
// every call with its kind and both shape slots, with the one the grid gave
// when its partner lists were kept sorted by ID.
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include "core/globals.h"
#include "core/math/math_funcs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef BroadPhase2DSW::ID BpoID;

char bpo_owner_bytes[32];

CollisionObject2DSW *bpo_owner(int p_index) {
	return reinterpret_cast<CollisionObject2DSW *>(&bpo_owner_bytes[p_index]);
}

int bpo_owner_index(CollisionObject2DSW *p_owner) {
	return int(reinterpret_cast<char *>(p_owner) - bpo_owner_bytes);
}

// Folds every callback into an FNV-1a hash, and counts them.
struct BpoSequence {
	uint64_t hash = 1469598103934665603ull;
	int pairs = 0;
	int unpairs = 0;
	int bad_tokens = 0;
	uintptr_t next_token = 1;

	void add(uint32_t p_word) {
		for (int i = 0; i < 4; i++) {
			hash ^= (p_word >> (8 * i)) & 0xFF;
			hash *= 1099511628211ull;
		}
	}
	void add_call(uint32_t p_kind, CollisionObject2DSW *A, int p_sa, CollisionObject2DSW *B, int p_sb) {
		add(p_kind);
		add(uint32_t(bpo_owner_index(A)));
		add(uint32_t(p_sa));
		add(uint32_t(bpo_owner_index(B)));
		add(uint32_t(p_sb));
	}
	static void *pair(CollisionObject2DSW *A, int p_sa, CollisionObject2DSW *B, int p_sb, void *p_self) {
		BpoSequence *seq = static_cast<BpoSequence *>(p_self);
		seq->pairs++;
		seq->add_call(1, A, p_sa, B, p_sb);
		// The token names the pair: the unpair must hand back this one.
		return reinterpret_cast<void *>(uintptr_t(bpo_owner_index(A) * 1000003 + p_sa * 1009 + bpo_owner_index(B) * 101 + p_sb) << 1 | 1);
	}
	static void unpair(CollisionObject2DSW *A, int p_sa, CollisionObject2DSW *B, int p_sb, void *p_data, void *p_self) {
		BpoSequence *seq = static_cast<BpoSequence *>(p_self);
		seq->unpairs++;
		seq->add_call(2, A, p_sa, B, p_sb);
		void *a_first = reinterpret_cast<void *>(uintptr_t(bpo_owner_index(A) * 1000003 + p_sa * 1009 + bpo_owner_index(B) * 101 + p_sb) << 1 | 1);
		void *b_first = reinterpret_cast<void *>(uintptr_t(bpo_owner_index(B) * 1000003 + p_sb * 1009 + bpo_owner_index(A) * 101 + p_sa) << 1 | 1);
		if (p_data != a_first && p_data != b_first)
			seq->bad_tokens++;
	}
};

struct BpoCase {
	const char *name;
	uint32_t seed;
	int cell_size;
	bool oversized; // some rectangles go to the oversized list
	int entries; // at most this many at once
	uint64_t expect_hash;
};

// Plays one case and returns the sequence it made.
BpoSequence bpo_play(const BpoCase &p_case) {
	Globals *globals = memnew(Globals);
	globals->set("physics_2d/cell_size", p_case.cell_size);
	BroadPhase2DHashGrid *bp = memnew(BroadPhase2DHashGrid);
	BpoSequence seq;
	bp->set_pair_callback(BpoSequence::pair, &seq);
	bp->set_unpair_callback(BpoSequence::unpair, &seq);

	struct Entry {
		BpoID id;
		Rect2 rect;
		bool is_static;
	};
	std::vector<Entry> entries;
	uint32_t seed = p_case.seed;
	auto rnd = [&](int p_n) { return int(Math::rand_from_seed(&seed) % uint32_t(p_n)); };
	const float cs = float(p_case.cell_size);
	auto rnd_rect = [&]() {
		if (p_case.oversized && rnd(8) == 0)
			return Rect2(float(rnd(800) - 400), float(rnd(800) - 400), cs * 40, cs * 30);
		// Small boxes packed near a few cell corners, as a pile is.
		float x = float(rnd(3) - 1) * cs + float(rnd(40) - 30) + 0.25f;
		float y = float(rnd(3) - 1) * cs + float(rnd(40) - 30) + 0.5f;
		return Rect2(x, y, float(8 + rnd(32)), float(8 + rnd(32)));
	};
	int next_sub = 0;
	for (int step = 0; step < 4000; step++) {
		int op = rnd(40);
		if (entries.size() < 4 || (op < 2 && int(entries.size()) < p_case.entries)) {
			Entry e;
			e.id = bp->create(bpo_owner(rnd(24)), next_sub++);
			e.is_static = rnd(5) == 0;
			e.rect = rnd_rect();
			bp->set_static(e.id, e.is_static);
			bp->move(e.id, e.rect);
			entries.push_back(e);
		} else if (op == 2) {
			size_t i = size_t(rnd(int(entries.size())));
			bp->remove(entries[i].id);
			entries.erase(entries.begin() + long(i));
		} else if (op == 3) {
			Entry &e = entries[size_t(rnd(int(entries.size())))];
			e.is_static = !e.is_static;
			bp->set_static(e.id, e.is_static);
		} else if (op == 4) {
			Entry &e = entries[size_t(rnd(int(entries.size())))];
			e.rect = rnd(4) == 0 ? Rect2() : rnd_rect();
			bp->move(e.id, e.rect);
		} else {
			// A jitter of a few units, which crosses cell borders back and
			// forth for the boxes that sit on them.
			Entry &e = entries[size_t(rnd(int(entries.size())))];
			if (e.rect == Rect2())
				e.rect = rnd_rect();
			else
				e.rect.pos += Vector2(float(rnd(9) - 4), float(rnd(9) - 4));
			bp->move(e.id, e.rect);
		}
	}
	// What is left ends without callbacks when the grid goes.
	memdelete(bp);
	memdelete(globals);
	return seq;
}

TEST(HashGridOrder, CallbackSequenceStaysAsItWas) {
	const BpoCase cases[] = {
		{ "cells of 128", 7, 128, false, 48, 0x579b5a56d2a012b3ull },
		{ "cells of 32", 11, 32, false, 64, 0x74f3cac24d87c989ull },
		{ "oversized entries", 23, 64, true, 40, 0xab85cfd782f5edb9ull },
		{ "a crowd of 120", 5, 128, false, 120, 0x9cdaa9b91bfda35full },
	};
	for (const BpoCase &c : cases) {
		SCOPED_TRACE(c.name);
		BpoSequence seq = bpo_play(c);
		// Enough happens for the order to matter.
		EXPECT_GT(seq.pairs, 500);
		EXPECT_GT(seq.unpairs, 500);
		EXPECT_EQ(0, seq.bad_tokens);
		EXPECT_EQ(c.expect_hash, seq.hash);
	}
}

} // namespace
