/*************************************************************************/
/*  test_sort.cpp                                                        */
/*************************************************************************/
#include "core/sort.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

const char *const bad_comparator_msg = "Bad comparison function: it is not a strict weak order, so the array is left partly unsorted.";

// The input shapes that stress a quicksort: its pivots, its scans and its depth.
enum Shape {
	RANDOM,
	SORTED,
	REVERSED,
	SAWTOOTH,
	ALL_EQUAL,
	ORGAN_PIPE,
	FEW_VALUES,
	SHAPE_COUNT
};

const char *shape_name(int s) {
	static const char *names[] = { "random", "sorted", "reversed", "sawtooth", "all equal", "organ pipe", "few values" };
	return names[s];
}

std::vector<int> make_input(int p_shape, int p_len, unsigned p_seed) {
	std::mt19937 rng(p_seed);
	std::vector<int> v(p_len);
	for (int i = 0; i < p_len; i++) {
		switch (p_shape) {
			case RANDOM: v[i] = (int)(rng() % 100000) - 50000; break;
			case SORTED: v[i] = i; break;
			case REVERSED: v[i] = p_len - i; break;
			case SAWTOOTH: v[i] = i % 37; break;
			case ALL_EQUAL: v[i] = 7; break;
			case ORGAN_PIPE: v[i] = i < p_len / 2 ? i : p_len - i; break;
			case FEW_VALUES: v[i] = (int)(rng() % 3); break;
		}
	}
	return v;
}

const int lengths[] = { 0, 1, 2, 3, 4, 15, 16, 17, 18, 33, 100, 1000, 5000 };

} // namespace

TEST(SortArray, BitLog) {
	SortArray<int> s;
	struct Row {
		int n, expected;
	} rows[] = { { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 1023, 9 }, { 1024, 10 }, { 2147483647, 30 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.n);
		EXPECT_EQ(s.bitlog(r.n), r.expected);
	}
}

// median_of_3 returns one of its own arguments; with ties the choice is fixed.
TEST(SortArray, MedianOfThreePicksArgument) {
	SortArray<int> s;
	struct Row {
		int a, b, c;
		int which; // 0: a, 1: b, 2: c
	} rows[] = {
		{ 1, 2, 3, 1 },
		{ 1, 3, 2, 2 },
		{ 2, 1, 3, 0 },
		{ 2, 3, 1, 0 },
		{ 3, 1, 2, 2 },
		{ 3, 2, 1, 1 },
		{ 1, 1, 2, 0 },
		{ 2, 2, 1, 1 },
		{ 1, 2, 1, 0 },
		{ 5, 5, 5, 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.a << " " << r.b << " " << r.c);
		int args[3] = { r.a, r.b, r.c };
		const int *got = &s.median_of_3(args[0], args[1], args[2]);
		EXPECT_EQ(got - args, r.which);
	}
}

TEST(SortArray, SortMatchesStdSortOnEveryShape) {
	SortArray<int> s;
	for (int shape = 0; shape < SHAPE_COUNT; shape++) {
		for (int len : lengths) {
			SCOPED_TRACE(testing::Message() << shape_name(shape) << " x" << len);
			std::vector<int> v = make_input(shape, len, 1000 + len);
			std::vector<int> expected = v;
			std::sort(expected.begin(), expected.end());
			OutputCapture cap;
			s.sort(v.data(), len);
			EXPECT_EQ(v, expected);
			EXPECT_TRUE(cap.errors().empty());
		}
	}
}

TEST(SortArray, SortRangeTouchesOnlyTheRange) {
	SortArray<int, std::greater<int> > s;
	std::vector<int> v = make_input(RANDOM, 300, 9);
	std::vector<int> expected = v;
	std::sort(expected.begin() + 40, expected.begin() + 250, std::greater<int>());
	s.sort_range(40, 250, v.data());
	EXPECT_EQ(v, expected);
	s.sort_range(10, 10, v.data()); // empty range
	EXPECT_EQ(v, expected);
}

TEST(SortArray, SortsNonTrivialElements) {
	std::mt19937 rng(3);
	std::vector<std::string> words(2000);
	for (std::string &w : words) {
		int len = 1 + rng() % 20;
		for (int i = 0; i < len; i++)
			w += (char)('a' + rng() % 4);
	}
	std::vector<std::string> expected = words;
	std::sort(expected.begin(), expected.end());
	SortArray<std::string> s;
	s.sort(words.data(), (int)words.size());
	EXPECT_EQ(words, expected);
}

// Depth 0 sends every range of more than 16 elements to heap sort at once,
// as deep recursion would: the finished array must still be sorted.
TEST(SortArray, HeapSortFallback) {
	SortArray<int> s;
	for (int shape = 0; shape < SHAPE_COUNT; shape++) {
		SCOPED_TRACE(shape_name(shape));
		std::vector<int> v = make_input(shape, 777, 5);
		std::vector<int> expected = v;
		std::sort(expected.begin(), expected.end());
		s.introsort(0, (int)v.size(), v.data(), 0);
		s.final_insertion_sort(0, (int)v.size(), v.data());
		EXPECT_EQ(v, expected);
	}
}

TEST(SortArray, HeapOperationsMatchStd) {
	SortArray<int> s;
	for (int len : { 0, 1, 2, 5, 64, 1001 }) {
		SCOPED_TRACE(len);
		std::vector<int> v = make_input(RANDOM, len, 77 + len);
		std::vector<int> sorted = v;
		std::sort(sorted.begin(), sorted.end());

		std::vector<int> heap = v;
		s.make_heap(0, len, heap.data());
		EXPECT_TRUE(std::is_heap(heap.begin(), heap.end()));
		s.sort_heap(0, len, heap.data());
		EXPECT_EQ(heap, sorted);

		int middle = len / 3;
		std::vector<int> part = v;
		s.partial_sort(0, len, middle, part.data());
		EXPECT_EQ(std::vector<int>(part.begin(), part.begin() + middle), std::vector<int>(sorted.begin(), sorted.begin() + middle));
		std::sort(part.begin(), part.end());
		EXPECT_EQ(part, sorted); // a permutation of the input

		std::vector<int> sel = v;
		s.partial_select(0, len, middle, sel.data());
		EXPECT_TRUE(std::is_heap(sel.begin(), sel.begin() + middle));
		std::sort(sel.begin(), sel.begin() + middle);
		EXPECT_EQ(std::vector<int>(sel.begin(), sel.begin() + middle), std::vector<int>(sorted.begin(), sorted.begin() + middle));
	}
}

// After nth_element the element at nth is the sorted one, nothing before it
// is greater and nothing after it is smaller; outside the range nothing moves.
TEST(SortArray, NthElement) {
	SortArray<int> s;
	for (int shape = 0; shape < SHAPE_COUNT; shape++) {
		for (int len : { 1, 2, 3, 4, 17, 500 }) {
			std::vector<int> base = make_input(shape, len + 10, 11 * len);
			int first = 5, last = 5 + len;
			std::vector<int> sorted(base.begin() + first, base.begin() + last);
			std::sort(sorted.begin(), sorted.end());
			for (int depth : { -1, 0 }) { // -1: the normal depth; 0: straight to heap selection
				for (int nth : { first, first + len / 2, last - 1 }) {
					SCOPED_TRACE(testing::Message() << shape_name(shape) << " x" << len << " nth " << nth << " depth " << depth);
					std::vector<int> v = base;
					if (depth < 0)
						s.nth_element(first, last, nth, v.data());
					else
						s.introselect(first, nth, last, v.data(), 0);
					ASSERT_EQ(v[nth], sorted[nth - first]);
					for (int i = first; i < nth; i++)
						ASSERT_LE(v[i], v[nth]);
					for (int i = nth + 1; i < last; i++)
						ASSERT_GE(v[i], v[nth]);
					for (int i = 0; i < first; i++)
						ASSERT_EQ(v[i], base[i]);
					for (int i = last; i < (int)v.size(); i++)
						ASSERT_EQ(v[i], base[i]);
				}
			}
		}
	}
	std::vector<int> v = make_input(RANDOM, 50, 1);
	std::vector<int> before = v;
	s.nth_element(0, 50, 50, v.data()); // nth == last: nothing
	s.nth_element(7, 7, 7, v.data()); // empty range: nothing
	EXPECT_EQ(v, before);
}

// A comparator that is no strict weak order cannot make the scans leave
// their range: the array stays a permutation of its input and the sort
// reports once.
TEST(SortArray, BadComparatorStaysInBounds) {
	struct AlwaysTrue {
		bool operator()(int, int) const { return true; }
	};
	struct Coin {
		mutable std::mt19937 rng{ 42 };
		bool operator()(int, int) const { return rng() & 1; }
	};
	// Up to 16 elements only the guarded insertion sort runs: nothing to catch.
	struct Row {
		int len;
		size_t reports;
	} rows[] = { { 2, 0 }, { 16, 0 }, { 17, 1 }, { 100, 1 }, { 3000, 1 } };
	for (const Row &r : rows) {
		int len = r.len;
		SCOPED_TRACE(len);
		std::vector<int> input = make_input(RANDOM, len, len);
		std::vector<int> multiset = input;
		std::sort(multiset.begin(), multiset.end());

		{
			OutputCapture cap;
			std::vector<int> v = input;
			SortArray<int, AlwaysTrue> s;
			s.sort(v.data(), len);
			EXPECT_EQ(cap.errors(), std::vector<std::string>(r.reports, bad_comparator_msg));
			std::sort(v.begin(), v.end());
			EXPECT_EQ(v, multiset);
		}
		{
			OutputCapture cap;
			std::vector<int> v = input;
			SortArray<int, Coin> s;
			s.sort(v.data(), len);
			s.nth_element(0, len, len / 2, v.data());
			EXPECT_LE(cap.errors().size(), 2u);
			std::sort(v.begin(), v.end());
			EXPECT_EQ(v, multiset);
		}
	}
	// Every element equivalent is a valid order: no report.
	struct AlwaysFalse {
		bool operator()(int, int) const { return false; }
	};
	OutputCapture cap;
	std::vector<int> v = make_input(RANDOM, 200, 8);
	SortArray<int, AlwaysFalse> s;
	s.sort(v.data(), 200);
	EXPECT_TRUE(cap.errors().empty());
}
