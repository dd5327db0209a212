/*************************************************************************/
/*  func_ref.h                                                           */
/*************************************************************************/
#ifndef VARLO_CORE_FUNC_REF_H
#define VARLO_CORE_FUNC_REF_H

// A counted handle on one method of one object. The object is named by its
// instance ID, not counted, so it may be deleted while the handle lives:
// every call looks it up afresh, with a call of it counted for the length of
// the call, and answers CALL_ERROR_INSTANCE_IS_NULL once it is gone or freed.
// A script language that makes the call itself may keep in the handle what
// the call reached last (CallMemo), so that the next call skips the look-up
// of the method.

#include "core/reference.h"

#include <atomic>
#include <stdint.h>

class FuncRef : public Reference {
	OBJ_TYPE(FuncRef, Reference);

public:
	// What a script language's own call found the method to be on the
	// target's script, opaque here. The first thread that fills it claims
	// it (owner) and from then on alone reads and writes the other fields,
	// with plain loads and stores; the claim never changes, so no other
	// thread reads what the owner writes. It is checked against the script,
	// the name and the language's code epoch at each use, so set_instance
	// and set_function need not touch it.
	struct CallMemo {
		std::atomic<uint64_t> owner{ 0 }; // the language's tag of the owning thread; 0: none
		uint32_t epoch = 0;
		const void *script = nullptr;
		const void *name = nullptr; // StringName::data_unique_pointer of the name it was found by
		void *function = nullptr;
		void *run = nullptr;
	};

private:
	ObjectID id = 0; // the target; 0: none
	StringName function;
	mutable CallMemo memo;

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
	// The memo, for the script language that fills it.
	CallMemo &_call_memo() const { return memo; }

	FuncRef() {}
};

#endif // VARLO_CORE_FUNC_REF_H
