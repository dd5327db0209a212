/*************************************************************************/
/*  test_memory.cpp                                                      */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/memory_pool_static_malloc.h"
#include "support/largest_request_pool.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

const char *NO_POOL_V = "Condition ' !MemoryPoolStatic::get_singleton() ' is true. returned: __null";
const char *NO_POOL = "Condition ' !MemoryPoolStatic::get_singleton() ' is true.";
const char *NO_POOL_0 = "Condition ' !MemoryPoolStatic::get_singleton() ' is true. returned: 0";

// While it lives, no static pool is installed: the platform's malloc pool is
// destroyed in place (which clears the singleton) and rebuilt in the same
// storage afterwards, so every pointer to it stays good. Blocks it handed out
// are plain malloc blocks and survive. Single-threaded tests only.
class NoStaticPool {
	MemoryPoolStaticMalloc *pool;

public:
	NoStaticPool() {
		pool = static_cast<MemoryPoolStaticMalloc *>(MemoryPoolStatic::get_singleton());
		pool->~MemoryPoolStaticMalloc();
	}
	~NoStaticPool() { ::new ((void *)pool) MemoryPoolStaticMalloc; }
};

// Records constructions and destructions by element index.
std::vector<int> events;
int next_serial = 0;

struct Tracked {
	int serial;
	Tracked() :
			serial(next_serial++) { events.push_back(serial); }
	~Tracked() { events.push_back(-1 - serial); }
};

struct BaseA {
	int a = 1;
	virtual ~BaseA() {}
};
struct BaseB {
	int b = 2;
	virtual ~BaseB() {}
};
int derived_destroyed = 0;
struct Derived : BaseA, BaseB {
	~Derived() { derived_destroyed++; }
};

uint8_t *bytes_of(void *p) { return (uint8_t *)p; }

} // namespace

TEST(Memory, ArrayOfZeroIsNullWithoutReportOrAllocation) {
	OutputCapture cap;
	{
		// With no pool installed, any allocation attempt would report.
		NoStaticPool none;
		EXPECT_EQ(memnew_arr(int, 0), nullptr);
		EXPECT_EQ(memnew_arr(Tracked, 0), nullptr);
	}
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_TRUE(events.empty());
}

TEST(Memory, ArrayHeaderCountAndAscendingLifetimes) {
	for (uint32_t n : { 1u, 3u, 17u }) {
		SCOPED_TRACE(n);
		events.clear();
		next_serial = 0;
		Tracked *arr = memnew_arr(Tracked, n);
		ASSERT_NE(arr, nullptr);
		EXPECT_EQ((uintptr_t)arr % 16, 0u);
		uint32_t stored;
		memcpy(&stored, bytes_of(arr) - 16, 4);
		EXPECT_EQ(stored, n);
		EXPECT_EQ(memarr_len(arr), n);

		std::vector<int> expected;
		for (int i = 0; i < (int)n; i++) {
			EXPECT_EQ(arr[i].serial, i);
			expected.push_back(i);
		}
		EXPECT_EQ(events, expected);

		events.clear();
		memdelete_arr(arr);
		expected.clear();
		for (int i = 0; i < (int)n; i++)
			expected.push_back(-1 - i);
		EXPECT_EQ(events, expected);
	}
	events.clear();
}

TEST(Memory, ArrayWhoseByteSizeWrapsIsRefused) {
	// 2^61 + 1 eight-byte elements wrap to an 8-byte request.
	OutputCapture cap;
	uint64_t *arr = memnew_arr(uint64_t, ((size_t)1 << 61) + 1);
	EXPECT_EQ(arr, nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !mem ' is true. returned: failptr" });
}

TEST(Memory, ArrayCountBeyondTheHeadersThirtyTwoBitsIsRefused) {
	// The count is kept in 32 bits: 2^32 + 1 would read back as 1.
	OutputCapture cap;
	uint8_t *arr = memnew_arr(uint8_t, ((size_t)1 << 32) + 1);
	EXPECT_EQ(arr, nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !mem ' is true. returned: failptr" });
	if (arr)
		memdelete_arr(arr);
}

TEST(Memory, MemdeleteThroughSecondBaseFreesTheWholeObject) {
	// Freeing the BaseB address itself would hand a foreign pointer to the
	// pool; the sanitiser build catches that.
	derived_destroyed = 0;
	Derived *d = memnew(Derived);
	BaseB *b = d;
	EXPECT_NE((void *)b, (void *)d);
	memdelete(b);
	EXPECT_EQ(derived_destroyed, 1);
}

TEST(Memory, CheckingPlacementRefusesTooSmallSpace) {
	OutputCapture cap;
	alignas(8) uint8_t buf[8];
	void *ok = operator new(8, buf, 8, "");
	EXPECT_EQ(ok, (void *)buf);
	void *refused = operator new(8, buf, 4, "");
	EXPECT_EQ(refused, nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' check < p_size ' is true. returned: failptr" });
}

// A block is malloc's own, of the bytes asked for (one for none), with no
// header of the pool's: it spans what malloc's block for the same request
// spans, and the C library's free takes it. (glibc hands out a free block
// whole where the rest would be too small to keep, 16 bytes more than the
// request's size: which of the two blocks gets such a one depends on what
// earlier tests left free.)
TEST(MemoryPoolStaticMalloc, BlocksAreMallocsOwnOfTheBytesAsked) {
	for (size_t n : { (size_t)0, (size_t)1, (size_t)3, (size_t)15, (size_t)16, (size_t)17, (size_t)100, (size_t)152, (size_t)4096, (size_t)100000 }) {
		SCOPED_TRACE(n);
		uint8_t *p = (uint8_t *)Memory::alloc_static(n);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ((uintptr_t)p % 16, 0u);
		memset(p, 0xAB, n); // the whole request is usable
		void *peer = malloc(n ? n : 1);
		ASSERT_NE(peer, nullptr);
		const size_t usable = malloc_usable_size(p), peer_usable = malloc_usable_size(peer);
		EXPECT_TRUE(usable == peer_usable || usable + 16 == peer_usable || usable == peer_usable + 16) << usable << " bytes, malloc's own block " << peer_usable;
		free(peer);
		free(p);
	}
}

// A pool of a class derived from the installed one, put in its place (as
// the decoders' tests record the largest request), is asked for every
// block, the small ones malloc would serve at once among them: its refusal
// is Memory's answer, and what it lets through is a block of the bytes.
TEST(MemoryPoolStaticMalloc, APoolDerivedInItsPlaceIsAskedForEveryBlock) {
	varlo_test::RecordLargestRequest record(100);
	struct Row {
		size_t bytes;
		bool refused;
	};
	// clang-format off
	const Row rows[] = {
		{ 1, false },
		{ 100, false },
		{ 101, true },
		{ 152, true },
		{ 4096, true },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(row.bytes);
		varlo_test::LargestRequestPool::largest() = 0;
		void *p = Memory::alloc_static(row.bytes);
		EXPECT_EQ(varlo_test::LargestRequestPool::largest(), row.bytes);
		EXPECT_EQ(p == nullptr, row.refused);
		if (p) {
			memset(p, 0xAB, row.bytes);
			Memory::free_static(p);
		}
	}
}

// realloc moves or resizes the block as malloc does: the bytes up to the
// smaller size stay, the block stays aligned and is malloc's own.
TEST(MemoryPoolStaticMalloc, ReallocKeepsTheBytes) {
	MemoryPoolStatic *pool = MemoryPoolStatic::get_singleton();
	size_t size = 40;
	uint8_t *p = (uint8_t *)pool->alloc(size, "");
	ASSERT_NE(p, nullptr);
	for (size_t i = 0; i < size; i++)
		p[i] = (uint8_t)(i * 7 + 1);
	for (size_t grown : { (size_t)160, (size_t)4096, (size_t)3 << 20, (size_t)24, (size_t)100 }) {
		SCOPED_TRACE(grown);
		uint8_t *moved = (uint8_t *)pool->realloc(p, grown);
		ASSERT_NE(moved, nullptr);
		EXPECT_EQ((uintptr_t)moved % 16, 0u);
		EXPECT_GE(malloc_usable_size(moved), grown);
		const size_t kept = size < grown ? size : grown;
		for (size_t i = 0; i < kept; i++)
			ASSERT_EQ(moved[i], (uint8_t)(i * 7 + 1)) << "byte " << i;
		for (size_t i = kept; i < grown; i++)
			moved[i] = (uint8_t)(i * 7 + 1);
		p = moved;
		size = grown;
	}
	free(p);
}

TEST(MemoryPoolStaticMalloc, ReallocOfNullAllocatesAndToZeroKeepsABlock) {
	OutputCapture cap;
	uint8_t *p = (uint8_t *)Memory::realloc_static(nullptr, 24);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ((uintptr_t)p % 16, 0u);
	memcpy(p, "twenty-four bytes here!", 24);

	uint8_t *grown = (uint8_t *)Memory::realloc_static(p, 1000);
	ASSERT_NE(grown, nullptr);
	EXPECT_EQ(memcmp(grown, "twenty-four bytes here!", 24), 0);

	uint8_t *empty = (uint8_t *)Memory::realloc_static(grown, 0);
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ((uintptr_t)empty % 16, 0u);
	EXPECT_GE(malloc_usable_size(empty), 1u);
	Memory::free_static(empty);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(MemoryPoolStaticMalloc, ConstructsOverDirtyStorage) {
	// The pool allocates its own mutex through itself while constructing,
	// so it must not read its mutex field before setting it. Rebuild the
	// installed pool in place over garbage bytes to prove it.
	MemoryPoolStaticMalloc *pool = static_cast<MemoryPoolStaticMalloc *>(MemoryPoolStatic::get_singleton());
	pool->~MemoryPoolStaticMalloc();
	memset((void *)pool, 0xBE, sizeof(MemoryPoolStaticMalloc));
	::new ((void *)pool) MemoryPoolStaticMalloc;
	EXPECT_EQ(MemoryPoolStatic::get_singleton(), pool);
	void *p = Memory::alloc_static(8);
	EXPECT_NE(p, nullptr);
	Memory::free_static(p);
}

TEST(MemoryPoolStaticMalloc, StatisticsAreConstant) {
	MemoryPoolStatic *pool = MemoryPoolStatic::get_singleton();
	void *held = Memory::alloc_static(64); // usage must not count it
	EXPECT_EQ(pool->get_available_mem(), (size_t)4294967295u);
	EXPECT_EQ(pool->get_total_usage(), 0u);
	EXPECT_EQ(pool->get_max_usage(), 0u);
	EXPECT_EQ(pool->get_alloc_count(), 0);
	EXPECT_EQ(pool->get_alloc_ptr(0), nullptr);
	EXPECT_STREQ(pool->get_alloc_description(0), "");
	EXPECT_EQ(pool->get_alloc_size(0), 0u);
	EXPECT_EQ(Memory::get_static_mem_available(), (size_t)4294967295u);
	EXPECT_EQ(Memory::get_static_mem_usage(), 0u);
	EXPECT_EQ(Memory::get_static_mem_max_usage(), 0u);

	varlo_test::TempDir scratch;
	ASSERT_TRUE(scratch.make("varlo_memdump"));
	const std::string path = scratch.file("dump");
	Memory::dump_static_mem_to_file(path.c_str());
	FILE *f = fopen(path.c_str(), "r");
	EXPECT_EQ(f, nullptr);
	if (f)
		fclose(f);
	Memory::free_static(held);
}

TEST(Memory, SharedNilNodeIsBlackAndSelfLinked) {
	_GlobalNil &nil = _GlobalNilClass::_nil;
	EXPECT_EQ(nil.color, 1);
	EXPECT_EQ(nil.left, &nil);
	EXPECT_EQ(nil.right, &nil);
	EXPECT_EQ(nil.parent, &nil);
}

// free_static gives the malloc pool's blocks straight back to malloc; a
// null block still takes the pool's own path, with its report.
TEST(Memory, FreeOfNullReportsAndFreesNothing) {
	OutputCapture cap;
	void *held = Memory::alloc_static(16);
	ASSERT_NE(held, nullptr);
	Memory::free_static(nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_ptr==0 ' is true." });
	cap.take();
	Memory::free_static(held);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(Memory, WithoutStaticPoolEveryEntryReportsAndYieldsNeutral) {
	OutputCapture cap;
	void *held = Memory::alloc_static(16);
	{
		NoStaticPool none;
		EXPECT_EQ(Memory::alloc_static(16), nullptr);
		EXPECT_EQ(Memory::realloc_static(held, 32), nullptr);
		Memory::free_static(held); // refused: the block stays ours
		EXPECT_EQ(Memory::get_static_mem_available(), 0u);
		EXPECT_EQ(Memory::get_static_mem_usage(), 0u);
		EXPECT_EQ(Memory::get_static_mem_max_usage(), 0u);
		events.clear();
		EXPECT_EQ(memnew(Tracked), nullptr);
		EXPECT_TRUE(events.empty()); // nothing constructed in a null block
		EXPECT_EQ(memnew_arr(int, 3), nullptr);
	}
	std::vector<std::string> expected = {
		NO_POOL_V, NO_POOL_V, NO_POOL, NO_POOL_0, NO_POOL_0, NO_POOL_0,
		NO_POOL_V, // memnew
		NO_POOL_V, "Condition ' !mem ' is true. returned: failptr" // memnew_arr
	};
	EXPECT_EQ(cap.errors(), expected);

	// The pool is back and the block from before is intact.
	cap.take();
	void *again = Memory::realloc_static(held, 32);
	ASSERT_NE(again, nullptr);
	Memory::free_static(again);
	EXPECT_TRUE(cap.errors().empty());
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
// Merges what waits in the fast bins: a block of malloc's large sizes asked
// for (through a volatile pointer, so the compiler keeps the pair).
void merge_fast_bins() {
	void *volatile large = malloc(4096);
	free(large);
}
} // namespace

// Once the pool is installed, glibc's fast bins keep only node-sized
// blocks (up to 56 bytes): a larger small block freed past the thread's
// cache merges with its free neighbours at once instead of waiting in a
// fast bin. mallinfo2's fsmblks counts the bytes waiting in fast bins; a
// request of malloc's large sizes (1 KiB and more) merges them first (not
// malloc_trim, which would also hand the heap's top back under the pool's
// watch of its growth). Forty blocks of a size, so that more than the
// cache's seven are freed.
TEST(MemoryPoolStaticMalloc, FastBinsKeepOnlyNodeSizedBlocks) {
	struct Row {
		size_t bytes;
		bool waits;
	};
	const Row rows[] = { { 24, true }, { 40, true }, { 56, true }, { 72, false }, { 100, false }, { 120, false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.bytes);
		merge_fast_bins();
		ASSERT_EQ(mallinfo2().fsmblks, 0u);
		std::vector<void *> blocks;
		for (int i = 0; i < 40; i++)
			blocks.push_back(Memory::alloc_static(row.bytes));
		for (void *p : blocks)
			Memory::free_static(p);
		EXPECT_EQ(mallinfo2().fsmblks > 0, row.waits);
	}
	merge_fast_bins();
}
#endif
