/*************************************************************************/
/*  test_kl_compiler_expression.cpp                                      */
/*************************************************************************/
// Tests for expression compilation: the exact words each construct emits,
// the operand it returns, the stack and call sizes it reserves, and its
// failures.

#include "modules/rivoduda/kl_script_language.h"
#include "tests/modules/rivoduda/kl_compiler_test_tree.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kl_compiler_test;
using varlo_test::OutputCapture;

namespace {

typedef KLFunction KLF;

// Locals a, b, c live in slots 0, 1 and 2 of every case below.
void kl_cexpr_declare_abc(KLCompiler::CodeGen &g) {
	g.add_stack_identifier("a", 0);
	g.add_stack_identifier("b", 1);
	g.add_stack_identifier("c", 2);
}

struct KLCExprRow {
	const char *name;
	std::function<KLParser::Node *(Tree &)> build;
	int level;
	bool root;
	std::vector<int> words;
	int result;
	int stack_max;
	int call_max;
};

void kl_cexpr_check(const KLCExprRow &r) {
	SCOPED_TRACE(r.name);
	Tree t;
	KLCompiler c;
	KLCompiler::CodeGen g;
	kl_cexpr_declare_abc(g);
	KLParser::Node *n = r.build(t);
	EXPECT_EQ(KLCompilerProbe::expression(c, g, n, r.level, r.root), r.result);
	EXPECT_EQ(words(g), r.words);
	EXPECT_EQ(g.stack_max, r.stack_max);
	EXPECT_EQ(g.call_max, r.call_max);
	EXPECT_EQ(c.get_error(), String());
}

} // namespace

TEST(KLCompilerExpression, OperandsAndOperators) {
	const KLCExprRow rows[] = {
		{ "local", [](Tree &t) { return t.id("b"); }, 3, false, {}, SV(1), 0, 0 },
		{ "constant", [](Tree &t) { return t.cst(5); }, 3, false, {}, LC(0), 0, 0 },
		{ "self", [](Tree &t) { return t.self(); }, 3, false, {}, SELF0, 0, 0 },
		{ "negate repeats its operand", [](Tree &t) { return t.op(KLTOp::OP_NEG, { t.id("a") }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_NEGATE, SV(0), SV(0), S(3) }, S(3), 4, 0 },
		{ "not", [](Tree &t) { return t.op(KLTOp::OP_NOT, { t.id("a") }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_NOT, SV(0), SV(0), S(3) }, S(3), 4, 0 },
		{ "bit invert", [](Tree &t) { return t.op(KLTOp::OP_BIT_INVERT, { t.id("a") }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_BIT_NEGATE, SV(0), SV(0), S(3) }, S(3), 4, 0 },
		{ "a + b * c", [](Tree &t) { return t.op(KLTOp::OP_ADD, { t.id("a"), t.op(KLTOp::OP_MUL, { t.id("b"), t.id("c") }) }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_MULTIPLY, SV(1), SV(2), S(3),
						KLF::OPCODE_OPERATOR, Variant::OP_ADD, SV(0), S(3), S(3) },
				S(3), 4, 0 },
		{ "left temporary raises the right operand's level", [](Tree &t) { return t.op(KLTOp::OP_SUB, { t.op(KLTOp::OP_ADD, { t.id("a"), t.id("b") }), t.op(KLTOp::OP_MOD, { t.id("b"), t.id("c") }) }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_ADD, SV(0), SV(1), S(3),
						KLF::OPCODE_OPERATOR, Variant::OP_MODULE, SV(1), SV(2), S(4),
						KLF::OPCODE_OPERATOR, Variant::OP_SUBSTRACT, S(3), S(4), S(3) },
				S(3), 5, 0 },
		{ "in", [](Tree &t) { return t.op(KLTOp::OP_IN, { t.id("a"), t.id("b") }); }, 0, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_IN, SV(0), SV(1), S(0) }, S(0), 1, 0 },
		{ "shift", [](Tree &t) { return t.op(KLTOp::OP_SHIFT_RIGHT, { t.id("a"), t.cst(2) }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_SHIFT_RIGHT, SV(0), LC(0), S(3) }, S(3), 4, 0 },
		{ "extends", [](Tree &t) { return t.op(KLTOp::OP_EXTENDS, { t.id("a"), t.id("b") }); }, 3, false,
				{ KLF::OPCODE_EXTENDS_TEST, SV(0), SV(1), S(3) }, S(3), 4, 0 },
		{ "and", [](Tree &t) { return t.op(KLTOp::OP_AND, { t.id("a"), t.id("b") }); }, 3, false,
				{ KLF::OPCODE_JUMP_IF_NOT, SV(0), 10, KLF::OPCODE_JUMP_IF_NOT, SV(1), 10,
						KLF::OPCODE_ASSIGN_TRUE, S(3), KLF::OPCODE_JUMP, 12, KLF::OPCODE_ASSIGN_FALSE, S(3) },
				S(3), 4, 0 },
		{ "or", [](Tree &t) { return t.op(KLTOp::OP_OR, { t.id("a"), t.id("b") }); }, 3, false,
				{ KLF::OPCODE_JUMP_IF, SV(0), 10, KLF::OPCODE_JUMP_IF, SV(1), 10,
						KLF::OPCODE_ASSIGN_FALSE, S(3), KLF::OPCODE_JUMP, 12, KLF::OPCODE_ASSIGN_TRUE, S(3) },
				S(3), 4, 0 },
	};
	for (const KLCExprRow &r : rows)
		kl_cexpr_check(r);
}

TEST(KLCompilerExpression, ContainersCallsAndYield) {
	const KLCExprRow rows[] = {
		{ "empty array", [](Tree &t) { return t.array({}); }, 3, false,
				{ KLF::OPCODE_CONSTRUCT_ARRAY, 0, S(3) }, S(3), 4, 0 },
		{ "empty dictionary", [](Tree &t) { return t.dict({}); }, 3, false,
				{ KLF::OPCODE_CONSTRUCT_DICTIONARY, 0, S(3) }, S(3), 4, 0 },
		{ "array keeps a temporary element", [](Tree &t) { return t.array({ t.op(KLTOp::OP_ADD, { t.id("a"), t.id("b") }), t.id("c") }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_ADD, SV(0), SV(1), S(3),
						KLF::OPCODE_CONSTRUCT_ARRAY, 2, S(3), SV(2), S(3) },
				S(3), 5, 0 },
		{ "dictionary pairs in order", [](Tree &t) { return t.dict({ { t.cst("k"), t.op(KLTOp::OP_ADD, { t.id("b"), t.id("c") }) }, { t.id("a"), t.cst(2) } }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_ADD, SV(1), SV(2), S(3),
						KLF::OPCODE_CONSTRUCT_DICTIONARY, 2, LC(0), S(3), SV(0), LC(1), S(3) },
				S(3), 5, 0 },
		{ "construction", [](Tree &t) { return t.op(KLTOp::OP_CALL, { t.type(Variant::VECTOR2), t.id("a"), t.cst(1) }); }, 3, false,
				{ KLF::OPCODE_CONSTRUCT, Variant::VECTOR2, 2, SV(0), LC(0), S(3) }, S(3), 4, 2 },
		{ "built-in call", [](Tree &t) { return t.op(KLTOp::OP_CALL, { t.builtin(KLFunctions::MATH_SIN), t.id("a") }); }, 3, false,
				{ KLF::OPCODE_CALL_BUILT_IN, KLFunctions::MATH_SIN, 1, SV(0), S(3) }, S(3), 4, 1 },
		{ "method call inside an expression", [](Tree &t) { return t.call(t.id("a"), "f", { t.id("b") }); }, 3, false,
				{ KLF::OPCODE_CALL_RETURN, 1, SV(0), 0, SV(1), S(3) }, S(3), 4, 1 },
		{ "method call as a statement", [](Tree &t) { return t.call(t.id("a"), "f", { t.id("b") }); }, 3, true,
				{ KLF::OPCODE_CALL, 1, SV(0), 0, SV(1), S(3) }, S(3), 4, 1 },
		{ "plain call without arguments", [](Tree &t) { return t.call(t.self(), "f", {}); }, 3, false,
				{ KLF::OPCODE_CALL_RETURN, 0, SELF0, 0, S(3) }, S(3), 4, 0 },
		{ "call on a temporary keeps it", [](Tree &t) { return t.call(t.call(t.self(), "g", {}), "f", { t.op(KLTOp::OP_ADD, { t.id("a"), t.id("b") }) }); }, 3, false,
				{ KLF::OPCODE_CALL_RETURN, 0, SELF0, 0, S(3),
						KLF::OPCODE_OPERATOR, Variant::OP_ADD, SV(0), SV(1), S(4),
						KLF::OPCODE_CALL_RETURN, 1, S(3), 1, S(4), S(3) },
				S(3), 6, 1 },
		{ "parent call", [](Tree &t) { return t.op(KLTOp::OP_PARENT_CALL, { t.id("f"), t.id("a"), t.id("b") }); }, 3, false,
				{ KLF::OPCODE_CALL_SELF_BASE, 0, 2, SV(0), SV(1), S(3) }, S(3), 4, 2 },
		{ "yield", [](Tree &t) { return t.op(KLTOp::OP_YIELD, {}); }, 3, false,
				{ KLF::OPCODE_YIELD, KLF::OPCODE_YIELD_RESUME, S(3) }, S(3), 4, 0 },
		{ "yield on a signal", [](Tree &t) { return t.op(KLTOp::OP_YIELD, { t.id("a"), t.cst("done") }); }, 3, false,
				{ KLF::OPCODE_YIELD_SIGNAL, SV(0), LC(0), KLF::OPCODE_YIELD_RESUME, S(3) }, S(3), 4, 0 },
	};
	for (const KLCExprRow &r : rows)
		kl_cexpr_check(r);
}

TEST(KLCompilerExpression, IndexingAndAssignment) {
	const KLCExprRow rows[] = {
		{ "named access", [](Tree &t) { return t.op(KLTOp::OP_INDEX_NAMED, { t.id("a"), t.id("x") }); }, 3, false,
				{ KLF::OPCODE_GET_NAMED, SV(0), 0, S(3) }, S(3), 4, 0 },
		{ "string subscript reads like a named access", [](Tree &t) { return t.op(KLTOp::OP_INDEX, { t.id("a"), t.cst("x") }); }, 3, false,
				{ KLF::OPCODE_GET_NAMED, SV(0), 0, S(3) }, S(3), 4, 0 },
		{ "keyed access", [](Tree &t) { return t.op(KLTOp::OP_INDEX, { t.id("a"), t.id("b") }); }, 3, false,
				{ KLF::OPCODE_GET, SV(0), SV(1), S(3) }, S(3), 4, 0 },
		{ "key of a temporary base", [](Tree &t) { return t.op(KLTOp::OP_INDEX, { t.op(KLTOp::OP_ADD, { t.id("a"), t.id("b") }), t.op(KLTOp::OP_NEG, { t.id("c") }) }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_ADD, SV(0), SV(1), S(3),
						KLF::OPCODE_OPERATOR, Variant::OP_NEGATE, SV(2), SV(2), S(4),
						KLF::OPCODE_GET, S(3), S(4), S(3) },
				S(3), 5, 0 },
		{ "x = y copies", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN, { t.id("a"), t.id("b") }); }, 3, false,
				{ KLF::OPCODE_ASSIGN, SV(0), SV(1) }, SV(0), 0, 0 },
		{ "x = y + 1", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN, { t.id("a"), t.op(KLTOp::OP_ADD, { t.id("b"), t.cst(1) }) }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_ADD, SV(1), LC(0), S(3), KLF::OPCODE_ASSIGN, SV(0), S(3) }, SV(0), 4, 0 },
		{ "x -= 1", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN_SUB, { t.id("a"), t.cst(1) }); }, 3, false,
				{ KLF::OPCODE_OPERATOR, Variant::OP_SUBSTRACT, SV(0), LC(0), S(3), KLF::OPCODE_ASSIGN, SV(0), S(3) }, SV(0), 4, 0 },
		{ "a[b] = c", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN, { t.op(KLTOp::OP_INDEX, { t.id("a"), t.id("b") }), t.id("c") }); }, 3, false,
				{ KLF::OPCODE_SET, SV(0), SV(1), SV(2) }, SV(0), 0, 0 },
		{ "a.x = 5", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN, { t.op(KLTOp::OP_INDEX_NAMED, { t.id("a"), t.id("x") }), t.cst(5) }); }, 3, false,
				{ KLF::OPCODE_SET_NAMED, SV(0), 0, LC(0) }, SV(0), 0, 0 },
		{ "a.b[c] = 1 writes a.b back", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN, { t.op(KLTOp::OP_INDEX, { t.op(KLTOp::OP_INDEX_NAMED, { t.id("a"), t.id("b") }), t.id("c") }), t.cst(1) }); }, 3, false,
				{ KLF::OPCODE_GET_NAMED, SV(0), 0, S(4),
						KLF::OPCODE_SET, S(4), SV(2), LC(0),
						KLF::OPCODE_SET_NAMED, SV(0), 0, S(4) },
				SV(0), 5, 0 },
		{ "a.b.c += 1 at level 2", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN_ADD, { t.op(KLTOp::OP_INDEX_NAMED, { t.op(KLTOp::OP_INDEX_NAMED, { t.id("a"), t.id("b") }), t.id("c") }), t.cst(1) }); }, 2, false,
				{ KLF::OPCODE_GET_NAMED, SV(0), 0, S(3),
						KLF::OPCODE_GET_NAMED, SV(0), 0, S(4),
						KLF::OPCODE_GET_NAMED, S(4), 1, S(4),
						KLF::OPCODE_OPERATOR, Variant::OP_ADD, S(4), LC(0), S(4),
						KLF::OPCODE_SET_NAMED, S(3), 1, S(4),
						KLF::OPCODE_SET_NAMED, SV(0), 0, S(3) },
				SV(0), 5, 0 },
		{ "a[b][c] = 7 with keyed levels", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN, { t.op(KLTOp::OP_INDEX, { t.op(KLTOp::OP_INDEX, { t.id("a"), t.id("b") }), t.id("c") }), t.cst(7) }); }, 3, false,
				{ KLF::OPCODE_GET, SV(0), SV(1), S(4),
						KLF::OPCODE_SET, S(4), SV(2), LC(0),
						KLF::OPCODE_SET, SV(0), SV(1), S(4) },
				SV(0), 5, 0 },
	};
	for (const KLCExprRow &r : rows)
		kl_cexpr_check(r);
}

TEST(KLCompilerExpression, StaticFunctionsCallOnTheClassAndRefuseSelf) {
	Tree t;
	KLParser::FunctionNode *fn = t.function("f", true);
	{
		KLCompiler c;
		KLCompiler::CodeGen g;
		g.function_node = fn;
		EXPECT_EQ(KLCompilerProbe::expression(c, g, t.call(t.self(), "h", {}), 0), S(0));
		EXPECT_EQ(words(g), (std::vector<int>{ KLF::OPCODE_CALL_RETURN, 0, CLASS0, 0, S(0) }));
	}
	{
		KLCompiler c;
		KLCompiler::CodeGen g;
		g.function_node = fn;
		t.line = 4;
		KLParser::Node *self = t.self();
		EXPECT_LT(KLCompilerProbe::expression(c, g, t.op(KLTOp::OP_ADD, { self, t.cst(1) }), 0), 0);
		EXPECT_EQ(c.get_error(), String("'self' not present in static function!"));
		EXPECT_EQ(c.get_error_line(), 4);
		EXPECT_EQ(c.get_error_column(), 104);
	}
}

TEST(KLCompilerExpression, ErrorsNameTheNodeAndStopAtOnce) {
	struct Row {
		const char *name;
		std::function<KLParser::Node *(Tree &)> build;
		const char *error;
		int line;
	};
	const Row rows[] = {
		{ "unknown name", [](Tree &t) { t.line = 3; KLParser::Node *a = t.id("a"); t.line = 8; return t.op(KLTOp::OP_ADD, { a, t.id("nowhere") }); }, "Identifier not found: nowhere", 8 },
		{ "first failure of an argument list", [](Tree &t) { t.line = 2; KLParser::Node *x = t.id("x"); t.line = 5; return t.array({ x, t.id("y") }); }, "Identifier not found: x", 2 },
		{ "callee not a name", [](Tree &t) { t.line = 6; return t.op(KLTOp::OP_CALL, { t.id("a"), t.cst(3) }); }, "Attempt to call a non-identifier.", 6 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Tree t;
		KLCompiler c;
		KLCompiler::CodeGen g;
		kl_cexpr_declare_abc(g);
		EXPECT_LT(KLCompilerProbe::expression(c, g, r.build(t), 3), 0);
		EXPECT_EQ(c.get_error(), String(r.error));
		EXPECT_EQ(c.get_error_line(), r.line);
		EXPECT_EQ(c.get_error_column(), r.line + 100);
	}
}

TEST(KLCompilerExpression, MalformedTreesFailWithTheCheckAndNoText) {
	struct Row {
		const char *name;
		std::function<KLParser::Node *(Tree &)> build;
		const char *message;
	};
	const Row rows[] = {
		{ "unary with two operands", [](Tree &t) { return t.op(KLTOp::OP_NEG, { t.id("a"), t.id("b") }); }, "Condition ' on->arguments.size()!=1 ' is true. returned: false" },
		{ "binary with one operand", [](Tree &t) { return t.op(KLTOp::OP_ADD, { t.id("a") }); }, "Condition ' on->arguments.size()!=2 ' is true. returned: false" },
		{ "type test with one operand", [](Tree &t) { return t.op(KLTOp::OP_EXTENDS, { t.id("a") }); }, "Condition ' on->arguments.size()!=2 ' is true. returned: false" },
		{ "call without callee", [](Tree &t) { return t.op(KLTOp::OP_CALL, {}); }, "Condition ' on->arguments.size()<1 ' is true. returned: -1" },
		{ "parent call without name", [](Tree &t) { return t.op(KLTOp::OP_PARENT_CALL, {}); }, "Condition ' on->arguments.size()<1 ' is true. returned: -1" },
		{ "method call without name", [](Tree &t) { return t.op(KLTOp::OP_CALL, { t.id("a") }); }, "Condition ' on->arguments.size()<2 ' is true. returned: -1" },
		{ "yield with one argument", [](Tree &t) { return t.op(KLTOp::OP_YIELD, { t.id("a") }); }, "Condition ' on->arguments.size() && on->arguments.size()!=2 ' is true. returned: -1" },
		{ "index with one argument", [](Tree &t) { return t.op(KLTOp::OP_INDEX, { t.id("a") }); }, "Condition ' on->arguments.size()!=2 ' is true. returned: -1" },
		{ "assignment with three", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN, { t.id("a"), t.id("b"), t.id("c") }); }, "Condition ' on->arguments.size()!=2 ' is true. returned: -1" },
		{ "increment", [](Tree &t) { return t.op(KLTOp::OP_PREINC, { t.id("a") }); }, "Method/Function Failed, returning: -1" },
		{ "node that is no expression", [](Tree &t) { return t.block({}); }, "Method/Function Failed, returning: -1" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Tree t;
		KLCompiler c;
		KLCompiler::CodeGen g;
		kl_cexpr_declare_abc(g);
		KLParser::Node *n = r.build(t);
		OutputCapture capture;
		EXPECT_LT(KLCompilerProbe::expression(c, g, n, 3), 0);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ r.message });
		EXPECT_EQ(c.get_error(), String());
		EXPECT_TRUE(g.opcodes.empty());
	}
}

// Stack variables, then members, then constants of the script, its bases
// and its owners; a member initialization names the member itself.
TEST(KLCompilerExpression, NamesResolveInScopeOrder) {
	Ref<TestScript> base = memnew(TestScript);
	Ref<TestScript> owner = memnew(TestScript);
	Ref<TestScript> script = memnew(TestScript);
	base->add_member("m", 0);
	base->add_constant("BC", 1);
	owner->add_constant("OC", 3);
	script->set_base(base.ptr());
	script->set_owner(owner.ptr());
	script->add_member("m", 0);
	script->add_member("x", 1);
	script->add_constant("SC", 2);

	struct Row {
		const char *name;
		std::function<KLParser::Node *(Tree &)> build;
		bool is_static;
		bool initializer;
		std::vector<int> words;
		int result;
	};
	const Row rows[] = {
		{ "local hides the member", [](Tree &t) { return t.id("x"); }, false, false, {}, SV(0) },
		{ "member initialization names the member", [](Tree &t) { return t.id("x"); }, false, true, {}, MB(1) },
		{ "inherited member", [](Tree &t) { return t.id("m"); }, false, false, {}, MB(0) },
		{ "own constant", [](Tree &t) { return t.id("SC"); }, false, false, {}, CC(0) },
		{ "base constant", [](Tree &t) { return t.id("BC"); }, false, false, {}, CC(0) },
		{ "owner constant", [](Tree &t) { return t.id("OC"); }, false, false, {}, CC(0) },
		{ "constant in a static function", [](Tree &t) { return t.id("SC"); }, true, false, {}, CC(0) },
		{ "init-assign target and whole value are members", [](Tree &t) { return t.op(KLTOp::OP_INIT_ASSIGN, { t.id("x"), t.id("x") }); }, false, false,
				{ KLFunction::OPCODE_ASSIGN, MB(1), MB(1) }, MB(1) },
		{ "init-assign parts of the value stay local", [](Tree &t) { return t.op(KLTOp::OP_INIT_ASSIGN, { t.id("x"), t.op(KLTOp::OP_ADD, { t.id("x"), t.cst(1) }) }); }, false, false,
				{ KLFunction::OPCODE_OPERATOR, Variant::OP_ADD, SV(0), LC(0), S(2), KLFunction::OPCODE_ASSIGN, MB(1), S(2) }, MB(1) },
		{ "member component set without write-back", [](Tree &t) { return t.op(KLTOp::OP_ASSIGN, { t.op(KLTOp::OP_INDEX_NAMED, { t.id("m"), t.id("y") }), t.cst(5) }); }, false, false,
				{ KLFunction::OPCODE_SET_NAMED, MB(0), 0, LC(0) }, MB(0) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Tree t;
		KLCompiler c;
		KLCompiler::CodeGen g;
		g.script = script.ptr();
		g.function_node = t.function("f", r.is_static);
		g.add_stack_identifier("x", 0);
		EXPECT_EQ(KLCompilerProbe::expression(c, g, r.build(t), 2, false, r.initializer), r.result);
		EXPECT_EQ(words(g), r.words);
		EXPECT_EQ(c.get_error(), String());
	}

	Tree t;
	KLCompiler c;
	KLCompiler::CodeGen g;
	g.script = script.ptr();
	g.function_node = t.function("f", true);
	EXPECT_LT(KLCompilerProbe::expression(c, g, t.id("m"), 0), 0);
	EXPECT_EQ(c.get_error(), String("Identifier not found: m"));
}

// The engine class at the root of the base chain lends its integer
// constants, ahead of the enclosing class's constants; globals come last.
TEST(KLCompilerExpression, NativeIntegerConstantsAndGlobals) {
	OutputCapture quiet; // the language reads settings that tests do not load
	RIVodudaLanguage language;
	language._add_global("Before", 1);
	language._add_global("Shared", 2);
	language._add_global("NOTIFICATION_PREDELETE", 3);

	Ref<TestScript> root = memnew(TestScript);
	Ref<TestScript> owner = memnew(TestScript);
	Ref<TestScript> script = memnew(TestScript);
	root->set_native(Ref<KLNativeClass>(memnew(KLNativeClass("Object"))));
	owner->add_constant("NOTIFICATION_PREDELETE", 99);
	script->set_base(root.ptr());
	script->set_owner(owner.ptr());
	script->add_member("Shared", 4);

	struct Row {
		const char *name;
		int result;
		Variant constant; // the constant table's only entry, when there is one
	};
	const Row rows[] = {
		{ "NOTIFICATION_PREDELETE", LC(0), Variant(int(Object::NOTIFICATION_PREDELETE)) },
		{ "CONNECT_ONESHOT", LC(0), Variant(int(Object::CONNECT_ONESHOT)) },
		{ "Shared", MB(4), Variant() },
		{ "Before", GL(0), Variant() },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Tree t;
		KLCompiler c;
		KLCompiler::CodeGen g;
		g.script = script.ptr();
		EXPECT_EQ(KLCompilerProbe::expression(c, g, t.id(r.name), 0), r.result);
		EXPECT_TRUE(g.opcodes.empty());
		if (r.constant.get_type() == Variant::NIL) {
			EXPECT_EQ(g.constant_map.size(), 0);
		} else {
			ASSERT_EQ(g.constant_map.size(), 1);
			const Variant *k = g.constant_map.next(nullptr);
			EXPECT_EQ(k->get_type(), Variant::INT);
			EXPECT_EQ(int(*k), int(r.constant));
		}
	}

	// Without the native root, the owner's constant is found.
	Ref<TestScript> plain = memnew(TestScript);
	plain->set_owner(owner.ptr());
	Tree t;
	KLCompiler c;
	KLCompiler::CodeGen g;
	g.script = plain.ptr();
	EXPECT_EQ(KLCompilerProbe::expression(c, g, t.id("NOTIFICATION_PREDELETE"), 0), CC(0));
	g.script = nullptr;
	EXPECT_EQ(KLCompilerProbe::expression(c, g, t.id("NOTIFICATION_PREDELETE"), 0), GL(2));
}
