/*************************************************************************/
/*  broad_phase_octree.h                                                 */
/*************************************************************************/
// The broad phase the server installs: a thin adapter over the engine's
// pairing octree. Each element carries the pairable type 1 << its object's
// kind; a non-static element is pairable with every kind (mask 0xFFFFF), a
// static one is not pairable and has mask 0. So two static elements never
// pair (areas are static, so neither do two areas), and the octree itself
// keeps the shapes of one object apart.
//
// Pairs are reported synchronously inside move, set_static and remove, so
// update has nothing to do. Switching the static flag reports only the
// pairs that begin or end because of it. An element whose box has every size at most
// 1e-5 (a new one, or one moved to the zero box) stays out of the tree:
// it pairs with nothing and no cull finds it.
#ifndef VARLO_SERVERS_PHYSICS_BROAD_PHASE_OCTREE_H
#define VARLO_SERVERS_PHYSICS_BROAD_PHASE_OCTREE_H

#include "core/math/octree.h"
#include "servers/physics/broad_phase_sw.h"

#include <vector>

class BroadPhaseOctree : public BroadPhaseSW {
	Octree<CollisionObjectSW, true> octree;

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	// The octree moves an element between its pairable and plain lists by
	// taking it out and putting it back, which ends and begins again every
	// pair that holds across the switch: the space would drop a contact
	// pair's cached points and an area would report a body leaving and
	// entering. While set_static runs, the ends are held here, a pair that
	// begins again takes its old pointer back unreported, and only the ends
	// left over are reported.
	struct HeldUnpair {
		CollisionObjectSW *A;
		int subindex_A;
		CollisionObjectSW *B;
		int subindex_B;
		void *pairdata;
	};
	bool holding_unpairs = false;
	std::vector<HeldUnpair> held_unpairs;

	// The octree's element ids are dropped: the space only sees objects and
	// shape indices.
	static void *_pair_callback(void *self, OctreeElementID p_A, CollisionObjectSW *p_object_A, int subindex_A, OctreeElementID p_B, CollisionObjectSW *p_object_B, int subindex_B);
	static void _unpair_callback(void *self, OctreeElementID p_A, CollisionObjectSW *p_object_A, int subindex_A, OctreeElementID p_B, CollisionObjectSW *p_object_B, int subindex_B, void *pairdata);

public:
	/// Mask of a non-static element: it pairs with every kind of object.
	static const uint32_t PAIRABLE_MASK = 0xFFFFF;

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

	/// The factory the server installs as BroadPhaseSW::create_func.
	static BroadPhaseSW *_create();

	BroadPhaseOctree();
	/// Frees the elements and their pair records without unpair calls.
	~BroadPhaseOctree() override {}
};

#endif // VARLO_SERVERS_PHYSICS_BROAD_PHASE_OCTREE_H
