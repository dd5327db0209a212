/*************************************************************************/
/*  test_memory_heap_advice.cpp                                          */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/memory_advice.h"
#include "core/os/memory_pool_static_malloc.h"
#include "support/child_run.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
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

// The system's transparent huge page mode ("always", "madvise" or "never"),
// empty where the kernel has none.
std::string heap_advice_thp_mode() {
	char text[128] = "";
	if (FILE *f = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
		text[fread(text, 1, sizeof(text) - 1, f)] = 0;
		fclose(f);
	}
	const char *from = strchr(text, '['), *to = from ? strchr(from, ']') : nullptr;
	return to ? std::string(from + 1, to) : std::string();
}

// The kernel's scan of the page map (Linux 6.7), for the pages mapped huge.
struct HeapAdvicePageRegion {
	uint64_t start, end, categories;
};
struct HeapAdvicePageScan {
	uint64_t size, flags, start, end, walk_end, vec, vec_len, max_pages;
	uint64_t category_inverted, category_mask, category_anyof_mask, return_mask;
};
const unsigned long HEAP_ADVICE_PAGEMAP_SCAN = _IOWR('f', 16, HeapAdvicePageScan);
const uint64_t HEAP_ADVICE_PAGE_IS_HUGE = 1 << 6;

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1; older kernels refuse it
#endif

// How many bytes of the 2 MiB page at p_page a huge page maps; -1 where
// the kernel cannot tell.
long heap_advice_huge_bytes(uintptr_t p_page) {
	const int fd = open("/proc/self/pagemap", O_RDONLY);
	if (fd < 0)
		return -1;
	HeapAdvicePageRegion regions[4];
	HeapAdvicePageScan scan = {};
	scan.size = sizeof(scan);
	scan.start = p_page;
	scan.end = p_page + MEMORY_HUGE_PAGE;
	scan.vec = (uint64_t)(uintptr_t)regions;
	scan.vec_len = 4;
	scan.category_mask = HEAP_ADVICE_PAGE_IS_HUGE;
	scan.return_mask = HEAP_ADVICE_PAGE_IS_HUGE;
	const int count = ioctl(fd, HEAP_ADVICE_PAGEMAP_SCAN, &scan);
	close(fd);
	if (count < 0)
		return -1;
	long bytes = 0;
	for (int i = 0; i < count; i++)
		bytes += (long)(regions[i].end - regions[i].start);
	return bytes;
}

} // namespace

// The free 2 MiB blocks of the zone ordinary memory comes from: orders 9
// and 10 of "Normal" (or "Movable"), or of "DMA32" where neither is listed.
TEST(MemoryAdvice, FreeHugePagesAreReadFromTheBuddyLists) {
	struct Row {
		const char *text;
		int pages;
	};
	const Row rows[] = {
		{ "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
		  "Node 0, zone    DMA32   1897   1273    178    309    226     73     50     28     46     36      1 \n"
		  "Node 0, zone   Normal  18024   5741    929    164      2      0      0      0      0      0      0 \n",
				0 },
		{ "Node 0, zone    DMA32      5      4      3      2      1      0      0      0      0      7      2 \n"
		  "Node 0, zone   Normal    100    100    100    100    100    100    100    100    100     12      5 \n",
				22 },
		{ "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
		  "Node 0, zone    DMA32     10     10     10     10     10     10     10     10     10      4      1 \n",
				6 },
		{ "Node 0, zone   Normal      0      0      0      0      0      0      0      0      0      1      0 \n"
		  "Node 1, zone   Normal      0      0      0      0      0      0      0      0      0      3      1 \n"
		  "Node 0, zone  Movable      0      0      0      0      0      0      0      0      0      0      2 \n",
				5 },
		{ "Node 0, zone   Normal     12      3", 0 },
		{ "", 0 },
		{ "no zones here\n", 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.text);
		EXPECT_EQ(memory_free_huge_pages_in(row.text), row.pages);
	}
}

#if defined(__linux__) && defined(__GLIBC__) && !defined(VARLO_MALLOC_REPLACED)

namespace {

// Blocks of 200 bytes until they reach p_bytes past p_start, the break
// before them: the free memory an earlier test left below the break is
// taken first, and the break runs some 18 MiB ahead of the highest block,
// so neither the count of blocks nor the break tells how far they reach.
std::vector<void *> heap_advice_blocks_past(uintptr_t p_start, uintptr_t p_bytes) {
	std::vector<void *> blocks;
	blocks.reserve(HEAP_ADVICE_BLOCKS);
	while (blocks.size() < 8 * (size_t)HEAP_ADVICE_BLOCKS) {
		blocks.push_back(Memory::alloc_static(200));
		const uintptr_t at = (uintptr_t)blocks.back();
		if (at > p_start && at - p_start >= p_bytes)
			break;
	}
	return blocks;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it
#endif

// How many of the 4 KiB pages of [p_from, p_to) (page aligned) are
// resident; -1 where the kernel cannot tell.
long heap_advice_resident_pages(uintptr_t p_from, uintptr_t p_to) {
	if (p_to <= p_from)
		return 0;
	std::vector<unsigned char> pages((p_to - p_from) / 4096);
	if (mincore((void *)p_from, p_to - p_from, pages.data()))
		return -1;
	long resident = 0;
	for (unsigned char page : pages)
		resident += page & 1;
	return resident;
}

} // namespace

// Small blocks grow the heap 16 to 18 MiB at a time; every 2 MiB page the
// heap grew by lies in a mapping advised huge pages, but for growths the
// kernel had too few free huge pages for, and the break the growth of
// small blocks leaves is a 2 MiB boundary. Where transparent huge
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
	// No huge page is too slow here: each growth is advised where the
	// kernel has free blocks for it.
	const uint64_t bound = MemoryPoolStaticMalloc::set_heap_huge_page_bound(UINT64_MAX);
	const int withheld_before = MemoryPoolStaticMalloc::get_heap_growths_withheld();
	const uintptr_t start = (uintptr_t)sbrk(0);
	std::vector<void *> blocks = heap_advice_blocks_past(start, (uintptr_t)40 << 20);
	const uintptr_t end = (uintptr_t)sbrk(0);
	const int withheld = MemoryPoolStaticMalloc::get_heap_growths_withheld() - withheld_before;
	MemoryPoolStaticMalloc::set_heap_huge_page_bound(bound);
	const std::vector<HeapAdviceRange> ranges = heap_advice_mappings();

	EXPECT_GE(end - start, (uintptr_t)32 << 20) << "the heap did not grow by 32 MiB for "
												<< blocks.size() << " blocks: the advice cannot be checked";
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
	// A growth the kernel had too few free 2 MiB blocks for stays in small
	// pages: at most some 18 MiB of blocks of 208 bytes (with malloc's
	// header) each.
	const long withheld_blocks = (long)withheld * ((18 << 20) / 208 + 1);
	EXPECT_LE(unadvised, withheld_blocks) << "blocks in a mapping not advised huge pages, the first at 0x" << std::hex
										  << first_unadvised << " (the heap grew from 0x" << start << " to 0x" << end << std::dec
										  << "; growths left in small pages for want of free huge pages: " << withheld << ")";
	heap_advice_free(blocks);
}

// A growth whose first huge page takes longer to fill than the bound (none
// is fast enough for a bound of 0) is not advised, nor are the growths
// that wait after it for the next probe: none of their blocks lies in a
// mapping advised huge pages, and they are counted.
TEST(MemoryPoolStaticMalloc, HeapGrowthWhoseHugePageFillsSlowlyIsNotAdvised) {
	const std::string mode = heap_advice_thp_mode();
	if (mode != "madvise" && mode != "always")
		GTEST_SKIP() << "transparent huge pages are off or absent (\"" << mode << "\"): no growth is advised";
	{
		// Whether this kernel collapses a page of its own, written once:
		// the collapse is what is timed.
		char *map = (char *)mmap(nullptr, 2 * MEMORY_HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		ASSERT_NE(map, MAP_FAILED);
		char *page = (char *)(((uintptr_t)map + MEMORY_HUGE_PAGE - 1) & ~(MEMORY_HUGE_PAGE - 1));
		page[0] = 1;
		const int refused = madvise(page, MEMORY_HUGE_PAGE, MADV_COLLAPSE) ? errno : 0;
		munmap(map, 2 * MEMORY_HUGE_PAGE);
		if (refused)
			GTEST_SKIP() << "the kernel collapses no page now: " << strerror(refused);
	}
	const uint64_t bound = MemoryPoolStaticMalloc::set_heap_huge_page_bound(0);
	const int withheld_before = MemoryPoolStaticMalloc::get_heap_growths_withheld();
	const int slow_before = MemoryPoolStaticMalloc::get_heap_growths_slow();
	const uintptr_t start = (uintptr_t)sbrk(0);
	std::vector<void *> blocks = heap_advice_blocks_past(start, (uintptr_t)32 << 20);
	const uintptr_t end = (uintptr_t)sbrk(0);
	MemoryPoolStaticMalloc::set_heap_huge_page_bound(bound);
	const int withheld = MemoryPoolStaticMalloc::get_heap_growths_withheld() - withheld_before;
	const int slow = MemoryPoolStaticMalloc::get_heap_growths_slow() - slow_before;
	const std::vector<HeapAdviceRange> ranges = heap_advice_mappings();

	ASSERT_GE(end - start, (uintptr_t)32 << 20) << "the heap did not grow by 32 MiB for " << blocks.size() << " blocks";
	if (withheld && !slow)
		GTEST_SKIP() << "every growth was left in small pages for want of free huge pages: nothing was timed (" << withheld << " growths, " << (end - start) / 1048576 << " MiB)";
	EXPECT_GT(slow, 0) << "no growth was found too slow to fill";
	const uintptr_t from = (start + MEMORY_HUGE_PAGE - 1) & ~(MEMORY_HUGE_PAGE - 1);
	int checked = 0, advised = 0;
	for (void *p : blocks) {
		const uintptr_t a = (uintptr_t)p;
		if (a < from || a >= end)
			continue;
		checked++;
		const HeapAdviceRange *r = heap_advice_range_of(ranges, a);
		advised += r && r->huge_advised;
	}
	EXPECT_GT(checked, 50000) << "too few blocks in the heap's growth to check";
	EXPECT_EQ(advised, 0) << "blocks of growths too slow to fill in mappings advised huge pages (growths too slow: " << slow << ", left for want of free huge pages: " << withheld << ")";
	heap_advice_free(blocks);
}

// The heap's fresh pages are populated ahead of the blocks, to the first
// 512 KiB boundary past the highest block and no further: seen where the
// kernel gives no huge pages (disabled for a child process), so that a
// page is resident only where something populated or wrote it. A block
// of up to 512 KiB has its own pages populated with the rest; a larger one
// is left to fault as it is written, and only the pages past it are
// populated.
TEST(MemoryPoolStaticMalloc, HeapGrowthIsPopulatedAheadOfTheBlocks) {
	{
		char *probe = (char *)mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		ASSERT_NE(probe, MAP_FAILED);
		const int refused = madvise(probe, 4096, MADV_POPULATE_WRITE) ? errno : 0;
		munmap(probe, 4096);
		if (refused == EINVAL)
			GTEST_SKIP() << "the kernel cannot populate a range (MADV_POPULATE_WRITE needs Linux 5.14)";
	}
	const uintptr_t lead_bytes = (uintptr_t)512 << 10;
	struct Row {
		const char *name;
		size_t block;
		bool interior_resident;
	};
	const Row rows[] = {
		{ "blocks of 200 bytes", 200, true },
		{ "blocks of 256 KiB", (size_t)256 << 10, true },
		{ "blocks of 2 MiB", (size_t)2 << 20, false },
		{ "blocks of 8 MiB", (size_t)8 << 20, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		const size_t block = row.block;
		const bool whole = row.interior_resident;
		varlo_test::ChildRun child = varlo_test::run_in_child([block, whole, lead_bytes]() -> std::string {
			if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0))
				return std::string("prctl(PR_SET_THP_DISABLE): ") + strerror(errno);
			// Blocks until one makes the heap grow (no free block of the
			// size is left below), then one more: it lies just past that
			// one, at the heap's top, in fresh pages of the growth. They
			// are not given back: the child ends.
			uintptr_t brk = 0;
			bool grown = false;
			for (int i = 0; i < 1000000 && !grown; i++) {
				const uintptr_t before = (uintptr_t)sbrk(0);
				if (!Memory::alloc_static(block))
					return "no block";
				grown = (uintptr_t)sbrk(0) != before;
			}
			if (!grown)
				return "the heap did not grow";
			uint8_t *p = (uint8_t *)Memory::alloc_static(block);
			if (!p)
				return "no block";
			brk = (uintptr_t)sbrk(0);
			const uintptr_t start = (uintptr_t)p, end = start + block;
			const uintptr_t page = 4096;
			const uintptr_t lead_from = (end + page - 1) & ~(page - 1);
			const uintptr_t lead_to = (end + lead_bytes) & ~(lead_bytes - 1);
			const uintptr_t beyond_to = lead_to + MEMORY_HUGE_PAGE;
			if (beyond_to > brk)
				return "the heap grew by less than 2 MiB past the lead";
			// Of a block left to fault, the pages below the first lead
			// boundary in it may have been populated before, as the lead of
			// the blocks below it.
			const uintptr_t interior_from = whole ? (start + page - 1) & ~(page - 1) : (start + lead_bytes) & ~(lead_bytes - 1);
			const uintptr_t interior_to = end & ~(page - 1);
			char text[256];
			snprintf(text, sizeof(text), "lead %ld/%ld beyond %ld/%ld interior %ld/%ld",
					heap_advice_resident_pages(lead_from, lead_to), (long)((lead_to - lead_from) / page),
					heap_advice_resident_pages(lead_to, beyond_to), (long)((beyond_to - lead_to) / page),
					heap_advice_resident_pages(interior_from, interior_to), (long)(interior_to > interior_from ? (interior_to - interior_from) / page : 0));
			return text;
		});
		ASSERT_EQ(child.status, 0) << child.output;
		long lead = -1, lead_pages = -1, beyond = -1, beyond_pages = -1, interior = -1, interior_pages = -1;
		ASSERT_EQ(sscanf(child.report.c_str(), "lead %ld/%ld beyond %ld/%ld interior %ld/%ld", &lead, &lead_pages, &beyond, &beyond_pages, &interior, &interior_pages), 6) << child.report;
		ASSERT_GE(lead, 0) << "the kernel cannot tell which pages are resident: " << child.report;
		EXPECT_EQ(lead, lead_pages) << "pages from the highest block to the next 512 KiB boundary not populated: " << child.report;
		EXPECT_EQ(beyond, 0) << "pages populated past the next 512 KiB boundary: " << child.report;
		EXPECT_EQ(interior, row.interior_resident ? interior_pages : 0) << child.report;
	}
}

// malloc writes the header of its new top, just past the block that made
// the heap grow, before the pool sees the growth: that 2 MiB page took a
// small page then (and holds small pages of the old heap too where a block
// larger than 4 KiB left the old break off a 2 MiB boundary), and is
// collapsed into a huge one at once. Where huge pages come at every first
// fault ("always"), it is huge either way; where they are off, or the
// kernel cannot collapse, it stays in small pages.
TEST(MemoryPoolStaticMalloc, HeapGrowthPageWrittenFirstIsCollapsed) {
	const std::string mode = heap_advice_thp_mode();
	bool collapses = mode == "always" || mode == "madvise";
	if (collapses && mode == "madvise") {
		// Whether this kernel collapses a page of its own, written once.
		char *map = (char *)mmap(nullptr, 2 * MEMORY_HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		ASSERT_NE(map, MAP_FAILED);
		char *page = (char *)(((uintptr_t)map + MEMORY_HUGE_PAGE - 1) & ~(MEMORY_HUGE_PAGE - 1));
		page[0] = 1;
		const int refused = madvise(page, MEMORY_HUGE_PAGE, MADV_COLLAPSE) ? errno : 0;
		const long probe_huge = heap_advice_huge_bytes((uintptr_t)page);
		munmap(map, 2 * MEMORY_HUGE_PAGE);
		if (probe_huge < 0)
			FAIL() << "the kernel cannot report which pages are huge (a page map scan needs Linux 6.7)";
		if (refused == EAGAIN || refused == ENOMEM)
			GTEST_SKIP() << "the kernel has no huge page to give now: " << strerror(refused);
		ASSERT_TRUE(refused == 0 || refused == EINVAL) << strerror(refused);
		ASSERT_EQ(probe_huge, refused ? 0 : (long)MEMORY_HUGE_PAGE) << "the page map scan does not see a collapse the kernel took";
		collapses = !refused;
	}

	// Blocks of 256 KiB until one makes the heap grow (free blocks smaller
	// than that, which small blocks would take first, cannot serve them):
	// malloc has then written its new top's header at the block's end.
	// glibc's blocks are 16-byte aligned, so the pool's block ends with the
	// bytes asked for.
	const size_t size = 256 * 1024;
	std::vector<void *> blocks;
	blocks.reserve(4096);
	uintptr_t from = 0, to = 0, end = 0;
	// No huge page is too slow here: the page is collapsed however long
	// that takes.
	const uint64_t bound = MemoryPoolStaticMalloc::set_heap_huge_page_bound(UINT64_MAX);
	const int withheld_before = MemoryPoolStaticMalloc::get_heap_growths_withheld();
	while (!end && blocks.size() < blocks.capacity()) {
		from = (uintptr_t)sbrk(0);
		void *p = Memory::alloc_static(size);
		ASSERT_NE(p, nullptr);
		blocks.push_back(p);
		to = (uintptr_t)sbrk(0);
		if (to != from)
			end = (uintptr_t)p + size;
	}
	MemoryPoolStaticMalloc::set_heap_huge_page_bound(bound);
	const uintptr_t page = end & ~(MEMORY_HUGE_PAGE - 1);
	const long huge = end ? heap_advice_huge_bytes(page) : -1;
	const bool withheld = MemoryPoolStaticMalloc::get_heap_growths_withheld() != withheld_before;
	heap_advice_free(blocks);
	ASSERT_NE(end, 0u) << "4096 blocks of 256 KiB did not make the heap grow";
	ASSERT_GE(page, from & ~(MEMORY_HUGE_PAGE - 1)) << "the block that made the heap grow ended below the old break";
	ASSERT_LE(page + MEMORY_HUGE_PAGE, to) << "the heap grew by less than a 2 MiB page past the block's end";
	if (huge < 0)
		FAIL() << "the kernel cannot report which pages are huge (a page map scan needs Linux 6.7)";
	if (withheld && mode == "always")
		GTEST_SKIP() << "the growth was left in small pages for want of free huge pages, but its first fault may have taken one";
	EXPECT_EQ(huge, collapses && !withheld ? (long)MEMORY_HUGE_PAGE : 0) << (withheld ? "(the growth was left in small pages for want of free huge pages) " : "") << "the 2 MiB page at 0x" << std::hex << page << " of the heap's growth from 0x" << from << " to 0x" << to << " (transparent huge pages \"" << mode << "\")";
}

#else

// malloc is another allocator's: the pool advises nothing, so no block lies
// in a mapping it would have advised.
TEST(MemoryPoolStaticMalloc, HeapGrowthIsAdvisedHugePages) {
	std::vector<void *> blocks = heap_advice_blocks();
	EXPECT_EQ(heap_advice_advised_blocks(blocks), 0) << "blocks of a replaced malloc in mappings advised huge pages";
	heap_advice_free(blocks);
}

// malloc is another allocator's: the pool collapses nothing, so where huge
// pages are not given at every first fault, no page of its blocks is huge.
TEST(MemoryPoolStaticMalloc, HeapGrowthPageWrittenFirstIsCollapsed) {
	const std::string mode = heap_advice_thp_mode();
	if (mode == "always")
		GTEST_SKIP() << "every first fault may take a huge page: what the pool did cannot be told apart";
	std::vector<void *> blocks = heap_advice_blocks();
	long huge = 0;
	for (size_t i = 0; i < blocks.size() && huge == 0; i += 1000)
		huge = heap_advice_huge_bytes(((uintptr_t)blocks[i] + 200) & ~(MEMORY_HUGE_PAGE - 1));
	heap_advice_free(blocks);
	if (huge < 0)
		FAIL() << "the kernel cannot report which pages are huge (a page map scan needs Linux 6.7)";
	EXPECT_EQ(huge, 0) << "a replaced malloc's block in a huge page (transparent huge pages \"" << mode << "\")";
}

#endif
