/*************************************************************************/
/*  memory_pool_static_malloc.cpp                                        */
/*************************************************************************/
#include "core/os/memory_pool_static_malloc.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"

#include <stdint.h>
#include <stdlib.h>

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

MemoryPoolStaticMalloc::MemoryPoolStaticMalloc() {
	// The mutex itself is allocated through this pool (which the base class
	// has just installed), so the field must read null, not garbage, while
	// that allocation runs.
	mutex = nullptr;
	mutex = Mutex::create(true);
}

MemoryPoolStaticMalloc::~MemoryPoolStaticMalloc() {
	Mutex *m = mutex;
	mutex = nullptr;
	if (m)
		memdelete(m);
}
