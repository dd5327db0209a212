/*************************************************************************/
/*  test_ustring_utf8_large.cpp                                          */
/*************************************************************************/
// Decoding of texts too large for the caches, whose ASCII runs are written
// straight to memory: runs of every length meeting every other kind of
// sequence, at every alignment of the decoded block, a bad sequence far
// into such a text, and a NUL inside one of its runs.

#include "core/print_string.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// The UTF-8 bytes of a code point below 2^21.
std::string encode(int p_cp) {
	std::string out;
	if (p_cp < 0x80) {
		out += char(p_cp);
	} else if (p_cp < 0x800) {
		out += char(0xC0 | (p_cp >> 6));
		out += char(0x80 | (p_cp & 0x3F));
	} else if (p_cp < 0x10000) {
		out += char(0xE0 | (p_cp >> 12));
		out += char(0x80 | ((p_cp >> 6) & 0x3F));
		out += char(0x80 | (p_cp & 0x3F));
	} else {
		out += char(0xF0 | (p_cp >> 18));
		out += char(0x80 | ((p_cp >> 12) & 0x3F));
		out += char(0x80 | ((p_cp >> 6) & 0x3F));
		out += char(0x80 | (p_cp & 0x3F));
	}
	return out;
}

// Over a million code points: ASCII runs of 1 to 70 bytes, each followed by
// a code point of one to four bytes, so that runs start at every offset of
// the decoded block and end with every cut of a 16-byte block.
struct LargeText {
	std::string bytes;
	std::vector<int> cps;

	LargeText() {
		const int others[] = { 0xE9, 0x20AC, 0x1F600, '~', 0x7FF, 0x10FFFF };
		for (int k = 0; cps.size() < (1u << 20) + 1000; k++) {
			const int run = 1 + (k * 29) % 70;
			for (int i = 0; i < run; i++) {
				const int c = 0x20 + (k + i) % 0x5F; // printable ASCII
				bytes += char(c);
				cps.push_back(c);
			}
			const int other = others[k % 6];
			bytes += encode(other);
			cps.push_back(other);
		}
	}
};

const LargeText &large_text() {
	static const LargeText text;
	return text;
}

// The first position where p_s and p_cps differ, or -1 when they are equal
// (lengths included).
long first_difference(const String &p_s, const std::vector<int> &p_cps, size_t p_count) {
	const CharType *c = p_s.c_str();
	for (size_t i = 0; i < p_count; i++) {
		if (int(c[i]) != p_cps[i])
			return long(i);
	}
	return size_t(p_s.length()) == p_count ? -1 : long(p_count);
}

} // namespace

TEST(StringUtf8Large, DecodesEveryRunAtEveryAlignment) {
	const LargeText &t = large_text();
	OutputCapture cap;
	String s = "previous";
	EXPECT_FALSE(s.parse_utf8(t.bytes.c_str(), int(t.bytes.size())));
	EXPECT_EQ(first_difference(s, t.cps, t.cps.size()), -1);
	EXPECT_EQ(s.c_str()[t.cps.size()], 0);
	EXPECT_EQ(cap.text(), "");
}

// A bad sequence after a long valid stretch keeps exactly what came before
// it, terminated, whether it follows a run or a sequence.
TEST(StringUtf8Large, BadSequenceFarInKeepsWhatCameBefore) {
	const LargeText &t = large_text();
	const struct {
		const char *name;
		size_t keep; // code points of the text kept before the bad bytes
		const char *bad;
		const char *report;
	} rows[] = {
		{ "cut two bytes after a run", 1000003, "\xC3(", "unicode error: invalid utf8\n" },
		{ "overlong after a run", 1000017, "\xE0\x81\x81", "unicode error: invalid utf8 overlong\n" },
		{ "cut four bytes at the end", t.cps.size(), "\xF0\x9F\x98(", "unicode error: invalid utf8\n" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		// The byte offset of code point r.keep.
		size_t at = 0;
		for (size_t i = 0; i < r.keep; i++)
			at += encode(t.cps[i]).size();
		const std::string in = t.bytes.substr(0, at) + r.bad + t.bytes.substr(at);
		OutputCapture cap;
		String s;
		EXPECT_TRUE(s.parse_utf8(in.c_str(), int(in.size())));
		EXPECT_EQ(first_difference(s, t.cps, r.keep), -1);
		EXPECT_EQ(s.size(), int(r.keep) + 1);
		EXPECT_EQ(s.c_str()[r.keep], 0);
		EXPECT_EQ(cap.text(), r.report);
	}
}

// A NUL far into the text ends it there, without a report, wherever it
// falls in a 16-byte block of a long ASCII run.
TEST(StringUtf8Large, NulFarInEndsTheText) {
	for (int at : { 16 * 1000, 16 * 1000 + 7, 16 * 1000 + 15, (1 << 20) + 3 }) {
		SCOPED_TRACE(at);
		std::string in(2 << 20, 'a');
		in[at] = '\0';
		OutputCapture cap;
		String s;
		EXPECT_FALSE(s.parse_utf8(in.c_str(), int(in.size())));
		EXPECT_EQ(s.length(), at);
		EXPECT_EQ(s.c_str()[at], 0);
		EXPECT_EQ(cap.text(), "");
	}
}
