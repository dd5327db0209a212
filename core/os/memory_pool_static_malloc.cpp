/*************************************************************************/
/*  memory_pool_static_malloc.cpp                                        */
/*************************************************************************/
#include "core/os/memory_pool_static_malloc.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"

#include <stdint.h>
#include <stdlib.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The C library's malloc, realloc and free are thread-safe on their own, so
// the pool's recursive mutex (kept for the pool's lifecycle) is not taken
// around them: a lock round per allocation cost containers up to half their
// insert speed and bought no safety.

// The padded size is kept in 32 bits (signed) by the block layout; larger
// requests are refused outright instead of wrapping around.
static const size_t MAX_REQUEST = (size_t)INT32_MAX - 16;

static inline uint8_t _offset_for(void *p_base) {
	return (uint8_t)(16 - ((uintptr_t)p_base % 16));
}

void *MemoryPoolStaticMalloc::_alloc(size_t p_bytes, const char *p_description) {
	ERR_FAIL_COND_V(p_bytes==0, 0);
	void *mem = malloc(p_bytes);
	ERR_FAIL_COND_V(!mem, 0);
	return mem;
}

void *MemoryPoolStaticMalloc::alloc(size_t p_bytes, const char *p_description) {
	ERR_FAIL_COND_V(p_bytes > MAX_REQUEST, __null);
	int padded = (int)(p_bytes + 16);
	void *ptr = _alloc((size_t)(int64_t)padded, p_description);
	ERR_FAIL_COND_V(!ptr, ptr);
	uint8_t o = _offset_for(ptr);
	uint8_t *user = (uint8_t *)ptr + o;
	user[-1] = o;
	return user;
}

void *MemoryPoolStaticMalloc::_realloc(void *p_memory, size_t p_bytes) {
	if (p_memory == nullptr)
		return alloc(p_bytes, "");
	ERR_FAIL_COND_V(p_bytes > MAX_REQUEST, __null);

	uint8_t *user = (uint8_t *)p_memory;
	uint8_t o = user[-1];
	uint8_t *base = user - o;

	int padded = (int)(p_bytes + 16);
	void *ptr = ::realloc(base, (size_t)(int64_t)padded);
	ERR_FAIL_COND_V(ptr == __null, __null);

	uint8_t *nbase = (uint8_t *)ptr;
	uint8_t no = _offset_for(nbase);
	if (no != o) {
		// The new base has another alignment: move the user bytes into place.
		movemem_system(nbase + no, nbase + o, (int)p_bytes);
		nbase[no - 1] = no;
	}
	return nbase + no;
}

void *MemoryPoolStaticMalloc::realloc(void *p_memory, size_t p_bytes) {
	return _realloc(p_memory, p_bytes);
}

void MemoryPoolStaticMalloc::_free(void *p_ptr) {
	ERR_FAIL_COND(p_ptr==0);
	::free(p_ptr);
}

void MemoryPoolStaticMalloc::free(void *p_ptr) {
	ERR_FAIL_COND(!MemoryPoolStatic::get_singleton());
	if (p_ptr == nullptr) {
		_free(nullptr); // reports, frees nothing
		return;
	}
	uint8_t *user = (uint8_t *)p_ptr;
	_free(user - user[-1]);
}

size_t MemoryPoolStaticMalloc::get_available_mem() const {
	return 0xFFFFFFFF;
}

size_t MemoryPoolStaticMalloc::get_total_usage() {
	return 0;
}

size_t MemoryPoolStaticMalloc::get_max_usage() {
	return 0;
}

int MemoryPoolStaticMalloc::get_alloc_count() {
	return 0;
}

void *MemoryPoolStaticMalloc::get_alloc_ptr(int p_alloc_idx) {
	return nullptr;
}

const char *MemoryPoolStaticMalloc::get_alloc_description(int p_alloc_idx) {
	return "";
}

size_t MemoryPoolStaticMalloc::get_alloc_size(int p_alloc_idx) {
	return 0;
}

void MemoryPoolStaticMalloc::dump_mem_to_file(const char *p_file) {
}

// glibc's default heap policy gives memory back to the kernel as soon as 128
// KiB (rising to 64 MiB as large blocks come and go) lies free at the top of
// the heap, and serves every block above 128 KiB (rising to 32 MiB) with a
// fresh mmap. A game frees a big result (the Dictionary, Array and String
// blocks of a parsed 10 MiB JSON document) and builds the next one right
// after: with the defaults each parse touched some 6,000 fresh pages again (35
// % of its time), and every 40-64 MiB text block of a print or a UTF-8 decode
// was a fresh mmap whose pages the kernel zeroed first. Measured on that
// document (medians of five interleaved runs): keeping up to 128 MiB of free
// top (64 MiB did not cover a parse's result: 160 ms) and growing by 16 MiB at
// a time, with every block from the heap, took parse from 180 to 128 ms,
// String::utf8 plus parse from 193 to 144 ms, the first parse from 227 to 196
// ms and the second from 189 to 136 ms (16,000 fresh pages to 300); print,
// whose output block is no longer a fresh mmap, went from 91 to 66 ms on
// Dictionary's older, larger body. What the heap keeps is bounded by the peak
// the game has already reached (the heap keeps, between two peaks, what it
// held at the last one; it is not made larger for this), and glibc still trims
// beyond 256 MiB of free top. It was 128 MiB; but the free of a document read
// from UTF-8 (its 40 MiB text and its tree together, and the 16 MiB steps of
// growth above them) leaves about that much free at the top: 128 MiB and 12
// KiB once Dictionary's entries took 56 bytes instead of 64, which glibc gave
// back, so that the second parse touched 14,059 fresh pages instead of 296
// (second_ms of bench_core_json's FirstParse 53 to 115 ms). Sanitizer builds
// replace malloc, and mallopt does nothing.
static void _set_heap_policy() {
#ifdef __GLIBC__
	static bool set = false;
	if (set)
		return;
	set = true;
	mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
	mallopt(M_TOP_PAD, 16 * 1024 * 1024);
	// glibc refuses an mmap threshold above 32 MiB, below the text blocks,
	// so mmap is switched off: blocks come from the heap (glibc still maps
	// when the heap cannot grow).
	mallopt(M_MMAP_MAX, 0);
#endif
}

MemoryPoolStaticMalloc *MemoryPoolStaticMalloc::installed = nullptr;

MemoryPoolStaticMalloc::MemoryPoolStaticMalloc() {
	_set_heap_policy();
	installed = this; // the base constructor has made it the singleton
	// The mutex itself is allocated through this pool (which the base class
	// has just installed), so the field must read null, not garbage, while
	// that allocation runs.
	mutex = nullptr;
	mutex = Mutex::create(true);
}

MemoryPoolStaticMalloc::~MemoryPoolStaticMalloc() {
	if (installed == this)
		installed = nullptr;
	Mutex *m = mutex;
	mutex = nullptr;
	if (m)
		memdelete(m);
}
