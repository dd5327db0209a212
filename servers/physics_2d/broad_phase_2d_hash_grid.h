/*************************************************************************/
/*  broad_phase_2d_hash_grid.h                                           */
/*************************************************************************/
// The broad phase as a spatial hash of square cells. Only occupied cells
// have a bin, found through a fixed array of hash chains, so memory follows
// the entries and not the extent of the world.
//
// Two entries are "paired" (share one PairData) exactly while they share at
// least one cell and are not both static; rc counts the shared cells. The
// pair callback fires only when a paired couple's rectangles start to
// overlap (the motion check after a move or a flag change), the unpair
// callback when they stop or when a colliding pair ends. A move enters the
// new cells before it leaves the old ones, so a pair whose entries stay near
// each other keeps its PairData (and the space's pair object) across moves.
//
// Bad input is refused, not followed: a rectangle or segment that is not
// finite, or that spans more than MAX_CELLS cells, is reported and
// changes nothing (a NaN would make the cell loops meaningless, a huge one
// would walk billions of cells). A cell that already holds
// CELL_PAIRING_LIMIT pairing entries takes further entries into its crowd
// sets: they are found by queries but pair with nobody there, which keeps
// the pair count of one cell bounded instead of quadratic in its population
// (100k bodies dropped on one spot would otherwise make five billion pairs).
//
// An entry whose rectangle covers more than OVERSIZED_CELLS cells (a line
// shape's, a world-sized area's) enters no cell: it goes to the oversized
// list and is paired with every entry in the grid instead (once, rc 1), so
// that placing it costs one pass over the entries and not one visit to each
// of its tens of thousands of cells. Queries look through the list too.
#ifndef VARLO_SERVERS_PHYSICS_2D_BROAD_PHASE_2D_HASH_GRID_H
#define VARLO_SERVERS_PHYSICS_2D_BROAD_PHASE_2D_HASH_GRID_H

#include "core/os/memory.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"

#include <vector>

class BroadPhase2DHashGrid : public BroadPhase2DSW {
public:
	/// Pairing entries one cell takes before it turns newcomers into its
	/// crowd; 1024 all-overlapping shapes already make half a million pairs.
	static const int CELL_PAIRING_LIMIT = 1024;
	/// Cells one rectangle may cover or one segment may cross (a square of
	/// 1024 by 1024 cells, 131072 units a side with the default cell size).
	static const int64_t MAX_CELLS = 1 << 20;
	/// Cells beyond which an entry goes to the oversized list (a square of
	/// 32 by 32 cells, 4096 units a side with the default cell size).
	static const int64_t OVERSIZED_CELLS = 1024;

	struct Element;
	/// Entries ordered by their ID, which counts up as they are created:
	/// walking a cell or a partner list then pairs, unpairs and answers
	/// queries in the order the scene was built, not in heap order.
	struct ElementOrder {
		inline bool operator()(const Element *p_a, const Element *p_b) const;
	};

	struct PairData {
		bool colliding = false;
		int rc = 1;
		void *ud = nullptr;
	};

	/// One side's view of a pair; both sides share the PairData. What the
	/// motion check reads of it is in the side's PartnerMark of the same
	/// place, so the check reads the record only when the flag flips. The
	/// other entry and its id are found from the mark's slot (see
	/// SlotEntry) and the PairData by its index, which keeps the record at
	/// 8 bytes, eight to a line.
	struct Partner {
		/// The PairData's index in the pair pages.
		uint32_t pair;
		/// Where the other side's record of this pair is in other->paired.
		uint32_t mirror;
	};
	/// The other's rectangle in slot_bounds and this side's copy of the
	/// pair's colliding flag, in one word: the flag is its top bit, so that
	/// the motion check takes four flags with one sign-bit mask.
	struct PartnerMark {
		static constexpr uint32_t COLLIDING = 1u << 31;
		uint32_t bits;

		uint32_t slot() const { return bits & ~COLLIDING; }
		bool colliding() const { return (bits & COLLIDING) != 0; }
		void set_colliding(bool p_colliding) { bits = p_colliding ? bits | COLLIDING : bits & ~COLLIDING; }
	};
	/// What a pair's other side is reached by, at the place of its slot:
	/// the entry, where its records and marks are and how many it has,
	/// kept by each link and drop. The slot is in the mark a walk has in
	/// hand, so a flip or an unlink goes from it straight to the other's
	/// record and mark without waiting on the other entry's line first.
	/// The id is the key of a single search (_find_partner) and the
	/// order in which a walk's callbacks run.
	struct SlotEntry {
		Element *element;
		Partner *records;
		PartnerMark *marks;
		uint32_t count;
		ID self;
	};
	/// A rectangle as the motion check compares it: x, y, -(x + width) and
	/// -(y + height). The query's far side against it, (x + width,
	/// y + height, -x, -y), is then apart on a lane exactly where it is
	/// "<=" (negation is exact), the four tests of Rect2::intersects in
	/// one comparison and no sums.
	struct SlotBounds {
		float v[4];
	};

	/// A cell; its 64-bit key holds x in the low half and y in the high
	/// half, both as 32-bit two's complement.
	struct PosKey {
		int32_t x = 0;
		int32_t y = 0;

		uint64_t key() const { return uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32); }
		uint32_t hash() const;
		bool operator==(const PosKey &p_key) const { return key() == p_key.key(); }
	};

	struct Element {
		ID self = 0;
		CollisionObject2DSW *owner = nullptr;
		bool _static = false;
		/// The all-zero rectangle means "not in the grid".
		Rect2 aabb;
		int subindex = 0;
		/// Where its rectangle is mirrored in slot_bounds.
		uint32_t slot = 0;
		/// In the oversized list rather than in cells.
		bool oversized = false;
		/// The inclusive cell range of aabb, kept by each move.
		PosKey cell_from, cell_to;
		/// The last query pass that visited this entry.
		uint64_t pass = 0;
		/// Every entry it shares a cell with, in no particular order: a pair
		/// joins at the end and leaves by the last record taking its place,
		/// each side told where its mirror went, so neither costs a search
		/// or a shift of the list. A flat array: the motion check after each
		/// move walks all of it. Whatever reaches a callback is put in
		/// ElementOrder of the partners first, so the callbacks come in the
		/// order the scene was built.
		std::vector<Partner> paired;
		/// paired's marks, at the same places: the motion check walks
		/// these, four bytes a partner.
		std::vector<PartnerMark> paired_marks;
	};

	/// Times one entry entered one cell (1 between operations).
	struct RC {
		uint32_t ref = 0;
		uint32_t inc() { return ++ref; }
		uint32_t dec() { return --ref; }
	};

	/// One cell's entries of one kind, in ElementOrder, each with the
	/// times it entered the cell. A flat array: a cell holds a few dozen
	/// entries, and the moves of a falling pile enter and leave cells by
	/// the thousand a step, which as a tree took an allocation and a walk
	/// of scattered nodes each. The owner, id and slot sit beside the
	/// entry, so that a walk over the cell's mates reads none of them.
	class ElementSet {
	public:
		struct Item {
			Element *element;
			CollisionObject2DSW *owner;
			ID self;
			uint32_t slot;
			RC rc;
		};

		int size() const { return int(items.size()); }
		bool empty() const { return items.empty(); }
		const Item &operator[](int p_index) const { return items[size_t(p_index)]; }
		/// p_elem's place, or -1.
		int find(const Element *p_elem) const;
		/// Enters p_elem, which is not here yet, with one reference.
		void insert(Element *p_elem);
		/// Counts one reference of the item at p_index down, and takes the
		/// item out at the last; the references left.
		uint32_t release(int p_index);
		RC &rc(int p_index) { return items[size_t(p_index)].rc; }

	private:
		std::vector<Item> items;
		int _lower_bound(ID p_self) const;
	};

	struct PosBin {
		PosKey key;
		ElementSet object_set;
		ElementSet static_object_set;
		/// Entries that came while the cell was at its pairing limit.
		ElementSet crowd_set;
		ElementSet static_crowd_set;
		PosBin *next = nullptr;

		bool empty() const { return object_set.empty() && static_object_set.empty() && crowd_set.empty() && static_crowd_set.empty(); }
	};

	ID create(CollisionObject2DSW *p_object, int p_subindex = 0) override;
	void move(ID p_id, const Rect2 &p_aabb) override;
	void set_static(ID p_id, bool p_static) override;
	void remove(ID p_id) override;

	CollisionObject2DSW *get_object(ID p_id) const override;
	bool is_static(ID p_id) const override;
	int get_subindex(ID p_id) const override;

	int cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;
	int cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices = nullptr) override;

	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) override;
	void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) override;

	void update() override;

	/// The factory the server installs as create_func.
	static BroadPhase2DSW *_create();

	/// Inspection for tests and statistics.
	int get_cell_size() const { return cell_size; }
	uint32_t get_hash_table_size() const { return hash_table_size; }
	/// Entries in the cell (x, y), pairing or not; 0 when it has no bin.
	int get_cell_entry_count(int p_x, int p_y) const;

	BroadPhase2DHashGrid();
	~BroadPhase2DHashGrid() override;

private:
	/// Every entry at the place of its ID, in pages of PAGE_SIZE places
	/// (null for ID 0 and for removed entries): IDs count up and are never
	/// handed out twice, so a move finds its entry with two reads instead
	/// of a walk down a tree. A page goes with its last entry (but for the
	/// page new IDs come from), so what is kept follows the entries alive,
	/// plus one pointer for every PAGE_SIZE IDs ever handed out.
	static constexpr uint32_t PAGE_SHIFT = 8;
	static constexpr uint32_t PAGE_SIZE = 1u << PAGE_SHIFT;
	struct ElementPage {
		Element *at[PAGE_SIZE] = {};
		uint32_t live = 0;
	};
	std::vector<ElementPage *> element_pages;
	/// Every entry's rectangle, side by side: the motion check reads one
	/// per partner, and from here they come from a few hot cache lines
	/// instead of one entry each somewhere in the heap.
	std::vector<SlotBounds> slot_bounds;
	std::vector<SlotEntry> slot_entries;
	std::vector<uint32_t> free_slots;
	ID current = 0;
	uint64_t pass = 1;
	int cell_size = 128;

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	uint32_t hash_table_size = 0;
	PosBin **hash_table = nullptr;
	/// Scratch of the bin merges and the motion check, kept to spare the
	/// allocations.
	struct EndedPair {
		Element *with;
		PairData *pd;
		uint32_t pair;
	};
	std::vector<EndedPair> ended_pairs;
	/// A bin's mates of one entry and their records in its list (-1 for
	/// none), gathered before the pairs are counted or made.
	struct BinMate {
		Element *with;
		/// The pair's record and its index when found, else null.
		PairData *pd;
		uint32_t pair;
		int32_t found;
		/// with's slot, from the bin: a new pair's records take it from
		/// here and not from with's first line.
		uint32_t slot;
	};
	std::vector<BinMate> bin_mates;
	std::vector<uint32_t> ended_records;
	/// Every PairData, in pages of PAIR_PAGE_SIZE that never move (a
	/// pointer to one stays good while callbacks make pairs), found by its
	/// index; the indices of ended pairs are handed out again.
	static constexpr uint32_t PAIR_PAGE_SHIFT = 10;
	static constexpr uint32_t PAIR_PAGE_SIZE = 1u << PAIR_PAGE_SHIFT;
	std::vector<PairData *> pair_pages;
	uint32_t pair_count = 0;
	std::vector<uint32_t> free_pairs;
	PairData *_pair(uint32_t p_pair) const { return pair_pages[p_pair >> PAIR_PAGE_SHIFT] + (p_pair & (PAIR_PAGE_SIZE - 1)); }
	/// Emptied bins, kept with their arrays for the next cell that opens.
	std::vector<PosBin *> free_bins;
	/// The partners whose overlap changed in one motion check.
	struct Flip {
		ID other_self;
		uint32_t record;
	};
	std::vector<Flip> motion_flips;
	/// The places the motion check's walk found changed, before they
	/// become flips.
	std::vector<uint32_t> motion_changed;
	/// Scratch of the bin merges: a partner's place in the list and its
	/// pair record at the place of its slot, good while the stamp is the
	/// last fill's. A fill writes the partners' places only, going down
	/// their list and marks in turn, and clears nothing; a mate's pair
	/// record then comes from here, not from a record somewhere in the list.
	struct LookupPlace {
		uint32_t stamp;
		uint32_t record;
		uint32_t pair;
	};
	std::vector<LookupPlace> lookup;
	uint32_t lookup_stamp = 0;
	/// The entries too large for cells, in the order they came.
	std::vector<Element *> oversized;
	/// The crowd is reported once per broad phase, not once per newcomer.
	bool crowd_reported = false;

	/// The entry of p_id, or null for an ID that was never handed out or
	/// whose entry is gone.
	Element *_element(ID p_id) const {
		const size_t p = p_id >> PAGE_SHIFT;
		const ElementPage *page = p < element_pages.size() ? element_pages[p] : nullptr;
		return page ? page->at[p_id & (PAGE_SIZE - 1)] : nullptr;
	}
	/// Calls p_func with every entry, in ID order.
	template <class F>
	void _each_element(F p_func) const {
		for (const ElementPage *page : element_pages) {
			if (!page)
				continue;
			for (Element *e : page->at) {
				if (e)
					p_func(e);
			}
		}
	}
	/// The inclusive cell range of p_rect; false when the rectangle is not
	/// finite or covers more than MAX_CELLS cells.
	bool _cell_range(const Rect2 &p_rect, PosKey &r_from, PosKey &r_to) const;
	static bool _is_oversized(const PosKey &p_from, const PosKey &p_to);
	PosBin *_find_bin(const PosKey &p_key) const;

	/// p_with's record in p_elem's partners, or -1.
	static int64_t _find_partner(const Element *p_elem, const Element *p_with);
	/// A new pair's records at the end of both lists.
	void _link(Element *p_a, Element *p_b, uint32_t p_pair) { _link(p_a, p_b, p_b->slot, p_pair); }
	void _link(Element *p_a, Element *p_b, uint32_t p_b_slot, uint32_t p_pair);
	/// Notes where p_elem's records and marks are now in its slot entry.
	void _note_lists(Element *p_elem) {
		SlotEntry &s = slot_entries[p_elem->slot];
		s.records = p_elem->paired.data();
		s.marks = p_elem->paired_marks.data();
		s.count = uint32_t(p_elem->paired.size());
	}
	/// The other entry of p_elem's record p_record.
	Element *_other(const Element *p_elem, uint32_t p_record) const { return slot_entries[p_elem->paired_marks[p_record].slot()].element; }
	/// Pair records come from and go back to a free list: thousands are
	/// made and ended each step when a pile settles across cell borders.
	uint32_t _new_pair() {
		uint32_t pair;
		if (free_pairs.empty()) {
			pair = pair_count++;
			if ((pair & (PAIR_PAGE_SIZE - 1)) == 0)
				pair_pages.push_back(memnew_arr(PairData, PAIR_PAGE_SIZE));
		} else {
			pair = free_pairs.back();
			free_pairs.pop_back();
		}
		*_pair(pair) = PairData();
		return pair;
	}
	void _free_pair(uint32_t p_pair) { free_pairs.push_back(p_pair); }
	/// Takes record p_record out of p_elem's list, the last taking its
	/// place; and a pair out of both lists.
	void _drop_record(Element *p_elem, uint32_t p_record);
	void _unlink(Element *p_elem, uint32_t p_record);
	/// Fills the lookup with p_elem's partners; then finds the one in slot
	/// p_slot (null if none).
	void _fill_lookup(const Element *p_elem);
	const LookupPlace *_look_up(uint32_t p_slot) const {
		const LookupPlace &place = lookup[p_slot];
		return place.stamp == lookup_stamp ? &place : nullptr;
	}
	void _pair_attempt(Element *p_elem, Element *p_with);
	void _unpair_attempt(Element *p_elem, Element *p_with);
	void _check_motion(Element *p_elem);

	template <class Visit>
	void _visit_bin(Element *p_elem, PosBin *p_bin, bool p_static, Visit p_visit);
	void _pair_with_bin(Element *p_elem, PosBin *p_bin, bool p_static);
	void _end_pairs(Element *p_elem, const std::vector<EndedPair> &p_ended, std::vector<uint32_t> &p_records);
	void _unpair_with_bin(Element *p_elem, PosBin *p_bin, bool p_static);
	void _enter_cell(Element *p_elem, const PosKey &p_key, bool p_static);
	void _exit_cell(Element *p_elem, PosBin *p_bin, bool p_static);
	/// Enter or leave every cell of p_rect.
	void _enter_grid(Element *p_elem, const Rect2 &p_rect, bool p_static);
	void _exit_grid(Element *p_elem, const Rect2 &p_rect, bool p_static);
	/// Enter or leave the cells from p_from to p_to except those from
	/// p_keep_from to p_keep_to (none when p_keep_from lies past
	/// p_keep_to): the cells a move keeps would only count up and back down.
	void _enter_cells(Element *p_elem, const PosKey &p_from, const PosKey &p_to, bool p_static, const PosKey &p_keep_from, const PosKey &p_keep_to);
	void _exit_cells(Element *p_elem, const PosKey &p_from, const PosKey &p_to, bool p_static, const PosKey &p_keep_from, const PosKey &p_keep_to);
	/// Whether two entries pair at all: different owners, not both static.
	static bool _pairable(const Element *p_a, const Element *p_b) { return p_a->owner != p_b->owner && !(p_a->_static && p_b->_static); }
	/// Into the grid at p_rect (its cells, or the oversized list) with its
	/// links to the oversized entries; and back out of it.
	void _join(Element *p_elem, const Rect2 &p_rect, bool p_oversized);
	void _leave(Element *p_elem);
	template <bool use_aabb, bool use_segment>
	void _cull_oversized(const Rect2 &p_aabb, const Point2 &p_from, const Point2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices, int &index);

	template <bool use_aabb, bool use_segment>
	void _cull(const PosKey &p_cell, const Rect2 &p_aabb, const Point2 &p_from, const Point2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices, int &index);
	template <bool use_aabb, bool use_segment>
	void _cull_set(ElementSet &p_set, const Rect2 &p_aabb, const Point2 &p_from, const Point2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices, int &index);
};

inline bool BroadPhase2DHashGrid::ElementOrder::operator()(const Element *p_a, const Element *p_b) const {
	return p_a->self < p_b->self;
}

#endif // VARLO_SERVERS_PHYSICS_2D_BROAD_PHASE_2D_HASH_GRID_H
