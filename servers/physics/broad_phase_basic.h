/*************************************************************************/
/*  broad_phase_basic.h                                                  */
/*************************************************************************/
// A broad phase that tests a moved element against every other one: the
// plain form of what the octree broad phase does, which its tests hold it
// to. Pairs are made and ended inside move, set_static and remove, so
// update has nothing left to do. Cost is linear in the element count per
// move.
//
// Pairing: two elements of one object never pair, nor two static ones; an
// element with an empty box (never moved, or moved to the zero box) pairs
// with nothing.
#ifndef VARLO_SERVERS_PHYSICS_BROAD_PHASE_BASIC_H
#define VARLO_SERVERS_PHYSICS_BROAD_PHASE_BASIC_H

#include "core/map.h"
#include "core/math/aabb.h"
#include "servers/physics/broad_phase_sw.h"

class BroadPhaseBasic : public BroadPhaseSW {
	struct Element {
		CollisionObjectSW *owner = nullptr;
		int subindex = 0;
		bool _static = false;
		bool in_space = false; // has a box
		AABB aabb;
	};

	struct PairKey {
		ID a, b; // a < b
		bool operator<(const PairKey &p_other) const { return a == p_other.a ? b < p_other.b : a < p_other.a; }
	};

	Map<ID, Element> element_map;
	Map<PairKey, void *> pair_map;
	ID current = 1;

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	static bool _pairable(const Element &p_a, const Element &p_b);
	static PairKey _key(ID p_a, ID p_b);
	/// Makes or ends the pairs of p_id against every other element.
	void _check_pairs(ID p_id);
	void _unpair(Map<PairKey, void *>::Element *p_pair);

public:
	ID create(CollisionObjectSW *p_object, int p_subindex = 0) override;
	void move(ID p_id, const AABB &p_aabb) override;
	void set_static(ID p_id, bool p_static) override;
	void remove(ID p_id) override;

	CollisionObjectSW *get_object(ID p_id) const override;
	bool is_static(ID p_id) const override;
	int get_subindex(ID p_id) const override;

	int cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;
	int cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;

	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) override;
	void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) override;

	void update() override {}

	BroadPhaseBasic() {}
	~BroadPhaseBasic() override;
};

#endif // VARLO_SERVERS_PHYSICS_BROAD_PHASE_BASIC_H
