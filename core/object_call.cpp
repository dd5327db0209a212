/*************************************************************************/
/*  object_call.cpp                                                      */
/*************************************************************************/

// Calling an Object by method name, and the method table that makes the
// object model itself callable by name (Object::_bind_methods).
//
// Dispatch order of a call: "free" first (deletes the object), then the
// script instance, then the MethodBind registered for the class or its
// nearest ancestor. A script method therefore hides a registered method of
// the same name. Argument arrays are passed as pointers to the caller's
// values; only callv and the deferred forms copy values.
//
// Index:
//   dynamic calls ........ call, callv, call_multilevel(_reversed), call_deferred
//   queries .............. has_method, get_method_list
//   script-facing entries  _call_bind, _emit_signal, _set_bind, ...
//   registration ......... Object::_bind_methods

#include "core/object.h"

#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/reference.h"
#include "core/script_language.h"

/*************************************************************************/
/*  Helpers                                                              */
/*************************************************************************/

// Whether p_method is "free", the name that deletes an object. Before the
// core names exist no name is.
static inline bool _is_free_method(const StringName &p_method) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	return names && p_method == names->_free;
}

// Whether a call of p_method deletes p_object: "free", unless the class binds
// a method of that name itself. The servers do (free(rid) releases one of
// their objects); deleting the server instead would pull the engine from
// under every caller.
static inline bool _call_deletes(const Object *p_object, const StringName &p_method) {
	return _is_free_method(p_method) && !ObjectTypeDB::get_method(p_object->get_type_name(), p_method);
}

// The most arguments the fixed-count forms take.
static const int FIXED_ARG_MAX = 5;

// Number of leading non-NIL entries: the five-argument forms end their
// argument list at the first NIL.
static inline int _leading_args(const Variant *const *p_args) {
	int argc = 0;
	while (argc < FIXED_ARG_MAX && p_args[argc]->get_type() != Variant::NIL)
		argc++;
	return argc;
}

/*************************************************************************/
/*  Dynamic calls                                                        */
/*************************************************************************/

// Deletes p_object for "free" (once its running calls have returned); the
// caller must not touch it afterwards. A reference-counted object is
// refused (CALL_ERROR_INVALID_METHOD): Refs and counted values still point
// at it and would dangle; it goes when its last reference is released.
static void _free_object(Object *p_object, Variant::CallError &r_error) {
	if (Object::cast_to<Reference>(p_object)) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		ERR_EXPLAIN("Can't 'free' a reference-counted object; it is deleted when its last reference is released.");
		ERR_FAIL();
	}
	r_error.error = Variant::CallError::CALL_OK;
	memdelete(p_object);
}

inline MethodBind *Object::_find_home_method(const StringName &p_method) {
	if (unlikely(!_call_cache_on))
		return ObjectTypeDB::get_method(get_type_name(), p_method);
	// Read before the look-up, so that an answer racing a change of the
	// tables is stale at once.
	const uint32_t generation = ObjectTypeDB::get_method_generation();
	const Extras *extras = _extras_or_null();
	if (likely(extras && extras->call_cache_generation == generation && extras->call_cache_name == p_method))
		return extras->call_cache_bind;
	return _find_method_slow(p_method, generation);
}

inline MethodBind *Object::_find_method(const StringName &p_method) {
	// Only the home thread reads and writes the cache: no lock, no race.
	if (unlikely(_home_thread != _thread_tag()))
		return ObjectTypeDB::get_method(get_type_name(), p_method);
	return _find_home_method(p_method);
}

inline Variant Object::_call_home(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	_lock_home_call();
	MethodBind *method = _find_home_method(p_method);
	// Built in place, in the caller's slot: no value moved and destroyed.
	Variant ret = likely(method != nullptr) ? method->call(this, p_args, p_argcount, r_error) : _no_method(r_error);
	_unlock_home_call();
	return ret;
}

Variant Object::_no_method(Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

Variant Object::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (_call_deletes(this, p_method)) {
		_free_object(this, r_error);
		return Variant();
	}

	// The method may free the object: it goes when the call returns. A
	// call of the home thread on an object without a script, the usual
	// delivery of a signal or queued call, goes straight to the class's
	// binder.
	if (likely(!script_instance && _home_thread == _thread_tag()))
		return _call_home(p_method, p_args, p_argcount, r_error);

	CallLock lock(this);
	if (script_instance) {
		// The instance's call runs under this call's count, which it may
		// read instead of taking its own (see _script_call_holder).
		Object *&holder = _script_call_holder();
		Object *const outer = holder;
		holder = this;
		Variant ret = script_instance->call(p_method, p_args, p_argcount, r_error);
		holder = outer;
		switch (r_error.error) {
			case Variant::CallError::CALL_OK:
			case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
				return ret; // the script has the method
			case Variant::CallError::CALL_ERROR_INVALID_METHOD:
			case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
				break; // the class may have it
		}
	}

	MethodBind *method = _find_method(p_method);
	if (method)
		return method->call(this, p_args, p_argcount, r_error);

	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

MethodBind *Object::_find_method_slow(const StringName &p_method, uint32_t p_generation) {
	MethodBind *method = ObjectTypeDB::get_method(get_type_name(), p_method);
	Extras *extras = _extras_made();
	if (extras) {
		extras->call_cache_name = p_method;
		extras->call_cache_bind = method;
		extras->call_cache_generation = p_generation;
	}
	return method;
}

Variant Object::call(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *args[FIXED_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	Variant::CallError error;
	return call(p_name, args, _leading_args(args), error);
}

Variant Object::callv(const StringName &p_method, const Array &p_args) {
	const int argc = p_args.size();
	if (argc == 0)
		return call(p_method);

	// Copies first: the array may be shared and changed by the called method.
	// Up to CALLV_STACK_ARGS they live on the stack: no allocation per call.
	enum { CALLV_STACK_ARGS = 8 };
	Variant stack_values[CALLV_STACK_ARGS];
	const Variant *stack_ptrs[CALLV_STACK_ARGS];
	Vector<Variant> values;
	Vector<const Variant *> argptrs;
	Variant *vw = stack_values;
	const Variant **pw = stack_ptrs;
	if (argc > CALLV_STACK_ARGS) {
		ERR_FAIL_COND_V(values.resize(argc) != OK || argptrs.resize(argc) != OK, Variant());
		vw = values.ptr();
		pw = argptrs.ptr();
	}
	for (int i = 0; i < argc; i++) {
		vw[i] = p_args[i];
		pw[i] = &vw[i];
	}
	Variant::CallError error;
	return call(p_method, pw, argc, error);
}

void Object::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (_call_deletes(this, p_method)) {
		Variant::CallError error;
		_free_object(this, error);
		return;
	}

	// A level that frees the object leaves it alive for the other level.
	CallLock lock(this);
	if (script_instance)
		script_instance->call_multilevel(p_method, p_args, p_argcount);

	MethodBind *method = ObjectTypeDB::get_method(get_type_name(), p_method);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
	}
}

void Object::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	CallLock lock(this);
	MethodBind *method = ObjectTypeDB::get_method(get_type_name(), p_method);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
	}

	if (script_instance)
		script_instance->call_multilevel_reversed(p_method, p_args, p_argcount);
}

void Object::call_multilevel(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *args[FIXED_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	call_multilevel(p_name, args, _leading_args(args));
}

void Object::call_deferred(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	// Before start-up has made the queue there is nowhere to put the call.
	MessageQueue *queue = MessageQueue::get_singleton();
	ERR_FAIL_NULL(queue);
	queue->push_call(this, p_method, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
}

/*************************************************************************/
/*  Queries                                                              */
/*************************************************************************/

bool Object::has_method(const StringName &p_method) const {
	if (_is_free_method(p_method))
		return true;
	if (script_instance && script_instance->has_method(p_method))
		return true;
	return ObjectTypeDB::get_method(get_type_name(), p_method) != nullptr;
}

void Object::get_method_list(List<MethodInfo> *p_list) const {
	ObjectTypeDB::get_method_list(get_type_name(), p_list, false);
	if (script_instance)
		script_instance->get_method_list(p_list);
}

/*************************************************************************/
/*  Script-facing entries                                                */
/*************************************************************************/

Array convert_property_list(const List<PropertyInfo> *p_list) {
	Array va;
	for (const List<PropertyInfo>::Element *E = p_list->front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		Dictionary d;
		d["name"] = pi.name;
		d["type"] = (int)pi.type;
		d["hint"] = (int)pi.hint;
		d["hint_string"] = pi.hint_string;
		d["usage"] = (int)pi.usage;
		va.push_back(d);
	}
	return va;
}

// The first argument of "call" and "call_deferred" must be the method's
// name; false with r_error set otherwise.
static bool _check_method_name_arg(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return false;
	}
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		return false;
	}
	return true;
}

// "call": the first argument names the method, the rest are passed on.
Variant Object::_call_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_method_name_arg(p_args, p_argcount, r_error))
		return Variant();
	StringName method = *p_args[0];
	return call(method, &p_args[1], p_argcount - 1, r_error);
}

// "call_deferred": the method and at most five arguments are queued.
Variant Object::_call_deferred_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_method_name_arg(p_args, p_argcount, r_error))
		return Variant();
	r_error.error = Variant::CallError::CALL_OK;

	StringName method = *p_args[0];
	Variant args[FIXED_ARG_MAX];
	for (int i = 1; i < p_argcount && i <= FIXED_ARG_MAX; i++)
		args[i - 1] = *p_args[i];
	call_deferred(method, args[0], args[1], args[2], args[3], args[4]);
	return Variant();
}

// "emit_signal": the first argument names the signal, at most five follow.
Variant Object::_emit_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	ERR_FAIL_COND_V(p_argcount<1,Variant());
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		ERR_FAIL_COND_V(p_args[0]->get_type()!=Variant::STRING,Variant());
	}
	r_error.error = Variant::CallError::CALL_OK;

	// The entry is found by the text itself: a StringName of it would cost
	// the global lock at every emission, and a text no entry has would
	// find nothing either way.
	if (_block_signals)
		return Variant();
	const Signal *s = _signal_or_null(*p_args[0]->get_string_ptr());
	if (!s)
		return Variant();
	Variant args[FIXED_ARG_MAX];
	for (int i = 1; i < p_argcount && i <= FIXED_ARG_MAX; i++)
		args[i - 1] = *p_args[i];
	_emit_signal_entry(s, args[0], args[1], args[2], args[3], args[4]);
	return Variant();
}

void Object::_notification_bind(int p_notification, bool p_reversed) {
	ERR_FAIL_COND(p_notification == NOTIFICATION_POSTINITIALIZE || p_notification == NOTIFICATION_PREDELETE);
	notification(p_notification, p_reversed);
}

void Object::_set_bind(const String &p_set, const Variant &p_value) {
	set(p_set, p_value);
}

Variant Object::_get_bind(const String &p_name) const {
	return get(p_name);
}

Array Object::_get_property_list_bind() const {
	List<PropertyInfo> lpi;
	get_property_list(&lpi, false);
	return convert_property_list(&lpi);
}

DVector<String> Object::_get_meta_list_bind() const {
	DVector<String> names;
	List<Variant> keys;
	const Dictionary *metadata = _metadata_or_null();
	if (metadata)
		metadata->get_key_list(&keys);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next())
		names.push_back(E->get());
	return names;
}

// Each element of p_args describes one argument: a Dictionary read for
// "name" and "type"; a missing key leaves the field empty (name "", NIL).
void Object::_add_user_signal(const String &p_name, const Array &p_args) {
	MethodInfo mi;
	mi.name = p_name;
	for (int i = 0; i < p_args.size(); i++) {
		Dictionary d = p_args[i];
		PropertyInfo param;
		if (d.has("name"))
			param.name = d["name"];
		if (d.has("type")) {
			// A number outside the type range would index the per-type
			// tables out of bounds wherever the description is used.
			int type = d["type"];
			if (type >= 0 && type < Variant::VARIANT_MAX)
				param.type = (Variant::Type)type;
			else
				ERR_PRINT("add_user_signal: an argument's \"type\" is not a Variant type; NIL is used.");
		}
		mi.arguments.push_back(param);
	}
	add_user_signal(mi);
}

// One Dictionary per signal (class signals, then user signals): "name" and
// "args", the arguments in the form of convert_property_list.
Array Object::_get_signal_list() const {
	List<MethodInfo> signals;
	get_signal_list(&signals);

	Array ret;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		Dictionary d;
		d["name"] = E->get().name;
		d["args"] = convert_property_list(&E->get().arguments);
		ret.push_back(d);
	}
	return ret;
}

// The connections of one signal in their Dictionary form, in slot order.
Array Object::_get_signal_connection_list(const String &p_signal) const {
	List<Connection> conns;
	get_signal_connection_list(p_signal, &conns);

	Array ret;
	for (const List<Connection>::Element *E = conns.front(); E; E = E->next())
		ret.push_back(E->get());
	return ret;
}

/*************************************************************************/
/*  Registration                                                         */
/*************************************************************************/

// A vararg entry's description: the STRING name argument, then p_extra
// untyped arguments "arg0"... each defaulting to NIL.
static void _bind_vararg(const char *p_name, const char *p_first, int p_extra, Variant (Object::*p_method)(const Variant **, int, Variant::CallError &)) {
	MethodInfo mi;
	mi.name = p_name;
	mi.arguments.push_back(PropertyInfo(Variant::STRING, p_first));
	Vector<Variant> defargs;
	for (int i = 0; i < p_extra; i++) {
		mi.arguments.push_back(PropertyInfo(Variant::NIL, "arg" + itos(i)));
		defargs.push_back(Variant());
	}
	ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, p_name, p_method, mi, defargs);
}

void Object::_bind_methods() {
	ObjectTypeDB::bind_method("get_type", &Object::get_type);
	ObjectTypeDB::bind_method("is_type", &Object::is_type);
	ObjectTypeDB::bind_method("set", &Object::_set_bind);
	ObjectTypeDB::bind_method("get", &Object::_get_bind);
	ObjectTypeDB::bind_method("get_property_list", &Object::_get_property_list_bind);
	ObjectTypeDB::bind_method("notification", &Object::_notification_bind, false);
	ObjectTypeDB::bind_method("get_instance_ID", &Object::get_instance_ID);
	ObjectTypeDB::bind_method("set_script", &Object::set_script);
	ObjectTypeDB::bind_method("get_script:Script", &Object::get_script);
	ObjectTypeDB::bind_method("set_meta", &Object::set_meta);
	ObjectTypeDB::bind_method("get_meta", &Object::get_meta);
	ObjectTypeDB::bind_method("has_meta", &Object::has_meta);
	ObjectTypeDB::bind_method("get_meta_list", &Object::_get_meta_list_bind);
	ObjectTypeDB::bind_method("add_user_signal", &Object::_add_user_signal, Array());
	ObjectTypeDB::bind_method("has_user_signal", &Object::_has_user_signal);

	_bind_vararg("emit_signal", "signal", FIXED_ARG_MAX, &Object::_emit_signal);
	_bind_vararg("call", "method", 10, &Object::_call_bind);
	_bind_vararg("call_deferred", "method", FIXED_ARG_MAX, &Object::_call_deferred_bind);

	ObjectTypeDB::bind_method("callv:var", &Object::callv);
	ObjectTypeDB::bind_method("has_method", &Object::has_method);
	ObjectTypeDB::bind_method("get_signal_list", &Object::_get_signal_list);
	ObjectTypeDB::bind_method("connect", &Object::connect, Array(), 0);
	ObjectTypeDB::bind_method("disconnect", &Object::disconnect);
	ObjectTypeDB::bind_method("is_connected", &Object::is_connected);
	ObjectTypeDB::bind_method("set_block_signals", &Object::set_block_signals);
	ObjectTypeDB::bind_method("is_blocking_signals", &Object::is_blocking_signals);
	ObjectTypeDB::bind_method("set_message_translation", &Object::set_message_translation);
	ObjectTypeDB::bind_method("can_translate_messages", &Object::can_translate_messages);
	ObjectTypeDB::bind_method("property_list_changed_notify", &Object::property_list_changed_notify);
	ObjectTypeDB::bind_method("XL_MESSAGE", &Object::XL_MESSAGE);
	ObjectTypeDB::bind_method("tr", &Object::tr);
	ObjectTypeDB::bind_method("is_queued_for_deletion", &Object::is_queued_for_deletion);

	ObjectTypeDB::add_virtual_method("Object", MethodInfo("free"), false);
	ObjectTypeDB::add_signal("Object", MethodInfo("script_changed"));

	ObjectTypeDB::bind_integer_constant("Object", "NOTIFICATION_POSTINITIALIZE", NOTIFICATION_POSTINITIALIZE);
	ObjectTypeDB::bind_integer_constant("Object", "NOTIFICATION_PREDELETE", NOTIFICATION_PREDELETE);
	ObjectTypeDB::bind_integer_constant("Object", "CONNECT_DEFERRED", CONNECT_DEFERRED);
	ObjectTypeDB::bind_integer_constant("Object", "CONNECT_PERSIST", CONNECT_PERSIST);
	ObjectTypeDB::bind_integer_constant("Object", "CONNECT_ONESHOT", CONNECT_ONESHOT);
}
