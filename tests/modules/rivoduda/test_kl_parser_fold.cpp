/*************************************************************************/
/*  test_kl_parser_fold.cpp                                              */
/*************************************************************************/
// Tests for constant folding: what folds to one constant (and what stays a
// tree), literals in constant mode, folding errors with their exact text and
// position, assignments to constants, and long chains without deep recursion.

#include "kl_expression_probe.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>

using varlo_test::OutputCapture;

namespace {

KLExprProbeMode klfold_mode(bool p_to_const) {
	KLExprProbeMode m;
	m.to_const = p_to_const;
	return m;
}

std::string klfold_repeat(const std::string &p_piece, int p_count) {
	std::string s;
	s.reserve(p_piece.size() * p_count);
	for (int i = 0; i < p_count; i++)
		s += p_piece;
	return s;
}

} // namespace

TEST(KLParserFoldResult, WhatFoldsAndWhatStays) {
	struct Row {
		const char *code;
		bool to_const;
		const char *tree;
	};
	const Row rows[] = {
		{ "1 + 2 * 3", false, "int:7" },
		{ "(1 + 2) * 3", false, "int:9" },
		{ "7 / 2", false, "int:3" },
		{ "7 % 4 - 10", false, "int:-7" },
		{ "1 << 4 | 1", false, "int:17" },
		{ "6 & 3 ^ 1", false, "int:3" },
		{ "-(3)", false, "int:-3" },
		{ "~5", false, "int:-6" },
		{ "not true", false, "bool:False" },
		{ "1 < 2 and 2 >= 3", false, "bool:False" },
		{ "1 == 1 or x", false, "(or bool:True x)" },
		{ "\"a\" + \"b\"", false, "String:ab" },
		{ "\"b\" in \"abc\"", false, "bool:True" },
		{ "Vector2(1, 2).x", false, "float:1" },
		{ "Vector2(1, 2)", false, "Vector2:1,2" },
		{ "Vector2()", false, "Vector2:0,0" },
		{ "Vector2(1, x)", false, "(call T:Vector2 int:1 x)" },
		{ "Vector3.AXIS_Y + 1", false, "int:2" },
		{ "x + 2 * 3", false, "(+ x int:6)" },
		{ "1 + 2 + x", false, "(+ int:3 x)" },
		{ "x + 1 + 2", false, "(+ (+ x int:1) int:2)" },
		{ "f(1 + 1)", false, "(call self f int:2)" },
		{ "a.m(2 * 2)", false, "(call a m int:4)" },
		{ "\"ab\".length()", false, "(call String:ab length)" },
		{ ".f(1 + 1)", false, "(parent_call f int:2)" },
		{ "a[1 + 1]", false, "(index a int:2)" },
		{ "x extends y", false, "(extends x y)" },
		{ "[1 + 1, x]", false, "[int:2 x]" },
		// Literals fold in constant mode only.
		{ "[1, 2, 3]", false, "[int:1 int:2 int:3]" },
		{ "[1, 2, 3]", true, "Array:1, 2, 3" },
		{ "[]", false, "[]" },
		{ "[]", true, "Array:" },
		{ "[1, 2, 3][1]", false, "(index [int:1 int:2 int:3] int:1)" },
		{ "[1, 2, 3][1]", true, "int:2" },
		{ "{\"k\": 1}[\"k\"]", true, "int:1" },
		{ "{1: 2}", false, "{int:1=>int:2}" },
		{ "[x, 1]", true, "[x int:1]" },
		{ "2 in [1, 2]", false, "(in int:2 [int:1 int:2])" },
		{ "2 in [1, 2]", true, "bool:True" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.code) + (row.to_const ? " (const)" : ""));
		KLParserExpressionProbe probe;
		KLExprProbeResult r = probe.run(row.code, klfold_mode(row.to_const));
		EXPECT_EQ(r.error, "");
		EXPECT_EQ(r.tree, row.tree);
		EXPECT_EQ(probe.nesting(), 0);
	}
}

TEST(KLParserFoldResult, ConstantLiteralsAreUnshared) {
	KLParserExpressionProbe probe;
	KLExprProbeResult r = probe.run("[1, [2]]", klfold_mode(true));
	ASSERT_NE(r.root, nullptr);
	Array folded = static_cast<const KLParser::ConstantNode *>(r.root)->value;
	Array copy = folded;
	copy[0] = 9;
	EXPECT_EQ(int(folded[0]), 1);

	r = probe.run("{1: 2, 1: 3, \"a\": 4}", klfold_mode(true));
	ASSERT_NE(r.root, nullptr);
	Dictionary dict = static_cast<const KLParser::ConstantNode *>(r.root)->value;
	EXPECT_EQ(dict.size(), 2);
	EXPECT_EQ(int(dict[1]), 3); // the later pair of equal keys wins
	Dictionary dcopy = dict;
	dcopy[1] = 7;
	EXPECT_EQ(int(dict[1]), 3);
}

TEST(KLParserFoldResult, FoldedNodeStandsAfterTheExpression) {
	KLParserExpressionProbe probe;
	KLExprProbeResult r = probe.run("1 + 2\n", klfold_mode(false));
	ASSERT_NE(r.root, nullptr);
	EXPECT_EQ(r.root->line, 2);
	EXPECT_EQ(r.root->column, 0);
	EXPECT_EQ(r.next, KLTokenizer::TK_NEWLINE);
}

TEST(KLParserFoldResult, YieldArgumentsArriveFolded) {
	KLParserExpressionProbe probe;
	KLExprProbeMode m;
	m.reduce = false;
	EXPECT_EQ(probe.run("yield(1 + 2, \"s\" + \"ig\")", m).tree, "(yield int:3 String:sig)");
}

TEST(KLParserFoldResult, BuiltInFunctions) {
	struct Row {
		const char *code;
		const char *tree;
	};
	const Row rows[] = {
		{ "sin(0)", "float:0" },
		{ "abs(-3)", "int:3" },
		{ "max(1, 2) + 1", "int:3" },
		{ "str(12)", "String:12" },
		{ "randf()", "(call F:randf)" },
		{ "range(3)", "(call F:range int:3)" },
		{ "abs(x)", "(call F:abs x)" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.code);
		KLParserExpressionProbe probe;
		KLExprProbeResult r = probe.run(row.code);
		EXPECT_EQ(r.error, "");
		EXPECT_EQ(r.tree, row.tree);
	}
}

TEST(KLParserFoldError, MessagesAndPositions) {
	struct Row {
		const char *code;
		bool to_const;
		const char *error;
		int line;
		int column;
	};
	const Row rows[] = {
		// The operator and its operands are named; an error found at the
		// line break is on the line the break ends, at its last token.
		{ "1 / 0", false, "Invalid operands for operator '/': 1 and 0", 1, 5 },
		{ "1 % 0\n", false, "Invalid operands for operator '%': 1 and 0", 1, 5 },
		{ "-\"a\"", false, "Invalid operand for unary operator '- (negation)': \"a\"", 1, 4 },
		{ "\"a\" - 1", false, "Invalid operands for operator '-': \"a\" and 1", 1, 7 },
		{ "Vector2(1, 2).q\n", false, "invalid index 'q' in constant expression", 1, 14 },
		{ "abs(1, 2)\n", false, "Too many arguments for 'abs'' intrinsic function.", 1, 8 },
		{ "Vector2(1, 2).q", false, "invalid index 'q' in constant expression", 1, 15 },
		{ "[1][5]", true, "invalid index in constant expression", 1, 6 },
		{ "Vector2(1, 2, 3)", false, "Invalid arguments for 'Vector2'' constructor.", 1, 16 },
		{ "Vector2(2, [1])", true, "Invalid argument (#2) for 'Vector2'' constructor.", 1, 15 },
		// A failure inside a call that does not fold still fails the expression.
		{ "f(1 / 0)", false, "Invalid operands for operator '/': 1 and 0", 1, 8 },
		{ "x + (1 / 0)", false, "Invalid operands for operator '/': 1 and 0", 1, 11 },
		{ "[1 / 0]", false, "Invalid operands for operator '/': 1 and 0", 1, 7 },
		{ "{1: 1 / 0}", false, "Invalid operands for operator '/': 1 and 0", 1, 10 },
		{ "abs(\"a\")", false, "Invalid argument (#1) for 'abs'' intrinsic function.", 1, 8 },
		{ "abs()", false, "Too few arguments for 'abs'' intrinsic function.", 1, 5 },
		{ "abs(1, 2)", false, "Too many arguments for 'abs'' intrinsic function.", 1, 9 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.code);
		KLParserExpressionProbe probe;
		KLExprProbeResult r = probe.run(row.code, klfold_mode(row.to_const));
		EXPECT_EQ(r.root, nullptr);
		EXPECT_EQ(r.error, row.error);
		EXPECT_EQ(r.line, row.line);
		EXPECT_EQ(r.column, row.column);
		EXPECT_EQ(probe.nesting(), 0);
	}
}

// The error names the line the assignment stands on, also when the statement
// does not end its line.
TEST(KLParserFoldError, AssignToConstantNamesTheStatementLine) {
	struct Row {
		const char *code;
		int line;
		int column;
	};
	const Row rows[] = {
		{ "A = 2\n", 1, 0 },
		{ "A = 2; pass", 1, 5 },
		{ "A += 2 ;", 1, 7 },
		{ "A = [1,\n2]\n", 2, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.code);
		KLParserExpressionProbe probe;
		KLExprProbeMode m;
		m.allow_assign = true;
		m.constants = { { "A", Variant(1) } };
		KLExprProbeResult r = probe.run(row.code, m);
		EXPECT_EQ(r.error, "Can't assign to constant");
		EXPECT_EQ(r.line, row.line);
		EXPECT_EQ(r.column, row.column);
	}

	KLParserExpressionProbe probe;
	KLExprProbeMode m;
	m.constants = { { "A", Variant(1) } };
	EXPECT_EQ(probe.run("A + 1", m).tree, "int:2");
	m.allow_assign = true;
	EXPECT_EQ(probe.run("B = A", m).tree, "(= B int:1)");
}

// Indexing chains grow the tree by one level per link without going through
// the operator tree building, so they show the folder's own depth handling.
TEST(KLParserFoldDepth, LongChainsFoldWithoutDeepRecursion) {
	KLParserExpressionProbe probe;
	KLExprProbeResult r = probe.run("\"abc\"" + klfold_repeat("[0]", 100000));
	EXPECT_EQ(r.error, "");
	EXPECT_EQ(r.tree, "String:a");
	EXPECT_EQ(probe.nesting(), 0);

	// A chain that does not fold stays whole.
	KLExprProbeMode m;
	m.render = false;
	r = probe.run("x" + klfold_repeat(".y", 100000) + klfold_repeat("[0]", 100000), m);
	EXPECT_EQ(r.error, "");
	ASSERT_NE(r.root, nullptr);
	int depth = 0;
	for (const KLParser::Node *n = r.root; n->type == KLParser::Node::TYPE_OPERATOR; n = static_cast<const KLParser::OperatorNode *>(n)->arguments[0])
		depth++;
	EXPECT_EQ(depth, 200000);
}

TEST(KLParserFoldError, AssignToConstantInAScript) {
	struct Row {
		const char *code;
		int line;
		int column;
	};
	const Row rows[] = {
		{ "const A = 1\nfunc f():\n\tA = 2; pass\n", 3, 6 },
		{ "const A = 1\nfunc f():\n\tpass\n\tA = 2\n\tpass\n", 4, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.code);
		KLParser parser;
		EXPECT_EQ(parser.parse(row.code), ERR_PARSE_ERROR);
		EXPECT_EQ(parser.get_error(), "Can't assign to constant");
		EXPECT_EQ(parser.get_error_line(), row.line);
		EXPECT_EQ(parser.get_error_column(), row.column);
	}
}

TEST(KLParserFoldResult, ClassConstantsFoldInConstantMode) {
	KLParser parser;
	ASSERT_EQ(parser.parse("const A = [1, 2][0] + 1\nconst B = {k = A}\nvar v = [A]\n"), OK);
	const KLParser::ClassNode *root = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
	ASSERT_EQ(root->constant_expressions.size(), 2);
	EXPECT_EQ(KLParserExpressionProbe::render(root->constant_expressions[0].expression), "int:2");
	EXPECT_EQ(KLParserExpressionProbe::render(root->constant_expressions[1].expression), "Dictionary:(k:2)");
	ASSERT_EQ(root->variables.size(), 1);
	// A member's initialiser is no constant expression: its literal stays.
	EXPECT_EQ(KLParserExpressionProbe::render(root->variables[0].expression), "[int:2]");
}
