/*************************************************************************/
/*  kl_function_call.cpp                                                 */
/*************************************************************************/

// The byte-code interpreter: KLFunction::call.
//
// A call's frame is one block on the machine stack: _stack_size values,
// then _call_size argument pointers that call and construct instructions
// aim at their operands (no copies). A resumed call works in place on the
// block its KLFunctionState saved. Operands are decoded from their word at
// each use; the instruction's words are all read before it stores, since
// the compiler reuses slots as destinations.
//
// Run-time errors never reach the caller: the error exit offers the text to
// the debugger or prints it with the script's path and line, and the call
// returns what it holds. Only argument-count errors use r_err.
//
// Flow of one call:
//   enter (argument checks, frame) or resume (state's frame)
//   -> register with the debugger's call stack (when one exists)
//   -> dispatch loop (computed goto on GCC/Clang, a switch elsewhere)
//   -> [error exit: report] -> leave (unregister, destroy slots)

#include "modules/rivoduda/kl_script.h"

#include "core/error_macros.h"
#include "core/method_bind.h"
#include "core/object_type_db.h"
#include "modules/rivoduda/kl_functions.h"

#include <alloca.h>

// Threaded dispatch where the compiler allows it: clang refuses an indirect
// jump that may skip the initialization of an instruction's locals, which
// g++ accepts since every instruction's scope closes before its dispatch.
#if defined(__GNUC__) && !defined(__clang__)
#define KL_COMPUTED_GOTO 1
#else
#define KL_COMPUTED_GOTO 0
#endif

namespace {

// How error texts name a value's kind: an object is "Object", "null
// instance" when it holds none, "previously freed instance" when its object
// has been deleted since.
String kl_call_var_type(const Variant *p_value) {
	if (p_value->get_type() == Variant::OBJECT) {
		if (p_value->is_freed_object())
			return "previously freed instance";
		Object *obj = *p_value;
		return obj ? "Object" : "null instance";
	}
	return Variant::get_type_name(p_value->get_type());
}

// The texts of failed instructions are built out of line: the interpreter's
// frame is paid for at every level of script recursion, so its cold paths
// keep their temporaries in frames of their own.
#define KL_COLD __attribute__((noinline, cold))

// The key of a failed indexed access, as the texts quote it.
String kl_call_describe_key(const Variant *p_key) {
	String v = *p_key;
	if (v != "")
		return "'" + v + "'";
	return "of type '" + kl_call_var_type(p_key) + "'";
}

// p_reason: the String this evaluation wrote, or null.
KL_COLD String kl_err_operator(int p_op, const Variant *p_a, const Variant *p_b, const Variant *p_reason) {
	const String opname = Variant::get_operator_name(Variant::Operator(p_op));
	if (p_reason)
		return String(*p_reason) + " in operator '" + opname + "'.";
	return "Invalid operands '" + Variant::get_type_name(p_a->get_type()) + "' and '" + Variant::get_type_name(p_b->get_type()) + "' in operator '" + opname + "'.";
}

// p_what: "set" or "get".
KL_COLD String kl_err_index(const char *p_what, const Variant *p_key, const Variant *p_base) {
	return "Invalid " + String(p_what) + " index " + kl_call_describe_key(p_key) + " (on base: '" + kl_call_var_type(p_base) + "').";
}

KL_COLD String kl_err_named(const char *p_what, const StringName &p_name, const Variant *p_base) {
	String text = "Invalid " + String(p_what) + " index '" + String(p_name) + "' (on base: '" + kl_call_var_type(p_base) + "').";
	if (String(p_what) == "get" && p_base->has_method(p_name))
		text += " Did you mean '." + String(p_name) + "()' ?";
	return text;
}

// p_what: "iterate on" or "obtain iterator"; p_tail follows the type name.
KL_COLD String kl_err_iterate(const char *p_what, const Variant *p_container, const char *p_tail) {
	const String head = String(p_what) == "iterate on" ? "Unable to iterate on object of type  " : "Unable to obtain iterator object of type  ";
	return head + Variant::get_type_name(p_container->get_type()) + "'" + p_tail + ".";
}

KL_COLD String kl_err_illegal(int p_opcode, int p_ip) {
	return "Illegal opcode " + itos(p_opcode) + " at address " + itos(p_ip);
}

KL_COLD String kl_err_extends(Object *p_class_obj, const Variant *p_class) {
	return "Right operand of 'extends' is not a class (type: '" + (p_class_obj ? p_class_obj->get_type() : kl_call_var_type(p_class)) + "').";
}

// Nested script calls allowed on one thread. Recursion is a nested call
// on the machine stack, so a runaway script would otherwise crash the
// process; 1024 levels fit the default thread stack even under sanitizers.
const int KL_CALL_DEPTH_MAX = 1024;

// Script calls running on this thread, and whether a call past the limit
// is unwinding them: set at the overflow, cleared when the outermost call
// ends. While it is set, every script call leaves at once and every caller
// leaves after its call instruction, so the overflow is reported once and
// never retried by the callers (a function calling itself twice would
// otherwise report at every leaf).
thread_local int kl_call_depth = 0;
thread_local bool kl_call_unwinding = false;

KL_COLD String kl_err_overflow() {
	return "Stack overflow: more than " + itos(KL_CALL_DEPTH_MAX) + " nested script calls (infinite recursion?).";
}

// A stack slot or local constant within its table, else null.
inline __attribute__((always_inline)) Variant *kl_fast_operand(int p_address, Variant *p_stack, int p_stack_size, Variant *p_constants, int p_constant_count) {
	const int type = p_address >> KLFunction::ADDR_BITS;
	const int index = p_address & KLFunction::ADDR_MASK;
	if (likely(unsigned(type - KLFunction::ADDR_TYPE_STACK) <= 1u))
		return likely(index < p_stack_size) ? &p_stack[index] : nullptr;
	if (type == KLFunction::ADDR_TYPE_LOCAL_CONSTANT)
		return likely(index < p_constant_count) ? &p_constants[index] : nullptr;
	return nullptr;
}

} // namespace

Variant *KLFunction::_get_variant(int p_address, KLInstance *p_instance, RIVoduda *p_class, Variant &p_self, Variant *p_stack, String &r_error) const {
	const int address = p_address & ADDR_MASK;
	// Arithmetic shift: a word with its top bit set decodes to a negative
	// type and falls to the default.
	switch (p_address >> ADDR_BITS) {
		case ADDR_TYPE_SELF: {
			if (unlikely(!p_instance)) {
				r_error = "Cannot access self without instance.";
				return NULL;
			}
			return &p_self;
		}
		case ADDR_TYPE_CLASS: {
			ERR_FAIL_NULL_V(p_class, NULL);
			return &p_class->_static_ref;
		}
		case ADDR_TYPE_MEMBER: {
			if (unlikely(!p_instance)) {
				r_error = "Cannot access member without instance.";
				return NULL;
			}
			ERR_FAIL_INDEX_V(address, p_instance->members.size(), NULL);
			return &p_instance->members.ptr()[address];
		}
		case ADDR_TYPE_CLASS_CONSTANT: {
			ERR_FAIL_INDEX_V(address, _global_names_count, NULL);
			const StringName &sn = _global_names_ptr[address];
			// Enclosing classes outward; in each, the class and its bases.
			for (RIVoduda *s = p_class; s; s = s->_owner) {
				for (RIVoduda *o = s; o; o = o->_base) {
					Map<StringName, Variant>::Element *E = o->constants.find(sn);
					if (E)
						return &E->get();
				}
			}
			ERR_FAIL_V(NULL);
		}
		case ADDR_TYPE_LOCAL_CONSTANT: {
			ERR_FAIL_INDEX_V(address, _constant_count, NULL);
			return &_constants_ptr[address];
		}
		case ADDR_TYPE_STACK:
		case ADDR_TYPE_STACK_VARIABLE: {
			ERR_FAIL_INDEX_V(address, _stack_size, NULL);
			return &p_stack[address];
		}
		case ADDR_TYPE_GLOBAL: {
			ERR_FAIL_NULL_V(RIVodudaLanguage::get_singleton(), NULL);
			ERR_FAIL_INDEX_V(address, RIVodudaLanguage::get_singleton()->get_global_array_size(), NULL);
			return &RIVodudaLanguage::get_singleton()->get_global_array()[address];
		}
		case ADDR_TYPE_NIL: {
			return &nil;
		}
	}
	ERR_FAIL_V(NULL);
}

KL_COLD String KLFunction::_get_call_error(const Variant::CallError &p_err, const String &p_where, const Variant **p_argptrs, int p_argcount) const {
	switch (p_err.error) {
		case Variant::CallError::CALL_OK:
			break;
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT: {
			const int errorarg = p_err.argument;
			// A callee naming an argument it was not given must not make us
			// read past the pointers.
			const Variant::Type argtype = (errorarg >= 0 && errorarg < p_argcount) ? p_argptrs[errorarg]->get_type() : Variant::NIL;
			return "Invalid type in " + p_where + ". Cannot convert argument " + itos(errorarg + 1) + " from " + Variant::get_type_name(argtype) + " to " + Variant::get_type_name(p_err.expected) + ".";
		}
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Invalid call to " + p_where + ". Expected " + itos(p_err.argument) + " arguments.";
		case Variant::CallError::CALL_ERROR_INVALID_METHOD:
			return "Invalid call. Unexisting " + p_where + ".";
		case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
			return "Attempt to call " + p_where + " on a null instance.";
	}
	return "Bug, call error: #" + itos(p_err.error);
}

KL_COLD String KLFunction::_call_failure_text(Variant::CallError &p_err, const StringName &p_method, const Variant *p_base, const Variant **p_argptrs, int p_argcount) const {
	String methodstr = p_method;
	if (methodstr == "call") {
		if (p_argcount >= 1) {
			methodstr = String(*p_argptrs[0]) + " (via call)";
			if (p_err.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT)
				p_err.argument -= 1;
		}
	} else if (methodstr == "free" && p_err.error == Variant::CallError::CALL_ERROR_INVALID_METHOD) {
		if (p_base->is_ref())
			return "Attempted to free a reference.";
		if (p_base->get_type() == Variant::OBJECT)
			return "Attempted to free a locked object (calling or emitting).";
	}
	return _get_call_error(p_err, "function '" + methodstr + "' in base '" + kl_call_var_type(p_base) + "'", p_argptrs, p_argcount);
}

KL_COLD Variant KLFunction::_make_yield_state(Variant *p_stack, int p_resume_ip, int p_line, int p_defarg, const Variant &p_self, RIVoduda *p_class, KLInstance *p_instance) {
	Ref<KLFunctionState> gdfs = memnew(KLFunctionState);
	const size_t block_size = sizeof(Variant) * _stack_size + sizeof(Variant *) * _call_size;
	if (block_size) {
		// Without the block the state stays unresumable (function null).
		ERR_FAIL_COND_V(gdfs->state.stack.resize(int(block_size)) != OK, gdfs);
		Variant *saved = reinterpret_cast<Variant *>(gdfs->state.stack.ptr());
		for (int i = 0; i < _stack_size; i++)
			new (&saved[i]) Variant(p_stack[i]);
	}
	gdfs->function = this;
	gdfs->state.stack_size = _stack_size;
	gdfs->state.self = p_self;
	gdfs->state.alloca_size = uint32_t(block_size);
	gdfs->state._class = p_class;
	gdfs->state.ip = p_resume_ip;
	gdfs->state.line = p_line;
	gdfs->state.instance = p_instance;
	gdfs->state.instance_id = (p_instance && p_instance->owner) ? p_instance->owner->get_instance_ID() : 0;
	gdfs->state.defarg = p_defarg;
	gdfs->_keep_scripts();
	return gdfs;
}

KL_COLD String KLFunction::_connect_yield_state(const Variant &p_state, const Variant *p_object, const Variant *p_signal) const {
	Object *obj = *p_object;
	if (p_object->get_type() != Variant::OBJECT || !obj)
		return "First argument of yield() not of type object.";
	if (p_signal->get_type() != Variant::STRING)
		return "Second argument of yield() not a string (for signal name).";
	const String signal = *p_signal;
	Ref<KLFunctionState> gdfs = p_state;
	Vector<Variant> binds;
	binds.push_back(p_state);
	if (obj->connect(signal, gdfs.ptr(), "_signal_callback", binds, Object::CONNECT_ONESHOT) != OK)
		return "Error connecting to signal: " + signal + " during yield().";
	return String();
}

KL_COLD void KLFunction::_report_error(String p_text, int p_opcode, KLInstance *p_instance, RIVoduda *p_class, int p_line) const {
	if (p_text == "")
		p_text = "Internal Script Error! - opcode #" + itos(p_opcode) + " (report please).";

	String err_file;
	if (p_instance && p_instance->script.is_valid())
		err_file = p_instance->script->path;
	else if (p_class)
		err_file = p_class->path;
	if (err_file == "")
		err_file = "<built-in>";

	String err_func = name;
	if (p_instance && p_instance->script.is_valid() && p_instance->script->name != "")
		err_func = p_instance->script->name + "." + err_func;

	bool taken = false;
	if (ScriptDebugger::get_singleton() && RIVodudaLanguage::get_singleton())
		taken = RIVodudaLanguage::get_singleton()->debug_break(p_text, false);
	// An error in a function run every frame would otherwise print every
	// frame: its place prints once, then a count at most once a second.
	if (!taken)
		_err_print_repeatable(err_func.utf8().get_data(), err_file.utf8().get_data(), p_line, p_text.utf8().get_data(), ERR_HANDLER_ERROR);
}

// ---- dispatch macros --------------------------------------------------------

// The instruction needs m_words words from ip: a record cut short fails
// as an internal error instead of reading past the code.
#define KL_NEED(m_words)                            \
	if (unlikely(ip + (m_words) > _code_size))      \
		goto kl_error_exit;

// The engine's failed-check report, then the error exit with no text.
#define KL_CHECK(m_cond)                                                      \
	if (unlikely(m_cond)) {                                                   \
		_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true. Breaking..:"); \
		goto kl_error_exit;                                                   \
	}

// The operand at word ip + m_ofs; an unresolvable one ends the call.
// Stack slots and local constants, nearly every operand, resolve inline;
// the other kinds and every failure go through _get_variant.
#define KL_GET(m_var, m_ofs)                                                                                   \
	Variant *m_var = kl_fast_operand(_code_ptr[ip + (m_ofs)], stack, _stack_size, _constants_ptr, _constant_count); \
	if (unlikely(!m_var)) {                                                                                    \
		m_var = _get_variant(_code_ptr[ip + (m_ofs)], p_instance, _class, self, stack, err_text);              \
		if (unlikely(!m_var))                                                                                  \
			goto kl_error_exit;                                                                                \
	}

// One step of a for loop, shared by the two iterate instructions (operands:
// counter, container, end address, element): m_step (iter_init on the
// first step, iter_next after) moves the counter; at the end it jumps past
// the loop, else the element is fetched and the body runs next. The two
// tails end the two failure texts. A macro rather than a function: the
// step jumps to the call's exits and stays inline in the dispatch loop.
#define KL_ITERATE_STEP(m_step, m_step_tail, m_get_tail)                          \
	KL_NEED(5);                                                                   \
	KL_GET(counter, 1);                                                           \
	KL_GET(container, 2);                                                         \
	bool valid;                                                                   \
	if (!container->m_step(*counter, valid)) {                                    \
		if (!valid) {                                                             \
			err_text = kl_err_iterate("iterate on", container, m_step_tail);      \
			goto kl_error_exit;                                                   \
		}                                                                         \
		const int jumpto = _code_ptr[ip + 3];                                     \
		KL_CHECK(jumpto<0 || jumpto>_code_size);                                  \
		ip = jumpto;                                                              \
	} else {                                                                      \
		KL_GET(iterator, 4);                                                      \
		*iterator = container->iter_get(*counter, valid);                         \
		if (!valid) {                                                             \
			err_text = kl_err_iterate("obtain iterator", container, m_get_tail); \
			goto kl_error_exit;                                                   \
		}                                                                         \
		ip += 5;                                                                  \
	}

// Each instruction's block ends before its dispatch: a computed goto out of
// a scope would skip the destructors of the block's locals.
#if KL_COMPUTED_GOTO
#define KL_OP(m_op) kl_op_##m_op:
#define KL_DISPATCH()                                         \
	{                                                         \
		if (unlikely(ip >= _code_size))                       \
			goto kl_exit;                                     \
		last_opcode = _code_ptr[ip];                          \
		if (unlikely(last_opcode < 0 || last_opcode > OPCODE_END)) \
			goto kl_illegal_opcode;                           \
		goto *kl_dispatch_table[last_opcode];                 \
	}
#define KL_LOOP_BEGIN KL_DISPATCH();
#define KL_LOOP_END
#else
#define KL_OP(m_op) case m_op:
#define KL_DISPATCH() continue
#define KL_LOOP_BEGIN                                              \
	while (true) {                                                 \
		if (unlikely(ip >= _code_size))                            \
			goto kl_exit;                                          \
		last_opcode = _code_ptr[ip];                               \
		if (unlikely(last_opcode < 0 || last_opcode > OPCODE_END)) \
			goto kl_illegal_opcode;                                \
		switch (last_opcode) {
#define KL_LOOP_END \
	}               \
	}
#endif

Variant KLFunction::call(KLInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state) {
	if (!_code_ptr)
		return Variant();

	// The record never changes once compiled: read its hot fields once, so
	// that calls made by instructions do not force them to be reloaded.
	// The locals keep the members' names, which the failed-check texts
	// quote.
	const int *const _code_ptr = this->_code_ptr;
	const int _code_size = this->_code_size;
	const int _stack_size = this->_stack_size;
	Variant *const _constants_ptr = this->_constants_ptr;
	const int _constant_count = this->_constant_count;
	const StringName *const _global_names_ptr = this->_global_names_ptr;
	const int _global_names_count = this->_global_names_count;

	r_err.error = Variant::CallError::CALL_OK;

	Variant self;
	Variant retvalue;
	Variant *stack = nullptr;
	Variant **call_args = nullptr;
	int defarg = 0;
	int line = _initial_line;
	int ip = 0;
	int last_opcode = -1;
	RIVoduda *_class = _script;
	String err_text;
	bool registered = false; // paired with exit_function on every way out
	bool depth_counted = false; // this call is counted in kl_call_depth
	int stack_live = 0; // slots holding constructed values, destroyed on leaving
	Object *locked_owner = nullptr; // kept alive (and its instance) until the call leaves

#if KL_COMPUTED_GOTO
	static const void *const kl_dispatch_table[] = {
		&&kl_op_OPCODE_OPERATOR,
		&&kl_op_OPCODE_EXTENDS_TEST,
		&&kl_op_OPCODE_SET,
		&&kl_op_OPCODE_GET,
		&&kl_op_OPCODE_SET_NAMED,
		&&kl_op_OPCODE_GET_NAMED,
		&&kl_op_OPCODE_ASSIGN,
		&&kl_op_OPCODE_ASSIGN_TRUE,
		&&kl_op_OPCODE_ASSIGN_FALSE,
		&&kl_op_OPCODE_CONSTRUCT,
		&&kl_op_OPCODE_CONSTRUCT_ARRAY,
		&&kl_op_OPCODE_CONSTRUCT_DICTIONARY,
		&&kl_op_OPCODE_CALL,
		&&kl_op_OPCODE_CALL_RETURN,
		&&kl_op_OPCODE_CALL_BUILT_IN,
		&&kl_op_OPCODE_CALL_SELF,
		&&kl_op_OPCODE_CALL_SELF_BASE,
		&&kl_op_OPCODE_YIELD,
		&&kl_op_OPCODE_YIELD_SIGNAL,
		&&kl_op_OPCODE_YIELD_RESUME,
		&&kl_op_OPCODE_JUMP,
		&&kl_op_OPCODE_JUMP_IF,
		&&kl_op_OPCODE_JUMP_IF_NOT,
		&&kl_op_OPCODE_JUMP_TO_DEF_ARGUMENT,
		&&kl_op_OPCODE_RETURN,
		&&kl_op_OPCODE_ITERATE_BEGIN,
		&&kl_op_OPCODE_ITERATE,
		&&kl_op_OPCODE_ASSERT,
		&&kl_op_OPCODE_LINE,
		&&kl_op_OPCODE_END,
	};
	static_assert(sizeof(kl_dispatch_table) / sizeof(kl_dispatch_table[0]) == OPCODE_END + 1, "one entry per opcode");
#endif

	if (p_state) {
		// The saved block holds stack_size live values, then room for the
		// argument pointers.
		uint8_t *block = p_state->stack.ptr();
		stack = reinterpret_cast<Variant *>(block);
		stack_live = p_state->stack_size;
		if (_call_size && block && uint32_t(p_state->stack.size()) >= sizeof(Variant) * p_state->stack_size + sizeof(Variant *) * _call_size)
			call_args = reinterpret_cast<Variant **>(block + sizeof(Variant) * p_state->stack_size);
		line = p_state->line;
		ip = p_state->ip;
		_class = p_state->_class;
		p_instance = p_state->instance;
		defarg = p_state->defarg;
		self = p_state->self;
		// A plain owner may have been deleted, or given another script,
		// while the call slept: its instance is gone with it.
		if (p_instance) {
			Object *owner = ObjectDB::get_instance(p_state->instance_id);
			if (!owner || owner->get_script_instance() != p_instance) {
				p_instance = nullptr;
				err_text = "Resumed after yield, but the instance the function ran on is gone.";
				goto kl_error_exit;
			}
		}
	} else {
		if (p_argcount != _argument_count) {
			if (p_argcount > _argument_count) {
				r_err.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
				r_err.argument = _argument_count;
				return Variant();
			}
			const int defaults = _default_arg_count > 0 ? _default_arg_count - 1 : 0;
			const int minimum = _argument_count - defaults;
			if (p_argcount < minimum) {
				r_err.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
				r_err.argument = minimum;
				return Variant();
			}
			defarg = _argument_count - p_argcount;
		}
		// A record whose parameters do not fit its stack would write past
		// the frame.
		ERR_FAIL_COND_V(_argument_count > _stack_size, Variant());

		const size_t block_size = sizeof(Variant) * _stack_size + sizeof(Variant *) * _call_size;
		if (block_size) {
			uint8_t *block = static_cast<uint8_t *>(alloca(block_size));
			stack = reinterpret_cast<Variant *>(block);
			for (int i = 0; i < p_argcount; i++)
				new (&stack[i]) Variant(*p_args[i]);
			for (int i = p_argcount; i < _stack_size; i++)
				new (&stack[i]) Variant();
			stack_live = _stack_size;
			if (_call_size)
				call_args = reinterpret_cast<Variant **>(block + sizeof(Variant) * _stack_size);
		}

		if (p_instance) {
			if (p_instance->base_ref && p_instance->owner && static_cast<Reference *>(p_instance->owner)->is_adopted())
				self = Ref<Reference>(static_cast<Reference *>(p_instance->owner));
			else
				self = p_instance->owner;
			_class = p_instance->script.ptr();
		}
	}

	// The code may free its own object or drop its script: that waits until
	// this call has left, so the instance stays valid to the end.
	if (p_instance && p_instance->owner) {
		locked_owner = p_instance->owner;
		locked_owner->_lock_call();
	}

	if (unlikely(kl_call_unwinding))
		goto kl_exit;
	if (unlikely(kl_call_depth >= KL_CALL_DEPTH_MAX)) {
		kl_call_unwinding = true;
		err_text = kl_err_overflow();
		goto kl_error_exit;
	}
	kl_call_depth++;
	depth_counted = true;

	if (ScriptDebugger::get_singleton() && RIVodudaLanguage::get_singleton()) {
		RIVodudaLanguage::get_singleton()->enter_function(p_instance, this, stack, &ip, &line);
		registered = true;
	}

	KL_LOOP_BEGIN

	KL_OP(OPCODE_OPERATOR) {
		KL_NEED(5);
		const int op = _code_ptr[ip + 1];
		KL_CHECK(op>=Variant::OP_MAX);
		KL_CHECK(op<0);
		KL_GET(a, 2);
		KL_GET(b, 3);
		KL_GET(dst, 4);
		bool valid;
		if (likely(dst->get_type() != Variant::STRING)) {
			Variant::evaluate(Variant::Operator(op), *a, *b, *dst, valid);
			if (unlikely(!valid)) {
				// A String here was written by this evaluation: its reason.
				err_text = kl_err_operator(op, a, b, dst->get_type() == Variant::STRING ? dst : nullptr);
				goto kl_error_exit;
			}
		} else {
			// The slot already holds a String (a reused slot): evaluate aside,
			// so that only a String this evaluation wrote counts as a reason.
			Variant ret;
			Variant::evaluate(Variant::Operator(op), *a, *b, ret, valid);
			if (unlikely(!valid)) {
				err_text = kl_err_operator(op, a, b, ret.get_type() == Variant::STRING ? &ret : nullptr);
				if (ret.get_type() != Variant::NIL)
					*dst = ret;
				goto kl_error_exit;
			}
			*dst = ret;
		}
		ip += 5;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_EXTENDS_TEST) {
		KL_NEED(4);
		KL_GET(a, 1);
		KL_GET(b, 2);
		KL_GET(dst, 3);
		Object *obj_a = *a;
		Object *obj_b = *b;
		bool extends_ok = false;
		RIVoduda *scr_b = obj_b ? Object::cast_to<RIVoduda>(obj_b) : nullptr;
		if (scr_b) {
			ScriptInstance *si = obj_a ? obj_a->get_script_instance() : nullptr;
			if (si && si->get_language() == RIVodudaLanguage::get_singleton()) {
				for (RIVoduda *cmp = static_cast<KLInstance *>(si)->script.ptr(); cmp; cmp = cmp->_base) {
					if (cmp == scr_b) {
						extends_ok = true;
						break;
					}
				}
			}
		} else {
			KLNativeClass *nc = obj_b ? Object::cast_to<KLNativeClass>(obj_b) : nullptr;
			if (!nc) {
				err_text = kl_err_extends(obj_b, b);
				goto kl_error_exit;
			}
			extends_ok = obj_a && ObjectTypeDB::is_type(obj_a->get_type_name(), nc->get_name());
		}
		*dst = extends_ok;
		ip += 4;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_SET) {
		KL_NEED(4);
		KL_GET(dst, 1);
		KL_GET(index, 2);
		KL_GET(value, 3);
		bool valid;
		dst->set(*index, *value, &valid);
		if (!valid) {
			err_text = kl_err_index("set", index, dst);
			goto kl_error_exit;
		}
		ip += 4;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_GET) {
		KL_NEED(4);
		KL_GET(src, 1);
		KL_GET(index, 2);
		KL_GET(dst, 3);
		bool valid;
		Variant ret = src->get(*index, &valid);
		if (!valid) {
			err_text = kl_err_index("get", index, src);
			*dst = ret;
			goto kl_error_exit;
		}
		*dst = ret;
		ip += 4;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_SET_NAMED) {
		KL_NEED(4);
		KL_GET(dst, 1);
		const int indexname = _code_ptr[ip + 2];
		KL_CHECK(indexname<0 || indexname>=_global_names_count);
		KL_GET(value, 3);
		const StringName &index = _global_names_ptr[indexname];
		bool valid;
		dst->set_named(index, *value, &valid);
		if (!valid) {
			err_text = kl_err_named("set", index, dst);
			goto kl_error_exit;
		}
		ip += 4;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_GET_NAMED) {
		KL_NEED(4);
		KL_GET(src, 1);
		const int indexname = _code_ptr[ip + 2];
		KL_CHECK(indexname<0 || indexname>=_global_names_count);
		KL_GET(dst, 3);
		const StringName &index = _global_names_ptr[indexname];
		bool valid;
		Variant ret = src->get_named(index, &valid);
		if (!valid) {
			err_text = kl_err_named("get", index, src);
			*dst = ret;
			goto kl_error_exit;
		}
		*dst = ret;
		ip += 4;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_ASSIGN) {
		KL_NEED(3);
		KL_GET(dst, 1);
		KL_GET(src, 2);
		*dst = *src;
		ip += 3;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_ASSIGN_TRUE) {
		KL_NEED(2);
		KL_GET(dst, 1);
		*dst = true;
		ip += 2;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_ASSIGN_FALSE) {
		KL_NEED(2);
		KL_GET(dst, 1);
		*dst = false;
		ip += 2;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CONSTRUCT) {
		KL_NEED(3);
		const int t = _code_ptr[ip + 1];
		const int argc = _code_ptr[ip + 2];
		KL_CHECK(t<0 || t>=Variant::VARIANT_MAX);
		KL_CHECK(argc<0);
		KL_CHECK(argc>_call_size);
		KL_NEED(4 + argc);
		for (int i = 0; i < argc; i++) {
			KL_GET(v, 3 + i);
			call_args[i] = v;
		}
		KL_GET(dst, 3 + argc);
		Variant::CallError err;
		*dst = Variant::construct(Variant::Type(t), const_cast<const Variant **>(call_args), argc, err);
		if (err.error != Variant::CallError::CALL_OK) {
			err_text = _get_call_error(err, "'" + Variant::get_type_name(Variant::Type(t)) + "' constructor", const_cast<const Variant **>(call_args), argc);
			goto kl_error_exit;
		}
		ip += 4 + argc;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CONSTRUCT_ARRAY) {
		KL_NEED(2);
		const int argc = _code_ptr[ip + 1];
		KL_CHECK(argc<0);
		KL_CHECK(argc>_code_size);
		KL_NEED(3 + argc);
		Array array(true);
		KL_CHECK(array.resize(argc)!=OK);
		for (int i = 0; i < argc; i++) {
			KL_GET(v, 2 + i);
			array[i] = *v;
		}
		KL_GET(dst, 2 + argc);
		*dst = array;
		ip += 3 + argc;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CONSTRUCT_DICTIONARY) {
		KL_NEED(2);
		const int argc = _code_ptr[ip + 1];
		KL_CHECK(argc<0);
		KL_CHECK(argc>(_code_size-ip)/2);
		KL_NEED(3 + argc * 2);
		Dictionary dict(true);
		for (int i = 0; i < argc; i++) {
			KL_GET(k, 2 + i * 2);
			KL_GET(v, 3 + i * 2);
			dict[*k] = *v;
		}
		KL_GET(dst, 2 + argc * 2);
		*dst = dict;
		ip += 3 + argc * 2;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CALL_RETURN)
	KL_OP(OPCODE_CALL) {
		KL_NEED(4);
		const bool call_ret = _code_ptr[ip] == OPCODE_CALL_RETURN;
		const int argc = _code_ptr[ip + 1];
		KL_GET(base, 2);
		const int nameg = _code_ptr[ip + 3];
		KL_CHECK(nameg<0 || nameg>=_global_names_count);
		KL_CHECK(argc<0);
		KL_CHECK(argc>_call_size);
		KL_NEED(5 + argc);
		const StringName *methodname = &_global_names_ptr[nameg];
		for (int i = 0; i < argc; i++) {
			KL_GET(v, 4 + i);
			call_args[i] = v;
		}
		Variant *ret = nullptr;
		if (call_ret) {
			KL_GET(r, 4 + argc);
			ret = r;
		}
		Variant::CallError err;
		const Variant **argptrs = const_cast<const Variant **>(call_args);
		Variant result = base->call(*methodname, argptrs, argc, err);
		if (err.error != Variant::CallError::CALL_OK) {
			// The texts describe the operands as they were before the
			// result landed (the destination may be one of them).
			err_text = _call_failure_text(err, *methodname, base, argptrs, argc);
			if (ret)
				*ret = result;
			goto kl_error_exit;
		}
		if (unlikely(kl_call_unwinding))
			goto kl_exit;
		if (ret)
			*ret = result;
		ip += 5 + argc;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CALL_BUILT_IN) {
		KL_NEED(3);
		const int func = _code_ptr[ip + 1];
		const int argc = _code_ptr[ip + 2];
		KL_CHECK(argc<0);
		KL_CHECK(argc>_call_size);
		KL_CHECK(func<0 || func>=KLFunctions::FUNC_MAX);
		KL_NEED(4 + argc);
		for (int i = 0; i < argc; i++) {
			KL_GET(v, 3 + i);
			call_args[i] = v;
		}
		KL_GET(dst, 3 + argc);
		Variant::CallError err;
		KLFunctions::call(KLFunctions::Function(func), const_cast<const Variant **>(call_args), argc, *dst, err);
		if (unlikely(kl_call_unwinding))
			goto kl_exit;
		if (err.error != Variant::CallError::CALL_OK) {
			err_text = _get_call_error(err, "built-in function '" + String(KLFunctions::get_func_name(KLFunctions::Function(func))) + "'", const_cast<const Variant **>(call_args), argc);
			goto kl_error_exit;
		}
		ip += 4 + argc;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CALL_SELF) {
		goto kl_error_exit;
	}

	KL_OP(OPCODE_CALL_SELF_BASE) {
		KL_NEED(3);
		const int self_fun = _code_ptr[ip + 1];
		KL_CHECK(self_fun<0 || self_fun>=_global_names_count);
		const int argc = _code_ptr[ip + 2];
		KL_CHECK(argc<0);
		KL_CHECK(argc>_call_size);
		KL_NEED(4 + argc);
		const StringName *methodname = &_global_names_ptr[self_fun];
		for (int i = 0; i < argc; i++) {
			KL_GET(v, 3 + i);
			call_args[i] = v;
		}
		KL_GET(dst, 3 + argc);
		const Variant **argptrs = const_cast<const Variant **>(call_args);

		// From the function's own script, not the instance's: a base call
		// in a base script goes on to that script's base.
		RIVoduda *gs = _script;
		Map<StringName, KLFunction>::Element *E = nullptr;
		while (gs && gs->_base) {
			gs = gs->_base;
			E = gs->member_functions.find(*methodname);
			if (E)
				break;
		}

		Variant::CallError err;
		if (E) {
			*dst = E->get().call(p_instance, argptrs, argc, err);
		} else if (gs && gs->native.is_valid()) {
			if (String(*methodname) != "_init") {
				MethodBind *mb = ObjectTypeDB::get_method(gs->native->get_name(), *methodname);
				if (!mb)
					err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				else if (!p_instance)
					err.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
				else
					*dst = mb->call(p_instance->owner, argptrs, argc, err);
			}
		} else if (String(*methodname) != "_init") {
			err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		}

		if (unlikely(kl_call_unwinding))
			goto kl_exit;
		if (err.error != Variant::CallError::CALL_OK) {
			err_text = _get_call_error(err, "function '" + String(*methodname) + "'", argptrs, argc);
			goto kl_error_exit;
		}
		ip += 4 + argc;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_YIELD)
	KL_OP(OPCODE_YIELD_SIGNAL) {
		const bool on_signal = _code_ptr[ip] == OPCODE_YIELD_SIGNAL;
		KL_NEED(on_signal ? 3 : 1);
		retvalue = _make_yield_state(stack, ip + (on_signal ? 3 : 1), line, defarg, self, _class, p_instance);
		if (on_signal) {
			KL_GET(argobj, 1);
			KL_GET(argname, 2);
			err_text = _connect_yield_state(retvalue, argobj, argname);
			if (err_text != "")
				goto kl_error_exit;
		}
		goto kl_exit;
	}

	KL_OP(OPCODE_YIELD_RESUME) {
		KL_NEED(2);
		if (!p_state) {
			err_text = "Invalid Resume (bug?)";
			goto kl_error_exit;
		}
		KL_GET(result, 1);
		*result = p_state->result;
		ip += 2;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_JUMP) {
		KL_NEED(2);
		const int to = _code_ptr[ip + 1];
		KL_CHECK(to<0 || to>_code_size);
		ip = to;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_JUMP_IF) {
		KL_NEED(3);
		KL_GET(test, 1);
		bool valid;
		if (test->booleanize(valid)) {
			const int to = _code_ptr[ip + 2];
			KL_CHECK(to<0 || to>_code_size);
			ip = to;
		} else {
			ip += 3;
		}
	}
	KL_DISPATCH();

	KL_OP(OPCODE_JUMP_IF_NOT) {
		KL_NEED(3);
		KL_GET(test, 1);
		bool valid;
		if (!test->booleanize(valid)) {
			const int to = _code_ptr[ip + 2];
			KL_CHECK(to<0 || to>_code_size);
			ip = to;
		} else {
			ip += 3;
		}
	}
	KL_DISPATCH();

	KL_OP(OPCODE_JUMP_TO_DEF_ARGUMENT) {
		KL_CHECK(defarg<0 || defarg>=_default_arg_count);
		ip = _default_arg_ptr[defarg];
	}
	KL_DISPATCH();

	KL_OP(OPCODE_RETURN) {
		KL_NEED(2);
		KL_GET(r, 1);
		retvalue = *r;
		goto kl_exit;
	}

	KL_OP(OPCODE_ITERATE_BEGIN) {
		KL_ITERATE_STEP(iter_init, "", "");
	}
	KL_DISPATCH();

	KL_OP(OPCODE_ITERATE) {
		KL_ITERATE_STEP(iter_next, " (type changed since first iteration?)", " (but was obtained on first iteration?)");
	}
	KL_DISPATCH();

	KL_OP(OPCODE_ASSERT) {
		KL_NEED(2);
		KL_GET(test, 1);
		(void)test; // asserts are checked by nothing at run time
		ip += 2;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_LINE) {
		KL_NEED(2);
		line = _code_ptr[ip + 1];
		ip += 2;
		ScriptDebugger *sd = ScriptDebugger::get_singleton();
		if (sd) {
			bool do_break = false;
			if (sd->get_lines_left() > 0) {
				if (sd->get_depth() <= 0)
					sd->set_lines_left(sd->get_lines_left() - 1);
				if (sd->get_lines_left() <= 0)
					do_break = true;
			}
			if (sd->is_breakpoint(line, source))
				do_break = true;
			if (do_break && RIVodudaLanguage::get_singleton())
				RIVodudaLanguage::get_singleton()->debug_break("Breakpoint", true);
			sd->line_poll();
		}
	}
	KL_DISPATCH();

	KL_OP(OPCODE_END) {
		goto kl_exit;
	}

	KL_LOOP_END

kl_illegal_opcode:
	err_text = kl_err_illegal(last_opcode, ip);

kl_error_exit:
	_report_error(err_text, last_opcode, p_instance, _class, line);

kl_exit:
	if (registered && RIVodudaLanguage::get_singleton())
		RIVodudaLanguage::get_singleton()->exit_function();
	if (depth_counted && --kl_call_depth == 0)
		kl_call_unwinding = false;
	for (int i = 0; i < stack_live; i++)
		stack[i].~Variant();
	if (locked_owner)
		locked_owner->_unlock_call(); // may delete the owner and the instance
	return retvalue;
}

#undef KL_COMPUTED_GOTO
#undef KL_COLD
#undef KL_NEED
#undef KL_CHECK
#undef KL_GET
#undef KL_ITERATE_STEP
#undef KL_OP
#undef KL_DISPATCH
#undef KL_LOOP_BEGIN
#undef KL_LOOP_END
