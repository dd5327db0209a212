/*************************************************************************/
/*  test_ustring_search.cpp                                              */
/*************************************************************************/
#include "core/ustring.h"
#include "core/ustring_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <string>
#include <vector>

namespace {

using ustring_test::u;
using ustring_test::keys;

using varlo_test::str;

// Copies the pieces into standard containers, so that one EXPECT_EQ checks count, order and text
// together. No pieces at all and one empty piece stay different results, which the Split rows rely
// on.
std::vector<std::string> pieces(const Vector<String> &p_v) {
	std::vector<std::string> r;
	for (int i = 0; i < p_v.size(); i++)
		r.push_back(str(p_v[i]));
	return r;
}

} // namespace

// ---- Search -------------------------------------------------------------------

TEST(StringSearch, FindForward) {
	struct Row {
		const char *text, *what;
		int from, find, findn;
	};
	// Empty search texts, negative starts and starts at the end all give -1. A hit is counted from
	// the start of the text, not from the given start: "bc" sought from 2 in "abcabc" skips the
	// one at 1 and returns 4.
	const Row rows[] = {
		{ "abc", "", 0, -1, -1 },
		{ "", "a", 0, -1, -1 },
		{ "abc", "b", -1, -1, -1 },
		{ "abc", "c", 2, 2, 2 },
		{ "abc", "c", 3, -1, -1 },
		{ "abc", "B", 0, -1, 1 },
		{ "abcabc", "bc", 2, 4, 4 },
		{ "abc", "abcd", 0, -1, -1 },
		{ "ÉCOLE", "école", 0, -1, 0 }, // lower-cased through the case table
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " / " + r.what);
		EXPECT_EQ(u(r.text).find(u(r.what), r.from), r.find);
		EXPECT_EQ(u(r.text).findn(u(r.what), r.from), r.findn);
	}
}

TEST(StringSearch, FindBackward) {
	struct Row {
		const char *text, *what;
		int from, rfind, rfindn;
	};
	// The start is the highest index at which a match may begin; -1 or a value past the end means
	// the last place that fits. With "bc" in "abcabc" and a limit of 3, the match at 4 begins too
	// late, so the one at 1 is returned.
	const Row rows[] = {
		{ "abca", "a", 99, 3, 3 },
		{ "abca", "a", 2, 0, 0 },
		{ "abca", "a", -1, 3, 3 },
		{ "abca", "A", -1, -1, 3 },
		{ "abca", "", -1, -1, -1 },
		{ "", "a", -1, -1, -1 },
		{ "ab", "abc", -1, -1, -1 },
		{ "abcabc", "bc", 3, 1, 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " / " + r.what + " " + std::to_string(r.from));
		EXPECT_EQ(String(r.text).rfind(r.what, r.from), r.rfind);
		EXPECT_EQ(String(r.text).rfindn(r.what, r.from), r.rfindn);
	}
	// The matches at 0 and 1 overlap, and the later start wins.
	EXPECT_EQ(String("aaa").find_last("aa"), 1);
	EXPECT_EQ(String("abc").find_last("x"), -1);
	EXPECT_EQ(String("abc").find_last(""), -1);
}

TEST(StringSearch, FindAnyOfSeveralKeys) {
	// No check below expects -7, so a call that failed to write the key would show.
	int key = -7;
	// Position goes before list order: "a" at 1 beats "b" at 2, although "b" is listed first. The
	// key reported is the index in the list.
	EXPECT_EQ(String("xab").findmk(keys({ "b", "a" }), 0, &key), 1);
	EXPECT_EQ(key, 1);
	EXPECT_EQ(String("xab").findmk(keys({ "ab", "a" }), 0, &key), 1);
	EXPECT_EQ(key, 0); // the first matching key in list order
	EXPECT_EQ(String("xab").findmk(keys({ "b" }), 2, &key), 2);
	EXPECT_EQ(String("xab").findmk(keys({ "q", "r" }), 0, &key), -1);
	EXPECT_EQ(key, 1); // the last key tried
	EXPECT_EQ(String("xab").findmk(keys({ "abc" }), 0), -1); // may not pass the end
	EXPECT_EQ(String("xab").findmk(keys({ "", "a" }), 1, &key), 1);
	EXPECT_EQ(key, 0); // an empty key matches at once
	EXPECT_EQ(String("xab").findmk(Vector<String>(), 0), -1);
	EXPECT_EQ(String("xab").findmk(keys({ "a" }), -1), -1);
	EXPECT_EQ(String().findmk(keys({ "a" }), 0), -1);
}

// ---- Tests --------------------------------------------------------------------

TEST(StringSearch, BeginsAndEndsWith) {
	struct Row {
		const char *text, *other;
		bool begins, begins_8bit, ends;
	};
	// The two begins_with() overloads part ways on an empty text with an empty prefix: the String
	// form says true, the 8-bit form false. ends_with() denies an empty ending altogether, so it
	// does not mirror begins_with().
	const Row rows[] = {
		{ "abc", "", true, true, false },
		{ "", "", true, false, false },
		{ "abc", "ab", true, true, false },
		{ "abc", "abcd", false, false, false },
		{ "abab", "ab", true, true, true },
		{ "abc", "bc", false, false, true },
		{ "abc", "abc", true, true, true },
		{ "", "a", false, false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " / " + r.other);
		EXPECT_EQ(String(r.text).begins_with(String(r.other)), r.begins);
		EXPECT_EQ(String(r.text).begins_with(r.other), r.begins_8bit);
		EXPECT_EQ(String(r.text).ends_with(String(r.other)), r.ends);
	}
	EXPECT_FALSE(String("abc").begins_with((const char *)nullptr));
	// The 8-bit form compares sign-extended bytes: 0xE9 is -23, not U+00E9.
	EXPECT_TRUE(String("\xE9t\xE9").begins_with("\xE9t"));
	// 0xC3 is the first UTF-8 byte of é, but the decoded text holds the single code point U+00E9,
	// so a byte of the encoding is no prefix of it.
	EXPECT_FALSE(u("été").begins_with("\xC3"));
}

TEST(StringSearch, WildcardMatch) {
	struct Row {
		const char *text, *pattern;
		bool match, matchn;
	};
	// '*' takes any run of code points, dots and the empty run included, while '?' takes exactly
	// one. An empty text or pattern fails even against "*". In "mississippi" the first star of
	// "m*iss*ppi" takes nothing and the second takes "issi".
	const Row rows[] = {
		{ "icon.png", "*.png", true, true },
		{ "icon.png", "*.PNG", false, true },
		{ "a.b", "a?b", false, false }, // '?' never matches a '.'
		{ "axb", "a?b", true, true },
		{ "abc", "", false, false },
		{ "", "*", false, false },
		{ "abc", "*", true, true },
		{ "abc", "a*", true, true },
		{ "abc", "*c*", true, true },
		{ "abc", "a*b*c*", true, true },
		{ "abc", "a*d", false, false },
		{ "aXbXc", "a*X*c", true, true },
		{ "a.", "*?", false, false },
		{ "abcbc", "a*bc", true, true }, // the star has to take more than its first fit
		{ "mississippi", "m*iss*ppi", true, true },
		{ "mississippi", "m*iss*ppx", false, false },
		{ "ÉCOLE", "é*", false, true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " ~ " + r.pattern);
		EXPECT_EQ(u(r.text).match(u(r.pattern)), r.match);
		EXPECT_EQ(u(r.text).matchn(u(r.pattern)), r.matchn);
	}
}

TEST(StringSearch, WildcardMatchOnLongTextsUsesNoDeepRecursion) {
	// A text far longer than any call stack could follow code point by code point.
	std::string big(2000000, 'a');
	// The one 'b' stands at the very end, so the matching patterns have to get past two million
	// 'a' first.
	big += "b";
	const String text = big.c_str();
	EXPECT_TRUE(text.match("*b"));
	EXPECT_TRUE(text.match("a*a*b"));
	EXPECT_FALSE(text.match("*c"));
	// There is an 'a' to find at every earlier place, but the pattern must also use up the text,
	// and that ends in 'b'.
	EXPECT_FALSE(text.match("*a"));
}

// ---- Cutting and joining --------------------------------------------------------

TEST(StringSearch, Split) {
	struct Row {
		const char *text, *splitter;
		bool allow_empty;
		std::vector<std::string> expected;
	};
	// Without allow_empty the empty pieces are left out, so an empty text gives no pieces instead
	// of one empty piece. An empty splitter cuts nowhere.
	const Row rows[] = {
		{ "a,,b", ",", true, { "a", "", "b" } },
		{ "a,,b", ",", false, { "a", "b" } },
		{ "a,", ",", true, { "a", "" } },
		{ ",a", ",", false, { "a" } },
		{ "a--b--c", "--", true, { "a", "b", "c" } },
		{ "abc", "", true, { "abc" } },
		{ "", ",", true, { "" } },
		{ "", ",", false, {} },
		{ "abc", ";", false, { "abc" } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " / " + r.splitter);
		EXPECT_EQ(pieces(String(r.text).split(r.splitter, r.allow_empty)), r.expected);
	}
}

TEST(StringSearch, SplitSpaces) {
	const std::pair<const char *, std::vector<std::string>> rows[] = {
		{ " a  b ", { "a", "b" } },
		{ "a\tb\nc", { "a", "b", "c" } },
		{ "one", { "one" } },
		{ "   ", {} },
		{ "", {} },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(pieces(String(r.first).split_spaces()), r.second);
	}
}

TEST(StringSearch, Slices) {
	struct Row {
		const char *text, *splitter;
		int slice;
		std::string expected;
	};
	// An empty result is ambiguous: slice 1 of "a,,c" is a real empty slice, slice 5 of "a,b,c"
	// does not exist. get_slice_count() tells them apart.
	const Row rows[] = {
		{ "a,b,c", ",", 1, "b" },
		{ "a,b,c", ",", 2, "c" },
		{ "a,b,c", ",", 5, "" },
		{ "a,b,c", ",", -1, "" },
		{ "a,,c", ",", 1, "" },
		{ "abc", ";", 3, "abc" }, // no splitter at all: the whole text
		{ "", ",", 0, "" },
		{ "abc", "", 0, "" },
		{ "x::y", "::", 1, "y" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " " + std::to_string(r.slice));
		EXPECT_EQ(str(String(r.text).get_slice(r.splitter, r.slice)), r.expected);
	}

	// The count is the splitters plus one, so ",," has 3, but an empty text has 0, unlike split(),
	// which can return one empty piece for it.
	const std::pair<const char *, int> counts[] = {
		{ "a,b", 2 },
		{ "abc", 1 },
		{ "", 0 },
		{ ",,", 3 },
	};
	for (const auto &c : counts) {
		SCOPED_TRACE(c.first);
		EXPECT_EQ(String(c.first).get_slice_count(","), c.second);
	}
	// Matches are taken at 0 and 2, which makes 2 + 1 slices.
	EXPECT_EQ(String("aaaa").get_slice_count("aa"), 3); // no overlap
	EXPECT_EQ(String("abc").get_slice_count(""), 0);
}

TEST(StringSearch, Replace) {
	struct Row {
		const char *text, *key, *with;
		std::string replace, replace_first, replacen;
	};
	// The search goes on behind each replaced match: in "aaa" the first two letters become "b" and
	// the single "a" left over no longer fits "aa". An empty key changes nothing.
	const Row rows[] = {
		{ "aaa", "aa", "b", "ba", "ba", "ba" },
		{ "aAa", "A", "x", "axa", "axa", "xxx" },
		{ "abcabc", "bc", "", "aa", "aabc", "aa" },
		{ "abc", "", "x", "abc", "abc", "abc" },
		{ "abc", "q", "x", "abc", "abc", "abc" },
		{ "", "a", "x", "", "", "" },
		{ "a.b.c", ".", "::", "a::b::c", "a::b.c", "a::b::c" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.text) + " / " + r.key);
		const String s = r.text;
		EXPECT_EQ(str(s.replace(r.key, r.with)), r.replace);
		EXPECT_EQ(str(s.replace_first(r.key, r.with)), r.replace_first);
		EXPECT_EQ(str(s.replacen(r.key, r.with)), r.replacen);
	}
}

TEST(StringSearch, StripEdges) {
	struct Row {
		const char *text;
		std::string edges, escapes;
	};
	// strip_escapes() also works from the ends inwards, but it stops at a space. That is why " \t
	// " keeps its tab while "\n\t" vanishes.
	const Row rows[] = {
		{ "  a b \t\n", "a b", "  a b " },
		{ "\t a\n", "a", " a" },
		{ "abc", "abc", "abc" },
		{ " \t ", "", " \t " },
		{ "\n\t", "", "" },
		{ "", "", "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(str(String(r.text).strip_edges()), r.edges);
		EXPECT_EQ(str(String(r.text).strip_escapes()), r.escapes);
	}
	// Negative code points count as blanks too (the comparison is signed).
	EXPECT_EQ(str(String("\xE9x\xE9").strip_edges()), "x");

	// Nothing to strip: the result shares the block.
	const String s = "abc";
	const String stripped = s.strip_edges();
	// Both Strings are alive here, so equal addresses mean one block and not a reused one.
	EXPECT_EQ(stripped.ptr(), s.ptr());
}

TEST(StringSearch, Pad) {
	struct Row {
		const char *text;
		int min_length;
		const char *pad;
		std::string left, right;
	};
	// The difference in length counts copies of the pad, not code points: "x" to 3 needs 3 - 1 = 2
	// copies of "ab" and ends up five long.
	const Row rows[] = {
		{ "42", 5, "0", "00042", "42000" },
		{ "x", 3, "ab", "ababx", "xabab" }, // the pad is added that many times
		{ "abc", 2, "0", "abc", "abc" },
		{ "", 2, " ", "  ", "  " },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(str(String(r.text).lpad(r.min_length, r.pad)), r.left);
		EXPECT_EQ(str(String(r.text).rpad(r.min_length, r.pad)), r.right);
	}
	EXPECT_EQ(str(String("7").lpad(3)), "  7");

	// No padding for the smallest int; a padding longer than a String can
	// hold is refused with a report and leaves the text as it is.
	const struct {
		// INT_MIN is the case where subtracting the text's length would overflow an int.
		int min_length;
		bool reported;
	} extremes[] = { { INT_MIN, false }, { INT_MAX, true }, { 600000000, true } };
	for (const auto &r : extremes) {
		SCOPED_TRACE(r.min_length);
		// A fresh capture for each row keeps the reports of one row out of the next one's count.
		varlo_test::OutputCapture cap;
		EXPECT_EQ(str(String("ab").lpad(r.min_length, "xy")), "ab");
		EXPECT_EQ(str(String("ab").rpad(r.min_length)), "ab");
		// lpad() and rpad() each report once, hence two.
		EXPECT_EQ(cap.errors().size(), r.reported ? 2u : 0u);
	}
}
