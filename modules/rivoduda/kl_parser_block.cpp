/*************************************************************************/
/*  kl_parser_block.cpp                                                  */
/*************************************************************************/
// Statement blocks and indentation.
//
// A block is the run of lines indented deeper than the line whose colon
// opened it. The tokenizer hands the indentation of each line to the
// TK_NEWLINE before it; `tab_level` keeps the levels of the open blocks,
// innermost last. A dedent may close several blocks at once: _parse_newline
// pops the levels and every block loop compares its own level with the
// innermost one to learn that it has ended.
//
// Line markers (NewLineNode) tell the compiler which source line the next
// statement stands on. Every statement that starts a line gets one: the
// first statement of a block at entry, later ones at each line change, an
// elif before its condition, and the first statement after a closed inner
// block through `pending_newline`.

#include "kl_parser.h"

// end = ";" | NEWLINE | EOF ;   (only the ";" is consumed)
bool KLParser::_end_statement() {
	switch (tokenizer->get_token()) {
		case KLTokenizer::TK_SEMICOLON:
			tokenizer->advance();
			return true;
		case KLTokenizer::TK_NEWLINE:
		case KLTokenizer::TK_EOF:
			return true;
		default:
			return false;
	}
}

// block = ":" NEWLINE INDENT ... ;   (the opening, up to the first statement)
bool KLParser::_enter_indent_block(BlockNode *p_block) {
	if (tokenizer->get_token() != KLTokenizer::TK_COLON) {
		_set_error_at_line_end("':' expected at end of line.");
		return false;
	}
	tokenizer->advance();

	if (tokenizer->get_token() != KLTokenizer::TK_NEWLINE) {
		// A block never starts on the line of its colon.
		_set_error("newline expected after ':'.");
		return false;
	}

	while (true) {
		if (tokenizer->get_token(1) == KLTokenizer::TK_NEWLINE) {
			// An empty line before the first statement.
			if (p_block) {
				NewLineNode *nl = alloc_node<NewLineNode>();
				p_block->statements.push_back(nl);
			}
			tokenizer->advance();
			continue;
		}

		int indent = tokenizer->get_token_line_indent();
		if (indent <= tab_level.back()->get()) {
			_set_error("Indented block expected.");
			return false;
		}
		tab_level.push_back(indent);
		tokenizer->advance();

		if (p_block) {
			// The first statement is marked with its own line, so that a
			// run-time error there is not blamed on the opening line. The
			// marker supersedes any owed by a closed sibling block (the body
			// before an elif or else), which would name the elif/else line.
			NewLineNode *nl = alloc_node<NewLineNode>();
			p_block->statements.push_back(nl);
			pending_newline = -1;
		}
		return true;
	}
}

// NEWLINE ;   (true: the next line stays in the block; false: a DEDENT ended it)
bool KLParser::_parse_newline() {
	KLTokenizer::Token next = tokenizer->get_token(1);
	if (next == KLTokenizer::TK_EOF || next == KLTokenizer::TK_NEWLINE) {
		// Empty or absent lines never change or test the indentation.
		tokenizer->advance();
		return true;
	}

	int indent = tokenizer->get_token_line_indent();
	int current = tab_level.back()->get();

	if (indent > current) {
		_set_error("Unexpected indent.");
		return false;
	}

	if (indent < current) {
		while (indent < tab_level.back()->get()) {
			if (tab_level.size() == 1) {
				_set_error("Invalid indent. BUG?");
				return false;
			}
			tab_level.pop_back();
			if (tab_level.back()->get() < indent) {
				_set_error("Unindent does not match any outer indentation level.");
				return false;
			}
		}
		// Every block whose level was removed ends here.
		tokenizer->advance();
		return false;
	}

	tokenizer->advance();
	return true;
}

// block = ":" NEWLINE INDENT { statement | NEWLINE } ;
bool KLParser::_parse_sub_block(BlockNode *p_block, BlockNode *&r_sub, bool p_static) {
	BlockNode *sub = alloc_node<BlockNode>();
	sub->parent_block = p_block;
	p_block->sub_blocks.push_back(sub);
	r_sub = sub;

	if (!_enter_indent_block(sub)) {
		p_block->end_line = tokenizer->get_token_line();
		return false;
	}
	// Each block level is a native recursion; hostile indentation must not
	// exhaust the stack.
	if (!_enter_nesting())
		return false;

	current_block = sub;
	_parse_block(sub, p_static);
	current_block = p_block;
	_leave_nesting();
	return !error_set;
}

// block = ":" NEWLINE INDENT { statement | NEWLINE } ;   (from INDENT on)
// statement = "pass" end
//           | "var" IDENTIFIER [ "=" expression ] [ ";" ]
//           | "if" expression block { "elif" expression block } [ "else" block ]
//           | "while" expression block
//           | "for" IDENTIFIER "in" expression block
//           | "break" end | "continue" end
//           | "return" [ expression ] end
//           | "assert" expression end
//           | expression end ;
// end       = ";" | NEWLINE | EOF ;   (only the ";" is consumed)
void KLParser::_parse_block(BlockNode *p_block, bool p_static) {
	int indent_level = tab_level.back()->get();

	while (true) {
		KLTokenizer::Token token = tokenizer->get_token();
		if (error_set)
			return;

		if (indent_level > tab_level.back()->get()) {
			// An inner block's line change closed this block too.
			p_block->end_line = tokenizer->get_token_line();
			return;
		}

		if (pending_newline != -1) {
			NewLineNode *nl = alloc_node<NewLineNode>();
			nl->line = pending_newline;
			p_block->statements.push_back(nl);
			pending_newline = -1;
		}

		bool go_on = true;
		switch (token) {
			case KLTokenizer::TK_EOF:
				p_block->end_line = tokenizer->get_token_line();
				return;
			case KLTokenizer::TK_ERROR:
				// _parse reports the tokenizer's own message.
				return;
			case KLTokenizer::TK_NEWLINE: {
				if (!_parse_newline()) {
					if (!error_set) {
						p_block->end_line = tokenizer->get_token_line();
						// The enclosing block marks this line before its next statement.
						pending_newline = p_block->end_line;
					}
					return;
				}
				NewLineNode *nl = alloc_node<NewLineNode>();
				p_block->statements.push_back(nl);
			} break;
			case KLTokenizer::TK_CF_PASS:
				go_on = _parse_pass_statement();
				break;
			case KLTokenizer::TK_PR_VAR:
				go_on = _parse_var_statement(p_block, p_static);
				break;
			case KLTokenizer::TK_CF_IF:
				go_on = _parse_if_statement(p_block, p_static, indent_level);
				break;
			case KLTokenizer::TK_CF_WHILE:
				go_on = _parse_while_statement(p_block, p_static);
				break;
			case KLTokenizer::TK_CF_FOR:
				go_on = _parse_for_statement(p_block, p_static);
				break;
			case KLTokenizer::TK_CF_BREAK:
			case KLTokenizer::TK_CF_CONTINUE:
				go_on = _parse_break_statement(p_block, token);
				break;
			case KLTokenizer::TK_CF_RETURN:
				go_on = _parse_return_statement(p_block, p_static);
				break;
			case KLTokenizer::TK_PR_ASSERT:
				go_on = _parse_assert_statement(p_block, p_static);
				break;
			default:
				// elif, else, do, switch and case have no statement form of
				// their own: the expression parser refuses them.
				go_on = _parse_expression_statement(p_block, p_static);
				break;
		}
		if (!go_on)
			return;
	}
}

// statement = "pass" end ;
bool KLParser::_parse_pass_statement() {
	KLTokenizer::Token next = tokenizer->get_token(1);
	if (next != KLTokenizer::TK_SEMICOLON && next != KLTokenizer::TK_NEWLINE && next != KLTokenizer::TK_EOF) {
		_set_error("Expected ';' or <NewLine>.");
		return false;
	}
	tokenizer->advance();
	_end_statement();
	return true;
}

// statement = "var" IDENTIFIER [ "=" expression ] [ ";" ] ;
bool KLParser::_parse_var_statement(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER) {
		_set_error("Expected identifier for local variable name." + _not_a_name_reason());
		return false;
	}
	StringName name = tokenizer->get_token_identifier();
	tokenizer->advance();

	p_block->variables.push_back(name);
	p_block->variable_lines.push_back(tokenizer->get_token_line());

	LocalVarNode *lv = alloc_node<LocalVarNode>();
	lv->name = name;
	p_block->statements.push_back(lv);

	Node *assigned = nullptr;
	if (tokenizer->get_token() == KLTokenizer::TK_OP_ASSIGN) {
		tokenizer->advance();
		Node *subexpr = _parse_and_reduce_expression(p_block, p_static);
		if (!subexpr)
			return false;
		lv->assign = subexpr;
		assigned = subexpr;
	} else {
		assigned = alloc_node<ConstantNode>();
	}

	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_ASSIGN;
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = name;
	op->arguments.push_back(id);
	op->arguments.push_back(assigned);
	p_block->statements.push_back(op);

	// A token after the declaration on the same line simply begins the next
	// statement.
	_end_statement();
	return true;
}

// statement = "if" expression block { "elif" expression block } [ "else" block ] ;
bool KLParser::_parse_if_statement(BlockNode *p_block, bool p_static, int p_indent_level) {
	tokenizer->advance();
	Node *condition = _parse_and_reduce_expression(p_block, p_static);
	if (!condition)
		return false;

	ControlFlowNode *cf_if = alloc_node<ControlFlowNode>();
	cf_if->cf_type = ControlFlowNode::CF_IF;
	cf_if->arguments.push_back(condition);
	if (!_parse_sub_block(p_block, cf_if->body, p_static))
		return false;
	p_block->statements.push_back(cf_if);

	while (true) {
		while (tokenizer->get_token() == KLTokenizer::TK_NEWLINE)
			tokenizer->advance();

		if (tab_level.back()->get() < p_indent_level) {
			p_block->end_line = tokenizer->get_token_line();
			return false;
		}
		if (tokenizer->get_token() != KLTokenizer::TK_CF_ELIF)
			break;
		if (tab_level.back()->get() > p_indent_level) {
			_set_error("Invalid indent");
			return false;
		}
		BlockNode *else_block = alloc_node<BlockNode>();
		else_block->parent_block = p_block;
		p_block->sub_blocks.push_back(else_block);
		cf_if->body_else = else_block;

		// The elif's condition runs on the elif's own line, not on that of
		// the last statement of the branch before it.
		NewLineNode *nl = alloc_node<NewLineNode>();
		else_block->statements.push_back(nl);
		tokenizer->advance();

		ControlFlowNode *cf_elif = alloc_node<ControlFlowNode>();
		cf_elif->cf_type = ControlFlowNode::CF_IF;
		Node *elif_condition = _parse_and_reduce_expression(p_block, p_static);
		if (!elif_condition)
			return false;
		cf_elif->arguments.push_back(elif_condition);
		else_block->statements.push_back(cf_elif);
		cf_if = cf_elif;
		if (!_parse_sub_block(p_block, cf_if->body, p_static))
			return false;
	}

	if (tokenizer->get_token() == KLTokenizer::TK_CF_ELSE) {
		if (tab_level.back()->get() > p_indent_level) {
			_set_error("Invalid indent");
			return false;
		}
		tokenizer->advance();
		if (!_parse_sub_block(p_block, cf_if->body_else, p_static))
			return false;
	}
	return true;
}

// statement = "while" expression block ;
bool KLParser::_parse_while_statement(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	Node *condition = _parse_and_reduce_expression(p_block, p_static);
	if (!condition)
		return false;

	ControlFlowNode *cf_while = alloc_node<ControlFlowNode>();
	cf_while->cf_type = ControlFlowNode::CF_WHILE;
	cf_while->arguments.push_back(condition);
	if (!_parse_sub_block(p_block, cf_while->body, p_static))
		return false;
	p_block->statements.push_back(cf_while);
	return true;
}

// statement = "for" IDENTIFIER "in" expression block ;
bool KLParser::_parse_for_statement(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	if (tokenizer->get_token() != KLTokenizer::TK_IDENTIFIER) {
		_set_error("identifier expected after 'for'");
		return false;
	}
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = tokenizer->get_token_identifier();
	tokenizer->advance();

	if (tokenizer->get_token() != KLTokenizer::TK_OP_IN) {
		_set_error("'in' expected after identifier");
		return false;
	}
	tokenizer->advance();

	Node *container = _parse_and_reduce_expression(p_block, p_static);
	if (!container)
		return false;

	ControlFlowNode *cf_for = alloc_node<ControlFlowNode>();
	cf_for->cf_type = ControlFlowNode::CF_FOR;
	cf_for->arguments.push_back(id);
	cf_for->arguments.push_back(container);
	if (!_parse_sub_block(p_block, cf_for->body, p_static))
		return false;
	p_block->statements.push_back(cf_for);
	return true;
}

// statement = "break" end | "continue" end ;
bool KLParser::_parse_break_statement(BlockNode *p_block, KLTokenizer::Token p_token) {
	tokenizer->advance();
	ControlFlowNode *cf = alloc_node<ControlFlowNode>();
	bool is_break = p_token == KLTokenizer::TK_CF_BREAK;
	cf->cf_type = is_break ? ControlFlowNode::CF_BREAK : ControlFlowNode::CF_CONTINUE;
	p_block->statements.push_back(cf);
	if (!_end_statement()) {
		_set_error(is_break ? "Expected end of statement (break)" : "Expected end of statement (continue)");
		return false;
	}
	return true;
}

// statement = "return" [ expression ] end ;
bool KLParser::_parse_return_statement(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	ControlFlowNode *cf_return = alloc_node<ControlFlowNode>();
	cf_return->cf_type = ControlFlowNode::CF_RETURN;

	KLTokenizer::Token next = tokenizer->get_token();
	if (next == KLTokenizer::TK_SEMICOLON || next == KLTokenizer::TK_NEWLINE || next == KLTokenizer::TK_EOF) {
		p_block->statements.push_back(cf_return);
		_end_statement();
		return true;
	}

	Node *value = _parse_and_reduce_expression(p_block, p_static);
	if (!value)
		return false;
	cf_return->arguments.push_back(value);
	p_block->statements.push_back(cf_return);
	if (!_end_statement()) {
		_set_error("Expected end of statement after return expression.");
		return false;
	}
	return true;
}

// statement = "assert" expression end ;
bool KLParser::_parse_assert_statement(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	Node *condition = _parse_and_reduce_expression(p_block, p_static);
	if (!condition)
		return false;
	AssertNode *an = alloc_node<AssertNode>();
	an->condition = condition;
	p_block->statements.push_back(an);
	if (!_end_statement()) {
		_set_error("Expected end of statement after assert.");
		return false;
	}
	return true;
}

// statement = expression end ;   (one assign_op allowed here)
bool KLParser::_parse_expression_statement(BlockNode *p_block, bool p_static) {
	Node *expression = _parse_and_reduce_expression(p_block, p_static, false, true);
	if (!expression)
		return false;
	p_block->statements.push_back(expression);
	if (!_end_statement()) {
		_set_error("Expected end of statement after expression.");
		return false;
	}
	return true;
}
