/*************************************************************************/
/*  memory_pool_static_malloc.h                                          */
/*************************************************************************/
#ifndef VARLO_CORE_OS_MEMORY_POOL_STATIC_MALLOC_H
#define VARLO_CORE_OS_MEMORY_POOL_STATIC_MALLOC_H

// Static pool over the C library. A block is malloc's own, of the bytes
// asked for (one for none), 16-byte aligned, with nothing of the pool's
// around it: a header would have made each small block 16 bytes larger,
// and for the small objects a script makes by the hundred thousand, the
// pages they fill that much more (a kept point of two members took 176
// bytes of heap instead of 160). malloc aligns its blocks for any type,
// 16 bytes where the engine builds (checked as it compiles). No
// bookkeeping list and no counters: cost is one malloc.

#include "core/os/memory_pool_static.h"

#include <stdint.h>
#include <stdlib.h>

class Mutex;

class MemoryPoolStaticMalloc : public MemoryPoolStatic {
	Mutex *mutex;

	void *_alloc(size_t p_bytes, const char *p_description);
	void *_realloc(void *p_memory, size_t p_bytes);
	void _free(void *p_ptr);

	// The pool of this class that is installed, if any (null otherwise):
	// Memory::free_static gives a block back through it without the virtual
	// call, free being final.
	static MemoryPoolStaticMalloc *installed;

public:
	// free for a block (not null) of the installed pool of this class.
	static inline bool free_if_installed(MemoryPoolStatic *p_pool, void *p_ptr) {
		if (!p_pool || p_pool != installed || !p_ptr)
			return false;
		::free(p_ptr);
		return true;
	}

	// Whether Memory::alloc_static may take its block with alloc_plain: the
	// installed pool is exactly of this class (a test may put one of a
	// class that overrides alloc in its place) and the request needs no
	// report (1 to the limit's bytes). Anything else takes the pool's
	// alloc, which reports as it always did.
	static bool serves_plainly(MemoryPoolStatic *p_pool, size_t p_bytes);
	// alloc of the installed pool for such a request: malloc's block with
	// no virtual call and no checks between.
	static void *alloc_plain(size_t p_bytes);

	virtual void *alloc(size_t p_bytes, const char *p_description) override;
	virtual void *realloc(void *p_memory, size_t p_bytes) override;
	virtual void free(void *p_ptr) override final;

	virtual size_t get_available_mem() const override;
	virtual size_t get_total_usage() override;
	virtual size_t get_max_usage() override;

	virtual int get_alloc_count() override;
	virtual void *get_alloc_ptr(int p_alloc_idx) override;
	virtual const char *get_alloc_description(int p_alloc_idx) override;
	virtual size_t get_alloc_size(int p_alloc_idx) override;

	virtual void dump_mem_to_file(const char *p_file) override;

	// Whether the heap's growth pays to be advised huge pages, from the
	// texts of /sys/kernel/mm/transparent_hugepage/enabled, /proc/self/status
	// and /sys/module/page_reporting/parameters/page_reporting_order (null
	// for a file that cannot be read). The first pool decides so.
	static bool wants_heap_huge_pages(const char *p_thp_enabled, const char *p_self_status, const char *p_reporting_order);
	// How the heap's growth is advised.
	enum HeapHugePages {
		HEAP_HUGE_PAGES_NONE, // left in small pages
		HEAP_HUGE_PAGES_WHERE_FREE, // huge pages where the kernel has free 2 MiB blocks for the growth
		HEAP_HUGE_PAGES_ALWAYS, // huge pages whatever it has free (tests: a fault may wait for compaction)
	};
	// Sets how the heap's growth is advised (the first pool decides NONE or
	// WHERE_FREE; tests change it) and returns how it was; always NONE, and
	// nothing changes, where the heap is not watched.
	static HeapHugePages set_heap_huge_pages(HeapHugePages p_mode);
	// How many 2 MiB pages of the heap's growth were left in small pages for
	// want of free 2 MiB blocks (always 0 where the heap is not advised).
	static int get_heap_pages_withheld();

	MemoryPoolStaticMalloc();
	~MemoryPoolStaticMalloc();
};

#endif // VARLO_CORE_OS_MEMORY_POOL_STATIC_MALLOC_H
