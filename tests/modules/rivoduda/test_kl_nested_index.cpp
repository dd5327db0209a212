/*************************************************************************/
/*  test_kl_nested_index.cpp                                             */
/*************************************************************************/
// a[b[c]]: an indexed read whose key is the element another indexed read
// gives, which the run form reads in one instruction, the inner element
// looked up where it lies. It must give what the two reads give one after
// the other, through a variable: the value, the report word for word and
// its line, whatever a and b are (arrays, dictionaries, objects, a getter
// that changes b while a reads), and the store of the result may release
// the very container the key lies in.

#include "modules/rivoduda/kl_function.h"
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

namespace {

std::string kl_nested_typed(const Variant &p_value) {
	return Variant::get_type_name(p_value.get_type()).utf8().get_data() + std::string(" ") + String(p_value).utf8().get_data();
}

// Whether p_function's stored code holds `GET b c t | GET a t d`, t a
// temporary that the second read takes as its key alone: the shape the
// run form reads as one instruction (a test of it that no longer compiles
// to it tests nothing).
bool kl_nested_has_keyed_get(const Ref<RIVoduda> &p_script, const char *p_function) {
	const Map<StringName, KLFunction>::Element *E = p_script->debug_get_member_functions().find(StringName(p_function));
	if (!E)
		return false;
	const int *code = E->get().get_code();
	const int size = E->get().get_code_size();
	for (int i = 0; i + 7 < size; i++) {
		const int t = code[i + 3];
		if (code[i] == KLFunction::OPCODE_GET && code[i + 4] == KLFunction::OPCODE_GET && (t >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_STACK && code[i + 6] == t && code[i + 5] != t)
			return true;
	}
	return false;
}

// The one read as one expression, its result assigned (line 3) or
// returned (line 6); the same two reads through a variable (lines 8 and
// 9), which no form reads as one.
const char *const kl_nested_source =
		"extends Reference\n"
		"func assigned(a, b, c):\n"
		"\tvar x = a[b[c]]\n" // 3
		"\treturn x\n"
		"func returned(a, b, c):\n"
		"\treturn a[b[c]]\n" // 6
		"func plain(a, b, c):\n"
		"\tvar k = b[c]\n"
		"\tvar x = a[k]\n"
		"\treturn x\n"
		"func counted(d, keys, n):\n"
		"\tvar s = 0\n"
		"\tvar i = 0\n"
		"\twhile i < n:\n"
		"\t\tvar item = d[keys[i % keys.size()]]\n"
		"\t\ts += item\n"
		"\t\ti += 1\n"
		"\treturn s\n"
		"func replaced(a):\n"
		"\tvar b = [str(\"k\", 1)]\n"
		"\tb = a[b[0]]\n"
		"\treturn b\n";

// An object whose member m has a getter, and whose _get answers no other
// name, each of which empties the array keys and refills it with a new
// String and the count of reads: a key read from keys and not copied would be freed under the
// read of m, and before the report of another name.
const char *const kl_nested_getter_source =
		"extends Reference\n"
		"var keys = []\n"
		"var reads = 0\n"
		"var m = 0 setget , get_m\n"
		"func get_m():\n"
		"\treads += 1\n"
		"\tkeys.clear()\n"
		"\tkeys.append(str(\"m\"))\n"
		"\tkeys.append(reads)\n"
		"\treturn 42\n"
		"func _get(p):\n"
		"\treads += 1\n"
		"\tkeys.clear()\n"
		"\tkeys.append(str(p))\n"
		"\tkeys.append(reads)\n"
		"\treturn null\n";

} // namespace

// Each row through both one-read forms and through the two reads: the
// same value, or the same report, which is the one the row names, at the
// line of the read.
TEST(KLFunctionRun, KeyReadByAnIndexedReadGivesWhatTwoReadsGive) {
	kl_lang_test::CompiledScriptWorld world;
	const Ref<RIVoduda> script = kl_lang_test::CompiledScriptWorld::compile(kl_nested_source, "res://nested.kl");
	ASSERT_TRUE(kl_nested_has_keyed_get(script, "assigned"));
	ASSERT_TRUE(kl_nested_has_keyed_get(script, "returned"));
	ASSERT_TRUE(kl_nested_has_keyed_get(script, "counted"));
	ASSERT_TRUE(kl_nested_has_keyed_get(script, "replaced"));
	ASSERT_FALSE(kl_nested_has_keyed_get(script, "plain"));
	Ref<Reference> o = kl_lang_test::CompiledScriptWorld::instance(script);

	Array numbers;
	for (int v : { 10, 20, 30 })
		numbers.push_back(v);
	Array indexes;
	for (int v : { 2, 0 })
		indexes.push_back(v);
	Dictionary items;
	items[String("item_1")] = 5;
	items[String("item_2")] = 7;
	Array keys;
	for (const char *k : { "item_2", "item_1", "none" })
		keys.push_back(String(k));
	Dictionary key_of;
	key_of[String("k")] = String("item_1");
	key_of[3] = 1;
	Dictionary dense(true); // keeps its INT keys 0, 1 dense
	dense[0] = String("zero");
	dense[1] = String("one");
	Array one_real;
	one_real.push_back(1.0);
	Array one_text;
	one_text.push_back(String("x"));
	Array rows;
	rows.push_back(numbers);
	Dictionary by_row;
	by_row[numbers] = String("row");

	Ref<Reference> counted_key = Ref<Reference>(memnew(Reference));
	Object *plain_key = memnew(Object);
	const Variant counted_held = counted_key;
	const Variant plain_held = plain_key;
	Dictionary by_object;
	by_object[counted_held] = 3;
	by_object[plain_held] = 4;
	Array objects;
	objects.push_back(counted_held);
	objects.push_back(plain_held);
	Object *gone = memnew(Object);
	const Variant gone_held = gone;
	Dictionary by_gone;
	by_gone[gone_held] = 6;
	Array gone_keys;
	gone_keys.push_back(gone_held);
	memdelete(gone);
	Array names;
	names.push_back(String("m"));

	struct Row {
		const char *name;
		Variant a, b, c;
		const char *value; // the typed value, or null
		const char *report; // the report, or null
	} table[] = {
		{ "array in array", numbers, indexes, 0, "int 30", nullptr },
		{ "array in array, second", numbers, indexes, 1, "int 10", nullptr },
		{ "dictionary by an array's String", items, keys, 0, "int 7", nullptr },
		{ "dictionary by a dictionary's String", items, key_of, String("k"), "int 5", nullptr },
		{ "array by a dictionary's INT", numbers, key_of, 3, "int 20", nullptr },
		{ "dictionary of dense INT keys", dense, indexes, 1, "String zero", nullptr },
		{ "dictionary of dense INT keys by a REAL", dense, one_real, 0, nullptr, "Invalid get index '1' (on base: 'Dictionary')." },
		{ "dictionary of dense INT keys, absent", dense, indexes, 0, nullptr, "Invalid get index '2' (on base: 'Dictionary')." },
		{ "dictionary by an array key", by_row, rows, 0, "String row", nullptr },
		{ "dictionary by a counted object", by_object, objects, 0, "int 3", nullptr },
		{ "dictionary by a plain object", by_object, objects, 1, "int 4", nullptr },
		{ "dictionary by a freed object", by_gone, gone_keys, 0, "int 6", nullptr },
		{ "missing key", items, keys, 2, nullptr, "Invalid get index 'none' (on base: 'Dictionary')." },
		{ "inner index outside", numbers, indexes, 5, nullptr, "Invalid get index '5' (on base: 'Array')." },
		{ "inner index negative outside", numbers, indexes, -3, nullptr, "Invalid get index '-3' (on base: 'Array')." },
		{ "inner key missing", items, key_of, String("q"), nullptr, "Invalid get index 'q' (on base: 'Dictionary')." },
		{ "wrong index type", numbers, one_text, 0, nullptr, "Invalid get index 'x' (on base: 'Array')." },
		{ "REAL index", numbers, one_real, 0, "int 20", nullptr },
		{ "inner no container", numbers, 5, 0, nullptr, "Invalid get index '0' (on base: 'int')." },
		{ "outer a String", String("text"), indexes, 1, "String t", nullptr },
		{ "outer nil", Variant(), indexes, 0, nullptr, "Invalid get index '2' (on base: 'Nil')." },
		{ "outer a freed object", gone_held, names, 0, nullptr, "Invalid get index 'm' (on base: 'previously freed instance')." },
		{ "outer an object without the key", plain_held, names, 0, nullptr, "Invalid get index 'm' (on base: 'Object')." },
	};
	for (const Row &r : table) {
		SCOPED_TRACE(r.name);
		OutputCapture capture;
		const Variant through = kl_lang_test::CompiledScriptWorld::call(o.ptr(), "plain", { r.a, r.b, r.c });
		const std::vector<std::string> plain_errors = capture.errors();
		capture.take();
		EXPECT_EQ(kl_nested_typed(through), r.value ? std::string(r.value) : std::string("Nil "));
		EXPECT_EQ(plain_errors, r.report ? std::vector<std::string>{ r.report } : std::vector<std::string>{});
		const struct {
			const char *function;
			int line;
		} forms[] = { { "assigned", 3 }, { "returned", 6 } };
		for (const auto &f : forms) {
			SCOPED_TRACE(f.function);
			const Variant got = kl_lang_test::CompiledScriptWorld::call(o.ptr(), f.function, { r.a, r.b, r.c });
			EXPECT_EQ(kl_nested_typed(got), kl_nested_typed(through));
			EXPECT_EQ(capture.take(), r.report ? error_report(f.function, "res://nested.kl", f.line, r.report) : std::string());
		}
	}

	// The inner array and dictionary are as they were.
	EXPECT_EQ(keys.size(), 3);
	EXPECT_EQ(String(keys[0]), String("item_2"));
	EXPECT_EQ(items.size(), 2);
	memdelete(plain_key);
}

// Many reads in a loop, the benchmark's shape: the temporary the key would
// have been copied into holds the index all along, and a String key held
// only by the array replaced in the read's own store.
TEST(KLFunctionRun, KeyReadByAnIndexedReadInALoopAndIntoItsOwnContainer) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<Reference> o = kl_lang_test::CompiledScriptWorld::instance(kl_lang_test::CompiledScriptWorld::compile(kl_nested_source, "res://nested.kl"));
	Dictionary d;
	Array keys;
	int expected = 0;
	for (int i = 0; i < 50; i++) {
		const String key = "item_" + itos(i * 7919 % 10007);
		keys.push_back(key);
		d[key] = i;
	}
	for (int i = 0; i < 1000; i++)
		expected += i % 50;
	EXPECT_EQ(kl_nested_typed(kl_lang_test::CompiledScriptWorld::call(o.ptr(), "counted", { d, keys, 1000 })), "int " + std::to_string(expected));

	// A key missing from the dictionary stops the loop at its first read.
	keys.push_back(String("absent"));
	{
		OutputCapture capture;
		EXPECT_EQ(kl_lang_test::CompiledScriptWorld::call(o.ptr(), "counted", { d, keys, 1000 }).get_type(), Variant::NIL);
		EXPECT_EQ(capture.take(), error_report("counted", "res://nested.kl", 15, "Invalid get index 'absent' (on base: 'Dictionary')."));
	}

	Dictionary by_k1;
	by_k1[String("k1")] = String("v");
	EXPECT_EQ(kl_nested_typed(kl_lang_test::CompiledScriptWorld::call(o.ptr(), "replaced", { by_k1 })), "String v");
	OutputCapture capture;
	EXPECT_EQ(kl_lang_test::CompiledScriptWorld::call(o.ptr(), "replaced", { Dictionary() }).get_type(), Variant::NIL);
	EXPECT_EQ(capture.take(), error_report("replaced", "res://nested.kl", 21, "Invalid get index 'k1' (on base: 'Dictionary')."));
}

// a[b[c]] where a's read runs a getter that replaces b's elements: the key
// the read was asked for is the caller's copy, unharmed, in the value and
// in the report; each form runs the getter once.
TEST(KLFunctionRun, KeyReadByAnIndexedReadSurvivesAGetterChangingItsArray) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<Reference> o = kl_lang_test::CompiledScriptWorld::instance(kl_lang_test::CompiledScriptWorld::compile(kl_nested_source, "res://nested.kl"));
	Ref<Reference> getter = kl_lang_test::CompiledScriptWorld::instance(kl_lang_test::CompiledScriptWorld::compile(kl_nested_getter_source, "res://getter.kl"));
	const struct {
		const char *key;
		const char *value; // the typed value, or null
		const char *report; // the report, or null
	} table[] = {
		{ "m", "int 42", nullptr },
		{ "q", "Nil ", "Invalid get index 'q' (on base: 'Object')." },
	};
	const struct {
		const char *function;
		int line;
	} forms[] = { { "plain", 9 }, { "assigned", 3 }, { "returned", 6 } };
	int reads = 0;
	for (const auto &r : table) {
		for (const auto &f : forms) {
			SCOPED_TRACE(std::string(r.key) + " " + f.function);
			Array keys = getter->get("keys");
			keys.clear();
			keys.push_back(String(r.key) + String()); // held by the array alone
			OutputCapture capture;
			EXPECT_EQ(kl_nested_typed(kl_lang_test::CompiledScriptWorld::call(o.ptr(), f.function, { Variant(getter), keys, 0 })), r.value);
			EXPECT_EQ(capture.take(), r.report ? error_report(f.function, "res://nested.kl", f.line, r.report) : std::string());
			EXPECT_EQ(int(getter->get("reads")), ++reads);
			// The getter refilled the very array the key was read from.
			ASSERT_EQ(keys.size(), 2);
			EXPECT_EQ(kl_nested_typed(keys[0]), std::string("String ") + r.key);
			EXPECT_EQ(int(keys[1]), reads);
		}
	}
}
