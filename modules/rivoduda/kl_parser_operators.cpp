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

// Priorities run from -1 (extends) to 14 (assignments).
const int KL_OPERATORS_PRIORITY_LOW = -1;
const int KL_OPERATORS_PRIORITY_COUNT = 16;

// Takes a slot out of the linked list of live slots and marks it removed.
void kl_operators_unlink(int *p_prev, int *p_next, int p_slot) {
	if (p_prev[p_slot] >= 0)
		p_next[p_prev[p_slot]] = p_next[p_slot];
	if (p_next[p_slot] >= 0)
		p_prev[p_next[p_slot]] = p_prev[p_slot];
	p_prev[p_slot] = -2;
	p_next[p_slot] = -1;
}

} // namespace

// The grouping is defined by rounds: each takes the first operator of the
// smallest priority, reduces it with its neighbours and starts again. Done
// literally that rescans the list per operator, O(n^2), which a long chain
// on one source line turns into minutes. The rounds never change an
// operator's priority and never reorder slots, so the operator a round keeps
// is always the next one, not yet used, in a fixed order sorted by
// (priority, position): one counting sort gives that order, and the slots
// become a linked list so that removing one is O(1). Every check and error of
// the rounds stays, in the same order, so trees and errors are the same.
KLParser::Node *KLParser::_build_operator_tree(Vector<Expression> &p_expression) {
	const int count = p_expression.size();
	if (count == 0) {
		// The scan always leaves at least one operand; keep the contract anyway.
		_set_error("Unexpected end of expression..");
		return nullptr;
	}
	if (count == 1) {
		if (p_expression[0].is_op) {
			// A lone operator slot holds an operator value, not a node; handing
			// it out would give the caller a wild pointer.
			_set_error("Unexpected end of expression..");
			return nullptr;
		}
		return p_expression[0].node;
	}

	Expression *slots = p_expression.ptr();

	// The first round's scan would stop at the first operator outside the
	// table, before any tree is built; and the priorities are needed for the
	// order anyway.
	int bucket_start[KL_OPERATORS_PRIORITY_COUNT + 1] = {};
	for (int i = 0; i < count; i++) {
		if (!slots[i].is_op)
			continue;
		const int priority = _get_operator_priority(slots[i].op);
		if (priority == -2) {
			_set_error("KLParser bug, invalid operator in expression: " + itos(slots[i].op));
			return nullptr;
		}
		bucket_start[priority - KL_OPERATORS_PRIORITY_LOW + 1]++;
	}
	for (int b = 0; b < KL_OPERATORS_PRIORITY_COUNT; b++)
		bucket_start[b + 1] += bucket_start[b];
	const int op_count = bucket_start[KL_OPERATORS_PRIORITY_COUNT];

	// order: operator slots by (priority, position). prev/next: the live
	// slots as a list; a removed slot is unlinked and marked by prev == -2.
	Vector<int> order_storage;
	Vector<int> prev_storage;
	Vector<int> next_storage;
	ERR_FAIL_COND_V(order_storage.resize(op_count) != OK, __null);
	ERR_FAIL_COND_V(prev_storage.resize(count) != OK, __null);
	ERR_FAIL_COND_V(next_storage.resize(count) != OK, __null);
	int *order = order_storage.ptr();
	int *prev = prev_storage.ptr();
	int *next = next_storage.ptr();
	{
		int fill[KL_OPERATORS_PRIORITY_COUNT];
		for (int b = 0; b < KL_OPERATORS_PRIORITY_COUNT; b++)
			fill[b] = bucket_start[b];
		for (int i = 0; i < count; i++) {
			prev[i] = i - 1;
			next[i] = i + 1 < count ? i + 1 : -1;
			if (slots[i].is_op)
				order[fill[_get_operator_priority(slots[i].op) - KL_OPERATORS_PRIORITY_LOW]++] = i;
		}
	}

	// Slot 0 is never removed (a removed slot always has one on its left),
	// so it is the head throughout and holds the result at the end.
	int live = count;
	int cursor = 0;
	while (live > 1) {
		// A used operator slot is either removed or has become an operand.
		while (cursor < op_count && (prev[order[cursor]] == -2 || !slots[order[cursor]].is_op))
			cursor++;
		const int next_op = cursor < op_count ? order[cursor] : -1;
		if (next_op == -1) {
			_set_error("Yet another parser bug....");
			ERR_FAIL_COND_V(next_op==-1, __null);
		}

		if (kl_operators_is_prefix(slots[next_op].op)) {
			int expr_pos = next_op;
			while (slots[expr_pos].is_op) {
				if (!kl_operators_is_prefix(slots[expr_pos].op)) {
					// Only prefix operators may stand between this one and its operand.
					_set_error("Parser bug..");
					ERR_FAIL_V(__null);
				}
				expr_pos = next[expr_pos];
				if (expr_pos == -1) {
					_set_error("Unexpected end of expression..");
					return nullptr;
				}
			}

			// Apply the run from the operator nearest the operand outwards.
			int i = prev[expr_pos];
			while (true) {
				const int arg = next[i];
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = slots[i].op;
				op->arguments.push_back(slots[arg].node);
				slots[i].is_op = false;
				slots[i].node = op;
				kl_operators_unlink(prev, next, arg);
				live--;
				if (i == next_op)
					break;
				i = prev[i];
			}
		} else {
			const int left = prev[next_op];
			const int right = next[next_op];
			if (left == -1 || right == -1 || slots[left].is_op) {
				_set_error("Parser bug..");
				ERR_FAIL_V(__null);
			}
			if (slots[right].is_op) {
				// A prefix operator that binds looser than this binary one, as
				// in `a + not b`: the language has no reading for it.
				_set_error("Parser bug..");
				return nullptr;
			}

			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = slots[next_op].op;
			op->arguments.push_back(slots[left].node);
			op->arguments.push_back(slots[right].node);

			slots[left].node = op;
			kl_operators_unlink(prev, next, right);
			kl_operators_unlink(prev, next, next_op);
			live -= 2;
		}
	}

	return slots[0].node;
}
