/*************************************************************************/
/*  variant_call.cpp                                                     */
/*************************************************************************/

// Dynamic calls on values and short argument vectors.
//
// The per-type tables of built-in methods are not filled yet: every value
// other than an object answers CALL_ERROR_INVALID_METHOD, and an OBJECT value
// forwards the call to its object.

#include "core/variant.h"

#include "core/object.h"

Variant Variant::call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error) {
	r_error.error = CallError::CALL_OK;
	if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		if (!obj) {
			r_error.error = CallError::CALL_ERROR_INSTANCE_IS_NULL;
			return Variant();
		}
		return obj->call(p_method, p_args, p_argcount, r_error);
	}
	r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

Variant Variant::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	// The first NIL ends the argument list: nothing after it is passed.
	const Variant *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int argc = 0;
	while (argc < 5 && args[argc]->get_type() != NIL)
		argc++;

	CallError error;
	Variant ret = call(p_method, args, argc, error);

	switch (error.error) {
		case CallError::CALL_ERROR_INVALID_ARGUMENT: {
			String err = "Invalid type for argument #" + itos(error.argument) + ", expected '" + get_type_name(error.expected) + "'.";
			ERR_PRINT(err.utf8().get_data());
		} break;
		case CallError::CALL_ERROR_INVALID_METHOD: {
			String err = "Invalid method '" + String(p_method) + "' for type '" + get_type_name(type) + "'.";
			ERR_PRINT(err.utf8().get_data());
		} break;
		case CallError::CALL_ERROR_TOO_MANY_ARGUMENTS: {
			String err = "Too many arguments for method '" + String(p_method) + "'";
			ERR_PRINT(err.utf8().get_data());
		} break;
		default: // CALL_OK, too few arguments and a null instance print nothing
			break;
	}
	return ret;
}

void register_variant_methods() {
	// No built-in method tables yet; nothing to build.
}

void unregister_variant_methods() {
}

// ---- varray -------------------------------------------------------------

Vector<Variant> varray() {
	return Vector<Variant>();
}

Vector<Variant> varray(const Variant &p_arg1) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	v.push_back(p_arg4);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	v.push_back(p_arg4);
	v.push_back(p_arg5);
	return v;
}
