/*************************************************************************/
/*  broad_phase_grid.h                                                   */
/*************************************************************************/
// The broad phase the server installs: a uniform grid of cubic cells
// hashed by their integer coordinates, each listing the elements whose box
// touches it. An element whose box spans more than LARGE_CELLS cells (a
// ground, a wall) is kept apart in a list every query and move also tests,
// so it costs one entry instead of thousands of cells.
//
// Pairs are made and ended inside move, set_static and remove, so update
// has nothing to do. Each element keeps the list of its partners: a move
// re-tests only them for the end of a pair, and only the elements of its
// cells (and the large ones) for a new pair.
//
// Pairing: two elements of one object never pair, nor two static ones; an
// element that was never given a box (or was given the zero box) pairs with
// nothing.
#ifndef VARLO_SERVERS_PHYSICS_BROAD_PHASE_GRID_H
#define VARLO_SERVERS_PHYSICS_BROAD_PHASE_GRID_H

#include "core/math/aabb.h"
#include "servers/physics/broad_phase_sw.h"

#include <unordered_map>
#include <vector>

class BroadPhaseGrid : public BroadPhaseSW {
public:
	/// Side of a cell, in world units: about twice a common body's size.
	static constexpr real_t CELL_SIZE = 4.0;
	/// More cells than this and an element is kept in the large list.
	static const int LARGE_CELLS = 64;

private:
	struct CellRange {
		int from[3] = { 0, 0, 0 };
		int to[3] = { -1, -1, -1 }; // inclusive; empty when to < from
		bool operator==(const CellRange &p_other) const;
		int count() const;
	};

	struct Element {
		CollisionObjectSW *owner = nullptr;
		int subindex = 0;
		bool _static = false;
		bool in_space = false; // has a box
		bool large = false;
		AABB aabb;
		CellRange cells;
		std::vector<ID> partners;
		uint64_t query_stamp = 0;
		bool alive = false;
	};

	// Indexed by ID: IDs are handed out in order and never reused, so a
	// removed element leaves a dead slot rather than a search.
	std::vector<Element> elements;
	std::unordered_map<uint64_t, std::vector<ID>> cells;
	std::unordered_map<uint64_t, void *> pairs; // key: lower id << 32 | higher id
	std::vector<ID> large;
	/// The live element of p_id, or null.
	Element *_get(ID p_id);
	const Element *_get(ID p_id) const;
	uint64_t query_pass = 0;

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	static uint64_t _pair_key(ID p_a, ID p_b);
	static uint64_t _cell_key(int p_x, int p_y, int p_z);
	static CellRange _range_of(const AABB &p_aabb);
	static bool _pairable(const Element &p_a, const Element &p_b);

	void _unlink(ID p_id, Element &p_e);
	void _link(ID p_id, Element &p_e);
	void _pair(ID p_a, ID p_b);
	void _unpair(ID p_a, ID p_b);
	/// Ends the pairs of p_id that no longer hold, makes the new ones.
	void _check_pairs(ID p_id);
	/// Calls p_fn(id) once for every element whose cells or large entry
	/// may touch p_aabb.
	template <class F>
	void _for_candidates(const AABB &p_aabb, F p_fn);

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

	/// The factory the server installs as BroadPhaseSW::create_func.
	static BroadPhaseSW *_create();

	BroadPhaseGrid() {}
	~BroadPhaseGrid() override {}
};

#endif // VARLO_SERVERS_PHYSICS_BROAD_PHASE_GRID_H
