/*************************************************************************/
/*  test_kl_compiler.cpp                                                 */
/*************************************************************************/
// Tests for the compiler's error record and the CodeGen bookkeeping: stack
// and call sizes, the constant and name tables, scopes and debugger records.

#include "tests/modules/rivoduda/kl_compiler_test_tree.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kl_compiler_test;

// Drives KLCompiler::CodeGen directly, with no script text parsed, and reads its fields back after
// each step. Each CodeGen case works on a fresh object, so expected sizes and indices count from
// zero, and the order of calls inside a case decides the result. The last test leaves CodeGen
// aside: it takes nodes from Tree and hands errors to a KLCompiler through KLCompilerProbe.
TEST(KLCompilerCodeGen, AllocStackAndCallKeepTheLargest) {
	struct Row {
		std::vector<int> requests;
		int expected;
	};
	// alloc_stack takes a slot index, so the size kept is the highest index plus one: requests 0,
	// 2, 1 need slots 0 to 2 and give 3. With no request at all it stays 0.
	const Row stack_rows[] = {
		{ {}, 0 },
		{ { 0 }, 1 },
		{ { 0, 2 }, 3 },
		{ { 0, 2, 1 }, 3 },
		{ { 7, 7 }, 8 },
	};
	for (const Row &r : stack_rows) {
		KLCompiler::CodeGen g;
		for (int level : r.requests)
			g.alloc_stack(level);
		EXPECT_EQ(g.stack_max, r.expected);
	}
	// alloc_call takes a count of arguments, not an index, so the largest request is kept as it
	// is: 0, 3, 2 gives 3.
	const Row call_rows[] = {
		{ { 0 }, 0 },
		{ { 0, 3 }, 3 },
		{ { 0, 3, 2 }, 3 },
		{ { 5, 1 }, 5 },
	};
	for (const Row &r : call_rows) {
		KLCompiler::CodeGen g;
		for (int params : r.requests)
			g.alloc_call(params);
		EXPECT_EQ(g.call_max, r.expected);
	}
}

TEST(KLCompilerCodeGen, NamesGetDenseIndicesInOrderOfFirstUse) {
	KLCompiler::CodeGen g;
	EXPECT_EQ(g.get_name_map_pos("foo"), 0);
	EXPECT_EQ(g.get_name_map_pos("bar"), 1);
	EXPECT_EQ(g.get_name_map_pos("foo"), 0);
	EXPECT_EQ(g.get_name_map_pos("baz"), 2);
	EXPECT_EQ(g.name_map.size(), 3);
}

TEST(KLCompilerCodeGen, EqualConstantsShareOneIndexAndTypesStayApart) {
	KLCompiler::CodeGen g;
	struct Row {
		Variant value;
		int expected;
	};
	// All rows share one CodeGen, so their order matters: a new value takes the next free index
	// and a repeated one gets its old index back.
	const Row rows[] = {
		{ Variant(1), 0 },
		{ Variant(1.0), 1 }, // an int and a real of the same value stay two constants
		{ Variant("1"), 2 },
		{ Variant(1), 0 },
		{ Variant(0.0), 3 },
		{ Variant(-0.0), 4 }, // 1/x must keep its sign
		{ Variant(1.0), 1 },
		{ Variant(), 5 },
		{ Variant(), 5 },
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(g.get_constant_pos(rows[i].value), rows[i].expected);
	}
	EXPECT_EQ(g.constant_map.size(), 6);
	int negative_zeros = 0;
	// 0.0 and -0.0 compare equal, so a lookup by itself would not show which of them a key holds.
	// The walk reads the sign bit of the stored keys.
	for (const Variant *k = g.constant_map.next(nullptr); k; k = g.constant_map.next(k)) {
		if (k->get_type() == Variant::REAL && std::signbit(double(*k))) {
			negative_zeros++;
			EXPECT_EQ(g.constant_map[*k], 4);
		}
	}
	EXPECT_EQ(negative_zeros, 1);
}

TEST(KLCompilerCodeGen, InnerScopeShadowsAndPopRestores) {
	KLCompiler::CodeGen g;
	g.push_stack_identifiers();
	g.add_stack_identifier("x", 0);
	g.push_stack_identifiers();
	g.add_stack_identifier("x", 3);
	g.add_stack_identifier("y", 4);
	EXPECT_EQ(g.stack_identifiers["x"], 3);
	g.pop_stack_identifiers();
	EXPECT_EQ(g.stack_identifiers["x"], 0);
	EXPECT_FALSE(g.stack_identifiers.has("y"));
	g.pop_stack_identifiers();
	EXPECT_TRUE(g.stack_identifiers.empty());
	// Without a debugger nothing of the debugger's bookkeeping is kept.
	EXPECT_TRUE(g.stack_debug.empty());
	EXPECT_TRUE(g.block_identifiers.empty());
	EXPECT_TRUE(g.block_identifier_stack.empty());
}

TEST(KLCompilerCodeGen, DebugScopeRecordsCarryTheCurrentLine) {
	KLCompiler::CodeGen g;
	g.debug_stack = true;
	g.push_stack_identifiers();
	// Set after the push and before the add, because the opening record takes the line that is
	// current when the name is added.
	g.current_line = 5;
	g.add_stack_identifier("a", 0);
	g.push_stack_identifiers();
	g.current_line = 7;
	g.add_stack_identifier("b", 1);
	// The closing record of "b" takes the line current at the pop, 9, not the 7 it was added on.
	g.current_line = 9;
	g.pop_stack_identifiers();
	EXPECT_TRUE(g.block_identifiers.has("a"));
	EXPECT_FALSE(g.block_identifiers.has("b"));
	g.current_line = 11;
	g.pop_stack_identifiers();

	expect_scope_events(g, {
								   { 5, 0, true, "a" },
								   { 7, 1, true, "b" },
								   { 9, 1, false, "b" },
								   { 11, 0, false, "a" },
						   });
	EXPECT_TRUE(g.block_identifier_stack.empty());
}

TEST(KLCompilerErrorRecord, FirstErrorWinsAndNullNodeIsLineZero) {
	Tree t;
	KLCompiler c;
	EXPECT_EQ(c.get_error(), String());
	EXPECT_EQ(c.get_error_line(), -1);
	EXPECT_EQ(c.get_error_column(), -1);

	// The nodes get different lines, so the line that survives tells which of the two errors was
	// kept.
	t.line = 12;
	KLParser::Node *first = t.id("x");
	t.line = 30;
	KLParser::Node *second = t.id("y");
	KLCompilerProbe::set_error(c, "first", first);
	KLCompilerProbe::set_error(c, "second", second);
	EXPECT_EQ(c.get_error(), String("first"));
	EXPECT_EQ(c.get_error_line(), 12);
	EXPECT_EQ(c.get_error_column(), 112);

	// An error without a node reads 0 and 0, which keeps it apart from the -1 and -1 of no error.
	KLCompiler nodeless;
	KLCompilerProbe::set_error(nodeless, "no node", nullptr);
	EXPECT_EQ(nodeless.get_error(), String("no node"));
	EXPECT_EQ(nodeless.get_error_line(), 0);
	EXPECT_EQ(nodeless.get_error_column(), 0);
}
