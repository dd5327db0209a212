/*************************************************************************/
/*  octree.h                                                             */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_OCTREE_H
#define VARLO_CORE_MATH_OCTREE_H

// Loose octree over axis-aligned boxes, with optional pair bookkeeping.
//
// Every element is a box with a caller pointer (never dereferenced, owned or
// freed here), a caller sub-index and an id. An element is stored at the
// first level whose cube edge is below 4 × 1.01 × its longest edge, in every
// octant of that level its box overlaps (at most 8, all of one size). The
// root grows by adding levels above the existing tree, so nothing is ever
// re-inserted when a box falls outside; octants below are created only where
// boxes reach.
//
// With use_pairs, two elements that may pair keep one reference-counted
// record while one is stored in an octant on the root path of an octant
// storing the other; the pair callback fires when their boxes start to
// overlap (strictly) and the unpair callback when they stop or the record
// goes. Callbacks run synchronously inside create, move, erase and
// set_pairable and must not call back into the same tree.
//
// Traversals mark visited octants and elements with the current value of the
// 64-bit `pass` counter, bumped once per traversal, so marks never need
// clearing. Every operation writes the tree (queries too, through the marks):
// the owner serialises all calls.

#include "core/error_macros.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/math_finite.h"
#include "core/math/plane.h"
#include "core/math/vector3.h"
#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/vector.h"

#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Id of an Octree element: handed out from 1 upward, never reused; 0 never
// names an element.
typedef uint32_t OctreeElementID;

template <class T, bool use_pairs = false, class AL = DefaultAllocator>
class Octree {
public:
	// Called when two elements start to overlap: (userdata, id A, T* A,
	// subindex A, id B, T* B, subindex B); the result is kept as the pair's ud.
	typedef void *(*PairCallback)(void *, OctreeElementID, T *, int, OctreeElementID, T *, int);
	// Called when they stop overlapping or the pair goes while overlapping:
	// the same seven arguments, then the pair's ud.
	typedef void (*UnpairCallback)(void *, OctreeElementID, T *, int, OctreeElementID, T *, int, void *);

private:
	struct PairData;
	struct Element;

	// A node of an octant's element list; kept by the element so it unlinks
	// from that octant in constant time.
	typedef typename List<Element *, AL>::Element ListNode;

	// Cube of the tree. Child i covers the upper half on x when bit 0 of i is
	// set, on y for bit 1, on z for bit 2.
	struct Octant {
		AABB aabb;
		uint64_t last_pass;
		Octant *parent;
		Octant *children[8];
		int children_count;
		int parent_index; // slot in parent->children; -1 for the root
		List<Element *, AL> pairable_elements; // only used with use_pairs
		List<Element *, AL> elements;

		Octant() :
				last_pass(0),
				parent(nullptr),
				children_count(0),
				parent_index(-1) {
			for (int i = 0; i < 8; i++)
				children[i] = nullptr;
		}
	};

	struct Element {
		// One octant storing the element and its node in that octant's list.
		struct OctantOwner {
			Octant *octant;
			ListNode *E;
		};

		Octree *octree;
		T *userdata;
		int subindex;
		bool pairable;
		uint32_t pairable_mask;
		uint32_t pairable_type;
		uint64_t last_pass;
		OctreeElementID _id;
		uint32_t slot; // with use_pairs: where its box is mirrored in slot_aabbs
		Octant *common_parent; // lowest octant above every owner; null outside the tree
		AABB aabb;
		AABB container_aabb; // merged cubes of the owners
		// The element's pair records, unordered (a removal swaps the last
		// in), as two arrays of one entry a record. The move test runs over
		// every record of the element, every move, in a busy space hundreds
		// of them: it reads only pair_hot, 4 bytes a record (the other
		// element's slot << 1 | the record's overlap flag), and reaches the
		// record itself only when its overlap flips.
		std::vector<uint32_t> pair_hot;
		std::vector<PairData *> pair_data;
		List<OctantOwner, AL> octant_owners;

		Element() :
				octree(nullptr),
				userdata(nullptr),
				subindex(0),
				pairable(false),
				pairable_mask(0),
				pairable_type(0),
				last_pass(0),
				_id(0),
				slot(0),
				common_parent(nullptr) {}
	};

	// Unordered couple of ids as one 64-bit key: the smaller id in the low
	// half, the larger in the high half, so both orders give the same key.
	struct PairKey {
		uint64_t key;

		inline OctreeElementID A() const { return (OctreeElementID)(key & 0xFFFFFFFFu); }
		inline OctreeElementID B() const { return (OctreeElementID)(key >> 32); }
		inline bool operator<(const PairKey &p_other) const { return key < p_other.key; }

		PairKey() :
				key(0) {}
		PairKey(OctreeElementID p_a, OctreeElementID p_b) {
			if (p_a > p_b)
				SWAP(p_a, p_b);
			key = (uint64_t)p_a | ((uint64_t)p_b << 32);
		}
	};

	struct PairData {
		int refcount; // reasons the record exists; it goes at 0
		bool intersect; // currently reported as overlapping
		Element *A; // the element whose insertion created the record
		Element *B;
		void *ud; // what the pair callback returned
		size_t iA; // index in A's pair arrays
		size_t iB; // index in B's pair arrays

		PairData() :
				refcount(0),
				intersect(false),
				A(nullptr),
				B(nullptr),
				ud(nullptr),
				iA(0),
				iB(0) {}
	};

	typedef Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL> ElementMap;
	// Mixes both ids into every bit the buckets use.
	struct PairKeyHash {
		size_t operator()(uint64_t p_key) const {
			p_key ^= p_key >> 33;
			p_key *= 0xff51afd7ed558ccdULL;
			p_key ^= p_key >> 33;
			return (size_t)p_key;
		}
	};
	// A busy space holds hundreds of thousands of records (every couple
	// stored near each other, overlapping or not) and each re-insertion looks
	// up hundreds: hashed, not ordered. Open addressing with linear probing
	// (at most half full, a removal shifts the rest of its run back), so a
	// look-up reads one or two neighbouring slots rather than a bucket's
	// chain of nodes. Records are made one by one and keep their address.
	class PairMap {
		struct Slot {
			uint64_t key; // 0: free (element ids start at 1)
			PairData *data;
		};
		std::vector<Slot> slots; // a power of two, or empty
		size_t used = 0;

		size_t _home(uint64_t p_key) const { return PairKeyHash()(p_key) & (slots.size() - 1); }
		void _grow() {
			std::vector<Slot> old;
			old.swap(slots);
			slots.assign(old.empty() ? 64 : old.size() * 2, Slot{ 0, nullptr });
			for (const Slot &o : old) {
				if (!o.key)
					continue;
				size_t i = _home(o.key);
				while (slots[i].key)
					i = (i + 1) & (slots.size() - 1);
				slots[i] = o;
			}
		}

	public:
		/// The record of p_key; a new one, default-made, when there was none
		/// (r_made then true).
		PairData *get_or_make(uint64_t p_key, bool &r_made) {
			if ((used + 1) * 2 > slots.size())
				_grow();
			size_t i = _home(p_key);
			while (slots[i].key) {
				if (slots[i].key == p_key) {
					r_made = false;
					return slots[i].data;
				}
				i = (i + 1) & (slots.size() - 1);
			}
			slots[i].key = p_key;
			slots[i].data = memnew(PairData);
			used++;
			r_made = true;
			return slots[i].data;
		}
		/// Null when there is no record.
		PairData *find(uint64_t p_key) const {
			if (slots.empty())
				return nullptr;
			for (size_t i = _home(p_key); slots[i].key; i = (i + 1) & (slots.size() - 1)) {
				if (slots[i].key == p_key)
					return slots[i].data;
			}
			return nullptr;
		}
		/// Removes and frees the record of p_key, if there is one.
		void erase(uint64_t p_key) {
			if (slots.empty())
				return;
			const size_t mask = slots.size() - 1;
			size_t i = _home(p_key);
			while (slots[i].key != p_key) {
				if (!slots[i].key)
					return;
				i = (i + 1) & mask;
			}
			memdelete(slots[i].data);
			used--;
			// Shift back every later slot of the run that may sit at i: one
			// whose home is not cyclically within (i, j].
			size_t j = i;
			while (true) {
				j = (j + 1) & mask;
				if (!slots[j].key)
					break;
				size_t home = _home(slots[j].key);
				bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
				if (stays)
					continue;
				slots[i] = slots[j];
				i = j;
			}
			slots[i] = Slot{ 0, nullptr };
		}

		PairMap() {}
		PairMap(const PairMap &) = delete;
		PairMap &operator=(const PairMap &) = delete;
		~PairMap() {
			for (const Slot &o : slots) {
				if (o.key)
					memdelete(o.data);
			}
		}
	};

	// State of one convex cull.
	struct _CullConvexData {
		const Plane *planes;
		int plane_count;
		T **result_array;
		int *result_idx;
		int result_max;
		uint32_t mask;
	};

	ElementMap element_map;
	PairMap pair_map;
	// With use_pairs, every element's box again, as its start and end
	// corners (end = pos + size, the sum the overlap test makes), in one
	// array: the pair test after each move reads the other element's box for
	// every record, and the elements themselves are scattered over the heap.
	struct alignas(16) SlotBox {
		float start[4]; // x, y, z, 0
		float end[4]; // x, y, z, 0
	};
	std::vector<SlotBox> slot_aabbs;
	std::vector<uint32_t> free_slots;

	PairCallback pair_callback;
	UnpairCallback unpair_callback;
	void *pair_callback_userdata;
	void *unpair_callback_userdata;

	OctreeElementID last_element_id;
	uint64_t pass;

	real_t unit_size;
	Octant *root;
	int octant_count;
	int pair_count;

	// The element's box, and its mirror for the pair test.
	inline void _set_aabb(Element &p_element, const AABB &p_aabb) {
		p_element.aabb = p_aabb;
		if (use_pairs) {
			SlotBox &b = slot_aabbs[p_element.slot];
			for (int i = 0; i < 3; i++) {
				b.start[i] = p_aabb.pos[i];
				b.end[i] = p_aabb.pos[i] + p_aabb.size[i];
			}
			b.start[3] = 0;
			b.end[3] = 0;
		}
	}

	// Boxes with NaN or infinite coordinates would never be enclosed by any
	// cube; they are refused at the door.
	static inline bool _aabb_is_finite(const AABB &p_aabb) {
		return is_finite(p_aabb);
	}

	// ---- Pair bookkeeping ------------------------------------------------

	// One more reason for A and B to hold a record, when they may pair.
	inline void _pair_reference(Element *p_A, Element *p_B) {
		if (p_A == p_B || (p_A->userdata && p_A->userdata == p_B->userdata))
			return; // two shapes of one object never pair
		if (!(p_A->pairable_type & p_B->pairable_mask) &&
				!(p_B->pairable_type & p_A->pairable_mask))
			return;

		PairKey key(p_A->_id, p_B->_id);
		bool made = false;
		PairData *stored = pair_map.get_or_make(key.key, made);
		if (!made) {
			stored->refcount++;
			return;
		}

		stored->refcount = 1;
		stored->A = p_A;
		stored->B = p_B;
		stored->iA = p_A->pair_hot.size();
		p_A->pair_hot.push_back(p_B->slot << 1);
		p_A->pair_data.push_back(stored);
		stored->iB = p_B->pair_hot.size();
		p_B->pair_hot.push_back(p_A->slot << 1);
		p_B->pair_data.push_back(stored);
	}

	// One reason less; the record goes with the last one, reporting the
	// unpair first when it was overlapping (p_A is the element being removed
	// or moved, named first).
	inline void _pair_unreference(Element *p_A, Element *p_B) {
		if (p_A == p_B)
			return;

		PairKey key(p_A->_id, p_B->_id);
		PairData *found = pair_map.find(key.key);
		if (!found)
			return; // the couple may not pair: no record was ever made

		PairData &pd = *found;
		pd.refcount--;
		if (pd.refcount > 0)
			return;

		if (pd.intersect) {
			if (unpair_callback)
				unpair_callback(unpair_callback_userdata, p_A->_id, p_A->userdata, p_A->subindex, p_B->_id, p_B->userdata, p_B->subindex, pd.ud);
			pair_count--;
		}

		_pair_ref_erase(pd.A, pd.iA);
		_pair_ref_erase(pd.B, pd.iB);
		pair_map.erase(key.key);
	}

	// Drops slot p_index of the element's pair refs, moving the last one in.
	static inline void _pair_ref_erase(Element *p_element, size_t p_index) {
		PairData *last = p_element->pair_data.back();
		if (last->A == p_element)
			last->iA = p_index;
		else
			last->iB = p_index;
		p_element->pair_hot[p_index] = p_element->pair_hot.back();
		p_element->pair_data[p_index] = last;
		p_element->pair_hot.pop_back();
		p_element->pair_data.pop_back();
	}

	// Reports the record's change of overlap to p_intersect.
	inline void _pair_flip(PairData *p_pair, bool p_intersect) {
		Element *A = p_pair->A;
		Element *B = p_pair->B;
		bool intersect = p_intersect;
		A->pair_hot[p_pair->iA] = (A->pair_hot[p_pair->iA] & ~1u) | uint32_t(intersect);
		B->pair_hot[p_pair->iB] = (B->pair_hot[p_pair->iB] & ~1u) | uint32_t(intersect);
		if (intersect) {
			if (pair_callback)
				p_pair->ud = pair_callback(pair_callback_userdata, A->_id, A->userdata, A->subindex, B->_id, B->userdata, B->subindex);
			pair_count++;
		} else {
			if (unpair_callback)
				unpair_callback(unpair_callback_userdata, A->_id, A->userdata, A->subindex, B->_id, B->userdata, B->subindex, p_pair->ud);
			pair_count--;
		}
		p_pair->intersect = intersect;
	}

	// Re-tests every pair of an element whose box or placement changed.
	// The callbacks may not call back into the tree, so the refs stay put.
	inline void _element_check_pairs(Element *p_element) {
		const AABB &aabb = p_element->aabb;
		// No callback re-enters the tree: the arrays stay put.
		const uint32_t *hot = p_element->pair_hot.data();
		PairData *const *data = p_element->pair_data.data();
		const size_t count = p_element->pair_hot.size();
		const SlotBox *boxes = slot_aabbs.data();
#if defined(__SSE2__)
		// AABB::intersects on the mirrored corners: apart when this box
		// starts at or past the other's end, or ends at or before its
		// start, on any axis (a NaN compares false, so it overlaps, as
		// there). The fourth lane never separates: -1 >= 0 and 1 <= 0 fail.
		const __m128 start = _mm_setr_ps(aabb.pos.x, aabb.pos.y, aabb.pos.z, -1);
		const __m128 end = _mm_setr_ps(aabb.pos.x + aabb.size.x, aabb.pos.y + aabb.size.y, aabb.pos.z + aabb.size.z, 1);
		for (size_t i = 0; i < count; i++) {
			const SlotBox &o = boxes[hot[i] >> 1];
			__m128 apart = _mm_or_ps(_mm_cmpge_ps(start, _mm_load_ps(o.end)), _mm_cmple_ps(end, _mm_load_ps(o.start)));
			bool intersect = _mm_movemask_ps(apart) == 0;
			if (intersect != bool(hot[i] & 1))
				_pair_flip(data[i], intersect);
		}
#else
		for (size_t i = 0; i < count; i++) {
			const SlotBox &o = boxes[hot[i] >> 1];
			bool apart = false;
			for (int k = 0; k < 3; k++)
				apart = apart || aabb.pos[k] >= o.end[k] || (aabb.pos[k] + aabb.size[k]) <= o.start[k];
			if (!apart != bool(hot[i] & 1))
				_pair_flip(data[i], !apart);
		}
#endif
	}

	// References (p_reference) or releases p_element's pairs with every
	// element of the subtree, each once per walk (the caller advances `pass`
	// before the walk). Only a pairable element pairs with the plain ones.
	template <bool p_reference>
	void _pair_walk(Element *p_element, Octant *p_octant) {
		List<Element *, AL> *lists[2] = { &p_octant->pairable_elements, &p_octant->elements };
		for (int l = 0; l < (p_element->pairable ? 2 : 1); l++) {
			for (ListNode *E = lists[l]->front(); E; E = E->next()) {
				Element *e = E->get();
				if (e->last_pass == pass)
					continue;
				if (p_reference)
					_pair_reference(p_element, e);
				else
					_pair_unreference(p_element, e);
				e->last_pass = pass;
			}
		}
		p_octant->last_pass = pass;

		if (p_octant->children_count == 0)
			return;
		for (int i = 0; i < 8; i++) {
			if (p_octant->children[i])
				_pair_walk<p_reference>(p_element, p_octant->children[i]);
		}
	}

	void _pair_element(Element *p_element, Octant *p_octant) { _pair_walk<true>(p_element, p_octant); }
	void _unpair_element(Element *p_element, Octant *p_octant) { _pair_walk<false>(p_element, p_octant); }

	// ---- Structure ---------------------------------------------------------

	// Grows the root (or makes the first one) until it encloses p_aabb.
	void _ensure_valid_root(const AABB &p_aabb);
	// Stores the element at its level below p_octant, creating octants where
	// its box reaches.
	void _insert_element(Element *p_element, Octant *p_octant);
	// Takes the element out of every owner octant (with pairs: releases all
	// its pair references).
	void _remove_element(Element *p_element);
	// Walks up from p_octant to p_limit (exclusive), releasing the references
	// held at each octant once per pass and deleting octants left empty;
	// true when any octant was deleted.
	bool _remove_element_from_octant(Element *p_element, Octant *p_octant, Octant *p_limit);
	// Trims the top while the root holds nothing and has at most one child.
	void _optimize();
	// Frees an octant and its subtree, counters untouched (destructor only).
	void _remove_tree(Octant *p_octant);

	// ---- Cull steps --------------------------------------------------------

	// Records a passing element; false when the array is already full.
	static inline bool _cull_write(Element *p_element, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array) {
		if (*p_result_idx >= p_result_max)
			return false;
		p_result_array[*p_result_idx] = p_element->userdata;
		if (p_subindex_array)
			p_subindex_array[*p_result_idx] = p_element->subindex;
		(*p_result_idx)++;
		return true;
	}

	// Whether the element is a new candidate for this query (and marks it).
	inline bool _cull_candidate(Element *p_element, uint32_t p_mask) {
		if (p_element->last_pass == pass)
			return false;
		if (use_pairs && !(p_element->pairable_type & p_mask))
			return false; // not marked: it stays a non-candidate anyway
		p_element->last_pass = pass;
		return true;
	}

	void _cull_convex(Octant *p_octant, _CullConvexData *p_cull);
	void _cull_AABB(Octant *p_octant, const AABB &p_aabb, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask);
	void _cull_segment(Octant *p_octant, const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask);
	void _cull_point(Octant *p_octant, const Vector3 &p_point, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask);

	Octree(const Octree &);
	void operator=(const Octree &);

public:
	// Adds an element and returns its id; with pairs, overlapping pairs are
	// reported before it returns. A box with non-finite coordinates is
	// refused: report, and 0 is returned.
	OctreeElementID create(T *p_userdata, const AABB &p_aabb, int p_subindex, bool p_pairable, uint32_t p_pairable_type, uint32_t p_pairable_mask);
	// Gives the element a new box.
	void move(OctreeElementID p_id, const AABB &p_aabb);
	// Removes the element (with pairs: unpair reports for overlapping ones).
	void erase(OctreeElementID p_id);

	// Changes how the element pairs; all its pairs are released and rebuilt.
	void set_pairable(OctreeElementID p_id, bool p_pairable, uint32_t p_pairable_type, uint32_t p_pairable_mask);
	// The element's caller pointer, pairable flag and sub-index.
	T *get(OctreeElementID p_id) const;
	bool is_pairable(OctreeElementID p_id) const;
	int get_subindex(OctreeElementID p_id) const;

	// Elements whose boxes meet the convex volume (normal·p <= d for every
	// plane; no planes: every element).
	int cull_convex(const Vector<Plane> &p_convex, T **p_result_array, int p_result_max, uint32_t p_mask);
	// Elements whose boxes overlap p_aabb (touching does not count).
	int cull_AABB(const AABB &p_aabb, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask);
	// Elements whose boxes the segment from → to meets.
	int cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask);
	// Elements whose boxes hold the point (faces included).
	int cull_point(const Vector3 &p_point, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask);

	// Callbacks with their user data; a null function means no call.
	void set_pair_callback(PairCallback p_callback, void *p_userdata) {
		pair_callback = p_callback;
		pair_callback_userdata = p_userdata;
	}
	void set_unpair_callback(UnpairCallback p_callback, void *p_userdata) {
		unpair_callback = p_callback;
		unpair_callback_userdata = p_userdata;
	}

	// Live octants, and pairs currently overlapping.
	int get_octant_count() const { return octant_count; }
	int get_pair_count() const { return pair_count; }

	// Empty tree; the first root is a cube of edge p_unit_size.
	explicit Octree(real_t p_unit_size = 1.0);
	// Frees every octant; no callback is called.
	~Octree() { _remove_tree(root); }
};

// ---- Bodies ----------------------------------------------------------------

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_ensure_valid_root(const AABB &p_aabb) {
	// Growth direction is decided by x alone and alternates around the
	// origin: [0, 1], [-1, 1], [-1, 3], [-5, 3], ... on each axis.
	if (!root) {
		AABB base(Vector3(), Vector3(unit_size, unit_size, unit_size));
		while (!base.encloses(p_aabb)) {
			if ((double)base.size.x > 1e15) {
				// Same bound as the growth of an existing root; past it the
				// cube would overflow to infinity and never enclose.
				ERR_PRINT("Method/Function Failed.");
				break;
			}
			if (ABS(base.pos.x + base.size.x) <= ABS(base.pos.x)) {
				// keep pos: grow towards positive
			} else {
				base.pos -= base.size;
			}
			base.size *= 2.0;
		}
		root = memnew_allocator(Octant, AL);
		root->aabb = base;
		octant_count++;
		return;
	}

	AABB base = root->aabb;
	while (!base.encloses(p_aabb)) {
		if ((double)base.size.x > 1e15) {
			ERR_FAIL();
		}

		Octant *gp = memnew_allocator(Octant, AL);
		octant_count++;
		root->parent = gp;

		if (ABS(base.pos.x + base.size.x) <= ABS(base.pos.x)) {
			base.size *= 2.0;
			gp->aabb = base;
			gp->children[0] = root;
			root->parent_index = 0;
		} else {
			base.pos -= base.size;
			base.size *= 2.0;
			gp->aabb = base;
			gp->children[7] = root;
			root->parent_index = 7;
		}
		gp->children_count = 1;
		root = gp;
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_insert_element(Element *p_element, Octant *p_octant) {
	real_t element_size = (real_t)((double)p_element->aabb.get_longest_axis_size() * 1.01);
	bool store_here = element_size > p_octant->aabb.size.x / 4;

	if (!store_here) {
		// Go down into every child the box overlaps, creating it if needed.
		bool candidate = p_element->common_parent == nullptr;
		int splits = 0;

		for (int i = 0; i < 8; i++) {
			Octant *child = p_octant->children[i];
			if (child) {
				if (child->aabb.intersects(p_element->aabb)) {
					_insert_element(p_element, child);
					splits++;
				}
				continue;
			}

			AABB aabb = p_octant->aabb;
			aabb.size *= 0.5;
			if (i & 1)
				aabb.pos.x += aabb.size.x;
			if (i & 2)
				aabb.pos.y += aabb.size.y;
			if (i & 4)
				aabb.pos.z += aabb.size.z;

			if (aabb.intersects(p_element->aabb)) {
				child = memnew_allocator(Octant, AL);
				child->aabb = aabb;
				child->parent = p_octant;
				child->parent_index = i;
				p_octant->children[i] = child;
				p_octant->children_count++;
				_insert_element(p_element, child);
				octant_count++;
				splits++;
			}
		}

		if (candidate && splits > 1)
			p_element->common_parent = p_octant;
		// A box flat on a side that lies on the border between children
		// overlaps none of them (the overlap test is strict): it stays here,
		// or no query would ever find it. A box outside this octant
		// altogether (a root that could not grow to it) is not taken.
		if (splits == 0) {
			const AABB &o = p_octant->aabb;
			const AABB &b = p_element->aabb;
			store_here = b.pos.x <= o.pos.x + o.size.x && b.pos.x + b.size.x >= o.pos.x &&
					b.pos.y <= o.pos.y + o.size.y && b.pos.y + b.size.y >= o.pos.y &&
					b.pos.z <= o.pos.z + o.size.z && b.pos.z + b.size.z >= o.pos.z;
		}
	}

	if (store_here) {
		typename Element::OctantOwner owner;
		owner.octant = p_octant;
		if (use_pairs && p_element->pairable)
			owner.E = p_octant->pairable_elements.push_back(p_element);
		else
			owner.E = p_octant->elements.push_back(p_element);
		p_element->octant_owners.push_back(owner);

		if (p_element->common_parent == nullptr) {
			p_element->common_parent = p_octant;
			p_element->container_aabb = p_octant->aabb;
		} else {
			p_element->container_aabb.merge_with(p_octant->aabb);
		}

		if (use_pairs && p_octant->children_count > 0) {
			pass++;
			for (int i = 0; i < 8; i++) {
				if (p_octant->children[i])
					_pair_element(p_element, p_octant->children[i]);
			}
		}
	}

	if (use_pairs) {
		// Every octant visited, stored or passed through, relates the element
		// with what is listed there.
		for (ListNode *E = p_octant->pairable_elements.front(); E; E = E->next())
			_pair_reference(p_element, E->get());
		if (p_element->pairable) {
			for (ListNode *E = p_octant->elements.front(); E; E = E->next())
				_pair_reference(p_element, E->get());
		}
	}
}

template <class T, bool use_pairs, class AL>
bool Octree<T, use_pairs, AL>::_remove_element_from_octant(Element *p_element, Octant *p_octant, Octant *p_limit) {
	bool octant_removed = false;

	// p_octant turns null only past a deleted root.
	while (p_octant && p_octant != p_limit) {
		bool unpaired = false;

		if (use_pairs && p_octant->last_pass != pass) {
			for (ListNode *E = p_octant->pairable_elements.front(); E; E = E->next())
				_pair_unreference(p_element, E->get());
			if (p_element->pairable) {
				for (ListNode *E = p_octant->elements.front(); E; E = E->next())
					_pair_unreference(p_element, E->get());
			}
			p_octant->last_pass = pass;
			unpaired = true;
		}

		bool removed = false;
		Octant *parent = p_octant->parent;

		if (p_octant->children_count == 0 && p_octant->elements.empty() && p_octant->pairable_elements.empty()) {
			if (p_octant == root) {
				root = nullptr;
			} else {
				ERR_FAIL_INDEX_V(p_octant->parent_index, 8, octant_removed);
				parent->children[p_octant->parent_index] = nullptr;
				parent->children_count--;
			}
			memdelete_allocator<Octant, AL>(p_octant);
			octant_count--;
			removed = true;
			octant_removed = true;
		}

		if (!removed && !unpaired)
			return octant_removed; // without pairs: climb only while deleting

		p_octant = parent;
	}

	return octant_removed;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_remove_element(Element *p_element) {
	pass++;

	if (!use_pairs) {
		for (typename List<typename Element::OctantOwner, AL>::Element *I = p_element->octant_owners.front(); I; I = I->next()) {
			Octant *o = I->get().octant;
			o->elements.erase(I->get().E);
			_remove_element_from_octant(p_element, o, nullptr);
		}
		p_element->octant_owners.clear();
		return;
	}

	// Release the references held through each owner and its ancestors
	// while the element is still listed, so no owner is deleted meanwhile.
	for (typename List<typename Element::OctantOwner, AL>::Element *I = p_element->octant_owners.front(); I; I = I->next())
		_remove_element_from_octant(p_element, I->get().octant, nullptr);

	for (typename List<typename Element::OctantOwner, AL>::Element *I = p_element->octant_owners.front(); I; I = I->next()) {
		Octant *o = I->get().octant;
		pass++;
		for (int i = 0; i < 8; i++) {
			if (o->children[i])
				_unpair_element(p_element, o->children[i]);
		}
		if (p_element->pairable)
			o->pairable_elements.erase(I->get().E);
		else
			o->elements.erase(I->get().E);
	}
	p_element->octant_owners.clear();

	bool remaining = !p_element->pair_hot.empty();
	ERR_FAIL_COND(remaining);
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_optimize() {
	while (root && root->children_count < 2 && root->elements.empty() && !(use_pairs && !root->pairable_elements.empty())) {
		Octant *new_root = nullptr;
		if (root->children_count == 1) {
			for (int i = 0; i < 8; i++) {
				if (root->children[i]) {
					new_root = root->children[i];
					root->children[i] = nullptr;
					break;
				}
			}
			ERR_FAIL_COND(!new_root);
			new_root->parent = nullptr;
			new_root->parent_index = -1;
		}

		memdelete_allocator<Octant, AL>(root);
		octant_count--;
		root = new_root;
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_remove_tree(Octant *p_octant) {
	if (!p_octant)
		return;
	for (int i = 0; i < 8; i++) {
		if (p_octant->children[i])
			_remove_tree(p_octant->children[i]);
	}
	memdelete_allocator<Octant, AL>(p_octant);
}

template <class T, bool use_pairs, class AL>
OctreeElementID Octree<T, use_pairs, AL>::create(T *p_userdata, const AABB &p_aabb, int p_subindex, bool p_pairable, uint32_t p_pairable_type, uint32_t p_pairable_mask) {
	ERR_FAIL_COND_V(!_aabb_is_finite(p_aabb), 0);

	OctreeElementID oid = last_element_id++;
	Element &e = element_map.insert(oid, Element())->get();

	if (use_pairs) {
		if (free_slots.empty()) {
			e.slot = uint32_t(slot_aabbs.size());
			slot_aabbs.push_back(SlotBox());
		} else {
			e.slot = free_slots.back();
			free_slots.pop_back();
		}
	}
	_set_aabb(e, p_aabb);
	e.userdata = p_userdata;
	e.subindex = p_subindex;
	e.last_pass = 0;
	e.octree = this;
	e.pairable = p_pairable;
	e.pairable_type = p_pairable_type;
	e.pairable_mask = p_pairable_mask;
	e._id = oid;

	if (!e.aabb.has_no_surface()) {
		_ensure_valid_root(p_aabb);
		_insert_element(&e, root);
		if (use_pairs)
			_element_check_pairs(&e);
	}

	return oid;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::move(OctreeElementID p_id, const AABB &p_aabb) {
	typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND(!E);
	ERR_FAIL_COND(!_aabb_is_finite(p_aabb));

	Element &e = E->get();
	bool old_has_surf = !e.aabb.has_no_surface();
	bool new_has_surf = !p_aabb.has_no_surface();

	if (old_has_surf && !new_has_surf) {
		_remove_element(&e);
		e.common_parent = nullptr;
		_set_aabb(e, AABB());
		_optimize();
		return;
	}

	if (!old_has_surf && new_has_surf) {
		_ensure_valid_root(p_aabb);
		e.common_parent = nullptr;
		e.container_aabb = AABB(); // no stale cover for the fast path
		_set_aabb(e, p_aabb);
		_insert_element(&e, root);
		if (use_pairs)
			_element_check_pairs(&e);
		return;
	}

	if (!old_has_surf)
		return; // empty to empty: nothing at all changes

	// Still inside the cubes it is stored in: only the pairs are re-tested.
	if (e.container_aabb.encloses(p_aabb)) {
		_set_aabb(e, p_aabb);
		if (use_pairs)
			_element_check_pairs(&e);
		return;
	}

	AABB combined = e.aabb;
	combined.merge_with(p_aabb);
	_ensure_valid_root(combined);

	ERR_FAIL_COND(e.octant_owners.front()==__null);

	List<typename Element::OctantOwner, AL> owners = e.octant_owners;
	Octant *common_parent = e.common_parent;
	ERR_FAIL_COND(!common_parent);

	// Re-enter only the subtree of the lowest ancestor holding the new box.
	while (common_parent && !common_parent->aabb.encloses(p_aabb))
		common_parent = common_parent->parent;
	ERR_FAIL_COND(!common_parent);

	// New references first (no callback yet) ...
	e.octant_owners.clear();
	e.common_parent = nullptr;
	e.container_aabb = AABB();
	_set_aabb(e, p_aabb);
	_insert_element(&e, common_parent);

	// ... then release those of the old position.
	pass++;
	typename List<typename Element::OctantOwner, AL>::Element *F = owners.front();
	while (F) {
		typename List<typename Element::OctantOwner, AL>::Element *N = F->next();
		Octant *o = F->get().octant;
		if (use_pairs && e.pairable)
			o->pairable_elements.erase(F->get().E);
		else
			o->elements.erase(F->get().E);

		if (_remove_element_from_octant(&e, o, common_parent->parent))
			owners.erase(F);
		F = N;
	}

	if (use_pairs) {
		for (F = owners.front(); F; F = F->next()) {
			Octant *o = F->get().octant;
			pass++;
			for (int i = 0; i < 8; i++) {
				if (o->children[i])
					_unpair_element(&e, o->children[i]);
			}
		}
		_element_check_pairs(&e);
	}

	_optimize();
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::erase(OctreeElementID p_id) {
	typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND(!E);

	Element &e = E->get();
	if (!e.aabb.has_no_surface())
		_remove_element(&e);

	if (use_pairs)
		free_slots.push_back(e.slot);
	element_map.erase(E);
	_optimize();
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::set_pairable(OctreeElementID p_id, bool p_pairable, uint32_t p_pairable_type, uint32_t p_pairable_mask) {
	typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND(!E);

	Element &e = E->get();
	if (p_pairable == e.pairable && e.pairable_type == p_pairable_type && e.pairable_mask == p_pairable_mask)
		return;

	if (!e.aabb.has_no_surface())
		_remove_element(&e);

	e.pairable = p_pairable;
	e.pairable_type = p_pairable_type;
	e.pairable_mask = p_pairable_mask;
	e.common_parent = nullptr;
	e.container_aabb = AABB();

	if (!e.aabb.has_no_surface()) {
		_ensure_valid_root(e.aabb);
		_insert_element(&e, root);
		if (use_pairs)
			_element_check_pairs(&e);
	}
}

template <class T, bool use_pairs, class AL>
T *Octree<T, use_pairs, AL>::get(OctreeElementID p_id) const {
	const typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND_V(!E, __null);
	return E->get().userdata;
}

template <class T, bool use_pairs, class AL>
bool Octree<T, use_pairs, AL>::is_pairable(OctreeElementID p_id) const {
	const typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND_V(!E, false);
	return E->get().pairable;
}

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::get_subindex(OctreeElementID p_id) const {
	const typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND_V(!E, -1);
	return E->get().subindex;
}

// Each cull step: the octant's elements, then its pairable elements, then
// the children that pass the octant test, depth first. Elements are marked
// before their test, so one stored in several octants is reported once.

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_cull_convex(Octant *p_octant, _CullConvexData *p_cull) {
	if (*p_cull->result_idx == p_cull->result_max)
		return;

	for (int l = 0; l < (use_pairs ? 2 : 1); l++) {
		List<Element *, AL> &list = l == 0 ? p_octant->elements : p_octant->pairable_elements;
		for (ListNode *I = list.front(); I; I = I->next()) {
			Element *e = I->get();
			if (!_cull_candidate(e, p_cull->mask))
				continue;
			if (e->aabb.intersects_convex_shape(p_cull->planes, p_cull->plane_count)) {
				if (!_cull_write(e, p_cull->result_array, p_cull->result_idx, p_cull->result_max, nullptr))
					return;
			}
		}
	}

	for (int i = 0; i < 8; i++) {
		Octant *c = p_octant->children[i];
		if (c && c->aabb.intersects_convex_shape(p_cull->planes, p_cull->plane_count))
			_cull_convex(c, p_cull);
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_cull_AABB(Octant *p_octant, const AABB &p_aabb, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (*p_result_idx == p_result_max)
		return;

	for (int l = 0; l < (use_pairs ? 2 : 1); l++) {
		List<Element *, AL> &list = l == 0 ? p_octant->elements : p_octant->pairable_elements;
		for (ListNode *I = list.front(); I; I = I->next()) {
			Element *e = I->get();
			if (!_cull_candidate(e, p_mask))
				continue;
			if (p_aabb.intersects(e->aabb)) {
				if (!_cull_write(e, p_result_array, p_result_idx, p_result_max, p_subindex_array))
					return;
			}
		}
	}

	for (int i = 0; i < 8; i++) {
		Octant *c = p_octant->children[i];
		if (c && c->aabb.intersects(p_aabb))
			_cull_AABB(c, p_aabb, p_result_array, p_result_idx, p_result_max, p_subindex_array, p_mask);
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_cull_segment(Octant *p_octant, const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (*p_result_idx == p_result_max)
		return;

	for (int l = 0; l < (use_pairs ? 2 : 1); l++) {
		List<Element *, AL> &list = l == 0 ? p_octant->elements : p_octant->pairable_elements;
		for (ListNode *I = list.front(); I; I = I->next()) {
			Element *e = I->get();
			if (!_cull_candidate(e, p_mask))
				continue;
			if (e->aabb.intersects_segment(p_from, p_to)) {
				if (!_cull_write(e, p_result_array, p_result_idx, p_result_max, p_subindex_array))
					return;
			}
		}
	}

	for (int i = 0; i < 8; i++) {
		Octant *c = p_octant->children[i];
		if (c && c->aabb.intersects_segment(p_from, p_to))
			_cull_segment(c, p_from, p_to, p_result_array, p_result_idx, p_result_max, p_subindex_array, p_mask);
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_cull_point(Octant *p_octant, const Vector3 &p_point, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (*p_result_idx == p_result_max)
		return;

	for (int l = 0; l < (use_pairs ? 2 : 1); l++) {
		List<Element *, AL> &list = l == 0 ? p_octant->elements : p_octant->pairable_elements;
		for (ListNode *I = list.front(); I; I = I->next()) {
			Element *e = I->get();
			if (!_cull_candidate(e, p_mask))
				continue;
			if (e->aabb.has_point(p_point)) {
				if (!_cull_write(e, p_result_array, p_result_idx, p_result_max, p_subindex_array))
					return;
			}
		}
	}

	for (int i = 0; i < 8; i++) {
		Octant *c = p_octant->children[i];
		if (c && c->aabb.has_point(p_point))
			_cull_point(c, p_point, p_result_array, p_result_idx, p_result_max, p_subindex_array, p_mask);
	}
}

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::cull_convex(const Vector<Plane> &p_convex, T **p_result_array, int p_result_max, uint32_t p_mask) {
	if (!root || p_result_max <= 0)
		return 0;

	int result_count = 0;
	pass++;
	_CullConvexData cdata;
	// No planes bound nothing: every element passes (the plane count of 0
	// keeps the tests from reading any plane).
	cdata.planes = p_convex.size() ? &p_convex[0] : nullptr;
	cdata.plane_count = p_convex.size();
	cdata.result_array = p_result_array;
	cdata.result_max = p_result_max;
	cdata.result_idx = &result_count;
	cdata.mask = p_mask;

	_cull_convex(root, &cdata);
	return result_count;
}

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::cull_AABB(const AABB &p_aabb, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (!root || p_result_max <= 0)
		return 0;

	int result_count = 0;
	pass++;
	_cull_AABB(root, p_aabb, p_result_array, &result_count, p_result_max, p_subindex_array, p_mask);
	return result_count;
}

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (!root || p_result_max <= 0)
		return 0;

	int result_count = 0;
	pass++;
	_cull_segment(root, p_from, p_to, p_result_array, &result_count, p_result_max, p_subindex_array, p_mask);
	return result_count;
}

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::cull_point(const Vector3 &p_point, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (!root || p_result_max <= 0)
		return 0;

	int result_count = 0;
	pass++;
	_cull_point(root, p_point, p_result_array, &result_count, p_result_max, p_subindex_array, p_mask);
	return result_count;
}

template <class T, bool use_pairs, class AL>
Octree<T, use_pairs, AL>::Octree(real_t p_unit_size) :
		pair_callback(nullptr),
		unpair_callback(nullptr),
		pair_callback_userdata(nullptr),
		unpair_callback_userdata(nullptr),
		last_element_id(1),
		pass(1),
		unit_size(p_unit_size),
		root(nullptr),
		octant_count(0),
		pair_count(0) {}

#endif // VARLO_CORE_MATH_OCTREE_H
