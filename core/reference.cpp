/*************************************************************************/
/*  reference.cpp                                                        */
/*************************************************************************/
#include "core/reference.h"

#include "core/object_type_db.h"

/*************************************************************************/
/*  Reference                                                            */
/*************************************************************************/

void Reference::reference() {
	refcount.ref();
}

int Reference::reference_get_count() const {
	return refcount.get();
}

bool Reference::_script_init_ref() {
	if (!init_ref())
		return false;
	script_refcount.fetch_add(1);
	return true;
}

void Reference::_script_reference() {
	if (refcount.ref())
		script_refcount.fetch_add(1);
}

bool Reference::_script_unreference() {
	// Only a count the script took may be given back: any other belongs to
	// a Ref, RefPtr or counted Variant that will release it itself.
	int held = script_refcount.load();
	do {
		if (held <= 0) {
			ERR_PRINT("unreference refused: the script holds no count taken with reference or init_ref");
			return false;
		}
	} while (!script_refcount.compare_exchange_weak(held, held - 1));

	if (!unreference())
		return false;
	// The script held the last count: no other holder is left to free it.
	memdelete(this);
	return true;
}

void Reference::_bind_methods() {
	ObjectTypeDB::bind_method("init_ref", &Reference::_script_init_ref);
	ObjectTypeDB::bind_method("reference", &Reference::_script_reference);
	ObjectTypeDB::bind_method("unreference", &Reference::_script_unreference);
}

Reference::Reference() :
		script_refcount(0) {
	refcount.init();
	refcount_init.init();
}

Reference::~Reference() {
}

/*************************************************************************/
/*  WeakRef                                                              */
/*************************************************************************/

Variant WeakRef::get_ref() const {
	if (ref == 0)
		return Variant();

	// Found with a call counted: the last Ref may be let go on another
	// thread meanwhile, and the object's deletion then waits for the count.
	Object *obj = ObjectDB::lock_instance(ref);
	if (!obj)
		return Variant();
	Variant ret;
	// A Reference is handed out counted only once some Ref owns it;
	// adopting it here would free it when the returned value goes.
	Reference *r = Object::cast_to<Reference>(obj);
	if (r && r->is_adopted()) {
		// Empty when the last Ref went meanwhile: the count stays at 0.
		const REF counted(r);
		if (counted.is_valid())
			ret = counted;
	} else {
		ret = obj;
	}
	obj->_unlock_call(); // may delete it, when its last Ref went meanwhile
	return ret;
}

void WeakRef::set_obj(Object *p_object) {
	ref = p_object ? p_object->get_instance_ID() : 0;
}

void WeakRef::set_ref(const REF &p_ref) {
	ref = p_ref.is_valid() ? p_ref->get_instance_ID() : 0;
}

void WeakRef::_bind_methods() {
	ObjectTypeDB::bind_method("get_ref:Object", &WeakRef::get_ref);
}
