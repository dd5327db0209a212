/*************************************************************************/
/*  vector.h                                                             */
/*************************************************************************/
#ifndef VARLO_CORE_VECTOR_H
#define VARLO_CORE_VECTOR_H

// Vector<T>: the engine's growable array, a value type whose copies share one
// block until one of them writes (copy on write).
//
// Block layout (one static-pool allocation, _ptr points at its start):
//   bytes 0..3   SafeRefCount, the number of Vectors sharing the block
//   bytes 4..7   size, 32-bit signed element count
//   bytes 8..    the elements, `size` of them constructed
// The block is sized to the next power of two of (size*sizeof(T) + header),
// computed in 32 bits, and has no capacity field (but see below). An empty
// Vector has no block at all.
//
// Element types marked by VectorKeepsCapacity (the code points of String)
// have a 12-byte header instead: bytes 8..11 hold the capacity, the number
// of elements the block has room for, and the elements start at byte 12.
// Such a block may be larger than the power-of-two rule gives (String's
// appends grow theirs geometrically), and every room test reads the
// capacity; the blocks Vector itself makes keep the power-of-two size.
//
// Invariants: a block with count 1 belongs to one Vector and may be written
// in place; a block with count 2 or more is never written. Every writer
// unshares first (_copy_on_write).
//
// Elements move with the block's bytes when the pool reallocates: T must
// tolerate being relocated bytewise (no self-pointers). insert and remove
// shift elements the same way (bytewise), so shifting a String or Variant
// tail touches no reference count.
//
// Not thread-safe as a value; different Vectors sharing a block may be used
// from different threads (the count is atomic, and a copy that meets a count
// of 0 comes out empty instead of sharing a dying block).

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/safe_refcount.h"
#include "core/sort.h"
#include "core/typedefs.h"

#include <new>
#include <string.h>
#include <type_traits>
#include <utility>

// True for the element types whose blocks hold a capacity field (see above).
template <class T>
struct VectorKeepsCapacity {
	static constexpr bool value = false;
};
// String's code points: its appends size their blocks by their own rule.
template <>
struct VectorKeepsCapacity<CharType> {
	static constexpr bool value = true;
};

template <class T>
class Vector {
	static constexpr bool _KEEPS_CAPACITY = VectorKeepsCapacity<T>::value;
	// Elements start 8 bytes (12 with a capacity field) into a 16-byte
	// aligned block.
	static_assert(alignof(T) <= (_KEEPS_CAPACITY ? 4 : 8), "Vector elements start at offset 8 (12) of their block");

	enum {
		HEADER_SIZE = _KEEPS_CAPACITY ? 12 : 8,
		// Largest block the 32-bit size rule can describe exactly.
		MAX_BLOCK_SIZE = 0x80000000u
	};
	// Elements of 1, 2, 4 or 8 bytes: their byte counts share the header's
	// alignment, which gives growth by one element a cheaper room test.
	static constexpr bool _POW2_ELEMENT = (sizeof(T) & (sizeof(T) - 1)) == 0 && sizeof(T) <= HEADER_SIZE;

	void *_ptr; // the block, or null when empty

	/* Block access ------------------------------------------------------ */

	inline SafeRefCount *_get_refcount() const {
		return _ptr ? reinterpret_cast<SafeRefCount *>(_ptr) : nullptr;
	}
	inline int *_get_size() const {
		return _ptr ? reinterpret_cast<int *>(reinterpret_cast<uint8_t *>(_ptr) + 4) : nullptr;
	}
	inline T *_get_data() const {
		return _ptr ? reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(_ptr) + HEADER_SIZE) : nullptr;
	}
	// The capacity field of a block that has one.
	static inline int *_capacity_of(void *p_block) {
		return reinterpret_cast<int *>(reinterpret_cast<uint8_t *>(p_block) + 8);
	}
	// Records in a fresh or reallocated block of p_bytes how many elements
	// it has room for; nothing without a capacity field.
	static inline void _set_block_bytes(void *p_block, uint32_t p_bytes) {
		if constexpr (_KEEPS_CAPACITY)
			*_capacity_of(p_block) = (int)((p_bytes - HEADER_SIZE) / sizeof(T));
	}

	// Next power of two of p_bytes (>= 8, <= 2^31): the same value as
	// next_power_of_2, in one count-leading-zeros instead of five shifts.
	inline static uint32_t _round_up_po2(uint32_t p_bytes) {
		return 1u << (32 - __builtin_clz(p_bytes - 1));
	}

	// Block bytes for p_elements elements: next power of two of
	// (p_elements * sizeof(T) + 8), in 32-bit unsigned arithmetic.
	inline static uint32_t _get_alloc_size(int p_elements) {
		return _round_up_po2((uint32_t)p_elements * (uint32_t)sizeof(T) + HEADER_SIZE);
	}

	// As _get_alloc_size, false when the 32-bit sum would wrap or round past
	// 2^31: the wrapped size would be far smaller than the elements need.
	inline static bool _get_alloc_size_checked(int p_elements, uint32_t *r_size) {
		uint64_t bytes = (uint64_t)p_elements * sizeof(T) + HEADER_SIZE;
		if (unlikely(bytes > MAX_BLOCK_SIZE))
			return false;
		*r_size = _get_alloc_size(p_elements);
		return true;
	}

	// A stand-in returned after an out-of-range report; reset on every use so
	// a write into it by one failed access never shows in the next.
	static T &_out_of_range_dummy() {
		static thread_local T dummy;
		dummy = T();
		return dummy;
	}

	// True when the block, holding p_current elements, has room for
	// p_elements (more) without a pool call: by the capacity field when
	// there is one, else when both counts round to the same size.
	inline bool _fits_block(int p_elements, int p_current) const {
		if constexpr (_KEEPS_CAPACITY)
			return p_elements <= *_capacity_of(_ptr);
		else
			return _get_alloc_size(p_elements) == _get_alloc_size(p_current);
	}
	// True when a block of p_bytes is smaller than the block, which holds
	// p_current elements.
	inline bool _shrinks_block(uint32_t p_bytes, int p_current) const {
		if constexpr (_KEEPS_CAPACITY)
			return (int)((p_bytes - HEADER_SIZE) / sizeof(T)) < *_capacity_of(_ptr);
		else
			return p_bytes != _get_alloc_size(p_current);
	}

	/* Sharing ----------------------------------------------------------- */

	void _unref(void *p_data);
	void _copy_from(const Vector &p_from);
	// Makes the block private to this Vector; false (after a report) when the
	// private copy could not be allocated, and then nothing may be written.
	bool _copy_on_write();

	// Writes p_elements elements of p_src into raw memory at p_dst.
	static inline void _copy_construct(T *p_dst, const T *p_src, int p_elements) {
		if (std::is_trivially_copyable<T>::value) {
			memcpy((void *)p_dst, (const void *)p_src, (size_t)p_elements * sizeof(T));
		} else {
			for (int i = 0; i < p_elements; i++)
				new ((void *)&p_dst[i]) T(p_src[i]);
		}
	}

	// Destroys elements [p_from, p_to) in ascending order.
	static inline void _destroy(T *p_data, int p_from, int p_to) {
		if (!std::is_trivially_destructible<T>::value) {
			for (int i = p_from; i < p_to; i++)
				p_data[i].~T();
		}
	}

	// Moves p_elements elements bytewise from p_src to p_dst (the ranges may
	// overlap); the source slots are left as raw bytes, not destroyed.
	static inline void _relocate(T *p_dst, T *p_src, int p_elements) {
		memmove((void *)p_dst, (const void *)p_src, (size_t)p_elements * sizeof(T));
	}

protected:
	// Grows by p_count (> 0) elements when the block is unshared and its
	// rounded size already has room for them, the same condition under
	// which resize() makes no pool call; returns the first new slot, left
	// unconstructed for the caller to construct. Null (and nothing changed)
	// when the growth needs the pool or an unshared copy.
	inline T *_grow_in_place(int p_count) {
		// The block address is read once: the count's acquire load below
		// would otherwise make every later use read _ptr again.
		uint8_t *block = reinterpret_cast<uint8_t *>(_ptr);
		if (unlikely(block == nullptr || reinterpret_cast<SafeRefCount *>(block)->get() != 1))
			return nullptr;
		int *size = reinterpret_cast<int *>(block + 4);
		int n = *size;
		if constexpr (_KEEPS_CAPACITY) {
			if (unlikely(p_count > *_capacity_of(block) - n))
				return nullptr;
		} else if (_POW2_ELEMENT && p_count == 1) {
			// The bytes in use and the block size are both multiples of
			// sizeof(T): one more element fits unless the block is exactly
			// full, i.e. the bytes in use are a power of two themselves.
			uint32_t used = (uint32_t)n * (uint32_t)sizeof(T) + HEADER_SIZE;
			if (unlikely((used & (used - 1)) == 0))
				return nullptr;
		} else {
			// Bytes in use now and after the growth, minus one: both round up
			// to the same power of two exactly when their highest set bits
			// match, i.e. when their XOR is below the smaller one. In 64 bits,
			// so that no count wraps; a block never exceeds 2^31 bytes, so
			// fitting in the current one also keeps the 32-bit size rule.
			uint64_t used_now = (uint64_t)n * sizeof(T) + (HEADER_SIZE - 1);
			uint64_t used_after = used_now + (uint64_t)p_count * sizeof(T);
			if (unlikely((used_now ^ used_after) >= used_now))
				return nullptr;
		}
		*size = n + p_count;
		return reinterpret_cast<T *>(block + HEADER_SIZE) + n;
	}
	// Grows by p_count (> 0) elements where _grow_in_place cannot: into a
	// private block of the rounded size, the elements copied (from a shared
	// block) or moved (from our own). Returns the first new slot, left
	// unconstructed; null after a report, with nothing changed.
	T *_grow_out_of_place(int p_count);
	// As above into a block of p_bytes, which the caller chose by its own
	// rule (at least the bytes the elements need); only for blocks with a
	// capacity field, which records the room.
	T *_grow_out_of_place(int p_count, uint32_t p_bytes);
	// Both of the above, once the block size is known.
	T *_grow_into(int p_count, uint32_t p_bytes);
	// _grow_out_of_place(p_count) for an empty Vector, inline and without
	// the steps for a block to copy or move: the same fresh block (the
	// rounded size, share count 1, count p_count, the room recorded), the
	// slots left unconstructed. A Vector with a block, and a count the size
	// rule cannot hold, go the general way (and its reports).
	inline T *_grow_fresh(int p_count) {
		if (unlikely(_ptr != nullptr || (uint32_t)p_count - 1u >= (uint32_t)((MAX_BLOCK_SIZE - HEADER_SIZE) / sizeof(T))))
			return _grow_out_of_place(p_count);
		return _fresh_block(p_count, _get_alloc_size(p_count));
	}
	// A new block of p_bytes for this empty Vector, its p_count slots left
	// unset: share count 1, the count and the room recorded. Null (reported)
	// without memory.
	inline T *_fresh_block(int p_count, uint32_t p_bytes) {
		void *block = Memory::alloc_static(p_bytes, "");
		ERR_FAIL_COND_V(!block, nullptr);
		reinterpret_cast<SafeRefCount *>(block)->init(1);
		*reinterpret_cast<int *>(reinterpret_cast<uint8_t *>(block) + 4) = p_count;
		_set_block_bytes(block, p_bytes);
		_ptr = block;
		return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(block) + HEADER_SIZE);
	}
	// The block itself (its header first), null when empty.
	inline void *_block() const { return _ptr; }
	// The room of the block (elements), 0 without one.
	inline int _capacity() const {
		static_assert(_KEEPS_CAPACITY, "only blocks with a capacity field record their room");
		return _ptr ? *_capacity_of(_ptr) : 0;
	}

public:
	/// For a writer that fills a text in place, made once at its length
	/// (a parsed one): what String::grow_unset gives an empty String, in a
	/// block sized to the heap's step instead of a power of two (only for
	/// blocks with a capacity field, which records the room). The pool's
	/// header (16 bytes) and malloc's (8) come before a block and malloc's
	/// chunks go in steps of 16, so a block of 16k + 8 bytes fills its
	/// chunk: the smallest such size that holds the slots is asked for,
	/// never a larger chunk than the power of two would take. Counts past
	/// FITTED_MAX and a Vector with a block go _grow_fresh's way. The slots
	/// are left unset: the caller writes every one (a text's last is its
	/// terminator) before any other use. Null (reported) without memory.
	enum { FITTED_MAX = 1 << 20 };
	inline T *grow_unset_fitted(int p_count) {
		static_assert(_KEEPS_CAPACITY, "only a block that records its room may be sized apart from its count");
		if (unlikely(_ptr != nullptr || (uint32_t)p_count - 1u >= (uint32_t)FITTED_MAX))
			return _grow_out_of_place(p_count); // for an empty one, _grow_fresh's block
		return _fresh_block(p_count, (((uint32_t)p_count * (uint32_t)sizeof(T) + HEADER_SIZE + 24 + 15) & ~15u) - 24);
	}

	/// Writable element access; unshares the block first. Out of range: reports and returns a dummy.
	inline T &operator[](int p_index) {
		if (unlikely(p_index < 0 || p_index >= size())) {
			T &aux = _out_of_range_dummy();
			ERR_FAIL_COND_V(p_index<0 || p_index>=size(), aux);
		}
		if (unlikely(!_copy_on_write()))
			return _out_of_range_dummy(); // still shared: never written
		return _get_data()[p_index];
	}

	/// Read-only element access, never copies. Out of range: reports and returns a dummy.
	inline const T &operator[](int p_index) const {
		if (unlikely(p_index < 0 || p_index >= size())) {
			const T &aux = _out_of_range_dummy();
			ERR_FAIL_COND_V(p_index<0 || p_index>=size(), aux);
		}
		return _get_data()[p_index];
	}

	/// Element addresses; the writable form unshares first. Null when empty
	/// (and when the block could not be unshared).
	inline T *ptr() {
		if (!_ptr || unlikely(!_copy_on_write()))
			return nullptr;
		return _get_data();
	}
	inline const T *ptr() const {
		return _get_data();
	}

	/// Number of elements, 0 without block.
	inline int size() const {
		return _ptr ? *_get_size() : 0;
	}
	/// True when there is no element.
	inline bool empty() const { return _ptr == nullptr || *_get_size() == 0; }
	/// resize(0): frees the block.
	inline void clear() { resize(0); }

	/// Changes the element count; new elements are value-initialised. OK, ERR_INVALID_PARAMETER or ERR_OUT_OF_MEMORY.
	Error resize(int p_size);

	/// Appends p_elem (moved in); true on failure (the vector is then unchanged).
	inline bool push_back(T p_elem);

	/// Removes the element at p_index, shifting the tail down.
	void remove(int p_index);
	/// Removes the first element equal to p_val, if any.
	void erase(const T &p_val) {
		int idx = find(p_val);
		if (idx >= 0)
			remove(idx);
	}
	/// Reverses the order of the elements.
	void invert();

	/// Index of the first element == p_val, -1 when there is none.
	template <class T_val>
	int find(const T_val &p_val) const;

	/// Assigns p_elem at p_index (index-checked through operator[]).
	inline void set(int p_index, T p_elem) {
		operator[](p_index) = std::move(p_elem);
	}
	/// Copy of the element at p_index (index-checked through operator[]).
	inline T get(int p_index) const {
		return operator[](p_index);
	}

	/// Inserts a copy of p_val before position p_pos (0..size()).
	Error insert(int p_pos, const T &p_val);

	/// Sorts ascending by operator<; not stable.
	inline void sort() {
		sort_custom<_DefaultComparator<T> >();
	}
	/// Sorts by the comparator C (true when a comes before b); not stable.
	template <class C>
	void sort_custom() {
		int len = size();
		if (len == 0)
			return;
		T *data = ptr();
		if (!data)
			return;
		SortArray<T, C> sorter;
		sorter.sort(data, len);
	}

	/// Inserts p_val after every element that is not greater than it.
	void ordered_insert(const T &p_val);

	inline void operator=(const Vector &p_from) { _copy_from(p_from); }
	/// Takes p_from's block without touching its count; p_from is left empty.
	inline void operator=(Vector &&p_from) noexcept {
		if (&p_from == this)
			return;
		// Take before release: p_from may live inside our own block.
		void *old = _ptr;
		_ptr = p_from._ptr;
		p_from._ptr = nullptr;
		_unref(old); // also when both shared one block: p_from's count is ours now
	}

	inline Vector() :
			_ptr(nullptr) {}
	inline Vector(const Vector &p_from) :
			_ptr(nullptr) { _copy_from(p_from); }
	inline Vector(Vector &&p_from) noexcept :
			_ptr(p_from._ptr) { p_from._ptr = nullptr; }
	inline ~Vector() { _unref(_ptr); }
};

/* Sharing ------------------------------------------------------------------ */

template <class T>
void Vector<T>::_unref(void *p_data) {
	if (!p_data)
		return;

	SafeRefCount *src = reinterpret_cast<SafeRefCount *>(p_data);
	if (!src->unref())
		return; // still shared

	int count = *reinterpret_cast<int *>(reinterpret_cast<uint8_t *>(p_data) + 4);
	T *data = reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(p_data) + HEADER_SIZE);
	_destroy(data, 0, count);
	Memory::free_static(p_data);
}

template <class T>
void Vector<T>::_copy_from(const Vector &p_from) {
	if (_ptr == p_from._ptr)
		return; // one block, or both empty

	_unref(_ptr);
	_ptr = nullptr;

	if (!p_from._ptr)
		return;

	// ref fails on a count of 0: that block is being destroyed by its last
	// owner on another thread, so this copy stays empty.
	if (p_from._get_refcount()->ref())
		_ptr = p_from._ptr;
}

template <class T>
bool Vector<T>::_copy_on_write() {
	if (!_ptr)
		return true;
	if (likely(_get_refcount()->get() <= 1))
		return true; // sole owner: write in place

	int current_size = *_get_size();
	// The current size already fits a block, so the checked form cannot fail here.
	const uint32_t alloc_size = _get_alloc_size(current_size);
	void *mem_new = Memory::alloc_static(alloc_size, "");
	ERR_FAIL_COND_V(!mem_new, false);
	_set_block_bytes(mem_new, alloc_size);

	SafeRefCount *rc = reinterpret_cast<SafeRefCount *>(mem_new);
	rc->init(1);
	*reinterpret_cast<int *>(reinterpret_cast<uint8_t *>(mem_new) + 4) = current_size;
	T *data_new = reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(mem_new) + HEADER_SIZE);
	_copy_construct(data_new, _get_data(), current_size);

	_unref(_ptr);
	_ptr = mem_new;
	return true;
}

/* Size changes ------------------------------------------------------------- */

template <class T>
Error Vector<T>::resize(int p_size) {
	ERR_FAIL_COND_V(p_size<0, ERR_INVALID_PARAMETER);

	int current_size = size();
	if (p_size == current_size)
		return OK;

	// Fast path for growth inside an unshared block whose rounded size
	// already has room: nothing to unshare, no pool call.
	if (likely(_ptr != nullptr && p_size > current_size && _get_refcount()->get() == 1 &&
				(uint64_t)p_size * sizeof(T) + HEADER_SIZE <= MAX_BLOCK_SIZE &&
				_fits_block(p_size, current_size))) {
		T *data = _get_data();
		for (int i = current_size; i < p_size; i++)
			new ((void *)&data[i]) T();
		*_get_size() = p_size;
		return OK;
	}

	if (p_size == 0) {
		_unref(_ptr);
		_ptr = nullptr;
		return OK;
	}

	uint32_t alloc_size;
	ERR_FAIL_COND_V(!_get_alloc_size_checked(p_size, &alloc_size), ERR_OUT_OF_MEMORY);

	if (!_copy_on_write())
		return ERR_OUT_OF_MEMORY; // reported there

	if (p_size > current_size) {
		if (!_ptr) {
			_ptr = Memory::alloc_static(alloc_size, "");
			ERR_FAIL_COND_V(!_ptr, ERR_OUT_OF_MEMORY);
			_get_refcount()->init(1);
			*_get_size() = 0;
			_set_block_bytes(_ptr, alloc_size);
		} else if (!_fits_block(p_size, current_size)) {
			// Otherwise the block already fits, a realloc would be a no-op.
			void *_ptrnew = Memory::realloc_static(_ptr, alloc_size);
			ERR_FAIL_COND_V(!_ptrnew, ERR_OUT_OF_MEMORY);
			_ptr = _ptrnew;
			_set_block_bytes(_ptr, alloc_size);
		}

		T *data = _get_data();
		for (int i = *_get_size(); i < p_size; i++)
			new ((void *)&data[i]) T();
		*_get_size() = p_size;

	} else {
		_destroy(_get_data(), p_size, current_size);
		// The count is stored before reallocating: should the pool fail, the
		// old block stays valid and holds exactly the live elements.
		*_get_size() = p_size;

		// A block larger than the rounded size of the new count shrinks to it.
		if (_shrinks_block(alloc_size, current_size)) {
			void *_ptrnew = Memory::realloc_static(_ptr, alloc_size);
			ERR_FAIL_COND_V(!_ptrnew, ERR_OUT_OF_MEMORY);
			_ptr = _ptrnew;
			_set_block_bytes(_ptr, alloc_size);
		}
	}

	return OK;
}

// A private block of up to MOVE_BYTES moves into a new one: the C library
// serves a block of a common small size, and frees the old one, from its
// per-thread caches, while reallocating takes its general path (a search, a
// copy, a free). A larger one is reallocated, which may grow it in place.
template <class T>
T *Vector<T>::_grow_out_of_place(int p_count) {
	const int n = size();
	uint32_t alloc_size;
	ERR_FAIL_COND_V(p_count <= 0 || p_count > 0x7fffffff - n, nullptr);
	ERR_FAIL_COND_V(!_get_alloc_size_checked(n + p_count, &alloc_size), nullptr);
	return _grow_into(p_count, alloc_size);
}

template <class T>
T *Vector<T>::_grow_out_of_place(int p_count, uint32_t p_bytes) {
	static_assert(_KEEPS_CAPACITY, "a block of another size than the rounded one needs a capacity field");
	const int n = size();
	ERR_FAIL_COND_V(p_count <= 0 || p_count > 0x7fffffff - n, nullptr);
	ERR_FAIL_COND_V(p_bytes > MAX_BLOCK_SIZE || (uint64_t)(n + p_count) * sizeof(T) + HEADER_SIZE > p_bytes, nullptr);
	return _grow_into(p_count, p_bytes);
}

// A private block of up to MOVE_BYTES moves into a new one: the C library
// serves a block of a common small size, and frees the old one, from its
// per-thread caches, while reallocating takes its general path (a search, a
// copy, a free). A larger one is reallocated, which may grow it in place.
template <class T>
T *Vector<T>::_grow_into(int p_count, uint32_t p_bytes) {
	enum { MOVE_BYTES = 512 };
	const int n = size();
	const bool shared = _ptr && _get_refcount()->get() > 1;

	if (_ptr && !shared && (size_t)n * sizeof(T) > MOVE_BYTES) {
		if (!_fits_block(n + p_count, n)) {
			void *grown = Memory::realloc_static(_ptr, p_bytes);
			ERR_FAIL_COND_V(!grown, nullptr);
			_ptr = grown;
			_set_block_bytes(_ptr, p_bytes);
		}
		*_get_size() = n + p_count;
		return _get_data() + n;
	}

	void *block = Memory::alloc_static(p_bytes, "");
	ERR_FAIL_COND_V(!block, nullptr);
	reinterpret_cast<SafeRefCount *>(block)->init(1);
	*reinterpret_cast<int *>(reinterpret_cast<uint8_t *>(block) + 4) = n + p_count;
	_set_block_bytes(block, p_bytes);
	T *data = reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(block) + HEADER_SIZE);
	if (shared) {
		_copy_construct(data, _get_data(), n);
		_unref(_ptr);
	} else if (_ptr) {
		_relocate(data, _get_data(), n); // moved bytewise: nothing to destroy
		Memory::free_static(_ptr);
	}
	_ptr = block;
	return data + n;
}

template <class T>
bool Vector<T>::push_back(T p_elem) {
	// Fast path, the same steps as resize(size() + 1) takes when the block is
	// unshared and its rounded size already has room: no pool call. p_elem is
	// our own copy already, so it is moved, not copied again.
	if (T *slot = _grow_in_place(1)) {
		new ((void *)slot) T(std::move(p_elem));
		return false;
	}

	Error err = resize(size() + 1);
	ERR_FAIL_COND_V(err, true);
	// resize left the block unshared and the new slot constructed.
	_get_data()[size() - 1] = std::move(p_elem);
	return false;
}

template <class T>
void Vector<T>::remove(int p_index) {
	ERR_FAIL_INDEX(p_index, size());
	T *p = ptr();
	if (!p)
		return;
	int len = size();
	// Close the gap bytewise; the vacated last slot gets a fresh T for the
	// shrinking resize to destroy.
	p[p_index].~T();
	_relocate(p + p_index, p + p_index + 1, len - 1 - p_index);
	new ((void *)&p[len - 1]) T();
	resize(len - 1);
}

template <class T>
Error Vector<T>::insert(int p_pos, const T &p_val) {
	ERR_FAIL_INDEX_V(p_pos, size()+1, ERR_INVALID_PARAMETER);

	// p_val may be an element of this vector: keep a copy, since the resize
	// below may move the block and the shift overwrites elements.
	T val = p_val;
	Error err = resize(size() + 1);
	if (err != OK)
		return err;

	// Open the gap bytewise over the fresh last slot, then move the copy in.
	T *p = _get_data();
	int last = size() - 1;
	p[last].~T();
	_relocate(p + p_pos + 1, p + p_pos, last - p_pos);
	new ((void *)&p[p_pos]) T(std::move(val));

	return OK;
}

template <class T>
void Vector<T>::ordered_insert(const T &p_val) {
	int len = size();
	const T *p = ptr(); // the writable access: unshares, as the insert will
	if (len && !p)
		return;
	int i;
	for (i = 0; i < len; i++) {
		if (p_val < p[i])
			break;
	}
	insert(i, p_val);
}

template <class T>
void Vector<T>::invert() {
	int len = size();
	if (len == 0)
		return;
	T *p = ptr();
	if (!p)
		return;
	for (int i = 0; i < len / 2; i++)
		std::swap(p[i], p[len - i - 1]); // moves: no count changes for shared elements
}

template <class T>
template <class T_val>
int Vector<T>::find(const T_val &p_val) const {
	const T *p = ptr();
	int len = size();
	for (int i = 0; i < len; i++) {
		if (p[i] == p_val)
			return i;
	}
	return -1;
}

#endif // VARLO_CORE_VECTOR_H
