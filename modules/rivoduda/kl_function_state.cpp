/*************************************************************************/
/*  kl_function_state.cpp                                                */
/*************************************************************************/

// A suspended call. The saved values in state.stack are live exactly while
// function is set: the resumed call destroys them when it ends, and a
// state dropped while still suspended destroys them itself. The scripts the
// call runs in are counted while it is suspended, so the function record
// and the class outlive every other holder of the script (a scene freed
// while one of its nodes waits on a timer); so is its self (a counted
// owner), which a spent state lets go with the rest. Until it is spent, the
// state is counted in its function's script, which refuses to recompile
// (and free the record the state resumes) meanwhile.

#include "modules/rivoduda/kl_function_state.h"
#include "modules/rivoduda/kl_script_resource.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"

void KLFunctionState::_clear_stack() {
	if (!function || state.stack_size <= 0)
		return;
	Variant *stack = reinterpret_cast<Variant *>(state.stack.ptr());
	if (!stack)
		return;
	for (int i = 0; i < state.stack_size; i++)
		stack[i].~Variant();
	state.stack_size = 0;
}

// A count on p_script when some Ref owns it already: adopting a script
// nobody owns would free it with the state.
static Ref<RIVoduda> kl_state_keep(RIVoduda *p_script) {
	return (p_script && p_script->is_adopted()) ? Ref<RIVoduda>(p_script) : Ref<RIVoduda>();
}

void KLFunctionState::_keep_scripts() {
	RIVoduda *const scripts[2] = { function ? function->_script : nullptr, state._class };
	for (int i = 0; i < 2; i++) {
		RIVoduda *file = scripts[i];
		while (file && file->_owner)
			file = file->_owner;
		_kept_scripts[2 * i] = kl_state_keep(scripts[i]);
		_kept_scripts[2 * i + 1] = kl_state_keep(file);
	}
	_counted_script = scripts[0];
	if (_counted_script)
		_counted_script->yield_states.add();
}

void KLFunctionState::_release_count() {
	if (_counted_script)
		_counted_script->yield_states.remove();
	_counted_script = nullptr;
}

bool KLFunctionState::is_valid() const {
	return function != nullptr;
}

Variant KLFunctionState::_resume_with(const Variant &p_value, Variant::CallError &r_error) {
	// The resumed call works in place on the saved block; a second resume
	// from inside it would run a second call on the same values.
	ERR_FAIL_COND_V(resuming, Variant());

	// The resumed code may drop the last reference to this state (the
	// signal's bound argument goes with its one-shot connection).
	Ref<KLFunctionState> keep;
	if (is_adopted())
		keep = Ref<KLFunctionState>(this);

	state.result = p_value;
	resuming = true;
	Variant ret = function->call(nullptr, nullptr, 0, r_error, &state);
	resuming = false;
	// The call destroyed the saved values when it ended. Its self goes
	// too: the owner may keep this spent state (`st = wait()`), and would
	// then be kept by it for good.
	function = nullptr;
	state.stack_size = 0;
	state.result = Variant();
	state.self = Variant();
	_release_count();
	for (int i = 0; i < 4; i++)
		_kept_scripts[i].unref();
	return ret;
}

Variant KLFunctionState::resume(const Variant &p_arg) {
	ERR_FAIL_COND_V(!function, Variant());
	Variant::CallError err;
	return _resume_with(p_arg, err);
}

Variant KLFunctionState::_signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	ERR_FAIL_COND_V(!function, Variant());

	if (p_argcount == 0) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 1;
		return Variant();
	}

	// The signal's own arguments come before the bound state.
	Variant arg;
	if (p_argcount == 2) {
		arg = *p_args[0];
	} else if (p_argcount > 2) {
		Array extra_args;
		for (int i = 0; i < p_argcount - 1; i++)
			extra_args.push_back(*p_args[i]);
		arg = extra_args;
	}

	Ref<KLFunctionState> bound = *p_args[p_argcount - 1];
	if (bound.is_null()) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = p_argcount - 1;
		r_error.expected = Variant::OBJECT;
		return Variant();
	}

	return _resume_with(arg, r_error);
}

void KLFunctionState::_bind_methods() {
	ObjectTypeDB::bind_method("resume:var", &KLFunctionState::resume, Variant());
	ObjectTypeDB::bind_method("is_valid", &KLFunctionState::is_valid);

	MethodInfo mi;
	mi.name = "_signal_callback";
	ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "_signal_callback", &KLFunctionState::_signal_callback, mi);
}

KLFunctionState::~KLFunctionState() {
	_clear_stack();
	_release_count();
}
