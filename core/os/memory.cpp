/*************************************************************************/
/*  memory.cpp                                                           */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/memory_pool_static_malloc.h"

#include <string.h>

MemoryPoolStatic *MemoryPoolStatic::singleton = nullptr;

MemoryPoolStatic::MemoryPoolStatic() {
	singleton = this;
}

MemoryPoolStatic::~MemoryPoolStatic() {
	singleton = nullptr;
}

// Memory::alloc_static is in memory_pool_static_malloc.cpp, where the
// plain pool's shortcut is inlined into it.

void *Memory::realloc_static(void *p_memory, size_t p_bytes) {
	ERR_FAIL_COND_V(!MemoryPoolStatic::get_singleton(), __null);
	return MemoryPoolStatic::get_singleton()->realloc(p_memory, p_bytes);
}

void Memory::free_static(void *p_ptr) {
	MemoryPoolStatic *pool = MemoryPoolStatic::get_singleton();
	if (MemoryPoolStaticMalloc::free_if_installed(pool, p_ptr))
		return;
	ERR_FAIL_COND(!MemoryPoolStatic::get_singleton());
	pool->free(p_ptr);
}

size_t Memory::get_static_mem_available() {
	ERR_FAIL_COND_V(!MemoryPoolStatic::get_singleton(), 0);
	return MemoryPoolStatic::get_singleton()->get_available_mem();
}

size_t Memory::get_static_mem_usage() {
	ERR_FAIL_COND_V(!MemoryPoolStatic::get_singleton(), 0);
	return MemoryPoolStatic::get_singleton()->get_total_usage();
}

size_t Memory::get_static_mem_max_usage() {
	ERR_FAIL_COND_V(!MemoryPoolStatic::get_singleton(), 0);
	return MemoryPoolStatic::get_singleton()->get_max_usage();
}

void Memory::dump_static_mem_to_file(const char *p_file) {
	MemoryPoolStatic::get_singleton()->dump_mem_to_file(p_file);
}

MID Memory::alloc_dynamic(size_t p_bytes, const char *p_descr) {
	MemoryPoolDynamic *pool = MemoryPoolDynamic::get_singleton();
	ERR_FAIL_COND_V(!pool, MID());
	return MID(pool->alloc(p_bytes, p_descr));
}

Error Memory::realloc_dynamic(MID p_mid, size_t p_bytes) {
	MemoryPoolDynamic::ID id = p_mid._id();
	if (id == MemoryPoolDynamic::INVALID_ID)
		return ERR_INVALID_PARAMETER;
	return MemoryPoolDynamic::get_singleton()->realloc(id, p_bytes);
}

size_t Memory::get_dynamic_mem_available() {
	ERR_FAIL_COND_V(!MemoryPoolDynamic::get_singleton(), 0);
	return MemoryPoolDynamic::get_singleton()->get_available_mem();
}

size_t Memory::get_dynamic_mem_usage() {
	ERR_FAIL_COND_V(!MemoryPoolDynamic::get_singleton(), 0);
	return MemoryPoolDynamic::get_singleton()->get_total_usage();
}

void *operator new(size_t p_size, const char *p_description) noexcept {
	return Memory::alloc_static(p_size, p_description);
}

void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept {
	return p_allocfunc(p_size);
}

void *operator new(size_t p_size, void *p_pointer, size_t check, const char *p_description) noexcept {
	void *failptr = nullptr;
	ERR_FAIL_COND_V(check < p_size, failptr);
	return p_pointer;
}

void movemem_system(void *to, void *from, int amount) {
	memmove(to, from, amount);
}

void zeromem(void *p_mem, size_t p_bytes) {
	memset(p_mem, 0, p_bytes);
}

_GlobalNil::_GlobalNil() {
	color = 1;
	left = this;
	right = this;
	parent = this;
}

_GlobalNil _GlobalNilClass::_nil;
