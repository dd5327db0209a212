/*************************************************************************/
/*  kl_function_cold.cpp                                                 */
/*************************************************************************/

// The interpreter's cold paths, apart from its loop (kl_function_call.cpp):
// the texts of failed instructions, operands of the rarer kinds, the
// yield state and the error report. The interpreter's frame is paid for at
// every level of script recursion, so these keep their temporaries in
// frames of their own.

#include "modules/rivoduda/kl_function_run.h"

#include "core/error_macros.h"
#include "core/method_bind.h"
#include "core/object_type_db.h"
#include "core/variant_object.h"
#include "modules/rivoduda/kl_function_state.h"
#include "modules/rivoduda/kl_functions.h"
#include "modules/rivoduda/kl_instance.h"
#include "modules/rivoduda/kl_native_class.h"
#include "modules/rivoduda/kl_script_language.h"

// How error texts name a value's kind: an object is "Object", "null
// instance" when it holds none, "previously freed instance" when its object
// has been deleted since, or is being deleted on another thread (a use
// through the value then fails as on a deleted one).
String kl_call_var_type(const Variant *p_value) {
	if (p_value->get_type() == Variant::OBJECT) {
		if (p_value->is_freed_object())
			return "previously freed instance";
		if (p_value->is_ref())
			return "Object";
		Object *obj = p_value->lock_uncounted_object();
		if (obj) {
			obj->_unlock_call(); // may delete it: the text was settled
			return "Object";
		}
		// Refused: no object, or one in its deletion (still found by ID)
		// or past it, asked in that order since it only goes on.
		return p_value->get_object() || p_value->is_freed_object() ? "previously freed instance" : "null instance";
	}
	return Variant::get_type_name(p_value->get_type());
}

// The key of a failed indexed access, as the texts quote it.
static String kl_call_describe_key(const Variant *p_key) {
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

Variant *KLFunction::_get_variant(int p_address, KLInstance *p_instance, RIVoduda *p_class, Variant &p_self, Variant *p_stack, String &r_error) const {
	const int address = p_address & ADDR_MASK;
	// Arithmetic shift: a word with its top bit set decodes to a negative
	// type and falls to the default.
	switch (p_address >> ADDR_BITS) {
		case ADDR_TYPE_SELF: {
			if (unlikely(!p_instance)) {
				r_error = "Cannot access self without instance.";
				return nullptr;
			}
			return &p_self;
		}
		case ADDR_TYPE_CLASS: {
			ERR_FAIL_NULL_V(p_class, __null);
			return &p_class->_static_ref;
		}
		case ADDR_TYPE_MEMBER: {
			if (unlikely(!p_instance)) {
				r_error = "Cannot access member without instance.";
				return nullptr;
			}
			ERR_FAIL_INDEX_V(address, p_instance->members.size(), __null);
			return &p_instance->members.ptr()[address];
		}
		case ADDR_TYPE_CLASS_CONSTANT: {
			ERR_FAIL_INDEX_V(address, _global_names_count, __null);
			// The value the run form's site found for this class in this
			// epoch, read whole; else the walk, which fills the site.
			// The form the record holds was made from its tables, which the
			// compiler fills once (a recompilation makes new records).
			KLRunCode *const run = _run_code.get();
			KLConstantSite *const site = run ? run->constant_site(address) : nullptr;
			const uint32_t epoch = kl_code_epoch.load(std::memory_order_relaxed);
			uint32_t seq = 0;
			if (site) {
				if (Variant *const value = site->value_for(p_class, epoch, seq))
					return value;
			}
			const StringName &sn = _global_names_ptr[address];
			// Enclosing classes outward; in each, the class and its bases.
			for (RIVoduda *s = p_class; s; s = s->_owner) {
				for (RIVoduda *o = s; o; o = o->_base) {
					Map<StringName, Variant>::Element *E = o->constants.find(sn);
					if (!E)
						continue;
					// A writer that finds another one at work leaves the entry to it.
					if (site && !(seq & 1) && site->seq.compare_exchange_strong(seq, seq + 1, std::memory_order_acquire)) {
						site->cls.store(p_class, std::memory_order_release);
						site->value.store(&E->get(), std::memory_order_release);
						site->epoch.store(epoch, std::memory_order_release);
						site->seq.store(seq + 2, std::memory_order_release);
					}
					return &E->get();
				}
			}
			ERR_FAIL_V(__null);
		}
		case ADDR_TYPE_LOCAL_CONSTANT: {
			ERR_FAIL_INDEX_V(address, _constant_count, __null);
			return &_constants_ptr[address];
		}
		case ADDR_TYPE_STACK:
		case ADDR_TYPE_STACK_VARIABLE: {
			ERR_FAIL_INDEX_V(address, _stack_size, __null);
			return &p_stack[address];
		}
		case ADDR_TYPE_GLOBAL: {
			ERR_FAIL_NULL_V(RIVodudaLanguage::get_singleton(), __null);
			ERR_FAIL_INDEX_V(address, RIVodudaLanguage::get_singleton()->get_global_array_size(), __null);
			return &RIVodudaLanguage::get_singleton()->get_global_array()[address];
		}
		case ADDR_TYPE_NIL: {
			return &nil;
		}
	}
	ERR_FAIL_V(__null);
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

KL_COLD String KLFunction::_call_error_text(const Variant::CallError &p_err, CallOf p_of, int p_which, const StringName *p_name, const Variant **p_argptrs, int p_argcount) const {
	String where;
	switch (p_of) {
		case CALL_OF_CONSTRUCTOR:
			where = "'" + Variant::get_type_name(Variant::Type(p_which)) + "' constructor";
			break;
		case CALL_OF_BUILT_IN:
			where = "built-in function '" + String(KLFunctions::get_func_name(KLFunctions::Function(p_which))) + "'";
			break;
		case CALL_OF_BASE:
			where = "function '" + String(*p_name) + "'";
			break;
	}
	return _get_call_error(p_err, where, p_argptrs, p_argcount);
}

void KLFunction::_call_self_base(const StringName &p_name, KLInstance *p_instance, const Variant **p_args, int p_argcount, Variant &r_dst, Variant::CallError &r_err) const {
	// From the function's own script, not the instance's: a base call
	// in a base script goes on to that script's base.
	RIVoduda *gs = _script;
	Map<StringName, KLFunction>::Element *E = nullptr;
	while (gs && gs->_base) {
		gs = gs->_base;
		E = gs->member_functions.find(p_name);
		if (E)
			break;
	}

	if (E) {
		r_dst = E->get().call(p_instance, p_args, p_argcount, r_err);
	} else if (gs && gs->native.is_valid()) {
		if (String(p_name) != "_init") {
			MethodBind *mb = ObjectTypeDB::get_method(gs->native->get_name(), p_name);
			if (!mb)
				r_err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			else if (!p_instance)
				r_err.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
			else
				r_dst = mb->call(p_instance->owner, p_args, p_argcount, r_err);
		}
	} else if (String(p_name) != "_init") {
		r_err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	}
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
	// Whole while it is connected to (variant_object::Use).
	const variant_object::Use use(*p_object);
	Object *const obj = use.get();
	String error;
	if (p_object->get_type() != Variant::OBJECT || !obj)
		error = "First argument of yield() not of type object.";
	else if (p_signal->get_type() != Variant::STRING)
		error = "Second argument of yield() not a string (for signal name).";
	else {
		const String signal = *p_signal;
		Ref<KLFunctionState> gdfs = p_state;
		Vector<Variant> binds;
		binds.push_back(p_state);
		if (obj->connect(signal, gdfs.ptr(), "_signal_callback", binds, Object::CONNECT_ONESHOT) != OK)
			error = "Error connecting to signal: " + signal + " during yield().";
	}
	return error; // the use ends after: it may delete the object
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
