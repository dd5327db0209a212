/*************************************************************************/
/*  func_ref.h                                                           */
/*************************************************************************/
#ifndef VARLO_CORE_FUNC_REF_H
#define VARLO_CORE_FUNC_REF_H

// A counted handle on one method of one object. The object is named by its
// instance ID, not counted, so it may be deleted while the handle lives:
// every call looks it up afresh, with a call of it counted for the length of
// the call, and answers CALL_ERROR_INSTANCE_IS_NULL once it is gone or freed.

#include "core/reference.h"

class FuncRef : public Reference {
	OBJ_TYPE(FuncRef, Reference);

	ObjectID id = 0; // the target; 0: none
	StringName function;

protected:
	static void _bind_methods();

public:
	// Calls the method on the target with every argument as given; the
	// target's call fills r_error.
	Variant call_func(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// A null object is reported and the previous target kept.
	void set_instance(Object *p_obj);
	void set_function(const StringName &p_func);
	// The target's ID (0: none) and the method's name, for a caller that
	// makes the call itself as call_func makes it.
	ObjectID get_instance_id() const { return id; }
	const StringName &get_function() const { return function; }

	FuncRef() {}
};

#endif // VARLO_CORE_FUNC_REF_H
