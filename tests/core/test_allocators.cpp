/*************************************************************************/
/*  test_allocators.cpp                                                  */
/*************************************************************************/
#include "core/allocators.h"
#include "counting_pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <random>
#include <string.h>
#include <string>
#include <vector>

using varlo_test::CountingPool;
using varlo_test::OutputCapture;

namespace {

// The balloon header: two links and the 32-bit class word, padded.
const size_t header = 2 * sizeof(void *) + 8;

} // namespace

TEST(BalloonAllocator, SizeClasses) {
	CountingPool *pool = CountingPool::get();
	struct Row {
		size_t size;
		size_t block; // bytes of the class serving it
	} rows[] = {
		{ 0, 1 },
		{ 1, 1 },
		{ 2, 2 },
		{ 3, 4 },
		{ 5, 8 },
		{ 56, 64 },
		{ 64, 64 },
		{ 65, 128 },
		{ 128, 128 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.size);
		BalloonAllocator<> a;
		pool->reset();
		void *p = a.alloc(r.size);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(pool->allocs, 64);
		EXPECT_EQ(pool->last_alloc_size, header + r.block);
		memset(p, 0xAB, r.block);
		a.free(p);
	}
	pool->reset();
}

TEST(BalloonAllocator, ClassGrowsByPreallocCount) {
	CountingPool *pool = CountingPool::get();
	BalloonAllocator<> a;
	pool->reset();
	std::vector<void *> blocks;
	blocks.push_back(a.alloc(56));
	EXPECT_EQ(pool->allocs, 64);
	for (int i = 0; i < 63; i++)
		blocks.push_back(a.alloc(56));
	EXPECT_EQ(pool->allocs, 64);
	blocks.push_back(a.alloc(40)); // same class, now full: grows once more
	EXPECT_EQ(pool->allocs, 128);
	a.alloc(8); // another class has its own blocks
	EXPECT_EQ(pool->allocs, 192);
	a.clear();
	EXPECT_EQ(pool->frees, 192);
	pool->reset();
}

TEST(BalloonAllocator, RefusesOversize) {
	OutputCapture cap;
	BalloonAllocator<> a;
	EXPECT_EQ(a.alloc(129), nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_size>max ' is true. returned: __null" });
}

TEST(BalloonAllocator, DoubleFreeReports) {
	OutputCapture cap;
	BalloonAllocator<> a;
	void *p = a.alloc(16);
	void *q = a.alloc(16);
	a.free(p);
	EXPECT_TRUE(cap.errors().empty());
	a.free(p);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !(b->hand&USED_FLAG) ' is true." });
	a.free(nullptr); // ignored, like free(NULL)
	EXPECT_EQ(cap.errors().size(), 1u);
	// The class is intact: both blocks come back out, distinct.
	void *r = a.alloc(16);
	void *s = a.alloc(16);
	EXPECT_NE(r, s);
	EXPECT_NE(r, q);
	EXPECT_NE(s, q);
}

// 192 blocks made and all freed: the class gives 64 back when 128 are free,
// and 64 more when every block is free, keeping one step of slack.
TEST(BalloonAllocator, GivesBackInSteps) {
	CountingPool *pool = CountingPool::get();
	BalloonAllocator<> a;
	std::vector<void *> blocks;
	for (int i = 0; i < 192; i++)
		blocks.push_back(a.alloc(32));
	pool->reset();
	std::vector<int> frees_after;
	for (int i = 0; i < 192; i++) {
		a.free(blocks[i]);
		frees_after.push_back(pool->frees);
	}
	EXPECT_EQ(frees_after[126], 0);
	EXPECT_EQ(frees_after[127], 64); // 128 free
	EXPECT_EQ(frees_after[190], 64);
	EXPECT_EQ(frees_after[191], 128); // all free: 64 kept
	pool->reset();
	a.alloc(32);
	EXPECT_EQ(pool->allocs, 0); // the kept step serves it
	a.clear();
	EXPECT_EQ(pool->frees, 64);
	pool->reset();
}

// With every block of the class in use, the block freed may be the list's
// tail already; it stays linked and clear() still finds every block.
TEST(BalloonAllocator, FreeingTheTailOfAFullClass) {
	CountingPool *pool = CountingPool::get();
	BalloonAllocator<> a;
	std::vector<void *> blocks;
	for (int i = 0; i < 64; i++)
		blocks.push_back(a.alloc(4));
	// The first block handed out went to the front first and was pushed back
	// by every later one: it is the tail now.
	a.free(blocks[0]);
	EXPECT_EQ(a.alloc(4), blocks[0]);
	a.free(blocks[0]);
	pool->reset();
	a.clear();
	EXPECT_EQ(pool->frees, 64);
	pool->reset();
}

// Random allocations and frees over several classes: live blocks never
// overlap (each keeps the pattern written into it) and every free reports nothing.
TEST(BalloonAllocator, LiveBlocksKeepTheirBytes) {
	OutputCapture cap;
	std::mt19937 rng(12);
	BalloonAllocator<> a;
	struct Live {
		unsigned char *p;
		size_t size;
		unsigned char tag;
	};
	std::vector<Live> live;
	for (int step = 0; step < 20000; step++) {
		if (live.empty() || rng() % 5 < 3) {
			size_t size = 1 + rng() % 128;
			unsigned char tag = (unsigned char)(rng() & 0xFF);
			unsigned char *p = (unsigned char *)a.alloc(size);
			ASSERT_NE(p, nullptr);
			memset(p, tag, size);
			live.push_back({ p, size, tag });
		} else {
			size_t i = rng() % live.size();
			for (size_t k = 0; k < live[i].size; k++)
				ASSERT_EQ(live[i].p[k], live[i].tag);
			a.free(live[i].p);
			live[i] = live.back();
			live.pop_back();
		}
	}
	for (const Live &l : live)
		for (size_t k = 0; k < l.size; k++)
			ASSERT_EQ(l.p[k], l.tag);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(BalloonAllocator, PoolFailureRefusesCleanly) {
	CountingPool *pool = CountingPool::get();
	OutputCapture cap;
	BalloonAllocator<> a;
	pool->reset();
	pool->fail_allocs = 64;
	EXPECT_EQ(a.alloc(16), nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' h.used==h.allocated ' is true. returned: __null" });
	pool->reset();
	void *p = a.alloc(16); // the pool works again
	EXPECT_NE(p, nullptr);
	EXPECT_EQ(pool->allocs, 64);
	pool->reset();
}
