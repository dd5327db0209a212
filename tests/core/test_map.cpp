/*************************************************************************/
/*  test_map.cpp                                                         */
/*************************************************************************/
#include "core/map.h"
#include "core/set.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

/* ---------------------------------------------------------------------- */
/*  Tree inspection                                                       */
/* ---------------------------------------------------------------------- */

// The leading fields of a tree node, in their documented order; read with
// memcpy at these offsets, so no node is accessed through a foreign type.
struct NodeLinks {
	// The struct starts with an int before the pointers, so a 64-bit build usually pads after
	// color. Using offsetof takes that padding in, and the offsets hold only while real nodes
	// begin with these types in this order.
	int color;
	void *right;
	void *left;
	void *parent;
	void *next;
	void *prev;
};

// Must match the numbers the trees store in the color field, since the checks below read that
// field raw.
const int RED = 0;
const int BLACK = 1;

// F cannot be deduced and is named by the caller; it sets both the number of bytes copied and the
// type returned.
template <class F>
F field(const void *p_node, size_t p_offset) {
	F out;
	memcpy(&out, (const char *)p_node + p_offset, sizeof(F));
	return out;
}
int color_of(const void *n) { return field<int>(n, offsetof(NodeLinks, color)); }
const void *left_of(const void *n) { return field<void *>(n, offsetof(NodeLinks, left)); }
const void *right_of(const void *n) { return field<void *>(n, offsetof(NodeLinks, right)); }
const void *parent_of(const void *n) { return field<void *>(n, offsetof(NodeLinks, parent)); }

// Compared by address: absent children and the head node's parent point here, so walks end on NIL
// and not on a null pointer.
const void *const NIL = &_GlobalNilClass::_nil;

// One recursive walk gathers the in-order node sequence and tests the links and colours on the
// way. A failure does not stop the walk, so tree_ok looks at ok only after it returns.
struct TreeCheck {
	std::vector<const void *> inorder;
	bool ok = true;
	std::string why;

	void fail(const std::string &p_why) {
		// Keeps the text of the first failure met; later ones are often just consequences of it.
		if (ok)
			why = p_why;
		ok = false;
	}

	// Black height of the subtree; checks colours and parent links.
	int walk(const void *n, const void *p_parent) {
		// The sentinel counts as one black level, so a red leaf returns 1 and a black leaf returns
		// 2.
		if (n == NIL)
			return 1;
		if (parent_of(n) != p_parent)
			fail("parent link");
		// Looks only from a node down to its children, so a red root passes here; tree_ok tests
		// the root's colour itself.
		if (color_of(n) == RED && (color_of_child(left_of(n)) == RED || color_of_child(right_of(n)) == RED))
			fail("red node with red child");
		int lh = walk(left_of(n), n);
		// Pushing between the two recursive calls is what makes the sequence in-order: left
		// subtree, node, right subtree.
		inorder.push_back(n);
		int rh = walk(right_of(n), n);
		if (lh != rh)
			fail("black heights differ");
		// When the two heights differ, the left one is passed up so that the walk can go on. A
		// black node over two red leaves gives 1 + 1 = 2.
		return lh + (color_of(n) == BLACK ? 1 : 0);
	}
	static int color_of_child(const void *n) { return n == NIL ? BLACK : color_of(n); }
};

// Checks the red-black invariants of the tree holding p_any (any element)
// and that the in-order walk is the threaded order from p_front. Keys are
// compared by the caller through the returned in-order sequence.
template <class E>
::testing::AssertionResult tree_ok(const E *p_front, int p_size) {
	// A null front is accepted only with size 0. An emptied map may still own its head node, which
	// is not inspected on this path.
	if (!p_front)
		return p_size == 0 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no front, size " << p_size;
	// Climb to the actual root: the node whose parent is the head node,
	// whose own parent is the sentinel.
	const void *root = p_front;
	// Stops when the grandparent is NIL. With a single element the loop body never runs: its
	// parent is the head, and the head's parent is NIL.
	while (parent_of(parent_of(root)) != NIL)
		root = parent_of(root);
	const void *head = parent_of(root);
	// The whole tree hangs from the head's left link; the head's right link stays NIL.
	if (left_of(head) != root || right_of(head) != NIL || color_of(head) != BLACK)
		return ::testing::AssertionFailure() << "head node layout";
	if (color_of(root) != BLACK)
		return ::testing::AssertionFailure() << "root not black";

	TreeCheck c;
	// Passing the head as the expected parent puts the root's own parent link under the same check
	// as the others.
	c.walk(root, head);
	if (!c.ok)
		return ::testing::AssertionFailure() << c.why;
	if ((int)c.inorder.size() != p_size)
		return ::testing::AssertionFailure() << "tree holds " << c.inorder.size() << ", size " << p_size;
	const E *e = p_front;
	for (const void *n : c.inorder) {
		// Comparing before next() also covers a thread that ends early: e is then null, differs
		// from n, and the function returns before e is dereferenced.
		if (e != n)
			return ::testing::AssertionFailure() << "threaded order differs from the tree";
		e = e->next();
	}
	if (e)
		return ::testing::AssertionFailure() << "thread runs past the tree";
	// The trees all share this one node, so a link or colour left in it by an erasure in one tree
	// would mislead the walks of the others.
	if (color_of(NIL) != BLACK || left_of(NIL) != NIL || right_of(NIL) != NIL || parent_of(NIL) != NIL)
		return ::testing::AssertionFailure() << "sentinel changed";
	return ::testing::AssertionSuccess();
}

template <class K, class V, class C, class A>
std::vector<std::pair<K, V> > forward(const Map<K, V, C, A> &p_map) {
	std::vector<std::pair<K, V> > out;
	for (const typename Map<K, V, C, A>::Element *E = p_map.front(); E; E = E->next())
		out.push_back({ E->key(), E->value() });
	return out;
}

template <class K, class V, class C, class A>
std::vector<std::pair<K, V> > backward(const Map<K, V, C, A> &p_map) {
	std::vector<std::pair<K, V> > out;
	for (const typename Map<K, V, C, A>::Element *E = p_map.back(); E; E = E->prev())
		out.push_back({ E->key(), E->value() });
	return out;
}

// Accepts only maps with the default comparator and allocator, so the expected order is that of
// std::map. The contents are compared both ways before the structure, because tree_ok checks links
// and colours but not key order.
template <class K, class V>
::testing::AssertionResult same_as(const Map<K, V> &p_map, const std::map<K, V> &p_ref) {
	std::vector<std::pair<K, V> > ref(p_ref.begin(), p_ref.end());
	if (forward(p_map) != ref)
		return ::testing::AssertionFailure() << "forward walk differs";
	std::vector<std::pair<K, V> > rev(ref.rbegin(), ref.rend());
	if (backward(p_map) != rev)
		return ::testing::AssertionFailure() << "backward walk differs";
	if (p_map.size() != (int)p_ref.size())
		return ::testing::AssertionFailure() << "size differs";
	return tree_ok(p_map.front(), p_map.size());
}

template <class T>
::testing::AssertionResult same_as(const Set<T> &p_set, const std::set<T> &p_ref) {
	std::vector<T> got;
	for (const typename Set<T>::Element *E = p_set.front(); E; E = E->next())
		got.push_back(E->get());
	std::vector<T> back;
	for (const typename Set<T>::Element *E = p_set.back(); E; E = E->prev())
		back.push_back(E->get());
	if (got != std::vector<T>(p_ref.begin(), p_ref.end()))
		return ::testing::AssertionFailure() << "forward walk differs";
	if (back != std::vector<T>(p_ref.rbegin(), p_ref.rend()))
		return ::testing::AssertionFailure() << "backward walk differs";
	if (p_set.size() != (int)p_ref.size())
		return ::testing::AssertionFailure() << "size differs";
	return tree_ok(p_set.front(), p_set.size());
}

// Allocator policy counting live blocks, failing on demand.
struct TestAllocator {
	// Shared by every CMap and CSet and kept from one test to the next, so a test that expects
	// exact counts sets it to 0 first.
	static int live;
	static int fail;
	static void *alloc(size_t p_bytes) {
		// Counts down one per refused request: fail = 1 refuses just the next allocation. A
		// refused request leaves live unchanged.
		if (fail > 0) {
			fail--;
			return nullptr;
		}
		live++;
		return DefaultAllocator::alloc(p_bytes);
	}
	static void free(void *p_ptr) {
		live--;
		DefaultAllocator::free(p_ptr);
	}
};
int TestAllocator::live = 0;
int TestAllocator::fail = 0;

typedef Map<int, int, Comparator<int>, TestAllocator> CMap;
typedef Set<int, Comparator<int>, TestAllocator> CSet;

struct IntGreater {
	bool operator()(int a, int b) const { return a > b; }
};

// Ordered by `key` alone, so equivalent values can differ in `tag`.
struct Tagged {
	int key;
	int tag;
	bool operator<(const Tagged &p_o) const { return key < p_o.key; }
};

} // namespace

/* ---------------------------------------------------------------------- */
/*  Map                                                                   */
/* ---------------------------------------------------------------------- */

TEST(Map, EmptyMap) {
	TestAllocator::live = 0;
	OutputCapture cap;
	{
		CMap m;
		// The const reference selects the const operator[], which reports a miss; the non-const
		// one would insert the key.
		const CMap &cm = m;
		EXPECT_EQ(m.size(), 0);
		EXPECT_TRUE(m.empty());
		EXPECT_EQ(m.front(), nullptr);
		EXPECT_EQ(m.back(), nullptr);
		EXPECT_EQ(m.find(1), nullptr);
		EXPECT_EQ(cm.find(1), nullptr);
		EXPECT_FALSE(m.has(1));
		EXPECT_FALSE(m.erase(1));
		m.clear();
		EXPECT_EQ(cm[3], 0);
		// The head node is allocated with the first insertion, so nothing done to an empty map
		// takes a block.
		EXPECT_EQ(TestAllocator::live, 0);
	}
	// A single report is expected, the one from cm[3]: find, has, erase and clear must be silent
	// on an empty map.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !_data._root ' is true. returned: *(V*)__null" }));
}

TEST(Map, MatchesStdMapUnderRandomOperations) {
	// A fixed seed repeats the same operations on each run, so a failure can be reproduced.
	std::mt19937 rng(99);
	// With 8 keys the map keeps hitting present keys and running nearly empty; with 5000 the tree
	// grows deep and misses are common.
	for (int range : { 8, 200, 5000 }) {
		SCOPED_TRACE(range);
		Map<int, int> m;
		std::map<int, int> ref;
		for (int step = 0; step < 20000; step++) {
			int k = (int)(rng() % range);
			int op = (int)(rng() % 4);
			if (op == 0) {
				m.insert(k, step);
				ref[k] = step;
			} else if (op == 1) {
				// Relies on an absent key starting at 0 in both containers, so a first += 1 gives
				// 1.
				m[k] += 1;
				ref[k] += 1;
			} else if (op == 2) {
				ASSERT_EQ(m.erase(k), ref.erase(k) == 1);
			} else {
				Map<int, int>::Element *e = m.find(k);
				ASSERT_EQ(e != nullptr, ref.count(k) == 1);
				if (e) {
					ASSERT_EQ(e->key(), k);
					// ref[k] cannot insert here, because the assertion above has shown that k is
					// present.
					ASSERT_EQ(e->get(), ref[k]);
					// Erases through the element half of the time, so this overload is mixed with
					// the erase by key above.
					if (rng() % 2) {
						m.erase(e);
						ref.erase(k);
					}
				}
			}
			// A full comparison visits every element, so it runs only at steps 0, 997, ... 19940:
			// 21 times per range.
			if (step % 997 == 0) {
				ASSERT_TRUE(same_as(m, ref));
			}
		}
		ASSERT_TRUE(same_as(m, ref));
		// Drain completely, in a scattered order.
		while (!ref.empty()) {
			auto it = ref.begin();
			std::advance(it, rng() % ref.size());
			// The map is erased first because ref.erase(it) invalidates the iterator that supplies
			// the key.
			ASSERT_TRUE(m.erase(it->first));
			ref.erase(it);
		}
		ASSERT_TRUE(same_as(m, ref));
		EXPECT_EQ(m.front(), nullptr);
	}
}

TEST(Map, AscendingAndDescendingInsertionsStayBalanced) {
	// Sorted input is the worst case for a tree without rebalancing: it would become a chain of
	// 4096 nodes.
	for (bool ascending : { true, false }) {
		SCOPED_TRACE(ascending);
		Map<int, int> m;
		std::map<int, int> ref;
		for (int i = 0; i < 4096; i++) {
			int k = ascending ? i : -i;
			m[k] = i;
			ref[k] = i;
		}
		ASSERT_TRUE(same_as(m, ref));
		// Red-black height bound: at most 2 log2(n + 1) = 24 levels.
		int depth = 0;
		// Climbs from the smallest element to the sentinel, so the count includes the head node.
		// For n = 4096 the bound is 2 * log2(4097), just over 24.
		for (const void *n = m.front(); n != NIL; n = parent_of(n))
			depth++;
		EXPECT_LE(depth - 1, 24); // minus the head node
	}
}

TEST(Map, InsertPresentKeyReplacesValueInSameElement) {
	Map<int, std::string> m;
	Map<int, std::string>::Element *e = m.insert(5, "a");
	m.insert(3, "b");
	EXPECT_EQ(m.insert(5, "c"), e);
	EXPECT_EQ(e->value(), "c");
	EXPECT_EQ(m.size(), 2);
	m[5] = "d";
	EXPECT_EQ(e->get(), "d");
	EXPECT_EQ(m.size(), 2);
}

TEST(Map, IndexingAbsentKeyInsertsDefault) {
	Map<int, int> m;
	m.insert(1, 10);
	int &v = m[7];
	EXPECT_EQ(v, 0);
	EXPECT_EQ(m.size(), 2);
	EXPECT_TRUE(m.has(7));

	const Map<int, int> &cm = m;
	EXPECT_EQ(cm[1], 10);
	OutputCapture cap;
	// A miss in a map that has a root fails on the missing element, so its report differs from the
	// one for a map never inserted into.
	EXPECT_EQ(cm[2], 0);
	EXPECT_EQ(m.size(), 2);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !e ' is true. returned: *(V*)__null" }));
}

TEST(Map, ErasingTwoChildNodeKeepsOtherHandles) {
	Map<int, int> m;
	std::map<int, Map<int, int>::Element *> handles;
	// This order needs recolouring but no rotation, so 25 ends up with children 10 and 30, and its
	// in-order successor 27 lies deeper, under 30.
	for (int k : { 50, 25, 75, 10, 30, 60, 90, 5, 27, 35 })
		handles[k] = m.insert(k, k * 10);
	// 25 has two children; so does the root (50).
	for (int gone : { 25, 50 }) {
		SCOPED_TRACE(gone);
		// An erasure that copied the successor's key and value into the erased node and freed the
		// successor would break the handle to 27 here, and to 60 when 50 goes.
		m.erase(handles[gone]);
		handles.erase(gone);
		for (auto &h : handles) {
			EXPECT_EQ(h.second->key(), h.first);
			EXPECT_EQ(h.second->value(), h.first * 10);
		}
		ASSERT_TRUE(tree_ok(m.front(), m.size()));
	}
	std::vector<int> keys;
	for (Map<int, int>::Element *E = m.front(); E; E = E->next())
		keys.push_back(E->key());
	EXPECT_EQ(keys, (std::vector<int>{ 5, 10, 27, 30, 35, 60, 75, 90 }));
}

TEST(Map, HeadNodeLifetime) {
	TestAllocator::live = 0;
	CMap m;
	m.insert(1, 1);
	EXPECT_EQ(TestAllocator::live, 2); // head + element
	EXPECT_TRUE(m.erase(1)); // by key: the head stays
	EXPECT_EQ(TestAllocator::live, 1);
	EXPECT_EQ(m.size(), 0);
	EXPECT_EQ(m.front(), nullptr);
	CMap::Element *e = m.insert(2, 2); // a later insertion works
	EXPECT_EQ(m.front(), e);
	m.erase(e); // by element: the head goes with the last one
	EXPECT_EQ(TestAllocator::live, 0);
	// The head was freed with the last element, so this insertion allocates a head and an element
	// again, and clear must return both.
	m.insert(3, 3);
	m.clear();
	EXPECT_EQ(TestAllocator::live, 0);
	EXPECT_EQ(m.front(), nullptr);
}

TEST(Map, FailedNodeAllocation) {
	CMap m;
	// Gets the head node allocated beforehand, so that the refused requests below are those for
	// the element nodes.
	m.insert(1, 1);
	TestAllocator::fail = 1;
	EXPECT_EQ(m.insert(2, 2), nullptr);
	TestAllocator::fail = 1;
	OutputCapture cap;
	EXPECT_EQ(m[3], 0);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !e ' is true. returned: *(V*)__null" }));
	EXPECT_EQ(m.size(), 1);
	EXPECT_TRUE(tree_ok(m.front(), m.size()));
	// Zero shows that both failing calls did ask for memory and used up their refusal.
	EXPECT_EQ(TestAllocator::fail, 0);
}

// The default value a failed lookup hands back is per thread.
TEST(Map, MissValueIsPerThread) {
	Map<int, int> m;
	m.insert(1, 1);
	const Map<int, int> &cm = m;
	OutputCapture cap;
	const int *mine = &cm[2];
	const int *theirs = nullptr;
	std::thread other([&]() { theirs = &cm[3]; }); // reports into cap: this thread waits in join
	other.join();
	// Only the addresses are compared; theirs must not be dereferenced, as its thread has ended.
	EXPECT_NE(mine, theirs);
	EXPECT_EQ(cap.errors().size(), 2u);
}

TEST(Map, CopyAndSelfAssignment) {
	Map<int, std::string> a;
	for (int k : { 3, 1, 2 })
		a[k] = std::to_string(k);
	// An assignment that cleared the target before reading the source would lose all three entries
	// here.
	a = a;
	EXPECT_EQ(forward(a), (std::vector<std::pair<int, std::string> >{ { 1, "1" }, { 2, "2" }, { 3, "3" } }));

	Map<int, std::string> b(a);
	Map<int, std::string> c;
	// Gives c an entry of its own, which the assignment must discard and not merge.
	c[9] = "x";
	c = a;
	EXPECT_NE(b.front(), a.front());
	a.clear();
	EXPECT_EQ(forward(b), (std::vector<std::pair<int, std::string> >{ { 1, "1" }, { 2, "2" }, { 3, "3" } }));
	EXPECT_EQ(forward(c), forward(b));
	EXPECT_TRUE(tree_ok(c.front(), c.size()));
}

TEST(Map, CustomComparatorOrder) {
	Map<int, int, IntGreater> m;
	for (int k : { 2, 9, 4, 1 })
		m[k] = k;
	std::vector<int> keys;
	for (Map<int, int, IntGreater>::Element *E = m.front(); E; E = E->next())
		keys.push_back(E->key());
	EXPECT_EQ(keys, (std::vector<int>{ 9, 4, 2, 1 }));
}

// Erasures in separate maps on separate threads must not disturb each other
// through the one sentinel every tree shares.
TEST(Map, ConcurrentErasuresInSeparateMaps) {
	const int threads = 4;
	// Sized before any thread starts, so the vectors never reallocate, and each thread touches
	// only its own index.
	std::vector<Map<int, int> > maps(threads);
	std::vector<std::map<int, int> > refs(threads);
	std::vector<std::thread> pool;
	for (int t = 0; t < threads; t++) {
		// t is captured by value because the loop goes on changing it; the captured vectors
		// outlive the threads, which are joined below.
		pool.emplace_back([&, t]() {
			std::mt19937 rng(t + 1);
			for (int step = 0; step < 200000; step++) {
				int k = (int)(rng() % 512);
				if (rng() % 2) {
					maps[t][k] = step;
					refs[t][k] = step;
				} else {
					maps[t].erase(k);
					refs[t].erase(k);
				}
			}
		});
	}
	for (std::thread &th : pool)
		th.join();
	for (int t = 0; t < threads; t++) {
		SCOPED_TRACE(t);
		EXPECT_TRUE(same_as(maps[t], refs[t]));
	}
}

/* ---------------------------------------------------------------------- */
/*  Set                                                                   */
/* ---------------------------------------------------------------------- */

TEST(Set, EmptySet) {
	CSet s;
	EXPECT_EQ(s.size(), 0);
	EXPECT_EQ(s.front(), nullptr);
	EXPECT_EQ(s.back(), nullptr);
	EXPECT_EQ(s.find(1), nullptr);
	EXPECT_EQ(s.lower_bound(1), nullptr);
	EXPECT_FALSE(s.has(1));
	EXPECT_FALSE(s.erase(1));
	s.clear();
}

TEST(Set, MatchesStdSetUnderRandomOperations) {
	std::mt19937 rng(7);
	for (int range : { 8, 300, 5000 }) {
		SCOPED_TRACE(range);
		Set<int> s;
		std::set<int> ref;
		for (int step = 0; step < 20000; step++) {
			int v = (int)(rng() % range);
			switch (rng() % 3) {
				case 0: {
					Set<int>::Element *e = s.insert(v);
					ASSERT_EQ(e->get(), v);
					ref.insert(v);
				} break;
				case 1:
					ASSERT_EQ(s.erase(v), ref.erase(v) == 1);
					break;
				default: {
					Set<int>::Element *e = s.find(v);
					ASSERT_EQ(e != nullptr, ref.count(v) == 1);
					if (e) {
						// Every hit is erased through its element, whereas case 1 erases by value.
						s.erase(e);
						ref.erase(v);
					}
				}
			}
			if (step % 997 == 0) {
				ASSERT_TRUE(same_as(s, ref));
			}
		}
		ASSERT_TRUE(same_as(s, ref));
	}
}

TEST(Set, InsertEquivalentKeepsStoredValue) {
	Set<Tagged> s;
	Set<Tagged>::Element *e = s.insert({ 4, 1 });
	s.insert({ 2, 1 });
	// The same element comes back with tag 1 still in it; Map, by contrast, replaces the value on
	// a repeated insertion.
	EXPECT_EQ(s.insert({ 4, 2 }), e);
	EXPECT_EQ(e->get().tag, 1);
	EXPECT_EQ(s.size(), 2);
}

TEST(Set, LowerBound) {
	Set<int> s;
	for (int v : { 10, 20, 30, 40, 50 })
		s.insert(v);
	struct Row {
		int value;
		int expected; // -1: null
	} rows[] = {
		{ -5, 10 },
		{ 10, 10 },
		{ 11, 20 },
		{ 29, 30 },
		{ 30, 30 },
		{ 45, 50 },
		{ 50, 50 },
		{ 51, -1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.value);
		Set<int>::Element *e = s.lower_bound(r.value);
		// A negative number can stand for null because all the stored values are positive.
		if (r.expected < 0) {
			EXPECT_EQ(e, nullptr);
		} else {
			ASSERT_NE(e, nullptr);
			EXPECT_EQ(e->get(), r.expected);
		}
	}
	EXPECT_EQ(s.lower_bound(-5), s.front());
}

TEST(Set, LowerBoundMatchesStd) {
	std::mt19937 rng(3);
	Set<int> s;
	std::set<int> ref;
	for (int i = 0; i < 500; i++) {
		int v = (int)(rng() % 2000);
		s.insert(v);
		ref.insert(v);
	}
	// Drawn values lie in 0 to 1999, so the queries also cover one below any value and two above.
	for (int q = -1; q <= 2001; q++) {
		auto it = ref.lower_bound(q);
		Set<int>::Element *e = s.lower_bound(q);
		ASSERT_EQ(e == nullptr, it == ref.end()) << q;
		if (e) {
			ASSERT_EQ(e->get(), *it) << q;
		}
	}
}

TEST(Set, HeadNodeGoesWithLastValue) {
	TestAllocator::live = 0;
	CSet s;
	s.insert(1);
	s.insert(2);
	// Two elements and the head node.
	EXPECT_EQ(TestAllocator::live, 3);
	EXPECT_TRUE(s.erase(1));
	EXPECT_TRUE(s.erase(2)); // by value, unlike Map: the head goes too
	EXPECT_EQ(TestAllocator::live, 0);
	// The set must allocate a new head after losing the old one; erasing by element then releases
	// both blocks.
	s.insert(5);
	s.erase(s.front());
	EXPECT_EQ(TestAllocator::live, 0);
	EXPECT_EQ(s.size(), 0);
}

TEST(Set, CopyAndSelfAssignment) {
	Set<std::string> a;
	for (const char *v : { "pear", "apple", "fig" })
		a.insert(v);
	a = a;
	Set<std::string> b(a);
	// Clearing the source before reading b shows that the copy has its own elements.
	a.clear();
	std::vector<std::string> got;
	for (Set<std::string>::Element *E = b.front(); E; E = E->next())
		got.push_back(E->get());
	EXPECT_EQ(got, (std::vector<std::string>{ "apple", "fig", "pear" }));
	EXPECT_EQ(a.size(), 0);
}
