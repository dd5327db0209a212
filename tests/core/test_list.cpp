/*************************************************************************/
/*  test_list.cpp                                                        */
/*************************************************************************/
#include "core/list.h"
#include "core/self_list.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Allocator policy that counts live blocks, to see the head and the
// elements come and go.
struct CountingAllocator {
	// Static because the list calls the policy's functions without an object, so all CList
	// instances share the counts. live falls again on free, while allocs only grows and so also
	// shows blocks that were taken and given back in between.
	static int live;
	static int allocs;
	static void *alloc(size_t p_bytes) {
		live++;
		allocs++;
		return DefaultAllocator::alloc(p_bytes);
	}
	static void free(void *p_ptr) {
		live--;
		DefaultAllocator::free(p_ptr);
	}
};
int CountingAllocator::live = 0;
int CountingAllocator::allocs = 0;

typedef List<int, CountingAllocator> CList;

// Follows next() from the front until null. As a template it serves lists with either allocator.
template <class L>
std::vector<int> forward(const L &p_list) {
	std::vector<int> out;
	for (const typename L::Element *E = p_list.front(); E; E = E->next())
		out.push_back(E->get());
	return out;
}

// Follows prev() from the back, so a wrong back link shows up even when the forward walk looks
// right.
template <class L>
std::vector<int> backward(const L &p_list) {
	std::vector<int> out;
	for (const typename L::Element *E = p_list.back(); E; E = E->prev())
		out.push_back(E->get());
	return out;
}

template <class L>
void fill(L &r_list, const std::vector<int> &p_values) {
	for (int v : p_values)
		r_list.push_back(v);
}

// Forward and backward walks agree with the expected contents and the size.
template <class L>
void expect_contents(const L &p_list, const std::vector<int> &p_expected) {
	EXPECT_EQ(forward(p_list), p_expected);
	std::vector<int> rev(p_expected.rbegin(), p_expected.rend());
	EXPECT_EQ(backward(p_list), rev);
	EXPECT_EQ(p_list.size(), (int)p_expected.size());
	EXPECT_EQ(p_list.empty(), p_expected.empty());
}

// An element type without a default constructor.
struct NoDefault {
	int v;
	explicit NoDefault(int p_v) :
			v(p_v) {}
	// Equality is what erasing by value needs, and operator< below is what sort() needs. Nothing
	// else is asked of an element type apart from copying.
	bool operator==(const NoDefault &p_o) const { return v == p_o.v; }
	bool operator<(const NoDefault &p_o) const { return v < p_o.v; }
};

// A strict order: equal values give false both ways, as a sort comparator must.
struct Greater {
	bool operator()(int a, int b) const { return a > b; }
};

} // namespace

TEST(List, NewListAllocatesNothingAndLastEraseFreesHead) {
	CountingAllocator::live = 0;
	{
		CList l;
		EXPECT_EQ(CountingAllocator::live, 0);
		EXPECT_EQ(l.front(), nullptr);
		EXPECT_EQ(l.back(), nullptr);
		expect_contents(l, {});

		CList::Element *e = l.push_back(5);
		EXPECT_EQ(CountingAllocator::live, 2); // head + element
		EXPECT_EQ(l.front(), e);
		EXPECT_EQ(l.back(), e);

		EXPECT_TRUE(l.erase(e));
		// Erasing the last element releases the head along with it, so the count goes from 2
		// straight to 0.
		EXPECT_EQ(CountingAllocator::live, 0);
		EXPECT_EQ(l.front(), nullptr);

		// The list must allocate a new head after losing the first one. The two elements left at
		// the end of the block are for the destructor to free, which the final count checks.
		l.push_front(7);
		expect_contents(l, { 7 });
		l.push_back(8);
	}
	EXPECT_EQ(CountingAllocator::live, 0);
}

TEST(List, PushPopSequences) {
	// Ops: positive = push_back(v), negative = push_front(-v),
	// 0 = pop_front, 1000 = pop_back.
	struct Row {
		std::vector<int> ops;
		std::vector<int> expected;
	} rows[] = {
		{ { 1, 2, 3 }, { 1, 2, 3 } },
		{ { -1, -2, -3 }, { 3, 2, 1 } },
		{ { 1, -2, 3, -4 }, { 4, 2, 1, 3 } },
		{ { 1, 2, 0 }, { 2 } },
		{ { 1, 2, 1000 }, { 1 } },
		{ { 0, 1000 }, {} }, // pops on an empty list do nothing
		{ { 1, 0, -5, 1000, 6 }, { 6 } },
	};
	// The last row traced: push 1, pop it, push 5 at the front, pop it from the back, push 6,
	// leaving { 6 }. It empties the list twice, so each later push starts again from nothing.
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::PrintToString(r.ops));
		OutputCapture cap;
		List<int> l;
		for (int op : r.ops) {
			if (op == 0)
				l.pop_front();
			else if (op == 1000)
				l.pop_back();
			else if (op > 0)
				l.push_back(op);
			else
				l.push_front(-op);
		}
		expect_contents(l, r.expected);
		EXPECT_TRUE(cap.errors().empty());
	}
}

// Erases at the front, in the middle and at the end through the pointer that push_back() returned.
// Walking both ways afterwards shows that the neighbours were joined and the end pointers moved.
TEST(List, EraseKeepsLinksAndHandles) {
	struct Row {
		int erase_index;
		std::vector<int> expected;
	} rows[] = {
		{ 0, { 20, 30, 40 } },
		{ 1, { 10, 30, 40 } },
		{ 3, { 10, 20, 30 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.erase_index);
		List<int> l;
		std::vector<List<int>::Element *> handles;
		for (int v : { 10, 20, 30, 40 })
			handles.push_back(l.push_back(v));
		EXPECT_TRUE(l.erase(handles[r.erase_index]));
		expect_contents(l, r.expected);
	}
}

TEST(List, EraseFailures) {
	List<int> a, b;
	fill(a, { 1, 2 });
	fill(b, { 3 });
	{
		OutputCapture cap;
		// An element records which list it belongs to, so a foreign one is refused without
		// searching, and neither list changes.
		EXPECT_FALSE(a.erase(b.front()));
		EXPECT_FALSE(a.erase((const List<int>::Element *)nullptr));
		EXPECT_FALSE(a.erase(99)); // absent value: find gives null
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_I->data!=this ' is true. returned: false", "Condition ' !p_I ' is true. returned: false", "Condition ' !p_I ' is true. returned: false" }));
		// Reported from the head's erase, with the path relative to the tree.
		EXPECT_NE(cap.text().find("ERROR: erase: "), std::string::npos);
		EXPECT_NE(cap.text().find("At: core/list.h:"), std::string::npos);
	}
	expect_contents(a, { 1, 2 });
	expect_contents(b, { 3 });

	// On a list that never held anything there is no head: silent false.
	List<int> empty;
	OutputCapture cap;
	EXPECT_FALSE(empty.erase(5));
	// The same foreign element that was reported above is refused silently here: without a head
	// there is nothing to compare it with, and the call returns false first.
	EXPECT_FALSE(empty.erase(a.front()));
	EXPECT_TRUE(cap.errors().empty());
}

TEST(List, FindAndEraseByValue) {
	List<int> l;
	fill(l, { 4, 7, 4, 9 });
	EXPECT_EQ(l.find(4), l.front());
	EXPECT_EQ(l.find(9), l.back());
	EXPECT_EQ(l.find(5), nullptr);
	EXPECT_TRUE(l.erase(4)); // the first 4 only
	expect_contents(l, { 7, 4, 9 });
}

TEST(List, Indexing) {
	List<int> l;
	fill(l, { 10, 20, 30 });
	// Reading through a const reference selects the const operator[], so both versions are
	// covered.
	const List<int> &cl = l;
	EXPECT_EQ(l[0], 10);
	EXPECT_EQ(cl[2], 30);
	l[1] = 25;
	expect_contents(l, { 10, 25, 30 });

	// The bad values lie just below the range, just past it (3 is the size) and far outside.
	for (int bad : { -1, 3, 100 }) {
		SCOPED_TRACE(bad);
		OutputCapture cap;
		// A failed access still yields a usable reference, to a spare value that reads 0 and is
		// not part of the list.
		int &v = l[bad];
		EXPECT_EQ(v, 0);
		v = 77; // a caller writing into the no-element value...
		EXPECT_EQ(cl[bad], 0); // ...does not leak into the next failed access
		// Two reports, one for the access through l and one for the access through cl.
		EXPECT_EQ(cap.errors(), (std::vector<std::string>(2, "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux")));
		expect_contents(l, { 10, 25, 30 });
	}
}

TEST(List, MoveToFront) {
	struct Row {
		int index;
		std::vector<int> expected;
	} rows[] = {
		{ 0, { 1, 2, 3, 4 } }, // first already
		{ 1, { 2, 1, 3, 4 } },
		{ 3, { 4, 1, 2, 3 } }, // predecessor becomes last
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.index);
		List<int> l;
		std::vector<List<int>::Element *> h;
		for (int v : { 1, 2, 3, 4 })
			h.push_back(l.push_back(v));
		l.move_to_front(h[r.index]);
		expect_contents(l, r.expected);
		// The very same element must now be first: the move relinks it and does not copy its value
		// into a new one, so pointers held by callers stay valid.
		EXPECT_EQ(l.front(), h[r.index]);
	}

	List<int> a, b;
	fill(a, { 1, 2 });
	fill(b, { 3, 4 });
	OutputCapture cap;
	// A foreign element is reported and both lists keep their order. Relinking it would have tied
	// the two lists together.
	a.move_to_front(b.back());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_I->data!=_data ' is true." }));
	expect_contents(a, { 1, 2 });
	expect_contents(b, { 3, 4 });
}

TEST(List, SortMatchesStdAndHandlesFollowValues) {
	// A fixed seed gives the same values on every run, so a failure can be repeated.
	std::mt19937 rng(1234);
	for (int n : { 0, 1, 2, 3, 16, 17, 100, 1000 }) {
		SCOPED_TRACE(n);
		List<int> l;
		std::vector<int> ref;
		std::vector<List<int>::Element *> handles;
		for (int i = 0; i < n; i++) {
			int v = (int)(rng() % 50); // many repeats
			ref.push_back(v);
			handles.push_back(l.push_back(v));
		}
		l.sort();
		std::vector<int> expected = ref;
		std::sort(expected.begin(), expected.end());
		expect_contents(l, expected);
		// Sorting must reorder the links and not the values: the pointer taken for the i-th pushed
		// value still reads that value, wherever the element now stands.
		for (int i = 0; i < n; i++)
			EXPECT_EQ(handles[i]->get(), ref[i]);

		// Starts from the ascending list. Reversing the expected values is enough, because equal
		// ints can't be told apart.
		l.sort_custom<Greater>();
		std::reverse(expected.begin(), expected.end());
		expect_contents(l, expected);
	}
}

TEST(List, SortOfOneElementAllocatesNothing) {
	CList l;
	l.push_back(3);
	// allocs is compared and not live, because a temporary buffer freed before sort() returns
	// would leave live unchanged.
	int before = CountingAllocator::allocs;
	l.sort();
	EXPECT_EQ(CountingAllocator::allocs, before);
	expect_contents(l, { 3 });
}

TEST(List, CopyIsIndependent) {
	List<int> a;
	fill(a, { 1, 2, 3 });
	List<int> b(a);
	List<int> c;
	fill(c, { 9 });
	// c already holds a 9, so assignment has to drop old contents as well as copy. Changing and
	// clearing a afterwards shows that neither copy shares elements with it.
	c = a;
	a.front()->set(100);
	a.clear();
	expect_contents(a, {});
	expect_contents(b, { 1, 2, 3 });
	expect_contents(c, { 1, 2, 3 });
	EXPECT_NE(b.front(), c.front());
}

TEST(List, ElementWithoutDefaultConstructor) {
	List<NoDefault> l;
	l.push_back(NoDefault(3));
	l.push_front(NoDefault(1));
	l.push_back(NoDefault(2));
	// Sorting has to manage without default-constructed elements, for instance in scratch storage,
	// or this would not compile.
	l.sort();
	std::vector<int> got;
	for (List<NoDefault>::Element *E = l.front(); E; E = E->next())
		got.push_back(E->get().v);
	EXPECT_EQ(got, (std::vector<int>{ 1, 2, 3 }));
	// The first star goes from pointer to element, the second uses the element's own operator* to
	// reach the value.
	EXPECT_EQ((**l.back()).v, 3);
	EXPECT_EQ(l.front()->get().v, 1);
	EXPECT_TRUE(l.erase(NoDefault(2)));
	EXPECT_EQ(l.size(), 2);
}

TEST(List, StringValues) {
	List<std::string> l;
	l.push_back("pear");
	l.push_back("apple");
	l.push_back("fig");
	l.sort();
	EXPECT_EQ(l[0], "apple");
	EXPECT_EQ(l[1], "fig");
	EXPECT_EQ(l[2], "pear");
	EXPECT_EQ(l.front()->next()->get().size(), 3u);
}

/* ---------------------------------------------------------------------- */
/*  SelfList                                                              */
/* ---------------------------------------------------------------------- */

namespace {

// The link is given the address of its owner, which is what self() returns, so an Owner has to
// stay at one address while it is in a list.
struct Owner {
	int id;
	SelfList<Owner> link;
	explicit Owner(int p_id) :
			id(p_id), link(this) {}
};

// Collects the ids from first to last and checks on the way that each prev() points to the link
// just visited, null for the first. EXPECT is used because a fatal ASSERT can't stand in a
// function that returns a value.
std::vector<int> ids(const SelfList<Owner>::List &p_list) {
	std::vector<int> out;
	const SelfList<Owner> *prev = nullptr;
	for (const SelfList<Owner> *e = p_list.first(); e; e = e->next()) {
		EXPECT_EQ(e->prev(), prev);
		out.push_back(e->self()->id);
		prev = e;
	}
	return out;
}

} // namespace

TEST(SelfList, AddLinksAtFront) {
	Owner a(1), b(2), c(3);
	SelfList<Owner>::List l;
	EXPECT_EQ(l.first(), nullptr);
	EXPECT_FALSE(a.link.in_list());
	l.add(&a.link);
	l.add(&b.link);
	l.add(&c.link);
	EXPECT_EQ(ids(l), (std::vector<int>{ 3, 2, 1 }));
	EXPECT_TRUE(a.link.in_list());
	EXPECT_EQ(a.link.self(), &a);
	// The list is destroyed before the owners, as it was declared last, and a list that still
	// holds links reports an error. Emptying it first keeps the test quiet.
	l.remove(&a.link);
	l.remove(&b.link);
	l.remove(&c.link);
}

TEST(SelfList, Remove) {
	struct Row {
		int id;
		std::vector<int> expected;
	} rows[] = {
		{ 3, { 2, 1 } }, // first
		{ 2, { 3, 1 } }, // middle
		{ 1, { 3, 2 } }, // last
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.id);
		Owner o[3] = { Owner(1), Owner(2), Owner(3) };
		SelfList<Owner>::List l;
		for (Owner &x : o)
			l.add(&x.link);
		// Ids run from 1 and the array from 0, so id 3, the last one added, is o[2] and stands
		// first in the list.
		SelfList<Owner> *gone = &o[r.id - 1].link;
		l.remove(gone);
		EXPECT_EQ(ids(l), r.expected);
		EXPECT_FALSE(gone->in_list());
		EXPECT_EQ(gone->next(), nullptr);
		EXPECT_EQ(gone->prev(), nullptr);
		// Takes out the two remaining links before the list is destroyed at the end of this pass.
		for (Owner &x : o)
			if (x.link.in_list())
				l.remove(&x.link);
	}
}

TEST(SelfList, RefusedAddAndRemove) {
	Owner a(1), b(2);
	SelfList<Owner>::List l1, l2;
	l1.add(&a.link);
	OutputCapture cap;
	l1.add(&a.link); // already in this list
	l2.add(&a.link); // already in another list
	l2.remove(&a.link); // not in l2
	l2.remove(&b.link); // in no list
	// One report for each refused call, in order. A link has a single root, so it can be in one
	// list at a time, and only that list may remove it.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_elem->_root ' is true.", "Condition ' p_elem->_root ' is true.", "Condition ' p_elem->_root!=this ' is true.", "Condition ' p_elem->_root!=this ' is true." }));
	EXPECT_EQ(ids(l1), (std::vector<int>{ 1 }));
	EXPECT_EQ(ids(l2), (std::vector<int>{}));
	l1.remove(&a.link);
}

TEST(SelfList, DestroyedLinkLeavesItsList) {
	SelfList<Owner>::List l;
	Owner a(1);
	{
		Owner b(2);
		l.add(&a.link);
		l.add(&b.link);
		EXPECT_EQ(ids(l), (std::vector<int>{ 2, 1 }));
	}
	// b left the list through its link's destructor, without a call to remove(). It was the first
	// link, so a must have become first with a null prev(), which ids() checks.
	EXPECT_EQ(ids(l), (std::vector<int>{ 1 }));
	l.remove(&a.link);
}

TEST(SelfList, DestroyedNonEmptyListReportsAndReleasesLinks) {
	Owner a(1), b(2);
	{
		// Declared outside the inner block so that it is still capturing when the list's
		// destructor reports.
		OutputCapture cap;
		{
			SelfList<Owner>::List l;
			l.add(&a.link);
			l.add(&b.link);
		}
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' _first!=__null ' is true." }));
	}
	// The links no longer refer to the dead list: they can join another one,
	// and their destructors (at the end of this test) touch nothing freed.
	EXPECT_FALSE(a.link.in_list());
	EXPECT_FALSE(b.link.in_list());
	EXPECT_EQ(a.link.next(), nullptr);
	SelfList<Owner>::List l2;
	// Joining succeeds only if the link's root was cleared, since add() refuses a link that still
	// has one.
	l2.add(&a.link);
	EXPECT_EQ(ids(l2), (std::vector<int>{ 1 }));
	l2.remove(&a.link);
}
