/*************************************************************************/
/*  test_trex.cpp                                                        */
/*************************************************************************/
#include "drivers/trex/trex.h"

#include <gtest/gtest.h>

#include <time.h>

#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

std::wstring W(const char *p_text) {
	std::wstring w;
	for (const char *c = p_text; *c; c++) {
		w.push_back((wchar_t)(unsigned char)*c);
	}
	return w;
}

struct ExpDeleter {
	void operator()(TRex *p_exp) const { TRex::free(p_exp); }
};
typedef std::unique_ptr<TRex, ExpDeleter> ExpPtr;

ExpPtr compile(const std::wstring &p_pattern) {
	return ExpPtr(TRex::compile(p_pattern.data(), (int)p_pattern.size()));
}

struct SearchCase {
	const char *pattern;
	const char *subject;
	int begin; // -1: no match
	int end;
};

TEST(TRex, SearchFindsLeftmostFirstMatch) {
	const SearchCase cases[] = {
		{ "abc", "xxabcxx", 2, 5 },
		{ "abc", "ababab", -1, 0 },
		{ "", "abc", 0, 0 },
		{ "a.c", "a\nc", 0, 3 },
		{ "a*", "aaab", 0, 3 },
		{ "a*?", "aaab", 0, 0 },
		{ "a+?", "aaab", 0, 1 },
		{ "a+", "baaa", 1, 4 },
		{ "ab?c", "xacx", 1, 3 },
		{ "ab??", "ab", 0, 1 },
		{ "a{2}", "aaaa", 0, 2 },
		{ "a{2,}", "aaaa", 0, 4 },
		{ "a{2,3}", "aaaa", 0, 3 },
		{ "a{2,3}?", "aaaa", 0, 2 },
		{ "a{0}b", "ab", 1, 2 },
		{ "a{,2}", "a{,2}", 0, 5 }, // not a count: literal braces
		{ "x{", "ax{", 1, 3 },
		{ "cat|category", "category", 0, 3 }, // first alternative wins
		{ "category|cat", "category", 0, 8 },
		{ "(a|ab)(c|bcd)", "abcd", 0, 4 },
		{ "[a-c]+", "xxcabz", 2, 5 },
		{ "[^a-c]+", "abxyc", 2, 4 },
		{ "[]a]+", "x]a]", 1, 4 },
		{ "[a-]+", "x-a-", 1, 4 },
		{ "[\\d.]+", "v1.25", 1, 5 },
		{ "\\d+", "ab123c", 2, 5 },
		{ "\\D+", "12ab3", 2, 4 },
		{ "\\w+", "  foo_1 ", 2, 7 },
		{ "\\W+", "ab, cd", 2, 4 },
		{ "\\s+", "a \t\nb", 1, 4 },
		{ "\\S+", "  ab ", 2, 4 },
		{ "\\.", "a.b", 1, 2 },
		{ "\\t", "a\tb", 1, 2 },
		{ "^ab", "abab", 0, 2 },
		{ "^b", "ab", -1, 0 },
		{ "b$", "abab", 3, 4 },
		{ "a$", "ab", -1, 0 },
		{ "^$", "", -1, 0 }, // an empty range has no match at all
		{ "\\bfoo\\b", "afoo foo", 5, 8 },
		{ "\\Boo", "foo", 1, 3 },
		{ "(?:ab)+", "xababa", 1, 5 },
		{ "(a*)*b", "aaab", 0, 4 },
		{ "(a*)+$", "aa", 0, 2 },
		{ "\xc3\xa9", "caf\xc3\xa9", 3, 5 }, // bytes widened one by one
	};
	for (const SearchCase &c : cases) {
		SCOPED_TRACE(std::string(c.pattern) + " in " + c.subject);
		ExpPtr exp = compile(W(c.pattern));
		ASSERT_TRUE(exp);
		std::wstring s = W(c.subject);
		int b = -7, e = -7;
		bool found = exp->search_range(s.c_str(), 0, (int)s.size(), b, e);
		if (c.begin < 0) {
			EXPECT_FALSE(found);
		} else {
			ASSERT_TRUE(found);
			EXPECT_EQ(b, c.begin);
			EXPECT_EQ(e, c.end);
		}
	}
}

// ECMAScript regular expressions also choose the leftmost-first match, so
// std::wregex (a backtracker) is a peer on the common dialect: every
// pattern below, on many short random subjects, must give the same bounds
// and the same captures.
TEST(TRex, AgreesWithStdRegexOnRandomSubjects) {
	const char *patterns[] = {
		"a",
		"ab*",
		"a*b",
		"(a|b)*c",
		"(ab|a)(bc|c)?",
		"[a-c]+1",
		"[^ab]+",
		"a{2,3}",
		"a{2,}?b",
		"(a+?)(b*)",
		"\\d+_?",
		"\\w+",
		"\\s+\\S",
		"\\bab",
		"b\\B.",
		"^a+",
		"c$",
		"^$",
		"(a|ab)(c|bcd)(d*)",
		"((a)|b)+",
		"(a*)+?b",
		"(?:ab)+(c)?",
		"[ab]{1,2}c{0,1}",
		".+c",
		".*?1",
		"(a|b|c|1|_| )*$",
		"((ab)*c)+",
		"a(b(c)?)*",
		"(c|cc)(a|ab)?b",
		// The start filters (first character, and the one after it): words
		// of a few letters, a match that may end or meet an assertion after
		// its first character, a class then a literal.
		"(ca|ab|b1)c?",
		"ab|a$",
		"a\\b",
		"1(a|b)",
		"(c|ab)+_",
		"[ab]c|b1",
		"a(?:b|c)",
		"ab?$",
		"_\\d",
		"b(?:1|_)+a",
	};
	const wchar_t alphabet[] = L"abc1_ ";
	std::mt19937 rng(1234);
	for (const char *p : patterns) {
		SCOPED_TRACE(p);
		std::wstring wp = W(p);
		ExpPtr exp = compile(wp);
		ASSERT_TRUE(exp);
		std::wregex peer(wp, std::regex::ECMAScript);
		ASSERT_EQ(exp->get_capture_count(), (int)peer.mark_count() + 1);
		for (int round = 0; round < 300; round++) {
			std::wstring s;
			int len = 1 + (int)(rng() % 12);
			for (int i = 0; i < len; i++) {
				s.push_back(alphabet[rng() % 6]);
			}
			SCOPED_TRACE(std::string(s.begin(), s.end()));
			std::wsmatch m;
			bool want = std::regex_search(s, m, peer);
			int b = -1, e = -1;
			bool got = exp->search_range(s.c_str(), 0, (int)s.size(), b, e);
			ASSERT_EQ(got, want);
			if (!got) {
				continue;
			}
			for (int i = 0; i < exp->get_capture_count(); i++) {
				int start = -2, clen = -2;
				ASSERT_TRUE(exp->get_capture(i, start, clen));
				if (m[i].matched) {
					EXPECT_EQ(start, (int)m.position(i)) << "capture " << i;
					EXPECT_EQ(clen, (int)m.length(i)) << "capture " << i;
				} else {
					EXPECT_EQ(start, -1) << "capture " << i;
				}
			}
		}
	}
}

TEST(TRex, CharactersBeyondLatin1) {
	struct Case {
		const wchar_t *pattern;
		const wchar_t *subject;
		int begin;
		int end;
	};
	const Case cases[] = {
		{ L"[\x4e2d-\x4e2f]+|\x263a", L"ab\x263a\x4e2e\x4e2dz", 2, 3 },
		{ L"[\x4e2d-\x4e2f]+", L"ab\x263a\x4e2e\x4e2dz", 3, 5 },
		{ L"[^a-z]\\w", L"\x1F600\x1F600xy", 1, 3 },
		{ L"\x1F600+", L"a\x1F600\x1F600", 1, 3 },
		{ L".", L"\x10FFFF", 0, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		ExpPtr exp = compile(c.pattern);
		ASSERT_TRUE(exp);
		std::wstring s = c.subject;
		int b = -1, e = -1;
		ASSERT_TRUE(exp->search_range(s.c_str(), 0, (int)s.size(), b, e));
		EXPECT_EQ(b, c.begin);
		EXPECT_EQ(e, c.end);
	}
}

TEST(TRex, RangeBoundsTheMatchAndTheAnchors) {
	ExpPtr exp = compile(W("^b+$"));
	std::wstring s = W("abbbc");
	int b = -1, e = -1;
	ASSERT_TRUE(exp->search_range(s.c_str(), 1, 4, b, e));
	EXPECT_EQ(b, 1);
	EXPECT_EQ(e, 4);
	EXPECT_FALSE(exp->search_range(s.c_str(), 0, 4, b, e));
	EXPECT_FALSE(exp->search_range(s.c_str(), 1, 5, b, e));
	EXPECT_FALSE(exp->search_range(s.c_str(), 2, 2, b, e));
	EXPECT_FALSE(exp->search_range(s.c_str(), 3, 2, b, e));
}

TEST(TRex, CapturesOfTheLastSearch) {
	ExpPtr exp = compile(W("(\\w+)@(\\w+)(\\.com)?(x)?"));
	ASSERT_TRUE(exp);
	EXPECT_EQ(exp->get_capture_count(), 5);
	std::wstring s = W("mail: bob@home.org");
	int b, e;
	ASSERT_TRUE(exp->search_range(s.c_str(), 0, (int)s.size(), b, e));
	const int expected[5][2] = { { 6, 8 }, { 6, 3 }, { 10, 4 }, { -1, 0 }, { -1, 0 } };
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		int start = -9, len = -9;
		ASSERT_TRUE(exp->get_capture(i, start, len));
		EXPECT_EQ(start, expected[i][0]);
		EXPECT_EQ(len, expected[i][1]);
	}
	int start = 5, len = 5;
	EXPECT_FALSE(exp->get_capture(5, start, len));
	EXPECT_FALSE(exp->get_capture(-1, start, len));
	EXPECT_EQ(start, 5);

	// A group repeated keeps its last round; a failed search forgets all.
	ExpPtr rep = compile(W("(a|b)+"));
	std::wstring t = W("xabba");
	ASSERT_TRUE(rep->search_range(t.c_str(), 0, (int)t.size(), b, e));
	ASSERT_TRUE(rep->get_capture(1, start, len));
	EXPECT_EQ(start, 4);
	EXPECT_EQ(len, 1);
	EXPECT_FALSE(rep->search_range(t.c_str(), 0, 1, b, e));
	ASSERT_TRUE(rep->get_capture(0, start, len));
	EXPECT_EQ(start, -1);
	EXPECT_EQ(len, 0);
}

TEST(TRex, RejectsBrokenPatterns) {
	const char *bad[] = {
		"(",
		"(a",
		")",
		"a)",
		"a(b))",
		"[",
		"[a",
		"[]",
		"[^]",
		"[z-a]",
		"*",
		"+a",
		"?",
		"a**",
		"a+*",
		"a|*",
		"\\",
		"[a\\",
		"[\\b]",
		"[a-\\d]",
		"a{3,2}",
		"a{1001}",
		"a{0,1001}",
		"(?:",
		"a{2}*",
	};
	for (const char *p : bad) {
		SCOPED_TRACE(p);
		EXPECT_FALSE(compile(W(p)));
	}
	EXPECT_EQ(TRex::compile(nullptr, 0), nullptr);
	std::wstring ok = W("a");
	EXPECT_EQ(TRex::compile(ok.c_str(), -1), nullptr);
	TRex::free(nullptr);
}

TEST(TRex, SizeCapsRejectInsteadOfGrowing) {
	// Counted repeats multiply; nesting would recurse the compiler.
	EXPECT_FALSE(compile(W("(a{1000}){1000}")));
	EXPECT_FALSE(compile(W("a{1000}b{1000}c{1000}d{1000}e{1000}f{1000}g{1000}h{1000}i{1000}")));
	std::wstring deep(100000, L'(');
	deep += std::wstring(100000, L')');
	EXPECT_FALSE(compile(deep));
	std::wstring near(TRex::kMaxNesting - 1, L'(');
	near += L'a';
	near += std::wstring(TRex::kMaxNesting - 1, L')');
	EXPECT_TRUE(compile(near));
	EXPECT_TRUE(compile(W("a{1000}")));
}

// The processor time the calling thread has used, in seconds.
double trex_thread_seconds() {
	timespec ts;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
	return ts.tv_sec + ts.tv_nsec * 1e-9;
}

TEST(TRex, PathologicalPatternsOnOneMebibyteStayFast) {
	std::wstring subject(1 << 20, L'a');
	const char *patterns[] = { "(a*)*b", "(a|a)*b", "(a+)+b", "(a|aa)*c", "(.*)*x$" };
	for (const char *p : patterns) {
		SCOPED_TRACE(p);
		ExpPtr exp = compile(W(p));
		ASSERT_TRUE(exp);
		// The search's own processor time, which other programs on a loaded
		// machine do not stretch as they stretch the wall clock's.
		const double t0 = trex_thread_seconds();
		int b, e;
		// Every start fails, and a backtracker would retry each one
		// exponentially; here the whole search is one linear pass.
		EXPECT_FALSE(exp->search_range(subject.c_str(), 0, (int)subject.size(), b, e));
		const double seconds = trex_thread_seconds() - t0;
		EXPECT_LT(seconds, 10.0); // about 1 s each in the sanitizer build
	}
	// And a match at the very end is still found.
	subject.back() = L'b';
	ExpPtr exp = compile(W("(a*)*b"));
	int b = -1, e = -1;
	ASSERT_TRUE(exp->search_range(subject.c_str(), 0, (int)subject.size(), b, e));
	EXPECT_EQ(b, 0);
	EXPECT_EQ(e, 1 << 20);
}

} // namespace
