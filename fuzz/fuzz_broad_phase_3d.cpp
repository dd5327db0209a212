/*************************************************************************/
/*  fuzz_broad_phase_3d.cpp                                              */
/*************************************************************************/
// The 3D tree broad phase (BroadPhaseBVH, the one the server installs)
// under a run of operations read from the bytes: entries made (static or
// not, for one of a few owners), moved to any box (mostly on a grid of
// quarter units, now and then the zero box, a box too thin to enter the
// tree, one with any float, or not finite), moved a step (often inside the
// fat box, which only re-tests the records), flagged static or not,
// removed, and box and segment queries with any result room. Checked after
// every operation: the live pairs (the pair callbacks not yet undone) are
// exactly the couples of different owners, not both static, whose boxes
// overlap strictly; every unpair hands back a live pair's token; each
// query finds, each once, the entries a scan finds (all of them, or as
// many as the room holds).
#include "fuzz_env.h"
#include "fuzz_pair_log.h"

#include "core/math/aabb.h"
#include "servers/physics/broad_phase_bvh.h"

#include <math.h>
#include <stdlib.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

typedef FuzzPairLog<CollisionObjectSW> FuzzBP3Log;
typedef FuzzBP3Log::Slot FuzzBP3Slot;
typedef FuzzBP3Log::Pair FuzzBP3Pair;

struct FuzzBP3Entry {
	BroadPhaseSW::ID id = 0;
	int owner = 0;
	int subindex = 0;
	bool is_static = false;
	AABB aabb; // AABB() while out of the tree
};

// A coordinate on quarter units.
float fuzz_bp3_coord(varlo_fuzz::Bytes &r_in) {
	return float(int8_t(r_in.u8())) * 4 + float(r_in.u8() % 4) * 0.25f;
}

Vector3 fuzz_bp3_point(varlo_fuzz::Bytes &r_in) {
	const float x = fuzz_bp3_coord(r_in);
	const float y = fuzz_bp3_coord(r_in);
	return Vector3(x, y, fuzz_bp3_coord(r_in));
}

// A box, and whether the broad phase takes it (finite).
AABB fuzz_bp3_box(varlo_fuzz::Bytes &r_in, bool &r_taken) {
	r_taken = true;
	const uint8_t kind = r_in.u8();
	if (kind < 12)
		return AABB();
	if (kind < 16) {
		// Too thin on every axis to enter the tree.
		return AABB(fuzz_bp3_point(r_in), Vector3(1e-5f, float(kind % 2) * 1e-6f, 0));
	}
	if (kind >= 250) {
		// Any float in one coordinate: huge, tiny, or not finite.
		AABB b(fuzz_bp3_point(r_in), Vector3(1, 1, 1));
		const float v = r_in.real();
		if (kind & 1)
			b.pos[kind % 3] = v;
		else
			b.size[kind % 3] = fabsf(v);
		r_taken = isfinite(v);
		return b;
	}
	const Vector3 pos = fuzz_bp3_point(r_in);
	const float scale = kind >= 240 ? 16 : 1;
	Vector3 size;
	for (int i = 0; i < 3; i++)
		size[i] = float(r_in.u8() % 32) * scale * 0.25f;
	return AABB(pos, size);
}

bool fuzz_bp3_in_tree(const FuzzBP3Entry &p_e) {
	return !p_e.aabb.has_no_surface();
}

void fuzz_bp3_check(const std::vector<FuzzBP3Entry> &p_entries, const FuzzBP3Log &p_log) {
	std::set<FuzzBP3Pair> expect;
	for (size_t i = 0; i < p_entries.size(); i++) {
		for (size_t j = i + 1; j < p_entries.size(); j++) {
			const FuzzBP3Entry &a = p_entries[i];
			const FuzzBP3Entry &b = p_entries[j];
			if (a.owner == b.owner || (a.is_static && b.is_static))
				continue;
			if (!fuzz_bp3_in_tree(a) || !fuzz_bp3_in_tree(b) || !a.aabb.intersects(b.aabb))
				continue;
			expect.insert(FuzzBP3Log::ordered(FuzzBP3Slot(FuzzBP3Log::owner(a.owner), a.subindex), FuzzBP3Slot(FuzzBP3Log::owner(b.owner), b.subindex)));
		}
	}
	if (expect.size() != p_log.live.size())
		abort();
	for (const auto &kv : p_log.live) {
		if (!expect.count(kv.first))
			abort();
	}
}

const int FUZZ_BP3_MAX_ENTRIES = 48;

// The query's finds against the scan's: each once, all of them when the
// room holds them, else as many as the room, all among the scan's.
void fuzz_bp3_compare(int p_count, int p_room, CollisionObjectSW **p_res, int *p_idx, const std::set<FuzzBP3Slot> &p_expect) {
	std::set<FuzzBP3Slot> got;
	for (int i = 0; i < p_count; i++)
		got.insert(FuzzBP3Slot(p_res[i], p_idx[i]));
	if (size_t(p_count) != got.size())
		abort();
	if (size_t(p_room) >= p_expect.size()) {
		if (got != p_expect)
			abort();
		return;
	}
	if (p_count != p_room)
		abort();
	for (const FuzzBP3Slot &slot : got) {
		if (!p_expect.count(slot))
			abort();
	}
}

void fuzz_bp3_queries(varlo_fuzz::Bytes &r_in, BroadPhaseSW *p_bp, const std::vector<FuzzBP3Entry> &p_entries) {
	bool taken;
	const AABB q = fuzz_bp3_box(r_in, taken);
	const Vector3 from = fuzz_bp3_point(r_in);
	const Vector3 to = fuzz_bp3_point(r_in);
	const uint8_t room_byte = r_in.u8();
	const int room = room_byte < 192 ? FUZZ_BP3_MAX_ENTRIES : room_byte % 8;
	std::set<FuzzBP3Slot> expect_box, expect_seg;
	for (const FuzzBP3Entry &e : p_entries) {
		if (!fuzz_bp3_in_tree(e))
			continue;
		const FuzzBP3Slot slot(FuzzBP3Log::owner(e.owner), e.subindex);
		if (e.aabb.intersects(q))
			expect_box.insert(slot);
		if (e.aabb.intersects_segment(from, to))
			expect_seg.insert(slot);
	}
	CollisionObjectSW *res[FUZZ_BP3_MAX_ENTRIES];
	int idx[FUZZ_BP3_MAX_ENTRIES];
	if (taken)
		fuzz_bp3_compare(p_bp->cull_aabb(q, res, room, idx), room, res, idx, expect_box);
	fuzz_bp3_compare(p_bp->cull_segment(from, to, res, room, idx), room, res, idx, expect_seg);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	BroadPhaseSW *bp = BroadPhaseBVH::_create();
	FuzzBP3Log log;
	bp->set_pair_callback(FuzzBP3Log::pair, &log);
	bp->set_unpair_callback(FuzzBP3Log::unpair, &log);

	std::vector<FuzzBP3Entry> entries;
	int next_subindex = 0;
	for (int step = 0; step < 256 && !in.empty(); step++) {
		const uint8_t op = in.u8();
		const size_t pick = entries.empty() ? 0 : in.u8() % entries.size();
		bool taken = true;
		switch (op % 6) {
			case 0: {
				if (entries.size() >= size_t(FUZZ_BP3_MAX_ENTRIES))
					break;
				FuzzBP3Entry e;
				e.owner = (op >> 3) % 8;
				e.subindex = next_subindex++;
				e.is_static = op & 0x80;
				e.id = bp->create(FuzzBP3Log::owner(e.owner), e.subindex);
				bp->set_static(e.id, e.is_static);
				const AABB box = fuzz_bp3_box(in, taken);
				bp->move(e.id, box);
				if (taken)
					e.aabb = box.has_no_surface() ? AABB() : box;
				entries.push_back(e);
			} break;
			case 1:
				if (entries.empty())
					break;
				bp->remove(entries[pick].id);
				entries.erase(entries.begin() + long(pick));
				break;
			case 2:
				if (entries.empty())
					break;
				entries[pick].is_static = !entries[pick].is_static;
				bp->set_static(entries[pick].id, entries[pick].is_static);
				break;
			case 3: {
				if (entries.empty())
					break;
				const AABB box = fuzz_bp3_box(in, taken);
				bp->move(entries[pick].id, box);
				if (taken)
					entries[pick].aabb = box.has_no_surface() ? AABB() : box;
			} break;
			case 4: {
				// A small step, often inside the fat box.
				if (entries.empty() || !fuzz_bp3_in_tree(entries[pick]))
					break;
				AABB box = entries[pick].aabb;
				for (int i = 0; i < 3; i++)
					box.pos[i] += float(int(in.u8() % 17) - 8) * 0.125f;
				bp->move(entries[pick].id, box);
				entries[pick].aabb = box;
			} break;
			default:
				fuzz_bp3_queries(in, bp, entries);
				break;
		}
		fuzz_bp3_check(entries, log);
	}
	// Removing every entry ends every pair.
	while (!entries.empty()) {
		bp->remove(entries.back().id);
		entries.pop_back();
	}
	if (!log.live.empty())
		abort();
	memdelete(bp);
	return 0;
}
