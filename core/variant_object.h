/*************************************************************************/
/*  variant_object.h                                                     */
/*************************************************************************/
#ifndef VARLO_CORE_VARIANT_OBJECT_H
#define VARLO_CORE_VARIANT_OBJECT_H

// For the Variant files, and for code beside them that reads the object a
// value names (the script language's built-in functions): the object an
// OBJECT payload names, read only when it still lives. A value that counts
// a reference keeps its object alive; any other may outlive its object,
// and is checked by instance ID, never by reading the object.
//
// Such a value's object may also be deleted on another thread at any time
// (a script's Thread freeing a node, a worker's memdelete): a check by ID
// and a use after it would let that deletion run between the two. A use
// that reads the object (a call, a property, its text) therefore holds it
// with Use, which finds it by ID with a call of it counted in one step
// (ObjectDB::lock_instance, the deletion rule of core/object.h): a deletion that begins later waits for the
// use to end, and one begun earlier makes the object read as deleted.

#include "core/object.h"
#include "core/variant.h"

namespace variant_object {

// The object, or null for a null value and for a deleted object. Only for
// a test of the pointer: what another thread deletes may go at once.
inline Object *live(const Variant::ObjData &p_od) {
	if (p_od.counted || !p_od.obj)
		return p_od.obj;
	return likely(ObjectDB::is_live(p_od.id, p_od.obj)) ? p_od.obj : nullptr;
}

// Whether the value names an object that has been deleted since.
inline bool freed(const Variant::ObjData &p_od) {
	return p_od.obj && !p_od.counted && !ObjectDB::is_live(p_od.id, p_od.obj);
}

// lock_uncounted when the object under the value's ID is not the value's
// (p_found, counted): none, or a later one.
Object *lock_uncounted_slow(const Variant::ObjData &p_od, Object *p_found);

// The object of a value that counts no reference (p_od.obj not null), with
// one call of it counted (ended with Object::_unlock_call), or null:
// deleted, or in a deletion begun on another thread.
inline Object *lock_uncounted(const Variant::ObjData &p_od) {
	Object *obj = ObjectDB::lock_instance(p_od.id);
	if (likely(obj == p_od.obj))
		return obj;
	return lock_uncounted_slow(p_od, obj);
}

// The object a value names, whole while the Use lasts: a counted value's
// as it is, any other's with a call of it counted (lock_uncounted). Null
// for a null value and for a deleted object.
class Use {
	Object *object;
	Object *held; // the object, when its call was counted here

public:
	explicit Use(const Variant::ObjData &p_od) :
			object(p_od.obj),
			held(nullptr) {
		if (!p_od.counted && object)
			object = held = lock_uncounted(p_od);
	}
	// The same for any value, null for a type other than OBJECT.
	explicit Use(const Variant &p_value) :
			object(nullptr),
			held(nullptr) {
		if (p_value.is_ref())
			object = p_value.get_object();
		else
			object = held = p_value.lock_uncounted_object();
	}
	// May delete the object: a deletion asked for during the use waited.
	~Use() {
		if (held)
			held->_unlock_call();
	}
	Object *get() const { return object; }
	Object *operator->() const { return object; }
	explicit operator bool() const { return object != nullptr; }

	Use(const Use &) = delete;
	Use &operator=(const Use &) = delete;
};

} // namespace variant_object

#endif // VARLO_CORE_VARIANT_OBJECT_H
