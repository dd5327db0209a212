/*************************************************************************/
/*  test_regex.cpp                                                       */
/*************************************************************************/
#include "core/object_type_db.h"
#include "drivers/trex/regex.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varlo_test::str;

// Copies the list in order into standard strings, so that gtest can compare a whole list at once
// and print it when it differs.
std::vector<std::string> to_vector(const List<String> &p_list) {
	std::vector<std::string> out;
	for (const List<String>::Element *e = p_list.front(); e; e = e->next()) {
		out.push_back(str(e->get()));
	}
	return out;
}

// One search and its expected bounds. An end of -1 asks for the default, the text's length; r_end
// is exclusive and is not checked when no match is expected.
struct FindCase {
	const char *pattern;
	const char *text;
	int start;
	int end;
	int r_start; // -1: no match
	int r_end;
};

TEST(RegEx, FindSearchesTheRangeUpToTheTextLength) {
	const FindCase cases[] = {
		// The default end is the text's length, so "$" matches after the
		// last visible character.
		{ "c$", "abc", 0, -1, 2, 3 },
		{ "c$", "abc", 0, 3, 2, 3 },
		{ "c$", "abc", 0, 4, 2, 3 }, // past the length: stops at it
		{ "b$", "abc", 0, 2, 1, 2 },
		{ "^b", "abc", 1, -1, 1, 2 },
		{ "b+", "abbcbbb", 3, -1, 4, 7 },
		{ "x*", "abc", 1, -1, 1, 1 }, // empty match at the start
		{ "a", "abc", 3, 3, -1, -1 },
		{ "a", "abc", 2, 1, -1, -1 },
		{ "a", "abc", 5, -1, -1, -1 },
		{ "", "", 0, -1, -1, -1 },
		{ "d", "abc", 0, -1, -1, -1 },
	};
	// One object serves all cases, so this also checks that compile() replaces the previous
	// expression.
	Ref<RegEx> re = memnew(RegEx);
	for (const FindCase &c : cases) {
		SCOPED_TRACE(std::string(c.pattern) + " in " + c.text + " from " + std::to_string(c.start) + " to " + std::to_string(c.end));
		ASSERT_EQ(re->compile(c.pattern), OK);
		// The value 99 is no expected result, so the checks below prove that find() writes r_start
		// itself, including -1 when nothing matches.
		int r_start = 99, r_end = 99;
		bool found = re->find(c.text, r_start, r_end, nullptr, c.start, c.end);
		EXPECT_EQ(found, c.r_start >= 0);
		EXPECT_EQ(r_start, c.r_start);
		if (found) {
			EXPECT_EQ(r_end, c.r_end);
		}
		// match() takes the same range and must agree with find(). An empty match counts as one:
		// "x*" from 1 gives bounds 1 and 1.
		EXPECT_EQ(re->match(c.text, nullptr, c.start, c.end), c.r_start >= 0);
	}
}

TEST(RegEx, CapturesOfAFind) {
	RegEx re("(\\d+)-(\\d+)(x)?");
	ASSERT_TRUE(re.is_valid());
	EXPECT_EQ(re.get_capture_count(), 4);
	List<String> caps;
	// find() appends to the list, so an entry already there must survive in front of the captures.
	caps.push_back("kept");
	int s, e;
	ASSERT_TRUE(re.find(String("tel 12-345."), s, e, &caps));
	// In "tel 12-345." the match starts at 4 and is six characters long, so the exclusive end is
	// 10.
	EXPECT_EQ(s, 4);
	EXPECT_EQ(e, 10);
	EXPECT_EQ(to_vector(caps), (std::vector<std::string>{ "kept", "12-345", "12", "345", "" }));

	// Pairs of start and length, not start and end. Index 0 is the whole match; group 2 starts at
	// 4 + 3 = 7. The optional group took no part, which is reported as -1 and 0 and still returns
	// OK.
	const int limits[4][2] = { { 4, 6 }, { 4, 2 }, { 7, 3 }, { -1, 0 } };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		int start = -9, len = -9;
		EXPECT_EQ(re.get_capture_limits(i, start, len), OK);
		EXPECT_EQ(start, limits[i][0]);
		EXPECT_EQ(len, limits[i][1]);
	}
	EXPECT_EQ(str(re.get_capture(2)), "345");
	EXPECT_EQ(str(re.get_capture(3)), "");

	varlo_test::OutputCapture out;
	int start = 7, len = 7;
	// Index 4 equals the capture count, so it is the first one out of range.
	EXPECT_EQ(re.get_capture_limits(4, start, len), FAILED);
	EXPECT_EQ(str(re.get_capture(4)), "");
	EXPECT_EQ(str(re.get_capture(-1)), "");
	EXPECT_EQ(out.errors(), (std::vector<std::string>{
									"Condition ' !ok ' is true. returned: FAILED",
									"Index p_index out of size (exp->get_capture_count()).",
									"Index p_index out of size (exp->get_capture_count()).",
							}));
}

// Covers three ways to have no expression: never compiled, cleared, and a failed compile, which
// also drops the "a" that was valid before.
TEST(RegEx, WithoutAnExpressionEveryOperationFailsNeutrally) {
	RegEx re;
	RegEx cleared("a");
	cleared.clear();
	RegEx broken("a");
	// The capture starts before the failing compile, so that report comes first in the expected
	// list.
	varlo_test::OutputCapture out;
	EXPECT_EQ(broken.compile("(a"), FAILED);
	for (RegEx *r : { &re, &cleared, &broken }) {
		EXPECT_FALSE(r->is_valid());
		int s = 5, e = 5;
		List<String> caps;
		EXPECT_FALSE(r->find("abc", s, e, &caps));
		EXPECT_EQ(s, -1);
		EXPECT_TRUE(caps.empty());
		EXPECT_FALSE(r->match("abc"));
		EXPECT_EQ(r->get_capture_count(), -1);
		EXPECT_EQ(r->get_capture_limits(0, s, e), ERR_UNCONFIGURED);
		EXPECT_EQ(str(r->get_capture(0)), "");
	}
	// The reports for one object, in the order of the calls above; is_valid() adds none. With the
	// compile error that makes 1 + 3 * 5 = 16.
	std::vector<std::string> once = {
		"Condition ' !exp ' is true. returned: false",
		"Condition ' !exp ' is true. returned: false",
		"Condition ' !exp ' is true. returned: -1",
		"Condition ' !exp ' is true. returned: ERR_UNCONFIGURED",
		"Condition ' !exp ' is true. returned: String()",
	};
	std::vector<std::string> expected = { "Condition ' !exp ' is true. returned: FAILED" };
	for (int i = 0; i < 3; i++) {
		expected.insert(expected.end(), once.begin(), once.end());
	}
	EXPECT_EQ(out.errors(), expected);
}

// An end of -1 means the text's length, so -2 is the first bad value. A refused call still sets
// the start to -1.
TEST(RegEx, BadRangeIsReportedAndFindsNothing) {
	RegEx re("a");
	varlo_test::OutputCapture out;
	int s = 3, e = 3;
	EXPECT_FALSE(re.find("abc", s, e, nullptr, -1));
	EXPECT_EQ(s, -1);
	EXPECT_FALSE(re.find("abc", s, e, nullptr, 0, -2));
	EXPECT_EQ(out.errors(), (std::vector<std::string>{
									"Condition ' p_start < 0 ' is true. returned: false",
									"Condition ' p_end < -1 ' is true. returned: false",
							}));
}

// Uses the class by name through call(), as a script would. Here find() returns the start of the
// match or -1, and the captures are fetched by a separate call.
TEST(RegEx, ScriptInterface) {
	ObjectTypeDB::register_type<RegEx>();
	Object *obj = ObjectTypeDB::instance("RegEx");
	ASSERT_NE(obj, nullptr);
	Ref<RegEx> re = Object::cast_to<RegEx>(obj);
	ASSERT_TRUE(re.is_valid());

	EXPECT_EQ((int)re->call("compile", String("(b+)(c)?")), (int)OK);
	EXPECT_EQ((int)re->call("find", String("abbd")), 1);
	// From 3 just "d" is left, so there is no match; the range 0 to 2 holds "ab" and matches at 1.
	EXPECT_EQ((int)re->call("find", String("abbd"), 3), -1);
	EXPECT_EQ((int)re->call("find", String("abbd"), 0, 2), 1);
	EXPECT_EQ((int)re->call("find", String("abbd"), 2, 2), -1);
	// The search before this one failed and left no captures to read, so a successful one is run
	// again.
	re->call("find", String("abbd"));
	DVector<String> caps = re->call("get_captures");
	ASSERT_EQ(caps.size(), 3);
	EXPECT_EQ(str(caps[0]), "bb");
	EXPECT_EQ(str(caps[1]), "bb");
	// The unmatched group keeps its place as an empty string, so indices still line up with the
	// groups.
	EXPECT_EQ(str(caps[2]), "");

	varlo_test::OutputCapture out;
	EXPECT_EQ((int)re->call("compile", String("[")), (int)FAILED);
	EXPECT_EQ((int)re->call("find", String("abbd")), -1);
	DVector<String> none = re->call("get_captures");
	EXPECT_EQ(none.size(), 0);
	// One report for each of the three calls made without a valid expression.
	EXPECT_EQ(out.errors().size(), 3u);
}

} // namespace
