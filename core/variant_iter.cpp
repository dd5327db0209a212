/*************************************************************************/
/*  variant_iter.cpp                                                     */
/*************************************************************************/

// Walking a container value: iter_init, iter_next, iter_get.
//
// The caller keeps the position in a Variant of its own:
//   ARRAY and the typed arrays   INT index, from 0
//   DICTIONARY                   the current key (key order of the dictionary)
//   OBJECT                       whatever the object's "_iter_*" methods keep
// r_valid says whether the value can be iterated at all; the result says
// whether there is an item. Nothing is cached: each call reads the container
// as it is at that moment, so a container that shrinks in between is met by
// its own index check.

#include "core/variant.h"

#include "core/array.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/variant_object.h"
#include "core/variant_typed_array_visit.h"

#include <stdint.h>

using variant_typed_array::visit;

namespace {

// The index after p_iter, when it is below p_size. Computed in 64 bits so
// that an iterator at INT32_MAX ends the walk instead of overflowing.
inline bool next_index(Variant &r_iter, int p_size) {
	int64_t idx = (int64_t)(int)r_iter + 1;
	if (idx >= p_size)
		return false; // the iterator stays where it was
	r_iter = (int)idx;
	return true;
}

// The element at p_iter of a typed array; NIL (after the array's own index
// report) when the index is outside it.
template <class T>
Variant typed_item(const DVector<T> &p_array, const Variant &p_iter) {
	int idx = p_iter;
	T item = p_array.get(idx);
	if (idx < 0 || idx >= p_array.size())
		return Variant();
	return item;
}

// One step of an object's protocol: p_method gets a shared one-element array
// holding the iterator, may replace element 0, and answers whether there is
// an item. A call error, or an array that no longer has exactly one element,
// breaks the protocol: invalid, and the iterator is left alone. A deleted
// object is invalid too. The object is held here, out of the callers, so
// that their paths for the containers keep no clean-up of their own.
__attribute__((noinline)) bool object_step(const Variant::ObjData &p_od, const StringName &p_method, Variant &r_iter, bool &r_valid) {
	const variant_object::Use obj(p_od);
	if (!obj) {
		r_valid = false;
		return false;
	}
	Array ref(true);
	ref.push_back(r_iter);
	Variant vref = ref;
	const Variant *args[1] = { &vref };
	Variant::CallError ce;
	Variant ret = obj->call(p_method, args, 1, ce);
	if (ref.size() != 1 || ce.error != Variant::CallError::CALL_OK) {
		r_valid = false;
		return false;
	}
	r_iter = ref.get(0);
	return ret.operator bool();
}

} // namespace

bool Variant::iter_init(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	int size = 0;
	switch (type) {
		case OBJECT:
			return object_step(_get_obj(), CoreStringNames::get_singleton()->_iter_init, r_iter, r_valid);
		case DICTIONARY: {
			const Dictionary &d = _mem<Dictionary>();
			if (d.empty())
				return false;
			r_iter = *d.next(nullptr);
			return true;
		}
		case ARRAY:
			size = _mem<Array>().size();
			break;
		default: // the typed arrays; anything else is not iterable
			if (!visit(type, _data._mem, [&size](const auto &p_array) { size = p_array.size(); })) {
				r_valid = false;
				return false;
			}
			break;
	}
	// The indexed containers.
	if (size == 0)
		return false;
	r_iter = 0;
	return true;
}

bool Variant::iter_next(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case OBJECT:
			return object_step(_get_obj(), CoreStringNames::get_singleton()->_iter_next, r_iter, r_valid);
		case DICTIONARY: {
			// A key that is not in the dictionary is reported by next().
			const Variant *k = _mem<Dictionary>().next(&r_iter);
			if (!k)
				return false;
			r_iter = *k;
			return true;
		}
		case ARRAY:
			return next_index(r_iter, _mem<Array>().size());
		default: { // the typed arrays
			int size = 0;
			if (visit(type, _data._mem, [&size](const auto &p_array) { size = p_array.size(); }))
				return next_index(r_iter, size);
		} break;
	}
	r_valid = false;
	return false;
}

Variant Variant::iter_get(const Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case OBJECT: {
			variant_object::Use obj(_get_obj());
			if (!obj)
				break;
			const Variant *args[1] = { &r_iter };
			CallError ce;
			Variant ret = obj->call(CoreStringNames::get_singleton()->_iter_get, args, 1, ce);
			if (ce.error != CallError::CALL_OK) {
				r_valid = false;
				return Variant();
			}
			return ret;
		}
		case DICTIONARY:
			return r_iter; // the key itself, not its value
		case ARRAY:
			// A bad index is reported by the array, which answers NIL.
			return _mem<Array>().get(r_iter.operator int());
		default: { // the typed arrays
			Variant item;
			if (visit(type, _data._mem, [&](const auto &p_array) { item = typed_item(p_array, r_iter); }))
				return item;
		} break;
	}
	r_valid = false;
	return Variant();
}
