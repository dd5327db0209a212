/*************************************************************************/
/*  test_vmap.cpp                                                        */
/*************************************************************************/
#include "core/vmap.h"
#include "core/vset.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

template <class T, class V>
std::vector<std::pair<T, V> > entries(const VMap<T, V> &m) {
	std::vector<std::pair<T, V> > out;
	for (int i = 0; i < m.size(); i++)
		out.push_back({ m.getk(i), m.getv(i) });
	return out;
}

template <class T>
std::vector<T> values(const VSet<T> &s) {
	std::vector<T> out;
	for (int i = 0; i < s.size(); i++)
		out.push_back(s[i]);
	return out;
}

// Counts operator< calls, to check the cost of a probe.
struct Counted {
	static int compares;
	int v = 0;
	Counted() {}
	Counted(int p_v) :
			v(p_v) {}
	bool operator<(const Counted &o) const {
		compares++;
		return v < o.v;
	}
};
int Counted::compares = 0;

} // namespace

TEST(VMap, EmptyMap) {
	OutputCapture cap;
	VMap<int, int> m;
	EXPECT_TRUE(m.empty());
	EXPECT_EQ(m.size(), 0);
	EXPECT_EQ(m.find_nearest(42), 0);
	EXPECT_EQ(m.find(42), -1);
	EXPECT_FALSE(m.has(42));
	m.erase(42);
	EXPECT_EQ(m.size(), 0);
	EXPECT_EQ(m.get_array(), nullptr);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(VMap, FindNearestAndFind) {
	VMap<int, int> m;
	m.insert(20, 2);
	m.insert(30, 3);
	m.insert(10, 1);
	struct Row {
		int key, nearest, exact;
	} rows[] = {
		{ 5, 0, -1 },
		{ 10, 0, 0 },
		{ 15, 1, -1 },
		{ 20, 1, 1 },
		{ 25, 2, -1 },
		{ 30, 2, 2 },
		{ 35, 3, -1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.key);
		EXPECT_EQ(m.find_nearest(r.key), r.nearest);
		EXPECT_EQ(m.find(r.key), r.exact);
		EXPECT_EQ(m.has(r.key), r.exact >= 0);
	}
}

TEST(VMap, InsertPresentKeyReplacesValue) {
	// Values are C strings: Vector elements must be relocatable bytewise.
	VMap<int, const char *> m;
	EXPECT_EQ(m.insert(20, "b"), 0);
	EXPECT_EQ(m.insert(10, "a"), 0);
	EXPECT_EQ(m.insert(30, "c"), 2);
	EXPECT_EQ(m.insert(20, "B"), 1);
	EXPECT_EQ(m.size(), 3);
	std::vector<std::pair<int, std::string> > got;
	for (const auto &e : entries(m))
		got.push_back({ e.first, e.second });
	EXPECT_EQ(got, (std::vector<std::pair<int, std::string> >{ { 10, "a" }, { 20, "B" }, { 30, "c" } }));
	const VMap<int, const char *> &cm = m;
	EXPECT_EQ(cm.get_array()[1].key, 20);
	EXPECT_STREQ(cm.get_array()[1].value, "B");
}

TEST(VMap, IndexOperatorInsertsDefault) {
	VMap<int, int> m;
	m[5] += 2;
	m[1] = 9;
	m[5] += 3;
	int absent = m[3];
	EXPECT_EQ(absent, 0);
	EXPECT_EQ(entries(m), (std::vector<std::pair<int, int> >{ { 1, 9 }, { 3, 0 }, { 5, 5 } }));
}

TEST(VMap, BadPositionReportsThroughVector) {
	OutputCapture cap;
	VMap<int, int> m;
	m.insert(1, 1);
	EXPECT_EQ(m.getv(1), 0);
	EXPECT_EQ(m.getk(-1), 0);
	const std::string msg = "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux";
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ msg, msg }));
	EXPECT_EQ(entries(m), (std::vector<std::pair<int, int> >{ { 1, 1 } }));
}

TEST(VMap, CopiesAreIndependent) {
	VMap<int, int> a;
	for (int k : { 3, 1, 2 })
		a.insert(k, k * 10);
	VMap<int, int> b = a;
	VMap<int, int> c;
	c = a;
	b.insert(4, 40);
	b.getv(0) = -1;
	c.erase(2);
	EXPECT_EQ(entries(a), (std::vector<std::pair<int, int> >{ { 1, 10 }, { 2, 20 }, { 3, 30 } }));
	EXPECT_EQ(entries(b), (std::vector<std::pair<int, int> >{ { 1, -1 }, { 2, 20 }, { 3, 30 }, { 4, 40 } }));
	EXPECT_EQ(entries(c), (std::vector<std::pair<int, int> >{ { 1, 10 }, { 3, 30 } }));
}

TEST(VMap, MatchesStdMap) {
	std::mt19937 rng(17);
	VMap<int, int> m;
	std::map<int, int> peer;
	for (int step = 0; step < 5000; step++) {
		int key = (int)(rng() % 300);
		switch (rng() % 4) {
			case 0:
			case 1: {
				int pos = m.insert(key, step);
				peer[key] = step;
				ASSERT_EQ(pos, (int)std::distance(peer.begin(), peer.find(key)));
			} break;
			case 2:
				m.erase(key);
				peer.erase(key);
				break;
			case 3:
				ASSERT_EQ(m.has(key), peer.count(key) == 1);
				ASSERT_EQ(m.find_nearest(key), (int)std::distance(peer.begin(), peer.lower_bound(key)));
				break;
		}
	}
	EXPECT_EQ(entries(m), (std::vector<std::pair<int, int> >(peer.begin(), peer.end())));
}

// A probe costs at most two operator< calls: a search over 2^k - 1 keys
// makes at most k probes.
TEST(VMap, SearchCostsAtMostTwoComparesPerProbe) {
	VMap<Counted, int> m;
	for (int i = 0; i < 1023; i++)
		m.insert(Counted(i * 2), i);
	for (int key : { -1, 0, 511, 1022, 1023, 2044, 5000 }) {
		SCOPED_TRACE(key);
		Counted::compares = 0;
		m.find_nearest(Counted(key));
		EXPECT_LE(Counted::compares, 2 * 10 + 1); // plus the final placement compare
	}
}

TEST(VSet, InsertKeepsSortedAndUnique) {
	VSet<int> s;
	for (int v : { 5, 3, 9, 3, 1, 5, 7 })
		s.insert(v);
	EXPECT_EQ(values(s), (std::vector<int>{ 1, 3, 5, 7, 9 }));
	s.insert(7);
	EXPECT_EQ(values(s), (std::vector<int>{ 1, 3, 5, 7, 9 }));
	struct Row {
		int v, pos;
	} rows[] = { { 0, -1 }, { 1, 0 }, { 4, -1 }, { 9, 4 }, { 10, -1 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.v);
		EXPECT_EQ(s.find(r.v), r.pos);
		EXPECT_EQ(s.has(r.v), r.pos >= 0);
	}
	s.erase(4); // absent
	s.erase(1);
	s.erase(9);
	EXPECT_EQ(values(s), (std::vector<int>{ 3, 5, 7 }));
}

TEST(VSet, EmptyAndBadPosition) {
	OutputCapture cap;
	VSet<int> s;
	EXPECT_TRUE(s.empty());
	EXPECT_EQ(s.find(1), -1);
	EXPECT_FALSE(s.has(1));
	s.erase(1);
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_EQ(s[0], 0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux" });
}

TEST(VSet, CopiesAreIndependentAndMatchStdSet) {
	std::mt19937 rng(5);
	VSet<int> s;
	std::set<int> peer;
	for (int step = 0; step < 4000; step++) {
		int v = (int)(rng() % 200);
		if (rng() % 3) {
			s.insert(v);
			peer.insert(v);
		} else {
			s.erase(v);
			peer.erase(v);
		}
	}
	EXPECT_EQ(values(s), (std::vector<int>(peer.begin(), peer.end())));
	VSet<int> copy = s;
	copy.insert(1000);
	copy.erase(*peer.begin());
	EXPECT_EQ(values(s), (std::vector<int>(peer.begin(), peer.end())));
	EXPECT_EQ(copy.size(), s.size());
	EXPECT_TRUE(copy.has(1000));
}
