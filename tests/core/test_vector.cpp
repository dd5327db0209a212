/*************************************************************************/
/*  test_vector.cpp                                                      */
/*************************************************************************/
#include "core/vector.h"
#include "counting_pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

using varlo_test::CountingPool;
using varlo_test::OutputCapture;

namespace {

// An element with a heap payload that counts live instances, so leaks and
// double destructions show as a wrong count. Relocatable bytewise.
struct Tracked {
	static int live;
	int *value;

	Tracked() :
			value(new int(0)) { live++; }
	Tracked(int v) :
			value(new int(v)) { live++; }
	Tracked(const Tracked &o) :
			value(new int(*o.value)) { live++; }
	Tracked &operator=(const Tracked &o) {
		*value = *o.value;
		return *this;
	}
	~Tracked() {
		delete value;
		live--;
	}
	bool operator==(const Tracked &o) const { return *value == *o.value; }
	bool operator<(const Tracked &o) const { return *value < *o.value; }
};
int Tracked::live = 0;

template <class T>
std::vector<int> values_of(const Vector<T> &v) {
	std::vector<int> out;
	for (int i = 0; i < v.size(); i++)
		out.push_back((int)v[i]);
	return out;
}

std::vector<int> values_of(const Vector<Tracked> &v) {
	std::vector<int> out;
	for (int i = 0; i < v.size(); i++)
		out.push_back(*v[i].value);
	return out;
}

Vector<int> make(std::initializer_list<int> p_values) {
	Vector<int> v;
	for (int x : p_values)
		v.push_back(x);
	return v;
}

struct Wide {
	int64_t x = 0;
};

// An element that counts how often it is copied and moved; a plain int
// otherwise, so bytewise relocation is fine.
struct CopyCounted {
	static int copies;
	static int moves;
	int v = 0;

	CopyCounted() {}
	CopyCounted(int p_v) :
			v(p_v) {}
	CopyCounted(const CopyCounted &o) :
			v(o.v) { copies++; }
	CopyCounted(CopyCounted &&o) noexcept :
			v(o.v) { moves++; }
	CopyCounted &operator=(const CopyCounted &o) {
		v = o.v;
		copies++;
		return *this;
	}
	CopyCounted &operator=(CopyCounted &&o) noexcept {
		v = o.v;
		moves++;
		return *this;
	}
	bool operator==(const CopyCounted &o) const { return v == o.v; }
	bool operator<(const CopyCounted &o) const { return v < o.v; }
};
int CopyCounted::copies = 0;
int CopyCounted::moves = 0;

std::vector<int> values_of(const Vector<CopyCounted> &v) {
	std::vector<int> out;
	for (int i = 0; i < v.size(); i++)
		out.push_back(v[i].v);
	return out;
}

} // namespace

// The block for n elements is the next power of two of n*sizeof(T)+8, and a
// resize that keeps the rounded size does not reach the pool at all.
TEST(Vector, BlockSizeIsNextPowerOfTwo) {
	CountingPool *pool = CountingPool::get();
	struct Row {
		int elem_size, from, to;
		int allocs, reallocs;
		size_t bytes; // size asked for by the one call made
	} rows[] = {
		{ 4, 0, 1, 1, 0, 16 }, // 12 -> 16
		{ 8, 0, 1, 1, 0, 16 }, // 16 stays 16
		{ 4, 0, 3, 1, 0, 32 }, // 20 -> 32
		{ 8, 0, 4, 1, 0, 64 }, // 40 -> 64
		{ 4, 3, 6, 0, 0, 0 }, // 32 both: no call
		{ 4, 6, 7, 0, 1, 64 }, // 36 -> 64
		{ 4, 7, 2, 0, 1, 16 }, // shrinks to 16
		{ 8, 1, 2, 0, 1, 32 }, // 24 -> 32
		{ 4, 1000, 1001, 0, 0, 0 }, // 4012 and 4008 -> 4096
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.elem_size << " bytes, " << r.from << " -> " << r.to);
		Vector<int> vi;
		Vector<Wide> vw;
		if (r.elem_size == 4)
			vi.resize(r.from);
		else
			vw.resize(r.from);
		pool->reset();
		Error err = r.elem_size == 4 ? vi.resize(r.to) : vw.resize(r.to);
		EXPECT_EQ(err, OK);
		EXPECT_EQ(pool->allocs, r.allocs);
		EXPECT_EQ(pool->reallocs, r.reallocs);
		EXPECT_EQ(r.allocs ? pool->last_alloc_size : pool->last_realloc_size, r.bytes);
		EXPECT_EQ(r.elem_size == 4 ? vi.size() : vw.size(), r.to);
	}
}

// push_back reaches the pool only when the count crosses a power-of-two
// block: at n*4+8 > 16, 32, 64, 128 for ints, n*8+8 > 16, 32 ... for 8 bytes.
TEST(Vector, PushBackReallocatesOnlyAtBlockBoundaries) {
	CountingPool *pool = CountingPool::get();
	pool->reset();
	Vector<int> vi;
	Vector<Wide> vw;
	std::vector<int> int_growth, wide_growth;
	for (int n = 1; n <= 40; n++) {
		int before = pool->reallocs;
		vi.push_back(n);
		if (pool->reallocs != before)
			int_growth.push_back(n);
		before = pool->reallocs;
		vw.push_back(Wide());
		if (pool->reallocs != before)
			wide_growth.push_back(n);
	}
	EXPECT_EQ(pool->allocs, 2);
	EXPECT_EQ(int_growth, (std::vector<int>{ 3, 7, 15, 31 }));
	EXPECT_EQ(wide_growth, (std::vector<int>{ 2, 4, 8, 16, 32 }));
	EXPECT_EQ(values_of(vi)[39], 40);
	pool->reset();
}

TEST(Vector, ResizeToZeroFreesTheBlock) {
	CountingPool *pool = CountingPool::get();
	Vector<int> v = make({ 1, 2, 3 });
	pool->reset();
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(pool->frees, 1);
	EXPECT_EQ(v.size(), 0);
	EXPECT_TRUE(v.empty());
	EXPECT_EQ(v.ptr(), nullptr);
	EXPECT_EQ(((const Vector<int> &)v).ptr(), nullptr);

	v.push_back(9);
	pool->reset();
	v.clear();
	EXPECT_EQ(pool->frees, 1);
	EXPECT_EQ(v.size(), 0);
}

// Grown elements are value-initialised: a fresh int slot reads 0, never
// whatever the pool left in the block.
TEST(Vector, GrowthValueInitialises) {
	Vector<int> v;
	v.push_back(7);
	v.resize(40);
	std::vector<int> expected(40, 0);
	expected[0] = 7;
	EXPECT_EQ(values_of(v), expected);
}

TEST(Vector, CopiesShareUntilOneWrites) {
	CountingPool *pool = CountingPool::get();
	Vector<int> a = make({ 1, 2, 3 });
	pool->reset();
	Vector<int> b = a;
	Vector<int> c;
	c = a;
	EXPECT_EQ(pool->allocs, 0);
	const Vector<int> &ca = a, &cb = b, &cc = c;
	EXPECT_EQ(ca.ptr(), cb.ptr());
	EXPECT_EQ(ca.ptr(), cc.ptr());

	// Reads never unshare.
	EXPECT_EQ(cb[1], 2);
	EXPECT_EQ(b.get(2), 3);
	EXPECT_EQ(b.find(3), 2);
	EXPECT_EQ(ca.ptr(), cb.ptr());

	b.set(0, 10);
	EXPECT_EQ(pool->allocs, 1);
	EXPECT_NE(ca.ptr(), cb.ptr());
	EXPECT_EQ(ca.ptr(), cc.ptr());
	EXPECT_EQ(values_of(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(values_of(b), (std::vector<int>{ 10, 2, 3 }));
	EXPECT_EQ(values_of(c), (std::vector<int>{ 1, 2, 3 }));

	// Every kind of writer unshares, and only its own vector changes.
	struct Row {
		const char *name;
		void (*write)(Vector<int> &);
		std::vector<int> expected;
	} rows[] = {
		{ "operator[]", [](Vector<int> &v) { v[2] = 5; }, { 1, 2, 5 } },
		{ "ptr", [](Vector<int> &v) { v.ptr()[0] = 4; }, { 4, 2, 3 } },
		{ "push_back", [](Vector<int> &v) { v.push_back(4); }, { 1, 2, 3, 4 } },
		{ "resize", [](Vector<int> &v) { v.resize(2); }, { 1, 2 } },
		{ "remove", [](Vector<int> &v) { v.remove(0); }, { 2, 3 } },
		{ "insert", [](Vector<int> &v) { v.insert(1, 8); }, { 1, 8, 2, 3 } },
		{ "invert", [](Vector<int> &v) { v.invert(); }, { 3, 2, 1 } },
		{ "sort_custom", [](Vector<int> &v) { v.sort_custom<std::greater<int> >(); }, { 3, 2, 1 } },
		{ "ordered_insert", [](Vector<int> &v) { v.ordered_insert(2); }, { 1, 2, 2, 3 } },
		{ "clear", [](Vector<int> &v) { v.clear(); }, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector<int> copy = a;
		r.write(copy);
		EXPECT_EQ(values_of(copy), r.expected);
		EXPECT_EQ(values_of(a), (std::vector<int>{ 1, 2, 3 }));
	}
}

TEST(Vector, AssignmentBetweenSharersAndToSelf) {
	Vector<Tracked> a;
	for (int i = 0; i < 5; i++)
		a.push_back(Tracked(i));
	{
		Vector<Tracked> b = a;
		b = a; // already sharing
		b = b;
		Vector<Tracked> empty;
		b = empty;
		EXPECT_EQ(b.size(), 0);
		EXPECT_EQ(values_of(a), (std::vector<int>{ 0, 1, 2, 3, 4 }));
	}
	EXPECT_EQ(Tracked::live, 5);
	a.clear();
	EXPECT_EQ(Tracked::live, 0);
}

// Random operations on Vector and std::vector side by side, with a trivial
// and a counted element type; the counted one also proves that every element
// made is destroyed exactly once.
template <class T>
void run_against_std(unsigned p_seed) {
	std::mt19937 rng(p_seed);
	Vector<T> v;
	std::vector<int> peer;
	std::vector<Vector<T> > snapshots;
	std::vector<std::vector<int> > snapshot_values;
	for (int step = 0; step < 3000; step++) {
		int op = rng() % 10;
		int val = (int)(rng() % 50);
		int n = (int)peer.size();
		switch (op) {
			case 0:
			case 1:
				ASSERT_FALSE(v.push_back(T(val)));
				peer.push_back(val);
				break;
			case 2: {
				int pos = n ? (int)(rng() % (n + 1)) : 0;
				ASSERT_EQ(v.insert(pos, T(val)), OK);
				peer.insert(peer.begin() + pos, val);
			} break;
			case 3:
				if (n) {
					int pos = (int)(rng() % n);
					v.remove(pos);
					peer.erase(peer.begin() + pos);
				}
				break;
			case 4: {
				v.erase(T(val));
				auto it = std::find(peer.begin(), peer.end(), val);
				if (it != peer.end())
					peer.erase(it);
			} break;
			case 5: {
				auto it = std::find(peer.begin(), peer.end(), val);
				ASSERT_EQ(v.find(T(val)), it == peer.end() ? -1 : (int)(it - peer.begin()));
			} break;
			case 6: {
				int new_size = (int)(rng() % 40);
				ASSERT_EQ(v.resize(new_size), OK);
				peer.resize(new_size, 0);
			} break;
			case 7:
				v.invert();
				std::reverse(peer.begin(), peer.end());
				break;
			case 8:
				if (n) {
					int pos = (int)(rng() % n);
					v.set(pos, T(val));
					peer[pos] = val;
				}
				break;
			case 9:
				// Keep a shared copy around; later writes must not reach it.
				snapshots.push_back(v);
				snapshot_values.push_back(peer);
				if (snapshots.size() > 8) {
					snapshots.erase(snapshots.begin());
					snapshot_values.erase(snapshot_values.begin());
				}
				break;
		}
		ASSERT_EQ(v.size(), (int)peer.size());
	}
	EXPECT_EQ(values_of(v), peer);
	for (size_t i = 0; i < snapshots.size(); i++)
		EXPECT_EQ(values_of(snapshots[i]), snapshot_values[i]);

	v.sort();
	std::sort(peer.begin(), peer.end());
	EXPECT_EQ(values_of(v), peer);
}

TEST(Vector, MatchesStdVectorInt) {
	for (unsigned seed : { 1u, 2u, 3u }) {
		SCOPED_TRACE(seed);
		run_against_std<int>(seed);
	}
}

TEST(Vector, MatchesStdVectorCounted) {
	for (unsigned seed : { 4u, 5u }) {
		SCOPED_TRACE(seed);
		run_against_std<Tracked>(seed);
	}
	EXPECT_EQ(Tracked::live, 0);
}

TEST(Vector, InsertPositions) {
	struct Row {
		int pos, val;
		Error err;
		std::vector<int> expected;
	} rows[] = {
		{ 0, 9, OK, { 9, 1, 2, 3 } },
		{ 1, 9, OK, { 1, 9, 2, 3 } },
		{ 3, 9, OK, { 1, 2, 3, 9 } }, // size(): appends
		{ 4, 9, ERR_INVALID_PARAMETER, { 1, 2, 3 } },
		{ -1, 9, ERR_INVALID_PARAMETER, { 1, 2, 3 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.pos);
		OutputCapture cap;
		Vector<int> v = make({ 1, 2, 3 });
		EXPECT_EQ(v.insert(r.pos, r.val), r.err);
		EXPECT_EQ(values_of(v), r.expected);
		if (r.err == OK)
			EXPECT_TRUE(cap.errors().empty());
		else
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Index p_pos out of size (size()+1)." });
	}
}

// Inserting or pushing one of the vector's own elements: the value must be
// read before the growth moves the block and the shift overwrites it.
TEST(Vector, InsertOwnElement) {
	Vector<Tracked> v;
	for (int i = 0; i < 7; i++) // 7 * 8 + 8 = 64: the next insert reallocates
		v.push_back(Tracked(i * 10));
	v.insert(0, v[6]);
	v.insert(3, v[3]);
	v.push_back(v[0]);
	EXPECT_EQ(values_of(v), (std::vector<int>{ 60, 0, 10, 20, 20, 30, 40, 50, 60, 60 }));
	v.clear();
	EXPECT_EQ(Tracked::live, 0);
}

// Elements are copied only where a caller's value must be kept: once for a
// value passed by reference or as a named object, never to shift the tail,
// to hand on a value push_back already owns, or to swap.
TEST(Vector, ShiftsAndAppendsDoNotCopyElements) {
	struct Row {
		const char *name;
		void (*op)(Vector<CopyCounted> &);
		int copies;
		std::vector<int> expected;
	} rows[] = {
		{ "push_back named", [](Vector<CopyCounted> &v) { CopyCounted c(9); v.push_back(c); }, 1, { 0, 1, 2, 3, 4, 5, 6, 9 } },
		{ "push_back temporary", [](Vector<CopyCounted> &v) { v.push_back(CopyCounted(9)); }, 0, { 0, 1, 2, 3, 4, 5, 6, 9 } },
		// 7 elements fill a 64-byte block: this one reallocates first.
		{ "push_back growing", [](Vector<CopyCounted> &v) { v.push_back(CopyCounted(9)); v.push_back(CopyCounted(8)); }, 0, { 0, 1, 2, 3, 4, 5, 6, 9, 8 } },
		{ "insert front", [](Vector<CopyCounted> &v) { v.insert(0, CopyCounted(9)); }, 1, { 9, 0, 1, 2, 3, 4, 5, 6 } },
		{ "insert middle", [](Vector<CopyCounted> &v) { v.insert(3, CopyCounted(9)); }, 1, { 0, 1, 2, 9, 3, 4, 5, 6 } },
		{ "insert own element", [](Vector<CopyCounted> &v) { v.insert(1, v[5]); }, 1, { 0, 5, 1, 2, 3, 4, 5, 6 } },
		{ "remove front", [](Vector<CopyCounted> &v) { v.remove(0); }, 0, { 1, 2, 3, 4, 5, 6 } },
		{ "remove middle", [](Vector<CopyCounted> &v) { v.remove(3); }, 0, { 0, 1, 2, 4, 5, 6 } },
		{ "remove last", [](Vector<CopyCounted> &v) { v.remove(6); }, 0, { 0, 1, 2, 3, 4, 5 } },
		{ "invert", [](Vector<CopyCounted> &v) { v.invert(); }, 0, { 6, 5, 4, 3, 2, 1, 0 } },
		{ "set temporary", [](Vector<CopyCounted> &v) { v.set(2, CopyCounted(9)); }, 0, { 0, 1, 9, 3, 4, 5, 6 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector<CopyCounted> v;
		for (int i = 0; i < 7; i++)
			v.push_back(CopyCounted(i));
		CopyCounted::copies = 0;
		r.op(v);
		EXPECT_EQ(CopyCounted::copies, r.copies);
		EXPECT_EQ(values_of(v), r.expected);
	}
}

// Moving a vector hands over its block: no copy of any element, no count
// change, and the source is left empty.
TEST(Vector, MoveTakesTheBlock) {
	CountingPool *pool = CountingPool::get();
	Vector<Tracked> a;
	for (int i = 0; i < 3; i++)
		a.push_back(Tracked(i));
	const Tracked *block = ((const Vector<Tracked> &)a).ptr();
	pool->reset();
	Vector<Tracked> b(static_cast<Vector<Tracked> &&>(a));
	EXPECT_EQ(((const Vector<Tracked> &)b).ptr(), block);
	EXPECT_EQ(a.size(), 0);

	// Assigning a move drops the target's old block; a shared block keeps
	// exactly the sharers that remain.
	Vector<Tracked> c;
	c.push_back(Tracked(7));
	Vector<Tracked> d = b; // shares with b
	c = static_cast<Vector<Tracked> &&>(b);
	EXPECT_EQ(values_of(c), (std::vector<int>{ 0, 1, 2 }));
	EXPECT_EQ(b.size(), 0);
	d = static_cast<Vector<Tracked> &&>(c); // both held the same block
	EXPECT_EQ(c.size(), 0);
	EXPECT_EQ(values_of(d), (std::vector<int>{ 0, 1, 2 }));
	d = static_cast<Vector<Tracked> &&>(d); // self-move changes nothing
	EXPECT_EQ(values_of(d), (std::vector<int>{ 0, 1, 2 }));
	EXPECT_EQ(pool->allocs, 1); // c's one-element block, and nothing else
	d.clear();
	EXPECT_EQ(Tracked::live, 0);
	EXPECT_EQ(pool->frees, 2); // c's old block, then the shared one
	pool->reset();
}

TEST(Vector, OrderedInsertKeepsEqualsInArrivalOrder) {
	// Pairs ordered by key only; the tag shows where equal keys landed.
	struct Keyed {
		int key = 0, tag = 0;
		bool operator<(const Keyed &o) const { return key < o.key; }
	};
	Vector<Keyed> v;
	int keys[] = { 5, 1, 5, 3, 1, 5, 9, 0 };
	for (int i = 0; i < 8; i++)
		v.ordered_insert(Keyed{ keys[i], i });
	std::vector<std::pair<int, int> > got;
	for (int i = 0; i < v.size(); i++)
		got.push_back({ v[i].key, v[i].tag });
	EXPECT_EQ(got, (std::vector<std::pair<int, int> >{ { 0, 7 }, { 1, 1 }, { 1, 4 }, { 3, 3 }, { 5, 0 }, { 5, 2 }, { 5, 5 }, { 9, 6 } }));
}

TEST(Vector, FindEraseInvert) {
	Vector<int> empty;
	EXPECT_EQ(empty.find(3), -1);

	struct Row {
		std::vector<int> in;
		int erase;
		std::vector<int> after_erase;
		std::vector<int> inverted;
	} rows[] = {
		{ {}, 1, {}, {} },
		{ { 4 }, 4, {}, {} },
		{ { 1, 2, 1 }, 1, { 2, 1 }, { 1, 2 } },
		{ { 1, 2, 3 }, 7, { 1, 2, 3 }, { 3, 2, 1 } }, // absent: no change, no report
		{ { 1, 2, 3, 4, 5 }, 3, { 1, 2, 4, 5 }, { 5, 4, 2, 1 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in.size());
		OutputCapture cap;
		Vector<int> v;
		for (int x : r.in)
			v.push_back(x);
		v.erase(r.erase);
		EXPECT_EQ(values_of(v), r.after_erase);
		v.invert();
		EXPECT_EQ(values_of(v), r.inverted);
		EXPECT_TRUE(cap.errors().empty());
	}
	Vector<int> odd = make({ 1, 2, 3 });
	odd.invert();
	EXPECT_EQ(values_of(odd), (std::vector<int>{ 3, 2, 1 }));
}

// Out-of-range access, bad sizes and removal from empty: the fixed report,
// a neutral result and an unchanged vector.
TEST(Vector, BadInputReportsAndLeavesVectorUnchanged) {
	const std::string index_msg = "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux";
	const std::string remove_msg = "Index p_index out of size (size()).";
	struct Row {
		const char *name;
		std::vector<int> in;
		int (*op)(Vector<int> &);
		int result;
		std::string message;
	} rows[] = {
		{ "get past end", { 1, 2 }, [](Vector<int> &v) { return v.get(2); }, 0, index_msg },
		{ "get negative", { 1, 2 }, [](Vector<int> &v) { return v.get(-1); }, 0, index_msg },
		{ "get empty", {}, [](Vector<int> &v) { return v.get(0); }, 0, index_msg },
		{ "const [] past end", { 1 }, [](Vector<int> &v) { return ((const Vector<int> &)v)[1]; }, 0, index_msg },
		{ "writable [] past end", { 1 }, [](Vector<int> &v) { return v[5] = 3; }, 3, index_msg },
		{ "set past end", { 1 }, [](Vector<int> &v) { v.set(1, 4); return 0; }, 0, index_msg },
		{ "remove past end", { 1, 2 }, [](Vector<int> &v) { v.remove(2); return 0; }, 0, remove_msg },
		{ "remove negative", { 1, 2 }, [](Vector<int> &v) { v.remove(-1); return 0; }, 0, remove_msg },
		{ "remove from empty", {}, [](Vector<int> &v) { v.remove(0); return 0; }, 0, remove_msg },
		{ "resize negative", { 1, 2 }, [](Vector<int> &v) { return (int)v.resize(-1); }, (int)ERR_INVALID_PARAMETER, "Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER" },
		// 2^29 ints would be 2^31 + 8 bytes: past what the 32-bit size rule can describe.
		{ "resize past 32 bits", { 1, 2 }, [](Vector<int> &v) { return (int)v.resize(1 << 29); }, (int)ERR_OUT_OF_MEMORY, "Condition ' !_get_alloc_size_checked(p_size, &alloc_size) ' is true. returned: ERR_OUT_OF_MEMORY" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Vector<int> v;
		for (int x : r.in)
			v.push_back(x);
		OutputCapture cap;
		EXPECT_EQ(r.op(v), r.result);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ r.message });
		EXPECT_EQ(values_of(v), r.in);
	}
	// A write into the stand-in of a failed access does not leak into the next one.
	OutputCapture cap;
	Vector<int> v;
	v[3] = 42;
	EXPECT_EQ(v.get(3), 0);
}

TEST(Vector, OutOfMemoryPaths) {
	CountingPool *pool = CountingPool::get();
	const std::string alloc_msg = "Condition ' !_ptr ' is true. returned: ERR_OUT_OF_MEMORY";
	const std::string realloc_msg = "Condition ' !_ptrnew ' is true. returned: ERR_OUT_OF_MEMORY";
	{
		OutputCapture cap;
		Vector<int> v;
		pool->reset();
		pool->fail_allocs = 1;
		EXPECT_TRUE(v.push_back(1));
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ alloc_msg, "Condition ' err ' is true. returned: true" }));
		EXPECT_EQ(v.size(), 0);
	}
	{
		OutputCapture cap;
		Vector<int> v = make({ 1, 2, 3 });
		pool->reset();
		pool->fail_reallocs = 1;
		EXPECT_EQ(v.resize(10), ERR_OUT_OF_MEMORY);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ realloc_msg });
		EXPECT_EQ(values_of(v), (std::vector<int>{ 1, 2, 3 }));
	}
	{
		// A growth failure inside insert leaves the vector as it was.
		OutputCapture cap;
		Vector<int> w;
		w.resize(14); // 14 * 4 + 8 = 64 bytes: one more element needs 128
		w.set(0, 3);
		pool->reset();
		pool->fail_reallocs = 1;
		EXPECT_EQ(w.insert(0, 5), ERR_OUT_OF_MEMORY);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ realloc_msg });
		EXPECT_EQ(w.size(), 14);
		EXPECT_EQ(w[0], 3);
	}
	{
		// A failed shrink keeps the old block holding exactly the live elements.
		OutputCapture cap;
		Vector<Tracked> v;
		for (int i = 0; i < 10; i++)
			v.push_back(Tracked(i));
		pool->reset();
		pool->fail_reallocs = 1;
		EXPECT_EQ(v.resize(2), ERR_OUT_OF_MEMORY);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ realloc_msg });
		EXPECT_EQ(values_of(v), (std::vector<int>{ 0, 1 }));
		EXPECT_EQ(Tracked::live, 2);
		v.clear();
		EXPECT_EQ(Tracked::live, 0);
	}
	{
		// Unsharing that cannot allocate writes nothing into the shared block.
		OutputCapture cap;
		Vector<int> a = make({ 1, 2 });
		Vector<int> b = a;
		pool->reset();
		pool->fail_allocs = 1;
		b[0] = 5;
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !mem_new ' is true. returned: false" });
		EXPECT_EQ(values_of(a), (std::vector<int>{ 1, 2 }));
		EXPECT_EQ(values_of(b), (std::vector<int>{ 1, 2 }));
	}
	pool->reset();
}

TEST(Vector, SortAndSortCustom) {
	Vector<int> v = make({ 5, -1, 3, 3, 0, 12, -7 });
	v.sort();
	EXPECT_EQ(values_of(v), (std::vector<int>{ -7, -1, 0, 3, 3, 5, 12 }));
	v.sort_custom<std::greater<int> >();
	EXPECT_EQ(values_of(v), (std::vector<int>{ 12, 5, 3, 3, 0, -1, -7 }));
	Vector<int> none;
	none.sort();
	EXPECT_EQ(none.size(), 0);
}

// Copies of one block made, written and dropped on several threads at once:
// the shared original never changes and every copy sees its own writes.
TEST(Vector, SharedBlocksAcrossThreads) {
	Vector<int> original;
	for (int i = 0; i < 100; i++)
		original.push_back(i);
	std::atomic<int> failures(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&original, &failures, t]() {
			for (int round = 0; round < 2000; round++) {
				Vector<int> copy = original;
				copy.set(round % 100, -t);
				if (copy[round % 100] != -t || copy[(round + 1) % 100] != (round + 1) % 100)
					failures++;
			}
		});
	}
	for (std::thread &th : threads)
		th.join();
	EXPECT_EQ(failures.load(), 0);
	for (int i = 0; i < 100; i++)
		ASSERT_EQ(original[i], i);
}
