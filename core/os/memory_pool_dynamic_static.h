/*************************************************************************/
/*  memory_pool_dynamic_static.h                                         */
/*************************************************************************/
#ifndef VARLO_CORE_OS_MEMORY_POOL_DYNAMIC_STATIC_H
#define VARLO_CORE_OS_MEMORY_POOL_DYNAMIC_STATIC_H

// The dynamic pool of this system: a fixed table of 65536 slots whose blocks
// live in the static pool and never actually move.
//
// Id encoding: id = generation * 65536 + slot. Every allocation takes a fresh
// generation from last_check, so the id of a freed block never names the
// block that later reuses its slot. alloc scans for a free slot starting just
// after the one used last, so a steady stream of allocations and frees finds
// one at once; every other operation is a constant-time slot look-up.
//
// Every operation except get_available_mem holds the pool's recursive mutex
// for its whole duration. The address returned by get is used outside it; the
// lock count is what keeps realloc from touching the block meanwhile.

#include "core/os/memory_pool_dynamic.h"
#include "core/os/thread_safe.h"

class MemoryPoolDynamicStatic : public MemoryPoolDynamic {
	_THREAD_SAFE_CLASS_

	enum {
		MAX_CHUNKS = 65536
	};

	struct Chunk {
		uint64_t lock = 0; // lock count
		uint64_t check = 0; // generation of the block in this slot
		void *mem = nullptr; // block in the static pool; null for a free slot
		size_t size = 0;
		const char *descr = nullptr; // as given, not copied
	};

	Chunk chunk[MAX_CHUNKS];
	uint64_t last_check = 1; // last generation handed out
	int last_alloc = 0; // slot examined last
	size_t total_usage = 0; // sum of the sizes of live blocks
	size_t max_usage = 0; // largest total_usage seen

	// The slot of a live block named by p_id, or null.
	Chunk *get_chunk(ID p_id);
	const Chunk *get_chunk(ID p_id) const;

public:
	virtual ID alloc(size_t p_amount, const char *p_description) override;
	virtual void free(ID p_id) override;
	virtual Error realloc(ID p_id, size_t p_amount) override;

	virtual bool is_valid(ID p_id) override;
	virtual size_t get_size(ID p_id) const override;
	virtual const char *get_description(ID p_id) const override;

	virtual Error lock(ID p_id) override;
	virtual void *get(ID p_id) override;
	virtual Error unlock(ID p_id) override;
	virtual bool is_locked(ID p_id) const override;

	virtual size_t get_available_mem() const override;
	virtual size_t get_total_usage() const override;

	MemoryPoolDynamicStatic() {}
	virtual ~MemoryPoolDynamicStatic() {}
};

#endif // VARLO_CORE_OS_MEMORY_POOL_DYNAMIC_STATIC_H
