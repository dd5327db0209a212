/*************************************************************************/
/*  test_kl_parser_operator_scale.cpp                                    */
/*************************************************************************/
// Tests for the operator tree building at scale: random flat lists checked
// against a plain copy of the round-by-round grouping rule, and chains of a
// million terms that must parse, fold and be freed without deep recursion.

#include "modules/rivoduda/kl_parser.h"
#include "modules/rivoduda/kl_tokenizer.h"

#include "tests/modules/rivoduda/kl_compiler_test_tree.h"
#include "tests/modules/rivoduda/kl_expression_probe.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

typedef KLParser::OperatorNode KLOptOperator;

// One slot of a flat list as the tests describe it: an operand (rendered by
// its index) or an operator value.
struct KLOptSlot {
	bool is_op;
	int op;
};

// What a tree building gave: the tree text, or the error and what was printed.
struct KLOptOutcome {
	std::string tree; // empty on failure
	std::string error; // recorded error text, empty on success
	std::vector<std::string> printed; // error reports printed on the way
};

// Drives the parser's tree building on a list no scan has to produce.
class KLParserOperatorTreeProbe {
public:
	KLTokenizerText tokenizer;
	KLParser parser;
	varlo_test::OutputCapture capture;

	// Builds the tree of p_slots with fresh parser state.
	KLOptOutcome build(const std::vector<KLOptSlot> &p_slots) {
		parser.clear();
		tokenizer.set_code("x");
		parser.tokenizer = &tokenizer;
		capture.take();

		Vector<KLParser::Expression> list;
		for (size_t i = 0; i < p_slots.size(); i++) {
			KLParser::Expression e;
			e.is_op = p_slots[i].is_op;
			if (e.is_op) {
				e.op = KLOptOperator::Operator(p_slots[i].op);
			} else {
				KLParser::IdentifierNode *name = parser.alloc_node<KLParser::IdentifierNode>();
				name->name = StringName(("o" + std::to_string(i)).c_str());
				e.node = name;
			}
			list.push_back(e);
		}

		KLOptOutcome r;
		KLParser::Node *root = parser._build_operator_tree(list);
		r.printed = capture.errors();
		r.error = parser.error.utf8().get_data();
		if (root)
			r.tree = render(root);
		EXPECT_EQ(root == nullptr, parser.error_set);
		parser.tokenizer = nullptr;
		return r;
	}

	// Operators as "(<value> args...)", operands by name.
	static std::string render(const KLParser::Node *p_node) {
		if (p_node->type != KLParser::Node::TYPE_OPERATOR)
			return String(static_cast<const KLParser::IdentifierNode *>(p_node)->name).utf8().get_data();
		const KLOptOperator *op = static_cast<const KLOptOperator *>(p_node);
		std::string s = "(" + std::to_string(int(op->op));
		for (int i = 0; i < op->arguments.size(); i++)
			s += " " + render(op->arguments[i]);
		return s + ")";
	}
};

namespace {

// The priority table, restated: smaller binds tighter, -2 for operators no
// token makes.
int kl_opt_priority(int p_op) {
	switch (p_op) {
		case KLOptOperator::OP_EXTENDS: return -1;
		case KLOptOperator::OP_BIT_INVERT: return 0;
		case KLOptOperator::OP_NEG: return 1;
		case KLOptOperator::OP_MUL:
		case KLOptOperator::OP_DIV:
		case KLOptOperator::OP_MOD: return 2;
		case KLOptOperator::OP_ADD:
		case KLOptOperator::OP_SUB: return 3;
		case KLOptOperator::OP_SHIFT_LEFT:
		case KLOptOperator::OP_SHIFT_RIGHT: return 4;
		case KLOptOperator::OP_BIT_AND: return 5;
		case KLOptOperator::OP_BIT_XOR: return 6;
		case KLOptOperator::OP_BIT_OR: return 7;
		case KLOptOperator::OP_EQUAL:
		case KLOptOperator::OP_NOT_EQUAL:
		case KLOptOperator::OP_LESS:
		case KLOptOperator::OP_LESS_EQUAL:
		case KLOptOperator::OP_GREATER:
		case KLOptOperator::OP_GREATER_EQUAL: return 8;
		case KLOptOperator::OP_IN: return 10;
		case KLOptOperator::OP_NOT: return 11;
		case KLOptOperator::OP_AND: return 12;
		case KLOptOperator::OP_OR: return 13;
		default:
			return p_op >= KLOptOperator::OP_ASSIGN && p_op <= KLOptOperator::OP_ASSIGN_BIT_XOR ? 14 : -2;
	}
}

bool kl_opt_is_prefix(int p_op) {
	return p_op == KLOptOperator::OP_NEG || p_op == KLOptOperator::OP_NOT || p_op == KLOptOperator::OP_BIT_INVERT;
}

const char *const kl_opt_parser_bug = "Parser bug..";
const char *const kl_opt_failed_print = "Method/Function Failed, returning: __null";

// The grouping rule round by round, on texts: each round keeps the first
// operator of the smallest priority and reduces it in place.
KLOptOutcome kl_opt_rounds(const std::vector<KLOptSlot> &p_slots) {
	struct Item {
		bool is_op;
		int op;
		std::string text;
	};
	std::vector<Item> list;
	for (size_t i = 0; i < p_slots.size(); i++)
		list.push_back({ p_slots[i].is_op, p_slots[i].op, p_slots[i].is_op ? "" : "o" + std::to_string(i) });

	KLOptOutcome r;
	// The rule returns the one slot's node, which a lone operator does not
	// have; the builder refuses it as an operator with no operand.
	if (list.empty() || (list.size() == 1 && list[0].is_op)) {
		r.error = "Unexpected end of expression..";
		return r;
	}
	while (list.size() > 1) {
		int kept = -1;
		int min_priority = 0xFFFFF;
		for (size_t i = 0; i < list.size(); i++) {
			if (!list[i].is_op)
				continue;
			const int priority = kl_opt_priority(list[i].op);
			if (priority == -2) {
				r.error = "KLParser bug, invalid operator in expression: " + std::to_string(list[i].op);
				return r;
			}
			if (priority < min_priority) {
				min_priority = priority;
				kept = int(i);
			}
		}
		if (kept == -1) {
			r.error = "Yet another parser bug....";
			r.printed.push_back("Condition ' next_op==-1 ' is true. returned: __null");
			return r;
		}
		if (kl_opt_is_prefix(list[kept].op)) {
			size_t operand = kept;
			for (; list[operand].is_op; operand++) {
				if (!kl_opt_is_prefix(list[operand].op)) {
					r.error = kl_opt_parser_bug;
					r.printed.push_back(kl_opt_failed_print);
					return r;
				}
				if (operand + 1 == list.size()) {
					r.error = "Unexpected end of expression..";
					return r;
				}
			}
			for (int i = int(operand) - 1; i >= kept; i--) {
				list[i] = { false, 0, "(" + std::to_string(list[i].op) + " " + list[i + 1].text + ")" };
				list.erase(list.begin() + i + 1);
			}
		} else {
			if (kept < 1 || kept + 1 >= int(list.size()) || list[kept - 1].is_op) {
				r.error = kl_opt_parser_bug;
				r.printed.push_back(kl_opt_failed_print);
				return r;
			}
			if (list[kept + 1].is_op) {
				r.error = kl_opt_parser_bug;
				return r;
			}
			list[kept - 1].text = "(" + std::to_string(list[kept].op) + " " + list[kept - 1].text + " " + list[kept + 1].text + ")";
			list.erase(list.begin() + kept, list.begin() + kept + 2);
		}
	}
	r.tree = list[0].text;
	return r;
}

// Operators the scan makes, and a few it never does.
std::vector<int> kl_opt_binary_ops() {
	std::vector<int> ops;
	for (int op = 0; op <= KLOptOperator::OP_BIT_XOR; op++)
		if (kl_opt_priority(op) != -2 && !kl_opt_is_prefix(op))
			ops.push_back(op);
	return ops;
}
const int kl_opt_prefix_ops[] = { KLOptOperator::OP_NEG, KLOptOperator::OP_NOT, KLOptOperator::OP_BIT_INVERT };
const int kl_opt_foreign_ops[] = { KLOptOperator::OP_CALL, KLOptOperator::OP_INC, KLOptOperator::OP_INIT_ASSIGN };

// A list of the shape the scan makes: prefix operators, an operand, then
// binary operator and the same again.
std::vector<KLOptSlot> kl_opt_scan_shaped(std::mt19937 &p_rng, const std::vector<int> &p_binary) {
	std::vector<KLOptSlot> slots;
	const int terms = 1 + int(p_rng() % 7);
	for (int t = 0; t < terms; t++) {
		if (t > 0)
			slots.push_back({ true, p_binary[p_rng() % p_binary.size()] });
		int prefixes = int(p_rng() % 6);
		prefixes = prefixes > 3 ? 0 : prefixes;
		for (int p = 0; p < prefixes; p++)
			slots.push_back({ true, kl_opt_prefix_ops[p_rng() % 3] });
		slots.push_back({ false, 0 });
	}
	return slots;
}

// Any sequence of operands and operators, foreign ones included.
std::vector<KLOptSlot> kl_opt_any_shape(std::mt19937 &p_rng, const std::vector<int> &p_binary) {
	std::vector<KLOptSlot> slots;
	const int length = int(p_rng() % 9);
	for (int i = 0; i < length; i++) {
		const unsigned kind = p_rng() % 20;
		if (kind < 8)
			slots.push_back({ false, 0 });
		else if (kind < 12)
			slots.push_back({ true, kl_opt_prefix_ops[p_rng() % 3] });
		else if (kind < 19)
			slots.push_back({ true, p_binary[p_rng() % p_binary.size()] });
		else
			slots.push_back({ true, kl_opt_foreign_ops[p_rng() % 3] });
	}
	return slots;
}

std::string kl_opt_describe(const std::vector<KLOptSlot> &p_slots) {
	std::string s;
	for (const KLOptSlot &slot : p_slots)
		s += slot.is_op ? "[" + std::to_string(slot.op) + "] " : "x ";
	return s;
}

std::string kl_opt_repeat(const std::string &p_piece, int p_count) {
	std::string s;
	s.reserve(p_piece.size() * p_count);
	for (int i = 0; i < p_count; i++)
		s += p_piece;
	return s;
}

const int kl_opt_million = 1000000;

} // namespace

TEST(KLParserOperatorTree, HandPickedListsMatchTheRounds) {
	typedef KLOptOperator O;
	const std::vector<std::vector<KLOptSlot>> rows = {
		{ { false, 0 } },
		{ { false, 0 }, { true, O::OP_ADD }, { false, 0 }, { true, O::OP_MUL }, { false, 0 } },
		{ { true, O::OP_NOT }, { false, 0 }, { true, O::OP_EQUAL }, { false, 0 }, { true, O::OP_AND }, { true, O::OP_NEG }, { false, 0 } },
		{ { true, O::OP_NEG }, { true, O::OP_BIT_INVERT }, { false, 0 }, { true, O::OP_EXTENDS }, { false, 0 } },
		{ { false, 0 }, { true, O::OP_ADD }, { true, O::OP_NOT }, { false, 0 } },
		{ { false, 0 }, { false, 0 } },
		{ { true, O::OP_ADD }, { false, 0 } },
		{ { false, 0 }, { true, O::OP_NEG } },
		{ { true, O::OP_NEG }, { true, O::OP_ADD }, { false, 0 } },
		{ { false, 0 }, { true, O::OP_CALL }, { false, 0 } },
		{ { true, O::OP_NOT } },
		{ { true, O::OP_ADD } },
	};
	const KLOptOutcome expected[] = {
		{ "o0", "", {} },
		{ "(22 o0 (24 o2 o4))", "", {} },
		{ "(20 (7 (14 o1 o3)) (6 o6))", "", {} },
		{ "(6 (8 (3 o2 o4)))", "", {} },
		{ "", "Parser bug..", {} },
		{ "", "Yet another parser bug....", { "Condition ' next_op==-1 ' is true. returned: __null" } },
		{ "", "Parser bug..", { "Method/Function Failed, returning: __null" } },
		{ "", "Unexpected end of expression..", {} },
		{ "", "Parser bug..", { "Method/Function Failed, returning: __null" } },
		{ "", "KLParser bug, invalid operator in expression: 0", {} },
		{ "", "Unexpected end of expression..", {} },
		{ "", "Unexpected end of expression..", {} },
	};
	KLParserOperatorTreeProbe probe;
	for (size_t i = 0; i < rows.size(); i++) {
		SCOPED_TRACE(kl_opt_describe(rows[i]));
		const KLOptOutcome oracle = kl_opt_rounds(rows[i]);
		const KLOptOutcome built = probe.build(rows[i]);
		// The restated rule itself reads these as the grouping is written.
		EXPECT_EQ(oracle.tree, expected[i].tree);
		EXPECT_EQ(oracle.error, expected[i].error);
		EXPECT_EQ(oracle.printed, expected[i].printed);
		EXPECT_EQ(built.tree, expected[i].tree);
		EXPECT_EQ(built.error, expected[i].error);
		EXPECT_EQ(built.printed, expected[i].printed);
	}
}

TEST(KLParserOperatorTree, RandomListsMatchTheRounds) {
	const std::vector<int> binary = kl_opt_binary_ops();
	ASSERT_EQ(binary.size(), 31u);
	std::mt19937 rng(20261218);
	KLParserOperatorTreeProbe probe;
	int failures = 0;
	int trees = 0;
	const int lists = 12000;
	for (int i = 0; i < lists && failures < 5; i++) {
		const std::vector<KLOptSlot> slots = i % 4 == 3 ? kl_opt_any_shape(rng, binary) : kl_opt_scan_shaped(rng, binary);
		const KLOptOutcome oracle = kl_opt_rounds(slots);
		const KLOptOutcome built = probe.build(slots);
		if (built.tree != oracle.tree || built.error != oracle.error || built.printed != oracle.printed) {
			failures++;
			ADD_FAILURE() << kl_opt_describe(slots) << "\n  rounds: " << oracle.tree << oracle.error
						  << "\n  built:  " << built.tree << built.error;
		}
		trees += !oracle.tree.empty();
	}
	EXPECT_EQ(failures, 0);
	// Both outcomes are well represented, so neither side is compared vacuously.
	EXPECT_GT(trees, lists / 3);
	EXPECT_LT(trees, lists * 9 / 10);
}

// Up to a million terms on one source line: the grouping is linear, the
// left spine of the tree is walked, not recursed, and the parser frees it all.
TEST(KLParserOperatorScale, LongChainsGroupFromTheLeft) {
	struct Row {
		const char *first;
		const char *piece;
		int terms;
		KLOptOperator::Operator root;
	};
	const Row rows[] = {
		{ "a", " - a", kl_opt_million, KLOptOperator::OP_SUB },
		{ "a", " and a", 100000, KLOptOperator::OP_AND },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.piece);
		KLParser parser;
		const std::string code = std::string("func f():\n\treturn ") + row.first + kl_opt_repeat(row.piece, row.terms - 1) + "\n";
		ASSERT_EQ(parser.parse(code.c_str()), OK) << parser.get_error().utf8().get_data();
		const KLParser::ClassNode *root = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
		const KLParser::Node *statement = nullptr;
		for (const List<KLParser::Node *>::Element *e = root->functions[0]->body->statements.front(); e; e = e->next())
			if (e->get()->type != KLParser::Node::TYPE_NEWLINE)
				statement = e->get();
		ASSERT_NE(statement, nullptr);
		ASSERT_EQ(statement->type, KLParser::Node::TYPE_CONTROL_FLOW);
		const KLParser::Node *n = static_cast<const KLParser::ControlFlowNode *>(statement)->arguments[0];
		int depth = 0;
		bool right_operands = true;
		for (; n->type == KLParser::Node::TYPE_OPERATOR; n = static_cast<const KLOptOperator *>(n)->arguments[0]) {
			const KLOptOperator *op = static_cast<const KLOptOperator *>(n);
			right_operands = right_operands && op->op == row.root && op->arguments[1]->type == KLParser::Node::TYPE_IDENTIFIER;
			depth++;
		}
		EXPECT_EQ(depth, row.terms - 1);
		EXPECT_TRUE(right_operands);
		EXPECT_EQ(n->type, KLParser::Node::TYPE_IDENTIFIER);
	}
}

TEST(KLParserOperatorScale, LongChainsFold) {
	struct Row {
		std::string code;
		const char *tree;
	};
	const Row rows[] = {
		{ "1" + kl_opt_repeat(" + 1", kl_opt_million - 1), "int:1000000" },
		{ "1" + kl_opt_repeat(" - 1", 99999), "int:-99998" },
		// Tighter operators to the right: the root's right side carries the chain.
		{ "0 or 1" + kl_opt_repeat(" and 1", 99998), "bool:True" },
		{ "7" + kl_opt_repeat(" | 2 ^ 3 & 1", 33333), "int:7" },
	};
	KLParserExpressionProbe probe;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.tree);
		const KLExprProbeResult r = probe.run(row.code);
		EXPECT_EQ(r.error, "");
		EXPECT_EQ(r.tree, row.tree);
		EXPECT_EQ(probe.nesting(), 0);
	}
}

TEST(KLParserOperatorScale, LongChainWithAPrefixAfterALooserBinaryFails) {
	// The refusal at the far end of a long chain still names the ending token.
	KLParser parser;
	const std::string code = "func f():\n\treturn a" + kl_opt_repeat(" + a", 100000) + " == not a\n";
	EXPECT_EQ(parser.parse(code.c_str()), ERR_PARSE_ERROR);
	EXPECT_EQ(parser.get_error(), "Parser bug..");
	EXPECT_EQ(parser.get_error_line(), 3);
	EXPECT_EQ(parser.get_error_column(), 0);
}

// The compiler walks the same long chains in a loop: a left chain of
// arithmetic, and a short-circuit chain hanging on the right of an "or".
TEST(KLParserOperatorScale, LongChainsCompile) {
	struct Row {
		std::string code;
		size_t words;
		int stack_max;
	};
	const int terms = 100000;
	const Row rows[] = {
		{ "func f(a, b):\n\treturn a" + kl_opt_repeat(" - b", terms) + "\n", 5 * terms + 6, 3 },
		{ "func f(a, b):\n\treturn a or b" + kl_opt_repeat(" and b", terms - 1) + "\n", 12 * terms + 6, 3 },
	};
	for (const Row &row : rows) {
		KLParser parser;
		ASSERT_EQ(parser.parse(row.code.c_str()), OK);
		const KLParser::ClassNode *cls = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
		const KLParser::FunctionNode *fn = cls->functions[0];
		KLCompiler compiler;
		KLCompiler::CodeGen g;
		g.class_node = cls;
		g.function_node = fn;
		for (int i = 0; i < fn->arguments.size(); i++) {
			g.add_stack_identifier(fn->arguments[i], i);
			g.alloc_stack(i);
		}
		EXPECT_EQ(KLCompilerProbe::block(compiler, g, fn->body, fn->arguments.size()), OK);
		EXPECT_EQ(compiler.get_error(), "");
		EXPECT_EQ(g.stack_max, row.stack_max);
		EXPECT_EQ(kl_compiler_test::words(g).size(), row.words);
	}

	// The left chain word by word: the first step reads both arguments,
	// every later one the running result in the same stack slot.
	KLParser parser;
	ASSERT_EQ(parser.parse(rows[0].code.c_str()), OK);
	const KLParser::ClassNode *cls = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
	KLCompiler compiler;
	KLCompiler::CodeGen g;
	g.class_node = cls;
	g.function_node = cls->functions[0];
	for (int i = 0; i < 2; i++) {
		g.add_stack_identifier(cls->functions[0]->arguments[i], i);
		g.alloc_stack(i);
	}
	ASSERT_EQ(KLCompilerProbe::block(compiler, g, cls->functions[0]->body, 2), OK);
	using kl_compiler_test::S;
	using kl_compiler_test::SV;
	std::vector<int> expected = { KLFunction::OPCODE_LINE, 2 };
	for (int i = 0; i < terms; i++) {
		const int left = i == 0 ? SV(0) : S(2);
		expected.insert(expected.end(), { KLFunction::OPCODE_OPERATOR, Variant::OP_SUBSTRACT, left, SV(1), S(2) });
	}
	expected.insert(expected.end(), { KLFunction::OPCODE_RETURN, S(2), KLFunction::OPCODE_LINE, 3 });
	EXPECT_TRUE(kl_compiler_test::words(g) == expected);
}
