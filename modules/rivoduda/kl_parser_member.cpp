/*************************************************************************/
/*  kl_parser_member.cpp                                                 */
/*************************************************************************/
// Class-level data: member variables (with an optional export clause before
// them and setget names after them) and class constants.
//
// The export description travels in `current_export` from the clause to the
// `var` that follows it. Every failure of the clause resets it, so nothing of
// a failed clause can reach a later member.

#include "kl_parser.h"

#include "core/object_type_db.h"

// range_number = [ "-" ] ( INT | REAL ) ;
bool KLParser::_parse_export_range_number(const String &p_error, String &r_text) {
	// The tokenizer delivers a minus sign as its own token and this text never passes through the
	// expression parser, so the sign is applied by hand. One minus is accepted; a second one fails
	// the constant check below.
	double sign = 1.0;
	if (tokenizer->get_token() == KLTokenizer::TK_OP_SUB) {
		sign = -1.0;
		tokenizer->advance();
	}
	if (tokenizer->get_token() != KLTokenizer::TK_CONSTANT) {
		_set_error(p_error);
		return false;
	}
	const Variant &value = tokenizer->get_token_constant();
	if (value.get_type() != Variant::INT && value.get_type() != Variant::REAL) {
		_set_error(p_error);
		return false;
	}
	// The value is bound by reference, so it is turned into text before the tokenizer moves on.
	// INT and REAL both go through double, which lets one multiplication apply the sign to either.
	r_text = rtos(double(value) * sign);
	tokenizer->advance();
	return true;
}

// export_hint = STRING { "," STRING }                           (int, String)
//             | range_number [ "," range_number [ "," range_number ] ]  (int, float)
//             | [ "DIR" | "FILE" [ "," STRING ] ]               (String)
//             | "RGB" | "RGBA" ;                                (Color)
bool KLParser::_parse_export_hint(Variant::Type p_type) {
	// An int hint has two forms, names or a numeric range, and the first token decides between
	// them. A string constant after a float type is not an enumeration: it reaches the numeric
	// branch and is refused there.
	bool is_string_constant = tokenizer->get_token() == KLTokenizer::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING;

	if ((p_type == Variant::INT || p_type == Variant::STRING) && is_string_constant) {
		// An enumeration of names.
		current_export.hint = PROPERTY_HINT_ENUM;
		bool first = true;
		while (true) {
			// Checked on each pass, so a comma must be followed by another string and a trailing
			// comma before the parenthesis is an error.
			if (tokenizer->get_token() != KLTokenizer::TK_CONSTANT || tokenizer->get_token_constant().get_type() != Variant::STRING) {
				_set_error("Expected a string constant in enumeration hint.");
				return false;
			}
			String item = String(tokenizer->get_token_constant()).xml_escape();
			// The separator depends on a flag, not on whether hint_string is empty, so an empty
			// first name still gets its comma and later names keep their positions. The strings
			// "Low" and "High" give the text Low,High.
			if (!first)
				current_export.hint_string += ",";
			current_export.hint_string += item;
			first = false;
			tokenizer->advance();

			// The closing parenthesis is only looked at here. _parse_export consumes it after the
			// hint returns, so advancing past it in this method would make that check fail.
			if (tokenizer->get_token() == KLTokenizer::TK_PARENTHESIS_CLOSE)
				return true;
			if (tokenizer->get_token() != KLTokenizer::TK_COMMA) {
				_set_error("Expected ')' or ',' in enumeration hint.");
				return false;
			}
			tokenizer->advance();
		}
	}

	switch (p_type) {
		case Variant::INT:
		case Variant::REAL: {
			// max; or min, max; or min, max, step.
			String number;
			if (!_parse_export_range_number("Expected a range in numeric hint.", number))
				return false;
			current_export.hint = PROPERTY_HINT_RANGE;
			// The first number is assigned, not appended, because its role is still unknown: it is
			// the maximum if the clause closes now and the minimum if a comma follows.
			current_export.hint_string = number;

			if (tokenizer->get_token() == KLTokenizer::TK_PARENTHESIS_CLOSE) {
				// A single number is an upper bound with zero as the lower one, so `export(int,
				// 20)` describes the range 0 to 20.
				current_export.hint_string = "0," + current_export.hint_string;
				return true;
			}
			if (tokenizer->get_token() != KLTokenizer::TK_COMMA) {
				_set_error("Expected ',' or ')' in numeric range hint.");
				return false;
			}
			tokenizer->advance();
			if (!_parse_export_range_number("Expected a number as upper bound in numeric range hint.", number))
				return false;
			current_export.hint_string += "," + number;

			// With two numbers the text is already complete: `export(int, -10, 10)` keeps -10 as
			// the minimum and 10 as the maximum, and no step is added.
			if (tokenizer->get_token() == KLTokenizer::TK_PARENTHESIS_CLOSE)
				return true;
			if (tokenizer->get_token() != KLTokenizer::TK_COMMA) {
				_set_error("Expected ',' or ')' in numeric range hint.");
				return false;
			}
			tokenizer->advance();
			if (!_parse_export_range_number("Expected a number as step in numeric range hint.", number))
				return false;
			// Nothing is checked after the step. A fourth value leaves a comma as the current
			// token, which _parse_export refuses when it looks for the closing parenthesis.
			current_export.hint_string += "," + number;
			return true;
		}

		case Variant::STRING: {
			if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER)
				return true; // no hint; the clause must close at once

			// An identifier other than DIR or FILE is neither consumed nor reported here. The
			// method returns true with that token still current, and the parenthesis check in
			// _parse_export raises the error.
			StringName hint = tokenizer->get_token_identifier();
			if (hint == "DIR") {
				current_export.hint = PROPERTY_HINT_DIR;
				tokenizer->advance();
				if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected ')' in hint.");
					return false;
				}
			} else if (hint == "FILE") {
				current_export.hint = PROPERTY_HINT_FILE;
				tokenizer->advance();
				if (tokenizer->get_token() == KLTokenizer::TK_COMMA) {
					tokenizer->advance();
					if (tokenizer->get_token() != KLTokenizer::TK_CONSTANT || tokenizer->get_token_constant().get_type() != Variant::STRING) {
						_set_error("Expected string constant with filter");
						return false;
					}
					// The filter is stored as written, without the escaping that enumeration names
					// receive.
					current_export.hint_string = tokenizer->get_token_constant();
					tokenizer->advance();
				}
				if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected ')' in hint.");
					return false;
				}
			}
			return true;
		}

		case Variant::COLOR: {
			if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER) {
				_set_error("Color type hint expects RGB or RGBA as hints");
				return false;
			}
			StringName hint = tokenizer->get_token_identifier();
			// RGBA matches neither branch and leaves the hint at its default, so just RGB changes
			// the description; any other name is an error.
			if (hint == "RGB") {
				current_export.hint = PROPERTY_HINT_COLOR_NO_ALPHA;
			} else if (hint != StringName("RGBA")) {
				_set_error("Color type hint expects RGB or RGBA as hints");
				return false;
			}
			tokenizer->advance();
			return true;
		}

		// Reached only when a comma follows the type, so a type listed nowhere above can still be
		// exported without a hint.
		default:
			_set_error("Type '" + Variant::get_type_name(p_type) + "' can't take hints.");
			return false;
	}
}

// export      = "export" [ "(" [ export_type ] ")" ] member_var ;
// export_type = BUILT_IN_TYPE [ "," export_hint ] | IDENTIFIER ;
void KLParser::_parse_export(ClassNode *p_class) {
	// Start from a whole default description, not only a NIL type, so no
	// hint of an earlier parse can leak in.
	current_export = PropertyInfo();
	tokenizer->advance();

	if (tokenizer->get_token() == KLTokenizer::TK_PARENTHESIS_OPEN) {
		tokenizer->advance();

		if (tokenizer->get_token() == KLTokenizer::TK_BUILT_IN_TYPE) {
			Variant::Type type = tokenizer->get_token_type();
			// NIL must be refused because _parse_member_variable reads a NIL type in
			// current_export as "no explicit export".
			if (type == Variant::NIL) {
				_set_error("Can't export null type.");
				current_export = PropertyInfo();
				return;
			}
			current_export.type = type;
			tokenizer->advance();
			if (tokenizer->get_token() == KLTokenizer::TK_COMMA) {
				tokenizer->advance();
				if (!_parse_export_hint(type)) {
					current_export = PropertyInfo();
					return;
				}
			}
		} else if (tokenizer->get_token() == KLTokenizer::TK_IDENTIFIER) {
			String identifier = tokenizer->get_token_identifier();
			// The class must be Resource or derive from it; the name then becomes the hint text
			// that narrows the generic OBJECT type.
			if (!ObjectTypeDB::is_type(identifier, "Resource")) {
				_set_error("Export hint not a type or resource.");
				current_export = PropertyInfo();
				return;
			}
			current_export.type = Variant::OBJECT;
			current_export.hint = PROPERTY_HINT_RESOURCE_TYPE;
			current_export.hint_string = identifier;
			tokenizer->advance();
		}
		// Any other token leaves the description empty: `export()` exports nothing.

		if (tokenizer->get_token() != KLTokenizer::TK_PARENTHESIS_CLOSE) {
			_set_error("Expected ')' or ',' after export hint.");
			current_export = PropertyInfo();
			return;
		}
		// From here the token before `var` is the parenthesis, not `export`, so
		// _parse_member_variable will not infer a type for a clause with parentheses, even an
		// empty one.
		tokenizer->advance();
	}

	if (tokenizer->get_token() != KLTokenizer::TK_PR_VAR) {
		_set_error("Expected 'var'.");
		current_export = PropertyInfo();
		return;
	}
	// `var` is left as the current token, since the callee looks one token back from it before
	// advancing.
	_parse_member_variable(p_class);
}

// member_var = "var" IDENTIFIER [ "=" expression ]
//              [ "setget" [ IDENTIFIER ] [ "," IDENTIFIER ] ] [ ";" ] ;
void KLParser::_parse_member_variable(ClassNode *p_class) {
	ClassNode::Member member;
	// A bare `export` right before `var` takes its type from the initialiser.
	bool autoexport = tokenizer->get_token(-1) == KLTokenizer::TK_PR_EXPORT;
	// The description is handed over and cleared before the first error exit below, so a member
	// that fails to parse cannot pass it on to the next one.
	if (current_export.type != Variant::NIL) {
		member._export = current_export;
		current_export = PropertyInfo();
	}
	tokenizer->advance();

	if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER) {
		_set_error("Expected identifier for member variable name." + _not_a_name_reason());
		return;
	}
	member.identifier = tokenizer->get_token_identifier();
	member.expression = nullptr;
	// Set after the description is copied in, because that copy would overwrite the name. A member
	// that is not exported gets the name too, but its type stays NIL.
	member._export.name = member.identifier;
	member.line = tokenizer->get_token_line();
	tokenizer->advance();

	if (tokenizer->get_token() == KLTokenizer::TK_OP_ASSIGN) {
		tokenizer->advance();
		Node *subexpr = _parse_and_reduce_expression(p_class, false);
		if (!subexpr)
			return;
		member.expression = subexpr;

		// The type comes from the folded result: `export var n = 2 + 3` has become the constant 5
		// by now and exports as INT. Array and dictionary literals may still be their own node
		// types, so they are tested separately from constants.
		if (autoexport) {
			if (subexpr->type == Node::TYPE_ARRAY) {
				member._export.type = Variant::ARRAY;
			} else if (subexpr->type == Node::TYPE_DICTIONARY) {
				member._export.type = Variant::DICTIONARY;
			} else if (subexpr->type == Node::TYPE_CONSTANT) {
				Variant::Type type = static_cast<ConstantNode *>(subexpr)->value.get_type();
				if (type == Variant::NIL) {
					_set_error("Can't accept a null constant expression for infering export type.");
					return;
				}
				member._export.type = type;
			} else {
				_set_error("Type-less export needs a constant expression assigned to infer type.");
				return;
			}
		}

		// The initial value also becomes an assignment statement in the class initializer,
		// appended in declaration order. The statement and member.expression share the same node,
		// so changing that node in place affects both.
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = OperatorNode::OP_INIT_ASSIGN;
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = member.identifier;
		op->arguments.push_back(id);
		op->arguments.push_back(subexpr);
		p_class->initializer->statements.push_back(op);
	} else if (autoexport) {
		_set_error("Type-less export needs a constant expression assigned to infer type.");
		return;
	}

	if (tokenizer->get_token() == KLTokenizer::TK_PR_SETGET) {
		tokenizer->advance();
		// `setget s`, `setget s, g` or `setget , g`.
		if (tokenizer->get_token() != KLTokenizer::TK_COMMA) {
			// At least one name is required: a bare `setget` ends up in this check and is refused.
			// The names are only recorded here, not looked up.
			if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER) {
				_set_error("Expected identifier for setter function after 'notify'.");
				return;
			}
			member.setter = tokenizer->get_token_identifier();
			tokenizer->advance();
		}
		if (tokenizer->get_token() == KLTokenizer::TK_COMMA) {
			tokenizer->advance();
			if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER) {
				_set_error("Expected identifier for getter function after ','.");
				return;
			}
			member.getter = tokenizer->get_token_identifier();
			tokenizer->advance();
		}
	}

	// The member joins the class only after the whole declaration has parsed; each error exit
	// above leaves this list unchanged.
	p_class->variables.push_back(member);
	// A token after the statement on the same line begins the next one.
	_end_statement();
}

// constant = "const" IDENTIFIER "=" expression [ ";" ] ;
void KLParser::_parse_constant(ClassNode *p_class) {
	tokenizer->advance();
	if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER) {
		_set_error("Expected name (identifier) for constant.");
		return;
	}
	StringName name = tokenizer->get_token_identifier();
	tokenizer->advance();

	if (tokenizer->get_token() != KLTokenizer::TK_OP_ASSIGN) {
		_set_error("Constant expects assignment.");
		return;
	}
	tokenizer->advance();

	// Parsed as static so that `self` is refused, and folded to one value.
	Node *subexpr = _parse_and_reduce_expression(p_class, true, true);
	if (!subexpr)
		return;
	// Constant mode also folds literals, so `const A = [1, 2 * 3]` first reduces the product to 6
	// and then the array to one ConstantNode. An expression that depends on a runtime value keeps
	// another node type and is rejected.
	if (subexpr->type != Node::TYPE_CONSTANT) {
		_set_error_at_line_end("Expected constant expression");
		return;
	}

	ClassNode::Constant constant;
	constant.identifier = name;
	// What is stored is the node, not its value; the check above guarantees that it is a
	// ConstantNode.
	constant.expression = subexpr;
	p_class->constant_expressions.push_back(constant);
	_end_statement();
}
