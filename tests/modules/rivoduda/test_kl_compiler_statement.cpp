/*************************************************************************/
/*  test_kl_compiler_statement.cpp                                       */
/*************************************************************************/
// Tests for block compilation: line markers, locals and their slots, the
// jump layouts of if, while and for, break/continue targets, return, and
// the block's failures.

#include "tests/modules/rivoduda/kl_compiler_test_tree.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kl_compiler_test;

namespace {

// Builds statement trees by hand, compiles them as blocks and compares the resulting words, stack
// size, scope records or errors with literal expectations. Most cases are table rows whose lambda
// builds a block inside a Tree that is created fresh for that row. The successful rows share one
// checker, which also verifies that the block left the scope state as it found it, while loop name
// lookup, debug records and failures are driven by their own tests.
typedef KLFunction KLF;

struct KLCStmtRow {
	const char *name;
	// A function rather than a finished block, because the nodes have to be made in the Tree that
	// the check creates for this row.
	std::function<KLParser::BlockNode *(Tree &)> build;
	// The first slot the block may use for its own locals and temporaries.
	int level;
	// Jump operands in this list are absolute indexes into it, so adding or removing a word shifts
	// the targets behind it.
	std::vector<int> words;
	int stack_max;
};

// Locals a and b live in slots 0 and 1; blocks start at level 2.
void kl_cstmt_check(const KLCStmtRow &r) {
	SCOPED_TRACE(r.name);
	Tree t;
	KLCompiler c;
	KLCompiler::CodeGen g;
	// The names are only registered, not allocated, so a block that needs no slot of its own
	// leaves stack_max at 0 even though it reads slots 0 and 1.
	g.add_stack_identifier("a", 0);
	g.add_stack_identifier("b", 1);
	EXPECT_EQ(KLCompilerProbe::block(c, g, r.build(t), r.level), OK);
	EXPECT_EQ(words(g), r.words);
	EXPECT_EQ(g.stack_max, r.stack_max);
	EXPECT_EQ(c.get_error(), String());
	// Every scope a block opened is closed again.
	EXPECT_TRUE(g.stack_id_stack.empty());
	// Only a and b may remain; a local that is still listed here would be visible to code after
	// its block.
	EXPECT_EQ(g.stack_identifiers.size(), 2);
}

KLParser::Node *kl_cstmt_assign(Tree &t, KLParser::Node *target, KLParser::Node *value) {
	return t.op(KLTOp::OP_ASSIGN, { target, value });
}

} // namespace

TEST(KLCompilerStatement, StraightLineBlocks) {
	// Declaring a local raises stack_max beyond its own slot: one local in slot 2 gives 4, and two
	// locals with a temporary in slot 4 give 5. A call whose value is dropped still names a result
	// slot, S(2), which makes its stack_max 3.
	const KLCStmtRow rows[] = {
		{ "empty block", [](Tree &t) { return t.block({}); }, 2, {}, 0 },
		{ "line markers in order", [](Tree &t) { return t.block({ t.newline(3), kl_cstmt_assign(t, t.id("a"), t.id("b")), t.newline(4), t.newline(9) }); }, 2,
				{ KLF::OPCODE_LINE, 3, KLF::OPCODE_ASSIGN, SV(0), SV(1), KLF::OPCODE_LINE, 4, KLF::OPCODE_LINE, 9 }, 0 },
		{ "local takes the next slot", [](Tree &t) { return t.block({ t.local("x"), kl_cstmt_assign(t, t.id("x"), t.cst(5)), kl_cstmt_assign(t, t.id("a"), t.id("x")) }); }, 2,
				{ KLF::OPCODE_ASSIGN, SV(2), LC(0), KLF::OPCODE_ASSIGN, SV(0), SV(2) }, 4 },
		{ "temporaries start above the locals", [](Tree &t) { return t.block({ t.local("x"), t.local("y"), kl_cstmt_assign(t, t.id("y"), t.op(KLTOp::OP_ADD, { t.id("x"), t.id("a") })) }); }, 2,
				{ KLF::OPCODE_OPERATOR, Variant::OP_ADD, SV(2), SV(0), S(4), KLF::OPCODE_ASSIGN, SV(3), S(4) }, 5 },
		{ "call statement drops its value", [](Tree &t) { return t.block({ t.call(t.self(), "f", { t.id("a") }) }); }, 2,
				{ KLF::OPCODE_CALL, 1, SELF0, 0, SV(0), S(2) }, 3 },
		{ "assert", [](Tree &t) { return t.block({ t.assert_(t.op(KLTOp::OP_LESS, { t.id("a"), t.id("b") })) }); }, 2,
				{ KLF::OPCODE_OPERATOR, Variant::OP_LESS, SV(0), SV(1), S(2), KLF::OPCODE_ASSERT, S(2) }, 3 },
		{ "return without a value", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_RETURN, {}) }); }, 2,
				{ KLF::OPCODE_RETURN, NIL0 }, 0 },
		{ "return a value", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_RETURN, { t.op(KLTOp::OP_MUL, { t.id("a"), t.id("b") }) }) }); }, 2,
				{ KLF::OPCODE_OPERATOR, Variant::OP_MULTIPLY, SV(0), SV(1), S(2), KLF::OPCODE_RETURN, S(2) }, 3 },
		{ "switch emits nothing", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_SWITCH, {}) }); }, 2, {}, 0 },
	};
	for (const KLCStmtRow &r : rows)
		kl_cstmt_check(r);
}

TEST(KLCompilerStatement, ConditionalsAndLoops) {
	// A while loop opens with a jump to its condition at word 4, followed at word 2 by the exit
	// jump. A false condition and a break both go to that exit jump, and continue goes to the
	// condition. In the row with break and continue, the exit at word 2 leads to 16, the end of
	// the list. A for loop has the same shape with its exit jump at word 10 and its advance step
	// at 12.
	const KLCStmtRow rows[] = {
		{ "if without else jumps past the body", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_IF, { t.id("a") }, t.block({ kl_cstmt_assign(t, t.id("b"), t.cst(1)) })) }); }, 2,
				{ KLF::OPCODE_JUMP_IF_NOT, SV(0), 6, KLF::OPCODE_ASSIGN, SV(1), LC(0) }, 0 },
		{ "if with else jumps over the else block", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_IF, { t.id("a") }, t.block({ kl_cstmt_assign(t, t.id("b"), t.cst(1)) }), t.block({ kl_cstmt_assign(t, t.id("b"), t.cst(2)) })) }); }, 2,
				{ KLF::OPCODE_JUMP_IF_NOT, SV(0), 8, KLF::OPCODE_ASSIGN, SV(1), LC(0), KLF::OPCODE_JUMP, 11, KLF::OPCODE_ASSIGN, SV(1), LC(1) }, 0 },
		{ "sibling blocks reuse a slot", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_IF, { t.id("a") }, t.block({ t.local("x"), kl_cstmt_assign(t, t.id("x"), t.id("a")) }), t.block({ t.local("y"), kl_cstmt_assign(t, t.id("y"), t.id("b")) })) }); }, 2,
				{ KLF::OPCODE_JUMP_IF_NOT, SV(0), 8, KLF::OPCODE_ASSIGN, SV(2), SV(0), KLF::OPCODE_JUMP, 11, KLF::OPCODE_ASSIGN, SV(2), SV(1) }, 4 },
		{ "a loop's local and a later local share a slot", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_WHILE, { t.id("a") }, t.block({ t.local("x"), kl_cstmt_assign(t, t.id("x"), t.id("b")) })), t.local("y"), kl_cstmt_assign(t, t.id("y"), t.id("a")) }); }, 2,
				{ KLF::OPCODE_JUMP, 4, KLF::OPCODE_JUMP, 12,
						KLF::OPCODE_JUMP_IF_NOT, SV(0), 2,
						KLF::OPCODE_ASSIGN, SV(2), SV(1),
						KLF::OPCODE_JUMP, 4,
						KLF::OPCODE_ASSIGN, SV(2), SV(0) },
				4 },
		{ "while with break in an if and continue", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_WHILE, { t.id("a") }, t.block({ t.cf(KLTCf::CF_IF, { t.id("b") }, t.block({ t.cf(KLTCf::CF_BREAK, {}) })), t.cf(KLTCf::CF_CONTINUE, {}) })) }); }, 2,
				{ KLF::OPCODE_JUMP, 4, KLF::OPCODE_JUMP, 16,
						KLF::OPCODE_JUMP_IF_NOT, SV(0), 2,
						KLF::OPCODE_JUMP_IF_NOT, SV(1), 12, KLF::OPCODE_JUMP, 2,
						KLF::OPCODE_JUMP, 4,
						KLF::OPCODE_JUMP, 4 },
				0 },
		{ "for over a container", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_FOR, { t.id("i"), t.id("a") }, t.block({ kl_cstmt_assign(t, t.id("b"), t.id("i")), t.cf(KLTCf::CF_BREAK, {}) })) }); }, 2,
				{ KLF::OPCODE_ASSIGN, S(4), SV(0),
						KLF::OPCODE_ITERATE_BEGIN, S(3), S(4), 10, S(2),
						KLF::OPCODE_JUMP, 17,
						KLF::OPCODE_JUMP, 24,
						KLF::OPCODE_ITERATE, S(3), S(4), 10, S(2),
						KLF::OPCODE_ASSIGN, SV(1), SV(2),
						KLF::OPCODE_JUMP, 10,
						KLF::OPCODE_JUMP, 12 },
				6 },
		{ "nested loops keep their own targets", [](Tree &t) { return t.block({ t.cf(KLTCf::CF_WHILE, { t.id("a") }, t.block({ t.cf(KLTCf::CF_WHILE, { t.id("b") }, t.block({ t.cf(KLTCf::CF_BREAK, {}) })), t.cf(KLTCf::CF_BREAK, {}) })) }); }, 2,
				{ KLF::OPCODE_JUMP, 4, KLF::OPCODE_JUMP, 22,
						KLF::OPCODE_JUMP_IF_NOT, SV(0), 2,
						KLF::OPCODE_JUMP, 11, KLF::OPCODE_JUMP, 18,
						KLF::OPCODE_JUMP_IF_NOT, SV(1), 9,
						KLF::OPCODE_JUMP, 9,
						KLF::OPCODE_JUMP, 11,
						KLF::OPCODE_JUMP, 2,
						KLF::OPCODE_JUMP, 4 },
				0 },
	};
	// The slot rows show that a closed scope gives its slots back: x and y both land in slot 2,
	// and stack_max stays 4 instead of growing with the second local.
	for (const KLCStmtRow &r : rows)
		kl_cstmt_check(r);
}

// `for i in range(i)` must iterate over the outer i, not over the loop's own
// slot, which is still empty when the container is computed.
TEST(KLCompilerStatement, ForContainerSeesTheOuterNameOfTheLoopVariable) {
	Tree t;
	KLCompiler c;
	KLCompiler::CodeGen g;
	// The outer i holds slot 0 and the block starts at level 1, so the loop's own i gets slot 1,
	// with slots 2 and 3 for the iteration state and the container.
	g.add_stack_identifier("i", 0);
	KLParser::BlockNode *b = t.block({ t.cf(KLTCf::CF_FOR, { t.id("i"), t.op(KLTOp::OP_CALL, { t.builtin(KLFunctions::GEN_RANGE), t.id("i") }) },
			t.block({ t.call(t.self(), "f", { t.id("i") }) })) });
	ASSERT_EQ(KLCompilerProbe::block(c, g, b, 1), OK);
	// range() reads SV(0), the outer i, while the call in the body reads SV(1). The loop writes
	// that same slot as S(1): the two address forms differ, the slot does not.
	const std::vector<int> expected = {
		KLF::OPCODE_CALL_BUILT_IN,
		KLFunctions::GEN_RANGE,
		1,
		SV(0),
		S(4),
		KLF::OPCODE_ASSIGN,
		S(3),
		S(4),
		KLF::OPCODE_ITERATE_BEGIN,
		S(2),
		S(3),
		15,
		S(1),
		KLF::OPCODE_JUMP,
		22,
		KLF::OPCODE_JUMP,
		30,
		KLF::OPCODE_ITERATE,
		S(2),
		S(3),
		15,
		S(1),
		KLF::OPCODE_CALL,
		1,
		SELF0,
		0,
		SV(1),
		S(4), // the body's i is the loop's
		KLF::OPCODE_JUMP,
		17,
	};
	EXPECT_EQ(words(g), expected);
	// Once the loop's scope is closed, the name has to lead back to the outer slot.
	EXPECT_EQ(g.stack_identifiers["i"], 0);
}

TEST(KLCompilerStatement, DebugRecordsFollowLineMarkersAndScopes) {
	Tree t;
	KLCompiler c;
	KLCompiler::CodeGen g;
	// Asks the code generator for the scope records that are compared below.
	g.debug_stack = true;
	t.line = 2;
	KLParser::BlockNode *b = t.block({ t.newline(3), t.local("x"), kl_cstmt_assign(t, t.id("x"), t.cst(1)),
			t.newline(4), t.cf(KLTCf::CF_FOR, { t.id("k"), t.id("x") }, t.block({ t.newline(5), t.local("y"), kl_cstmt_assign(t, t.id("y"), t.id("k")) })),
			t.newline(6) });
	ASSERT_EQ(KLCompilerProbe::block(c, g, b, 0), OK);
	expect_scope_events(g, {
								   { 3, 0, true, "x" },
								   { 4, 1, true, "k" },
								   { 5, 4, true, "y" },
								   { 5, 4, false, "y" }, // the body block closes at its last marker's line
								   { 5, 1, false, "k" },
								   { 6, 0, false, "x" },
						   });
}

TEST(KLCompilerStatement, FailuresStopTheBlockWithTheirResult) {
	struct Row {
		const char *name;
		std::function<KLParser::BlockNode *(Tree &)> build;
		Error result;
		const char *error;
		int line;
	};
	// Each lambda sets t.line before it makes any node, so that the nodes carry the line the error
	// must report. A bad name in a for container ends as ERR_COMPILATION_FAILED, whereas one in a
	// while condition, return or assert ends as ERR_PARSE_ERROR. Without an outer i, a loop over i
	// finds no such name, because the loop variable is not yet visible to its container.
	const Row rows[] = {
		{ "break outside a loop", [](Tree &t) { t.line = 7; return t.block({ t.cf(KLTCf::CF_BREAK, {}) }); }, ERR_COMPILATION_FAILED, "'break'' not within loop", 7 },
		{ "continue inside an if outside a loop", [](Tree &t) { t.line = 4; return t.block({ t.cf(KLTCf::CF_IF, { t.cst(true) }, t.block({ t.cf(KLTCf::CF_CONTINUE, {}) })) }); }, ERR_COMPILATION_FAILED, "'continue' not within loop", 4 },
		{ "expression statement", [](Tree &t) { t.line = 3; return t.block({ kl_cstmt_assign(t, t.id("zz"), t.cst(1)) }); }, ERR_PARSE_ERROR, "Identifier not found: zz", 3 },
		{ "condition of while", [](Tree &t) { t.line = 5; return t.block({ t.cf(KLTCf::CF_WHILE, { t.id("zz") }, t.block({})) }); }, ERR_PARSE_ERROR, "Identifier not found: zz", 5 },
		{ "value of return", [](Tree &t) { t.line = 6; return t.block({ t.cf(KLTCf::CF_RETURN, { t.id("zz") }) }); }, ERR_PARSE_ERROR, "Identifier not found: zz", 6 },
		{ "condition of assert", [](Tree &t) { t.line = 2; return t.block({ t.assert_(t.id("zz")) }); }, ERR_PARSE_ERROR, "Identifier not found: zz", 2 },
		{ "container of for", [](Tree &t) { t.line = 9; return t.block({ t.cf(KLTCf::CF_FOR, { t.id("i"), t.id("zz") }, t.block({})) }); }, ERR_COMPILATION_FAILED, "Identifier not found: zz", 9 },
		{ "loop variable is not its own container", [](Tree &t) { t.line = 9; return t.block({ t.cf(KLTCf::CF_FOR, { t.id("i"), t.id("i") }, t.block({})) }); }, ERR_COMPILATION_FAILED, "Identifier not found: i", 9 },
		{ "failure inside a nested block", [](Tree &t) { t.line = 8; return t.block({ t.cf(KLTCf::CF_WHILE, { t.cst(true) }, t.block({ t.cf(KLTCf::CF_IF, { t.cst(true) }, t.block({ t.id("zz") })) })) }); }, ERR_PARSE_ERROR, "Identifier not found: zz", 8 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// A new compiler and generator for each row keep one row's error text and line from
		// satisfying the next. No names are registered, so zz and i cannot resolve.
		Tree t;
		KLCompiler c;
		KLCompiler::CodeGen g;
		EXPECT_EQ(KLCompilerProbe::block(c, g, r.build(t), 0), r.result);
		EXPECT_EQ(c.get_error(), String(r.error));
		EXPECT_EQ(c.get_error_line(), r.line);
	}
}
