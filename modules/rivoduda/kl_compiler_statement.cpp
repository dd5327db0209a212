/*************************************************************************/
/*  kl_compiler_statement.cpp                                            */
/*************************************************************************/
// Statement blocks: scopes of locals, line markers, the jump layouts of if,
// while and for, break/continue targets and return. Every other statement
// is an expression whose value is dropped.
//
// Forward jumps are emitted with a 0 placeholder whose index is kept and
// patched once the target is known. Loops keep an exit jump B just before
// their condition (while) or their OPCODE_ITERATE (for): break jumps to B,
// continue to the condition or the ITERATE, so a loop body needs no patch
// list of its own.

#include "modules/rivoduda/kl_compiler.h"

namespace {

inline int kl_compiler_stmt_stack(int p_slot) {
	return (KLFunction::ADDR_TYPE_STACK << KLFunction::ADDR_BITS) | p_slot;
}

// The if of an elif block: the block's last statement, after nothing but
// line markers. Null for any other block.
const KLParser::ControlFlowNode *kl_compiler_stmt_elif(const KLParser::BlockNode *p_block) {
	const List<KLParser::Node *>::Element *last = p_block->statements.back();
	if (!last || last->get()->type != KLParser::Node::TYPE_CONTROL_FLOW)
		return nullptr;
	const KLParser::ControlFlowNode *cf = static_cast<const KLParser::ControlFlowNode *>(last->get());
	if (cf->cf_type != KLParser::ControlFlowNode::CF_IF)
		return nullptr;
	for (const List<KLParser::Node *>::Element *E = p_block->statements.front(); E != last; E = E->next()) {
		if (E->get()->type != KLParser::Node::TYPE_NEWLINE)
			return nullptr;
	}
	return cf;
}

} // namespace

Error KLCompiler::_parse_if(CodeGen &codegen, const KLParser::ControlFlowNode *cf, int p_stack_level, int p_break_addr, int p_continue_addr) {
	// An elif arrives as an else block holding the next if (after its line
	// marker). Chains of
	// them can be as long as the source likes, so each such block is
	// entered here in a loop rather than by recursion: its scope opens, its
	// if is compiled, and all the scopes close together at the end, where
	// every jump over an else part lands.
	Vector<int> end_patches;
	int elif_scopes = 0;
	for (const KLParser::ControlFlowNode *current = cf; current;) {
		ERR_FAIL_COND_V(current->arguments.size()!=1, ERR_PARSE_ERROR);
		ERR_FAIL_NULL_V(current->body, ERR_PARSE_ERROR);
		const int condition = _parse_expression(codegen, current->arguments[0], p_stack_level);
		if (condition < 0)
			return ERR_PARSE_ERROR;
		codegen.opcodes.push_back(KLFunction::OPCODE_JUMP_IF_NOT);
		codegen.opcodes.push_back(condition);
		codegen.opcodes.push_back(0);
		const int else_patch = codegen.opcodes.size() - 1;

		Error err = _parse_block(codegen, current->body, p_stack_level, p_break_addr, p_continue_addr);
		if (err)
			return err;

		const KLParser::BlockNode *else_block = current->body_else;
		if (!else_block) {
			codegen.opcodes[else_patch] = codegen.opcodes.size();
			break;
		}
		codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
		codegen.opcodes.push_back(0);
		end_patches.push_back(codegen.opcodes.size() - 1);
		codegen.opcodes[else_patch] = codegen.opcodes.size();

		const KLParser::ControlFlowNode *elif = kl_compiler_stmt_elif(else_block);
		if (elif) {
			// What _parse_block would do for this block: its scope, its line
			// markers, then its if.
			codegen.push_stack_identifiers();
			codegen.current_line = else_block->line;
			elif_scopes++;
			for (const List<KLParser::Node *>::Element *E = else_block->statements.front(); E->get() != elif; E = E->next()) {
				const int line = static_cast<const KLParser::NewLineNode *>(E->get())->line;
				codegen.opcodes.push_back(KLFunction::OPCODE_LINE);
				codegen.opcodes.push_back(line);
				codegen.current_line = line;
			}
			current = elif;
			continue;
		}
		err = _parse_block(codegen, else_block, p_stack_level, p_break_addr, p_continue_addr);
		if (err)
			return err;
		break;
	}
	for (int i = 0; i < elif_scopes; i++)
		codegen.pop_stack_identifiers();
	for (int i = 0; i < end_patches.size(); i++)
		codegen.opcodes[end_patches[i]] = codegen.opcodes.size();
	return OK;
}

Error KLCompiler::_parse_while(CodeGen &codegen, const KLParser::ControlFlowNode *cf, int p_stack_level) {
	ERR_FAIL_COND_V(cf->arguments.size()!=1, ERR_PARSE_ERROR);
	ERR_FAIL_NULL_V(cf->body, ERR_PARSE_ERROR);
	codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
	codegen.opcodes.push_back(codegen.opcodes.size() + 3); // over the exit jump
	const int exit_jump = codegen.opcodes.size();
	codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
	codegen.opcodes.push_back(0);

	const int condition_addr = codegen.opcodes.size();
	const int condition = _parse_expression(codegen, cf->arguments[0], p_stack_level);
	if (condition < 0)
		return ERR_PARSE_ERROR;
	codegen.opcodes.push_back(KLFunction::OPCODE_JUMP_IF_NOT);
	codegen.opcodes.push_back(condition);
	codegen.opcodes.push_back(exit_jump);

	Error err = _parse_block(codegen, cf->body, p_stack_level, exit_jump, condition_addr);
	if (err)
		return err;
	codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
	codegen.opcodes.push_back(condition_addr);
	codegen.opcodes[exit_jump + 1] = codegen.opcodes.size();
	return OK;
}

Error KLCompiler::_parse_for(CodeGen &codegen, const KLParser::ControlFlowNode *cf, int p_stack_level) {
	ERR_FAIL_COND_V(cf->arguments.size()!=2, ERR_COMPILATION_FAILED);
	ERR_FAIL_COND_V(cf->arguments[0]->type != KLParser::Node::TYPE_IDENTIFIER, ERR_COMPILATION_FAILED);
	ERR_FAIL_NULL_V(cf->body, ERR_COMPILATION_FAILED);
	const int iterator_pos = p_stack_level;
	const int counter_pos = p_stack_level + 1;
	const int container_pos = p_stack_level + 2;
	codegen.alloc_stack(p_stack_level + 3);

	// The container is compiled before the loop variable enters scope, so in
	// `for i in range(i)` the i of range(i) is the outer one, not the loop's
	// own still-empty slot.
	const int container = _parse_expression(codegen, cf->arguments[1], p_stack_level + 3);
	if (container < 0)
		return ERR_COMPILATION_FAILED;

	codegen.push_stack_identifiers();
	codegen.add_stack_identifier(static_cast<const KLParser::IdentifierNode *>(cf->arguments[0])->name, iterator_pos);

	codegen.opcodes.push_back(KLFunction::OPCODE_ASSIGN);
	codegen.opcodes.push_back(kl_compiler_stmt_stack(container_pos));
	codegen.opcodes.push_back(container);

	// ITERATE_BEGIN c k B v, JUMP Y, B: JUMP end, C: ITERATE c k B v, Y: body
	codegen.opcodes.push_back(KLFunction::OPCODE_ITERATE_BEGIN);
	codegen.opcodes.push_back(kl_compiler_stmt_stack(counter_pos));
	codegen.opcodes.push_back(kl_compiler_stmt_stack(container_pos));
	codegen.opcodes.push_back(codegen.opcodes.size() + 4);
	codegen.opcodes.push_back(kl_compiler_stmt_stack(iterator_pos));
	codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
	codegen.opcodes.push_back(codegen.opcodes.size() + 8);

	const int exit_jump = codegen.opcodes.size();
	codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
	codegen.opcodes.push_back(0);

	const int continue_addr = codegen.opcodes.size();
	codegen.opcodes.push_back(KLFunction::OPCODE_ITERATE);
	codegen.opcodes.push_back(kl_compiler_stmt_stack(counter_pos));
	codegen.opcodes.push_back(kl_compiler_stmt_stack(container_pos));
	codegen.opcodes.push_back(exit_jump);
	codegen.opcodes.push_back(kl_compiler_stmt_stack(iterator_pos));

	Error err = _parse_block(codegen, cf->body, p_stack_level + 3, exit_jump, continue_addr);
	if (err)
		return err;
	codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
	codegen.opcodes.push_back(continue_addr);
	codegen.opcodes[exit_jump + 1] = codegen.opcodes.size();
	codegen.pop_stack_identifiers();
	return OK;
}

Error KLCompiler::_parse_control_flow(CodeGen &codegen, const KLParser::ControlFlowNode *cf, int p_stack_level, int p_break_addr, int p_continue_addr) {
	switch (cf->cf_type) {
		case KLParser::ControlFlowNode::CF_IF:
			return _parse_if(codegen, cf, p_stack_level, p_break_addr, p_continue_addr);
		case KLParser::ControlFlowNode::CF_WHILE:
			return _parse_while(codegen, cf, p_stack_level);
		case KLParser::ControlFlowNode::CF_FOR:
			return _parse_for(codegen, cf, p_stack_level);
		case KLParser::ControlFlowNode::CF_SWITCH:
			return OK; // never parsed; nothing to emit
		case KLParser::ControlFlowNode::CF_BREAK:
			if (p_break_addr < 0) {
				_set_error("'break'' not within loop", cf);
				return ERR_COMPILATION_FAILED;
			}
			codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
			codegen.opcodes.push_back(p_break_addr);
			return OK;
		case KLParser::ControlFlowNode::CF_CONTINUE:
			if (p_continue_addr < 0) {
				_set_error("'continue' not within loop", cf);
				return ERR_COMPILATION_FAILED;
			}
			codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
			codegen.opcodes.push_back(p_continue_addr);
			return OK;
		case KLParser::ControlFlowNode::CF_RETURN: {
			int value = KLFunction::ADDR_TYPE_NIL << KLFunction::ADDR_BITS;
			if (cf->arguments.size()) {
				value = _parse_expression(codegen, cf->arguments[0], p_stack_level);
				if (value < 0)
					return ERR_PARSE_ERROR;
			}
			codegen.opcodes.push_back(KLFunction::OPCODE_RETURN);
			codegen.opcodes.push_back(value);
			return OK;
		}
	}
	ERR_FAIL_V(ERR_COMPILATION_FAILED);
}

Error KLCompiler::_parse_block(CodeGen &codegen, const KLParser::BlockNode *p_block, int p_stack_level, int p_break_addr, int p_continue_addr) {
	ERR_FAIL_NULL_V(p_block, ERR_COMPILATION_FAILED);
	codegen.push_stack_identifiers();
	codegen.current_line = p_block->line;

	for (const List<KLParser::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
		const KLParser::Node *s = E->get();
		switch (s->type) {
			case KLParser::Node::TYPE_NEWLINE: {
				const int line = static_cast<const KLParser::NewLineNode *>(s)->line;
				codegen.opcodes.push_back(KLFunction::OPCODE_LINE);
				codegen.opcodes.push_back(line);
				codegen.current_line = line;
			} break;
			case KLParser::Node::TYPE_CONTROL_FLOW: {
				Error err = _parse_control_flow(codegen, static_cast<const KLParser::ControlFlowNode *>(s), p_stack_level, p_break_addr, p_continue_addr);
				if (err)
					return err;
			} break;
			case KLParser::Node::TYPE_LOCAL_VAR: {
				// The value arrives with the assignment the parser places
				// right after the declaration.
				codegen.add_stack_identifier(static_cast<const KLParser::LocalVarNode *>(s)->name, p_stack_level);
				p_stack_level++;
				codegen.alloc_stack(p_stack_level);
			} break;
			case KLParser::Node::TYPE_ASSERT: {
				const int condition = _parse_expression(codegen, static_cast<const KLParser::AssertNode *>(s)->condition, p_stack_level);
				if (condition < 0)
					return ERR_PARSE_ERROR;
				codegen.opcodes.push_back(KLFunction::OPCODE_ASSERT);
				codegen.opcodes.push_back(condition);
			} break;
			default: {
				if (_parse_expression(codegen, s, p_stack_level, true) < 0)
					return ERR_PARSE_ERROR;
			} break;
		}
	}

	codegen.pop_stack_identifiers();
	return OK;
}
