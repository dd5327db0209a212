/*************************************************************************/
/*  kl_parser_reduce.cpp                                                 */
/*************************************************************************/
// Constant folding of freshly parsed expressions. A subtree whose value is
// fixed at parse time (operators on constants, indexing of constants,
// built-in constructions and deterministic built-in calls with constant
// arguments, and literals in constant mode) becomes one ConstantNode. The
// reduction works in place; replaced nodes stay on the allocation list and
// are freed with the tree.
//
// Depth: operators of one priority group from the left, so a long chain
// (a + b + c + ..., a.b.c..., - - - x) is a tree as deep as the chain is
// long. The first-argument spine is therefore walked with an explicit stack,
// and only the other children recurse; their depth is bounded by the parse
// nesting, and each level counts against the same bound.

#include "kl_parser.h"

#include "core/error_macros.h"

namespace {

// The evaluator operator of a folding script operator, false for the
// operators that never fold through Variant::evaluate.
bool kl_reduce_variant_operator(KLParser::OperatorNode::Operator p_op, Variant::Operator &r_op, bool &r_unary) {
	typedef KLParser::OperatorNode ON;
	r_unary = false;
	switch (p_op) {
		case ON::OP_NEG:
			r_op = Variant::OP_NEGATE;
			r_unary = true;
			return true;
		case ON::OP_NOT:
			r_op = Variant::OP_NOT;
			r_unary = true;
			return true;
		case ON::OP_BIT_INVERT:
			r_op = Variant::OP_BIT_NEGATE;
			r_unary = true;
			return true;
		case ON::OP_IN: r_op = Variant::OP_IN; return true;
		case ON::OP_EQUAL: r_op = Variant::OP_EQUAL; return true;
		case ON::OP_NOT_EQUAL: r_op = Variant::OP_NOT_EQUAL; return true;
		case ON::OP_LESS: r_op = Variant::OP_LESS; return true;
		case ON::OP_LESS_EQUAL: r_op = Variant::OP_LESS_EQUAL; return true;
		case ON::OP_GREATER: r_op = Variant::OP_GREATER; return true;
		case ON::OP_GREATER_EQUAL: r_op = Variant::OP_GREATER_EQUAL; return true;
		case ON::OP_AND: r_op = Variant::OP_AND; return true;
		case ON::OP_OR: r_op = Variant::OP_OR; return true;
		case ON::OP_ADD: r_op = Variant::OP_ADD; return true;
		case ON::OP_SUB: r_op = Variant::OP_SUBSTRACT; return true;
		case ON::OP_MUL: r_op = Variant::OP_MULTIPLY; return true;
		case ON::OP_DIV: r_op = Variant::OP_DIVIDE; return true;
		case ON::OP_MOD: r_op = Variant::OP_MODULE; return true;
		case ON::OP_SHIFT_LEFT: r_op = Variant::OP_SHIFT_LEFT; return true;
		case ON::OP_SHIFT_RIGHT: r_op = Variant::OP_SHIFT_RIGHT; return true;
		case ON::OP_BIT_AND: r_op = Variant::OP_BIT_AND; return true;
		case ON::OP_BIT_OR: r_op = Variant::OP_BIT_OR; return true;
		case ON::OP_BIT_XOR: r_op = Variant::OP_BIT_XOR; return true;
		default: return false;
	}
}

bool kl_reduce_is_assign(KLParser::OperatorNode::Operator p_op) {
	return p_op >= KLParser::OperatorNode::OP_ASSIGN && p_op <= KLParser::OperatorNode::OP_ASSIGN_BIT_XOR;
}

bool kl_reduce_is_constant(const KLParser::Node *p_node) {
	return p_node->type == KLParser::Node::TYPE_CONSTANT;
}

const Variant &kl_reduce_value(const KLParser::Node *p_node) {
	return static_cast<const KLParser::ConstantNode *>(p_node)->value;
}

} // namespace

KLParser::Node *KLParser::_reduce_expression(Node *p_node, bool p_to_const) {
	if (!_enter_nesting())
		return p_node; // the error is set; the node stays unreduced

	Node *result = p_node;
	switch (p_node->type) {
		case Node::TYPE_ARRAY: {
			ArrayNode *array = static_cast<ArrayNode *>(p_node);
			bool all_constant = true;
			for (int i = 0; i < array->elements.size(); i++) {
				array->elements[i] = _reduce_expression(array->elements[i], p_to_const);
				if (!kl_reduce_is_constant(array->elements[i]))
					all_constant = false;
			}
			if (all_constant && p_to_const) {
				Array value(false);
				value.resize(array->elements.size());
				for (int i = 0; i < array->elements.size(); i++)
					value[i] = kl_reduce_value(array->elements[i]);
				ConstantNode *constant = alloc_node<ConstantNode>();
				constant->value = value;
				result = constant;
			}
		} break;
		case Node::TYPE_DICTIONARY: {
			DictionaryNode *dict = static_cast<DictionaryNode *>(p_node);
			bool all_constant = true;
			for (int i = 0; i < dict->elements.size(); i++) {
				DictionaryNode::Pair &pair = dict->elements[i];
				pair.key = _reduce_expression(pair.key, p_to_const);
				pair.value = _reduce_expression(pair.value, p_to_const);
				if (!kl_reduce_is_constant(pair.key) || !kl_reduce_is_constant(pair.value))
					all_constant = false;
			}
			if (all_constant && p_to_const) {
				Dictionary value(false);
				for (int i = 0; i < dict->elements.size(); i++)
					value[kl_reduce_value(dict->elements[i].key)] = kl_reduce_value(dict->elements[i].value);
				ConstantNode *constant = alloc_node<ConstantNode>();
				constant->value = value;
				result = constant;
			}
		} break;
		case Node::TYPE_OPERATOR: {
			// Walk down the first arguments, then fold back up: the same
			// order as recursion, without a stack frame per chain link.
			Vector<OperatorNode *> spine;
			Node *below = p_node;
			while (below && below->type == Node::TYPE_OPERATOR) {
				OperatorNode *op = static_cast<OperatorNode *>(below);
				spine.push_back(op);
				below = op->arguments.size() ? op->arguments[0] : nullptr;
			}
			if (below)
				below = _reduce_expression(below, p_to_const);
			for (int i = spine.size() - 1; i >= 0; i--) {
				OperatorNode *op = spine[i];
				if (op->arguments.size()) {
					op->arguments[0] = below;
					for (int j = 1; j < op->arguments.size(); j++)
						op->arguments[j] = _reduce_expression(op->arguments[j], p_to_const);
				}
				below = _reduce_operator(op, p_to_const);
			}
			result = below;
		} break;
		default:
			break;
	}

	_leave_nesting();
	return result;
}

KLParser::Node *KLParser::_reduce_operator(OperatorNode *op, bool p_to_const) {
	(void)p_to_const; // literals fold in _reduce_expression; operators fold alike in both modes
	bool all_constant = true;
	for (int i = 0; i < op->arguments.size(); i++) {
		if (!kl_reduce_is_constant(op->arguments[i]))
			all_constant = false;
	}

	switch (op->op) {
		case OperatorNode::OP_EXTENDS:
		case OperatorNode::OP_PARENT_CALL:
		case OperatorNode::OP_YIELD:
			return op;
		case OperatorNode::OP_CALL:
			return _reduce_call(op);
		case OperatorNode::OP_INDEX: {
			if (!all_constant || op->arguments.size() != 2)
				return op;
			bool valid = false;
			Variant value = kl_reduce_value(op->arguments[0]).get(kl_reduce_value(op->arguments[1]), &valid);
			if (!valid) {
				_set_error_at_line_end("invalid index in constant expression");
				return op;
			}
			ConstantNode *constant = alloc_node<ConstantNode>();
			constant->value = value;
			return constant;
		}
		case OperatorNode::OP_INDEX_NAMED: {
			if (op->arguments.size() != 2 || !kl_reduce_is_constant(op->arguments[0]) || op->arguments[1]->type != Node::TYPE_IDENTIFIER)
				return op;
			const StringName &name = static_cast<IdentifierNode *>(op->arguments[1])->name;
			bool valid = false;
			Variant value = kl_reduce_value(op->arguments[0]).get_named(name, &valid);
			if (!valid) {
				_set_error_at_line_end("invalid index '" + String(name) + "' in constant expression");
				return op;
			}
			ConstantNode *constant = alloc_node<ConstantNode>();
			constant->value = value;
			return constant;
		}
		default:
			break;
	}

	if (kl_reduce_is_assign(op->op) && op->arguments.size() && kl_reduce_is_constant(op->arguments[0])) {
		// The statement's own line is that of the expression's last token:
		// the current token may be a newline (which carries the next line's
		// number) or, as in "A = 2; pass", a token on the same line.
		_set_error("Can't assign to constant", tokenizer->get_token_line(-1), tokenizer->get_token_column());
		return op;
	}
	if (!all_constant)
		return op;

	Variant::Operator vop;
	bool unary = false;
	if (!kl_reduce_variant_operator(op->op, vop, unary))
		ERR_FAIL_V(op);
	if (op->arguments.size() != (unary ? 1 : 2))
		return op;

	Variant value;
	bool valid = false;
	Variant::evaluate(vop, kl_reduce_value(op->arguments[0]), unary ? Variant() : kl_reduce_value(op->arguments[1]), value, valid);
	if (!valid) {
		// The operator and the values it was given, as scripts write them.
		const String operands = kl_reduce_value(op->arguments[0]).get_construct_string() + (unary ? String() : " and " + kl_reduce_value(op->arguments[1]).get_construct_string());
		_set_error_at_line_end(String(unary ? "Invalid operand for unary operator" : "Invalid operands for operator") + " '" + Variant::get_operator_name(vop) + "': " + operands);
		return op;
	}
	ConstantNode *constant = alloc_node<ConstantNode>();
	constant->value = value;
	return constant;
}

KLParser::Node *KLParser::_reduce_call(OperatorNode *p_call) {
	if (p_call->arguments.size() == 0)
		return p_call;
	Node *callee = p_call->arguments[0];
	bool by_type = callee->type == Node::TYPE_TYPE;
	bool by_function = callee->type == Node::TYPE_BUILT_IN_FUNCTION && KLFunctions::is_deterministic(static_cast<BuiltInFunctionNode *>(callee)->function);
	if (!by_type && !by_function)
		return p_call;

	int count = p_call->arguments.size() - 1;
	Vector<const Variant *> args;
	for (int i = 0; i < count; i++) {
		if (!kl_reduce_is_constant(p_call->arguments[i + 1]))
			return p_call;
		args.push_back(&kl_reduce_value(p_call->arguments[i + 1]));
	}
	const Variant **argp = count ? args.ptr() : nullptr;

	Variant value;
	Variant::CallError err;
	String errwhere;
	if (by_type) {
		Variant::Type vtype = static_cast<TypeNode *>(callee)->vtype;
		value = Variant::construct(vtype, argp, count, err);
		errwhere = "'" + Variant::get_type_name(vtype) + "'' constructor";
	} else {
		KLFunctions::Function function = static_cast<BuiltInFunctionNode *>(callee)->function;
		KLFunctions::call(function, argp, count, value, err);
		errwhere = "'" + String(KLFunctions::get_func_name(function)) + "'' intrinsic function";
	}

	switch (err.error) {
		case Variant::CallError::CALL_OK: {
			ConstantNode *constant = alloc_node<ConstantNode>();
			constant->value = value;
			return constant;
		}
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			_set_error_at_line_end("Too many arguments for " + errwhere + ".");
			break;
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			_set_error_at_line_end("Too few arguments for " + errwhere + ".");
			break;
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			_set_error_at_line_end("Invalid argument (#" + itos(err.argument + 1) + ") for " + errwhere + ".");
			break;
		default:
			_set_error_at_line_end("Invalid arguments for " + errwhere + ".");
			break;
	}
	return p_call;
}

// expression ;   (then folded)
KLParser::Node *KLParser::_parse_and_reduce_expression(Node *p_parent, bool p_static, bool p_reduce_const, bool p_allow_assign) {
	Node *expr = _parse_expression(p_parent, p_static, p_allow_assign);
	if (!expr || error_set)
		return nullptr;
	expr = _reduce_expression(expr, p_reduce_const);
	if (error_set)
		return nullptr;
	return expr;
}
