/*************************************************************************/
/*  dictionary.cpp                                                       */
/*************************************************************************/
#include "core/dictionary.h"

#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "core/io/json.h"
#include "core/variant.h"

#include <atomic>
#include <mutex>
#include <utility>

// Keys hash by Variant::hash; HashMap then compares them with Variant ==, so
// keys of different types (INT 1, REAL 1.0) stay apart. INT and STRING keys,
// the usual ones, are hashed and compared here directly, with the results
// Variant::hash and == give them.
struct _DictionaryVariantHash {
	static inline uint32_t hash(const Variant &p_variant) {
		if (const int32_t *i = p_variant.get_int_ptr())
			return uint32_t(*i);
		if (const String *s = p_variant.get_string_ptr())
			return s->hash();
		return p_variant.hash();
	}
	static inline bool compare(const Variant &p_a, const Variant &p_b) {
		const int32_t *ia = p_a.get_int_ptr();
		const int32_t *ib = p_b.get_int_ptr();
		if (ia && ib)
			return *ia == *ib;
		const String *sa = p_a.get_string_ptr();
		const String *sb = p_b.get_string_ptr();
		if (sa && sb) {
			// A key looked up is most often a copy of the one stored, and
			// then shares its block (or both are empty): equal at once.
			return sa->ptr() == sb->ptr() || *sa == *sb;
		}
		return p_a == p_b;
	}
	// Tables above the first hold the map's lookup index: a script's large
	// dictionary is read far more often than written.
	static constexpr bool LOOKUP_INDEX = true;
	// Each entry's key keeps the hash in its held word (the map's entry is
	// then 56 bytes, not 64).
	static inline uint32_t held_hash(const Variant &p_key) { return p_key.held_word(); }
	static inline void hold_hash(Variant &p_key, uint32_t p_hash) { p_key.set_held_word(p_hash); }
	// A STRING key's identity is its text's block: a key that shares the
	// block holds the same text, so it is the same key. Keys kept by a
	// script and used again (an array of names, a member read by name)
	// share their stored key's block, and are then found by the block's
	// address, with no hash of the text and no read of it.
	static inline uintptr_t identity(const Variant &p_key) {
		const String *s = p_key.get_string_ptr();
		return s ? uintptr_t(s->ptr()) : 0;
	}
};

// The values of a shared body whose keys are the INTs 0..count-1, each
// added as the next one (an array-like dictionary, built by d[i] = v for
// i = 0, 1, 2...): kept in fixed chunks indexed by the key, with no entry,
// hash or chain of their own, so that such a dictionary costs a third of
// the memory and a look-up two loads.
//
// What the map would have done stays what the body shows: the key order is
// the one a map given the same keys in the same order has (found by giving
// them to one, the first time a walk asks for it, since the map's order
// depends only on its keys' hashes and their order); any other key, an
// erasure, or an unshared body, and the body turns into that map by the
// same writes in the same order. Values never move while the body is
// dense; when it turns into the map they are copied and the old ones kept
// until the next writing access, so that a reference from the last one
// still reads its value (d[a] = d[b]). The keys a walk is handed stay where
// they are until the body is cleared or freed, as the map's entries do.
class _DictionaryDense {
public:
	static const uint32_t CHUNK_BITS = 10;
	static const uint32_t CHUNK = 1u << CHUNK_BITS; // values of one chunk (24 KiB)

	uint32_t count = 0; // keys 0..count-1 are present

	// The value of key p_key, which must be below count.
	Variant *value(uint32_t p_key) const { return &chunks[p_key >> CHUNK_BITS][p_key & (CHUNK - 1)]; }
	// The value of p_key when it is one of the keys, else null.
	Variant *find(int32_t p_key) const { return uint32_t(p_key) < count ? value(uint32_t(p_key)) : nullptr; }
	Variant *find(const Variant &p_key) const {
		const int32_t *k = p_key.get_int_ptr();
		return k ? find(*k) : nullptr;
	}
	// Adds key count, its value NIL, and gives that value; null when the
	// memory is not there (reported).
	Variant *append() {
		// Without order_keys there is no order to drop (order_count is 0).
		if (unlikely((count >> CHUNK_BITS) == chunk_count || order_keys))
			return _append_slow();
		Variant *v = new (value(count)) Variant;
		count++;
		return v;
	}
	// The key order, made when first asked for after the keys changed.
	// Null when the memory is not there (reported).
	const int32_t *order() const;
	// Where key p_key stands in the order; only after order().
	uint32_t position(uint32_t p_key) const { return order_position[p_key]; }
	// The key p_key as a value that stays where it is until clear(); only
	// after order().
	const Variant *key(uint32_t p_key) const { return &key_chunks[p_key >> CHUNK_BITS][p_key & (CHUNK - 1)]; }
	// Forgets the order (the keys changed).
	void drop_order();
	// Every value goes and the count drops to 0; the keys handed to walks stay.
	void release_values();
	// Every key and value goes.
	void clear();
	// Takes over p_from's storage, leaving it empty.
	void take(_DictionaryDense &p_from);

	// Storage kept after it turned into the map (see above): on a body's
	// current storage, the first of those, each naming the one before it.
	_DictionaryDense *older = nullptr;

	_DictionaryDense() {}
	_DictionaryDense(const _DictionaryDense &) = delete;
	_DictionaryDense &operator=(const _DictionaryDense &) = delete;
	~_DictionaryDense() { clear(); }

private:
	// chunk_count chunks of room for CHUNK values, of which the first count
	// (over all chunks) are made: a value is made when its key is added.
	Variant **chunks = nullptr;
	uint32_t chunk_count = 0;
	uint32_t chunk_room = 0; // entries of chunks
	// The order: keys in key order and each key's place in it, for
	// order_count keys (0: not made). Made by a reader, so under a lock.
	mutable int32_t *order_keys = nullptr;
	mutable uint32_t *order_position = nullptr;
	mutable std::atomic<uint32_t> order_count{ 0 };
	// The keys as values for walks: key_chunk_count chunks, each made whole.
	mutable Variant **key_chunks = nullptr;
	mutable uint32_t key_chunk_count = 0;
	mutable uint32_t key_chunk_room = 0;

	// Grows a table of chunk pointers to hold p_needed (false when out of memory).
	static bool _grow_table(Variant **&r_table, uint32_t &r_room, uint32_t p_needed);
	// Frees a table's r_count chunks and the table.
	static void _free_table(Variant **&r_table, uint32_t &r_count, uint32_t &r_room);
	// append() when the values so far fill their chunks or an order is made.
	Variant *_append_slow();
	bool _make_order() const;
};

// The body that handles share. Only a shared body can hold dense keys, and
// only it has the pointer to their storage (_DictionarySharedBody, below);
// an unshared one (every dictionary read from a file) has no such word. The
// two flags sit beside the count, in the room its alignment leaves, so that
// the body is 48 bytes, and as many in from_pairs' allocation, where the
// entry block follows it at the block's own alignment (its words and the
// entries' Variants), not at the pool's 16: a parsed object of 3 pairs
// takes 360 bytes, which with the pool's and malloc's headers is one 16-byte
// step of the heap less than 368 (384, not 400).
class DictionaryPrivate {
public:
	SafeRefCount refcount; // number of Dictionary handles on this body
	bool shared; // fixed at creation
	// Made by from_pairs in one allocation with the first entry block of
	// its map: that block owns the allocation from then on. While this map
	// holds the block the body frees both together (free_body); once a
	// clone has taken the entries over (move_from), the block, and with it
	// this memory, goes when that clone's map lets it go.
	bool in_first_block = false;
	HashMap<Variant, Variant, _DictionaryVariantHash> variant_map;
	// The dense storage, null without it: only a shared body has room for
	// its pointer (_DictionarySharedBody), so that an unshared one, such as
	// every dictionary read from a file, is a word smaller.
	inline _DictionaryDense *dense() const;
	// The pointer itself, of a shared body only.
	inline _DictionaryDense *&shared_dense();

	// How many dense keys the body holds (0 without dense storage).
	uint32_t dense_count() const {
		const _DictionaryDense *d = dense();
		return d ? d->count : 0;
	}
	// At the start of every writing access of a shared body.
	void release_retired_values() {
		const _DictionaryDense *d = dense();
		if (!d)
			return;
		for (_DictionaryDense *r = d->older; r; r = r->older)
			r->release_values();
	}
	// Every key and value, dense, retired and the map's.
	void clear_all();
	// An unshared body's map; a shared body's goes first in its own
	// destructor, with its dense storage after it.
	~DictionaryPrivate() { variant_map.clear(); }

	// The value of p_key for a writing access, added as NIL when absent:
	// the dense keys' own way while they can take it, else the map's.
	Variant &write(const Variant &p_key);
	// Turns the dense keys into the map's entries, as writes of them in
	// key order would have made them.
	void to_map();

	// A new body with a share count of 1, null when the memory is not
	// there (reported).
	static DictionaryPrivate *make(bool p_shared);
	// Destroys p_body, whose count reached 0, and frees its memory unless
	// another map's block holds it.
	static void free_body(DictionaryPrivate *p_body);
};
static_assert(sizeof(void *) != 8 || sizeof(DictionaryPrivate) == 48, "the body packs its two flags beside the count");

// A shared body: the body and the pointer to its dense storage, made at its
// first dense key and kept until the body goes; dense->count > 0 only while
// variant_map is empty. Its `older` list is the storage the body had while
// dense, newest first: those values until the next writing access, their
// walk keys until clear().
class _DictionarySharedBody : public DictionaryPrivate {
public:
	_DictionaryDense *dense_storage = nullptr;

	~_DictionarySharedBody() {
		clear_all();
		if (dense_storage)
			memdelete(dense_storage);
	}
};

inline _DictionaryDense *DictionaryPrivate::dense() const {
	return shared ? static_cast<const _DictionarySharedBody *>(this)->dense_storage : nullptr;
}

inline _DictionaryDense *&DictionaryPrivate::shared_dense() {
	return static_cast<_DictionarySharedBody *>(this)->dense_storage;
}

DictionaryPrivate *DictionaryPrivate::make(bool p_shared) {
	DictionaryPrivate *p = p_shared ? memnew(_DictionarySharedBody) : memnew(DictionaryPrivate);
	ERR_FAIL_COND_V(!p, nullptr);
	p->refcount.init();
	p->shared = p_shared;
	return p;
}
// What the map's entry block needs of the memory it is laid in: its
// header's and buckets' words and its entries' hashes, links and Variants.
static const size_t _DICTIONARY_BLOCK_ALIGN = MAX(MAX(alignof(void *), alignof(uint64_t)), alignof(Variant));
static_assert((_DICTIONARY_BLOCK_ALIGN & (_DICTIONARY_BLOCK_ALIGN - 1)) == 0, "a power of two");

// The free of a tree is bound by memory, not by the locked decrements of
// its texts' counts (their cost is the wait for the entry's and the
// block's lines): batching the keys' releases per thread, or freeing a
// text whose count reads 1 without the locked step, gains nothing, and
// emptying each key as it is taken writes lines the free otherwise only
// reads.
void DictionaryPrivate::free_body(DictionaryPrivate *p_body) {
	if (!p_body->in_first_block) {
		if (p_body->shared)
			memdelete(static_cast<_DictionarySharedBody *>(p_body));
		else
			memdelete(p_body);
		return;
	}
	// An unshared body (no dense storage): only the map owns anything.
	const bool holds_itself = p_body->variant_map.holds_memory(p_body);
	if (holds_itself)
		p_body->variant_map.clear_keeping(p_body);
	p_body->~DictionaryPrivate();
	if (holds_itself)
		Memory::free_static(p_body);
}

/* Dense keys --------------------------------------------------------------- */

bool _DictionaryDense::_grow_table(Variant **&r_table, uint32_t &r_room, uint32_t p_needed) {
	if (p_needed <= r_room)
		return true;
	const uint32_t room = MAX(p_needed, MAX(r_room * 2, 8u));
	Variant **table = memnew_arr(Variant *, room);
	ERR_FAIL_COND_V(!table, false);
	for (uint32_t i = 0; i < r_room; i++)
		table[i] = r_table[i];
	if (r_table)
		memdelete_arr(r_table);
	r_table = table;
	r_room = room;
	return true;
}

Variant *_DictionaryDense::_append_slow() {
	drop_order();
	if ((count >> CHUNK_BITS) == chunk_count) {
		ERR_FAIL_COND_V(count >= uint32_t(INT32_MAX), nullptr);
		if (!_grow_table(chunks, chunk_room, chunk_count + 1))
			return nullptr;
		Variant *chunk = (Variant *)Memory::alloc_static(sizeof(Variant) * CHUNK);
		ERR_FAIL_COND_V(!chunk, nullptr);
		chunks[chunk_count++] = chunk;
	}
	Variant *v = new (value(count)) Variant;
	count++;
	return v;
}

void _DictionaryDense::drop_order() {
	if (order_keys) {
		memdelete_arr(order_keys);
		memdelete_arr(order_position);
		order_keys = nullptr;
		order_position = nullptr;
	}
	order_count.store(0, std::memory_order_relaxed);
}

void _DictionaryDense::_free_table(Variant **&r_table, uint32_t &r_count, uint32_t &r_room) {
	for (uint32_t i = 0; i < r_count; i++)
		memdelete_arr(r_table[i]);
	if (r_table)
		memdelete_arr(r_table);
	r_table = nullptr;
	r_count = r_room = 0;
}

void _DictionaryDense::release_values() {
	drop_order();
	for (uint32_t k = 0; k < count; k++)
		value(k)->~Variant();
	for (uint32_t i = 0; i < chunk_count; i++)
		Memory::free_static(chunks[i]);
	if (chunks)
		memdelete_arr(chunks);
	chunks = nullptr;
	chunk_count = chunk_room = count = 0;
}

void _DictionaryDense::clear() {
	release_values();
	_free_table(key_chunks, key_chunk_count, key_chunk_room);
}

void _DictionaryDense::take(_DictionaryDense &p_from) {
	clear();
	std::swap(count, p_from.count);
	std::swap(chunks, p_from.chunks);
	std::swap(chunk_count, p_from.chunk_count);
	std::swap(chunk_room, p_from.chunk_room);
	std::swap(order_keys, p_from.order_keys);
	std::swap(order_position, p_from.order_position);
	order_count.store(p_from.order_count.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
	std::swap(key_chunks, p_from.key_chunks);
	std::swap(key_chunk_count, p_from.key_chunk_count);
	std::swap(key_chunk_room, p_from.key_chunk_room);
}

const int32_t *_DictionaryDense::order() const {
	if (order_count.load(std::memory_order_acquire) == count)
		return order_keys;
	// Readers may walk at once; only writers need the body to themselves.
	static std::mutex order_lock;
	std::lock_guard<std::mutex> guard(order_lock);
	if (order_count.load(std::memory_order_relaxed) != count && !_make_order())
		return nullptr;
	return order_keys;
}

bool _DictionaryDense::_make_order() const {
	// The keys a walk hands out, made for every key now present.
	const uint32_t key_chunks_needed = (count + CHUNK - 1) >> CHUNK_BITS;
	if (!_grow_table(key_chunks, key_chunk_room, key_chunks_needed))
		return false;
	while (key_chunk_count < key_chunks_needed) {
		Variant *chunk = memnew_arr(Variant, CHUNK);
		ERR_FAIL_COND_V(!chunk, false);
		const uint32_t first = key_chunk_count << CHUNK_BITS;
		for (uint32_t i = 0; i < CHUNK; i++)
			chunk[i] = int32_t(first + i);
		key_chunks[key_chunk_count++] = chunk;
	}
	// The order a map of the same kind gives the same keys written in the
	// same order: its buckets and chains depend on nothing else (an INT
	// hashes to itself in both).
	HashMap<int32_t, uint8_t> keys_as_written;
	for (uint32_t k = 0; k < count; k++)
		keys_as_written[int32_t(k)] = 0;
	ERR_FAIL_COND_V(uint32_t(keys_as_written.size()) != count, false);
	int32_t *keys = memnew_arr(int32_t, count);
	uint32_t *positions = memnew_arr(uint32_t, count);
	if (!keys || !positions) {
		if (keys)
			memdelete_arr(keys);
		if (positions)
			memdelete_arr(positions);
		ERR_FAIL_V(false);
	}
	uint32_t at = 0;
	for (const int32_t *k = keys_as_written.next(nullptr); k; k = keys_as_written.next(k)) {
		keys[at] = *k;
		positions[*k] = at;
		at++;
	}
	if (order_keys) {
		memdelete_arr(order_keys);
		memdelete_arr(order_position);
	}
	order_keys = keys;
	order_position = positions;
	order_count.store(count, std::memory_order_release);
	return true;
}

Variant &DictionaryPrivate::write(const Variant &p_key) {
	if (shared && !variant_map.size()) {
		_DictionaryDense *&dense = shared_dense();
		if (dense) {
			if (Variant *v = dense->find(p_key))
				return *v;
		}
		const int32_t *k = p_key.get_int_ptr();
		if (k && uint32_t(*k) == dense_count()) {
			if (!dense)
				dense = memnew(_DictionaryDense); // reported when null: the map takes the key
			if (dense) {
				if (Variant *v = dense->append())
					return *v;
			}
		}
	}
	if (dense_count())
		to_map();
	return variant_map[p_key];
}

void DictionaryPrivate::to_map() {
	_DictionaryDense *dense = shared_dense(); // dense keys: a shared body
	for (uint32_t k = 0; k < dense->count; k++)
		variant_map[Variant(int32_t(k))] = *dense->value(k);
	_DictionaryDense *old = memnew(_DictionaryDense);
	if (!old) {
		dense->clear(); // the map holds the values already
		ERR_FAIL();
	}
	old->take(*dense);
	old->older = dense->older;
	dense->older = old;
}

void DictionaryPrivate::clear_all() {
	variant_map.clear();
	_DictionaryDense *dense = this->dense();
	if (!dense)
		return;
	dense->clear();
	while (dense->older) {
		_DictionaryDense *older = dense->older->older;
		memdelete(dense->older);
		dense->older = older;
	}
}

/* Handles ------------------------------------------------------------------ */

void Dictionary::_ref(const Dictionary &p_from) const {
	DictionaryPrivate *fp = p_from._p;
	if (!fp || !fp->refcount.ref())
		return; // nothing to share (a failed copy, or a body being freed)

	if (fp == _p) {
		fp->refcount.unref(); // cannot reach 0: this handle still holds it
		return;
	}

	// Work from fp from here on: p_from may live inside this handle's old
	// body and die with it; the reference taken above keeps fp alive.
	if (_p)
		_unref();
	_p = fp;
}

void Dictionary::_unref() const {
	ERR_FAIL_COND(!_p);

	DictionaryPrivate *body = _p;
	_p = nullptr; // never seen half-destroyed through this handle
	if (body->refcount.unref_held())
		DictionaryPrivate::free_body(body);
}

void Dictionary::_copy_on_write() const {
	if (_p->shared)
		return;

	DictionaryPrivate *p = memnew(DictionaryPrivate);
	p->shared = false;
	p->refcount.init();

	if (_p->refcount.get() == 1) {
		// Only this handle holds the old body, which dies below: hand its
		// entries over instead of copying them. The new body has the same
		// keys, values and order as a copy (chains reversed alike), and the
		// values keep their addresses, so a reference taken by the previous
		// write (as in d[a] = d[b]) stays valid.
		p->variant_map.move_from(_p->variant_map);
	} else {
		p->variant_map = _p->variant_map;
	}

	_unref();
	_p = p;
}

Dictionary::Dictionary(const Dictionary &p_from) {
	_p = nullptr;
	_ref(p_from);
}

Dictionary::Dictionary(bool p_shared) {
	_p = DictionaryPrivate::make(p_shared);
}

Dictionary::~Dictionary() {
	_unref();
}

void Dictionary::operator=(const Dictionary &p_dictionary) {
	_ref(p_dictionary);
}

/* Reading ------------------------------------------------------------------ */

int Dictionary::size() const {
	return _p->variant_map.size() + int(_p->dense_count());
}

bool Dictionary::empty() const {
	return !size();
}

bool Dictionary::has(const Variant &p_key) const {
	return getptr(p_key) != nullptr;
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	if (_p->dense_count())
		return _p->dense()->find(p_key);
	return _p->variant_map.getptr(p_key);
}

const Variant *Dictionary::dense_read(int32_t p_key) const {
	const _DictionaryDense *dense = _p->dense();
	return dense ? dense->find(p_key) : nullptr;
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	const Variant *v = getptr(p_key);
	if (!v)
		return Variant();
	return *v;
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	static const Variant nil; // the answer for every absent key, never written
	const Variant *v = getptr(p_key);
	return v ? *v : nil;
}

void Dictionary::get_key_list(List<Variant> *p_keys) const {
	if (!_p->dense_count()) {
		_p->variant_map.get_key_list(p_keys);
		return;
	}
	const _DictionaryDense &dense = *_p->dense();
	const int32_t *order = dense.order();
	if (!order)
		return;
	for (uint32_t i = 0; i < dense.count; i++)
		p_keys->push_back(*dense.key(uint32_t(order[i])));
}

const Variant *Dictionary::next(const Variant *p_key) const {
	if (!_p->dense_count())
		return _p->variant_map.next(p_key);
	const _DictionaryDense &dense = *_p->dense();
	const int32_t *order = dense.order();
	if (!order)
		return nullptr;
	uint32_t at = 0;
	if (p_key) {
		// An absent key is reported as the map reports it.
		const Variant *e = dense.find(*p_key);
		ERR_FAIL_COND_V(!e, __null);
		at = dense.position(uint32_t(*p_key->get_int_ptr())) + 1;
	}
	return at < dense.count ? dense.key(uint32_t(order[at])) : nullptr;
}

const Variant *Dictionary::next(const Variant *p_key, const Variant **r_value) const {
	if (!_p->dense_count())
		return _p->variant_map.next(p_key, r_value);
	const _DictionaryDense &dense = *_p->dense();
	const Variant *key = next(p_key);
	*r_value = key ? dense.value(uint32_t(*key->get_int_ptr())) : nullptr;
	return key;
}

void Dictionary::prefetch_entries() const {
	if (_p)
		_p->variant_map.prefetch_walk();
}

void Dictionary::prefetch_values(void (*p_fn)(const Variant &)) const {
	if (_p)
		_p->variant_map.for_each_newest_value(p_fn);
}

Array Dictionary::keys() const {
	Array karr;
	karr.resize(size());
	const Variant *k = nullptr;
	int idx = 0;
	while ((k = next(k)))
		karr[idx++] = *k;
	return karr;
}

bool Dictionary::is_shared() const {
	return _p->shared;
}

bool Dictionary::operator==(const Dictionary &p_dictionary) const {
	return _p == p_dictionary._p;
}

uint32_t Dictionary::hash() const {
	// One djb2 step on the body's address: (address + 5381 * 33), low 32 bits.
	return (uint32_t)hash_djb2_one_64(make_uint64_t(_p));
}

String Dictionary::to_json() const {
	return JSON::print(*this);
}

/* Writing ------------------------------------------------------------------ */

Variant &Dictionary::operator[](const Variant &p_key) {
	_copy_on_write();
	if (!_p->shared)
		return _p->variant_map[p_key];
	_p->release_retired_values();
	return _p->write(p_key);
}

Variant *Dictionary::dense_write(int32_t p_key) {
	// Only a shared body has dense storage, and one with keys (count > 0)
	// has nothing in the map; retired storage (older) wants the general way,
	// which releases its values first.
	_DictionaryDense *dense = _p->dense();
	if (!dense || !dense->count || dense->older)
		return nullptr;
	if (Variant *v = dense->find(p_key))
		return v;
	return uint32_t(p_key) == dense->count ? dense->append() : nullptr;
}

Variant *Dictionary::getptr(const Variant &p_key) {
	_copy_on_write();
	_p->release_retired_values();
	if (_p->dense_count())
		return _p->dense()->find(p_key);
	return _p->variant_map.getptr(p_key);
}

void Dictionary::erase(const Variant &p_key) {
	_copy_on_write();
	_p->release_retired_values();
	if (_p->dense_count()) {
		if (!_p->dense()->find(p_key))
			return;
		// Nothing reads a value across an erasure: the old ones go now, so
		// the erased one is released here as the map would release it.
		_p->to_map();
		_p->release_retired_values();
	}
	_p->variant_map.erase(p_key);
}

void Dictionary::clear() {
	_copy_on_write();
	_p->clear_all();
}

void Dictionary::write_pairs(Variant *p_keys, Variant *p_values, int p_count, const uint32_t *p_key_hashes) {
	if (p_count <= 0)
		return;
	if (_p->shared) {
		for (int i = 0; i < p_count; i++) {
			_p->release_retired_values();
			_p->write(p_keys[i]) = std::move(p_values[i]);
		}
		return;
	}
	// The first write's clone; the map then reverses its chains between two
	// stores as the clone of each later write would.
	_copy_on_write();
	_p->variant_map.set_reversing(p_keys, p_values, p_count, p_key_hashes);
}

Dictionary Dictionary::from_pairs(Variant *p_keys, Variant *p_values, int p_count, const uint32_t *p_key_hashes) {
	if (p_count <= 0)
		return Dictionary();
	// The body is new and no other handle has seen it: the clone the first
	// write would make holds nothing that this one does not. Body and first
	// entry block (room for every pair) are one allocation.
	typedef HashMap<Variant, Variant, _DictionaryVariantHash> Map;
	const size_t body_bytes = (sizeof(DictionaryPrivate) + _DICTIONARY_BLOCK_ALIGN - 1) & ~size_t(_DICTIONARY_BLOCK_ALIGN - 1);
	void *memory = Memory::alloc_static(body_bytes + Map::first_block_bytes(p_count), "");
	ERR_FAIL_COND_V(!memory, Dictionary());
	DictionaryPrivate *p = new (memory) DictionaryPrivate;
	p->refcount.init();
	p->shared = false;
	p->variant_map.set_reversing(p_keys, p_values, p_count, p_key_hashes, (uint8_t *)memory + body_bytes, memory);
	p->in_first_block = p->variant_map.holds_memory(memory);
	if (!p->in_first_block) { // not taken (reported): the body is the whole allocation
		memdelete(p);
		ERR_FAIL_V(Dictionary());
	}
	return Dictionary(p);
}

Error Dictionary::parse_json(const String &p_json) {
	if (p_json.empty())
		return OK;

	_copy_on_write(); // a writing access, also when the text then fails
	String errstr; // the reader's message and line are not passed on
	int errline = 0;
	Error err = JSON::parse(p_json, *this, errstr, errline);
	ERR_FAIL_COND_V(err!=OK, err);
	return OK;
}
