/*************************************************************************/
/*  memory_advice.h                                                      */
/*************************************************************************/
#ifndef VARLO_CORE_OS_MEMORY_ADVICE_H
#define VARLO_CORE_OS_MEMORY_ADVICE_H

// Advice to the kernel about memory the engine owns.

#include <stddef.h>
#include <stdint.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

// Defined where a sanitizer replaces malloc: its blocks then lie outside
// the C library's heap.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VARLO_MALLOC_REPLACED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARLO_MALLOC_REPLACED
#endif

// Size of a huge page: advice is given for whole ones.
static const uintptr_t MEMORY_HUGE_PAGE = (uintptr_t)2 << 20;

// Advises huge pages for the 2 MiB pages lying wholly inside the p_bytes at
// p_from (memory of our own, not yet written). Filling fresh memory
// otherwise takes a page fault for every 4 KiB, which is most of the time
// a block of megabytes takes to fill the first time. Advice only: a refusal
// (no transparent huge pages, or a kernel without them) changes nothing.
inline void memory_advise_huge_pages(void *p_from, size_t p_bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
	const uintptr_t from = ((uintptr_t)p_from + MEMORY_HUGE_PAGE - 1) & ~(MEMORY_HUGE_PAGE - 1);
	const uintptr_t to = ((uintptr_t)p_from + p_bytes) & ~(MEMORY_HUGE_PAGE - 1);
	if (to > from)
		madvise((void *)from, to - from, MADV_HUGEPAGE);
#else
	(void)p_from;
	(void)p_bytes;
#endif
}

#endif // VARLO_CORE_OS_MEMORY_ADVICE_H
