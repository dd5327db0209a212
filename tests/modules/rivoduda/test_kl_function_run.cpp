/*************************************************************************/
/*  test_kl_function_run.cpp                                             */
/*************************************************************************/
// Tests of the run form of compiled functions (kl_function_prepare.cpp and
// the fast paths of kl_function_call.cpp): each specialised or fused form
// gives what the general instructions give -- results, error texts, lines
// -- and calls that go straight to a script function find the function the
// object's script has now, count the call on the object and keep it alive.

#include "modules/rivoduda/kl_function_run.h"
#include "modules/rivoduda/kl_function_state.h"
#include "modules/rivoduda/kl_functions.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"

#include "tests/modules/rivoduda/kl_lang_test_fixtures.h"
#include "tests/support/test_env.h"

#include "core/func_ref.h"
#include "core/globals.h"
#include "core/os/main_loop.h"
#include "core/reference.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using varlo_test::error_report;
using varlo_test::OutputCapture;

namespace {

// The language with its globals for one test.
struct KLRunWorld {
	Globals *globals = nullptr;
	RIVodudaLanguage *lang = nullptr;
	KLRunWorld() {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		lang = memnew(RIVodudaLanguage);
		lang->init();
	}
	~KLRunWorld() {
		memdelete(lang);
		if (globals)
			memdelete(globals);
	}
	KLRunWorld(const KLRunWorld &) = delete;
	KLRunWorld &operator=(const KLRunWorld &) = delete;
};

Ref<RIVoduda> kl_run_compile(const std::string &p_code, const char *p_path = "res://run.kl") {
	Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	s->set_script_path(p_path);
	s->set_source_code(String::utf8(p_code.c_str()));
	EXPECT_EQ(s->reload(), OK) << p_code;
	return s;
}

// A Reference running p_code, compiled as kl_run_compile does.
Ref<Reference> kl_run_object(const std::string &p_code, const char *p_path = "res://run.kl") {
	Ref<Reference> o = Ref<Reference>(memnew(Reference));
	o->set_script(kl_run_compile(p_code, p_path).get_ref_ptr());
	return o;
}

std::string kl_run_text(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

// p_object's p_method on two arguments, NIL ones included.
Variant kl_run_call2(Object *p_object, const std::string &p_method, const Variant &p_a, const Variant &p_b) {
	const Variant *args[2] = { &p_a, &p_b };
	Variant::CallError err;
	const Variant r = p_object->call(StringName(p_method.c_str()), args, 2, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK) << p_method;
	return r;
}

// What Variant::evaluate gives: the value, or the interpreter's error text.
std::string kl_run_expected(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, bool &r_valid) {
	Variant r;
	Variant::evaluate(p_op, p_a, p_b, r, r_valid);
	if (r_valid)
		return Variant::get_type_name(r.get_type()).utf8().get_data() + std::string(" ") + kl_run_text(r);
	const std::string op = Variant::get_operator_name(p_op).utf8().get_data();
	if (r.get_type() == Variant::STRING)
		return kl_run_text(r) + " in operator '" + op + "'.";
	return "Invalid operands '" + std::string(Variant::get_type_name(p_a.get_type()).utf8().get_data()) + "' and '" + Variant::get_type_name(p_b.get_type()).utf8().get_data() + "' in operator '" + op + "'.";
}

// p_object's p_method on three arguments, NIL ones included.
Variant kl_run_call3(Object *p_object, const std::string &p_method, const Variant &p_a, const Variant &p_b, const Variant &p_c) {
	const Variant *args[3] = { &p_a, &p_b, &p_c };
	Variant::CallError err;
	const Variant r = p_object->call(StringName(p_method.c_str()), args, 3, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK) << p_method;
	return r;
}

// Arithmetic operators by a function-name part and their script text.
struct KLRunArith {
	const char *name, *text;
	Variant::Operator op;
};
const KLRunArith kl_run_arith[] = { { "add", "+", Variant::OP_ADD }, { "sub", "-", Variant::OP_SUBSTRACT }, { "mul", "*", Variant::OP_MULTIPLY }, { "div", "/", Variant::OP_DIVIDE }, { "mod", "%", Variant::OP_MODULE }, { "shl", "<<", Variant::OP_SHIFT_LEFT }, { "bxor", "^", Variant::OP_BIT_XOR } };

// Operand pairs of those tests of the fused forms: INTs (a wrap and a zero
// divisor among them), REALs (signed zeros, infinities, a NaN), the mixes,
// Strings and a NIL. Made when a test runs: a String needs the engine's memory.
std::vector<std::array<Variant, 2>> kl_run_fused_pairs() {
	return { { 7, 3 }, { -7, 0 }, { INT32_MIN, -1 }, { INT32_MAX, 1 }, { 1.5, 0.25 }, { 1.0, 0.0 }, { -0.0, 0.0 }, { INFINITY, -INFINITY }, { NAN, 1.0 }, { 2, 0.5 }, { 0.5, 2 }, { String("x"), String("y") }, { Variant(), 1 } };
}

// The value's type name and text, as the tests compare them.
std::string kl_run_typed(const Variant &p_value) {
	return Variant::get_type_name(p_value.get_type()).utf8().get_data() + std::string(" ") + kl_run_text(p_value);
}

// The errors of a member instruction (p_what: "set" or "get") fused with
// an operator, at their lines: plain_<p_fn>(o, a, b) (line 16) on a plain
// Object and on a freed one, freed_<p_fn>(a, b) (line 20) on a node it
// freed itself.
void kl_run_expect_member_errors(Object *p_script_object, const std::string &p_fn, const std::string &p_what) {
	OutputCapture capture;
	const std::string plain_fn = "plain_" + p_fn, freed_fn = "freed_" + p_fn;
	const std::string on = "Invalid " + p_what + " index 'm' (on base: '";
	Object *plain = memnew(Object);
	const Variant held = plain;
	kl_run_call3(p_script_object, plain_fn, held, 1, 2);
	EXPECT_EQ(capture.take(), error_report(plain_fn.c_str(), "res://run.kl", 16, (on + "Object').").c_str()));
	memdelete(plain);
	kl_run_call3(p_script_object, plain_fn, held, 1.5, 2.5);
	EXPECT_EQ(capture.take(), error_report(plain_fn.c_str(), "res://run.kl", 16, (on + "previously freed instance').").c_str()));
	EXPECT_EQ(kl_run_call2(p_script_object, freed_fn, 1, 2).get_type(), Variant::NIL);
	EXPECT_EQ(capture.take(), error_report(freed_fn.c_str(), "res://run.kl", 20, (on + "previously freed instance').").c_str()));
}

} // namespace

TEST(KLFunctionRun, OperatorFormsGiveWhatEvaluateGives) {
	KLRunWorld world;
	struct Op {
		const char *name;
		const char *text;
		Variant::Operator op;
	};
	const Op ops[] = {
		{ "add", "+", Variant::OP_ADD },
		{ "sub", "-", Variant::OP_SUBSTRACT },
		{ "mul", "*", Variant::OP_MULTIPLY },
		{ "div", "/", Variant::OP_DIVIDE },
		{ "mod", "%", Variant::OP_MODULE },
		{ "shl", "<<", Variant::OP_SHIFT_LEFT },
		{ "shr", ">>", Variant::OP_SHIFT_RIGHT },
		{ "band", "&", Variant::OP_BIT_AND },
		{ "bor", "|", Variant::OP_BIT_OR },
		{ "bxor", "^", Variant::OP_BIT_XOR },
	};
	const Op compares[] = {
		{ "eq", "==", Variant::OP_EQUAL },
		{ "ne", "!=", Variant::OP_NOT_EQUAL },
		{ "lt", "<", Variant::OP_LESS },
		{ "le", "<=", Variant::OP_LESS_EQUAL },
		{ "gt", ">", Variant::OP_GREATER },
		{ "ge", ">=", Variant::OP_GREATER_EQUAL },
	};
	// Every operator as `x op= b` (operator and assign) on a local and on a
	// member, as `a op b` (the operator alone, also with a member as its left
	// operand, and that into a variable) and, for the comparisons, as an if's
	// test (compare and jump); each also with a constant as its right operand
	// (the _k forms, one per constant below).
	const struct {
		const char *text;
		Variant value;
	} constants[] = { { "3", 3 }, { "0", 0 }, { "-1", -1 }, { "0.5", 0.5 }, { "\"x\"", String("x") } };
	std::string code = "extends Reference\nvar m\n";
	for (int k = -1; k < int(sizeof(constants) / sizeof(constants[0])); k++) {
		// k < 0: b is the second parameter; else the constant k.
		const std::string suffix = k < 0 ? "" : "_k" + std::to_string(k);
		const std::string b = k < 0 ? "b" : constants[k].text;
		for (const Op &o : ops) {
			code += std::string("func ") + o.name + "_set" + suffix + "(a, b):\n\tvar x = a\n\tx " + o.text + "= " + b + "\n\treturn x\n";
			code += std::string("func ") + o.name + "_member" + suffix + "(a, b):\n\tm = a\n\tm " + o.text + "= " + b + "\n\treturn m\n";
			code += std::string("func ") + o.name + suffix + "(a, b):\n\treturn a " + o.text + " " + b + "\n";
			code += std::string("func ") + o.name + "_mleft" + suffix + "(a, b):\n\tm = a\n\treturn m " + o.text + " " + b + "\n";
			code += std::string("func ") + o.name + "_mvar" + suffix + "(a, b):\n\tm = a\n\tvar r = m " + o.text + " " + b + "\n\treturn r\n";
		}
		for (const Op &o : compares) {
			code += std::string("func ") + o.name + suffix + "(a, b):\n\treturn a " + o.text + " " + b + "\n";
			code += std::string("func ") + o.name + "_if" + suffix + "(a, b):\n\tif a " + o.text + " " + b + ":\n\t\treturn true\n\treturn false\n";
		}
	}
	Ref<RIVoduda> s = kl_run_compile(code);
	Ref<Reference> o = Ref<Reference>(memnew(Reference));
	o->set_script(s.get_ref_ptr());

	const Variant pairs[][2] = {
		{ 7, 3 },
		{ -7, 3 },
		{ 7, -3 },
		{ INT32_MAX, 1 },
		{ INT32_MIN, -1 },
		{ INT32_MIN, 1 },
		{ 5, 0 },
		{ 1, 33 },
		{ -9, 2 },
		{ 3, 3 },
		{ 1.5, 0.25 },
		{ -0.0, 0.0 },
		{ 1.0, 0.0 },
		{ 2, 0.5 },
		{ 0.5, 2 },
		{ true, 2 },
		{ 3, String("x") },
		{ String("b"), String("a") },
		{ Variant(), 1 },
	};
	std::vector<std::pair<std::string, Variant>> rights = { { "", Variant() } }; // "": the pair's own
	for (int k = 0; k < int(sizeof(constants) / sizeof(constants[0])); k++)
		rights.push_back({ "_k" + std::to_string(k), constants[k].value });
	for (const Variant *pair : pairs) {
		for (const std::pair<std::string, Variant> &right : rights) {
			const Variant p[2] = { pair[0], right.first.empty() ? pair[1] : right.second };
			for (const Op &op : ops) {
				for (const char *form : { "", "_set", "_member", "_mleft", "_mvar" }) {
					const std::string fn = std::string(op.name) + form + right.first;
					SCOPED_TRACE(fn + "(" + kl_run_text(p[0]) + ", " + kl_run_text(p[1]) + ")");
					bool valid;
					const std::string expected = kl_run_expected(op.op, p[0], p[1], valid);
					OutputCapture capture;
					const Variant r = kl_run_call2(o.ptr(), fn, p[0], p[1]);
					if (valid) {
						EXPECT_EQ(Variant::get_type_name(r.get_type()).utf8().get_data() + std::string(" ") + kl_run_text(r), expected);
						EXPECT_TRUE(capture.errors().empty());
					} else {
						ASSERT_EQ(capture.errors().size(), 1u);
						EXPECT_EQ(capture.errors()[0], expected);
					}
				}
			}
			for (const Op &op : compares) {
				SCOPED_TRACE(std::string(op.name) + right.first + "(" + kl_run_text(p[0]) + ", " + kl_run_text(p[1]) + ")");
				bool valid;
				const std::string expected = kl_run_expected(op.op, p[0], p[1], valid);
				OutputCapture capture;
				const Variant alone = kl_run_call2(o.ptr(), op.name + right.first, p[0], p[1]);
				const Variant tested = kl_run_call2(o.ptr(), std::string(op.name) + "_if" + right.first, p[0], p[1]);
				if (valid) {
					EXPECT_EQ("bool " + kl_run_text(alone), expected);
					EXPECT_EQ("bool " + kl_run_text(tested), expected);
				} else {
					ASSERT_EQ(capture.errors().size(), 2u);
					EXPECT_EQ(capture.errors()[0], expected);
					EXPECT_EQ(capture.errors()[1], expected);
					EXPECT_EQ(tested.get_type(), Variant::NIL);
				}
			}
		}
	}
}

// The one-reader rule that the fused forms rely on, as the test builds'
// check reads it (kl_run_stale_reader): a fused form whose temporary an
// instruction reachable after it reads before writing it is found, through
// the jumps; a write on every path, or no fused form, passes.
TEST(KLFunctionRun, FusedFormsLeaveNoTemporaryThatIsReadAgain) {
	const auto tmp = [](int p_slot) { return (KLFunction::ADDR_TYPE_STACK << KLFunction::ADDR_BITS) | p_slot; };
	const auto var = [](int p_slot) { return (KLFunction::ADDR_TYPE_STACK_VARIABLE << KLFunction::ADDR_BITS) | p_slot; };
	const int add = KLFunction::OPCODE_OPERATOR, assign = KLFunction::OPCODE_ASSIGN, ret = KLFunction::OPCODE_RETURN, get = KLFunction::OPCODE_GET;
	// v3 = v0 + v1 through the temporary t2, then what follows.
	const std::vector<int> sum = { add, Variant::OP_ADD, var(0), var(1), tmp(2), assign, var(3), tmp(2) };
	const auto then = [&](std::vector<int> p_tail) {
		std::vector<int> code = sum;
		code.insert(code.end(), p_tail.begin(), p_tail.end());
		return code;
	};
	const int at_end = int(sum.size()) + 5; // past JUMP_IF_NOT and ASSIGN_TRUE below
	struct Row {
		const char *what;
		std::vector<int> code;
		int fused; // the run form's opcode at 0
		int expected;
	};
	const std::vector<Row> rows = {
		{ "the ASSIGN the one reader", then({ ret, var(3) }), KL_RUN_OP_ADD_ASSIGN_SS, -1 },
		{ "read again after the form", then({ ret, tmp(2) }), KL_RUN_OP_ADD_ASSIGN_SS, 0 },
		{ "written before it is read", then({ KLFunction::OPCODE_ASSIGN_TRUE, tmp(2), ret, tmp(2) }), KL_RUN_OP_ADD_ASSIGN_SS, -1 },
		{ "read past the write through a jump", then({ KLFunction::OPCODE_JUMP_IF_NOT, var(0), at_end, KLFunction::OPCODE_ASSIGN_TRUE, tmp(2), ret, tmp(2) }), KL_RUN_OP_ADD_ASSIGN_SS, 0 },
		{ "a loop back to its own write", then({ KLFunction::OPCODE_JUMP, 0 }), KL_RUN_OP_ADD_ASSIGN_SS, -1 },
		{ "the same words unfused", then({ ret, tmp(2) }), KLFunction::OPCODE_OPERATOR, -1 },
		{ "a moved temporary read again", { assign, var(0), tmp(1), ret, tmp(1) }, KL_RUN_ASSIGN_MOVE, 0 },
		{ "a moved temporary written again", { assign, var(0), tmp(1), KLFunction::OPCODE_ASSIGN_FALSE, tmp(1), ret, tmp(1) }, KL_RUN_ASSIGN_MOVE, -1 },
		{ "a row read at a computed key, the result read", { get, var(0), var(1), tmp(2), add, Variant::OP_ADD, var(3), var(4), tmp(5), get, tmp(2), tmp(5), var(6), ret, var(6) }, KL_RUN_GET_OP_GET_SS, -1 },
		{ "a row read at a computed key, the key read again", { get, var(0), var(1), tmp(2), add, Variant::OP_ADD, var(3), var(4), tmp(5), get, tmp(2), tmp(5), var(6), ret, tmp(5) }, KL_RUN_GET_OP_GET_SS, 0 },
		{ "a row read at a computed key, the row read again", { get, var(0), var(1), tmp(2), add, Variant::OP_ADD, var(3), var(4), tmp(5), get, tmp(2), tmp(5), var(6), ret, tmp(2) }, KL_RUN_GET_OP_GET_SS, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		std::vector<int> words = row.code;
		words[0] = row.fused;
		EXPECT_EQ(kl_run_stale_reader(row.code.data(), words.data(), int(row.code.size())), row.expected);
	}
}

TEST(KLFunctionRun, ErrorsInFusedFormsKeepTheirFunctionAndLine) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"func step(x):\n"
			"\tvar i = 0\n"
			"\twhile i < x:\n"
			"\t\ti += 1\n"
			"\treturn i\n");
	EXPECT_EQ(int(o->call("step", 4)), 4);

	// The test fails on the first pass (line 4, before any line of the body)
	// and the sum on the first turn of the body (line 5).
	OutputCapture capture;
	o->call("step", String("z"));
	EXPECT_EQ(capture.take(), error_report("step", "res://run.kl", 4, "Invalid operands 'int' and 'String' in operator '<'."));
	Ref<Reference> g = kl_run_object(
			"extends Reference\n"
			"func grow(x, d):\n"
			"\tvar i = 0\n"
			"\twhile i < x:\n"
			"\t\ti += d\n"
			"\treturn i\n",
			"res://grow.kl");
	g->call("grow", 3, String("a"));
	EXPECT_EQ(capture.take(), error_report("grow", "res://grow.kl", 5, "Invalid operands 'int' and 'String' in operator '+'."));
	// A test that fails on a later pass is on the line the body ran last,
	// as the line markers run, not on the line the test is written on.
	Ref<Reference> l = kl_run_object(
			"extends Reference\n"
			"func later(x):\n"
			"\tvar i = 0\n"
			"\twhile i < x:\n"
			"\t\tx = \"z\"\n"
			"\treturn i\n",
			"res://later.kl");
	l->call("later", 4);
	EXPECT_EQ(capture.take(), error_report("later", "res://later.kl", 5, "Invalid operands 'int' and 'String' in operator '<'."));
}

TEST(KLFunctionRun, DictionaryKeysReadAndWrittenInPlaceAsSetAndGetDo) {
	KLRunWorld world;
	Ref<RIVoduda> s = kl_run_compile(
			"extends Reference\n"
			"func fill(n):\n"
			"\tvar d = {}\n"
			"\tvar i = 0\n"
			"\twhile i < n:\n"
			"\t\td[i] = i * 2\n"
			"\t\ti += 1\n"
			"\td[\"k\"] = \"v\"\n"
			"\tvar s = 0\n"
			"\ti = 0\n"
			"\twhile i < n:\n"
			"\t\ts += d[i]\n"
			"\t\ti += 1\n"
			"\treturn str(s) + d[\"k\"] + str(d.size())\n"
			"func inner():\n"
			"\tvar d = {\"in\": {\"x\": 7}}\n"
			"\td = d[\"in\"]\n"
			"\treturn d[\"x\"]\n"
			"func absent(d):\n"
			"\tvar x = 1\n"
			"\tx = d[5]\n"
			"\treturn x\n");
	Ref<Reference> o = Ref<Reference>(memnew(Reference));
	o->set_script(s.get_ref_ptr());
	EXPECT_EQ(kl_run_text(o->call("fill", 10)), "90v11");
	// The destination gives up the only count of the dictionary the value is read from.
	EXPECT_EQ(int(o->call("inner")), 7);

	// An absent key fails as the general read fails: its text and line, and
	// the destination gets the empty value.
	OutputCapture capture;
	Dictionary d(true);
	d[0] = 1;
	EXPECT_EQ(o->call("absent", d).get_type(), Variant::NIL);
	EXPECT_EQ(capture.take(), error_report("absent", "res://run.kl", 21, "Invalid get index '5' (on base: 'Dictionary')."));
}

TEST(KLFunctionRun, DictionaryIntKeysGoTheDenseWayWithTheGeneralResult) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"func put(d, k, v):\n"
			"\td[k] = v\n"
			"func at(d, k):\n"
			"\treturn d[k]\n");
	// The keys 0..n-1 (kept dense) past a chunk of the dense storage, then
	// rewrites, negative and big sparse keys, a REAL key beside the INT of
	// its value, a text key and INT keys after them.
	std::vector<Variant> keys;
	for (int i = 0; i < 1100; i++)
		keys.push_back(i);
	const Variant later[] = { 3, 1099, 1100, -1, INT32_MIN, 1 << 20, INT32_MAX, 1.0, 1, String("t"), 1101, 2 };
	keys.insert(keys.end(), std::begin(later), std::end(later));
	Dictionary by_script(true), general(true);
	for (size_t i = 0; i < keys.size(); i++) {
		o->call("put", by_script, keys[i], int(i));
		general[keys[i]] = int(i);
		if (i == 1099 || i + 1 == keys.size()) {
			SCOPED_TRACE(i);
			const Array kb = by_script.keys(), kg = general.keys();
			ASSERT_EQ(kb.size(), kg.size());
			for (int j = 0; j < kb.size(); j++) {
				ASSERT_EQ(kb[j].get_type(), kg[j].get_type()) << j;
				ASSERT_TRUE(kb[j] == kg[j]) << j;
				ASSERT_EQ(int(o->call("at", by_script, kb[j])), int(general[kg[j]])) << j;
			}
		}
	}
	EXPECT_EQ(int(o->call("at", by_script, 1.0)), int(general[1.0]));
	EXPECT_NE(int(o->call("at", by_script, 1.0)), int(general[1]));

	// A dictionary held elsewhere: a shared body takes the write for every
	// holder; an unshared one is copied first and the caller's is unchanged.
	Dictionary shared(true);
	for (int i = 0; i < 3; i++)
		shared[i] = i;
	Dictionary holder = shared;
	o->call("put", shared, 3, 30);
	o->call("put", shared, 1, 10);
	EXPECT_EQ(int(holder[3]), 30);
	EXPECT_EQ(int(holder[1]), 10);
	Dictionary unshared;
	unshared[0] = 0;
	o->call("put", unshared, 0, 5);
	o->call("put", unshared, 1, 5);
	EXPECT_EQ(int(unshared[0]), 0);
	EXPECT_EQ(unshared.size(), 1);

	// An absent key of a dense dictionary fails as the general read does.
	OutputCapture capture;
	EXPECT_EQ(o->call("at", shared, 4).get_type(), Variant::NIL);
	EXPECT_EQ(capture.take(), error_report("at", "res://run.kl", 5, "Invalid get index '4' (on base: 'Dictionary')."));
}

TEST(KLFunctionRun, ArrayElementsReadInPlaceAsGetDoes) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"func at(a, i):\n"
			"\tvar x = 1\n"
			"\tx = a[i]\n"
			"\treturn x\n"
			"func nested():\n"
			"\tvar a = [[5, 6]]\n"
			"\ta = a[0]\n"
			"\treturn a[1]\n");
	Array a;
	for (int v : { 10, 20, 30 })
		a.push_back(v);
	const Variant indices[] = { 0, 2, 3, -1, 1.0, String("1"), Variant() };
	for (const Variant &i : indices) {
		SCOPED_TRACE(kl_run_text(i));
		bool valid = false;
		const Variant expected = Variant(a).get(i, &valid);
		OutputCapture capture;
		const Variant r = kl_run_call2(o.ptr(), "at", a, i);
		if (valid) {
			EXPECT_EQ(kl_run_text(r), kl_run_text(expected));
			EXPECT_TRUE(capture.errors().empty());
		} else {
			EXPECT_EQ(r.get_type(), Variant::NIL);
			const std::string index = i.get_type() == Variant::NIL ? "of type 'Nil'" : "'" + kl_run_text(i) + "'";
			EXPECT_EQ(capture.take(), error_report("at", "res://run.kl", 4, ("Invalid get index " + index + " (on base: 'Array').").c_str()));
		}
	}
	// The destination gives up the only count of the array the value is read from.
	EXPECT_EQ(int(o->call("nested")), 6);
}

// `x += y` on Strings appends to x's own text: a value sharing the text
// before keeps it, and a String added to itself doubles.
TEST(KLFunctionRun, StringsAppendedInPlaceLeaveTheirOtherHoldersAlone) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"var text = \"\"\n"
			"func share(a, piece):\n"
			"\tvar b = a\n"
			"\ta += piece\n"
			"\treturn [a, b]\n"
			"func twice(a):\n"
			"\ta += a\n"
			"\treturn a\n"
			"func grow(n):\n"
			"\tvar s = \"\"\n"
			"\tvar kept = []\n"
			"\tvar i = 0\n"
			"\twhile i < n:\n"
			"\t\ts += str(i)\n"
			"\t\ttext += \"-\"\n"
			"\t\tkept.append(s)\n"
			"\t\ti += 1\n"
			"\treturn [s, text, kept]\n"
			"func plus(a, piece):\n" // 20
			"\tvar b = a\n"
			"\ta = a + piece\n"
			"\ta = a + a\n"
			"\treturn [a, b]\n"
			"func key(i):\n"
			"\treturn \"key\" + str(i) + \":\" + str(i * 2)\n");
	EXPECT_EQ(kl_run_text(kl_run_call2(o.ptr(), "share", String("x"), String("y"))), "xy, x");
	EXPECT_EQ(kl_run_text(kl_run_call2(o.ptr(), "plus", String("x"), String("y"))), "xyxy, x");
	EXPECT_EQ(kl_run_text(o->call("key", -17)), "key-17:-34");
	EXPECT_EQ(kl_run_text(o->call("twice", String("ab"))), "abab");
	EXPECT_EQ(kl_run_text(o->call("grow", 12)), "01234567891011, ------------, 0, 01, 012, 0123, 01234, 012345, 0123456, 01234567, 012345678, 0123456789, 012345678910, 01234567891011");
	// Not two Strings: the general operator, its error and line.
	OutputCapture capture;
	EXPECT_EQ(kl_run_call2(o.ptr(), "share", String("x"), 1).get_type(), Variant::NIL);
	EXPECT_EQ(capture.take(), error_report("share", "res://run.kl", 5, "Invalid operands 'String' and 'int' in operator '+'."));
	EXPECT_EQ(kl_run_call2(o.ptr(), "plus", String("x"), 1).get_type(), Variant::NIL);
	EXPECT_EQ(capture.take(), error_report("plus", "res://run.kl", 22, "Invalid operands 'String' and 'int' in operator '+'."));
}

// A member read or written by name (`o.x`, `self.x`) through one
// instruction on objects of several kinds in turn: each gets what the
// general way gives (a member of another slot, a member with a getter or
// setter, a dictionary's key, an object without it, a freed one).
TEST(KLFunctionRun, MembersByNameGiveWhatTheGeneralWayGives) {
	KLRunWorld world;
	Ref<RIVoduda> s = kl_run_compile(
			"extends Reference\n"
			"var x = -1\n"
			"class A:\n"
			"\tvar x = 1\n"
			"\tvar y = 2\n"
			"class B:\n"
			"\tvar pad = 0\n"
			"\tvar y = 20\n"
			"\tvar x = 10\n"
			"class G:\n"
			"\tvar writes = 0\n"
			"\tvar x = 5 setget set_x, get_x\n"
			"\tfunc set_x(v):\n"
			"\t\twrites += 1\n"
			"\t\tx = v * 2\n"
			"\tfunc get_x():\n"
			"\t\treturn x + 100\n"
			"func read_x(o):\n"
			"\treturn o.x\n"
			"func write_x(o, v):\n"
			"\to.x = v\n"
			"\treturn o.x\n"
			"func own(v):\n"
			"\tvar before = self.x\n"
			"\tself.x = v\n"
			"\treturn [before, self.x, x]\n"
			"func freed():\n"
			"\tvar n = MainLoop.new()\n"
			"\tn.free()\n"
			"\treturn n.x\n");
	Ref<Reference> o = Ref<Reference>(memnew(Reference));
	o->set_script(s.get_ref_ptr());
	auto make = [&](const char *p_class) {
		Ref<RIVoduda> cls = s->get(p_class);
		Variant::CallError err;
		return cls->call("new", nullptr, 0, err);
	};
	const Variant a = make("A"), b = make("B"), g = make("G");
	Dictionary d(true);
	d["x"] = 7;
	struct Row {
		Variant object;
		const char *read, *written;
	} rows[] = {
		{ a, "1", "3" },
		{ b, "10", "4" },
		{ g, "105", "112" }, // read through the getter; written through the setter (6 * 2)
		{ a, "3", "5" },
		{ d, "7", "8" },
	};
	const int written[] = { 3, 4, 6, 5, 8 };
	for (int i = 0; i < 5; i++) {
		const Row &r = rows[i];
		SCOPED_TRACE(kl_run_text(r.object));
		OutputCapture capture;
		EXPECT_EQ(kl_run_text(o->call("read_x", r.object)), r.read);
		EXPECT_EQ(kl_run_text(kl_run_call2(o.ptr(), "write_x", r.object, written[i])), r.written);
		EXPECT_TRUE(capture.errors().empty());
	}
	EXPECT_EQ(int(Object::cast_to<Object>(g)->get("writes")), 1);
	EXPECT_EQ(int(Object::cast_to<Object>(b)->get("y")), 20); // the slot beside is untouched
	EXPECT_EQ(kl_run_text(o->call("own", 9)), "-1, 9, 9");

	OutputCapture capture;
	Object *plain = memnew(Object);
	const Variant held = plain;
	EXPECT_EQ(o->call("read_x", held).get_type(), Variant::NIL);
	EXPECT_EQ(capture.take(), error_report("read_x", "res://run.kl", 19, "Invalid get index 'x' (on base: 'Object')."));
	memdelete(plain);
	EXPECT_EQ(o->call("freed").get_type(), Variant::NIL);
	EXPECT_EQ(capture.take(), error_report("freed", "res://run.kl", 30, "Invalid get index 'x' (on base: 'previously freed instance')."));
}

// A member read straight into a variable (the read fused with its
// assignment) gives what the read and the assignment give apart: the
// plain member, the getter, a dictionary's key, the error of a base with
// no members at the read's line; and a variable given the member of the
// object it held last keeps that member's value, not freed memory.
TEST(KLFunctionRun, MembersReadIntoVariablesGiveWhatTheGeneralWayGives) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"class A:\n"
			"\tvar x = 1\n"
			"\tvar next = null\n"
			"class G:\n"
			"\tvar x = 5 setget set_x, get_x\n"
			"\tfunc set_x(v):\n"
			"\t\tx = v\n"
			"\tfunc get_x():\n"
			"\t\treturn x + 100\n"
			"func copied(o):\n"
			"\tvar t = o.x\n"
			"\treturn t\n"
			"func followed(n):\n"
			"\tvar a = A.new()\n"
			"\ta.next = A.new()\n"
			"\ta.next.x = n\n"
			"\ta = a.next\n"
			"\treturn a.x\n"
			"func make_a(c):\n"
			"\treturn A.new()\n"
			"func make_g(c):\n"
			"\treturn G.new()\n");
	Dictionary d(true);
	d["x"] = 7;
	struct Row {
		Variant base;
		const char *expected;
		const char *report; // at line 12, or null: none
	} rows[] = {
		{ o->call("make_a", 0), "1", nullptr },
		{ o->call("make_g", 0), "105", nullptr },
		{ d, "7", nullptr },
		{ 5, "", "Invalid get index 'x' (on base: 'int')." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(kl_run_text(r.base));
		OutputCapture capture;
		EXPECT_EQ(kl_run_text(o->call("copied", r.base)), r.expected);
		EXPECT_EQ(capture.take(), r.report ? error_report("copied", "res://run.kl", 12, r.report) : "");
	}
	OutputCapture capture;
	EXPECT_EQ(int(o->call("followed", 9)), 9);
	EXPECT_TRUE(capture.errors().empty());
}

// A class constant is looked up in the class of the running call: one
// instruction run for instances of two classes, one of which has an inner
// class of the same name, gives each its own every time, however often it
// ran.
TEST(KLFunctionRun, ClassConstantsFollowTheClassOfTheCall) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"class Base:\n"
			"\tclass Item:\n"
			"\t\tvar n = 1\n"
			"\tfunc make():\n"
			"\t\treturn Item.new().n\n"
			"class Derived:\n"
			"\textends Base\n"
			"\tclass Item:\n"
			"\t\tvar n = 2\n"
			"func both():\n"
			"\tvar a = Base.new()\n"
			"\tvar b = Derived.new()\n"
			"\treturn [a.make(), b.make(), a.make(), b.make()]\n");
	OutputCapture capture;
	EXPECT_EQ(kl_run_text(o->call("both")), "1, 2, 1, 2");
	EXPECT_EQ(kl_run_text(o->call("both")), "1, 2, 1, 2");
	EXPECT_TRUE(capture.errors().empty());
}

// A member instruction remembers a slot only for the script and code it
// found it in: a script compiled anew with its members in another order is
// read and written by their new slots.
TEST(KLFunctionRun, MembersByNameFollowAScriptReloadedWithAnotherLayout) {
	KLRunWorld world;
	Ref<RIVoduda> t = kl_run_compile("extends Reference\nvar p = 1\nvar q = 2\n", "res://t.kl");
	Ref<Reference> reader = kl_run_object(
			"extends Reference\n"
			"func q_of(o):\n"
			"\treturn o.q\n"
			"func set_q(o, v):\n"
			"\to.q = v\n");
	{
		Ref<Reference> x = Ref<Reference>(memnew(Reference));
		x->set_script(t.get_ref_ptr());
		EXPECT_EQ(int(reader->call("q_of", x)), 2);
		kl_run_call2(reader.ptr(), "set_q", x, 5);
		EXPECT_EQ(int(x->get("q")), 5);
	}
	t->set_source_code("extends Reference\nvar q = 30\nvar r = 4\nvar p = 1\n");
	ASSERT_EQ(t->reload(), OK);
	Ref<Reference> y = Ref<Reference>(memnew(Reference));
	y->set_script(t.get_ref_ptr());
	EXPECT_EQ(int(reader->call("q_of", y)), 30);
	kl_run_call2(reader.ptr(), "set_q", y, 6);
	EXPECT_EQ(int(y->get("q")), 6);
	EXPECT_EQ(int(y->get("r")), 4);
	EXPECT_EQ(int(y->get("p")), 1);
}

// Array.sort_custom called from a script with a script function as the
// comparison runs it on one frame for the whole sort: it sorts as the
// call by name sorts, a comparison that fails is reported at its line and
// counts as not less, one that takes another number of arguments is no
// comparison at all, and one that frees its own object or changes the
// array leaves the sort whole.
TEST(KLFunctionRun, SortCustomWithAScriptComparisonSortsAsTheCallByNameDoes) {
	KLRunWorld world;
	Ref<RIVoduda> s = kl_run_compile(
			"extends MainLoop\n"
			"var calls = 0\n"
			"var target\n"
			"func less(a, b):\n"
			"\tcalls += 1\n"
			"\treturn a < b\n"
			"func by_default(a, b, down = true):\n"
			"\tif down:\n"
			"\t\treturn a > b\n"
			"\treturn a < b\n"
			"func broken(a, b):\n"
			"\treturn a < \"z\"\n"
			"func lonely(a):\n"
			"\treturn true\n"
			"func grow(a, b):\n"
			"\ttarget.append(99)\n"
			"\treturn a < b\n"
			"func drop(a, b):\n"
			"\tif calls == 0:\n"
			"\t\tfree()\n"
			"\tcalls += 1\n"
			"\treturn a < b\n"
			"func sort_by(a, name):\n"
			"\ta.sort_custom(self, name)\n"
			"\treturn a\n",
			"res://sort.kl");
	const int values[] = { 5, 3, 9, 1, 7, 2, 8, 6, 4, 0, 11, 15, 13, 12, 14, 10, 17, 16 };
	auto fresh = [&]() {
		Array a(true);
		for (int v : values)
			a.push_back(v);
		return a;
	};
	auto ints_of = [](const Variant &p_array) {
		std::vector<int> out;
		const Array a = p_array;
		for (int i = 0; i < a.size(); i++)
			out.push_back(a[i]);
		return out;
	};
	std::vector<int> up;
	for (int i = 0; i < 18; i++)
		up.push_back(i);
	const std::vector<int> down(up.rbegin(), up.rend());

	Object *o = memnew(MainLoop);
	o->set_script(s.get_ref_ptr());
	ASSERT_NE(o->get_script_instance(), nullptr);
	Array by_name = fresh();
	by_name.sort_custom(o, "less");
	const int calls_by_name = o->get("calls");
	o->set("calls", 0);
	EXPECT_EQ(ints_of(kl_run_call2(o, "sort_by", fresh(), String("less"))), up);
	EXPECT_EQ(int(o->get("calls")), calls_by_name);
	EXPECT_EQ(ints_of(kl_run_call2(o, "sort_by", fresh(), String("by_default"))), down);
	{
		OutputCapture capture;
		std::vector<int> kept = ints_of(kl_run_call2(o, "sort_by", fresh(), String("broken")));
		const std::vector<std::string> errors = capture.errors();
		ASSERT_FALSE(errors.empty());
		for (const std::string &e : errors)
			EXPECT_EQ(e, "Invalid operands 'int' and 'String' in operator '<'.");
		EXPECT_NE(capture.text().find("At: res://sort.kl:12."), std::string::npos) << capture.text();
		std::sort(kept.begin(), kept.end());
		EXPECT_EQ(kept, up);
	}
	{
		OutputCapture capture;
		std::vector<int> kept = ints_of(kl_run_call2(o, "sort_by", fresh(), String("lonely")));
		EXPECT_TRUE(capture.errors().empty());
		std::sort(kept.begin(), kept.end());
		EXPECT_EQ(kept, up);
	}
	// The comparison appends to the very array being sorted.
	Array shared = fresh();
	o->set("target", shared);
	EXPECT_EQ(ints_of(kl_run_call2(o, "sort_by", shared, String("grow"))), up);
	o->set("target", Variant());

	// The first comparison frees the object: the later ones still run on it
	// whole, and it goes once the call that sorted returns.
	const ObjectID id = o->get_instance_ID();
	o->set("calls", 0);
	EXPECT_EQ(ints_of(kl_run_call2(o, "sort_by", fresh(), String("drop"))), up);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(KLFunctionRun, RangeLoopsCountAsTheirArraysWould) {
	KLRunWorld world;
	Ref<RIVoduda> s = kl_run_compile(
			"extends Reference\n"
			"func one(n):\n"
			"\tvar out = []\n"
			"\tfor i in range(n):\n"
			"\t\tout.append(i)\n"
			"\treturn out\n"
			"func two(a, b):\n"
			"\tvar out = []\n"
			"\tfor i in range(a, b):\n"
			"\t\tif i == 3:\n"
			"\t\t\tcontinue\n"
			"\t\tif i == 6:\n"
			"\t\t\tbreak\n"
			"\t\tout.append(i)\n"
			"\t\ti = 100\n"
			"\treturn out\n"
			"func three(a, b, c):\n"
			"\tvar out = []\n"
			"\tfor i in range(a, b, c):\n"
			"\t\tout.append(i)\n"
			"\treturn out\n"
			"func renamed(n):\n"
			"\tvar out = []\n"
			"\tfor i in range(n):\n"
			"\t\tout.append(i)\n"
			"\t\ti = str(i) + \"!\"\n"
			"\treturn out\n"
			"func nested(n):\n"
			"\tvar s = 0\n"
			"\tfor i in range(n):\n"
			"\t\tfor j in range(i):\n"
			"\t\t\ts += j\n"
			"\treturn s\n"
			"func slow(n):\n"
			"\tfor i in range(n):\n"
			"\t\tyield()\n"
			"\t\tprint(i)\n"
			"\treturn \"done\"\n");
	Ref<Reference> o = Ref<Reference>(memnew(Reference));
	o->set_script(s.get_ref_ptr());
	struct Row {
		const char *fn;
		std::vector<Variant> args;
		const char *expected;
	};
	const Row rows[] = {
		{ "one", { 3 }, "0, 1, 2" },
		{ "one", { 0 }, "" },
		{ "one", { -2 }, "" },
		{ "one", { 2.7 }, "0, 1" }, // a REAL bound converts, as range() does
		{ "two", { 1, 8 }, "1, 2, 4, 5" }, // the variable's own changes do not steer the loop
		{ "two", { 5, 2 }, "" },
		{ "two", { -2, 1 }, "-2, -1, 0" },
		{ "three", { 0, 10, 3 }, "0, 3, 6, 9" },
		{ "three", { 5, 0, -2 }, "5, 3, 1" },
		{ "renamed", { 3 }, "0, 1, 2" }, // the next turn counts over a String the body stored
		{ "nested", { 5 }, "10" },
	};
	for (const Row &r : rows) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : r.args)
			ptrs.push_back(&v);
		SCOPED_TRACE(std::string(r.fn) + "(" + kl_run_text(*ptrs[0]) + ")");
		Variant::CallError err;
		const Variant got = o->call(StringName(r.fn), ptrs.data(), int(ptrs.size()), err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(kl_run_text(got), r.expected);
	}

	// A suspended counting loop goes on where it stopped.
	OutputCapture capture;
	Variant state = o->call("slow", 3);
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(state.get_type(), Variant::OBJECT) << i;
		Object *suspended = state;
		state = suspended->call("resume");
	}
	EXPECT_EQ(kl_run_text(state), "done");
	EXPECT_EQ(capture.take(), "0\n1\n2\n");
}

TEST(KLFunctionRun, DirectCallsReachTheFunctionTheScriptHasNow) {
	KLRunWorld world;
	Ref<RIVoduda> s = kl_run_compile(
			"extends Reference\n"
			"class A:\n"
			"\tfunc who():\n"
			"\t\treturn \"A\"\n"
			"class B:\n"
			"\textends A\n"
			"class C:\n"
			"\textends B\n"
			"\tfunc who():\n"
			"\t\treturn \"C\"\n"
			"func ask(o):\n"
			"\treturn o.who()\n"
			"func asks(list):\n"
			"\tvar out = \"\"\n"
			"\tfor o in list:\n"
			"\t\tout += o.who()\n"
			"\treturn out\n"
			"func ask_each(list):\n"
			"\tvar out = []\n"
			"\tfor o in list:\n"
			"\t\tout.append(o.who())\n"
			"\treturn out\n");
	Ref<Reference> caller = Ref<Reference>(memnew(Reference));
	caller->set_script(s.get_ref_ptr());
	Array objects;
	for (const char *name : { "A", "B", "C", "A", "C", "B" }) {
		Ref<RIVoduda> cls = s->get(name);
		Variant::CallError err;
		objects.push_back(cls->call("new", nullptr, 0, err));
	}
	// One call site, instances of three scripts in turn; B inherits A's.
	EXPECT_EQ(kl_run_text(caller->call("asks", objects)), "AACACA");

	// A script compiled anew has new functions: the site finds them, the
	// site that meets it among others too.
	Ref<RIVoduda> t = kl_run_compile("extends Reference\nfunc who():\n\treturn 1\n", "res://t.kl");
	{
		Ref<Reference> x = Ref<Reference>(memnew(Reference));
		x->set_script(t.get_ref_ptr());
		EXPECT_EQ(kl_run_text(caller->call("ask", x)), "1");
		Array mixed;
		mixed.push_back(objects[2]);
		mixed.push_back(x);
		mixed.push_back(objects[0]);
		EXPECT_EQ(kl_run_text(caller->call("ask_each", mixed)), "C, 1, A");
	}
	t->set_source_code("extends Reference\nvar pad = [1, 2]\nfunc who():\n\treturn pad\n");
	ASSERT_EQ(t->reload(), OK);
	Ref<Reference> y = Ref<Reference>(memnew(Reference));
	y->set_script(t.get_ref_ptr());
	EXPECT_EQ(kl_run_text(caller->call("ask", y)), "1, 2");
	Array mixed;
	mixed.push_back(objects[2]);
	mixed.push_back(y);
	mixed.push_back(objects[0]);
	EXPECT_EQ(kl_run_text(caller->call("ask_each", mixed)), "C, 1, 2, A");

	// An object without the function, and a freed one, fail as before.
	OutputCapture capture;
	Object *plain = memnew(Object);
	Variant held = plain;
	caller->call("ask", held);
	memdelete(plain);
	caller->call("ask", held);
	const std::vector<std::string> errors = capture.errors();
	ASSERT_EQ(errors.size(), 2u);
	EXPECT_EQ(errors[0], "Invalid call. Unexisting function 'who' in base 'Object'.");
	EXPECT_EQ(errors[1], "Attempt to call function 'who' in base 'previously freed instance' on a null instance.");
}

// A call on self goes to the script the object has when the call is made:
// one that gave its object another script reaches the new script's function.
TEST(KLFunctionRun, CallsOnSelfReachTheScriptTheObjectHasNow) {
	KLRunWorld world;
	Ref<RIVoduda> first = kl_run_compile(
			"extends Reference\n"
			"func who():\n"
			"\treturn \"first\"\n"
			"func swap(to):\n"
			"\tvar before = who()\n"
			"\tset_script(to)\n"
			"\treturn before + \" \" + who()\n");
	Ref<RIVoduda> second = kl_run_compile("extends Reference\nfunc who():\n\treturn \"second\"\n", "res://second.kl");
	Ref<Reference> o = Ref<Reference>(memnew(Reference));
	o->set_script(first.get_ref_ptr());
	EXPECT_EQ(kl_run_text(o->call("swap", second)), "first second");
	EXPECT_EQ(kl_run_text(o->call("who")), "second");
}

TEST(KLFunctionRun, DirectCallsCountTheCallAndKeepTheirObject) {
	KLRunWorld world;
	Ref<RIVoduda> s = kl_run_compile(
			"extends Reference\n"
			"func ask(o):\n"
			"\treturn o.die()\n"
			"func hand(d):\n"
			"\treturn d[\"o\"].drop(d)\n");
	Ref<Reference> caller = Ref<Reference>(memnew(Reference));
	caller->set_script(s.get_ref_ptr());

	// The callee frees its own object: the deletion waits for the call.
	Ref<RIVoduda> dies = kl_run_compile(
			"extends MainLoop\n"
			"var n = 5\n"
			"func die():\n"
			"\tfree()\n"
			"\treturn n\n",
			"res://dies.kl");
	Object *victim = memnew(MainLoop);
	victim->set_script(dies.get_ref_ptr());
	const ObjectID victim_id = victim->get_instance_ID();
	EXPECT_EQ(kl_run_text(caller->call("ask", victim)), "5");
	EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);

	// The callee drops the last reference but the caller's: it lives on to
	// the end of the call, and a copy of self it hands out counts.
	Ref<RIVoduda> drops = kl_run_compile(
			"extends Reference\n"
			"func drop(d):\n"
			"\td.erase(\"o\")\n"
			"\tvar keep = [self]\n"
			"\treturn keep\n",
			"res://drops.kl");
	Ref<Reference> r = Ref<Reference>(memnew(Reference));
	r->set_script(drops.get_ref_ptr());
	const ObjectID r_id = r->get_instance_ID();
	Dictionary d(true);
	d["o"] = r;
	r = Ref<Reference>();
	Variant kept = caller->call("hand", d);
	EXPECT_TRUE(d.empty());
	ASSERT_EQ(kept.get_type(), Variant::ARRAY);
	ASSERT_NE(ObjectDB::get_instance(r_id), nullptr);
	{
		const Array a = kept;
		EXPECT_TRUE(a[0].is_ref());
		const Object *held = a[0];
		EXPECT_EQ(held->get_instance_ID(), r_id);
	}
	// The array held the last count.
	kept = Variant();
	EXPECT_EQ(ObjectDB::get_instance(r_id), nullptr);
}

// Script-to-script calls: a deep recursion and the one overflow report, an
// error in a callee (reported with its own function and line, the caller
// going on with the callee's empty result), default arguments, a result
// landing in the slot that held the callee's object and argument, and a
// yield in a callee whose resumed call makes a call of its own.
TEST(KLFunctionRun, DirectCallsInTheCallersLoopEndAsCallsDo) {
	KLRunWorld world;
	Ref<RIVoduda> s = kl_run_compile(
			"extends Reference\n"
			"func depth(n):\n"
			"\tif n == 0:\n"
			"\t\treturn 0\n"
			"\treturn depth(n - 1) + 1\n"
			"func bad(x):\n"
			"\tvar y = 1\n"
			"\ty = x + 1\n"
			"\treturn y\n"
			"func after_bad():\n"
			"\tvar r = bad(\"s\")\n"
			"\treturn [r, 7]\n"
			"func sum(a, b = 10):\n"
			"\treturn a + b\n"
			"func defaults():\n"
			"\treturn [sum(1), sum(1, 2)]\n"
			"func same(o):\n"
			"\to = o.twice(o)\n"
			"\treturn o\n"
			"func twice(o):\n"
			"\treturn 2\n"
			"func sleeper():\n"
			"\tyield()\n"
			"\treturn twice(null) + 3\n"
			"func wakes():\n"
			"\tvar st = sleeper()\n"
			"\treturn st.resume()\n"
			"func first(x):\n"
			"\treturn x + 1\n"
			"func first_bad():\n"
			"\treturn [first(\"s\"), 9]\n",
			"res://loop.kl");
	Ref<Reference> o = Ref<Reference>(memnew(Reference));
	o->set_script(s.get_ref_ptr());
	struct Row {
		const char *fn;
		Variant arg; // NIL: no argument
		const char *expected;
		const char *callee; // the function the one report names, or null: none
		const char *report;
		int line;
	};
	const char *const bad_operands = "Invalid operands 'String' and 'int' in operator '+'.";
	const Row rows[] = {
		{ "depth", 1000, "1000", nullptr, nullptr, 0 },
		{ "depth", 5000, "", "depth", "Stack overflow: more than 1024 nested script calls (infinite recursion?).", 2 }, // the function's first line
		{ "depth", 3, "3", nullptr, nullptr, 0 }, // the overflow is over once its calls are gone
		{ "after_bad", Variant(), ", 7", "bad", bad_operands, 8 },
		{ "first_bad", Variant(), ", 9", "first", bad_operands, 29 }, // on the callee's first line
		{ "defaults", Variant(), "11, 3", nullptr, nullptr, 0 },
		{ "same", Variant(o), "2", nullptr, nullptr, 0 },
		{ "wakes", Variant(), "5", nullptr, nullptr, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.fn) + "(" + kl_run_text(r.arg) + ")");
		OutputCapture capture;
		const Variant *args[] = { &r.arg };
		Variant::CallError err;
		const Variant got = o->call(StringName(r.fn), args, r.arg.get_type() == Variant::NIL ? 0 : 1, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(kl_run_text(got), r.expected);
		// A report names the callee that failed and its own line.
		EXPECT_EQ(capture.take(), r.callee ? error_report(r.callee, "res://loop.kl", r.line, r.report) : "");
	}
}

namespace {

// A debugger that keeps what it is shown at each error: the text and the
// innermost call's function and line.
class KLRunErrorDebugger : public ScriptDebugger {
public:
	std::string error;
	std::string function;
	int line = 0;
	int count = 0;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {
		(void)p_can_continue;
		count++;
		error = p_script->debug_get_error().utf8().get_data();
		function = p_script->debug_get_stack_level_function(0).utf8().get_data();
		line = p_script->debug_get_stack_level_line(0);
	}
	void send_message(const String &p_message, const Array &p_args) override {
		(void)p_message;
		(void)p_args;
	}
};

} // namespace

// Calls on self run in the caller's loop when no debugger is attached and
// through the general call when one is: both give the same results and the
// same errors, reported (or shown to the debugger) with the failing
// function and its line, however deep the recursion.
TEST(KLFunctionRun, CallsOnSelfGiveWhatTheGeneralCallGives) {
	const char *const code =
			"extends Reference\n"
			"var m = 0\n"
			"func fib(n):\n"
			"\tif n < 2:\n"
			"\t\treturn n\n"
			"\treturn fib(n - 1) + fib(n - 2)\n"
			"func deep(n, x):\n"
			"\tif n == 0:\n"
			"\t\treturn x + 1\n"
			"\treturn deep(n - 1, x)\n"
			"func sum(a, b = 10):\n"
			"\treturn a + b\n"
			"func defaults():\n"
			"\treturn [sum(1), sum(1, 2)]\n"
			"func into_member(n):\n"
			"\tm = fib(n)\n"
			"\treturn [m, fib(n - 1) + m]\n"
			"func over_object(n):\n"
			"\tvar o = [n]\n"
			"\to = fib(n)\n"
			"\treturn o\n"
			"func dropped(n):\n"
			"\tfib(n)\n"
			"\treturn n\n"
			"func too_many(n):\n"
			"\treturn [fib(n, 2), n]\n"
			"func sleeper(n):\n"
			"\tyield()\n"
			"\treturn fib(n)\n"
			"func wakes(n):\n"
			"\tvar st = sleeper(n)\n"
			"\treturn st.resume()\n"
			"func goes_on(n):\n"
			"\tvar r = deep(n, \"s\")\n"
			"\treturn [r, n]\n"
			"func down(n):\n"
			"\treturn deep(n, 1)\n"
			"func after(n):\n"
			"\treturn fib(n) + \"x\"\n"
			"const K = 5\n"
			"func pair(a, b):\n"
			"\treturn [a, b]\n"
			"func with_const(n):\n"
			"\treturn pair(\"s\" + str(n), K)\n"
			"func with_nil(n):\n"
			"\treturn pair([n], null)\n"
			"func with_self(n):\n"
			"\treturn pair(str(n), self) == [str(n), self]\n"
			"func with_class(n):\n"
			"\treturn pair(str(n), Reference) == [str(n), Reference]\n"
			"func with_global(n):\n"
			"\treturn pair(str(n), OS) == [str(n), OS]\n"
			"func bang(s):\n"
			"\treturn s + \"!\"\n"
			"func with_string(n):\n"
			"\tvar t = str(n)\n"
			"\treturn bang(t)\n"
			"var w = null\n"
			"func keeps(n):\n"
			"\tvar r = Reference.new()\n"
			"\tw = weakref(r)\n"
			"\tvar t = str(n) + \"!\"\n"
			"\treturn n\n"
			"func kept(n):\n"
			"\tkeeps(n)\n"
			"\treturn w.get_ref() == null\n"
			"func made(n):\n"
			"\tvar r = Reference.new()\n"
			"\tw = weakref(r)\n"
			"\treturn r\n"
			"func holds(n):\n"
			"\tif made(n):\n"
			"\t\treturn n\n"
			"func held(n):\n"
			"\tfor i in range(2):\n" // the second turn finds the call sites filled
			"\t\tholds(n)\n"
			"\treturn w.get_ref() == null\n"
			"func sleeps(n):\n"
			"\tvar r = Reference.new()\n"
			"\tw = weakref(r)\n"
			"\tyield()\n"
			"\treturn n\n"
			"func slept_in(n):\n"
			"\tif sleeps(n):\n"
			"\t\treturn n\n"
			"func slept(n):\n"
			"\tfor i in range(2):\n"
			"\t\tslept_in(n)\n"
			"\treturn w.get_ref() == null\n";
	const char *const bad_operands = "Invalid operands 'String' and 'int' in operator '+'.";
	const char *const overflow = "Stack overflow: more than 1024 nested script calls (infinite recursion?).";
	struct Row {
		const char *fn;
		int arg;
		const char *expected;
		const char *report; // the one error, or null: none
		const char *callee; // the function it names
		int line; // the line it names
		int debugger_line; // the innermost line the debugger is shown
	};
	const Row rows[] = {
		{ "fib", 17, "1597", nullptr, nullptr, 0, 0 },
		{ "goes_on", 3, ", 3", bad_operands, "deep", 9, 9 }, // "s" + 1 at the bottom
		{ "goes_on", 1000, ", 1000", bad_operands, "deep", 9, 9 },
		{ "down", 1000, "2", nullptr, nullptr, 0, 0 },
		{ "down", 2000, "", overflow, "deep", 7, 10 }, // the report names the first line of the call refused
		{ "down", 10, "2", nullptr, nullptr, 0, 0 }, // the overflow is over
		{ "defaults", 0, "11, 3", nullptr, nullptr, 0, 0 },
		{ "into_member", 12, "144, 233", nullptr, nullptr, 0, 0 },
		{ "over_object", 11, "89", nullptr, nullptr, 0, 0 },
		{ "dropped", 9, "9", nullptr, nullptr, 0, 0 },
		{ "too_many", 4, "", "Invalid call to function 'fib' in base 'Object'. Expected 1 arguments.", "too_many", 26, 26 },
		{ "wakes", 13, "233", nullptr, nullptr, 0, 0 },
		{ "after", 6, "", "Invalid operands 'int' and 'String' in operator '+'.", "after", 39, 39 }, // on the caller's line again
		// An argument the call on self does not read in place (a constant,
		// null) after one that owns memory: the general call runs instead.
		{ "with_const", 3, "s3, 5", nullptr, nullptr, 0, 0 },
		{ "with_nil", 4, "4, ", nullptr, nullptr, 0, 0 },
		{ "with_class", 4, "True", nullptr, nullptr, 0, 0 },
		{ "with_global", 4, "True", nullptr, nullptr, 0, 0 },
		{ "with_self", 2, "True", nullptr, nullptr, 0, 0 },
		{ "with_string", 3, "3!", nullptr, nullptr, 0, 0 }, // one argument, a slot that owns memory
		// What a callee's slots own goes with its frame: values its own
		// instructions made, and a result that landed in one of them (an
		// object, a yield's state), which only the test of a condition
		// reads after.
		{ "kept", 1, "True", nullptr, nullptr, 0, 0 },
		{ "held", 1, "True", nullptr, nullptr, 0, 0 },
		{ "slept", 1, "True", nullptr, nullptr, 0, 0 }, // the yield's state, with its frame's object
	};
	for (const bool attached : { false, true }) {
		std::unique_ptr<KLRunErrorDebugger> debugger(attached ? new KLRunErrorDebugger : nullptr);
		// The call stack the debugger reads is kept for the main thread only.
		kl_lang_test::MainThreadSetter::make_caller_main();
		KLRunWorld world;
		Ref<RIVoduda> s = kl_run_compile(code, "res://self.kl");
		Ref<Reference> o = Ref<Reference>(memnew(Reference));
		o->set_script(s.get_ref_ptr());
		for (const Row &r : rows) {
			SCOPED_TRACE(std::string(attached ? "debugger " : "") + r.fn + "(" + std::to_string(r.arg) + ")");
			OutputCapture capture;
			const Variant arg = r.arg;
			const Variant *args[] = { &arg };
			Variant::CallError err;
			const Variant got = o->call(StringName(r.fn), args, std::string(r.fn) == "defaults" ? 0 : 1, err);
			EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
			EXPECT_EQ(kl_run_text(got), r.expected);
			if (!attached) {
				EXPECT_EQ(capture.take(), r.report ? error_report(r.callee, "res://self.kl", r.line, r.report) : "");
				continue;
			}
			EXPECT_EQ(capture.take(), "");
			EXPECT_EQ(debugger->count, r.report ? 1 : 0);
			if (r.report) {
				EXPECT_EQ(debugger->error, r.report);
				EXPECT_EQ(debugger->line, r.debugger_line);
				EXPECT_EQ(debugger->function, r.callee);
			}
			debugger->count = 0;
		}
	}
}

// The call-depth limit counts the call from outside as the first: 1024
// nested calls run, the 1025th is refused with one report, naming the
// refused call's function line, and the limit is where it was once the
// overflow is over, by either way of calling (a call on self in the
// caller's loop, one through a local that holds self, the general way).
TEST(KLFunctionRun, TheDepthLimitStaysAtItsCallAfterAnOverflow) {
	const std::string code = "extends Reference\n"
							 "func down(n):\n" // 2: the line a refused call names
							 "\tif n == 1:\n"
							 "\t\treturn 1\n"
							 "\treturn down(n - 1) + 1\n"
							 "func through(n):\n"
							 "\tif n == 1:\n"
							 "\t\treturn 1\n"
							 "\tvar me = self\n"
							 "\treturn me.through(n - 1) + 1\n"
							 "func general(n):\n"
							 "\tif n == 1:\n"
							 "\t\treturn 1\n"
							 "\treturn call(\"general\", n - 1) + 1\n";
	const char *const overflow = "Stack overflow: more than 1024 nested script calls (infinite recursion?).";
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(code, "res://depth.kl");
	struct Row {
		int depth;
		const char *expected;
	};
	const Row rows[] = { { 1024, "1024" }, { 1025, "" }, { 1024, "1024" }, { 3, "3" } };
	const struct {
		const char *fn;
		int line;
	} ways[] = { { "down", 2 }, { "through", 6 }, { "general", 11 } };
	for (const auto &way : ways) {
		for (const Row &r : rows) {
			SCOPED_TRACE(std::string(way.fn) + "(" + std::to_string(r.depth) + ")");
			OutputCapture capture;
			const Variant arg = r.depth;
			const Variant *args[] = { &arg };
			Variant::CallError err;
			const Variant got = o->call(StringName(way.fn), args, 1, err);
			EXPECT_EQ(kl_run_text(got), r.expected);
			EXPECT_EQ(capture.take(), *r.expected ? "" : error_report(way.fn, "res://depth.kl", way.line, overflow));
		}
	}
}

// Every way a call fails gives back what it counted: after many failed
// calls of each kind (a refused argument count, a callee's error, the
// overflow itself, a call on a freed object, a resume on a gone instance,
// a "new" whose initializer fails, a yield never resumed, a failing sort
// comparison), 1024 nested calls still run and the 1025th is refused.
TEST(KLFunctionRun, FailedCallsLeaveTheDepthLimitWhereItWas) {
	const std::string code = "extends Reference\n"
							 "class Inner:\n"
							 "\textends Reference\n"
							 "\tfunc _init():\n"
							 "\t\tvar x = 1\n"
							 "\t\tx += \"s\"\n"
							 "func down(n):\n"
							 "\tif n == 1:\n"
							 "\t\treturn 1\n"
							 "\treturn down(n - 1) + 1\n"
							 "func bad(x):\n"
							 "\treturn x + \"s\"\n"
							 "func sleeper(x):\n"
							 "\tyield()\n"
							 "\treturn x\n"
							 "func less(a, b):\n"
							 "\treturn a + \"s\"\n"
							 "func arguments():\n"
							 "\tvar me = self\n"
							 "\treturn [me.down(1, 2), call(\"down\")]\n"
							 "func callee_error():\n"
							 "\treturn [bad(1), call(\"bad\", 1)]\n"
							 "func overflow():\n"
							 "\treturn down(2000)\n"
							 "func freed(o):\n"
							 "\to.free()\n"
							 "\treturn o.down(1)\n"
							 "func failed_new():\n"
							 "\treturn [Inner.new(), Inner.new()]\n"
							 "func never_resumed():\n"
							 "\treturn [sleeper(1), call(\"sleeper\", 2)]\n"
							 "func sort():\n"
							 "\tvar a = [3, 1, 2]\n"
							 "\ta.sort_custom(self, \"less\")\n"
							 "\treturn a\n";
	const char *const overflow = "Stack overflow: more than 1024 nested script calls (infinite recursion?).";
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(code, "res://drift.kl");
	Ref<Reference> gone = kl_run_object(code, "res://drift.kl");
	const struct {
		const char *fn;
		bool reports;
	} failing[] = { { "arguments", true }, { "callee_error", true }, { "overflow", true }, { "freed", true }, { "failed_new", true }, { "never_resumed", false }, { "sort", true }, { "gone_resume", true } };
	for (const auto &f : failing) {
		const char *const fn = f.fn;
		SCOPED_TRACE(fn);
		for (int i = 0; i < 8; i++) {
			OutputCapture capture;
			Variant::CallError err;
			if (std::string(fn) == "gone_resume") {
				// The state of a call whose object lost its script.
				const Variant arg = i;
				const Variant *args[] = { &arg };
				Ref<KLFunctionState> state = gone->call("sleeper", args, 1, err);
				ASSERT_TRUE(state.is_valid());
				gone->set_script(RefPtr());
				state->resume();
				gone->set_script(o->get_script());
			} else if (std::string(fn) == "freed") {
				const Variant arg = memnew(Object);
				const Variant *args[] = { &arg };
				o->call(StringName(fn), args, 1, err);
			} else {
				o->call(StringName(fn), nullptr, 0, err);
			}
			EXPECT_EQ(capture.take() != "", f.reports);
		}
		const struct {
			int depth;
			const char *expected;
		} rows[] = { { 1024, "1024" }, { 1025, "" } };
		for (const auto &r : rows) {
			OutputCapture capture;
			const Variant arg = r.depth;
			const Variant *args[] = { &arg };
			Variant::CallError err;
			EXPECT_EQ(kl_run_text(o->call("down", args, 1, err)), r.expected) << r.depth;
			EXPECT_EQ(capture.take(), *r.expected ? "" : error_report("down", "res://drift.kl", 7, overflow)) << r.depth;
		}
	}
}

namespace {

// Counts its stops and keeps the last one's text. The calls that began
// before it came are not on the call stack it reads, so it reads none.
class KLRunLateDebugger : public ScriptDebugger {
public:
	std::string error;
	int count = 0;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {
		(void)p_can_continue;
		count++;
		error = p_script->debug_get_error().utf8().get_data();
	}
	void send_message(const String &p_message, const Array &p_args) override {
		(void)p_message;
		(void)p_args;
	}
};

// An object whose "attach" attaches a KLRunLateDebugger with a breakpoint
// at line of source, as a debugger may come while scripts run.
class KLRunAttachHook : public Object {
public:
	std::unique_ptr<KLRunLateDebugger> debugger;
	int line = 0;
	StringName source;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (p_method != StringName("attach"))
			return Object::call(p_method, p_args, p_argcount, r_error);
		r_error.error = Variant::CallError::CALL_OK;
		debugger.reset(new KLRunLateDebugger);
		debugger->insert_breakpoint(line, source);
		return Variant();
	}
};

} // namespace

// A debugger that attaches at the bottom of a recursion run in the
// caller's loop stops at a breakpoint on the line each caller runs after
// its call returns, once per level, and the result is as without it.
TEST(KLFunctionRun, ADebuggerAttachedInARecursionStopsAsItsCallsReturn) {
	const std::string code = "extends Reference\n"
							 "var hook\n"
							 "func down(n):\n"
							 "\tif n == 0:\n"
							 "\t\thook.attach()\n"
							 "\t\treturn 0\n"
							 "\tvar r = down(n - 1)\n"
							 "\treturn r + 1\n"; // 8: the breakpoint
	kl_lang_test::MainThreadSetter::make_caller_main();
	KLRunWorld world;
	// Breakpoints name the resource path of the script.
	Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	s->set_path("res://attach.kl");
	s->set_script_path("res://attach.kl");
	s->set_source_code(String::utf8(code.c_str()));
	ASSERT_EQ(s->reload(), OK);
	Ref<Reference> o = Ref<Reference>(memnew(Reference));
	o->set_script(s.get_ref_ptr());
	KLRunAttachHook *hook = memnew(KLRunAttachHook);
	hook->line = 8;
	hook->source = StringName("res://attach.kl");
	o->set("hook", Variant(static_cast<Object *>(hook)));
	for (const int depth : { 5, 200 }) {
		SCOPED_TRACE(depth);
		OutputCapture capture;
		const Variant arg = depth;
		const Variant *args[] = { &arg };
		Variant::CallError err;
		const Variant got = o->call(StringName("down"), args, 1, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(kl_run_text(got), std::to_string(depth));
		ASSERT_TRUE(hook->debugger);
		EXPECT_EQ(hook->debugger->count, depth);
		EXPECT_EQ(hook->debugger->error, "Breakpoint");
		EXPECT_EQ(capture.take(), "");
		hook->debugger.reset();
	}
	memdelete(hook);
}

namespace {

// A call of an object's function with one argument and what it must give:
// the result, the one script error it reports (naming a function and a
// line), where the debugger is shown it when attached, the count of a
// Reference handed as the argument after the call, and whether the one
// report is that of an initializer refusing its arguments.
struct KLRunCallRow {
	const char *fn;
	int arg; // -1: the Reference handed, counted after the call
	const char *expected;
	const char *report; // the one script error, or null: none
	const char *callee; // the function the report names
	int line; // the line it names
	int debugger_line; // the innermost line the debugger is shown
	int counts; // the count of the Reference handed, after the call (-1: none handed)
	const char *debugger_function; // the innermost function the debugger is shown; null: the callee
	bool refused; // the one report is p_refused below
};

// Runs the rows on a Reference running p_code, once without a debugger
// (the calls in the caller's loop) and once with one (the general calls),
// expecting the same of both; "kept" and "w" are emptied after each row.
void kl_run_rows_both_ways(const char *p_code, const char *p_path, const std::vector<KLRunCallRow> &p_rows, const char *p_refused = "") {
	for (const bool attached : { false, true }) {
		std::unique_ptr<KLRunErrorDebugger> debugger(attached ? new KLRunErrorDebugger : nullptr);
		kl_lang_test::MainThreadSetter::make_caller_main();
		KLRunWorld world;
		Ref<RIVoduda> s = kl_run_compile(p_code, p_path);
		Ref<Reference> o = Ref<Reference>(memnew(Reference));
		o->set_script(s.get_ref_ptr());
		const int objects = ObjectDB::get_object_count();
		for (const KLRunCallRow &r : p_rows) {
			SCOPED_TRACE(std::string(attached ? "debugger " : "") + r.fn + "(" + std::to_string(r.arg) + ")");
			Ref<Reference> handed = Ref<Reference>(memnew(Reference));
			OutputCapture capture;
			const Variant arg = r.arg < 0 ? Variant(handed) : Variant(r.arg);
			const Variant *args[] = { &arg };
			Variant::CallError err;
			const Variant got = o->call(StringName(r.fn), args, 1, err);
			EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
			EXPECT_EQ(kl_run_text(got), r.expected);
			if (r.counts >= 0) {
				EXPECT_EQ(handed->reference_get_count(), r.counts);
			}
			o->set("kept", Variant());
			o->set("w", Variant());
			if (r.refused) {
				EXPECT_EQ(capture.report_lines(), std::vector<std::string>{ p_refused });
				continue;
			}
			if (!attached) {
				EXPECT_EQ(capture.take(), r.report ? error_report(r.callee, p_path, r.line, r.report) : "");
				continue;
			}
			EXPECT_EQ(capture.take(), "");
			EXPECT_EQ(debugger->count, r.report ? 1 : 0);
			if (r.report) {
				EXPECT_EQ(debugger->error, r.report);
				EXPECT_EQ(debugger->line, r.debugger_line);
				// The debugger names the function alone, the report with its class.
				const std::string callee = r.debugger_function ? r.debugger_function : r.callee;
				EXPECT_EQ(debugger->function, callee.substr(callee.rfind('.') + 1));
			}
			debugger->count = 0;
		}
		// Everything the calls made is gone with them.
		EXPECT_EQ(ObjectDB::get_object_count(), objects);
	}
}

} // namespace

// Calls on another object held in a stack slot (a parameter, a local, a
// temporary) run in the caller's loop when no debugger is attached and
// through the general call when one is: both give the same results, the
// same errors with the same function and line, and leave the objects
// handed as arguments the same counts; an array's append through such a
// call takes its value as the call by name does.
TEST(KLFunctionRun, CallsOnOtherObjectsGiveWhatTheGeneralCallGives) {
	const char *const code =
			"extends Reference\n"
			"class Unit:\n"
			"\tvar hp = 10\n"
			"\tvar entries = []\n"
			"\tfunc hit(n):\n"
			"\t\thp -= n\n"
			"\t\treturn hp\n"
			"\tfunc take(x):\n"
			"\t\tentries.append(x)\n"
			"\t\treturn entries.size()\n"
			"\tfunc bad(x):\n"
			"\t\treturn x + 1\n"
			"\tfunc deep(o, n):\n"
			"\t\tif n == 0:\n"
			"\t\t\treturn 0\n"
			"\t\treturn o.deep(o, n - 1) + 1\n"
			"\tfunc sleeper(n):\n"
			"\t\tyield()\n"
			"\t\treturn n + 1\n"
			"\tfunc pair(a, b):\n"
			"\t\treturn [a, b]\n"
			"class Sub:\n"
			"\textends Unit\n"
			"\tfunc hit(n):\n"
			"\t\thp -= 2 * n\n"
			"\t\treturn hp\n"
			"var kept = null\n"
			"func helper(n):\n"
			"\treturn n * 3\n"
			"func plain(n):\n" // 30
			"\tvar u = Unit.new()\n"
			"\tu.hit(n)\n"
			"\treturn u.hit(n)\n"
			"func derived(n):\n"
			"\tvar u = Sub.new()\n"
			"\treturn u.hit(n)\n"
			"func temp_base(n):\n"
			"\treturn Unit.new().hit(n)\n"
			"func on_self(n):\n"
			"\tvar me = self\n" // 40
			"\treturn me.helper(n)\n"
			"func handed(r):\n"
			"\tvar u = Unit.new()\n"
			"\tu.take(r)\n"
			"\tu.take([r][0])\n"
			"\tkept = u\n"
			"\treturn u.take(u.pair(r, 1)[0])\n"
			"func base_in_args(n):\n"
			"\tvar u = Unit.new()\n"
			"\treturn u.pair(u, n)[0] == u\n" // 50
			"func too_many(n):\n"
			"\tvar u = Unit.new()\n"
			"\treturn [u.hit(n, 2), n]\n"
			"func goes_on(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar r = u.bad(\"s\")\n"
			"\treturn [r, n]\n"
			"func down(n):\n"
			"\tvar u = Unit.new()\n"
			"\treturn u.deep(u, n)\n" // 60
			"func wakes(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar st = u.sleeper(n)\n"
			"\treturn st.resume()\n"
			"func native(n):\n"
			"\tvar r = Reference.new()\n"
			"\treturn r.is_type(\"Reference\")\n"
			"func appended(r):\n"
			"\tvar a = []\n"
			"\ta.append(r)\n" // 70
			"\ta.push_back([r][0])\n"
			"\tvar got = a.append(Reference.new())\n"
			"\tkept = a\n"
			"\treturn [a.size(), got]\n";
	const char *const overflow = "Stack overflow: more than 1024 nested script calls (infinite recursion?).";
	const std::vector<KLRunCallRow> rows = {
		{ "plain", 3, "4", nullptr, nullptr, 0, 0, -1 },
		{ "derived", 2, "6", nullptr, nullptr, 0, 0, -1 }, // the derived script's function
		{ "temp_base", 4, "6", nullptr, nullptr, 0, 0, -1 },
		{ "on_self", 5, "15", nullptr, nullptr, 0, 0, -1 },
		// Held by the test's two values and by each of the three entries
		// the member keeps: the arguments moved out of temporaries
		// and the one copied out of the parameter count alike.
		{ "handed", -1, "3", nullptr, nullptr, 0, 0, 5 },
		{ "base_in_args", 1, "True", nullptr, nullptr, 0, 0, -1 },
		{ "too_many", 4, "", "Invalid call to function 'hit' in base 'Object'. Expected 1 arguments.", "too_many", 53, 53, -1 },
		{ "goes_on", 3, ", 3", "Invalid operands 'String' and 'int' in operator '+'.", "Unit.bad", 12, 12, -1 },
		{ "down", 500, "500", nullptr, nullptr, 0, 0, -1 },
		{ "down", 2000, "", overflow, "Unit.deep", 13, 16, -1 },
		{ "down", 7, "7", nullptr, nullptr, 0, 0, -1 }, // the overflow is over
		{ "wakes", 8, "9", nullptr, nullptr, 0, 0, -1 },
		{ "native", 1, "True", nullptr, nullptr, 0, 0, -1 }, // an engine method: the general call
		{ "appended", -1, "3, ", nullptr, nullptr, 0, 0, 4 },
	};
	kl_run_rows_both_ways(code, "res://other.kl", rows);
}

// Calls on another object in a stack slot that the call site's one entry
// does not serve, which the loop finds through the method cache: a site
// that meets instances of two scripts, and "call" with a name, in each form
// (the result dropped, into a slot, into the temporary that held the base)
// and on the running call's own object; a count the function does not take,
// a function that yields, a recursion past the depth where calls by name
// leave the loop, and a callee that empties the array holding its object
// (the address sanitizer sees an early deletion). Each site is reached
// more than once, so that its entry is made before the cache is asked.
// With and without a debugger (the general calls), the same results,
// reports and counts.
TEST(KLFunctionRun, CallsThroughTheMethodCacheGiveWhatTheGeneralCallGives) {
	const char *const code =
			"extends Reference\n"
			"class Unit:\n"
			"\tvar hp = 10\n"
			"\tvar kept = []\n"
			"\tfunc value(x):\n"
			"\t\treturn x + hp\n"
			"\tfunc keep(x):\n"
			"\t\tkept.append(x)\n"
			"\t\treturn kept.size()\n"
			"\tfunc pair(a, b):\n" // 10
			"\t\treturn a + b\n"
			"\tfunc drop(a):\n"
			"\t\ta.clear()\n"
			"\t\treturn hp\n"
			"\tfunc sleeper(n):\n"
			"\t\tyield()\n"
			"\t\treturn n + 1\n"
			"\tfunc deep(o, n):\n"
			"\t\tif n == 0:\n"
			"\t\t\treturn 0\n" // 20
			"\t\treturn o.call(\"deep\", o, n - 1) + 1\n"
			"class Sub:\n"
			"\textends Unit\n"
			"\tfunc value(x):\n"
			"\t\treturn x * 2 + hp\n"
			"var kept = null\n"
			"func helper(n):\n"
			"\treturn n * 3\n"
			"func mixed(n):\n"
			"\tvar s = 0\n" // 30
			"\tfor x in [Unit.new(), Sub.new(), Unit.new(), Sub.new()]:\n"
			"\t\ts += x.value(n)\n"
			"\treturn s\n"
			"func mixed_dropped(n):\n"
			"\tvar a = [Unit.new(), Sub.new(), Unit.new()]\n"
			"\tfor x in a:\n"
			"\t\tx.keep(n)\n"
			"\treturn a[0].kept.size() + a[1].kept.size()\n"
			"func mixed_base(n):\n"
			"\tvar items = [Unit.new(), Sub.new(), Unit.new(), Sub.new()]\n" // 40
			"\tvar s = 0\n"
			"\tvar i = 0\n"
			"\twhile i < 4:\n"
			"\t\ts += items[i].value(n)\n"
			"\t\ti += 1\n"
			"\treturn s\n"
			"func named(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar s = 0\n"
			"\tfor m in [\"value\", \"value\", \"keep\"]:\n" // 50
			"\t\ts += u.call(m, n)\n"
			"\treturn s\n"
			"func named_dropped(r):\n"
			"\tvar u = Unit.new()\n"
			"\tu.call(\"keep\", [r][0])\n"
			"\tu.call(\"keep\", r)\n"
			"\tu.call(\"keep\", r)\n"
			"\tkept = u\n"
			"\treturn u.kept.size()\n"
			"func named_base(n):\n" // 60
			"\tvar units = [Unit.new(), Sub.new()]\n"
			"\tvar s = 0\n"
			"\tfor k in range(4):\n"
			"\t\ts += units[k % 2].call(\"value\", n)\n"
			"\treturn s\n"
			"func named_self(n):\n"
			"\tvar me = self\n"
			"\tvar s = 0\n"
			"\tfor k in range(3):\n"
			"\t\ts += me.call(\"helper\", n)\n" // 70
			"\treturn s\n"
			"func named_count(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar s = 0\n"
			"\tfor m in [\"pair\", \"value\"]:\n"
			"\t\ts += u.call(m, n, 1)\n"
			"\treturn s\n"
			"func named_wakes(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar st = u.call(\"sleeper\", n)\n" // 80
			"\tst = u.call(\"sleeper\", n)\n"
			"\treturn st.resume()\n"
			"func named_deep(n):\n"
			"\tvar u = Unit.new()\n"
			"\treturn u.deep(u, n)\n"
			"func named_drop(n):\n"
			"\tvar s = 0\n"
			"\tfor k in range(2):\n"
			"\t\tvar a = [Unit.new()]\n"
			"\t\ts += a[0].call(\"drop\", a)\n" // 90
			"\treturn s\n"
			"class P2:\n"
			"\textends Sub\n"
			"\tfunc value(x):\n"
			"\t\treturn x * 3 + hp\n"
			"class P3:\n"
			"\textends Unit\n"
			"\tfunc value(x):\n"
			"\t\treturn x - 1\n"
			"class P4:\n" // 100
			"\textends P2\n"
			"class P5:\n"
			"\textends Unit\n"
			"\tfunc value(x):\n"
			"\t\treturn x * x\n"
			"class P6:\n"
			"\textends P5\n"
			"\tfunc value(x):\n"
			"\t\treturn x * x + 100\n"
			"class P7:\n" // 110
			"\textends Unit\n"
			"\tfunc value(x):\n"
			"\t\treturn 50 - x\n"
			"class P8:\n"
			"\textends P7\n"
			"class NoValue:\n"
			"\tvar hp = 1\n"
			"class TwoValue:\n"
			"\textends Unit\n"
			"\tfunc value(x, y):\n" // 120
			"\t\treturn x + y\n"
			"func kinds(n):\n"
			"\tvar all = [Unit.new(), Sub.new(), P2.new(), P3.new(), P4.new(), P5.new(), P6.new(), P7.new(), P8.new()]\n"
			"\tvar out = \"\"\n"
			"\tfor r in range(3):\n"
			"\t\tfor k in range(n):\n"
			"\t\t\tout += str(all[k].value(k + r)) + \" \"\n"
			"\treturn out\n"
			"func kinds_missing(n):\n"
			"\tvar all = [Unit.new(), Sub.new(), P3.new(), NoValue.new()]\n" // 130
			"\tvar s = 0\n"
			"\tfor k in range(8):\n"
			"\t\ts += all[k % n].value(k)\n"
			"\treturn s\n"
			"func kinds_count(n):\n"
			"\tvar all = [Unit.new(), Sub.new(), P3.new(), TwoValue.new()]\n"
			"\tvar s = 0\n"
			"\tfor k in range(8):\n"
			"\t\ts += all[k % n].value(k)\n"
			"\treturn s\n";
	const std::vector<KLRunCallRow> rows = {
		{ "mixed", 3, "58", nullptr, nullptr, 0, 0, -1 },
		{ "mixed_dropped", 3, "2", nullptr, nullptr, 0, 0, -1 },
		{ "mixed_base", 3, "58", nullptr, nullptr, 0, 0, -1 },
		{ "named", 3, "27", nullptr, nullptr, 0, 0, -1 },
		// Held by the test's two values and the three entries kept: the
		// argument moved out of its temporary and those copied alike.
		{ "named_dropped", -1, "3", nullptr, nullptr, 0, 0, 5 },
		{ "named_base", 3, "58", nullptr, nullptr, 0, 0, -1 },
		{ "named_self", 4, "36", nullptr, nullptr, 0, 0, -1 },
		{ "named_count", 3, "", "Invalid call to function 'value (via call)' in base 'Object'. Expected 1 arguments.", "named_count", 76, 76, -1 },
		{ "named_wakes", 8, "9", nullptr, nullptr, 0, 0, -1 },
		{ "named_deep", 100, "100", nullptr, nullptr, 0, 0, -1 },
		{ "named_drop", 1, "20", nullptr, nullptr, 0, 0, -1 },
		// One site meeting 2, 3, 5 and 9 scripts in turn, three rounds:
		// more than a site has ways, and scripts that inherit the method.
		{ "kinds", 2, "10 12 11 14 12 16 ", nullptr, nullptr, 0, 0, -1 },
		{ "kinds", 3, "10 12 16 11 14 19 12 16 22 ", nullptr, nullptr, 0, 0, -1 },
		{ "kinds", 5, "10 12 16 2 22 11 14 19 3 25 12 16 22 4 28 ", nullptr, nullptr, 0, 0, -1 },
		{ "kinds", 9, "10 12 16 2 22 25 136 43 42 11 14 19 3 25 36 149 42 41 12 16 22 4 28 49 164 41 40 ", nullptr, nullptr, 0, 0, -1 },
		// A script of the mix with no such function, and one whose function
		// takes another count: the general call's reports, once the site
		// holds the others.
		{ "kinds_missing", 3, "98", nullptr, nullptr, 0, 0, -1 },
		{ "kinds_missing", 4, "", "Invalid call. Unexisting function 'value' in base 'Object'.", "kinds_missing", 133, 133, -1 },
		{ "kinds_count", 4, "", "Invalid call to function 'value' in base 'Object'. Expected 2 arguments.", "kinds_count", 139, 139, -1 },
	};
	kl_run_rows_both_ways(code, "res://cache.kl", rows);
}

// A call on an array's element whose result goes into the temporary that
// held the element, the object the call runs on: the callee empties the
// array, which held the only other count of that object, then reads its
// members, hands itself out, keeps itself or yields. The object goes only
// once the call is over and nothing else holds it (the address sanitizer
// sees any earlier deletion), and the result lands where it would.
TEST(KLFunctionRun, CallsOnAnElementThatEmptiesItsArrayEndAsTheGeneralCallDoes) {
	const char *const code =
			"extends Reference\n"
			"class Unit:\n"
			"\tvar v = 5\n"
			"\tvar name = \"u\"\n"
			"\tfunc drop_v(a):\n"
			"\t\ta.clear()\n"
			"\t\treturn v\n"
			"\tfunc drop_name(a):\n"
			"\t\ta.clear()\n"
			"\t\treturn name + str(v)\n" // 10
			"\tfunc drop_self(a):\n"
			"\t\ta.clear()\n"
			"\t\treturn self\n"
			"\tfunc drop_arg(a, o):\n"
			"\t\ta.clear()\n"
			"\t\treturn o\n"
			"\tfunc drop_keep(a, k):\n"
			"\t\ta.clear()\n"
			"\t\tk.append(self)\n"
			"\t\treturn v\n" // 20
			"\tfunc drop_sleep(a):\n"
			"\t\ta.clear()\n"
			"\t\tyield()\n"
			"\t\treturn v + 1\n"
			"var kept = null\n"
			"func elem_v(n):\n"
			"\tfor i in range(2):\n"
			"\t\tvar a = [Unit.new()]\n"
			"\t\tn += a[0].drop_v(a)\n"
			"\treturn n\n" // 30
			"func elem_name(n):\n"
			"\tvar s = \"\"\n"
			"\tfor i in range(2):\n"
			"\t\tvar a = [Unit.new()]\n"
			"\t\ts += a[0].drop_name(a)\n"
			"\treturn s\n"
			"func elem_self(n):\n"
			"\tfor i in range(2):\n"
			"\t\tvar a = [Unit.new()]\n"
			"\t\tvar u = a[0].drop_self(a)\n" // 40
			"\t\tn += u.v\n"
			"\treturn n\n"
			"func elem_arg(n):\n"
			"\tvar t = 0\n"
			"\tfor i in range(2):\n"
			"\t\tvar a = [Unit.new(), Unit.new()]\n"
			"\t\ta[1].v = n + i\n"
			"\t\tvar got = a[0].drop_arg(a, a[1])\n"
			"\t\tt += got.v\n"
			"\treturn t\n" // 50
			"func elem_kept(n):\n"
			"\tvar k = []\n"
			"\tfor i in range(2):\n"
			"\t\tvar a = [Unit.new()]\n"
			"\t\tn += a[0].drop_keep(a, k)\n"
			"\treturn [n, k.size(), k[1].v]\n"
			"func elem_sleep(n):\n"
			"\tfor i in range(2):\n"
			"\t\tvar a = [Unit.new()]\n"
			"\t\tvar st = a[0].drop_sleep(a)\n" // 60
			"\t\tn += st.resume()\n"
			"\treturn n\n"
			"func local_base(n):\n"
			"\tfor i in range(2):\n"
			"\t\tvar u = Unit.new()\n"
			"\t\tvar a = [u]\n"
			"\t\tu = u.drop_v(a)\n"
			"\t\tn += u\n"
			"\treturn n\n";
	// Twice each, as a call reaches its function directly from its second
	// run on (the first fills the call's cache).
	const std::vector<KLRunCallRow> rows = {
		{ "elem_v", 3, "13", nullptr, nullptr, 0, 0, -1 },
		{ "elem_name", 1, "u5u5", nullptr, nullptr, 0, 0, -1 },
		{ "elem_self", 2, "12", nullptr, nullptr, 0, 0, -1 },
		{ "elem_arg", 9, "19", nullptr, nullptr, 0, 0, -1 },
		{ "elem_kept", 1, "11, 2, 5", nullptr, nullptr, 0, 0, -1 },
		{ "elem_sleep", 4, "16", nullptr, nullptr, 0, 0, -1 },
		{ "local_base", 2, "12", nullptr, nullptr, 0, 0, -1 },
	};
	kl_run_rows_both_ways(code, "res://drop.kl", rows);
}

// Calls on an array's element whose arguments are stack slots, constants,
// sums with an INT and other elements of the same array, which run on the
// element where it lies (KL_RUN_GET_CALL_BASE | KL_RUN_CALL_ELEMENT):
// members of the element and of an element argument read; a callee that
// drops the element from its array, so that the element's object lives by
// the call the frame counts alone (the address sanitizer sees an early
// deletion), then reads its members and the argument's; callees that name
// self (returned, kept, called on, yielding) or call out, which take the
// counted general way; a site
// that meets two scripts; an element with no script instance, one that is
// no object, an index outside the array, an error in the
// callee, an error in an argument's sum, arguments that are remainders
// and a remainder by zero. With and without a debugger (the
// general calls), the same results, reports and counts.
TEST(KLFunctionRun, CallsOnAnElementWhereItLiesGiveWhatTheGeneralCallGives) {
	const char *const code =
			"extends Reference\n"
			"class Unit:\n"
			"\tvar x = 1\n"
			"\tvar y = 2\n"
			"\tfunc dot(o):\n"
			"\t\treturn x * o.x + y * o.y\n"
			"\tfunc drop(a, o):\n"
			"\t\ta[0] = null\n"
			"\t\treturn x + o.x\n"
			"\tfunc drop_self(a):\n" // 10
			"\t\ta.clear()\n"
			"\t\treturn self\n"
			"\tfunc drop_keep(a, k):\n"
			"\t\ta.clear()\n"
			"\t\tk.append(self)\n"
			"\t\treturn y\n"
			"\tfunc on_self(n):\n"
			"\t\treturn twice(n)\n"
			"\tfunc twice(n):\n"
			"\t\treturn 2 * n + x\n" // 20
			"\tfunc sleeper(n):\n"
			"\t\tyield()\n"
			"\t\treturn n + y\n"
			"\tfunc bad(n):\n"
			"\t\treturn n + \"s\"\n"
			"class Sub:\n"
			"\textends Unit\n"
			"\tfunc dot(o):\n"
			"\t\treturn 10 * (x * o.x + y * o.y)\n"
			"var kept = null\n" // 30
			"func make(n):\n"
			"\tvar a = []\n"
			"\tfor i in range(n):\n"
			"\t\tvar u = Unit.new()\n"
			"\t\tu.x = i\n"
			"\t\tu.y = i + 1\n"
			"\t\ta.append(u)\n"
			"\treturn a\n"
			"func dots(n):\n"
			"\tvar a = make(n)\n" // 40
			"\tvar s = 0\n"
			"\tvar i = 1\n"
			"\twhile i < n:\n"
			"\t\ts += a[i].dot(a[i - 1])\n"
			"\t\ts += a[i - 1].dot(a[i])\n"
			"\t\ti += 1\n"
			"\treturn s\n"
			"func mixed(n):\n"
			"\tvar a = make(4)\n"
			"\ta[1] = Sub.new()\n" // 50
			"\tvar s = []\n"
			"\tfor r in range(2):\n"
			"\t\tvar i = 1\n"
			"\t\twhile i < 4:\n"
			"\t\t\ts.append(a[i].dot(a[i - 1]))\n"
			"\t\t\ti += 1\n"
			"\treturn s\n"
			"func drops(n):\n"
			"\tvar r = []\n"
			"\tfor i in range(2):\n" // 60
			"\t\tvar a = make(2)\n"
			"\t\tr.append([a[0].drop(a, a[1]), a[0], a[1].x])\n"
			"\treturn r\n"
			"func selves(n):\n"
			"\tvar k = []\n"
			"\tvar r = []\n"
			"\tfor i in range(2):\n"
			"\t\tvar a = make(n)\n"
			"\t\tvar u = a[1].drop_self(a)\n"
			"\t\tr.append(u.x)\n" // 70
			"\t\ta = make(n)\n"
			"\t\tr.append(a[1].drop_keep(a, k))\n"
			"\t\ta = make(n)\n"
			"\t\tr.append(a[1].on_self(i))\n"
			"\t\tr.append(a[1].sleeper(i).resume())\n"
			"\treturn [r, k.size(), k[1].y]\n"
			"func others(n):\n"
			"\tvar r = []\n"
			"\tfor i in range(2):\n"
			"\t\tvar a = [Reference.new(), {\"k\": i}]\n" // 80
			"\t\tr.append(a[0].is_type(\"Reference\"))\n"
			"\t\tr.append(a[1].size())\n"
			"\t\tr.append(a[0].is_type(\"Node\"))\n"
			"\treturn r\n"
			"func outside(n):\n"
			"\tvar a = make(2)\n"
			"\treturn a[n].dot(a[0])\n"
			"func fails(n):\n"
			"\tvar a = make(2)\n"
			"\tvar r = a[1].bad(n)\n" // 90
			"\treturn [r, n]\n"
			"func bad_index(n):\n"
			"\tvar a = make(2)\n"
			"\tvar i = \"s\"\n"
			"\treturn a[1].dot(a[i - 1])\n"
			"func remainders(n):\n"
			"\tvar a = make(n)\n"
			"\tvar s = 0\n"
			"\tfor i in range(n):\n"
			"\t\ts += a[i].twice(i % 3)\n" // 100
			"\treturn s\n"
			"func remainder_zero(n):\n"
			"\tvar a = make(2)\n"
			"\treturn a[1].twice(n % 0)\n";
	const std::vector<KLRunCallRow> rows = {
		// 2 * (the sum of i * (i - 1) + (i + 1) * i for i in 1..4)
		{ "dots", 5, "120", nullptr, nullptr, 0, 0, -1 },
		{ "dots", 1, "0", nullptr, nullptr, 0, 0, -1 },
		{ "mixed", 0, "20, 8, 18, 20, 8, 18", nullptr, nullptr, 0, 0, -1 },
		{ "drops", 0, "1, , 1, 1, , 1", nullptr, nullptr, 0, 0, -1 },
		{ "selves", 3, "1, 2, 1, 2, 1, 2, 3, 3, 2, 2", nullptr, nullptr, 0, 0, -1 },
		{ "others", 0, "True, 1, False, True, 1, False", nullptr, nullptr, 0, 0, -1 },
		{ "outside", 1, "2", nullptr, nullptr, 0, 0, -1 },
		{ "outside", 2, "", "Invalid get index '2' (on base: 'Array').", "outside", 87, 87, -1 },
		{ "fails", 4, ", 4", "Invalid operands 'int' and 'String' in operator '+'.", "Unit.bad", 25, 25, -1 },
		{ "bad_index", 0, "", "Invalid operands 'String' and 'int' in operator '-'.", "bad_index", 95, 95, -1 },
		// 2 * (i % 3) + i for i in 0..4: 0 + 3 + 6 + 3 + 6
		{ "remainders", 5, "18", nullptr, nullptr, 0, 0, -1 },
		{ "remainder_zero", 3, "", "Division By Zero in operator '%'.", "remainder_zero", 104, 104, -1 },
	};
	kl_run_rows_both_ways(code, "res://element.kl", rows);
}

// Calls by a name read from an array, `o.call(a[i], args)`, which look the
// name up where it lies in the array (KL_RUN_GET_CALL_NAME |
// KL_RUN_CALL_NAME): names that are texts, over the key they are read by;
// callees that change the array afterwards (another name there, the array
// emptied so that the next read is outside it); a name that is no text, an
// index outside, a name of no function, too few and too many arguments; a
// script with a "call" of its own, an object with no script, a dictionary's
// name, an element as the first argument of a function other than "call". With and without a debugger (the general calls), the same results
// and reports.
TEST(KLFunctionRun, CallsByANameFromAnArrayGiveWhatTheGeneralCallGives) {
	const char *const code =
			"extends Reference\n"
			"class Unit:\n"
			"\tvar bias = 1\n"
			"\tfunc add(a, b):\n"
			"\t\treturn a + b + bias\n"
			"\tfunc sub(a, b):\n"
			"\t\treturn a - b + bias\n"
			"\tfunc mul(a, b):\n"
			"\t\treturn a * b + bias\n"
			"\tfunc first(a, b):\n" // 10
			"\t\ta[0] = \"second\"\n"
			"\t\treturn b\n"
			"\tfunc second(a, b):\n"
			"\t\ta[0] = \"first\"\n"
			"\t\treturn 10 * b\n"
			"\tfunc clears(a, b):\n"
			"\t\ta.clear()\n"
			"\t\treturn b\n"
			"class Own:\n"
			"\textends Unit\n" // 20
			"\tfunc call(n, a, b):\n"
			"\t\treturn [n, a, b]\n"
			"var kept = null\n"
			"func names(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar names = [\"add\", \"sub\", \"mul\"]\n"
			"\tvar s = 0\n"
			"\tvar i = 0\n"
			"\twhile i < n:\n"
			"\t\ts += u.call(names[i % 3], i % 100, 3)\n" // 30
			"\t\ti += 1\n"
			"\treturn s\n"
			"func renamed(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar a = [\"first\"]\n"
			"\tvar r = []\n"
			"\tvar j = 0\n"
			"\tfor i in range(n):\n"
			"\t\tr.append(u.call(a[j], a, i + 1))\n"
			"\treturn [r, a]\n" // 40
			"func cleared(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar a = [\"clears\", \"add\"]\n"
			"\tvar r = []\n"
			"\tfor i in range(n):\n"
			"\t\tr.append(u.call(a[i], a, i))\n"
			"\treturn r\n"
			"func picked(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar a = [7, \"add\", \"nope\", \"sub\"]\n" // 50
			"\treturn u.call(a[n], n % 100, 2)\n"
			"func fewer(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar a = [\"add\"]\n"
			"\treturn u.call(a[n], 1)\n"
			"func more(n):\n"
			"\tvar u = Unit.new()\n"
			"\tvar a = [\"add\"]\n"
			"\treturn u.call(a[n], 1, 2, 3)\n"
			"func others(n):\n" // 60
			"\tvar own = Own.new()\n"
			"\tvar plain = Reference.new()\n"
			"\tvar u = Unit.new()\n"
			"\tvar a = [\"add\", \"is_type\"]\n"
			"\tvar d = {0: \"sub\"}\n"
			"\tvar b = [5]\n"
			"\treturn [own.call(a[n], 1, 2), plain.call(a[n + 1], \"Reference\"), u.call(d[n], 5, 2), u.add(b[n], 2)]\n";
	const std::vector<KLRunCallRow> rows = {
		// (0 + 3) + (1 - 3) + 2 * 3 + (3 + 3) + (4 - 3) + 5 * 3 + (6 + 3), each + 1
		{ "names", 7, "45", nullptr, nullptr, 0, 0, -1 },
		{ "names", 0, "0", nullptr, nullptr, 0, 0, -1 },
		{ "renamed", 4, "1, 20, 3, 40, first", nullptr, nullptr, 0, 0, -1 },
		{ "cleared", 1, "0", nullptr, nullptr, 0, 0, -1 },
		{ "cleared", 2, "", "Invalid get index '1' (on base: 'Array').", "cleared", 46, 46, -1 },
		{ "picked", 1, "4", nullptr, nullptr, 0, 0, -1 },
		{ "picked", 3, "2", nullptr, nullptr, 0, 0, -1 },
		{ "picked", 0, "", "Invalid type in function '7 (via call)' in base 'Object'. Cannot convert argument 0 from Nil to String.", "picked", 51, 51, -1 },
		{ "picked", 2, "", "Invalid call. Unexisting function 'nope (via call)' in base 'Object'.", "picked", 51, 51, -1 },
		{ "picked", 4, "", "Invalid get index '4' (on base: 'Array').", "picked", 51, 51, -1 },
		{ "fewer", 0, "", "Invalid call to function 'add (via call)' in base 'Object'. Expected 2 arguments.", "fewer", 55, 55, -1 },
		{ "more", 0, "", "Invalid call to function 'add (via call)' in base 'Object'. Expected 2 arguments.", "more", 59, 59, -1 },
		{ "others", 0, "add, 1, 2, True, 4, 8", nullptr, nullptr, 0, 0, -1 },
	};
	kl_run_rows_both_ways(code, "res://named.kl", rows);
}

// "new" on a class constant runs the initializer in the caller's loop when
// no debugger is attached and through the general call when one is: the
// same objects, members, counts and reports, also for a script with a
// "new" of its own, a class of no Reference and a constant that is no
// script.
TEST(KLFunctionRun, NewInTheCallersLoopMakesWhatTheGeneralCallMakes) {
	const char *const code =
			"extends Reference\n"
			"class Unit:\n"
			"\tvar x = 0.0\n"
			"\tvar y = 1.5\n"
			"\tvar tag = 0\n"
			"\tvar name = \"u\"\n"
			"\tvar items = []\n"
			"\tfunc _init(p_x, p_tag = 7):\n"
			"\t\tx = p_x\n"
			"\t\ttag = p_tag\n" // 10
			"\t\titems.append(p_tag)\n"
			"\tfunc text():\n"
			"\t\treturn str([x, y, tag, name, items])\n"
			"class Bad:\n"
			"\tvar a = 1\n"
			"\tvar b = 2\n"
			"\tfunc _init(s):\n"
			"\t\ta = 5\n"
			"\t\tb = s + 1\n"
			"\t\ta = 9\n" // 20
			"class Plain:\n"
			"\tvar a = 3\n"
			"\tvar b = [1]\n"
			"class Derived:\n"
			"\textends Plain\n"
			"\tvar c = 5\n"
			"class Gives:\n"
			"\tvar a = 1\n"
			"\tfunc _init():\n"
			"\t\ta = 2\n" // 30
			"\t\treturn 5\n"
			"class Sleepy:\n"
			"\tvar v = 1\n"
			"\tfunc _init():\n"
			"\t\tv = 2\n"
			"\t\tyield()\n"
			"\t\tv = 3\n"
			"class Nest:\n"
			"\tvar inner = null\n"
			"\tfunc _init(k, outer):\n" // 40
			"\t\tif k > 0:\n"
			"\t\t\tinner = outer.nest(k - 1)\n"
			"\tfunc depth():\n"
			"\t\tif inner == null:\n"
			"\t\t\treturn 0\n"
			"\t\treturn inner.depth() + 1\n"
			"var kept = null\n"
			"var w = null\n"
			"func nest(k):\n"
			"\treturn Nest.new(k, self)\n" // 50
			"func unit(n):\n"
			"\treturn Unit.new(n * 0.5, n).text()\n"
			"func unit_default(n):\n"
			"\tvar u = Unit.new(n)\n"
			"\treturn u.text()\n"
			"func units(n):\n"
			"\tvar a = []\n"
			"\tfor i in range(n):\n"
			"\t\ta.append(Unit.new(i))\n"
			"\treturn [a.size(), a[0] != a[1], a[n - 1].x]\n" // 60
			"func too_few(n):\n"
			"\treturn [Unit.new(), n]\n"
			"func too_many(n):\n"
			"\treturn [Unit.new(1, 2, 3), n]\n"
			"func bad(n):\n"
			"\tvar o = Bad.new(\"s\")\n"
			"\treturn [o.a, o.b, n]\n"
			"func plain(n):\n"
			"\tvar d = Derived.new()\n"
			"\treturn [Plain.new().a, d.a, d.b, d.c]\n" // 70
			"func gives(n):\n"
			"\treturn Gives.new().a\n"
			"func sleepy(n):\n"
			"\tvar s = Sleepy.new()\n"
			"\tw = weakref(s)\n"
			"\treturn s.v\n"
			"func freed(n):\n"
			"\tsleepy(n)\n"
			"\treturn w.get_ref() == null\n"
			"func dropped(n):\n" // 80
			"\tUnit.new(n)\n"
			"\tvar u = Unit.new(n)\n"
			"\tw = weakref(u)\n"
			"\tu = null\n"
			"\treturn w.get_ref() == null\n"
			"func handed(r):\n"
			"\tkept = Unit.new(1, r)\n"
			"\tUnit.new(2, r)\n"
			"\treturn kept.tag == r\n"
			"func nested(n):\n" // 90
			"\treturn nest(n).depth()\n"
			"class Own:\n"
			"\tstatic func new():\n"
			"\t\treturn 42\n"
			"class Loop:\n"
			"\textends MainLoop\n"
			"\tvar v = 4\n"
			"const K = 5\n"
			"func own(n):\n"
			"\tvar o = Own.new()\n" // 100
			"\treturn [o, n]\n"
			"func loop(n):\n"
			"\tvar o = Loop.new()\n"
			"\tvar v = o.v\n"
			"\to.free()\n"
			"\treturn [v, n]\n"
			"func not_script(n):\n"
			"\tvar o = K.new()\n"
			"\treturn [o, n]\n";
	const char *const overflow = "Stack overflow: more than 1024 nested script calls (infinite recursion?).";
	const char *const refused = "ERROR: _create_instance: Condition ' err.error!=Variant::CallError::CALL_OK ' is true. returned: __null";
	const std::vector<KLRunCallRow> rows = {
		{ "unit", 5, "2.5, 1.5, 5, u, 5", nullptr, nullptr, 0, 0, -1, nullptr, false },
		{ "unit_default", 3, "3, 1.5, 7, u, 7", nullptr, nullptr, 0, 0, -1, nullptr, false },
		{ "units", 50, "50, True, 49", nullptr, nullptr, 0, 0, -1, nullptr, false },
		{ "too_few", 1, ", 1", nullptr, nullptr, 0, 0, -1, nullptr, true },
		{ "too_many", 2, ", 2", nullptr, nullptr, 0, 0, -1, nullptr, true },
		{ "bad", 3, "5, 2, 3", "Invalid operands 'String' and 'int' in operator '+'.", "Bad._init", 19, 19, -1, nullptr, false },
		{ "plain", 0, "3, 3, 1, 5", nullptr, nullptr, 0, 0, -1, nullptr, false },
		{ "gives", 0, "2", nullptr, nullptr, 0, 0, -1, nullptr, false },
		{ "sleepy", 0, "2", nullptr, nullptr, 0, 0, -1, nullptr, false },
		{ "freed", 0, "True", nullptr, nullptr, 0, 0, -1, nullptr, false }, // the object and the yield's state that held it
		{ "dropped", 4, "True", nullptr, nullptr, 0, 0, -1, nullptr, false },
		// Held by the test's two values and by the kept object's member
		// and array entry; the object dropped gives its counts back.
		{ "handed", -1, "True", nullptr, nullptr, 0, 0, 4, nullptr, false },
		{ "nested", 300, "300", nullptr, nullptr, 0, 0, -1, nullptr, false },
		{ "nested", 600, "", overflow, "Nest._init", 40, 50, -1, "nest", false },
		{ "nested", 20, "20", nullptr, nullptr, 0, 0, -1, nullptr, false }, // the overflow is over
		{ "own", 1, "42, 1", nullptr, nullptr, 0, 0, -1, nullptr, false }, // the script's own "new"
		{ "loop", 2, "4, 2", nullptr, nullptr, 0, 0, -1, nullptr, false }, // no Reference: the general call
		{ "not_script", 3, "", "Invalid call. Unexisting function 'new' in base 'int'.", "not_script", 108, 108, -1, nullptr, false },
	};
	// Each row twice: the first call of a function fills the sites of its
	// class constants, which the second one's "new" reads.
	std::vector<KLRunCallRow> twice;
	for (const KLRunCallRow &r : rows) {
		twice.push_back(r);
		twice.push_back(r);
	}
	kl_run_rows_both_ways(code, "res://new.kl", twice, refused);
}

// sqrt of a REAL is computed in the loop; every other argument, and a
// destination holding a value to release, takes KLFunctions::call: both
// give what KLFunctions::call gives.
TEST(KLFunctionRun, SqrtGivesWhatTheBuiltInCallGives) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"var m = 0.0\n"
			"func root(v):\n"
			"\treturn sqrt(v)\n"
			"func root_into(v):\n"
			"\tvar r = \"held\"\n"
			"\tr = sqrt(v)\n"
			"\treturn r\n"
			"func root_member(v):\n"
			"\tm = v\n"
			"\tm = sqrt(m)\n"
			"\treturn m\n");
	const Variant values[] = { 2.0, 0.0, -0.0, -1.0, 1e308, 0.25, 4, -4, true, String("9"), Variant() };
	for (const Variant &v : values) {
		SCOPED_TRACE(kl_run_text(v) + " " + Variant::get_type_name(v.get_type()).utf8().get_data());
		Variant expected;
		Variant::CallError err;
		const Variant *args[1] = { &v };
		KLFunctions::call(KLFunctions::MATH_SQRT, args, 1, expected, err);
		ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
		const std::string want = std::string(Variant::get_type_name(expected.get_type()).utf8().get_data()) + " " + kl_run_text(expected);
		OutputCapture capture;
		for (const char *method : { "root", "root_into", "root_member" }) {
			Variant::CallError call_err;
			const Variant r = o->call(StringName(method), args, 1, call_err); // a NIL too: one argument
			EXPECT_EQ(call_err.error, Variant::CallError::CALL_OK) << method;
			EXPECT_EQ(std::string(Variant::get_type_name(r.get_type()).utf8().get_data()) + " " + kl_run_text(r), want) << method;
			EXPECT_EQ(std::signbit(double(r)), std::signbit(double(expected))) << method;
		}
		EXPECT_TRUE(capture.errors().empty());
	}
}

// An operator whose temporary slot still holds an object (a local of a
// scope the loop left held it there) gives what evaluate gives, numbers
// and errors alike, and leaves no count on that object behind.
TEST(KLFunctionRun, OperatorsIntoASlotThatStillHoldsAValueGiveWhatEvaluateGives) {
	KLRunWorld world;
	// The second step's operator writes the slot the first step's `held` left.
	std::string code = "extends Reference\n";
	for (const KLRunArith &op : kl_run_arith)
		code += std::string("func ") + op.name + "(o, a, b):\n\tvar r = []\n\tfor i in range(2):\n\t\tif i == 1:\n\t\t\tr.append(a " + op.text + " b)\n\t\tvar held = o\n\treturn r\n";
	Ref<Reference> o = kl_run_object(code);
	Ref<Reference> held = Ref<Reference>(memnew(Reference));
	const Variant object = held;
	for (const std::array<Variant, 2> &pair : kl_run_fused_pairs()) {
		for (const KLRunArith &op : kl_run_arith) {
			SCOPED_TRACE(std::string(op.name) + "(" + kl_run_text(pair[0]) + ", " + kl_run_text(pair[1]) + ")");
			bool valid;
			const std::string expected = kl_run_expected(op.op, pair[0], pair[1], valid);
			OutputCapture capture;
			const Variant r = kl_run_call3(o.ptr(), op.name, object, pair[0], pair[1]);
			if (valid) {
				ASSERT_EQ(r.get_type(), Variant::ARRAY);
				const Array got = r;
				ASSERT_EQ(got.size(), 1);
				EXPECT_EQ(kl_run_typed(got[0]), expected);
				EXPECT_TRUE(capture.errors().empty());
			} else {
				ASSERT_EQ(capture.errors().size(), 1u);
				EXPECT_EQ(capture.errors()[0], expected);
			}
			EXPECT_EQ(held->reference_get_count(), 2); // held's and object's
		}
	}
}

// An operator stored into a member of an object in a variable (`o.m op= b`,
// `o.m = a op b`, the operator and the store run as one) gives what the two
// instructions give apart: the value evaluate gives in the member, the
// setter run, a dictionary's key, a member that held a String replaced,
// and the store's error on an object without the member or a freed one.
TEST(KLFunctionRun, OperatorsStoredIntoAMemberGiveWhatTheGeneralWayGives) {
	KLRunWorld world;
	std::string code =
			"extends Reference\n"
			"class A:\n"
			"\tvar pad = 0\n"
			"\tvar m = 0\n"
			"class G:\n"
			"\tvar writes = 0\n"
			"\tvar m = 0 setget set_m\n"
			"\tfunc set_m(v):\n"
			"\t\twrites += 1\n"
			"\t\tm = v\n"
			"func make_a():\n"
			"\treturn A.new()\n"
			"func make_g():\n"
			"\treturn G.new()\n"
			"func plain_store(o, a, b):\n"
			"\to.m = a + b\n" // line 16
			"func freed_store(a, b):\n"
			"\tvar n = MainLoop.new()\n"
			"\tn.free()\n"
			"\tn.m = a + b\n"; // line 20
	for (const KLRunArith &op : kl_run_arith) {
		// o.m op= b after o.m = a; o.m = a op b over a number, over a String.
		code += std::string("func ") + op.name + "_in(o, a, b):\n\to.m = a\n\to.m " + op.text + "= b\n\treturn o.m\n";
		code += std::string("func ") + op.name + "_to(o, a, b):\n\to.m = 0.0\n\to.m = a " + op.text + " b\n\treturn o.m\n";
		code += std::string("func ") + op.name + "_over(o, a, b):\n\to.m = \"held\"\n\to.m = a " + op.text + " b\n\treturn o.m\n";
	}
	Ref<Reference> o = kl_run_object(code);
	const Variant a = o->call("make_a"), g = o->call("make_g");
	Dictionary d(true);
	const Variant dict = d;
	int g_writes = 0;
	for (const Variant *base : { &a, &g, &dict }) {
		for (const std::array<Variant, 2> &pair : kl_run_fused_pairs()) {
			for (const KLRunArith &op : kl_run_arith) {
				bool valid;
				const std::string expected = kl_run_expected(op.op, pair[0], pair[1], valid);
				for (const char *form : { "_in", "_to", "_over" }) {
					SCOPED_TRACE(std::string(op.name) + form + "(" + kl_run_text(*base) + ", " + kl_run_text(pair[0]) + ", " + kl_run_text(pair[1]) + ")");
					OutputCapture capture;
					const Variant r = kl_run_call3(o.ptr(), std::string(op.name) + form, *base, pair[0], pair[1]);
					if (base == &g)
						g_writes += valid ? 2 : 1; // the first store always; the second when the operator gave a value
					if (valid) {
						EXPECT_EQ(kl_run_typed(r), expected);
						const Variant stored = base == &dict ? d["m"] : Object::cast_to<Object>(*base)->get("m");
						EXPECT_EQ(kl_run_text(stored), kl_run_text(r));
						EXPECT_EQ(stored.get_type(), r.get_type());
						EXPECT_TRUE(capture.errors().empty());
					} else {
						ASSERT_EQ(capture.errors().size(), 1u);
						EXPECT_EQ(capture.errors()[0], expected);
					}
				}
			}
		}
	}
	EXPECT_EQ(int(Object::cast_to<Object>(g)->get("writes")), g_writes);
	EXPECT_EQ(int(Object::cast_to<Object>(a)->get("pad")), 0); // the slot beside is untouched

	kl_run_expect_member_errors(o.ptr(), "store", "set");
}

// A member of an object in a variable read straight into an operator
// (`o.m op b`, `a op o.m`, alone, into a variable, with a constant) gives
// what the read and the operator give apart: the value evaluate gives, the
// getter run, a dictionary's key, and the read's error on an object
// without the member or a freed one.
TEST(KLFunctionRun, MembersReadIntoOperatorsGiveWhatTheGeneralWayGives) {
	KLRunWorld world;
	std::string code =
			"extends Reference\n"
			"class A:\n"
			"\tvar pad = 0\n"
			"\tvar m = 0\n"
			"class G:\n"
			"\tvar reads = 0\n"
			"\tvar m = 0 setget , get_m\n"
			"\tfunc get_m():\n"
			"\t\treads += 1\n"
			"\t\treturn m\n"
			"func make_a():\n"
			"\treturn A.new()\n"
			"func make_g():\n"
			"\treturn G.new()\n"
			"func plain_read(o, a, b):\n"
			"\treturn o.m * b\n" // line 16
			"func freed_read(a, b):\n"
			"\tvar n = MainLoop.new()\n"
			"\tn.free()\n"
			"\treturn a + n.m\n" // line 20
			"var m = 0\n"
			"var own = 0\n";
	// Each form with the member set to a first; b the other operand, or the
	// form's constant (3 and 0.5, an INT's own form and a REAL's), or the
	// running object's own member set to b (either side, the result
	// returned or assigned).
	const struct {
		const char *suffix, *body;
		bool member_left;
		Variant constant;
	} forms[] = {
		{ "_l", "\treturn o.m OP b\n", true, Variant() },
		{ "_r", "\treturn b OP o.m\n", false, Variant() },
		{ "_la", "\tvar r = o.m OP b\n\treturn r\n", true, Variant() },
		{ "_ra", "\tvar r = b OP o.m\n\treturn r\n", false, Variant() },
		{ "_k", "\treturn o.m OP 3\n", true, 3 },
		{ "_kr", "\tvar r = 0.5 OP o.m\n\treturn r\n", false, 0.5 },
		{ "_ol", "\town = b\n\treturn o.m OP own\n", true, Variant() },
		{ "_or", "\town = b\n\treturn own OP o.m\n", false, Variant() },
		{ "_ora", "\town = b\n\tvar r = own OP o.m\n\treturn r\n", false, Variant() },
	};
	for (const KLRunArith &op : kl_run_arith) {
		for (const auto &form : forms) {
			std::string body = form.body;
			body.replace(body.find("OP"), 2, op.text);
			code += std::string("func ") + op.name + form.suffix + "(o, a, b):\n\to.m = a\n" + body;
		}
	}
	Ref<Reference> o = kl_run_object(code);
	const Variant a = o->call("make_a"), g = o->call("make_g");
	Dictionary d(true);
	const Variant dict = d;
	const Variant self = o;
	int g_reads = 0;
	for (const Variant *base : { &a, &g, &dict, &self }) {
		for (const std::array<Variant, 2> &pair : kl_run_fused_pairs()) {
			for (const KLRunArith &op : kl_run_arith) {
				for (const auto &form : forms) {
					const Variant other = form.constant.get_type() == Variant::NIL ? pair[1] : form.constant;
					SCOPED_TRACE(std::string(op.name) + form.suffix + "(" + kl_run_text(*base) + ", " + kl_run_text(pair[0]) + ", " + kl_run_text(other) + ")");
					bool valid;
					const std::string expected = form.member_left ? kl_run_expected(op.op, pair[0], other, valid) : kl_run_expected(op.op, other, pair[0], valid);
					OutputCapture capture;
					const Variant r = kl_run_call3(o.ptr(), std::string(op.name) + form.suffix, *base, pair[0], pair[1]);
					if (base == &g)
						g_reads++;
					if (valid) {
						EXPECT_EQ(kl_run_typed(r), expected);
						EXPECT_TRUE(capture.errors().empty());
					} else {
						ASSERT_EQ(capture.errors().size(), 1u);
						EXPECT_EQ(capture.errors()[0], expected);
					}
				}
			}
		}
	}
	EXPECT_EQ(int(Object::cast_to<Object>(g)->get("reads")), g_reads); // the getter ran once a call

	kl_run_expect_member_errors(o.ptr(), "read", "get");
}

// A member of an object in a variable updated by an operator (`o.m op= b`,
// `o.m op= b * c`, `o.m op= b * 2`, `o.m op= b * o.n`, the reads, the
// operators and the store run as one) gives what the instructions give
// apart: the value evaluate gives in the member, the getter and the setter
// each run once, a dictionary's key, the middle operator's error before
// the outer one's, and the read's error on an object without the member or
// a freed one.
TEST(KLFunctionRun, MemberUpdatesGiveWhatTheGeneralWayGives) {
	KLRunWorld world;
	std::string code =
			"extends Reference\n"
			"class A:\n"
			"\tvar pad = 0\n"
			"\tvar m = 0\n"
			"\tvar n = 0\n"
			"class G:\n"
			"\tvar n = 0\n"
			"\tvar calls = 0\n"
			"\tvar m = 0 setget set_m, get_m\n"
			"\tfunc set_m(v):\n"
			"\t\tcalls += 1\n"
			"\t\tm = v\n"
			"\tfunc get_m():\n"
			"\t\tcalls += 10\n"
			"\t\treturn m\n"
			"func make_a():\n"
			"\treturn A.new()\n"
			"func make_g():\n"
			"\treturn G.new()\n"
			"func plain_update(o, a, b):\n"
			"\to.m += a * b\n" // line 21
			"func freed_update(a, b):\n"
			"\tvar n = MainLoop.new()\n"
			"\tn.free()\n"
			"\tn.m -= a * n.n\n"; // line 25
	// Each form with the member set to a first; the middle operator and
	// its operands (b and c, c a constant, a local or the member n, on
	// the left or the right), none for `o.m op= b`.
	const struct {
		const char *suffix, *body;
		Variant c;
		Variant::Operator middle;
		bool c_left;
	} forms[] = {
		{ "_y", "\to.m OP= b\n", Variant(), Variant::OP_MAX, false },
		{ "_v", "\tvar c = 3\n\to.m OP= b * c\n", 3, Variant::OP_MULTIPLY, false },
		{ "_i", "\to.m OP= b * 2\n", 2, Variant::OP_MULTIPLY, false },
		{ "_k", "\to.m OP= b / 0.5\n", 0.5, Variant::OP_DIVIDE, false },
		{ "_n", "\to.n = 0.5\n\to.m OP= b * o.n\n", 0.5, Variant::OP_MULTIPLY, false },
		{ "_nl", "\to.n = 3\n\to.m OP= o.n - b\n", 3, Variant::OP_SUBSTRACT, true },
	};
	for (const KLRunArith &op : kl_run_arith) {
		for (const auto &form : forms) {
			std::string body = form.body;
			body.replace(body.find("OP"), 2, op.text);
			code += std::string("func ") + op.name + form.suffix + "(o, a, b):\n\to.m = a\n" + body + "\treturn o.m\n";
		}
	}
	Ref<Reference> o = kl_run_object(code);
	const Variant a = o->call("make_a"), g = o->call("make_g");
	Dictionary d(true);
	const Variant dict = d;
	for (const Variant *base : { &a, &g, &dict }) {
		for (const std::array<Variant, 2> &pair : kl_run_fused_pairs()) {
			for (const KLRunArith &op : kl_run_arith) {
				for (const auto &form : forms) {
					SCOPED_TRACE(std::string(op.name) + form.suffix + "(" + kl_run_text(*base) + ", " + kl_run_text(pair[0]) + ", " + kl_run_text(pair[1]) + ")");
					// The middle operator's value or error, then the outer one's.
					bool valid = true;
					Variant y = pair[1];
					std::string expected;
					if (form.middle != Variant::OP_MAX) {
						const Variant &l = form.c_left ? form.c : pair[1], &r = form.c_left ? pair[1] : form.c;
						expected = kl_run_expected(form.middle, l, r, valid);
						Variant::evaluate(form.middle, l, r, y, valid);
					}
					if (valid)
						expected = kl_run_expected(op.op, pair[0], y, valid);
					OutputCapture capture;
					const int calls_before = int(Object::cast_to<Object>(g)->get("calls"));
					const Variant r = kl_run_call3(o.ptr(), std::string(op.name) + form.suffix, *base, pair[0], pair[1]);
					// Store a, read; then the store and the read back.
					EXPECT_EQ(int(Object::cast_to<Object>(g)->get("calls")) - calls_before, base != &g ? 0 : valid ? 1 + 10 + 1 + 10
																												   : 1 + 10);
					const Variant stored = base == &dict ? d["m"] : Object::cast_to<Object>(*base)->get("m");
					if (valid) {
						EXPECT_EQ(kl_run_typed(r), expected);
						EXPECT_EQ(kl_run_typed(stored), expected);
						EXPECT_TRUE(capture.errors().empty());
					} else {
						EXPECT_EQ(kl_run_typed(stored), kl_run_typed(pair[0])); // the store never ran
						ASSERT_EQ(capture.errors().size(), 1u);
						EXPECT_EQ(capture.errors()[0], expected);
					}
				}
			}
		}
	}
	EXPECT_EQ(int(Object::cast_to<Object>(a)->get("pad")), 0); // the slot beside is untouched

	OutputCapture capture;
	const std::string on = "Invalid get index 'm' (on base: '";
	Object *plain = memnew(Object);
	const Variant held = plain;
	kl_run_call3(o.ptr(), "plain_update", held, 1, 2);
	EXPECT_EQ(capture.take(), error_report("plain_update", "res://run.kl", 21, (on + "Object').").c_str()));
	memdelete(plain);
	kl_run_call3(o.ptr(), "plain_update", held, 1.5, 2.5);
	EXPECT_EQ(capture.take(), error_report("plain_update", "res://run.kl", 21, (on + "previously freed instance').").c_str()));
	EXPECT_EQ(kl_run_call2(o.ptr(), "freed_update", 1, 2).get_type(), Variant::NIL);
	EXPECT_EQ(capture.take(), error_report("freed_update", "res://run.kl", 25, (on + "previously freed instance').").c_str()));
}

// Calls by a name that is a value (call() with a name on another object
// and on self, a FuncRef's call_func) and a call at a site that meets two
// scripts give the results and the reports, word for word and at their
// lines, that the call by name through the engine gives; the texts are
// those the engine gave before such calls ran in the caller's loop.
TEST(KLFunctionRun, CallsByANameThatIsAValueGiveWhatTheCallByNameGives) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"class U:\n"
			"\textends Reference\n"
			"\tvar w = 1\n"
			"\tfunc add(a, b):\n"
			"\t\treturn a + b + w\n"
			"\tfunc free():\n"
			"\t\treturn 5\n"
			"class V:\n"
			"\textends U\n"
			"\tfunc add(a, b):\n"
			"\t\treturn a * b + w\n"
			"var u = U.new()\n"
			"var v = V.new()\n"
			"func named(n):\n" // line 15
			"\tvar x = u\n"
			"\treturn x.call(n, 1, 2)\n"
			"func named_count(n):\n"
			"\tvar x = u\n"
			"\treturn x.call(\"add\", n)\n" // line 20
			"func named_not_text():\n"
			"\tvar x = u\n"
			"\treturn x.call(7, 1, 2)\n"
			"func on_self(n):\n"
			"\treturn call(n, 3)\n" // line 25
			"func helper(x):\n"
			"\treturn x * 2\n"
			"func by_ref(n):\n"
			"\tvar f = funcref(u, n)\n"
			"\treturn f.call_func(1, 2)\n" // line 30
			"func by_ref_count():\n"
			"\tvar f = funcref(u, \"add\")\n"
			"\treturn f.call_func(1)\n"
			"func by_ref_to(x):\n"
			"\tvar f = funcref(x, \"add\")\n" // line 35
			"\treturn f.call_func(3, 4)\n"
			"func mixed():\n"
			"\tvar s = 0\n"
			"\tfor x in [u, v, u, v]:\n"
			"\t\ts += x.add(2, 5)\n" // line 40
			"\treturn s\n");
	const char *const path = "res://run.kl";
	const std::string free_refused = "Can't 'free' a reference-counted object; it is deleted when its last reference is released.";
	struct Row {
		const char *function;
		Variant argument; // NIL: none
		const char *result;
		int line; // of the report; 0: none
		const char *report;
		bool refused_free; // the engine's refusal to free comes first
	} rows[] = {
		{ "named", String("add"), "4", 0, "", false },
		{ "named", String("nope"), "", 17, "Invalid call. Unexisting function 'nope (via call)' in base 'Object'.", false },
		{ "named", String("free"), "", 17, "Invalid call. Unexisting function 'free (via call)' in base 'Object'.", true },
		{ "named", String(""), "", 17, "Invalid call. Unexisting function ' (via call)' in base 'Object'.", false },
		{ "named_count", 1, "", 20, "Invalid call to function 'add (via call)' in base 'Object'. Expected 2 arguments.", false },
		{ "named_not_text", Variant(), "", 23, "Invalid type in function '7 (via call)' in base 'Object'. Cannot convert argument 0 from Nil to String.", false },
		{ "on_self", String("helper"), "6", 0, "", false },
		{ "on_self", String("add"), "", 25, "Invalid call. Unexisting function 'add (via call)' in base 'Object'.", false },
		{ "by_ref", String("add"), "4", 0, "", false },
		{ "by_ref", String("nope"), "", 30, "Invalid call. Unexisting function 'call_func' in base 'Object'.", false },
		{ "by_ref_count", Variant(), "", 33, "Invalid call to function 'call_func' in base 'Object'. Expected 2 arguments.", false },
		{ "mixed", Variant(), "38", 0, "", false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.function) + "(" + kl_run_text(r.argument) + ")");
		OutputCapture capture;
		Variant::CallError err;
		const Variant *args[1] = { &r.argument };
		const Variant result = o->call(r.function, args, r.argument.get_type() == Variant::NIL ? 0 : 1, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(kl_run_text(result), r.result);
		std::vector<std::string> expected;
		if (r.refused_free)
			expected.push_back(free_refused);
		if (r.line)
			expected.push_back(r.report);
		EXPECT_EQ(capture.errors(), expected);
		if (r.line && !r.refused_free) {
			EXPECT_EQ(capture.take(), error_report(r.function, path, r.line, r.report));
		}
	}
	// A FuncRef's target of either script, and one freed meanwhile.
	Ref<Reference> plain = kl_run_object("extends Reference\nfunc add(a, b):\n\treturn a - b\n");
	EXPECT_EQ(kl_run_text(o->call("by_ref_to", plain)), "-1");
	Object *gone = memnew(Object);
	gone->set_script(kl_run_compile("func add(a, b):\n\treturn a * b\n").get_ref_ptr());
	const Variant held = gone;
	{
		OutputCapture capture;
		EXPECT_EQ(kl_run_text(o->call("by_ref_to", held)), "12");
		memdelete(gone);
		EXPECT_EQ(o->call("by_ref_to", held).get_type(), Variant::NIL);
		// funcref() of a freed object reports, as it always did, then the call.
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Parameter ' p_obj ' is null.", "Attempt to call function 'call_func' in base 'Object' on a null instance." }));
	}
}

// a[i][j] read and written as two instructions of the general kind read
// and write it (Variant::get and Variant::set of each level): inner arrays
// and dictionaries, an index outside either level, a key of another kind,
// a row that is no container; the write reaches the row the outer array
// holds, which its other holders see.
TEST(KLFunctionRun, NestedIndexesGiveWhatGetAndSetGive) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"func read(a, i, j):\n"
			"\tvar x = 0\n"
			"\tx = a[i][j] + 0\n" // line 4
			"\treturn x\n"
			"func write(i, j):\n"
			"\tvar a = [[1, 2, 3], [4, 5, 6]]\n"
			"\tvar r = a[1]\n"
			"\ta[i][j] = 9\n" // line 9
			"\treturn a[1][2] * 100 + r[2]\n"
			"func rows():\n"
			"\tvar a = [[1, 2, 3], [10, 20, 30]]\n"
			"\tvar s = 0\n"
			"\tfor k in range(3):\n"
			"\t\ts += a[0][k] + a[1][k]\n"
			"\t\ta[0][k] = s\n"
			"\treturn s * 1000 + a[0][2]\n");
	Array row0, row1;
	for (int v : { 1, 2, 3 })
		row0.push_back(v);
	for (int v : { 4, 5, 6 })
		row1.push_back(v);
	Dictionary d;
	d[String("k")] = row1;
	d[2] = 7;
	Array inner_dict;
	Dictionary e;
	e[String("z")] = 11;
	inner_dict.push_back(e);
	Array outer;
	outer.push_back(row0);
	outer.push_back(row1);
	outer.push_back(String("text"));
	struct Row {
		Variant base, i, j;
	} rows[] = {
		{ outer, 0, 2 },
		{ outer, 1, 0 },
		{ outer, 1, 3 },
		{ outer, 3, 0 },
		{ outer, -1, 0 },
		{ outer, 2, 0 },
		{ outer, 0, 1.0 },
		{ outer, 0, String("0") },
		{ d, String("k"), 1 },
		{ d, String("none"), 1 },
		{ d, 2, 0 },
		{ inner_dict, 0, String("z") },
		{ inner_dict, 0, String("y") },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(kl_run_text(r.i) + "][" + kl_run_text(r.j));
		bool valid_row = false, valid = false;
		const Variant inner = r.base.get(r.i, &valid_row);
		const Variant expected = valid_row ? inner.get(r.j, &valid) : Variant();
		OutputCapture capture;
		const Variant got = kl_run_call3(o.ptr(), "read", r.base, r.i, r.j);
		if (valid_row && valid) {
			bool added = false;
			Variant sum;
			Variant::evaluate(Variant::OP_ADD, expected, 0, sum, added);
			EXPECT_EQ(kl_run_typed(got), added ? kl_run_typed(sum) : std::string("Nil "));
		} else {
			const Variant &key = valid_row ? r.j : r.i;
			const Variant &on = valid_row ? inner : r.base;
			const std::string index = "'" + kl_run_text(key) + "'";
			EXPECT_EQ(capture.take(), error_report("read", "res://run.kl", 4, ("Invalid get index " + index + " (on base: '" + Variant::get_type_name(on.get_type()).utf8().get_data() + "').").c_str()));
		}
	}
	// Writes: into the row, which the outer array and a variable holding it share.
	EXPECT_EQ(int(kl_run_call2(o.ptr(), "write", 1, 2)), 909);
	{
		OutputCapture capture;
		EXPECT_EQ(int(kl_run_call2(o.ptr(), "write", 0, 3)), 0);
		EXPECT_EQ(capture.take(), error_report("write", "res://run.kl", 9, "Invalid set index '3' (on base: 'Array')."));
		EXPECT_EQ(int(kl_run_call2(o.ptr(), "write", 5, 0)), 0);
		EXPECT_EQ(capture.take(), error_report("write", "res://run.kl", 9, "Invalid get index '5' (on base: 'Array')."));
	}
	// Rows read again and written back in a loop.
	EXPECT_EQ(int(o->call("rows")), 66066);
}

// A FuncRef's call_func run in the caller's loop: arguments of every kind
// reach the method, temporaries and variables alike, and the caller keeps
// its variables whole; self is the target counted while the frame lives (a
// result that keeps it holds one count, a dropped one none); a target whose
// last Ref goes during the call finishes it whole and goes after it.
TEST(KLFunctionRun, FuncRefCallsHandArgumentsAndCountSelf) {
	KLRunWorld world;
	const std::string code =
			"extends Reference\n"
			"class U:\n"
			"\textends Reference\n"
			"\tvar w = 1\n"
			"\tfunc keep(a, b):\n"
			"\t\treturn [a, b, self, w]\n"
			"\tfunc drop(o):\n"
			"\t\to.u = null\n"
			"\t\treturn w + 1\n"
			"var u = U.new()\n"
			"func temps(n):\n"
			"\tvar f = funcref(u, \"keep\")\n"
			"\treturn f.call_func(\"x\" + str(n), [n, n])\n"
			"func vars(a, b):\n"
			"\tvar f = funcref(u, \"keep\")\n"
			"\tvar r = f.call_func(a, b)\n"
			"\treturn [r, a, b]\n"
			"func drop_last():\n"
			"\tvar f = funcref(u, \"drop\")\n"
			"\treturn f.call_func(self)\n";
	Ref<Reference> o = kl_run_object(code);
	const Ref<Reference> u = o->get("u");
	ASSERT_TRUE(u.is_valid());
	const int u_counts = u->reference_get_count();

	Variant kept = o->call("temps", 3);
	EXPECT_EQ(kl_run_text(kept.get(0)), "x3");
	EXPECT_EQ(kl_run_text(kept.get(1).get(0)) + " " + kl_run_text(kept.get(1).get(1)), "3 3");
	EXPECT_EQ(kept.get(2).get_object(), u.ptr());
	EXPECT_EQ(int(kept.get(3)), 1);
	EXPECT_EQ(u->reference_get_count(), u_counts + 1); // the result's self
	kept = Variant();
	EXPECT_EQ(u->reference_get_count(), u_counts);

	struct Row {
		const char *name;
		Variant a, b;
	} rows[] = {
		{ "plain", 2, 0.5 },
		{ "texts", String("left"), String("right") },
		{ "containers", Array(), Dictionary() },
		{ "object", Variant(u), Variant() },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		const Variant got = kl_run_call2(o.ptr(), "vars", r.a, r.b);
		const Variant inner = got.get(0);
		EXPECT_EQ(inner.get(0), r.a);
		EXPECT_EQ(inner.get(1), r.b);
		EXPECT_EQ(inner.get(2).get_object(), u.ptr());
		EXPECT_EQ(got.get(1), r.a); // the caller's variables after the call
		EXPECT_EQ(got.get(2), r.b);
	}
	EXPECT_EQ(u->reference_get_count(), u_counts + 1); // the row's value

	// The member holds the target's only count, which the call lets go.
	Ref<Reference> dropping = kl_run_object(code);
	Ref<WeakRef> weak = memnew(WeakRef);
	{
		const Variant target = dropping->get("u");
		weak->set_obj(target.get_object());
		ASSERT_EQ(Object::cast_to<Reference>(target.get_object())->reference_get_count(), 2); // the member's and target's
	}
	EXPECT_EQ(kl_run_text(dropping->call("drop_last")), "2");
	EXPECT_EQ(dropping->get("u").get_type(), Variant::NIL);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);
}

// A FuncRef's call of a method that yields: its state keeps the target,
// whose last other count went with the caller's variable, and the resume
// runs on it.
TEST(KLFunctionRun, FuncRefCallThatYieldsKeepsItsTarget) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"class U:\n"
			"\textends Reference\n"
			"\tvar w = 7\n"
			"\tfunc waits(n):\n"
			"\t\tvar got = yield()\n"
			"\t\treturn w + n + got\n"
			"func start():\n"
			"\tvar u = U.new()\n"
			"\tvar f = funcref(u, \"waits\")\n"
			"\treturn f.call_func(10)\n");
	Variant state = o->call("start");
	ASSERT_EQ(state.get_type(), Variant::OBJECT);
	OutputCapture capture;
	EXPECT_EQ(kl_run_text(state.call("resume", 100)), "117");
	EXPECT_TRUE(capture.errors().empty());
}

// One call_func site, whose frame the call on another object's form makes,
// reaches whatever each FuncRef names at each call, whatever it reached
// before: two FuncRefs on objects of two scripts in turn, a FuncRef given
// another method or another target, a target whose script is replaced, a
// method that the target lacks, a freed target, a derived script's
// override and an inherited method, a method that takes one more argument
// and a target whose script recompiles in place (its instance detached, as
// a reload requires, then attached again), reported as the call by name
// reports.
TEST(KLFunctionRun, FuncRefCallsAtOneSiteFollowTheirTargets) {
	KLRunWorld world;
	Ref<Reference> o = kl_run_object(
			"extends Reference\n"
			"class U:\n"
			"\textends Reference\n"
			"\tvar w = 1\n"
			"\tfunc add(a, b):\n"
			"\t\treturn a + b + w\n"
			"\tfunc sub(a, b):\n"
			"\t\treturn a - b\n"
			"class V:\n"
			"\textends Reference\n"
			"\tfunc add(a, b):\n"
			"\t\treturn a * b + 10\n"
			"var u = U.new()\n"
			"var v = V.new()\n"
			"func through(f, a, b):\n" // line 15
			"\treturn f.call_func(a, b)\n"
			"class D:\n"
			"\textends U\n"
			"\tfunc add(a, b):\n"
			"\t\treturn a * b + w\n"
			"\tfunc add3(a, b, c):\n"
			"\t\treturn a + b + c\n"
			"class E:\n"
			"\textends U\n"
			"\tfunc _init():\n"
			"\t\tw = 5\n"
			"var d = D.new()\n"
			"var e = E.new()\n");
	Object *const u = o->get("u").get_object();
	Object *const v = o->get("v").get_object();
	Object *const d = o->get("d").get_object();
	Object *const e = o->get("e").get_object();
	Object *const plain = memnew(Object);
	plain->set_script(kl_run_compile("func add(a, b):\n\treturn a - b + 100\n").get_ref_ptr());
	const Ref<RIVoduda> other = kl_run_compile("func add(a, b):\n\treturn a * b - 100\n");
	Object *const recompiled = memnew(Object);
	Ref<RIVoduda> recompiled_script = kl_run_compile("func add(a, b):\n\treturn a - b + 200\n");
	recompiled->set_script(recompiled_script.get_ref_ptr());
	Ref<FuncRef> f = memnew(FuncRef);
	Ref<FuncRef> g = memnew(FuncRef);
	f->set_instance(u);
	f->set_function("add");
	g->set_instance(v);
	g->set_function("add");
	const std::string missing = "Invalid call. Unexisting function 'call_func' in base 'Object'.";
	const std::string freed = "Attempt to call function 'call_func' in base 'Object' on a null instance.";
	const std::string short_one = "Invalid call to function 'call_func' in base 'Object'. Expected 3 arguments.";
	struct Step {
		const char *what;
		std::function<void()> change; // before the call
		Ref<FuncRef> ref;
		const char *result; // "": none, with the report
		std::string report;
	} steps[] = {
		{ "u.add", [] {}, f, "6", "" },
		{ "v.add", [] {}, g, "16", "" },
		{ "u.add again", [] {}, f, "6", "" },
		{ "another method", [&] { f->set_function("sub"); }, f, "-1", "" },
		{ "another target, which lacks it", [&] { f->set_instance(v); }, f, "", missing },
		{ "that target's own", [&] { f->set_function("add"); }, f, "16", "" },
		{ "a plain object's", [&] { f->set_instance(plain); }, f, "99", "" },
		{ "its script replaced", [&] { plain->set_script(other.get_ref_ptr()); }, f, "-94", "" },
		{ "freed", [&] { memdelete(plain); }, f, "", freed },
		{ "the other still", [] {}, g, "16", "" },
		{ "u.add once more", [&] { f->set_instance(u); }, f, "6", "" },
		{ "u.add again", [] {}, f, "6", "" },
		{ "one argument short", [&] { f->set_instance(d); f->set_function("add3"); }, f, "", short_one },
		{ "an override", [&] { f->set_function("add"); }, f, "7", "" },
		{ "an inherited method", [&] { f->set_instance(e); }, f, "10", "" },
		{ "another inherited method", [&] { f->set_function("sub"); }, f, "-1", "" },
		{ "a plain object's again", [&] { f->set_instance(recompiled); f->set_function("add"); }, f, "199", "" },
		{ "and again", [] {}, f, "199", "" },
		{ "its script recompiled", [&] {
			 recompiled->set_script(RefPtr());
			 recompiled_script->set_source_code("func add(a, b):\n\treturn a * b - 200\n");
			 ASSERT_EQ(recompiled_script->reload(), OK);
			 recompiled->set_script(recompiled_script.get_ref_ptr());
		 },
				f, "-194", "" },
		{ "that one freed", [&] { memdelete(recompiled); }, f, "", freed },
	};
	for (const Step &step : steps) {
		SCOPED_TRACE(step.what);
		step.change();
		OutputCapture capture;
		const Variant got = kl_run_call3(o.ptr(), "through", step.ref, 2, 3);
		if (*step.result) {
			EXPECT_EQ(kl_run_text(got), step.result);
			EXPECT_TRUE(capture.errors().empty());
		} else {
			EXPECT_EQ(got.get_type(), Variant::NIL);
			EXPECT_EQ(capture.take(), error_report("through", "res://run.kl", 16, step.report.c_str()));
		}
	}
}
