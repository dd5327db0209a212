/*************************************************************************/
/*  variant_call_containers.cpp                                          */
/*************************************************************************/

// Built-in methods of Dictionary (9) and Array (15) values.
//
// Every handler works on the container held in the caller's payload, never on
// a copy, so a changing method changes the caller's variable. What that means
// for the other holders is the container's own sharing rule: an unshared
// Dictionary clones its map on every write, an unshared Array's element
// vector is copy-on-write, and a shared one of either is changed for all
// holders.
//
// None of these methods has a default argument; every row registers an empty
// default list. Arguments declared Nil (`value`) reach the container as given,
// so an int key never finds a float key.
//
// Index:
//   Dictionary handlers ... size empty clear has erase hash keys parse_json to_json
//   Array handlers ........ size empty clear hash push_back append resize insert
//                           remove erase find sort sort_custom invert is_shared
//   registration .......... register_dictionary_methods, register_array_methods

#include "core/variant_call.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/variant_object.h"

static inline Dictionary &_dict(Variant &p_self) {
	return _VariantCall::_in_place<Dictionary>(p_self);
}

static inline Array &_array(Variant &p_self) {
	return _VariantCall::_in_place<Array>(p_self);
}

// ---- Dictionary handlers ------------------------------------------------

static void _call_Dictionary_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _dict(p_self).size();
}

static void _call_Dictionary_empty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _dict(p_self).empty();
}

static void _call_Dictionary_clear(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_dict(p_self).clear();
}

static void _call_Dictionary_has(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _dict(p_self).has(*p_args[0]);
}

static void _call_Dictionary_erase(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_dict(p_self).erase(*p_args[0]);
}

// Identity hash; the 32 bits come back as an int (negative with the top bit).
static void _call_Dictionary_hash(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _dict(p_self).hash();
}

static void _call_Dictionary_keys(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _dict(p_self).keys();
}

// Returns the Error code as an int; the members read before a failure stay.
static void _call_Dictionary_parse_json(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	String json = *p_args[0];
	r_ret = int(_dict(p_self).parse_json(json));
}

static void _call_Dictionary_to_json(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _dict(p_self).to_json();
}

// ---- Array handlers -----------------------------------------------------

static void _call_Array_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _array(p_self).size();
}

static void _call_Array_empty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _array(p_self).empty();
}

static void _call_Array_clear(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).clear();
}

// Content hash; the 32 bits come back as an int (negative with the top bit).
static void _call_Array_hash(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _array(p_self).hash();
}

static void _call_Array_push_back(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).push_back(*p_args[0]);
}

static void _call_Array_append(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).append(*p_args[0]);
}

// A negative size is reported by the element vector and changes nothing.
static void _call_Array_resize(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).resize(int(*p_args[0]));
}

static void _call_Array_insert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).insert(int(*p_args[0]), *p_args[1]);
}

static void _call_Array_remove(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).remove(int(*p_args[0]));
}

static void _call_Array_erase(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).erase(*p_args[0]);
}

static void _call_Array_find(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _array(p_self).find(*p_args[0]);
}

static void _call_Array_sort(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).sort();
}

// The comparison method is called as obj.func(a, b); a value that is not an
// object gives no object, which the sort reports. The object stays whole
// until the sort counts it itself.
static void _call_Array_sort_custom(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	variant_object::Use obj(*p_args[0]);
	StringName func = *p_args[1];
	_array(p_self).sort_custom(obj.get(), func);
}

static void _call_Array_invert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).invert();
}

static void _call_Array_is_shared(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _array(p_self).is_shared();
}

// ---- Registration -------------------------------------------------------

void _VariantCall::register_dictionary_methods() {
	VCALL_METHOD(DICTIONARY, INT, Dictionary, size, varray());
	VCALL_METHOD(DICTIONARY, BOOL, Dictionary, empty, varray());
	VCALL_METHOD(DICTIONARY, NIL, Dictionary, clear, varray());
	VCALL_METHOD(DICTIONARY, BOOL, Dictionary, has, varray(), Arg(Variant::NIL, "key"));
	VCALL_METHOD(DICTIONARY, NIL, Dictionary, erase, varray(), Arg(Variant::NIL, "key"));
	VCALL_METHOD(DICTIONARY, INT, Dictionary, hash, varray());
	VCALL_METHOD(DICTIONARY, ARRAY, Dictionary, keys, varray());
	VCALL_METHOD(DICTIONARY, INT, Dictionary, parse_json, varray(), Arg(Variant::STRING, "json"));
	VCALL_METHOD(DICTIONARY, STRING, Dictionary, to_json, varray());
}

void _VariantCall::register_array_methods() {
	VCALL_METHOD(ARRAY, INT, Array, size, varray());
	VCALL_METHOD(ARRAY, BOOL, Array, empty, varray());
	VCALL_METHOD(ARRAY, NIL, Array, clear, varray());
	VCALL_METHOD(ARRAY, INT, Array, hash, varray());
	VCALL_METHOD(ARRAY, NIL, Array, push_back, varray(), Arg(Variant::NIL, "value"));
	VCALL_METHOD(ARRAY, NIL, Array, append, varray(), Arg(Variant::NIL, "value"));
	VCALL_METHOD(ARRAY, NIL, Array, resize, varray(), Arg(Variant::INT, "new_size"));
	VCALL_METHOD(ARRAY, NIL, Array, insert, varray(), Arg(Variant::INT, "pos"), Arg(Variant::NIL, "value"));
	VCALL_METHOD(ARRAY, NIL, Array, remove, varray(), Arg(Variant::INT, "pos"));
	VCALL_METHOD(ARRAY, NIL, Array, erase, varray(), Arg(Variant::NIL, "value"));
	VCALL_METHOD(ARRAY, INT, Array, find, varray(), Arg(Variant::NIL, "value"));
	VCALL_METHOD(ARRAY, NIL, Array, sort, varray());
	VCALL_METHOD(ARRAY, NIL, Array, sort_custom, varray(), Arg(Variant::OBJECT, "obj"), Arg(Variant::STRING, "function"));
	VCALL_METHOD(ARRAY, NIL, Array, invert, varray());
	VCALL_METHOD(ARRAY, BOOL, Array, is_shared, varray());
}
