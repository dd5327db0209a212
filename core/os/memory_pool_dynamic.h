/*************************************************************************/
/*  memory_pool_dynamic.h                                                */
/*************************************************************************/
#ifndef VARLO_CORE_OS_MEMORY_POOL_DYNAMIC_H
#define VARLO_CORE_OS_MEMORY_POOL_DYNAMIC_H

// The abstract dynamic pool: bulk blocks addressed by an id instead of a
// pointer, so that a pool may move them. A user locks a block to obtain its
// address and unlocks it afterwards; a locked block is never resized. Users
// normally hold blocks through MID handles (core/os/mid.h), not raw ids.
//
// The platform installs exactly one pool at start-up (MemoryPoolDynamicStatic,
// made with memnew right after the static pool) and deletes it just before
// the static pool at shutdown.

#include "core/error_list.h"
#include "core/typedefs.h"

#include <stddef.h>
#include <stdint.h>

class MemoryPoolDynamic {
	static MemoryPoolDynamic *singleton;

public:
	// A block's id; what a value means is up to the concrete pool.
	typedef uint64_t ID;

	// The id that names no block. Deliberately the 32-bit all-ones value held
	// in a 64-bit id, not the 64-bit all-ones number.
	static constexpr ID INVALID_ID = 0xFFFFFFFF;

	// The installed pool, or null before start-up and after shutdown.
	static MemoryPoolDynamic *get_singleton() { return singleton; }

	// A new block of p_amount bytes (unlocked); INVALID_ID on failure.
	virtual ID alloc(size_t p_amount, const char *p_description) = 0;
	// Releases a block; a locked block is reported but freed all the same.
	virtual void free(ID p_id) = 0;
	// Resizes an unlocked block in place of its id; the id does not change.
	virtual Error realloc(ID p_id, size_t p_amount) = 0;

	// True when p_id names a live block (never reports).
	virtual bool is_valid(ID p_id) = 0;
	// Size in bytes of a live block.
	virtual size_t get_size(ID p_id) const = 0;
	// The description given at allocation (not copied).
	virtual const char *get_description(ID p_id) const = 0;

	// Raises the block's lock count; while it is not 0 the block stays put.
	virtual Error lock(ID p_id) = 0;
	// The address of a locked block; null (reported) when it is not locked.
	virtual void *get(ID p_id) = 0;
	// Lowers the block's lock count.
	virtual Error unlock(ID p_id) = 0;
	// True while the block's lock count is not 0.
	virtual bool is_locked(ID p_id) const = 0;

	// Bytes the pool could still hand out.
	virtual size_t get_available_mem() const = 0;
	// Sum of the sizes of the live blocks.
	virtual size_t get_total_usage() const = 0;

	// Installs this pool; a second pool is refused (reported) and the first
	// stays installed.
	MemoryPoolDynamic();
	// Uninstalls this pool if it is the installed one.
	virtual ~MemoryPoolDynamic();
};

#endif // VARLO_CORE_OS_MEMORY_POOL_DYNAMIC_H
