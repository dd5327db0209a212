/*************************************************************************/
/*  kl_compiler_expression.cpp                                           */
/*************************************************************************/
// Expression compilation. Names, constants and self emit nothing: their
// operand addresses the value where it lives. Everything else computes into
// the temporary at the current level and returns that temporary.
//
// Call tree:
//   _parse_expression
//     _resolve_identifier          stack, member, constants, globals
//     _parse_operand_list          arrays, dictionaries, call arguments
//     _parse_operator
//       chain of links             first operand, then _parse_link upwards
//       _parse_call                construction, built-in, method call
//       _parse_index               a[k], a.name
//       _parse_logic               and/or with short-circuit jumps
//       _create_unary_operator / _create_binary_operator
//       _parse_assignment          x = v, and via _parse_indexed_assignment
//                                  a.b[k].c = v with write-back

#include "modules/rivoduda/kl_compiler.h"
#include "modules/rivoduda/kl_native_class.h"
#include "modules/rivoduda/kl_script_language.h"

#include "core/object_type_db.h"
#include "core/script_language.h"

namespace {

// Compiles expression trees into operand words and the instructions that compute them.
// _parse_expression answers leaves directly and sends operators to _parse_operator, which handles
// left-leaning chains in a loop through _parse_link and the _finish methods, and other operators
// through a method of their own. All of them append to the CodeGen's opcodes and agree on one
// convention: work at level L leaves its result in STACK:L, and a later operand moves up a level
// while an earlier temporary is still needed. Negative results travel back to the caller, with no
// rollback of words already emitted.
typedef KLParser::Node KLCNode;
typedef KLParser::OperatorNode KLCOp;

// The type sits above the index bits, so a valid operand is never negative and negative numbers
// are free to signal failure. The index has to fit in ADDR_BITS, which is not checked here.
inline int kl_compiler_address(int p_type, int p_index) {
	return (p_type << KLFunction::ADDR_BITS) | p_index;
}

// A value computed into a temporary must not be overwritten by the operands
// compiled after it; named values (locals, members, constants) need no room.
inline bool kl_compiler_is_temporary(int p_operand) {
	// Locals and arguments carry ADDR_TYPE_STACK_VARIABLE instead, so they do not count as
	// temporaries although they live on the same stack.
	return (p_operand >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_STACK;
}

// Tells whether a node reads out of a container, which decides if an assignment to it needs the
// write-back path.
inline bool kl_compiler_is_index(const KLCNode *p_node) {
	if (p_node->type != KLCNode::TYPE_OPERATOR)
		return false;
	KLCOp::Operator op = static_cast<const KLCOp *>(p_node)->op;
	return op == KLCOp::OP_INDEX || op == KLCOp::OP_INDEX_NAMED;
}

// The implicit initializer has no function node and counts as an instance function.
inline bool kl_compiler_in_static(const KLCompiler::CodeGen &codegen) {
	return codegen.function_node && codegen.function_node->_static;
}

// The closing step of every construct that computes into STACK:L.
inline int kl_compiler_dest(KLCompiler::CodeGen &codegen, int p_stack_level) {
	// Pushes the destination as the instruction's last word, so callers must have emitted the
	// opcode and the other operands first. The slot may be the same as the first operand's: f() +
	// 1 at level 0 reads STACK:0 and writes STACK:0.
	int dst = kl_compiler_address(KLFunction::ADDR_TYPE_STACK, p_stack_level);
	codegen.opcodes.push_back(dst);
	codegen.alloc_stack(p_stack_level);
	return dst;
}

// Operators that compile their first operand at their own level before
// anything else of theirs. Left chains of them (a + b + c ..., a.b.c ...,
// a.f().g() ...) can be as long as the source likes, so they are compiled
// bottom-up in a loop instead of by one recursion per link. A node of the
// wrong shape is no link: the ordinary path reports it.
bool kl_compiler_is_link(const KLCNode *p_node) {
	if (p_node->type != KLCNode::TYPE_OPERATOR)
		return false;
	const KLCOp *on = static_cast<const KLCOp *>(p_node);
	switch (on->op) {
		case KLCOp::OP_NEG:
		case KLCOp::OP_NOT:
		case KLCOp::OP_BIT_INVERT:
			return on->arguments.size() == 1;
		// Needs the object and the method name, hence at least two arguments; the method's own
		// arguments may be absent.
		case KLCOp::OP_CALL:
			// Constructions, built-ins and plain calls on self start no chain.
			return on->arguments.size() >= 2 && on->arguments[0] && on->arguments[0]->type != KLCNode::TYPE_TYPE && on->arguments[0]->type != KLCNode::TYPE_BUILT_IN_FUNCTION && on->arguments[0]->type != KLCNode::TYPE_SELF;
		case KLCOp::OP_EXTENDS:
		case KLCOp::OP_INDEX:
		case KLCOp::OP_INDEX_NAMED:
		case KLCOp::OP_AND:
		case KLCOp::OP_OR:
		case KLCOp::OP_IN:
		case KLCOp::OP_EQUAL:
		case KLCOp::OP_NOT_EQUAL:
		case KLCOp::OP_LESS:
		case KLCOp::OP_LESS_EQUAL:
		case KLCOp::OP_GREATER:
		case KLCOp::OP_GREATER_EQUAL:
		case KLCOp::OP_ADD:
		case KLCOp::OP_SUB:
		case KLCOp::OP_MUL:
		case KLCOp::OP_DIV:
		case KLCOp::OP_MOD:
		case KLCOp::OP_SHIFT_LEFT:
		case KLCOp::OP_SHIFT_RIGHT:
		case KLCOp::OP_BIT_AND:
		case KLCOp::OP_BIT_OR:
		case KLCOp::OP_BIT_XOR:
			return on->arguments.size() == 2;
		// Assignments, parent calls and yields end up here: they do not simply compile their first
		// argument and build on it.
		default:
			return false;
	}
}

// The Variant operator of a unary or binary operator node; OP_MAX for others.
Variant::Operator kl_compiler_variant_op(KLCOp::Operator p_op) {
	switch (p_op) {
		case KLCOp::OP_NEG: return Variant::OP_NEGATE;
		case KLCOp::OP_NOT: return Variant::OP_NOT;
		case KLCOp::OP_BIT_INVERT: return Variant::OP_BIT_NEGATE;
		case KLCOp::OP_IN: return Variant::OP_IN;
		case KLCOp::OP_EQUAL: return Variant::OP_EQUAL;
		case KLCOp::OP_NOT_EQUAL: return Variant::OP_NOT_EQUAL;
		case KLCOp::OP_LESS: return Variant::OP_LESS;
		case KLCOp::OP_LESS_EQUAL: return Variant::OP_LESS_EQUAL;
		case KLCOp::OP_GREATER: return Variant::OP_GREATER;
		case KLCOp::OP_GREATER_EQUAL: return Variant::OP_GREATER_EQUAL;
		case KLCOp::OP_ADD: return Variant::OP_ADD;
		case KLCOp::OP_SUB: return Variant::OP_SUBSTRACT;
		case KLCOp::OP_MUL: return Variant::OP_MULTIPLY;
		case KLCOp::OP_DIV: return Variant::OP_DIVIDE;
		case KLCOp::OP_MOD: return Variant::OP_MODULE;
		case KLCOp::OP_SHIFT_LEFT: return Variant::OP_SHIFT_LEFT;
		case KLCOp::OP_SHIFT_RIGHT: return Variant::OP_SHIFT_RIGHT;
		case KLCOp::OP_BIT_AND: return Variant::OP_BIT_AND;
		case KLCOp::OP_BIT_OR: return Variant::OP_BIT_OR;
		case KLCOp::OP_BIT_XOR: return Variant::OP_BIT_XOR;
		default: return Variant::OP_MAX;
	}
}

// Emits four of the five words of an operator instruction; the destination is still owed and comes
// from kl_compiler_dest.
inline void kl_compiler_emit_operator(KLCompiler::CodeGen &codegen, Variant::Operator p_op, int p_a, int p_b) {
	codegen.opcodes.push_back(KLFunction::OPCODE_OPERATOR);
	codegen.opcodes.push_back(p_op);
	codegen.opcodes.push_back(p_a);
	codegen.opcodes.push_back(p_b);
}

} // namespace

/* ---------------------------------------------------------------------- */
/*  Operators                                                             */
/* ---------------------------------------------------------------------- */

bool KLCompiler::_create_unary_operator(CodeGen &codegen, const KLParser::OperatorNode *on, Variant::Operator op, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size()!=1, false);
	int a = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (a < 0)
		return false;
	kl_compiler_emit_operator(codegen, op, a, a); // the interpreter reads two operands for every operator
	return true;
}

// Compiles the right operand one level higher if the left one occupies a temporary. In f() + g()
// at level 0, f lands in STACK:0 and g in STACK:1; in x + g(), with x a local, g can use STACK:0.
int KLCompiler::_parse_second_operand(CodeGen &codegen, const KLParser::OperatorNode *on, int p_first, int p_stack_level, bool p_initializer) {
	// Raised without alloc_stack: the right operand's own result reserves
	// its slot when it is a temporary.
	if (kl_compiler_is_temporary(p_first))
		p_stack_level++;
	return _parse_expression(codegen, on->arguments[1], p_stack_level, false, p_initializer);
}

// Order matters: the left operand is compiled first because its kind decides the level for the
// right one. On failure r_b may be left unset.
bool KLCompiler::_compile_operand_pair(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_initializer, int &r_a, int &r_b) {
	ERR_FAIL_COND_V(on->arguments.size()!=2, false);
	r_a = _parse_expression(codegen, on->arguments[0], p_stack_level, false, p_initializer);
	if (r_a < 0)
		return false;
	r_b = _parse_second_operand(codegen, on, r_a, p_stack_level, p_initializer);
	return r_b >= 0;
}

// Shared with compound assignments, whose node has the same two-argument shape: target on the
// left, value on the right.
bool KLCompiler::_create_binary_operator(CodeGen &codegen, const KLParser::OperatorNode *on, Variant::Operator op, int p_stack_level, bool p_initializer) {
	int a, b;
	if (!_compile_operand_pair(codegen, on, p_stack_level, p_initializer, a, b))
		return false;
	kl_compiler_emit_operator(codegen, op, a, b);
	return true;
}

int KLCompiler::_parse_logic(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size()!=2, -1);
	const int a = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (a < 0)
		return a;
	return _finish_logic(codegen, on, p_stack_level, a);
}

// Continues an and/or whose first operand is compiled already, so chains and single nodes share
// the code. Each operand is followed by a conditional jump to the short-circuit result, whose
// address is not yet known.
int KLCompiler::_finish_logic(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, int p_first) {
	// and: any false operand jumps to the false result; or: any true one to
	// the true result. The result is a fresh bool, never an operand's value.
	const bool is_and = on->op == KLCOp::OP_AND;
	const int jump = is_and ? KLFunction::OPCODE_JUMP_IF_NOT : KLFunction::OPCODE_JUMP_IF;
	int patch[2];
	for (int i = 0; i < 2; i++) {
		// The second operand can reuse the same level, since the first has been tested and is no
		// longer needed when it runs.
		int v = i == 0 ? p_first : _parse_expression(codegen, on->arguments[1], p_stack_level);
		if (v < 0)
			return v;
		codegen.opcodes.push_back(jump);
		codegen.opcodes.push_back(v);
		codegen.opcodes.push_back(0); // patched to the short-circuit result below
		patch[i] = codegen.opcodes.size() - 1;
	}
	const int dst = kl_compiler_address(KLFunction::ADDR_TYPE_STACK, p_stack_level);
	codegen.alloc_stack(p_stack_level);
	// With two named operands and code starting at word 0, the tests fill words 0 to 5, the
	// fall-through result 6 and 7, and the jump 8 and 9. The short-circuit result starts at 10,
	// which goes into both patches, and the jump leads to 12.
	codegen.opcodes.push_back(is_and ? KLFunction::OPCODE_ASSIGN_TRUE : KLFunction::OPCODE_ASSIGN_FALSE);
	codegen.opcodes.push_back(dst);
	codegen.opcodes.push_back(KLFunction::OPCODE_JUMP);
	codegen.opcodes.push_back(codegen.opcodes.size() + 3); // past the two words below
	codegen.opcodes[patch[0]] = codegen.opcodes.size();
	codegen.opcodes[patch[1]] = codegen.opcodes.size();
	codegen.opcodes.push_back(is_and ? KLFunction::OPCODE_ASSIGN_FALSE : KLFunction::OPCODE_ASSIGN_TRUE);
	codegen.opcodes.push_back(dst);
	return dst;
}

/* ---------------------------------------------------------------------- */
/*  Names                                                                 */
/* ---------------------------------------------------------------------- */

int KLCompiler::_resolve_identifier(CodeGen &codegen, const KLParser::IdentifierNode *p_identifier, bool p_initializer) {
	// The search order sets which declaration wins: local, member, constant of the class chain and
	// its enclosing classes, then global. The first match returns at once, so a local hides a
	// member and a member hides a constant.
	const StringName &identifier = p_identifier->name;

	// A member initialization names the member even where a local of the
	// same name is visible.
	if (!p_initializer) {
		const Map<StringName, int>::Element *E = codegen.stack_identifiers.find(identifier);
		if (E)
			return kl_compiler_address(KLFunction::ADDR_TYPE_STACK_VARIABLE, E->get());
	}

	// In a static function member names are passed over, so the same name may still match a
	// constant or a global further down.
	if (codegen.script && !kl_compiler_in_static(codegen)) {
		const Map<StringName, RIVoduda::MemberInfo>::Element *E = codegen.script->member_indices.find(identifier);
		if (E)
			return kl_compiler_address(KLFunction::ADDR_TYPE_MEMBER, E->get().index);
	}

	// Constants: the script and its bases first, then each enclosing class
	// with its bases. Inner scripts are constants of their owner too. The
	// engine class at the root of a chain lends its integer constants.
	for (RIVoduda *owner = codegen.script; owner; owner = owner->_owner) {
		// A script links to either a base script or an engine class, so the engine class turns up
		// at the end of the chain. It is asked only after the scripts of that chain have been
		// searched.
		const KLNativeClass *native = nullptr;
		for (RIVoduda *scr = owner; scr; scr = scr->_base) {
			if (scr->constants.has(identifier))
				return kl_compiler_address(KLFunction::ADDR_TYPE_CLASS_CONSTANT, codegen.get_name_map_pos(identifier));
			if (scr->native.is_valid())
				native = scr->native.ptr();
		}
		// The integer is copied into the function's own constant table, unlike a script constant,
		// which is addressed by name.
		if (native) {
			bool found = false;
			int value = ObjectTypeDB::get_integer_constant(native->get_name(), identifier, &found);
			if (found)
				return kl_compiler_address(KLFunction::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(Variant(value)));
		}
	}

	// Last resort. The operand carries the index from the language's global table directly and
	// adds nothing to the function's own tables.
	const RIVodudaLanguage *language = RIVodudaLanguage::get_singleton();
	if (language) {
		const Map<StringName, int>::Element *E = language->get_global_map().find(identifier);
		if (E)
			return kl_compiler_address(KLFunction::ADDR_TYPE_GLOBAL, E->get());
	}

	_set_error("Identifier not found: " + String(identifier), p_identifier);
	return -1;
}

/* ---------------------------------------------------------------------- */
/*  Operand lists and calls                                               */
/* ---------------------------------------------------------------------- */

bool KLCompiler::_parse_operand_list(CodeGen &codegen, const KLParser::Node *const *p_nodes, int p_count, int &r_stack_level, Vector<int> &r_operands) {
	// For f(), x, g() at level 0, with x a local, f goes to STACK:0 and raises the level to 1, x
	// needs no room, and g goes to STACK:1. The operands come out as STACK:0, x, STACK:1 and the
	// level ends at 2.
	for (int i = 0; i < p_count; i++) {
		int operand = _parse_expression(codegen, p_nodes[i], r_stack_level);
		if (operand < 0)
			return false;
		if (kl_compiler_is_temporary(operand)) {
			r_stack_level++;
			codegen.alloc_stack(r_stack_level);
		}
		// Appended, never cleared, so a caller can gather several runs into one vector, as the
		// dictionary case does.
		r_operands.push_back(operand);
	}
	return true;
}

// Separates calls by what is called. Types and built-in functions are known by number and have no
// object, so their arguments start at index 1; a method call has an object and a name first, and
// its arguments start at index 2.
int KLCompiler::_parse_call(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_root) {
	ERR_FAIL_COND_V(on->arguments.size()<1, -1);
	const KLParser::Node *callee = on->arguments[0];

	if (callee->type == KLCNode::TYPE_TYPE || callee->type == KLCNode::TYPE_BUILT_IN_FUNCTION) {
		const int n = on->arguments.size() - 1;
		int slevel = p_stack_level;
		Vector<int> operands;
		// The arguments are compiled before the opcode is pushed, because their own instructions
		// must stand ahead of this one and not inside it.
		if (!_parse_operand_list(codegen, on->arguments.ptr() + 1, n, slevel, operands))
			return -1;
		if (callee->type == KLCNode::TYPE_TYPE) {
			codegen.opcodes.push_back(KLFunction::OPCODE_CONSTRUCT);
			codegen.opcodes.push_back(static_cast<const KLParser::TypeNode *>(callee)->vtype);
		} else {
			codegen.opcodes.push_back(KLFunction::OPCODE_CALL_BUILT_IN);
			codegen.opcodes.push_back(static_cast<const KLParser::BuiltInFunctionNode *>(callee)->function);
		}
		codegen.opcodes.push_back(n);
		for (int i = 0; i < n; i++)
			codegen.opcodes.push_back(operands[i]);
		codegen.alloc_call(n);
		// The result goes to the original level, not the raised one; the arguments' temporaries
		// are finished with once the call has run.
		return kl_compiler_dest(codegen, p_stack_level);
	}

	ERR_FAIL_COND_V(on->arguments.size()<2, -1);
	int object;
	if (callee->type == KLCNode::TYPE_SELF && kl_compiler_in_static(codegen)) {
		// A plain call inside a static function has no instance to run on.
		object = kl_compiler_address(KLFunction::ADDR_TYPE_CLASS, 0);
	} else {
		object = _parse_expression(codegen, callee, p_stack_level);
		if (object < 0)
			return object;
	}
	return _finish_call(codegen, on, p_stack_level, p_root, object);
}

// Completes a method call on an object that is already an operand. The method is stored as an
// index into the name table, so it is looked up by name when the call runs.
int KLCompiler::_finish_call(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_root, int p_object) {
	int slevel = p_stack_level;
	// An object held in a temporary has to survive until the call itself, so the arguments are
	// compiled above it.
	if (kl_compiler_is_temporary(p_object)) {
		slevel++;
		codegen.alloc_stack(slevel);
	}
	if (on->arguments[1]->type != KLCNode::TYPE_IDENTIFIER) {
		_set_error("Attempt to call a non-identifier.", on);
		return -1;
	}
	const int method = codegen.get_name_map_pos(static_cast<const KLParser::IdentifierNode *>(on->arguments[1])->name);
	const int n = on->arguments.size() - 2;
	Vector<int> operands;
	if (!_parse_operand_list(codegen, on->arguments.ptr() + 2, n, slevel, operands))
		return -1;
	// Both forms carry a destination word; only CALL_RETURN writes it.
	codegen.opcodes.push_back(p_root ? KLFunction::OPCODE_CALL : KLFunction::OPCODE_CALL_RETURN);
	// The argument count comes first because the instruction's length depends on it: five words
	// and one more for each argument.
	codegen.opcodes.push_back(n);
	codegen.opcodes.push_back(p_object);
	codegen.opcodes.push_back(method);
	for (int i = 0; i < n; i++)
		codegen.opcodes.push_back(operands[i]);
	codegen.alloc_call(n);
	return kl_compiler_dest(codegen, p_stack_level);
}

// Calls the base's version of a method. There is no object operand, since the call runs on self,
// so the name is argument 0 and the call's arguments follow it.
int KLCompiler::_parse_parent_call(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size()<1, -1);
	ERR_FAIL_COND_V(on->arguments[0]->type != KLParser::Node::TYPE_IDENTIFIER, -1);
	const int method = codegen.get_name_map_pos(static_cast<const KLParser::IdentifierNode *>(on->arguments[0])->name);
	const int n = on->arguments.size() - 1;
	int slevel = p_stack_level;
	Vector<int> operands;
	if (!_parse_operand_list(codegen, on->arguments.ptr() + 1, n, slevel, operands))
		return -1;
	codegen.opcodes.push_back(KLFunction::OPCODE_CALL_SELF_BASE);
	codegen.opcodes.push_back(method);
	codegen.opcodes.push_back(n);
	for (int i = 0; i < n; i++)
		codegen.opcodes.push_back(operands[i]);
	codegen.alloc_call(n);
	return kl_compiler_dest(codegen, p_stack_level);
}

// Accepts either no arguments or exactly two, which become the operands of the signal form; any
// other count is refused.
int KLCompiler::_parse_yield(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size() && on->arguments.size()!=2, -1);
	if (on->arguments.size() == 0) {
		codegen.opcodes.push_back(KLFunction::OPCODE_YIELD);
	} else {
		int slevel = p_stack_level;
		Vector<int> operands;
		if (!_parse_operand_list(codegen, on->arguments.ptr(), 2, slevel, operands))
			return -1;
		codegen.opcodes.push_back(KLFunction::OPCODE_YIELD_SIGNAL);
		codegen.opcodes.push_back(operands[0]);
		codegen.opcodes.push_back(operands[1]);
	}
	// A resumed call continues here and stores the value it was resumed with.
	codegen.opcodes.push_back(KLFunction::OPCODE_YIELD_RESUME);
	// The destination belongs to the resume instruction, so the expression's value is what the
	// call is resumed with, not something the yield itself computes.
	return kl_compiler_dest(codegen, p_stack_level);
}

/* ---------------------------------------------------------------------- */
/*  Indexing                                                              */
/* ---------------------------------------------------------------------- */

int KLCompiler::_parse_index(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size()!=2, -1);
	const int base = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (base < 0)
		return base;
	return _finish_index(codegen, on, p_stack_level, base);
}

// Reads one element of a base that is compiled already. The key is either a name-table index or an
// ordinary operand, and the opcode has to match, because the two kinds of number cannot be told
// apart afterwards.
int KLCompiler::_finish_index(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, int base) {
	const KLParser::Node *key_node = on->arguments[1];
	bool named = false;
	int key;
	if (on->op == KLCOp::OP_INDEX_NAMED) {
		ERR_FAIL_COND_V(key_node->type != KLParser::Node::TYPE_IDENTIFIER, -1);
		named = true;
		// A name is no value and takes no stack slot, so the level need not be raised for it.
		key = codegen.get_name_map_pos(static_cast<const KLParser::IdentifierNode *>(key_node)->name);
	} else if (key_node->type == KLCNode::TYPE_CONSTANT && static_cast<const KLParser::ConstantNode *>(key_node)->value.get_type() == Variant::STRING) {
		// a["x"] reads like a.x.
		named = true;
		key = codegen.get_name_map_pos(StringName(String(static_cast<const KLParser::ConstantNode *>(key_node)->value)));
	} else {
		// Only a computed key can overwrite the base, as in f()[g()]: f stays in STACK:0 and g
		// goes to STACK:1.
		int slevel = p_stack_level;
		if (kl_compiler_is_temporary(base)) {
			slevel++;
			codegen.alloc_stack(slevel);
		}
		key = _parse_expression(codegen, key_node, slevel);
		if (key < 0)
			return key;
	}
	codegen.opcodes.push_back(named ? KLFunction::OPCODE_GET_NAMED : KLFunction::OPCODE_GET);
	codegen.opcodes.push_back(base);
	codegen.opcodes.push_back(key);
	return kl_compiler_dest(codegen, p_stack_level);
}

/* ---------------------------------------------------------------------- */
/*  Assignment                                                            */
/* ---------------------------------------------------------------------- */

int KLCompiler::_parse_assign_right_expression(CodeGen &codegen, const KLParser::OperatorNode *p_expression, int p_stack_level) {
	// Yields the value to store. Plain assignments return the right side's own operand; compound
	// ones emit the operation first and return its temporary.
	Variant::Operator var_op;
	switch (p_expression->op) {
		case KLCOp::OP_INIT_ASSIGN:
		case KLCOp::OP_ASSIGN:
			// x = y copies straight from y.
			return _parse_expression(codegen, p_expression->arguments[1], p_stack_level, false, p_expression->op == KLCOp::OP_INIT_ASSIGN);
		case KLCOp::OP_ASSIGN_ADD: var_op = Variant::OP_ADD; break;
		case KLCOp::OP_ASSIGN_SUB: var_op = Variant::OP_SUBSTRACT; break;
		case KLCOp::OP_ASSIGN_MUL: var_op = Variant::OP_MULTIPLY; break;
		case KLCOp::OP_ASSIGN_DIV: var_op = Variant::OP_DIVIDE; break;
		case KLCOp::OP_ASSIGN_MOD: var_op = Variant::OP_MODULE; break;
		case KLCOp::OP_ASSIGN_SHIFT_LEFT: var_op = Variant::OP_SHIFT_LEFT; break;
		case KLCOp::OP_ASSIGN_SHIFT_RIGHT: var_op = Variant::OP_SHIFT_RIGHT; break;
		case KLCOp::OP_ASSIGN_BIT_AND: var_op = Variant::OP_BIT_AND; break;
		case KLCOp::OP_ASSIGN_BIT_OR: var_op = Variant::OP_BIT_OR; break;
		case KLCOp::OP_ASSIGN_BIT_XOR: var_op = Variant::OP_BIT_XOR; break;
		default:
			ERR_FAIL_V(-1);
	}
	// The target is read afresh as an ordinary operand, then combined.
	if (!_create_binary_operator(codegen, p_expression, var_op, p_stack_level, false))
		return -1;
	// For x += f() at level 0, f lands in STACK:0, then x and STACK:0 are added into STACK:0,
	// which the caller assigns to x.
	return kl_compiler_dest(codegen, p_stack_level);
}

// Stores into a name directly and leaves element targets to the write-back path. The value of the
// assignment is the target's operand, so an outer expression reads the variable after the store.
int KLCompiler::_parse_assignment(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size()!=2, -1);
	if (kl_compiler_is_index(on->arguments[0]))
		return _parse_indexed_assignment(codegen, on, p_stack_level);

	int slevel = p_stack_level;
	// For an initial value the flag makes the target name mean the member, even when a constructor
	// argument has the same name.
	const int dst = _parse_expression(codegen, on->arguments[0], slevel, false, on->op == KLCOp::OP_INIT_ASSIGN);
	if (dst < 0)
		return dst;
	if (kl_compiler_is_temporary(dst)) {
		slevel++;
		codegen.alloc_stack(slevel);
	}
	// Compiled after the target but emitted before the store, so the right side has been computed
	// in full by the time the target changes.
	const int src = _parse_assign_right_expression(codegen, on, slevel);
	if (src < 0)
		return src;
	codegen.opcodes.push_back(KLFunction::OPCODE_ASSIGN);
	codegen.opcodes.push_back(dst);
	codegen.opcodes.push_back(src);
	return dst;
}

// Values are copied out of their containers, so a.b[k].c = v reads each
// level into a temporary, stores into the innermost copy and writes every
// copy back into its container, out to the base variable.
int KLCompiler::_parse_indexed_assignment(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level) {
	// chain[0] is the target access, the last entry the access on the base.
	Vector<const KLParser::OperatorNode *> chain;
	// Walks from the target inwards until something that is not an index access is found. For
	// a.b[k].c this collects .c, [k] and .b, and leaves a as the base.
	const KLParser::OperatorNode *access = static_cast<const KLParser::OperatorNode *>(on->arguments[0]);
	while (true) {
		ERR_FAIL_COND_V(access->arguments.size()!=2, -1);
		chain.push_back(access);
		if (!kl_compiler_is_index(access->arguments[0]))
			break;
		access = static_cast<const KLParser::OperatorNode *>(access->arguments[0]);
	}

	int slevel = p_stack_level;
	// The base is compiled once and its operand is used twice: for the first read and for the last
	// write-back.
	const int base = _parse_expression(codegen, chain[chain.size() - 1]->arguments[0], slevel);
	if (base < 0)
		return base;
	if (kl_compiler_is_temporary(base)) {
		slevel++;
		codegen.alloc_stack(slevel);
	}

	int prev = base;
	Vector<int> write_back; // built backwards, emitted reversed
	// Runs from the access on the base outwards and leaves out chain[0], which is stored to and
	// not read. A single access such as a.b = v skips the loop and has nothing to write back.
	for (int i = chain.size() - 1; i >= 1; i--) {
		const KLParser::OperatorNode *E = chain[i];
		const bool named = E->op == KLCOp::OP_INDEX_NAMED;
		int key;
		if (named) {
			ERR_FAIL_COND_V(E->arguments[1]->type != KLParser::Node::TYPE_IDENTIFIER, -1);
			key = codegen.get_name_map_pos(static_cast<const KLParser::IdentifierNode *>(E->arguments[1])->name);
		} else {
			// prev is needed again during write-back, so a key computed here must not share its
			// slot.
			if (kl_compiler_is_temporary(prev)) {
				slevel++;
				codegen.alloc_stack(slevel);
			}
			key = _parse_expression(codegen, E->arguments[1], slevel);
			if (key < 0)
				return key;
		}
		codegen.opcodes.push_back(named ? KLFunction::OPCODE_GET_NAMED : KLFunction::OPCODE_GET);
		codegen.opcodes.push_back(prev);
		codegen.opcodes.push_back(key);
		// Raised without a test, so the copy never lands on a key or an earlier copy. Those stay
		// in use until the write-back at the end.
		slevel++;
		codegen.alloc_stack(slevel);
		const int copy = kl_compiler_address(KLFunction::ADDR_TYPE_STACK, slevel);
		codegen.opcodes.push_back(copy);

		// Pushed in the opposite order to an instruction's words, because the whole list is
		// reversed afterwards. That turns both the words and the instructions around, so the
		// innermost container is written first.
		write_back.push_back(copy);
		write_back.push_back(key);
		write_back.push_back(prev);
		write_back.push_back(named ? KLFunction::OPCODE_SET_NAMED : KLFunction::OPCODE_SET);
		prev = copy;
	}
	// For a.b[k].c = v at level 0 with local names, a.b is copied to STACK:1 and STACK:1[k] to
	// STACK:3. Reversed, the list sets STACK:1[k] from STACK:3, then a.b from STACK:1.
	write_back.invert();

	const KLParser::OperatorNode *target = chain[0];
	const bool named = target->op == KLCOp::OP_INDEX_NAMED;
	int key;
	if (named) {
		ERR_FAIL_COND_V(target->arguments[1]->type != KLParser::Node::TYPE_IDENTIFIER, -1);
		key = codegen.get_name_map_pos(static_cast<const KLParser::IdentifierNode *>(target->arguments[1])->name);
	} else {
		// One level above the last copy, because prev may be the temporary at slevel and is about
		// to be written into.
		key = _parse_expression(codegen, target->arguments[1], slevel + 1);
		if (key < 0)
			return key;
		if (kl_compiler_is_temporary(key)) {
			slevel++;
			codegen.alloc_stack(slevel);
		}
	}

	// Compiled after the containers and keys have been read, and above all of them, so a call on
	// the right side cannot overwrite a slot the stores still use.
	const int value = _parse_assign_right_expression(codegen, on, slevel + 1);
	if (value < 0)
		return value;
	// The store goes into the innermost copy. Until the write-back that follows has run, the
	// containers do not have the new value.
	codegen.opcodes.push_back(named ? KLFunction::OPCODE_SET_NAMED : KLFunction::OPCODE_SET);
	codegen.opcodes.push_back(prev);
	codegen.opcodes.push_back(key);
	codegen.opcodes.push_back(value);
	for (int i = 0; i < write_back.size(); i++)
		codegen.opcodes.push_back(write_back[i]);
	// The whole assignment yields the base operand, not the stored element.
	return base;
}

/* ---------------------------------------------------------------------- */
/*  Dispatch                                                              */
/* ---------------------------------------------------------------------- */

int KLCompiler::_parse_link(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_root, int p_first) {
	// Adds one link on top of a finished first operand. Each case writes its result to the same
	// level, so the next link up finds its first operand either there or in a named value.
	switch (on->op) {
		case KLCOp::OP_CALL:
			return _finish_call(codegen, on, p_stack_level, p_root, p_first);
		case KLCOp::OP_INDEX:
		case KLCOp::OP_INDEX_NAMED:
			return _finish_index(codegen, on, p_stack_level, p_first);
		case KLCOp::OP_AND:
		case KLCOp::OP_OR:
			return _finish_logic(codegen, on, p_stack_level, p_first);
		case KLCOp::OP_NEG:
		case KLCOp::OP_NOT:
		case KLCOp::OP_BIT_INVERT:
			// The operand is given twice, since the operator instruction has room for two.
			kl_compiler_emit_operator(codegen, kl_compiler_variant_op(on->op), p_first, p_first);
			return kl_compiler_dest(codegen, p_stack_level);
		case KLCOp::OP_EXTENDS: {
			const int b = _parse_second_operand(codegen, on, p_first, p_stack_level, false);
			if (b < 0)
				return b;
			codegen.opcodes.push_back(KLFunction::OPCODE_EXTENDS_TEST);
			codegen.opcodes.push_back(p_first);
			codegen.opcodes.push_back(b);
			return kl_compiler_dest(codegen, p_stack_level);
		}
		// The remaining link kinds are two-operand operators with a Variant counterpart, so one
		// mapping serves them all.
		default: {
			const int b = _parse_second_operand(codegen, on, p_first, p_stack_level, false);
			if (b < 0)
				return b;
			kl_compiler_emit_operator(codegen, kl_compiler_variant_op(on->op), p_first, b);
			return kl_compiler_dest(codegen, p_stack_level);
		}
	}
}

// Handles any operator node, giving chains the loop and the rest a dispatch by kind. The loop
// keeps native stack use flat for long left chains; nesting on the right side still recurses.
int KLCompiler::_parse_operator(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_root) {
	if (kl_compiler_is_link(on)) {
		// Down the first operands to the start of the chain, then back up:
		// the words come out in the order recursion would give them.
		Vector<const KLParser::OperatorNode *> chain;
		const KLParser::Node *start = on;
		// For a + b + c this collects the outer sum, then a + b, and stops at a. Going back up at
		// level 0 it emits a plus b into STACK:0, then STACK:0 plus c into STACK:0.
		while (kl_compiler_is_link(start)) {
			chain.push_back(static_cast<const KLParser::OperatorNode *>(start));
			start = chain[chain.size() - 1]->arguments[0];
		}
		int operand = _parse_expression(codegen, start, p_stack_level);
		// Only chain[0], the outermost node, inherits p_root. In a.f().g() as a statement, the
		// result of f is needed as the object for g and must be stored, while the result of g may
		// be dropped.
		for (int i = chain.size() - 1; i >= 0 && operand >= 0; i--)
			operand = _parse_link(codegen, chain[i], p_stack_level, i == 0 && p_root, operand);
		return operand;
	}

	// What is left: operators that start no chain, and malformed links,
	// which the checks below report.
	switch (on->op) {
		case KLCOp::OP_CALL:
			return _parse_call(codegen, on, p_stack_level, p_root);
		case KLCOp::OP_PARENT_CALL:
			return _parse_parent_call(codegen, on, p_stack_level);
		case KLCOp::OP_YIELD:
			return _parse_yield(codegen, on, p_stack_level);
		case KLCOp::OP_EXTENDS: {
			int a, b;
			if (!_compile_operand_pair(codegen, on, p_stack_level, false, a, b))
				return -1;
			codegen.opcodes.push_back(KLFunction::OPCODE_EXTENDS_TEST);
			codegen.opcodes.push_back(a);
			codegen.opcodes.push_back(b);
			return kl_compiler_dest(codegen, p_stack_level);
		}
		case KLCOp::OP_INDEX:
		case KLCOp::OP_INDEX_NAMED:
			return _parse_index(codegen, on, p_stack_level);
		case KLCOp::OP_AND:
		case KLCOp::OP_OR:
			return _parse_logic(codegen, on, p_stack_level);
		case KLCOp::OP_NEG:
		case KLCOp::OP_NOT:
		case KLCOp::OP_BIT_INVERT:
			if (!_create_unary_operator(codegen, on, kl_compiler_variant_op(on->op), p_stack_level))
				return -1;
			return kl_compiler_dest(codegen, p_stack_level);
		case KLCOp::OP_INIT_ASSIGN:
		case KLCOp::OP_ASSIGN:
		case KLCOp::OP_ASSIGN_ADD:
		case KLCOp::OP_ASSIGN_SUB:
		case KLCOp::OP_ASSIGN_MUL:
		case KLCOp::OP_ASSIGN_DIV:
		case KLCOp::OP_ASSIGN_MOD:
		case KLCOp::OP_ASSIGN_SHIFT_LEFT:
		case KLCOp::OP_ASSIGN_SHIFT_RIGHT:
		case KLCOp::OP_ASSIGN_BIT_AND:
		case KLCOp::OP_ASSIGN_BIT_OR:
		case KLCOp::OP_ASSIGN_BIT_XOR:
			return _parse_assignment(codegen, on, p_stack_level);
		default:
			break;
	}
	const Variant::Operator var_op = kl_compiler_variant_op(on->op);
	// Increments are never parsed; refuse them before any word is emitted,
	// so no destination is left without its instruction.
	if (var_op == Variant::OP_MAX)
		ERR_FAIL_V(-1);
	if (!_create_binary_operator(codegen, on, var_op, p_stack_level, false))
		return -1;
	return kl_compiler_dest(codegen, p_stack_level);
}

// Central entry of the expression compiler, also used for default arguments. p_root says the
// caller does not need the value and is passed on to operators; p_initializer is passed on to a
// bare identifier.
int KLCompiler::_parse_expression(CodeGen &codegen, const KLParser::Node *p_expression, int p_stack_level, bool p_root, bool p_initializer) {
	ERR_FAIL_NULL_V(p_expression, -1);
	switch (p_expression->type) {
		case KLCNode::TYPE_IDENTIFIER:
			return _resolve_identifier(codegen, static_cast<const KLParser::IdentifierNode *>(p_expression), p_initializer);
		case KLCNode::TYPE_CONSTANT:
			// Equal constants share one table entry, so repeating a literal does not grow the
			// table.
			return kl_compiler_address(KLFunction::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(static_cast<const KLParser::ConstantNode *>(p_expression)->value));
		case KLCNode::TYPE_SELF:
			if (kl_compiler_in_static(codegen)) {
				_set_error("'self' not present in static function!", p_expression);
				return -1;
			}
			return kl_compiler_address(KLFunction::ADDR_TYPE_SELF, 0);
		case KLCNode::TYPE_ARRAY: {
			const KLParser::ArrayNode *an = static_cast<const KLParser::ArrayNode *>(p_expression);
			int slevel = p_stack_level;
			Vector<int> operands;
			if (!_parse_operand_list(codegen, an->elements.ptr(), an->elements.size(), slevel, operands))
				return -1;
			// The element count precedes the operands, since it determines how many words follow.
			// An empty array emits a count of zero and just the destination.
			codegen.opcodes.push_back(KLFunction::OPCODE_CONSTRUCT_ARRAY);
			codegen.opcodes.push_back(operands.size());
			for (int i = 0; i < operands.size(); i++)
				codegen.opcodes.push_back(operands[i]);
			return kl_compiler_dest(codegen, p_stack_level);
		}
		case KLCNode::TYPE_DICTIONARY: {
			const KLParser::DictionaryNode *dn = static_cast<const KLParser::DictionaryNode *>(p_expression);
			int slevel = p_stack_level;
			Vector<int> operands;
			// Each pair goes through the list helper with the same level and vector, so
			// temporaries of earlier pairs stay protected and the operands come out as key, value,
			// key, value.
			for (int i = 0; i < dn->elements.size(); i++) {
				const KLParser::Node *pair[2] = { dn->elements[i].key, dn->elements[i].value };
				if (!_parse_operand_list(codegen, pair, 2, slevel, operands))
					return -1;
			}
			codegen.opcodes.push_back(KLFunction::OPCODE_CONSTRUCT_DICTIONARY);
			// This counts pairs, not operands: two entries give a count of 2 followed by four
			// operand words.
			codegen.opcodes.push_back(dn->elements.size());
			for (int i = 0; i < operands.size(); i++)
				codegen.opcodes.push_back(operands[i]);
			return kl_compiler_dest(codegen, p_stack_level);
		}
		case KLCNode::TYPE_OPERATOR:
			return _parse_operator(codegen, static_cast<const KLParser::OperatorNode *>(p_expression), p_stack_level, p_root);
		default:
			ERR_FAIL_V(-1);
	}
}
