/*************************************************************************/
/*  hash_map.h                                                           */
/*************************************************************************/
#ifndef VARLO_CORE_HASH_MAP_H
#define VARLO_CORE_HASH_MAP_H

// HashMap: unordered key-to-value table, separate chaining over 2^power
// buckets indexed by the low bits of the key's hash.
//
// Invariants:
//   - no bucket array while the map is empty: it is made (8 buckets with the
//     defaults) at the first insertion and freed when the last entry goes;
//   - every entry keeps the full 32-bit hash of its key, so a resize never
//     calls the Hasher and a lookup compares keys only on equal hashes;
//   - after each insertion or erasure the average chain holds at most
//     RELATIONSHIP entries: the table grows when elements > R * 2^power and
//     shrinks (never below 2^MIN_HASH_TABLE_POWER) when elements <
//     R * 2^(power-1);
//   - entries live in blocks the map allocates (a new block holds as many
//     entries as the map has, up to about 64 KiB, so a large map costs one
//     allocation per ~1000 entries instead of one per entry); an erased
//     entry's slot is reused by the next insertion, and the blocks go all at
//     once when the map empties. Entries are only ever relinked, so pointers
//     to keys and values stay valid until that entry is erased. Addresses
//     never decide the order: only the chains do.
//
// Iteration (next / get_key_list) runs bucket by bucket from bucket 0, each
// chain from its head. New entries go to the head of their chain and every
// resize reverses the chains it moves, so the order changes with each
// resize: the map must not change during a walk. A walk that hands back the
// key pointers next() returned costs O(1) a step: the map remembers the entry
// it last returned and knows it by its key's address; any other key (a copy,
// as a Variant iterator holds) is found by its hash.
//
// Lookup index (a hasher with LOOKUP_INDEX true, such as the Dictionary's):
// a table larger than the first also holds, after its buckets, an open
// array of the entries placed by their hashes, so that a look-up takes one
// or two probes of adjacent words instead of a walk along a chain of eight
// or so entries, one dependent load each. It is filled once the table's
// look-ups outnumber its entries, and then kept up to date. The chains stay
// as they are and alone give the order; the index only finds. Once made it
// costs 12 slots of 8 bytes a bucket (12 to 24 bytes an entry), before that
// a header of 240 bytes a table. See "Lookup index" below.
//
// Identity slots (a hasher that also gives keys an identity, such as the
// Dictionary's STRING keys their text's block): beside the index, as many
// slots again placing the entries by their keys' identities, so that a
// look-up with a key that shares its stored key's block finds its entry
// with neither a hash of the text nor a read of it. Made with the first
// such entry the index places (12 to 24 bytes more an entry then); see
// "Identity slots" below.
//
// Threads: reading from several threads at once is safe (the remembered
// entry is an atomic pointer, only ever one of the map's live entries);
// writing needs the map to itself. A failed get() hands back a per-thread
// default value.
//
// Index:
//   Hashers ............ HashMapHahserDefault, StringNameHasher, VariantHasher
//   HashMap ............ public operations
//   Table internals .... make/erase table, entry blocks, create_entry,
//                        check_hash_table

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/string_db.h"
#include "core/ustring.h"

#include <atomic>
#include <type_traits>
#include <utility>

/* ---------------------------------------------------------------------- */
/*  Hashers                                                               */
/* ---------------------------------------------------------------------- */

// The hasher of String keys, integer keys (the value itself) and keys that
// convert to String, such as NodePath (the hash of the text).
struct HashMapHahserDefault {
	static inline uint32_t hash(const String &p_string) { return p_string.hash(); }
	// Hashes like a String of the same 8-bit text.
	static inline uint32_t hash(const char *p_cstr) { return String::hash(p_cstr); }
	// Both halves count, so keys differing only in their high bits spread.
	static inline uint32_t hash(const uint64_t p_int) { return (uint32_t)(p_int ^ (p_int >> 32)); }
	static inline uint32_t hash(const int64_t p_int) { return hash(uint64_t(p_int)); }
	static inline uint32_t hash(const wchar_t p_wchar) { return (uint32_t)p_wchar; }
	static inline uint32_t hash(const uint32_t p_int) { return p_int; }
	static inline uint32_t hash(const int32_t p_int) { return (uint32_t)p_int; }
	static inline uint32_t hash(const uint16_t p_int) { return p_int; }
	static inline uint32_t hash(const int16_t p_int) { return (uint32_t)p_int; }
	static inline uint32_t hash(const uint8_t p_int) { return p_int; }
	static inline uint32_t hash(const int8_t p_int) { return (uint32_t)p_int; }
};

// StringName keys: the name's stored hash (0 for the empty name).
struct StringNameHasher {
	static inline uint32_t hash(const StringName &p_string) { return p_string.hash(); }
};

class Variant;

// Variant keys: Variant::hash (defined beside it, in variant_hash.cpp, so
// this header needs no Variant); equal keys are found by Variant ==.
struct VariantHasher {
	static uint32_t hash(const Variant &p_variant);
};

/* ---------------------------------------------------------------------- */
/*  HashMap                                                               */
/* ---------------------------------------------------------------------- */

// Hasher::LOOKUP_INDEX, false for a hasher without it.
template <class H, class = void>
struct _HashMapLookupIndex : std::false_type {};
template <class H>
struct _HashMapLookupIndex<H, std::void_t<decltype(H::LOOKUP_INDEX)>> : std::integral_constant<bool, H::LOOKUP_INDEX> {};

template <class TKey, class TData, class Hasher = HashMapHahserDefault, uint8_t MIN_HASH_TABLE_POWER = 3, uint8_t RELATIONSHIP = 8>
class HashMap {
public:
	struct Pair {
		TKey key;
		TData data;

		Pair() {}
		Pair(const TKey &p_key, const TData &p_data) :
				key(p_key), data(p_data) {}
		explicit Pair(TKey &&p_key) :
				key(std::move(p_key)), data() {}
		Pair(TKey &&p_key, TData &&p_data) :
				key(std::move(p_key)), data(std::move(p_data)) {}
	};

private:
	// A hasher may keep each key's hash in the key itself, in bytes the key
	// leaves unused (Hasher::held_hash reads it, Hasher::hold_hash writes
	// it): the entry is then its link and its pair, without a word of its
	// own for the hash and the padding after it (a Variant key's entry 56
	// bytes, not 64).
	template <class H>
	static auto _holds_hash(int) -> decltype(H::held_hash(std::declval<const TKey &>()), std::true_type());
	template <class H>
	static std::false_type _holds_hash(long);
	static constexpr bool HASH_IN_KEY = decltype(_holds_hash<Hasher>(0))::value;
	// A hasher may give a key an identity (Hasher::identity, a nonzero
	// word, or 0 for a key without one): two keys of one identity are
	// equal, so a key is found by its identity alone when the stored key
	// shares it (see "Identity slots").
	template <class H>
	static auto _has_identity(int) -> decltype(H::identity(std::declval<const TKey &>()), std::true_type());
	template <class H>
	static std::false_type _has_identity(long);
	static constexpr bool IDENTITY = decltype(_has_identity<Hasher>(0))::value;
	// Whether tables above the first carry the lookup index (see below).
	static constexpr bool LOOKUP_INDEX = _HashMapLookupIndex<Hasher>::value;

	template <bool IN_KEY, class Dummy = void>
	struct EntryOf {
		uint32_t stored_hash; // Hasher::hash of the key, stored once
		EntryOf *next; // next entry of the same bucket
		Pair pair;

		inline uint32_t hash() const { return stored_hash; }
		inline void set_hash(uint32_t p_hash) { stored_hash = p_hash; }

		EntryOf() :
				stored_hash(0), next(nullptr) {}
		EntryOf(uint32_t p_hash, const TKey &p_key) :
				stored_hash(p_hash), next(nullptr), pair(p_key, TData()) {}
		EntryOf(uint32_t p_hash, TKey &&p_key) :
				stored_hash(p_hash), next(nullptr), pair(std::move(p_key)) {}
		EntryOf(uint32_t p_hash, TKey &&p_key, TData &&p_data, EntryOf *p_next) :
				stored_hash(p_hash), next(p_next), pair(std::move(p_key), std::move(p_data)) {}
	};
	template <class Dummy>
	struct EntryOf<true, Dummy> {
		EntryOf *next; // next entry of the same bucket
		Pair pair; // the key holds Hasher::hash of itself, stored once

		inline uint32_t hash() const { return Hasher::held_hash(pair.key); }
		inline void set_hash(uint32_t p_hash) { Hasher::hold_hash(pair.key, p_hash); }

		EntryOf() :
				next(nullptr) { set_hash(0); }
		EntryOf(uint32_t p_hash, const TKey &p_key) :
				next(nullptr), pair(p_key, TData()) { set_hash(p_hash); }
		EntryOf(uint32_t p_hash, TKey &&p_key) :
				next(nullptr), pair(std::move(p_key)) { set_hash(p_hash); }
		EntryOf(uint32_t p_hash, TKey &&p_key, TData &&p_data, EntryOf *p_next) :
				next(p_next), pair(std::move(p_key), std::move(p_data)) { set_hash(p_hash); }
	};
	typedef EntryOf<HASH_IN_KEY> Entry;

	// A chain head and a summary of the hashes in its chain: the bit
	// _hash_bit(hash) of each entry's hash is set, so that a key whose bit is
	// clear is known absent without walking the chain (every insertion of a
	// new key looks for it first). Bits are added as entries come, rebuilt
	// by a resize and cleared when the chain empties; an erasure leaves the
	// others set, since a set bit only means "walk the chain".
	struct Bucket {
		Entry *head;
		uint64_t hashes;
	};
	// One of 64 bits, from the hash's bits above those a bucket index uses.
	static inline uint64_t _hash_bit(uint32_t p_hash) { return uint64_t(1) << ((p_hash * 2654435769u) >> 26); }

	// Room for entries, allocated a block at a time and freed all together
	// (clear, or the last erasure). The first block made while the map has
	// no table also holds the first table (set_reversing sizes such a block
	// for all its entries: a small dictionary read from a file is then one
	// allocation, which a walk reads from adjacent memory). A block may live
	// inside a larger allocation of the map's owner (set_reversing's
	// p_first_block): memory is what is freed with the block.
	// The header is two words (a dictionary read from a file has one block
	// per map): the counts are 16 bits, since no block holds more than
	// ENTRY_BLOCK_MAX entries, and the allocation holding the block is
	// known by how far before the block it starts.
	struct EntryBlock {
		EntryBlock *older; // the block made before this one, or null
		uint16_t capacity; // entries it has room for
		uint16_t used; // slots handed out (erased ones go to the free list)
		uint16_t table_buckets; // size of the table at its start, or 0
		uint16_t memory_offset; // bytes from the start of the allocation holding the block to the block
		inline void *memory() const { return (uint8_t *)this - memory_offset; }
	};
	enum {
		ENTRY_BLOCK_HEADER = 16, // the header, rounded to the pool's alignment
		ENTRY_BLOCK_BYTES = 64 * 1024, // the most a block grows to: below malloc's mmap threshold
		ENTRY_BLOCK_MIN = 4, // entries in the first block
		ENTRY_BLOCK_MAX = UINT16_MAX // the most entries of one block (set_reversing's may pass ENTRY_BLOCK_BYTES)
	};
	static_assert(MIN_HASH_TABLE_POWER < 16, "the first table's size fits its field");
	static_assert(ENTRY_BLOCK_BYTES / sizeof(Entry) <= ENTRY_BLOCK_MAX, "a block's count fits its field");
	static_assert(sizeof(EntryBlock) <= ENTRY_BLOCK_HEADER && alignof(Entry) <= 16, "entry block layout");
	// An erased entry's slot, linked into the free list in place.
	struct FreeSlot {
		FreeSlot *next;
	};
	static_assert(sizeof(FreeSlot) <= sizeof(Entry), "a free slot fits in an entry");
	inline static Bucket *_block_table(EntryBlock *p_block) {
		return reinterpret_cast<Bucket *>(reinterpret_cast<uint8_t *>(p_block) + ENTRY_BLOCK_HEADER);
	}
	inline static Entry *_block_entries(EntryBlock *p_block) {
		return reinterpret_cast<Entry *>(reinterpret_cast<uint8_t *>(p_block) + ENTRY_BLOCK_HEADER + sizeof(Bucket) * p_block->table_buckets);
	}
	// Whether p_table lives in one of the entry blocks.
	bool _table_in_block(const Bucket *p_table) const;
	// Frees a table of 2^p_power buckets no longer in use, unless it lives
	// in an entry block (which it then leaves when the blocks go).
	void _release_table(Bucket *p_table, uint8_t p_power);
	// A new table of 2^p_power buckets, each empty, with its lookup index
	// (empty) when it has one; null when the memory is not there (reported).
	static Bucket *_make_table(uint8_t p_power);

	/* Lookup index ------------------------------------------------------ */

	// A table of 2^power buckets, power above MIN_HASH_TABLE_POWER, holds
	// at most RELATIONSHIP * 2^power entries while it is in use (more only
	// when a larger table could not be made): its index has 3/2 as many
	// slots, so that it is never more than two thirds full. One allocation
	// (memnew_arr of words) holds the index's header, then the buckets; the
	// slots are an allocation of their own, made with the index. A slot is
	// 0 (empty) or an entry's address in its low 48 bits with 16
	// bits of its hash above them, so that a probe reads an entry only when
	// those bits agree. Linear probing from the slot the mixed hash gives;
	// an erasure shifts the rest of its run back, so no run has a hole.
	//
	// Placing an entry costs a cache miss (the slots of consecutive keys lie
	// anywhere), so the index is made only for a map that is read: a new
	// table starts without it (INDEX_UNBUILT) and its look-ups walk the
	// chains, until they outnumber the entries; the look-up that finds so
	// places every entry (INDEX_BUILDING, one reader only) and publishes
	// the index (INDEX_ON). A map filled and then read about once per key
	// never pays for it. A table made for a map whose index was on (a
	// resize, a copy) gets its index at once. While on, the index follows
	// every write: new entries wait in the header (up to INDEX_PENDING_MAX,
	// which a look-up also reads) and go into the slots together, their
	// lines asked for first, so that the misses overlap. An index that
	// cannot take an entry (it would be too full, or the address has bits
	// above 48) or whose slots could not be had is turned off (INDEX_OFF)
	// until the next table.
	//
	// A write looks for its key through the bucket's hash summary first: a
	// new key is known absent from the bucket it is linked into anyway,
	// without a probe.
	enum {
		INDEX_UNBUILT = 0,
		INDEX_BUILDING = 1,
		INDEX_ON = 2,
		INDEX_OFF = 3,
		INDEX_PENDING_MAX = 16,
		INDEX_TAG_SHIFT = 48
	};
	struct IndexHeader {
		uint64_t *slots; // null until the index is made
		uint64_t *identity_slots; // _identity_slot_count of them, null until an entry with an identity is placed
		uint32_t slot_count;
		uint32_t used; // slots holding an entry
		uint32_t state; // INDEX_*; read and set atomically (readers build)
		uint32_t unbuilt_reads; // look-ups while unbuilt (a count that may lose steps)
		uint32_t pending_count;
		Entry *pending[INDEX_PENDING_MAX];
		uint32_t pending_hash[INDEX_PENDING_MAX];
	};
	enum { INDEX_HEADER_WORDS = (sizeof(IndexHeader) + 15) / 16 * 2 }; // the header, in 8-byte words, to a Bucket's alignment
	static_assert(sizeof(Bucket) == 16 && (sizeof(void *) != 8 || INDEX_HEADER_WORDS == 30), "index table layout");
	static inline bool _has_index_at(uint8_t p_power) { return LOOKUP_INDEX && p_power > MIN_HASH_TABLE_POWER; }
	inline bool _has_index() const { return _has_index_at(hash_table_power); }
	static inline uint32_t _index_slot_count(uint8_t p_power) { return uint32_t(RELATIONSHIP) * 3 / 2 << p_power; }
	inline IndexHeader &_index_header() const { return *reinterpret_cast<IndexHeader *>(reinterpret_cast<uint64_t *>(hash_table) - INDEX_HEADER_WORDS); }
	inline uint64_t *_index_slots() const { return _index_header().slots; }
	// Gives the index its slots, all empty; false when the memory is not
	// there (the index then stays off: nothing is reported, the chains
	// serve).
	bool _index_make_slots() const;
	// The index's state, for a table that has one.
	inline uint32_t _index_state() const { return __atomic_load_n(&_index_header().state, __ATOMIC_ACQUIRE); }
	// Whether the table has an index that is on.
	inline bool _index_on() const { return _has_index() && _index_state() == INDEX_ON; }
	// The slot a hash's probe starts at: the mixed hash scaled to the count.
	static inline uint32_t _index_home(uint32_t p_hash, uint32_t p_slot_count) { return uint32_t((uint64_t(p_hash * 2654435769u) * p_slot_count) >> 32); }
	static inline uint64_t _index_tag(uint32_t p_hash) { return uint64_t(p_hash & 0xffff) << INDEX_TAG_SHIFT; }
	static inline Entry *_index_entry(uint64_t p_slot) { return reinterpret_cast<Entry *>(uintptr_t(p_slot & ((uint64_t(1) << INDEX_TAG_SHIFT) - 1))); }
	// The entry of p_key through an index that is on (the slots, then the
	// pending entries), or null.
	Entry *_index_find(const TKey &p_key, uint32_t p_hash) const;
	// _find_entry for a write, which links a new key into its bucket: the
	// bucket's summary first, as without index.
	Entry *_find_for_write(const TKey &p_key, uint32_t p_hash) const;
	// Counts a look-up of an unbuilt index; the one that finds the look-ups
	// outnumbering the entries makes the index.
	void _index_count_read() const;
	// Adds p_entry, whose key hashes to p_hash, to an index that is on.
	void _index_insert(Entry *p_entry, uint32_t p_hash);
	// Places p_count entries, whose keys hash to p_hashes, in the slots of
	// an index that is on or being built; false (nothing more placed) when
	// one does not fit.
	bool _index_place(Entry *const *p_entries, const uint32_t *p_hashes, uint32_t p_count) const;
	// Removes p_entry, whose key hashes to p_hash, from an index that is on.
	void _index_remove(const Entry *p_entry, uint32_t p_hash);
	// Takes p_entry's slot out of p_count slots probed from p_home, the
	// index's or the identity slots, and closes the run behind it: every
	// later slot of the run whose home (p_home_of(slot)) is at or before
	// the hole (cyclically) moves into it, leaving a new hole behind. False
	// where p_entry has no slot there.
	template <class F>
	static bool _slots_remove(uint64_t *p_slots, uint32_t p_count, uint32_t p_home, const Entry *p_entry, const F &p_home_of);

	/* Identity slots ---------------------------------------------------- */

	// A hasher's identities go into slots of their own, twice as many as
	// the index has (_identity_slot_count) and laid out as its slots are
	// (the tag from the mixed identity), placed and removed with the
	// index's: an entry is placed
	// there when it goes into the index's slots (not while it waits among
	// the pending ones) if its key has an identity. They only find: a key
	// they do not find is looked for by its hash, as without them, so an
	// entry missing from them (pending, or placed while their memory could
	// not be had) costs a probe and nothing else. A key whose identity
	// they find is equal to that entry's key (the hasher's promise), and
	// the entry is live: an erasure removes it first.
	//
	// Twice: at the index's load a look-up by identity, the read of a
	// script's large dictionary by a kept key, probed past its home for
	// about every other key, and each probe past it is a dependent load
	// and a branch the processor cannot guess; at half that load most are
	// found at home, for 8 bytes more per slot of the index.
	static inline uint32_t _identity_slot_count(const IndexHeader &p_header) {
		return p_header.slot_count <= UINT32_MAX / 2 ? p_header.slot_count * 2 : p_header.slot_count;
	}
	static inline uint64_t _identity_mix(uintptr_t p_identity) { return uint64_t(p_identity) * 0x9E3779B97F4A7C15ull; }
	static inline uint32_t _identity_home(uint64_t p_mixed, uint32_t p_slot_count) { return uint32_t((uint64_t(uint32_t(p_mixed >> 32)) * p_slot_count) >> 32); }
	static inline uint64_t _identity_tag(uint64_t p_mixed) { return (p_mixed & 0xffff0000u) << (INDEX_TAG_SHIFT - 16); }
	static inline uintptr_t _identity_of(const TKey &p_key) {
		if constexpr (IDENTITY)
			return Hasher::identity(p_key);
		else
			return 0;
	}
	// The entry whose key has identity p_identity, through the identity
	// slots of an index that is on, or null.
	Entry *_identity_find(uintptr_t p_identity) const;
	// Places p_entry, whose key has identity p_identity (not 0), in the
	// identity slots, made first when there are none; nothing when they
	// cannot be had. Only for an entry the index's slots have just taken.
	// Out of line, as _identity_remove: the writes they serve stay as
	// compact as without identities.
	__attribute__((noinline)) void _identity_place(Entry *p_entry, uintptr_t p_identity) const;
	// Removes p_entry from the identity slots when it is there.
	__attribute__((noinline)) void _identity_remove(const Entry *p_entry);
	// The entry of p_key, or null, for a look-up: by its identity through
	// an index that is on first, else by its hash.
	Entry *_find_key(const TKey &p_key) const;
	// Makes a block of p_capacity entries, with the first table when
	// p_with_table; false when the memory is not there (reported). With
	// p_at, the block is laid there instead (room of _block_bytes), inside
	// the allocation p_memory.
	bool _add_block(uint32_t p_capacity, bool p_with_table, void *p_at = nullptr, void *p_memory = nullptr);
	static size_t _block_bytes(uint32_t p_capacity, bool p_with_table) {
		return ENTRY_BLOCK_HEADER + sizeof(Bucket) * (p_with_table ? (1u << MIN_HASH_TABLE_POWER) : 0) + sizeof(Entry) * (size_t)MIN(p_capacity, uint32_t(ENTRY_BLOCK_MAX));
	}
	// Uninitialised room for one entry: a free slot, else the newest
	// block's next one, else a new block; null when out of memory.
	void *_entry_slot();
	// Frees every block (the entries in them are destroyed already), but
	// not the allocation p_keep when one lives there.
	void _free_blocks(const void *p_keep = nullptr);
	void _clear(const void *p_keep);
	// set_reversing's general way, without the first block when
	// p_block_tried (it failed, reported).
	void _set_reversing(TKey *p_keys, TData *p_values, int p_count, const uint32_t *p_hashes, void *p_first_block, void *p_memory, bool p_block_tried);
	// set_reversing on a map without table for a count its first table
	// holds (no resize can come), the chains linked in their final order
	// as the pairs come: false, with r_block_tried set, when the first
	// block could not be made (reported).
	bool _set_reversing_fresh(TKey *p_keys, TData *p_values, int p_count, const uint32_t *p_hashes, void *p_first_block, void *p_memory, bool *r_block_tried);

	Bucket *hash_table; // 2^hash_table_power buckets, null without table
	uint8_t hash_table_power; // 0 without table
	uint32_t elements;
	// The entry whose key next() returned last, or null; cleared when that
	// entry is erased, so it is always a live entry of this map.
	mutable std::atomic<const Entry *> last_next;
	EntryBlock *entry_block; // the newest block, or null
	FreeSlot *free_slots; // slots of erased entries, or null

	inline uint32_t _mask() const { return (1u << hash_table_power) - 1; }

	void make_hash_table();
	void erase_hash_table();
	// The power the table should have for the element count, or -1 to keep it.
	int _wanted_power() const;
	// Relinks every entry into a new table of 2^p_power buckets.
	void _resize(int p_power);
	void check_hash_table();
	// Reverses every chain in place.
	void _reverse_chains();
	Entry *create_entry(const TKey &p_key, uint32_t p_hash);
	// Destroys an unlinked entry and frees its memory (or its block's).
	void _free_entry(Entry *p_entry);
	// The entry of p_key, or null: through the index when it is on, else
	// along the chain (with the bucket's summary first).
	Entry *_find_entry(const TKey &p_key, uint32_t p_hash) const;
	Entry *_chain_find(const TKey &p_key, uint32_t p_hash) const;
	// Keys compare with Hasher::compare when the hasher has one (a faster
	// equality for the common kinds of key), else with ==.
	template <class H>
	static inline auto _keys_equal(const TKey &p_a, const TKey &p_b, int) -> decltype(H::compare(p_a, p_b)) { return H::compare(p_a, p_b); }
	template <class H>
	static inline bool _keys_equal(const TKey &p_a, const TKey &p_b, long) { return p_a == p_b; }
	static inline bool _same_key(const TKey &p_a, const TKey &p_b) { return _keys_equal<Hasher>(p_a, p_b, 0); }
	static TData &_error_value();
	// The entry after p_key's (null: the first entry), or null.
	const Entry *_next_entry(const TKey *p_key) const;
	// Before a walk that reads every chain head and entry: asks for the
	// first lines of the table and of the entry block, so that their cache
	// misses overlap instead of coming one after another.
	void _prefetch_walk() const {
		const uint8_t *table = (const uint8_t *)hash_table;
		const size_t table_bytes = MIN(sizeof(Bucket) << hash_table_power, (size_t)1024);
		for (size_t b = 0; b < table_bytes; b += 64)
			__builtin_prefetch(table + b);
		if (entry_block)
			_prefetch_block(entry_block);
	}
	// Asks for a block's first lines (its header, the first table if it has
	// one, the first entries) without reading the header first: that read
	// would be one more miss before the others could start. A prefetch of
	// an address past the block's end is harmless.
	static void _prefetch_block(const EntryBlock *p_block) {
		for (int line = 0; line < 16; line++)
			__builtin_prefetch((const uint8_t *)p_block + 64 * line);
	}
	// For a clear, which is most often one of many in the free of a tree
	// allocated in order (a parsed document): the block's lines and as many
	// again after it, where the allocations the next clears free lie (the
	// next record's texts and containers), so that those arrive while this
	// map's entries go. Asking for the block alone measured slower, and so
	// did asking for a record's block from the array that holds it, a few
	// records ahead.
	static void _prefetch_freeing(const EntryBlock *p_block) {
		for (int line = 0; line < 32; line++)
			__builtin_prefetch((const uint8_t *)p_block + 64 * line);
	}

public:
	// Stores p_data under p_key (the stored key of a present entry stays).
	void set(const TKey &p_key, const TData &p_data);
	void set(const Pair &p_pair) { set(p_pair.key, p_pair.data); }

	// True when p_key has an entry.
	bool has(const TKey &p_key) const { return getptr(p_key) != nullptr; }

	// The value of a present key; a reported default value when absent.
	const TData &get(const TKey &p_key) const;
	TData &get(const TKey &p_key);

	// The value of p_key, or null when absent. The key next() returned last,
	// passed back by its address (a walk reading each key's value), is found
	// without hashing.
	TData *getptr(const TKey &p_key) {
		if (unlikely(!hash_table))
			return nullptr;
		Entry *e = const_cast<Entry *>(last_next.load(std::memory_order_relaxed));
		if (!e || &e->pair.key != &p_key) {
			if constexpr (IDENTITY)
				e = _find_key(p_key);
			else
				e = _find_entry(p_key, Hasher::hash(p_key));
		}
		return e ? &e->pair.data : nullptr;
	}
	const TData *getptr(const TKey &p_key) const {
		return const_cast<HashMap *>(this)->getptr(p_key);
	}

	// As getptr, for a key of another type that compares equal to stored
	// keys (stored key == p_custom_key) and whose hash the caller computed
	// the way Hasher would: lets a non-owning view look up String keys.
	template <class C>
	TData *custom_getptr(const C &p_custom_key, uint32_t p_custom_hash) {
		if (unlikely(!hash_table))
			return nullptr;
		for (Entry *e = hash_table[p_custom_hash & _mask()].head; e; e = e->next) {
			if (e->hash() == p_custom_hash && e->pair.key == p_custom_key)
				return &e->pair.data;
		}
		return nullptr;
	}
	template <class C>
	const TData *custom_getptr(const C &p_custom_key, uint32_t p_custom_hash) const {
		return const_cast<HashMap *>(this)->custom_getptr(p_custom_key, p_custom_hash);
	}

	// Removes the entry of p_key; false when absent.
	bool erase(const TKey &p_key);

	// The value of p_key, inserted default-constructed when absent.
	TData &operator[](const TKey &p_key);
	// Same as get.
	inline const TData &operator[](const TKey &p_key) const { return get(p_key); }

	// Iteration: null gives the first key, a stored key the one after it,
	// and null follows the last. A key not in the map is reported.
	const TKey *next(const TKey *p_key) const {
		const Entry *e = _next_entry(p_key);
		return e ? &e->pair.key : nullptr;
	}
	// As next, also handing back the value of the key it returns (null
	// with it): a walk that reads every value needs no look-up for it.
	const TKey *next(const TKey *p_key, const TData **r_data) const {
		const Entry *e = _next_entry(p_key);
		*r_data = e ? &e->pair.data : nullptr;
		return e ? &e->pair.key : nullptr;
	}
	// Asks the cache for the table and the first entries ahead of a walk
	// that starts later (a walk over many maps, one after another).
	void prefetch_walk() const {
		if (hash_table)
			_prefetch_walk();
	}

	// Hands p_fn the value of every entry in the newest block, in memory
	// order (no chain is followed): advice for a walk to come, such as
	// asking the cache for what the values point at. Nothing when an
	// erased slot may sit among them.
	template <class F>
	void for_each_newest_value(F p_fn) const {
		if (!entry_block || free_slots)
			return;
		const Entry *entries = _block_entries(entry_block);
		for (uint32_t i = 0; i < entry_block->used; i++)
			p_fn(entries[i].pair.data);
	}

	inline unsigned int size() const { return elements; }
	inline bool empty() const { return elements == 0; }

	// Frees every entry and the table. A map without table or block holds
	// nothing (no entry, no free slot, no last key), so there is nothing
	// to do: a map emptied by its owner and then destroyed costs no call.
	void clear() {
		if (hash_table || entry_block)
			_clear(nullptr);
	}
	// As clear(), except that the allocation p_memory, which holds one of
	// the blocks (set_reversing's p_first_block), is not freed: its owner
	// frees it.
	void clear_keeping(const void *p_memory) { _clear(p_memory); }
	// Whether one of the blocks lives in the allocation p_memory.
	bool holds_memory(const void *p_memory) const {
		for (const EntryBlock *b = entry_block; b; b = b->older) {
			if (b->memory() == p_memory)
				return true;
		}
		return false;
	}

	// Appends every key, bucket by bucket, each chain from its head.
	void get_key_list(List<TKey> *p_keys) const;

	// Makes this map a copy of p_t: same table size, every entry copied with
	// its stored hash, each copied chain in reverse order.
	void copy_from(const HashMap &p_t);
	// Takes over p_from's table and entries without copying any, each chain
	// reversed in place, so the order is the one copy_from would give; the
	// entries keep their addresses and p_from is left empty.
	void move_from(HashMap &p_from);

	// Stores p_count pairs in order, as operator[](key) = value for each
	// would, except that every chain is reversed between two stores: the
	// order a series of writes to a map that is cloned by move_from before
	// each write gives (an unshared Dictionary's), in one pass instead of a
	// clone per write. Keys and values are moved from. p_hashes, when
	// given, holds Hasher::hash of each key, computed by the caller.
	// p_first_block, when given to a map without table, is room of
	// first_block_bytes(p_count) for the first block, inside the caller's
	// allocation p_memory: the block then takes that allocation over (it is
	// freed with the block, unless clear_keeping names it).
	// Inline, so that a parsed object's map (a fresh one, a few pairs)
	// goes straight to the fresh map's way.
	void set_reversing(TKey *p_keys, TData *p_values, int p_count, const uint32_t *p_hashes = nullptr, void *p_first_block = nullptr, void *p_memory = nullptr) {
		bool block_tried = false;
		if (MIN_HASH_TABLE_POWER <= 4 && !hash_table && p_count > 0 && uint64_t(p_count) <= ((uint64_t)RELATIONSHIP << MIN_HASH_TABLE_POWER)) {
			if (_set_reversing_fresh(p_keys, p_values, p_count, p_hashes, p_first_block, p_memory, &block_tried))
				return;
		}
		_set_reversing(p_keys, p_values, p_count, p_hashes, p_first_block, p_memory, block_tried);
	}
	// The room set_reversing's p_first_block needs for p_count entries.
	static size_t first_block_bytes(int p_count) { return _block_bytes(uint32_t(p_count), true); }

	void operator=(const HashMap &p_table) { copy_from(p_table); }

	HashMap() :
			last_next(nullptr), entry_block(nullptr), free_slots(nullptr) {
		hash_table = nullptr;
		elements = 0;
		hash_table_power = 0;
	}

	HashMap(const HashMap &p_table) :
			last_next(nullptr), entry_block(nullptr), free_slots(nullptr) {
		hash_table = nullptr;
		elements = 0;
		hash_table_power = 0;
		copy_from(p_table);
	}

	~HashMap() { clear(); }
};

/* ---------------------------------------------------------------------- */
/*  Table internals                                                       */
/* ---------------------------------------------------------------------- */

#define _HASH_MAP_TEMPLATE template <class TKey, class TData, class Hasher, uint8_t MIN_HASH_TABLE_POWER, uint8_t RELATIONSHIP>
#define _HASH_MAP HashMap<TKey, TData, Hasher, MIN_HASH_TABLE_POWER, RELATIONSHIP>

// What get() hands back after reporting an absent key: a default value,
// reset on every use so a caller's write never leaks into a later miss. One
// per thread, so that a miss on one thread neither resets nor sees what
// another thread wrote into its own.
_HASH_MAP_TEMPLATE
TData &_HASH_MAP::_error_value() {
	static thread_local TData aux;
	aux = TData();
	return aux;
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::make_hash_table() {
	ERR_FAIL_COND(hash_table);
	// The first table shares the first block with the first entries (a map
	// without table has no block).
	_add_block(ENTRY_BLOCK_MIN, true); // reported on failure; the map stays without table
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::erase_hash_table() {
	ERR_FAIL_COND(elements);

	_release_table(hash_table, hash_table_power);
	_free_blocks();
	hash_table = nullptr;
	hash_table_power = 0;
	elements = 0;
}

_HASH_MAP_TEMPLATE
int _HASH_MAP::_wanted_power() const {
	// Counts compared in 64 bits so that no shift or product overflows.
	const uint64_t count = elements;
	int new_hash_table_power = -1;

	if (count > ((uint64_t)RELATIONSHIP << hash_table_power)) {
		// Grow to the smallest power that holds every entry.
		new_hash_table_power = hash_table_power + 1;
		while (count > ((uint64_t)RELATIONSHIP << new_hash_table_power))
			new_hash_table_power++;
	} else if (hash_table_power > MIN_HASH_TABLE_POWER && count < ((uint64_t)RELATIONSHIP << (hash_table_power - 1))) {
		// Shrink; stopping at the minimum gives the clamped result and keeps
		// the shift count from going negative.
		new_hash_table_power = hash_table_power - 1;
		while (new_hash_table_power > MIN_HASH_TABLE_POWER && count < ((uint64_t)RELATIONSHIP << (new_hash_table_power - 1)))
			new_hash_table_power--;
	}
	return new_hash_table_power;
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_resize(int p_power) {
	const uint32_t new_size = 1u << p_power;
	Bucket *new_hash_table = _make_table((uint8_t)p_power);
	if (!new_hash_table) {
		ERR_PRINT("Out of Memory");
		return; // the old table stays in use
	}

	// Move every entry to the head of its new chain (which reverses the
	// order within a chain); nothing is rehashed or reallocated.
	const uint32_t new_mask = new_size - 1;
	const uint32_t old_size = 1u << hash_table_power;
	Bucket *old_table = hash_table;
	const uint8_t old_power = hash_table_power;
	const bool index = _index_on() && _has_index_at(uint8_t(p_power));
	hash_table = new_hash_table;
	hash_table_power = (uint8_t)p_power;
	// A map whose index was on keeps one: each entry goes into the new
	// index as it is relinked, while it is at hand (a second walk would
	// reach every entry again, one cache miss each).
	if (index)
		__atomic_store_n(&_index_header().state, uint32_t(_index_make_slots() ? INDEX_ON : INDEX_OFF), __ATOMIC_RELAXED);
	for (uint32_t i = 0; i < old_size; i++) {
		Entry *se = old_table[i].head;
		while (se) {
			Entry *next_e = se->next;
			const uint32_t h = se->hash();
			Bucket &b = new_hash_table[h & new_mask];
			se->next = b.head;
			b.head = se;
			b.hashes |= _hash_bit(h);
			if (index)
				_index_insert(se, h);
			se = next_e;
		}
	}
	_release_table(old_table, old_power);
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::check_hash_table() {
	const int power = _wanted_power();
	if (power != -1)
		_resize(power);
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_reverse_chains() {
	const uint32_t size = 1u << hash_table_power;
	for (uint32_t i = 0; i < size; i++) {
		Entry *reversed = nullptr;
		Entry *e = hash_table[i].head;
		while (e) {
			Entry *next_e = e->next;
			e->next = reversed;
			reversed = e;
			e = next_e;
		}
		hash_table[i].head = reversed;
	}
}

// Pushes a new entry at the head of its chain; does not resize.
_HASH_MAP_TEMPLATE
typename _HASH_MAP::Entry *_HASH_MAP::create_entry(const TKey &p_key, uint32_t p_hash) {
	void *slot = _entry_slot();
	ERR_FAIL_COND_V(!slot, __null);
	Entry *e = new (slot) Entry(p_hash, p_key);

	Bucket &b = hash_table[p_hash & _mask()];
	e->next = b.head;
	b.head = e;
	b.hashes |= _hash_bit(p_hash);
	elements++;
	if (_index_on())
		_index_insert(e, p_hash);
	return e;
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_free_entry(Entry *p_entry) {
	p_entry->~Entry();
	free_slots = new (p_entry) FreeSlot{ free_slots };
}

_HASH_MAP_TEMPLATE
bool _HASH_MAP::_table_in_block(const Bucket *p_table) const {
	// Only the oldest block can hold a table: one is made with a table only
	// while the map has none, which means it has no block either.
	const EntryBlock *b = entry_block;
	while (b && b->older)
		b = b->older;
	return b && b->table_buckets && p_table == _block_table(const_cast<EntryBlock *>(b));
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_release_table(Bucket *p_table, uint8_t p_power) {
	if (LOOKUP_INDEX && p_power > MIN_HASH_TABLE_POWER) {
		uint64_t *memory = reinterpret_cast<uint64_t *>(p_table) - INDEX_HEADER_WORDS; // never in a block
		uint64_t *slots = reinterpret_cast<IndexHeader *>(memory)->slots;
		if (slots)
			Memory::free_static(slots);
		if constexpr (IDENTITY) {
			uint64_t *identity_slots = reinterpret_cast<IndexHeader *>(memory)->identity_slots;
			if (identity_slots)
				Memory::free_static(identity_slots);
		}
		memdelete_arr(memory);
	} else if (!_table_in_block(p_table)) {
		memdelete_arr(p_table);
	}
}

_HASH_MAP_TEMPLATE
bool _HASH_MAP::_index_make_slots() const {
	IndexHeader &header = _index_header();
	const size_t bytes = sizeof(uint64_t) * header.slot_count;
	uint64_t *slots = (uint64_t *)Memory::alloc_static(bytes, "");
	if (!slots)
		return false;
	memset((void *)slots, 0, bytes);
	header.slots = slots;
	return true;
}

_HASH_MAP_TEMPLATE
typename _HASH_MAP::Bucket *_HASH_MAP::_make_table(uint8_t p_power) {
	const uint32_t size = 1u << p_power;
	Bucket *table;
	if (LOOKUP_INDEX && p_power > MIN_HASH_TABLE_POWER) {
		const size_t words = INDEX_HEADER_WORDS + size_t(size) * (sizeof(Bucket) / 8);
		uint64_t *memory = memnew_arr(uint64_t, words);
		if (!memory)
			return nullptr; // reported
		IndexHeader *header = reinterpret_cast<IndexHeader *>(memory);
		header->slots = nullptr;
		header->identity_slots = nullptr;
		header->slot_count = _index_slot_count(p_power);
		header->used = 0;
		header->state = INDEX_UNBUILT;
		header->unbuilt_reads = 0;
		header->pending_count = 0;
		table = reinterpret_cast<Bucket *>(memory + INDEX_HEADER_WORDS);
	} else {
		table = memnew_arr(Bucket, size);
		if (!table)
			return nullptr; // reported
	}
	for (uint32_t i = 0; i < size; i++)
		table[i] = Bucket{ nullptr, 0 };
	return table;
}

_HASH_MAP_TEMPLATE
typename _HASH_MAP::Entry *_HASH_MAP::_index_find(const TKey &p_key, uint32_t p_hash) const {
	const uint64_t *slots = _index_slots();
	const uint32_t count = _index_header().slot_count;
	const uint64_t tag = _index_tag(p_hash);
	const uint64_t TAG_BITS = ~((uint64_t(1) << INDEX_TAG_SHIFT) - 1);
	// Ends: the index always has an empty slot.
	for (uint32_t i = _index_home(p_hash, count);;) {
		const uint64_t slot = slots[i];
		if (!slot)
			break;
		if ((slot & TAG_BITS) == tag) {
			Entry *e = _index_entry(slot);
			if (e->hash() == p_hash && _same_key(e->pair.key, p_key))
				return e;
		}
		if (++i == count)
			i = 0;
	}
	const IndexHeader &header = _index_header();
	for (uint32_t j = 0; j < header.pending_count; j++) {
		if (header.pending_hash[j] == p_hash && _same_key(header.pending[j]->pair.key, p_key))
			return header.pending[j];
	}
	return nullptr;
}

_HASH_MAP_TEMPLATE
typename _HASH_MAP::Entry *_HASH_MAP::_find_for_write(const TKey &p_key, uint32_t p_hash) const {
	if (_index_on()) {
		if (!(hash_table[p_hash & _mask()].hashes & _hash_bit(p_hash)))
			return nullptr;
		return _index_find(p_key, p_hash);
	}
	return _chain_find(p_key, p_hash); // a write is not a look-up that builds the index
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_index_count_read() const {
	IndexHeader &header = _index_header();
	// Readers may count at once: a lost step only delays the index.
	const uint32_t reads = __atomic_load_n(&header.unbuilt_reads, __ATOMIC_RELAXED) + 1;
	__atomic_store_n(&header.unbuilt_reads, reads, __ATOMIC_RELAXED);
	if (reads <= elements)
		return;
	uint32_t unbuilt = INDEX_UNBUILT;
	if (!__atomic_compare_exchange_n(&header.state, &unbuilt, uint32_t(INDEX_BUILDING), false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
		return; // another reader builds it
	if (!_index_make_slots()) {
		__atomic_store_n(&header.state, uint32_t(INDEX_OFF), __ATOMIC_RELEASE);
		return;
	}
	// Every entry, bucket by bucket, placed a batch at a time.
	Entry *batch[INDEX_PENDING_MAX];
	uint32_t hashes[INDEX_PENDING_MAX];
	uint32_t count = 0;
	bool fits = true;
	const uint32_t size = 1u << hash_table_power;
	for (uint32_t i = 0; i < size && fits; i++) {
		for (Entry *e = hash_table[i].head; e && fits; e = e->next) {
			batch[count] = e;
			hashes[count] = e->hash();
			if (++count == INDEX_PENDING_MAX) {
				fits = _index_place(batch, hashes, count);
				count = 0;
			}
		}
	}
	if (fits)
		fits = _index_place(batch, hashes, count);
	// Readers that see INDEX_ON see the slots too.
	__atomic_store_n(&header.state, uint32_t(fits ? INDEX_ON : INDEX_OFF), __ATOMIC_RELEASE);
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_index_insert(Entry *p_entry, uint32_t p_hash) {
	IndexHeader &header = _index_header();
	if (__atomic_load_n(&header.state, __ATOMIC_RELAXED) != INDEX_ON)
		return; // turned off on the way (a resize's or a copy's)
	if (header.pending_count == INDEX_PENDING_MAX) {
		const bool fits = _index_place(header.pending, header.pending_hash, header.pending_count);
		header.pending_count = 0;
		if (!fits) {
			__atomic_store_n(&header.state, uint32_t(INDEX_OFF), __ATOMIC_RELAXED); // the chains find every entry
			return;
		}
	}
	header.pending[header.pending_count] = p_entry;
	header.pending_hash[header.pending_count] = p_hash;
	header.pending_count++;
}

_HASH_MAP_TEMPLATE
bool _HASH_MAP::_index_place(Entry *const *p_entries, const uint32_t *p_hashes, uint32_t p_count) const {
	IndexHeader &header = _index_header();
	uint64_t *slots = _index_slots();
	const uint32_t count = header.slot_count;
	for (uint32_t j = 0; j < p_count; j++)
		__builtin_prefetch(&slots[_index_home(p_hashes[j], count)], 1);
	for (uint32_t j = 0; j < p_count; j++) {
		const uint64_t address = uint64_t(uintptr_t(p_entries[j]));
		if ((address >> INDEX_TAG_SHIFT) != 0 || uint64_t(header.used + 1) * 3 > uint64_t(count) * 2)
			return false;
		uint32_t i = _index_home(p_hashes[j], count);
		while (slots[i]) {
			if (++i == count)
				i = 0;
		}
		slots[i] = _index_tag(p_hashes[j]) | address;
		header.used++;
		if constexpr (IDENTITY) {
			if (const uintptr_t identity = _identity_of(p_entries[j]->pair.key))
				_identity_place(p_entries[j], identity);
		}
	}
	return true;
}

_HASH_MAP_TEMPLATE
typename _HASH_MAP::Entry *_HASH_MAP::_identity_find(uintptr_t p_identity) const {
	const IndexHeader &header = _index_header();
	const uint64_t *slots = header.identity_slots;
	if (!slots)
		return nullptr;
	const uint32_t count = _identity_slot_count(header);
	const uint64_t mixed = _identity_mix(p_identity);
	const uint64_t tag = _identity_tag(mixed);
	const uint64_t TAG_BITS = ~((uint64_t(1) << INDEX_TAG_SHIFT) - 1);
	// Ends: the identity slots hold no more entries than the index's.
	for (uint32_t i = _identity_home(mixed, count);;) {
		const uint64_t slot = slots[i];
		if (!slot)
			return nullptr;
		if ((slot & TAG_BITS) == tag) {
			Entry *e = _index_entry(slot);
			if (_identity_of(e->pair.key) == p_identity)
				return e;
		}
		if (++i == count)
			i = 0;
	}
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_identity_place(Entry *p_entry, uintptr_t p_identity) const {
	IndexHeader &header = _index_header();
	const uint32_t count = _identity_slot_count(header);
	if (!header.identity_slots) {
		const size_t bytes = sizeof(uint64_t) * count;
		uint64_t *slots = (uint64_t *)Memory::alloc_static(bytes, "");
		if (!slots)
			return; // the look-ups go by the hash
		memset((void *)slots, 0, bytes);
		header.identity_slots = slots;
	}
	uint64_t *slots = header.identity_slots;
	const uint64_t mixed = _identity_mix(p_identity);
	uint32_t i = _identity_home(mixed, count);
	while (slots[i]) {
		if (++i == count)
			i = 0;
	}
	slots[i] = _identity_tag(mixed) | uint64_t(uintptr_t(p_entry));
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_identity_remove(const Entry *p_entry) {
	IndexHeader &header = _index_header();
	uint64_t *slots = header.identity_slots;
	const uintptr_t identity = _identity_of(p_entry->pair.key);
	if (!slots || !identity)
		return;
	const uint32_t count = _identity_slot_count(header);
	// Not there when it was never placed (it was pending, or the slots
	// came later).
	_slots_remove(slots, count, _identity_home(_identity_mix(identity), count), p_entry, [count](uint64_t p_slot) {
		return _identity_home(_identity_mix(_identity_of(_index_entry(p_slot)->pair.key)), count);
	});
}

_HASH_MAP_TEMPLATE
typename _HASH_MAP::Entry *_HASH_MAP::_find_key(const TKey &p_key) const {
	if (_has_index() && _index_state() == INDEX_ON) {
		// A key that shares its stored key's identity is found without
		// its hash; any other goes on by the hash.
		if (const uintptr_t identity = _identity_of(p_key)) {
			if (Entry *e = _identity_find(identity))
				return e;
		}
		return _index_find(p_key, Hasher::hash(p_key));
	}
	return _find_entry(p_key, Hasher::hash(p_key));
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_index_remove(const Entry *p_entry, uint32_t p_hash) {
	IndexHeader &header = _index_header();
	for (uint32_t j = 0; j < header.pending_count; j++) {
		if (header.pending[j] == p_entry) {
			header.pending_count--;
			header.pending[j] = header.pending[header.pending_count];
			header.pending_hash[j] = header.pending_hash[header.pending_count];
			return;
		}
	}
	if constexpr (IDENTITY)
		_identity_remove(p_entry);
	const uint32_t count = header.slot_count;
	// Always there: every entry of an index that is on is in it.
	if (_slots_remove(_index_slots(), count, _index_home(p_hash, count), p_entry, [count](uint64_t p_slot) {
			return _index_home(_index_entry(p_slot)->hash(), count);
		}))
		header.used--;
}

_HASH_MAP_TEMPLATE
template <class F>
bool _HASH_MAP::_slots_remove(uint64_t *p_slots, uint32_t p_count, uint32_t p_home, const Entry *p_entry, const F &p_home_of) {
	uint32_t hole = p_home;
	while (_index_entry(p_slots[hole]) != p_entry) {
		if (!p_slots[hole])
			return false;
		if (++hole == p_count)
			hole = 0;
	}
	p_slots[hole] = 0;
	for (uint32_t i = hole;;) {
		if (++i == p_count)
			i = 0;
		const uint64_t slot = p_slots[i];
		if (!slot)
			return true;
		const uint32_t home = p_home_of(slot);
		const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
		if (!stays) {
			p_slots[hole] = slot;
			p_slots[i] = 0;
			hole = i;
		}
	}
}

_HASH_MAP_TEMPLATE
bool _HASH_MAP::_add_block(uint32_t p_capacity, bool p_with_table, void *p_at, void *p_memory) {
	const uint32_t table_buckets = p_with_table ? (1u << MIN_HASH_TABLE_POWER) : 0;
	// A larger count is given the most one block holds; the rest come as
	// the slots are taken.
	p_capacity = MIN(p_capacity, uint32_t(ENTRY_BLOCK_MAX));
	const size_t memory_offset = p_at ? size_t((uint8_t *)p_at - (uint8_t *)p_memory) : 0;
	ERR_FAIL_COND_V(memory_offset > UINT16_MAX, false);
	EntryBlock *block = p_at ? (EntryBlock *)p_at : (EntryBlock *)Memory::alloc_static(_block_bytes(p_capacity, p_with_table), "");
	ERR_FAIL_COND_V(!block, false);
	block->memory_offset = uint16_t(memory_offset);
	block->older = entry_block;
	block->capacity = uint16_t(p_capacity);
	block->used = 0;
	block->table_buckets = uint16_t(table_buckets);
	entry_block = block;
	if (table_buckets) {
		Bucket *table = _block_table(block);
		for (uint32_t b = 0; b < table_buckets; b++)
			table[b] = Bucket{ nullptr, 0 };
		hash_table = table;
		hash_table_power = MIN_HASH_TABLE_POWER;
		elements = 0;
	}
	return true;
}

_HASH_MAP_TEMPLATE
void *_HASH_MAP::_entry_slot() {
	if (free_slots) {
		FreeSlot *slot = free_slots;
		free_slots = slot->next;
		slot->~FreeSlot();
		return slot;
	}
	if (!entry_block || entry_block->used == entry_block->capacity) {
		// Each block as large as the map so far: the blocks double, and at
		// most half of what they hold waits unused.
		const uint32_t most = MAX(uint32_t(ENTRY_BLOCK_BYTES / sizeof(Entry)), uint32_t(ENTRY_BLOCK_MIN));
		const uint32_t capacity = CLAMP(elements, uint32_t(ENTRY_BLOCK_MIN), most);
		if (!_add_block(capacity, false))
			return nullptr;
	}
	return _block_entries(entry_block) + entry_block->used++;
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_free_blocks(const void *p_keep) {
	while (entry_block) {
		EntryBlock *older = entry_block->older;
		void *memory = entry_block->memory();
		if (memory != p_keep)
			Memory::free_static(memory);
		entry_block = older;
	}
	free_slots = nullptr;
}

_HASH_MAP_TEMPLATE
typename _HASH_MAP::Entry *_HASH_MAP::_find_entry(const TKey &p_key, uint32_t p_hash) const {
	if (_has_index()) {
		const uint32_t state = _index_state();
		if (likely(state == INDEX_ON))
			return _index_find(p_key, p_hash);
		if (state == INDEX_UNBUILT)
			_index_count_read(); // this look-up walks the chains all the same
	}
	return _chain_find(p_key, p_hash);
}

_HASH_MAP_TEMPLATE
typename _HASH_MAP::Entry *_HASH_MAP::_chain_find(const TKey &p_key, uint32_t p_hash) const {
	const Bucket &b = hash_table[p_hash & _mask()];
	if (!(b.hashes & _hash_bit(p_hash)))
		return nullptr; // no entry of the chain has this hash
	for (Entry *e = b.head; e; e = e->next) {
		// Keys are compared only when the stored hashes agree.
		if (e->hash() == p_hash && _same_key(e->pair.key, p_key))
			return e;
	}
	return nullptr;
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::set(const TKey &p_key, const TData &p_data) {
	const uint32_t hash = Hasher::hash(p_key);
	Entry *e = nullptr;
	if (!hash_table) {
		make_hash_table();
		if (!hash_table)
			return;
	} else {
		e = _find_for_write(p_key, hash);
	}

	if (!e) {
		e = create_entry(p_key, hash);
		if (!e)
			return;
		check_hash_table();
	}

	e->pair.data = p_data;
}

// The reports of get() are written out instead of going through
// ERR_FAIL_COND_V: their text names a null dereference as the returned
// value, and what is actually returned is the reset default value.
_HASH_MAP_TEMPLATE
const TData &_HASH_MAP::get(const TKey &p_key) const {
	const TData *res = getptr(p_key);
	if (unlikely(!res)) {
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' !res ' is true. returned: *res");
		return _error_value();
	}
	return *res;
}

_HASH_MAP_TEMPLATE
TData &_HASH_MAP::get(const TKey &p_key) {
	TData *res = getptr(p_key);
	if (unlikely(!res)) {
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' !res ' is true. returned: *res");
		return _error_value();
	}
	return *res;
}

_HASH_MAP_TEMPLATE
bool _HASH_MAP::erase(const TKey &p_key) {
	if (!hash_table)
		return false;

	const uint32_t hash = Hasher::hash(p_key);
	Bucket &b = hash_table[hash & _mask()];
	if (!(b.hashes & _hash_bit(hash)))
		return false;

	Entry *p = nullptr;
	for (Entry *e = b.head; e; p = e, e = e->next) {
		if (e->hash() != hash || !_same_key(e->pair.key, p_key))
			continue;

		if (p)
			p->next = e->next;
		else
			b.head = e->next;
		if (!b.head)
			b.hashes = 0;

		if (last_next.load(std::memory_order_relaxed) == e)
			last_next.store(nullptr, std::memory_order_relaxed);
		if (_index_on())
			_index_remove(e, hash);
		_free_entry(e);
		elements--;

		if (elements == 0)
			erase_hash_table();
		else
			check_hash_table();
		return true;
	}

	return false;
}

_HASH_MAP_TEMPLATE
TData &_HASH_MAP::operator[](const TKey &p_key) {
	const uint32_t hash = Hasher::hash(p_key);
	Entry *e = nullptr;
	if (!hash_table) {
		make_hash_table();
		if (!hash_table)
			return _error_value();
	} else {
		e = _find_for_write(p_key, hash);
	}

	if (!e) {
		e = create_entry(p_key, hash);
		if (!e)
			return _error_value(); // create_entry reported
		check_hash_table();
	}

	return e->pair.data;
}

_HASH_MAP_TEMPLATE
const typename _HASH_MAP::Entry *_HASH_MAP::_next_entry(const TKey *p_key) const {
	if (!hash_table)
		return nullptr;

	uint32_t from;
	const Entry *found = nullptr;
	if (!p_key) {
		from = 0;
		_prefetch_walk(); // a walk starts here
	} else {
		// The key next() just returned is known by its address alone;
		// comparing addresses never reads through p_key's neighbourhood.
		const Entry *e = last_next.load(std::memory_order_relaxed);
		if (!e || &e->pair.key != p_key)
			e = _find_entry(*p_key, Hasher::hash(*p_key));
		ERR_FAIL_COND_V(!e, __null);
		found = e->next;
		from = (e->hash() & _mask()) + 1;
	}

	if (!found) {
		const uint32_t size = 1u << hash_table_power;
		for (uint32_t i = from; i < size; i++) {
			if (hash_table[i].head) {
				found = hash_table[i].head;
				break;
			}
		}
		if (!found)
			return nullptr;
	}
	last_next.store(found, std::memory_order_relaxed);
	return found;
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_clear(const void *p_keep) {
	last_next.store(nullptr, std::memory_order_relaxed);
	if (hash_table) {
		// The blocks go whole: only entries whose key or value owns
		// something need a visit.
		if (!std::is_trivially_destructible<Pair>::value) {
			if (!free_slots) {
				// Every slot handed out holds a live entry: read the blocks
				// front to back, so that entries are not reached one chain
				// link (one dependent cache miss) after another.
				for (EntryBlock *b = entry_block; b; b = b->older) {
					_prefetch_freeing(b);
					Entry *entries = _block_entries(b);
					for (uint32_t i = 0; i < b->used; i++)
						entries[i].~Entry();
				}
			} else {
				_prefetch_walk();
				const uint32_t size = 1u << hash_table_power;
				for (uint32_t i = 0; i < size; i++) {
					Entry *e = hash_table[i].head;
					while (e) {
						Entry *next_e = e->next;
						e->~Entry();
						e = next_e;
					}
				}
			}
		}
		_release_table(hash_table, hash_table_power);
	}
	_free_blocks(p_keep);

	hash_table = nullptr;
	hash_table_power = 0;
	elements = 0;
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::get_key_list(List<TKey> *p_keys) const {
	if (!hash_table)
		return;
	const uint32_t size = 1u << hash_table_power;
	for (uint32_t i = 0; i < size; i++) {
		for (const Entry *e = hash_table[i].head; e; e = e->next)
			p_keys->push_back(e->pair.key);
	}
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::copy_from(const HashMap &p_t) {
	if (&p_t == this)
		return;

	clear();
	if (!p_t.hash_table || p_t.hash_table_power == 0)
		return;

	const uint32_t size = 1u << p_t.hash_table_power;
	Bucket *table = _make_table(p_t.hash_table_power);
	if (!table)
		return; // reported by the front end; the copy stays empty

	hash_table = table;
	hash_table_power = p_t.hash_table_power;
	elements = 0;
	// The copy of a map whose index is on gets its own at once.
	const bool index = p_t._index_on();
	if (index)
		__atomic_store_n(&_index_header().state, uint32_t(_index_make_slots() ? INDEX_ON : INDEX_OFF), __ATOMIC_RELAXED);

	for (uint32_t i = 0; i < size; i++) {
		for (const Entry *e = p_t.hash_table[i].head; e; e = e->next) {
			void *slot = _entry_slot();
			if (!slot)
				continue; // reported; elements counts what was copied
			Entry *le = new (slot) Entry;
			le->pair = e->pair;
			le->set_hash(e->hash()); // after the pair: a key that holds it is assigned first
			le->next = hash_table[i].head;
			hash_table[i].head = le;
			hash_table[i].hashes |= _hash_bit(e->hash());
			elements++;
			if (index)
				_index_insert(le, e->hash());
		}
	}
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::move_from(HashMap &p_from) {
	if (&p_from == this)
		return;

	clear();
	if (!p_from.hash_table)
		return;

	p_from._reverse_chains();
	hash_table = p_from.hash_table;
	hash_table_power = p_from.hash_table_power;
	elements = p_from.elements;
	entry_block = p_from.entry_block;
	free_slots = p_from.free_slots;
	p_from.hash_table = nullptr;
	p_from.hash_table_power = 0;
	p_from.elements = 0;
	p_from.entry_block = nullptr;
	p_from.free_slots = nullptr;
	p_from.last_next.store(nullptr, std::memory_order_relaxed); // its entries are ours now
}

_HASH_MAP_TEMPLATE
void _HASH_MAP::_set_reversing(TKey *p_keys, TData *p_values, int p_count, const uint32_t *p_hashes, void *p_first_block, void *p_memory, bool p_block_tried) {
	// Instead of reversing every chain between two stores, one flag says the
	// chains are held reversed: a store then goes to the tail of its chain
	// (reached anyway by the walk that looks for the key). They are turned
	// the right way before a resize, which must see the true order, and at
	// the end.
	// Room for every new entry in one block (with the first table when the
	// map has none), unless a block or the free list already has it.
	if (p_count > 0 && !p_block_tried) {
		const uint32_t room = entry_block ? entry_block->capacity - entry_block->used : 0;
		if (!hash_table)
			_add_block((uint32_t)p_count, true, p_first_block, p_memory); // else made as they come
		else if (!free_slots && room < (uint32_t)p_count && p_count > 1)
			_add_block((uint32_t)p_count, false);
	}

	bool reversed = false;
	for (int i = 0; i < p_count; i++) {
		if (i > 0)
			reversed = !reversed;
		if (!hash_table) {
			make_hash_table();
			if (!hash_table)
				break; // reported by the front end
		}

		const uint32_t hash = p_hashes ? p_hashes[i] : Hasher::hash(p_keys[i]);
		Bucket &b = hash_table[hash & _mask()];
		Entry *tail = nullptr;
		Entry *e = b.head;
		for (; e; tail = e, e = e->next) {
			if (e->hash() == hash && _same_key(e->pair.key, p_keys[i]))
				break;
		}

		if (!e) {
			// The next slot of the newest block (the block made above)
			// taken here; only a free slot or a full block goes the long way.
			void *slot;
			if (!free_slots && entry_block && entry_block->used < entry_block->capacity)
				slot = _block_entries(entry_block) + entry_block->used++;
			else
				slot = _entry_slot();
			if (!slot)
				continue; // reported
			e = new (slot) Entry(hash, std::move(p_keys[i]));
			if (reversed && tail) {
				tail->next = e;
			} else {
				e->next = b.head;
				b.head = e;
			}
			b.hashes |= _hash_bit(hash);
			elements++;
			if (_index_on())
				_index_insert(e, hash);
			// _wanted_power's answer for a count the table still fits (it
			// neither outgrew nor fell below its size), without the call.
			const uint64_t count = elements;
			const bool fits = count <= ((uint64_t)RELATIONSHIP << hash_table_power) && (hash_table_power <= MIN_HASH_TABLE_POWER || count >= ((uint64_t)RELATIONSHIP << (hash_table_power - 1)));
			const int power = fits ? -1 : _wanted_power();
			if (power != -1) {
				if (reversed) {
					_reverse_chains();
					reversed = false;
				}
				_resize(power);
			}
		}
		e->pair.data = std::move(p_values[i]);
	}
	if (reversed)
		_reverse_chains();
}

_HASH_MAP_TEMPLATE
bool _HASH_MAP::_set_reversing_fresh(TKey *p_keys, TData *p_values, int p_count, const uint32_t *p_hashes, void *p_first_block, void *p_memory, bool *r_block_tried) {
	enum { BUCKETS = 1u << MIN_HASH_TABLE_POWER };
	EntryBlock *block;
	if (p_first_block && size_t((uint8_t *)p_first_block - (uint8_t *)p_memory) <= UINT16_MAX) {
		// The block laid here as _add_block lays it, except that the table
		// is written once at the end instead of cleared first.
		block = (EntryBlock *)p_first_block;
		block->memory_offset = uint16_t((uint8_t *)p_first_block - (uint8_t *)p_memory);
		block->older = entry_block;
		block->capacity = uint16_t(p_count);
		block->table_buckets = uint16_t(BUCKETS);
		entry_block = block;
	} else {
		if (!_add_block((uint32_t)p_count, true, p_first_block, p_memory)) {
			*r_block_tried = true; // reported; the general path goes on without it
			return false;
		}
		block = entry_block;
	}
	uint32_t own_hashes[(uint32_t)RELATIONSHIP << MIN_HASH_TABLE_POWER];
	if (!p_hashes) {
		for (int i = 0; i < p_count; i++)
			own_hashes[i] = Hasher::hash(p_keys[i]);
		p_hashes = own_hashes;
	}

	// No table grows or shrinks on the way, so the order every chain ends
	// in is known as the pairs come: a store whose count of reversals
	// still to come (p_count - 1 - i) is even goes to the head of its
	// chain, an odd one to the tail. A key already stored (its summary bit
	// set and the walk finding it) takes the value only, as in the general
	// path.
	Entry *heads[BUCKETS], *tails[BUCKETS];
	uint64_t hashes[BUCKETS];
	for (uint32_t b = 0; b < BUCKETS; b++) {
		heads[b] = tails[b] = nullptr;
		hashes[b] = 0;
	}
	Entry *e = _block_entries(block);
	const int head_parity = (p_count - 1) & 1;
	for (int i = 0; i < p_count; i++) {
		const uint32_t hash = p_hashes[i];
		const uint32_t b = hash & (BUCKETS - 1);
		const uint64_t bit = _hash_bit(hash);
		if (unlikely(hashes[b] & bit)) {
			Entry *f = heads[b];
			while (f && !(f->hash() == hash && _same_key(f->pair.key, p_keys[i])))
				f = f->next;
			if (f) {
				f->pair.data = std::move(p_values[i]);
				continue;
			}
		}
		hashes[b] |= bit;
		if ((i & 1) == head_parity) {
			new (e) Entry(hash, std::move(p_keys[i]), std::move(p_values[i]), heads[b]);
			tails[b] = heads[b] ? tails[b] : e;
			heads[b] = e;
		} else {
			new (e) Entry(hash, std::move(p_keys[i]), std::move(p_values[i]), nullptr);
			if (tails[b])
				tails[b]->next = e;
			else
				heads[b] = e;
			tails[b] = e;
		}
		e++;
	}
	const uint32_t used = uint32_t(e - _block_entries(block));
	block->used = uint16_t(used);
	Bucket *table = _block_table(block);
	for (uint32_t b = 0; b < BUCKETS; b++)
		table[b] = Bucket{ heads[b], hashes[b] };
	hash_table = table;
	hash_table_power = MIN_HASH_TABLE_POWER;
	elements = used;
	return true;
}

#undef _HASH_MAP_TEMPLATE
#undef _HASH_MAP

#endif // VARLO_CORE_HASH_MAP_H
