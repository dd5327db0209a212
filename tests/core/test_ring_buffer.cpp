/*************************************************************************/
/*  test_ring_buffer.cpp                                                 */
/*************************************************************************/
#include "core/ring_buffer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Checks RingBuffer<int>, whose constructor and resize take a power of two: power 3 gives 8 slots,
// of which 7 can hold data. Tests write runs of consecutive numbers from seq, so a lost, repeated
// or misplaced element shows up in the values read back. The waiting helper copies out the unread
// data without moving the read position, which lets a test inspect the ring and then carry on with
// it. Several tests first write and read a few elements so that the data under test wraps past the
// last slot.
std::vector<int> seq(int p_from, int p_count) {
	std::vector<int> v(p_count);
	for (int i = 0; i < p_count; i++)
		v[i] = p_from + i;
	return v;
}

// Reads everything waiting without consuming it.
std::vector<int> waiting(const RingBuffer<int> &p_rb) {
	// One element more than needed keeps the vector non-empty, so data() points to real storage
	// even when nothing is waiting; the resize below trims it.
	std::vector<int> out(p_rb.data_left() + 1);
	int n = p_rb.copy(out.data(), 0, p_rb.data_left());
	out.resize(n);
	return out;
}

} // namespace

TEST(RingBuffer, HoldsSizeMinusOne) {
	RingBuffer<int> rb(3);
	EXPECT_EQ(rb.size(), 8);
	EXPECT_EQ(rb.space_left(), 7);
	std::vector<int> in = seq(1, 8);
	// A write that does not fit is cut short and returns what it stored: 1 to 7 go in and the 8 is
	// dropped.
	EXPECT_EQ(rb.write(in.data(), 8), 7);
	EXPECT_EQ(rb.data_left(), 7);
	EXPECT_EQ(rb.space_left(), 0);
	EXPECT_EQ(rb.write(in.data(), 1), 0);
	EXPECT_EQ(waiting(rb), seq(1, 7));
}

TEST(RingBuffer, PowerZeroHoldsNothing) {
	RingBuffer<int> rb(0);
	EXPECT_EQ(rb.size(), 1);
	int x = 5;
	EXPECT_EQ(rb.write(&x, 1), 0);
	EXPECT_EQ(rb.data_left(), 0);
	EXPECT_EQ(rb.read(&x, 1, true), 0);
	// A read that finds nothing leaves the destination as it was.
	EXPECT_EQ(x, 5);
}

TEST(RingBuffer, WrapsAcrossTheEnd) {
	RingBuffer<int> rb(3);
	std::vector<int> in = seq(1, 6), out(8, 0);
	ASSERT_EQ(rb.write(in.data(), 6), 6);
	ASSERT_EQ(rb.read(out.data(), 5, true), 5); // read_pos 5, write_pos 6
	in = seq(10, 6);
	ASSERT_EQ(rb.write(in.data(), 6), 6); // runs 6..7, then 0..3
	EXPECT_EQ(rb.data_left(), 7);
	// Zeroed again so that the last slot shows the read stopped after the 7 waiting elements,
	// although 8 were asked for.
	out.assign(8, 0);
	EXPECT_EQ(rb.read(out.data(), 8, true), 7);
	EXPECT_EQ(out, (std::vector<int>{ 6, 10, 11, 12, 13, 14, 15, 0 }));
	EXPECT_EQ(rb.data_left(), 0);
}

TEST(RingBuffer, PeekThenAdvance) {
	RingBuffer<int> rb(4);
	std::vector<int> in = seq(1, 5);
	rb.write(in.data(), 5);
	std::vector<int> a(3), b(3);
	EXPECT_EQ(rb.read(a.data(), 3, false), 3);
	EXPECT_EQ(rb.read(b.data(), 3, false), 3);
	EXPECT_EQ(a, seq(1, 3));
	EXPECT_EQ(b, seq(1, 3));
	// advance_read discards without copying and returns how many it skipped, so the later request
	// for 10 yields the 2 that are left.
	EXPECT_EQ(rb.advance_read(3), 3);
	EXPECT_EQ(waiting(rb), seq(4, 2));
	EXPECT_EQ(rb.advance_read(10), 2);
	EXPECT_EQ(rb.data_left(), 0);
}

TEST(RingBuffer, CopyWithOffset) {
	RingBuffer<int> rb(3);
	std::vector<int> in = seq(1, 12);
	// Writing and reading 6 elements moves both positions to 6; without this the next 5 would not
	// wrap.
	rb.write(in.data(), 6);
	std::vector<int> tmp(6);
	rb.read(tmp.data(), 6, true);
	rb.write(in.data(), 5); // 5 waiting, wrapped: positions 6, 7, 0, 1, 2
	// Offsets count from the oldest waiting element, and the size is cut to what lies behind them:
	// offset 2 of 5 leaves 3, even when 10 are asked for. An offset at or past the end gives 0.
	struct Row {
		int offset, size;
		std::vector<int> expected;
	} rows[] = {
		{ 2, 10, { 3, 4, 5 } },
		{ 0, 5, { 1, 2, 3, 4, 5 } },
		{ 1, 2, { 2, 3 } },
		{ 4, 1, { 5 } },
		{ 5, 1, {} },
		{ 9, 1, {} },
		{ 0, 0, {} },
		{ -1, 3, {} }, // a negative offset reads nothing
		{ 1, -3, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.offset << "+" << r.size);
		std::vector<int> out(16, -7);
		int n = rb.copy(out.data(), r.offset, r.size);
		// A negative result would turn into a huge unsigned size in resize, so it is mapped to 0
		// and left for the check below to report.
		out.resize(n > 0 ? n : 0);
		EXPECT_EQ(n, (int)r.expected.size());
		EXPECT_EQ(out, r.expected);
		EXPECT_EQ(rb.data_left(), 5);
	}
}

// Negative counts move nothing: without the guard they would move a
// position backwards and invent waiting data.
TEST(RingBuffer, NegativeCountsMoveNothing) {
	RingBuffer<int> rb(3);
	std::vector<int> in = seq(1, 3), out(4);
	rb.write(in.data(), 3);
	EXPECT_EQ(rb.write(in.data(), -2), 0);
	EXPECT_EQ(rb.read(out.data(), -2, true), 0);
	EXPECT_EQ(rb.advance_read(-2), 0);
	EXPECT_EQ(waiting(rb), seq(1, 3));
}

TEST(RingBuffer, GrowKeepsWrappedData) {
	for (int grow_to : { 4, 6 }) {
		SCOPED_TRACE(grow_to);
		RingBuffer<int> rb(3);
		std::vector<int> in = seq(1, 7), out(8);
		// 7 in and 5 out leaves 6 and 7 in slots 5 and 6; the next five go to slot 7 and then 0 to
		// 3.
		rb.write(in.data(), 7);
		rb.read(out.data(), 5, true);
		in = seq(20, 5);
		rb.write(in.data(), 5); // read_pos 5, write_pos 4: wrapped
		std::vector<int> before = waiting(rb);
		ASSERT_EQ(before, (std::vector<int>{ 6, 7, 20, 21, 22, 23, 24 }));
		// In a larger ring slot 7 is followed by slot 8 and not by slot 0, so the wrapped part
		// keeps its place in the order only if growing accounts for it.
		rb.resize(grow_to);
		EXPECT_EQ(rb.size(), 1 << grow_to);
		EXPECT_EQ(rb.data_left(), 7);
		EXPECT_EQ(waiting(rb), before);
		// And it keeps working as a ring of the new size.
		in = seq(100, 20);
		rb.write(in.data(), 20);
		std::vector<int> all(64);
		int n = rb.read(all.data(), 64, true);
		all.resize(n);
		std::vector<int> expected = before;
		// The second write gets the room the 7 kept elements leave: 15 - 7 = 8 of the 20 at power
		// 4, and all 20 at power 6.
		expected.insert(expected.end(), in.begin(), in.begin() + std::min(20, (1 << grow_to) - 1 - 7));
		EXPECT_EQ(all, expected);
	}
}

TEST(RingBuffer, BadPowerReportsAndKeepsState) {
	RingBuffer<int> rb(2);
	std::vector<int> in = seq(1, 3);
	rb.write(in.data(), 3);
	// The values just outside the accepted range of 0 to 30.
	for (int power : { -1, 31 }) {
		SCOPED_TRACE(power);
		OutputCapture cap;
		rb.resize(power);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_power<0 || p_power>30 ' is true." });
		EXPECT_EQ(rb.size(), 4);
		EXPECT_EQ(waiting(rb), seq(1, 3));
	}
}

// Random reads and writes of random lengths against a std::deque.
TEST(RingBuffer, MatchesDeque) {
	// A fixed seed repeats the same sequence in each run, so a failing step can be reproduced.
	std::mt19937 rng(99);
	RingBuffer<int> rb(5);
	std::deque<int> peer;
	int next = 0;
	for (int step = 0; step < 5000; step++) {
		// Lengths run from 0 to 39, beyond the 31 elements the ring can hold, so empty and
		// cut-short transfers both occur.
		int len = (int)(rng() % 40);
		if (rng() % 2) {
			std::vector<int> in = seq(next, len);
			int n = rb.write(in.data(), len);
			ASSERT_EQ(n, std::min(len, 31 - (int)peer.size()));
			for (int i = 0; i < n; i++)
				peer.push_back(next + i);
			// Moves on by what was stored, not by len, so rejected numbers are offered again and
			// the stream stays consecutive.
			next += n;
		} else {
			std::vector<int> out(len);
			// About one read in four only peeks; the deque then keeps its elements too, and later
			// reads must return them again.
			bool advance = rng() % 4 != 0;
			int n = rb.read(out.data(), len, advance);
			ASSERT_EQ(n, std::min(len, (int)peer.size()));
			for (int i = 0; i < n; i++)
				ASSERT_EQ(out[i], peer[i]);
			if (advance)
				peer.erase(peer.begin(), peer.begin() + n);
		}
		ASSERT_EQ(rb.data_left(), (int)peer.size());
	}
}
