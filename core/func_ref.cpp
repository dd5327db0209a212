/*************************************************************************/
/*  func_ref.cpp                                                         */
/*************************************************************************/
#include "core/func_ref.h"

#include "core/object_type_db.h"

Variant FuncRef::call_func(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// Found with a call counted, as the interpreter's own way to a FuncRef's
	// script method finds it: another thread may free the target between the
	// look-up and the call, and its deletion then waits for this count (the
	// deletion rule, core/object.h). The
	// object whose deletion this thread runs (a call from its PREDELETE
	// handler) is still reached, as any other call of it from there is.
	Object *obj = ObjectDB::lock_instance_here(id);
	if (!obj) {
		r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		return Variant();
	}
	Variant ret = obj->call(function, p_args, p_argcount, r_error);
	obj->_unlock_call(); // may delete it
	return ret;
}

void FuncRef::set_instance(Object *p_obj) {
	ERR_FAIL_NULL(p_obj);
	id = p_obj->get_instance_ID();
}

void FuncRef::set_function(const StringName &p_func) {
	function = p_func;
}

void FuncRef::_bind_methods() {
	// Described with ten optional arguments of any type; the binder passes
	// exactly the arguments given, whatever their number.
	MethodInfo mi;
	mi.name = "call_func";
	Vector<Variant> defargs;
	for (int i = 0; i < 10; i++) {
		mi.arguments.push_back(PropertyInfo(Variant::NIL, "arg" + itos(i)));
		defargs.push_back(Variant());
	}
	ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "call_func", &FuncRef::call_func, mi, defargs);

	ObjectTypeDB::bind_method("set_instance", &FuncRef::set_instance);
	ObjectTypeDB::bind_method("set_function", &FuncRef::set_function);
}
