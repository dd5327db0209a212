/*************************************************************************/
/*  test_memory_heap_advice.cpp                                          */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/memory_advice.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A mapping of the process, as /proc/self/smaps lists it.
struct HeapAdviceRange {
	uintptr_t from = 0, to = 0;
	bool huge_advised = false; // "hg" among its VmFlags
};

std::vector<HeapAdviceRange> heap_advice_mappings() {
	std::vector<HeapAdviceRange> ranges;
	FILE *f = fopen("/proc/self/smaps", "r");
	if (!f)
		return ranges;
	char line[512];
	while (fgets(line, sizeof(line), f)) {
		unsigned long from, to;
		if (strncmp(line, "VmFlags:", 8) == 0) {
			if (!ranges.empty())
				ranges.back().huge_advised = strstr(line + 8, " hg") != nullptr;
		} else if (sscanf(line, "%lx-%lx ", &from, &to) == 2 && strchr(line, '-') < strchr(line, ' ')) {
			HeapAdviceRange r;
			r.from = from;
			r.to = to;
			ranges.push_back(r);
		}
	}
	fclose(f);
	return ranges;
}

const HeapAdviceRange *heap_advice_range_of(const std::vector<HeapAdviceRange> &p_ranges, uintptr_t p_address) {
	for (const HeapAdviceRange &r : p_ranges)
		if (p_address >= r.from && p_address < r.to)
			return &r;
	return nullptr;
}

const int HEAP_ADVICE_BLOCKS = 300000; // of 200 bytes: some 66 MiB of heap

std::vector<void *> heap_advice_blocks() {
	std::vector<void *> blocks;
	blocks.reserve(HEAP_ADVICE_BLOCKS);
	for (int i = 0; i < HEAP_ADVICE_BLOCKS; i++)
		blocks.push_back(Memory::alloc_static(200));
	return blocks;
}

void heap_advice_free(const std::vector<void *> &p_blocks) {
	for (void *p : p_blocks)
		Memory::free_static(p);
}

// How many of the blocks lie in mappings advised huge pages.
int heap_advice_advised_blocks(const std::vector<void *> &p_blocks) {
	const std::vector<HeapAdviceRange> ranges = heap_advice_mappings();
	EXPECT_FALSE(ranges.empty()) << "/proc/self/smaps cannot be read: the advice cannot be checked";
	int advised = 0;
	for (void *p : p_blocks) {
		const HeapAdviceRange *r = heap_advice_range_of(ranges, (uintptr_t)p);
		advised += r && r->huge_advised;
	}
	return advised;
}

} // namespace

#if defined(__linux__) && defined(__GLIBC__) && !defined(VARLO_MALLOC_REPLACED)

// Small blocks grow the heap 16 to 18 MiB at a time; every 2 MiB page the
// heap grew by lies in a mapping advised huge pages, and the break the
// growth of small blocks leaves is a 2 MiB boundary. Where transparent huge
// pages are off, no block lies in an advised mapping.
TEST(MemoryPoolStaticMalloc, HeapGrowthIsAdvisedHugePages) {
	char thp[128] = "";
	if (FILE *f = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
		thp[fread(thp, 1, sizeof(thp) - 1, f)] = 0;
		fclose(f);
	}
	if (!thp[0] || strstr(thp, "[never]")) {
		// Transparent huge pages off or absent: the pool advises nothing.
		std::vector<void *> blocks = heap_advice_blocks();
		EXPECT_EQ(heap_advice_advised_blocks(blocks), 0) << "blocks in mappings advised huge pages where they are off (\"" << thp << "\")";
		heap_advice_free(blocks);
		return;
	}
	const uintptr_t start = (uintptr_t)sbrk(0);
	std::vector<void *> blocks = heap_advice_blocks();
	const uintptr_t end = (uintptr_t)sbrk(0);
	const std::vector<HeapAdviceRange> ranges = heap_advice_mappings();

	EXPECT_GE(end - start, (uintptr_t)32 << 20) << "the heap did not grow by 32 MiB for "
												<< HEAP_ADVICE_BLOCKS << " blocks: the advice cannot be checked";
	EXPECT_FALSE(ranges.empty()) << "/proc/self/smaps cannot be read: the advice cannot be checked";
	EXPECT_EQ(end % MEMORY_HUGE_PAGE, 0u) << "the break after the growth of small blocks is not a 2 MiB boundary";

	const uintptr_t from = (start + MEMORY_HUGE_PAGE - 1) & ~(MEMORY_HUGE_PAGE - 1);
	int checked = 0, unadvised = 0;
	uintptr_t first_unadvised = 0;
	for (void *p : blocks) {
		const uintptr_t a = (uintptr_t)p;
		if (a < from || a >= end)
			continue;
		checked++;
		const HeapAdviceRange *r = heap_advice_range_of(ranges, a);
		if (!r || !r->huge_advised) {
			if (!unadvised++)
				first_unadvised = a;
		}
	}
	EXPECT_GT(checked, HEAP_ADVICE_BLOCKS / 2) << "too few blocks in the heap's growth to check";
	EXPECT_EQ(unadvised, 0) << "blocks in a mapping not advised huge pages, the first at 0x" << std::hex
							<< first_unadvised << " (the heap grew from 0x" << start << " to 0x" << end << ")";
	heap_advice_free(blocks);
}

#else

// malloc is another allocator's: the pool advises nothing, so no block lies
// in a mapping it would have advised.
TEST(MemoryPoolStaticMalloc, HeapGrowthIsAdvisedHugePages) {
	std::vector<void *> blocks = heap_advice_blocks();
	EXPECT_EQ(heap_advice_advised_blocks(blocks), 0) << "blocks of a replaced malloc in mappings advised huge pages";
	heap_advice_free(blocks);
}

#endif
