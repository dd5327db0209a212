/*************************************************************************/
/*  memory_pool_static_malloc.cpp                                        */
/*************************************************************************/
#include "core/os/memory_pool_static_malloc.h"

#include "core/os/memory.h"
#include "core/os/memory_advice.h"
#include "core/os/mutex.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <typeinfo>

#ifdef __GLIBC__
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#endif

// The pool watches glibc's heap where it is the heap malloc serves from: not
// where a sanitizer replaces malloc, whose blocks lie elsewhere (the heap is
// then none of the pool's). It populates the heap's fresh pages ahead of the
// blocks (see _heap_populate) and, where the kernel has the advice, advises
// the heap's growth huge pages.
#if defined(__GLIBC__) && defined(__linux__) && !defined(VARLO_MALLOC_REPLACED)
#define VARLO_WATCH_HEAP
#ifdef MADV_HUGEPAGE
#define VARLO_ADVISE_HEAP
#endif
#endif

// The C library's malloc, realloc and free are thread-safe on their own, so
// the pool's recursive mutex (kept for the pool's lifecycle) is not taken
// around them: a lock round per allocation cost containers up to half their
// insert speed and bought no safety.

// Requests beyond 2 GiB less 16 bytes are refused outright, as they were
// while a block carried a 16-byte header and its padded size was kept in
// 32 bits (signed): callers rely on that refusal of a size gone wrong.
static const size_t MAX_REQUEST = (size_t)INT32_MAX - 16;

// Fresh pages in batches: the heap is kept populated (MADV_POPULATE_WRITE)
// to the first 512 KiB boundary past the highest block the pool returned,
// since one call that fills a range costs less than a fault per 4 KiB page,
// and a longer lead only adds resident memory. A block larger than the lead
// faults as it is written (a reserve may never be filled); memory the heap
// trims and grows into again faults page by page up to the populated mark.
//
// Huge pages for the heap's growth: each growth of the break is a range
// the kernel fills in small pages unless it is advised, so the pool advises
// a growth (MADV_HUGEPAGE) when a block first ends in it, collapses the one
// 2 MiB page malloc already wrote there (see _heap_collapse), and pads the
// top so that the next break is a 2 MiB boundary (see
// _heap_pad_to_huge_page). Blocks of a thread's arena lie far above the
// break and fail the same compare; one in a mapping within 64 GiB of it
// pays the read of the break (after 1,024 such blocks the pool stops
// looking: malloc is not serving from the heap). A heap trimmed below the
// advised break is not advised again up to it.

// The heap grows by at least this much at a time (see _set_heap_policy).
static const size_t HEAP_TOP_PAD = 16 * 1024 * 1024;

#ifdef VARLO_WATCH_HEAP
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it
#endif
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1; older kernels refuse it
#endif

static const uintptr_t HEAP_PAGE = 4096;
// How far past the highest block the heap is populated (a power of two).
static const uintptr_t HEAP_POPULATE_LEAD = (uintptr_t)512 << 10;
// The lowest address the pool advises: the break when the first pool was
// made (the heap below it may share a 2 MiB page with other data).
static std::atomic<uintptr_t> heap_advice_base(0);
// How far past the populated mark a block may end and still be taken for
// the heap's (blocks further away are in other mappings).
static const uintptr_t HEAP_GROWTH_WINDOW = (uintptr_t)1 << 36;
// The address up to which the heap's pages are populated (or were there
// before the pool watched); with nothing to watch, a value no block ends
// within the window past.
static const uintptr_t HEAP_WATCH_NONE = UINTPTR_MAX - HEAP_GROWTH_WINDOW;
static std::atomic<uintptr_t> heap_populated_to(0);
// Whether the kernel refused MADV_POPULATE_WRITE (one older than 5.14):
// the pages then fault one by one, as they did before.
static std::atomic<bool> heap_populate_refused(false);
// Blocks seen within the window past the populated mark but beyond the
// break, and how many of them make the pool stop looking.
static std::atomic<int> heap_foreign_blocks(0);
static const int HEAP_FOREIGN_BLOCKS_MAX = 1024;
#endif

#ifdef VARLO_ADVISE_HEAP
// The break the pool last saw the heap grow to; 0 where it watches nothing.
static std::atomic<uintptr_t> heap_grown_to(0);
// How the heap's growth is advised (a MemoryPoolStaticMalloc::HeapHugePages;
// see wants_heap_huge_pages, decided when the first pool is made).
static std::atomic<int> heap_huge_pages(MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_NONE);
// 2 MiB pages of growths left in small pages because the kernel had fewer
// free 2 MiB blocks than the growth spans: advised, each fault there would
// reclaim and compact memory for one while the program waits.
static std::atomic<int> heap_pages_withheld(0);

// glibc grows the heap by the request, less the top's free bytes, plus
// MINSIZE and the top pad, rounded up to 4 KiB: for a request of up to 4
// KiB, 4 KiB more than the pad. A pad that makes the next break a 2 MiB
// boundary then leaves no 2 MiB page astride the break, whose lower part
// would be written in small pages before the heap grows past it.
static void _heap_pad_to_huge_page(uintptr_t p_brk) {
	const uintptr_t pad = HEAP_TOP_PAD + 4096;
	const uintptr_t next = (p_brk + pad + MEMORY_HUGE_PAGE - 1) & ~(MEMORY_HUGE_PAGE - 1);
	mallopt(M_TOP_PAD, (int)(next - p_brk - 4096));
}

// A small text file of the kernel's, read with no allocation (an
// allocator may ask) and ended with a NUL; false where it cannot be opened.
static bool _read_kernel_text(const char *p_path, char *r_text, size_t p_room) {
	const int fd = open(p_path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	size_t length = 0;
	for (;;) {
		const ssize_t n = read(fd, r_text + length, p_room - 1 - length);
		if (n <= 0)
			break;
		length += (size_t)n;
		if (length == p_room - 1)
			break;
	}
	close(fd);
	r_text[length] = 0;
	return true;
}

// Whether the heap's growth pays to be advised huge pages here, from the
// kernel's own files (read once: the settings a program starts under).
static bool _heap_huge_pages_pay() {
	char enabled[128], status[4096], order[32];
	const bool has_enabled = _read_kernel_text("/sys/kernel/mm/transparent_hugepage/enabled", enabled, sizeof(enabled));
	const bool has_status = _read_kernel_text("/proc/self/status", status, sizeof(status));
	const bool has_order = _read_kernel_text("/sys/module/page_reporting/parameters/page_reporting_order", order, sizeof(order));
	return MemoryPoolStaticMalloc::wants_heap_huge_pages(has_enabled ? enabled : nullptr, has_status ? status : nullptr, has_order ? order : nullptr);
}

// The kernel's free 2 MiB blocks now; 0 where it cannot tell.
static int _free_huge_pages() {
	char text[4096];
	return _read_kernel_text("/proc/buddyinfo", text, sizeof(text)) ? memory_free_huge_pages_in(text) : 0;
}

// The 2 MiB page holding the end of the block that made the heap grow has
// had the top's new header written to it before the advice: a page once
// written in small pages keeps them, so it is collapsed into a huge page
// at once (one call, instead of a fault for each of its other 4 KiB). The
// collapse needs no advice; a refusal leaves the page in small pages.
static void _heap_collapse(uintptr_t p_end, uintptr_t p_from, uintptr_t p_brk) {
	const uintptr_t page = p_end & ~(MEMORY_HUGE_PAGE - 1);
	if (page < p_from || page + MEMORY_HUGE_PAGE > p_brk)
		return;
	madvise((void *)page, MEMORY_HUGE_PAGE, MADV_COLLAPSE);
}

// The heap has grown to p_brk (past the break last seen, if so) under a
// block ending at p_end.
static void _heap_advise_growth(uintptr_t p_end, uintptr_t p_brk) {
	const uintptr_t to = heap_grown_to.load(std::memory_order_relaxed);
	if (!to || p_brk <= to)
		return;
	heap_grown_to.store(p_brk, std::memory_order_relaxed);
	const int mode = heap_huge_pages.load(std::memory_order_relaxed);
	if (mode == MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_NONE)
		return;
	_heap_pad_to_huge_page(p_brk);
	uintptr_t from = to & ~(MEMORY_HUGE_PAGE - 1);
	const uintptr_t base = heap_advice_base.load(std::memory_order_relaxed);
	if (from < base)
		from = base;
	const int pages = (int)((p_brk - from) / MEMORY_HUGE_PAGE);
	if (mode == MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_WHERE_FREE && _free_huge_pages() < pages) {
		heap_pages_withheld.fetch_add(pages, std::memory_order_relaxed);
		return;
	}
	_heap_collapse(p_end, from, p_brk);
	memory_advise_huge_pages((void *)from, p_brk - from);
}
#endif

#ifdef VARLO_WATCH_HEAP
static void _heap_watch_start() {
	if (heap_populated_to.load(std::memory_order_relaxed))
		return;
	const uintptr_t brk = (uintptr_t)sbrk(0);
	if (brk == (uintptr_t)-1) {
		heap_populated_to.store(HEAP_WATCH_NONE, std::memory_order_relaxed);
		return;
	}
	heap_advice_base.store(brk, std::memory_order_relaxed);
#ifdef VARLO_ADVISE_HEAP
	heap_grown_to.store(brk, std::memory_order_relaxed);
	if (_heap_huge_pages_pay()) {
		heap_huge_pages.store(MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_WHERE_FREE, std::memory_order_relaxed);
		_heap_pad_to_huge_page(brk);
	}
#endif
	heap_populated_to.store(brk & ~(HEAP_PAGE - 1), std::memory_order_relaxed);
}

// Populates the heap's pages from p_from (the populated mark) to the first
// lead boundary past p_end, or to the break p_brk if that is lower; a
// block larger than the lead keeps its own pages unpopulated.
static void _heap_populate(uintptr_t p_end, uintptr_t p_from, uintptr_t p_brk) {
	uintptr_t from = p_from;
	const uintptr_t end_page = p_end & ~(HEAP_PAGE - 1);
	if (end_page > from + HEAP_POPULATE_LEAD)
		from = end_page;
	uintptr_t to = (p_end + HEAP_POPULATE_LEAD) & ~(HEAP_POPULATE_LEAD - 1);
	if (to > (p_brk & ~(HEAP_PAGE - 1)))
		to = p_brk & ~(HEAP_PAGE - 1);
	if (to <= from)
		return;
	// A race with another thread may lower the mark again: the pages it
	// then populates a second time are there already, which costs a walk.
	heap_populated_to.store(to, std::memory_order_relaxed);
	if (heap_populate_refused.load(std::memory_order_relaxed))
		return;
	if (madvise((void *)from, to - from, MADV_POPULATE_WRITE) && errno == EINVAL)
		heap_populate_refused.store(true, std::memory_order_relaxed);
}

__attribute__((noinline, cold)) static void _heap_block_past_populated(uintptr_t p_end) {
	const uintptr_t brk = (uintptr_t)sbrk(0);
	const uintptr_t populated = heap_populated_to.load(std::memory_order_relaxed);
	if (brk == (uintptr_t)-1 || !populated || populated == HEAP_WATCH_NONE)
		return;
	if (p_end > brk) {
		// Not the heap's: a block from elsewhere. Where blocks keep coming
		// from elsewhere (malloc replaced, as under valgrind), the pool
		// stops looking.
		if (heap_foreign_blocks.fetch_add(1, std::memory_order_relaxed) + 1 >= HEAP_FOREIGN_BLOCKS_MAX)
			heap_populated_to.store(HEAP_WATCH_NONE, std::memory_order_relaxed);
		return;
	}
#ifdef VARLO_ADVISE_HEAP
	_heap_advise_growth(p_end, brk);
#endif
	_heap_populate(p_end, populated, brk);
}
#endif

// A block of p_bytes at p_base has just come from malloc.
static inline void _heap_note_block(void *p_base, size_t p_bytes) {
#ifdef VARLO_WATCH_HEAP
	// Past the populated mark, by less than the heap could grow by: a block
	// far above it (a thread's arena) is none of the heap's.
	const uintptr_t end = (uintptr_t)p_base + p_bytes;
	if (end - heap_populated_to.load(std::memory_order_relaxed) - 1 < HEAP_GROWTH_WINDOW)
		_heap_block_past_populated(end);
#else
	(void)p_base;
	(void)p_bytes;
#endif
}

// malloc's blocks are aligned for any type (max_align_t), which the pool's
// blocks promise to 16 bytes.
static_assert(alignof(max_align_t) >= 16, "malloc's blocks are not 16-byte aligned here: the static pool needs a layout of its own");

void *MemoryPoolStaticMalloc::_alloc(size_t p_bytes, const char *p_description) {
	ERR_FAIL_COND_V(p_bytes==0, 0);
	void *mem = malloc(p_bytes);
	ERR_FAIL_COND_V(!mem, 0);
	return mem;
}

void *MemoryPoolStaticMalloc::alloc(size_t p_bytes, const char *p_description) {
	ERR_FAIL_COND_V(p_bytes > MAX_REQUEST, __null);
	// A block of no bytes is still a block of its own.
	const size_t bytes = p_bytes ? p_bytes : 1;
	void *ptr = _alloc(bytes, p_description);
	ERR_FAIL_COND_V(!ptr, ptr);
	_heap_note_block(ptr, bytes);
	return ptr;
}

bool MemoryPoolStaticMalloc::serves_plainly(MemoryPoolStatic *p_pool, size_t p_bytes) {
	// The pool's own type by the address of the type's record, two loads: a
	// class derived for a test has a record of its own. (A type that had
	// two records, across shared objects, would only miss the shortcut;
	// the names' compare that type_info's == adds was a third load in a
	// chain on every block.)
	return p_pool && p_pool == installed && &typeid(*p_pool) == &typeid(MemoryPoolStaticMalloc) && p_bytes - 1 < MAX_REQUEST;
}

void *MemoryPoolStaticMalloc::alloc_plain(size_t p_bytes) {
	void *mem = malloc(p_bytes);
	// The pool's alloc tries again and reports, as it always did; the
	// description is nothing to this pool.
	if (unlikely(mem == nullptr))
		return installed->alloc(p_bytes, "");
	_heap_note_block(mem, p_bytes);
	return mem;
}

// Here rather than beside the pool's other entries in memory.cpp: the
// shortcut above inlines into it, a call level less on every block, and
// only the request's size is kept across malloc's call.
void *Memory::alloc_static(size_t p_bytes, const char *p_alloc_from) {
	MemoryPoolStatic *pool = MemoryPoolStatic::get_singleton();
	if (MemoryPoolStaticMalloc::serves_plainly(pool, p_bytes))
		return MemoryPoolStaticMalloc::alloc_plain(p_bytes);
	ERR_FAIL_COND_V(!MemoryPoolStatic::get_singleton(), __null);
	return pool->alloc(p_bytes, p_alloc_from);
}

void *MemoryPoolStaticMalloc::_realloc(void *p_memory, size_t p_bytes) {
	if (p_memory == nullptr)
		return alloc(p_bytes, "");
	ERR_FAIL_COND_V(p_bytes > MAX_REQUEST, __null);
	// realloc to no bytes would free the block.
	const size_t bytes = p_bytes ? p_bytes : 1;
	void *ptr = ::realloc(p_memory, bytes);
	ERR_FAIL_COND_V(ptr == __null, __null);
	_heap_note_block(ptr, bytes);
	return ptr;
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
	_free(p_ptr);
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

// glibc's defaults hand memory back once 128 KiB lies free at the heap's
// top and serve every block above 128 KiB with a fresh mmap, so a game that
// frees a large result and builds the next (a parsed document) fills fresh,
// zeroed pages each time. The pool keeps up to 256 MiB of free top (a
// document's text and tree freed together leave some 128 MiB there) and
// grows the heap 16 MiB at a time, every block from the heap: what the heap
// keeps is bounded by the peak the game has reached. Where the growth is
// advised huge pages, the pad is set again after each growth so that the
// break lands on a 2 MiB boundary.
//
// glibc's fast bins take blocks of up to 56 bytes (M_MXFAST 64), not its
// default 120: a block waiting in a fast bin keeps its free neighbours from
// merging across it, and each free whose merged run reaches 64 KiB first
// sweeps every bin, which a tree freed in the order it was made paid for
// every record. Node-sized blocks keep their bins, which hand a block that
// comes and goes straight back (without fast bins a map's churn slowed).
//
// Sanitizer builds replace malloc, and mallopt does nothing.
static void _set_heap_policy() {
#ifdef __GLIBC__
	static bool set = false;
	if (set)
		return;
	set = true;
	mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
	mallopt(M_TOP_PAD, (int)HEAP_TOP_PAD);
	// glibc refuses an mmap threshold above 32 MiB, below the text blocks,
	// so mmap is switched off: blocks come from the heap (glibc still maps
	// when the heap cannot grow).
	mallopt(M_MMAP_MAX, 0);
	mallopt(M_MXFAST, 64);
#endif
}

MemoryPoolStaticMalloc *MemoryPoolStaticMalloc::installed = nullptr;

// The heap's growth is advised huge pages only where one costs the
// program less than the 512 small pages it replaces, as the kernel's
// settings say (never a timed call, so that a machine decides alike on
// every run): transparent huge pages are on for the
// system and not disabled for the process, and the kernel does not report
// free 2 MiB blocks to a hypervisor (free page reporting of order 9 or
// less), which takes their memory back and refills a huge page of it
// fault by fault. A growth is still left in small pages while the kernel
// has too few free 2 MiB blocks for it (see heap_pages_withheld).
bool MemoryPoolStaticMalloc::wants_heap_huge_pages(const char *p_thp_enabled, const char *p_self_status, const char *p_reporting_order) {
	if (!p_thp_enabled || strstr(p_thp_enabled, "[never]"))
		return false;
	if (p_self_status) {
		// prctl(PR_SET_THP_DISABLE), kept across exec.
		const char *line = strstr(p_self_status, "\nTHP_enabled:");
		if (line) {
			char *end = nullptr;
			const long on = strtol(line + 13, &end, 10);
			if (end != line + 13 && on == 0)
				return false;
		}
	}
	if (p_reporting_order) {
		// A 2 MiB page is an order-9 block of 4 KiB pages. The file reads
		// the largest unsigned value where no device takes reports.
		char *end = nullptr;
		const long long order = strtoll(p_reporting_order, &end, 10);
		if (end != p_reporting_order && order >= 0 && order <= 9)
			return false;
	}
	return true;
}

MemoryPoolStaticMalloc::HeapHugePages MemoryPoolStaticMalloc::set_heap_huge_pages(HeapHugePages p_mode) {
#ifdef VARLO_ADVISE_HEAP
	return (HeapHugePages)heap_huge_pages.exchange(p_mode, std::memory_order_relaxed);
#else
	(void)p_mode;
	return HEAP_HUGE_PAGES_NONE;
#endif
}

int MemoryPoolStaticMalloc::get_heap_pages_withheld() {
#ifdef VARLO_ADVISE_HEAP
	return heap_pages_withheld.load(std::memory_order_relaxed);
#else
	return 0;
#endif
}

MemoryPoolStaticMalloc::MemoryPoolStaticMalloc() {
	_set_heap_policy();
#ifdef VARLO_WATCH_HEAP
	_heap_watch_start();
#endif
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
