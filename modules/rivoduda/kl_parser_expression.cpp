/*************************************************************************/
/*  kl_parser_expression.cpp                                             */
/*************************************************************************/
// The expression scanner of KLParser. One call of _parse_expression reads
// operands (with their postfix chains) and operator tokens into a flat list;
// the operator tree is then built by priority (kl_parser_operators.cpp). Only
// two things are evaluated while reading: "preload" loads its resource, and a
// built-in type constant (Vector3.AXIS_X) becomes its integer. Everything
// else that could be computed now is left to the folder (kl_parser_reduce.cpp).
//
// Depth: every nested expression (group, literal element, call argument,
// index, yield argument) goes back through _parse_expression, which counts
// one nesting level, and every prefix operator counts one while its operand
// is read, so hostile input fails with an error instead of exhausting the
// stack.

#include "kl_parser.h"

#include "core/io/resource_loader.h"

namespace {

// Assignment tokens form one contiguous run of the token set.
bool kl_expr_is_assign_token(KLTokenizer::Token p_token) {
	return p_token >= KLTokenizer::TK_OP_ASSIGN && p_token <= KLTokenizer::TK_OP_ASSIGN_BIT_XOR;
}

// The states of a dictionary literal.
enum KLExprDictExpect {
	DICT_EXPECT_KEY,
	DICT_EXPECT_COLON,
	DICT_EXPECT_VALUE,
	DICT_EXPECT_COMMA,
};

} // namespace

// expression = { prefix_op } postfix { binary_op { prefix_op } postfix } ;
KLParser::Node *KLParser::_parse_expression(Node *p_parent, bool p_static, bool p_allow_assign) {
	if (!_enter_nesting())
		return nullptr;
	Node *root = _parse_expression_list(p_parent, p_static, p_allow_assign);
	_leave_nesting();
	return root;
}

// expression = { prefix_op } postfix { binary_op { prefix_op } postfix } ;
// prefix_op  = "-" | "not" | "~" ;
KLParser::Node *KLParser::_parse_expression_list(Node *p_parent, bool p_static, bool p_allow_assign) {
	Vector<Expression> expression;

	while (true) {
		// Prefix operators of this operand position each hold a nesting level
		// until the operand after them has been read.
		int prefix_levels = 0;
		Node *operand = nullptr;
		bool failed = false;

		while (true) {
			if (parenthesis > 0) {
				while (tokenizer->get_token() == KLTokenizer::TK_NEWLINE)
					tokenizer->advance();
			}

			KLTokenizer::Token token = tokenizer->get_token();
			if (token == KLTokenizer::TK_CURSOR) {
				// A cursor with no name before it gives nothing to complete.
				tokenizer->advance();
				continue;
			}

			OperatorNode::Operator prefix_op;
			if (_get_prefix_operator(token, prefix_op)) {
				tokenizer->advance();
				if ((prefix_op == OperatorNode::OP_NEG || prefix_op == OperatorNode::OP_BIT_INVERT) && tokenizer->get_token() == KLTokenizer::TK_OP_NOT) {
					_set_error("Misplaced 'not'.");
					failed = true;
					break;
				}
				if (!_enter_nesting()) {
					failed = true;
					break;
				}
				prefix_levels++;
				Expression e;
				e.is_op = true;
				e.op = prefix_op;
				expression.push_back(e);
				continue;
			}

			operand = _parse_operand(p_parent, p_static);
			if (operand)
				operand = _parse_postfix(operand, p_static);
			break;
		}

		for (int i = 0; i < prefix_levels; i++)
			_leave_nesting();
		if (failed || !operand)
			return nullptr;

		if (parenthesis > 0) {
			while (tokenizer->get_token() == KLTokenizer::TK_NEWLINE)
				tokenizer->advance();
		}

		Expression e;
		e.is_op = false;
		e.node = operand;
		expression.push_back(e);

		KLTokenizer::Token token = tokenizer->get_token();
		OperatorNode::Operator op;
		if (!_get_binary_operator(token, op))
			break;
		if (kl_expr_is_assign_token(token)) {
			if (!p_allow_assign) {
				_set_error("Unexpected assign.");
				return nullptr;
			}
			// One assignment per expression: a = b = c is refused.
			p_allow_assign = false;
		}
		Expression o;
		o.is_op = true;
		o.op = op;
		expression.push_back(o);
		tokenizer->advance();
	}

	return _build_operator_tree(expression);
}

// operand = "(" expression ")" | CONSTANT | preload | yield | "self"
//         | array | dictionary | BUILT_IN_TYPE "." IDENTIFIER | call
//         | IDENTIFIER | "." IDENTIFIER "(" arguments ;
KLParser::Node *KLParser::_parse_operand(Node *p_parent, bool p_static) {
	KLTokenizer::Token token = tokenizer->get_token();

	switch (token) {
		case KLTokenizer::TK_PARENTHESIS_OPEN: {
			tokenizer->advance();
			parenthesis++;
			Node *group = _parse_expression(p_parent, p_static, false);
			parenthesis--;
			if (!group)
				return nullptr;
			if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' in expression");
				return nullptr;
			}
			tokenizer->advance();
			return group;
		}
		case KLTokenizer::TK_CONSTANT: {
			ConstantNode *constant = alloc_node<ConstantNode>();
			constant->value = tokenizer->get_token_constant();
			tokenizer->advance();
			return constant;
		}
		case KLTokenizer::TK_PR_PRELOAD:
			return _parse_preload();
		case KLTokenizer::TK_PR_YIELD:
			return _parse_yield(p_parent, p_static);
		case KLTokenizer::TK_SELF: {
			if (p_static) {
				_set_error("'self'' not allowed in static function or constant expression");
				return nullptr;
			}
			SelfNode *self = alloc_node<SelfNode>();
			tokenizer->advance();
			return self;
		}
		case KLTokenizer::TK_BRACKET_OPEN:
			return _parse_array_literal(p_static);
		case KLTokenizer::TK_CURLY_BRACKET_OPEN:
			return _parse_dictionary_literal(p_static);
		default:
			break;
	}

	if (token == KLTokenizer::TK_BUILT_IN_TYPE && tokenizer->get_token(1) == KLTokenizer::TK_PERIOD)
		return _parse_built_in_type_constant();

	bool callable = token == KLTokenizer::TK_BUILT_IN_TYPE || token == KLTokenizer::TK_IDENTIFIER || token == KLTokenizer::TK_BUILT_IN_FUNC;
	if (callable && tokenizer->get_token(1) == KLTokenizer::TK_PARENTHESIS_OPEN)
		return _parse_call(p_static);

	if (token == KLTokenizer::TK_IDENTIFIER)
		return _parse_identifier_operand();

	if (token == KLTokenizer::TK_PERIOD) {
		KLTokenizer::Token name = tokenizer->get_token(1);
		if ((name == KLTokenizer::TK_IDENTIFIER || name == KLTokenizer::TK_CURSOR) && tokenizer->get_token(2) == KLTokenizer::TK_PARENTHESIS_OPEN)
			return _parse_parent_call(p_static);
	}

	_set_error("Error parsing expression, misplaced: " + String(KLTokenizer::get_token_name(token)));
	return nullptr;
}

// preload = "preload" "(" STRING ")" ;
KLParser::Node *KLParser::_parse_preload() {
	tokenizer->advance();
	if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after 'preload'");
		return nullptr;
	}
	tokenizer->advance();

	if (tokenizer->get_token() != KLTokenizer::TK_CONSTANT || tokenizer->get_token_constant().get_type() != Variant::STRING) {
		_set_error("Expected string constant as 'preload' argument.");
		return nullptr;
	}

	String path = tokenizer->get_token_constant();
	if (!path.is_abs_path() && base_path != "")
		path = base_path + "/" + path;
	path = path.replace("///", "//").simplify_path();

	if (path == self_path) {
		_set_error("Can't preload itself (use 'get_script()').");
		return nullptr;
	}

	RES resource = ResourceLoader::load(path);
	if (resource.is_null()) {
		_set_error("Can't preload resource at path: " + path);
		return nullptr;
	}

	tokenizer->advance();
	if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after 'preload' path");
		return nullptr;
	}

	ConstantNode *constant = alloc_node<ConstantNode>();
	constant->value = resource;
	tokenizer->advance();
	return constant;
}

// yield = "yield" "(" [ expression "," expression ] ")" ;
KLParser::Node *KLParser::_parse_yield(Node *p_parent, bool p_static) {
	tokenizer->advance();
	if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after 'yield'");
		return nullptr;
	}
	tokenizer->advance();

	OperatorNode *yield = alloc_node<OperatorNode>();
	yield->op = OperatorNode::OP_YIELD;

	if (tokenizer->get_token() == KLTokenizer::TK_PARENTHESIS_CLOSE) {
		tokenizer->advance();
		return yield;
	}

	Node *object = _parse_and_reduce_expression(p_parent, p_static);
	if (!object)
		return nullptr;
	yield->arguments.push_back(object);

	if (tokenizer->get_token() != KLTokenizer::TK_COMMA) {
		_set_error("Expected ',' after first argument of 'yield'");
		return nullptr;
	}
	tokenizer->advance();

	Node *signal = _parse_and_reduce_expression(p_parent, p_static);
	if (!signal)
		return nullptr;
	yield->arguments.push_back(signal);

	if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after second argument of 'yield'");
		return nullptr;
	}
	tokenizer->advance();
	return yield;
}

// operand = BUILT_IN_TYPE "." IDENTIFIER ;
KLParser::Node *KLParser::_parse_built_in_type_constant() {
	Variant::Type type = tokenizer->get_token_type();
	tokenizer->advance(2);

	StringName name;
	if (_get_completable_identifier(COMPLETION_BUILT_IN_TYPE_CONSTANT, name))
		completion_built_in_constant = type;

	if (name == StringName()) {
		_set_error("Built-in type constant expected after '.'");
		return nullptr;
	}
	if (!Variant::has_numeric_constant(type, name)) {
		_set_error("Static constant  '" + String(name) + "' not present in built-in type " + Variant::get_type_name(type) + ".");
		return nullptr;
	}

	ConstantNode *constant = alloc_node<ConstantNode>();
	constant->value = Variant::get_numeric_constant_value(type, name);
	return constant;
}

// call = ( BUILT_IN_TYPE | BUILT_IN_FUNC | IDENTIFIER ) "(" arguments ;
KLParser::Node *KLParser::_parse_call(bool p_static) {
	OperatorNode *call = alloc_node<OperatorNode>();
	call->op = OperatorNode::OP_CALL;

	switch (tokenizer->get_token()) {
		case KLTokenizer::TK_BUILT_IN_TYPE: {
			TypeNode *type = alloc_node<TypeNode>();
			type->vtype = tokenizer->get_token_type();
			call->arguments.push_back(type);
		} break;
		case KLTokenizer::TK_BUILT_IN_FUNC: {
			BuiltInFunctionNode *function = alloc_node<BuiltInFunctionNode>();
			function->function = tokenizer->get_token_built_in_func();
			call->arguments.push_back(function);
		} break;
		default: {
			// A call by name goes through the instance, also in a static
			// function: the compiler decides what a bare name means there.
			SelfNode *self = alloc_node<SelfNode>();
			call->arguments.push_back(self);
			IdentifierNode *name = alloc_node<IdentifierNode>();
			name->name = tokenizer->get_token_identifier();
			call->arguments.push_back(name);
		} break;
	}
	tokenizer->advance(2);

	if (tokenizer->get_token() == KLTokenizer::TK_CURSOR) {
		_make_completable_call(0);
		completion_node = call;
	}
	if (!_parse_arguments(call, call->arguments, p_static))
		return nullptr;
	return call;
}

// operand = IDENTIFIER ;
KLParser::Node *KLParser::_parse_identifier_operand() {
	StringName name;
	_get_completable_identifier(COMPLETION_IDENTIFIER, name);

	// A root-class constant declared earlier stands for its own (folded)
	// expression; the node is shared, not copied.
	if (head && head->type == Node::TYPE_CLASS) {
		const ClassNode *root = static_cast<const ClassNode *>(head);
		for (int i = 0; i < root->constant_expressions.size(); i++) {
			if (root->constant_expressions[i].identifier == name)
				return root->constant_expressions[i].expression;
		}
	}

	IdentifierNode *identifier = alloc_node<IdentifierNode>();
	identifier->name = name;
	return identifier;
}

// operand = "." IDENTIFIER "(" arguments ;
KLParser::Node *KLParser::_parse_parent_call(bool p_static) {
	tokenizer->advance();
	OperatorNode *call = alloc_node<OperatorNode>();
	call->op = OperatorNode::OP_PARENT_CALL;

	StringName name;
	_get_completable_identifier(COMPLETION_PARENT_FUNCTION, name);
	IdentifierNode *identifier = alloc_node<IdentifierNode>();
	identifier->name = name;
	call->arguments.push_back(identifier);

	tokenizer->advance(); // the "("
	if (!_parse_arguments(call, call->arguments, p_static))
		return nullptr;
	return call;
}

// array = "[" [ expression { "," expression } [ "," ] ] "]" ;
KLParser::Node *KLParser::_parse_array_literal(bool p_static) {
	tokenizer->advance();
	ArrayNode *array = alloc_node<ArrayNode>();
	bool expecting_comma = false;

	while (true) {
		switch (tokenizer->get_token()) {
			case KLTokenizer::TK_EOF:
				_set_error("Unterminated array");
				return nullptr;
			case KLTokenizer::TK_BRACKET_CLOSE:
				tokenizer->advance();
				return array;
			case KLTokenizer::TK_NEWLINE:
				tokenizer->advance();
				break;
			case KLTokenizer::TK_COMMA:
				if (!expecting_comma) {
					_set_error("expression or ']' expected");
					return nullptr;
				}
				tokenizer->advance();
				expecting_comma = false;
				break;
			default: {
				if (expecting_comma) {
					_set_error("',' or ']' expected");
					return nullptr;
				}
				Node *element = _parse_expression(array, p_static, false);
				if (!element)
					return nullptr;
				array->elements.push_back(element);
				expecting_comma = true;
			} break;
		}
	}
}

// dictionary = "{" [ pair { "," pair } [ "," ] ] "}" ;
// pair       = IDENTIFIER "=" expression | expression ":" expression ;
KLParser::Node *KLParser::_parse_dictionary_literal(bool p_static) {
	tokenizer->advance();
	DictionaryNode *dict = alloc_node<DictionaryNode>();
	KLExprDictExpect expect = DICT_EXPECT_KEY;
	Node *key = nullptr;

	while (true) {
		KLTokenizer::Token token = tokenizer->get_token();
		if (token == KLTokenizer::TK_EOF) {
			_set_error("Unterminated dictionary");
			return nullptr;
		}
		if (token == KLTokenizer::TK_NEWLINE) {
			tokenizer->advance();
			continue;
		}

		switch (expect) {
			case DICT_EXPECT_KEY: {
				if (token == KLTokenizer::TK_CURLY_BRACKET_CLOSE) {
					tokenizer->advance();
					return dict;
				}
				if (token == KLTokenizer::TK_COMMA || token == KLTokenizer::TK_COLON) {
					_set_error("key or '}' expected");
					return nullptr;
				}
				if (token == KLTokenizer::TK_IDENTIFIER && tokenizer->get_token(1) == KLTokenizer::TK_OP_ASSIGN) {
					// name = value: the key is the name as a string, and the
					// value is read in the same round.
					ConstantNode *name = alloc_node<ConstantNode>();
					name->value = String(tokenizer->get_token_identifier());
					key = name;
					tokenizer->advance(2);
					expect = DICT_EXPECT_VALUE;
					if (!_parse_dictionary_value(dict, key, p_static))
						return nullptr;
					expect = DICT_EXPECT_COMMA;
					break;
				}
				key = _parse_expression(dict, p_static, false);
				if (!key)
					return nullptr;
				expect = DICT_EXPECT_COLON;
			} break;
			case DICT_EXPECT_COLON: {
				if (token != KLTokenizer::TK_COLON) {
					_set_error("':' expected");
					return nullptr;
				}
				tokenizer->advance();
				expect = DICT_EXPECT_VALUE;
			} break;
			case DICT_EXPECT_VALUE: {
				if (token == KLTokenizer::TK_CURLY_BRACKET_CLOSE || token == KLTokenizer::TK_COMMA || token == KLTokenizer::TK_COLON) {
					_set_error("value expected");
					return nullptr;
				}
				if (!_parse_dictionary_value(dict, key, p_static))
					return nullptr;
				expect = DICT_EXPECT_COMMA;
			} break;
			case DICT_EXPECT_COMMA: {
				if (token == KLTokenizer::TK_CURLY_BRACKET_CLOSE) {
					tokenizer->advance();
					return dict;
				}
				if (token != KLTokenizer::TK_COMMA) {
					_set_error("',' or '}' expected");
					return nullptr;
				}
				tokenizer->advance();
				expect = DICT_EXPECT_KEY;
			} break;
		}
	}
}

// pair = ( IDENTIFIER "=" | expression ":" ) expression ;   (the last expression)
bool KLParser::_parse_dictionary_value(DictionaryNode *p_dict, Node *p_key, bool p_static) {
	Node *value = _parse_expression(p_dict, p_static, false);
	if (!value)
		return false;
	DictionaryNode::Pair pair;
	pair.key = p_key;
	pair.value = value;
	p_dict->elements.push_back(pair);
	return true;
}

// postfix = operand { "." member | "[" expression "]" } ;   (after the operand)
KLParser::Node *KLParser::_parse_postfix(Node *p_operand, bool p_static) {
	Node *operand = p_operand;

	while (true) {
		KLTokenizer::Token token = tokenizer->get_token();

		if (token == KLTokenizer::TK_PERIOD) {
			KLTokenizer::Token name_token = tokenizer->get_token(1);
			if (name_token != KLTokenizer::TK_CURSOR && name_token != KLTokenizer::TK_IDENTIFIER && name_token != KLTokenizer::TK_BUILT_IN_FUNC) {
				_set_error("Expected identifier as member");
				return nullptr;
			}
			if (tokenizer->get_token(2) == KLTokenizer::TK_PARENTHESIS_OPEN)
				operand = _parse_method_call(operand, p_static);
			else
				operand = _parse_named_member(operand);
			if (!operand)
				return nullptr;
		} else if (token == KLTokenizer::TK_BRACKET_OPEN) {
			OperatorNode *index = alloc_node<OperatorNode>();
			index->op = OperatorNode::OP_INDEX;
			tokenizer->advance();
			Node *subscript = _parse_expression(index, p_static, false);
			if (!subscript)
				return nullptr;
			if (tokenizer->get_token() != KLTokenizer::TK_BRACKET_CLOSE) {
				_set_error("Expected ']'");
				return nullptr;
			}
			index->arguments.push_back(operand);
			index->arguments.push_back(subscript);
			tokenizer->advance();
			operand = index;
		} else {
			// Newlines are never skipped here: a "." or "[" opening the next
			// line does not continue this operand.
			return operand;
		}
	}
}

// member = ( IDENTIFIER | BUILT_IN_FUNC ) "(" arguments ;   (after the ".")
KLParser::Node *KLParser::_parse_method_call(Node *p_receiver, bool p_static) {
	OperatorNode *call = alloc_node<OperatorNode>();
	call->op = OperatorNode::OP_CALL;
	tokenizer->advance();

	IdentifierNode *name = alloc_node<IdentifierNode>();
	if (tokenizer->get_token() == KLTokenizer::TK_BUILT_IN_FUNC) {
		// A method may bear the name of a built-in function (v.abs()).
		name->name = KLFunctions::get_func_name(tokenizer->get_token_built_in_func());
		tokenizer->advance();
	} else if (_get_completable_identifier(COMPLETION_METHOD, name->name)) {
		completion_node = call;
	}
	call->arguments.push_back(p_receiver);
	call->arguments.push_back(name);

	tokenizer->advance(); // the "("
	if (tokenizer->get_token() == KLTokenizer::TK_CURSOR) {
		_make_completable_call(0);
		completion_node = call;
	}
	if (!_parse_arguments(call, call->arguments, p_static))
		return nullptr;
	return call;
}

// member = IDENTIFIER | BUILT_IN_FUNC ;   (after the ".")
KLParser::Node *KLParser::_parse_named_member(Node *p_value) {
	OperatorNode *member = alloc_node<OperatorNode>();
	member->op = OperatorNode::OP_INDEX_NAMED;
	tokenizer->advance();

	StringName name;
	if (tokenizer->get_token() == KLTokenizer::TK_BUILT_IN_FUNC) {
		name = KLFunctions::get_func_name(tokenizer->get_token_built_in_func());
		tokenizer->advance();
	} else if (_get_completable_identifier(COMPLETION_INDEX, name)) {
		if (name == StringName())
			name = "@temp";
		completion_node = member;
	}

	IdentifierNode *identifier = alloc_node<IdentifierNode>();
	identifier->name = name;
	member->arguments.push_back(p_value);
	member->arguments.push_back(identifier);
	return member;
}

// arguments = [ expression { "," expression } ] ")" ;
bool KLParser::_parse_arguments(Node *p_parent, Vector<Node *> &p_args, bool p_static) {
	if (tokenizer->get_token() == KLTokenizer::TK_PARENTHESIS_CLOSE) {
		tokenizer->advance();
		return true;
	}

	int argument = 0;
	while (true) {
		if (tokenizer->get_token() == KLTokenizer::TK_CURSOR) {
			_make_completable_call(argument);
			completion_node = p_parent;
		}
		Node *arg = _parse_expression(p_parent, p_static, false);
		if (!arg)
			return false;
		p_args.push_back(arg);

		KLTokenizer::Token token = tokenizer->get_token();
		if (token == KLTokenizer::TK_PARENTHESIS_CLOSE) {
			tokenizer->advance();
			return true;
		}
		if (token != KLTokenizer::TK_COMMA) {
			_set_error("Expected ',' or ')'");
			return false;
		}
		if (tokenizer->get_token(1) == KLTokenizer::TK_PARENTHESIS_CLOSE) {
			// Argument lists take no trailing comma.
			_set_error("Expression expected");
			return false;
		}
		tokenizer->advance();
		argument++;
	}
}

void KLParser::_make_completable_call(int p_arg) {
	completion_cursor = StringName();
	completion_type = COMPLETION_CALL_ARGUMENTS;
	completion_class = current_class;
	completion_function = current_function;
	completion_block = current_block;
	completion_line = tokenizer->get_token_line();
	completion_argument = p_arg;
	tokenizer->advance();
}

bool KLParser::_get_completable_identifier(CompletionType p_type, StringName &identifier) {
	identifier = StringName();
	if (tokenizer->get_token() == KLTokenizer::TK_IDENTIFIER) {
		identifier = tokenizer->get_token_identifier();
		tokenizer->advance();
	}
	if (tokenizer->get_token() != KLTokenizer::TK_CURSOR)
		return false;

	completion_cursor = identifier;
	completion_type = p_type;
	completion_class = current_class;
	completion_function = current_function;
	completion_line = tokenizer->get_token_line();
	completion_block = current_block;
	tokenizer->advance();

	if (tokenizer->get_token() == KLTokenizer::TK_IDENTIFIER) {
		// The whole word under the cursor names the member; the cursor text
		// keeps only what was typed before it.
		identifier = String(identifier) + String(tokenizer->get_token_identifier());
		tokenizer->advance();
	}
	return true;
}
