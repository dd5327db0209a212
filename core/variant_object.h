/*************************************************************************/
/*  variant_object.h                                                     */
/*************************************************************************/
#ifndef VARLO_CORE_VARIANT_OBJECT_H
#define VARLO_CORE_VARIANT_OBJECT_H

// Private to the Variant files: the object an OBJECT payload names, read
// only when it still lives. A value that counts a reference keeps its
// object alive; any other may outlive its object, and is checked by
// instance ID, never by reading the object. Nothing outside
// core/variant*.cpp includes this header.

#include "core/object.h"
#include "core/variant.h"

namespace variant_object {

// The object, or null for a null value and for a deleted object.
inline Object *live(const Variant::ObjData &p_od) {
	if (p_od.counted || !p_od.obj)
		return p_od.obj;
	return likely(ObjectDB::is_live(p_od.id, p_od.obj)) ? p_od.obj : nullptr;
}

// Whether the value names an object that has been deleted since.
inline bool freed(const Variant::ObjData &p_od) {
	return p_od.obj && !p_od.counted && !ObjectDB::is_live(p_od.id, p_od.obj);
}

} // namespace variant_object

#endif // VARLO_CORE_VARIANT_OBJECT_H
