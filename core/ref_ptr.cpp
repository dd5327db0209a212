/*************************************************************************/
/*  ref_ptr.cpp                                                          */
/*************************************************************************/
#include "core/ref_ptr.h"

#include "core/os/memory.h"
#include "core/reference.h"
#include "core/resource.h"

// Forwards each operation to the Ref<Reference> that the constructors build in the raw bytes of
// `data` and the destructor ends by hand.
static_assert(sizeof(Ref<Reference>) <= 8, "RefPtr stores a Ref<Reference> in 8 bytes");

// The Ref<Reference> built in p_data.
static inline Ref<Reference> &_ref(void *p_data) {
	return *reinterpret_cast<Ref<Reference> *>(p_data);
}

bool RefPtr::is_null() const {
	return _ref(data).is_null();
}

void RefPtr::operator=(const RefPtr &p_other) {
	// Takes the new count before releasing the old one; the same object again changes nothing.
	_ref(data) = _ref(p_other.data);
}

bool RefPtr::operator==(const RefPtr &p_other) const {
	return _ref(data) == _ref(p_other.data);
}

RID RefPtr::get_rid() const {
	const Resource *res = Object::cast_to<Resource>(_ref(data).ptr());
	if (!res)
		return RID();
	return res->get_rid();
}

void RefPtr::unref() {
	_ref(data).unref();
}

RefPtr::RefPtr(const RefPtr &p_other) {
	// Built empty first, since the assignment below would release whatever pointer it found in raw
	// bytes.
	new (data, sizeof(data), "") Ref<Reference>;
	_ref(data) = _ref(p_other.data);
}

RefPtr::RefPtr() {
	new (data, sizeof(data), "") Ref<Reference>;
}

RefPtr::RefPtr(Reference *p_reference) {
	// An object whose count is already 0 is refused, leaving the holder empty.
	new (data, sizeof(data), "") Ref<Reference>(p_reference);
}

RefPtr::~RefPtr() {
	// A char array has no destructor, so only this call releases the count.
	_ref(data).~Ref<Reference>();
}
