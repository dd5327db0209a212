/*************************************************************************/
/*  memory_pool_dynamic_static.cpp                                       */
/*************************************************************************/
#include "core/os/memory_pool_dynamic_static.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

MemoryPoolDynamicStatic::Chunk *MemoryPoolDynamicStatic::get_chunk(ID p_id) {
	uint64_t check = p_id / MAX_CHUNKS;
	uint64_t idx = p_id % MAX_CHUNKS;
	Chunk *c = &chunk[idx];
	if (!c->mem || c->check != check)
		return nullptr;
	return c;
}

const MemoryPoolDynamicStatic::Chunk *MemoryPoolDynamicStatic::get_chunk(ID p_id) const {
	return const_cast<MemoryPoolDynamicStatic *>(this)->get_chunk(p_id);
}

MemoryPoolDynamic::ID MemoryPoolDynamicStatic::alloc(size_t p_amount, const char *p_description) {
	_THREAD_SAFE_METHOD_

	int idx = -1;
	for (int i = 0; i < MAX_CHUNKS; i++) {
		last_alloc++;
		if (last_alloc >= MAX_CHUNKS)
			last_alloc = 0;
		if (!chunk[last_alloc].mem) {
			idx = last_alloc;
			break;
		}
	}

	if (idx == -1) {
		ERR_FAIL_V(INVALID_ID);
	}

	Chunk &c = chunk[idx];
	c.mem = Memory::alloc_static(p_amount, "");
	if (!c.mem)
		return INVALID_ID; // the static pool has reported it

	c.size = p_amount;
	last_check++;
	// Generation 65535 in slot 65535 would spell INVALID_ID, which every
	// handle reads as "no block"; skip that one generation.
	if (last_check * MAX_CHUNKS + idx == INVALID_ID)
		last_check++;
	c.check = last_check;
	c.descr = p_description;
	c.lock = 0;
	total_usage += p_amount;
	if (total_usage > max_usage)
		max_usage = total_usage;

	return c.check * MAX_CHUNKS + idx;
}

void MemoryPoolDynamicStatic::free(ID p_id) {
	_THREAD_SAFE_METHOD_

	Chunk *c = get_chunk(p_id);
	ERR_FAIL_COND(!c);

	total_usage -= c->size;
	Memory::free_static(c->mem);
	c->mem = nullptr;

	if (c->lock > 0) {
		ERR_PRINT("Freed ID Still locked");
	}
}

Error MemoryPoolDynamicStatic::realloc(ID p_id, size_t p_amount) {
	_THREAD_SAFE_METHOD_

	Chunk *c = get_chunk(p_id);
	ERR_FAIL_COND_V(!c, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(c->lock > 0, ERR_LOCKED);

	void *new_mem = Memory::realloc_static(c->mem, p_amount);
	ERR_FAIL_COND_V(!new_mem, ERR_OUT_OF_MEMORY);

	total_usage -= c->size;
	c->mem = new_mem;
	c->size = p_amount;
	total_usage += c->size;
	if (total_usage > max_usage)
		max_usage = total_usage;

	return OK;
}

bool MemoryPoolDynamicStatic::is_valid(ID p_id) {
	_THREAD_SAFE_METHOD_

	return get_chunk(p_id) != nullptr;
}

size_t MemoryPoolDynamicStatic::get_size(ID p_id) const {
	_THREAD_SAFE_METHOD_

	const Chunk *c = get_chunk(p_id);
	ERR_FAIL_COND_V(!c, 0);
	return c->size;
}

const char *MemoryPoolDynamicStatic::get_description(ID p_id) const {
	_THREAD_SAFE_METHOD_

	const Chunk *c = get_chunk(p_id);
	ERR_FAIL_COND_V(!c, "");
	return c->descr;
}

Error MemoryPoolDynamicStatic::lock(ID p_id) {
	_THREAD_SAFE_METHOD_

	Chunk *c = get_chunk(p_id);
	ERR_FAIL_COND_V(!c, ERR_INVALID_PARAMETER);
	c->lock++;
	return OK;
}

void *MemoryPoolDynamicStatic::get(ID p_id) {
	_THREAD_SAFE_METHOD_

	Chunk *c = get_chunk(p_id);
	ERR_FAIL_COND_V(!c, __null);
	ERR_FAIL_COND_V(c->lock==0, __null);
	return c->mem;
}

Error MemoryPoolDynamicStatic::unlock(ID p_id) {
	_THREAD_SAFE_METHOD_

	Chunk *c = get_chunk(p_id);
	ERR_FAIL_COND_V(!c, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(c->lock<=0, ERR_INVALID_PARAMETER);
	c->lock--;
	return OK;
}

bool MemoryPoolDynamicStatic::is_locked(ID p_id) const {
	_THREAD_SAFE_METHOD_

	const Chunk *c = get_chunk(p_id);
	ERR_FAIL_COND_V(!c, false);
	return c->lock > 0;
}

size_t MemoryPoolDynamicStatic::get_available_mem() const {
	return Memory::get_static_mem_available();
}

size_t MemoryPoolDynamicStatic::get_total_usage() const {
	_THREAD_SAFE_METHOD_

	return total_usage;
}
