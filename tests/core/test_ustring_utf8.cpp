/*************************************************************************/
/*  test_ustring_utf8.cpp                                                */
/*************************************************************************/
// UTF-8 encoding and decoding of String, the "unicode error: " lines, and the
// plain 8-bit conversion.

#include "core/print_string.h"
#include "core/ustring.h"
#include "core/ustring_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using ustring_test::cps;

String from_cps(const std::vector<int> &p_cps) {
	String s;
	for (int c : p_cps)
		s += (CharType)c;
	return s;
}

std::string bytes(const CharString &p_cs) {
	return std::string(p_cs.get_data(), p_cs.length());
}

// The room of a String's block in code points, the terminator's slot
// included (the int before the first code point, see ustring.h).
int room_of(const String &p_str) {
	return reinterpret_cast<const int *>(p_str.c_str())[-1];
}

} // namespace

// ---- Encoding ----------------------------------------------------------------

TEST(StringUtf8, EncodesEverySequenceLength) {
	const struct {
		int cp;
		std::string utf8;
	} rows[] = {
		{ 0x41, "\x41" },
		{ 0x7F, "\x7F" },
		{ 0x80, "\xC2\x80" },
		{ 0xE9, "\xC3\xA9" },
		{ 0x7FF, "\xDF\xBF" },
		{ 0x800, "\xE0\xA0\x80" },
		{ 0x20AC, "\xE2\x82\xAC" },
		{ 0xD800, "\xED\xA0\x80" }, // surrogates are encoded like any value
		{ 0xFFFF, "\xEF\xBF\xBF" },
		{ 0x10000, "\xF0\x90\x80\x80" },
		{ 0x1F600, "\xF0\x9F\x98\x80" },
		{ 0x1FFFFF, "\xF7\xBF\xBF\xBF" },
		{ 0x200000, "\xF8\x88\x80\x80\x80" },
		{ 0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF" },
		{ 0x4000000, "\xFC\x84\x80\x80\x80\x80" },
		{ 0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.cp);
		CharString cs = from_cps({ r.cp }).utf8();
		EXPECT_EQ(bytes(cs), r.utf8);
		EXPECT_EQ(cs.size(), (int)r.utf8.size() + 1);
		EXPECT_EQ(cs.get_data()[cs.length()], 0);
	}
}

TEST(StringUtf8, NegativeCodePointsAreDropped) {
	EXPECT_EQ(bytes(from_cps({ 'a', -1, 'b', (int)0x80000000 }).utf8()), "ab");
	CharString only_negative = from_cps({ -5, -23 }).utf8();
	EXPECT_EQ(only_negative.size(), 0); // empty, no block
	EXPECT_STREQ(only_negative.get_data(), "");
	EXPECT_EQ(String().utf8().size(), 0);
}

// Runs of ASCII are encoded sixteen code points at a time: a longer
// sequence or a dropped code point at any place around those steps encodes
// as it would alone, and the bytes end at their count with the terminator.
TEST(StringUtf8, EncodesEveryCodePointAtAnyPlaceOfAsciiRuns) {
	const struct {
		const char *name;
		int cp;
		std::string utf8; // what the code point adds
	} rows[] = {
		{ "DEL", 0x7F, "\x7F" },
		{ "two bytes", 0xE9, "\xC3\xA9" },
		{ "three bytes", 0x20AC, "\xE2\x82\xAC" },
		{ "four bytes", 0x1F600, "\xF0\x9F\x98\x80" },
		{ "six bytes", 0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF" },
		{ "negative", -7, "" },
	};
	for (const auto &r : rows) {
		for (int before = 0; before <= 33; before++) {
			for (int after : { 0, 3, 15, 16, 21 }) {
				SCOPED_TRACE(testing::Message() << r.name << " after " << before << " code points, " << after << " after it");
				std::vector<int> text(before, 'a');
				text.push_back(r.cp);
				text.insert(text.end(), after, 'b');
				const std::string expect = std::string(before, 'a') + r.utf8 + std::string(after, 'b');
				const CharString cs = from_cps(text).utf8();
				EXPECT_EQ(bytes(cs), expect);
				ASSERT_EQ(cs.size(), expect.empty() ? 0 : int(expect.size()) + 1);
				if (!expect.empty()) {
					EXPECT_EQ(cs.get_data()[expect.size()], 0);
				}
			}
		}
	}
}

// Past its first room (a byte per code point) the block grows as sequences
// of several bytes take more: a long ASCII run and then only long sequences,
// a mix of every length, and dropped code points between them.
TEST(StringUtf8, EncodesTextsLongerThanACodePointEach) {
	const int encodable[] = { 'q', 0x3A9, 0x4E2D, 0x1F600, 0x200000, 0x4000000 };
	const std::string encoded[] = { "q", "\xCE\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80" };
	const struct {
		const char *name;
		int ascii_first; // 'x' code points before the rest
		int count; // then this many of the pattern below
		int stride; // the pattern: encodable[(i * stride) % 6], or a negative one where i % 7 == 6 when dropping
		bool dropping;
	} rows[] = {
		{ "emoji after ASCII", 100000, 30000, 0, false },
		{ "every length", 0, 70001, 1, false },
		{ "every length with dropped code points", 17, 70001, 5, true },
		{ "one long sequence at the end", 65535, 1, 0, false },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		std::vector<int> text(r.ascii_first, 'x');
		std::string expect(r.ascii_first, 'x');
		for (int i = 0; i < r.count; i++) {
			if (r.dropping && i % 7 == 6) {
				text.push_back(-1 - i);
				continue;
			}
			const int k = r.stride ? (i * r.stride) % 6 : 3;
			text.push_back(encodable[k]);
			expect += encoded[k];
		}
		const CharString cs = from_cps(text).utf8();
		ASSERT_EQ(cs.size(), int(expect.size()) + 1);
		EXPECT_TRUE(bytes(cs) == expect);
		EXPECT_EQ(cs.get_data()[expect.size()], 0);
	}
}

TEST(StringUtf8, RoundTripsEveryLength) {
	std::vector<int> all = { 'x', 0x7F, 0x80, 0x3A9, 0x7FF, 0x800, 0x4E2D, 0xFFFF, 0x10000, 0x10FFFF, 0x110000,
		0x1FFFFF, 0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF };
	String s = from_cps(all);
	CharString enc = s.utf8();
	OutputCapture cap;
	String back;
	EXPECT_FALSE(back.parse_utf8(enc.get_data()));
	EXPECT_EQ(cps(back), all);
	EXPECT_EQ(cps(String::utf8(enc.get_data(), enc.length())), all);
	EXPECT_EQ(cap.text(), "");
}

// ---- Decoding ----------------------------------------------------------------

TEST(StringUtf8, DecodesValidInput) {
	const struct {
		const char *name;
		std::string in;
		int len;
		std::vector<int> expect;
	} rows[] = {
		{ "empty", "", -1, {} },
		{ "ascii", "Az", -1, { 'A', 'z' } },
		{ "bom skipped", "\xEF\xBB\xBF\x41", -1, { 'A' } },
		{ "bom skipped with length", "\xEF\xBB\xBF\x41\x42", 4, { 'A' } },
		{ "only bom", "\xEF\xBB\xBF", 3, {} },
		{ "two bytes", "\xC3\xA9", -1, { 0xE9 } },
		{ "three bytes", "\xE2\x82\xAC", -1, { 0x20AC } },
		{ "four bytes", "\xF0\x9F\x98\x80", -1, { 0x1F600 } },
		{ "stops at 0 byte", std::string("ab\0cd", 5), 5, { 'a', 'b' } },
		{ "stops at length", "abcd", 2, { 'a', 'b' } },
		{ "length 0", "abcd", 0, {} },
		{ "smallest 3-byte value", "\xE0\xA0\x80", -1, { 0x800 } },
		{ "smallest 4-byte value", "\xF0\x90\x80\x80", -1, { 0x10000 } },
		{ "smallest 5-byte value", "\xF8\x88\x80\x80\x80", -1, { 0x200000 } },
		{ "smallest 6-byte value", "\xFC\x84\x80\x80\x80\x80", -1, { 0x4000000 } },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		String s = "previous";
		EXPECT_FALSE(s.parse_utf8(r.in.data(), r.len));
		EXPECT_EQ(cps(s), r.expect);
		if (r.expect.empty()) {
			EXPECT_EQ(s.size(), 0);
		}
		EXPECT_EQ(cap.text(), "");
	}
}

TEST(StringUtf8, RejectsBadInputWithExactReports) {
	const struct {
		const char *name;
		std::string in;
		int len;
		const char *line;
		bool untouched; // errors found while measuring leave the String as it was
		std::vector<int> decoded;
	} rows[] = {
		{ "continuation as lead", "\x80", -1, "unicode error: invalid skip\n", true, {} },
		{ "lead FE", "a\xFE", -1, "unicode error: invalid skip\n", true, {} },
		{ "lead FF", "\xFF", -1, "unicode error: invalid skip\n", true, {} },
		{ "C0 overlong", "\xC0\x80", -1, "unicode error: overlong rejected\n", true, {} },
		{ "C1 overlong", "\xC1\xBF", -1, "unicode error: overlong rejected\n", true, {} },
		{ "cut by end", "\xC3", -1, "unicode error: no space left\n", true, {} },
		{ "cut by 0 byte", std::string("\xE2\x82\0x", 4), 4, "unicode error: no space left\n", true, {} },
		{ "bom not sought with length 2", "\xEF\xBB\xBF\x41", 2, "unicode error: no space left\n", true, {} },
		{ "ascii in continuation", "\xC3\x41", -1, "unicode error: invalid utf8\n", false, {} },
		{ "bad later continuation", "ab\xE2\x82\x41", -1, "unicode error: invalid utf8\n", false, { 'a', 'b' } },
		{ "null payload 3-byte", "\xE0\x80\x80", -1, "unicode error: invalid utf8 overlong\n", false, {} },
		// A bad lead byte or a cut sequence anywhere is found first, also
		// behind a bad sequence.
		{ "bad continuation before a bad lead", "a\xC3\x41\xFF", -1, "unicode error: invalid skip\n", true, {} },
		{ "overlong before a C0", "ab\xE0\x80\x80\xC0\x80", -1, "unicode error: overlong rejected\n", true, {} },
		{ "bad continuation before a cut end", "ab\xE2\x41\x41\xC3", -1, "unicode error: no space left\n", true, {} },
		{ "bad continuation before a cut by 0 byte", std::string("\xC3\x41\xE2\x82\0", 5), 5, "unicode error: no space left\n", true, {} },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		String s = "previous";
		EXPECT_TRUE(s.parse_utf8(r.in.data(), r.len));
		EXPECT_EQ(cap.text(), r.line);
		if (r.untouched)
			EXPECT_EQ(s, "previous");
		else
			EXPECT_EQ(cps(s), r.decoded);
	}
}

// Runs of ASCII are read sixteen and eight bytes at a time: a sequence, a
// NUL or a bad byte at any place around those steps, with a given length or
// up to the NUL, decodes (or fails) as it would alone.
TEST(StringUtf8, AsciiRunsMeetEveryOtherByteAtAnyPlace) {
	const struct {
		const char *name;
		std::string insert;
		std::vector<int> decoded; // what the insert adds
		bool ends; // a NUL: the text ends there
		bool fails; // measured as bad: the String is left as it was
	} rows[] = {
		{ "two bytes", "\xC3\xA9", { 0xE9 }, false, false },
		{ "four bytes", "\xF0\x9F\x98\x80", { 0x1F600 }, false, false },
		{ "NUL", std::string(1, '\0'), {}, true, false },
		{ "DEL", "\x7F", { 0x7F }, false, false },
		{ "bad lead", "\xFF", {}, false, true },
	};
	for (const auto &r : rows) {
		for (int before = 0; before <= 33; before++) {
			for (int after : { 0, 3, 9, 21 }) {
				SCOPED_TRACE(testing::Message() << r.name << " after " << before << " bytes, " << after << " after it");
				const std::string in = std::string(before, 'a') + r.insert + std::string(after, 'b');
				std::vector<int> expect(before, 'a');
				if (!r.ends) {
					expect.insert(expect.end(), r.decoded.begin(), r.decoded.end());
					expect.insert(expect.end(), after, 'b');
				}
				for (bool with_length : { true, false }) {
					if (!with_length && r.ends)
						continue; // c_str() would end at the same NUL
					OutputCapture cap;
					String s = "previous";
					const bool failed = s.parse_utf8(in.c_str(), with_length ? int(in.size()) : -1);
					EXPECT_EQ(failed, r.fails);
					if (r.fails) {
						EXPECT_EQ(s, "previous");
						EXPECT_EQ(cap.text(), "unicode error: invalid skip\n");
					} else {
						EXPECT_EQ(cps(s), expect);
						EXPECT_EQ(s.size(), expect.empty() ? 0 : int(expect.size()) + 1);
						EXPECT_EQ(cap.text(), "");
					}
				}
			}
		}
	}
}

TEST(StringUtf8, RejectsEveryOverlongForm) {
	// Each row writes a small value with more bytes than it needs; the 6-bit
	// payload of the last byte is the disguised character.
	const struct {
		const char *name;
		std::string in;
	} rows[] = {
		{ "'A' in three bytes", "\xE0\x81\x81" },
		{ "'/' in three bytes", "\xE0\x80\xAF" },
		{ "U+07FF in three bytes", "\xE0\x9F\xBF" },
		{ "'/' in four bytes", "\xF0\x80\x80\xAF" },
		{ "U+FFFF in four bytes", "\xF0\x8F\xBF\xBF" },
		{ "'/' in five bytes", "\xF8\x80\x80\x80\xAF" },
		{ "U+1FFFFF in five bytes", "\xF8\x87\xBF\xBF\xBF" },
		{ "'/' in six bytes", "\xFC\x80\x80\x80\x80\xAF" },
		{ "U+3FFFFFF in six bytes", "\xFC\x83\xBF\xBF\xBF\xBF" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		String s;
		EXPECT_TRUE(s.parse_utf8(r.in.c_str()));
		EXPECT_EQ(cap.text(), "unicode error: invalid utf8 overlong\n");
		EXPECT_EQ(s.size(), 0);
	}
}

TEST(StringUtf8, FailedDecodeKeepsOnlyWhatWasDecoded) {
	OutputCapture cap;
	// Three code points measured, the third one fails: exactly "ab" remains,
	// terminated, with no undecoded position behind it.
	String s = String::utf8("ab\xE0\x81\x81");
	EXPECT_EQ(s.length(), 2);
	EXPECT_EQ(s.size(), 3);
	EXPECT_EQ(s, "ab");
	EXPECT_EQ(s.c_str()[2], 0);

	String t = String::utf8("\xC3\xA9x\xC3(");
	EXPECT_EQ(cps(t), (std::vector<int>{ 0xE9, 'x' }));
	EXPECT_EQ(t.size(), 3);
	EXPECT_EQ(cap.text(), "unicode error: invalid utf8 overlong\nunicode error: invalid utf8\n");
}

// A decoded text holds the block a text of its code points built at its size
// holds, however many bytes they took, also when the decode stops early.
TEST(StringUtf8, DecodedTextKeepsTheBlockOfItsCodePoints) {
	std::string euros, accents;
	for (int i = 0; i < 20; i++)
		euros += "\xE2\x82\xAC";
	for (int i = 0; i < 40; i++)
		accents += "\xC3\xA9";
	const struct {
		const char *name;
		std::string in;
		int len;
		bool fails;
	} rows[] = {
		{ "ascii", std::string(60, 'a'), -1, false },
		{ "three bytes each", euros, -1, false },
		{ "two bytes each", accents, -1, false },
		{ "ended by a 0 byte", std::string("abc") + std::string(1, '\0') + std::string(60, 'z'), 64, false },
		{ "bad sequence after 20", euros + "\xC3(" + euros, -1, true },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		String s;
		EXPECT_EQ(s.parse_utf8(r.in.c_str(), r.len), r.fails);
		ASSERT_GT(s.length(), 0);
		const String exact(s.c_str()); // built at its size
		EXPECT_EQ(exact, s);
		EXPECT_EQ(room_of(s), room_of(exact));
	}
}

// A text of megabytes, whose fresh block asks for huge pages, decodes like
// any short one: every code point in place and terminated, and a bad
// sequence at its very end keeps exactly what came before it.
TEST(StringUtf8, DecodesATextOfMegabytes) {
	const int reps = 300000; // 1.2 million code points: "ab\u00E9c" each
	std::string bytes;
	for (int i = 0; i < reps; i++)
		bytes += "ab\xC3\xA9"
				 "c";
	const int len = 4 * reps;
	const CharType expected[4] = { 'a', 'b', 0xE9, 'c' };
	for (const char *tail : { "", "\xC3(" }) {
		SCOPED_TRACE(tail);
		OutputCapture cap;
		const std::string text = bytes + tail;
		String s;
		EXPECT_EQ(s.parse_utf8(text.c_str(), int(text.size())), tail[0] != 0);
		ASSERT_EQ(s.length(), len);
		EXPECT_EQ(s.c_str()[len], 0);
		int wrong = 0;
		for (int i = 0; i < len; i++)
			wrong += s.c_str()[i] != expected[i % 4];
		EXPECT_EQ(wrong, 0);
		EXPECT_EQ(cap.text(), tail[0] ? "unicode error: invalid utf8\n" : "");
	}
}

TEST(StringUtf8, ReportsAreSilencedWithPrinting) {
	OutputCapture cap;
	_print_line_enabled = false;
	String s;
	bool err = s.parse_utf8("\x80");
	_print_line_enabled = true;
	EXPECT_TRUE(err);
	EXPECT_EQ(cap.text(), "");
}

// ---- 8-bit conversion ----------------------------------------------------

TEST(StringUtf8, AsciiKeepsTheLowByteOfEachCodePoint) {
	CharString cs = from_cps({ 0x141, 'b', -23, 0x20AC }).ascii();
	EXPECT_EQ(cs.size(), 5); // text and terminator
	EXPECT_EQ(bytes(cs), std::string("\x41"
									 "b\xE9\xAC"));
	EXPECT_EQ(cs.get_data()[4], 0);
	EXPECT_EQ(bytes(String("plain").ascii(true)), "plain");
	EXPECT_EQ(String().ascii().size(), 0);
	EXPECT_STREQ(String().ascii().get_data(), "");
}
