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

#if defined(__GNUC__) || defined(__clang__)
#define KL_COMPUTED_GOTO 1
#else
#define KL_COMPUTED_GOTO 0
#endif

namespace {

// How error texts name a value's kind: an object is "Object", or "null
// instance" when it holds none.
String kl_call_var_type(const Variant *p_value) {
	if (p_value->get_type() == Variant::OBJECT) {
		Object *obj = *p_value;
		return obj ? "Object" : "null instance";
	}
	return Variant::get_type_name(p_value->get_type());
}

// The key of a failed indexed access, as the texts quote it.
String kl_call_describe_key(const Variant *p_key) {
	String v = *p_key;
	if (v != "")
		return "'" + v + "'";
	return "of type '" + kl_call_var_type(p_key) + "'";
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

String KLFunction::_get_call_error(const Variant::CallError &p_err, const String &p_where, const Variant **p_argptrs, int p_argcount) const {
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
#define KL_GET(m_var, m_ofs)                                                                            \
	Variant *m_var = _get_variant(_code_ptr[ip + (m_ofs)], p_instance, _class, self, stack, err_text); \
	if (unlikely(!m_var))                                                                               \
		goto kl_error_exit;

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
	int stack_live = 0; // slots holding constructed values, destroyed on leaving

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
			if (p_instance->base_ref && static_cast<Reference *>(p_instance->owner)->is_adopted())
				self = Ref<Reference>(static_cast<Reference *>(p_instance->owner));
			else
				self = p_instance->owner;
			_class = p_instance->script.ptr();
		}
	}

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
				if (dst->get_type() == Variant::STRING)
					err_text = String(*dst) + " in operator '" + Variant::get_operator_name(Variant::Operator(op)) + "'.";
				else
					err_text = "Invalid operands '" + Variant::get_type_name(a->get_type()) + "' and '" + Variant::get_type_name(b->get_type()) + "' in operator '" + Variant::get_operator_name(Variant::Operator(op)) + "'.";
				goto kl_error_exit;
			}
		} else {
			// The slot already holds a String (a reused slot): evaluate aside,
			// so that only a String this evaluation wrote counts as a reason.
			Variant ret;
			Variant::evaluate(Variant::Operator(op), *a, *b, ret, valid);
			if (unlikely(!valid)) {
				if (ret.get_type() == Variant::STRING)
					err_text = String(ret) + " in operator '" + Variant::get_operator_name(Variant::Operator(op)) + "'.";
				else
					err_text = "Invalid operands '" + Variant::get_type_name(a->get_type()) + "' and '" + Variant::get_type_name(b->get_type()) + "' in operator '" + Variant::get_operator_name(Variant::Operator(op)) + "'.";
				if (ret.get_type() != Variant::NIL)
					*dst = ret;
				goto kl_error_exit;
			}
			*dst = ret;
		}
		ip += 5;
		KL_DISPATCH();
	}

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
				err_text = "Right operand of 'extends' is not a class (type: '" + (obj_b ? obj_b->get_type() : kl_call_var_type(b)) + "').";
				goto kl_error_exit;
			}
			extends_ok = obj_a && ObjectTypeDB::is_type(obj_a->get_type_name(), nc->get_name());
		}
		*dst = extends_ok;
		ip += 4;
		KL_DISPATCH();
	}

	KL_OP(OPCODE_SET) {
		KL_NEED(4);
		KL_GET(dst, 1);
		KL_GET(index, 2);
		KL_GET(value, 3);
		bool valid;
		dst->set(*index, *value, &valid);
		if (!valid) {
			err_text = "Invalid set index " + kl_call_describe_key(index) + " (on base: '" + kl_call_var_type(dst) + "').";
			goto kl_error_exit;
		}
		ip += 4;
		KL_DISPATCH();
	}

	KL_OP(OPCODE_GET) {
		KL_NEED(4);
		KL_GET(src, 1);
		KL_GET(index, 2);
		KL_GET(dst, 3);
		bool valid;
		Variant ret = src->get(*index, &valid);
		if (!valid) {
			err_text = "Invalid get index " + kl_call_describe_key(index) + " (on base: '" + kl_call_var_type(src) + "').";
			*dst = ret;
			goto kl_error_exit;
		}
		*dst = ret;
		ip += 4;
		KL_DISPATCH();
	}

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
			err_text = "Invalid set index '" + String(index) + "' (on base: '" + kl_call_var_type(dst) + "').";
			goto kl_error_exit;
		}
		ip += 4;
		KL_DISPATCH();
	}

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
			if (src->has_method(index))
				err_text = "Invalid get index '" + String(index) + "' (on base: '" + kl_call_var_type(src) + "'). Did you mean '." + String(index) + "()' ?";
			else
				err_text = "Invalid get index '" + String(index) + "' (on base: '" + kl_call_var_type(src) + "').";
			*dst = ret;
			goto kl_error_exit;
		}
		*dst = ret;
		ip += 4;
		KL_DISPATCH();
	}

	KL_OP(OPCODE_ASSIGN) {
		KL_NEED(3);
		KL_GET(dst, 1);
		KL_GET(src, 2);
		*dst = *src;
		ip += 3;
		KL_DISPATCH();
	}

	KL_OP(OPCODE_ASSIGN_TRUE) {
		KL_NEED(2);
		KL_GET(dst, 1);
		*dst = true;
		ip += 2;
		KL_DISPATCH();
	}

	KL_OP(OPCODE_ASSIGN_FALSE) {
		KL_NEED(2);
		KL_GET(dst, 1);
		*dst = false;
		ip += 2;
		KL_DISPATCH();
	}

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
		KL_DISPATCH();
	}

	KL_OP(OPCODE_CONSTRUCT_ARRAY) {
		KL_NEED(2);
		const int argc = _code_ptr[ip + 1];
		KL_CHECK(argc<0);
		KL_CHECK(argc>_code_size);
		KL_NEED(3 + argc);
		Array array(true);
		if (argc)
			array.resize(argc);
		for (int i = 0; i < argc; i++) {
			KL_GET(v, 2 + i);
			array[i] = *v;
		}
		KL_GET(dst, 2 + argc);
		*dst = array;
		ip += 3 + argc;
		KL_DISPATCH();
	}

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
		KL_DISPATCH();
	}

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
		Variant::CallError err;
		const Variant **argptrs = const_cast<const Variant **>(call_args);
		if (call_ret) {
			KL_GET(ret, 4 + argc);
			Variant result = base->call(*methodname, argptrs, argc, err);
			if (err.error != Variant::CallError::CALL_OK) {
				// The texts describe the operands as they were before the
				// result landed (the destination may be one of them).
				goto kl_call_failed;
			}
			*ret = result;
		} else {
			base->call(*methodname, argptrs, argc, err);
			if (err.error != Variant::CallError::CALL_OK)
				goto kl_call_failed;
		}
		ip += 5 + argc;
		KL_DISPATCH();

	kl_call_failed: {
		String methodstr = *methodname;
		const String basestr = kl_call_var_type(base);
		int where_args = 0; // pointers the callee counted its arguments from
		if (methodstr == "call") {
			if (argc >= 1) {
				methodstr = String(*call_args[0]) + " (via call)";
				if (err.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
					err.argument -= 1;
					where_args = 1; // the method name came first
				}
			}
		} else if (methodstr == "free") {
			if (err.error == Variant::CallError::CALL_ERROR_INVALID_METHOD) {
				if (base->is_ref()) {
					err_text = "Attempted to free a reference.";
					goto kl_error_exit;
				} else if (base->get_type() == Variant::OBJECT) {
					err_text = "Attempted to free a locked object (calling or emitting).";
					goto kl_error_exit;
				}
			}
		}
		err_text = _get_call_error(err, "function '" + methodstr + "' in base '" + basestr + "'", argptrs + where_args, argc - where_args);
		goto kl_error_exit;
	}
	}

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
		if (err.error != Variant::CallError::CALL_OK) {
			err_text = _get_call_error(err, "built-in function '" + String(KLFunctions::get_func_name(KLFunctions::Function(func))) + "'", const_cast<const Variant **>(call_args), argc);
			goto kl_error_exit;
		}
		ip += 4 + argc;
		KL_DISPATCH();
	}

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

		if (err.error != Variant::CallError::CALL_OK) {
			err_text = _get_call_error(err, "function '" + String(*methodname) + "'", argptrs, argc);
			goto kl_error_exit;
		}
		ip += 4 + argc;
		KL_DISPATCH();
	}

	KL_OP(OPCODE_YIELD)
	KL_OP(OPCODE_YIELD_SIGNAL) {
		const bool on_signal = _code_ptr[ip] == OPCODE_YIELD_SIGNAL;
		KL_NEED(on_signal ? 3 : 1);
		Ref<KLFunctionState> gdfs = memnew(KLFunctionState);
		gdfs->function = this;
		const size_t block_size = sizeof(Variant) * _stack_size + sizeof(Variant *) * _call_size;
		if (block_size) {
			gdfs->state.stack.resize(int(block_size));
			Variant *saved = reinterpret_cast<Variant *>(gdfs->state.stack.ptr());
			for (int i = 0; i < _stack_size; i++)
				new (&saved[i]) Variant(stack[i]);
		}
		gdfs->state.stack_size = _stack_size;
		gdfs->state.self = self;
		gdfs->state.alloca_size = uint32_t(block_size);
		gdfs->state._class = _class;
		gdfs->state.ip = ip + (on_signal ? 3 : 1);
		gdfs->state.line = line;
		gdfs->state.instance = p_instance;
		gdfs->state.instance_id = (p_instance && p_instance->owner) ? p_instance->owner->get_instance_ID() : 0;
		gdfs->state.defarg = defarg;
		retvalue = gdfs;

		if (on_signal) {
			KL_GET(argobj, 1);
			KL_GET(argname, 2);
			Object *obj = *argobj;
			if (argobj->get_type() != Variant::OBJECT || !obj) {
				err_text = "First argument of yield() not of type object.";
				goto kl_error_exit;
			}
			if (argname->get_type() != Variant::STRING) {
				err_text = "Second argument of yield() not a string (for signal name).";
				goto kl_error_exit;
			}
			const String signal = *argname;
			Vector<Variant> binds;
			binds.push_back(gdfs);
			const Error connected = obj->connect(signal, gdfs.ptr(), "_signal_callback", binds, Object::CONNECT_ONESHOT);
			if (connected != OK) {
				err_text = "Error connecting to signal: " + signal + " during yield().";
				goto kl_error_exit;
			}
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
		KL_DISPATCH();
	}

	KL_OP(OPCODE_JUMP) {
		KL_NEED(2);
		const int to = _code_ptr[ip + 1];
		KL_CHECK(to<0 || to>_code_size);
		ip = to;
		KL_DISPATCH();
	}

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
		KL_DISPATCH();
	}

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
		KL_DISPATCH();
	}

	KL_OP(OPCODE_JUMP_TO_DEF_ARGUMENT) {
		KL_CHECK(defarg<0 || defarg>=_default_arg_count);
		ip = _default_arg_ptr[defarg];
		KL_DISPATCH();
	}

	KL_OP(OPCODE_RETURN) {
		KL_NEED(2);
		KL_GET(r, 1);
		retvalue = *r;
		goto kl_exit;
	}

	KL_OP(OPCODE_ITERATE_BEGIN) {
		KL_NEED(5);
		KL_GET(counter, 1);
		KL_GET(container, 2);
		bool valid;
		if (!container->iter_init(*counter, valid)) {
			if (!valid) {
				err_text = "Unable to iterate on object of type  " + Variant::get_type_name(container->get_type()) + "'.";
				goto kl_error_exit;
			}
			const int jumpto = _code_ptr[ip + 3];
			KL_CHECK(jumpto<0 || jumpto>_code_size);
			ip = jumpto;
		} else {
			KL_GET(iterator, 4);
			*iterator = container->iter_get(*counter, valid);
			if (!valid) {
				err_text = "Unable to obtain iterator object of type  " + Variant::get_type_name(container->get_type()) + "'.";
				goto kl_error_exit;
			}
			ip += 5;
		}
		KL_DISPATCH();
	}

	KL_OP(OPCODE_ITERATE) {
		KL_NEED(5);
		KL_GET(counter, 1);
		KL_GET(container, 2);
		bool valid;
		if (!container->iter_next(*counter, valid)) {
			if (!valid) {
				err_text = "Unable to iterate on object of type  " + Variant::get_type_name(container->get_type()) + "' (type changed since first iteration?).";
				goto kl_error_exit;
			}
			const int jumpto = _code_ptr[ip + 3];
			KL_CHECK(jumpto<0 || jumpto>_code_size);
			ip = jumpto;
		} else {
			KL_GET(iterator, 4);
			*iterator = container->iter_get(*counter, valid);
			if (!valid) {
				err_text = "Unable to obtain iterator object of type  " + Variant::get_type_name(container->get_type()) + "' (but was obtained on first iteration?).";
				goto kl_error_exit;
			}
			ip += 5;
		}
		KL_DISPATCH();
	}

	KL_OP(OPCODE_ASSERT) {
		KL_NEED(2);
		KL_GET(test, 1);
		(void)test; // asserts are checked by nothing at run time
		ip += 2;
		KL_DISPATCH();
	}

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
		KL_DISPATCH();
	}

	KL_OP(OPCODE_END) {
		goto kl_exit;
	}

	KL_LOOP_END

kl_illegal_opcode:
	err_text = "Illegal opcode " + itos(last_opcode) + " at address " + itos(ip);

kl_error_exit : {
	if (err_text == "")
		err_text = "Internal Script Error! - opcode #" + itos(last_opcode) + " (report please).";

	String err_file;
	if (p_instance && p_instance->script.is_valid())
		err_file = p_instance->script->path;
	else if (_class)
		err_file = _class->path;
	if (err_file == "")
		err_file = "<built-in>";

	String err_func = name;
	if (p_instance && p_instance->script.is_valid() && p_instance->script->name != "")
		err_func = p_instance->script->name + "." + err_func;

	bool taken = false;
	if (ScriptDebugger::get_singleton() && RIVodudaLanguage::get_singleton())
		taken = RIVodudaLanguage::get_singleton()->debug_break(err_text, false);
	if (!taken)
		_err_print_error(err_func.utf8().get_data(), err_file.utf8().get_data(), line, err_text.utf8().get_data(), ERR_HANDLER_ERROR);
}

kl_exit:
	if (registered && RIVodudaLanguage::get_singleton())
		RIVodudaLanguage::get_singleton()->exit_function();
	for (int i = 0; i < stack_live; i++)
		stack[i].~Variant();
	return retvalue;
}

#undef KL_COMPUTED_GOTO
#undef KL_NEED
#undef KL_CHECK
#undef KL_GET
#undef KL_OP
#undef KL_DISPATCH
#undef KL_LOOP_BEGIN
#undef KL_LOOP_END
