/*************************************************************************/
/*  ref_ptr.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_REF_PTR_H
#define VARLO_CORE_REF_PTR_H

// The opaque holder of a counted reference.
//
// A RefPtr is a Ref<Reference> seen from code that must not depend on the
// Ref template or on Reference (Variant keeps one in every OBJECT value,
// Object keeps its script in one). The Ref<Reference> is built in place in
// `data`, one pointer wide, so a RefPtr never allocates. Every operation is the
// matching operation of that Ref<Reference>; code that knows Ref reads it
// through get_data():
//
//	const Ref<Reference> *r = reinterpret_cast<const Ref<Reference> *>(p.get_data());
//
// Not synchronised: two threads must not change the same RefPtr at once (the
// count of the held object itself changes atomically).

#include "core/rid.h"
#include "core/typedefs.h"

class Reference;

class RefPtr {
	// Room for one Ref<Reference>, which is a single pointer.
	enum { DATASIZE = 8 };
	alignas(void *) mutable char data[DATASIZE];

public:
	// True when no object is held.
	bool is_null() const;
	// Holds what p_other holds (one more count on it), releasing the old one.
	void operator=(const RefPtr &p_other);
	// Same held object pointer; two empty holders are equal.
	bool operator==(const RefPtr &p_other) const;
	// The RID of the held Resource; empty when nothing is held or the object
	// is not a Resource.
	RID get_rid() const;
	// Releases the held count (deleting the object when it was the last) and
	// leaves the holder empty.
	void unref();
	// Address of the stored Ref<Reference>.
	inline void *get_data() const { return data; }

	// One more count on what p_other holds.
	RefPtr(const RefPtr &p_other);
	// Empty.
	RefPtr();
	// Holds p_reference (may be null) as Ref<Reference>(p_reference) would:
	// one more count, or the birth count when nothing holds it yet.
	explicit RefPtr(Reference *p_reference);
	// Releases the held count.
	~RefPtr();
};

#endif // VARLO_CORE_REF_PTR_H
