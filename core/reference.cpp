/*************************************************************************/
/*  reference.cpp                                                        */
/*************************************************************************/
#include "core/reference.h"

#include "core/object_type_db.h"

/*************************************************************************/
/*  Reference                                                            */
/*************************************************************************/

bool Reference::_init_ref_fresh() {
	if (refcount.get() == 0)
		return false; // dying: cannot be adopted

	// The first adopter takes over the birth count, which nobody holds yet,
	// instead of adding one: a fresh object costs one atomic step. Test and
	// clear are that one step: two threads wrapping the same fresh object
	// must not both take the birth count. An adopted object's flag is 0 for
	// good, which a plain load tells: the compare-and-swap, a locked step
	// that fails there, is left to the fresh ones (every script instance
	// counts its script through here).
	if (refcount_init.get() == 1 && refcount_init.clear_if_one())
		return true;
	// Its maker's alone: no second adopter can race this one.
	if (refcount_init.get() == 2) {
		refcount_init.init(0);
		return true;
	}
	return refcount.ref(); // false: died meanwhile
}

void Reference::postinitialize_plain(Reference *p_reference) {
	// Object's own step of the chain is empty: with none of Reference's,
	// the notification would reach no class, and no script instance is
	// set yet to hear it.
	static_assert(!_OBJ_DECLARES(Reference, _notification), "Reference handles notifications: send them");
	initialize_type();
	p_reference->_postinitialize_unheard();
}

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
	// thread meanwhile, and the object's deletion then waits for the count
	// (the deletion rule, core/object.h).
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
