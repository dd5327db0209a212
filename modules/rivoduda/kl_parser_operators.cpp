/*************************************************************************/
/*  kl_parser_operators.cpp                                              */
/*************************************************************************/
// The operator table and the tree building of expressions.
//
// The expression scan never nests binary operators: it collects operands and
// operators into a flat list, and the whole precedence of the language lives
// in the priority table below plus the left-to-right tie-break of
// _build_operator_tree. Note the unusual order: shifts and bitwise operators
// bind tighter than comparisons, `in` looser, and `extends` tighter than
// everything, prefix operators included.

#include "kl_parser.h"

#include "core/error_macros.h"

bool KLParser::_get_binary_operator(KLTokenizer::Token p_token, OperatorNode::Operator &r_op) {
	switch (p_token) {
		case KLTokenizer::TK_PR_EXTENDS: r_op = OperatorNode::OP_EXTENDS; break;
		case KLTokenizer::TK_OP_IN: r_op = OperatorNode::OP_IN; break;
		case KLTokenizer::TK_OP_EQUAL: r_op = OperatorNode::OP_EQUAL; break;
		case KLTokenizer::TK_OP_NOT_EQUAL: r_op = OperatorNode::OP_NOT_EQUAL; break;
		case KLTokenizer::TK_OP_LESS: r_op = OperatorNode::OP_LESS; break;
		case KLTokenizer::TK_OP_LESS_EQUAL: r_op = OperatorNode::OP_LESS_EQUAL; break;
		case KLTokenizer::TK_OP_GREATER: r_op = OperatorNode::OP_GREATER; break;
		case KLTokenizer::TK_OP_GREATER_EQUAL: r_op = OperatorNode::OP_GREATER_EQUAL; break;
		case KLTokenizer::TK_OP_AND: r_op = OperatorNode::OP_AND; break;
		case KLTokenizer::TK_OP_OR: r_op = OperatorNode::OP_OR; break;
		case KLTokenizer::TK_OP_ADD: r_op = OperatorNode::OP_ADD; break;
		case KLTokenizer::TK_OP_SUB: r_op = OperatorNode::OP_SUB; break;
		case KLTokenizer::TK_OP_MUL: r_op = OperatorNode::OP_MUL; break;
		case KLTokenizer::TK_OP_DIV: r_op = OperatorNode::OP_DIV; break;
		case KLTokenizer::TK_OP_MOD: r_op = OperatorNode::OP_MOD; break;
		case KLTokenizer::TK_OP_SHIFT_LEFT: r_op = OperatorNode::OP_SHIFT_LEFT; break;
		case KLTokenizer::TK_OP_SHIFT_RIGHT: r_op = OperatorNode::OP_SHIFT_RIGHT; break;
		case KLTokenizer::TK_OP_ASSIGN: r_op = OperatorNode::OP_ASSIGN; break;
		case KLTokenizer::TK_OP_ASSIGN_ADD: r_op = OperatorNode::OP_ASSIGN_ADD; break;
		case KLTokenizer::TK_OP_ASSIGN_SUB: r_op = OperatorNode::OP_ASSIGN_SUB; break;
		case KLTokenizer::TK_OP_ASSIGN_MUL: r_op = OperatorNode::OP_ASSIGN_MUL; break;
		case KLTokenizer::TK_OP_ASSIGN_DIV: r_op = OperatorNode::OP_ASSIGN_DIV; break;
		case KLTokenizer::TK_OP_ASSIGN_MOD: r_op = OperatorNode::OP_ASSIGN_MOD; break;
		case KLTokenizer::TK_OP_ASSIGN_SHIFT_LEFT: r_op = OperatorNode::OP_ASSIGN_SHIFT_LEFT; break;
		case KLTokenizer::TK_OP_ASSIGN_SHIFT_RIGHT: r_op = OperatorNode::OP_ASSIGN_SHIFT_RIGHT; break;
		case KLTokenizer::TK_OP_ASSIGN_BIT_AND: r_op = OperatorNode::OP_ASSIGN_BIT_AND; break;
		case KLTokenizer::TK_OP_ASSIGN_BIT_OR: r_op = OperatorNode::OP_ASSIGN_BIT_OR; break;
		case KLTokenizer::TK_OP_ASSIGN_BIT_XOR: r_op = OperatorNode::OP_ASSIGN_BIT_XOR; break;
		case KLTokenizer::TK_OP_BIT_AND: r_op = OperatorNode::OP_BIT_AND; break;
		case KLTokenizer::TK_OP_BIT_OR: r_op = OperatorNode::OP_BIT_OR; break;
		case KLTokenizer::TK_OP_BIT_XOR: r_op = OperatorNode::OP_BIT_XOR; break;
		default: return false;
	}
	return true;
}

bool KLParser::_get_prefix_operator(KLTokenizer::Token p_token, OperatorNode::Operator &r_op) {
	switch (p_token) {
		case KLTokenizer::TK_OP_SUB: r_op = OperatorNode::OP_NEG; break;
		case KLTokenizer::TK_OP_NOT: r_op = OperatorNode::OP_NOT; break;
		case KLTokenizer::TK_OP_BIT_INVERT: r_op = OperatorNode::OP_BIT_INVERT; break;
		default: return false;
	}
	return true;
}

int KLParser::_get_operator_priority(OperatorNode::Operator p_op) {
	switch (p_op) {
		case OperatorNode::OP_EXTENDS: return -1;
		case OperatorNode::OP_BIT_INVERT: return 0;
		case OperatorNode::OP_NEG: return 1;
		case OperatorNode::OP_MUL:
		case OperatorNode::OP_DIV:
		case OperatorNode::OP_MOD: return 2;
		case OperatorNode::OP_ADD:
		case OperatorNode::OP_SUB: return 3;
		case OperatorNode::OP_SHIFT_LEFT:
		case OperatorNode::OP_SHIFT_RIGHT: return 4;
		case OperatorNode::OP_BIT_AND: return 5;
		case OperatorNode::OP_BIT_XOR: return 6;
		case OperatorNode::OP_BIT_OR: return 7;
		case OperatorNode::OP_EQUAL:
		case OperatorNode::OP_NOT_EQUAL:
		case OperatorNode::OP_LESS:
		case OperatorNode::OP_LESS_EQUAL:
		case OperatorNode::OP_GREATER:
		case OperatorNode::OP_GREATER_EQUAL: return 8;
		case OperatorNode::OP_IN: return 10;
		case OperatorNode::OP_NOT: return 11;
		case OperatorNode::OP_AND: return 12;
		case OperatorNode::OP_OR: return 13;
		case OperatorNode::OP_ASSIGN:
		case OperatorNode::OP_ASSIGN_ADD:
		case OperatorNode::OP_ASSIGN_SUB:
		case OperatorNode::OP_ASSIGN_MUL:
		case OperatorNode::OP_ASSIGN_DIV:
		case OperatorNode::OP_ASSIGN_MOD:
		case OperatorNode::OP_ASSIGN_SHIFT_LEFT:
		case OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
		case OperatorNode::OP_ASSIGN_BIT_AND:
		case OperatorNode::OP_ASSIGN_BIT_OR:
		case OperatorNode::OP_ASSIGN_BIT_XOR: return 14;
		default: return -2;
	}
}

namespace {

// Prefix operators take one operand and are applied innermost first.
bool kl_operators_is_prefix(KLParser::OperatorNode::Operator p_op) {
	return p_op == KLParser::OperatorNode::OP_NEG || p_op == KLParser::OperatorNode::OP_NOT || p_op == KLParser::OperatorNode::OP_BIT_INVERT;
}

} // namespace

KLParser::Node *KLParser::_build_operator_tree(Vector<Expression> &p_expression) {
	if (p_expression.size() == 0) {
		// The scan always leaves at least one operand; keep the contract anyway.
		_set_error("Unexpected end of expression..");
		return NULL;
	}

	while (p_expression.size() > 1) {
		// The first slot of the smallest priority: equal priorities group from the left.
		int next_op = -1;
		int min_priority = 0xFFFFF;
		for (int i = 0; i < p_expression.size(); i++) {
			if (!p_expression[i].is_op)
				continue;
			int priority = _get_operator_priority(p_expression[i].op);
			if (priority == -2) {
				_set_error("KLParser bug, invalid operator in expression: " + itos(p_expression[i].op));
				return NULL;
			}
			if (priority < min_priority) {
				min_priority = priority;
				next_op = i;
			}
		}

		if (next_op == -1) {
			_set_error("Yet another parser bug....");
			ERR_FAIL_COND_V(next_op==-1, NULL);
		}

		if (kl_operators_is_prefix(p_expression[next_op].op)) {
			int expr_pos = next_op;
			while (p_expression[expr_pos].is_op) {
				if (!kl_operators_is_prefix(p_expression[expr_pos].op)) {
					// Only prefix operators may stand between this one and its operand.
					_set_error("Parser bug..");
					ERR_FAIL_V(NULL);
				}
				expr_pos++;
				if (expr_pos == p_expression.size()) {
					_set_error("Unexpected end of expression..");
					return NULL;
				}
			}

			// Apply the run from the operator nearest the operand outwards.
			for (int i = expr_pos - 1; i >= next_op; i--) {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = p_expression[i].op;
				op->arguments.push_back(p_expression[i + 1].node);
				p_expression[i].is_op = false;
				p_expression[i].node = op;
				p_expression.remove(i + 1);
			}
		} else {
			if (next_op < 1 || next_op >= p_expression.size() - 1 || p_expression[next_op - 1].is_op) {
				_set_error("Parser bug..");
				ERR_FAIL_V(NULL);
			}
			if (p_expression[next_op + 1].is_op) {
				// A prefix operator that binds looser than this binary one, as
				// in `a + not b`: the language has no reading for it.
				_set_error("Parser bug..");
				return NULL;
			}

			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = p_expression[next_op].op;
			op->arguments.push_back(p_expression[next_op - 1].node);
			op->arguments.push_back(p_expression[next_op + 1].node);

			p_expression[next_op - 1].node = op;
			p_expression.remove(next_op);
			p_expression.remove(next_op);
		}
	}

	return p_expression[0].node;
}
