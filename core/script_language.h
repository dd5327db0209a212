/*************************************************************************/
/*  script_language.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_SCRIPT_LANGUAGE_H
#define VARLO_CORE_SCRIPT_LANGUAGE_H

// The seams between the engine and a script language.
//
// A language registers a ScriptLanguage with ScriptServer and loads Script
// resources. A script attached to an Object creates a ScriptInstance, which
// sees the object's property accesses, calls and notifications before the
// class does. A ScriptDebugger, while one exists, keeps breakpoints and the
// stepping state that the language's virtual machine follows.
//
// Most classes here are interfaces; the virtual slot order is part of their
// contract with the language implementations, so keep it.
//
// None of this is locked: languages register during start-up on the main
// thread, and the debugger's state belongs to the thread running scripts.
//
// Index:
//   ScriptServer ................ registry of languages
//   Script ...................... the script resource
//   ScriptInstance .............. a script's state on one object
//   PlaceHolderScriptInstance ... holds exported values, runs nothing
//   ScriptLanguage .............. one language
//   ScriptDebugger .............. breakpoints and stepping state

#include "core/map.h"
#include "core/pair.h"
#include "core/resource.h"
#include "core/set.h"

class ScriptLanguage;

/*************************************************************************/
/*  ScriptServer                                                         */
/*************************************************************************/

// The registered languages, in registration order. The registry only grows.
class ScriptServer {
	enum {
		MAX_LANGUAGES = 4
	};

	static ScriptLanguage *_languages[MAX_LANGUAGES];
	static int _language_count;
	static bool scripting_enabled; // consulted by the languages; true at start

public:
	static void set_scripting_enabled(bool p_enabled);
	static bool is_scripting_enabled();
	static int get_language_count();
	// The language at p_idx; a bad index is reported and answers null.
	static ScriptLanguage *get_language(int p_idx);
	// Appends the language; a fifth (or a null) one is reported and ignored.
	static void register_language(ScriptLanguage *p_language);
	// Takes p_language out of the registry (the others keep their order);
	// nothing when it is not registered. A language leaves before it is
	// deleted, so no caller finds a deleted one.
	static void unregister_language(ScriptLanguage *p_language);
	// Calls init() on every language, in registration order.
	static void init_languages();
};

/*************************************************************************/
/*  Script                                                               */
/*************************************************************************/

class ScriptInstance;
class PlaceHolderScriptInstance;

// A script resource. Saved under "Script" whatever the language's class.
class Script : public Resource {
	OBJ_TYPE(Script, Resource);
	OBJ_SAVE_TYPE(Script);

protected:
	// On POSTINITIALIZE, a running debugger's break language becomes this
	// script's language.
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Told by a placeholder instance of this script that it is going away.
	virtual void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) {}

	virtual bool can_instance() const = 0;
	// The native class the script extends.
	virtual StringName get_instance_base_type() const = 0;
	// A new instance for p_this, or null.
	virtual ScriptInstance *instance_create(Object *p_this) = 0;
	// p_this has an instance of this script.
	virtual bool instance_has(const Object *p_this) const = 0;

	virtual bool has_source_code() const = 0;
	virtual String get_source_code() const = 0;
	virtual void set_source_code(const String &p_code) = 0;
	virtual Error reload() = 0;

	virtual bool is_tool() const = 0;
	virtual String get_node_type() const = 0;
	virtual ScriptLanguage *get_language() const = 0;

	virtual void update_exports() {}

	Script() {}
};

/*************************************************************************/
/*  ScriptInstance                                                       */
/*************************************************************************/

// A script's state attached to one object.
class ScriptInstance {
public:
	// True when the instance took the property.
	virtual bool set(const StringName &p_name, const Variant &p_value) = 0;
	// True when the instance has the property; its value in r_ret.
	virtual bool get(const StringName &p_name, Variant &r_ret) const = 0;
	// Appends the instance's properties.
	virtual void get_property_list(List<PropertyInfo> *p_properties) const = 0;
	// Appends the instance's methods.
	virtual void get_method_list(List<MethodInfo> *p_list) const = 0;
	virtual bool has_method(const StringName &p_method) const = 0;
	// Passes the arguments before the first NIL; the call error is dropped.
	virtual Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) = 0;
	// Passes the arguments before the first NIL to the array form.
	virtual void call_multilevel(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// These two call the array form of call and drop the result; languages
	// whose instances have several levels override them.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void notification(int p_notification) = 0;
	virtual Ref<Script> get_script() const = 0;
	virtual ScriptLanguage *get_language() = 0;

	virtual ~ScriptInstance();
};

/*************************************************************************/
/*  PlaceHolderScriptInstance                                            */
/*************************************************************************/

// An instance that holds property values without running any script code,
// for objects whose script may not run. Only properties it was given by
// update() can be set or read.
class PlaceHolderScriptInstance : public ScriptInstance {
	Object *owner;
	List<PropertyInfo> properties; // reported in this order
	Map<StringName, Variant> values;
	ScriptLanguage *language;
	Ref<Script> script;

public:
	// Stores the value when the name is held; false (nothing stored) otherwise.
	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	void get_method_list(List<MethodInfo> *p_list) const override {}
	bool has_method(const StringName &p_method) const override { return false; }
	Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant()) override { return Variant(); }
	// Has no methods: CALL_ERROR_INVALID_METHOD.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	void notification(int p_notification) override {}
	Ref<Script> get_script() const override { return script; }
	ScriptLanguage *get_language() override { return language; }

	Object *get_owner() { return owner; }

	// Takes p_properties as the property list. A held value survives while
	// its property is listed with the same type; new or retyped properties
	// take their value from p_values (when it has one); values of properties
	// no longer listed are dropped.
	void update(const List<PropertyInfo> &p_properties, const Map<StringName, Variant> &p_values);

	PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner);
	// Tells the script (when there is one) that this placeholder is gone.
	~PlaceHolderScriptInstance();
};

/*************************************************************************/
/*  ScriptLanguage                                                       */
/*************************************************************************/

// One script language. Every operation but complete_code and frame is the
// language's own.
class ScriptLanguage {
public:
	virtual String get_name() const = 0;
	virtual void init() = 0;
	// The script resource type it creates.
	virtual String get_type() const = 0;
	// The file extension of its scripts.
	virtual String get_extension() const = 0;
	virtual Error execute_file(const String &p_path) = 0;
	virtual void finish() = 0;

	// ---- Editor support ----------------------------------------------------

	virtual void get_reserved_words(List<String> *p_words) const = 0;
	virtual void get_comment_delimiters(List<String> *p_delimiters) const = 0;
	virtual void get_string_delimiters(List<String> *p_delimiters) const = 0;
	// The text of a new script.
	virtual String get_template(const String &p_class_name, const String &p_base_class_name) const = 0;
	// True when valid; otherwise the error's line, column and message.
	virtual bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions) const = 0;
	virtual Script *create_script() const = 0;
	virtual bool has_named_classes() const = 0;
	virtual int find_function(const String &p_function, const String &p_code) const = 0;
	virtual String make_function(const String &p_class, const String &p_name, const DVector<String> &p_args) const = 0;
	// ERR_UNAVAILABLE unless the language completes code; touches nothing.
	virtual Error complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, String &r_call_hint) { return ERR_UNAVAILABLE; }
	virtual void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const = 0;

	// ---- Debugging: the stack of the script thread that broke -------------

	virtual String debug_get_error() const = 0;
	virtual int debug_get_stack_level_count() const = 0;
	virtual int debug_get_stack_level_line(int p_level) const = 0;
	virtual String debug_get_stack_level_function(int p_level) const = 0;
	virtual String debug_get_stack_level_source(int p_level) const = 0;
	virtual void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) = 0;
	virtual void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) = 0;
	virtual void debug_get_globals(List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) = 0;
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) = 0;

	// ---- Loader and documentation support ------------------------------

	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	virtual void get_public_functions(List<MethodInfo> *p_functions) const = 0;
	virtual void get_public_constants(List<Pair<String, Variant>> *p_constants) const = 0;

	// Called by the main loop once per frame.
	virtual void frame() {}

	virtual ~ScriptLanguage() {}
};

/*************************************************************************/
/*  ScriptDebugger                                                       */
/*************************************************************************/

// Asks the debugger's owner for a scene-tree message; p_udata is the value
// given with the function.
typedef void (*RequestSceneTreeMessageFunc)(void *p_udata);

// The newest debugger is the singleton. Stepping: lines_left below 1 means
// no step in progress; the virtual machine decrements it at each new line
// while depth is below 1 and breaks when it falls below 1.
class ScriptDebugger {
	int lines_left = -1;
	int depth = -1;
	// Line -> sources with a breakpoint there; a line with no source has no
	// entry.
	Map<int, Set<StringName>> breakpoints;
	ScriptLanguage *break_lang = nullptr; // the language that asked to break

	static ScriptDebugger *singleton;

	ScriptDebugger(const ScriptDebugger &) = delete;
	ScriptDebugger &operator=(const ScriptDebugger &) = delete;

public:
	// The debugger, or null while none exists.
	static ScriptDebugger *get_singleton() { return singleton; }

	void set_lines_left(int p_left);
	int get_lines_left() const;
	void set_depth(int p_depth);
	int get_depth() const;

	void insert_breakpoint(int p_line, const StringName &p_source);
	// Drops the line's entry with its last source; an unknown line is ignored.
	void remove_breakpoint(int p_line, const StringName &p_source);
	bool is_breakpoint(int p_line, const StringName &p_source) const;
	// Any source has a breakpoint at p_line.
	bool is_breakpoint_line(int p_line) const;
	// The source name breakpoints are kept under; p_source itself here.
	String breakpoint_find_source(const String &p_source) const;
	void clear_breakpoints();

	void set_break_language(ScriptLanguage *p_lang);
	ScriptLanguage *get_break_language() const;

	// Stops and talks to the user or the remote end; called by a language
	// when execution must break.
	virtual void debug(ScriptLanguage *p_script, bool p_can_continue) = 0;
	virtual void idle_poll() {}
	virtual void line_poll() {}
	virtual void send_message(const String &p_message, const Array &p_args) = 0;
	virtual bool is_remote() const { return false; }
	virtual void request_quit() {}
	virtual void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) {}

	// Becomes the singleton, replacing any earlier debugger.
	ScriptDebugger();
	// Clears the singleton when it is this debugger.
	virtual ~ScriptDebugger();
};

#endif // VARLO_CORE_SCRIPT_LANGUAGE_H
