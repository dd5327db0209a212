// Placeholder bodies for the parser, the built-in tables and the two type
// checks, so the front end links before they land. The parser's files
// replace this whole file: delete it when shader_language_parser.cpp and
// shader_language_builtins.cpp define these members.
#include "servers/visual/shader_language.h"

// Lets callers of the shader compiler link and run with no parser behind it: compile, parse and
// the parsing steps report ERR_UNAVAILABLE, and the lookups answer null, false or OP_MAX. The
// tables hold one closing row apiece, with a null name or OP_MAX, so a scan that stops there finds
// no entries. None of the functions keeps state between calls, so their order does not matter.
const ShaderLanguage::BuiltinsDef ShaderLanguage::vertex_builtins_defs[] = { { nullptr, TYPE_VOID } };
const ShaderLanguage::BuiltinsDef ShaderLanguage::fragment_builtins_defs[] = { { nullptr, TYPE_VOID } };
const ShaderLanguage::BuiltinsDef ShaderLanguage::light_builtins_defs[] = { { nullptr, TYPE_VOID } };
const ShaderLanguage::BuiltinsDef ShaderLanguage::ci_vertex_builtins_defs[] = { { nullptr, TYPE_VOID } };
const ShaderLanguage::BuiltinsDef ShaderLanguage::ci_fragment_builtins_defs[] = { { nullptr, TYPE_VOID } };
const ShaderLanguage::BuiltinsDef ShaderLanguage::ci_light_builtins_defs[] = { { nullptr, TYPE_VOID } };
const ShaderLanguage::BuiltinsDef ShaderLanguage::postprocess_fragment_builtins_defs[] = { { nullptr, TYPE_VOID } };
const ShaderLanguage::IntrinsicFuncDef ShaderLanguage::intrinsic_func_defs[] = { { nullptr, TYPE_VOID, { TYPE_VOID, TYPE_VOID, TYPE_VOID, TYPE_VOID, TYPE_VOID } } };
const ShaderLanguage::OperatorDef ShaderLanguage::operator_defs[] = { { OP_MAX, TYPE_VOID, { TYPE_VOID, TYPE_VOID } } };
// The position of a string is its Operator value, so the strings must stay in enum order. The
// minus sign stands at index 2 and again at index 9, so a name alone does not identify an
// operator.
const char *ShaderLanguage::op_names[OP_MAX] = {
	"=", "+", "-", "*", "/", "+=", "-=", "*=", "/=", "-", "!", "==", "!=", "<=", ">=", "<", ">", "||", "&&", "call", "()"
};

bool ShaderLanguage::is_token_operator(TokenType p_type) {
	// Relies on the operator tokens being contiguous in TokenType, both ends included: a token
	// inserted between the two counts as an operator.
	return p_type >= TK_OP_EQUAL && p_type <= TK_OP_ASSIGN_DIV;
}

ShaderLanguage::Operator ShaderLanguage::get_token_operator(TokenType) {
	return OP_MAX;
}

Error ShaderLanguage::compile(const String &, ShaderType, CompileFunc, void *, String *r_error, int *r_err_line, int *r_err_column) {
	// The three out pointers are optional and tested separately. The compile callback is never
	// called.
	if (r_error) {
		*r_error = "Shader parser not available";
	}
	if (r_err_line) {
		*r_err_line = 0;
	}
	if (r_err_column) {
		*r_err_column = 0;
	}
	return ERR_UNAVAILABLE;
}

Error ShaderLanguage::parse(const Vector<Token> &, ShaderType p_type, CompileFunc p_compile_func, void *p_userdata, String *r_error, int *r_err_line, int *r_err_column) {
	// The tokens are dropped, so the caller gets the same error, message and 0, 0 position as from
	// compile.
	return compile(String(), p_type, p_compile_func, p_userdata, r_error, r_err_line, r_err_column);
}

Error ShaderLanguage::parse_block(Parser &, BlockNode *) {
	return ERR_UNAVAILABLE;
}

// Unlike compile's out pointers, r_statement is written without a test and must not be null.
// Clearing it keeps a caller from following a stale node after the error.
Error ShaderLanguage::parse_statement(Parser &, Node *, Node **r_statement) {
	*r_statement = nullptr;
	return ERR_UNAVAILABLE;
}

Error ShaderLanguage::parse_flow_if(Parser &, Node *, Node **r_statement) {
	*r_statement = nullptr;
	return ERR_UNAVAILABLE;
}

Error ShaderLanguage::parse_flow_return(Parser &, Node *, Node **r_statement) {
	*r_statement = nullptr;
	return ERR_UNAVAILABLE;
}

Error ShaderLanguage::parse_function(Parser &, BlockNode *) {
	return ERR_UNAVAILABLE;
}

Error ShaderLanguage::parse_variable_declaration(Parser &, BlockNode *) {
	return ERR_UNAVAILABLE;
}

bool ShaderLanguage::test_existing_identifier(Node *, const StringName &) {
	return false;
}

bool ShaderLanguage::parser_is_at_function(Parser &) {
	return false;
}

Error ShaderLanguage::parse_expression(Parser &, Node *, Node **r_expr) {
	*r_expr = nullptr;
	return ERR_UNAVAILABLE;
}

const ShaderLanguage::BuiltinsDef *ShaderLanguage::get_builtins_defs(ShaderType) {
	return nullptr;
}

ShaderLanguage::Node *ShaderLanguage::validate_operator(Parser &, OperatorNode *) {
	return nullptr;
}

ShaderLanguage::Node *ShaderLanguage::validate_function_call(Parser &, OperatorNode *) {
	return nullptr;
}

void ShaderLanguage::get_keyword_list(ShaderType, List<String> *) {
}
