/*************************************************************************/
/*  test_memory_heap_advice.cpp                                          */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/memory_advice.h"
#include "core/os/memory_pool_static_malloc.h"
#include "support/child_run.h"
#include "support/scratch_project.h"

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

// The heap's growth is advised huge pages where the kernel's settings say
// a huge page costs less than small ones: transparent huge pages on for the
// system and the process, and free 2 MiB blocks not reported to a
// hypervisor (free page reporting of order 9 or less), whatever a file the
// kernel lacks would have said.
TEST(MemoryPoolStaticMalloc, HeapHugePagesAreWantedWhereTheKernelSettingsMakeThemCheap) {
	const char *MADVISE = "always [madvise] never\n";
	const char *STATUS_ON = "Name:\tvarlo\nUmask:\t0022\nTHP_enabled:\t1\nThreads:\t1\n";
	const char *STATUS_OFF = "Name:\tvarlo\nUmask:\t0022\nTHP_enabled:\t0\nThreads:\t1\n";
	struct Row {
		const char *enabled, *status, *order;
		bool wanted;
	};
	// clang-format off
	const Row rows[] = {
		{ MADVISE, STATUS_ON, nullptr, true },
		{ "[always] madvise never\n", STATUS_ON, nullptr, true },
		{ "always madvise [never]\n", STATUS_ON, nullptr, false },
		{ nullptr, STATUS_ON, nullptr, false }, // a kernel without them
		{ MADVISE, STATUS_OFF, nullptr, false }, // prctl(PR_SET_THP_DISABLE)
		{ MADVISE, "Name:\tvarlo\nThreads:\t1\n", nullptr, true }, // a kernel before the line
		{ MADVISE, "Name:\tvarlo\nTHP_enabled:\t\n", nullptr, true },
		{ MADVISE, nullptr, nullptr, true },
		{ MADVISE, STATUS_ON, "9\n", false },
		{ MADVISE, STATUS_ON, "0\n", false },
		{ MADVISE, STATUS_ON, "10\n", true },
		{ MADVISE, STATUS_ON, "4294967295\n", true }, // no device takes reports
		{ MADVISE, STATUS_ON, "-1\n", true },
		{ MADVISE, STATUS_ON, "", true },
		{ "always madvise [never]\n", STATUS_OFF, "9\n", false },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.enabled ? row.enabled : "(none)") + " | " + (row.status ? row.status : "(none)") + " | " + (row.order ? row.order : "(none)"));
		EXPECT_EQ(MemoryPoolStaticMalloc::wants_heap_huge_pages(row.enabled, row.status, row.order), row.wanted);
	}
}

#if defined(__linux__) && defined(__GLIBC__) && !defined(VARLO_MALLOC_REPLACED)

namespace {

// What a child saw of the heap's growth under blocks of 200 bytes.
struct HeapAdviceGrowth {
	uintptr_t start = 0, end = 0; // the break before the blocks and after them
	long pages = 0; // the whole 2 MiB pages of [start, end)
	long advised = 0; // of them, those in mappings advised huge pages
	long huge = -1; // of them, those a huge page maps; -1 where the kernel cannot tell
	long withheld = 0; // 2 MiB pages the pool left in small pages for want of free blocks
	std::string failure; // what kept the child from growing the heap
};

// Whether the 2 MiB page at p_page lies wholly in mappings advised huge
// pages.
bool heap_advice_page_advised(const std::vector<HeapAdviceRange> &p_ranges, uintptr_t p_page) {
	const HeapAdviceRange *low = heap_advice_range_of(p_ranges, p_page);
	const HeapAdviceRange *high = heap_advice_range_of(p_ranges, p_page + MEMORY_HUGE_PAGE - 1);
	return low && high && low->huge_advised && high->huge_advised;
}

// Grows the heap with blocks of 200 bytes until they reach p_bytes past
// the break, in a child whose pool advises the growth as p_mode (a
// MemoryPoolStaticMalloc::HeapHugePages) says, or as it decided where
// p_mode is negative. In a child, every test starts from the heap of the
// test process, which no growth of another test has changed (the free
// memory an earlier one left below the break, taken first, would decide
// how many blocks it takes), and keeps nothing of its own. The list of
// blocks is a mapping of its own, so that nothing but the pool's blocks
// grows the heap meanwhile (a list in the heap, grown as it filled, made
// growths the pool saw only later).
HeapAdviceGrowth heap_advice_grow(int p_mode, uintptr_t p_bytes) {
	varlo_test::ChildRun child = varlo_test::run_in_child([p_mode, p_bytes]() -> std::string {
		if (p_mode >= 0)
			MemoryPoolStaticMalloc::set_heap_huge_pages((MemoryPoolStaticMalloc::HeapHugePages)p_mode);
		const size_t room = 8 * (size_t)HEAP_ADVICE_BLOCKS;
		void **blocks = (void **)mmap(nullptr, room * sizeof(void *), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (blocks == MAP_FAILED)
			return "failure no mapping for the list of blocks";
		const int withheld_before = MemoryPoolStaticMalloc::get_heap_pages_withheld();
		const uintptr_t start = (uintptr_t)sbrk(0);
		bool reached = false;
		for (size_t i = 0; i < room && !reached; i++) {
			blocks[i] = Memory::alloc_static(200);
			if (!blocks[i])
				return "failure no block";
			const uintptr_t at = (uintptr_t)blocks[i];
			reached = at > start && at - start >= p_bytes;
		}
		const uintptr_t end = (uintptr_t)sbrk(0);
		const int withheld = MemoryPoolStaticMalloc::get_heap_pages_withheld() - withheld_before;
		if (!reached)
			return "failure the blocks did not reach past the break";
		const std::vector<HeapAdviceRange> ranges = heap_advice_mappings();
		if (ranges.empty())
			return "failure /proc/self/smaps cannot be read";
		long pages = 0, advised = 0, huge = 0;
		for (uintptr_t page = (start + MEMORY_HUGE_PAGE - 1) & ~(MEMORY_HUGE_PAGE - 1); page + MEMORY_HUGE_PAGE <= end; page += MEMORY_HUGE_PAGE) {
			pages++;
			advised += heap_advice_page_advised(ranges, page);
			const long bytes = heap_advice_huge_bytes(page);
			huge = bytes < 0 || huge < 0 ? -1 : huge + (bytes == (long)MEMORY_HUGE_PAGE);
		}
		char text[256];
		snprintf(text, sizeof(text), "start %lx end %lx pages %ld advised %ld huge %ld withheld %d", (unsigned long)start, (unsigned long)end, pages, advised, huge, withheld);
		return text;
	});
	HeapAdviceGrowth growth;
	unsigned long start = 0, end = 0;
	int withheld = 0;
	if (child.status != 0)
		growth.failure = "the child ended so: " + std::to_string(child.status) + "\n" + child.output;
	else if (child.report.compare(0, 8, "failure ") == 0)
		growth.failure = child.report.substr(8);
	else if (sscanf(child.report.c_str(), "start %lx end %lx pages %ld advised %ld huge %ld withheld %d", &start, &end, &growth.pages, &growth.advised, &growth.huge, &withheld) != 6)
		growth.failure = "the child's report reads: " + child.report;
	growth.start = start;
	growth.end = end;
	growth.withheld = withheld;
	return growth;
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

// A kernel file's text, empty where it cannot be read; *r_read tells which.
std::string heap_advice_kernel_text(const char *p_path, bool *r_read) {
	*r_read = access(p_path, R_OK) == 0;
	return *r_read ? varlo_test::ScratchProject::read_file(p_path) : std::string();
}

} // namespace

// The pool decides once, from the kernel's files as they read now, whether
// the heap's growth is advised huge pages.
TEST(MemoryPoolStaticMalloc, HeapHugePagesAreDecidedFromTheKernelFiles) {
	bool has_enabled, has_status, has_order;
	const std::string enabled = heap_advice_kernel_text("/sys/kernel/mm/transparent_hugepage/enabled", &has_enabled);
	const std::string status = heap_advice_kernel_text("/proc/self/status", &has_status);
	const std::string order = heap_advice_kernel_text("/sys/module/page_reporting/parameters/page_reporting_order", &has_order);
	const bool wanted = MemoryPoolStaticMalloc::wants_heap_huge_pages(has_enabled ? enabled.c_str() : nullptr, has_status ? status.c_str() : nullptr, has_order ? order.c_str() : nullptr);
	const MemoryPoolStaticMalloc::HeapHugePages decided = MemoryPoolStaticMalloc::set_heap_huge_pages(MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_NONE);
	MemoryPoolStaticMalloc::set_heap_huge_pages(decided);
	EXPECT_EQ(decided, wanted ? MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_WHERE_FREE : MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_NONE) << "transparent huge pages \"" << enabled << "\", free page reporting order \"" << order << "\"";
}

// Small blocks grow the heap 16 to 18 MiB at a time. Where the pool
// advises the growth huge pages, every 2 MiB page the heap grew by lies in
// a mapping advised huge pages, but for the pages it left in small pages
// for want of free 2 MiB blocks (none where it advises whatever the kernel
// has free), and the break the growth of small blocks leaves is a 2 MiB
// boundary. Where transparent huge pages are off, the pool decides so and
// no page is advised.
TEST(MemoryPoolStaticMalloc, HeapGrowthIsAdvisedHugePages) {
	const std::string mode = heap_advice_thp_mode();
	if (mode != "madvise" && mode != "always") {
		const HeapAdviceGrowth growth = heap_advice_grow(-1, (uintptr_t)40 << 20);
		ASSERT_TRUE(growth.failure.empty()) << growth.failure;
		EXPECT_EQ(growth.advised, 0) << "pages in mappings advised huge pages where they are off (\"" << mode << "\")";
		return;
	}
	struct Row {
		const char *name;
		MemoryPoolStaticMalloc::HeapHugePages mode;
	};
	const Row rows[] = {
		{ "where the kernel has free 2 MiB blocks", MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_WHERE_FREE },
		{ "whatever the kernel has free", MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_ALWAYS },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		const HeapAdviceGrowth growth = heap_advice_grow(row.mode, (uintptr_t)40 << 20);
		ASSERT_TRUE(growth.failure.empty()) << growth.failure;
		EXPECT_GE(growth.end - growth.start, (uintptr_t)32 << 20) << "the heap did not grow by 32 MiB: the advice cannot be checked";
		EXPECT_EQ(growth.end % MEMORY_HUGE_PAGE, 0u) << "the break after the growth of small blocks is not a 2 MiB boundary";
		if (row.mode == MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_ALWAYS) {
			EXPECT_EQ(growth.withheld, 0);
		}
		EXPECT_LE(growth.pages - growth.advised, growth.withheld) << "2 MiB pages of the heap's growth from 0x" << std::hex << growth.start << " to 0x" << growth.end << std::dec
																  << " in mappings not advised huge pages: " << growth.pages - growth.advised << " of " << growth.pages
																  << " (left in small pages for want of free 2 MiB blocks: " << growth.withheld << ")";
	}
}

// Where the pool does not advise the heap huge pages, its growth lies in
// no mapping advised huge pages and the pool collapses no page of it, nor
// does it ask how many free 2 MiB blocks the kernel has.
TEST(MemoryPoolStaticMalloc, HeapGrowthIsLeftInSmallPagesWhereHugePagesDoNotPay) {
	const std::string mode = heap_advice_thp_mode();
	const HeapAdviceGrowth growth = heap_advice_grow(MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_NONE, (uintptr_t)40 << 20);
	ASSERT_TRUE(growth.failure.empty()) << growth.failure;
	EXPECT_GE(growth.end - growth.start, (uintptr_t)32 << 20) << "the heap did not grow by 32 MiB: the advice cannot be checked";
	EXPECT_EQ(growth.advised, 0) << "2 MiB pages of the heap's growth in mappings advised huge pages";
	EXPECT_EQ(growth.withheld, 0);
	// Where huge pages come at every first fault ("always"), the kernel
	// makes them without the pool.
	if (mode == "madvise") {
		if (growth.huge < 0)
			FAIL() << "the kernel cannot report which pages are huge (a page map scan needs Linux 6.7)";
		EXPECT_EQ(growth.huge, 0) << "2 MiB pages of the heap's growth mapped huge though nothing advised or collapsed them";
	}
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
	// bytes asked for. In a child, as for heap_advice_grow, whose pool
	// advises huge pages where transparent huge pages are on (where they are
	// off, a collapse would still make one, so it keeps what it decided).
	// The growth measured is the second: the heap below it is then the
	// child's own (the copy of the heap a fork inherits never merges with a
	// later growth, and the kernel collapses no page astride two mappings),
	// and a growth for a block of 256 KiB leaves the break off a 2 MiB
	// boundary, so that the page written first lies astride the old break.
	const bool huge_pages = mode == "always" || mode == "madvise";
	varlo_test::ChildRun child = varlo_test::run_in_child([huge_pages]() -> std::string {
		if (huge_pages)
			MemoryPoolStaticMalloc::set_heap_huge_pages(MemoryPoolStaticMalloc::HEAP_HUGE_PAGES_ALWAYS);
		const size_t size = 256 * 1024;
		uintptr_t from = 0, to = 0, end = 0;
		for (int growths = 0; growths < 2;) {
			for (int i = 0, grown = 0; i < 4096 && !grown; i++) {
				from = (uintptr_t)sbrk(0);
				void *p = Memory::alloc_static(size);
				if (!p)
					return std::string("no block");
				to = (uintptr_t)sbrk(0);
				grown = to != from;
				// A block that ends just at the old break (the top was its
				// size) leaves the growth for the next block to show the
				// pool, and the page that one ends in to be collapsed.
				if (grown && (uintptr_t)p + size <= from && !(p = Memory::alloc_static(size)))
					return std::string("no block");
				end = grown ? (uintptr_t)p + size : 0;
			}
			if (!end)
				break;
			growths++;
		}
		const long huge = end ? heap_advice_huge_bytes(end & ~(MEMORY_HUGE_PAGE - 1)) : -1;
		char text[160];
		snprintf(text, sizeof(text), "from %lx to %lx end %lx huge %ld", (unsigned long)from, (unsigned long)to, (unsigned long)end, huge);
		return std::string(text);
	});
	ASSERT_EQ(child.status, 0) << child.output;
	unsigned long from = 0, to = 0, end = 0;
	long huge = -1;
	ASSERT_EQ(sscanf(child.report.c_str(), "from %lx to %lx end %lx huge %ld", &from, &to, &end, &huge), 4) << child.report;
	const uintptr_t page = end & ~(MEMORY_HUGE_PAGE - 1);
	ASSERT_NE(end, 0u) << "4096 blocks of 256 KiB did not make the heap grow";
	ASSERT_GE(page, from & ~(MEMORY_HUGE_PAGE - 1)) << "the block that made the heap grow ended below the old break";
	ASSERT_LE(page + MEMORY_HUGE_PAGE, to) << "the heap grew by less than a 2 MiB page past the block's end";
	if (huge < 0)
		FAIL() << "the kernel cannot report which pages are huge (a page map scan needs Linux 6.7)";
	EXPECT_EQ(huge, collapses ? (long)MEMORY_HUGE_PAGE : 0) << "the 2 MiB page at 0x" << std::hex << page << " of the heap's growth from 0x" << from << " to 0x" << to << " (transparent huge pages \"" << mode << "\")";
}

#else

namespace {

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
