/*************************************************************************/
/*  kl_function_state.h                                                  */
/*************************************************************************/
#ifndef VARLO_MODULES_RIVODUDA_KL_FUNCTION_STATE_H
#define VARLO_MODULES_RIVODUDA_KL_FUNCTION_STATE_H

#include "core/reference.h"
#include "modules/rivoduda/kl_function.h"
#include "modules/rivoduda/kl_script_resource.h"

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

	// The script whose yield_states count this state while it is not
	// spent: the function record's, which refuses to recompile (and free
	// the record) meanwhile.
	RIVoduda *_counted_script = nullptr;

	// Fills _kept_scripts for function and state._class, and counts the
	// state in its function's script.
	void _keep_scripts();
	// Gives the count back; before the kept scripts go.
	void _release_count();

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

#endif // VARLO_MODULES_RIVODUDA_KL_FUNCTION_STATE_H
