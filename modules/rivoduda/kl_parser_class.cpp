/*************************************************************************/
/*  kl_parser_class.cpp                                                  */
/*************************************************************************/
// Class bodies: the root class (the script's top level) and inner classes.
//
// A class body is read statement by statement until the end of the text, a
// tokenizer error, the first recorded error, or a line indented less than
// the body. Functions and inner classes join their class before their bodies
// are read, so the duplicate-function test and the "extends comes first"
// test see them from then on. Members and constants are read in
// kl_parser_member.cpp, function bodies by the block parser.

#include "kl_parser.h"

// extends    = "extends" ( STRING [ "." class_path ] | class_path ) ;
// class_path = IDENTIFIER { "." IDENTIFIER } ;
void KLParser::_parse_extends(ClassNode *p_class) {
	if (p_class->extends_used) {
		_set_error("'extends' already used for this class.");
		return;
	}

	// `tool` and static functions do not count: neither depends on the base.
	if (!p_class->constant_expressions.empty() || !p_class->subclasses.empty() || !p_class->functions.empty() || !p_class->variables.empty()) {
		_set_error("'extends' must be used before anything else.");
		return;
	}

	p_class->extends_used = true;
	tokenizer->advance();

	if (tokenizer->get_token() == KLTokenizer::TK_CONSTANT) {
		const Variant &constant = tokenizer->get_token_constant();
		if (constant.get_type() != Variant::STRING) {
			_set_error("'extends' constant must be a string.");
			return;
		}
		p_class->extends_file = StringName(String(constant));
		tokenizer->advance();
		if (tokenizer->get_token() != KLTokenizer::TK_PERIOD)
			return; // a path alone
		tokenizer->advance();
	}

	while (true) {
		if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER) {
			_set_error("Invalid 'extends' syntax, expected string constant (path) and/or identifier (parent class).");
			return;
		}
		p_class->extends_class.push_back(tokenizer->get_token_identifier());
		tokenizer->advance();
		if (tokenizer->get_token() != KLTokenizer::TK_PERIOD)
			return;
		tokenizer->advance();
	}
}

// inner_class = "class" IDENTIFIER [ extends ] ":" NEWLINE INDENT class_body ;
void KLParser::_parse_inner_class(ClassNode *p_class) {
	if (tokenizer->get_token(1) != KLTokenizer::TK_IDENTIFIER) {
		_set_error("'class' syntax: 'class <Name>:' or 'class <Name> extends <BaseClass>:'");
		return;
	}
	StringName name = tokenizer->get_token_identifier(1);
	tokenizer->advance(2);

	ClassNode *newclass = alloc_node<ClassNode>();
	newclass->initializer = alloc_node<BlockNode>();
	newclass->initializer->parent_class = newclass;
	newclass->name = name;
	newclass->owner = p_class;
	p_class->subclasses.push_back(newclass);

	if (tokenizer->get_token() == KLTokenizer::TK_PR_EXTENDS) {
		_parse_extends(newclass);
		if (error_set)
			return;
	}

	if (!_enter_indent_block()) {
		_set_error("Indented block expected.");
		return;
	}
	// Inner classes nest by native recursion too.
	if (!_enter_nesting())
		return;

	current_class = newclass;
	_parse_class(newclass);
	current_class = p_class;
	_leave_nesting();
}

// function  = "func" IDENTIFIER "(" [ parameter { "," parameter } ] ")"
//             [ "." "(" [ expression { "," expression } ] ")" ] block ;
// parameter = [ "var" ] IDENTIFIER [ "=" expression ] ;
void KLParser::_parse_function(ClassNode *p_class) {
	// A marker still owed by the previous function's body belongs to nothing here.
	pending_newline = -1;
	bool _static = tokenizer->get_token(-1) == KLTokenizer::TK_PR_STATIC;
	tokenizer->advance();

	StringName name;
	_get_completable_identifier(COMPLETION_VIRTUAL_FUNC, name);
	if (name == StringName()) {
		_set_error("Expected identifier after 'func' (syntax: 'func <identifier>([arguments]):' ).");
		return;
	}

	for (int i = 0; i < p_class->functions.size(); i++) {
		if (p_class->functions[i]->name == name) {
			_set_error("Function '" + String(name) + "' already exists in this class (at line: " + itos(p_class->functions[i]->line) + ").");
			return;
		}
	}
	for (int i = 0; i < p_class->static_functions.size(); i++) {
		if (p_class->static_functions[i]->name == name) {
			_set_error("Function '" + String(name) + "' already exists in this class (at line: " + itos(p_class->static_functions[i]->line) + ").");
			return;
		}
	}

	if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after identifier (syntax: 'func <identifier>([arguments]):' ).");
		return;
	}
	tokenizer->advance();
	int fnline = tokenizer->get_token_line();

	Vector<StringName> arguments;
	Vector<Node *> default_values;
	if (!_parse_parameters(p_class, _static, arguments, default_values))
		return;
	tokenizer->advance();

	BlockNode *body = alloc_node<BlockNode>();
	body->parent_class = p_class;

	if (name == "_init" && !_parse_base_constructor_call(p_class, body, _static))
		return;

	if (!_enter_indent_block(body)) {
		_set_error("Indented block expected.");
		return;
	}

	FunctionNode *function = alloc_node<FunctionNode>();
	function->name = name;
	function->arguments = arguments;
	function->default_values = default_values;
	function->_static = _static;
	function->line = fnline;

	if (_static)
		p_class->static_functions.push_back(function);
	else
		p_class->functions.push_back(function);

	current_function = function;
	function->body = body;
	current_block = body;
	_parse_block(body, _static);
	current_block = nullptr;
}

// function  = "func" IDENTIFIER "(" [ parameter { "," parameter } ] ")" ... ;
// parameter = [ "var" ] IDENTIFIER [ "=" expression ] ;
// (the parameters, after the "(" and up to the ")", which stays current)
bool KLParser::_parse_parameters(ClassNode *p_class, bool p_static, Vector<StringName> &r_arguments, Vector<Node *> &r_default_values) {
	if (tokenizer->get_token() == KLTokenizer::TK_PARENTHESIS_CLOSE)
		return true;
	bool defaulting = false;
	while (true) {
		if (tokenizer->get_token() == KLTokenizer::TK_PR_VAR)
			tokenizer->advance();

		if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER) {
			_set_error("Expected identifier for argument.");
			return false;
		}
		StringName argname = tokenizer->get_token_identifier();
		r_arguments.push_back(argname);
		tokenizer->advance();

		if (defaulting && tokenizer->get_token() != KLTokenizer::TK_OP_ASSIGN) {
			_set_error("Default parameter expected.");
			return false;
		}

		if (tokenizer->get_token() == KLTokenizer::TK_OP_ASSIGN) {
			defaulting = true;
			tokenizer->advance();
			Node *defval = _parse_and_reduce_expression(p_class, p_static);
			if (!defval || error_set)
				return false;

			OperatorNode *on = alloc_node<OperatorNode>();
			on->op = OperatorNode::OP_ASSIGN;
			IdentifierNode *in = alloc_node<IdentifierNode>();
			in->name = argname;
			on->arguments.push_back(in);
			on->arguments.push_back(defval);
			r_default_values.push_back(on);
		}

		if (tokenizer->get_token() == KLTokenizer::TK_COMMA) {
			tokenizer->advance();
			continue;
		}
		if (tokenizer->get_token() == KLTokenizer::TK_PARENTHESIS_CLOSE)
			return true;
		_set_error("Expected ',' or ')'.");
		return false;
	}
}

// function = ... ")" [ "." "(" [ expression { "," expression } ] ")" ] block ;
// (of _init: the base constructor's call, made the body's first statement
// when the class extends another)
bool KLParser::_parse_base_constructor_call(ClassNode *p_class, BlockNode *p_body, bool p_static) {
	if (!p_class->extends_used) {
		if (tokenizer->get_token() == KLTokenizer::TK_PERIOD) {
			_set_error("Parent constructor call found for a class without inheritance.");
			return false;
		}
		return true;
	}

	// The base constructor runs first, with explicit arguments when written
	// as `func _init(a).(a, 1):`.
	OperatorNode *cparent = alloc_node<OperatorNode>();
	cparent->op = OperatorNode::OP_PARENT_CALL;
	p_body->statements.push_back(cparent);
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = "_init";
	cparent->arguments.push_back(id);

	if (tokenizer->get_token() != KLTokenizer::TK_PERIOD)
		return true;
	tokenizer->advance();
	if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_OPEN) {
		_set_error("expected '(' for parent constructor arguments.");
		return false;
	}
	tokenizer->advance();
	if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_CLOSE) {
		while (true) {
			Node *arg = _parse_and_reduce_expression(p_class, p_static);
			if (!arg)
				return false;
			cparent->arguments.push_back(arg);
			if (tokenizer->get_token() == KLTokenizer::TK_COMMA) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ',' or ')'.");
				return false;
			}
			break;
		}
	}
	tokenizer->advance();
	return true;
}

// class_body   = { class_member | NEWLINE } ;
// class_member = "tool" | extends [ ";" ] | inner_class | [ "static" ] function
//              | export | member_var | constant ;
void KLParser::_parse_class(ClassNode *p_class) {
	int indent_level = tab_level.back()->get();

	while (true) {
		KLTokenizer::Token token = tokenizer->get_token();
		if (error_set)
			return;

		if (indent_level > tab_level.back()->get()) {
			// An inner block's line change closed this body too.
			p_class->end_line = tokenizer->get_token_line();
			return;
		}

		switch (token) {
			case KLTokenizer::TK_EOF:
				p_class->end_line = tokenizer->get_token_line();
				return;
			case KLTokenizer::TK_ERROR:
				// _parse reports the tokenizer's own message.
				return;

			case KLTokenizer::TK_NEWLINE:
				if (!_parse_newline()) {
					if (!error_set)
						p_class->end_line = tokenizer->get_token_line();
					return;
				}
				break;

			case KLTokenizer::TK_PR_TOOL:
				if (p_class->tool) {
					_set_error("tool used more than once");
					return;
				}
				p_class->tool = true;
				tokenizer->advance();
				break;

			case KLTokenizer::TK_PR_EXTENDS:
				_parse_extends(p_class);
				if (error_set)
					return;
				// A token after the clause on the same line is the next statement.
				_end_statement();
				break;

			case KLTokenizer::TK_PR_CLASS:
				_parse_inner_class(p_class);
				break;

			case KLTokenizer::TK_PR_STATIC:
				tokenizer->advance();
				if (tokenizer->get_token() != KLTokenizer::TK_PR_FUNCTION) {
					_set_error("Expected 'func'.");
					return;
				}
				_parse_function(p_class);
				break;

			case KLTokenizer::TK_PR_FUNCTION:
				_parse_function(p_class);
				break;

			case KLTokenizer::TK_PR_EXPORT:
				_parse_export(p_class);
				break;

			case KLTokenizer::TK_PR_VAR:
				_parse_member_variable(p_class);
				break;

			case KLTokenizer::TK_PR_CONST:
				_parse_constant(p_class);
				break;

			default: {
				String identifier;
				if (token == KLTokenizer::TK_IDENTIFIER)
					identifier = String(tokenizer->get_token_identifier());
				_set_error("Unexpected token: " + String(KLTokenizer::get_token_name(token)) + ":" + identifier);
				return;
			}
		}
	}
}
