/*************************************************************************/
/*  largest_request_pool.h                                               */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_LARGEST_REQUEST_POOL_H
#define VARLO_TESTS_SUPPORT_LARGEST_REQUEST_POOL_H

// Records the largest block asked of the engine's static pool while one is
// in scope: what a decoder allocates for a hostile file, read without
// limiting the process. Given a limit, it also refuses every block above it
// (as a full memory would), so that a caller's failed allocations show. The recording pool takes the place of the installed
// pool (same storage, same block layout: blocks stay good across the swap).
// Single-threaded tests only.

#include "core/os/memory_pool_static_malloc.h"

#include <new>
#include <typeinfo>

namespace varlo_test {

class LargestRequestPool : public MemoryPoolStaticMalloc {
public:
	static size_t &largest() {
		static size_t bytes = 0;
		return bytes;
	}
	/// 0 for no limit.
	static size_t &refused_above() {
		static size_t bytes = 0;
		return bytes;
	}
	void *alloc(size_t p_bytes, const char *p_description) override {
		largest() = MAX(largest(), p_bytes);
		if (refused_above() && p_bytes > refused_above())
			return nullptr;
		return MemoryPoolStaticMalloc::alloc(p_bytes, p_description);
	}
	void *realloc(void *p_memory, size_t p_bytes) override {
		largest() = MAX(largest(), p_bytes);
		if (refused_above() && p_bytes > refused_above())
			return nullptr;
		return MemoryPoolStaticMalloc::realloc(p_memory, p_bytes);
	}
};
static_assert(sizeof(LargestRequestPool) == sizeof(MemoryPoolStaticMalloc), "the recording pool replaces the pool in place");

// Installs the recording pool for its lifetime; largest() is the biggest
// block asked for since it was made. With p_refuse_above, blocks larger than
// that many bytes are refused meanwhile.
class RecordLargestRequest {
	MemoryPoolStaticMalloc *pool;

public:
	explicit RecordLargestRequest(size_t p_refuse_above = 0) {
		MemoryPoolStatic *current = MemoryPoolStatic::get_singleton();
		if (typeid(*current) == typeid(MemoryPoolStaticMalloc)) {
			pool = static_cast<MemoryPoolStaticMalloc *>(current);
			pool->~MemoryPoolStaticMalloc();
			::new ((void *)pool) LargestRequestPool;
		} else {
			// A test's own pool is installed over the platform's (such as
			// core/counting_pool.h's, which forwards to it), and swapping it
			// in place would overwrite it: the recording pool is made anew
			// instead, and stays after as a plain pool, over which that test
			// pool installs itself again when next asked for.
			pool = new LargestRequestPool;
		}
		LargestRequestPool::largest() = 0;
		LargestRequestPool::refused_above() = p_refuse_above;
	}
	~RecordLargestRequest() {
		LargestRequestPool::refused_above() = 0;
		pool->~MemoryPoolStaticMalloc();
		::new ((void *)pool) MemoryPoolStaticMalloc;
	}
	size_t largest() const { return LargestRequestPool::largest(); }
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_LARGEST_REQUEST_POOL_H
