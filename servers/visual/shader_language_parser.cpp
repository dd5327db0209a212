/*************************************************************************/
/*  shader_language_parser.cpp                                           */
/*************************************************************************/
// The shading language's parser: programs, functions, statements,
// declarations and expressions, building the typed tree that compile hands
// to its callback.
//
// Index:
//   parse context (nesting limit, shader type) ..... ShaderParseContext
//   assignment targets (read-only names) .......... shader_parser_check_assign_target
//   compile, parse
//   parse_block, parse_statement, parse_flow_if, parse_flow_return
//   parse_function, parse_variable_declaration
//   test_existing_identifier, parser_is_at_function
//   operator tokens ............................... is_token_operator, get_token_operator
//   parse_expression
//
// The parser recurses on blocks, statements, parenthesized expressions and
// call arguments, and the translator recurses on the tree it builds; both
// run on the caller's stack, so nesting is bounded here with a clear error
// instead of letting hostile input overflow the stack. A flat chain of
// binary operators (a + b + c ..., as shader graphs write them) is no
// nesting: the parser reads and reduces it in loops, and the tree walks
// follow its left spine in a loop too (see the walk depth below), so its
// length is bounded only by memory.
//
// Things the GL compiler would reject are refused here, with a line,
// because GLSL gives them no meaning: assignments to names that are
// read-only in the built-in GL programs (uniforms, varyings seen from
// fragment code, GL inputs), assignments to something that is no variable,
// swizzles with a repeated component on the left of an assignment, and the
// names no GL program of the shader type has (POSITION outside vertex code,
// texpos anywhere, texscreen in vertex code). Post-process shaders are
// never turned into GLSL, so their names stay as they are.
#include "servers/visual/shader_language.h"

#include "core/error_macros.h"
#include "core/print_string.h"

#include <vector>

namespace {

// Deep enough for any hand-written shader; shallow enough that the parser
// and the translator's tree walk stay far inside a thread's stack, also
// under the sanitizers.
const int SHADER_PARSER_MAX_NESTING = 128;
// Operator priorities run from 0 (unary) to this (assignments).
const int SHADER_PARSER_MAX_PRIORITY = 11;

// State of the parse under way on this thread that the tree has no field
// for: the shader type (for the read-only names), the nesting depth, and
// the walk depth of the expression parse_expression returned last.
//
// Walk depth: how deep a tree walk that loops down the left operands of
// binary operators recurses into an expression: 1 for a leaf, one more than
// the operand for a unary operator or member, one more than the deepest
// argument for a call, and for a binary operator the larger of its left
// operand's depth and one more than its right operand's. A flat chain has
// depth 2, however long; a unary chain or right-nested parentheses grow it.
struct ShaderParseContext {
	ShaderLanguage::ShaderType type = ShaderLanguage::SHADER_POST_PROCESS;
	bool type_known = false;
	int nesting = 0;
	int last_expression_depth = 1;
	// The flat lists of every parse_expression under way, stacked: each
	// call works on the tail from where it started, and a nested call (an
	// operand in parentheses, an argument) pushes after it and leaves no
	// trace. One buffer for the whole parse instead of two per expression.
	std::vector<ShaderLanguage::Expression> expression_stack;
	std::vector<int> depth_stack;
};

// The tail of one of the context's stacks that belongs to one
// parse_expression call; dropped again when the call returns.
template <class T>
class ShaderParseStackTail {
	std::vector<T> &stack;
	const size_t base;

public:
	explicit ShaderParseStackTail(std::vector<T> &p_stack) :
			stack(p_stack), base(p_stack.size()) {}
	~ShaderParseStackTail() { stack.resize(base); }
	int size() const { return int(stack.size() - base); }
	T &operator[](int p_idx) { return stack[base + p_idx]; }
	void push_back(const T &p_value) { stack.push_back(p_value); }
	// Keeps the first p_size entries of the tail.
	void shrink(int p_size) { stack.erase(stack.begin() + (base + p_size), stack.end()); }
};

thread_local ShaderParseContext *shader_parse_context_current = nullptr;

ShaderParseContext &shader_parse_context() {
	// Parts of the parser called on their own (outside parse) still get a
	// nesting bound.
	thread_local ShaderParseContext fallback;
	return shader_parse_context_current ? *shader_parse_context_current : fallback;
}

// Counts one level of nesting for as long as it lives.
struct ShaderParseNesting {
	ShaderParseContext &ctx;
	explicit ShaderParseNesting(ShaderParseContext &p_ctx) :
			ctx(p_ctx) { ctx.nesting++; }
	~ShaderParseNesting() { ctx.nesting--; }
	bool too_deep() const { return ctx.nesting > SHADER_PARSER_MAX_NESTING; }
};

const char *const SHADER_PARSER_NESTING_ERROR = "Code nested too deeply (blocks, statements, parentheses or operators)";

// Built-in names that the GL programs hold in read-only storage (uniforms,
// attributes, varyings read by fragment code, GL inputs). The translator
// spells them as those GLSL names; writing them would not compile.
const char *const shader_parser_readonly_material_vertex[] = { "BONES", "WEIGHTS", "WORLD_MATRIX", "INV_CAMERA_MATRIX", "PROJECTION_MATRIX", "INSTANCE_ID", "TIME", nullptr };
const char *const shader_parser_readonly_material_fragment[] = { "POSITION", "VAR1", "VAR2", "POINT_COORD", "INV_CAMERA_MATRIX", "TIME", nullptr };
const char *const shader_parser_readonly_material_light[] = { "LIGHT_DIFFUSE", "LIGHT_SPECULAR", "POINT_COORD", "TIME", nullptr };
const char *const shader_parser_readonly_canvas_vertex[] = { "WORLD_MATRIX", "PROJECTION_MATRIX", "EXTRA_MATRIX", "TIME", nullptr };
const char *const shader_parser_readonly_canvas_fragment[] = { "SRC_COLOR", "POSITION", "UV", "TEXTURE", "TEXTURE_PIXEL_SIZE", "VAR1", "VAR2", "POINT_COORD", "TIME", nullptr };
const char *const shader_parser_readonly_canvas_light[] = { "POSITION", "UV", "TEXTURE", "TEXTURE_PIXEL_SIZE", "VAR1", "VAR2", "LIGHT_HEIGHT", "POINT_COORD", "TIME", nullptr };
const char *const shader_parser_readonly_post_process[] = { "IN_COLOR", "IN_POSITION", "SCREEN_POS", "SCREEN_TEXEL_SIZE", "TIME", nullptr };

const char *const *shader_parser_readonly_names(ShaderLanguage::ShaderType p_type) {
	switch (p_type) {
		case ShaderLanguage::SHADER_MATERIAL_VERTEX: return shader_parser_readonly_material_vertex;
		case ShaderLanguage::SHADER_MATERIAL_FRAGMENT: return shader_parser_readonly_material_fragment;
		case ShaderLanguage::SHADER_MATERIAL_LIGHT: return shader_parser_readonly_material_light;
		case ShaderLanguage::SHADER_CANVAS_ITEM_VERTEX: return shader_parser_readonly_canvas_vertex;
		case ShaderLanguage::SHADER_CANVAS_ITEM_FRAGMENT: return shader_parser_readonly_canvas_fragment;
		case ShaderLanguage::SHADER_CANVAS_ITEM_LIGHT: return shader_parser_readonly_canvas_light;
		case ShaderLanguage::SHADER_POST_PROCESS: return shader_parser_readonly_post_process;
	}
	return nullptr;
}

bool shader_parser_is_assign_op(ShaderLanguage::Operator p_op) {
	return p_op == ShaderLanguage::OP_ASSIGN || p_op == ShaderLanguage::OP_ASSIGN_ADD || p_op == ShaderLanguage::OP_ASSIGN_SUB || p_op == ShaderLanguage::OP_ASSIGN_MUL || p_op == ShaderLanguage::OP_ASSIGN_DIV;
}

// Whether p_name, as seen from p_from, resolves to a uniform or to a
// read-only built-in (locals and arguments shadow nothing: names are
// unique along a scope chain, so the first hit decides).
bool shader_parser_is_readonly(ShaderLanguage::Node *p_from, const StringName &p_name) {
	typedef ShaderLanguage SL;
	for (SL::Node *n = p_from; n; n = n->parent) {
		if (n->type == SL::Node::TYPE_BLOCK) {
			if (static_cast<SL::BlockNode *>(n)->variables.has(p_name))
				return false;
		} else if (n->type == SL::Node::TYPE_FUNCTION) {
			SL::FunctionNode *f = static_cast<SL::FunctionNode *>(n);
			for (int i = 0; i < f->arguments.size(); i++) {
				if (f->arguments[i].name == p_name)
					return false;
			}
		} else if (n->type == SL::Node::TYPE_PROGRAM) {
			SL::ProgramNode *prog = static_cast<SL::ProgramNode *>(n);
			if (prog->builtin_variables.has(p_name)) {
				const ShaderParseContext &ctx = shader_parse_context();
				if (!ctx.type_known)
					return false;
				const char *const *names = shader_parser_readonly_names(ctx.type);
				for (int i = 0; names && names[i]; i++) {
					if (p_name == names[i])
						return true;
				}
				return false;
			}
			return prog->uniforms.has(p_name);
		}
	}
	return false;
}

// Checks the left operand of an assignment; an empty text when it can be
// written, else the message.
String shader_parser_check_assign_target(ShaderLanguage::Node *p_parent, ShaderLanguage::Node *p_target) {
	typedef ShaderLanguage SL;
	SL::Node *var = p_target;
	if (p_target->type == SL::Node::TYPE_MEMBER) {
		SL::MemberNode *member = static_cast<SL::MemberNode *>(p_target);
		const String text = member->name;
		// A swizzle that names one component twice would write it twice.
		if (member->basetype >= SL::TYPE_VEC2 && member->basetype <= SL::TYPE_VEC4) {
			int seen[4] = { 0, 0, 0, 0 };
			for (int i = 0; i < text.length(); i++) {
				int c = -1;
				switch (text[i]) {
					case 'x':
					case 'r': c = 0; break;
					case 'y':
					case 'g': c = 1; break;
					case 'z':
					case 'b': c = 2; break;
					case 'w':
					case 'a': c = 3; break;
					default: break;
				}
				if (c >= 0 && seen[c]++)
					return String("Repeated component in assignment to member: .") + text;
			}
		}
		var = member->owner;
	}
	if (!var || var->type != SL::Node::TYPE_VARIABLE)
		return "Assignment to an expression that is not a variable";
	const StringName &name = static_cast<SL::VariableNode *>(var)->name;
	if (shader_parser_is_readonly(p_parent, name))
		return String("Assignment to read-only variable: ") + String(name);
	return String();
}

// Whether p_name is the literal p_text whose hash is p_hash: names that are
// not it are told apart by the hash they hold, without reading the text.
inline bool shader_parser_name_is(const StringName &p_name, const char *p_text, uint32_t p_hash) {
	return p_name.hash() == p_hash && p_name == p_text;
}

// POSITION is gl_Position, which only vertex shaders have; the fragment and
// light types list it but give it no other meaning, so reading or writing
// it there could never become GLSL.
bool shader_parser_is_position_unusable(const StringName &p_name) {
	const ShaderParseContext &ctx = shader_parse_context();
	if (!ctx.type_known || ctx.type == ShaderLanguage::SHADER_MATERIAL_VERTEX || ctx.type == ShaderLanguage::SHADER_CANVAS_ITEM_VERTEX)
		return false;
	static const uint32_t position_hash = String::hash("POSITION");
	return shader_parser_name_is(p_name, "POSITION", position_hash);
}

// The message prefix for a built-in function that no GL program can run in
// the shader type being parsed, or null when it can be called: texpos has
// no GLSL counterpart at all, and texscreen reads the screen copy that only
// exists while fragments are drawn.
const char *shader_parser_unusable_function(const StringName &p_name) {
	static const uint32_t texpos_hash = String::hash("texpos");
	static const uint32_t texscreen_hash = String::hash("texscreen");
	if (shader_parser_name_is(p_name, "texpos", texpos_hash))
		return "Function not available in any shader type: ";
	const ShaderParseContext &ctx = shader_parse_context();
	if (ctx.type_known && (ctx.type == ShaderLanguage::SHADER_MATERIAL_VERTEX || ctx.type == ShaderLanguage::SHADER_CANVAS_ITEM_VERTEX) && shader_parser_name_is(p_name, "texscreen", texscreen_hash))
		return "Function not available in vertex code: ";
	return nullptr;
}

// Zero value of a declared type; "color" declarations start opaque black.
Variant shader_parser_zero_value(ShaderLanguage::DataType p_type, bool p_color, bool p_uniform) {
	typedef ShaderLanguage SL;
	switch (p_type) {
		case SL::TYPE_BOOL: return false;
		case SL::TYPE_FLOAT: return 0.0;
		case SL::TYPE_VEC2: return Vector2();
		case SL::TYPE_VEC3: return Vector3();
		case SL::TYPE_VEC4:
			if (p_color && p_uniform)
				return Color(0, 0, 0, 1);
			// A local "color" keeps the vec4 representation the translator
			// reads, with the same opaque black.
			return p_color ? Plane(0, 0, 0, 1) : Plane();
		case SL::TYPE_MAT2: return Matrix32();
		case SL::TYPE_MAT3: return Matrix3();
		case SL::TYPE_MAT4: return Transform();
		case SL::TYPE_TEXTURE:
		case SL::TYPE_CUBEMAP: return RID();
		default: return Variant();
	}
}

// Member access: the result type of p_member on an operand of p_type, or
// TYPE_VOID when it does not fit.
ShaderLanguage::DataType shader_parser_member_type(ShaderLanguage::DataType p_type, const String &p_member) {
	typedef ShaderLanguage SL;
	const int len = p_member.length();
	const char *letters = nullptr;
	int max_len = 0;
	switch (p_type) {
		case SL::TYPE_VEC2:
			letters = "rgxy";
			max_len = 2;
			break;
		case SL::TYPE_VEC3:
			letters = "rgbxyz";
			max_len = 3;
			break;
		case SL::TYPE_VEC4:
			letters = "rgbaxyzw";
			max_len = 4;
			break;
		case SL::TYPE_MAT2:
			letters = "xy";
			max_len = 1;
			break;
		case SL::TYPE_MAT3:
			letters = "xyz";
			max_len = 1;
			break;
		case SL::TYPE_MAT4:
			letters = "xyzw";
			max_len = 1;
			break;
		default: return SL::TYPE_VOID;
	}
	if (len < 1 || len > max_len)
		return SL::TYPE_VOID;
	for (int i = 0; i < len; i++) {
		bool ok = false;
		for (const char *l = letters; *l; l++) {
			if (p_member[i] == CharType(*l)) {
				ok = true;
				break;
			}
		}
		if (!ok)
			return SL::TYPE_VOID;
	}
	switch (p_type) {
		case SL::TYPE_MAT2: return SL::TYPE_VEC2;
		case SL::TYPE_MAT3: return SL::TYPE_VEC3;
		case SL::TYPE_MAT4: return SL::TYPE_VEC4;
		default: break;
	}
	static const SL::DataType by_len[5] = { SL::TYPE_VOID, SL::TYPE_FLOAT, SL::TYPE_VEC2, SL::TYPE_VEC3, SL::TYPE_VEC4 };
	return by_len[len];
}

int shader_parser_priority(ShaderLanguage::TokenType p_op, bool *r_unary) {
	typedef ShaderLanguage SL;
	*r_unary = false;
	switch (p_op) {
		case SL::TK_OP_NOT:
		case SL::TK_OP_NEG: *r_unary = true; return 0;
		case SL::TK_OP_MUL:
		case SL::TK_OP_DIV: return 1;
		case SL::TK_OP_ADD:
		case SL::TK_OP_SUB: return 2;
		case SL::TK_OP_LESS:
		case SL::TK_OP_LESS_EQUAL:
		case SL::TK_OP_GREATER:
		case SL::TK_OP_GREATER_EQUAL: return 4;
		case SL::TK_OP_EQUAL:
		case SL::TK_OP_NOT_EQUAL: return 5;
		case SL::TK_OP_AND: return 8;
		case SL::TK_OP_OR: return 9;
		case SL::TK_OP_ASSIGN:
		case SL::TK_OP_ASSIGN_ADD:
		case SL::TK_OP_ASSIGN_SUB:
		case SL::TK_OP_ASSIGN_MUL:
		case SL::TK_OP_ASSIGN_DIV: return 11;
		default: return -1;
	}
}

} // namespace

const char *ShaderLanguage::op_names[OP_MAX] = {
	"=", "+", "-", "*", "/", "+=", "-=", "*=", "/=", "-", "!", "==", "!=", "<=", ">=", "<", ">", "||", "&&", "call", "()"
};

// ---------------------------------------------------------------------------
// compile, parse

Error ShaderLanguage::compile(const String &p_code, ShaderType p_type, CompileFunc p_compile_func, void *p_userdata, String *r_error, int *r_err_line, int *r_err_column) {
	ERR_FAIL_NULL_V(r_error, ERR_INVALID_PARAMETER);
	ERR_FAIL_NULL_V(r_err_line, ERR_INVALID_PARAMETER);
	ERR_FAIL_NULL_V(r_err_column, ERR_INVALID_PARAMETER);
	*r_error = String();
	*r_err_line = 0;
	*r_err_column = 0;

	Vector<Token> tokens;
	Error err = tokenize(p_code, &tokens, r_error, r_err_line, r_err_column);
	if (err != OK) {
		print_line("tokenizer error!");
		return err;
	}
	return parse(tokens, p_type, p_compile_func, p_userdata, r_error, r_err_line, r_err_column);
}

// program = { item } EOF ;
Error ShaderLanguage::parse(const Vector<Token> &p_tokens, ShaderType p_type, CompileFunc p_compile_func, void *p_userdata, String *r_error, int *r_err_line, int *r_err_column) {
	ERR_FAIL_NULL_V(r_error, ERR_INVALID_PARAMETER);
	ERR_FAIL_NULL_V(r_err_line, ERR_INVALID_PARAMETER);
	ERR_FAIL_NULL_V(r_err_column, ERR_INVALID_PARAMETER);

	// A compile started from inside a callback gets a context of its own.
	ShaderParseContext ctx;
	ctx.type = p_type;
	ctx.type_known = true;
	ShaderParseContext *outer = shader_parse_context_current;
	shader_parse_context_current = &ctx;

	Parser parser(p_tokens);
	parser.program = parser.create_node<ProgramNode>(nullptr);
	parser.program->body = parser.create_node<BlockNode>(parser.program);

	const BuiltinsDef *defs = get_builtins_defs(p_type);
	for (int i = 0; defs && defs[i].name; i++)
		parser.program->builtin_variables[defs[i].name] = defs[i].type;

	Error err = parse_block(parser, parser.program->body);
	if (err != OK) {
		parser.get_error(r_error, r_err_line, r_err_column);
	} else if (p_compile_func) {
		err = p_compile_func(p_userdata, parser.program);
	}

	shader_parse_context_current = outer;
	parser.clear_nodes();
	return err;
}

// ---------------------------------------------------------------------------
// Statements

// { item } ( "}" | EOF ) ;   (EOF only for the program's body)
// item = "uniform" declaration | function | declaration | statement ;
Error ShaderLanguage::parse_block(Parser &parser, BlockNode *p_block) {
	ShaderParseNesting nesting(shader_parse_context());
	if (nesting.too_deep()) {
		parser.set_error(SHADER_PARSER_NESTING_ERROR);
		return ERR_PARSE_ERROR;
	}
	const bool main_code = p_block->parent && p_block->parent->type == Node::TYPE_PROGRAM;

	while (true) {
		if (parser.is_at_end()) {
			if (main_code)
				return OK;
			parser.set_error("Unexpected End of File");
			return ERR_PARSE_ERROR;
		}

		const TokenType tt = parser.get_token_type();
		Error err = OK;
		if (tt == TK_CURLY_BRACKET_CLOSE) {
			if (main_code) {
				parser.set_error("Unexpected '}'");
				return ERR_PARSE_ERROR;
			}
			parser.advance();
			return OK;
		} else if (tt == TK_UNIFORM) {
			if (!parser.program || p_block != parser.program->body) {
				parser.set_error("Uniform only allowed in main program body.");
				return ERR_PARSE_ERROR;
			}
			parser.advance();
			err = parse_variable_declaration(parser, p_block);
		} else if (is_token_datatype(tt)) {
			if (parser_is_at_function(parser))
				err = parse_function(parser, p_block);
			else
				err = parse_variable_declaration(parser, p_block);
		} else {
			Node *statement = nullptr;
			err = parse_statement(parser, p_block, &statement);
			if (err == OK && statement)
				p_block->statements.push_back(statement);
		}
		if (err != OK)
			return err;
	}
}

// statement = "if" "(" expression ")" statement [ "else" statement ]
//           | "return" [ expression ] ";"
//           | "{" { item } "}"
//           | ";"
//           | expression ";" ;
Error ShaderLanguage::parse_statement(Parser &parser, Node *p_parent, Node **r_statement) {
	*r_statement = nullptr;
	ShaderParseNesting nesting(shader_parse_context());
	if (nesting.too_deep()) {
		parser.set_error(SHADER_PARSER_NESTING_ERROR);
		return ERR_PARSE_ERROR;
	}

	switch (parser.get_token_type()) {
		case TK_CF_IF:
			return parse_flow_if(parser, p_parent, r_statement);
		case TK_CF_RETURN:
			return parse_flow_return(parser, p_parent, r_statement);
		case TK_CURLY_BRACKET_OPEN: {
			parser.advance();
			BlockNode *block = parser.create_node<BlockNode>(p_parent);
			*r_statement = block;
			return parse_block(parser, block);
		}
		case TK_SEMICOLON:
			parser.advance();
			return OK;
		default:
			break;
	}

	Node *expr = nullptr;
	Error err = parse_expression(parser, p_parent, &expr);
	if (err != OK)
		return err;
	*r_statement = expr;
	if (parser.get_token_type() != TK_SEMICOLON) {
		parser.set_error("Expected ';'");
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// statement = "if" "(" expression ")" statement [ "else" statement ] ;
Error ShaderLanguage::parse_flow_if(Parser &parser, Node *p_parent, Node **r_statement) {
	*r_statement = nullptr;
	ControlFlowNode *cf = parser.create_node<ControlFlowNode>(p_parent);
	cf->flow_op = FLOW_OP_IF;
	parser.advance();

	if (parser.get_token_type() != TK_PARENTHESIS_OPEN) {
		parser.set_error("Expected '(' after 'if'");
		return ERR_PARSE_ERROR;
	}
	parser.advance();

	Node *condition = nullptr;
	Error err = parse_expression(parser, cf, &condition);
	if (err != OK)
		return err;
	if (compute_node_type(condition) != TYPE_BOOL) {
		parser.set_error("Expression for 'if' is not boolean");
		return ERR_PARSE_ERROR;
	}
	cf->statements.push_back(condition);

	if (parser.get_token_type() != TK_PARENTHESIS_CLOSE) {
		parser.set_error("Expected ')' after expression");
		return ERR_PARSE_ERROR;
	}
	parser.advance();

	for (int branch = 0; branch < 2; branch++) {
		Node *statement = nullptr;
		err = parse_statement(parser, cf, &statement);
		if (err != OK)
			return err;
		// An empty branch is an empty block, so every slot holds a node the
		// translator can walk.
		if (!statement)
			statement = parser.create_node<BlockNode>(cf);
		cf->statements.push_back(statement);

		if (branch == 1)
			break;
		// A single-statement branch leaves its ";" current; an "else" right
		// after it belongs to this if.
		if (parser.get_token_type() == TK_SEMICOLON && parser.get_token_type(1) == TK_CF_ELSE)
			parser.advance();
		if (parser.get_token_type() != TK_CF_ELSE)
			break;
		parser.advance();
	}

	*r_statement = cf;
	return OK;
}

// statement = "return" [ expression ] ";" ;
Error ShaderLanguage::parse_flow_return(Parser &parser, Node *p_parent, Node **r_statement) {
	*r_statement = nullptr;
	FunctionNode *function = nullptr;
	for (Node *n = p_parent; n; n = n->parent) {
		if (n->type == Node::TYPE_FUNCTION) {
			function = static_cast<FunctionNode *>(n);
			break;
		}
	}
	if (!function) {
		parser.set_error("'return' must be inside a function");
		return ERR_PARSE_ERROR;
	}

	ControlFlowNode *cf = parser.create_node<ControlFlowNode>(p_parent);
	cf->flow_op = FLOW_OP_RETURN;
	parser.advance();
	*r_statement = cf;

	if (function->return_type != TYPE_VOID) {
		Node *expr = nullptr;
		Error err = parse_expression(parser, cf, &expr);
		if (err != OK)
			return err;
		if (compute_node_type(expr) != function->return_type) {
			parser.set_error("Invalid type for 'return' expression");
			return ERR_PARSE_ERROR;
		}
		cf->statements.push_back(expr);
	}

	if (parser.get_token_type() != TK_SEMICOLON) {
		parser.set_error("Expected ';'");
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// ---------------------------------------------------------------------------
// Declarations

// function  = type IDENTIFIER "(" { [ "," ] parameter } ")" "{" { item } "}" ;
// parameter = value_type IDENTIFIER ;
Error ShaderLanguage::parse_function(Parser &parser, BlockNode *p_block) {
	if (!p_block->parent || p_block->parent->type != Node::TYPE_PROGRAM) {
		parser.set_error("Misplaced function");
		return ERR_PARSE_ERROR;
	}
	ProgramNode *program = static_cast<ProgramNode *>(p_block->parent);

	const StringName name = parser.get_token(1).text;
	if (test_existing_identifier(p_block, name)) {
		parser.set_error("Duplicate Identifier (existing variable/builtin/function): " + String(name));
		return ERR_PARSE_ERROR;
	}

	FunctionNode *function = parser.create_node<FunctionNode>(program);
	function->body = parser.create_node<BlockNode>(function);
	function->name = name;
	function->return_type = get_token_datatype(parser.get_token_type());

	ProgramNode::Function entry;
	entry.name = name;
	entry.function = function;
	program->functions.push_back(entry);

	// Past the type, the name and "(".
	parser.advance(3);
	while (parser.get_token_type() != TK_PARENTHESIS_CLOSE) {
		if (parser.get_token_type() == TK_COMMA) {
			if (!is_token_nonvoid_datatype(parser.get_token_type(1))) {
				parser.set_error("Expected Identifier or ')' following ','");
				return ERR_PARSE_ERROR;
			}
			parser.advance();
			continue;
		}
		if (!is_token_nonvoid_datatype(parser.get_token_type())) {
			parser.set_error("Invalid Argument Type");
			return ERR_PARSE_ERROR;
		}
		if (parser.get_token_type(1) != TK_INDENTIFIER) {
			parser.set_error("Expected Argument Identifier");
			return ERR_PARSE_ERROR;
		}
		const StringName arg_name = parser.get_token(1).text;
		if (test_existing_identifier(function, arg_name)) {
			parser.set_error("Duplicate Argument Identifier: " + String(arg_name));
			return ERR_DUPLICATE_SYMBOL;
		}
		FunctionNode::Argument arg;
		arg.name = arg_name;
		arg.type = get_token_datatype(parser.get_token_type());
		function->arguments.push_back(arg);
		parser.advance(2);
	}
	parser.advance();

	if (parser.get_token_type() != TK_CURLY_BRACKET_OPEN) {
		parser.set_error("Expected '{'");
		return ERR_PARSE_ERROR;
	}
	parser.advance();
	Error err = parse_block(parser, function->body);
	if (err != OK)
		return err;

	if (function->return_type != TYPE_VOID) {
		bool returns = false;
		for (const List<Node *>::Element *E = function->body->statements.front(); E; E = E->next()) {
			const Node *s = E->get();
			if (s->type == Node::TYPE_CONTROL_FLOW && static_cast<const ControlFlowNode *>(s)->flow_op == FLOW_OP_RETURN) {
				returns = true;
				break;
			}
		}
		if (!returns) {
			parser.set_error("Function must return a value (use the main block)");
			return ERR_PARSE_ERROR;
		}
	}
	return OK;
}

// declaration = type declarator { "," declarator } ";" ;   (any "uniform" already read)
// declarator  = IDENTIFIER [ "=" expression ] ;
Error ShaderLanguage::parse_variable_declaration(Parser &parser, BlockNode *p_block) {
	const bool uniform = parser.get_token_type(-1) == TK_UNIFORM;
	const TokenType type_token = parser.get_token_type();
	const DataType type = get_token_datatype(type_token);
	const bool is_color = type_token == TK_TYPE_COLOR;

	if (type == TYPE_VOID) {
		parser.set_error("Cannot Declare a 'void' Variable");
		return ERR_PARSE_ERROR;
	}
	if (!uniform && type == TYPE_TEXTURE) {
		parser.set_error("Cannot Declare a Non-Uniform Texture");
		return ERR_PARSE_ERROR;
	}
	if (!uniform && type == TYPE_CUBEMAP) {
		parser.set_error("Cannot Declare a Non-Uniform Cubemap");
		return ERR_PARSE_ERROR;
	}
	parser.advance();

	bool first = true;
	while (true) {
		if (!first) {
			if (parser.get_token_type() == TK_SEMICOLON)
				return OK;
			if (parser.get_token_type() != TK_COMMA) {
				parser.set_error("Expected ';'");
				return ERR_PARSE_ERROR;
			}
			parser.advance();
		}
		first = false;

		if (parser.get_token_type() != TK_INDENTIFIER) {
			parser.set_error("Identifier Expected");
			return ERR_PARSE_ERROR;
		}
		const StringName name = parser.get_token().text;
		if (test_existing_identifier(p_block, name)) {
			parser.set_error("Duplicate Identifier (existing variable/function): " + String(name));
			return ERR_PARSE_ERROR;
		}
		parser.advance();

		OperatorNode *assign = parser.create_node<OperatorNode>(p_block);
		assign->op = OP_ASSIGN;
		VariableNode *var = parser.create_node<VariableNode>(assign);
		var->name = name;
		var->datatype_cache = type;
		var->uniform = uniform;
		assign->arguments.push_back(var);

		Node *init = nullptr;
		if (parser.get_token_type() == TK_OP_ASSIGN) {
			parser.advance();
			Error err = parse_expression(parser, p_block, &init);
			if (err != OK)
				return err;
			if (uniform && init->type != Node::TYPE_CONSTANT) {
				parser.set_error("Uniform can only be initialized to a constant.");
				return ERR_PARSE_ERROR;
			}
			assign->arguments.push_back(init);
			// Uniforms are checked like locals: a default of another type
			// would reach the GL as a value of the wrong kind.
			if (!validate_operator(parser, assign)) {
				parser.set_error("Invalid initializer for variable: " + String(name));
				return ERR_PARSE_ERROR;
			}
		} else {
			ConstantNode *zero = parser.create_node<ConstantNode>(assign);
			zero->datatype = type;
			zero->value = shader_parser_zero_value(type, is_color, uniform);
			init = zero;
			assign->arguments.push_back(init);
		}

		if (uniform) {
			Uniform u;
			u.order = parser.program ? parser.program->uniforms.size() : 0;
			u.type = type;
			u.default_value = static_cast<ConstantNode *>(init)->value;
			if (is_color && u.default_value.get_type() == Variant::PLANE) {
				const Plane p = u.default_value;
				u.default_value = Color(p.normal.x, p.normal.y, p.normal.z, p.d);
			}
			if (parser.program)
				parser.program->uniforms[name] = u;
		} else {
			p_block->statements.push_back(assign);
			p_block->variables[name] = type;
		}
	}
}

bool ShaderLanguage::test_existing_identifier(Node *p_node, const StringName &p_identifier) {
	for (Node *n = p_node; n; n = n->parent) {
		if (n->type == Node::TYPE_BLOCK) {
			if (static_cast<BlockNode *>(n)->variables.has(p_identifier))
				return true;
		} else if (n->type == Node::TYPE_FUNCTION) {
			const FunctionNode *f = static_cast<FunctionNode *>(n);
			for (int i = 0; i < f->arguments.size(); i++) {
				if (f->arguments[i].name == p_identifier)
					return true;
			}
		} else if (n->type == Node::TYPE_PROGRAM) {
			const ProgramNode *p = static_cast<ProgramNode *>(n);
			for (int i = 0; i < p->functions.size(); i++) {
				if (p->functions[i].name == p_identifier)
					return true;
			}
			if (p->builtin_variables.has(p_identifier) || p->uniforms.has(p_identifier))
				return true;
		}
	}
	const int *rows = nullptr;
	return get_intrinsic_rows(p_identifier, &rows) > 0;
}

bool ShaderLanguage::parser_is_at_function(Parser &parser) {
	return is_token_datatype(parser.get_token_type(0)) && parser.get_token_type(1) == TK_INDENTIFIER && parser.get_token_type(2) == TK_PARENTHESIS_OPEN;
}

// ---------------------------------------------------------------------------
// Operator tokens

bool ShaderLanguage::is_token_operator(TokenType p_type) {
	return p_type >= TK_OP_EQUAL && p_type <= TK_OP_ASSIGN_DIV;
}

ShaderLanguage::Operator ShaderLanguage::get_token_operator(TokenType p_type) {
	switch (p_type) {
		case TK_OP_EQUAL: return OP_CMP_EQ;
		case TK_OP_NOT_EQUAL: return OP_CMP_NEQ;
		case TK_OP_LESS: return OP_CMP_LESS;
		case TK_OP_LESS_EQUAL: return OP_CMP_LEQ;
		case TK_OP_GREATER: return OP_CMP_GREATER;
		case TK_OP_GREATER_EQUAL: return OP_CMP_GEQ;
		case TK_OP_AND: return OP_CMP_AND;
		case TK_OP_OR: return OP_CMP_OR;
		case TK_OP_NOT: return OP_NOT;
		case TK_OP_ADD: return OP_ADD;
		case TK_OP_SUB: return OP_SUB;
		case TK_OP_MUL: return OP_MUL;
		case TK_OP_DIV: return OP_DIV;
		case TK_OP_NEG: return OP_NEG;
		case TK_OP_ASSIGN: return OP_ASSIGN;
		case TK_OP_ASSIGN_ADD: return OP_ASSIGN_ADD;
		case TK_OP_ASSIGN_SUB: return OP_ASSIGN_SUB;
		case TK_OP_ASSIGN_MUL: return OP_ASSIGN_MUL;
		case TK_OP_ASSIGN_DIV: return OP_ASSIGN_DIV;
		default: break;
	}
	ERR_FAIL_V(OP_MAX);
}

// ---------------------------------------------------------------------------
// Expressions

namespace {

typedef ShaderLanguage SL;

// A call of a built-in or declared function, or a constructor, at its name;
// r_depth: its walk depth.
Error shader_parser_call(SL::Parser &parser, SL::Node *p_parent, SL::Node **r_operand, int *r_depth) {
	ShaderParseContext &ctx = shader_parse_context();
	const SL::Token &tk = parser.get_token();
	StringName name;
	if (tk.type == SL::TK_INDENTIFIER) {
		name = tk.text;
	} else {
		ERR_FAIL_COND_V(tk.type == SL::TK_TYPE_TEXTURE || tk.type == SL::TK_TYPE_CUBEMAP, ERR_BUG);
		name = SL::get_datatype_name(SL::get_token_datatype(tk.type));
	}
	if (tk.type == SL::TK_INDENTIFIER) {
		const char *unusable = shader_parser_unusable_function(name);
		if (unusable) {
			parser.set_error(String(unusable) + String(name));
			return ERR_PARSE_ERROR;
		}
	}
	if (!SL::test_existing_identifier(p_parent, name)) {
		parser.set_error("Unknown identifier in expression: " + String(name));
		return ERR_PARSE_ERROR;
	}
	parser.advance(2);

	SL::OperatorNode *call = parser.create_node<SL::OperatorNode>(p_parent);
	call->op = tk.type == SL::TK_INDENTIFIER ? SL::OP_CALL : SL::OP_CONSTRUCT;
	SL::VariableNode *fname = parser.create_node<SL::VariableNode>(call);
	fname->name = name;
	call->arguments.push_back(fname);

	int args_depth = 0;
	if (parser.get_token_type() != SL::TK_PARENTHESIS_CLOSE) {
		while (true) {
			SL::Node *arg = nullptr;
			Error err = SL::parse_expression(parser, call, &arg);
			if (err != OK)
				return err;
			args_depth = MAX(args_depth, ctx.last_expression_depth);
			call->arguments.push_back(arg);
			if (parser.get_token_type() == SL::TK_PARENTHESIS_CLOSE)
				break;
			if (parser.get_token_type() != SL::TK_COMMA) {
				parser.set_error("Expected ',' or ')'");
				return ERR_PARSE_ERROR;
			}
			if (parser.get_token_type(1) == SL::TK_PARENTHESIS_CLOSE) {
				parser.set_error("Expression expected");
				return ERR_PARSE_ERROR;
			}
			parser.advance();
		}
	}
	parser.advance();

	*r_operand = SL::validate_function_call(parser, call);
	if (!*r_operand) {
		parser.set_error("Invalid arguments to function/constructor: " + String(name));
		return ERR_PARSE_ERROR;
	}
	*r_depth = args_depth + 1;
	return OK;
}

// The type of the variable, argument, built-in or uniform p_name seen from
// p_parent; false when there is none (an error already set when a
// built-in is out of reach).
bool shader_parser_find_variable(SL::Parser &parser, SL::Node *p_parent, const StringName &p_name, SL::DataType &r_type, bool &r_failed) {
	for (SL::Node *n = p_parent; n; n = n->parent) {
		if (n->type == SL::Node::TYPE_BLOCK) {
			const Map<StringName, SL::DataType>::Element *E = static_cast<SL::BlockNode *>(n)->variables.find(p_name);
			if (E) {
				r_type = E->get();
				return true;
			}
		} else if (n->type == SL::Node::TYPE_FUNCTION) {
			const SL::FunctionNode *f = static_cast<SL::FunctionNode *>(n);
			for (int i = 0; i < f->arguments.size(); i++) {
				if (f->arguments[i].name == p_name) {
					r_type = f->arguments[i].type;
					return true;
				}
			}
		} else if (n->type == SL::Node::TYPE_PROGRAM) {
			const SL::ProgramNode *p = static_cast<SL::ProgramNode *>(n);
			const Map<StringName, SL::DataType>::Element *B = p->builtin_variables.find(p_name);
			if (B) {
				if (shader_parser_is_position_unusable(p_name)) {
					parser.set_error("Built-in not available in fragment or light code: " + String(p_name));
					r_failed = true;
					return false;
				}
				r_type = B->get();
				return true;
			}
			const Map<StringName, SL::Uniform>::Element *U = p->uniforms.find(p_name);
			if (U) {
				r_type = U->get().type;
				return true;
			}
		}
	}
	return false;
}

// A variable, argument, built-in or uniform, at its name.
Error shader_parser_variable(SL::Parser &parser, SL::Node *p_parent, SL::Node **r_operand) {
	const StringName &name = parser.get_token().text;
	SL::DataType type = SL::TYPE_VOID;
	bool failed = false;
	if (!shader_parser_find_variable(parser, p_parent, name, type, failed)) {
		if (failed)
			return ERR_PARSE_ERROR;
		parser.set_error("Unexisting identifier in expression: " + String(name));
		return ERR_PARSE_ERROR;
	}
	SL::VariableNode *var = parser.create_node<SL::VariableNode>(p_parent);
	var->name = name;
	var->datatype_cache = type;
	*r_operand = var;
	parser.advance();
	return OK;
}

// primary = "(" expression ")" | NUMBER | "true" | "false"
//         | ( value_type | IDENTIFIER ) "(" [ expression { "," expression } ] ")"
//         | IDENTIFIER ;
// r_depth: the operand's walk depth.
Error shader_parser_primary(SL::Parser &parser, SL::Node *p_parent, SL::Node **r_operand, int *r_depth) {
	const SL::Token &tk = parser.get_token();
	if (tk.type == SL::TK_PARENTHESIS_OPEN) {
		parser.advance();
		Error err = SL::parse_expression(parser, p_parent, r_operand);
		if (err != OK)
			return err;
		*r_depth = shader_parse_context().last_expression_depth;
		if (parser.get_token_type() != SL::TK_PARENTHESIS_CLOSE) {
			parser.set_error("Expected ')' in expression");
			return ERR_PARSE_ERROR;
		}
		parser.advance();
	} else if (tk.type == SL::TK_REAL_CONSTANT) {
		SL::ConstantNode *cn = parser.create_node<SL::ConstantNode>(p_parent);
		cn->datatype = SL::TYPE_FLOAT;
		cn->value = String(tk.text).to_double();
		*r_operand = cn;
		parser.advance();
	} else if (tk.type == SL::TK_TRUE || tk.type == SL::TK_FALSE) {
		SL::ConstantNode *cn = parser.create_node<SL::ConstantNode>(p_parent);
		cn->datatype = SL::TYPE_BOOL;
		cn->value = tk.type == SL::TK_TRUE;
		*r_operand = cn;
		parser.advance();
	} else if (tk.type == SL::TK_TYPE_VOID) {
		parser.set_error("Void value not allowed in Expression");
		return ERR_PARSE_ERROR;
	} else if ((SL::is_token_nonvoid_datatype(tk.type) || tk.type == SL::TK_INDENTIFIER) && parser.get_token_type(1) == SL::TK_PARENTHESIS_OPEN) {
		return shader_parser_call(parser, p_parent, r_operand, r_depth);
	} else if (tk.type == SL::TK_INDENTIFIER) {
		return shader_parser_variable(parser, p_parent, r_operand);
	} else {
		const char *tname = tk.type >= 0 && tk.type < SL::TK_MAX ? SL::token_names[tk.type] : "";
		print_line("found bug?");
		print_line(String("misplaced token: ") + tname);
		parser.set_error(String("Error parsing expression, misplaced: ") + tname);
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// [ "." IDENTIFIER ] after an operand: one member access or swizzle at most.
Error shader_parser_member(SL::Parser &parser, SL::Node *p_parent, SL::Node **r_operand, int *r_depth) {
	if (parser.get_token_type() != SL::TK_PERIOD)
		return OK;
	if (parser.get_token_type(1) != SL::TK_INDENTIFIER) {
		parser.set_error("Expected identifier as member");
		return ERR_PARSE_ERROR;
	}
	const StringName member_name = parser.get_token(1).text;
	const SL::DataType base = SL::compute_node_type(*r_operand);
	const SL::DataType result = shader_parser_member_type(base, member_name);
	if (result == SL::TYPE_VOID) {
		parser.set_error("Invalid member for expression: ." + String(member_name));
		return ERR_PARSE_ERROR;
	}
	SL::MemberNode *member = parser.create_node<SL::MemberNode>(p_parent);
	member->basetype = base;
	member->datatype = result;
	member->name = member_name;
	member->owner = *r_operand;
	*r_operand = member;
	(*r_depth)++;
	parser.advance(2);
	return OK;
}

typedef ShaderParseStackTail<SL::Expression> ShaderParseList;
typedef ShaderParseStackTail<int> ShaderParseDepths;

// The run of prefix operators at p_at up to the operand after it, applied
// from the innermost (rightmost) out, into entry r_kept; r_at ends on the
// operand.
Error shader_parser_reduce_prefix(SL::Parser &parser, SL::Node *p_parent, ShaderParseList &expression, ShaderParseDepths &depth, int &r_at, int &r_kept) {
	const int count = expression.size();
	int operand_at = r_at + 1;
	while (operand_at < count && expression[operand_at].is_op)
		operand_at++;
	ERR_FAIL_COND_V(operand_at >= count, ERR_BUG);

	SL::Node *node = expression[operand_at].node;
	int d = depth[operand_at];
	for (int j = operand_at - 1; j >= r_at; j--) {
		SL::OperatorNode *op = parser.create_node<SL::OperatorNode>(p_parent);
		op->op = SL::get_token_operator(expression[j].op);
		op->arguments.push_back(node);
		SL::Node *result = SL::validate_operator(parser, op);
		if (!result) {
			parser.set_error(String("Invalid argument to unary operator ") + SL::op_names[op->op] + ": " + SL::get_datatype_name(SL::compute_node_type(node)));
			return ERR_PARSE_ERROR;
		}
		if (++d > SHADER_PARSER_MAX_NESTING) {
			parser.set_error(SHADER_PARSER_NESTING_ERROR);
			return ERR_PARSE_ERROR;
		}
		node = result;
	}
	expression[r_kept].is_op = false;
	expression[r_kept].node = node;
	depth[r_kept] = d;
	r_kept++;
	r_at = operand_at;
	return OK;
}

// The binary operator at entry i with the kept operand on its left (entry
// kept - 1, which becomes the result) and the entry after it on its right.
Error shader_parser_reduce_binary(SL::Parser &parser, SL::Node *p_parent, ShaderParseList &expression, ShaderParseDepths &depth, int i, int kept) {
	const int count = expression.size();
	ERR_FAIL_COND_V(kept < 1 || i + 1 >= count, ERR_BUG);
	ERR_FAIL_COND_V(expression[kept - 1].is_op || expression[i + 1].is_op, ERR_BUG);

	SL::OperatorNode *op = parser.create_node<SL::OperatorNode>(p_parent);
	op->op = SL::get_token_operator(expression[i].op);
	SL::Node *left = expression[kept - 1].node;
	SL::Node *right = expression[i + 1].node;
	op->arguments.push_back(left);
	op->arguments.push_back(right);
	SL::Node *result = SL::validate_operator(parser, op);
	if (!result) {
		parser.set_error(String("Invalid arguments to operator ") + SL::op_names[op->op] + ": " + SL::get_datatype_name(SL::compute_node_type(left)) + " and " + SL::get_datatype_name(SL::compute_node_type(right)));
		return ERR_PARSE_ERROR;
	}
	if (shader_parser_is_assign_op(op->op)) {
		const String target_error = shader_parser_check_assign_target(p_parent, left);
		if (!target_error.empty()) {
			parser.set_error(target_error);
			return ERR_PARSE_ERROR;
		}
	}
	// The walk loops down the left operand and recurses into the right.
	const int d = MAX(depth[kept - 1], depth[i + 1] + 1);
	if (d > SHADER_PARSER_MAX_NESTING) {
		parser.set_error(SHADER_PARSER_NESTING_ERROR);
		return ERR_PARSE_ERROR;
	}
	expression[kept - 1].node = result;
	depth[kept - 1] = d;
	return OK;
}

// Reduces every operator of priority p_level, leftmost first, compacting
// the list in place.
Error shader_parser_reduce_level(SL::Parser &parser, SL::Node *p_parent, ShaderParseList &expression, ShaderParseDepths &depth, int p_level) {
	const int count = expression.size();
	int kept = 0; // entries [0, kept) are the list so far
	for (int i = 0; i < count; i++) {
		bool is_unary = false;
		if (!expression[i].is_op || shader_parser_priority(expression[i].op, &is_unary) != p_level) {
			expression[kept] = expression[i];
			depth[kept] = depth[i];
			kept++;
			continue;
		}
		Error err = is_unary ? shader_parser_reduce_prefix(parser, p_parent, expression, depth, i, kept) : shader_parser_reduce_binary(parser, p_parent, expression, depth, i, kept);
		if (err != OK)
			return err;
		if (!is_unary)
			i++;
	}
	expression.shrink(kept);
	depth.shrink(kept);
	return OK;
}

} // namespace

// expression = unary { binary_op unary } ;
// unary      = { "-" | "!" } primary [ "." IDENTIFIER ] ;
Error ShaderLanguage::parse_expression(Parser &parser, Node *p_parent, Node **r_expr) {
	*r_expr = nullptr;
	ShaderParseContext &ctx = shader_parse_context();
	ShaderParseNesting nesting(ctx);
	if (nesting.too_deep()) {
		parser.set_error(SHADER_PARSER_NESTING_ERROR);
		return ERR_PARSE_ERROR;
	}

	// The flat list, and beside it the walk depth of each operand entry.
	ShaderParseList expression(ctx.expression_stack);
	ShaderParseDepths depth(ctx.depth_stack);
	// Bit p set: the list holds an operator of priority p.
	uint32_t priorities = 0;

	// ---- Read operands and operators.
	while (true) {
		// Prefix operators, then the operand itself.
		while (parser.get_token_type() == TK_OP_SUB || parser.get_token_type() == TK_OP_NOT) {
			Expression e;
			e.is_op = true;
			e.op = parser.get_token_type() == TK_OP_SUB ? TK_OP_NEG : TK_OP_NOT;
			expression.push_back(e);
			depth.push_back(0);
			priorities |= 1u;
			parser.advance();
		}

		Node *operand = nullptr;
		int operand_depth = 1;
		Error err = shader_parser_primary(parser, p_parent, &operand, &operand_depth);
		if (err == OK)
			err = shader_parser_member(parser, p_parent, &operand, &operand_depth);
		if (err != OK)
			return err;

		Expression e;
		e.is_op = false;
		e.node = operand;
		expression.push_back(e);
		depth.push_back(operand_depth);

		if (!is_token_operator(parser.get_token_type()))
			break;
		Expression op;
		op.is_op = true;
		op.op = parser.get_token_type();
		expression.push_back(op);
		depth.push_back(0);
		bool unary = false;
		const int priority = shader_parser_priority(op.op, &unary);
		// One of no priority is never reduced: the list ends as two operands.
		if (priority >= 0)
			priorities |= 1u << priority;
		parser.advance();
	}

	// ---- Reduce by priority, leftmost first among equals.
	// A reduction makes no operator and keeps the others in order, so
	// taking the lowest priority, leftmost first, comes to one left-to-right
	// pass per priority present, each compacting the list in place: linear
	// in the list's length, however long the chain.
	for (int level = 0; level <= SHADER_PARSER_MAX_PRIORITY; level++) {
		if (!(priorities & (1u << level)))
			continue;
		Error err = shader_parser_reduce_level(parser, p_parent, expression, depth, level);
		if (err != OK)
			return err;
	}
	// Two operands side by side (an operator "!" between them) are left.
	ERR_FAIL_COND_V(expression.size() != 1, ERR_BUG);

	*r_expr = expression[0].node;
	ctx.last_expression_depth = depth[0];
	return OK;
}
