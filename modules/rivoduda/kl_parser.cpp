/*************************************************************************/
/*  kl_parser.cpp                                                        */
/*************************************************************************/
// Parser entry points, the error record, the reset of all parse state and the
// nesting bound. The class, block and expression routines live in the other
// kl_parser_*.cpp files.

#include "kl_parser.h"

#include "kl_tokenizer.h"

void KLParser::_set_error(const String &p_error, int p_line, int p_column) {
	// The first error is the one reported; later ones are usually its echoes.
	if (error_set)
		return;
	error = p_error;
	error_line = p_line < 0 ? tokenizer->get_token_line(0) : p_line;
	error_column = p_column < 0 ? tokenizer->get_token_column(0) : p_column;
	error_set = true;
}

void KLParser::_set_error_at_line_end(const String &p_error) {
	if (tokenizer->get_token(0) != KLTokenizer::TK_NEWLINE) {
		_set_error(p_error);
		return;
	}
	const int line = tokenizer->get_token_line(0) - 1;
	const int column = tokenizer->get_token_line(-1) == line ? tokenizer->get_token_column(-1) : 0;
	_set_error(p_error, line, column);
}

String KLParser::_not_a_name_reason() const {
	if (tokenizer->get_token() != KLTokenizer::TK_BUILT_IN_FUNC)
		return String();
	return String(" '") + KLFunctions::get_func_name(tokenizer->get_token_built_in_func()) + "' is the name of a built-in function: give the variable another name.";
}

bool KLParser::_enter_nesting() {
	if (nesting >= MAX_NESTING) {
		_set_error("Too many nested levels (more than " + itos(MAX_NESTING) + ").");
		return false;
	}
	nesting++;
	return true;
}

void KLParser::_leave_nesting() {
	nesting--;
}

// script = class_body EOF ;
Error KLParser::_parse(const String &p_base_path) {
	base_path = p_base_path;
	clear();

	// The root class is made first so that it becomes `head`.
	ClassNode *main_class = alloc_node<ClassNode>();
	main_class->initializer = alloc_node<BlockNode>();
	main_class->initializer->parent_class = main_class;
	current_class = main_class;

	_parse_class(main_class);

	if (tokenizer->get_token(0) == KLTokenizer::TK_ERROR) {
		// A lexical error explains whatever the parser tripped on after it.
		error_set = false;
		_set_error("Parse Error: " + tokenizer->get_token_error(0), tokenizer->get_token_line(0), tokenizer->get_token_column(0));
	}

	return error_set ? ERR_PARSE_ERROR : OK;
}

Error KLParser::parse(const String &p_code, const String &p_base_path, bool p_just_validate, const String &p_self_path) {
	// _parse clears the completion and position state with the tree.
	self_path = p_self_path;

	KLTokenizerText *tt = memnew(KLTokenizerText);
	tt->set_code(p_code);

	// _parse clears `validating` again, so a validating parse preloads like
	// any other; the flag is only kept for its callers.
	validating = p_just_validate;
	tokenizer = tt;
	Error ret = _parse(p_base_path);
	memdelete(tt);
	tokenizer = nullptr;
	return ret;
}

Error KLParser::parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path, const String &p_self_path) {
	// _parse clears the completion and position state with the tree.
	self_path = p_self_path;

	KLTokenizerBuffer *tb = memnew(KLTokenizerBuffer);
	Error read_err = tb->set_code_buffer(p_bytecode);

	// A refused buffer still parses whatever the reader kept (at worst an
	// empty stream), so the parser is left in its usual after-parse state.
	tokenizer = tb;
	Error ret = _parse(p_base_path);
	memdelete(tb);
	tokenizer = nullptr;
	return read_err != OK ? read_err : ret;
}

String KLParser::get_error() const {
	return error;
}

int KLParser::get_error_line() const {
	return error_line;
}

int KLParser::get_error_column() const {
	return error_column;
}

const KLParser::Node *KLParser::get_parse_tree() const {
	return head;
}

void KLParser::clear() {
	// One walk over the allocation list frees every node exactly once, shared
	// or not; each `next` is taken before its node goes.
	while (list) {
		Node *n = list;
		list = n->next;
		memdelete(n);
	}
	head = nullptr;
	list = nullptr;

	completion_type = COMPLETION_NONE;
	completion_node = nullptr;
	completion_class = nullptr;
	completion_function = nullptr;
	completion_block = nullptr;
	current_block = nullptr;
	current_class = nullptr;
	current_function = nullptr;

	validating = false;
	error_set = false;
	tab_level.clear();
	tab_level.push_back(0);
	error_line = 0;
	error_column = 0;
	pending_newline = -1;
	parenthesis = 0;
	nesting = 0;
	current_export.type = Variant::NIL;
	error = "";
}

KLParser::CompletionType KLParser::get_completion_type() {
	return completion_type;
}

StringName KLParser::get_completion_cursor() {
	return completion_cursor;
}

int KLParser::get_completion_line() {
	return completion_line;
}

Variant::Type KLParser::get_completion_built_in_constant() {
	return completion_built_in_constant;
}

KLParser::Node *KLParser::get_completion_node() {
	return completion_node;
}

KLParser::BlockNode *KLParser::get_completion_block() {
	return completion_block;
}

KLParser::ClassNode *KLParser::get_completion_class() {
	return completion_class;
}

KLParser::FunctionNode *KLParser::get_completion_function() {
	return completion_function;
}

int KLParser::get_completion_argument_index() {
	return completion_argument;
}

KLParser::KLParser() :
		tokenizer(nullptr),
		head(nullptr),
		list(nullptr),
		validating(false),
		parenthesis(0),
		error_set(false),
		error_line(0),
		error_column(0),
		pending_newline(-1),
		current_class(nullptr),
		current_function(nullptr),
		current_block(nullptr),
		completion_type(COMPLETION_NONE),
		completion_built_in_constant(Variant::NIL),
		completion_node(nullptr),
		completion_class(nullptr),
		completion_function(nullptr),
		completion_block(nullptr),
		completion_line(0),
		completion_argument(0),
		nesting(0) {
	clear();
}

KLParser::~KLParser() {
	clear();
}
