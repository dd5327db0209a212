/*************************************************************************/
/*  kl_native_class.cpp                                                  */
/*************************************************************************/
// An engine class as a script value: "new", and its integer constants by
// name. Only integer constants are reachable through the handle; methods
// and properties belong to the objects it makes.

#include "kl_native_class.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"

KLNativeClass::KLNativeClass(const StringName &p_name) {
	name = p_name;
}

const StringName &KLNativeClass::get_name() const {
	return name;
}

bool KLNativeClass::_get(const StringName &p_name, Variant &r_ret) const {
	bool ok = false;
	int v = ObjectTypeDB::get_integer_constant(name, p_name, &ok);
	if (ok)
		r_ret = v;
	return ok;
}

Object *KLNativeClass::instance() {
	return ObjectTypeDB::instance(name);
}

Variant KLNativeClass::_new() {
	Object *o = instance();
	ERR_FAIL_COND_V(!o, Variant());
	Reference *ref = Object::cast_to<Reference>(o);
	if (ref)
		return REF(ref);
	return o;
}

void KLNativeClass::_bind_methods() {
	ObjectTypeDB::bind_method("new", &KLNativeClass::_new);
}
