/*************************************************************************/
/*  test_dvector.cpp                                                     */
/*************************************************************************/
#include "core/dvector.h"
#include "core/list.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <random>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// The tests compare whole strings, so spacing and wording must match the reported text exactly.
// The form ending in "returned: aux" is expected from get and operator[], the plain form from set.
const char *BAD_INDEX_V = "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux";
const char *BAD_INDEX = "Condition ' p_index<0 || p_index>=size() ' is true.";
const char *LOCKED = "Condition ' mem.is_locked() ' is true. returned: ERR_LOCKED";

template <class T>
std::vector<T> contents(const DVector<T> &p_dv) {
	// The Read taken here lasts until the function returns, so a caller can resize the vector
	// straight after. On an empty vector the loop never touches r.
	std::vector<T> out;
	typename DVector<T>::Read r = p_dv.read();
	for (int i = 0; i < p_dv.size(); i++)
		out.push_back(r[i]);
	return out;
}

template <class T>
DVector<T> make(std::initializer_list<T> p_values) {
	DVector<T> dv;
	// Sizing has to come before write(), because resize is refused with ERR_LOCKED while a Write
	// is held.
	dv.resize((int)p_values.size());
	typename DVector<T>::Write w = dv.write();
	int i = 0;
	for (const T &v : p_values)
		w[i++] = v;
	return dv;
}

// The share count sits in the 4 bytes before the elements of an int array.
int share_count(const DVector<int> &p_dv) {
	DVector<int>::Read r = p_dv.read();
	return *(const int *)((const uint8_t *)r.ptr() - 4);
}

// Counts live instances and logs lifetimes by value.
struct Counted {
	static int live;
	static std::vector<int> destroyed;
	int v = 0;
	Counted() { live++; }
	Counted(int p_v) :
			v(p_v) { live++; }
	Counted(const Counted &p_o) :
			v(p_o.v) { live++; }
	// Assignment creates no instance, so live stays as it is.
	Counted &operator=(const Counted &p_o) = default;
	~Counted() {
		live--;
		// Temporaries are logged here too, which is why a test clears the log right before the
		// step it checks.
		destroyed.push_back(v);
	}
};
int Counted::live = 0;
std::vector<int> Counted::destroyed;

} // namespace

TEST(DVector, WriteToACopyUnsharesIt) {
	DVector<int> a = make({ 1, 2, 3 });
	DVector<int> b = a;
	EXPECT_EQ(share_count(a), 2);
	EXPECT_EQ(a.read().ptr(), b.read().ptr()); // reading makes no copy

	{
		DVector<int>::Write w = b.write();
		w[1] = 20;
	}
	EXPECT_NE(a.read().ptr(), b.read().ptr());
	EXPECT_EQ(share_count(a), 1);
	EXPECT_EQ(share_count(b), 1);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 1, 20, 3 }));

	b.set(0, 10); // set on a private block writes in place
	EXPECT_EQ(contents(b), (std::vector<int>{ 10, 20, 3 }));
	a.set(2, 30);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 30 }));
}

TEST(DVector, ResizeRefusesALockedBlock) {
	DVector<int> a = make({ 4, 5 });
	OutputCapture cap;
	{
		DVector<int>::Read r = a.read();
		EXPECT_EQ(a.resize(5), ERR_LOCKED);
		// The refusal shows in the unchanged size and in the second LOCKED message.
		a.push_back(6);
		EXPECT_EQ(a.size(), 2);
	}
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ LOCKED, LOCKED }));
	{
		DVector<int>::Write w = a.write();
		DVector<int>::Write w2;
		w2 = w; // a second lock on the same block
		// Drops the first of two locks. w2 still holds the block, so the next resize must be
		// refused just the same.
		w = DVector<int>::Write();
		// Empties the capture, so the check below sees only what the next resize reports.
		cap.take();
		EXPECT_EQ(a.resize(1), ERR_LOCKED);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ LOCKED });
	}
	EXPECT_EQ(a.resize(3), OK);
	EXPECT_EQ(contents(a), (std::vector<int>{ 4, 5, 0 }));
}

TEST(DVector, ResizeOfASharedBlockUnsharesEvenWhileTheOtherIsRead) {
	DVector<int> a = make({ 7, 8, 9 });
	DVector<int> b = a;
	OutputCapture cap;
	DVector<int>::Read rb = b.read();
	// rb locks the block that a and b share. The resize succeeds because a moves to a block of its
	// own, leaving b's three elements in place under the reader.
	EXPECT_EQ(a.resize(1), OK);
	EXPECT_EQ(contents(a), std::vector<int>{ 7 });
	EXPECT_EQ(rb[0], 7);
	EXPECT_EQ(rb[2], 9);
	EXPECT_EQ(b.size(), 3);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(DVector, ResizeToZeroReleasesTheBlock) {
	// Memory checks are made relative to this baseline, since other allocations may already be
	// counted in it.
	size_t usage = Memory::get_dynamic_mem_usage();
	DVector<int> a = make({ 1, 2, 3, 4 });
	// The 4-byte share count plus four ints: 20 bytes more where int has 4 bytes.
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage + 4 + 4 * sizeof(int));
	EXPECT_EQ(a.resize(0), OK);
	EXPECT_EQ(a.size(), 0);
	EXPECT_EQ(a.read().ptr(), nullptr);
	EXPECT_EQ(a.write().ptr(), nullptr);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage);
}

TEST(DVector, PushBackOntoEmptyMakesAnExactBlock) {
	size_t usage = Memory::get_dynamic_mem_usage();
	{
		// Each vector gets its own scope so that its block is gone before the next one is measured
		// against the same baseline.
		DVector<int> a;
		a.push_back(42);
		EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage + 4 + sizeof(int));
		EXPECT_EQ(share_count(a), 1);
		EXPECT_EQ(contents(a), std::vector<int>{ 42 });
	}
	{
		DVector<uint8_t> bytes;
		bytes.push_back(7);
		EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage + 4 + 1);
	}
	{
		// Eight-byte elements start at offset 8, so they are never misaligned.
		DVector<double> d;
		d.push_back(0.5);
		EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage + 8 + sizeof(double));
		EXPECT_EQ((uintptr_t)d.read().ptr() % alignof(double), 0u);
	}
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), usage);
}

TEST(DVector, NewElementsAreZero) {
	DVector<int> i;
	i.resize(3);
	// Growing a second time checks that elements 3 to 5, added to an existing block, are zeroed as
	// well.
	i.resize(6);
	EXPECT_EQ(contents(i), (std::vector<int>{ 0, 0, 0, 0, 0, 0 }));
	DVector<float> f;
	f.resize(4);
	EXPECT_EQ(contents(f), (std::vector<float>{ 0.0f, 0.0f, 0.0f, 0.0f }));
	DVector<std::string> s;
	s.resize(2);
	EXPECT_EQ(contents(s), (std::vector<std::string>{ "", "" }));
}

TEST(DVector, BadIndicesReportAndChangeNothing) {
	DVector<int> a = make({ 5, 6 });
	OutputCapture cap;
	// One index below the range, the first one past the end (size is 2), and one far beyond.
	for (int idx : { -1, 2, 1000 }) {
		SCOPED_TRACE(idx);
		cap.take();
		EXPECT_EQ(a.get(idx), 0);
		EXPECT_EQ(a[idx], 0);
		a.set(idx, 99);
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ BAD_INDEX_V, BAD_INDEX_V, BAD_INDEX }));
	}
	EXPECT_EQ(contents(a), (std::vector<int>{ 5, 6 }));

	DVector<int> empty;
	cap.take();
	EXPECT_EQ(empty.get(0), 0);
	empty.set(0, 1);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ BAD_INDEX_V, BAD_INDEX }));
	EXPECT_EQ(empty.size(), 0);
}

TEST(DVector, NegativeSizeIsRefused) {
	DVector<int> a = make({ 1, 2 });
	OutputCapture cap;
	EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER" });
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2 }));
}

TEST(DVector, AppendArray) {
	struct Case {
		std::vector<int> base, added, expected;
	};
	std::vector<Case> cases = {
		{ { 1, 2 }, {}, { 1, 2 } },
		{ {}, { 3 }, { 3 } },
		{ { 1, 2 }, { 3, 4, 5 }, { 1, 2, 3, 4, 5 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.base) + " + " + testing::PrintToString(c.added));
		DVector<int> a, b;
		for (int v : c.base)
			a.push_back(v);
		for (int v : c.added)
			b.push_back(v);
		a.append_array(b);
		EXPECT_EQ(contents(a), c.expected);
		EXPECT_EQ(contents(b), c.added);
	}

	DVector<int> self = make({ 1, 2, 3 });
	// Source and target are the same vector, so the count to copy must be the original 3 even
	// though the size becomes 6.
	self.append_array(self);
	EXPECT_EQ(contents(self), (std::vector<int>{ 1, 2, 3, 1, 2, 3 }));

	DVector<int> src = make({ 8, 9 });
	DVector<int> shared = src;
	shared.append_array(src); // appending the value it shares a block with
	EXPECT_EQ(contents(shared), (std::vector<int>{ 8, 9, 8, 9 }));
	EXPECT_EQ(contents(src), (std::vector<int>{ 8, 9 }));
}

TEST(DVector, FillWithTakesListOrder) {
	List<int> l;
	l.push_back(3);
	// Puts 1 ahead of 3, so the list reads 1, 3, 2, which is neither insertion order nor sorted
	// order.
	l.push_front(1);
	l.push_back(2);
	DVector<int> a = make({ 9, 9, 9, 9, 9 });
	// Replaces the old contents instead of appending: five elements become three.
	a.fill_with(l);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 3, 2 }));

	List<int> none;
	a.fill_with(none);
	EXPECT_EQ(a.size(), 0);
}

TEST(DVector, SelfAssignmentKeepsTheContents) {
	DVector<int> a = make({ 1, 2, 3 });
	DVector<int> &alias = a;
	// a is the sole owner here, so releasing its block before taking a new share would destroy the
	// contents being assigned.
	a = alias;
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(share_count(a), 1);

	DVector<int> b = a;
	b = a; // already sharing: the count stays right
	EXPECT_EQ(share_count(a), 2);
}

TEST(DVector, ElementLifetimes) {
	// These statics outlive a single test, so they are reset before counting.
	Counted::live = 0;
	Counted::destroyed.clear();
	{
		DVector<Counted> a;
		a.resize(4);
		EXPECT_EQ(Counted::live, 4);
		{
			DVector<Counted>::Write w = a.write();
			for (int i = 0; i < 4; i++)
				w[i].v = i + 1;
		}
		Counted::destroyed.clear();
		a.resize(2); // surplus destroyed from the lowest index up
		EXPECT_EQ(Counted::destroyed, (std::vector<int>{ 3, 4 }));
		EXPECT_EQ(Counted::live, 2);

		DVector<Counted> b = a;
		EXPECT_EQ(Counted::live, 2); // shared, not copied
		// The temporary adds to live only until the end of this statement. The 4 checked next are
		// two elements in a and two in b.
		b.set(0, Counted(10));
		EXPECT_EQ(Counted::live, 4); // unshared: two copies now
		Counted::destroyed.clear();
		// a no longer shares with b, so giving up its block destroys 1 and 2, while b keeps 10 and
		// 2.
		a = DVector<Counted>();
		EXPECT_EQ(Counted::destroyed, (std::vector<int>{ 1, 2 }));
		EXPECT_EQ(Counted::live, 2);
	}
	EXPECT_EQ(Counted::live, 0);
}

TEST(DVector, StringElementsSurviveSharingAndGrowth) {
	// Strings hold pointers: this also checks their alignment in the block.
	DVector<std::string> a;
	for (int i = 0; i < 50; i++)
		a.push_back(std::string(30, (char)('a' + i % 26)));
	EXPECT_EQ((uintptr_t)a.read().ptr() % alignof(std::string), 0u);
	DVector<std::string> b = a;
	b.set(3, "changed");
	// Element k of a lands at 50 + k, so b[53] is a's untouched 'd' string while b[3] keeps
	// "changed".
	b.append_array(a);
	EXPECT_EQ(a.size(), 50);
	EXPECT_EQ(b.size(), 100);
	EXPECT_EQ(a[3], std::string(30, 'd'));
	EXPECT_EQ(b[3], "changed");
	EXPECT_EQ(b[53], std::string(30, 'd'));
}

TEST(DVector, MatchesStdVectorUnderRandomOperations) {
	// The fixed seed gives the same sequence on every run, so a failing step number can be
	// reproduced.
	std::mt19937 rng(12345);
	DVector<int> dv;
	std::vector<int> peer;
	DVector<int> snapshot;
	std::vector<int> snapshot_peer;
	for (int step = 0; step < 2000; step++) {
		int op = rng() % 6;
		int value = (int)(rng() % 1000);
		switch (op) {
			case 0:
				dv.push_back(value);
				peer.push_back(value);
				break;
			case 1: {
				// Ranges from 0 to 39, which covers emptying, shrinking and zero-filled growth.
				int n = (int)(rng() % 40);
				dv.resize(n);
				peer.resize(n);
			} break;
			case 2:
				// Also keeps the modulo below from dividing by zero.
				if (!peer.empty()) {
					int idx = (int)(rng() % peer.size());
					dv.set(idx, value);
					peer[idx] = value;
				}
				break;
			case 3:
				// From here the two may share a block. The snapshot is compared after every step,
				// so a later write to dv that leaked into it would show.
				snapshot = dv;
				snapshot_peer = peer;
				break;
			case 4:
				dv.append_array(snapshot);
				peer.insert(peer.end(), snapshot_peer.begin(), snapshot_peer.end());
				break;
			case 5:
				// Keeps repeated appends from growing without limit; at 200 elements or fewer this
				// step changes nothing.
				if (peer.size() > 200) {
					dv.resize(10);
					peer.resize(10);
				}
				break;
		}
		// ASSERT ends the test at the first mismatch, since later steps would build on contents
		// that already differ.
		ASSERT_EQ(contents(dv), peer) << "step " << step;
		ASSERT_EQ(contents(snapshot), snapshot_peer) << "step " << step;
	}
}

TEST(DVector, ResizeOfASharedBlockFailsCleanlyWhenThePoolIsFull) {
	DVector<int> a = make({ 1, 2, 3 });
	DVector<int> b = a;
	OutputCapture cap;
	std::vector<MID> hog;
	for (;;) {
		MID m = Memory::alloc_dynamic(1, "hog");
		// A handle of size 0 marks the failed allocation that ends the loop. The others stay in
		// hog to keep the pool full.
		if (m.get_size() == 0)
			break;
		hog.push_back(m);
	}
	// Discards anything reported while filling the pool, so only the messages from resize are
	// compared.
	cap.take();
	// b shares its block with a, so resizing needs a new block, and none can be had.
	EXPECT_EQ(b.resize(5), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Method/Function Failed, returning: INVALID_ID", "Method/Function Failed, returning: ERR_OUT_OF_MEMORY" }));
	// Neither value saw its block resized under it.
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(share_count(a), 2);

	// Dropping the handles gives the memory back, and the same resize now succeeds.
	hog.clear();
	EXPECT_EQ(b.resize(5), OK);
	EXPECT_EQ(contents(b), (std::vector<int>{ 1, 2, 3, 0, 0 }));
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
}
