/*************************************************************************/
/*  test_string_db.cpp                                                   */
/*************************************************************************/
#include "core/string_db.h"

#include "core/os/os.h"
#include "core/register_core_types.h"
#include "core/ustring.h"
#include "counting_pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <stdio.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using varlo_test::CountingPool;
using varlo_test::OutputCapture;

namespace {

// Whether a name of this text is interned right now (search adds nothing).
bool interned(const String &p_text) {
	return StringName::search(p_text) != StringName();
}

using varlo_test::str;

// Texts of the form "<prefix><n>" sharing one bucket (equal low 12 bits of
// their hash) but with different hashes.
std::vector<String> bucket_mates(const char *p_prefix, int p_count) {
	std::map<uint32_t, std::vector<String>> by_bucket;
	for (int n = 0;; n++) {
		String s = String(p_prefix) + itos(n);
		std::vector<String> &v = by_bucket[s.hash() & 4095];
		v.push_back(s);
		if ((int)v.size() == p_count)
			return v;
	}
}

} // namespace

TEST(StringName, EveryFormOfATextSharesOneEntryUntilTheLastRelease) {
	const String text("abc");
	CountingPool *pool = CountingPool::get();
	pool->reset();
	StringName a("abc");
	EXPECT_EQ(pool->allocs, 2); // the entry and its copied text
	StringName b(text);
	StringName c = _scs_create("abc");
	EXPECT_EQ(pool->allocs, 2); // found again: nothing allocated

	EXPECT_TRUE(a == b);
	EXPECT_TRUE(b == c);
	EXPECT_EQ(a.hash(), text.hash());
	EXPECT_EQ(a.hash(), 193485963u);

	a = StringName();
	b = StringName();
	EXPECT_TRUE(interned(text));
	EXPECT_EQ(pool->frees, 0);
	c = StringName();
	EXPECT_EQ(pool->frees, 2); // the entry and its text
	EXPECT_FALSE(interned(text));
}

TEST(StringName, StaticTextIsNeverCopied) {
	CountingPool *pool = CountingPool::get();
	pool->reset();
	StringName s = _scs_create("a_static_literal");
	EXPECT_EQ(pool->allocs, 1); // the entry alone
	StringName again = _scs_create("a_static_literal");
	StringName from_text("a_static_literal");
	EXPECT_EQ(pool->allocs, 1);
	EXPECT_TRUE(again == s);
	EXPECT_TRUE(from_text == s);
	EXPECT_TRUE(s == "a_static_literal");
	EXPECT_EQ(str(s), "a_static_literal");

	s = StringName();
	again = StringName();
	int frees = pool->frees;
	from_text = StringName();
	EXPECT_EQ(pool->frees, frees + 1);
	EXPECT_FALSE(interned("a_static_literal"));
}

TEST(StringName, EmptyNamesAndTheEmptyText) {
	const CharType no_text[] = { 0 };
	struct Row {
		const char *label;
		std::function<StringName()> make;
		const char *report; // nullptr: none
		bool is_empty_name;
		uint32_t hash;
	};
	const Row rows[] = {
		{ "default", [] { return StringName(); }, nullptr, true, 0 },
		{ "scs of \"\"", [] { return _scs_create(""); }, nullptr, true, 0 },
		{ "8-bit \"\"", [] { return StringName(""); }, "Condition ' !p_name || !p_name[0] ' is true.", true, 0 },
		{ "8-bit null", [] { return StringName((const char *)nullptr); }, "Condition ' !p_name || !p_name[0] ' is true.", true, 0 },
		{ "static \"\"", [] { return StringName(StaticCString::create("")); }, "Condition ' !p_static_string.ptr || !p_static_string.ptr[0] ' is true.", true, 0 },
		{ "static null", [] { return StringName(StaticCString::create(nullptr)); }, "Condition ' !p_static_string.ptr || !p_static_string.ptr[0] ' is true.", true, 0 },
		// The empty String is interned: a real entry whose text is empty.
		{ "empty String", [] { return StringName(String()); }, nullptr, false, 5381 },
		{ "empty wide String", [&] { return StringName(String(no_text)); }, nullptr, false, 5381 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.label);
		OutputCapture cap;
		StringName n = r.make();
		std::vector<std::string> expected;
		if (r.report)
			expected.push_back(r.report);
		EXPECT_EQ(cap.errors(), expected);
		EXPECT_EQ(n == StringName(), r.is_empty_name);
		EXPECT_EQ(n.hash(), r.hash);
		EXPECT_FALSE(n); // the empty text tests false either way
		EXPECT_TRUE(String(n).empty());
		EXPECT_TRUE(n == "");
		EXPECT_TRUE(n == String());
		EXPECT_FALSE(n != String());
		EXPECT_FALSE(n == "x");
		EXPECT_FALSE(n == String("x"));
	}
}

TEST(StringName, CompareWithText) {
	StringName abc("abc");
	StringName latin("\xE9t"); // bytes are code points -23 and 't', not UTF-8
	const CharType latin_wide[] = { -23, 't', 0 };
	EXPECT_TRUE(abc);
	EXPECT_TRUE(latin == String(latin_wide));
	EXPECT_EQ(latin.hash(), String(latin_wide).hash());
	EXPECT_EQ(String(latin).length(), 2);
	struct Row {
		const StringName *name;
		const char *text;
		bool equal;
	};
	const Row rows[] = {
		{ &abc, "abc", true },
		{ &abc, "ab", false },
		{ &abc, "abcd", false },
		{ &abc, "ABC", false },
		{ &abc, "", false },
		{ &latin, "\xE9t", true },
		{ &latin, "\xC3\xA9t", false }, // the UTF-8 spelling is another text
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(*r.name == r.text, r.equal);
		EXPECT_EQ(*r.name == String(r.text), r.equal);
		EXPECT_EQ(*r.name != String(r.text), !r.equal);
	}
}

// "\xE9Ez" and "\xE9FY" have the same 32-bit hash (69*33+122 == 70*33+89), so
// a lookup must compare the texts, in every pairing of entry kind (static or
// copied) and query form (8-bit, wide, String).
TEST(StringName, SearchComparesTextsOfEqualHash) {
	const char *stored = "\xE9"
						 "Ez";
	const char *twin = "\xE9"
					   "FY";
	ASSERT_EQ(String::hash(stored), String::hash(twin));
	for (int is_static = 0; is_static < 2; is_static++) {
		StringName entry = is_static ? _scs_create(stored) : StringName(stored);
		for (const char *query : { stored, twin }) {
			const bool expect_found = (query == stored);
			const CharType wide[] = { (CharType)(signed char)query[0], query[1], query[2], 0 };
			const StringName by_8bit = StringName::search(query);
			const StringName by_wide = StringName::search(wide);
			const StringName by_string = StringName::search(String(query));
			SCOPED_TRACE(std::string(is_static ? "static " : "copied ") + (expect_found ? "same" : "twin"));
			EXPECT_EQ(by_8bit == entry, expect_found);
			EXPECT_EQ(by_wide == entry, expect_found);
			EXPECT_EQ(by_string == entry, expect_found);
			EXPECT_EQ(by_8bit == StringName(), !expect_found);
		}
		// The twin interned beside it is a distinct entry with the same hash.
		StringName other(twin);
		EXPECT_TRUE(other != entry);
		EXPECT_EQ(other.hash(), entry.hash());
	}
	EXPECT_FALSE(interned(stored));
	EXPECT_FALSE(interned(twin));
}

TEST(StringName, SearchNeverCreates) {
	const String text("never_interned");
	CountingPool *pool = CountingPool::get();
	pool->reset();
	EXPECT_TRUE(StringName::search("never_interned") == StringName());
	EXPECT_TRUE(StringName::search(text) == StringName());
	EXPECT_EQ(pool->allocs, 0);
	EXPECT_FALSE(interned("never_interned"));

	StringName made("now_interned");
	StringName found = StringName::search("now_interned");
	EXPECT_TRUE(found == made);
	made = StringName();
	EXPECT_TRUE(interned("now_interned")); // the search result holds a reference
	found = StringName();
	EXPECT_FALSE(interned("now_interned"));
}

TEST(StringName, SearchReports) {
	const CharType empty_wide[] = { 0 };
	struct Row {
		const char *label;
		std::function<StringName()> run;
		const char *report; // nullptr: none
	};
	const Row rows[] = {
		{ "8-bit null", [] { return StringName::search((const char *)nullptr); }, "Condition ' !p_name ' is true. returned: StringName()" },
		{ "wide null", [] { return StringName::search((const CharType *)nullptr); }, "Condition ' !p_name ' is true. returned: StringName()" },
		{ "empty String", [] { return StringName::search(String()); }, "Condition ' p_name==\"\" ' is true. returned: StringName()" },
		{ "8-bit \"\"", [] { return StringName::search(""); }, nullptr },
		{ "wide \"\"", [&] { return StringName::search(empty_wide); }, nullptr },
	};
	StringName empty_text{ String() }; // interned, yet no search can reach it
	for (const Row &r : rows) {
		SCOPED_TRACE(r.label);
		OutputCapture cap;
		EXPECT_TRUE(r.run() == StringName());
		std::vector<std::string> expected;
		if (r.report)
			expected.push_back(r.report);
		EXPECT_EQ(cap.errors(), expected);
	}
}

// Chains are built by pushing at the head: made first means tail.
TEST(StringName, ReleaseAnywhereInAChainKeepsTheOthers) {
	const std::vector<String> texts = bucket_mates("chain", 3);
	ASSERT_EQ(texts[0].hash() & 4095, texts[2].hash() & 4095);
	const struct {
		const char *label;
		int released;
	} rows[] = { { "tail", 0 }, { "middle", 1 }, { "head", 2 } };
	for (const auto &r : rows) {
		SCOPED_TRACE(r.label);
		std::vector<StringName> names;
		for (const String &t : texts)
			names.push_back(StringName(t));
		names[r.released] = StringName();
		for (int i = 0; i < 3; i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(interned(texts[i]), i != r.released);
			if (i != r.released) {
				EXPECT_TRUE(StringName::search(texts[i]) == names[i]);
			}
		}
		// Interning the released text again links it in beside the others.
		names[r.released] = StringName(texts[r.released]);
		for (int i = 0; i < 3; i++)
			EXPECT_TRUE(StringName::search(texts[i]) == names[i]);
	}
	for (const String &t : texts)
		EXPECT_FALSE(interned(t));
}

TEST(StringName, CopyAndAssignment) {
	StringName a("copy_a");
	StringName b(a);
	EXPECT_TRUE(a == b);

	StringName &same = a;
	a = same; // onto itself: unchanged
	EXPECT_TRUE(a == b);
	EXPECT_TRUE(a == "copy_a");

	StringName c("copy_c");
	c = a; // the last handle of "copy_c" goes
	EXPECT_TRUE(c == a);
	EXPECT_FALSE(interned("copy_c"));

	a = StringName();
	b = StringName();
	EXPECT_TRUE(interned("copy_a")); // c still holds it
	c = StringName();
	EXPECT_FALSE(interned("copy_a"));
}

TEST(StringName, OrderingIsStrictAndPutsTheEmptyNameFirst) {
	const StringName names[] = { StringName("ord_x"), StringName("ord_y"), StringName("ord_z"), StringName(String()) };
	const StringName empty;
	EXPECT_FALSE(empty < empty);
	for (const StringName &a : names) {
		EXPECT_TRUE(empty < a);
		EXPECT_FALSE(a < empty);
		EXPECT_FALSE(a < a);
		for (const StringName &b : names) {
			if (&a != &b) {
				EXPECT_NE(a < b, b < a);
			}
		}
	}
}

TEST(StringName, SetupTwiceReportsAndKeepsTheTable) {
	StringName kept("kept_by_setup");
	OutputCapture cap;
	StringName::setup();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' configured ' is true." });
	EXPECT_TRUE(StringName::search("kept_by_setup") == kept);
}

TEST(StringName, ConcurrentInterningAndRelease) {
	std::atomic<int> failures{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&failures, t] {
			String own = String("thread_") + itos(t);
			for (int i = 0; i < 5000; i++) {
				StringName shared("thread_shared");
				StringName copy = shared;
				StringName mine(own);
				if (!(copy == shared) || !(shared == "thread_shared") || !(mine == own))
					failures++;
			}
		});
	}
	for (std::thread &th : threads)
		th.join();
	EXPECT_EQ(failures.load(), 0);
	EXPECT_FALSE(interned("thread_shared"));
	EXPECT_FALSE(interned("thread_0"));
}

// cleanup() ends the table for good, so it runs in a forked child (see the
// test below). Exits 0 when the printed text is as expected, else shows it.
[[noreturn]] static void cleanup_child(bool p_verbose) {
	OS::get_singleton()->set_stdout_verbose(p_verbose);
	CountingPool::get();
	StringName *orphan_a = new StringName("orphan_a");
	StringName *orphan_b = new StringName(_scs_create("orphan_b"));
	// Orphans are listed bucket by bucket.
	std::vector<std::pair<uint32_t, std::string>> by_bucket = {
		{ String("orphan_a").hash() & 4095, "orphan_a" },
		{ String("orphan_b").hash() & 4095, "orphan_b" },
	};
	std::sort(by_bucket.begin(), by_bucket.end());
	std::string expected;
	if (p_verbose) {
		for (const auto &e : by_bucket)
			expected += "Orphan StringName: " + e.second + "\n";
		expected += "StringName: 2 unclaimed string names at exit.\n";
	}
	std::string got;
	{
		OutputCapture cap;
		// The core's shut-down: releases the core's own names, then ends the
		// table with StringName::cleanup().
		unregister_core_types();
		// Handles outliving the table: copying and releasing them must not
		// touch the freed entries, let alone free them again.
		const int frees = CountingPool::get()->frees;
		{
			StringName late_copy(*orphan_b);
			delete orphan_a;
			delete orphan_b;
		}
		if (CountingPool::get()->frees != frees) {
			fprintf(stderr, "a late release freed memory\n");
			_exit(2);
		}
		got = cap.text();
	}
	if (got == expected)
		_exit(0);
	fprintf(stderr, "printed: [%s]\nexpected: [%s]\n", got.c_str(), expected.c_str());
	_exit(1);
}

TEST(StringNameDeathTest, CleanupReportsOrphansOnlyWhenVerbose) {
	for (bool verbose : { true, false }) {
		SCOPED_TRACE(verbose ? "verbose" : "quiet");
		EXPECT_EXIT(cleanup_child(verbose), ::testing::ExitedWithCode(0), "");
	}
}
