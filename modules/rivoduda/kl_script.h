/*************************************************************************/
/*  kl_script.h                                                          */
/*************************************************************************/
#ifndef KL_SCRIPT_H
#define KL_SCRIPT_H

// The run-time side of the RIVoduda script language.
//
// A script file compiles into a RIVoduda (one more per inner class) holding
// its member table, constants and one KLFunction of byte-code per function.
// A KLInstance binds a script to an engine object; KLFunction::call runs a
// function's byte-code on a frame that lives on the machine stack (a call
// from script code straight to a script function: on the thread's frame
// stack); a yield copies that frame into a KLFunctionState for a later
// resume.
//
// Byte-code is a flat array of 32-bit words: an opcode word followed by its
// operands. An operand naming a value is one word, type << 24 | index; the
// word layouts are part of the compiled format the compiler, the files and
// the debugger share, so never reorder the enums. The interpreter checks a
// function's code once and runs a private copy of it with faster opcodes
// at the same addresses (kl_function_run.h).
//
// Index:
//   KLFunction ......... one compiled function and its interpreter
//   KLFunctionState .... a suspended call, resumed by value or by signal
//   KLNativeClass ...... an engine class as a script value (lang region)
//   RIVodudaLanguage ... the language singleton (lang region)
//   RIVoduda ........... the script resource: tables the interpreter reads
//   KLInstance ......... a script's state on one object

#include "core/list.h"
#include "core/map.h"
#include "core/pair.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/set.h"
#include "core/string_db.h"
#include "core/typedefs.h"
#include "core/variant.h"
#include "core/vector.h"

class RIVoduda;
class KLInstance;
class KLFunctionState;
class KLNativeClass;
class RIVodudaLanguage;
class KLCompiler;
struct KLRunCode;
struct KLCallSite;

// A counted hold on a function's run form (kl_function_run.h): copies of a
// function record share it, the last one frees it.
class KLRunCodeRef {
	KLRunCode *ptr = nullptr;

public:
	KLRunCode *get() const { return __atomic_load_n(&ptr, __ATOMIC_ACQUIRE); }
	// Holds p_run (already counted for this hold) instead; the form held
	// before stays alive inside it for the calls still running it.
	void replace(KLRunCode *p_run);

	KLRunCodeRef() {}
	KLRunCodeRef(const KLRunCodeRef &p_other);
	KLRunCodeRef &operator=(const KLRunCodeRef &p_other);
	~KLRunCodeRef();
};

/*************************************************************************/
/*  KLFunction                                                           */
/*************************************************************************/

// One compiled function (or a class's implicit initializer). The record is
// filled once by the compiler and only read afterwards, so concurrent calls
// may share it; everything a call changes lives in its own frame.
class KLFunction {
public:
	// The words after each opcode are listed beside it, in order.
	// n is the count the instruction carries.
	enum Opcode {
		OPCODE_OPERATOR, // op, left, right, dst
		OPCODE_EXTENDS_TEST, // value, class, dst
		OPCODE_SET, // base, key, value
		OPCODE_GET, // base, key, dst
		OPCODE_SET_NAMED, // base, name index, value
		OPCODE_GET_NAMED, // base, name index, dst
		OPCODE_ASSIGN, // dst, src
		OPCODE_ASSIGN_TRUE, // dst
		OPCODE_ASSIGN_FALSE, // dst
		OPCODE_CONSTRUCT, // Variant::Type, n, n args, dst
		OPCODE_CONSTRUCT_ARRAY, // n, n elements, dst
		OPCODE_CONSTRUCT_DICTIONARY, // n, n key/value pairs, dst
		OPCODE_CALL, // n, base, name index, n args, dst (not written)
		OPCODE_CALL_RETURN, // n, base, name index, n args, dst
		OPCODE_CALL_BUILT_IN, // KLFunctions::Function, n, n args, dst
		OPCODE_CALL_SELF, // never emitted; running it is an internal error
		OPCODE_CALL_SELF_BASE, // name index, n, n args, dst
		OPCODE_YIELD, // -
		OPCODE_YIELD_SIGNAL, // object, signal name
		OPCODE_YIELD_RESUME, // dst
		OPCODE_JUMP, // target
		OPCODE_JUMP_IF, // condition, target
		OPCODE_JUMP_IF_NOT, // condition, target
		OPCODE_JUMP_TO_DEF_ARGUMENT, // -
		OPCODE_RETURN, // value
		OPCODE_ITERATE_BEGIN, // counter, container, exit target, variable
		OPCODE_ITERATE, // counter, container, exit target, variable
		OPCODE_ASSERT, // condition (resolved, never tested)
		OPCODE_LINE, // line
		OPCODE_END // -
	};

	// Operand words: type in the top 8 bits (read as signed, so a word with
	// the top bit set is invalid), index in the low 24.
	enum Address {
		ADDR_BITS = 24,
		ADDR_MASK = ((1 << ADDR_BITS) - 1),
		ADDR_TYPE_MASK = ~ADDR_MASK,
		ADDR_TYPE_SELF = 0, // the call's self
		ADDR_TYPE_CLASS = 1, // the running class as a value
		ADDR_TYPE_MEMBER = 2, // instance member slot
		ADDR_TYPE_CLASS_CONSTANT = 3, // global_names index of a class constant
		ADDR_TYPE_LOCAL_CONSTANT = 4, // constants index
		ADDR_TYPE_STACK = 5, // temporary slot
		ADDR_TYPE_STACK_VARIABLE = 6, // parameter or local slot
		ADDR_TYPE_GLOBAL = 7, // the language's global array
		ADDR_TYPE_NIL = 8 // the record's nil
	};

	// One scope event of a local, for the debugger's list of live locals.
	struct StackDebug {
		int line = 0;
		int pos = 0; // stack slot
		bool added = false; // entered scope (true) or left it (false)
		StringName identifier;
	};

	// A suspended call's frame. The block holds stack_size values built in
	// place, then room for the argument pointers; whoever owns the state
	// destroys those values (the CallState itself only frees the bytes).
	struct CallState {
		KLInstance *instance = nullptr; // not counted
		Vector<uint8_t> stack;
		int stack_size = 0;
		Variant self;
		uint32_t alloca_size = 0;
		RIVoduda *_class = nullptr;
		int ip = 0; // where the resumed call continues
		int line = 0;
		int defarg = 0;
		Variant result; // the value the call is resumed with
		ObjectID instance_id = 0; // owner of instance: a resume finds it gone
	};

private:
	friend class KLCompiler;
	friend class KLFunctionState;
	friend class RIVoduda;
	friend class RIVodudaLanguage;
	// ---- classgen: test access ----
	friend struct KLCompilerClassProbe; // the class compiler's tests read the record
	// ---- end classgen ----

protected:
	// Field order is the record's published layout; keep it.
	StringName source; // breakpoints match against it
	mutable Variant nil; // every ADDR_TYPE_NIL operand reaches it
	// Caches of the vectors below, set by the compiler once they are final;
	// the interpreter reads only these.
	Variant *_constants_ptr = nullptr;
	int _constant_count = 0;
	const StringName *_global_names_ptr = nullptr;
	int _global_names_count = 0;
	const int *_default_arg_ptr = nullptr;
	int _default_arg_count = 0; // defaults + 1, or 0 when none
	const int *_code_ptr = nullptr;
	int _code_size = 0;
	int _argument_count = 0;
	int _stack_size = 0; // parameters first, then locals and temporaries
	int _call_size = 0; // largest argument count of a call or construct
	int _initial_line = 0;
	bool _static = false;
	RIVoduda *_script = nullptr; // owner of this record; not counted

	StringName name;
	Vector<Variant> constants;
	Vector<StringName> global_names;
	Vector<int> default_arguments; // entry m: where a call omitting m starts
	Vector<int> code;
	List<StackDebug> stack_debug; // empty unless compiled under a debugger
	// The checked run form of code, made once from the fields above (by
	// the compiler, or by the first call of a record filled by hand).
	mutable KLRunCodeRef _run_code;

	// One running call's state, handed from call() to the loop.
	struct RunFrame;
	// A script call run inside its caller's loop (kl_function_call.cpp).
	struct InlineFrame;
	// The dispatch loop (kl_function_call.cpp). t_checked: every word is
	// checked as it runs (code that failed the preparation's checks);
	// otherwise the run form's unchecked and fused paths.
	template <bool t_checked>
	void _run(RunFrame &p_frame);
	// The run form for the record as it is now, made when missing or made
	// from other tables (kl_function_prepare.cpp).
	KLRunCode *_get_run_code() const;
	KLRunCode *_prepare_run_code() const;
	// call, where a caller that already holds the instance's owner as a
	// value may hand it as p_self: the call's self is a copy of it when
	// that is the value the call would build (a counted one for an adopted
	// Reference, a plain one otherwise), or that value itself, used in
	// place, when p_self_lasts (nothing changes it before the call returns,
	// so its count keeps the owner's for the whole call). p_owner_held: the
	// caller's own call on the same instance keeps the owner counted until
	// after this call returns, so this call need not count it again.
	Variant _call(KLInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state, const Variant *p_self, bool p_self_lasts = false, bool p_owner_held = false);
	// The script function a call of p_name on an instance of p_script
	// reaches, as KLInstance::call finds it (most derived script first), or
	// null; the call site remembers it until the code epoch moves on.
	static KLFunction *_call_site_function(KLCallSite &p_site, RIVoduda *p_script, const StringName &p_name);
	// Its look-up when the entry is stale: p_seq and p_epoch as it read them.
	static KLFunction *_call_site_fill(KLCallSite &p_site, RIVoduda *p_script, const StringName &p_name, uint32_t p_seq, uint32_t p_epoch);

	// The value an operand word reaches, without a copy; null when it does
	// not resolve (r_error says why, or stays empty for a reported check).
	Variant *_get_variant(int p_address, KLInstance *p_instance, RIVoduda *p_class, Variant &p_self, Variant *p_stack, String &r_error) const;
	// Cold paths of the interpreter, kept out of its frame.
	String _call_failure_text(Variant::CallError &p_err, const StringName &p_method, const Variant *p_base, const Variant **p_argptrs, int p_argcount) const;
	Variant _make_yield_state(Variant *p_stack, int p_resume_ip, int p_line, int p_defarg, const Variant &p_self, RIVoduda *p_class, KLInstance *p_instance);
	// Empty on success, else the error text.
	String _connect_yield_state(const Variant &p_state, const Variant *p_object, const Variant *p_signal) const;
	// Offers the error to the debugger or prints it with file, function and line.
	void _report_error(String p_text, int p_opcode, KLInstance *p_instance, RIVoduda *p_class, int p_line) const;
	// The error text for a failed call of what p_where describes.
	String _get_call_error(const Variant::CallError &p_err, const String &p_where, const Variant **p_argptrs, int p_argcount) const;
	// What a call instruction failed to call, for _call_error_text.
	enum CallOf {
		CALL_OF_CONSTRUCTOR, // p_which: the Variant::Type
		CALL_OF_BUILT_IN, // p_which: the KLFunctions::Function
		CALL_OF_BASE, // p_name: the base script's function
	};
	String _call_error_text(const Variant::CallError &p_err, CallOf p_of, int p_which, const StringName *p_name, const Variant **p_argptrs, int p_argcount) const;
	// OPCODE_CALL_SELF_BASE's call: the base scripts' function of that name,
	// else the engine class's method; r_dst receives its result.
	void _call_self_base(const StringName &p_name, KLInstance *p_instance, const Variant **p_args, int p_argcount, Variant &r_dst, Variant::CallError &r_err) const;

public:
	const int *get_code() const { return _code_ptr; }
	int get_code_size() const { return _code_size; }
	// A copy of constant p_idx; "<errconst>" (reported) when outside.
	Variant get_constant(int p_idx) const;
	// Name table entry p_idx; "<errgname>" (reported) when outside.
	StringName get_global_name(int p_idx) const;
	int get_default_argument_count() const;
	// Entry p_arg of the default-argument table; -1 (reported) when outside.
	int get_default_argument_addr(int p_arg) const;
	StringName get_name() const { return name; }
	int get_max_stack_size() const { return _stack_size; }
	int get_argument_count() const { return _argument_count; }
	RIVoduda *get_script() const { return _script; }

	// Appends (name, slot) of every local in scope at p_line, in the order
	// the names first entered scope.
	void debug_get_stack_member_state(int p_line, List<Pair<StringName, int>> *r_stackvars) const;

	// Runs the function. Only argument-count errors reach r_err; run-time
	// errors are reported here and the call returns what it holds. With
	// p_state, continues that suspended call instead (instance and arguments
	// come from the state).
	Variant call(KLInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state = nullptr) {
		return _call(p_instance, p_args, p_argcount, r_err, p_state, nullptr);
	}

	KLFunction();
};

/*************************************************************************/
/*  KLFunctionState                                                      */
/*************************************************************************/

// What a yielding call returns: the saved frame, resumed once by "resume"
// or by the signal the call yielded on.
class KLFunctionState : public Reference {
	OBJ_TYPE(KLFunctionState, Reference);

	friend class KLFunction;

	KLFunction *function = nullptr; // null once resumed (or never suspended)
	KLFunction::CallState state;
	bool resuming = false; // the saved frame is in use by a resumed call
	// What the saved call runs, kept until it is spent: the script owning the
	// function record, the class it runs in, and the files enclosing the two
	// (an inner class reaches its file by a plain pointer only).
	Ref<RIVoduda> _kept_scripts[4];

	// Fills _kept_scripts for function and state._class.
	void _keep_scripts();

	// Destroys the saved values; they are live while function is set.
	void _clear_stack();
	// Runs the saved call with p_value as the yield's value; spends the state.
	Variant _resume_with(const Variant &p_value, Variant::CallError &r_error);

protected:
	static void _bind_methods();

public:
	// Continues the call with p_arg as the yield's value; its result (a new
	// state when it yields again).
	Variant resume(const Variant &p_arg = Variant());
	bool is_valid() const;
	// Target of a yield on a signal: the signal's arguments, then this
	// state as the bound last argument.
	Variant _signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	KLFunctionState() {}
	~KLFunctionState();
};

// ---- lang ----

/*************************************************************************/
/*  KLNativeClass                                                        */
/*************************************************************************/

// An engine class as a script value: "new" makes one, names read its
// integer constants; the right operand of "extends" tests.
class KLNativeClass : public Reference {
	OBJ_TYPE(KLNativeClass, Reference);

	StringName name; // as ObjectTypeDB knows it, leading "_" kept

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const;
	static void _bind_methods();

public:
	const StringName &get_name() const;
	// A new object of the class; null when it cannot be instanced.
	Object *instance();
	// The script method "new".
	Variant _new();

	KLNativeClass(const StringName &p_name);
};

/*************************************************************************/
/*  RIVodudaLanguage                                                     */
/*************************************************************************/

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

// ---- end lang ----

/*************************************************************************/
/*  RIVoduda                                                             */
/*************************************************************************/

// The script resource: one per file and one per inner class. The compiler
// fills the tables; the interpreter and the instances only read them. The
// Script operations arrive with the resource's loader.
class RIVoduda : public Script {
	OBJ_TYPE(RIVoduda, Script);

	friend class KLFunction;
	friend class KLFunctionState;
	friend class KLInstance;
	friend class KLCompiler;
	friend class RIVodudaLanguage;
	friend class KLFunctions; // inst2dict/dict2inst walk the class chain
	// ---- classgen: test access, base file ----
	friend struct KLCompilerClassProbe; // the class compiler's tests read the tables
	// The file whose inner class is `base`, when the base was named by a
	// path and inner-class names. An inner script reaches its file only by
	// a plain pointer (_owner), so without this the file could be freed
	// while its inner class still looks names up through it.
	Ref<RIVoduda> _base_file;
	// ---- end classgen ----

public:
	// A member variable's slot in every instance of the chain below it.
	struct MemberInfo {
		int index = 0;
		StringName setter; // empty: none
		StringName getter; // empty: none
	};

protected:
	bool tool = false;
	bool valid = false; // the last compilation succeeded
	Variant _static_ref; // this script as a value: ADDR_TYPE_CLASS
	Ref<KLNativeClass> native; // engine class extended directly (root only)
	Ref<RIVoduda> base; // keeps the base script alive
	RIVoduda *_base = nullptr; // the same, for walks up the chain
	RIVoduda *_owner = nullptr; // enclosing class of an inner script
	Set<StringName> members; // declared here, not inherited
	Map<StringName, Variant> constants; // inner scripts included
	Map<StringName, KLFunction> member_functions;
	Map<StringName, MemberInfo> member_indices; // the whole chain
	Map<StringName, Ref<RIVoduda>> subclasses;
	Map<StringName, PropertyInfo> member_info; // exports declared here
	KLFunction *initializer = nullptr; // "_init" of member_functions
	Set<Object *> instances; // owners of live instances of this script
	String source;
	String path; // error reports; inner scripts carry their file's
	String name; // inner class name; empty for a file's top class

public:
	// Script path used in error reports; may be empty (built-in).
	const String &get_script_path() const { return path; }

	RIVoduda() { _static_ref = this; }
	// Moves the code epoch on: call sites may remember this script's functions.
	~RIVoduda() override;

	// ---- script: resource operations ----
protected:
	// Constants (inner scripts included) up the chain, then the source text.
	bool _get(const StringName &p_name, Variant &r_ret) const;
	// The source text: stored, then compiled.
	bool _set(const StringName &p_name, const Variant &p_value);
	// The source text is the one stored property.
	void _get_property_list(List<PropertyInfo> *p_properties) const;
	static void _bind_methods();

	// A new instance attached to p_owner, its initializer run with the
	// arguments; null (owner left without an instance) when that fails.
	KLInstance *_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_reference);
	// Gives p_script and all its inner scripts, at every depth, p_path, and
	// marks them valid: they compiled with the file.
	void _set_subclass_path(Ref<RIVoduda> &p_script, const String &p_path);
	// Compiles the tree p_parser holds into the tables; p_func names the
	// operation in the reports, p_debugger hands a failure to the debugger.
	Error _compile_parsed(class KLParser &p_parser, const char *p_func, bool p_debugger);

public:
	// The script method "new": a new object running this script, or Nil.
	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// Valid, or any non-tool script while scripting is switched off.
	bool can_instance() const override;
	// The engine class at the root of the chain; empty when none.
	StringName get_instance_base_type() const override;
	// An instance for an existing object, its initializer run without
	// arguments; null for an owner of another engine class.
	ScriptInstance *instance_create(Object *p_this) override;
	// p_this has a live instance of exactly this script.
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override;
	String get_source_code() const override;
	// Replaces the text when it differs; compiles nothing.
	void set_source_code(const String &p_code) override;
	// Compiles the source text; refused while instances live.
	Error reload() override;
	bool is_tool() const override;
	// Always empty.
	String get_node_type() const override;
	// The language singleton.
	ScriptLanguage *get_language() const override;
	// Nothing to update: exports are read from the tables when asked.
	void update_exports() override {}

	// Runs a function of the chain without an instance; other names reach
	// the bound methods ("new").
	using Object::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;

	// Reads the source text of a file; compiles nothing.
	Error load_source_code(const String &p_path);
	// Reads a compiled token file (".kle": encrypted) and compiles it.
	Error load_byte_code(const String &p_path);
	void set_script_path(const String &p_path) { path = p_path; }
	// The script this one extends; null when none.
	Ref<RIVoduda> get_base() const { return base; }
	// Whether the last compilation succeeded.
	bool is_valid() const { return valid; }

	// Members of the whole chain with their slots.
	const Map<StringName, MemberInfo> &debug_get_member_indices() const { return member_indices; }
	// Functions of this script itself by name.
	const Map<StringName, KLFunction> &debug_get_member_functions() const { return member_functions; }
	// Name of the member in slot p_idx; "<error>" when none has it.
	StringName debug_get_member_by_index(int p_idx) const;
	// Nothing changes: false.
	bool _update_exports() { return false; }
	// ---- end script ----
};

/*************************************************************************/
/*  KLInstance                                                           */
/*************************************************************************/

// A script's state on one object. The script operations arrive with the
// resource's loader; the interpreter reads the fields below.
class KLInstance : public ScriptInstance {
	friend class KLFunction;
	friend class KLFunctionState;
	friend class RIVoduda;
	friend class RIVodudaLanguage; // the debugger lists member slots

protected:
	Object *owner = nullptr; // the interpreter's self
	Ref<RIVoduda> script; // most derived script of the chain
	Vector<Variant> members; // one per member_indices entry, fixed size
	bool base_ref = false; // owner is a Reference: self holds a Ref

public:
	Object *get_owner() const { return owner; }

	// ---- script: instance operations ----
public:
	// A member (its setter told after the store), else each "_set" of the chain.
	bool set(const StringName &p_name, const Variant &p_value) override;
	// A member (through its getter), else each script's constants and "_get".
	bool get(const StringName &p_name, Variant &r_ret) const override;
	// Exported members root first, then "_get_property_list" entries.
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	// One entry per compiled function of every script of the chain.
	void get_method_list(List<MethodInfo> *p_list) const override;
	// Any script of the chain has a function of that name.
	bool has_method(const StringName &p_method) const override;
	// The most derived function of that name.
	using ScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	// Every function of that name along the chain, most derived first.
	using ScriptInstance::call_multilevel;
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	// The same, root base first.
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	// The bases of p_script first, then p_script's own function.
	void _ml_call_reversed(RIVoduda *p_script, const StringName &p_method, const Variant **p_args, int p_argcount);
	// "_notification" of every script of the chain, most derived first.
	void notification(int p_notification) override;
	// The most derived script of the chain.
	Ref<Script> get_script() const override;
	// The language singleton.
	ScriptLanguage *get_language() override;

	// A copy of member slot p_index (Nil, reported, when outside).
	Variant debug_get_member_by_index(int p_index) const;

	// No script, no owner, no members: _create_instance fills them.
	KLInstance() {}
	// Leaves the script's instance set; releases members, then the script.
	~KLInstance() override;
	// ---- end script ----
};

#endif // KL_SCRIPT_H
