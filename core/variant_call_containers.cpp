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
// object gives no object, which the sort reports.
static void _call_Array_sort_custom(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Object *obj = *p_args[0];
	StringName func = *p_args[1];
	_array(p_self).sort_custom(obj, func);
}

static void _call_Array_invert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_array(p_self).invert();
}

static void _call_Array_is_shared(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _array(p_self).is_shared();
}

// ---- Registration -------------------------------------------------------

// One row of a method table: result type, name, handler, then the arguments.
#define ADDFUNC(m_vtype, m_ret, m_class, m_method, ...) \
	addfunc(Variant::m_vtype, Variant::m_ret, StringName(#m_method), _call_##m_class##_##m_method, varray(), ##__VA_ARGS__)

void _VariantCall::register_dictionary_methods() {
	ADDFUNC(DICTIONARY, INT, Dictionary, size);
	ADDFUNC(DICTIONARY, BOOL, Dictionary, empty);
	ADDFUNC(DICTIONARY, NIL, Dictionary, clear);
	ADDFUNC(DICTIONARY, BOOL, Dictionary, has, Arg(Variant::NIL, "value"));
	ADDFUNC(DICTIONARY, NIL, Dictionary, erase, Arg(Variant::NIL, "value"));
	ADDFUNC(DICTIONARY, INT, Dictionary, hash);
	ADDFUNC(DICTIONARY, ARRAY, Dictionary, keys);
	ADDFUNC(DICTIONARY, INT, Dictionary, parse_json, Arg(Variant::STRING, "json"));
	ADDFUNC(DICTIONARY, STRING, Dictionary, to_json);
}

void _VariantCall::register_array_methods() {
	ADDFUNC(ARRAY, INT, Array, size);
	ADDFUNC(ARRAY, BOOL, Array, empty);
	ADDFUNC(ARRAY, NIL, Array, clear);
	ADDFUNC(ARRAY, INT, Array, hash);
	ADDFUNC(ARRAY, NIL, Array, push_back, Arg(Variant::NIL, "value"));
	ADDFUNC(ARRAY, NIL, Array, append, Arg(Variant::NIL, "value"));
	ADDFUNC(ARRAY, NIL, Array, resize, Arg(Variant::INT, "pos"));
	ADDFUNC(ARRAY, NIL, Array, insert, Arg(Variant::INT, "pos"), Arg(Variant::NIL, "value"));
	ADDFUNC(ARRAY, NIL, Array, remove, Arg(Variant::INT, "pos"));
	ADDFUNC(ARRAY, NIL, Array, erase, Arg(Variant::NIL, "value"));
	ADDFUNC(ARRAY, INT, Array, find, Arg(Variant::NIL, "value"));
	ADDFUNC(ARRAY, NIL, Array, sort);
	ADDFUNC(ARRAY, NIL, Array, sort_custom, Arg(Variant::OBJECT, "obj"), Arg(Variant::STRING, "func"));
	ADDFUNC(ARRAY, NIL, Array, invert);
	ADDFUNC(ARRAY, BOOL, Array, is_shared);
}
