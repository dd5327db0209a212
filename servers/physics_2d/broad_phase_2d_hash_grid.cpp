/*************************************************************************/
/*  broad_phase_2d_hash_grid.cpp                                         */
/*************************************************************************/
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Cell coordinates stay within +-2^30 so that the loops' i + 1 and the
// segment walk's overshoot never leave the 32-bit range.
static const double BPHG_CELL_COORD_LIMIT = 1073741824.0;
// A larger chain array than this is a typing slip in the settings, not a
// wish: 2^24 chains already take 128 MiB.
static const int64_t BPHG_MAX_HASH_TABLE_SIZE = 1 << 24;
static const int BPHG_DEFAULT_HASH_TABLE_SIZE = 4096;
static const int BPHG_DEFAULT_CELL_SIZE = 128;

// ---- cells ------------------------------------------------------------------

uint32_t BroadPhase2DHashGrid::PosKey::hash() const {
	uint64_t k = key();
	k = (k << 18) - k - 1;
	k = k ^ (k >> 31);
	k = k * 21;
	k = k ^ (k >> 11);
	k = k + (k << 6);
	k = k ^ (k >> 22);
	return uint32_t(k);
}

// The floored cell coordinate of p_value, false when it is not finite or
// lies outside the coordinate limit.
static bool bphg_cell_coord(float p_value, float p_cell_size, int32_t &r_coord) {
	double c = Math::floor(p_value / p_cell_size);
	if (!std::isfinite(c) || c < -BPHG_CELL_COORD_LIMIT || c > BPHG_CELL_COORD_LIMIT)
		return false;
	r_coord = int32_t(c);
	return true;
}

bool BroadPhase2DHashGrid::_cell_range(const Rect2 &p_rect, PosKey &r_from, PosKey &r_to) const {
	float cs = float(cell_size);
	Vector2 end = p_rect.pos + p_rect.size;
	if (!bphg_cell_coord(p_rect.pos.x, cs, r_from.x) || !bphg_cell_coord(p_rect.pos.y, cs, r_from.y))
		return false;
	if (!bphg_cell_coord(end.x, cs, r_to.x) || !bphg_cell_coord(end.y, cs, r_to.y))
		return false;
	int64_t w = MAX(int64_t(r_to.x) - r_from.x + 1, int64_t(0));
	int64_t h = MAX(int64_t(r_to.y) - r_from.y + 1, int64_t(0));
	return w * h <= MAX_CELLS;
}

bool BroadPhase2DHashGrid::_is_oversized(const PosKey &p_from, const PosKey &p_to) {
	return (int64_t(p_to.x) - p_from.x + 1) * (int64_t(p_to.y) - p_from.y + 1) > OVERSIZED_CELLS;
}

BroadPhase2DHashGrid::PosBin *BroadPhase2DHashGrid::_find_bin(const PosKey &p_key) const {
	PosBin *pb = hash_table[p_key.hash() % hash_table_size];
	while (pb && !(pb->key == p_key))
		pb = pb->next;
	return pb;
}

int BroadPhase2DHashGrid::get_cell_entry_count(int p_x, int p_y) const {
	PosKey pk;
	pk.x = p_x;
	pk.y = p_y;
	const PosBin *pb = _find_bin(pk);
	if (!pb)
		return 0;
	return pb->object_set.size() + pb->static_object_set.size() + pb->crowd_set.size() + pb->static_crowd_set.size();
}

// ---- a cell's entries -------------------------------------------------------

int BroadPhase2DHashGrid::ElementSet::_lower_bound(ID p_self) const {
	return int(std::lower_bound(items.begin(), items.end(), p_self, [](const Item &p_item, ID p_id) { return p_item.self < p_id; }) - items.begin());
}

int BroadPhase2DHashGrid::ElementSet::find(const Element *p_elem) const {
	const int at = _lower_bound(p_elem->self);
	return at < int(items.size()) && items[size_t(at)].element == p_elem ? at : -1;
}

void BroadPhase2DHashGrid::ElementSet::insert(Element *p_elem) {
	Item item{ p_elem, p_elem->owner, p_elem->self, p_elem->slot, RC() };
	item.rc.inc();
	items.insert(items.begin() + _lower_bound(p_elem->self), item);
}

uint32_t BroadPhase2DHashGrid::ElementSet::release(int p_index) {
	const uint32_t left = items[size_t(p_index)].rc.dec();
	if (left == 0)
		items.erase(items.begin() + p_index);
	return left;
}

// ---- pairs ------------------------------------------------------------------

int64_t BroadPhase2DHashGrid::_find_partner(const Element *p_elem, const Element *p_with) {
	// Slots are unique among the live entries, and a partner is live.
	const uint32_t key = p_with->slot;
	for (size_t i = 0; i < p_elem->paired_marks.size(); i++) {
		if (p_elem->paired_marks[i].slot() == key)
			return int64_t(i);
	}
	return -1;
}

void BroadPhase2DHashGrid::_link(Element *p_a, Element *p_b, uint32_t p_b_slot, uint32_t p_pair) {
	const uint32_t in_a = uint32_t(p_a->paired.size());
	const uint32_t in_b = uint32_t(p_b->paired.size());
	p_a->paired.push_back(Partner{ p_pair, in_b });
	p_a->paired_marks.push_back(PartnerMark{ p_b_slot });
	p_b->paired.push_back(Partner{ p_pair, in_a });
	p_b->paired_marks.push_back(PartnerMark{ p_a->slot });
	_note_lists(p_a);
	_note_lists(p_b);
}

void BroadPhase2DHashGrid::_drop_record(Element *p_elem, uint32_t p_record) {
	std::vector<Partner> &list = p_elem->paired;
	std::vector<PartnerMark> &marks = p_elem->paired_marks;
	const uint32_t last = uint32_t(list.size() - 1);
	if (p_record != last) {
		list[p_record] = list[last];
		marks[p_record] = marks[last];
		slot_entries[marks[p_record].slot()].records[list[p_record].mirror].mirror = p_record;
	}
	list.pop_back();
	marks.pop_back();
	slot_entries[p_elem->slot].count = last;
}

// The other side first: its last record may be a mirror of one of
// p_elem's, whose place is then still where its mirror says.
void BroadPhase2DHashGrid::_unlink(Element *p_elem, uint32_t p_record) {
	const uint32_t mirror = p_elem->paired[p_record].mirror;
	_drop_record(_other(p_elem, p_record), mirror);
	_drop_record(p_elem, p_record);
}

void BroadPhase2DHashGrid::_fill_lookup(const Element *p_elem) {
	if (++lookup_stamp == 0) {
		// Once in four billion fills: no place may look filled by then.
		std::fill(lookup.begin(), lookup.end(), LookupPlace{ 0, 0, 0 });
		lookup_stamp = 1;
	}
	const uint32_t stamp = lookup_stamp;
	const Partner *list = p_elem->paired.data();
	const PartnerMark *marks = p_elem->paired_marks.data();
	const size_t n = p_elem->paired_marks.size();
	for (size_t i = 0; i < n; i++)
		lookup[marks[i].slot()] = LookupPlace{ stamp, uint32_t(i), list[i].pair };
}

void BroadPhase2DHashGrid::_pair_attempt(Element *p_elem, Element *p_with) {
	ERR_FAIL_COND(p_elem->_static && p_with->_static);

	const int64_t found = _find_partner(p_elem, p_with);
	if (found >= 0) {
		_pair(p_elem->paired[size_t(found)].pair)->rc++;
		return;
	}
	_link(p_elem, p_with, _new_pair());
}

void BroadPhase2DHashGrid::_unpair_attempt(Element *p_elem, Element *p_with) {
	const int64_t found = _find_partner(p_elem, p_with);
	ERR_FAIL_COND(found < 0);

	const uint32_t pair = p_elem->paired[size_t(found)].pair;
	PairData *pd = _pair(pair);
	pd->rc--;
	if (pd->rc > 0)
		return;
	if (pd->colliding && unpair_callback)
		unpair_callback(p_elem->owner, p_elem->subindex, p_with->owner, p_with->subindex, pd->ud, unpair_userdata);
	_free_pair(pair);
	// The callback may have changed the lists: look again.
	const int64_t record = _find_partner(p_elem, p_with);
	ERR_FAIL_COND(record < 0);
	_unlink(p_elem, uint32_t(record));
}

// p_rect in the motion check's form, and the far side it is compared with
// when it is the query (see SlotBounds).
static inline BroadPhase2DHashGrid::SlotBounds bphg_slot_bounds(const Rect2 &p_rect) {
	return BroadPhase2DHashGrid::SlotBounds{ { p_rect.pos.x, p_rect.pos.y, -(p_rect.pos.x + p_rect.size.width), -(p_rect.pos.y + p_rect.size.height) } };
}

static inline BroadPhase2DHashGrid::SlotBounds bphg_query_bounds(const Rect2 &p_rect) {
	return BroadPhase2DHashGrid::SlotBounds{ { p_rect.pos.x + p_rect.size.width, p_rect.pos.y + p_rect.size.height, -p_rect.pos.x, -p_rect.pos.y } };
}

// Rect2::intersects of the query's rectangle and a slot's: the same sums
// and comparisons (a NaN compares false there as here, so it overlaps in
// both).
static inline bool bphg_overlaps(const BroadPhase2DHashGrid::SlotBounds &p_query, const BroadPhase2DHashGrid::SlotBounds &p_slot) {
	return !(p_query.v[0] <= p_slot.v[0] || p_query.v[1] <= p_slot.v[1] || p_query.v[2] <= p_slot.v[2] || p_query.v[3] <= p_slot.v[3]);
}

#if defined(__SSE2__)
// Which of the partners p_first .. p_first + 3 overlap the query, as bits
// 0 to 3: bphg_overlaps on four at once. A slot's four lanes are apart
// where they compare "<="; the packs squeeze each slot's four into one
// 32-bit lane, zero where it overlaps.
static inline int bphg_overlaps4(__m128 p_query, const BroadPhase2DHashGrid::SlotBounds *p_slots, const BroadPhase2DHashGrid::PartnerMark *p_first) {
	const __m128i a0 = _mm_castps_si128(_mm_cmple_ps(p_query, _mm_loadu_ps(p_slots[p_first[0].slot()].v)));
	const __m128i a1 = _mm_castps_si128(_mm_cmple_ps(p_query, _mm_loadu_ps(p_slots[p_first[1].slot()].v)));
	const __m128i a2 = _mm_castps_si128(_mm_cmple_ps(p_query, _mm_loadu_ps(p_slots[p_first[2].slot()].v)));
	const __m128i a3 = _mm_castps_si128(_mm_cmple_ps(p_query, _mm_loadu_ps(p_slots[p_first[3].slot()].v)));
	const __m128i apart = _mm_packs_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
	return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(apart, _mm_setzero_si128())));
}

// The colliding flags of p_first .. p_first + 3, as bits 0 to 3.
static inline int bphg_colliding4(const BroadPhase2DHashGrid::PartnerMark *p_first) {
	return _mm_movemask_ps(_mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p_first))));
}
#endif

// The partners whose overlap changed are noted during the walk and take
// their callbacks after it, in ElementOrder.
void BroadPhase2DHashGrid::_check_motion(Element *p_elem) {
	const SlotBounds query = bphg_query_bounds(p_elem->aabb);
	const std::vector<Partner> &list = p_elem->paired;
	const std::vector<PartnerMark> &marks = p_elem->paired_marks;
	const PartnerMark *mark = marks.data();
	const Partner *record = list.data();
	const SlotBounds *bounds = slot_bounds.data();
	const size_t count = marks.size();
	// The walk notes the changed places in a plain array that is only ever
	// grown (no call in the loop, so the query and the pointers stay in
	// registers); it is read before any callback, which may walk again.
	if (motion_changed.size() < count)
		motion_changed.resize(count);
	uint32_t *changed_at = motion_changed.data();
	uint32_t changes = 0;
	size_t i = 0;
#if defined(__SSE2__)
	// Eight, then four at a time, each changed one noted from the mask;
	// nearly all stay as they were, and the walk is most of the broad
	// phase's time.
	const __m128 query4 = _mm_loadu_ps(query.v);
	for (; i + 8 <= count; i += 8) {
		uint32_t changed = uint32_t(bphg_overlaps4(query4, bounds, mark + i) ^ bphg_colliding4(mark + i));
		changed |= uint32_t(bphg_overlaps4(query4, bounds, mark + i + 4) ^ bphg_colliding4(mark + i + 4)) << 4;
		for (; changed; changed &= changed - 1) {
			const uint32_t at = uint32_t(i) + uint32_t(__builtin_ctz(changed));
			// The record is read below; the walk goes on while it comes.
			__builtin_prefetch(record + at);
			changed_at[changes++] = at;
		}
	}
	if (i + 4 <= count) {
		for (uint32_t changed = uint32_t(bphg_overlaps4(query4, bounds, mark + i) ^ bphg_colliding4(mark + i)); changed; changed &= changed - 1) {
			const uint32_t at = uint32_t(i) + uint32_t(__builtin_ctz(changed));
			__builtin_prefetch(record + at);
			changed_at[changes++] = at;
		}
		i += 4;
	}
#endif
	for (; i < count; i++) {
		if (bphg_overlaps(query, bounds[mark[i].slot()]) != mark[i].colliding()) {
			__builtin_prefetch(record + i);
			changed_at[changes++] = uint32_t(i);
		}
	}
	if (changes == 0) {
		// A third of the moves: nothing to tell.
		return;
	}
	std::vector<Flip> flips;
	flips.swap(motion_flips); // a callback that moves entries gets its own
	flips.clear();
	// The other's mark comes from its slot entry and the record's mirror,
	// the other entry (for the callbacks) beside them.
	for (uint32_t k = 0; k < changes; k++) {
		const uint32_t at = changed_at[k];
		const Partner &p = record[at];
		const SlotEntry &s = slot_entries[mark[at].slot()];
		__builtin_prefetch(_pair(p.pair));
		__builtin_prefetch(s.marks + p.mirror);
		__builtin_prefetch(s.element);
		flips.push_back(Flip{ s.self, at });
	}
	// Rarely more than a few: an insertion sort.
	for (size_t i = 1; i < flips.size(); i++) {
		const Flip f = flips[i];
		size_t j = i;
		for (; j > 0 && flips[j - 1].other_self > f.other_self; j--)
			flips[j] = flips[j - 1];
		flips[j] = f;
	}
	// Both copies of each flag first, then the callbacks, so that one that
	// changes the lists finds them whole.
	ended_pairs.clear();
	for (const Flip &f : flips) {
		const Partner &p = p_elem->paired[f.record];
		PartnerMark &mark = p_elem->paired_marks[f.record];
		const SlotEntry &s = slot_entries[mark.slot()];
		const bool colliding = !mark.colliding();
		mark.set_colliding(colliding);
		s.marks[p.mirror].set_colliding(colliding);
		// The callbacks read the other's owner and, for a pair that ends,
		// the space's object of it: asked for here, where the other and
		// the record have come, so that those of all the flips come at once.
		PairData *pd = _pair(p.pair);
		__builtin_prefetch(s.element->owner);
		if (!colliding)
			__builtin_prefetch(pd->ud);
		ended_pairs.push_back(EndedPair{ s.element, pd, p.pair });
	}
	std::vector<EndedPair> changed;
	changed.swap(ended_pairs);
	for (const EndedPair &c : changed) {
		const bool colliding = !c.pd->colliding;
		if (colliding) {
			if (pair_callback)
				c.pd->ud = pair_callback(p_elem->owner, p_elem->subindex, c.with->owner, c.with->subindex, pair_userdata);
		} else if (unpair_callback) {
			unpair_callback(p_elem->owner, p_elem->subindex, c.with->owner, c.with->subindex, c.pd->ud, unpair_userdata);
		}
		c.pd->colliding = colliding;
	}
	changed.clear();
	changed.swap(ended_pairs);
	flips.clear();
	flips.swap(motion_flips);
}

// ---- entering and leaving cells ---------------------------------------------

// Calls p_visit(item, place) with the bin's item of each of its pairing
// entries p_elem pairs with (the non-static ones, and the static ones too
// when p_elem is not static; never its own owner's, which also keeps it
// from pairing with itself), in the bin's order, place being the entry's
// lookup place among p_elem's partners (null for none), as the lookup
// found it before the first visit.
template <class Visit>
void BroadPhase2DHashGrid::_visit_bin(Element *p_elem, PosBin *p_bin, bool p_static, Visit p_visit) {
	bool filled = false;
	for (int pass_static = 0; pass_static < (p_static ? 1 : 2); pass_static++) {
		ElementSet &set = pass_static ? p_bin->static_object_set : p_bin->object_set;
		for (int k = 0; k < set.size(); k++) {
			const ElementSet::Item &with = set[k];
			if (with.owner == p_elem->owner)
				continue;
			if (!filled) {
				_fill_lookup(p_elem);
				filled = true;
			}
			p_visit(with, _look_up(with.slot));
		}
	}
}

// p_elem pairs with the bin's pairing entries; a new pair joins the end of
// both lists. No callback runs here.
void BroadPhase2DHashGrid::_pair_with_bin(Element *p_elem, PosBin *p_bin, bool p_static) {
	// Records added here are not in the lookup: a bin holds each entry
	// once, so none is looked for again. The mates are gathered first and
	// what their pairs touch is asked for ahead: the pair records, the new
	// partners and the ends of their lists are all cold, and one after
	// another they would each stall the walk.
	bin_mates.clear();
	// A known pair's record comes with its lookup place, so the walk asks
	// for it at once.
	_visit_bin(p_elem, p_bin, p_static, [this](const ElementSet::Item &p_with, const LookupPlace *p_found) {
		PairData *pd = p_found ? _pair(p_found->pair) : nullptr;
		if (p_found)
			__builtin_prefetch(pd);
		else
			__builtin_prefetch(&p_with.element->paired);
		bin_mates.push_back(BinMate{ p_with.element, pd, p_found ? p_found->pair : 0, p_found ? int32_t(p_found->record) : -1, p_with.slot });
	});
	// The ends of the new partners' lists, from their slot entries (the
	// entries' own lines are still on their way).
	for (const BinMate &m : bin_mates) {
		if (m.found < 0) {
			const SlotEntry &s = slot_entries[m.slot];
			__builtin_prefetch(s.records + s.count);
			__builtin_prefetch(s.marks + s.count);
		}
	}
	for (const BinMate &m : bin_mates) {
		if (m.found >= 0)
			m.pd->rc++;
		else
			_link(p_elem, m.with, m.slot, _new_pair());
	}
}

// Ends the pairs p_ended (in callback order) whose records in p_elem's
// list are p_records: out of both lists first, from the highest record
// down, so that each one's place is taken by one that stays; then the
// unpair callbacks, which so find the lists whole.
void BroadPhase2DHashGrid::_end_pairs(Element *p_elem, const std::vector<EndedPair> &p_ended, std::vector<uint32_t> &p_records) {
	// Distinct places, so any sort gives the same order. Mostly a few: an
	// insertion sort; an oversized entry's or a crowded cell's many would
	// make it quadratic.
	if (p_records.size() > 16)
		std::sort(p_records.begin(), p_records.end());
	else {
		for (size_t i = 1; i < p_records.size(); i++) {
			const uint32_t r = p_records[i];
			size_t j = i;
			for (; j > 0 && p_records[j - 1] > r; j--)
				p_records[j] = p_records[j - 1];
			p_records[j] = r;
		}
	}
	// What the unlinks touch, asked for ahead: the partners, then their
	// records of these pairs and their last records (which take the
	// places), and the partners of p_elem's last records, which take the
	// places in its list and so are told where they went.
	// The partners' lists are found through their slot entries, with the
	// partners' own lines (their lists' ends are kept there) in parallel.
	const std::vector<Partner> &list = p_elem->paired;
	const std::vector<PartnerMark> &marks = p_elem->paired_marks;
	const size_t tail = list.size() - MIN(p_records.size(), list.size());
	for (uint32_t r : p_records) {
		const SlotEntry &s = slot_entries[marks[r].slot()];
		const uint32_t mirror = list[r].mirror;
		__builtin_prefetch(&s.element->paired);
		__builtin_prefetch(&s.element->paired_marks);
		__builtin_prefetch(s.records + mirror);
		__builtin_prefetch(s.marks + mirror);
		__builtin_prefetch(s.records + s.count - 1);
		__builtin_prefetch(s.marks + s.count - 1);
	}
	for (size_t i = tail; i < list.size(); i++)
		__builtin_prefetch(slot_entries[marks[i].slot()].records + list[i].mirror);
	// Each partner's last record takes the place of its ended one too: its
	// own other side is told where it went. Asked for once the partner's
	// last record and mark asked for above have come.
	for (uint32_t r : p_records) {
		const SlotEntry &s = slot_entries[marks[r].slot()];
		const uint32_t last = s.count - 1;
		__builtin_prefetch(slot_entries[s.marks[last].slot()].records + s.records[last].mirror, 1);
	}
	// And the space's objects of the pairs whose unpair callbacks follow
	// the unlinks, with the other owners they are handed.
	for (const EndedPair &e : p_ended) {
		if (e.pd->colliding) {
			__builtin_prefetch(e.pd->ud);
			__builtin_prefetch(e.with->owner);
		}
	}
	for (size_t i = p_records.size(); i-- > 0;)
		_unlink(p_elem, p_records[i]);
	for (const EndedPair &e : p_ended) {
		if (e.pd->colliding && unpair_callback)
			unpair_callback(p_elem->owner, p_elem->subindex, e.with->owner, e.with->subindex, e.pd->ud, unpair_userdata);
		_free_pair(e.pair);
	}
}

// And unpairs from them, in the same order. The lists are made whole
// before the unpair callbacks run, in the order the entries came.
void BroadPhase2DHashGrid::_unpair_with_bin(Element *p_elem, PosBin *p_bin, bool p_static) {
	// The mates first, each pair record asked for ahead (see above).
	bin_mates.clear();
	_visit_bin(p_elem, p_bin, p_static, [this](const ElementSet::Item &p_with, const LookupPlace *p_found) {
		ERR_FAIL_COND(!p_found);
		PairData *pd = _pair(p_found->pair);
		__builtin_prefetch(pd);
		bin_mates.push_back(BinMate{ p_with.element, pd, p_found->pair, int32_t(p_found->record), p_with.slot });
	});
	ended_pairs.clear();
	ended_records.clear();
	for (const BinMate &m : bin_mates) {
		PairData *pd = m.pd;
		if (--pd->rc > 0)
			continue;
		ended_pairs.push_back(EndedPair{ m.with, pd, m.pair });
		ended_records.push_back(uint32_t(m.found));
	}
	if (ended_pairs.empty())
		return;
	// A callback that moves entries of its own gets a scratch of its own.
	std::vector<EndedPair> ended;
	ended.swap(ended_pairs);
	_end_pairs(p_elem, ended, ended_records);
	ended.clear();
	ended.swap(ended_pairs);
}

void BroadPhase2DHashGrid::_enter_cell(Element *p_elem, const PosKey &p_key, bool p_static) {
	uint32_t idx = p_key.hash() % hash_table_size;
	PosBin *pb = hash_table[idx];
	while (pb && !(pb->key == p_key))
		pb = pb->next;
	if (!pb) {
		if (free_bins.empty()) {
			pb = memnew(PosBin);
		} else {
			pb = free_bins.back();
			free_bins.pop_back();
		}
		pb->key = p_key;
		pb->next = hash_table[idx];
		hash_table[idx] = pb;
	}

	ElementSet &set = p_static ? pb->static_object_set : pb->object_set;
	ElementSet &crowd = p_static ? pb->static_crowd_set : pb->crowd_set;

	// Already here (the old and new rectangles of a move share this cell).
	int at = set.find(p_elem);
	if (at >= 0) {
		set.rc(at).inc();
		return;
	}
	at = crowd.find(p_elem);
	if (at >= 0) {
		crowd.rc(at).inc();
		return;
	}

	if (pb->object_set.size() + pb->static_object_set.size() >= CELL_PAIRING_LIMIT) {
		if (!crowd_reported) {
			crowd_reported = true;
			ERR_PRINT("Too many shapes in one broad-phase cell; shapes beyond the limit collide with nothing there.");
		}
		crowd.insert(p_elem);
		return;
	}

	set.insert(p_elem);
	_pair_with_bin(p_elem, pb, p_static);
}

static inline bool bphg_in_range(const BroadPhase2DHashGrid::PosKey &p_key, const BroadPhase2DHashGrid::PosKey &p_from, const BroadPhase2DHashGrid::PosKey &p_to) {
	return p_key.x >= p_from.x && p_key.x <= p_to.x && p_key.y >= p_from.y && p_key.y <= p_to.y;
}

void BroadPhase2DHashGrid::_enter_grid(Element *p_elem, const Rect2 &p_rect, bool p_static) {
	PosKey from, to;
	ERR_FAIL_COND(!_cell_range(p_rect, from, to));
	_enter_cells(p_elem, from, to, p_static, PosKey{ 1, 1 }, PosKey{ 0, 0 });
}

void BroadPhase2DHashGrid::_enter_cells(Element *p_elem, const PosKey &p_from, const PosKey &p_to, bool p_static, const PosKey &p_keep_from, const PosKey &p_keep_to) {
	PosKey pk;
	for (pk.x = p_from.x; pk.x <= p_to.x; pk.x++) {
		for (pk.y = p_from.y; pk.y <= p_to.y; pk.y++) {
			if (!bphg_in_range(pk, p_keep_from, p_keep_to))
				_enter_cell(p_elem, pk, p_static);
		}
	}
}

void BroadPhase2DHashGrid::_exit_cell(Element *p_elem, PosBin *p_bin, bool p_static) {
	ElementSet &crowd = p_static ? p_bin->static_crowd_set : p_bin->crowd_set;
	int at = crowd.find(p_elem);
	if (at >= 0) {
		// A crowd member never paired here, so it leaves without unpairs.
		crowd.release(at);
		return;
	}

	ElementSet &set = p_static ? p_bin->static_object_set : p_bin->object_set;
	at = set.find(p_elem);
	ERR_FAIL_COND(at < 0);
	if (set.release(at) > 0)
		return;
	_unpair_with_bin(p_elem, p_bin, p_static);
}

void BroadPhase2DHashGrid::_exit_grid(Element *p_elem, const Rect2 &p_rect, bool p_static) {
	PosKey from, to;
	ERR_FAIL_COND(!_cell_range(p_rect, from, to));
	_exit_cells(p_elem, from, to, p_static, PosKey{ 1, 1 }, PosKey{ 0, 0 });
}

void BroadPhase2DHashGrid::_exit_cells(Element *p_elem, const PosKey &p_from, const PosKey &p_to, bool p_static, const PosKey &p_keep_from, const PosKey &p_keep_to) {
	PosKey pk;
	for (pk.x = p_from.x; pk.x <= p_to.x; pk.x++) {
		for (pk.y = p_from.y; pk.y <= p_to.y; pk.y++) {
			if (bphg_in_range(pk, p_keep_from, p_keep_to))
				continue;
			uint32_t idx = pk.hash() % hash_table_size;
			PosBin *pb = hash_table[idx];
			while (pb && !(pb->key == pk))
				pb = pb->next;
			ERR_CONTINUE(!pb);

			_exit_cell(p_elem, pb, p_static);

			if (!pb->empty())
				continue;

			PosBin *px = hash_table[idx];
			PosBin *prev = nullptr;
			while (px && px != pb) {
				prev = px;
				px = px->next;
			}
			ERR_CONTINUE(!px);
			if (prev)
				prev->next = pb->next;
			else
				hash_table[idx] = pb->next;
			pb->next = nullptr;
			free_bins.push_back(pb);
		}
	}
}

// ---- joining and leaving the grid ---------------------------------------------

void BroadPhase2DHashGrid::_join(Element *p_elem, const Rect2 &p_rect, bool p_oversized) {
	if (!p_oversized) {
		_enter_grid(p_elem, p_rect, p_elem->_static);
		for (Element *o : oversized) {
			if (_pairable(p_elem, o))
				_pair_attempt(p_elem, o);
		}
		return;
	}
	p_elem->oversized = true;
	oversized.push_back(p_elem);
	// Out of the grid it had no partners, so each entry is a new pair
	// (and the search of _pair_attempt would make this quadratic).
	const bool fresh = p_elem->paired.empty();
	_each_element([&](Element *p_other) {
		if (p_other == p_elem || p_other->aabb == Rect2() || !_pairable(p_elem, p_other))
			return;
		if (fresh)
			_link(p_elem, p_other, _new_pair());
		else
			_pair_attempt(p_elem, p_other);
	});
}

void BroadPhase2DHashGrid::_leave(Element *p_elem) {
	if (!p_elem->oversized) {
		_exit_grid(p_elem, p_elem->aabb, p_elem->_static);
		for (Element *o : oversized) {
			if (_pairable(p_elem, o))
				_unpair_attempt(p_elem, o);
		}
		return;
	}
	oversized.erase(std::find(oversized.begin(), oversized.end(), p_elem));
	p_elem->oversized = false;
	// Every pair of an oversized entry is one link (rc 1): each ends here,
	// in ElementOrder of the partners.
	std::vector<Flip> order;
	order.reserve(p_elem->paired.size());
	for (size_t i = 0; i < p_elem->paired.size(); i++)
		order.push_back(Flip{ slot_entries[p_elem->paired_marks[i].slot()].self, uint32_t(i) });
	std::sort(order.begin(), order.end(), [](const Flip &p_a, const Flip &p_b) { return p_a.other_self < p_b.other_self; });
	std::vector<EndedPair> ended;
	std::vector<uint32_t> records;
	for (const Flip &f : order) {
		const uint32_t pair = p_elem->paired[f.record].pair;
		PairData *pd = _pair(pair);
		if (--pd->rc > 0)
			continue;
		ended.push_back(EndedPair{ _other(p_elem, f.record), pd, pair });
		records.push_back(f.record);
	}
	_end_pairs(p_elem, ended, records);
}

// ---- entries ----------------------------------------------------------------

BroadPhase2DSW::ID BroadPhase2DHashGrid::create(CollisionObject2DSW *p_object, int p_subindex) {
	current++;
	Element *e = memnew(Element);
	e->self = current;
	e->owner = p_object;
	e->subindex = p_subindex;
	if (free_slots.empty()) {
		e->slot = uint32_t(slot_bounds.size());
		slot_bounds.push_back(bphg_slot_bounds(Rect2()));
		slot_entries.push_back(SlotEntry{ e, nullptr, nullptr, 0, e->self });
		lookup.push_back(LookupPlace{ 0, 0, 0 });
	} else {
		e->slot = free_slots.back();
		free_slots.pop_back();
		slot_bounds[e->slot] = bphg_slot_bounds(Rect2());
		slot_entries[e->slot] = SlotEntry{ e, nullptr, nullptr, 0, e->self };
	}
	const size_t p = current >> PAGE_SHIFT;
	if (p >= element_pages.size())
		element_pages.resize(p + 1, nullptr);
	if (!element_pages[p])
		element_pages[p] = memnew(ElementPage);
	element_pages[p]->at[current & (PAGE_SIZE - 1)] = e;
	element_pages[p]->live++;
	return current;
}

void BroadPhase2DHashGrid::move(ID p_id, const Rect2 &p_aabb) {
	Element *E = _element(p_id);
	ERR_FAIL_COND(!E);
	Element &e = *E;
	if (p_aabb == e.aabb)
		return;
	// The motion check's first lines, asked for while the cells are found
	// (the second no further than the list's end: an empty one has no
	// block, and no offset may be added to its null).
	__builtin_prefetch(e.paired_marks.data());
	__builtin_prefetch(e.paired_marks.data() + MIN(e.paired_marks.size(), size_t(16)));
	// And the first records, which a flip reads at once after the walk.
	__builtin_prefetch(e.paired.data());
	__builtin_prefetch(e.paired.data() + MIN(e.paired.size(), size_t(8)));
	__builtin_prefetch(e.paired.data() + MIN(e.paired.size(), size_t(16)));
	PosKey from, to;
	ERR_FAIL_COND(!_cell_range(p_aabb, from, to));

	// New cells are entered before old ones are left, so pairs that stay
	// near keep their PairData; the cells both rectangles cover stay as
	// they are.
	const bool was_in = e.aabb != Rect2();
	const bool goes_in = p_aabb != Rect2();
	const bool big = goes_in && _is_oversized(from, to);
	if (was_in && goes_in && !e.oversized && !big) {
		// The old rectangle's range, taken when it came in.
		const PosKey old_from = e.cell_from;
		const PosKey old_to = e.cell_to;
		if (!(from == old_from && to == old_to)) {
			_enter_cells(&e, from, to, e._static, old_from, old_to);
			_exit_cells(&e, old_from, old_to, e._static, from, to);
		}
	} else {
		// Into or out of the grid, or to or from the oversized list.
		if (was_in)
			_leave(&e);
		if (goes_in)
			_join(&e, p_aabb, big);
	}
	e.aabb = p_aabb;
	e.cell_from = from;
	e.cell_to = to;
	slot_bounds[e.slot] = bphg_slot_bounds(p_aabb);
	_check_motion(&e);
}

void BroadPhase2DHashGrid::set_static(ID p_id, bool p_static) {
	Element *E = _element(p_id);
	ERR_FAIL_COND(!E);
	Element &e = *E;
	if (e._static == p_static)
		return;
	bool in_grid = e.aabb != Rect2();
	const bool big = e.oversized;
	if (in_grid)
		_leave(&e);
	e._static = p_static;
	if (in_grid) {
		_join(&e, e.aabb, big);
		_check_motion(&e);
	}
}

void BroadPhase2DHashGrid::remove(ID p_id) {
	Element *E = _element(p_id);
	ERR_FAIL_COND(!E);
	Element &e = *E;
	if (e.aabb != Rect2())
		_leave(&e);
	free_slots.push_back(e.slot);
	slot_entries[e.slot] = SlotEntry{ nullptr, nullptr, nullptr, 0, 0 };
	ElementPage *&page = element_pages[p_id >> PAGE_SHIFT];
	page->at[p_id & (PAGE_SIZE - 1)] = nullptr;
	if (--page->live == 0 && (p_id >> PAGE_SHIFT) != (current >> PAGE_SHIFT)) {
		memdelete(page);
		page = nullptr;
	}
	memdelete(E);
}

CollisionObject2DSW *BroadPhase2DHashGrid::get_object(ID p_id) const {
	const Element *E = _element(p_id);
	ERR_FAIL_COND_V(!E, __null);
	return E->owner;
}

bool BroadPhase2DHashGrid::is_static(ID p_id) const {
	const Element *E = _element(p_id);
	ERR_FAIL_COND_V(!E, false);
	return E->_static;
}

int BroadPhase2DHashGrid::get_subindex(ID p_id) const {
	const Element *E = _element(p_id);
	ERR_FAIL_COND_V(!E, -1);
	return E->subindex;
}

// ---- queries ----------------------------------------------------------------

// Adds p_elem to the results once per query when it meets the rectangle or
// the segment.
template <bool use_aabb, bool use_segment>
static inline void bphg_cull_one(BroadPhase2DHashGrid::Element *p_elem, uint64_t p_pass, const Rect2 &p_aabb, const Point2 &p_from, const Point2 &p_to, CollisionObject2DSW **p_results, int *p_result_indices, int &index) {
	if (p_elem->pass == p_pass)
		return;
	p_elem->pass = p_pass;
	if (use_aabb && !p_aabb.intersects(p_elem->aabb))
		return;
	if (use_segment && !p_elem->aabb.intersects_segment(p_from, p_to))
		return;
	p_results[index] = p_elem->owner;
	if (p_result_indices)
		p_result_indices[index] = p_elem->subindex;
	index++;
}

template <bool use_aabb, bool use_segment>
void BroadPhase2DHashGrid::_cull_set(ElementSet &p_set, const Rect2 &p_aabb, const Point2 &p_from, const Point2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices, int &index) {
	for (int k = 0; k < p_set.size() && index < p_max_results; k++)
		bphg_cull_one<use_aabb, use_segment>(p_set[k].element, pass, p_aabb, p_from, p_to, p_results, p_result_indices, index);
}

template <bool use_aabb, bool use_segment>
void BroadPhase2DHashGrid::_cull_oversized(const Rect2 &p_aabb, const Point2 &p_from, const Point2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices, int &index) {
	for (size_t i = 0; i < oversized.size() && index < p_max_results; i++)
		bphg_cull_one<use_aabb, use_segment>(oversized[i], pass, p_aabb, p_from, p_to, p_results, p_result_indices, index);
}

template <bool use_aabb, bool use_segment>
void BroadPhase2DHashGrid::_cull(const PosKey &p_cell, const Rect2 &p_aabb, const Point2 &p_from, const Point2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices, int &index) {
	PosBin *pb = _find_bin(p_cell);
	if (!pb)
		return;
	_cull_set<use_aabb, use_segment>(pb->object_set, p_aabb, p_from, p_to, p_results, p_max_results, p_result_indices, index);
	_cull_set<use_aabb, use_segment>(pb->crowd_set, p_aabb, p_from, p_to, p_results, p_max_results, p_result_indices, index);
	_cull_set<use_aabb, use_segment>(pb->static_object_set, p_aabb, p_from, p_to, p_results, p_max_results, p_result_indices, index);
	_cull_set<use_aabb, use_segment>(pb->static_crowd_set, p_aabb, p_from, p_to, p_results, p_max_results, p_result_indices, index);
}

int BroadPhase2DHashGrid::cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices) {
	pass++;
	PosKey from, to;
	ERR_FAIL_COND_V(!_cell_range(p_aabb, from, to), 0);

	int count = 0;
	PosKey pk;
	for (pk.x = from.x; pk.x <= to.x; pk.x++) {
		for (pk.y = from.y; pk.y <= to.y; pk.y++)
			_cull<true, false>(pk, p_aabb, Point2(), Point2(), p_results, p_max_results, p_result_indices, count);
	}
	_cull_oversized<true, false>(p_aabb, Point2(), Point2(), p_results, p_max_results, p_result_indices, count);
	return count;
}

// The cells along the segment, in the order a grid traversal meets them
// (Amanatides and Woo): max is the distance along the segment to the next
// boundary on each axis, delta the distance between two boundaries.
int BroadPhase2DHashGrid::cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices) {
	pass++;
	Vector2 dir = p_to - p_from;
	if (dir == Vector2())
		return 0;

	float cs = float(cell_size);
	PosKey pos, end;
	bool in_range = bphg_cell_coord(p_from.x, cs, pos.x) && bphg_cell_coord(p_from.y, cs, pos.y) &&
			bphg_cell_coord(p_to.x, cs, end.x) && bphg_cell_coord(p_to.y, cs, end.y);
	ERR_FAIL_COND_V(!in_range, 0);
	// Each step crosses one boundary, so this many cells make the walk.
	int64_t walk = int64_t(ABS(int64_t(end.x) - pos.x)) + ABS(int64_t(end.y) - pos.y) + 1;
	ERR_FAIL_COND_V(walk > MAX_CELLS, 0);

	dir.normalize();
	if (dir.x == 0.0f)
		dir.x = 0.000001f;
	if (dir.y == 0.0f)
		dir.y = 0.000001f;
	Vector2 delta(cs / Math::absf(dir.x), cs / Math::absf(dir.y));
	int32_t step_x = dir.x >= 0 ? 1 : -1;
	int32_t step_y = dir.y >= 0 ? 1 : -1;

	Vector2 max;
	if (dir.x >= 0)
		max.x = float(((double(pos.x) + 1.0) * cell_size - p_from.x) / dir.x);
	else
		max.x = float((double(pos.x) * cell_size - p_from.x) / dir.x);
	if (dir.y >= 0)
		max.y = float(((double(pos.y) + 1.0) * cell_size - p_from.y) / dir.y);
	else
		max.y = float((double(pos.y) * cell_size - p_from.y) / dir.y);

	int count = 0;
	_cull<false, true>(pos, Rect2(), p_from, p_to, p_results, p_max_results, p_result_indices, count);

	// Rounding may carry the walk a cell or two past the end on one axis
	// while the other catches up; twice the exact length bounds it anyway.
	bool reached_x = false;
	bool reached_y = false;
	for (int64_t steps = 0; steps < 2 * walk + 2; steps++) {
		if (max.x < max.y) {
			max.x += delta.x;
			pos.x += step_x;
		} else {
			max.y += delta.y;
			pos.y += step_y;
		}
		if (step_x > 0 ? pos.x >= end.x : pos.x <= end.x)
			reached_x = true;
		if (step_y > 0 ? pos.y >= end.y : pos.y <= end.y)
			reached_y = true;

		_cull<false, true>(pos, Rect2(), p_from, p_to, p_results, p_max_results, p_result_indices, count);

		if (reached_x && reached_y)
			break;
	}
	_cull_oversized<false, true>(Rect2(), p_from, p_to, p_results, p_max_results, p_result_indices, count);
	return count;
}

// ---- set-up -----------------------------------------------------------------

void BroadPhase2DHashGrid::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhase2DHashGrid::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}

void BroadPhase2DHashGrid::update() {
}

BroadPhase2DSW *BroadPhase2DHashGrid::_create() {
	return memnew(BroadPhase2DHashGrid);
}

BroadPhase2DHashGrid::BroadPhase2DHashGrid() {
	int64_t size = GLOBAL_DEF("physics_2d/bp_hash_table_size", BPHG_DEFAULT_HASH_TABLE_SIZE);
	if (size < 0 || size > BPHG_MAX_HASH_TABLE_SIZE) {
		ERR_PRINT("physics_2d/bp_hash_table_size is outside 0 to 16777216; using 4096.");
		size = BPHG_DEFAULT_HASH_TABLE_SIZE;
	}
	hash_table_size = Math::larger_prime(uint32_t(size));
	hash_table = memnew_arr(PosBin *, hash_table_size);
	for (uint32_t i = 0; i < hash_table_size; i++)
		hash_table[i] = nullptr;

	int64_t cs = GLOBAL_DEF("physics_2d/cell_size", BPHG_DEFAULT_CELL_SIZE);
	if (cs < 1 || cs > (1 << 20)) {
		ERR_PRINT("physics_2d/cell_size is outside 1 to 1048576; using 128.");
		cs = BPHG_DEFAULT_CELL_SIZE;
	}
	cell_size = int(cs);
}

BroadPhase2DHashGrid::~BroadPhase2DHashGrid() {
	for (uint32_t i = 0; i < hash_table_size; i++) {
		while (hash_table[i]) {
			PosBin *pb = hash_table[i];
			hash_table[i] = pb->next;
			memdelete(pb);
		}
	}
	memdelete_arr(hash_table);
	for (PosBin *pb : free_bins)
		memdelete(pb);

	// The pairs go with their pages. No callback runs; the space is going
	// away too.
	_each_element([](Element *p_e) { memdelete(p_e); });
	for (ElementPage *page : element_pages) {
		if (page)
			memdelete(page);
	}
	for (PairData *page : pair_pages)
		memdelete_arr(page);
}
