/*************************************************************************/
/*  broad_phase_octree.cpp                                               */
/*************************************************************************/
#include "servers/physics/broad_phase_octree.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "servers/physics/collision_object_sw.h"

// Forwards broad-phase calls to the octree and turns the octree's pair events into the callbacks
// the space installed. The constructor registers both static callbacks with this object as their
// userdata, so they run inside the octree calls that change pairs. Only set_static opens a holding
// window: _unpair_callback then queues ends in held_unpairs, and _pair_callback searches that list
// before it reports a new pair.
void *BroadPhaseOctree::_pair_callback(void *self, OctreeElementID p_A, CollisionObjectSW *p_object_A, int subindex_A, OctreeElementID p_B, CollisionObjectSW *p_object_B, int subindex_B) {
	BroadPhaseOctree *bpo = static_cast<BroadPhaseOctree *>(self);
	for (size_t i = 0; i < bpo->held_unpairs.size(); i++) {
		const HeldUnpair &h = bpo->held_unpairs[i];
		// Either order matches: a held (X, 0, Y, 2) is also found by a call with (Y, 2, X, 0).
		bool same = (h.A == p_object_A && h.subindex_A == subindex_A && h.B == p_object_B && h.subindex_B == subindex_B) ||
				(h.A == p_object_B && h.subindex_A == subindex_B && h.B == p_object_A && h.subindex_B == subindex_A);
		if (same) {
			void *pairdata = h.pairdata;
			// Taken off the list so that set_static does not report this pair as ended.
			bpo->held_unpairs.erase(bpo->held_unpairs.begin() + i);
			return pairdata; // the pair never ended
		}
	}
	if (!bpo->pair_callback)
		return nullptr;
	return bpo->pair_callback(p_object_A, subindex_A, p_object_B, subindex_B, bpo->pair_userdata);
}

void BroadPhaseOctree::_unpair_callback(void *self, OctreeElementID p_A, CollisionObjectSW *p_object_A, int subindex_A, OctreeElementID p_B, CollisionObjectSW *p_object_B, int subindex_B, void *pairdata) {
	BroadPhaseOctree *bpo = static_cast<BroadPhaseOctree *>(self);
	if (bpo->holding_unpairs) {
		bpo->held_unpairs.push_back({ p_object_A, subindex_A, p_object_B, subindex_B, pairdata });
		return;
	}
	if (!bpo->unpair_callback)
		return;
	bpo->unpair_callback(p_object_A, subindex_A, p_object_B, subindex_B, pairdata, bpo->unpair_userdata);
}

BroadPhaseSW::ID BroadPhaseOctree::create(CollisionObjectSW *p_object, int p_subindex) {
	ERR_FAIL_COND_V(!p_object, 0);
	// The entry starts unpairable with mask 0, so it counts as static until set_static says
	// otherwise. The type bit is 1 for an area (1 << 0) and 2 for a body (1 << 1).
	return octree.create(p_object, AABB(), p_subindex, false, 1 << p_object->get_type(), 0);
}

void BroadPhaseOctree::move(ID p_id, const AABB &p_aabb) {
	octree.move(p_id, p_aabb);
}

void BroadPhaseOctree::set_static(ID p_id, bool p_static) {
	CollisionObjectSW *it = octree.get(p_id);
	if (!it)
		return; // the octree has reported the unknown id
	holding_unpairs = true;
	octree.set_pairable(p_id, !p_static, 1 << it->get_type(), p_static ? 0 : PAIRABLE_MASK);
	holding_unpairs = false;
	std::vector<HeldUnpair> ended;
	// The member list is emptied before any callback runs, so a callback that calls set_static
	// again cannot disturb the loop below. With no callback installed, the held ends are simply
	// dropped.
	ended.swap(held_unpairs);
	if (!unpair_callback)
		return;
	for (const HeldUnpair &h : ended)
		unpair_callback(h.A, h.subindex_A, h.B, h.subindex_B, h.pairdata, unpair_userdata);
}

void BroadPhaseOctree::remove(ID p_id) {
	// Nothing is held here, so the entry's pair ends reach the unpair callback during the erase.
	octree.erase(p_id);
}

CollisionObjectSW *BroadPhaseOctree::get_object(ID p_id) const {
	CollisionObjectSW *it = octree.get(p_id);
	ERR_FAIL_COND_V(!it, __null);
	return it;
}

bool BroadPhaseOctree::is_static(ID p_id) const {
	return !octree.is_pairable(p_id);
}

int BroadPhaseOctree::get_subindex(ID p_id) const {
	return octree.get_subindex(p_id);
}

int BroadPhaseOctree::cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	// The mask has every type bit set, so neither areas nor bodies are filtered out.
	return octree.cull_segment(p_from, p_to, p_results, p_max_results, p_result_indices, 0xFFFFFFFF);
}

int BroadPhaseOctree::cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	return octree.cull_AABB(p_aabb, p_results, p_max_results, p_result_indices, 0xFFFFFFFF);
}

void BroadPhaseOctree::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	// Only stored: pairs that already exist are not replayed to a new callback.
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhaseOctree::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}

BroadPhaseSW *BroadPhaseOctree::_create() {
	return memnew(BroadPhaseOctree);
}

BroadPhaseOctree::BroadPhaseOctree() :
		octree(1.0) {
	// The octree keeps this address, so the object must stay where it was built.
	octree.set_pair_callback(_pair_callback, this);
	octree.set_unpair_callback(_unpair_callback, this);
}
