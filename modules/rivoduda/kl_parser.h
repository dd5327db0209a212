/*************************************************************************/
/*  kl_parser.h                                                          */
/*************************************************************************/
// The RIVoduda parser: turns one script (source text or a compiled token
// buffer) into a tree of nodes whose root is a ClassNode.
//
// Ownership: every node is made by alloc_node and threaded on one allocation
// list (`list`, newest first, through Node::next). Nodes never own each other
// and may be shared (a local's initialiser is both LocalVarNode::assign and
// the value of the following OP_ASSIGN), so the only safe way to free a tree
// is the single walk in clear(). A tree lives until the parser parses again
// or is destroyed.
//
// Errors: the first _set_error of a parse wins; every routine returns
// null/false after recording one and the class and block loops stop when
// error_set is true. A tokenizer error (TK_ERROR) replaces any message with
// "Parse Error: " plus the tokenizer's text.
//
// The private routines are split by file:
//   kl_parser.cpp            entry points, errors, clear, nesting bound
//   kl_parser_operators.cpp  operator table and priority tree building
//   kl_parser_expression.cpp operands, postfix chains, call arguments
//   kl_parser_reduce.cpp     constant folding
//   kl_parser_block.cpp      statement blocks and indentation
//   kl_parser_class.cpp      class bodies
//   kl_parser_member.cpp     member variables, exports, constants
//
// Grammar, as the routines parse it (EBNF: {x} repeats, [x] is optional,
// | separates choices, "x" is a token, UPPER names a token kind). NEWLINE
// carries the indentation of the line after it; INDENT is a line indented
// deeper than the open block, and a block or class body ends at the first
// line indented less (or at EOF). Each rule stands again above the routine
// that parses it.
//
//   script       = class_body EOF ;
//   class_body   = { class_member | NEWLINE } ;
//   class_member = "tool" | extends [ ";" ] | inner_class | [ "static" ] function
//                | export | member_var | constant ;
//   extends      = "extends" ( STRING [ "." class_path ] | class_path ) ;
//   class_path   = IDENTIFIER { "." IDENTIFIER } ;
//   inner_class  = "class" IDENTIFIER [ extends ] ":" NEWLINE INDENT class_body ;
//   function     = "func" IDENTIFIER "(" [ parameter { "," parameter } ] ")"
//                  [ "." "(" [ expression { "," expression } ] ")" ] block ;
//   parameter    = [ "var" ] IDENTIFIER [ "=" expression ] ;
//   export       = "export" [ "(" [ export_type ] ")" ] member_var ;
//   export_type  = BUILT_IN_TYPE [ "," export_hint ] | IDENTIFIER ;
//   export_hint  = STRING { "," STRING }                            (int, String)
//                | range_number [ "," range_number [ "," range_number ] ]
//                                                                   (int, float)
//                | [ "DIR" | "FILE" [ "," STRING ] ]                (String)
//                | "RGB" | "RGBA" ;                                 (Color)
//   range_number = [ "-" ] ( INT | REAL ) ;
//   member_var   = "var" IDENTIFIER [ "=" expression ]
//                  [ "setget" [ IDENTIFIER ] [ "," IDENTIFIER ] ] [ ";" ] ;
//   constant     = "const" IDENTIFIER "=" expression [ ";" ] ;
//
//   block        = ":" NEWLINE INDENT { statement | NEWLINE } ;
//   statement    = "pass" end
//                | "var" IDENTIFIER [ "=" expression ] [ ";" ]
//                | "if" expression block { "elif" expression block } [ "else" block ]
//                | "while" expression block
//                | "for" IDENTIFIER "in" expression block
//                | "break" end | "continue" end
//                | "return" [ expression ] end
//                | "assert" expression end
//                | expression end ;
//   end          = ";" | NEWLINE | EOF ;          (only the ";" is consumed)
//
//   expression   = { prefix_op } postfix { binary_op { prefix_op } postfix } ;
//   prefix_op    = "-" | "not" | "~" ;
//   binary_op    = "extends" | "in" | "==" | "!=" | "<" | "<=" | ">" | ">="
//                | "and" | "or" | "+" | "-" | "*" | "/" | "%" | "<<" | ">>"
//                | "&" | "|" | "^" | assign_op ;
//   assign_op    = "=" | "+=" | "-=" | "*=" | "/=" | "%=" | "<<=" | ">>="
//                | "&=" | "|=" | "^=" ;
//   postfix      = operand { "." member | "[" expression "]" } ;
//   member       = ( IDENTIFIER | BUILT_IN_FUNC ) [ "(" arguments ] ;
//   operand      = "(" expression ")" | CONSTANT | preload | yield | "self"
//                | array | dictionary | BUILT_IN_TYPE "." IDENTIFIER | call
//                | IDENTIFIER | "." IDENTIFIER "(" arguments ;
//   preload      = "preload" "(" STRING ")" ;
//   yield        = "yield" "(" [ expression "," expression ] ")" ;
//   call         = ( BUILT_IN_TYPE | BUILT_IN_FUNC | IDENTIFIER ) "(" arguments ;
//   arguments    = [ expression { "," expression } ] ")" ;
//   array        = "[" [ expression { "," expression } [ "," ] ] "]" ;
//   dictionary   = "{" [ pair { "," pair } [ "," ] ] "}" ;
//   pair         = IDENTIFIER "=" expression | expression ":" expression ;
//
// What the rules leave out:
//   - binary operators group by _get_operator_priority, tightest first:
//     extends; ~; unary -; * / %; + -; << >>; &; ^; |; comparisons; in; not;
//     and; or; assignments; equal priorities from the left;
//   - an expression holds at most one assign_op, and only where a statement
//     is the whole expression (not in brackets, arguments or initialisers);
//   - a parameter after a defaulted one needs a default too, and the
//     "." "(" ... ")" after the parameters (the base constructor's
//     arguments) belongs only to _init of a class with extends;
//   - "extends" in a class body comes before any constant, inner class,
//     non-static function or member; "tool" at most once; "self" not in
//     static functions or constants; a constant folds to one value;
//   - newlines are skipped inside a parenthesised group and between the
//     elements of array and dictionary literals; a "." or "[" opening a
//     line does not continue the line before;
//   - CURSOR tokens (code completion) are skipped where one may stand.
#ifndef VARLO_MODULES_RIVODUDA_KL_PARSER_H
#define VARLO_MODULES_RIVODUDA_KL_PARSER_H

#include "core/error_list.h"
#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "kl_functions.h"
#include "kl_tokenizer.h"

class KLParser {
public:
	// Base of every node record. Only the destructor is virtual, so that
	// clear() can delete any record through a base pointer.
	struct Node {
		enum Type {
			TYPE_CLASS,
			TYPE_FUNCTION,
			TYPE_BUILT_IN_FUNCTION,
			TYPE_BLOCK,
			TYPE_IDENTIFIER,
			TYPE_TYPE,
			TYPE_CONSTANT,
			TYPE_ARRAY,
			TYPE_DICTIONARY,
			TYPE_SELF,
			TYPE_OPERATOR,
			TYPE_CONTROL_FLOW,
			TYPE_LOCAL_VAR,
			TYPE_ASSERT,
			TYPE_NEWLINE,
		};

		Node *next = nullptr; // allocation list link (the node made before this one), not a tree link
		int line = 0; // line of the token current at creation
		int column = 0; // column of that token
		Type type; // the record's kind, fixed by its constructor

		// Sets the kind; position and link are filled by alloc_node.
		explicit Node(Type p_type) :
				type(p_type) {}
		// Releases only what the record holds, never the nodes it points to.
		virtual ~Node() {}
	};

	struct FunctionNode;
	struct BlockNode;

	// A class: the script itself (root, no name, no owner) or an inner class.
	struct ClassNode : public Node {
		// One member variable, copied by value; `expression` is shared, not owned.
		struct Member {
			PropertyInfo _export; // name is the member's; type NIL when not exported
			StringName identifier; // member name
			StringName setter; // setget setter, empty when none
			StringName getter; // setget getter, empty when none
			int line = 0; // line of the member's name token
			Node *expression = nullptr; // initialiser, null when none
		};

		// One class constant; `expression` is a ConstantNode after a successful parse.
		struct Constant {
			StringName identifier; // constant name
			Node *expression = nullptr; // reduced value expression
		};

		bool tool = false; // the body contains `tool`
		StringName name; // inner class name; empty for the root
		bool extends_used = false; // an extends clause was given
		StringName extends_file; // path string of an extends clause naming a script file
		Vector<StringName> extends_class; // class names of the extends clause, outermost first
		Vector<ClassNode *> subclasses; // inner classes in declaration order
		Vector<Member> variables; // member variables in declaration order
		Vector<Constant> constant_expressions; // class constants in declaration order
		Vector<FunctionNode *> functions; // non-static functions in declaration order
		Vector<FunctionNode *> static_functions; // static functions in declaration order
		BlockNode *initializer = nullptr; // the member initialisations, set at creation
		ClassNode *owner = nullptr; // enclosing class of an inner class; null for the root
		int end_line = -1; // line of the token at which the body ended

		// An empty class.
		ClassNode() :
				Node(TYPE_CLASS) {}
	};

	// A function of a class; its base line is the first token after "(".
	struct FunctionNode : public Node {
		bool _static = false; // declared with `static func`
		StringName name; // function name
		Vector<StringName> arguments; // argument names in order
		Vector<Node *> default_values; // OP_ASSIGN [IdentifierNode, value] for each trailing defaulted argument
		BlockNode *body = nullptr; // the body, set at creation

		// An empty function.
		FunctionNode() :
				Node(TYPE_FUNCTION) {}
	};

	// A statement block.
	struct BlockNode : public Node {
		ClassNode *parent_class = nullptr; // set for function bodies and class initializers only
		BlockNode *parent_block = nullptr; // set for every block of if/elif/else/for/while
		Map<StringName, int> locals; // declared for the compiler; the parser leaves it empty
		List<Node *> statements; // statements in source order
		Vector<StringName> variables; // names declared with `var` directly here, in order
		Vector<int> variable_lines; // line of each entry of `variables`
		List<BlockNode *> sub_blocks; // blocks of the control-flow statements directly here
		int end_line = -1; // line of the token at which the block ended

		// An empty block.
		BlockNode() :
				Node(TYPE_BLOCK) {}
	};

	// A built-in type named as a callee, as in Vector2(1, 2).
	struct TypeNode : public Node {
		Variant::Type vtype = Variant::NIL; // set at creation

		// A type node, type to be set by the creator.
		TypeNode() :
				Node(TYPE_TYPE) {}
	};

	// A built-in function named as a callee.
	struct BuiltInFunctionNode : public Node {
		KLFunctions::Function function = KLFunctions::Function(0); // set at creation

		// A built-in function node, function to be set by the creator.
		BuiltInFunctionNode() :
				Node(TYPE_BUILT_IN_FUNCTION) {}
	};

	// A name: variable, member, argument, function or class.
	struct IdentifierNode : public Node {
		StringName name; // the name

		// An empty name.
		IdentifierNode() :
				Node(TYPE_IDENTIFIER) {}
	};

	// A `var` declaration in a block.
	struct LocalVarNode : public Node {
		StringName name; // variable name
		Node *assign = nullptr; // initialiser, also the value of the following OP_ASSIGN; null when none

		// An unnamed declaration.
		LocalVarNode() :
				Node(TYPE_LOCAL_VAR) {}
	};

	// A literal or folded constant.
	struct ConstantNode : public Node {
		Variant value; // the constant

		// A NIL constant.
		ConstantNode() :
				Node(TYPE_CONSTANT) {}
	};

	// An array literal not folded to a constant.
	struct ArrayNode : public Node {
		Vector<Node *> elements; // element expressions in order

		// An empty array literal.
		ArrayNode() :
				Node(TYPE_ARRAY) {}
	};

	// A dictionary literal not folded to a constant.
	struct DictionaryNode : public Node {
		// One key/value pair in source order.
		struct Pair {
			Node *key = nullptr; // key expression
			Node *value = nullptr; // value expression
		};

		Vector<Pair> elements; // pairs in source order

		// An empty dictionary literal.
		DictionaryNode() :
				Node(TYPE_DICTIONARY) {}
	};

	// The script instance itself (`self`, or the implicit receiver of a call by name).
	struct SelfNode : public Node {
		// The only form.
		SelfNode() :
				Node(TYPE_SELF) {}
	};

	// An operation; what `arguments` holds depends on `op` (see the parse tree notes).
	struct OperatorNode : public Node {
		enum Operator {
			OP_CALL,
			OP_PARENT_CALL,
			OP_YIELD,
			OP_EXTENDS,
			OP_INDEX,
			OP_INDEX_NAMED,
			OP_NEG,
			OP_NOT,
			OP_BIT_INVERT,
			OP_PREINC,
			OP_PREDEC,
			OP_INC,
			OP_DEC,
			OP_IN,
			OP_EQUAL,
			OP_NOT_EQUAL,
			OP_LESS,
			OP_LESS_EQUAL,
			OP_GREATER,
			OP_GREATER_EQUAL,
			OP_AND,
			OP_OR,
			OP_ADD,
			OP_SUB,
			OP_MUL,
			OP_DIV,
			OP_MOD,
			OP_SHIFT_LEFT,
			OP_SHIFT_RIGHT,
			OP_INIT_ASSIGN,
			OP_ASSIGN,
			OP_ASSIGN_ADD,
			OP_ASSIGN_SUB,
			OP_ASSIGN_MUL,
			OP_ASSIGN_DIV,
			OP_ASSIGN_MOD,
			OP_ASSIGN_SHIFT_LEFT,
			OP_ASSIGN_SHIFT_RIGHT,
			OP_ASSIGN_BIT_AND,
			OP_ASSIGN_BIT_OR,
			OP_ASSIGN_BIT_XOR,
			OP_BIT_AND,
			OP_BIT_OR,
			OP_BIT_XOR,
		};

		Operator op = OP_CALL; // set at creation
		Vector<Node *> arguments; // operands, callee parts and call arguments

		// An operator node, operator to be set by the creator.
		OperatorNode() :
				Node(TYPE_OPERATOR) {}
	};

	// A control-flow statement.
	struct ControlFlowNode : public Node {
		enum CFType {
			CF_IF,
			CF_FOR,
			CF_WHILE,
			CF_SWITCH,
			CF_BREAK,
			CF_CONTINUE,
			CF_RETURN,
		};

		CFType cf_type = CF_IF; // the statement's kind
		Vector<Node *> arguments; // condition; loop variable and container; returned value
		BlockNode *body = nullptr; // if/elif/for/while block
		BlockNode *body_else = nullptr; // else block, or a block holding the next elif's CF_IF
		ControlFlowNode *_else = nullptr; // never set by the parser

		// An `if` with no parts yet.
		ControlFlowNode() :
				Node(TYPE_CONTROL_FLOW) {}
	};

	// An `assert` statement.
	struct AssertNode : public Node {
		Node *condition = nullptr; // set at creation

		// An assert, condition to be set by the creator.
		AssertNode() :
				Node(TYPE_ASSERT) {}
	};

	// A line marker in a block. Its own `line` hides the base one on purpose:
	// alloc_node writes the current line here, and nobody reads Node::line.
	struct NewLineNode : public Node {
		int line = 0; // line of the statement that follows

		// A marker, line filled by alloc_node.
		NewLineNode() :
				Node(TYPE_NEWLINE) {}
	};

	// One slot of the flat list _parse_expression collects before building
	// the operator tree: an operator or an operand node.
	struct Expression {
		bool is_op = false; // true: `op` is valid; false: `node` is valid
		union {
			OperatorNode::Operator op;
			Node *node;
		};

		// An operand slot with no node.
		Expression() :
				node(nullptr) {}
	};

	// Where a code-completion cursor token was met.
	enum CompletionType {
		COMPLETION_NONE,
		COMPLETION_BUILT_IN_TYPE_CONSTANT,
		COMPLETION_FUNCTION,
		COMPLETION_IDENTIFIER,
		COMPLETION_PARENT_FUNCTION,
		COMPLETION_METHOD,
		COMPLETION_CALL_ARGUMENTS,
		COMPLETION_INDEX,
		COMPLETION_VIRTUAL_FUNC,
	};

	// Deepest nesting of groups, literals, unary operators, folding and
	// blocks; the parser recurses per level, so hostile input must not be
	// able to exhaust the stack.
	static const int MAX_NESTING = 256;

private:
	KLTokenizer *tokenizer; // token source of the running parse; null when idle

	Node *head; // first node since the last clear: the root class
	Node *list; // newest node; the allocation list runs through Node::next

	bool validating; // just-validate flag as read by preload; clear() resets it
	int parenthesis; // open parenthesised groups in the expression being parsed
	bool error_set; // an error has been recorded
	String error; // text of the recorded error
	int error_line; // line of the recorded error
	int error_column; // column of the recorded error

	int pending_newline; // line of a marker owed to the next statement, -1 for none
	List<int> tab_level; // indentation of the open blocks, innermost last

	String base_path; // directory for relative preload paths
	String self_path; // path of the script being parsed

	ClassNode *current_class; // class whose body is being parsed
	FunctionNode *current_function; // function whose body was entered last
	BlockNode *current_block; // block whose statements are being parsed

	CompletionType completion_type; // kind of completion context found
	StringName completion_cursor; // identifier text before the cursor
	Variant::Type completion_built_in_constant; // built-in type before the period
	Node *completion_node; // call or member-access node being completed
	ClassNode *completion_class; // current_class at the cursor
	FunctionNode *completion_function; // current_function at the cursor
	BlockNode *completion_block; // current_block at the cursor
	int completion_line; // line of the cursor token
	int completion_argument; // call argument index at the cursor

	PropertyInfo current_export; // export gathered for the next `var`

	int nesting; // current depth counted by _enter_nesting

	// A new node of record T on the allocation list, at the current token.
	// Only valid while a tokenizer is attached.
	template <class T>
	T *alloc_node();

	// Records the first error of a parse; a negative line or column takes the
	// current token's.
	void _set_error(const String &p_error, int p_line = -1, int p_column = -1);
	// _set_error for what is missing or wrong at the end of a line: a line
	// break carries the number of the line it starts, so at one the error
	// is given the line it ends, at the column past its last token.
	void _set_error_at_line_end(const String &p_error);
	// What follows a refusal of the current token as a name: for a built-in
	// function's name (round, print, range...), a token of its own that is
	// refused as a name like a number is, the line that tells the script's
	// writer why a plain word is not a name; else nothing.
	String _not_a_name_reason() const;

	// Counts one level of recursion; past MAX_NESTING records
	// "Too many nested levels (more than 256)." and returns false, in which
	// case the caller must not call _leave_nesting.
	bool _enter_nesting();
	// Undoes one successful _enter_nesting.
	void _leave_nesting();

	// Common body of parse and parse_bytecode: clears, makes the root class
	// and parses its body.
	Error _parse(const String &p_base_path);

	// Operator of a binary operator token, or false when the token is not one.
	static bool _get_binary_operator(KLTokenizer::Token p_token, OperatorNode::Operator &r_op);
	// Operator of a prefix operator token at an operand position, or false.
	static bool _get_prefix_operator(KLTokenizer::Token p_token, OperatorNode::Operator &r_op);
	// Priority of an operator in expressions (smaller binds tighter), -2 when
	// the operator is never made from an operator token.
	static int _get_operator_priority(OperatorNode::Operator p_op);
	// Builds the operator tree of a finished expression list (consumed in
	// place). Returns the root, or null with the error set.
	Node *_build_operator_tree(Vector<Expression> &p_expression);

	// ---- optree: operator tree tests ----
	// The scale tests feed _build_operator_tree flat lists no scan makes.
	friend class KLParserOperatorTreeProbe;
	// ---- end optree ----

	// ---- expr: expressions and constant folding ----
	// The expression tests drive these routines on one expression without
	// a class body around it.
	friend class KLParserExpressionProbe;
	// Reads one expression into a tree; null after setting the error.
	Node *_parse_expression(Node *p_parent, bool p_static, bool p_allow_assign = false);
	// Reads a call's arguments after "(" up to and including ")".
	bool _parse_arguments(Node *p_parent, Vector<Node *> &p_args, bool p_static);
	// Records call-argument completion and consumes the cursor.
	void _make_completable_call(int p_arg);
	// Reads an identifier and a cursor, recording completion of p_type.
	bool _get_completable_identifier(CompletionType p_type, StringName &identifier);
	// Folds the constant parts of a tree; never null.
	Node *_reduce_expression(Node *p_node, bool p_to_const = false);
	// _parse_expression then _reduce_expression; null on any error.
	Node *_parse_and_reduce_expression(Node *p_parent, bool p_static, bool p_reduce_const = false, bool p_allow_assign = false);
	// The scan of _parse_expression, inside its nesting level.
	Node *_parse_expression_list(Node *p_parent, bool p_static, bool p_allow_assign);
	// One operand without its postfix chain; null after setting the error.
	Node *_parse_operand(Node *p_parent, bool p_static);
	// preload("path"): the loaded resource as a constant.
	Node *_parse_preload();
	// yield() or yield(object, signal), each argument folded.
	Node *_parse_yield(Node *p_parent, bool p_static);
	// Type.NAME: the built-in type's integer constant.
	Node *_parse_built_in_type_constant();
	// Type(...), builtin(...) or name(...).
	Node *_parse_call(bool p_static);
	// A name, or the expression of an earlier root-class constant of that name.
	Node *_parse_identifier_operand();
	// .name(...): a call of the base script's function.
	Node *_parse_parent_call(bool p_static);
	// [a, b, ...]
	Node *_parse_array_literal(bool p_static);
	// {k: v, name = v, ...}
	Node *_parse_dictionary_literal(bool p_static);
	// Reads one dictionary value and appends the pair.
	bool _parse_dictionary_value(DictionaryNode *p_dict, Node *p_key, bool p_static);
	// Member reads, method calls and indexing after an operand.
	Node *_parse_postfix(Node *p_operand, bool p_static);
	// receiver.name(...), at the ".".
	Node *_parse_method_call(Node *p_receiver, bool p_static);
	// value.name, at the ".".
	Node *_parse_named_member(Node *p_value);
	// Folds one operator node whose arguments are already reduced.
	Node *_reduce_operator(OperatorNode *p_op, bool p_to_const);
	// Folds a call of a built-in type or deterministic built-in function.
	Node *_reduce_call(OperatorNode *p_call);
	// ---- end expr ----

	// ---- block: statements, indentation, class bodies, members ----
	// Reads the statements of p_block until it ends.
	void _parse_block(BlockNode *p_block, bool p_static);
	// One statement each, at its first token; false when the block must stop
	// reading (an error, or the block ended within the statement).
	bool _parse_pass_statement();
	bool _parse_var_statement(BlockNode *p_block, bool p_static);
	// p_indent_level: the level of p_block, which an elif or else must keep.
	bool _parse_if_statement(BlockNode *p_block, bool p_static, int p_indent_level);
	bool _parse_while_statement(BlockNode *p_block, bool p_static);
	bool _parse_for_statement(BlockNode *p_block, bool p_static);
	// p_token: TK_CF_BREAK or TK_CF_CONTINUE.
	bool _parse_break_statement(BlockNode *p_block, KLTokenizer::Token p_token);
	bool _parse_return_statement(BlockNode *p_block, bool p_static);
	bool _parse_assert_statement(BlockNode *p_block, bool p_static);
	bool _parse_expression_statement(BlockNode *p_block, bool p_static);
	// At the colon of a block-opening line: true when a deeper block was entered.
	bool _enter_indent_block(BlockNode *p_block = nullptr);
	// Consumes a newline: true when the next line stays in the current block.
	bool _parse_newline();
	// True when the current token ends a statement (a semicolon is consumed).
	bool _end_statement();
	// Reads the body of p_class until it ends.
	void _parse_class(ClassNode *p_class);
	// Reads an extends clause into p_class.
	void _parse_extends(ClassNode *p_class);
	// Makes r_sub a new block under p_block, enters it at the colon and reads
	// it; false when the statement must stop (error or p_block ended).
	bool _parse_sub_block(BlockNode *p_block, BlockNode *&r_sub, bool p_static);
	// Reads `class <Name> [extends ...]:` and the inner class body.
	void _parse_inner_class(ClassNode *p_class);
	// Reads a function from "func" (a preceding "static" already consumed).
	void _parse_function(ClassNode *p_class);
	// Reads a function's parameters up to its ")"; false after an error.
	bool _parse_parameters(ClassNode *p_class, bool p_static, Vector<StringName> &r_arguments, Vector<Node *> &r_default_values);
	// Reads what follows the parameters of _init: the base constructor's
	// call, with its arguments; false after an error.
	bool _parse_base_constructor_call(ClassNode *p_class, BlockNode *p_body, bool p_static);
	// Reads an export clause at "export", then its member variable.
	void _parse_export(ClassNode *p_class);
	// Reads the hint of an export clause of p_type after its comma.
	bool _parse_export_hint(Variant::Type p_type);
	// Reads one number of a range hint (optional "-", then an int or real).
	bool _parse_export_range_number(const String &p_error, String &r_text);
	// Reads a member variable at "var".
	void _parse_member_variable(ClassNode *p_class);
	// Reads a class constant at "const".
	void _parse_constant(ClassNode *p_class);
	// ---- end block ----

public:
	// Parses script source text. The just-validate flag is kept for callers;
	// every parse behaves the same with it.
	Error parse(const String &p_code, const String &p_base_path = "", bool p_just_validate = false, const String &p_self_path = "");
	// Parses a compiled token buffer; a refused buffer returns the reader's error.
	Error parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path = "", const String &p_self_path = "");

	// Text of the first error of the last parse; empty after success.
	String get_error() const;
	// Line of that error; 0 after success.
	int get_error_line() const;
	// Column of that error; 0 after success.
	int get_error_column() const;
	// Root class of the last parse, or null after clear.
	const Node *get_parse_tree() const;

	// Frees every node and resets the parse state.
	void clear();

	// Kind of completion context found by the last parse.
	CompletionType get_completion_type();
	// Identifier text before the cursor.
	StringName get_completion_cursor();
	// Line of the cursor token.
	int get_completion_line();
	// Built-in type before the period of a type-constant completion.
	Variant::Type get_completion_built_in_constant();
	// Call or member-access node being completed.
	Node *get_completion_node();
	// Block current at the cursor.
	BlockNode *get_completion_block();
	// Class current at the cursor.
	ClassNode *get_completion_class();
	// Function current at the cursor.
	FunctionNode *get_completion_function();
	// Call argument index at the cursor.
	int get_completion_argument_index();

	// An idle parser with no tree.
	KLParser();
	// Frees the tree.
	~KLParser();
};

template <class T>
T *KLParser::alloc_node() {
	T *t = memnew(T);
	t->next = list;
	list = t;
	if (!head)
		head = t;
	// For a NewLineNode this writes its own `line`, as intended.
	t->line = tokenizer->get_token_line(0);
	t->column = tokenizer->get_token_column(0);
	return t;
}

#endif // VARLO_MODULES_RIVODUDA_KL_PARSER_H
