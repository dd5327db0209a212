/*************************************************************************/
/*  kl_compiler.cpp                                                      */
/*************************************************************************/
// The compiler's error record and the bookkeeping of a CodeGen: scopes of
// stack variables, the constant and name tables, and the stack and call
// sizes a function needs.

#include "modules/rivoduda/kl_compiler.h"

KLCompiler::KLCompiler() {
}

void KLCompiler::_set_error(const String &p_error, const KLParser::Node *p_node) {
	// Later errors are mostly consequences of the first one.
	if (!error.empty())
		return;
	error = p_error;
	if (p_node) {
		err_line = p_node->line;
		err_column = p_node->column;
	} else {
		err_line = 0;
		err_column = 0;
	}
}

String KLCompiler::get_error() const {
	return error;
}

int KLCompiler::get_error_line() const {
	return err_line;
}

int KLCompiler::get_error_column() const {
	return err_column;
}

/* ---------------------------------------------------------------------- */
/*  CodeGen                                                               */
/* ---------------------------------------------------------------------- */

void KLCompiler::CodeGen::add_stack_identifier(const StringName &p_id, int p_stackpos) {
	stack_identifiers[p_id] = p_stackpos;
	if (!debug_stack)
		return;
	block_identifiers[p_id] = p_stackpos;
	KLFunction::StackDebug sd;
	sd.added = true;
	sd.line = current_line;
	sd.identifier = p_id;
	sd.pos = p_stackpos;
	stack_debug.push_back(sd);
}

void KLCompiler::CodeGen::push_stack_identifiers() {
	stack_id_stack.push_back(stack_identifiers);
	if (!debug_stack)
		return;
	block_identifier_stack.push_back(block_identifiers);
	block_identifiers.clear();
}

void KLCompiler::CodeGen::pop_stack_identifiers() {
	// An unmatched pop would empty the scope of every name; report it and
	// keep the names instead.
	ERR_FAIL_COND(stack_id_stack.empty());
	stack_identifiers = stack_id_stack.back()->get();
	stack_id_stack.pop_back();
	if (!debug_stack)
		return;
	for (Map<StringName, int>::Element *E = block_identifiers.front(); E; E = E->next()) {
		KLFunction::StackDebug sd;
		sd.added = false;
		sd.identifier = E->key();
		sd.line = current_line;
		sd.pos = E->get();
		stack_debug.push_back(sd);
	}
	ERR_FAIL_COND(block_identifier_stack.empty());
	block_identifiers = block_identifier_stack.back()->get();
	block_identifier_stack.pop_back();
}

int KLCompiler::CodeGen::get_name_map_pos(const StringName &p_identifier) {
	const Map<StringName, int>::Element *E = name_map.find(p_identifier);
	if (E)
		return E->get();
	int pos = name_map.size();
	name_map[p_identifier] = pos;
	return pos;
}

int KLCompiler::CodeGen::get_constant_pos(const Variant &p_constant) {
	const int *found = constant_map.getptr(p_constant);
	if (found)
		return *found;
	int pos = constant_map.size();
	constant_map[p_constant] = pos;
	return pos;
}

void KLCompiler::CodeGen::alloc_stack(int p_level) {
	if (p_level >= stack_max)
		stack_max = p_level + 1;
}

void KLCompiler::CodeGen::alloc_call(int p_params) {
	if (p_params >= call_max)
		call_max = p_params;
}
