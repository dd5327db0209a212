/*************************************************************************/
/*  shader_language.h                                                    */
/*************************************************************************/
// The engine's own small shading language: types, tokens, the syntax tree,
// and the front end that turns shader text into a typed tree for a back end.
//
// One compile is a single pass, all of it static members of ShaderLanguage:
//
//   compile(code, shader type, callback, userdata, ...)
//     -> tokenize                      text -> flat Vector<Token>
//     -> parse                         tokens -> tree (Parser owns every node)
//          parse_block / parse_statement / parse_function / ...
//          parse_expression            operands + operators, reduced by priority
//            validate_operator / validate_function_call
//                                      typing against the built-in tables;
//                                      all-constant operations become constants
//     -> callback(userdata, program)   the only moment the tree exists
//     -> every node freed
//
// The tree never outlives compile: the callback (the GLSL translator) must
// copy what it needs and keep no node pointer. Nodes never delete each
// other; the Parser's node list owns them all, so a failed parse frees
// everything made so far without walking a half-built tree.
//
// File map:
//   shader_language.cpp ........... tokenizer, type names, nodes, Parser
//   shader_language_parser.cpp .... compile/parse, statements, expressions
//   shader_language_builtins.cpp .. built-in tables, the two checks, keywords
//
// There is no integer type: every number is a float. Line numbers count
// from 0; no column is counted, so every column reported is 0.
//
// Grammar, as the routines parse it (EBNF: {x} repeats, [x] is optional,
// | separates choices, "x" is a token, UPPER names a token kind). Each rule
// stands again above the routine that parses it.
//
//   program     = { item } EOF ;
//   item        = "uniform" declaration | function | declaration | statement ;
//   function    = type IDENTIFIER "(" { [ "," ] parameter } ")" "{" { item } "}" ;
//   parameter   = value_type IDENTIFIER ;
//   declaration = type declarator { "," declarator } ";" ;
//   declarator  = IDENTIFIER [ "=" expression ] ;
//   statement   = "if" "(" expression ")" statement [ "else" statement ]
//               | "return" [ expression ] ";"
//               | "{" { item } "}"
//               | ";"
//               | expression ";" ;
//   expression  = unary { binary_op unary } ;
//   unary       = { "-" | "!" } primary [ "." IDENTIFIER ] ;
//   primary     = "(" expression ")" | NUMBER | "true" | "false"
//               | ( value_type | IDENTIFIER ) "(" [ expression { "," expression } ] ")"
//               | IDENTIFIER ;
//   binary_op   = "*" | "/" | "+" | "-" | "<" | "<=" | ">" | ">=" | "==" | "!="
//               | "&&" | "||" | "=" | "+=" | "-=" | "*=" | "/=" ;
//   type        = "void" | value_type ;
//   value_type  = "bool" | "float" | "vec2" | "vec3" | "vec4" | "mat2" | "mat3"
//               | "mat4" | "texture" | "cubemap" | "color" ;
//
// What the rules leave out:
//   - binary operators group by priority, tightest first: prefix - and !;
//     * /; + -; < <= > >=; == !=; &&; ||; assignments; equal priorities
//     from the left (shader_parser_priority);
//   - a function and "uniform" stand only at the top level, a function
//     other than void returns on its body's top level, and "return" takes
//     an expression exactly when its function's type is not void;
//   - "void" declares no variable, "texture" and "cubemap" only uniforms,
//     and a uniform's initialiser must be a constant once folded;
//   - the ";" ending a declaration, a return or an expression statement is
//     read as the empty statement that follows it, so "; else" after an
//     if's first branch still belongs to that if;
//   - every name must be declared before use, every operation and call
//     must type (validate_operator, validate_function_call), and "if"
//     takes a bool.
#ifndef VARLO_SERVERS_VISUAL_SHADER_LANGUAGE_H
#define VARLO_SERVERS_VISUAL_SHADER_LANGUAGE_H

#include "core/error_list.h"
#include "core/error_macros.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/memory.h"
#include "core/string_db.h"
#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

#include <new>

/// Front end of the shading language; static members only, no instances.
class ShaderLanguage {
public:
	/// Kinds of token; TK_MAX is the count. TK_OP_NEG, TK_BRACKET_OPEN and
	/// TK_BRACKET_CLOSE are never made by the tokenizer.
	enum TokenType {
		TK_EMPTY,
		TK_INDENTIFIER,
		TK_TRUE,
		TK_FALSE,
		TK_REAL_CONSTANT,
		TK_TYPE_VOID,
		TK_TYPE_BOOL,
		TK_TYPE_FLOAT,
		TK_TYPE_VEC2,
		TK_TYPE_VEC3,
		TK_TYPE_VEC4,
		TK_TYPE_MAT2,
		TK_TYPE_MAT3,
		TK_TYPE_MAT4,
		TK_TYPE_TEXTURE,
		TK_TYPE_CUBEMAP,
		TK_TYPE_COLOR,
		TK_OP_EQUAL,
		TK_OP_NOT_EQUAL,
		TK_OP_LESS,
		TK_OP_LESS_EQUAL,
		TK_OP_GREATER,
		TK_OP_GREATER_EQUAL,
		TK_OP_AND,
		TK_OP_OR,
		TK_OP_NOT,
		TK_OP_ADD,
		TK_OP_SUB,
		TK_OP_MUL,
		TK_OP_DIV,
		TK_OP_NEG,
		TK_OP_ASSIGN,
		TK_OP_ASSIGN_ADD,
		TK_OP_ASSIGN_SUB,
		TK_OP_ASSIGN_MUL,
		TK_OP_ASSIGN_DIV,
		TK_CF_IF,
		TK_CF_ELSE,
		TK_CF_RETURN,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_COMMA,
		TK_SEMICOLON,
		TK_PERIOD,
		TK_UNIFORM,
		TK_ERROR,
		TK_MAX
	};

	/// Enumerator names without "TK_", indexed by TokenType; messages and
	/// lex_debug print them.
	static const char *token_names[TK_MAX];

	/// One token. Lines are a full int: a shader longer than 65535 lines
	/// must still report the true line of its errors.
	struct Token {
		/// Kind of token.
		TokenType type;
		/// Identifier, number as written, or error message; empty otherwise.
		StringName text;
		/// Line on which the token starts, from 0.
		int line;
		/// Always 0: columns are not counted.
		int col;

		/// A TK_EMPTY token with no text on line 0.
		Token() :
				type(TK_EMPTY), line(0), col(0) {}
		/// A token of p_type whose text is p_text, on line 0.
		/// An empty text is not interned, so keywords and operators cost no
		/// lookup in the name table.
		Token(TokenType p_type, const String &p_text = String()) :
				type(p_type), line(0), col(0) {
			if (!p_text.empty()) {
				text = StringName(p_text);
			}
		}
	};

	/// The language's types, in table order; "color" is TYPE_VEC4.
	enum DataType {
		TYPE_VOID,
		TYPE_BOOL,
		TYPE_FLOAT,
		TYPE_VEC2,
		TYPE_VEC3,
		TYPE_VEC4,
		TYPE_MAT2,
		TYPE_MAT3,
		TYPE_MAT4,
		TYPE_TEXTURE,
		TYPE_CUBEMAP,
	};

	/// Which built-in variables a shader sees; the grammar is the same for all.
	enum ShaderType {
		SHADER_MATERIAL_VERTEX,
		SHADER_MATERIAL_FRAGMENT,
		SHADER_MATERIAL_LIGHT,
		SHADER_CANVAS_ITEM_VERTEX,
		SHADER_CANVAS_ITEM_FRAGMENT,
		SHADER_CANVAS_ITEM_LIGHT,
		SHADER_POST_PROCESS,
	};

	/// Operation of an operator node; OP_MAX is the count and the end marker
	/// of operator_defs.
	enum Operator {
		OP_ASSIGN,
		OP_ADD,
		OP_SUB,
		OP_MUL,
		OP_DIV,
		OP_ASSIGN_ADD,
		OP_ASSIGN_SUB,
		OP_ASSIGN_MUL,
		OP_ASSIGN_DIV,
		OP_NEG,
		OP_NOT,
		OP_CMP_EQ,
		OP_CMP_NEQ,
		OP_CMP_LEQ,
		OP_CMP_GEQ,
		OP_CMP_LESS,
		OP_CMP_GREATER,
		OP_CMP_OR,
		OP_CMP_AND,
		OP_CALL,
		OP_CONSTRUCT,
		OP_MAX
	};

	/// Kind of a control-flow node.
	enum FlowOperation {
		FLOW_OP_IF,
		FLOW_OP_RETURN,
	};

	/// A uniform declared by shader code. Defaults are Variants: vec4 as
	/// PLANE, a "color" uniform as COLOR.
	struct Uniform {
		/// Position among the uniforms in declaration order, from 0.
		int order;
		/// Declared type.
		DataType type;
		/// Initializer's constant value, or the type's zero value.
		Variant default_value;

		/// Order 0, TYPE_VOID, NIL default.
		Uniform() :
				order(0), type(TYPE_VOID) {}
	};

	/// Base of every node. Nodes never delete each other: the Parser's node
	/// list owns them all.
	struct Node {
		/// Kind tag of a node.
		enum Type {
			TYPE_PROGRAM,
			TYPE_FUNCTION,
			TYPE_BLOCK,
			TYPE_VARIABLE,
			TYPE_CONSTANT,
			TYPE_OPERATOR,
			TYPE_CONTROL_FLOW,
			TYPE_MEMBER,
		};

		/// Node this one was created under; null only for the program.
		Node *parent;
		/// Kind of node.
		Type type;

		/// Type the node stands for; TYPE_VOID unless overridden.
		virtual DataType get_datatype() const { return TYPE_VOID; }
		/// Frees only the node's own fields.
		virtual ~Node() {}

	protected:
		/// Only the node classes below are made.
		explicit Node(Type p_type) :
				parent(nullptr), type(p_type) {}
	};

	struct BlockNode;

	/// A user function: name, result type, arguments and body.
	struct FunctionNode : public Node {
		/// One argument of a user function (a record, not a node).
		struct Argument {
			/// Argument name.
			StringName name;
			/// Argument type.
			DataType type;

			/// Unnamed, TYPE_VOID.
			Argument() :
					type(TYPE_VOID) {}
		};

		/// Function name.
		StringName name;
		/// Result type.
		DataType return_type;
		/// Arguments in order.
		Vector<Argument> arguments;
		/// Body, a block whose parent is this function.
		BlockNode *body;

		/// An unnamed void function with no body.
		FunctionNode() :
				Node(TYPE_FUNCTION), return_type(TYPE_VOID), body(nullptr) {}
	};

	/// A braced list of statements and the variables declared directly in it.
	struct BlockNode : public Node {
		/// Local variables declared directly in this block.
		Map<StringName, DataType> variables;
		/// Statements in source order.
		List<Node *> statements;

		/// An empty block.
		BlockNode() :
				Node(TYPE_BLOCK) {}
	};

	/// The root: built-ins, uniforms, functions and the main code.
	struct ProgramNode : public Node {
		/// One entry of the function list.
		struct Function {
			/// Function name.
			StringName name;
			/// The function's node.
			FunctionNode *function;

			/// Unnamed, no node.
			Function() :
					function(nullptr) {}
		};

		/// Built-in variables of the shader type.
		Map<StringName, DataType> builtin_variables;
		/// Uniforms declared by the code; Uniform::order keeps their order.
		Map<StringName, Uniform> uniforms;
		/// Functions in declaration order.
		Vector<Function> functions;
		/// The main code, a block whose parent is the program.
		BlockNode *body;

		/// An empty program without a body.
		ProgramNode() :
				Node(TYPE_PROGRAM), body(nullptr) {}
	};

	/// Use of a variable, argument, uniform or built-in, or a called name.
	struct VariableNode : public Node {
		/// True only on the variable node of a uniform declaration.
		bool uniform;
		/// Type found for the name.
		DataType datatype_cache;
		/// The name.
		StringName name;

		/// datatype_cache.
		DataType get_datatype() const override { return datatype_cache; }

		/// An unnamed void variable, not a uniform.
		VariableNode() :
				Node(TYPE_VARIABLE), uniform(false), datatype_cache(TYPE_VOID) {}
	};

	/// A literal or a computed constant.
	struct ConstantNode : public Node {
		/// Type of the value.
		DataType datatype;
		/// The value (see Uniform for the representation by type).
		Variant value;

		/// datatype.
		DataType get_datatype() const override { return datatype; }

		/// A void constant with a NIL value.
		ConstantNode() :
				Node(TYPE_CONSTANT), datatype(TYPE_VOID) {}
	};

	/// An operator, call or constructor with its arguments.
	struct OperatorNode : public Node {
		/// Result type found when the node was validated.
		DataType return_cache;
		/// The operation.
		Operator op;
		/// Operands; for OP_CALL/OP_CONSTRUCT the first is the called name.
		Vector<Node *> arguments;

		/// return_cache.
		DataType get_datatype() const override { return return_cache; }

		/// A void OP_ASSIGN with no arguments.
		OperatorNode() :
				Node(TYPE_OPERATOR), return_cache(TYPE_VOID), op(OP_ASSIGN) {}
	};

	/// An if (condition, then, optional else) or a return (optional value).
	struct ControlFlowNode : public Node {
		/// if or return.
		FlowOperation flow_op;
		/// Condition and branches, or the returned expression.
		Vector<Node *> statements;

		/// An if with no statements.
		ControlFlowNode() :
				Node(TYPE_CONTROL_FLOW), flow_op(FLOW_OP_IF) {}
	};

	/// Member access or swizzle on an operand.
	struct MemberNode : public Node {
		/// Type of the operand.
		DataType basetype;
		/// Result type.
		DataType datatype;
		/// Member text as written.
		StringName name;
		/// The operand.
		Node *owner;

		/// datatype.
		DataType get_datatype() const override { return datatype; }

		/// A void member of nothing.
		MemberNode() :
				Node(TYPE_MEMBER), basetype(TYPE_VOID), datatype(TYPE_VOID), owner(nullptr) {}
	};

	/// The back end's callback: gets the finished tree, keeps no node pointer.
	typedef Error (*CompileFunc)(void *p_userdata, ProgramNode *p_program);

	/// One entry of the expression parser's flat list.
	struct Expression {
		/// Whether the entry is an operator.
		bool is_op;
		union {
			/// The operator's token (a prefix "-" as TK_OP_NEG), when is_op.
			TokenType op;
			/// The operand, when not is_op.
			Node *node;
		};

		/// An operand entry with no node.
		Expression() :
				is_op(false), node(nullptr) {}
	};

	/// The working record of one parse: token cursor, error slot, and the
	/// list that owns every node made.
	struct Parser {
		/// The whole token list.
		Vector<Token> tokens;
		/// Index of the current token.
		int pos;
		/// Last error message set.
		String error;
		/// Root of the tree being built.
		ProgramNode *program;
		/// Every node made by this parse, in creation order; owns them.
		Vector<Node *> nodegc;
		/// The blocks the nodes are placed in: one allocation per block
		/// rather than per node, all freed together by clear_nodes.
		Vector<void *> node_blocks;
		/// Bytes taken of the last block.
		size_t node_block_used;

		/// Token at pos + ofs; a TK_ERROR token with no text outside the list.
		/// A reference, so reading a token costs no copy of its name.
		const Token &get_token(int ofs = 0) const;
		/// Type of get_token(ofs).
		TokenType get_token_type(int ofs = 0) const {
			// Inline: the parser asks for the next token's type at every step.
			const int64_t idx = int64_t(pos) + ofs;
			if (idx < 0 || idx >= tokens.size()) {
				return TK_ERROR;
			}
			return tokens.ptr()[idx].type;
		}
		/// Moves the cursor by p_amount.
		void advance(int p_amount = 1) { pos += p_amount; }
		/// Whether the cursor is at or past the end.
		bool is_at_end() const { return pos >= tokens.size(); }
		/// Stores an error message; the last call wins.
		void set_error(const String &p_error);
		/// The message, and the line and column of the current token (0 and 0
		/// past the end).
		void get_error(String *r_error, int *r_line, int *r_column) const;

		/// Makes a node of class T under p_parent; the parser owns it.
		template <class T>
		T *create_node(Node *p_parent) {
			static_assert(sizeof(T) <= NODE_BLOCK_SIZE, "node class larger than a node block");
			void *mem = alloc_node_memory(sizeof(T));
			ERR_FAIL_NULL_V(mem, nullptr);
			T *n = new (mem) T;
			nodegc.push_back(n);
			n->parent = p_parent;
			return n;
		}

		/// Destroys every node made so far, in creation order, and frees
		/// their blocks.
		void clear_nodes();

		/// Bytes per node block.
		static const size_t NODE_BLOCK_SIZE = 16384;
		/// Room for p_size bytes of one node, aligned for any node class;
		/// null (reported) when memory runs out.
		void *alloc_node_memory(size_t p_size);

		/// Copies the token list; cursor at 0, no error, no nodes.
		explicit Parser(const Vector<Token> &p_tokens);
		/// Frees any node still owned, so no path of a parse can leak.
		~Parser();

	private:
		Parser(const Parser &) = delete;
		Parser &operator=(const Parser &) = delete;
	};

	/// One built-in variable of a shader type; a table ends with a null name.
	struct BuiltinsDef {
		/// Variable name, null on the end row.
		const char *name;
		/// Its type.
		DataType type;
	};

	/// One signature of a built-in function or constructor; unused argument
	/// slots are TYPE_VOID; the table ends with a null name.
	struct IntrinsicFuncDef {
		enum {
			/// Argument slots per row.
			MAX_ARGS = 5
		};
		/// Function name, null on the end row.
		const char *name;
		/// Result type.
		DataType rettype;
		/// Argument types; the count is the slots before the first TYPE_VOID.
		DataType args[MAX_ARGS];
	};

	/// One signature of an operator; the table ends with op OP_MAX.
	struct OperatorDef {
		enum {
			/// Argument slots per row; a unary operator's second is TYPE_VOID.
			MAX_ARGS = 2
		};
		/// The operator.
		Operator op;
		/// Result type.
		DataType rettype;
		/// Argument types.
		DataType args[MAX_ARGS];
	};

	/// Built-in variables of SHADER_MATERIAL_VERTEX.
	static const BuiltinsDef vertex_builtins_defs[];
	/// Built-in variables of SHADER_MATERIAL_FRAGMENT.
	static const BuiltinsDef fragment_builtins_defs[];
	/// Built-in variables of SHADER_MATERIAL_LIGHT.
	static const BuiltinsDef light_builtins_defs[];
	/// Built-in variables of SHADER_CANVAS_ITEM_VERTEX.
	static const BuiltinsDef ci_vertex_builtins_defs[];
	/// Built-in variables of SHADER_CANVAS_ITEM_FRAGMENT.
	static const BuiltinsDef ci_fragment_builtins_defs[];
	/// Built-in variables of SHADER_CANVAS_ITEM_LIGHT.
	static const BuiltinsDef ci_light_builtins_defs[];
	/// Built-in variables of SHADER_POST_PROCESS.
	static const BuiltinsDef postprocess_fragment_builtins_defs[];
	/// Built-in functions and constructors, 135 rows.
	static const IntrinsicFuncDef intrinsic_func_defs[];
	/// Operator signatures, 106 rows.
	static const OperatorDef operator_defs[];
	/// Row numbers of intrinsic_func_defs named p_name, in table order, into
	/// r_rows; their count, 0 when no built-in function has that name.
	static int get_intrinsic_rows(const StringName &p_name, const int **r_rows);
	/// Row numbers of operator_defs for p_op, in table order, into r_rows;
	/// their count.
	static int get_operator_rows(Operator p_op, const int **r_rows);
	/// Operator texts for messages, indexed by Operator.
	static const char *op_names[OP_MAX];

	// ---- Types and tokens ----

	/// Whether p_type is TK_TYPE_VOID through TK_TYPE_COLOR.
	static bool is_token_datatype(TokenType p_type);
	/// Whether p_type is TK_TYPE_BOOL through TK_TYPE_COLOR.
	static bool is_token_nonvoid_datatype(TokenType p_type);
	/// Data type of a type keyword ("color" is TYPE_VEC4); TYPE_VOID otherwise.
	static DataType get_token_datatype(TokenType p_type);
	/// Text of a data type; empty when out of range.
	static String get_datatype_name(DataType p_type);
	/// Whether p_type is TK_OP_EQUAL through TK_OP_ASSIGN_DIV.
	static bool is_token_operator(TokenType p_type);
	/// Operator of an operator token; OP_MAX after a failed check otherwise.
	static Operator get_token_operator(TokenType p_type);

	// ---- Tokenizer ----

	/// Reads one token at p_text (p_len code points remain; reading beyond
	/// gives code point 0). r_chars gets the code points covered (>= 1);
	/// r_line is raised once per line break consumed. With r_text_is_range
	/// given, an identifier or number comes back without its text and
	/// *r_text_is_range is set: the text is p_text[0, r_chars), for a caller
	/// that interns it more cheaply itself.
	static Token read_token(const CharType *p_text, int p_len, int &r_line, int &r_chars, bool *r_text_is_range = nullptr);
	/// Appends the tokens of p_text to p_tokens. With r_error given, the
	/// first error fills r_error and r_err_line (required then) and returns
	/// ERR_COMPILATION_FAILED; without it error tokens are appended like any
	/// other. r_err_column is never written.
	static Error tokenize(const String &p_text, Vector<Token> *p_tokens, String *r_error, int *r_err_line, int *r_err_column);
	/// Listing of the tokens of p_code, one line each, or the error text.
	static String lex_debug(const String &p_code);

	// ---- Syntax tree ----

	/// Type an expression node stands for; TYPE_VOID after a failed check for
	/// a program, block or control-flow node.
	static DataType compute_node_type(Node *p_node);

	// ---- Parser ----

	/// Tokenizes and parses p_code as a shader of p_type, hands the tree to
	/// p_compile_func (may be null), frees it; first error in the out-params.
	static Error compile(const String &p_code, ShaderType p_type, CompileFunc p_compile_func, void *p_userdata, String *r_error, int *r_err_line, int *r_err_column);
	/// compile on an already made token list.
	static Error parse(const Vector<Token> &p_tokens, ShaderType p_type, CompileFunc p_compile_func, void *p_userdata, String *r_error, int *r_err_line, int *r_err_column);
	/// Parses statements and declarations into p_block up to its "}" (or the
	/// end, for the main code).
	static Error parse_block(Parser &parser, BlockNode *p_block);
	/// One statement under p_parent; r_statement null for an empty one.
	static Error parse_statement(Parser &parser, Node *p_parent, Node **r_statement);
	/// An if with its condition and branches.
	static Error parse_flow_if(Parser &parser, Node *p_parent, Node **r_statement);
	/// A return inside a function.
	static Error parse_flow_return(Parser &parser, Node *p_parent, Node **r_statement);
	/// A function definition at the top level of the main code.
	static Error parse_function(Parser &parser, BlockNode *p_block);
	/// A local or uniform declaration with its declarators.
	static Error parse_variable_declaration(Parser &parser, BlockNode *p_block);
	/// Whether p_identifier is taken where p_node stands (scope chain,
	/// built-ins, uniforms, functions, built-in function names).
	static bool test_existing_identifier(Node *p_node, const StringName &p_identifier);
	/// Whether the cursor is at a type keyword, an identifier and "(".
	static bool parser_is_at_function(Parser &parser);
	/// One typed expression at the cursor, under p_parent.
	static Error parse_expression(Parser &parser, Node *p_parent, Node **r_expr);

	// ---- Built-ins and checks ----

	/// Built-in variable table of p_type; null outside the seven types.
	static const BuiltinsDef *get_builtins_defs(ShaderType p_type);
	/// Types p_func against operator_defs: p_func, a computed constant that
	/// replaces it, or null when invalid.
	static Node *validate_operator(Parser &parser, OperatorNode *p_func);
	/// The same for an OP_CALL or OP_CONSTRUCT node.
	static Node *validate_function_call(Parser &parser, OperatorNode *p_func);
	/// Appends the language's words for p_type to p_keywords.
	static void get_keyword_list(ShaderType p_type, List<String> *p_keywords);

private:
	ShaderLanguage() = delete;
};

#endif // VARLO_SERVERS_VISUAL_SHADER_LANGUAGE_H
