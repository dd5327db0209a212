/*************************************************************************/
/*  reference.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_REFERENCE_H
#define VARLO_CORE_REFERENCE_H

// Counted lifetime for engine objects.
//
// A Reference is born with one count and with `refcount_init` set: the first
// Ref made from its raw pointer adopts that birth count instead of adding
// one, so `Ref<T> r = memnew(T)` leaves the count at 1. Every further Ref,
// RefPtr or counted OBJECT Variant holds one count, and the holder whose
// release brings the count to 0 deletes the object. Once the count is 0 it
// never rises again: a dying object cannot be adopted.
//
// Scripts may also take and give back counts by hand ("reference" and
// "unreference"). Those are kept apart (script_refcount) so that a script
// can give back only counts it took: an unmatched "unreference" would steal
// the count of some Ref, which would then release an already released count
// (the count going below 0 and the object never freed) or free the object
// under another holder. When a script gives back the last count of all, it
// was the last holder, and the object is freed then.
//
// A WeakRef names an object by instance ID without counting it; once the
// object is gone it answers NIL.
//
// Counts change atomically, so Refs on different threads may share one
// object; a single Ref must not be changed by two threads at once.

#include "core/object.h"
#include "core/ref_ptr.h"
#include "core/safe_refcount.h"

#include <atomic>
#include <type_traits>

class Reference : public Object {
	OBJ_TYPE(Reference, Object);

	SafeRefCount refcount; // counts held on the object; 1 at birth
	// 1 until the first Ref adopts the object (0 after); 2 while the
	// object is its maker's alone (_mark_unpublished).
	SafeRefCount refcount_init;
	std::atomic<int> script_refcount; // of refcount, the counts scripts took by hand
	// Variant::construct_shared_copy raises refcount, as reference_held does.
	friend class Variant;

	// Script-facing forms of init_ref, reference and unreference: they keep
	// script_refcount so that a script gives back only what it took.
	bool _script_init_ref();
	void _script_reference();
	bool _script_unreference();
	// init_ref for an object that may not be adopted yet.
	bool _init_ref_fresh();

protected:
	static void _bind_methods();

public:
	// Adopts the birth count (first call) or adds one; false when the count
	// is already 0. Inline for an adopted object, whose flag a plain load
	// tells (see _init_ref_fresh): a call's self is counted through here.
	inline bool init_ref() {
		if (likely(is_adopted()))
			return refcount.ref(); // false: dying
		return _init_ref_fresh();
	}
	// One more count, unless the count is 0.
	void reference();
	// One more count for a caller that holds one already (a Ref, RefPtr or
	// counted value being copied), so the count cannot be 0: one locked
	// add, without reference's compare-and-swap loop. Inline: every copy of
	// a counted value comes here.
	inline void reference_held() { refcount.ref_held(); }
	// Two more counts in one atomic step, unless the count is 0 (false,
	// nothing taken): for a caller that hands both to two holders at once
	// (Ref::_adopt_counted), as a script's "new" counts its script for the
	// instance and for the owner's script reference.
	inline bool _reference_twice() { return refcount.ref(2); }
	// One count less; true when it reached 0, which tells the caller to
	// delete the object (this deletes nothing itself).
	inline bool unreference() { return refcount.unref(); }
	// The current count.
	int reference_get_count() const;
	// True once a Ref has adopted the birth count. Code that hands the
	// object out without owning it (owner notices, weak references) must
	// not be the first to adopt it: its temporary Ref would be the only
	// count and would free the object when it goes.
	inline bool is_adopted() const { return refcount_init.get() == 0; }

	// memnew's post-initialization of an object made as exactly a
	// Reference in its maker's own block (a script's plain instance owner),
	// before any script instance is set: neither Reference nor Object
	// handles a notification, so the POSTINITIALIZE one (a call counted
	// round two virtual calls, for nothing) is not sent.
	static void postinitialize_plain(Reference *p_reference);
	// For the maker of a fresh object that no other thread can reach yet
	// (no pointer to it stored where another thread reads, and no other
	// code adopts an object it finds by ID, as is_adopted says): the first
	// adoption, which must then come from the maker on its own thread,
	// takes the birth count with plain steps instead of the
	// compare-and-swap that tells two adopters apart.
	inline void _mark_unpublished() { refcount_init.init(2); }

	Reference();
	~Reference();
};

// Smart pointer to a Reference-derived T. A non-empty Ref holds exactly one
// count on its object; the Ref that releases the last count deletes it.
template <class T>
class Ref {
	T *reference = nullptr;

	// Takes p_from's object with one more count; the same object again
	// changes nothing. The new count is taken before the old one goes:
	// p_from may live inside the old object (`head = head->next`), and
	// releasing the old object first would free p_from under us.
	void ref(const Ref &p_from) {
		T *incoming = p_from.reference;
		if (incoming == reference)
			return;
		if (incoming)
			incoming->reference_held();
		T *old = reference;
		reference = incoming;
		if (old && old->unreference())
			memdelete(old);
	}

	// Adopts or counts p_ref (Ref(T*)); an object already at 0 is refused.
	void ref_pointer(T *p_ref) {
		ERR_FAIL_COND(!p_ref);
		if (p_ref->init_ref())
			reference = p_ref;
	}

	// Holds p_object's Reference when it is a T (one more count), else
	// becomes empty. Shared by the conversions from other Refs, RefPtrs and
	// Variants.
	void _ref_cast(Reference *p_object) { _ref_to(p_object ? Object::cast_to<T>(p_object) : nullptr); }
	// Holds p_incoming (one more count), or becomes empty for null.
	void _ref_to(T *p_incoming) {
		Ref r;
		r.reference = p_incoming;
		ref(r);
		r.reference = nullptr; // the temporary held no count of its own
	}

	static Reference *_ref_ptr_object(const RefPtr &p_refptr) {
		return reinterpret_cast<Ref<Reference> *>(p_refptr.get_data())->ptr();
	}

	template <class X>
	friend class Ref;

public:
	inline bool operator<(const Ref<T> &p_r) const { return reference < p_r.reference; }
	inline bool operator==(const Ref<T> &p_r) const { return reference == p_r.reference; }
	inline bool operator!=(const Ref<T> &p_r) const { return reference != p_r.reference; }

	inline T *operator->() { return reference; }
	inline const T *operator->() const { return reference; }
	inline T *ptr() { return reference; }
	inline const T *ptr() const { return reference; }

	// A RefPtr with its own count on the same object (empty for an empty Ref).
	RefPtr get_ref_ptr() const {
		RefPtr refptr;
		Ref<Reference> *irr = reinterpret_cast<Ref<Reference> *>(refptr.get_data());
		irr->reference = reference;
		if (reference)
			reference->reference_held();
		return refptr;
	}

	// An OBJECT value holding the object and one count; for an empty Ref an
	// OBJECT value whose object is null.
	operator Variant() const { return Variant(get_ref_ptr()); }

	void operator=(const Ref &p_from) { ref(p_from); }

	// From a Ref of another class: of a class derived from T, the object is
	// a T and is taken with no look-up of its class; of any other, it is
	// held only when it is a T.
	template <class X>
	void operator=(const Ref<X> &p_from) {
		if constexpr (std::is_base_of<T, X>::value)
			_ref_to(p_from.reference); // held by p_from
		else
			_ref_cast(const_cast<X *>(p_from.ptr()));
	}
	// Takes over the count of a Ref of T or of a class derived from T (a
	// function's result, a Ref given up with std::move), with no step on the
	// count, and leaves that Ref empty. It is emptied before the old object
	// goes: it may live inside the old object (`head = std::move(head->next)`).
	template <class X, class = typename std::enable_if<std::is_base_of<T, X>::value>::type>
	void operator=(Ref<X> &&p_from) {
		T *incoming = p_from.reference;
		p_from.reference = nullptr;
		// Read after p_from is emptied: a move of a Ref into itself keeps it.
		T *old = reference;
		reference = incoming;
		if (old && old->unreference())
			memdelete(old);
	}

	void operator=(const RefPtr &p_refptr) { _ref_cast(_ref_ptr_object(p_refptr)); }

	void operator=(const Variant &p_variant) {
		RefPtr refptr = p_variant;
		_ref_cast(_ref_ptr_object(refptr));
	}

	Ref(const Ref &p_from) { ref(p_from); }

	template <class X>
	Ref(const Ref<X> &p_from) {
		if constexpr (std::is_base_of<T, X>::value) {
			reference = const_cast<X *>(p_from.ptr());
			if (reference)
				reference->reference_held();
		} else
			_ref_cast(const_cast<X *>(p_from.ptr()));
	}

	// Adopts or counts p_reference; empty for null or for a dying object.
	Ref(T *p_reference) {
		if (p_reference)
			ref_pointer(p_reference);
	}

	Ref(const Variant &p_variant) {
		RefPtr refptr = p_variant;
		_ref_cast(_ref_ptr_object(refptr));
	}

	Ref(const RefPtr &p_refptr) { _ref_cast(_ref_ptr_object(p_refptr)); }

	// A Ref holding a count its caller took for it already
	// (Reference::_reference_twice): no step on the count.
	static Ref _adopt_counted(T *p_reference) {
		Ref r;
		r.reference = p_reference;
		return r;
	}

	inline bool is_valid() const { return reference != nullptr; }
	inline bool is_null() const { return reference == nullptr; }

	// Releases the held count, deleting the object when it was the last,
	// and leaves the Ref empty.
	void unref() {
		// Emptied first: the object's destructor may reach this Ref again.
		T *old = reference;
		reference = nullptr;
		if (old && old->unreference())
			memdelete(old);
	}

	Ref() {}
	~Ref() { unref(); }
};

typedef Ref<Reference> REF;

// Names an object by instance ID without keeping it alive.
class WeakRef : public Reference {
	OBJ_TYPE(WeakRef, Reference);

	ObjectID ref = 0; // 0: nothing

protected:
	static void _bind_methods();

public:
	// The object when it still exists: a counted OBJECT value for a
	// Reference, a plain one otherwise; NIL when it is gone or never set.
	Variant get_ref() const;
	void set_obj(Object *p_object);
	void set_ref(const REF &p_ref);

	WeakRef() {}
};

#endif // VARLO_CORE_REFERENCE_H
