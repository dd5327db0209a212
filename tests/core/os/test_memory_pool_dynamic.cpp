/*************************************************************************/
/*  test_memory_pool_dynamic.cpp                                         */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/memory_pool_dynamic_static.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;
// An ID is generation * 65536 + slot. It must be wider than 32 bits, as the tests reach generation
// 65536, one more than fits above a 16-bit slot in 32 bits.
typedef MemoryPoolDynamic::ID ID;

namespace {

// A pool of its own with fresh counters. It is not installed (the platform's
// pool is), which its constructor reports; it works all the same.
struct PrivatePool {
	MemoryPoolDynamicStatic *pool;
	PrivatePool() {
		// Catches the constructor's refusal message. The capture ends with this constructor, so a
		// test's own OutputCapture starts without it.
		OutputCapture cap;
		pool = memnew(MemoryPoolDynamicStatic);
	}
	~PrivatePool() { memdelete(pool); }
	MemoryPoolDynamicStatic *operator->() { return pool; }
};

MemoryPoolDynamic *installed() { return MemoryPoolDynamic::get_singleton(); }

// The id the installed pool hands out next after p_id when nothing else
// allocates in between: next generation, next slot.
ID next_id_after(ID p_id) {
	// 131073 (generation 2, slot 1) gives 3 * 65536 + 2 = 196610. The outer modulo wraps slot
	// 65535 round to 0, while the generation still goes up by one.
	return (p_id / 65536 + 1) * 65536 + (p_id % 65536 + 1) % 65536;
}

} // namespace

TEST(MemoryPoolDynamic, SecondPoolIsRefusedAndLeavesTheFirstInstalled) {
	MemoryPoolDynamic *first = installed();
	ASSERT_NE(first, nullptr);
	OutputCapture cap;
	MemoryPoolDynamicStatic *second = memnew(MemoryPoolDynamicStatic);
	// The text is the error macro's stringised condition, in which NULL has expanded to __null as
	// GCC and Clang define it. Another compiler could give different text.
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' singleton!=__null ' is true." });
	EXPECT_EQ(installed(), first);
	memdelete(second);
	EXPECT_EQ(installed(), first); // the refused pool does not uninstall it
}

TEST(MemoryPoolDynamic, IdsEncodeGenerationAndSlot) {
	PrivatePool p;
	ID a = p->alloc(10, "a");
	ID b = p->alloc(20, "b");
	EXPECT_EQ(a, 131073u); // generation 2, slot 1
	EXPECT_EQ(b, 3u * 65536 + 2);
	// Slot 1 is free again before the next allocation, so c landing in slot 3 shows that the scan
	// does not go back to the lowest free slot.
	p->free(a);
	ID c = p->alloc(30, "c"); // scan goes on after the slot used last
	EXPECT_EQ(c, 4u * 65536 + 3);
	EXPECT_STREQ(p->get_description(b), "b");
	EXPECT_EQ(p->get_size(c), 30u);
	EXPECT_EQ(MemoryPoolDynamic::INVALID_ID, 4294967295u);
	p->free(b);
	p->free(c);
}

TEST(MemoryPoolDynamic, StaleIdIsRejectedEvenWhenItsSlotIsReused) {
	PrivatePool p;
	ID old_id = p->alloc(8, "old");
	p->free(old_id);
	// Walk the scan around the table so the same slot is taken again.
	ID reused = MemoryPoolDynamic::INVALID_ID;
	// Slot 1 was used last, so the walk takes slots 2 to 65535, then 0, then 1: 65536 allocations,
	// which is the loop's bound. Freeing the blocks that miss keeps the table from filling up.
	for (int i = 0; i < 65536; i++) {
		ID id = p->alloc(1, "walk");
		if (id % 65536 == old_id % 65536) {
			reused = id;
			break;
		}
		p->free(id);
	}
	ASSERT_NE(reused, MemoryPoolDynamic::INVALID_ID);
	ASSERT_NE(reused, old_id);

	OutputCapture cap;
	struct Case {
		const char *op;
		std::function<void()> run;
		// Null when the call must stay silent, as is_valid does; otherwise the one message
		// expected.
		const char *message;
	};
	std::vector<Case> cases = {
		{ "is_valid", [&] { EXPECT_FALSE(p->is_valid(old_id)); }, nullptr },
		{ "get_size", [&] { EXPECT_EQ(p->get_size(old_id), 0u); }, "Condition ' !c ' is true. returned: 0" },
		{ "get_description", [&] { EXPECT_STREQ(p->get_description(old_id), ""); }, "Condition ' !c ' is true. returned: \"\"" },
		{ "is_locked", [&] { EXPECT_FALSE(p->is_locked(old_id)); }, "Condition ' !c ' is true. returned: false" },
		{ "lock", [&] { EXPECT_EQ(p->lock(old_id), ERR_INVALID_PARAMETER); }, "Condition ' !c ' is true. returned: ERR_INVALID_PARAMETER" },
		{ "get", [&] { EXPECT_EQ(p->get(old_id), nullptr); }, "Condition ' !c ' is true. returned: __null" },
		{ "unlock", [&] { EXPECT_EQ(p->unlock(old_id), ERR_INVALID_PARAMETER); }, "Condition ' !c ' is true. returned: ERR_INVALID_PARAMETER" },
		{ "realloc", [&] { EXPECT_EQ(p->realloc(old_id, 4), ERR_INVALID_PARAMETER); }, "Condition ' !c ' is true. returned: ERR_INVALID_PARAMETER" },
		{ "free", [&] { p->free(old_id); }, "Condition ' !c ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.op);
		// Drops what the previous operation reported, so errors() below holds this case's output
		// alone.
		cap.take();
		c.run();
		std::vector<std::string> expected;
		if (c.message)
			expected.push_back(c.message);
		EXPECT_EQ(cap.errors(), expected);
	}
	// The block in the reused slot was not touched by any of that.
	EXPECT_TRUE(p->is_valid(reused));
	EXPECT_FALSE(p->is_locked(reused));
	EXPECT_EQ(p->get_size(reused), 1u);
	p->free(reused);
}

TEST(MemoryPoolDynamic, LockCountsNest) {
	PrivatePool p;
	ID id = p->alloc(16, "");
	OutputCapture cap;
	EXPECT_EQ(p->get(id), nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' c->lock==0 ' is true. returned: __null" });
	cap.take();

	EXPECT_EQ(p->lock(id), OK);
	EXPECT_EQ(p->lock(id), OK);
	EXPECT_NE(p->get(id), nullptr);
	// Two locks were taken, so the count goes from 2 to 1 here and the block stays locked until
	// the next unlock brings it to 0.
	EXPECT_EQ(p->unlock(id), OK);
	EXPECT_TRUE(p->is_locked(id));
	EXPECT_EQ(p->unlock(id), OK);
	EXPECT_FALSE(p->is_locked(id));
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_EQ(p->unlock(id), ERR_INVALID_PARAMETER);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' c->lock<=0 ' is true. returned: ERR_INVALID_PARAMETER" });
	p->free(id);
}

TEST(MemoryPoolDynamic, ReallocWaitsForUnlockAndKeepsIdAndBytes) {
	PrivatePool p;
	ID id = p->alloc(8, "");
	p->lock(id);
	// Eight bytes cover the seven letters and the terminating zero, which the EXPECT_STREQ after
	// the resize relies on.
	memcpy(p->get(id), "abcdefg", 8);
	OutputCapture cap;
	EXPECT_EQ(p->realloc(id, 4096), ERR_LOCKED);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' c->lock > 0 ' is true. returned: ERR_LOCKED" });
	EXPECT_EQ(p->get_size(id), 8u);
	p->unlock(id);

	EXPECT_EQ(p->realloc(id, 4096), OK);
	EXPECT_TRUE(p->is_valid(id));
	EXPECT_EQ(p->get_size(id), 4096u);
	// The pointer is fetched again under a new lock because the realloc may have moved the block;
	// one kept from before could dangle.
	p->lock(id);
	EXPECT_STREQ((const char *)p->get(id), "abcdefg");
	p->unlock(id);
	p->free(id);
}

TEST(MemoryPoolDynamic, ReallocRefusedByStaticPoolLeavesBlockAsItWas) {
	PrivatePool p;
	ID id = p->alloc(8, "");
	OutputCapture cap;
	// The cast comes before the shift because 1 << 40 does not fit an int. The request is one
	// tebibyte, which the static pool turns down.
	EXPECT_EQ(p->realloc(id, (size_t)1 << 40), ERR_OUT_OF_MEMORY);
	std::vector<std::string> errs = cap.errors();
	// Guards back(), which is undefined on an empty vector. Other messages may come first, so the
	// test compares just the last one, about the failed new_mem.
	ASSERT_FALSE(errs.empty());
	EXPECT_EQ(errs.back(), "Condition ' !new_mem ' is true. returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(p->get_size(id), 8u);
	EXPECT_EQ(p->get_total_usage(), 8u);
	p->free(id);
}

TEST(MemoryPoolDynamic, TotalUsageIsTheSumOfLiveBlocks) {
	PrivatePool p;
	ID a = p->alloc(100, "");
	ID b = p->alloc(50, "");
	EXPECT_EQ(p->get_total_usage(), 150u);
	// A realloc replaces the block's share of the total: 150 - 100 + 30 = 80, and for b next 80 -
	// 50 + 1000 = 1030.
	p->realloc(a, 30);
	EXPECT_EQ(p->get_total_usage(), 80u);
	p->realloc(b, 1000);
	EXPECT_EQ(p->get_total_usage(), 1030u);
	p->free(a);
	EXPECT_EQ(p->get_total_usage(), 1000u);
	ID c = p->alloc(7, "");
	EXPECT_EQ(p->get_total_usage(), 1007u);
	p->free(b);
	p->free(c);
	EXPECT_EQ(p->get_total_usage(), 0u);
	// Available memory is the static pool's figure.
	EXPECT_EQ(p->get_available_mem(), (size_t)4294967295u);
}

TEST(MemoryPoolDynamic, FreeingALockedBlockReportsAndFrees) {
	PrivatePool p;
	ID id = p->alloc(32, "");
	p->lock(id);
	OutputCapture cap;
	// The lock is never undone. free() reports it but still drops the block, so the id turns
	// invalid and the 32 bytes leave the total.
	p->free(id);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Freed ID Still locked" });
	EXPECT_FALSE(p->is_valid(id));
	EXPECT_EQ(p->get_total_usage(), 0u);
}

TEST(MemoryPoolDynamic, FullTableRefusesUntilABlockIsFreed) {
	PrivatePool p;
	std::vector<ID> ids;
	for (int i = 0; i < 65536; i++)
		ids.push_back(p->alloc(1, ""));
	EXPECT_EQ(p->get_total_usage(), 65536u);

	OutputCapture cap;
	EXPECT_EQ(p->alloc(1, ""), MemoryPoolDynamic::INVALID_ID);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Method/Function Failed, returning: INVALID_ID" });
	EXPECT_EQ(p->get_total_usage(), 65536u);

	// With a single slot free, the scan has to come round to it wherever it stopped. The new id
	// replaces the old one in ids because the clean-up loop would otherwise free a stale id and
	// leave this block live.
	p->free(ids[1000]);
	ID again = p->alloc(1, "");
	EXPECT_EQ(again % 65536, ids[1000] % 65536);
	ids[1000] = again;
	for (ID id : ids)
		p->free(id);
	EXPECT_EQ(p->get_total_usage(), 0u);
}

TEST(MemoryPoolDynamic, NoLiveBlockIsEverNamedInvalidId) {
	// Generation 65535 in slot 65535 would spell INVALID_ID. A refused static
	// allocation advances the slot scan without using a generation, which
	// brings the two into step.
	PrivatePool p;
	{
		OutputCapture cap;
		EXPECT_EQ(p->alloc((size_t)1 << 40, ""), MemoryPoolDynamic::INVALID_ID);
	}
	ID last = 0;
	// The refusal moved the scan to slot 1 with the generation still at 1, so pass i takes slot i
	// + 2 and generation i + 2. The last pass, i = 65533, would pair 65535 with 65535 and has to
	// come out as 65536 * 65536 + 65535 instead.
	for (int i = 0; i < 65534; i++) {
		last = p->alloc(1, "");
		ASSERT_NE(last, MemoryPoolDynamic::INVALID_ID) << "allocation " << i;
		p->free(last);
	}
	EXPECT_EQ(last % 65536, 65535u);
	EXPECT_EQ(last / 65536, 65536u); // generation 65535 was skipped
}

TEST(MID, ResizeCreatesGrowsAndFreesTheBlock) {
	// Allocating and freeing a block reveals where the pool's scan and generation stand, so the id
	// that resize() gets below can be predicted. Nothing else may allocate from the installed pool
	// in between.
	ID probe = installed()->alloc(1, "probe");
	installed()->free(probe);
	size_t usage = Memory::get_dynamic_mem_usage();

	MID m;
	EXPECT_FALSE(m.is_valid());
	EXPECT_EQ(m.get_size(), 0u);
	EXPECT_EQ(m.resize(0), OK); // nothing to do
	EXPECT_FALSE(m.is_valid());

	EXPECT_EQ(m.resize(24), OK);
	ID id = next_id_after(probe);
	EXPECT_TRUE(m.is_valid());
	EXPECT_TRUE(installed()->is_valid(id));
	EXPECT_STREQ(installed()->get_description(id), "Unnamed MID");
	EXPECT_EQ(m.get_size(), 24u);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage + 24);

	EXPECT_EQ(m.resize(100), OK);
	EXPECT_EQ(m.get_size(), 100u);
	EXPECT_TRUE(installed()->is_valid(id)); // same id

	EXPECT_EQ(m.resize(0), OK);
	EXPECT_FALSE(installed()->is_valid(id));
	EXPECT_TRUE(m.is_valid()); // the record stays, holding no block
	EXPECT_EQ(m.get_size(), 0u);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage);
}

TEST(MID, CopiesShareOneBlockAndTheLastFreesIt) {
	size_t usage = Memory::get_dynamic_mem_usage();
	MID a = Memory::alloc_dynamic(16, "shared");
	{
		MID b = a;
		MID c;
		c = b;
		EXPECT_EQ(c.resize(64), OK); // seen through every copy
		EXPECT_EQ(a.get_size(), 64u);
		EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage + 64);
	}
	// b and c are gone, but a still refers to the block, so nothing is freed yet.
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage + 64);
	a = MID();
	EXPECT_FALSE(a.is_valid());
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage);
}

TEST(MID, LockObjectsNestAndKeepTheBlockAlive) {
	size_t usage = Memory::get_dynamic_mem_usage();
	MID m = Memory::alloc_dynamic(8, "");
	OutputCapture cap;
	{
		MID_Lock first(m);
		MID_Lock second;
		EXPECT_EQ(second.data(), nullptr);
		second = first;
		EXPECT_EQ(second.data(), first.data());
		EXPECT_TRUE(m.is_locked());
		// The pool's ERR_LOCKED does not reach the caller: resize() answers ERR_OUT_OF_MEMORY, and
		// the actual reason shows in the captured message checked at the end.
		EXPECT_EQ(m.resize(32), ERR_OUT_OF_MEMORY); // the pool refuses a locked block
		EXPECT_EQ(m.get_size(), 8u);
		memcpy(first.data(), "lockme!", 8);

		MID_Lock third(first);
		m = MID(); // the locks still hold the block
		EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage + 8);
		EXPECT_STREQ((const char *)third.data(), "lockme!");
	}
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage);
	// The refused resize is the sole message. "Freed ID Still locked" is absent, so the locks are
	// undone before the block is freed.
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' c->lock > 0 ' is true. returned: ERR_LOCKED" });
}

TEST(MID, EmptyHandlesDoNothing) {
	OutputCapture cap;
	MID none;
	none.lock();
	none.unlock();
	EXPECT_EQ(none.get(), nullptr);
	EXPECT_FALSE(none.is_locked());
	EXPECT_FALSE((bool)none);
	EXPECT_EQ(Memory::realloc_dynamic(none, 10), ERR_INVALID_PARAMETER);
	MID_Lock lock(none);
	EXPECT_EQ(lock.data(), nullptr);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(MID, ForwardersReachTheInstalledPool) {
	size_t usage = Memory::get_dynamic_mem_usage();
	MID m = Memory::alloc_dynamic(10, "fwd");
	EXPECT_EQ(Memory::realloc_dynamic(m, 40), OK);
	EXPECT_EQ(m.get_size(), 40u);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage + 40);
	EXPECT_EQ(Memory::get_dynamic_mem_available(), (size_t)4294967295u);
}

TEST(MID, RefusedAllocationLeavesAHandleWithoutBlock) {
	OutputCapture cap;
	MID m = Memory::alloc_dynamic((size_t)1 << 40, "");
	EXPECT_TRUE(m.is_valid()); // a record holding INVALID_ID
	EXPECT_EQ(m.get_size(), 0u);
	// realloc_dynamic() needs an existing block and refuses, whereas resize() further down
	// allocates one for the same handle.
	EXPECT_EQ(Memory::realloc_dynamic(m, 8), ERR_INVALID_PARAMETER);
	cap.take();
	// A resize of such a handle allocates a fresh block.
	EXPECT_EQ(m.resize(8), OK);
	EXPECT_EQ(m.get_size(), 8u);
	EXPECT_TRUE(cap.errors().empty());

	EXPECT_EQ(m.resize((size_t)1 << 40), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(m.get_size(), 8u);
}
