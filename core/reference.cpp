/*************************************************************************/
/*  reference.cpp                                                        */
/*************************************************************************/
#include "core/reference.h"

#include "core/object_type_db.h"
#include "core/os/process_barrier.h"
#include "core/os/schedule_perturb.h"
#include "core/os/thread.h"

#include <sched.h>

/*************************************************************************/
/*  Reference                                                            */
/*************************************************************************/

void Reference::_share_count() {
	uint8_t mode = count_mode.load(std::memory_order_acquire);
	if (likely(mode == COUNT_SHARED))
		return;
	SCHEDULE_PERTURB("reference: count not home");
	if (mode == COUNT_HOME && count_mode.compare_exchange_strong(mode, COUNT_SHARING, std::memory_order_acq_rel, std::memory_order_acquire)) {
		// This thread moves the count over (the count rule,
		// core/reference.h). Past the barrier every step the home thread
		// begins reads SHARING; the one in flight is waited out, and its
		// change of home_count is then seen here. (The home thread itself
		// comes here only with its count full, outside any step.)
		SCHEDULE_PERTURB("reference: count sharing");
		ProcessBarrier::run();
		SCHEDULE_PERTURB("reference: count barrier run");
		ThreadSteps::wait_out(_home_thread);
		__atomic_add_fetch(&refcount.count, home_count.load(std::memory_order_relaxed), __ATOMIC_RELAXED);
		SCHEDULE_PERTURB("reference: count moved");
		count_mode.store(COUNT_SHARED, std::memory_order_release);
		return;
	}
	// Another thread moves it: no step on refcount before it is whole. The
	// move is a barrier and a step's wait, so it is waited for without
	// holding the core.
	for (int spins = 0; count_mode.load(std::memory_order_acquire) != COUNT_SHARED; spins++) {
		if (spins >= 64)
			sched_yield();
	}
}

bool Reference::_count_ref_shared() {
	_share_count();
	return refcount.ref();
}

void Reference::_reference_held_shared() {
	_share_count();
	refcount.ref_held();
}

bool Reference::_unreference_shared() {
	_share_count();
	return refcount.unref();
}

bool Reference::_init_ref_fresh() {
	if (reference_get_count() == 0)
		return false; // dying: cannot be adopted

	// The first adopter takes over the birth count, which nobody holds yet,
	// instead of adding one: a fresh object costs one atomic step. Test and
	// clear are that one step: two threads wrapping the same fresh object
	// must not both take the birth count. An adopted object's flag is 0 for
	// good, which a plain load tells: the compare-and-swap, a locked step
	// that fails there, is left to the fresh ones (every script instance
	// counts its script through here).
	uint8_t fresh = 1;
	if (refcount_init.load(std::memory_order_acquire) == 1 && refcount_init.compare_exchange_strong(fresh, 0, std::memory_order_acq_rel, std::memory_order_acquire))
		return true;
	return _count_ref(); // false: died meanwhile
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
	_count_ref();
}

int Reference::reference_get_count() const {
	// The count rule (core/reference.h): home_count until the move is
	// whole, which leaves it frozen and equal to refcount.
	if (count_mode.load(std::memory_order_acquire) == COUNT_SHARED)
		return refcount.get();
	return home_count.load(std::memory_order_relaxed);
}

bool Reference::_script_init_ref() {
	if (!init_ref())
		return false;
	script_refcount.fetch_add(1);
	return true;
}

void Reference::_script_reference() {
	if (_count_ref())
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

// Whether the calling thread is the main one, or none is recorded; the
// answer is kept per thread for the main thread's ID it was made for.
static bool reference_made_on_main_thread() {
	static thread_local Thread::ID answered_for = 0;
	static thread_local bool answer = true;
	const Thread::ID main = Thread::get_main_ID();
	if (main == 0)
		return true;
	if (unlikely(answered_for != main)) {
		answer = Thread::get_caller_ID() == main;
		answered_for = main;
	}
	return answer;
}

Reference::Reference() :
		script_refcount(0) {
	// Born HOME on the main thread where it has a step word, else SHARED
	// (the count rule, core/reference.h).
	const bool home = ThreadSteps::word(_home_thread) != nullptr && reference_made_on_main_thread();
	home_count.store(home ? 1 : 0, std::memory_order_relaxed);
	refcount.init(home ? 0 : 1);
	count_mode.store(home ? COUNT_HOME : COUNT_SHARED, std::memory_order_relaxed);
	refcount_init.store(1, std::memory_order_relaxed);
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
