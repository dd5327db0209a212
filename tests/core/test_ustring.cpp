/*************************************************************************/
/*  test_ustring.cpp                                                     */
/*************************************************************************/
// String storage (copy on write), comparison, concatenation, cutting and
// hashing. UTF-8 is in test_ustring_utf8.cpp, case tables in test_ucaps.cpp.

#include "core/ustring.h"
#include "core/ustring_test_util.h"
#include "counting_pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string.h>
#include <string>
#include <vector>

using varlo_test::CountingPool;
using varlo_test::OutputCapture;

// Readable failure messages: the text as UTF-8.
void PrintTo(const String &p_str, std::ostream *r_os) {
	*r_os << "'" << p_str.utf8().get_data() << "'";
}

namespace {

using ustring_test::cps;

// The code points of s, terminator excluded, for readable comparisons.
} // namespace

// ---- Storage ----------------------------------------------------------------

TEST(String, EmptyTextsHaveNoBlockButAValidCStr) {
	const String rows[] = { String(), String(""), String(L""), String(L"abc", 0), String(StrRange(nullptr, 4)), String::chr(0) };
	for (const String &s : rows) {
		EXPECT_EQ(s.length(), 0);
		EXPECT_TRUE(s.empty());
		EXPECT_EQ(s.size(), 0);
		EXPECT_EQ(s.ptr(), nullptr);
		ASSERT_NE(s.c_str(), nullptr);
		EXPECT_EQ(s.c_str()[0], 0);
	}
}

TEST(String, NonEmptyBlockEndsWithTerminator) {
	String s = "abc";
	EXPECT_EQ(s.length(), 3);
	EXPECT_EQ(s.size(), 4);
	EXPECT_EQ(s.c_str()[3], 0);
	EXPECT_EQ(s[3], 0); // element access includes the terminator
}

TEST(String, ConstructionForms) {
	const CharType hello[] = { 'h', 'e', 'l', 'l', 'o', 0 };
	const struct {
		const char *name;
		String s;
		std::vector<int> expect;
	} rows[] = {
		{ "8bit", String("hi"), { 'h', 'i' } },
		{ "8bit sign-extended", String("\xE9"), { -23 } },
		{ "8bit high bytes", String("a\x80\xFF"), { 'a', -128, -1 } },
		{ "wide", String(hello), { 'h', 'e', 'l', 'l', 'o' } },
		{ "wide clip 3", String(hello, 3), { 'h', 'e', 'l' } },
		{ "wide clip beyond", String(L"hi", 5), { 'h', 'i' } },
		{ "wide clip -1", String(L"hi", -1), { 'h', 'i' } },
		{ "wide negative code point", String(L"\xFFFFFFFF"), { -1 } },
		{ "range", String(StrRange(hello + 1, 3)), { 'e', 'l', 'l' } },
		{ "chr", String::chr(0x20AC), { 0x20AC } },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(cps(r.s), r.expect);
	}
}

TEST(String, ClippedConstructionNeverReadsPastTheClip) {
	// No terminator within reach: only the first two code points may be read.
	const CharType unterminated[2] = { 'x', 'y' };
	EXPECT_EQ(cps(String(unterminated, 2)), (std::vector<int>{ 'x', 'y' }));
	EXPECT_EQ(cps(String(StrRange(unterminated, 1))), (std::vector<int>{ 'x' }));
}

TEST(String, AssignmentForms) {
	String s = "old";
	s = "\xC3";
	EXPECT_EQ(cps(s), (std::vector<int>{ -61 }));
	s = L"wide";
	EXPECT_EQ(s, "wide");
	s = s.c_str() + 2; // a pointer into the String's own block
	EXPECT_EQ(s, "de");
	s = "";
	EXPECT_EQ(s.size(), 0);
}

TEST(String, CopyFromGivesExactlyOneCodePoint) {
	String s = "abc";
	s.copy_from(0);
	EXPECT_EQ(s.length(), 1);
	EXPECT_EQ(s.size(), 2);
	EXPECT_EQ(s.c_str()[0], 0);
	s.copy_from(L'Z');
	EXPECT_EQ(s, "Z");
}

TEST(String, CopiesShareUntilOneWrites) {
	String a = "shared";
	String b = a;
	String c;
	c = a;
	EXPECT_EQ(a.c_str(), b.c_str());
	EXPECT_EQ(a.c_str(), c.c_str());

	b += "!";
	EXPECT_NE(a.c_str(), b.c_str());
	EXPECT_EQ(a, "shared");
	EXPECT_EQ(b, "shared!");

	c[0] = 'S';
	EXPECT_EQ(a, "shared");
	EXPECT_EQ(c, "Shared");

	String d = a;
	d.erase(0, 1);
	EXPECT_EQ(a, "shared");
	EXPECT_EQ(d, "hared");
}

// A move hands the block over: same code points in place, source empty.
TEST(String, MoveTakesTheBlock) {
	String a = "moved";
	const CharType *block = a.c_str();
	String b(static_cast<String &&>(a));
	EXPECT_EQ(b.c_str(), block);
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.size(), 0);

	String shared = b;
	String c = "old";
	c = static_cast<String &&>(b);
	EXPECT_EQ(c.c_str(), block);
	EXPECT_TRUE(b.empty());
	c += "!"; // still shared with `shared`: unshares
	EXPECT_EQ(shared, "moved");
	EXPECT_EQ(c, "moved!");
}

TEST(String, OrdAtReportsOutOfRange) {
	String s = "ab";
	const struct {
		int idx;
		int expect;
		bool reported;
	} rows[] = { { 0, 'a', false }, { 1, 'b', false }, { 2, 0, true }, { -1, 0, true } };
	for (const auto &r : rows) {
		SCOPED_TRACE(r.idx);
		OutputCapture cap;
		EXPECT_EQ(s.ord_at(r.idx), r.expect);
		if (r.reported)
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Index p_idx out of size (length())." });
		else
			EXPECT_EQ(cap.text(), "");
	}
	OutputCapture cap;
	EXPECT_EQ(String().ord_at(0), 0);
	EXPECT_EQ(cap.errors().size(), 1u);
}

// ---- Comparison ----------------------------------------------------------

TEST(String, Equality) {
	const struct {
		String a;
		String b;
		bool equal;
	} rows[] = {
		{ "", "", true },
		{ "a", "", false },
		{ "abc", "abc", true },
		{ "abc", "abd", false },
		{ "abc", "ab", false },
		{ "\xE9", String(L"\x00E9"), false }, // -23 is not U+00E9
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(testing::Message() << r.a.utf8().get_data() << " vs " << r.b.utf8().get_data());
		EXPECT_EQ(r.a == r.b, r.equal);
		EXPECT_EQ(r.a != r.b, !r.equal);
		EXPECT_EQ(r.a == r.b.c_str(), r.equal);
		EXPECT_EQ(r.a != r.b.c_str(), !r.equal);
	}
}

TEST(String, EqualityWithEightBitTextSignExtends) {
	EXPECT_TRUE(String("\xE9") == "\xE9");
	EXPECT_TRUE("\xE9" == String("\xE9"));
	EXPECT_FALSE(String(L"\x00E9") == "\xE9");
	EXPECT_TRUE(String(L"\xFFFFFFE9") == "\xE9");
	EXPECT_TRUE(String("ab") != "abc");
	EXPECT_TRUE(String() == "");
}

TEST(String, EqualityWithRange) {
	const CharType text[] = { 'a', 'b', 'c', 0 };
	String s = "ab";
	EXPECT_TRUE(s == StrRange(text, 2));
	EXPECT_FALSE(s == StrRange(text, 3));
	EXPECT_FALSE(s == StrRange(text + 1, 2)); // same length, other code points
	EXPECT_TRUE(String() == StrRange(text, 0));
}

TEST(String, LessThan) {
	const struct {
		const char *a;
		const char *b;
		bool less;
	} rows[] = {
		{ "", "", false },
		{ "", "a", true },
		{ "a", "", false },
		{ "ab", "abc", true },
		{ "abc", "ab", false },
		{ "abc", "abd", true },
		{ "abd", "abc", false },
		{ "abc", "abc", false },
		{ "B", "a", true },
		{ "\xE9", "a", true }, // sign-extended: -23 < 97
		{ "a", "\xE9", false },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(testing::Message() << "'" << r.a << "' < '" << r.b << "'");
		String a = r.a;
		EXPECT_EQ(a < String(r.b), r.less);
		EXPECT_EQ(a < String(r.b).c_str(), r.less);
		EXPECT_EQ(a < r.b, r.less);
		EXPECT_EQ(a <= String(r.b), r.less || std::string(r.a) == r.b);
	}
}

// String < String skips the common run two code points at a time; its
// verdict must stay that of the walk behind String < const CharType *: stop
// at the first difference or 0, signed order, an ended text first. Pairs of
// all lengths up to 40 with one change at each position, over code points
// that probe each 32-bit lane (0, negatives, the sign bit, lane halves); each
// pair once as it is and once with a 0 both texts hold before the change.
TEST(String, LessThanAgreesWithTheCodePointWalk) {
	const CharType probes[] = { 0, 1, 'a', 'b', -1, -23, (CharType)0x80000000, 0x7fffffff, 0x10000, (CharType)0x80000001 };
	// A String of exactly p_len code points, embedded 0s kept.
	auto make = [](const std::vector<CharType> &p_cps, int p_len) {
		String s;
		s.resize(p_len + 1);
		memcpy(s.ptr(), p_cps.data(), p_len * sizeof(CharType));
		s.ptr()[p_len] = 0;
		return s;
	};
	int checked = 0;
	for (int len = 0; len <= 40; len++) {
		for (int pos = 0; pos <= len; pos++) {
			for (CharType p : probes) {
				for (int shared_zero : { -1, pos / 2 }) {
					if (shared_zero >= pos)
						continue; // no room before the change
					std::vector<CharType> a_cps(len + 2, 0);
					for (int i = 0; i < len; i++)
						a_cps[i] = 'k' + (i % 7);
					if (shared_zero >= 0)
						a_cps[shared_zero] = 0;
					std::vector<CharType> b_cps = a_cps;
					b_cps[pos] = p; // at len: a longer text (or the same one for 0)
					String a = make(a_cps, len);
					String b = make(b_cps, pos == len && p != 0 ? len + 1 : len);
					SCOPED_TRACE(testing::Message() << "len " << len << " pos " << pos << " probe " << (int)p << " zero at " << shared_zero);
					ASSERT_EQ(a < b, a < b.c_str());
					ASSERT_EQ(b < a, b < a.c_str());
					ASSERT_EQ(a.casecmp_to(b), (a < b.c_str()) ? -1 : (b < a.c_str()) ? 1
																					  : 0);
					checked++;
				}
			}
		}
	}
	EXPECT_GT(checked, 10 * (41 * 42 / 2));
}

TEST(String, CaseComparisons) {
	const struct {
		String a;
		String b;
		int cmp;
		int nocase;
	} rows[] = {
		{ "", "", 0, 0 },
		{ "", "a", -1, -1 },
		{ "a", "", 1, 1 },
		{ "abc", "ABD", 1, -1 },
		{ "ABC", "abc", -1, 0 },
		{ "a", "B", 1, -1 },
		{ "ab", "abc", -1, -1 },
		{ "abc", "ab", 1, 1 },
		{ String(L"\x00E9t\x00E9"), String(L"\x00C9T\x00C9"), 1, 0 },
		{ String(L"\x0444"), String(L"\x0424"), 1, 0 }, // Cyrillic ef
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(testing::Message() << r.a.utf8().get_data() << " vs " << r.b.utf8().get_data());
		EXPECT_EQ(r.a.casecmp_to(r.b), r.cmp);
		EXPECT_EQ(r.a.nocasecmp_to(r.b), r.nocase);
		EXPECT_EQ(NoCaseComparator()(r.a, r.b), r.nocase < 0);
	}
}

// The 8-bit form compares as against the String made from the same bytes
// (each sign-extended), without making it: every pair of a few texts,
// including empty and null ones, high bytes and an embedded 0.
TEST(String, NoCaseCompareWithEightBitTextMatchesTheStringForm) {
	const char *const eight_bit[] = { nullptr, "", "a", "A", "ab", "AbC", "abd", "true", "TRUE", "tru", "truex", "\xE9", "\xC9t", "z\x80" };
	String embedded_zero = "tr";
	embedded_zero += CharType(0);
	embedded_zero += "ue";
	const String texts[] = { String(), String("a"), String("B"), String("abc"), String("ABC"), String("True"), String("trUE"), String("\xE9"), String(L"\x00C9t"), String(L"\x00E9"), embedded_zero, String("zz") };
	for (const String &a : texts) {
		for (const char *b : eight_bit) {
			SCOPED_TRACE(testing::Message() << a.utf8().get_data() << " vs " << (b ? b : "(null)"));
			EXPECT_EQ(a.nocasecmp_to(b), a.nocasecmp_to(String(b)));
		}
	}
}

// ---- Concatenation -------------------------------------------------------

TEST(String, PlusBuildsANewText) {
	String a = "foo";
	String b = "bar";
	String c = a + b;
	EXPECT_EQ(c, "foobar");
	EXPECT_EQ(a, "foo");
	EXPECT_EQ(b, "bar");
	EXPECT_EQ(a + String(), "foo");
	EXPECT_EQ(String() + b, "bar");
	EXPECT_EQ("x" + b, "xbar");
	EXPECT_EQ(cps("\xE9" + String("a")), (std::vector<int>{ -23, 'a' }));
	EXPECT_EQ(CharType(0x263A) + b, String(L"\x263A"
										   L"bar"));
	EXPECT_EQ(CharType(0) + b, "bar"); // chr(0) is empty
}

TEST(String, AppendToEmptySharesTheBlock) {
	String other = "block";
	String s;
	s += other;
	EXPECT_EQ(s.c_str(), other.c_str());
	const CharType *before = s.c_str();
	s += String();
	EXPECT_EQ(s.c_str(), before);
}

TEST(String, AppendForms) {
	String s = "ab";
	s += String("cd");
	s += L"ef";
	s += (const CharType *)L"";
	s += CharType('g');
	s += "\xE9";
	s += (const char *)nullptr;
	s += "";
	EXPECT_EQ(cps(s), (std::vector<int>{ 'a', 'b', 'c', 'd', 'e', 'f', 'g', -23 }));

	String z;
	z += CharType(0); // a 0 code point is appended like any other
	z += CharType('x');
	EXPECT_EQ(z.length(), 2);
	EXPECT_EQ(cps(z), (std::vector<int>{ 0, 'x' }));
	EXPECT_EQ(z.c_str()[2], 0);
}

TEST(String, SelfAppendDoublesTheText) {
	String s = "abc";
	s += s;
	EXPECT_EQ(s, "abcabc");
	String t = s; // shared block, appended to itself through the copy
	s += t;
	EXPECT_EQ(s, "abcabcabcabc");
	EXPECT_EQ(t, "abcabc");

	// A text whose block moves on growing, and one large enough that its
	// block is reallocated instead; each appended to itself, alone and
	// through a copy, and grown by a code point and a C string.
	for (int len : { 5, 300 }) {
		SCOPED_TRACE(len);
		std::u32string peer;
		for (int i = 0; i < len; i++)
			peer += char32_t('a' + i % 26);
		String u((const CharType *)peer.c_str(), len);
		u += u;
		peer += peer;
		String copy = u;
		u += copy;
		peer += peer;
		u += CharType('!');
		peer += U'!';
		u += "\xE9z"; // stored as String("\xE9z") stores it
		ASSERT_EQ(u.length(), (int)peer.size() + 2);
		EXPECT_EQ(u.c_str()[u.length()], 0);
		EXPECT_EQ(std::u32string((const char32_t *)u.c_str(), peer.size()), peer);
		EXPECT_EQ(u.substr(peer.size(), 2), String("\xE9z"));
		EXPECT_EQ(copy.length(), len * 2);
	}
}

// Appends that fit the block's room write in place, without growing the
// block; the rest grow or unshare it. Each row starts from a text of 2 code
// points built at its exact size (a 32-byte block: a 12-byte header and
// room for 4 code points with the terminator).
TEST(String, AppendsInPlaceAndAcrossBlocks) {
	CountingPool *pool = CountingPool::get();
	struct Row {
		const char *name;
		void (*op)(String &s, String &other);
		std::vector<int> expected;
		bool in_place;
	} rows[] = {
		{ "code point", [](String &s, String &) { s += CharType('c'); }, { 'a', 'b', 'c' }, true },
		{ "piece", [](String &s, String &) { s += String("cd"); }, { 'a', 'b', 'c', 'd' }, true },
		{ "piece past the block", [](String &s, String &) { s += String("cde"); }, { 'a', 'b', 'c', 'd', 'e' }, false },
		{ "bytes", [](String &s, String &) { s += "cd"; }, { 'a', 'b', 'c', 'd' }, true },
		{ "bytes past the block", [](String &s, String &) { s += "cde"; }, { 'a', 'b', 'c', 'd', 'e' }, false },
		{ "self", [](String &s, String &) { s += s; }, { 'a', 'b', 'a', 'b' }, true },
		{ "self twice", [](String &s, String &) { s += s; s += s; }, { 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b' }, false },
		{ "empty piece", [](String &s, String &) { s += String(); }, { 'a', 'b' }, true },
		{ "zero code point", [](String &s, String &) { s += CharType(0); s += CharType('z'); }, { 'a', 'b', 0, 'z' }, true },
		{ "into a shared block", [](String &s, String &other) { other = s; s += CharType('c'); }, { 'a', 'b', 'c' }, false },
		{ "piece into a shared block", [](String &s, String &other) { other = s; s += String("c"); }, { 'a', 'b', 'c' }, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		String s = "ab";
		String other;
		pool->reset();
		r.op(s, other);
		EXPECT_EQ(cps(s), r.expected);
		EXPECT_EQ(s.c_str()[s.length()], 0);
		// Pieces take blocks of their own; a realloc is the text's block growing.
		if (r.in_place) {
			EXPECT_EQ(pool->reallocs, 0);
		} else {
			EXPECT_GT(pool->allocs + pool->reallocs, 0);
		}
		if (!other.empty()) {
			EXPECT_EQ(other, "ab"); // a sharer never sees the append
		}
	}
	pool->reset();
}

// The appends grow a block geometrically, and the blocks they make are
// sized to fill the C library's chunk (16k - 8 bytes, the static pool adding
// 16): one by one, a text takes one block for its first 18 code points, then
// blocks twice as large. Past 512 bytes the block is reallocated.
TEST(String, AppendsGrowTheirBlocksGeometrically) {
	CountingPool *pool = CountingPool::get();
	struct Growth {
		int length; // code points once the block grew
		size_t bytes;
		bool realloc;
	};
	pool->reset();
	String s;
	std::u32string peer;
	std::vector<Growth> seen;
	for (int i = 0; i < 800; i++) {
		const CharType c = 'a' + i % 26;
		const int calls = pool->allocs + pool->reallocs;
		s += c;
		peer += (char32_t)c;
		if (pool->allocs + pool->reallocs != calls) {
			const bool realloc = pool->last_realloc_size != 0;
			seen.push_back({ s.length(), realloc ? pool->last_realloc_size : pool->last_alloc_size, realloc });
			pool->last_realloc_size = 0;
		}
	}
	const std::vector<Growth> expected = {
		{ 1, 88, false }, { 19, 200, false }, { 47, 424, false }, { 103, 872, false }, { 215, 1768, true }, { 439, 3560, true }
	};
	ASSERT_EQ(seen.size(), expected.size());
	for (size_t g = 0; g < seen.size(); g++) {
		SCOPED_TRACE(g);
		EXPECT_EQ(seen[g].length, expected[g].length);
		EXPECT_EQ(seen[g].bytes, expected[g].bytes);
		EXPECT_EQ(seen[g].realloc, expected[g].realloc);
	}
	EXPECT_EQ(pool->frees, 3); // the blocks moved away from
	ASSERT_EQ(s.length(), 800);
	EXPECT_EQ(s.c_str()[800], 0);
	EXPECT_EQ(std::u32string((const char32_t *)s.c_str(), 800), peer);
	pool->reset();
}

// p_room code points append to p_s within its block (no pool call), and the
// next one takes a new block.
static void expect_room_then_a_block(String &p_s, CountingPool *p_pool, int p_room) {
	const int length = p_s.length();
	p_pool->reset();
	for (int i = 0; i < p_room; i++)
		p_s += CharType('q');
	EXPECT_EQ(p_pool->allocs + p_pool->reallocs, 0);
	p_s += CharType('q');
	EXPECT_EQ(p_pool->allocs + p_pool->reallocs, 1);
	EXPECT_EQ(p_s.length(), length + p_room + 1);
	EXPECT_EQ(p_s.c_str()[p_s.length()], 0);
}

// A writer's slots (grow_unset): an empty String takes the block the
// general growth makes, the power-of-two size of its slots with the
// 12-byte header, owned alone (a write stays in place, a copy's write
// unshares, its going frees it) and with the room of that size (the
// appends after it fill that room before they grow). A String with a
// block, and counts past the size rule, go the general way and its reports.
TEST(String, GrowUnsetMakesTheBlockOfTheGeneralGrowth) {
	CountingPool *pool = CountingPool::get();
	const std::string alloc_msg = "Condition ' !block ' is true. returned: nullptr";
	const std::string count_msg = "Condition ' p_count <= 0 || p_count > 0x7fffffff - n ' is true. returned: nullptr";
	const std::string size_msg = "Condition ' !_get_alloc_size_checked(n + p_count, &alloc_size) ' is true. returned: nullptr";
	struct Row {
		const char *start; // the text before, null for an empty String
		bool shared;
		int count;
		size_t bytes; // the block asked for
		int room; // code points appended after it before the next block
	} rows[] = {
		{ nullptr, false, 1, 16, 0 },
		{ nullptr, false, 4, 32, 1 },
		{ nullptr, false, 5, 32, 0 },
		{ nullptr, false, 6, 64, 7 },
		{ nullptr, false, 300, 2048, 209 },
		{ "ab", false, 3, 64, 7 },
		{ "ab", true, 3, 64, 7 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << (r.start ? r.start : "empty") << (r.shared ? " shared" : "") << ", " << r.count);
		{
			String s = r.start ? String(r.start) : String();
			String sharer;
			if (r.shared)
				sharer = s;
			const int before = s.length();
			std::vector<int> expected = cps(s);
			pool->reset();
			ASSERT_NE(s.grow_unset(r.count), nullptr);
			EXPECT_EQ(pool->allocs, 1);
			EXPECT_EQ(pool->last_alloc_size, r.bytes);
			EXPECT_EQ(pool->frees, r.start && !r.shared ? 1 : 0); // a block of its own moved out
			// What a writer fills: from the old terminator's slot on, and a new one.
			CharType *p = s.ptr();
			const int slots = s.size() - 1 - before;
			for (int i = 0; i < slots; i++) {
				p[before + i] = 'a' + i % 26;
				expected.push_back('a' + i % 26);
			}
			p[before + slots] = 0;
			EXPECT_EQ(pool->allocs, 1); // the write access found it unshared
			EXPECT_EQ(cps(s), expected);
			if (r.shared) {
				EXPECT_EQ(sharer, String(r.start));
			}
			pool->reset();
			if (s.length() > 0) {
				s.set(0, 'Z'); // its own block: written in place
				expected[0] = 'Z';
			}
			String copy = s;
			copy += CharType('Y');
			EXPECT_EQ(pool->allocs, 1); // the copy's unsharing only
			EXPECT_EQ(cps(s), expected);
			copy = String();
			EXPECT_EQ(s.length(), before + slots);
			expect_room_then_a_block(s, pool, r.room);
			pool->reset();
		}
		EXPECT_EQ(pool->frees, r.shared ? 2 : 1); // the text's block, held by it alone, and the sharer's
	}
	// Refusals: each reported, the String still empty. The largest count the
	// 32-bit size rule holds, (2^31 - 12) / 4, asks for its block (made to
	// fail here); one more is refused before any block is asked for.
	const struct {
		int count;
		bool fail_alloc;
		std::string message;
		int allocs;
	} refusals[] = {
		{ 0, false, count_msg, 0 },
		{ -1, false, count_msg, 0 },
		{ 5, true, alloc_msg, 1 },
		{ 536870909, true, alloc_msg, 1 },
		{ 536870910, false, size_msg, 0 },
	};
	for (const auto &r : refusals) {
		SCOPED_TRACE(r.count);
		String s;
		OutputCapture cap;
		pool->reset();
		pool->fail_allocs = r.fail_alloc ? 1 : 0;
		EXPECT_EQ(s.grow_unset(r.count), nullptr);
		EXPECT_EQ(pool->allocs, r.allocs);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ r.message });
		EXPECT_EQ(s.ptr(), nullptr);
		pool->reset();
	}
}

// A text made once at its length (grow_unset_fitted): an empty String
// takes the smallest block of 16k + 8 bytes that holds its slots (the pool's
// and malloc's headers fill the rest of malloc's 16-byte step), with the room
// of that size for the appends after it; counts past FITTED_MAX, and a
// String with a block, get grow_unset's power-of-two block.
TEST(String, GrowUnsetFittedSizesTheBlockToTheHeapsStep) {
	CountingPool *pool = CountingPool::get();
	const int big = String::FITTED_MAX;
	struct Row {
		const char *start; // the text before, null for an empty String
		int count;
		size_t bytes; // the block asked for
		int room; // code points appended after it before the next block (-1: not tried)
	} rows[] = {
		{ nullptr, 1, 24, 2 },
		{ nullptr, 26, 120, 1 },
		{ nullptr, 27, 120, 0 },
		{ nullptr, 28, 136, 3 },
		{ nullptr, 300, 1224, 3 },
		{ nullptr, big, 4194328, -1 },
		{ nullptr, big + 1, 8388608, -1 },
		{ "ab", 3, 64, 7 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << (r.start ? r.start : "empty") << ", " << r.count);
		{
			String s = r.start ? String(r.start) : String();
			const int before = s.length();
			pool->reset();
			CharType *w = s.grow_unset_fitted(r.count);
			ASSERT_NE(w, nullptr);
			EXPECT_EQ(pool->allocs + pool->reallocs, 1);
			EXPECT_EQ(pool->last_alloc_size, r.bytes);
			const int slots = s.size() - 1 - before;
			EXPECT_EQ(slots, r.start ? r.count : r.count - 1);
			CharType *p = s.ptr();
			for (int i = 0; i < slots; i++)
				p[before + i] = 'a' + i % 26;
			p[before + slots] = 0;
			EXPECT_EQ(s.length(), before + slots);
			EXPECT_EQ(s.substr(0, before), String(r.start ? r.start : ""));
			if (r.room < 0)
				continue;
			EXPECT_EQ(s.length(), before + slots);
			expect_room_then_a_block(s, pool, r.room);
		}
		pool->reset();
	}
}

// Texts built at their size keep the power-of-two block of their bytes
// (with the 12-byte header), also when a write unshares a grown block; a
// grown block that shrinks past that size is cut to it, and the room left
// is what the appends then use.
TEST(String, ExactTextsKeepTheirSizeAndShrinkingCutsTheRoom) {
	CountingPool *pool = CountingPool::get();
	pool->reset();
	String literal = "abcd"; // 5 slots: 12 + 20 bytes
	EXPECT_EQ(pool->last_alloc_size, 32u);

	String grown;
	for (int i = 0; i < 10; i++)
		grown += CharType('a' + i);
	EXPECT_EQ(pool->last_alloc_size, 88u);
	String copy = grown;
	pool->reset();
	copy.set(0, 'Z'); // unshares into a block of its exact size
	EXPECT_EQ(pool->allocs, 1);
	EXPECT_EQ(pool->last_alloc_size, 64u); // 12 + 11 * 4 rounded up
	EXPECT_EQ(grown, "abcdefghij");
	EXPECT_EQ(copy, "Zbcdefghij");

	// 19 slots of room; 3 code points and the terminator (12 + 16 bytes)
	// cut it to a 32-byte block, room for 5 slots.
	pool->reset();
	grown.erase(3, 7);
	EXPECT_EQ(pool->reallocs, 1);
	EXPECT_EQ(pool->last_realloc_size, 32u);
	EXPECT_EQ(grown, "abc");
	pool->reset();
	grown += CharType('d');
	EXPECT_EQ(pool->allocs + pool->reallocs, 0);
	grown += CharType('e');
	EXPECT_EQ(pool->allocs, 1);
	EXPECT_EQ(pool->last_alloc_size, 104u); // twice the 64-byte chunk of a 32-byte block
	EXPECT_EQ(grown, "abcde");
	EXPECT_EQ(grown.c_str()[5], 0);
	pool->reset();
}

TEST(String, AppendingManyCodePointsKeepsTerminator) {
	String s;
	std::u32string peer;
	for (int i = 0; i < 1000; i++) {
		CharType c = 'a' + i % 26;
		s += c;
		peer += (char32_t)c;
	}
	ASSERT_EQ(s.length(), 1000);
	EXPECT_EQ(s.c_str()[1000], 0);
	EXPECT_EQ(std::u32string((const char32_t *)s.c_str(), s.length()), peer);
}

// Code points appended one by one onto a String in each state it can be in
// when the appends start, against a std::u32string built alongside: the
// text, its terminator and the length after every append, and a sharer
// never seeing them. Each row ends past several growths of the block; the
// values include 0 and ones outside Unicode (any 32-bit value is stored).
TEST(String, CodePointAppendsFromEveryStartMatchTheirPeer) {
	struct Row {
		const char *name;
		int appends;
		// Puts s (and the sharer, when the row has one) into the start state.
		void (*start)(String &s, String &sharer);
		bool has_sharer;
	} rows[] = {
		{ "empty", 300, [](String &, String &) {}, false },
		{ "full block built at its size", 300, [](String &s, String &) { s = "abcd"; }, false },
		{ "shared block", 300, [](String &s, String &sharer) { s = "abc"; sharer = s; }, true },
		{ "shared grown block with room", 300, [](String &s, String &sharer) {
			 for (int i = 0; i < 5; i++)
				 s += CharType('a' + i);
			 sharer = s; },
				true },
		{ "block whose copy is gone", 300, [](String &s, String &) {
			 s = "abc";
			 String copy = s; },
				false },
		{ "after a cut", 300, [](String &s, String &) {
			 for (int i = 0; i < 40; i++)
				 s += CharType('a' + i % 26);
			 s.erase(3, 30); },
				false },
		{ "after a resize", 300, [](String &s, String &) {
			 s = "abcdefgh";
			 s.resize(4);
			 s.set(3, 0); },
				false },
		{ "a block holding only its terminator", 300, [](String &s, String &) { s.resize(1); }, false },
		{ "very long", 200000, [](String &, String &) {}, false },
	};
	const CharType values[] = { 'x', 0, (CharType)0x10FFFF, (CharType)-5, (CharType)0x7FFFFFFF, 0x4E2D };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		String s, sharer;
		r.start(s, sharer);
		const std::u32string sharer_peer((const char32_t *)sharer.c_str(), sharer.length());
		std::u32string peer((const char32_t *)s.c_str(), s.length());
		bool same = true;
		for (int i = 0; i < r.appends && same; i++) {
			const CharType c = values[i % 6] + (i % 6 == 0 ? i % 26 : 0);
			s += c;
			peer += (char32_t)c;
			// The length, the new code point and the terminator after each
			// append; the whole text now and then and at the end.
			const int n = s.length();
			same = n == (int)peer.size() && n > 0 && s.c_str()[n - 1] == c && s.c_str()[n] == 0;
			if (same && (i % 97 == 0 || i == r.appends - 1))
				same = std::u32string((const char32_t *)s.c_str(), s.length()) == peer;
			EXPECT_TRUE(same) << "after append " << i;
		}
		if (r.has_sharer) {
			EXPECT_EQ(std::u32string((const char32_t *)sharer.c_str(), sharer.length()), sharer_peer);
		}
		// A copy shares the result, and appending to it leaves s alone.
		String copy = s;
		copy += CharType('!');
		EXPECT_EQ(std::u32string((const char32_t *)s.c_str(), s.length()), peer);
		EXPECT_EQ(copy.length(), s.length() + 1);
		EXPECT_EQ(copy.c_str()[s.length()], '!');
	}
}

// An append of a code point whose block cannot be had reports it and leaves
// the text (and a sharer) as they were; the next one, with memory back,
// appends. Also a failure on an empty String leaves every other empty
// String appending as before.
TEST(String, FailedCodePointAppendKeepsTheText) {
	CountingPool *pool = CountingPool::get();
	const std::string alloc_msg = "Condition ' !block ' is true. returned: nullptr";
	const std::string realloc_msg = "Condition ' !grown ' is true. returned: nullptr";
	struct Row {
		const char *name;
		int start_length; // code points appended before the failure
		bool shared;
		bool fail_realloc; // else the allocation fails
		std::string message;
	} rows[] = {
		{ "empty", 0, false, false, alloc_msg },
		{ "shared", 3, true, false, alloc_msg },
		{ "full small block", 18, false, false, alloc_msg },
		{ "full large block", 214, false, true, realloc_msg },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		String s, sharer;
		std::u32string peer;
		for (int i = 0; i < r.start_length; i++) {
			s += CharType('a' + i % 26);
			peer += (char32_t)('a' + i % 26);
		}
		if (r.shared)
			sharer = s;
		{
			OutputCapture cap;
			pool->reset();
			if (r.fail_realloc)
				pool->fail_reallocs = 1;
			else
				pool->fail_allocs = 1;
			s += CharType('z');
			EXPECT_EQ(pool->allocs + pool->reallocs, 1); // the block had to grow
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ r.message });
		}
		pool->reset();
		EXPECT_EQ(std::u32string((const char32_t *)s.c_str(), s.length()), peer);
		EXPECT_EQ(s.c_str()[s.length()], 0);
		if (r.start_length == 0) {
			EXPECT_EQ(s.ptr(), nullptr);
		}
		if (r.shared) {
			EXPECT_EQ(sharer, s);
		}
		String other;
		other += CharType('q');
		EXPECT_EQ(other, "q");
		s += CharType('z');
		peer += U'z';
		EXPECT_EQ(std::u32string((const char32_t *)s.c_str(), s.length()), peer);
		EXPECT_EQ(s.c_str()[s.length()], 0);
		if (r.shared) {
			EXPECT_EQ(sharer.length(), r.start_length);
		}
	}
	pool->reset();
}

// ---- Cutting -----------------------------------------------------------------

TEST(String, Substr) {
	String s = "abcdef";
	const struct {
		int from, chars;
		const char *expect;
	} rows[] = {
		{ 2, 100, "cdef" },
		{ 6, 1, "" },
		{ 0, 0, "" },
		{ 0, 6, "abcdef" },
		{ 1, 2, "bc" },
		{ -1, 3, "" },
		{ 5, 1, "f" },
		{ 2, -1, "" },
		{ 0, 2147483647, "abcdef" },
		{ 3, 2147483647, "def" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(testing::Message() << r.from << "," << r.chars);
		EXPECT_EQ(s.substr(r.from, r.chars), r.expect);
	}
	EXPECT_EQ(String().substr(0, 1), "");
}

TEST(String, SubstrKeepsEmbeddedZeros) {
	String s;
	s += CharType('a');
	s += CharType(0);
	s += CharType('b');
	EXPECT_EQ(cps(s.substr(0, 3)), (std::vector<int>{ 'a', 0, 'b' }));
	EXPECT_EQ(cps(s.substr(1, 2)), (std::vector<int>{ 0, 'b' }));
}

TEST(String, LeftAndRight) {
	String s = "abcdef";
	const struct {
		int pos;
		const char *left;
		const char *right;
	} rows[] = {
		{ -1, "", "" },
		{ 0, "", "abcdef" },
		{ 2, "ab", "cdef" },
		{ 5, "abcde", "f" },
		{ 6, "abcdef", "" }, // right at length() is empty...
		{ 7, "abcdef", "abcdef" }, // ...from length() + 1 on it is the whole text
		{ 100, "abcdef", "abcdef" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.pos);
		EXPECT_EQ(s.left(r.pos), r.left);
		EXPECT_EQ(s.right(r.pos), r.right);
	}
	EXPECT_EQ(String().right(0), "");
	EXPECT_EQ(String().left(3), "");
}

TEST(String, Insert) {
	String s = "abc";
	const struct {
		int at;
		const char *what;
		const char *expect;
	} rows[] = {
		{ -1, "X", "abc" },
		{ 0, "X", "Xabc" },
		{ 1, "XY", "aXYbc" },
		{ 3, "X", "abcX" },
		{ 99, "X", "abcX" },
		{ 1, "", "abc" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.at);
		EXPECT_EQ(s.insert(r.at, r.what), r.expect);
	}
	EXPECT_EQ(s, "abc");
	EXPECT_EQ(String().insert(0, "x"), "x");
	EXPECT_EQ(s.insert(1, s), "aabcbc");
}

TEST(String, Erase) {
	const struct {
		int pos, chars;
		const char *expect;
	} rows[] = {
		{ 0, 1, "bcdef" },
		{ 2, 2, "abef" },
		{ 4, 10, "abcd" },
		{ 0, 6, "" },
		{ 3, 0, "abcdef" },
		{ 10, 2, "abcdef" },
		{ -1, 2, "bcdef" }, // left(-1) is empty, then substr(1, 5)
		{ 2, -1, "abbcdef" }, // left(2), then substr(1, 5)
		{ 2, 2147483647, "ab" },
		{ 6, 1, "abcdef" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(testing::Message() << r.pos << "," << r.chars);
		String s = "abcdef";
		s.erase(r.pos, r.chars);
		EXPECT_EQ(s, r.expect);
		EXPECT_EQ(s.c_str()[s.length()], 0);
	}
	String all = "xy";
	all.erase(0, 2);
	EXPECT_EQ(all.size(), 0); // no block left
}

// ---- Hashing -------------------------------------------------------------

TEST(String, HashesAreDjb2) {
	const struct {
		const char *text;
		uint32_t h32;
		uint64_t h64;
	} rows[] = {
		{ "", 5381u, 5381u },
		{ "a", 177670u, 177670u }, // 5381 * 33 + 97
		{ "ab", 5863208u, 5863208u },
		{ "hello world", 894552257u, 13876786532495509697ull },
		{ "Varlo engine", 1193663167u, 14296492038334831295ull },
		{ "\xE9", 177550u, 177550u }, // 5381 * 33 - 23
		{ "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", 536467661u, 7566873918560461ull },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.text);
		String s = r.text;
		int len = (int)strlen(r.text);
		EXPECT_EQ(s.hash(), r.h32);
		EXPECT_EQ(s.hash64(), r.h64);
		EXPECT_EQ(String::hash(r.text), r.h32);
		EXPECT_EQ(String::hash(r.text, len), r.h32);
		EXPECT_EQ(String::hash(s.c_str()), r.h32);
		EXPECT_EQ(String::hash(s.c_str(), s.length()), r.h32);
	}
}

// hash() reads the code points up to the first 0, wherever that stands
// (a 0 stored inside the text, or the terminator), whatever the length, and
// takes every other value as its 32 bits (negative ones too).
TEST(String, HashStopsAtTheFirstZeroWhereverItStands) {
	const CharType pieces[] = { 'k', -23, 0x10FFFF, '7', -1, 'z', 0x7fffffff, ' ', 'q', 'A', 'b' };
	auto djb2 = [](const CharType *p_text) {
		uint32_t h = 5381;
		for (; *p_text; p_text++)
			h = h * 33 + uint32_t(*p_text);
		return h;
	};
	for (int len = 0; len <= 11; len++) {
		for (int zero_at = -1; zero_at < len; zero_at++) {
			SCOPED_TRACE("length " + std::to_string(len) + ", 0 at " + std::to_string(zero_at));
			String s(pieces, len);
			if (zero_at >= 0)
				s.set(zero_at, 0);
			ASSERT_EQ(s.length(), len);
			CharType copy[12];
			for (int i = 0; i < len; i++)
				copy[i] = s[i];
			copy[len] = 0;
			EXPECT_EQ(s.hash(), djb2(copy));
			EXPECT_EQ(s.hash(), String::hash(s.c_str()));
		}
	}
}

TEST(String, LengthBoundHashesReadExactlyTheGivenCount) {
	EXPECT_EQ(String::hash("abc", 1), 177670u);
	const CharType with_zero[] = { 'a', 0, 'b' };
	// 177670 * 33 + 0, then * 33 + 98
	EXPECT_EQ(String::hash(with_zero, 3), (uint32_t)((177670u * 33u) * 33u + 98u));
	EXPECT_EQ(String::hash(with_zero), 177670u);
	EXPECT_EQ(String::hash(L"\x20AC"
						   L"A"),
			6135986u);
}
