/*************************************************************************/
/*  broad_phase_basic.cpp                                                */
/*************************************************************************/
#include "servers/physics/broad_phase_basic.h"

#include "core/error_macros.h"

// Holds the elements by id and, in a second map, the pairs now in force, and reports each pair's
// start and end through two callbacks. A change of box or static flag is written to the element
// first; _check_pairs then sets what _pairable wants against what pair_map holds and acts on the
// difference. What the pair callback returns is kept with the pair and handed to the unpair
// callback. The cull methods read the elements alone and leave the pairs as they are.
bool BroadPhaseBasic::_pairable(const Element &p_a, const Element &p_b) {
	if (p_a.owner == p_b.owner)
		return false;
	if (p_a._static && p_b._static)
		return false;
	if (!p_a.in_space || !p_b.in_space)
		return false;
	return p_a.aabb.intersects(p_b.aabb);
}

// The smaller id goes first, so a pair has one key whichever element moved: 7 and 3 give a = 3, b
// = 7, as do 3 and 7. The callbacks get the two elements in this order too.
BroadPhaseBasic::PairKey BroadPhaseBasic::_key(ID p_a, ID p_b) {
	PairKey k;
	k.a = MIN(p_a, p_b);
	k.b = MAX(p_a, p_b);
	return k;
}

void BroadPhaseBasic::_unpair(Map<PairKey, void *>::Element *p_pair) {
	// Key and data are copied out first, as the erase destroys the entry that holds them.
	PairKey k = p_pair->key();
	void *data = p_pair->get();
	pair_map.erase(p_pair);
	const Element &a = element_map[k.a];
	const Element &b = element_map[k.b];
	if (unpair_callback)
		unpair_callback(a.owner, a.subindex, b.owner, b.subindex, data, unpair_userdata);
}

void BroadPhaseBasic::_check_pairs(ID p_id) {
	// The element is looked up again after each callback: a callback may
	// add nothing to the map, but the references must not outlive a change.
	for (Map<ID, Element>::Element *E = element_map.front(); E; E = E->next()) {
		if (E->key() == p_id)
			continue;
		PairKey k = _key(p_id, E->key());
		bool want = _pairable(element_map[p_id], E->get());
		Map<PairKey, void *>::Element *P = pair_map.find(k);
		// A pair both wanted and present takes neither branch: it keeps its data and no callback
		// runs.
		if (want && !P) {
			const Element &a = element_map[k.a];
			const Element &b = element_map[k.b];
			void *data = pair_callback ? pair_callback(a.owner, a.subindex, b.owner, b.subindex, pair_userdata) : nullptr;
			// Stored even without a pair callback, with null data, or the next check would take
			// the pair for a new one.
			pair_map.insert(k, data);
		} else if (!want && P) {
			_unpair(P);
		}
	}
}

BroadPhaseSW::ID BroadPhaseBasic::create(CollisionObjectSW *p_object, int p_subindex) {
	ID id = current++;
	Element e;
	e.owner = p_object;
	e.subindex = p_subindex;
	element_map[id] = e;
	return id;
}

void BroadPhaseBasic::move(ID p_id, const AABB &p_aabb) {
	Map<ID, Element>::Element *E = element_map.find(p_id);
	ERR_FAIL_COND(!E);
	E->get().aabb = p_aabb;
	// Moving to the zero box thus makes _pairable fail against every element, and the check below
	// ends all pairs of this one.
	E->get().in_space = !(p_aabb == AABB());
	_check_pairs(p_id);
}

void BroadPhaseBasic::set_static(ID p_id, bool p_static) {
	Map<ID, Element>::Element *E = element_map.find(p_id);
	ERR_FAIL_COND(!E);
	E->get()._static = p_static;
	_check_pairs(p_id);
}

void BroadPhaseBasic::remove(ID p_id) {
	Map<ID, Element>::Element *E = element_map.find(p_id);
	ERR_FAIL_COND(!E);
	// End every pair of the element before it is forgotten.
	Map<PairKey, void *>::Element *P = pair_map.front();
	while (P) {
		// The next entry is fetched before _unpair erases this one.
		Map<PairKey, void *>::Element *N = P->next();
		if (P->key().a == p_id || P->key().b == p_id)
			_unpair(P);
		P = N;
	}
	// Erased last, because _unpair reads owner and subindex of both elements from element_map.
	element_map.erase(p_id);
}

CollisionObjectSW *BroadPhaseBasic::get_object(ID p_id) const {
	const Map<ID, Element>::Element *E = element_map.find(p_id);
	ERR_FAIL_COND_V(!E, nullptr);
	return E->get().owner;
}

bool BroadPhaseBasic::is_static(ID p_id) const {
	const Map<ID, Element>::Element *E = element_map.find(p_id);
	ERR_FAIL_COND_V(!E, false);
	return E->get()._static;
}

int BroadPhaseBasic::get_subindex(ID p_id) const {
	const Map<ID, Element>::Element *E = element_map.find(p_id);
	ERR_FAIL_COND_V(!E, -1);
	return E->get().subindex;
}

int BroadPhaseBasic::cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	int rc = 0;
	// The walk goes by rising id, so when the results fill up, the lowest ids are the ones kept.
	for (Map<ID, Element>::Element *E = element_map.front(); E && rc < p_max_results; E = E->next()) {
		const Element &e = E->get();
		if (!e.in_space || !e.aabb.intersects_segment(p_from, p_to))
			continue;
		p_results[rc] = e.owner;
		if (p_result_indices)
			p_result_indices[rc] = e.subindex;
		rc++;
	}
	return rc;
}

int BroadPhaseBasic::cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	int rc = 0;
	for (Map<ID, Element>::Element *E = element_map.front(); E && rc < p_max_results; E = E->next()) {
		const Element &e = E->get();
		if (!e.in_space || !e.aabb.intersects(p_aabb))
			continue;
		p_results[rc] = e.owner;
		if (p_result_indices)
			p_result_indices[rc] = e.subindex;
		rc++;
	}
	return rc;
}

void BroadPhaseBasic::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhaseBasic::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}

BroadPhaseBasic::~BroadPhaseBasic() {
}
