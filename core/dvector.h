/*************************************************************************/
/*  dvector.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_DVECTOR_H
#define VARLO_CORE_DVECTOR_H

// DVector<T>: the bulk array of the engine (vertex and index arrays, image
// bytes, the typed arrays of Variant). The elements live in one block of the
// dynamic pool reached through a MID handle; copies share the block until one
// of them writes. Elements are reached only through the lock objects Read and
// Write, which keep the block locked, and therefore in place, while they live.
//
// Block layout (no spare capacity):
//   bytes 0..3         share count: the number of DVector values using the
//                      block, changed atomically (see below)
//   DATA_OFFSET..      the elements, contiguous
// DATA_OFFSET is 4, or the element's alignment when that is larger, so that
// elements with 8-byte members (pointers, doubles) are never misaligned.
// The element count is (block size - DATA_OFFSET) / sizeof(T).
//
// Two counts are at work: the share count counts DVector values, the MID
// record counts handles, including those held by open Read/Write objects. The
// elements are destroyed when the share count reaches 0; the block is freed
// when the last handle goes.
//
// Threads: the share count changes atomically, so values sharing one block
// may live on different threads (one value must not be changed by two threads
// at once). A count read as 1 means "sole owner, write in place": that read
// is an acquire and every decrement a release, so whatever a holder read
// before letting go happens before the remaining owner writes.

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"

#include <stdint.h>
#include <string.h>
#include <type_traits>

// Process-wide lock around share-count changes, unsharing and the size read
// at the start of resize; null (no locking) unless someone installs one.
extern Mutex *dvector_lock;

template <class T>
class DVector {
	static_assert(alignof(T) <= 16, "DVector blocks are only 16-byte aligned");

	// Where the elements start inside the block.
	static constexpr size_t DATA_OFFSET = alignof(T) > 4 ? alignof(T) : 4;

	MID mem;

	static inline int *_share_count(void *p_block) { return (int *)p_block; }
	static inline T *_elements(void *p_block) { return (T *)((uint8_t *)p_block + DATA_OFFSET); }
	static inline void _lock_global() {
		if (dvector_lock)
			dvector_lock->lock();
	}
	static inline void _unlock_global() {
		if (dvector_lock)
			dvector_lock->unlock();
	}

	// Gives this value a private block; false when the pool could not supply
	// one (reported) and the block is still shared.
	bool copy_on_write();
	void reference(const DVector &p_dvector);
	void unreference();

public:
	// Read-only access to the elements while the object lives.
	class Read {
		friend class DVector;
		MID_Lock lock;
		const T *mem = nullptr;

	public:
		// Unchecked element access.
		inline const T &operator[](int p_index) const { return mem[p_index]; }
		// The first element; null for an empty DVector.
		inline const T *ptr() const { return mem; }

		// Releases the own lock, then locks the other's block once more.
		void operator=(const Read &p_read) {
			lock = p_read.lock;
			mem = p_read.mem;
		}
		Read(const Read &p_read) :
				lock(p_read.lock), mem(p_read.mem) {}
		Read() {}
	};

	// Writable access to the elements (of a block made private first).
	class Write {
		friend class DVector;
		MID_Lock lock;
		T *mem = nullptr;

	public:
		// Unchecked element access.
		inline T &operator[](int p_index) const { return mem[p_index]; }
		// The first element; null for an empty DVector.
		inline T *ptr() const { return mem; }

		void operator=(const Write &p_write) {
			lock = p_write.lock;
			mem = p_write.mem;
		}
		Write(const Write &p_write) :
				lock(p_write.lock), mem(p_write.mem) {}
		Write() {}
	};

	// A lock on the block, no copy; an empty Read for an empty DVector.
	Read read() const;
	// Unshares the block, then locks it; an empty Write for an empty DVector.
	Write write();

	// Number of elements.
	int size() const;
	// The element at p_index; reported and T() out of range.
	T get(int p_index) const { return operator[](p_index); }
	T operator[](int p_index) const;
	// Writes one element (unsharing first); reported and nothing written out
	// of range.
	void set(int p_index, const T &p_val);
	// Grows by one and writes p_val; nothing is written when the resize fails.
	void push_back(const T &p_val);
	// Appends the elements of p_arr (of itself: doubles the contents).
	void append_array(const DVector &p_arr);
	// Resizes to the container's size and copies its values in order; MC has
	// size() and front()/next() elements with get(), as List has.
	template <class MC>
	void fill_with(const MC &p_mc);

	// New elements are value-initialised (0 for numbers); surplus ones are
	// destroyed from the lowest index up. ERR_LOCKED while the block is
	// locked; 0 releases the block.
	Error resize(int p_size);

	void operator=(const DVector &p_dvector) { reference(p_dvector); }
	DVector(const DVector &p_dvector) { reference(p_dvector); }
	DVector() {}
	~DVector() { unreference(); }
};

/*************************************************************************/

template <class T>
int DVector<T>::size() const {
	size_t bytes = mem.get_size();
	if (bytes < DATA_OFFSET)
		return 0; // no record, or a record without a block
	return (int)((bytes - DATA_OFFSET) / sizeof(T));
}

template <class T>
typename DVector<T>::Read DVector<T>::read() const {
	Read r;
	if (mem.is_valid()) {
		r.lock = MID_Lock(mem);
		void *block = r.lock.data();
		r.mem = block ? _elements(block) : nullptr;
	}
	return r;
}

template <class T>
typename DVector<T>::Write DVector<T>::write() {
	Write w;
	if (mem.is_valid()) {
		copy_on_write();
		w.lock = MID_Lock(mem);
		void *block = w.lock.data();
		w.mem = block ? _elements(block) : nullptr;
	}
	return w;
}

template <class T>
void DVector<T>::reference(const DVector &p_dvector) {
	if (&p_dvector == this)
		return; // dropping our share first would lose the contents
	unreference();

	_lock_global();
	if (p_dvector.mem.is_valid()) {
		mem = p_dvector.mem;
		MID_Lock lock(mem);
		if (void *block = lock.data())
			__atomic_add_fetch(_share_count(block), 1, __ATOMIC_RELAXED);
	}
	_unlock_global();
}

template <class T>
void DVector<T>::unreference() {
	_lock_global();
	if (mem.is_valid()) {
		MID_Lock lock(mem);
		if (void *block = lock.data()) {
			if (__atomic_sub_fetch(_share_count(block), 1, __ATOMIC_ACQ_REL) == 0) {
				int n = size();
				T *e = _elements(block);
				for (int i = 0; i < n; i++)
					e[i].~T();
			}
		}
		lock = MID_Lock();
		mem = MID(); // the last handle frees the block
	}
	_unlock_global();
}

template <class T>
bool DVector<T>::copy_on_write() {
	if (!mem.is_valid())
		return true;

	_lock_global();
	MID_Lock lock(mem);
	void *block = lock.data();
	if (!block || __atomic_load_n(_share_count(block), __ATOMIC_ACQUIRE) == 1) {
		_unlock_global();
		return true; // already private (or nothing to copy)
	}

	MID new_mem = Memory::alloc_dynamic(mem.get_size(), "");
	MID_Lock new_lock(new_mem);
	void *new_block = new_lock.data();
	if (!new_block) {
		// The pool has reported why; keep using the shared block.
		_unlock_global();
		return false;
	}

	*_share_count(new_block) = 1;
	int n = size();
	const T *src = _elements(block);
	T *dst = _elements(new_block);
	if (std::is_trivially_copyable<T>::value) {
		memcpy((void *)dst, (const void *)src, (size_t)n * sizeof(T));
	} else {
		for (int i = 0; i < n; i++)
			new ((void *)&dst[i]) T(src[i]);
	}

	// Another sharer may have let go while we copied: then ours was the
	// last count and the old elements are ours to destroy.
	if (__atomic_sub_fetch(_share_count(block), 1, __ATOMIC_ACQ_REL) == 0) {
		T *old = _elements(block);
		for (int i = 0; i < n; i++)
			old[i].~T();
	}
	lock = MID_Lock();
	new_lock = MID_Lock();
	mem = new_mem;
	_unlock_global();
	return true;
}

template <class T>
T DVector<T>::operator[](int p_index) const {
	T aux = T();
	ERR_FAIL_COND_V(p_index<0 || p_index>=size(), aux);
	Read r = read();
	aux = r[p_index];
	return aux;
}

template <class T>
void DVector<T>::set(int p_index, const T &p_val) {
	ERR_FAIL_COND(p_index<0 || p_index>=size());
	Write w = write();
	w[p_index] = p_val;
}

template <class T>
void DVector<T>::push_back(const T &p_val) {
	if (resize(size() + 1) != OK)
		return;
	set(size() - 1, p_val);
}

template <class T>
void DVector<T>::append_array(const DVector &p_arr) {
	int ds = p_arr.size();
	if (ds == 0)
		return;
	int bs = size();
	if (resize(bs + ds) != OK)
		return;
	// Opened after the resize, so appending to itself reads the grown block.
	Write w = write();
	Read r = p_arr.read();
	for (int i = 0; i < ds; i++)
		w[bs + i] = r[i];
}

template <class T>
template <class MC>
void DVector<T>::fill_with(const MC &p_mc) {
	int c = p_mc.size();
	if (resize(c) != OK)
		return;
	Write w = write();
	int idx = 0;
	for (auto *E = p_mc.front(); E; E = E->next())
		w[idx++] = E->get();
}

template <class T>
Error DVector<T>::resize(int p_size) {
	ERR_FAIL_COND_V(p_size<0, ERR_INVALID_PARAMETER);

	_lock_global();
	int cur = size();
	_unlock_global();

	if (cur == p_size)
		return OK;
	if (p_size == 0) {
		unreference();
		return OK;
	}

	bool is_private = copy_on_write();

	ERR_FAIL_COND_V(mem.is_locked(), ERR_LOCKED);
	if (!is_private) {
		// Resizing a block that other values still count would change their
		// size and destroy or add elements under them.
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}

	size_t bytes = DATA_OFFSET + (size_t)p_size * sizeof(T);

	if (p_size > cur) {
		if (cur == 0) {
			mem = Memory::alloc_dynamic(bytes, "");
			MID_Lock lock(mem);
			void *block = lock.data();
			if (!block) {
				lock = MID_Lock();
				mem = MID();
				ERR_FAIL_V(ERR_OUT_OF_MEMORY); // after the pool's own report
			}
			*_share_count(block) = 1;
		} else {
			if (mem.resize(bytes) != OK) {
				ERR_FAIL_V(ERR_OUT_OF_MEMORY);
			}
		}

		MID_Lock lock(mem);
		T *e = _elements(lock.data());
		if (std::is_trivially_default_constructible<T>::value) {
			// Value-initialised trivial elements are all-zero bytes.
			memset((void *)&e[cur], 0, (size_t)(p_size - cur) * sizeof(T));
		} else {
			for (int i = cur; i < p_size; i++)
				new ((void *)&e[i]) T(); // value-initialised: 0 for numbers
		}
	} else {
		{
			MID_Lock lock(mem);
			T *e = _elements(lock.data());
			for (int i = p_size; i < cur; i++)
				e[i].~T();
		}
		if (mem.resize(bytes) != OK) {
			// Shrinking in place never fails with the static pool; should a
			// pool refuse, keep the array whole with fresh tail elements.
			MID_Lock lock(mem);
			T *e = _elements(lock.data());
			for (int i = p_size; i < cur; i++)
				new (&e[i], sizeof(T), "") T();
			ERR_FAIL_V(ERR_OUT_OF_MEMORY);
		}
	}

	return OK;
}

#endif // VARLO_CORE_DVECTOR_H
