/*************************************************************************/
/*  test_kl_call_by_name.cpp                                             */
/*************************************************************************/

// A call by a name that is a value (obj.call(name, ...)) run in the
// caller's loop finds its function by the name's text: first in a thread's
// cache of look-ups by text, whose entry is found by the text's address
// and keeps a copy of the function's name (up to eight code points), which
// the text must equal; else through the thread's method cache by the
// text's hash, which compares it with a copy of each entry's name that it
// keeps beside the entry (names of up to seven code points) or with the
// function's own name (longer ones).

#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"

#include "tests/modules/rivoduda/kl_lang_test_fixtures.h"
#include "tests/support/test_env.h"

#include "core/globals.h"
#include "core/reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::error_report;
using varlo_test::OutputCapture;

using kl_lang_test::CompiledScriptWorld;

// What the script function "one" gave for a call by the name p_name made
// at p_line of p_file: p_expected (an INT) and no report, or for -1 the
// report of a missing function and NIL.
static void expect_named_call(const Variant &p_result, const Variant::CallError &p_err, OutputCapture &p_capture, int p_expected, const std::string &p_name, const char *p_file, int p_line) {
	EXPECT_EQ(p_err.error, Variant::CallError::CALL_OK);
	if (p_expected >= 0) {
		EXPECT_EQ(p_result.get_type(), Variant::INT);
		EXPECT_EQ(int(p_result), p_expected);
		EXPECT_EQ(p_capture.errors(), std::vector<std::string>());
	} else {
		const std::string report = "Invalid call. Unexisting function '" + p_name + " (via call)' in base 'Object'.";
		EXPECT_EQ(p_result.get_type(), Variant::NIL);
		EXPECT_EQ(p_capture.take(), error_report("one", p_file, p_line, report.c_str()));
	}
}

// Texts that share the hash of a function's name ("CA" and "Bb" hash
// alike, and so do two texts that add them to one prefix), that differ from
// one in the last code point, or that are one's prefix reach no function
// of the other's name: each row's call reaches its own function or reports
// the missing one, whatever rows ran before it on the same cache.
TEST(KLCallByName, EachTextReachesOnlyItsOwnFunction) {
	CompiledScriptWorld world;
	Ref<RIVoduda> script = CompiledScriptWorld::compile(
			"extends Reference\n"
			"class U:\n"
			"\textends Reference\n"
			"\tfunc CA(a):\n"
			"\t\treturn a + 1\n"
			"\tfunc abc(a):\n"
			"\t\treturn a + 2\n"
			"\tfunc abd(a):\n"
			"\t\treturn a + 3\n"
			"\tfunc seven77(a):\n"
			"\t\treturn a + 4\n"
			"\tfunc xxxxxxCA(a):\n"
			"\t\treturn a + 5\n"
			"\tfunc xxxxxxCAx(a):\n"
			"\t\treturn a + 6\n"
			"var u = U.new()\n"
			"func one(n):\n"
			"\tvar x = u\n"
			"\treturn x.call(n, 10)\n", // line 19
			"res://by_name.kl");
	ASSERT_TRUE(script->is_valid());
	Ref<Reference> o = CompiledScriptWorld::instance(script);
	ASSERT_EQ(String("CA").hash(), String("Bb").hash());
	ASSERT_EQ(String("xxxxxxCA").hash(), String("xxxxxxBb").hash());
	struct Row {
		const char *name;
		int result; // -1: the report of a missing function
	} rows[] = {
		{ "CA", 11 },
		{ "Bb", -1 },
		{ "CA", 11 },
		{ "abc", 12 },
		{ "abd", 13 },
		{ "abe", -1 },
		{ "ab", -1 },
		{ "abcd", -1 },
		{ "abc", 12 },
		{ "seven77", 14 },
		{ "seven78", -1 },
		{ "xxxxxxCA", 15 },
		{ "xxxxxxBb", -1 },
		{ "xxxxxxCAx", 16 },
		{ "xxxxxxCAy", -1 },
		{ "xxxxxxC", -1 },
		{ "xxxxxxCA", 15 },
	};
	// Twice: the second time every entry a first row made is there.
	for (int round = 0; round < 2; round++) {
		for (const Row &r : rows) {
			SCOPED_TRACE(std::string(r.name) + " round " + std::to_string(round));
			OutputCapture capture;
			const Variant name = String(r.name);
			const Variant *args[1] = { &name };
			Variant::CallError err;
			const Variant result = o->call("one", args, 1, err);
			expect_named_call(result, err, capture, r.result, r.name, "res://by_name.kl", 19);
		}
	}
}

// One String, its block kept, names the calls on instances of two scripts
// and is changed in place between them: each call reaches the function its
// text names on its target's script, or reports the missing one, whatever
// the calls before it found through the same address.
TEST(KLCallByName, ATextChangedInPlaceReachesItsNewFunction) {
	CompiledScriptWorld world;
	Ref<RIVoduda> script = CompiledScriptWorld::compile(
			"extends Reference\n"
			"class U:\n"
			"\textends Reference\n"
			"\tfunc abc(a):\n"
			"\t\treturn a + 2\n"
			"\tfunc abd(a):\n"
			"\t\treturn a + 3\n"
			"class V:\n"
			"\textends Reference\n"
			"\tfunc abc(a):\n"
			"\t\treturn a + 20\n"
			"var u = U.new()\n"
			"var v = V.new()\n"
			"func one(on_v, n):\n"
			"\tvar x = u\n"
			"\tif on_v:\n"
			"\t\tx = v\n"
			"\treturn x.call(n, 10)\n", // line 18
			"res://in_place.kl");
	ASSERT_TRUE(script->is_valid());
	Ref<Reference> o = CompiledScriptWorld::instance(script);
	struct Row {
		bool on_v;
		CharType last;
		int result; // -1: the report of a missing function
	} rows[] = {
		{ false, 'd', 13 },
		{ false, 'c', 12 },
		{ true, 'c', 30 },
		{ false, 'c', 12 },
		{ false, 'd', 13 },
		{ true, 'd', -1 },
		{ false, 'd', 13 },
		{ true, 'c', 30 },
		{ false, 'e', -1 }, // last: the new name it makes keeps the text's block
	};
	String text = "abd";
	const String &held = text;
	// Twice: the second time every entry the first made is there, for the
	// first block, and the rows run on a second one.
	for (int round = 0; round < 2; round++) {
		text.set(2, rows[0].last);
		const CharType *const block = held.ptr();
		for (const Row &r : rows) {
			text.set(2, r.last);
			// One block for the round: nothing else holds it between calls.
			ASSERT_EQ(held.ptr(), block);
			const std::string name = "ab" + std::string(1, char(r.last));
			SCOPED_TRACE(name + (r.on_v ? " on V" : " on U") + " round " + std::to_string(round));
			OutputCapture capture;
			const Variant on_v = r.on_v;
			const Variant name_arg = text;
			const Variant *args[2] = { &on_v, &name_arg };
			Variant::CallError err;
			const Variant result = o->call("one", args, 2, err);
			expect_named_call(result, err, capture, r.result, name, "res://in_place.kl", 18);
		}
	}
}

// The text of p_name in a block fitted to it (as the JSON parse makes
// one): its terminator ends the block but for the heap's step, so that a
// compare that reads past the text's slots reads past the allocation.
static String fitted_text(const std::string &p_name) {
	String text;
	CharType *w = text.grow_unset_fitted(int(p_name.size()) + 1);
	for (char c : p_name)
		*w++ = CharType(c);
	*w = 0;
	return text;
}

// Names of every length from none to twelve code points, each a function's
// but the empty one, called by texts in blocks fitted to them: the equal
// text reaches its function; changed in place after that, one code point
// off at a position, it reports the missing function, though its address
// leads to the entry the equal text made; and a shorter one (a prefix)
// reaches its own length's function. A text whose function is missing is
// changed no more: the name the report makes of it keeps its block.
TEST(KLCallByName, TextsOfEveryLengthAtTheEndOfTheirBlocks) {
	const std::string letters = "abcdefghijkl";
	const int longest = int(letters.size());
	std::string code = "extends Reference\nclass U:\n\textends Reference\n";
	for (int n = 1; n <= longest; n++)
		code += "\tfunc " + letters.substr(0, n) + "(a):\n\t\treturn a + " + std::to_string(n) + "\n";
	code += "var u = U.new()\nfunc one(n):\n\tvar x = u\n\treturn x.call(n, 10)\n";
	const int call_line = 3 + 2 * longest + 4;
	CompiledScriptWorld world;
	Ref<RIVoduda> script = CompiledScriptWorld::compile(code.c_str(), "res://lengths.kl");
	ASSERT_TRUE(script->is_valid());
	Ref<Reference> o = CompiledScriptWorld::instance(script);
	auto expect_call = [&](const String &p_text, const std::string &p_name, int p_expected) {
		SCOPED_TRACE("'" + p_name + "'");
		OutputCapture capture;
		Variant result;
		Variant::CallError err;
		{
			const Variant name_arg = p_text;
			const Variant *args[1] = { &name_arg };
			result = o->call("one", args, 1, err);
		}
		expect_named_call(result, err, capture, p_expected, p_name, "res://lengths.kl", call_line);
	};
	// Twice: the second time the entries the first made are there.
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		expect_call(fitted_text(""), "", -1);
		for (int n = 1; n <= longest; n++) {
			const std::string name = letters.substr(0, n);
			for (int changed = 0; changed < n; changed++) {
				String text = fitted_text(name);
				const CharType *const block = text.ptr();
				expect_call(text, name, 10 + n);
				std::string other = name;
				other[changed] = 'Z';
				text.set(changed, 'Z');
				// Nothing else holds the block of a text that reached its
				// function.
				ASSERT_EQ(text.ptr(), block);
				expect_call(text, other, -1);
			}
		}
	}
}

// A call whose name is a temporary that is also where its result lands
// (into_temp's and from_made_text's), lets the name's text go as the call
// is entered; a local variable that names the call and takes its result
// (into_local's), and a temporary name of a call whose result is dropped
// (dropped's), keep their texts until the call ends. Each row's result,
// a number, a text or the null of a failed call, lands whole, the texts of
// the names' Array are left as they were, and once the Array is gone the
// test's own text is its block's only holder again.
TEST(KLCallByName, ANameInTheResultsSlotLetsItsTextGoOnce) {
	CompiledScriptWorld world;
	Ref<RIVoduda> script = CompiledScriptWorld::compile(
			"extends Reference\n"
			"class U:\n"
			"\textends Reference\n"
			"\tfunc add(a):\n"
			"\t\treturn a + 1\n"
			"\tfunc txt(a):\n"
			"\t\treturn \"r\" + str(a)\n"
			"\tfunc bad(a):\n"
			"\t\treturn a + \"x\"\n" // line 9
			"var u = U.new()\n"
			"func into_temp(names, k):\n"
			"\tvar x = u\n"
			"\treturn x.call(names[k], 10)\n" // line 13
			"func into_local(names, k):\n"
			"\tvar x = u\n"
			"\tvar n = names[k]\n"
			"\tn = x.call(n, 10)\n" // line 17
			"\treturn n\n"
			"func from_made_text(names, k):\n"
			"\tvar x = u\n"
			"\treturn x.call(names[k] + \"\", 10)\n" // line 21
			"func dropped(names, k):\n"
			"\tvar x = u\n"
			"\tx.call(names[k], 10)\n" // line 24
			"\treturn 0\n",
			"res://result_slot.kl");
	ASSERT_TRUE(script->is_valid());
	Ref<Reference> o = CompiledScriptWorld::instance(script);
	const char *const names[] = { "add", "txt", "bad", "nope" };
	struct Row {
		const char *function;
		int k; // the name's index in names
		Variant expected;
		const char *report_function; // null: no report
		int report_line;
		const char *report;
	} rows[] = {
		{ "into_temp", 0, 11, nullptr, 0, nullptr },
		{ "into_temp", 1, String("r10"), nullptr, 0, nullptr },
		{ "into_temp", 2, Variant(), "U.bad", 9, "Invalid operands 'int' and 'String' in operator '+'." },
		{ "into_temp", 3, Variant(), "into_temp", 13, "Invalid call. Unexisting function 'nope (via call)' in base 'Object'." },
		{ "into_local", 0, 11, nullptr, 0, nullptr },
		{ "into_local", 1, String("r10"), nullptr, 0, nullptr },
		{ "into_local", 2, Variant(), "U.bad", 9, "Invalid operands 'int' and 'String' in operator '+'." },
		{ "from_made_text", 0, 11, nullptr, 0, nullptr },
		{ "from_made_text", 1, String("r10"), nullptr, 0, nullptr },
		{ "from_made_text", 3, Variant(), "from_made_text", 21, "Invalid call. Unexisting function 'nope (via call)' in base 'Object'." },
		{ "dropped", 0, 0, nullptr, 0, nullptr },
		{ "dropped", 1, 0, nullptr, 0, nullptr },
	};
	String own[4];
	Array texts;
	for (int i = 0; i < 4; i++) {
		own[i] = fitted_text(names[i]);
		texts.push_back(own[i]);
	}
	Variant texts_arg = texts;
	// Twice: the second time the entries the first made are there.
	for (int round = 0; round < 2; round++) {
		for (const Row &r : rows) {
			SCOPED_TRACE(std::string(r.function) + " " + names[r.k] + " round " + std::to_string(round));
			OutputCapture capture;
			const Variant k = r.k;
			const Variant *args[2] = { &texts_arg, &k };
			Variant::CallError err;
			const Variant result = o->call(r.function, args, 2, err);
			EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
			EXPECT_EQ(result.get_type(), r.expected.get_type());
			EXPECT_TRUE(result == r.expected);
			if (r.report_function)
				EXPECT_EQ(capture.take(), error_report(r.report_function, "res://result_slot.kl", r.report_line, r.report));
			else
				EXPECT_EQ(capture.errors(), std::vector<std::string>());
			for (int i = 0; i < 4; i++)
				EXPECT_EQ(String(texts[i]), String(names[i]));
		}
	}
	texts = Array();
	texts_arg = Variant();
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(names[i]);
		const CharType *const block = own[i].ptr();
		own[i].set(0, own[i][0]);
		EXPECT_EQ(own[i].ptr(), block);
		EXPECT_EQ(own[i], String(names[i]));
	}
}
