/*************************************************************************/
/*  test_hash_map.cpp                                                    */
/*************************************************************************/
#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "core/path_db.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include "counting_pool.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using varlo_test::CountingPool;
using varlo_test::OutputCapture;

namespace {

typedef HashMap<int, int> IntMap;

// Keys in iteration order: next(NULL), then next(previous key).
template <class M, class K>
std::vector<K> walk(const M &p_map) {
	std::vector<K> out;
	for (const K *k = p_map.next(nullptr); k; k = p_map.next(k))
		out.push_back(*k);
	return out;
}

std::vector<int> keys_of(const IntMap &p_map) { return walk<IntMap, int>(p_map); }

std::vector<int> key_list(const IntMap &p_map) {
	List<int> l;
	p_map.get_key_list(&l);
	std::vector<int> out;
	for (List<int>::Element *E = l.front(); E; E = E->next())
		out.push_back(E->get());
	return out;
}

// Bucket count of the table allocated by the last call, from the size of
// its array block (16-byte header, then per bucket a chain head and a 64-bit
// summary of its hashes); 0 when the call allocated no table. A call makes
// its table after any entry block, and no entry block has a table's size
// (a power of two of buckets).
size_t table_made(CountingPool *p_pool) {
	const size_t per_bucket = sizeof(void *) + sizeof(uint64_t);
	const size_t bytes = p_pool->last_alloc_size;
	if (p_pool->allocs == 0 || bytes < 16 + per_bucket || (bytes - 16) % per_bucket)
		return 0;
	const size_t buckets = (bytes - 16) / per_bucket;
	return (buckets & (buckets - 1)) == 0 ? buckets : 0;
}

// The order of a copy of p_map (which holds key 0) with keys 8 and 4 added:
// 8, 0, 4 with 8 buckets (4 buckets: 4, 8, 0; 16 buckets: 0, 4, 8).
std::vector<int> keys_with_probe(const IntMap &p_map) {
	IntMap c(p_map);
	c[8] = 0;
	c[4] = 0;
	return keys_of(c);
}

// Key whose hash is chosen freely and whose == calls are counted.
struct ProbeKey {
	int id = 0;
	uint32_t h = 0;
	int tag = 0; // not compared: tells stored keys from probes
	static int compares;
	bool operator==(const ProbeKey &p_o) const {
		compares++;
		return id == p_o.id;
	}
};
int ProbeKey::compares = 0;

struct ProbeHasher {
	static int calls;
	static uint32_t hash(const ProbeKey &p_key) {
		calls++;
		return p_key.h;
	}
};
int ProbeHasher::calls = 0;

typedef HashMap<ProbeKey, int, ProbeHasher> ProbeMap;

// p_count probe keys with ids 1.., two to a hash (so chains and empty
// buckets both occur).
ProbeMap probe_map(int p_count) {
	ProbeMap m;
	for (int id = 1; id <= p_count; id++) {
		ProbeKey k;
		k.id = id;
		k.h = (uint32_t)(id / 2) * 3;
		m[k] = id;
	}
	return m;
}

std::vector<int> probe_ids(const ProbeMap &p_map) {
	std::vector<int> ids;
	for (const ProbeKey &k : walk<ProbeMap, ProbeKey>(p_map))
		ids.push_back(k.id);
	return ids;
}

} // namespace

/* ---------------------------------------------------------------------- */
/*  Hash functions                                                        */
/* ---------------------------------------------------------------------- */

TEST(HashFuncs, Djb2Buffer) {
	struct Row {
		std::vector<uint8_t> bytes;
		int len; // -1: bytes.size()
		uint32_t prev;
		uint32_t expected;
	} rows[] = {
		{ { 'a', 'b', 'c' }, -1, 5381, 193485963u },
		{ {}, -1, 5381, 5381u },
		{ { 'a' }, 0, 77, 77u },
		{ { 'a' }, -3, 77, 77u },
		{ { 0xff }, -1, 5381, 177828u }, // bytes read unsigned
		{ { 0x80, 0x00, 0x7f }, -1, 5381, 193516516u },
		{ { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' }, -1, 5381, 894552257u }, // wraps mod 2^32
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::PrintToString(r.bytes));
		int len = r.len == -1 ? (int)r.bytes.size() : r.len;
		EXPECT_EQ(hash_djb2_buffer(r.bytes.data(), len, r.prev), r.expected);
	}
	std::vector<uint8_t> xs(100, 'x');
	EXPECT_EQ(hash_djb2_buffer(xs.data(), 100), 2772255845u); // default seed 5381
}

TEST(HashFuncs, Djb2Steps) {
	EXPECT_EQ(hash_djb2_one_32(1), 177574u);
	EXPECT_EQ(hash_djb2_one_32(0, 0), 0u);
	EXPECT_EQ(hash_djb2_one_32(5, 0xffffffffu), 0xffffffffu * 33u + 5u); // wraps
	EXPECT_EQ(hash_djb2_one_64(0), 177573u);
	EXPECT_EQ(hash_djb2_one_64(UINT64_MAX), 177572u); // wraps mod 2^64
	EXPECT_EQ(hash_djb2_one_64(1, 1ull << 60), (1ull << 60) * 33ull + 1ull);

	struct Row {
		float in;
		uint32_t expected;
	} rows[] = {
		{ 0.0f, 177573u },
		{ -0.0f, 177573u + 0x80000000u }, // sign bit counts
		{ 1.0f, 177573u + 0x3f800000u },
		{ INFINITY, 177573u + 0x7f800000u },
		{ NAN, 177573u + 0x7fc00000u }, // by its bits
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		EXPECT_EQ(hash_djb2_one_float(r.in), r.expected);
	}
	EXPECT_EQ(hash_djb2_one_float(2.0f, 1), 33u + 0x40000000u);
}

TEST(HashFuncs, MakeUint64) {
	EXPECT_EQ(make_uint64_t((uint32_t)0xdeadbeefu), 0xdeadbeefull);
	EXPECT_EQ(make_uint64_t((int8_t)-1), 0xffull); // bytes beyond the value are zero
	EXPECT_EQ(make_uint64_t((int32_t)-1), 0xffffffffull);
	EXPECT_EQ(make_uint64_t((uint64_t)0x0123456789abcdefull), 0x0123456789abcdefull);
	int x = 0;
	EXPECT_EQ(make_uint64_t(&x), (uint64_t)(uintptr_t)&x);
	EXPECT_EQ(make_uint64_t((void *)nullptr), 0u);
}

TEST(HashFuncs, Hashers) {
	EXPECT_EQ(HashMapHahserDefault::hash(String("abc")), String("abc").hash());
	EXPECT_EQ(HashMapHahserDefault::hash("abc"), String("abc").hash());
	EXPECT_EQ(HashMapHahserDefault::hash((uint32_t)123456789u), 123456789u);
	EXPECT_EQ(HashMapHahserDefault::hash((wchar_t)0x263a), 0x263au);
	EXPECT_EQ(HashMapHahserDefault::hash((int32_t)-1), 0xffffffffu);
	EXPECT_EQ(HashMapHahserDefault::hash((uint8_t)200), 200u);
	NodePath np("a/b:c");
	EXPECT_EQ(HashMapHahserDefault::hash(np), String(np).hash());
	EXPECT_EQ(StringNameHasher::hash(StringName()), 0u);
	StringName n("some_name");
	EXPECT_EQ(StringNameHasher::hash(n), n.hash());
	EXPECT_EQ(StringNameHasher::hash(n), String("some_name").hash());
}

/* ---------------------------------------------------------------------- */
/*  HashMap                                                               */
/* ---------------------------------------------------------------------- */

TEST(HashMap, EmptyMap) {
	IntMap m;
	const IntMap &cm = m;
	EXPECT_EQ(m.size(), 0u);
	EXPECT_TRUE(m.empty());
	EXPECT_FALSE(m.has(1));
	EXPECT_FALSE(m.erase(1));
	EXPECT_EQ(m.next(nullptr), nullptr);
	EXPECT_EQ(m.getptr(1), nullptr);
	EXPECT_TRUE(key_list(m).empty());

	OutputCapture cap;
	EXPECT_EQ(m.get(1), 0);
	EXPECT_EQ(cm.get(1), 0);
	EXPECT_EQ(cm[1], 0);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>(3, "Condition ' !res ' is true. returned: *res")));
	EXPECT_EQ(m.size(), 0u);
}

TEST(HashMap, MissingKeyLookupsAreNeutral) {
	IntMap m;
	m[1] = 5;
	OutputCapture cap;
	int &v = m.get(2);
	EXPECT_EQ(v, 0);
	v = 99; // a write into the no-value result...
	EXPECT_EQ(m.get(3), 0); // ...does not leak into the next miss
	int ghost = 7;
	EXPECT_EQ(m.next(&ghost), nullptr);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !res ' is true. returned: *res", "Condition ' !res ' is true. returned: *res", "Condition ' !e ' is true. returned: __null" }));
	EXPECT_EQ(keys_of(m), (std::vector<int>{ 1 }));
	EXPECT_EQ(m.get(1), 5);
}

// The default value a failed get() hands back is per thread: another thread's
// miss neither resets what this thread wrote into its own nor shares it.
TEST(HashMap, MissValueIsPerThread) {
	IntMap m;
	m[1] = 1;
	OutputCapture cap;
	int &mine = m.get(2);
	mine = 5;
	const int *theirs_address = nullptr;
	int theirs_value = -1;
	std::thread other([&]() { // reports into cap too: this thread waits in join
		int &theirs = m.get(3);
		theirs_value = theirs; // reset for this thread, not left at 5
		theirs = 42;
		theirs_address = &theirs;
	});
	other.join();
	EXPECT_EQ(theirs_value, 0);
	EXPECT_NE(theirs_address, &mine);
	EXPECT_EQ(mine, 5);
	EXPECT_EQ(cap.errors().size(), 2u);
}

TEST(HashMap, GrowthAndShrinkThresholds) {
	CountingPool *pool = CountingPool::get();
	IntMap m;

	// The first insertion makes one block: the table and room for entries.
	pool->reset();
	m.set(0, 0);
	EXPECT_EQ(pool->allocs, 1);
	EXPECT_EQ(keys_with_probe(m), (std::vector<int>{ 8, 0, 4 }));

	// (element count after the call, bucket count of the new table)
	std::vector<std::pair<unsigned, size_t> > grown, expected_grown = { { 65, 16 }, { 129, 32 }, { 257, 64 }, { 513, 128 } };
	for (int k = 1; k < 513; k++) {
		pool->reset();
		m.set(k, k);
		if (size_t b = table_made(pool))
			grown.push_back({ m.size(), b });
	}
	EXPECT_EQ(grown, expected_grown);

	std::vector<std::pair<unsigned, size_t> > shrunk, expected_shrunk = { { 511, 64 }, { 255, 32 }, { 127, 16 }, { 63, 8 } };
	int frees_at_zero = -1;
	for (int k = 0; k < 513; k++) {
		pool->reset();
		ASSERT_TRUE(m.erase(k));
		if (size_t b = table_made(pool))
			shrunk.push_back({ m.size(), b });
		if (m.size() == 0)
			frees_at_zero = pool->frees;
	}
	EXPECT_EQ(shrunk, expected_shrunk);
	// The last erasure frees the 8-bucket table and every entry block at
	// once: 4 entries with the first table, then blocks as large as the map
	// (4, 8, ..., 256, 512) for the 513 entries.
	EXPECT_EQ(frees_at_zero, 10);
	EXPECT_EQ(m.next(nullptr), nullptr);

	// A new first insertion starts again at 8 buckets.
	pool->reset();
	m[0] = 1;
	EXPECT_EQ(pool->allocs, 1);
	EXPECT_EQ(keys_with_probe(m), (std::vector<int>{ 8, 0, 4 }));
	pool->reset();
}

TEST(HashMap, SixtyFourKeysKeepEightBuckets) {
	CountingPool *pool = CountingPool::get();
	IntMap m;
	for (int k = 0; k < 64; k++)
		m[k] = k;
	// Eight chains of eight, each newest first.
	std::vector<int> order = keys_of(m);
	EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 9), (std::vector<int>{ 56, 48, 40, 32, 24, 16, 8, 0, 57 }));

	pool->reset();
	m[64] = 64; // 65 > 8 * 8: grows to 16
	EXPECT_EQ(table_made(pool), 16u);
	// Each moved chain is reversed; bucket 0 keeps the multiples of 16.
	order = keys_of(m);
	EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 9), (std::vector<int>{ 0, 16, 32, 48, 64, 1, 17, 33, 49 }));

	pool->reset();
	m.erase(64); // 64 in 16 buckets: no shrink
	EXPECT_EQ(table_made(pool), 0u);
	m.erase(63); // 63 < 8 * 8: back to 8
	EXPECT_EQ(table_made(pool), 8u);
	pool->reset();
}

TEST(HashMap, IterationOrderIsBucketThenChain) {
	IntMap m;
	for (int k : { 1, 9, 2, 17, 8 })
		m[k] = k * 10;
	std::vector<int> expected = { 8, 17, 9, 1, 2 };
	EXPECT_EQ(keys_of(m), expected);
	EXPECT_EQ(key_list(m), expected);

	// The key pointers point into the entries.
	const int *k = m.next(nullptr);
	EXPECT_EQ(*k, 8);
	EXPECT_EQ(m.next(k), m.next(m.next(nullptr)));
}

// A walk that hands back the pointers next() returned never hashes: each step
// starts from the entry it returned. Copies of the keys take the hashed
// lookup, one hash a step (the last one finding no successor), and give the
// same order.
TEST(HashMap, WalkStepsDoNotRehash) {
	ProbeMap m = probe_map(100);
	List<ProbeKey> listed;
	m.get_key_list(&listed);
	std::vector<int> expected;
	for (List<ProbeKey>::Element *E = listed.front(); E; E = E->next())
		expected.push_back(E->get().id);

	ProbeHasher::calls = 0;
	ProbeKey::compares = 0;
	EXPECT_EQ(probe_ids(m), expected);
	EXPECT_EQ(ProbeHasher::calls, 0);
	EXPECT_EQ(ProbeKey::compares, 0);

	std::vector<int> by_copies;
	ProbeHasher::calls = 0;
	for (const ProbeKey *k = m.next(nullptr); k;) {
		by_copies.push_back(k->id);
		ProbeKey copy = *k;
		k = m.next(&copy);
	}
	EXPECT_EQ(by_copies, expected);
	EXPECT_EQ(ProbeHasher::calls, 100);
}

// The remembered entry never outlives its erasure: after the key next()
// returned is erased and other keys come and go (so entries are freed and
// made again, possibly at the same addresses), walks still see each key once.
TEST(HashMap, WalkAfterErasingTheLastReturnedKey) {
	ProbeMap m = probe_map(20);
	const ProbeKey *k = m.next(m.next(nullptr));
	ProbeKey erased = *k;
	ASSERT_TRUE(m.erase(erased));
	for (int id = 21; id <= 30; id++) {
		ProbeKey add;
		add.id = id;
		add.h = (uint32_t)id * 7;
		m[add] = id;
	}
	std::vector<int> ids = probe_ids(m);
	std::sort(ids.begin(), ids.end());
	std::vector<int> expected;
	for (int id = 1; id <= 30; id++)
		if (id != erased.id)
			expected.push_back(id);
	EXPECT_EQ(ids, expected);

	// Nor does it survive clear, copy or move.
	m.clear();
	EXPECT_EQ(m.next(nullptr), nullptr);
	ProbeMap a = probe_map(5), b;
	a.next(a.next(nullptr));
	b.move_from(a);
	EXPECT_EQ(a.next(nullptr), nullptr);
	EXPECT_EQ(probe_ids(b).size(), 5u);
}

// Walks of one map on several threads at once each see every key once, in
// the same order: the remembered entry is shared, so a step may find it
// belongs to another walk and then takes the hashed lookup instead.
TEST(HashMap, ConcurrentWalksOfOneMap) {
	IntMap m;
	for (int k = 0; k < 500; k++)
		m[k * 7] = k;
	const std::vector<int> expected = keys_of(m);
	std::vector<int> mismatches(4, 0);
	varlo_test::run_together(4, [&](int p_thread) {
		for (int round = 0; round < 20; round++) {
			if (keys_of(m) != expected)
				mismatches[p_thread]++;
		}
	});
	EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// A key that never equals itself (a NaN, say) cannot be found by its hash,
// yet a walk over the returned pointers passes it like any other.
TEST(HashMap, WalkPassesKeysThatNeverEqualThemselves) {
	struct Unequal {
		int id = 0;
		bool operator==(const Unequal &) const { return false; }
	};
	struct UnequalHasher {
		static uint32_t hash(const Unequal &p_key) { return (uint32_t)p_key.id; }
	};
	HashMap<Unequal, int, UnequalHasher> m;
	for (int id = 0; id < 20; id++) {
		Unequal k;
		k.id = id;
		m.set(k, id);
	}
	OutputCapture cap;
	int seen = 0;
	for (const Unequal *k = m.next(nullptr); k; k = m.next(k))
		seen++;
	EXPECT_EQ(seen, 20);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(HashMap, MatchesStdUnorderedMap) {
	std::mt19937 rng(42);
	HashMap<uint32_t, int> m;
	std::unordered_map<uint32_t, int> ref;
	for (int step = 0; step < 50000; step++) {
		uint32_t k = rng() % 3000;
		switch (rng() % 4) {
			case 0:
				m.set(k, step);
				ref[k] = step;
				break;
			case 1:
				m[k] += 3;
				ref[k] += 3;
				break;
			default:
				ASSERT_EQ(m.erase(k), ref.erase(k) == 1);
		}
	}
	ASSERT_EQ(m.size(), ref.size());
	std::vector<uint32_t> seen = walk<HashMap<uint32_t, int>, uint32_t>(m);
	ASSERT_EQ(seen.size(), ref.size()); // every key exactly once
	for (uint32_t k : seen) {
		ASSERT_EQ(ref.count(k), 1u);
		ASSERT_EQ(m.get(k), ref[k]);
	}
}

TEST(HashMap, EqualHashesAndKeyComparisons) {
	ProbeMap m;
	// Ids 1..3 share hash 7; id 4 has hash 15, the same bucket in 8.
	for (int id = 1; id <= 4; id++) {
		ProbeKey k;
		k.id = id;
		k.h = id == 4 ? 15 : 7;
		m[k] = id * 100;
	}
	EXPECT_EQ(m.size(), 4u);

	struct Row {
		int id;
		uint32_t h;
		int expected; // -1: absent
		int compares; // calls of ==
	} rows[] = {
		{ 4, 15, 400, 1 }, // chain head; the hash-7 keys are never compared
		{ 1, 7, 100, 3 }, // walks past 3 and 2 (hash equal), stops at 1
		{ 5, 15, -1, 1 }, // same hash as id 4 only
		{ 6, 23, -1, 0 }, // same bucket, no equal hash: no comparison
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.id);
		ProbeKey k;
		k.id = r.id;
		k.h = r.h;
		ProbeKey::compares = 0;
		const int *v = m.getptr(k);
		EXPECT_EQ(ProbeKey::compares, r.compares);
		if (r.expected < 0) {
			EXPECT_EQ(v, nullptr);
		} else {
			ASSERT_NE(v, nullptr);
			EXPECT_EQ(*v, r.expected);
		}
	}

	ProbeKey two;
	two.id = 2;
	two.h = 7;
	EXPECT_TRUE(m.erase(two));
	EXPECT_FALSE(m.has(two));
	EXPECT_EQ(m.size(), 3u);
}

TEST(HashMap, SetReplacesOnlyTheValue) {
	ProbeMap m;
	ProbeKey k;
	k.id = 1;
	k.h = 3;
	k.tag = 1;
	m.set(k, 10);
	k.tag = 2;
	m.set(ProbeMap::Pair(k, 20));
	EXPECT_EQ(m.size(), 1u);
	EXPECT_EQ(m.next(nullptr)->tag, 1); // the stored key stays
	EXPECT_EQ(m.get(k), 20);

	IntMap im;
	int &v = im[5];
	EXPECT_EQ(v, 0);
	EXPECT_EQ(im.size(), 1u);
	EXPECT_TRUE(im.has(5));
}

TEST(HashMap, ValuePointersSurviveResizes) {
	IntMap m;
	std::vector<int *> ptrs;
	for (int k = 0; k < 600; k++) {
		m[k] = k * 7;
		ptrs.push_back(m.getptr(k));
	}
	// Growth moved entries many times; then erase the upper half, which
	// rebuilds the table smaller while the lower half stays.
	for (int k = 0; k < 600; k++)
		ASSERT_EQ(ptrs[k], m.getptr(k));
	for (int k = 599; k >= 300; k--)
		ASSERT_TRUE(m.erase(k));
	for (int k = 0; k < 300; k++) {
		ASSERT_EQ(ptrs[k], m.getptr(k));
		ASSERT_EQ(*ptrs[k], k * 7);
	}
}

TEST(HashMap, CopyReversesChains) {
	IntMap a;
	for (int k : { 1, 9, 17, 2 })
		a[k] = k;
	EXPECT_EQ(keys_of(a), (std::vector<int>{ 17, 9, 1, 2 }));

	IntMap b(a);
	IntMap c;
	c[100] = 1;
	c = a;
	EXPECT_EQ(keys_of(b), (std::vector<int>{ 1, 9, 17, 2 }));
	EXPECT_EQ(keys_of(c), keys_of(b));

	a = a; // self-copy changes nothing
	EXPECT_EQ(keys_of(a), (std::vector<int>{ 17, 9, 1, 2 }));

	a.clear();
	EXPECT_EQ(a.size(), 0u);
	EXPECT_EQ(a.next(nullptr), nullptr);
	EXPECT_EQ(b.size(), 4u);
	for (int k : { 1, 9, 17, 2 })
		EXPECT_EQ(b.get(k), k);

	IntMap empty, d;
	d[3] = 3;
	d = empty;
	EXPECT_EQ(d.size(), 0u);
	EXPECT_EQ(d.next(nullptr), nullptr);
}

TEST(HashMap, FailedAllocations) {
	CountingPool *pool = CountingPool::get();
	IntMap m;
	for (int k : { 1, 3, 4, 5 })
		m[k] = k; // the first block is full

	// No room for an entry: set stores nothing.
	pool->reset();
	pool->fail_allocs = 1;
	{
		OutputCapture cap;
		m.set(2, 2);
		std::vector<std::string> errs = cap.errors();
		ASSERT_FALSE(errs.empty());
		EXPECT_EQ(errs.back(), "Condition ' !slot ' is true. returned: __null");
	}
	EXPECT_FALSE(m.has(2));
	EXPECT_EQ(m.size(), 4u);
	EXPECT_EQ(keys_of(m), (std::vector<int>{ 1, 3, 4, 5 }));

	// No new table on a shrink: the old table stays in use.
	for (int k = 2; k <= 65; k++)
		m[k] = k; // 65 entries in 16 buckets
	m.erase(65);
	std::vector<int> before = keys_of(m);
	pool->reset();
	pool->fail_allocs = 1;
	{
		OutputCapture cap;
		m.erase(64); // 63 entries: wants 8 buckets
		std::vector<std::string> errs = cap.errors();
		ASSERT_FALSE(errs.empty());
		EXPECT_EQ(errs.back(), "Out of Memory");
	}
	before.erase(std::find(before.begin(), before.end(), 64));
	EXPECT_EQ(keys_of(m), before); // same 16-bucket order
	pool->reset();
	m.erase(63); // tries again and succeeds
	EXPECT_EQ(table_made(pool), 8u);
	pool->reset();
}

TEST(HashMap, StringAndStringNameKeys) {
	HashMap<String, int> s;
	s["alpha"] = 1;
	s[String("beta")] = 2;
	s.set("alpha", 3);
	EXPECT_EQ(s.size(), 2u);
	EXPECT_EQ(s.get("alpha"), 3);
	EXPECT_TRUE(s.has("beta"));
	EXPECT_FALSE(s.has("gamma"));

	// A view of code points finds a String key by its String hash.
	const CharType text[] = { 'b', 'e', 't', 'a', 'x' };
	int *v = s.custom_getptr(StrRange(text, 4), String::hash(text, 4));
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(*v, 2);
	EXPECT_EQ(s.custom_getptr(StrRange(text, 5), String::hash(text, 5)), nullptr);

	HashMap<StringName, int, StringNameHasher> n;
	n[StringName("x")] = 1;
	n[StringName()] = 2;
	EXPECT_EQ(n.get(StringName("x")), 1);
	EXPECT_EQ(n.get(StringName()), 2);
	EXPECT_FALSE(n.has(StringName("y")));

	HashMap<NodePath, bool> p;
	p[NodePath("a/b")] = true;
	EXPECT_TRUE(p.has(NodePath("a/b")));
	EXPECT_FALSE(p.has(NodePath("a/c")));
}

// A large map allocates a block of entries at a time, not one per entry,
// and an erased entry's slot serves the next insertion.
TEST(HashMap, EntriesComeInBlocksAndErasedSlotsAreReused) {
	CountingPool *pool = CountingPool::get();
	IntMap m;
	pool->reset();
	for (int k = 0; k < 100000; k++)
		m[k] = k;
	// Blocks doubling up to 64 KiB (about 40), and a table per growth (12).
	EXPECT_LT(pool->allocs, 60);

	ASSERT_TRUE(m.erase(500));
	pool->reset();
	m[100000] = 7; // no resize at this count
	EXPECT_EQ(pool->allocs, 0);
	EXPECT_EQ(m.get(100000), 7);
	EXPECT_FALSE(m.has(500));
	EXPECT_EQ(m.size(), 100000u);
	for (int k = 0; k < 100000; k += 997)
		EXPECT_EQ(m.get(k), k == 500 ? 0 : k);
	pool->reset();
}

// Counts its live instances, to see that every stored value is destroyed
// exactly once whichever way the map lets go of it.
struct HashMapLiveCount {
	static int live;
	int v = 0;
	HashMapLiveCount() { live++; }
	HashMapLiveCount(const HashMapLiveCount &p_o) :
			v(p_o.v) { live++; }
	HashMapLiveCount &operator=(const HashMapLiveCount &p_o) {
		v = p_o.v;
		return *this;
	}
	~HashMapLiveCount() { live--; }
};
int HashMapLiveCount::live = 0;

TEST(HashMap, EveryValueIsDestroyedOnce) {
	typedef HashMap<int, HashMapLiveCount> CountMap;
	struct Case {
		const char *name;
		int erased; // keys erased before the map lets go (slots left free)
		bool moved; // handed to another map by move_from first
	} cases[] = {
		{ "clear, no free slot", 0, false },
		{ "clear, free slots", 30, false },
		{ "moved, then cleared", 30, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(HashMapLiveCount::live, 0);
		{
			CountMap m, other;
			for (int k = 0; k < 200; k++)
				m[k].v = k;
			for (int k = 0; k < c.erased; k++)
				ASSERT_TRUE(m.erase(k * 3));
			EXPECT_EQ(HashMapLiveCount::live, 200 - c.erased);
			CountMap &kept = c.moved ? other : m;
			if (c.moved)
				other.move_from(m);
			EXPECT_EQ(HashMapLiveCount::live, 200 - c.erased);
			for (int k = 0; k < 200; k++)
				EXPECT_EQ(kept.has(k), k % 3 != 0 || k / 3 >= c.erased);
			kept.clear();
			EXPECT_EQ(HashMapLiveCount::live, 0);
			for (int k = 0; k < 50; k++)
				kept[k].v = k; // the destructor lets these go
			EXPECT_EQ(HashMapLiveCount::live, 50);
		}
		EXPECT_EQ(HashMapLiveCount::live, 0);
	}
}

// set_reversing against what it stands for: before every store but the
// first, the map is cloned by move_from (which reverses each chain), then the
// key is stored with operator[]. Both see the same keys (repeats included,
// with and without growth, a fresh map's table filled to the most it holds
// and one past, several growths, a map that already holds entries) and must
// end with the same order and values. The entries it makes share one block;
// erasing, clearing, copying and moving such a map must free each exactly
// once (AddressSanitizer checks the frees).
TEST(HashMap, SetReversingMatchesAMoveBeforeEachStore) {
	struct Row {
		const char *name;
		int existing; // keys 1000.. stored with operator[] first
		int count;
		int key_range; // keys drawn from 0..key_range-1
	};
	const Row rows[] = {
		{ "one key", 0, 1, 10 },
		{ "two keys in one bucket", 0, 2, 1 },
		{ "distinct, no growth", 0, 60, 1000000 },
		{ "repeats, odd count, no growth", 0, 31, 12 },
		{ "repeats, even count, no growth", 0, 64, 40 },
		{ "64 keys in one bucket, no growth", 0, 64, 1 },
		{ "65 keys in one bucket, one growth", 0, 65, 1 },
		{ "distinct, grows three times", 0, 600, 1000000 },
		{ "many repeats", 0, 400, 50 },
		{ "onto a map with entries", 70, 300, 200 },
	};
	std::mt19937 rng(7);
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		std::vector<int> keys(r.count), values(r.count);
		for (int i = 0; i < r.count; i++) {
			keys[i] = r.key_range == 1 ? i * 8 : int(rng() % r.key_range);
			values[i] = i;
		}

		// Each clone moves the entries into the other map of the pair.
		IntMap pair[2];
		int current = 0;
		IntMap batch;
		for (int k = 0; k < r.existing; k++) {
			pair[0][1000 + k] = k;
			batch[1000 + k] = k;
		}
		for (int i = 0; i < r.count; i++) {
			if (i > 0) {
				pair[1 - current].move_from(pair[current]);
				current = 1 - current;
			}
			pair[current][keys[i]] = values[i];
		}
		const IntMap &expected = pair[current];
		batch.set_reversing(keys.data(), values.data(), r.count);
		ASSERT_EQ(keys_of(batch), keys_of(expected));
		for (int k : keys_of(expected))
			EXPECT_EQ(batch.get(k), expected.get(k));

		// The block's entries through every way out.
		IntMap copied(batch);
		EXPECT_EQ(copied.size(), batch.size());
		std::vector<int> order = keys_of(batch);
		for (size_t i = 0; i < order.size(); i += 2)
			ASSERT_TRUE(batch.erase(order[i]));
		batch[-1] = -1; // an entry of its own beside the block's
		IntMap moved;
		moved.move_from(batch);
		EXPECT_EQ(moved.size(), order.size() - (order.size() + 1) / 2 + 1);
		for (size_t i = 1; i < order.size(); i += 2)
			ASSERT_TRUE(moved.erase(order[i]));
		EXPECT_EQ(keys_of(moved), (std::vector<int>{ -1 }));
		ASSERT_TRUE(moved.erase(-1)); // the last entry, and the table, go
		EXPECT_EQ(moved.next(nullptr), nullptr);
		moved[5] = 5;
		EXPECT_EQ(keys_of(moved), (std::vector<int>{ 5 }));
		copied.clear();
		EXPECT_TRUE(copied.empty());
	}
}

// Each bucket keeps a 64-bit summary of its chain's hashes, so that a new
// key is known absent without a walk; an erasure leaves the summary as it was until the chain
// empties. Keys crowded into one bucket (their summary bits collide),
// erased and stored again in random turns: every lookup, in the map and in
// a copy of it, must agree with std::unordered_map. The second row's count
// goes back and forth across 64, so the table grows and shrinks between 8
// and 16 buckets many times.
TEST(HashMap, HashSummaryNeverHidesAKey) {
	struct Row {
		const char *name;
		int ids; // keys 0..ids-1
		uint32_t stride; // key id's hash: id * stride
		int erase_percent; // of the steps, how many erase
		int steps;
	};
	const Row rows[] = {
		{ "sixty keys in one of 8 buckets", 60, 8 * 977, 33, 4000 },
		{ "around 64 keys, 8 and 16 buckets", 130, 16 * 977, 50, 6000 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		std::mt19937 rng(3);
		ProbeMap m;
		std::unordered_map<int, int> ref;
		int resizes = 0;
		bool was_16 = false;
		for (int step = 0; step < r.steps; step++) {
			ProbeKey k;
			k.id = int(rng() % r.ids);
			k.h = uint32_t(k.id) * r.stride;
			if (int(rng() % 100) >= r.erase_percent) {
				m[k] = step;
				ref[k.id] = step;
			} else {
				ASSERT_EQ(m.erase(k), ref.erase(k.id) == 1);
			}
			const bool at_16 = was_16 ? m.size() >= 64 : m.size() > 64; // the thresholds between 8 and 16 buckets
			resizes += at_16 != was_16;
			was_16 = at_16;
			const ProbeMap copy(m);
			for (int id = 0; id < r.ids; id++) {
				ProbeKey probe;
				probe.id = id;
				probe.h = uint32_t(id) * r.stride;
				const int *v = m.getptr(probe);
				ASSERT_EQ(v != nullptr, ref.count(id) == 1) << "step " << step << ", id " << id;
				if (v) {
					ASSERT_EQ(*v, ref[id]);
				}
				if (step % 16 == 0) {
					const int *cv = copy.getptr(probe);
					ASSERT_EQ(cv != nullptr, v != nullptr) << "copy, step " << step << ", id " << id;
					if (cv) {
						ASSERT_EQ(*cv, *v);
					}
				}
			}
		}
		EXPECT_EQ(m.size(), ref.size());
		if (r.ids > 64) {
			EXPECT_GT(resizes, 4); // the walk above crossed both ways
		}
	}
}

/* ---------------------------------------------------------------------- */
/*  Lookup index                                                          */
/* ---------------------------------------------------------------------- */

namespace {

// Two keys to a hash (ids 2n and 2n + 1), spread over the 32 bits, so that
// equal hashes, equal index tags and runs of probes all occur.
inline uint32_t pair_hash(int p_id) {
	return uint32_t(p_id / 2) * 2654435761u;
}
struct PairHasher {
	static uint32_t hash(int p_id) { return pair_hash(p_id); }
};
struct IndexedPairHasher {
	static constexpr bool LOOKUP_INDEX = true;
	static uint32_t hash(int p_id) { return pair_hash(p_id); }
};
typedef HashMap<int, int, PairHasher> PlainPairMap;
typedef HashMap<int, int, IndexedPairHasher> IndexedPairMap;

} // namespace

// The index only finds: a map with it, given the same inserts, erasures,
// copies, moves and clears as one without, walks its keys in the same order
// through growth and shrinking across several table sizes, and every
// look-up agrees with std::unordered_map, also in copies.
TEST(HashMap, LookupIndexKeepsTheOrderAndFindsWhatTheChainsFind) {
	std::mt19937 rng(7);
	PlainPairMap plain;
	IndexedPairMap indexed;
	std::unordered_map<int, int> ref;
	size_t largest = 0;
	for (int step = 0; step < 60000; step++) {
		// The key range widens, then narrows: about 2,800 keys at the most.
		const int range = step < 30000 ? 200 + step / 6 : 200 + (60000 - step) / 6;
		const int k = int(rng() % uint32_t(range));
		const uint32_t op = rng() % 100;
		if (op < 55) {
			plain[k] = step;
			indexed[k] = step;
			ref[k] = step;
		} else if (op < 97) {
			const bool had = ref.erase(k) == 1;
			ASSERT_EQ(plain.erase(k), had);
			ASSERT_EQ(indexed.erase(k), had);
		} else if (op < 98) {
			// A copy (every chain reversed), then a move back (again).
			IndexedPairMap ic(indexed);
			PlainPairMap pc(plain);
			indexed.move_from(ic);
			plain.move_from(pc);
		} else if (step % 9000 == 0) {
			plain.clear();
			indexed.clear();
			ref.clear();
		}
		largest = std::max(largest, ref.size());
		if (step % 500 == 0 || step == 59999) {
			ASSERT_EQ((walk<IndexedPairMap, int>(indexed)), (walk<PlainPairMap, int>(plain))) << "step " << step;
			const IndexedPairMap copy(indexed);
			for (int id = 0; id < range + 50; id++) {
				const int *v = indexed.getptr(id);
				const int *cv = copy.getptr(id);
				ASSERT_EQ(v != nullptr, ref.count(id) == 1) << "step " << step << ", id " << id;
				ASSERT_EQ(cv != nullptr, v != nullptr) << "copy, step " << step << ", id " << id;
				if (v) {
					ASSERT_EQ(*v, ref[id]);
					ASSERT_EQ(*cv, *v);
				}
			}
		}
	}
	EXPECT_GT(largest, 2048u); // 512 buckets at the most
	EXPECT_EQ(indexed.size(), ref.size());
}

// When a larger table cannot be made, the table in use takes the entries
// on: past two thirds of its index the index turns off and look-ups walk
// the chains; every key is still found, erased and walked, the failure
// reports as a map without index reports it, and the next table made gets
// an index again once it is read.
TEST(HashMap, LookupIndexTurnedOffStillFindsEveryKey) {
	CountingPool *pool = CountingPool::get();
	IndexedPairMap m;
	PlainPairMap plain;
	// 128 entries in 16 buckets, the most they hold, with free slots for
	// more: past 128 the table grew to 32 buckets, then shrank back.
	for (int k = 0; k < 128; k++) {
		m[k] = k;
		plain[k] = k;
	}
	for (int k : { 500, 501 }) {
		m[k] = k;
		plain[k] = k;
	}
	for (int k : { 500, 501, 127 }) {
		m.erase(k);
		plain.erase(k);
	}
	m[127] = 127;
	plain[127] = 127;
	// Look-ups that outnumber the entries: the index is made.
	for (int round = 0; round < 2; round++) {
		for (int k = 0; k < 128; k++)
			ASSERT_NE(m.getptr(k), nullptr);
	}
	// Each of the next 100 keys asks for 32 buckets, which is refused; the
	// index takes them until it would be two thirds full.
	for (int k = 128; k < 228; k++) {
		std::vector<std::string> errs[2];
		for (int side = 0; side < 2; side++) {
			pool->reset();
			pool->fail_allocs = 1;
			OutputCapture cap;
			if (side == 0)
				m[k] = k;
			else
				plain[k] = k;
			errs[side] = cap.errors();
		}
		ASSERT_FALSE(errs[0].empty()) << "key " << k;
		EXPECT_EQ(errs[0].back(), "Out of Memory");
		EXPECT_EQ(errs[0], errs[1]);
	}
	pool->reset();
	ASSERT_EQ(m.size(), 228u);
	EXPECT_EQ((walk<IndexedPairMap, int>(m)), (walk<PlainPairMap, int>(plain)));
	for (int k = 0; k < 240; k++) {
		const int *v = m.getptr(k);
		ASSERT_EQ(v != nullptr, k < 228) << k;
		if (v) {
			EXPECT_EQ(*v, k);
		}
	}
	for (int k = 0; k < 228; k += 3) {
		ASSERT_TRUE(m.erase(k));
		ASSERT_TRUE(plain.erase(k));
	}
	EXPECT_EQ((walk<IndexedPairMap, int>(m)), (walk<PlainPairMap, int>(plain)));
	// Growing now succeeds (152 entries: 32 buckets), with a new index.
	m[1000] = 1000;
	plain[1000] = 1000;
	EXPECT_EQ((walk<IndexedPairMap, int>(m)), (walk<PlainPairMap, int>(plain)));
	for (int k = 0; k < 240; k++) {
		const int *v = m.getptr(k);
		ASSERT_EQ(v != nullptr, k < 228 && k % 3 != 0) << k;
	}
	EXPECT_NE(m.getptr(1000), nullptr);
}

// Readers of one map may make its index while others read it (the look-up
// that finds the look-ups outnumbering the entries makes it, the others
// walk the chains meanwhile): every thread finds every key and its value
// before, while and after, in maps of several sizes.
TEST(HashMap, ConcurrentReadersMakeTheLookupIndexOnce) {
	for (int count : { 100, 1000, 20000 }) {
		SCOPED_TRACE(count);
		IndexedPairMap m;
		for (int k = 0; k < count; k++)
			m[k] = k * 3;
		std::vector<int> wrong(4, 0);
		varlo_test::run_together(4, [&](int p_thread) {
			for (int round = 0; round < 3; round++) {
				for (int k = 0; k < count + 10; k++) {
					const int key = (k * 7 + p_thread) % (count + 10);
					const int *v = m.getptr(key);
					if ((v != nullptr) != (key < count) || (v && *v != key * 3))
						wrong[p_thread]++;
				}
			}
		});
		EXPECT_EQ(wrong, std::vector<int>(4, 0));
	}
}

/* ---------------------------------------------------------------------- */
/*  Identity slots                                                        */
/* ---------------------------------------------------------------------- */

namespace {

// A key that may carry an identity (id + 1: keys of one identity are
// equal, as the hasher promises); the hash calls are counted (atomically:
// readers on several threads hash at once).
struct IdentityKey {
	int id = 0;
	bool with_identity = true;
	bool operator==(const IdentityKey &p_o) const { return id == p_o.id; }
};
struct IdentityHasher {
	static constexpr bool LOOKUP_INDEX = true;
	static std::atomic<int> calls;
	static uint32_t hash(const IdentityKey &p_key) {
		calls++;
		return pair_hash(p_key.id);
	}
	static uintptr_t identity(const IdentityKey &p_key) { return p_key.with_identity ? uintptr_t(p_key.id) + 1 : 0; }
};
std::atomic<int> IdentityHasher::calls{ 0 };
typedef HashMap<IdentityKey, int, IdentityHasher> IdentityMap;

IdentityKey identity_key(int p_id, bool p_with_identity) {
	IdentityKey k;
	k.id = p_id;
	k.with_identity = p_with_identity;
	return k;
}

} // namespace

// Once the index is made, a key whose identity a stored key shares is found
// without a hash; a key without one, or one whose stored key has none, or
// an absent one, is found (or not) by its hash, as before.
TEST(HashMap, IdentitySlotsFindAKeyWithoutItsHash) {
	IdentityMap m;
	for (int id = 0; id < 3000; id++)
		m[identity_key(id, id % 5 != 0)] = id * 2; // every fifth stored without identity
	for (int round = 0; round < 2; round++) { // look-ups that outnumber the entries
		for (int id = 0; id < 3000; id++)
			ASSERT_NE(m.getptr(identity_key(id, false)), nullptr);
	}
	struct Row {
		const char *name;
		bool stored_with_identity;
		bool probe_with_identity;
		bool present;
		bool hashed;
	};
	// clang-format off
	const Row rows[] = {
		{ "both with identity", true,  true,  true,  false },
		{ "probe without",      true,  false, true,  true  },
		{ "stored without",     false, true,  true,  true  },
		{ "absent",             true,  true,  false, true  },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		for (int id = 0; id < 3000; id++) {
			if ((id % 5 != 0) != row.stored_with_identity)
				continue;
			const int probe = row.present ? id : id + 100000;
			IdentityHasher::calls = 0;
			const int *v = m.getptr(identity_key(probe, row.probe_with_identity));
			ASSERT_EQ(v != nullptr, row.present) << id;
			if (v) {
				ASSERT_EQ(*v, id * 2);
			}
			ASSERT_EQ(IdentityHasher::calls != 0, row.hashed) << id;
		}
	}
}

// The identity slots follow every write: after inserts, erasures (a key
// erased is not found by its identity), copies, moves, clears and resizes
// across several table sizes, every look-up, with or without identity,
// agrees with std::unordered_map, and the order is the one without them.
TEST(HashMap, IdentitySlotsFollowEveryWrite) {
	std::mt19937 rng(5);
	IdentityMap m;
	PlainPairMap plain;
	std::unordered_map<int, int> ref;
	for (int step = 0; step < 40000; step++) {
		const int range = step < 20000 ? 300 + step / 4 : 300 + (40000 - step) / 4;
		const int k = int(rng() % uint32_t(range));
		const uint32_t op = rng() % 100;
		if (op < 55) {
			m[identity_key(k, rng() % 4 != 0)] = step;
			plain[k] = step;
			ref[k] = step;
		} else if (op < 97) {
			const bool had = ref.erase(k) == 1;
			ASSERT_EQ(m.erase(identity_key(k, rng() % 2 != 0)), had);
			ASSERT_EQ(plain.erase(k), had);
		} else if (op < 98) {
			IdentityMap c(m);
			PlainPairMap pc(plain);
			m.move_from(c);
			plain.move_from(pc);
		} else if (step % 7000 == 0) {
			m.clear();
			plain.clear();
			ref.clear();
		}
		if (step % 400 == 0 || step == 39999) {
			std::vector<int> order;
			for (const IdentityKey &key : walk<IdentityMap, IdentityKey>(m))
				order.push_back(key.id);
			ASSERT_EQ(order, (walk<PlainPairMap, int>(plain))) << "step " << step;
			for (int pass = 0; pass < 2; pass++) { // the second pass reads an index
				for (int id = 0; id < range + 50; id++) {
					for (bool with_identity : { true, false }) {
						const int *v = m.getptr(identity_key(id, with_identity));
						ASSERT_EQ(v != nullptr, ref.count(id) == 1) << "step " << step << ", id " << id;
						if (v) {
							ASSERT_EQ(*v, ref[id]);
						}
					}
				}
			}
		}
	}
	EXPECT_EQ(m.size(), ref.size());
}

// Readers that make the index make its identity slots too, while others
// read: every thread finds every key by its identity, and its value, before,
// while and after.
TEST(HashMap, ConcurrentReadersMakeTheIdentitySlotsOnce) {
	for (int count : { 100, 20000 }) {
		SCOPED_TRACE(count);
		IdentityMap m;
		for (int k = 0; k < count; k++)
			m[identity_key(k, true)] = k * 3;
		std::vector<int> wrong(4, 0);
		varlo_test::run_together(4, [&](int p_thread) {
			for (int round = 0; round < 3; round++) {
				for (int k = 0; k < count + 10; k++) {
					const int key = (k * 7 + p_thread) % (count + 10);
					const int *v = m.getptr(identity_key(key, true));
					if ((v != nullptr) != (key < count) || (v && *v != key * 3))
						wrong[p_thread]++;
				}
			}
		});
		EXPECT_EQ(wrong, std::vector<int>(4, 0));
	}
}
