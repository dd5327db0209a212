/*************************************************************************/
/*  test_fastlz.cpp                                                      */
/*************************************************************************/
#include "compression_test_data.h"
#include "core/io/fastlz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace compression_test;

// Checks the FastLZ functions from both sides: compressing generated data and expanding it again,
// and expanding streams spelled out byte by byte. Most tests reach the decompressor through
// expand, which gives it an exactly sized buffer and turns a refusal into an empty result.
// literal_stream supplies thousands of bytes of valid history, so that a match appended to it can
// use a long distance. The tests share no state.
typedef std::vector<uint8_t> Bytes;

std::string as_text(const Bytes &p_bytes) {
	return std::string(p_bytes.begin(), p_bytes.end());
}

// Expands p_stream into a buffer of exactly p_maxout bytes (so that the
// sanitizer sees any write past it); the result holds what was produced.
Bytes expand(const Bytes &p_stream, int p_maxout, int *r_count = nullptr) {
	Bytes out(p_maxout);
	int n = fastlz_decompress(p_stream.data(), (int)p_stream.size(), out.data(), p_maxout);
	if (r_count)
		*r_count = n;
	// A refused stream gives 0, so callers can recognise a refusal by the empty result alone.
	out.resize(n > 0 ? n : 0);
	return out;
}

// Literal runs of at most 32 bytes holding p_bytes, the first one marked
// with p_level.
Bytes literal_stream(int p_level, const Bytes &p_bytes) {
	Bytes s;
	for (size_t i = 0; i < p_bytes.size(); i += 32) {
		size_t run = p_bytes.size() - i < 32 ? p_bytes.size() - i : 32;
		// The low five bits hold the length less one: 32 bytes give 31, which leaves the top three
		// bits clear for the level.
		s.push_back((uint8_t)(run - 1));
		s.insert(s.end(), p_bytes.begin() + i, p_bytes.begin() + i + run);
	}
	// Level 2 adds 0x20, so a full first run becomes 0x3F. p_bytes must not be empty, or there is
	// no first byte to mark.
	s[0] |= (uint8_t)((p_level - 1) << 5);
	return s;
}

TEST(FastLZ, RoundTripsEveryKindAndSize) {
	const DataKind kinds[] = { DATA_RANDOM, DATA_TEXT, DATA_RUNS, DATA_MIXED };
	const int sizes[] = { 1, 3, 15, 16, 17, 100, 4096, 65535, 65536, 65537, 200000, 1 << 20 };
	for (DataKind kind : kinds) {
		for (int size : sizes) {
			SCOPED_TRACE(std::string(data_kind_name(kind)) + " " + std::to_string(size));
			Bytes in = make_data(kind, size, (uint32_t)size);
			// Exactly the documented room, so an overrun is a sanitizer report.
			Bytes packed(size + size / 32 + 1);
			// The compressor is told no capacity, so the buffer must hold the worst case of one
			// control byte per started run of 32 literals. For 100 bytes that is 4 more, 104 in
			// all.
			int n = fastlz_compress(in.data(), size, packed.data());
			ASSERT_GT(n, 0);
			ASSERT_LE(n, (int)packed.size());
			packed.resize(n);
			EXPECT_EQ(packed[0] >> 5, size < 65536 ? 0 : 1);
			if (kind == DATA_RUNS && size >= 4096) {
				EXPECT_LT(n, size / 20);
			}
			int count = 0;
			Bytes out = expand(packed, size, &count);
			ASSERT_EQ(count, size);
			EXPECT_TRUE(out == in);
			// One byte short of room is refused, not truncated.
			EXPECT_EQ(expand(packed, size - 1).size(), 0u);
		}
	}
}

TEST(FastLZ, ReadsHandMadeStreams) {
	struct Case {
		const char *name;
		Bytes stream;
		std::string expected;
	};
	// After the first byte, a control byte of 0x20 or more is a match. Its top three bits plus 2
	// give the length; its low five bits and the distance byte give the distance less one. So
	// 0x40, 0x01 copies 4 bytes from 2 back, rereading bytes it has just written. Top bits of 7
	// add an extension: 0xE0, 0x0A means 9 + 10 = 19 bytes.
	const Case cases[] = {
		{ "L1 literal run", { 0x02, 'a', 'b', 'c' }, "abc" },
		{ "L1 short match", { 0x02, 'a', 'b', 'c', 0x20, 0x02 }, "abcabc" },
		{ "L1 length 4, distance 2", { 0x01, 'a', 'b', 0x40, 0x01, 0x00, 'z' }, "ababab"
																				"z" },
		{ "L1 long match", { 0x00, 'x', 0xE0, 0x0A, 0x00 }, std::string(20, 'x') },
		// Level 1 takes a single extension byte, even 255.
		{ "L1 longest match", { 0x00, 'x', 0xE0, 0xFF, 0x00 }, std::string(265, 'x') },
		{ "L2 literal run", { 0x22, 'a', 'b', 'c' }, "abc" },
		{ "L2 short match", { 0x22, 'a', 'b', 'c', 0x20, 0x02 }, "abcabc" },
		// Level 2 goes on while the extension bytes are 255.
		{ "L2 long match", { 0x20, 'x', 0xE0, 0xFF, 0x05, 0x00 }, std::string(270, 'x') },
		{ "L2 match after 255 then 0", { 0x20, 'x', 0xE0, 0xFF, 0x00, 0x00 }, std::string(265, 'x') },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		int count = 0;
		Bytes out = expand(c.stream, 1000, &count);
		EXPECT_EQ(count, (int)c.expected.size());
		EXPECT_EQ(as_text(out), c.expected);
	}
}

TEST(FastLZ, ReadsDistancesAtTheEdgesOfBothLevels) {
	Bytes head = make_data(DATA_RANDOM, 9000, 7);
	struct Case {
		const char *name;
		int level;
		Bytes match;
		int distance;
	};
	const Case cases[] = {
		// All 13 distance bits set: 8192 back at level 1 ...
		{ "L1 distance 8192", 1, { 0x3F, 0xFF }, 8192 },
		// ... but at level 2 they announce a 16-bit distance above 8191.
		{ "L2 far distance 9000", 2, { 0x3F, 0xFF, 0x03, 0x28 }, 9000 }, // 0x328 + 8192
		{ "L2 far distance 8192", 2, { 0x3F, 0xFF, 0x00, 0x00 }, 8192 },
		{ "L2 near distance 8191", 2, { 0x3F, 0xFE }, 8191 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes s = literal_stream(c.level, head);
		s.insert(s.end(), c.match.begin(), c.match.end());
		int count = 0;
		Bytes out = expand(s, 9003, &count);
		ASSERT_EQ(count, 9003);
		Bytes expected = head;
		// A match of length 3 repeats the bytes that start the given distance before the end of
		// head; distance 9000 reaches its very first byte.
		for (int i = 0; i < 3; i++)
			expected.push_back(head[9000 - c.distance + i]);
		EXPECT_TRUE(out == expected);
	}
}

TEST(FastLZ, RefusesCorruptStreams) {
	struct Case {
		const char *name;
		Bytes stream;
		int maxout;
	};
	Bytes endless = { 0x20, 'x', 0xE0 };
	endless.insert(endless.end(), 100, 0xFF); // never stops extending
	// Each stream breaks one rule. In "match before the start", for instance, distance 2 is asked
	// for when only one byte has been produced.
	const Case cases[] = {
		{ "empty", {}, 100 },
		{ "level 3", { 0x40, 'a' }, 100 },
		{ "level 8", { 0xE0, 'a' }, 100 },
		{ "literal run past the input", { 0x05, 'a', 'b' }, 100 },
		{ "literal run past the output", { 0x03, 'a', 'b', 'c', 'd' }, 3 },
		{ "match before the start", { 0x00, 'a', 0x20, 0x01 }, 100 },
		{ "match past the output", { 0x00, 'a', 0xE0, 0x10, 0x00 }, 10 },
		{ "match without its distance", { 0x00, 'a', 0x20 }, 100 },
		{ "match without its length", { 0x00, 'a', 0xE0 }, 100 },
		{ "far match cut short", { 0x20, 'a', 0x3F, 0xFF, 0x00 }, 100 },
		{ "length extension running past the output", endless, 1000 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes out(c.maxout);
		EXPECT_EQ(fastlz_decompress(c.stream.data(), (int)c.stream.size(), out.data(), c.maxout), 0);
	}
	uint8_t b = 0;
	EXPECT_EQ(fastlz_decompress(nullptr, 4, &b, 1), 0);
	EXPECT_EQ(fastlz_compress(&b, 0, &b), 0);
}

} // namespace
