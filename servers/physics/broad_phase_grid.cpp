/*************************************************************************/
/*  broad_phase_grid.cpp                                                 */
/*************************************************************************/
#include "servers/physics/broad_phase_grid.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"

#include <algorithm>
#include <cmath>

bool BroadPhaseGrid::CellRange::operator==(const CellRange &p_other) const {
	for (int i = 0; i < 3; i++) {
		if (from[i] != p_other.from[i] || to[i] != p_other.to[i])
			return false;
	}
	return true;
}

// Cells in the range, capped: once the product passes LARGE_CELLS it stops and returns 65, which
// callers only compare with the limit. A 4 x 4 x 4 range gives 64 and still goes into cells, while
// 5 x 4 x 4 gives 65. Stopping early also keeps the product small however wide the axes are.
int BroadPhaseGrid::CellRange::count() const {
	int64_t n = 1;
	for (int i = 0; i < 3; i++) {
		if (to[i] < from[i])
			return 0;
		n *= (int64_t)(to[i] - from[i]) + 1;
		if (n > LARGE_CELLS)
			return LARGE_CELLS + 1;
	}
	return (int)n;
}

// Puts the lower ID in the high half, so both orders of the same two elements give one key.
uint64_t BroadPhaseGrid::_pair_key(ID p_a, ID p_b) {
	if (p_a > p_b)
		std::swap(p_a, p_b);
	return ((uint64_t)p_a << 32) | p_b;
}

// The mask keeps negative indices distinct: -1 becomes 0x1FFFFF. _range_of turns away indices of a
// million or more, which fits the 2^20 available on each side of zero.
uint64_t BroadPhaseGrid::_cell_key(int p_x, int p_y, int p_z) {
	// 21 bits per axis: a million cells each way, far beyond any scene.
	return ((uint64_t)(p_x & 0x1FFFFF) << 42) | ((uint64_t)(p_y & 0x1FFFFF) << 21) | (uint64_t)(p_z & 0x1FFFFF);
}

// Both ends are inclusive and rounded down, not toward zero, so cells -1 and 0 stay separate. With
// cells of 4, an axis from -1 to 1 covers cells -1 to 0, and one from 0 to 4 covers 0 to 1.
BroadPhaseGrid::CellRange BroadPhaseGrid::_range_of(const AABB &p_aabb) {
	CellRange r;
	for (int i = 0; i < 3; i++) {
		double lo = std::floor((double)p_aabb.pos[i] / CELL_SIZE);
		double hi = std::floor((double)(p_aabb.pos[i] + p_aabb.size[i]) / CELL_SIZE);
		// Boxes beyond the grid's reach (or not numbers) count as large.
		if (!(lo > -1e6 && hi < 1e6)) {
			// 0 to 65 is 66 cells on this axis alone, enough to exceed the limit without
			// converting a huge or NaN double to int.
			r.from[i] = 0;
			r.to[i] = LARGE_CELLS + 1;
			continue;
		}
		r.from[i] = (int)lo;
		r.to[i] = (int)hi;
	}
	return r;
}

bool BroadPhaseGrid::_pairable(const Element &p_a, const Element &p_b) {
	if (p_a.owner == p_b.owner)
		return false;
	if (p_a._static && p_b._static)
		return false;
	if (!p_a.in_space || !p_b.in_space)
		return false;
	return p_a.aabb.intersects(p_b.aabb);
}

// The pointer goes into the elements vector, so it holds only until a create grows it. ID 0, IDs
// not yet handed out and removed ones give null.
BroadPhaseGrid::Element *BroadPhaseGrid::_get(ID p_id) {
	if (p_id == 0 || p_id >= elements.size() || !elements[p_id].alive)
		return nullptr;
	return &elements[p_id];
}

const BroadPhaseGrid::Element *BroadPhaseGrid::_get(ID p_id) const {
	if (p_id == 0 || p_id >= elements.size() || !elements[p_id].alive)
		return nullptr;
	return &elements[p_id];
}

// Works from the stored range and large flag, not from the box, so both must still be those that
// _link left. The range is emptied afterwards.
void BroadPhaseGrid::_unlink(ID p_id, Element &p_e) {
	if (p_e.large) {
		large.erase(std::remove(large.begin(), large.end(), p_id), large.end());
		p_e.large = false;
		return;
	}
	const CellRange &r = p_e.cells;
	for (int x = r.from[0]; x <= r.to[0]; x++) {
		for (int y = r.from[1]; y <= r.to[1]; y++) {
			for (int z = r.from[2]; z <= r.to[2]; z++) {
				auto it = cells.find(_cell_key(x, y, z));
				if (it == cells.end())
					continue;
				std::vector<ID> &list = it->second;
				list.erase(std::remove(list.begin(), list.end(), p_id), list.end());
				// Drops emptied cells, so the map doesn't keep growing as elements travel.
				if (list.empty())
					cells.erase(it);
			}
		}
	}
	p_e.cells = CellRange();
}

void BroadPhaseGrid::_link(ID p_id, Element &p_e) {
	CellRange r = _range_of(p_e.aabb);
	if (r.count() > LARGE_CELLS) {
		p_e.large = true;
		large.push_back(p_id);
		return;
	}
	p_e.cells = r;
	for (int x = r.from[0]; x <= r.to[0]; x++) {
		for (int y = r.from[1]; y <= r.to[1]; y++) {
			for (int z = r.from[2]; z <= r.to[2]; z++)
				cells[_cell_key(x, y, z)].push_back(p_id);
		}
	}
}

// The callback gets the element with the lower ID first, whichever one moved. Its return value is
// kept and handed back when the pair ends.
void BroadPhaseGrid::_pair(ID p_a, ID p_b) {
	ID lo = MIN(p_a, p_b), hi = MAX(p_a, p_b);
	Element &a = elements[lo];
	Element &b = elements[hi];
	a.partners.push_back(hi);
	b.partners.push_back(lo);
	void *data = pair_callback ? pair_callback(a.owner, a.subindex, b.owner, b.subindex, pair_userdata) : nullptr;
	pairs[_pair_key(lo, hi)] = data;
}

void BroadPhaseGrid::_unpair(ID p_a, ID p_b) {
	ID lo = MIN(p_a, p_b), hi = MAX(p_a, p_b);
	auto it = pairs.find(_pair_key(lo, hi));
	ERR_FAIL_COND(it == pairs.end());
	void *data = it->second;
	// The entry and both partner links go before the callback runs, so it sees the pair already
	// ended.
	pairs.erase(it);
	Element &a = elements[lo];
	Element &b = elements[hi];
	a.partners.erase(std::remove(a.partners.begin(), a.partners.end(), hi), a.partners.end());
	b.partners.erase(std::remove(b.partners.begin(), b.partners.end(), lo), b.partners.end());
	if (unpair_callback)
		unpair_callback(a.owner, a.subindex, b.owner, b.subindex, data, unpair_userdata);
}

template <class F>
void BroadPhaseGrid::_for_candidates(const AABB &p_aabb, F p_fn) {
	// A new pass number makes all earlier stamps stale without clearing them. An element listed in
	// several cells is then reported once. p_fn must not start another query: that would change
	// query_pass mid-walk and elements could be reported again.
	query_pass++;
	CellRange r = _range_of(p_aabb);
	if (r.count() > LARGE_CELLS) {
		// A box over many cells: every element is a candidate.
		for (ID id = 1; id < elements.size(); id++) {
			if (elements[id].alive)
				p_fn(id);
		}
		return;
	}
	for (int x = r.from[0]; x <= r.to[0]; x++) {
		for (int y = r.from[1]; y <= r.to[1]; y++) {
			for (int z = r.from[2]; z <= r.to[2]; z++) {
				auto it = cells.find(_cell_key(x, y, z));
				if (it == cells.end())
					continue;
				for (size_t i = 0; i < it->second.size(); i++) {
					ID id = it->second[i];
					Element &e = elements[id];
					if (e.query_stamp == query_pass)
						continue;
					e.query_stamp = query_pass;
					p_fn(id);
				}
			}
		}
	}
	for (size_t i = 0; i < large.size(); i++) {
		ID id = large[i];
		Element &e = elements[id];
		if (e.query_stamp == query_pass)
			continue;
		e.query_stamp = query_pass;
		p_fn(id);
	}
}

// Ends old pairs before making new ones. An element that has just lost its box fails _pairable
// with every partner, so all its pairs end and no search follows.
void BroadPhaseGrid::_check_pairs(ID p_id) {
	// The partner list changes while it is walked: walk a copy.
	std::vector<ID> partners = elements[p_id].partners;
	for (ID other : partners) {
		if (!_pairable(elements[p_id], elements[other]))
			_unpair(p_id, other);
	}
	if (!elements[p_id].in_space)
		return;
	AABB box = elements[p_id].aabb;
	std::vector<ID> fresh;
	_for_candidates(box, [&](ID p_other) {
		if (p_other == p_id)
			return;
		if (!_pairable(elements[p_id], elements[p_other]))
			return;
		const std::vector<ID> &partners = elements[p_id].partners;
		if (std::find(partners.begin(), partners.end(), p_other) != partners.end())
			return;
		fresh.push_back(p_other);
	});
	// The pair callbacks run after the walk: they must not see it half done.
	for (ID other : fresh)
		_pair(p_id, other);
}

BroadPhaseSW::ID BroadPhaseGrid::create(CollisionObjectSW *p_object, int p_subindex) {
	if (elements.empty())
		elements.resize(1); // ID 0 is never handed out
	ID id = elements.size();
	elements.emplace_back();
	Element &e = elements.back();
	e.alive = true;
	e.owner = p_object;
	e.subindex = p_subindex;
	return id;
}

// Cell lists are touched only when the range, the large state or the presence of a box changes.
// Pairs are checked regardless, since overlaps can begin or end within the same cells: a unit box
// going from x = 1 to x = 2 stays in cell 0.
void BroadPhaseGrid::move(ID p_id, const AABB &p_aabb) {
	Element *ep = _get(p_id);
	ERR_FAIL_COND(!ep);
	Element &e = *ep;
	bool in_space = !(p_aabb == AABB());
	CellRange r = _range_of(p_aabb);
	bool relink = e.in_space != in_space || e.large != (r.count() > LARGE_CELLS) || !(e.cells == r);
	if (relink && e.in_space)
		_unlink(p_id, e);
	// _link computes the range from the stored box, so the box must be set first.
	e.aabb = p_aabb;
	if (relink && in_space)
		_link(p_id, e);
	e.in_space = in_space;
	_check_pairs(p_id);
}

void BroadPhaseGrid::set_static(ID p_id, bool p_static) {
	Element *e = _get(p_id);
	ERR_FAIL_COND(!e);
	e->_static = p_static;
	_check_pairs(p_id);
}

void BroadPhaseGrid::remove(ID p_id) {
	Element *ep = _get(p_id);
	ERR_FAIL_COND(!ep);
	std::vector<ID> partners = ep->partners;
	for (ID other : partners)
		_unpair(p_id, other);
	// Looked up again because an unpair callback that creates an element may have moved the
	// vector's storage.
	Element &e = elements[p_id];
	if (e.in_space)
		_unlink(p_id, e);
	// Clears alive too, so _get refuses this ID from now on.
	e = Element(); // a dead slot
}

CollisionObjectSW *BroadPhaseGrid::get_object(ID p_id) const {
	const Element *e = _get(p_id);
	ERR_FAIL_COND_V(!e, nullptr);
	return e->owner;
}

bool BroadPhaseGrid::is_static(ID p_id) const {
	const Element *e = _get(p_id);
	ERR_FAIL_COND_V(!e, false);
	return e->_static;
}

int BroadPhaseGrid::get_subindex(ID p_id) const {
	const Element *e = _get(p_id);
	ERR_FAIL_COND_V(!e, -1);
	return e->subindex;
}

// Gathers candidates from the segment's bounding box, then tests each box against the segment
// itself. A long segment can exceed the cell limit: 300 units along x spans 76 cells, so every
// live element is tested.
int BroadPhaseGrid::cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	AABB box(p_from, Vector3());
	box.expand_to(p_to);
	int rc = 0;
	_for_candidates(box, [&](ID p_id) {
		// Once the array is full, the walk goes on but further hits are dropped, so which ones are
		// kept depends on visiting order, not distance.
		if (rc >= p_max_results)
			return;
		const Element &e = elements[p_id];
		if (!e.in_space || !e.aabb.intersects_segment(p_from, p_to))
			return;
		p_results[rc] = e.owner;
		if (p_result_indices)
			p_result_indices[rc] = e.subindex;
		rc++;
	});
	return rc;
}

int BroadPhaseGrid::cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	int rc = 0;
	_for_candidates(p_aabb, [&](ID p_id) {
		if (rc >= p_max_results)
			return;
		const Element &e = elements[p_id];
		if (!e.in_space || !e.aabb.intersects(p_aabb))
			return;
		p_results[rc] = e.owner;
		if (p_result_indices)
			p_result_indices[rc] = e.subindex;
		rc++;
	});
	return rc;
}

// Pairs that already exist are not reported to a newly set callback, and those made while none was
// set carry null data.
void BroadPhaseGrid::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhaseGrid::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}

BroadPhaseSW *BroadPhaseGrid::_create() {
	return memnew(BroadPhaseGrid);
}
