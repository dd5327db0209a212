/*************************************************************************/
/*  kl_function.h                                                        */
/*************************************************************************/
#ifndef VARLO_MODULES_RIVODUDA_KL_FUNCTION_H
#define VARLO_MODULES_RIVODUDA_KL_FUNCTION_H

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
// One header per class:
//   kl_function.h ........ KLFunction: one compiled function and its interpreter
//   kl_function_state.h .. KLFunctionState: a suspended call, resumed by value or by signal
//   kl_native_class.h .... KLNativeClass: an engine class as a script value
//   kl_script_language.h . RIVodudaLanguage: the language singleton
//   kl_script_resource.h . RIVoduda: the script resource, tables the interpreter reads
//   kl_instance.h ........ KLInstance: a script's state on one object

#include "core/list.h"
#include "core/pair.h"
#include "core/string_db.h"
#include "core/typedefs.h"
#include "core/variant.h"
#include "core/vector.h"

class RIVoduda;
class KLInstance;
class KLCompiler;
class FuncRef;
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
	// What the loop reads of the call it runs (kl_function_call.cpp).
	struct RunState;
	// A script call run inside its caller's loop (kl_function_call.cpp).
	struct InlineFrame;
	// A thread's cache of the function a name reaches on a script
	// (kl_function_run.h).
	struct MethodCache;
	// A call by a name that is a value that the loop makes through the
	// method cache, out of its line (kl_function_call.cpp): the frame
	// entered, if any.
	struct NamedCall;
	// What a call on another object runs when its site's ways do not
	// serve it: a site that meets more scripts than it has ways, or a call
	// of "call" with a name, both through the method cache; and the frame of that
	// call entered, out of the loop's line (kl_function_call.cpp).
	struct CallPick;
	static CallPick _call_site_pick(KLCallSite &p_site, RIVoduda *p_script, const RunState *p_cur, const int *p_pc, uintptr_t p_stack_bytes);
	static InlineFrame *_call_site_enter(const RunState *p_cur, const int *p_pc);
	static NamedCall _enter_by_name(const KLCallSite &p_site, Object *p_callee, KLInstance *p_target, Object *p_held, Variant *p_base, bool p_lasting, const RunState *p_cur, const int *p_pc, const Variant **p_args, int p_argc);
	// A FuncRef's call_func run in the loop: the frame of its method on its
	// target, from the general instruction (_enter_by_name) or from the
	// call on another object's form (_call_func_enter), whose FuncRef has
	// no script instance (kl_function_call.cpp).
	template <class Args>
	static InlineFrame *_enter_func_ref(const FuncRef *p_ref, const KLInstance *p_caller_instance, const Variant *p_base, int p_argc, Args p_args);
	static InlineFrame *_call_func_enter(const RunState *p_cur, const int *p_pc);
	// A call on an array's element where it lies, and a call by a name
	// read out of an array, run in the loop (kl_function_call.cpp).
	static InlineFrame *_call_element_enter(RunState *p_cur, const int *p_pc);
	static InlineFrame *_call_name_enter(RunState *p_cur, const int *p_pc);
	// "new" on a class constant run in the loop (kl_function_call.cpp).
	static InlineFrame *_call_new_enter(RunState *p_cur, const int *p_pc, const RIVoduda *p_class, Variant &r_result, bool &r_made);
	// The dispatch loop (kl_function_call.cpp). t_checked: every word is
	// checked as it runs (code that failed the preparation's checks);
	// otherwise the run form's unchecked and fused paths.
	template <bool t_checked>
	void _run(RunFrame &p_frame);
	// The run form for the record as it is now, made when missing or made
	// from other tables (kl_function_prepare.cpp).
	KLRunCode *_get_run_code() const;
	// p_run (null: none) was made from the record's tables as they are now.
	bool _is_run_code_current(const KLRunCode *p_run) const;
	// p_compiled: the compiler asks, for tables that are final.
	KLRunCode *_prepare_run_code(bool p_compiled = false) const;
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
	// r_run: its run form when the site keeps it, else null.
	static KLFunction *_call_site_function(KLCallSite &p_site, RIVoduda *p_script, const StringName &p_name, KLRunCode *&r_run);
	// Its look-up when the entry is stale: p_seq and p_epoch as it read them.
	static KLFunction *_call_site_fill(KLCallSite &p_site, RIVoduda *p_script, const StringName &p_name, uint32_t p_seq, uint32_t p_epoch, KLRunCode *&r_run);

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
	// Array.sort_custom(p_instance's owner, this function's name) on
	// p_array, the comparisons run on one frame made once for the whole
	// sort (kl_function_call.cpp); false, with nothing done, when the call
	// must take the general way (a debugger, a function that takes no two
	// arguments, the depth limit).
	struct SortCall;
	bool _sort_custom(Array &p_array, KLInstance *p_instance, const StringName &p_name);
	// OPCODE_CALL's "sort_custom" on the array p_base: sorted by
	// _sort_custom (true) when the comparison is a script function of an
	// object's KLInstance, else left to the call by name.
	static bool _sort_custom_call(Variant *p_base, const Variant **p_args);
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
	// The name table as the interpreter reads it, for indices its checks passed.
	const StringName *get_global_names_ptr() const { return _global_names_ptr; }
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
	// call, for a caller that may hold the instance's owner counted until
	// after the call returns (p_owner_held, as _call takes it).
	Variant call_owner_held(KLInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, bool p_owner_held) {
		return _call(p_instance, p_args, p_argcount, r_err, nullptr, nullptr, false, p_owner_held);
	}

	KLFunction();
};

#endif // VARLO_MODULES_RIVODUDA_KL_FUNCTION_H
