/*************************************************************************/
/*  broad_phase_bvh.h                                                    */
/*************************************************************************/
// The broad phase the server installs: a tree of boxes over the entries,
// each leaf holding its entry's box grown by a margin (its "fat" box), and a
// record for every two entries that may pair and whose fat boxes meet. An
// entry that moves within its fat box only re-tests its own records, in
// one array of boxes; one that leaves it is put back in the tree with a new
// fat box and its records are made again from a tree query, keeping those
// that still hold (with their pair pointers).
//
// Pairs are what the plain broad phase makes, at the same calls: two
// entries pair while their boxes overlap strictly (AABB::intersects), they
// belong to different objects and at least one of them is not static. An
// entry whose box has every size at most 1e-5 (a new one, or one moved to
// the zero box) is out of the tree: it pairs with nothing and no cull finds
// it. A box with a NaN or infinite coordinate is refused and the entry
// keeps its box. Pairs are reported synchronously inside move, set_static
// and remove, so update has nothing to do; switching the static flag
// reports only the pairs that begin or end because of it.
//
// Within one call, pairs begin and end in the order of the moved entry's
// records: those kept from before in their order, then those the query
// made. A pair's first object is the entry whose move made its record.
#ifndef VARLO_SERVERS_PHYSICS_BROAD_PHASE_BVH_H
#define VARLO_SERVERS_PHYSICS_BROAD_PHASE_BVH_H

#include "core/math/aabb.h"
#include "servers/physics/broad_phase_sw.h"

#include <vector>

class BroadPhaseBVH : public BroadPhaseSW {
public:
	// A box as its start and end corners (end = pos + size, the sum the
	// overlap test makes), the fourth lane 0.
	struct alignas(16) Box {
		float start[4];
		float end[4];
	};

private:
	static const int32_t NONE = -1;

	struct Element {
		CollisionObjectSW *owner = nullptr;
		int subindex = 0;
		uint32_t generation = 0; // of the id that names this slot
		bool used = false;
		bool _static = false;
		int32_t leaf = NONE; // its tree node; NONE while it has no box
		AABB aabb; // as given; AABB() while out of the tree
		// Per record: the other entry's slot << 1 | whether the two overlap,
		// and the record itself, at the same positions.
		std::vector<uint32_t> hot;
		std::vector<uint32_t> records;
	};

	struct Record {
		uint32_t a, b; // slots; a made the record
		uint32_t ia, ib; // its positions in a's and b's lists
		void *ud;
		bool intersect;
	};

	struct Node {
		Box box; // a leaf's fat box, or the union of the children's
		int32_t parent; // or the next free node
		int32_t child1, child2; // NONE on a leaf
		int32_t height; // 0 on a leaf
		uint32_t slot; // a leaf's entry
	};

	// What a query reads of a node with children, on two cache lines of its
	// own: the boxes its walk would test next, each child's two children
	// (or the child itself, a leaf), in the walk's order, and how to take
	// each (a node with children, or a leaf's slot). A box that meets the
	// query lies in a child that does (a node's box is the union of its
	// children's), so testing the children's children alone takes the same
	// leaves in the same order in half the node reads. Kept by _refresh
	// wherever a node's children or theirs, or their boxes, change.
	struct alignas(64) QueryLine {
		float start[3][4]; // x, y and z of each entry's start corner
		float end[3][4];
		int32_t visit[4]; // each entry: its node when it has children, else LEAF_VISIT less its slot
	};
	static const int32_t LEAF_VISIT = -2;

	std::vector<Element> elements;
	std::vector<Box> boxes; // each slot's exact box
	std::vector<uint32_t> free_slots;
	std::vector<Record> record_pool;
	std::vector<uint32_t> free_records;
	std::vector<Node> nodes;
	std::vector<QueryLine> query_lines; // one for each node, at its index
	int32_t root = NONE;
	int32_t free_node = NONE;

	// Scratch of the record rebuild and the walks, kept between calls.
	std::vector<uint32_t> marks; // per slot
	uint32_t mark_stamp = 0;
	std::vector<uint32_t> found;
	std::vector<uint32_t> flips; // _check_records': a record's place << 1 | its new overlap
	std::vector<int32_t> stack;

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	static const int SLOT_BITS = 22;
	static const uint32_t SLOT_MASK = (1u << SLOT_BITS) - 1;

	Element *_get(ID p_id);
	const Element *_get(ID p_id) const;

	int32_t _alloc_node();
	void _free_node(int32_t p_node);
	void _insert_leaf(int32_t p_leaf);
	void _remove_leaf(int32_t p_leaf);
	int32_t _balance(int32_t p_node);
	/// The query line of a node with children.
	void _refresh(int32_t p_node);
	// Rebalances and refits every node from p_from up to the root.
	void _refit_up(int32_t p_from);

	/// Slots of the entries in the tree whose fat box meets p_box, into found.
	void _query_fat(const Box &p_box);
	bool _may_pair(uint32_t p_a, uint32_t p_b) const;
	void _add_record(uint32_t p_a, uint32_t p_b);
	/// Drops the record, reporting the unpair first when it overlaps.
	void _drop_record(uint32_t p_record);
	void _flip(uint32_t p_record, bool p_intersect);
	/// Makes the slot's records again from its fat box.
	void _rebuild_records(uint32_t p_slot);
	/// Re-tests the overlap of every record of the slot.
	void _check_records(uint32_t p_slot);
	void _drop_all_records(uint32_t p_slot);
	void _set_fat(uint32_t p_slot, Node &r_leaf) const;
	/// The entries whose box passes p_hit, among those of the subtrees p_reach meets.
	template <class Hit>
	int _cull(const Box &p_reach, const Hit &p_hit, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices);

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

	/// Frees the entries and their records without unpair calls.
	~BroadPhaseBVH() override {}
};

#endif // VARLO_SERVERS_PHYSICS_BROAD_PHASE_BVH_H
