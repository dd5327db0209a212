/*************************************************************************/
/*  kl_compiler.h                                                        */
/*************************************************************************/
// The RIVoduda compiler: walks the tree a KLParser built and writes the
// byte-code of every function into a RIVoduda.
//
// One function is compiled at a time into a CodeGen, which holds the code
// words and the tables the operands index while the function grows; the
// finished tables are copied into a KLFunction and the CodeGen is dropped.
//
// Map of the sources:
//   kl_compiler.cpp            error record, CodeGen bookkeeping
//   kl_compiler_expression.cpp  expressions, calls, assignments
//   kl_compiler_statement.cpp   blocks, line markers, if/while/for, return
//
// Stack levels: a construct compiled at level L may overwrite slots L and
// above; a value it computes lands in STACK:L. When several operands are
// compiled in a row, every operand left in a temporary raises the level for
// the ones after it, so nothing still needed is overwritten.
//
// Operand words are type << KLFunction::ADDR_BITS | index; a negative result
// of an expression compilation means failure, and the first error text of
// a compilation is the one kept.

#ifndef VARLO_MODULES_RIVODUDA_KL_COMPILER_H
#define VARLO_MODULES_RIVODUDA_KL_COMPILER_H

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/rivoduda/kl_function.h"
#include "modules/rivoduda/kl_parser.h"
#include "modules/rivoduda/kl_script_resource.h"

class KLCompiler {
public:
	// The state of the one function being compiled.
	struct CodeGen {
		// The script that receives the function; consulted for members and constants.
		RIVoduda *script = nullptr;
		// The class being compiled.
		const KLParser::ClassNode *class_node = nullptr;
		// The function being compiled; null for the implicit initializer.
		const KLParser::FunctionNode *function_node = nullptr;
		// Whether scope records for the debugger are written.
		bool debug_stack = false;

		// Saved copies of stack_identifiers, one per open block.
		List<Map<StringName, int> > stack_id_stack;
		// Every name visible as a stack variable, with its slot.
		Map<StringName, int> stack_identifiers;

		// Scope records in the order they arose.
		List<KLFunction::StackDebug> stack_debug;
		// Saved copies of block_identifiers, one per open block (debug only).
		List<Map<StringName, int> > block_identifier_stack;
		// Names declared directly in the innermost open block (debug only).
		Map<StringName, int> block_identifiers;

		// Each constant used, with its index in the function's constant table.
		HashMap<Variant, int, VariantHasher> constant_map;
		// Each name used as an operand, with its index in the name table.
		Map<StringName, int> name_map;

		// The emitted code, one word per opcode or operand.
		Vector<int> opcodes;
		// Line of the most recent line marker; stamped on scope records.
		int current_line = 0;
		// Stack slots the function needs so far.
		int stack_max = 0;
		// Largest argument count of any call emitted so far.
		int call_max = 0;

		// Makes p_id a stack variable at p_stackpos in the current scope.
		void add_stack_identifier(const StringName &p_id, int p_stackpos);
		// Opens a scope: saves the visible stack variables.
		void push_stack_identifiers();
		// Closes the innermost scope: restores the stack variables saved by
		// the matching push and records what went out of scope.
		void pop_stack_identifiers();
		// Index of p_identifier in the name table, adding it on first use.
		int get_name_map_pos(const StringName &p_identifier);
		// Index of p_constant in the constant table, adding it on first use.
		int get_constant_pos(const Variant &p_constant);
		// Makes room for stack slot p_level.
		void alloc_stack(int p_level);
		// Makes room for a call with p_params arguments.
		void alloc_call(int p_params);
	};

	// An idle compiler with no source path and no error.
	KLCompiler();

	// Text of the first error of the last compilation; empty when none.
	String get_error() const;
	// Line of that error (0 when it had no node, -1 before any error).
	int get_error_line() const;
	// Column of that error (0 when it had no node, -1 before any error).
	int get_error_column() const;

	// ---- classgen: whole scripts ----

	// Compiles the tree p_parser holds into p_script: inheritance, members,
	// constants, inner classes and every function. Resets the error record
	// first, so one compiler serves many scripts in turn.
	Error compile(const KLParser *p_parser, RIVoduda *p_script);

	// ---- end classgen ----

private:
	friend struct KLCompilerProbe; // the compiler's own tests drive the steps below

	// The parser whose tree is being compiled.
	const KLParser *parser = nullptr;
	// Position of the recorded error.
	int err_line = -1;
	int err_column = -1;
	// Resource path of the script; copied into every compiled function.
	StringName source;
	// First error of the current compilation.
	String error;

	// Records p_error at p_node unless an error is already recorded.
	void _set_error(const String &p_error, const KLParser::Node *p_node);

	// ---- expressions ----

	// Emits OPCODE_OPERATOR, p_op, a, a for the one argument of p_on; the
	// caller appends the destination.
	bool _create_unary_operator(CodeGen &codegen, const KLParser::OperatorNode *on, Variant::Operator op, int p_stack_level);
	// Emits OPCODE_OPERATOR, p_op, a, b for the two arguments of p_on; the
	// caller appends the destination.
	bool _create_binary_operator(CodeGen &codegen, const KLParser::OperatorNode *on, Variant::Operator op, int p_stack_level, bool p_initializer = false);
	// Operand of the value an assignment node stores.
	int _parse_assign_right_expression(CodeGen &codegen, const KLParser::OperatorNode *p_expression, int p_stack_level);
	// Compiles one expression; returns its operand, negative on failure.
	int _parse_expression(CodeGen &codegen, const KLParser::Node *p_expression, int p_stack_level, bool p_root = false, bool p_initializer = false);

	// Operand of the name p_identifier as it resolves here, or -1.
	int _resolve_identifier(CodeGen &codegen, const KLParser::IdentifierNode *p_identifier, bool p_initializer);
	// Compiles p_count operands in a row from r_stack_level, raising and
	// reserving the level after each temporary; false on failure.
	bool _parse_operand_list(CodeGen &codegen, const KLParser::Node *const *p_nodes, int p_count, int &r_stack_level, Vector<int> &r_operands);
	// The second operand of a binary operator or type test whose first
	// operand is p_first; negative on failure.
	int _parse_second_operand(CodeGen &codegen, const KLParser::OperatorNode *on, int p_first, int p_stack_level, bool p_initializer);
	// The two operands of a binary operator or type test; false on failure.
	bool _compile_operand_pair(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_initializer, int &r_a, int &r_b);
	// The parts of _parse_expression for one kind of operator node; each
	// returns an operand, negative on failure.
	int _parse_operator(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_root);
	int _parse_call(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_root);
	int _parse_parent_call(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level);
	int _parse_yield(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level);
	int _parse_index(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level);
	int _parse_logic(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level);
	// The rest of a chain link whose first operand is p_first already.
	int _parse_link(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_root, int p_first);
	int _finish_call(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, bool p_root, int p_object);
	int _finish_index(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, int base);
	int _finish_logic(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level, int p_first);
	int _parse_assignment(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level);
	int _parse_indexed_assignment(CodeGen &codegen, const KLParser::OperatorNode *on, int p_stack_level);

	// ---- statements ----

	// Compiles the statements of p_block in a scope of their own.
	Error _parse_block(CodeGen &codegen, const KLParser::BlockNode *p_block, int p_stack_level = 0, int p_break_addr = -1, int p_continue_addr = -1);
	// The control statements of a block.
	Error _parse_control_flow(CodeGen &codegen, const KLParser::ControlFlowNode *cf, int p_stack_level, int p_break_addr, int p_continue_addr);
	Error _parse_for(CodeGen &codegen, const KLParser::ControlFlowNode *cf, int p_stack_level);
	Error _parse_while(CodeGen &codegen, const KLParser::ControlFlowNode *cf, int p_stack_level);
	Error _parse_if(CodeGen &codegen, const KLParser::ControlFlowNode *cf, int p_stack_level, int p_break_addr, int p_continue_addr);

	// ---- classgen: classes and functions ----

	// Fills p_script from class node p_class; p_owner is the script of the
	// enclosing class, null for a file's top class.
	Error _parse_class(RIVoduda *p_script, RIVoduda *p_owner, const KLParser::ClassNode *p_class);
	// Finds the script or engine class p_class extends and links it.
	Error _parse_class_base(RIVoduda *p_script, RIVoduda *p_owner, const KLParser::ClassNode *p_class);
	// Walks r_script down through the inner classes named p_names[p_from..];
	// on a missing name records the error at p_class and returns false.
	bool _descend_subclasses(RIVoduda *&r_script, const Vector<StringName> &p_names, int p_from, const KLParser::ClassNode *p_class);
	// Compiles function p_func of p_class into p_script; a null p_func
	// compiles the implicit initializer.
	Error _parse_function(RIVoduda *p_script, const KLParser::ClassNode *p_class, const KLParser::FunctionNode *p_func);

	// ---- end classgen ----
};

#endif // VARLO_MODULES_RIVODUDA_KL_COMPILER_H
