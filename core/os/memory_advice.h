/*************************************************************************/
/*  memory_advice.h                                                      */
/*************************************************************************/
#ifndef VARLO_CORE_OS_MEMORY_ADVICE_H
#define VARLO_CORE_OS_MEMORY_ADVICE_H

// Advice to the kernel about memory the engine owns.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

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

// The free 2 MiB blocks of the zone ordinary memory comes from, read from
// a /proc/buddyinfo text: per zone, the free blocks of each order (order 9
// is 2 MiB, order 10 two of them). The zone is "Normal" (or "Movable",
// whichever has more), or "DMA32" on a machine with neither; the kernel
// keeps the lower zones for itself while it has anything else. 0 for a
// text it cannot read.
inline int memory_free_huge_pages_in(const char *p_buddyinfo) {
	int normal = -1, dma32 = 0;
	for (const char *line = p_buddyinfo; line && *line;) {
		const char *zone = strstr(line, "zone");
		const char *end = strchr(line, '\n');
		if (!end)
			end = line + strlen(line);
		if (zone && zone < end) {
			const char *name = zone + 4;
			while (name < end && *name == ' ')
				name++;
			const char *cursor = name;
			while (cursor < end && *cursor != ' ')
				cursor++;
			const size_t name_length = (size_t)(cursor - name);
			long blocks = 0;
			for (int order = 0; order <= 20 && cursor < end; order++) {
				char *next = nullptr;
				const long count = strtol(cursor, &next, 10);
				if (next == cursor || next > end)
					break;
				cursor = next;
				if (order >= 9 && count > 0)
					blocks += count << (order - 9);
			}
			const int free_pages = blocks > 0x3fffffff ? 0x3fffffff : (int)blocks;
			if ((name_length == 6 && !strncmp(name, "Normal", 6)) || (name_length == 7 && !strncmp(name, "Movable", 7))) {
				if (free_pages > normal)
					normal = free_pages;
			} else if (name_length == 5 && !strncmp(name, "DMA32", 5))
				dma32 = free_pages;
		}
		line = *end ? end + 1 : end;
	}
	return normal >= 0 ? normal : dma32;
}

#endif // VARLO_CORE_OS_MEMORY_ADVICE_H
