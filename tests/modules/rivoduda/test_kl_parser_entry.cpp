/*************************************************************************/
/*  test_kl_parser_entry.cpp                                             */
/*************************************************************************/
// Tests for the parser's entry points: the first error with its position,
// the tokenizer's error replacing the parser's, the reset between parses,
// node sharing and positions, compiled token buffers and the nesting bound.

#include "modules/rivoduda/kl_parser.h"
#include "modules/rivoduda/kl_tokenizer.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

typedef KLParser::Node KLEntryNode;

const KLParser::ClassNode *kl_entry_root(const KLParser &p_parser) {
	const KLEntryNode *n = p_parser.get_parse_tree();
	if (!n || n->type != KLEntryNode::TYPE_CLASS)
		return nullptr;
	return static_cast<const KLParser::ClassNode *>(n);
}

// The statements of a block, in order.
std::vector<const KLEntryNode *> kl_entry_statements(const KLParser::BlockNode *p_block) {
	std::vector<const KLEntryNode *> out;
	for (const List<KLEntryNode *>::Element *e = p_block->statements.front(); e; e = e->next())
		out.push_back(e->get());
	return out;
}

String kl_entry_repeat(const char *p_text, int p_count) {
	std::string s;
	for (int i = 0; i < p_count; i++)
		s += p_text;
	return String(s.c_str());
}

struct KLEntryErrorRow {
	const char *code;
	const char *error;
	int line;
	int column;
};

} // namespace

TEST(KLParserEntry, EmptySourceGivesRootClassAndInitializer) {
	KLParser parser;
	ASSERT_EQ(parser.parse(""), OK);
	const KLParser::ClassNode *root = kl_entry_root(parser);
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(String(root->name), "");
	EXPECT_EQ(root->owner, nullptr);
	EXPECT_FALSE(root->extends_used);
	EXPECT_EQ(root->end_line, 1);
	ASSERT_NE(root->initializer, nullptr);
	EXPECT_EQ(root->initializer->parent_class, root);
	EXPECT_EQ(root->initializer->statements.size(), 0);
	EXPECT_EQ(root->functions.size(), 0);
	EXPECT_EQ(root->variables.size(), 0);
	EXPECT_EQ(parser.get_completion_type(), KLParser::COMPLETION_NONE);

	parser.clear();
	EXPECT_EQ(parser.get_parse_tree(), nullptr);
}

TEST(KLParserEntry, FirstErrorWithItsPosition) {
	const KLEntryErrorRow rows[] = {
		{ "tool\ntool\n", "tool used more than once", 2, 0 },
		{ "extends A\nextends B\n", "'extends' already used for this class.", 2, 0 },
		// A number token records the column just past its last digit.
		{ "func f(1):\n\tpass\n", "Expected identifier for argument.", 1, 8 },
		{ "static var a", "Expected 'func'.", 1, 7 },
		// Only the first of two errors is kept.
		{ "var a = 1\nfunc f(1):\n\tpass\ntool\ntool\n", "Expected identifier for argument.", 2, 8 },
		// Lexical errors: the tokenizer's message once behind the prefix, at the bad token.
		{ "var s = \"abc\n", "Parse Error: Unexpected EOL at String.", 1, 8 },
		{ "var a = 1\nvar s = 'x", "Parse Error: Unterminated String", 2, 8 },
		{ "var a = $", "Parse Error: Unknown character", 1, 8 },
		// The parser had already recorded "Expected 'func'." at the error token.
		{ "static \"abc", "Parse Error: Unterminated String", 1, 7 },
	};
	KLParser parser;
	for (const KLEntryErrorRow &r : rows) {
		SCOPED_TRACE(r.code);
		EXPECT_EQ(parser.parse(r.code), ERR_PARSE_ERROR);
		EXPECT_EQ(parser.get_error(), r.error);
		EXPECT_EQ(parser.get_error_line(), r.line);
		EXPECT_EQ(parser.get_error_column(), r.column);
	}
}

TEST(KLParserEntry, NextParseResetsErrorAndTree) {
	KLParser parser;
	ASSERT_EQ(parser.parse("var a = 1\ntool\ntool\n"), ERR_PARSE_ERROR);
	ASSERT_NE(parser.get_parse_tree(), nullptr); // the partial tree stays until the next parse

	ASSERT_EQ(parser.parse("var b = 2\n"), OK);
	EXPECT_EQ(parser.get_error(), "");
	EXPECT_EQ(parser.get_error_line(), 0);
	EXPECT_EQ(parser.get_error_column(), 0);
	const KLParser::ClassNode *root = kl_entry_root(parser);
	ASSERT_NE(root, nullptr);
	ASSERT_EQ(root->variables.size(), 1);
	EXPECT_EQ(String(root->variables[0].identifier), "b");
	EXPECT_FALSE(root->tool);
}

TEST(KLParserEntry, JustValidateParsesLikeAnyOther) {
	KLParser parser;
	for (bool validate : { false, true }) {
		SCOPED_TRACE(validate);
		EXPECT_EQ(parser.parse("var a = 1\n", "res://", validate, "res://a.kl"), OK);
		EXPECT_EQ(parser.parse("tool\ntool\n", "res://", validate, "res://a.kl"), ERR_PARSE_ERROR);
		EXPECT_EQ(parser.get_error(), "tool used more than once");
	}
}

TEST(KLParserEntry, SharedInitialiserIsFreedOnce) {
	KLParser parser;
	ASSERT_EQ(parser.parse("func f():\n\tvar a = g()"), OK);
	const KLParser::ClassNode *root = kl_entry_root(parser);
	ASSERT_EQ(root->functions.size(), 1);
	const std::vector<const KLEntryNode *> st = kl_entry_statements(root->functions[0]->body);
	ASSERT_EQ(st.size(), 3u);
	EXPECT_EQ(st[0]->type, KLEntryNode::TYPE_NEWLINE);
	ASSERT_EQ(st[1]->type, KLEntryNode::TYPE_LOCAL_VAR);
	ASSERT_EQ(st[2]->type, KLEntryNode::TYPE_OPERATOR);
	const KLParser::LocalVarNode *var = static_cast<const KLParser::LocalVarNode *>(st[1]);
	const KLParser::OperatorNode *assign = static_cast<const KLParser::OperatorNode *>(st[2]);
	EXPECT_EQ(String(var->name), "a");
	EXPECT_EQ(assign->op, KLParser::OperatorNode::OP_ASSIGN);
	ASSERT_EQ(assign->arguments.size(), 2);
	ASSERT_NE(var->assign, nullptr);
	EXPECT_EQ(var->assign->type, KLEntryNode::TYPE_OPERATOR);
	EXPECT_EQ(assign->arguments[1], var->assign);
	// Freeing twice would be reported by the address sanitizer here.
	parser.clear();
	EXPECT_EQ(parser.get_parse_tree(), nullptr);
}

TEST(KLParserEntry, FunctionArgumentsAndDefaults) {
	KLParser parser;
	ASSERT_EQ(parser.parse("func f(a, b = 1, c = 2):\n\tpass\n"), OK);
	const KLParser::FunctionNode *f = kl_entry_root(parser)->functions[0];
	ASSERT_EQ(f->arguments.size(), 3);
	EXPECT_EQ(String(f->arguments[0]), "a");
	EXPECT_EQ(String(f->arguments[1]), "b");
	EXPECT_EQ(String(f->arguments[2]), "c");
	ASSERT_EQ(f->default_values.size(), 2);
	const char *const names[] = { "b", "c" };
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		ASSERT_EQ(f->default_values[i]->type, KLEntryNode::TYPE_OPERATOR);
		const KLParser::OperatorNode *d = static_cast<const KLParser::OperatorNode *>(f->default_values[i]);
		EXPECT_EQ(d->op, KLParser::OperatorNode::OP_ASSIGN);
		ASSERT_EQ(d->arguments.size(), 2);
		ASSERT_EQ(d->arguments[0]->type, KLEntryNode::TYPE_IDENTIFIER);
		EXPECT_EQ(String(static_cast<const KLParser::IdentifierNode *>(d->arguments[0])->name), names[i]);
		ASSERT_EQ(d->arguments[1]->type, KLEntryNode::TYPE_CONSTANT);
		EXPECT_EQ(static_cast<const KLParser::ConstantNode *>(d->arguments[1])->value, Variant(i + 1));
	}
}

TEST(KLParserEntry, NodesTakeTheCurrentTokenPosition) {
	KLParser parser;
	ASSERT_EQ(parser.parse(kl_entry_repeat("\n", 11) + "var a = b\nfunc f():\n\tc"), OK);
	const KLParser::ClassNode *root = kl_entry_root(parser);
	ASSERT_EQ(root->variables.size(), 1);
	const KLEntryNode *init = root->variables[0].expression;
	ASSERT_NE(init, nullptr);
	EXPECT_EQ(init->type, KLEntryNode::TYPE_IDENTIFIER);
	// A name is read before its node is made, so the node stands at the
	// token after it: here the newline, which carries the next line.
	EXPECT_EQ(init->line, 13);
	EXPECT_EQ(init->column, 0);

	const std::vector<const KLEntryNode *> st = kl_entry_statements(root->functions[0]->body);
	ASSERT_EQ(st.size(), 2u);
	ASSERT_EQ(st[0]->type, KLEntryNode::TYPE_NEWLINE);
	// A line marker keeps its line in its own field.
	EXPECT_EQ(static_cast<const KLParser::NewLineNode *>(st[0])->line, 14);
	EXPECT_EQ(st[1]->line, 14);
	EXPECT_EQ(st[1]->column, 2); // the end of the text, after "c"
}

TEST(KLParserEntry, BytecodeParsesLikeItsSource) {
	const String code = "extends Node\nconst K = 3\nvar m = [1, 2]\n\nfunc f(a, b = K):\n\tif a:\n\t\treturn b * 2\n\treturn -a\n";
	const Vector<uint8_t> buffer = KLTokenizerBuffer::parse_code_string(code);
	ASSERT_GT(buffer.size(), 0);
	KLParser parser;
	ASSERT_EQ(parser.parse_bytecode(buffer, "res://", "res://a.klc"), OK);
	const KLParser::ClassNode *root = kl_entry_root(parser);
	ASSERT_NE(root, nullptr);
	EXPECT_TRUE(root->extends_used);
	ASSERT_EQ(root->extends_class.size(), 1);
	EXPECT_EQ(String(root->extends_class[0]), "Node");
	ASSERT_EQ(root->constant_expressions.size(), 1);
	ASSERT_EQ(root->variables.size(), 1);
	ASSERT_EQ(root->functions.size(), 1);
	EXPECT_EQ(String(root->functions[0]->name), "f");
	EXPECT_EQ(root->functions[0]->line, 5);
	EXPECT_EQ(root->functions[0]->default_values.size(), 1);
}

TEST(KLParserEntry, BytecodeErrorsHaveLinesButNoColumns) {
	KLParser parser;
	const Vector<uint8_t> buffer = KLTokenizerBuffer::parse_code_string("var a = 1\nstatic var b\n");
	ASSERT_GT(buffer.size(), 0);
	EXPECT_EQ(parser.parse_bytecode(buffer), ERR_PARSE_ERROR);
	EXPECT_EQ(parser.get_error(), "Expected 'func'.");
	EXPECT_EQ(parser.get_error_line(), 2);
	EXPECT_EQ(parser.get_error_column(), 0);
}

TEST(KLParserEntry, RefusedBufferReturnsTheReaderError) {
	const uint8_t bad_magic[] = { 'X', 'L', 'S', 'C', 3, 0, 0, 0 };
	Vector<uint8_t> damaged;
	for (uint8_t b : bad_magic)
		damaged.push_back(b);
	const Vector<uint8_t> empty;
	OutputCapture capture;
	KLParser parser;
	EXPECT_EQ(parser.parse_bytecode(empty), ERR_INVALID_DATA);
	EXPECT_EQ(parser.parse_bytecode(damaged), ERR_INVALID_DATA);
	// The parse still ran over the empty stream: the parser is in its usual state.
	ASSERT_NE(kl_entry_root(parser), nullptr);
	EXPECT_EQ(parser.parse("var a\n"), OK);
}

TEST(KLParserEntry, EveryCutOfAScriptEndsCleanly) {
	const std::string code = "extends \"res://b.kl\".Inner\nconst K = {\"a\": [1, 2.5e3, -3]}\nexport(int, 0, 10) var m = 4 setget set_m\n"
							 "class In extends Node:\n\tvar q = 'x'\nstatic func s(v = 2):\n\treturn ~v\n"
							 "func f(a, b = K):\n\tvar t = a.g(b)[0] + .h(1)\n\tif a and not b:\n\t\twhile t:\n\t\t\tt -= 1\n"
							 "\telif b:\n\t\tfor i in range(3):\n\t\t\tcontinue\n\telse:\n\t\tassert(a)\n\treturn yield(self, \"done\")\n";
	OutputCapture capture; // cuts such as "export(i" ask the class registry about unknown names
	KLParser parser;
	int failures = 0;
	for (size_t cut = 0; cut <= code.size(); cut++) {
		SCOPED_TRACE(code.substr(0, cut));
		const Error err = parser.parse(String(code.substr(0, cut).c_str()));
		ASSERT_TRUE(err == OK || err == ERR_PARSE_ERROR);
		if (err != OK) {
			failures++;
			EXPECT_NE(parser.get_error(), "");
			EXPECT_GE(parser.get_error_line(), 1);
			EXPECT_LE(parser.get_error_line(), 20);
		}
	}
	// The whole script is valid; most of its cuts are not.
	EXPECT_EQ(parser.parse(String(code.c_str())), OK) << parser.get_error().utf8().get_data();
	EXPECT_GT(failures, (int)code.size() / 2);

	// No cut of its compiled form is taken for a whole one.
	const Vector<uint8_t> buffer = KLTokenizerBuffer::parse_code_string(String(code.c_str()));
	ASSERT_GT(buffer.size(), 0);
	for (int cut = 0; cut < buffer.size(); cut++) {
		SCOPED_TRACE(cut);
		Vector<uint8_t> part = buffer;
		part.resize(cut);
		EXPECT_NE(parser.parse_bytecode(part), OK);
	}
	EXPECT_EQ(parser.parse_bytecode(buffer), OK);
}

TEST(KLParserEntry, CompletionStateAndItsReset) {
	KLParser parser;
	// U+FFFF marks the editing cursor, here at the second argument of a call.
	const String code = "func f():\n\tg(1, " + String::chr(0xFFFF) + "x)\n";
	ASSERT_EQ(parser.parse(code), OK);
	const KLParser::ClassNode *root = kl_entry_root(parser);
	ASSERT_EQ(root->functions.size(), 1);
	EXPECT_EQ(parser.get_completion_type(), KLParser::COMPLETION_CALL_ARGUMENTS);
	EXPECT_EQ(parser.get_completion_argument_index(), 1);
	EXPECT_EQ(parser.get_completion_line(), 2);
	EXPECT_EQ(String(parser.get_completion_cursor()), "");
	EXPECT_EQ(parser.get_completion_class(), root);
	EXPECT_EQ(parser.get_completion_function(), root->functions[0]);
	EXPECT_EQ(parser.get_completion_block(), root->functions[0]->body);
	ASSERT_NE(parser.get_completion_node(), nullptr);
	ASSERT_EQ(parser.get_completion_node()->type, KLEntryNode::TYPE_OPERATOR);
	EXPECT_EQ(static_cast<const KLParser::OperatorNode *>(parser.get_completion_node())->op, KLParser::OperatorNode::OP_CALL);

	// A parse without a cursor drops every pointer into the old tree; the
	// plain values stay as they were.
	ASSERT_EQ(parser.parse("var a\n"), OK);
	EXPECT_EQ(parser.get_completion_type(), KLParser::COMPLETION_NONE);
	EXPECT_EQ(parser.get_completion_node(), nullptr);
	EXPECT_EQ(parser.get_completion_class(), nullptr);
	EXPECT_EQ(parser.get_completion_function(), nullptr);
	EXPECT_EQ(parser.get_completion_block(), nullptr);
	EXPECT_EQ(parser.get_completion_argument_index(), 1);
	EXPECT_EQ(parser.get_completion_line(), 2);
}

// Deep nesting ends in a clear error instead of exhausting the stack.
TEST(KLParserNesting, DeepInputIsRefused) {
	struct Row {
		const char *name;
		const char *open;
		const char *close;
	};
	const Row rows[] = {
		{ "parentheses", "(", ")" },
		{ "arrays", "[", "]" },
		{ "dictionaries", "{1:", "}" },
	};
	KLParser parser;
	for (const Row &r : rows) {
		for (int depth : { 10000, 100000 }) {
			SCOPED_TRACE(std::string(r.name) + " " + std::to_string(depth));
			const String code = "var a = " + kl_entry_repeat(r.open, depth) + "1" + kl_entry_repeat(r.close, depth) + "\n";
			EXPECT_EQ(parser.parse(code), ERR_PARSE_ERROR);
			EXPECT_EQ(parser.get_error(), "Too many nested levels (more than 256).");
			EXPECT_EQ(parser.get_error_line(), 1);
		}
	}
}

TEST(KLParserNesting, ModerateNestingParses) {
	KLParser parser;
	const String parens = "var a = " + kl_entry_repeat("(", 200) + "1" + kl_entry_repeat(")", 200) + "\n";
	EXPECT_EQ(parser.parse(parens), OK);
	const String arrays = "var a = " + kl_entry_repeat("[", 100) + "1" + kl_entry_repeat("]", 100) + "\n";
	EXPECT_EQ(parser.parse(arrays), OK);
	String blocks = "func f():\n";
	for (int i = 1; i <= 100; i++)
		blocks += kl_entry_repeat("\t", i) + "if a:\n";
	blocks += kl_entry_repeat("\t", 101) + "pass\n";
	EXPECT_EQ(parser.parse(blocks), OK);
}

TEST(KLParserNesting, LimitIsTwoHundredFiftySixLevels) {
	// The expression itself is one level and each group one more.
	KLParser parser;
	EXPECT_EQ(parser.parse("var a = " + kl_entry_repeat("(", 255) + "1" + kl_entry_repeat(")", 255)), OK);
	EXPECT_EQ(parser.parse("var a = " + kl_entry_repeat("(", 256) + "1" + kl_entry_repeat(")", 256)), ERR_PARSE_ERROR);
	EXPECT_EQ(parser.get_error(), "Too many nested levels (more than 256).");
	// At the innermost operand, a number, whose token ends past its digit.
	EXPECT_EQ(parser.get_error_line(), 1);
	EXPECT_EQ(parser.get_error_column(), 8 + 256 + 1);
}

TEST(KLParserNesting, DeepBlocksAreRefused) {
	KLParser parser;
	String blocks = "func f():\n";
	for (int i = 1; i <= 1000; i++)
		blocks += kl_entry_repeat("\t", i) + "if a:\n";
	blocks += kl_entry_repeat("\t", 1001) + "pass\n";
	EXPECT_EQ(parser.parse(blocks), ERR_PARSE_ERROR);
	EXPECT_EQ(parser.get_error(), "Too many nested levels (more than 256).");
}

TEST(KLParserNesting, LongUnaryChainIsRefused) {
	// A prefix run is read without recursion; folding it recurses, so a very
	// long run must still end in the nesting error rather than a crash.
	KLParser parser;
	const String code = "var a = " + kl_entry_repeat("-", 100000) + "b\n";
	EXPECT_EQ(parser.parse(code), ERR_PARSE_ERROR);
	EXPECT_EQ(parser.get_error(), "Too many nested levels (more than 256).");
}
