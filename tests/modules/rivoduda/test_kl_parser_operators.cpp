/*************************************************************************/
/*  test_kl_parser_operators.cpp                                         */
/*************************************************************************/
// Tests for operator priorities and the grouping of expressions: every
// operator alone, every priority against its neighbours, prefix runs, the
// refused prefix-after-binary forms and the position of built nodes.

#include "modules/rivoduda/kl_parser.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

typedef KLParser::Node KLOpsNode;
typedef KLParser::OperatorNode KLOpsOperator;

// Short names of the 44 operators, by value.
const char *const kl_ops_names[] = {
	"call", "pcall", "yield", "extends", "index", "named", "neg", "not", "~", "preinc", "predec",
	"inc", "dec", "in", "==", "!=", "<", "<=", ">", ">=", "and", "or", "+", "-", "*", "/", "%",
	"<<", ">>", "init=", "=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=",
	"&", "|", "^"
};

// A tree as an S-expression: (op arg...) for operators, names for identifiers.
std::string kl_ops_render(const KLOpsNode *p_node) {
	if (!p_node)
		return "<null>";
	switch (p_node->type) {
		case KLOpsNode::TYPE_IDENTIFIER:
			return String(static_cast<const KLParser::IdentifierNode *>(p_node)->name).utf8().get_data();
		case KLOpsNode::TYPE_CONSTANT:
			return String(static_cast<const KLParser::ConstantNode *>(p_node)->value).utf8().get_data();
		case KLOpsNode::TYPE_SELF:
			return "self";
		case KLOpsNode::TYPE_OPERATOR: {
			const KLOpsOperator *op = static_cast<const KLOpsOperator *>(p_node);
			std::string s = std::string("(") + kl_ops_names[op->op];
			for (int i = 0; i < op->arguments.size(); i++)
				s += " " + kl_ops_render(op->arguments[i]);
			return s + ")";
		}
		default:
			return "<type " + std::to_string((int)p_node->type) + ">";
	}
}

// The only statement other than line markers in the body of the script's one function.
const KLOpsNode *kl_ops_statement(const KLParser &p_parser) {
	const KLParser::ClassNode *root = static_cast<const KLParser::ClassNode *>(p_parser.get_parse_tree());
	if (!root || root->functions.size() != 1)
		return nullptr;
	const KLOpsNode *found = nullptr;
	for (const List<KLOpsNode *>::Element *e = root->functions[0]->body->statements.front(); e; e = e->next()) {
		if (e->get()->type == KLOpsNode::TYPE_NEWLINE)
			continue;
		if (found)
			return nullptr;
		found = e->get();
	}
	return found;
}

struct KLOpsRow {
	const char *expression;
	const char *tree;
};

// Parses the expression as the one statement of a function and renders it.
std::string kl_ops_parse(KLParser &p_parser, const char *p_expression) {
	const String code = String("func f():\n\t") + p_expression + "\n";
	if (p_parser.parse(code) != OK)
		return std::string("error: ") + p_parser.get_error().utf8().get_data();
	return kl_ops_render(kl_ops_statement(p_parser));
}

void kl_ops_check(const KLOpsRow *p_rows, int p_count) {
	KLParser parser;
	for (int i = 0; i < p_count; i++) {
		SCOPED_TRACE(p_rows[i].expression);
		EXPECT_EQ(kl_ops_parse(parser, p_rows[i].expression), p_rows[i].tree);
	}
}

} // namespace

TEST(KLParserOperators, EachOperatorAlone) {
	const KLOpsRow rows[] = {
		{ "a", "a" },
		{ "a extends b", "(extends a b)" },
		{ "a in b", "(in a b)" },
		{ "a == b", "(== a b)" },
		{ "a != b", "(!= a b)" },
		{ "a < b", "(< a b)" },
		{ "a <= b", "(<= a b)" },
		{ "a > b", "(> a b)" },
		{ "a >= b", "(>= a b)" },
		{ "a and b", "(and a b)" },
		{ "a && b", "(and a b)" },
		{ "a or b", "(or a b)" },
		{ "a || b", "(or a b)" },
		{ "a + b", "(+ a b)" },
		{ "a - b", "(- a b)" },
		{ "a * b", "(* a b)" },
		{ "a / b", "(/ a b)" },
		{ "a % b", "(% a b)" },
		{ "a << b", "(<< a b)" },
		{ "a >> b", "(>> a b)" },
		{ "a & b", "(& a b)" },
		{ "a | b", "(| a b)" },
		{ "a ^ b", "(^ a b)" },
		{ "-a", "(neg a)" },
		{ "not a", "(not a)" },
		{ "!a", "(not a)" },
		{ "~a", "(~ a)" },
		{ "a = b", "(= a b)" },
		{ "a += b", "(+= a b)" },
		{ "a -= b", "(-= a b)" },
		{ "a *= b", "(*= a b)" },
		{ "a /= b", "(/= a b)" },
		{ "a %= b", "(%= a b)" },
		{ "a <<= b", "(<<= a b)" },
		{ "a >>= b", "(>>= a b)" },
		{ "a &= b", "(&= a b)" },
		{ "a |= b", "(|= a b)" },
		{ "a ^= b", "(^= a b)" },
	};
	kl_ops_check(rows, sizeof(rows) / sizeof(rows[0]));
}

TEST(KLParserOperators, PrioritiesAndGrouping) {
	const KLOpsRow rows[] = {
		// Each priority level against the next looser one.
		{ "a extends b * c", "(* (extends a b) c)" },
		{ "~a extends b", "(~ (extends a b))" },
		{ "-a extends b", "(neg (extends a b))" },
		{ "~a * b", "(* (~ a) b)" },
		{ "-a * b", "(* (neg a) b)" },
		{ "a * b + c", "(+ (* a b) c)" },
		{ "a + b * c", "(+ a (* b c))" },
		{ "a + b << c", "(<< (+ a b) c)" },
		{ "a << b & c", "(& (<< a b) c)" },
		{ "a & b ^ c", "(^ (& a b) c)" },
		{ "a ^ b | c", "(| (^ a b) c)" },
		{ "a | b ^ c & d", "(| a (^ b (& c d)))" },
		{ "a & b == c", "(== (& a b) c)" },
		{ "a | b < c", "(< (| a b) c)" },
		{ "x in y == z", "(in x (== y z))" },
		{ "not a in b", "(not (in a b))" },
		{ "not a == b", "(not (== a b))" },
		{ "not a and b", "(and (not a) b)" },
		{ "a and b or c", "(or (and a b) c)" },
		{ "a or b and c", "(or a (and b c))" },
		{ "a = b or c", "(= a (or b c))" },
		{ "a += b * c", "(+= a (* b c))" },
		// Equal priorities group from the left.
		{ "a - b + c", "(+ (- a b) c)" },
		{ "a * b / c % d", "(% (/ (* a b) c) d)" },
		{ "a < b < c", "(< (< a b) c)" },
		{ "a == b != c", "(!= (== a b) c)" },
		{ "a << b >> c", "(>> (<< a b) c)" },
		{ "a extends b extends c", "(extends (extends a b) c)" },
		// Prefix runs apply from the operand outwards.
		{ "not not x", "(not (not x))" },
		{ "- - x", "(neg (neg x))" },
		{ "- ~ x", "(neg (~ x))" },
		{ "~ - x", "(~ (neg x))" },
		// A prefix operator binding tighter than the binary one before it.
		{ "a and not b", "(and a (not b))" },
		{ "a or not b", "(or a (not b))" },
		{ "a * -b", "(* a (neg b))" },
		{ "a == ~b", "(== a (~ b))" },
		// Groups, calls, members and indexing are part of the operand.
		{ "(a + b) * c", "(* (+ a b) c)" },
		{ "a - (b - c)", "(- a (- b c))" },
		{ "-a.b", "(neg (named a b))" },
		{ "a[b] * c", "(* (index a b) c)" },
		{ "a.f(b) + c", "(+ (call a f b) c)" },
	};
	kl_ops_check(rows, sizeof(rows) / sizeof(rows[0]));
}

TEST(KLParserOperators, PrefixAfterLooserBinaryFails) {
	const char *const rows[] = { "a + not b", "a == not b", "a in not b", "a extends -b", "a extends ~b", "a extends not b" };
	KLParser parser;
	for (const char *expression : rows) {
		SCOPED_TRACE(expression);
		EXPECT_EQ(parser.parse(String("func f():\n\t") + expression + "\n"), ERR_PARSE_ERROR);
		EXPECT_EQ(parser.get_error(), "Parser bug..");
		// The tree is built once the scan has ended, at the newline token,
		// which carries the next line's number.
		EXPECT_EQ(parser.get_error_line(), 3);
		EXPECT_EQ(parser.get_error_column(), 0);
	}
}

TEST(KLParserOperators, BuiltNodesTakeTheEndingTokenPosition) {
	KLParser parser;
	ASSERT_EQ(parser.parse("func f():\n\tx = a + b; pass\n"), OK);
	const KLOpsNode *root = kl_ops_statement(parser);
	ASSERT_NE(root, nullptr);
	ASSERT_EQ(kl_ops_render(root), "(= x (+ a b))");
	const KLOpsOperator *assign = static_cast<const KLOpsOperator *>(root);
	// Both operator nodes are made after the scan, at the ";".
	EXPECT_EQ(assign->line, 2);
	EXPECT_EQ(assign->column, 10);
	EXPECT_EQ(assign->arguments[1]->line, 2);
	EXPECT_EQ(assign->arguments[1]->column, 10);
	// A name's node is made once the name is read, at the token after it.
	EXPECT_EQ(assign->arguments[0]->column, 3);
	const KLOpsOperator *add = static_cast<const KLOpsOperator *>(assign->arguments[1]);
	EXPECT_EQ(add->arguments[1]->column, 10);
}

TEST(KLParserOperators, LongFlatChainGroupsFromTheLeft) {
	// The tree building is a loop, not a recursion: a long chain of equal
	// operators is no deeper to build than a short one.
	std::string code = "func f():\n\tx = a0";
	std::string tree = "a0";
	for (int i = 1; i < 1000; i++) {
		code += " - a" + std::to_string(i);
		tree = "(- " + tree + " a" + std::to_string(i) + ")";
	}
	KLParser parser;
	ASSERT_EQ(parser.parse(code.c_str()), OK) << parser.get_error().utf8().get_data();
	EXPECT_EQ(kl_ops_render(kl_ops_statement(parser)), "(= x " + tree + ")");
}
