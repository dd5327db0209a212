/*************************************************************************/
/*  test_ustring_threads.cpp                                             */
/*************************************************************************/
// Appends to Strings whose blocks other threads share or have just let go:
// a shared block is only read, a block left with one holder is written in
// place, and no thread ever sees another's append.

#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Copies of one text made, appended to and dropped on several threads at
// once, code point by code point and piece by piece, each copy with a
// second holder in its own thread for part of the time.
TEST(StringThreads, AppendsToCopiesOfASharedText) {
	const String original = "shared text";
	const int len = original.length();
	std::atomic<int> failures(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&original, &failures, len, t]() {
			const CharType mark = CharType('a' + t);
			for (int round = 0; round < 2000; round++) {
				String copy = original;
				String second = copy;
				copy += mark; // unshares: the block has three holders or more
				second = String();
				copy += original; // into the copy's own block
				copy += mark;
				if (copy.length() != 2 * len + 2 || copy[len] != mark || copy[2 * len + 1] != mark ||
						copy.substr(len + 1, len) != original || copy.c_str()[copy.length()] != 0)
					failures++;
			}
		});
	}
	for (std::thread &th : threads)
		th.join();
	EXPECT_EQ(failures.load(), 0);
	EXPECT_EQ(original, "shared text");
}

// A block read by one thread, which then drops its copy, while another
// waits for that (through a relaxed flag, which orders nothing) and then
// appends to the other copy: it finds itself the sole holder and writes the
// block in place, which only the count's release by the reader and the
// appender's acquire of it put after the reader's reads.
TEST(StringThreads, AppendAfterAnotherThreadDropsItsCopy) {
	const uint32_t reader_hash = String("abc").hash();
	int wrong_hashes = 0;
	for (int round = 0; round < 300; round++) {
		String reader = "ab";
		reader += CharType('c'); // a 32-byte block, room for one more
		String appender = reader;
		std::atomic<bool> dropped(false);
		std::thread worker([&appender, &dropped]() {
			while (!dropped.load(std::memory_order_relaxed))
				std::this_thread::yield();
			appender += CharType('!');
			appender += String("x");
		});
		if (reader.hash() != reader_hash)
			wrong_hashes++;
		reader = String();
		dropped.store(true, std::memory_order_relaxed);
		worker.join();
		ASSERT_EQ(appender, "abc!x");
	}
	EXPECT_EQ(wrong_hashes, 0);
}

} // namespace
