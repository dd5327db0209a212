/*************************************************************************/
/*  stub_script_language.h                                               */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_STUB_SCRIPT_LANGUAGE_H
#define VARLO_TESTS_SUPPORT_STUB_SCRIPT_LANGUAGE_H

#include "core/script_language.h"

namespace varlo_test {

// A script language that knows nothing: every query answers empty, zero or
// false, every action does nothing. A test derives from it and answers only
// what it is about (its name, a stack to show a debugger...).
class StubScriptLanguage : public ScriptLanguage {
public:
	String get_name() const override { return "Stub"; }
	void init() override {}
	String get_type() const override { return "Stub"; }
	// This extension is not added by get_recognized_extensions below, so a test that needs it
	// listed there overrides that method too.
	String get_extension() const override { return "stub"; }
	// Reports success without opening the file, so OK here does not show that p_path exists.
	Error execute_file(const String &p_path) override { return OK; }
	void finish() override {}
	// This and the other list queries append nothing and do not clear the list, so entries the
	// caller already had stay in it.
	void get_reserved_words(List<String> *p_words) const override {}
	void get_comment_delimiters(List<String> *p_delimiters) const override {}
	void get_string_delimiters(List<String> *p_delimiters) const override {}
	String get_template(const String &p_class_name, const String &p_base_class_name) const override { return String(); }
	// Accepts any source, even an empty one. The error line, column and text are not written, so a
	// caller that reads them after true sees its own initial values.
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions) const override { return true; }
	// A test whose code goes on to use the new script has to override this, as there is no object
	// behind the answer.
	Script *create_script() const override { return nullptr; }
	bool has_named_classes() const override { return false; }
	// The answer is -1 and not 0, so that it cannot be taken for a position in the code.
	int find_function(const String &p_function, const String &p_code) const override { return -1; }
	String make_function(const String &p_class, const String &p_name, const DVector<String> &p_args) const override { return String(); }
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override {}
	String debug_get_error() const override { return String(); }
	int debug_get_stack_level_count() const override { return 0; }
	int debug_get_stack_level_line(int p_level) const override { return 0; }
	String debug_get_stack_level_function(int p_level) const override { return String(); }
	String debug_get_stack_level_source(int p_level) const override { return String(); }
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {}
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {}
	void debug_get_globals(List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {}
	// The expression is not evaluated, and the empty result is the same for each level and
	// expression.
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) override { return String(); }
	void get_recognized_extensions(List<String> *p_extensions) const override {}
	void get_public_functions(List<MethodInfo> *p_functions) const override {}
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override {}
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_STUB_SCRIPT_LANGUAGE_H
