/*************************************************************************/
/*  broad_phase_bvh.cpp                                                  */
/*************************************************************************/
#include "servers/physics/broad_phase_bvh.h"

#include "core/error_macros.h"
#include "core/math/math_finite.h"
#include "core/os/memory.h"
#include "servers/physics/collision_object_sw.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

typedef BroadPhaseBVH::Box BvhBox;

// A moving entry's fat box reaches this share of its largest size past its
// box on every side: a body falling or sliding leaves it every few steps,
// not every step, and the records it holds stay few.
const float bvh_fat_share = 0.25f;

inline BvhBox bvh_box(const AABB &p_aabb) {
	BvhBox b;
	for (int i = 0; i < 3; i++) {
		b.start[i] = p_aabb.pos[i];
		b.end[i] = p_aabb.pos[i] + p_aabb.size[i];
	}
	b.start[3] = 0;
	b.end[3] = 0;
	return b;
}

inline BvhBox bvh_merge(const BvhBox &p_a, const BvhBox &p_b) {
	BvhBox m;
	for (int i = 0; i < 4; i++) {
		m.start[i] = std::min(p_a.start[i], p_b.start[i]);
		m.end[i] = std::max(p_a.end[i], p_b.end[i]);
	}
	return m;
}

// Half the surface area: the cost of a node in the insertion descent.
inline float bvh_area(const BvhBox &p_b) {
	float dx = p_b.end[0] - p_b.start[0];
	float dy = p_b.end[1] - p_b.start[1];
	float dz = p_b.end[2] - p_b.start[2];
	return dx * dy + dy * dz + dz * dx;
}

// Faces touching count as meeting: candidates may be more than the pairs.
inline bool bvh_meet(const BvhBox &p_a, const BvhBox &p_b) {
	for (int i = 0; i < 3; i++) {
		if (p_a.start[i] > p_b.end[i] || p_a.end[i] < p_b.start[i])
			return false;
	}
	return true;
}

inline bool bvh_holds(const BvhBox &p_outer, const BvhBox &p_inner) {
	for (int i = 0; i < 3; i++) {
		if (p_inner.start[i] < p_outer.start[i] || p_inner.end[i] > p_outer.end[i])
			return false;
	}
	return true;
}

// The reports quote this name.
inline bool bvh_finite(const AABB &p_aabb) {
	return is_finite(p_aabb);
}

} // namespace

// ---- ids ----------------------------------------------------------------------

BroadPhaseBVH::Element *BroadPhaseBVH::_get(ID p_id) {
	return const_cast<Element *>(static_cast<const BroadPhaseBVH *>(this)->_get(p_id));
}

const BroadPhaseBVH::Element *BroadPhaseBVH::_get(ID p_id) const {
	uint32_t slot = (p_id & SLOT_MASK) - 1;
	if ((p_id & SLOT_MASK) == 0 || slot >= elements.size())
		return nullptr;
	const Element &e = elements[slot];
	if (!e.used || e.generation != (p_id >> SLOT_BITS))
		return nullptr;
	return &e;
}

// ---- tree -----------------------------------------------------------------------

int32_t BroadPhaseBVH::_alloc_node() {
	int32_t n;
	if (free_node != NONE) {
		n = free_node;
		free_node = nodes[n].parent;
	} else {
		n = int32_t(nodes.size());
		nodes.push_back(Node());
		query_lines.push_back(QueryLine());
	}
	Node &node = nodes[n];
	node.parent = NONE;
	node.child1 = NONE;
	node.child2 = NONE;
	node.height = 0;
	node.slot = 0;
	return n;
}

void BroadPhaseBVH::_free_node(int32_t p_node) {
	nodes[p_node].parent = free_node;
	nodes[p_node].height = -1;
	free_node = p_node;
}

int32_t BroadPhaseBVH::_balance(int32_t p_node) {
	Node &low = nodes[p_node];
	if (low.child1 == NONE || low.height < 2)
		return p_node;
	const int lean = nodes[low.child2].height - nodes[low.child1].height;
	if (lean >= -1 && lean <= 1)
		return p_node;

	// The taller child takes the node's place with the node as its first
	// child. Of the taller child's own two, it keeps the taller and hands
	// the other down into the slot it left in the node.
	const bool second_taller = lean > 1;
	const int32_t top = second_taller ? low.child2 : low.child1;
	const int32_t stays = second_taller ? low.child1 : low.child2;
	Node &high = nodes[top];
	const bool first_kept = nodes[high.child1].height > nodes[high.child2].height;
	const int32_t kept = first_kept ? high.child1 : high.child2;
	const int32_t handed = first_kept ? high.child2 : high.child1;

	high.child1 = p_node;
	high.child2 = kept;
	high.parent = low.parent;
	low.parent = top;
	if (high.parent != NONE) {
		Node &above = nodes[high.parent];
		(above.child1 == p_node ? above.child1 : above.child2) = top;
	} else {
		root = top;
	}
	(second_taller ? low.child2 : low.child1) = handed;
	nodes[handed].parent = p_node;

	low.box = bvh_merge(nodes[stays].box, nodes[handed].box);
	low.height = 1 + std::max(nodes[stays].height, nodes[handed].height);
	_refresh(p_node); // the walk up goes on from top, above it
	high.box = bvh_merge(low.box, nodes[kept].box);
	high.height = 1 + std::max(low.height, nodes[kept].height);
	return top;
}

void BroadPhaseBVH::_refresh(int32_t p_node) {
	QueryLine &line = query_lines[p_node];
	int entry = 0;
	auto put = [&](int32_t p_entry) {
		const Node &e = nodes[p_entry];
		for (int i = 0; i < 3; i++) {
			line.start[i][entry] = e.box.start[i];
			line.end[i][entry] = e.box.end[i];
		}
		line.visit[entry] = e.child1 == NONE ? LEAF_VISIT - int32_t(e.slot) : p_entry;
		entry++;
	};
	const Node &n = nodes[p_node];
	for (int32_t child : { n.child1, n.child2 }) {
		const Node &c = nodes[child];
		if (c.child1 == NONE) {
			put(child);
		} else {
			put(c.child1);
			put(c.child2);
		}
	}
	// Entries left over meet nothing: they start past every end.
	for (; entry < 4; entry++) {
		for (int i = 0; i < 3; i++) {
			line.start[i][entry] = INFINITY;
			line.end[i][entry] = -INFINITY;
		}
		line.visit[entry] = 0;
	}
}

void BroadPhaseBVH::_refit_up(int32_t p_from) {
	for (int32_t index = p_from; index != NONE; index = nodes[index].parent) {
		index = _balance(index);
		Node &n = nodes[index];
		n.height = 1 + std::max(nodes[n.child1].height, nodes[n.child2].height);
		n.box = bvh_merge(nodes[n.child1].box, nodes[n.child2].box);
		_refresh(index);
	}
}

void BroadPhaseBVH::_insert_leaf(int32_t p_leaf) {
	if (root == NONE) {
		root = p_leaf;
		nodes[root].parent = NONE;
		return;
	}

	// Down the side whose box grows least, until making the leaf a sibling
	// of the node reached is cheaper than going further. Going down, each
	// node passed grows by the leaf's box: that growth is paid by both
	// children's ways alike.
	const BvhBox leaf_box = nodes[p_leaf].box;
	int32_t index = root;
	while (nodes[index].child1 != NONE) {
		const Node &n = nodes[index];
		const float with_leaf = bvh_area(bvh_merge(n.box, leaf_box));
		const float pair_here = 2 * with_leaf;
		const float growth = 2 * (with_leaf - bvh_area(n.box));
		const int32_t sides[2] = { n.child1, n.child2 };
		float down[2];
		for (int k = 0; k < 2; k++) {
			const Node &c = nodes[sides[k]];
			down[k] = bvh_area(bvh_merge(leaf_box, c.box)) + growth;
			if (c.child1 != NONE)
				down[k] -= bvh_area(c.box);
		}
		if (pair_here < down[0] && pair_here < down[1])
			break;
		index = down[0] < down[1] ? sides[0] : sides[1];
	}

	int32_t sibling = index;
	int32_t new_parent = _alloc_node(); // may move the nodes
	int32_t old_parent = nodes[sibling].parent;
	Node &np = nodes[new_parent];
	np.parent = old_parent;
	np.box = bvh_merge(leaf_box, nodes[sibling].box);
	np.height = nodes[sibling].height + 1;
	np.child1 = sibling;
	np.child2 = p_leaf;
	if (old_parent != NONE) {
		if (nodes[old_parent].child1 == sibling)
			nodes[old_parent].child1 = new_parent;
		else
			nodes[old_parent].child2 = new_parent;
	} else {
		root = new_parent;
	}
	nodes[sibling].parent = new_parent;
	nodes[p_leaf].parent = new_parent;

	_refit_up(new_parent);
}

void BroadPhaseBVH::_remove_leaf(int32_t p_leaf) {
	if (p_leaf == root) {
		root = NONE;
		return;
	}
	int32_t parent = nodes[p_leaf].parent;
	int32_t grand = nodes[parent].parent;
	int32_t sibling = nodes[parent].child1 == p_leaf ? nodes[parent].child2 : nodes[parent].child1;
	_free_node(parent);
	if (grand == NONE) {
		root = sibling;
		nodes[sibling].parent = NONE;
		return;
	}
	if (nodes[grand].child1 == parent)
		nodes[grand].child1 = sibling;
	else
		nodes[grand].child2 = sibling;
	nodes[sibling].parent = grand;
	_refit_up(grand);
}

void BroadPhaseBVH::_query_fat(const Box &p_box) {
	found.clear();
	if (root == NONE || !bvh_meet(nodes[root].box, p_box))
		return;
	if (nodes[root].child1 == NONE) {
		found.push_back(nodes[root].slot);
		return;
	}
	// A node on the stack met the box already: its query line's entries
	// are tested together, and only those that meet are taken, the first
	// on top, so the leaves come in the order of a walk that tests each
	// node as it takes it. A leaf is taken as its slot, from the line.
	const size_t depth = 2 * size_t(nodes[root].height) + 4;
	if (stack.size() < depth)
		stack.resize(depth);
	int32_t *const bottom = stack.data();
	int32_t *top = bottom;
	*top++ = root;
	const QueryLine *const lines = query_lines.data();
#if defined(__SSE2__)
	const __m128 start_x = _mm_set1_ps(p_box.start[0]), start_y = _mm_set1_ps(p_box.start[1]), start_z = _mm_set1_ps(p_box.start[2]);
	const __m128 end_x = _mm_set1_ps(p_box.end[0]), end_y = _mm_set1_ps(p_box.end[1]), end_z = _mm_set1_ps(p_box.end[2]);
#endif
	while (top != bottom) {
		const int32_t visit = *--top;
		if (visit < 0) {
			found.push_back(uint32_t(LEAF_VISIT - visit));
			continue;
		}
		const QueryLine &line = lines[visit];
#if defined(__SSE2__)
		// bvh_meet on the corners, an entry on each lane: apart when one box
		// starts past the other's end on any axis.
		__m128 apart = _mm_or_ps(_mm_cmpgt_ps(_mm_load_ps(line.start[0]), end_x), _mm_cmplt_ps(_mm_load_ps(line.end[0]), start_x));
		apart = _mm_or_ps(apart, _mm_or_ps(_mm_cmpgt_ps(_mm_load_ps(line.start[1]), end_y), _mm_cmplt_ps(_mm_load_ps(line.end[1]), start_y)));
		apart = _mm_or_ps(apart, _mm_or_ps(_mm_cmpgt_ps(_mm_load_ps(line.start[2]), end_z), _mm_cmplt_ps(_mm_load_ps(line.end[2]), start_z)));
		const int meet = ~_mm_movemask_ps(apart);
#else
		int meet = 0;
		for (int k = 0; k < 4; k++) {
			bool apart = false;
			for (int i = 0; i < 3; i++)
				apart = apart || line.start[i][k] > p_box.end[i] || line.end[i][k] < p_box.start[i];
			meet |= int(!apart) << k;
		}
#endif
		// A node taken leaves three waiting entries at most for the two
		// levels under it: the stack never reaches past twice the root's
		// height and four.
		for (int k = 3; k >= 0; k--) {
			*top = line.visit[k];
			top += (meet >> k) & 1;
		}
	}
}

void BroadPhaseBVH::_set_fat(uint32_t p_slot, Node &r_leaf) const {
	const Element &e = elements[p_slot];
	const Box &b = boxes[p_slot];
	// A static entry seldom moves: its fat box is its box.
	float margin = 0;
	if (!e._static)
		margin = bvh_fat_share * std::max(e.aabb.size.x, std::max(e.aabb.size.y, e.aabb.size.z));
	for (int i = 0; i < 3; i++) {
		r_leaf.box.start[i] = b.start[i] - margin;
		r_leaf.box.end[i] = b.end[i] + margin;
	}
	r_leaf.box.start[3] = 0;
	r_leaf.box.end[3] = 0;
	r_leaf.slot = p_slot;
}

// ---- records -----------------------------------------------------------------

bool BroadPhaseBVH::_may_pair(uint32_t p_a, uint32_t p_b) const {
	const Element &a = elements[p_a];
	const Element &b = elements[p_b];
	return a.owner != b.owner && !(a._static && b._static);
}

void BroadPhaseBVH::_add_record(uint32_t p_a, uint32_t p_b) {
	uint32_t r;
	if (free_records.empty()) {
		r = uint32_t(record_pool.size());
		record_pool.push_back(Record());
	} else {
		r = free_records.back();
		free_records.pop_back();
	}
	Element &a = elements[p_a];
	Element &b = elements[p_b];
	Record &rec = record_pool[r];
	rec.a = p_a;
	rec.b = p_b;
	rec.ia = uint32_t(a.hot.size());
	rec.ib = uint32_t(b.hot.size());
	rec.ud = nullptr;
	rec.intersect = false;
	a.hot.push_back(p_b << 1);
	a.records.push_back(r);
	b.hot.push_back(p_a << 1);
	b.records.push_back(r);
}

void BroadPhaseBVH::_drop_record(uint32_t p_record) {
	const Record rec = record_pool[p_record];
	// Out of both lists, the last entry of each taking the freed place.
	for (int side = 0; side < 2; side++) {
		uint32_t slot = side ? rec.b : rec.a;
		uint32_t index = side ? rec.ib : rec.ia;
		Element &e = elements[slot];
		uint32_t last = e.records.back();
		Record &moved = record_pool[last];
		if (moved.a == slot)
			moved.ia = index;
		else
			moved.ib = index;
		e.hot[index] = e.hot.back();
		e.records[index] = last;
		e.hot.pop_back();
		e.records.pop_back();
	}
	free_records.push_back(p_record);
	if (rec.intersect && unpair_callback) {
		const Element &a = elements[rec.a];
		const Element &b = elements[rec.b];
		unpair_callback(a.owner, a.subindex, b.owner, b.subindex, rec.ud, unpair_userdata);
	}
}

void BroadPhaseBVH::_drop_all_records(uint32_t p_slot) {
	while (!elements[p_slot].records.empty())
		_drop_record(elements[p_slot].records.back());
}

void BroadPhaseBVH::_flip(uint32_t p_record, bool p_intersect) {
	Record &rec = record_pool[p_record];
	Element &a = elements[rec.a];
	Element &b = elements[rec.b];
	a.hot[rec.ia] = (a.hot[rec.ia] & ~1u) | uint32_t(p_intersect);
	b.hot[rec.ib] = (b.hot[rec.ib] & ~1u) | uint32_t(p_intersect);
	rec.intersect = p_intersect;
	if (p_intersect) {
		void *ud = pair_callback ? pair_callback(a.owner, a.subindex, b.owner, b.subindex, pair_userdata) : nullptr;
		record_pool[p_record].ud = ud;
	} else {
		void *ud = rec.ud;
		rec.ud = nullptr;
		if (unpair_callback)
			unpair_callback(a.owner, a.subindex, b.owner, b.subindex, ud, unpair_userdata);
	}
}

void BroadPhaseBVH::_rebuild_records(uint32_t p_slot) {
	_query_fat(nodes[elements[p_slot].leaf].box);
	if (++mark_stamp == 0) {
		std::fill(marks.begin(), marks.end(), 0);
		mark_stamp = 1;
	}
	for (uint32_t s : found) {
		if (s != p_slot && _may_pair(p_slot, s))
			marks[s] = mark_stamp;
	}
	// Records still wanted are kept (and their marks spent), the rest go:
	// those are asked for first, with the other entry's lists, which the
	// drops write.
	{
		const Element &e = elements[p_slot];
		for (size_t i = 0; i < e.hot.size(); i++) {
			const uint32_t other = e.hot[i] >> 1;
			if (marks[other] != mark_stamp) {
				__builtin_prefetch(&record_pool[e.records[i]]);
				__builtin_prefetch(&elements[other].hot);
			}
		}
	}
	for (size_t i = 0; i < elements[p_slot].hot.size();) {
		const Element &e = elements[p_slot];
		uint32_t other = e.hot[i] >> 1;
		if (marks[other] == mark_stamp) {
			marks[other] = 0;
			i++;
		} else {
			_drop_record(e.records[i]); // the last record takes place i
		}
	}
	for (uint32_t s : found) {
		if (marks[s] == mark_stamp) {
			marks[s] = 0;
			_add_record(p_slot, s);
		}
	}
}

void BroadPhaseBVH::_check_records(uint32_t p_slot) {
	// No callback re-enters the broad phase: the lists stay put.
	const Element &e = elements[p_slot];
	const uint32_t *hot = e.hot.data();
	const uint32_t *records = e.records.data();
	const size_t count = e.hot.size();
	const Box *all = boxes.data();
	const Box &own = all[p_slot];
#if defined(__SSE2__)
	// AABB::intersects on the corners: apart when this box starts at or
	// past the other's end, or ends at or before its start, on any axis.
	// The fourth lane never separates: -1 >= 0 and 1 <= 0 fail.
	const __m128 start = _mm_setr_ps(own.start[0], own.start[1], own.start[2], -1);
	const __m128 end = _mm_setr_ps(own.end[0], own.end[1], own.end[2], 1);
	// The records that flip are found first and asked for, with the other
	// entry's lists, and flipped after in their order: their lines come in
	// together instead of one flip's after another's.
	flips.clear();
	for (size_t i = 0; i < count; i++) {
		const Box &o = all[hot[i] >> 1];
		__m128 apart = _mm_or_ps(_mm_cmpge_ps(start, _mm_load_ps(o.end)), _mm_cmple_ps(end, _mm_load_ps(o.start)));
		bool intersect = _mm_movemask_ps(apart) == 0;
		if (intersect != bool(hot[i] & 1)) {
			flips.push_back(uint32_t(i) << 1 | uint32_t(intersect));
			__builtin_prefetch(&record_pool[records[i]]);
			__builtin_prefetch(&elements[hot[i] >> 1].hot);
		}
	}
	for (uint32_t f : flips)
		_flip(records[f >> 1], f & 1);
#else
	for (size_t i = 0; i < count; i++) {
		const Box &o = all[hot[i] >> 1];
		bool apart = false;
		for (int k = 0; k < 3; k++)
			apart = apart || own.start[k] >= o.end[k] || own.end[k] <= o.start[k];
		if (!apart != bool(hot[i] & 1))
			_flip(records[i], !apart);
	}
#endif
}

// ---- entries -------------------------------------------------------------------

BroadPhaseSW::ID BroadPhaseBVH::create(CollisionObjectSW *p_object, int p_subindex) {
	ERR_FAIL_COND_V(!p_object, 0);
	uint32_t slot;
	if (free_slots.empty()) {
		ERR_FAIL_COND_V(elements.size() >= SLOT_MASK, 0);
		slot = uint32_t(elements.size());
		elements.push_back(Element());
		boxes.push_back(bvh_box(AABB()));
		marks.push_back(0);
	} else {
		slot = free_slots.back();
		free_slots.pop_back();
	}
	Element &e = elements[slot];
	e.used = true;
	e.owner = p_object;
	e.subindex = p_subindex;
	e._static = false;
	e.leaf = NONE;
	e.aabb = AABB();
	boxes[slot] = bvh_box(AABB());
	return (e.generation << SLOT_BITS) | (slot + 1);
}

void BroadPhaseBVH::move(ID p_id, const AABB &p_aabb) {
	Element *e = _get(p_id);
	ERR_FAIL_COND(!e);
	ERR_FAIL_COND(!bvh_finite(p_aabb));
	const uint32_t slot = (p_id & SLOT_MASK) - 1;

	if (p_aabb.has_no_surface()) {
		if (e->leaf != NONE) {
			_drop_all_records(slot);
			_remove_leaf(e->leaf);
			_free_node(e->leaf);
			e->leaf = NONE;
		}
		e->aabb = AABB();
		boxes[slot] = bvh_box(AABB());
		return;
	}

	e->aabb = p_aabb;
	boxes[slot] = bvh_box(p_aabb);
	if (e->leaf == NONE || !bvh_holds(nodes[e->leaf].box, boxes[slot])) {
		if (e->leaf == NONE) {
			int32_t leaf = _alloc_node();
			elements[slot].leaf = leaf;
		} else {
			_remove_leaf(e->leaf);
		}
		int32_t leaf = elements[slot].leaf;
		_set_fat(slot, nodes[leaf]);
		_insert_leaf(leaf);
		_rebuild_records(slot);
	}
	_check_records(slot);
}

void BroadPhaseBVH::set_static(ID p_id, bool p_static) {
	Element *e = _get(p_id);
	ERR_FAIL_COND(!e);
	if (e->_static == p_static)
		return;
	e->_static = p_static;
	if (e->leaf == NONE)
		return;
	const uint32_t slot = (p_id & SLOT_MASK) - 1;
	_rebuild_records(slot);
	_check_records(slot);
}

void BroadPhaseBVH::remove(ID p_id) {
	Element *e = _get(p_id);
	ERR_FAIL_COND(!e);
	const uint32_t slot = (p_id & SLOT_MASK) - 1;
	if (e->leaf != NONE) {
		_drop_all_records(slot);
		_remove_leaf(elements[slot].leaf);
		_free_node(elements[slot].leaf);
	}
	Element &el = elements[slot];
	el.leaf = NONE;
	el.used = false;
	el.owner = nullptr;
	el.aabb = AABB();
	el.generation = (el.generation + 1) & (0xFFFFFFFFu >> SLOT_BITS);
	boxes[slot] = bvh_box(AABB());
	free_slots.push_back(slot);
}

CollisionObjectSW *BroadPhaseBVH::get_object(ID p_id) const {
	const Element *e = _get(p_id);
	ERR_FAIL_COND_V(!e, nullptr);
	return e->owner;
}

bool BroadPhaseBVH::is_static(ID p_id) const {
	const Element *e = _get(p_id);
	ERR_FAIL_COND_V(!e, false);
	return e->_static;
}

int BroadPhaseBVH::get_subindex(ID p_id) const {
	const Element *e = _get(p_id);
	ERR_FAIL_COND_V(!e, -1);
	return e->subindex;
}

// ---- queries -------------------------------------------------------------------

template <class Hit>
int BroadPhaseBVH::_cull(const Box &p_reach, const Hit &p_hit, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	if (root == NONE || p_max_results <= 0)
		return 0;
	// Subtrees are left out when p_reach misses their box; each entry's own
	// box takes the exact test of p_hit.
	int rc = 0;
	stack.clear();
	stack.push_back(root);
	while (!stack.empty() && rc < p_max_results) {
		const Node &node = nodes[stack.back()];
		stack.pop_back();
		if (!bvh_meet(node.box, p_reach))
			continue;
		if (node.child1 != NONE) {
			stack.push_back(node.child2);
			stack.push_back(node.child1);
			continue;
		}
		const Element &e = elements[node.slot];
		if (!p_hit(e.aabb))
			continue;
		p_results[rc] = e.owner;
		if (p_result_indices)
			p_result_indices[rc] = e.subindex;
		rc++;
	}
	return rc;
}

int BroadPhaseBVH::cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	AABB reach(p_from, Vector3());
	reach.expand_to(p_to);
	return _cull(
			bvh_box(reach), [&](const AABB &p_box) { return p_box.intersects_segment(p_from, p_to); }, p_results, p_max_results, p_result_indices);
}

int BroadPhaseBVH::cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices) {
	return _cull(
			bvh_box(p_aabb), [&](const AABB &p_box) { return p_box.intersects(p_aabb); }, p_results, p_max_results, p_result_indices);
}

void BroadPhaseBVH::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhaseBVH::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}

BroadPhaseSW *BroadPhaseBVH::_create() {
	return memnew(BroadPhaseBVH);
}
