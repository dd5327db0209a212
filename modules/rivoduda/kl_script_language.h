/*************************************************************************/
/*  kl_script_language.h                                                 */
/*************************************************************************/
#ifndef VARLO_MODULES_RIVODUDA_KL_SCRIPT_LANGUAGE_H
#define VARLO_MODULES_RIVODUDA_KL_SCRIPT_LANGUAGE_H

#include "core/list.h"
#include "core/map.h"
#include "core/pair.h"
#include "core/script_language.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "core/vector.h"

class KLFunction;
class KLInstance;

// The language singleton: the global array compiled code indexes, the
// debugger's call stack, and the language's identity for the engine.
// Exactly one exists; a second construction is refused and left unused.
class RIVodudaLanguage : public ScriptLanguage {
public:
	// One running function, seen by the debugger; valid while it runs.
	struct CallLevel {
		Variant *stack = nullptr;
		KLFunction *function = nullptr;
		KLInstance *instance = nullptr;
		int *ip = nullptr;
		int *line = nullptr;
	};

	// Interned callback and property names.
	struct {
		StringName _init;
		StringName _notification;
		StringName _set;
		StringName _get;
		StringName _get_property_list;
		StringName _script_source;
	} strings;

	static RIVodudaLanguage *get_singleton() { return singleton; }

	// Adds a global, or replaces the value of one; an index never changes.
	void _add_global(const StringName &p_name, const Variant &p_value);
	const Map<StringName, int> &get_global_map() const { return globals; }
	Variant *get_global_array() const { return _global_array; }
	int get_global_array_size() const { return global_array.size(); }

	// Called by the interpreter around every run while a debugger exists.
	// A push past the capacity is counted, not stored, so every pop still
	// pairs with its push.
	void enter_function(KLInstance *p_instance, KLFunction *p_function, Variant *p_stack, int *p_ip, int *p_line);
	void exit_function();
	// Levels the call stack can hold: the setting plus one, 0 without a
	// debugger at construction.
	int get_call_stack_capacity() const { return _call_stack ? _debug_max_call_stack + 1 : 0; }

	// Offers a run-time error or a breakpoint to the debugger; false when
	// none took it (no debugger, or not the main thread).
	bool debug_break(const String &p_error, bool p_allow_continue);
	bool debug_break_parse(const String &p_file, int p_line, const String &p_error);

	// ---- identity and lifecycle ----
	String get_name() const override;
	// Fills the global table: constants, PI, engine classes, singletons.
	void init() override;
	String get_type() const override;
	String get_extension() const override;
	Error execute_file(const String &p_path) override;
	void finish() override;
	void get_reserved_words(List<String> *p_words) const override;
	void get_comment_delimiters(List<String> *p_delimiters) const override;
	void get_string_delimiters(List<String> *p_delimiters) const override;
	// A new empty script owned by the caller.
	Script *create_script() const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	// Once per main-loop iteration.
	void frame() override;

	// ---- editor services ----
	String get_template(const String &p_class_name, const String &p_base_class_name) const override;
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions) const override;
	bool has_named_classes() const override;
	int find_function(const String &p_function, const String &p_code) const override;
	String make_function(const String &p_class, const String &p_name, const DVector<String> &p_args) const override;
	Error complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, String &r_call_hint) override;
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override;
	void get_public_functions(List<MethodInfo> *p_functions) const override;
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override;

	// ---- debugger queries; level 0 is the innermost running function ----
	String debug_get_error() const override;
	int debug_get_stack_level_count() const override;
	int debug_get_stack_level_line(int p_level) const override;
	String debug_get_stack_level_function(int p_level) const override;
	String debug_get_stack_level_source(int p_level) const override;
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override;
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override;
	void debug_get_globals(List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override;
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) override;

	RIVodudaLanguage();
	~RIVodudaLanguage() override;

private:
	static RIVodudaLanguage *singleton;

	Variant *_global_array = nullptr;
	Vector<Variant> global_array;
	Map<StringName, int> globals;

	int _debug_parse_err_line = -1;
	String _debug_parse_err_file;
	String _debug_error;
	int _debug_call_stack_pos = 0;
	int _debug_max_call_stack = 0;
	CallLevel *_call_stack = nullptr;
	int _debug_call_stack_dropped = 0; // pushes past the capacity, not stored
	int calls = 0;
	bool _is_singleton = false; // false for a refused second construction

	RIVodudaLanguage(const RIVodudaLanguage &) = delete;
	RIVodudaLanguage &operator=(const RIVodudaLanguage &) = delete;
};

#endif // VARLO_MODULES_RIVODUDA_KL_SCRIPT_LANGUAGE_H
