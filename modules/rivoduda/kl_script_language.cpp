/*************************************************************************/
/*  kl_script_language.cpp                                               */
/*************************************************************************/
// The RIVoduda language singleton: global table, debugger call stack,
// identity, and the debugger's and editor's questions.
//
// Index:
//   construction ........ singleton, interned names, call stack capacity
//   global table ........ _add_global, init
//   call stack .......... enter_function, exit_function
//   identity ............ names, reserved words, delimiters
//   debugger ............ breaks and stack level queries
//   editor .............. template, function text, indentation, lists

#include "kl_script_language.h"

#include "kl_function.h"
#include "kl_instance.h"
#include "kl_native_class.h"
#include "kl_script_resource.h"

#include "kl_functions.h"
#include "kl_parser.h"
#include "kl_tokenizer.h"

#include "core/error_macros.h"
#include "core/global_constants.h"
#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/os/thread.h"

#include <map>

RIVodudaLanguage *RIVodudaLanguage::singleton = nullptr;

namespace {

// The language's own keywords, before the built-in function names.
const char *const kl_lang_reserved[] = {
	"break", "class", "continue", "const", "else", "elif", "enum", "extends",
	"for", "func", "if", "in", "null", "not", "return", "self", "while",
	"true", "false", "tool", "var", "setget", "pass", "and", "or", "export",
	"assert", "yield", "static", "float", "int"
};

const double kl_lang_pi = 3.141592653589793;

// The call stack is touched only from the main thread, so script functions
// run elsewhere stay invisible to the debugger rather than racing it.
bool kl_lang_on_main_thread() {
	return Thread::get_caller_ID() == Thread::get_main_ID();
}

} // namespace

/* ---- construction ---------------------------------------------------- */

RIVodudaLanguage::RIVodudaLanguage() {
	ERR_FAIL_COND(singleton);
	singleton = this;
	_is_singleton = true;

	strings._init = _scs_create("_init");
	strings._notification = _scs_create("_notification");
	strings._set = _scs_create("_set");
	strings._get = _scs_create("_get");
	strings._get_property_list = _scs_create("_get_property_list");
	strings._script_source = _scs_create("script/source");

	int dmcs = _GLOBAL_DEF("debug/script_max_call_stack", 1024);
	if (ScriptDebugger::get_singleton()) {
		// No script runs that deep (the program's own stack ends first); a
		// value near 2^31 overflowed the count and took gigabytes.
		if (dmcs > (1 << 20)) {
			ERR_PRINT("\"debug/script_max_call_stack\" is above 1048576: 1024 is used.");
			dmcs = 1024;
		}
		_debug_max_call_stack = dmcs < 1024 ? 1024 : dmcs;
		// One level more than the setting: the capacity counts levels the
		// debugger may show, plus the one running the break.
		_call_stack = memnew_arr(CallLevel, _debug_max_call_stack + 1);
	}
}

RIVodudaLanguage::~RIVodudaLanguage() {
	if (_call_stack)
		memdelete_arr(_call_stack);
	if (_is_singleton)
		singleton = nullptr;
}

/* ---- global table ---------------------------------------------------- */

void RIVodudaLanguage::_add_global(const StringName &p_name, const Variant &p_value) {
	const Map<StringName, int>::Element *E = globals.find(p_name);
	if (E) {
		global_array[E->get()] = p_value;
		return;
	}
	globals[p_name] = global_array.size();
	global_array.push_back(p_value);
	_global_array = global_array.ptr();
}

void RIVodudaLanguage::init() {
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++)
		_add_global(_scs_create(GlobalConstants::get_global_constant_name(i)), GlobalConstants::get_global_constant_value(i));

	_add_global(_scs_create("PI"), kl_lang_pi);

	List<String> types;
	ObjectTypeDB::get_type_list(&types);
	for (const List<String>::Element *E = types.front(); E; E = E->next()) {
		String n = E->get();
		// Classes registered with a leading "_" (wrappers of a singleton's
		// type) are exposed without it.
		if (n.begins_with("_"))
			n = n.substr(1, n.length() - 1);
		if (globals.has(n))
			continue;
		Ref<KLNativeClass> nc = memnew(KLNativeClass(E->get()));
		_add_global(n, nc);
	}

	if (Globals::get_singleton()) {
		List<Globals::Singleton> singletons;
		Globals::get_singleton()->get_singletons(&singletons);
		for (const List<Globals::Singleton>::Element *E = singletons.front(); E; E = E->next())
			_add_global(E->get().name, E->get().ptr);
	}
}

/* ---- call stack ------------------------------------------------------ */

void RIVodudaLanguage::enter_function(KLInstance *p_instance, KLFunction *p_function, Variant *p_stack, int *p_ip, int *p_line) {
	if (!kl_lang_on_main_thread())
		return;
	// A "next" steps over calls: the lines of a call it enters are one
	// level deeper and do not count; exit_function takes the level back.
	ScriptDebugger *sd = ScriptDebugger::get_singleton();
	if (sd && sd->get_lines_left() > 0 && sd->get_depth() >= 0)
		sd->set_depth(sd->get_depth() + 1);
	if (_debug_call_stack_pos >= get_call_stack_capacity()) {
		// Deeper than the array: remember the level so its pop pairs up.
		_debug_call_stack_dropped++;
		return;
	}
	CallLevel &cl = _call_stack[_debug_call_stack_pos];
	cl.stack = p_stack;
	cl.function = p_function;
	cl.instance = p_instance;
	cl.ip = p_ip;
	cl.line = p_line;
	_debug_call_stack_pos++;
}

void RIVodudaLanguage::exit_function() {
	if (!kl_lang_on_main_thread())
		return;
	ScriptDebugger *sd = ScriptDebugger::get_singleton();
	if (sd && sd->get_lines_left() > 0 && sd->get_depth() >= 0)
		sd->set_depth(sd->get_depth() - 1);

	if (_debug_call_stack_dropped > 0) {
		_debug_call_stack_dropped--;
		return;
	}
	if (_debug_call_stack_pos == 0) {
		_debug_error = "Stack Underflow (Engine Bug)";
		if (sd)
			sd->debug(this, true);
		return;
	}
	_debug_call_stack_pos--;
}

void RIVodudaLanguage::frame() {
	calls = 0;
}

/* ---- identity -------------------------------------------------------- */

String RIVodudaLanguage::get_name() const {
	return "RIVoduda";
}

String RIVodudaLanguage::get_type() const {
	return "RIVoduda";
}

String RIVodudaLanguage::get_extension() const {
	return "kl";
}

Error RIVodudaLanguage::execute_file(const String &p_path) {
	(void)p_path;
	return OK;
}

void RIVodudaLanguage::finish() {
}

void RIVodudaLanguage::get_reserved_words(List<String> *p_words) const {
	for (const char *w : kl_lang_reserved)
		p_words->push_back(w);
	for (int i = 0; i < KLFunctions::FUNC_MAX; i++)
		p_words->push_back(KLFunctions::get_func_name(KLFunctions::Function(i)));
}

void RIVodudaLanguage::get_comment_delimiters(List<String> *p_delimiters) const {
	p_delimiters->push_back("#");
	p_delimiters->push_back("\"\"\" \"\"\"");
}

void RIVodudaLanguage::get_string_delimiters(List<String> *p_delimiters) const {
	p_delimiters->push_back("\" \"");
	p_delimiters->push_back("' '");
}

Script *RIVodudaLanguage::create_script() const {
	return memnew(RIVoduda);
}

void RIVodudaLanguage::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("kl");
}

/* ---- debugger -------------------------------------------------------- */

bool RIVodudaLanguage::debug_break_parse(const String &p_file, int p_line, const String &p_error) {
	if (!ScriptDebugger::get_singleton() || !kl_lang_on_main_thread())
		return false;
	_debug_parse_err_line = p_line;
	_debug_parse_err_file = p_file;
	_debug_error = p_error;
	ScriptDebugger::get_singleton()->debug(this, false);
	return true;
}

bool RIVodudaLanguage::debug_break(const String &p_error, bool p_allow_continue) {
	if (!ScriptDebugger::get_singleton() || !kl_lang_on_main_thread())
		return false;
	_debug_parse_err_line = -1;
	_debug_parse_err_file = "";
	_debug_error = p_error;
	ScriptDebugger::get_singleton()->debug(this, p_allow_continue);
	return true;
}

String RIVodudaLanguage::debug_get_error() const {
	return _debug_error;
}

int RIVodudaLanguage::debug_get_stack_level_count() const {
	if (_debug_parse_err_line >= 0)
		return 1;
	return _debug_call_stack_pos;
}

int RIVodudaLanguage::debug_get_stack_level_line(int p_level) const {
	if (_debug_parse_err_line >= 0)
		return _debug_parse_err_line;
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, -1);
	return *_call_stack[_debug_call_stack_pos - p_level - 1].line;
}

String RIVodudaLanguage::debug_get_stack_level_function(int p_level) const {
	if (_debug_parse_err_line >= 0)
		return "";
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	return _call_stack[_debug_call_stack_pos - p_level - 1].function->get_name();
}

String RIVodudaLanguage::debug_get_stack_level_source(int p_level) const {
	if (_debug_parse_err_line >= 0)
		return _debug_parse_err_file;
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	const RIVoduda *script = _call_stack[_debug_call_stack_pos - p_level - 1].function->get_script();
	return script ? script->get_script_path() : String();
}

void RIVodudaLanguage::debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	(void)p_max_subitems;
	(void)p_max_depth;
	if (_debug_parse_err_line >= 0)
		return;
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	const CallLevel &cl = _call_stack[_debug_call_stack_pos - p_level - 1];
	List<Pair<StringName, int>> locals;
	cl.function->debug_get_stack_member_state(*cl.line, &locals);
	for (const List<Pair<StringName, int>>::Element *E = locals.front(); E; E = E->next()) {
		p_locals->push_back(E->get().first);
		p_values->push_back(cl.stack[E->get().second]);
	}
}

void RIVodudaLanguage::debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	(void)p_max_subitems;
	(void)p_max_depth;
	if (_debug_parse_err_line >= 0)
		return;
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	const CallLevel &cl = _call_stack[_debug_call_stack_pos - p_level - 1];
	if (!cl.instance)
		return;
	Ref<RIVoduda> script = cl.instance->script;
	ERR_FAIL_COND(script.is_null());
	// Every slot of the chain, in the table's order; a slot the instance
	// does not have (a table grown after it was made) is skipped.
	for (const Map<StringName, RIVoduda::MemberInfo>::Element *E = script->member_indices.front(); E; E = E->next()) {
		const int idx = E->get().index;
		if (idx < 0 || idx >= cl.instance->members.size())
			continue;
		p_members->push_back(E->key());
		p_values->push_back(cl.instance->members[idx]);
	}
}

void RIVodudaLanguage::debug_get_globals(List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	(void)p_locals;
	(void)p_values;
	(void)p_max_subitems;
	(void)p_max_depth;
}

String RIVodudaLanguage::debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) {
	(void)p_level;
	(void)p_expression;
	(void)p_max_subitems;
	(void)p_max_depth;
	return "";
}

/* ---- editor ---------------------------------------------------------- */

String RIVodudaLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	(void)p_class_name;
	String t = String("\nextends %BASE%\n\n") +
			"# member variables here, example:\n" +
			"# var a=2\n" +
			"# var b=\"textvar\"\n\n" +
			"func _ready():\n" +
			"\t# Initialization here\n" +
			"\tpass\n" +
			"\n" +
			"\n";
	return t.replace("%BASE%", p_base_class_name);
}

bool RIVodudaLanguage::validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions) const {
	KLParser parser;
	Error err = parser.parse(p_script, p_path.get_base_dir(), true, p_path);
	if (err) {
		r_line_error = parser.get_error_line();
		r_col_error = parser.get_error_column();
		r_test_error = parser.get_error();
		return false;
	}
	const KLParser::Node *root = parser.get_parse_tree();
	ERR_FAIL_COND_V(root->type!=KLParser::Node::TYPE_CLASS, false);
	const KLParser::ClassNode *cl = static_cast<const KLParser::ClassNode *>(root);

	// By line, so the list reads in source order whichever kind came first.
	std::map<int, String> funcs;
	for (int i = 0; i < cl->functions.size(); i++)
		funcs[cl->functions[i]->line] = cl->functions[i]->name;
	for (int i = 0; i < cl->static_functions.size(); i++)
		funcs[cl->static_functions[i]->line] = cl->static_functions[i]->name;
	for (const std::pair<const int, String> &f : funcs)
		r_functions->push_back(f.second + ":" + itos(f.first));
	return true;
}

bool RIVodudaLanguage::has_named_classes() const {
	return false;
}

int RIVodudaLanguage::find_function(const String &p_function, const String &p_code) const {
	KLTokenizerText tokenizer;
	tokenizer.set_code(p_code);
	// Only declarations at indentation 0 count, so inner classes' functions
	// are never found.
	int indent = 0;
	while (tokenizer.get_token() != KLTokenizer::TK_EOF && tokenizer.get_token() != KLTokenizer::TK_ERROR) {
		if (tokenizer.get_token() == KLTokenizer::TK_NEWLINE) {
			indent = tokenizer.get_token_line_indent();
		}
		if (indent == 0 && tokenizer.get_token() == KLTokenizer::TK_PR_FUNCTION && tokenizer.get_token(1) == KLTokenizer::TK_IDENTIFIER) {
			if (String(tokenizer.get_token_identifier(1)) == p_function)
				return tokenizer.get_token_line();
		}
		tokenizer.advance();
	}
	return -1;
}

String RIVodudaLanguage::make_function(const String &p_class, const String &p_name, const DVector<String> &p_args) const {
	(void)p_class;
	String s = "func " + p_name + "(";
	if (p_args.size()) {
		s += " ";
		for (int i = 0; i < p_args.size(); i++) {
			if (i > 0)
				s += ", ";
			s += p_args[i];
		}
		s += " ";
	}
	s += "):\n\tpass # replace with function body\n";
	return s;
}

Error RIVodudaLanguage::complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, String &r_call_hint) {
	(void)p_code;
	(void)p_base_path;
	(void)p_owner;
	(void)r_options;
	(void)r_call_hint;
	return OK;
}

void RIVodudaLanguage::auto_indent_code(String &p_code, int p_from_line, int p_to_line) const {
	Vector<String> lines = p_code.split("\n");
	List<int> indent_stack;

	for (int i = 0; i < lines.size(); i++) {
		const String &l = lines[i];
		int width = 0;
		while (width < l.length() && (l[width] == ' ' || l[width] == '\t'))
			width++;
		String st = l.substr(width, l.length()).strip_edges();
		if (st.empty() || st.begins_with("#"))
			continue;

		const int level = indent_stack.size() ? indent_stack.back()->get() : 0;
		if (width > level) {
			indent_stack.push_back(width);
		} else if (width < level) {
			while (indent_stack.size() && indent_stack.back()->get() > width)
				indent_stack.pop_back();
			if (indent_stack.size() && indent_stack.back()->get() != width)
				indent_stack.push_back(width);
		}

		if (i > p_to_line)
			break;
		if (i >= p_from_line) {
			String tabs;
			for (int j = 0; j < indent_stack.size(); j++)
				tabs += "\t";
			lines[i] = tabs + st;
		}
	}

	String out;
	for (int i = 0; i < lines.size(); i++) {
		if (i > 0)
			out += "\n";
		out += lines[i];
	}
	p_code = out;
}

void RIVodudaLanguage::get_public_functions(List<MethodInfo> *p_functions) const {
	for (int i = 0; i < KLFunctions::FUNC_MAX; i++)
		p_functions->push_back(KLFunctions::get_info(KLFunctions::Function(i)));
}

void RIVodudaLanguage::get_public_constants(List<Pair<String, Variant>> *p_constants) const {
	p_constants->push_back(Pair<String, Variant>("PI", kl_lang_pi));
}
