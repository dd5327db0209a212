/*************************************************************************/
/*  test_kl_nested_write.cpp                                             */
/*************************************************************************/
// a[i][j + 1], whose row read, key operator and element read the run form
// does in one instruction, and a[i][j] = v, which reads the row into a
// temporary, stores into it and writes it back (the store and the
// write-back one instruction of the run form, out of the loop's line). Each
// must give what the same steps give through variables, one statement
// each: the values, what an alias of the row sees, the report word for
// word and its line, whatever a and its row are (arrays shared or not, a
// dictionary, a PoolArray, an object with a setter, a freed object, the
// array itself).

#include "modules/rivoduda/kl_function.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"
#include "tests/modules/rivoduda/kl_lang_test_fixtures.h"

#include "tests/support/test_env.h"

#include "core/dvector.h"
#include "core/globals.h"
#include "core/reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::error_report;
using varlo_test::OutputCapture;

namespace {

// A value as text with its kind, arrays element by element to a depth of
// three (an array that holds itself ends there), an object by its members
// m and history, when it has them.
std::string kl_write_text(const Variant &p_value, int p_depth = 0) {
	const std::string kind = Variant::get_type_name(p_value.get_type()).utf8().get_data();
	if (p_value.get_type() == Variant::ARRAY) {
		if (p_depth == 3)
			return "Array ...";
		const Array a = p_value;
		std::string text = "[";
		for (int i = 0; i < a.size(); i++)
			text += (i ? ", " : "") + kl_write_text(a[i], p_depth + 1);
		return text + "]";
	}
	if (p_value.get_type() == Variant::OBJECT) {
		Object *o = p_value;
		if (!o)
			return kind + " " + String(p_value).utf8().get_data();
		bool valid = false;
		const Variant m = o->get("m", &valid);
		return valid ? "Object m=" + kl_write_text(m, p_depth + 1) + " history=" + kl_write_text(o->get("history"), p_depth + 1) : kind;
	}
	return kind + " " + String(p_value).utf8().get_data();
}

// Whether p_function's stored code holds the shape a fused form reads:
// `SET t k v | SET b i t` (p_write), or `GET b i t | OPERATOR op l r u |
// GET t u d`, t and u temporaries (a test of a form that no longer compiles
// to it tests nothing).
bool kl_write_has_shape(const Ref<RIVoduda> &p_script, const char *p_function, bool p_write) {
	const Map<StringName, KLFunction>::Element *E = p_script->debug_get_member_functions().find(StringName(p_function));
	if (!E)
		return false;
	const int *code = E->get().get_code();
	const int size = E->get().get_code_size();
	const auto temporary = [](int p_word) { return (p_word >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_STACK; };
	for (int i = 0; i + 12 < size; i++) {
		if (p_write && code[i] == KLFunction::OPCODE_SET && code[i + 4] == KLFunction::OPCODE_SET && temporary(code[i + 1]) && code[i + 7] == code[i + 1] && code[i + 5] != code[i + 1])
			return true;
		if (!p_write && code[i] == KLFunction::OPCODE_GET && code[i + 4] == KLFunction::OPCODE_OPERATOR && code[i + 9] == KLFunction::OPCODE_GET && temporary(code[i + 3]) && temporary(code[i + 8]) && code[i + 10] == code[i + 3] && code[i + 11] == code[i + 8])
			return true;
	}
	return false;
}

// Each form as one statement (fused) and as its steps through variables
// (the lines of each step given).
const char *const kl_write_source =
		"extends Reference\n"
		"func fused(g, i, j, v):\n"
		"\tg[i][j] = v\n" // 3
		"\treturn g\n"
		"func unfused(g, i, j, v):\n"
		"\tvar r = g[i]\n" // 6
		"\tr[j] = v\n" // 7
		"\tg[i] = r\n" // 8
		"\treturn g\n"
		"func read_fused(g, i, j):\n"
		"\treturn g[i][j + 1]\n" // 11
		"func read_unfused(g, i, j):\n"
		"\tvar r = g[i]\n" // 13
		"\tvar k = j + 1\n" // 14
		"\treturn r[k]\n" // 15
		"func replaced(g, i, j):\n"
		"\tg[i][j] = swap(g, i)\n"
		"\treturn g\n"
		"func replaced_unfused(g, i, j):\n"
		"\tvar r = g[i]\n"
		"\tr[j] = swap(g, i)\n"
		"\tg[i] = r\n"
		"\treturn g\n"
		"func swap(g, i):\n"
		"\tg[i] = [7, 8]\n"
		"\treturn 1\n"
		"func stencil(g, n, passes):\n"
		"\tvar p = 0\n"
		"\twhile p < passes:\n"
		"\t\tvar y = 1\n"
		"\t\twhile y < n - 1:\n"
		"\t\t\tvar x = 1\n"
		"\t\t\twhile x < n - 1:\n"
		"\t\t\t\tg[y][x] = (g[y - 1][x] + g[y + 1][x] + g[y][x - 1] + g[y][x + 1] + 1) % 1000\n"
		"\t\t\t\tx += 1\n"
		"\t\t\ty += 1\n"
		"\t\tp += 1\n"
		"\treturn g\n";

// A row whose member m has a setter that logs each value and keeps twice
// it.
const char *const kl_write_setter_source =
		"extends Reference\n"
		"var history = []\n"
		"var m = 0 setget set_m\n"
		"func set_m(p_v):\n"
		"\thistory.append(p_v)\n"
		"\tm = p_v * 2\n";

// The report of one step: its text, and the line of the unfused step that
// makes it.
struct KLWriteReport {
	const char *text;
	int line;
};

// A shared array (every copy of it the one body) of the values, or an
// unshared one (each copy a body of its own, its elements copy-on-write).
Array kl_write_array(std::initializer_list<Variant> p_values, bool p_shared = true) {
	Array a(p_shared);
	for (const Variant &v : p_values)
		a.push_back(v);
	return a;
}

} // namespace

// Each row built twice, once per form: the fused and the unfused forms
// give the same container, the same alias contents, and the same report,
// the one the row names, at the fused statement's line and at the line of
// the step that fails.
TEST(KLFunctionRun, NestedWriteGivesWhatItsStepsGive) {
	kl_lang_test::CompiledScriptWorld world;
	const Ref<RIVoduda> script = kl_lang_test::CompiledScriptWorld::compile(kl_write_source, "res://write.kl");
	ASSERT_TRUE(kl_write_has_shape(script, "fused", true));
	ASSERT_TRUE(kl_write_has_shape(script, "replaced", true));
	ASSERT_FALSE(kl_write_has_shape(script, "unfused", true));
	const Ref<RIVoduda> setter = kl_lang_test::CompiledScriptWorld::compile(kl_write_setter_source, "res://setter.kl");
	Ref<Reference> o = kl_lang_test::CompiledScriptWorld::instance(script);

	// Each maker gives g, i, j, v and the values whose contents the row
	// checks after the call (an alias of a row, the object row).
	struct Made {
		Variant g, i, j, v;
		Array seen;
	};
	struct Row {
		const char *name;
		Made (*make)(const Ref<RIVoduda> &p_setter);
		const char *after; // g, then each seen value, as text
		KLWriteReport report; // or { nullptr, 0 }
	} table[] = {
		{ "array of arrays", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1, 2 }), kl_write_array({ 3, 4 }) }), 1, 0, 5, Array() }; },
				"[[int 1, int 2], [int 5, int 4]]", { nullptr, 0 } },
		{ "REAL value", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1, 2 }), kl_write_array({ 3, 4 }) }), 1, 1, 2.5, Array() }; },
				"[[int 1, int 2], [int 3, float 2.5]]", { nullptr, 0 } },
		{ "array value over a number", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1, 2 }) }), 0, 0, kl_write_array({ 9 }), Array() }; },
				"[[[int 9], int 2]]", { nullptr, 0 } },
		{ "row that keeps its elements after itself", [](const Ref<RIVoduda> &) {
			 Array row = Array::sized(2, true);
			 row[0] = 3;
			 row[1] = 4;
			 return Made{ kl_write_array({ kl_write_array({ 1 }), row }), 1, 0, 5, kl_write_array({ row }) }; },
				"[[int 1], [int 5, int 4]] [int 5, int 4]", { nullptr, 0 } },
		{ "alias of the row", [](const Ref<RIVoduda> &) {
			 const Array row = kl_write_array({ 3, 4 });
			 return Made{ kl_write_array({ kl_write_array({ 1 }), row }), 1, 0, 5, kl_write_array({ row }) }; },
				"[[int 1], [int 5, int 4]] [int 5, int 4]", { nullptr, 0 } },
		{ "alias of an unshared row", [](const Ref<RIVoduda> &) {
			 const Array row = kl_write_array({ 3, 4 }, false);
			 return Made{ kl_write_array({ kl_write_array({ 1 }), row }), 1, 0, 5, kl_write_array({ row }) }; },
				"[[int 1], [int 5, int 4]] [int 3, int 4]", { nullptr, 0 } },
		{ "one row twice", [](const Ref<RIVoduda> &) {
			 const Array row = kl_write_array({ 3, 4 });
			 return Made{ kl_write_array({ row, row }), 1, 1, 6, Array() }; },
				"[[int 3, int 6], [int 3, int 6]]", { nullptr, 0 } },
		{ "the row itself as the value", [](const Ref<RIVoduda> &) {
			 const Array row = kl_write_array({ 3, 4 });
			 return Made{ kl_write_array({ row }), 0, 1, row, Array() }; },
				"[[int 3, [int 3, Array ...]]]", { nullptr, 0 } },
		{ "an array that holds itself", [](const Ref<RIVoduda> &) {
			 Array g = kl_write_array({ 0, 1 });
			 g[1] = g;
			 return Made{ g, 1, 1, 7, Array() }; },
				"[int 0, [int 0, [int 0, Array ...]]]", { nullptr, 0 } },
		{ "REAL indexes", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1, 2 }), kl_write_array({ 3, 4 }) }), 1.0, 1.5, 5, Array() }; },
				"[[int 1, int 2], [int 3, int 5]]", { nullptr, 0 } },
		{ "String row", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ String("abc") }), 0, 1, String("x"), Array() }; },
				"[String axc]", { nullptr, 0 } },
		{ "dictionary row", [](const Ref<RIVoduda> &) {
			 Dictionary row;
			 row[String("a")] = 1;
			 return Made{ kl_write_array({ row }), 0, String("a"), 2, kl_write_array({ row }) }; },
				"[Dictionary (a:2)] Dictionary (a:1)", { nullptr, 0 } },
		{ "dictionary of rows", [](const Ref<RIVoduda> &) {
			 Dictionary g;
			 g[String("r")] = kl_write_array({ 1, 2 });
			 return Made{ g, String("r"), 1, 5, Array() }; },
				"Dictionary (r:1, 5)", { nullptr, 0 } },
		{ "PoolArray row, written back", [](const Ref<RIVoduda> &) {
			 DVector<int> row;
			 row.push_back(1);
			 row.push_back(2);
			 return Made{ kl_write_array({ row }), 0, 1, 9, kl_write_array({ row }) }; },
				"[IntArray 1, 9] IntArray 1, 2", { nullptr, 0 } },
		{ "object row with a setter", [](const Ref<RIVoduda> &p_setter) {
			 const Variant row = kl_lang_test::CompiledScriptWorld::instance(p_setter);
			 return Made{ kl_write_array({ row }), 0, String("m"), 5, Array() }; },
				"[Object m=int 10 history=[int 5]]", { nullptr, 0 } },
		{ "missing key", [](const Ref<RIVoduda> &) {
			 Dictionary g;
			 g[String("a")] = kl_write_array({ 1 });
			 return Made{ g, String("b"), 0, 5, Array() }; },
				"Dictionary (a:1)", { "Invalid get index 'b' (on base: 'Dictionary').", 6 } },
		{ "wrong row index type", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1 }) }), String("x"), 0, 5, Array() }; },
				"[[int 1]]", { "Invalid get index 'x' (on base: 'Array').", 6 } },
		{ "row index outside", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1 }) }), 3, 0, 5, Array() }; },
				"[[int 1]]", { "Invalid get index '3' (on base: 'Array').", 6 } },
		{ "element index outside", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1 }) }), 0, 5, 5, Array() }; },
				"[[int 1]]", { "Invalid set index '5' (on base: 'Array').", 7 } },
		{ "negative element index", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1 }) }), 0, -1, 5, Array() }; },
				"[[int 1]]", { "Invalid set index '-1' (on base: 'Array').", 7 } },
		{ "negative row index", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1 }) }), -1, 0, 5, Array() }; },
				"[[int 1]]", { "Invalid get index '-1' (on base: 'Array').", 6 } },
		{ "String row, a code point stored", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ String("abc") }), 0, 0, 120, Array() }; },
				"[String xbc]", { nullptr, 0 } },
		{ "String row, index outside", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ String("abc") }), 0, 3, String("x"), Array() }; },
				"[String abc]", { "Invalid set index '3' (on base: 'String').", 7 } },
		{ "wrong element index type", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ kl_write_array({ 1 }) }), 0, String("x"), 5, Array() }; },
				"[[int 1]]", { "Invalid set index 'x' (on base: 'Array').", 7 } },
		{ "row an int", [](const Ref<RIVoduda> &) { return Made{ kl_write_array({ 4 }), 0, 0, 5, Array() }; },
				"[int 4]", { "Invalid set index '0' (on base: 'int').", 7 } },
		{ "freed object row", [](const Ref<RIVoduda> &) {
			 Object *gone = memnew(Object);
			 const Variant held = gone;
			 memdelete(gone);
			 return Made{ kl_write_array({ held }), 0, String("m"), 5, Array() }; },
				"[Object [Object:previously freed]]", { "Invalid set index 'm' (on base: 'previously freed instance').", 7 } },
	};
	for (const Row &r : table) {
		SCOPED_TRACE(r.name);
		const struct {
			const char *function;
		} forms[] = { { "unfused" }, { "fused" } };
		for (const auto &f : forms) {
			SCOPED_TRACE(f.function);
			Made made = r.make(setter);
			OutputCapture capture;
			const Variant got = kl_lang_test::CompiledScriptWorld::call(o.ptr(), f.function, { made.g, made.i, made.j, made.v });
			std::string after = kl_write_text(made.g);
			for (int k = 0; k < made.seen.size(); k++)
				after += " " + kl_write_text(made.seen[k]);
			EXPECT_EQ(after, r.after);
			const bool failed = r.report.text != nullptr;
			EXPECT_EQ(kl_write_text(got), failed ? std::string("Nil ") : kl_write_text(made.g));
			const int line = std::string(f.function) == "fused" ? 3 : r.report.line;
			EXPECT_EQ(capture.take(), failed ? error_report(f.function, "res://write.kl", line, r.report.text) : std::string());
			// An array that holds itself, or a row that does, is let go.
			if (made.g.get_type() == Variant::ARRAY) {
				Array g = made.g;
				for (int k = 0; k < g.size(); k++) {
					if (g[k].get_type() == Variant::ARRAY)
						Array(g[k]).clear();
				}
				g.clear();
			}
		}
	}
}

// A value computed while the row is held, which replaces the row in its
// container: the store goes into the row that was read, which is written
// back over its replacement, as the steps do it.
TEST(KLFunctionRun, NestedWriteOfARowReplacedByItsValue) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<Reference> o = kl_lang_test::CompiledScriptWorld::instance(kl_lang_test::CompiledScriptWorld::compile(kl_write_source, "res://write.kl"));
	for (const char *function : { "replaced_unfused", "replaced" }) {
		SCOPED_TRACE(function);
		const Array row = kl_write_array({ 3, 4 });
		const Array g = kl_write_array({ row });
		OutputCapture capture;
		kl_lang_test::CompiledScriptWorld::call(o.ptr(), function, { g, 0, 0 });
		EXPECT_EQ(capture.take(), std::string());
		EXPECT_EQ(kl_write_text(g), "[[int 1, int 4]]");
		EXPECT_EQ(kl_write_text(row), "[int 1, int 4]");
	}
}

// g[i][j + 1] through the fused read and through its steps: the same
// value, or the same report at the fused line and at the failing step's.
TEST(KLFunctionRun, NestedReadAtAComputedKeyGivesWhatItsStepsGive) {
	kl_lang_test::CompiledScriptWorld world;
	const Ref<RIVoduda> script = kl_lang_test::CompiledScriptWorld::compile(kl_write_source, "res://write.kl");
	ASSERT_TRUE(kl_write_has_shape(script, "read_fused", false));
	ASSERT_FALSE(kl_write_has_shape(script, "read_unfused", false));
	Ref<Reference> o = kl_lang_test::CompiledScriptWorld::instance(script);

	Dictionary by_int;
	by_int[1] = String("one");
	Dictionary dense(true);
	dense[0] = String("zero");
	dense[1] = String("one");
	Object *gone = memnew(Object);
	const Variant gone_held = gone;
	memdelete(gone);
	const Array rows = kl_write_array({ kl_write_array({ 10, 20, 30 }), by_int, dense, String("abc"), 4, gone_held, kl_write_array({ 0.5, 1.5 }) });
	Dictionary by_name;
	by_name[String("r")] = kl_write_array({ 10, 20 });

	struct Row {
		const char *name;
		Variant g, i, j;
		const char *value; // the typed value, or null
		KLWriteReport report; // or { nullptr, 0 }
	} table[] = {
		{ "array row", rows, 0, 1, "int 30", { nullptr, 0 } },
		{ "array row, negative key", rows, 0, -2, nullptr, { "Invalid get index '-1' (on base: 'Array').", 15 } },
		{ "REAL key", rows, 0, 0.5, "int 20", { nullptr, 0 } },
		{ "row of REALs", rows, 6, 0, "float 1.5", { nullptr, 0 } },
		{ "key outside", rows, 0, 2, nullptr, { "Invalid get index '3' (on base: 'Array').", 15 } },
		{ "dictionary row", rows, 1, 0, "String one", { nullptr, 0 } },
		{ "dictionary row, absent", rows, 1, 1, nullptr, { "Invalid get index '2' (on base: 'Dictionary').", 15 } },
		{ "dense dictionary row", rows, 2, 0, "String one", { nullptr, 0 } },
		{ "String row", rows, 3, 1, "String c", { nullptr, 0 } },
		{ "int row", rows, 4, 0, nullptr, { "Invalid get index '1' (on base: 'int').", 15 } },
		{ "freed object row", rows, 5, 0, nullptr, { "Invalid get index '1' (on base: 'previously freed instance').", 15 } },
		{ "dictionary of rows", by_name, String("r"), 0, "int 20", { nullptr, 0 } },
		{ "row missing", by_name, String("q"), 0, nullptr, { "Invalid get index 'q' (on base: 'Dictionary').", 13 } },
		{ "key not a number", rows, 0, String("x"), nullptr, { "Invalid operands 'String' and 'int' in operator '+'.", 14 } },
	};
	for (const Row &r : table) {
		SCOPED_TRACE(r.name);
		OutputCapture capture;
		const Variant through = kl_lang_test::CompiledScriptWorld::call(o.ptr(), "read_unfused", { r.g, r.i, r.j });
		EXPECT_EQ(kl_write_text(through), r.value ? std::string(r.value) : std::string("Nil "));
		EXPECT_EQ(capture.take(), r.report.text ? error_report("read_unfused", "res://write.kl", r.report.line, r.report.text) : std::string());
		const Variant got = kl_lang_test::CompiledScriptWorld::call(o.ptr(), "read_fused", { r.g, r.i, r.j });
		EXPECT_EQ(kl_write_text(got), kl_write_text(through));
		EXPECT_EQ(capture.take(), r.report.text ? error_report("read_fused", "res://write.kl", 11, r.report.text) : std::string());
	}
	EXPECT_EQ(kl_write_text(rows[0]), "[int 10, int 20, int 30]");
}

// A grid's cells rewritten in place from their neighbours, pass after
// pass, through the fused reads and the fused store: the cells the same
// recurrence gives on plain ints.
TEST(KLFunctionRun, NestedReadsAndWritesInALoopGiveTheRecurrence) {
	kl_lang_test::CompiledScriptWorld world;
	const Ref<RIVoduda> script = kl_lang_test::CompiledScriptWorld::compile(kl_write_source, "res://write.kl");
	ASSERT_TRUE(kl_write_has_shape(script, "stencil", true));
	ASSERT_TRUE(kl_write_has_shape(script, "stencil", false));
	Ref<Reference> o = kl_lang_test::CompiledScriptWorld::instance(script);
	const int n = 6, passes = 3;
	std::vector<std::vector<int>> expected(n, std::vector<int>(n));
	Array g(true);
	for (int y = 0; y < n; y++) {
		Array row(true);
		for (int x = 0; x < n; x++) {
			expected[y][x] = (x * 7 + y * 13 + 990) % 1000 - 500; // negative cells too
			row.push_back(expected[y][x]);
		}
		g.push_back(row);
	}
	for (int p = 0; p < passes; p++) {
		for (int y = 1; y < n - 1; y++) {
			for (int x = 1; x < n - 1; x++)
				expected[y][x] = (expected[y - 1][x] + expected[y + 1][x] + expected[y][x - 1] + expected[y][x + 1] + 1) % 1000;
		}
	}
	OutputCapture capture;
	const Variant got = kl_lang_test::CompiledScriptWorld::call(o.ptr(), "stencil", { g, n, passes });
	EXPECT_EQ(capture.take(), std::string());
	ASSERT_EQ(got.get_type(), Variant::ARRAY);
	std::vector<std::vector<int>> cells(n, std::vector<int>(n));
	for (int y = 0; y < n; y++) {
		const Array row = g[y];
		for (int x = 0; x < n; x++) {
			EXPECT_EQ(row[x].get_type(), Variant::INT) << y << " " << x;
			cells[y][x] = row[x];
		}
	}
	EXPECT_EQ(cells, expected);
}
