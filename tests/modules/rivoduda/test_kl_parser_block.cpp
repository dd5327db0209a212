/*************************************************************************/
/*  test_kl_parser_block.cpp                                             */
/*************************************************************************/
// Tests for statement blocks: every statement form, indentation with tabs and
// spaces, line markers, the block errors with their positions, and the depth
// bound on nested blocks.

#include "modules/rivoduda/kl_parser.h"

#include "tests/modules/rivoduda/kl_parser_tree_text.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The body of the first function of a script, as text; "ERR: ..." when the
// parse fails.
std::string kl_block_body(const char *p_source) {
	KLParser parser;
	if (parser.parse(String::utf8(p_source)) != OK)
		return "ERR: " + kl_tree_text::utf8(parser.get_error());
	const KLParser::ClassNode *root = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
	if (root->functions.empty())
		return "no function";
	return kl_tree_text::block(root->functions[0]->body);
}

struct KLBlockShapeRow {
	const char *source;
	const char *body;
};

struct KLBlockErrorRow {
	const char *source;
	const char *error;
	int line;
	int column;
};

void kl_block_check_errors(const KLBlockErrorRow *p_rows, int p_count) {
	for (int i = 0; i < p_count; i++) {
		const KLBlockErrorRow &r = p_rows[i];
		SCOPED_TRACE(r.source);
		KLParser parser;
		EXPECT_EQ(parser.parse(String::utf8(r.source)), ERR_PARSE_ERROR);
		EXPECT_EQ(kl_tree_text::utf8(parser.get_error()), r.error);
		EXPECT_EQ(parser.get_error_line(), r.line);
		EXPECT_EQ(parser.get_error_column(), r.column);
	}
}

} // namespace

TEST(KLParserBlockStatements, EveryFormGivesItsNodes) {
	const KLBlockShapeRow rows[] = {
		{ "func f():\n\tpass\n", "{nl:2 nl:3}" },
		{ "func f():\n\tpass;\n", "{nl:2 nl:3}" },
		{ "func f():\n\tpass", "{nl:2}" },
		{ "func f():\n\ta = 1; b = 2\n", "{nl:2 assign(a,#1) assign(b,#2) nl:3}" },
		{ "func f():\n\treturn\n", "{nl:2 return nl:3}" },
		{ "func f():\n\treturn;", "{nl:2 return}" },
		{ "func f():\n\treturn x\n", "{nl:2 return(x) nl:3}" },
		{ "func f():\n\tvar a\n", "{nl:2 var a assign(a,#) nl:3}" },
		{ "func f():\n\tvar a = 1 b()\n", "{nl:2 var a=#1 assign(a,#1) call(self,b) nl:3}" },
		{ "func f():\n\tvar a = g()", "{nl:2 var a=call(self,g) assign(a,call(self,g))}" },
		{ "func f():\n\tassert(x)\n", "{nl:2 assert(x) nl:3}" },
		{ "func f():\n\twhile x:\n\t\tbreak\n\t\tcontinue\n", "{nl:2 while(x){nl:3 break nl:4 continue nl:5}}" },
		{ "func f():\n\tfor i in x:\n\t\tg(i)\n", "{nl:2 for(i,x){nl:3 call(self,g,i) nl:4}}" },
		{ "func f():\n\tif x:\n\t\ta()\n\tb()\n", "{nl:2 if(x){nl:3 call(self,a)} nl:4 call(self,b) nl:5}" },
		{ "func f():\n\tif x:\n\t\ta()\n\telse:\n\t\tb()\n", "{nl:2 if(x){nl:3 call(self,a)}else{nl:5 call(self,b) nl:6}}" },
		{ "func f():\n\tif a:\n\t\tpass\n\telif b:\n\t\tpass\n\telif c:\n\t\tpass\n\telse:\n\t\tpass\n",
				"{nl:2 if(a){nl:3}else{nl:4 if(b){nl:5}else{nl:6 if(c){nl:7}else{nl:9 nl:10}}}}" },
		// Empty lines, whatever their indentation, neither end a block nor fail.
		{ "func f():\n\n\ta()\n  \n\n\tb()\n", "{nl:2 nl:3 call(self,a) nl:5 nl:6 nl:6 call(self,b) nl:7}" },
		// One dedent closes two blocks; the outer block marks the line.
		{ "func f():\n\tif a:\n\t\tif b:\n\t\t\tc()\n\td()\n", "{nl:2 if(a){nl:3 if(b){nl:4 call(self,c)}} nl:5 call(self,d) nl:6}" },
		// Spaces indent just as tabs do: only the counts are compared.
		{ "func f():\n    if a:\n        b()\n    c()\n", "{nl:2 if(a){nl:3 call(self,b)} nl:4 call(self,c) nl:5}" },
		// A tab and a space count two, the same as two spaces.
		{ "func f():\n\t a()\n  b()", "{nl:2 call(self,a) nl:3 call(self,b)}" },
	};
	for (const KLBlockShapeRow &r : rows) {
		SCOPED_TRACE(r.source);
		EXPECT_EQ(kl_block_body(r.source), r.body);
	}
}

TEST(KLParserBlockStatements, FirstStatementOfEveryBlockIsMarkedWithItsOwnLine) {
	// Without its own marker the first statement would run under the line of
	// the `func`, `if` or `else` before it, and an elif's condition under the
	// last statement of the branch before it; errors would name those lines.
	KLParser parser;
	ASSERT_EQ(parser.parse("func f():\n\tif x:\n\t\ta()\n\telif y:\n\t\tc()\n\telse:\n\t\tb()\n"), OK);
	const KLParser::ClassNode *root = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
	const KLParser::BlockNode *body = root->functions[0]->body;
	ASSERT_EQ(body->statements.size(), 2);
	const KLParser::ControlFlowNode *cf_if = static_cast<const KLParser::ControlFlowNode *>(body->statements.back()->get());
	ASSERT_EQ(cf_if->type, KLParser::Node::TYPE_CONTROL_FLOW);
	ASSERT_NE(cf_if->body_else, nullptr);
	ASSERT_EQ(cf_if->body_else->statements.size(), 2);
	const KLParser::ControlFlowNode *cf_elif = static_cast<const KLParser::ControlFlowNode *>(cf_if->body_else->statements.back()->get());
	ASSERT_EQ(cf_elif->type, KLParser::Node::TYPE_CONTROL_FLOW);

	const struct {
		const KLParser::BlockNode *block;
		int line;
	} blocks[] = {
		{ body, 2 },
		{ cf_if->body, 3 },
		{ cf_if->body_else, 4 },
		{ cf_elif->body, 5 },
		{ cf_elif->body_else, 7 },
	};
	for (const auto &b : blocks) {
		SCOPED_TRACE(b.line);
		ASSERT_NE(b.block, nullptr);
		ASSERT_GE(b.block->statements.size(), 2);
		const KLParser::Node *marker = b.block->statements.front()->get();
		ASSERT_EQ(marker->type, KLParser::Node::TYPE_NEWLINE);
		EXPECT_EQ(static_cast<const KLParser::NewLineNode *>(marker)->line, b.line);
		EXPECT_NE(b.block->statements.front()->next()->get()->type, KLParser::Node::TYPE_NEWLINE);
	}
}

TEST(KLParserBlockStatements, BlockLinksVariablesAndEndLines) {
	KLParser parser;
	ASSERT_EQ(parser.parse("func f():\n\tvar a = 1\n\tif a:\n\t\tvar b\n\telif a:\n\t\tpass\n\telse:\n\t\tpass\n\tvar c\n"), OK);
	const KLParser::ClassNode *root = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
	const KLParser::BlockNode *body = root->functions[0]->body;

	ASSERT_EQ(body->variables.size(), 2);
	EXPECT_EQ(String(body->variables[0]), "a");
	EXPECT_EQ(String(body->variables[1]), "c");
	EXPECT_EQ(body->variable_lines[0], 2);
	EXPECT_EQ(body->variable_lines[1], 10); // the token after `c` is the newline, which carries the next line
	EXPECT_EQ(body->end_line, 10);
	EXPECT_EQ(body->parent_class, root);

	// if body, elif holder, elif body, else body: all in creation order.
	ASSERT_EQ(body->sub_blocks.size(), 4);
	for (const List<KLParser::BlockNode *>::Element *e = body->sub_blocks.front(); e; e = e->next()) {
		EXPECT_EQ(e->get()->parent_block, body);
		EXPECT_EQ(e->get()->parent_class, nullptr);
	}
	const KLParser::BlockNode *if_body = body->sub_blocks.front()->get();
	ASSERT_EQ(if_body->variables.size(), 1);
	EXPECT_EQ(String(if_body->variables[0]), "b");
	EXPECT_EQ(if_body->end_line, 5);
}

TEST(KLParserBlockErrors, MessagesAndPositions) {
	// A newline token carries the line that follows it (column 0), so errors
	// about what that line holds name it; an error found at the end of a
	// line names that line and the column of its last token, which a number
	// token records just past its last digit.
	const KLBlockErrorRow rows[] = {
		{ "func f():\n\tif x\n\t\tpass\n", "':' expected at end of line.", 2, 4 },
		{ "func f():\n\tif x # a comment\n\n\t\tpass\n", "':' expected at end of line.", 2, 4 },
		{ "func f():\n\twhile x < 10\n\t\tpass\n", "':' expected at end of line.", 2, 13 },
		{ "func f():\n\tif x: y()\n", "newline expected after ':'.", 2, 7 },
		{ "func f():\n\tif x:", "newline expected after ':'.", 2, 6 },
		{ "func f():\n\tif x:\n\ty()\n", "Indented block expected.", 3, 0 },
		{ "func f():\n\tif x:\n", "Indented block expected.", 3, 0 },
		{ "func f():\n\ta()\n\t\tb()\n", "Unexpected indent.", 3, 0 },
		{ "func f():\n    a()\n  b()\n", "Unindent does not match any outer indentation level.", 3, 0 },
		{ "func f():\n\ta()\n  b()\n", "Unexpected indent.", 3, 0 },
		{ "func f():\n\tif a:\n\t\tpass\n\t\telif b:\n\t\t\tpass\n", "Error parsing expression, misplaced: elif", 4, 2 },
		{ "func f():\n\tfor 3 in x:\n\t\tpass\n", "identifier expected after 'for'", 2, 6 },
		{ "func f():\n\tfor i x:\n\t\tpass\n", "'in' expected after identifier", 2, 7 },
		{ "func f():\n\tbreak 1\n", "Expected end of statement (break)", 2, 8 },
		{ "func f():\n\tcontinue 1\n", "Expected end of statement (continue)", 2, 11 },
		{ "func f():\n\tpass 1\n", "Expected ';' or <NewLine>.", 2, 1 },
		{ "func f():\n\treturn 1 2\n", "Expected end of statement after return expression.", 2, 11 },
		{ "func f():\n\tassert(x) y\n", "Expected end of statement after assert.", 2, 11 },
		{ "func f():\n\tvar 1\n", "Expected identifier for local variable name.", 2, 6 },
		{ "func f():\n\tvar round = 0\n", "Expected identifier for local variable name. 'round' is the name of a built-in function: give the variable another name.", 2, 5 },
		{ "func f():\n\tvar Round = 0\n\tvar int = 0\n", "Expected identifier for local variable name.", 3, 5 },
		{ "func f():\n\ta() b()\n", "Expected end of statement after expression.", 2, 5 },
		{ "func f():\n\telse:\n\t\tpass\n", "Error parsing expression, misplaced: else", 2, 1 },
		{ "func f():\n\tdo\n", "Error parsing expression, misplaced: do", 2, 1 },
		{ "func f():\n\tswitch x\n", "Error parsing expression, misplaced: switch", 2, 1 },
	};
	kl_block_check_errors(rows, sizeof(rows) / sizeof(rows[0]));
}

TEST(KLParserBlockErrors, TokenizerErrorInsideABlockIsReportedOnce) {
	KLParser parser;
	EXPECT_EQ(parser.parse("func f():\n\ta = \"abc\n"), ERR_PARSE_ERROR);
	String error = parser.get_error();
	EXPECT_TRUE(error.begins_with("Parse Error: "));
	EXPECT_FALSE(error.begins_with("Parse Error: Parse Error: "));
	EXPECT_EQ(parser.get_error_line(), 2);
}

TEST(KLParserBlockNesting, DeepBlocksStopAtTheBoundWithoutCrashing) {
	// Each block level recurses in the parser; past the bound the parse
	// fails cleanly instead of running out of stack.
	const struct {
		int depth;
		bool ok;
	} rows[] = { { 200, true }, { 2000, false } };
	for (const auto &r : rows) {
		SCOPED_TRACE(r.depth);
		std::string source = "func f():\n";
		for (int i = 1; i <= r.depth; i++)
			source += std::string(i, '\t') + "if x:\n";
		source += std::string(r.depth + 1, '\t') + "pass\n";
		KLParser parser;
		Error err = parser.parse(String::utf8(source.c_str()));
		if (r.ok) {
			EXPECT_EQ(err, OK);
			continue;
		}
		EXPECT_EQ(err, ERR_PARSE_ERROR);
		EXPECT_EQ(kl_tree_text::utf8(parser.get_error()), "Too many nested levels (more than 256).");
		EXPECT_EQ(parser.get_error_line(), 258); // the first statement of the 257th block
	}
}
