/*************************************************************************/
/*  counting_pool.h                                                      */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_COUNTING_POOL_H
#define VARLO_TESTS_CORE_COUNTING_POOL_H

// A static pool that wraps the platform's one and forwards every call to it,
// counting calls, remembering the last requested sizes and failing on demand.
// Container tests install it to see their block sizes and to drive their
// out-of-memory paths. Installed once per program and never removed: blocks
// made before and after go to the same underlying pool (or to a plain pool
// put in its place, support/largest_request_pool.h). Threads allocate
// through it too, so the counters change atomically (relaxed: they are read
// once the threads are joined).

#include "core/os/memory_pool_static.h"

#include <new>
#include <stddef.h>

namespace varlo_test {

class CountingPool : public MemoryPoolStatic {
	MemoryPoolStatic *inner;

	explicit CountingPool(MemoryPoolStatic *p_inner) :
			inner(p_inner) {}

	// Lowers a pending-failure counter above 0; true when it did.
	static bool _take_failure(int *p_counter) {
		int left = __atomic_load_n(p_counter, __ATOMIC_RELAXED);
		while (left > 0) {
			if (__atomic_compare_exchange_n(p_counter, &left, left - 1, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
				return true;
		}
		return false;
	}

public:
	int allocs = 0;
	int reallocs = 0;
	int frees = 0;
	size_t last_alloc_size = 0;
	size_t last_realloc_size = 0;
	// Each call that finds its counter above 0 lowers it and returns null.
	int fail_allocs = 0;
	int fail_reallocs = 0;

	// The installed pool; the first call installs it as the singleton, and
	// a later one installs it again, over whatever pool took its place since
	// (support/largest_request_pool.h puts a plain one in), with its
	// counters cleared.
	static CountingPool *get() {
		static CountingPool *pool = new CountingPool(MemoryPoolStatic::get_singleton());
		MemoryPoolStatic *current = MemoryPoolStatic::get_singleton();
		if (current != pool) {
			pool->~CountingPool();
			::new ((void *)pool) CountingPool(current);
		}
		return pool;
	}

	// Clears the counters (and pending failures).
	void reset() {
		allocs = reallocs = frees = 0;
		last_alloc_size = last_realloc_size = 0;
		fail_allocs = fail_reallocs = 0;
	}

	void *alloc(size_t p_bytes, const char *p_description) override {
		__atomic_fetch_add(&allocs, 1, __ATOMIC_RELAXED);
		__atomic_store_n(&last_alloc_size, p_bytes, __ATOMIC_RELAXED);
		if (_take_failure(&fail_allocs))
			return nullptr;
		return inner->alloc(p_bytes, p_description);
	}
	void *realloc(void *p_memory, size_t p_bytes) override {
		__atomic_fetch_add(&reallocs, 1, __ATOMIC_RELAXED);
		__atomic_store_n(&last_realloc_size, p_bytes, __ATOMIC_RELAXED);
		if (_take_failure(&fail_reallocs))
			return nullptr;
		return inner->realloc(p_memory, p_bytes);
	}
	void free(void *p_ptr) override {
		__atomic_fetch_add(&frees, 1, __ATOMIC_RELAXED);
		inner->free(p_ptr);
	}

	size_t get_available_mem() const override { return inner->get_available_mem(); }
	size_t get_total_usage() override { return inner->get_total_usage(); }
	size_t get_max_usage() override { return inner->get_max_usage(); }
	int get_alloc_count() override { return inner->get_alloc_count(); }
	void *get_alloc_ptr(int p_alloc_idx) override { return inner->get_alloc_ptr(p_alloc_idx); }
	const char *get_alloc_description(int p_alloc_idx) override { return inner->get_alloc_description(p_alloc_idx); }
	size_t get_alloc_size(int p_alloc_idx) override { return inner->get_alloc_size(p_alloc_idx); }
	void dump_mem_to_file(const char *p_file) override { inner->dump_mem_to_file(p_file); }
};

} // namespace varlo_test

#endif // VARLO_TESTS_CORE_COUNTING_POOL_H
