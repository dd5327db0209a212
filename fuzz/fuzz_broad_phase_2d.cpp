/*************************************************************************/
/*  fuzz_broad_phase_2d.cpp                                              */
/*************************************************************************/
// The 2D hash grid broad phase under a run of operations read from the
// bytes: entries made (static or not, for one of a few owners), moved to
// any rectangle (mostly on a grid of quarter units around the cell edges,
// now and then out of the grid, past the oversized size, or not finite),
// moved a step, flagged static or not, removed, and rectangle and segment
// queries. The cell size is the first byte's choice. Checked after every
// operation: the live pairs (the pair callbacks not yet undone) are
// exactly the couples of different owners, not both static, whose
// rectangles intersect; every unpair hands back a live pair's token; each
// query finds the entries a scan finds, each once (a segment: at least
// those it passes through the inside of, at most those it touches).
#include "fuzz_env.h"
#include "fuzz_pair_log.h"

#include "core/globals.h"
#include "core/math/math_funcs.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include <math.h>
#include <stdlib.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

typedef FuzzPairLog<CollisionObject2DSW> FuzzBPLog;
typedef FuzzBPLog::Slot FuzzBPSlot;
typedef FuzzBPLog::Pair FuzzBPPair;

struct FuzzBPEntry {
	BroadPhase2DSW::ID id = 0;
	int owner = 0;
	int subindex = 0;
	bool is_static = false;
	Rect2 rect;
};

// A coordinate on quarter units, often on a cell edge of the small cells.
float fuzz_bp_coord(varlo_fuzz::Bytes &r_in) {
	return float(int8_t(r_in.u8())) * 16 + float(r_in.u8() % 4) * 0.25f;
}

// A rectangle, and whether the broad phase takes it (finite, and far from
// the cell count it refuses).
Rect2 fuzz_bp_rect(varlo_fuzz::Bytes &r_in, bool &r_taken) {
	r_taken = true;
	const uint8_t kind = r_in.u8();
	if (kind < 16)
		return Rect2();
	if (kind == 255) {
		r_taken = false;
		return Rect2(NAN, 0, 1, 1);
	}
	const float x = fuzz_bp_coord(r_in);
	const float y = fuzz_bp_coord(r_in);
	// Now and then wider than the oversized list's threshold even with the
	// largest cells.
	const float scale = kind >= 240 ? 64 : 4;
	return Rect2(x, y, float(r_in.u8()) * scale + float(r_in.u8() % 4) * 0.25f, float(r_in.u8()) * scale);
}

void fuzz_bp_check(const std::vector<FuzzBPEntry> &p_entries, const FuzzBPLog &p_log) {
	std::set<FuzzBPPair> expect;
	for (size_t i = 0; i < p_entries.size(); i++) {
		for (size_t j = i + 1; j < p_entries.size(); j++) {
			const FuzzBPEntry &a = p_entries[i];
			const FuzzBPEntry &b = p_entries[j];
			if (a.owner == b.owner || (a.is_static && b.is_static))
				continue;
			if (a.rect == Rect2() || b.rect == Rect2() || !a.rect.intersects(b.rect))
				continue;
			expect.insert(FuzzBPLog::ordered(FuzzBPSlot(FuzzBPLog::owner(a.owner), a.subindex), FuzzBPSlot(FuzzBPLog::owner(b.owner), b.subindex)));
		}
	}
	if (expect.size() != p_log.live.size())
		abort();
	for (const auto &kv : p_log.live) {
		if (!expect.count(kv.first))
			abort();
	}
}

const int FUZZ_BP_MAX_ENTRIES = 48;

void fuzz_bp_queries(varlo_fuzz::Bytes &r_in, BroadPhase2DSW *p_bp, const std::vector<FuzzBPEntry> &p_entries) {
	bool taken;
	Rect2 q = fuzz_bp_rect(r_in, taken);
	const Vector2 from(fuzz_bp_coord(r_in), fuzz_bp_coord(r_in));
	const Vector2 to(fuzz_bp_coord(r_in), fuzz_bp_coord(r_in));
	// A segment must find every rectangle it passes through the inside of
	// (kept in by 1/64 on each side), and may find one whose boundary it
	// only touches: the cell walk steps one axis at a time, so a segment
	// through a corner of the grid, or ending on one, leaves out one of
	// the cells that meet there. A point is no segment: it finds nothing.
	std::set<FuzzBPSlot> expect_rect, expect_seg, touched_seg, got_rect, got_seg;
	const float inset = 1.0f / 64;
	for (const FuzzBPEntry &e : p_entries) {
		if (e.rect == Rect2())
			continue;
		const FuzzBPSlot slot(FuzzBPLog::owner(e.owner), e.subindex);
		if (q.intersects(e.rect))
			expect_rect.insert(slot);
		if (from == to || !e.rect.intersects_segment(from, to))
			continue;
		touched_seg.insert(slot);
		const Rect2 inside(e.rect.pos + Vector2(inset, inset), e.rect.size - Vector2(2 * inset, 2 * inset));
		if (inside.size.x > 0 && inside.size.y > 0 && inside.intersects_segment(from, to))
			expect_seg.insert(slot);
	}
	CollisionObject2DSW *res[FUZZ_BP_MAX_ENTRIES];
	int idx[FUZZ_BP_MAX_ENTRIES];
	int n = p_bp->cull_aabb(q, res, FUZZ_BP_MAX_ENTRIES, idx);
	for (int i = 0; i < n; i++)
		got_rect.insert(FuzzBPSlot(res[i], idx[i]));
	if (size_t(n) != got_rect.size() || (taken && expect_rect != got_rect))
		abort();
	n = p_bp->cull_segment(from, to, res, FUZZ_BP_MAX_ENTRIES, idx);
	for (int i = 0; i < n; i++)
		got_seg.insert(FuzzBPSlot(res[i], idx[i]));
	if (size_t(n) != got_seg.size())
		abort();
	for (const FuzzBPSlot &slot : got_seg) {
		if (!touched_seg.count(slot))
			abort();
	}
	for (const FuzzBPSlot &slot : expect_seg) {
		if (!got_seg.count(slot))
			abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	if (!Globals::get_singleton())
		memnew(Globals);
	varlo_fuzz::Bytes in(p_data, p_size);
	static const int cell_sizes[4] = { 128, 16, 32, 64 };
	Globals::get_singleton()->set("physics_2d/cell_size", cell_sizes[in.u8() % 4]);
	BroadPhase2DHashGrid *bp = memnew(BroadPhase2DHashGrid);
	FuzzBPLog log;
	bp->set_pair_callback(FuzzBPLog::pair, &log);
	bp->set_unpair_callback(FuzzBPLog::unpair, &log);

	std::vector<FuzzBPEntry> entries;
	int next_subindex = 0;
	for (int step = 0; step < 256 && !in.empty(); step++) {
		const uint8_t op = in.u8();
		const size_t pick = entries.empty() ? 0 : in.u8() % entries.size();
		bool taken = true;
		switch (op % 6) {
			case 0: {
				if (entries.size() >= size_t(FUZZ_BP_MAX_ENTRIES))
					break;
				FuzzBPEntry e;
				e.owner = (op >> 3) % 8;
				e.subindex = next_subindex++;
				e.is_static = op & 0x80;
				e.id = bp->create(FuzzBPLog::owner(e.owner), e.subindex);
				bp->set_static(e.id, e.is_static);
				const Rect2 rect = fuzz_bp_rect(in, taken);
				bp->move(e.id, rect);
				if (taken)
					e.rect = rect;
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
				const Rect2 rect = fuzz_bp_rect(in, taken);
				bp->move(entries[pick].id, rect);
				if (taken)
					entries[pick].rect = rect;
			} break;
			case 4: {
				// A small step, often inside the same cells.
				if (entries.empty() || entries[pick].rect == Rect2())
					break;
				Rect2 rect = entries[pick].rect;
				rect.pos += Vector2(float(int(in.u8() % 33) - 16) * 0.25f, float(int(in.u8() % 33) - 16) * 0.25f);
				bp->move(entries[pick].id, rect);
				entries[pick].rect = rect;
			} break;
			default:
				fuzz_bp_queries(in, bp, entries);
				break;
		}
		fuzz_bp_check(entries, log);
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
