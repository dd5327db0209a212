/*************************************************************************/
/*  array.cpp                                                            */
/*************************************************************************/
#include "core/array.h"

#include "core/hashfuncs.h"
#include "core/object.h"
#include "core/sort.h"
#include "core/variant.h"
#include "core/vector.h"

#include <utility>

// The body that handles share. Field order is fixed: count, elements, flag.
class ArrayPrivate {
public:
	SafeRefCount refcount; // number of Array handles on this body
	Vector<Variant> array; // the elements; copy-on-write between bodies
	bool shared; // fixed at creation
};

/* Handles ------------------------------------------------------------------ */

void Array::_ref(const Array &p_from) const {
	// Work from a local pointer: dropping this handle's body below may
	// destroy p_from itself when it lives inside that body's elements; the
	// reference taken on _fp keeps the source body alive regardless.
	ArrayPrivate *_fp = p_from._p;

	ERR_FAIL_COND(!_fp); // a handle whose copy failed has nothing to give

	if (_fp == _p)
		return; // same body: nothing changes

	bool success = _fp->refcount.ref();
	ERR_FAIL_COND(!success); // the body is being freed on another thread

	_unref();

	if (_fp->shared) {
		_p = _fp; // the reference just taken is this handle's
	} else {
		ArrayPrivate *own = memnew(ArrayPrivate);
		own->shared = false;
		own->refcount.init();
		own->array = _fp->array; // shares the element block until a write
		_p = own;

		if (_fp->refcount.unref())
			memdelete(_fp);
	}
}

void Array::_unref() const {
	if (!_p)
		return;

	ArrayPrivate *body = _p;
	_p = nullptr; // never seen half-destroyed through this handle
	if (body->refcount.unref())
		memdelete(body);
}

Array::Array(const Array &p_from) {
	_p = nullptr;
	_ref(p_from);
}

Array::Array(bool p_shared) {
	_p = memnew(ArrayPrivate);
	_p->refcount.init();
	_p->shared = p_shared;
}

Array::~Array() {
	_unref();
}

void Array::operator=(const Array &p_array) {
	_ref(p_array);
}

/* Queries ------------------------------------------------------------------ */

Variant &Array::operator[](int p_idx) {
	return _p->array[p_idx];
}

const Variant &Array::operator[](int p_idx) const {
	// Through the read-only access: a read never unshares the element block.
	const Vector<Variant> &elements = _p->array;
	return elements[p_idx];
}

void Array::prefetch_elements() const {
	if (_p)
		__builtin_prefetch(_p->array.ptr());
}

int Array::size() const {
	return _p->array.size();
}

bool Array::empty() const {
	return _p->array.empty();
}

bool Array::is_shared() const {
	return _p->shared;
}

bool Array::operator==(const Array &p_array) const {
	return _p == p_array._p;
}

// The bodies being hashed on this thread, innermost first: one frame per
// Array::hash call on the C stack, so no allocation. A body met again while
// its own hash is in progress is a cycle (a shared array that holds itself).
struct _ArrayHashFrame {
	const ArrayPrivate *body;
	const _ArrayHashFrame *up;
};
static thread_local const _ArrayHashFrame *_array_hash_top = nullptr;

uint32_t Array::hash() const {
	// djb2 step on 0 with the seed 5381: the value of an empty array.
	uint32_t h = hash_djb2_one_32(0);

	for (const _ArrayHashFrame *f = _array_hash_top; f; f = f->up) {
		if (f->body == _p)
			return h; // a cycle: the inner occurrence counts as empty
	}

	_ArrayHashFrame frame = { _p, _array_hash_top };
	_array_hash_top = &frame;

	const Vector<Variant> &array = _p->array; // read-only: never unshares
	const Variant *elements = array.ptr();
	int count = array.size();
	for (int i = 0; i < count; i++)
		h = hash_djb2_one_32(elements[i].hash(), h);

	_array_hash_top = frame.up;
	return h;
}

int Array::find(const Variant &p_value) const {
	return _p->array.find(p_value);
}

/* Changes ------------------------------------------------------------------ */

void Array::set(int p_idx, const Variant &p_value) {
	operator[](p_idx) = p_value;
}

const Variant &Array::get(int p_idx) const {
	return operator[](p_idx);
}

void Array::clear() {
	_p->array.clear();
}

void Array::push_back(const Variant &p_value) {
	_p->array.push_back(p_value);
}

void Array::push_back(Variant &&p_value) {
	_p->array.push_back(std::move(p_value));
}

void Array::set_elements(const Vector<Variant> &p_elements) {
	_p->array = p_elements;
}

Error Array::resize(int p_new_size) {
	return _p->array.resize(p_new_size);
}

void Array::insert(int p_pos, const Variant &p_value) {
	_p->array.insert(p_pos, p_value);
}

void Array::remove(int p_pos) {
	_p->array.remove(p_pos);
}

void Array::erase(const Variant &p_value) {
	_p->array.erase(p_value);
}

void Array::invert() {
	_p->array.invert();
}

/* Sorting ------------------------------------------------------------------ */

// Less-than of sort(): OP_LESS; a pair the operator rejects is not less.
struct _ArrayVariantSort {
	inline bool operator()(const Variant &p_l, const Variant &p_r) const {
		bool valid = false;
		Variant res;
		Variant::evaluate(Variant::OP_LESS, p_l, p_r, res, valid);
		if (!valid)
			res = false;
		return res;
	}
};

void Array::sort() {
	_p->array.sort_custom<_ArrayVariantSort>();
}

// Less-than of sort_custom(): obj->func(left, right) as bool; any call error
// answers not less.
struct _ArrayVariantSortCustom {
	Object *obj;
	StringName func;

	static bool less(void *p_userdata, const Variant &p_l, const Variant &p_r) {
		const _ArrayVariantSortCustom *self = static_cast<const _ArrayVariantSortCustom *>(p_userdata);
		const Variant *args[2] = { &p_l, &p_r };
		Variant::CallError err;
		Variant res = self->obj->call(self->func, args, 2, err);
		if (err.error != Variant::CallError::CALL_OK)
			res = false;
		return res;
	}
};

// The comparison function of sort_with.
struct _ArrayVariantSortWith {
	bool (*less)(void *, const Variant &, const Variant &);
	void *userdata;

	inline bool operator()(const Variant &p_l, const Variant &p_r) const {
		return less(userdata, p_l, p_r);
	}
};

void Array::sort_custom(Object *p_obj, const StringName &p_function) {
	ERR_FAIL_NULL(p_obj);

	// The comparison method may free its object: the deletion waits for
	// the whole sort, not only for the call that asked for it.
	Object::CallLock lock(p_obj);
	_ArrayVariantSortCustom compare = { p_obj, p_function };
	sort_with(&_ArrayVariantSortCustom::less, &compare);
}

void Array::sort_with(bool (*p_less)(void *p_userdata, const Variant &p_left, const Variant &p_right), void *p_userdata) {
	ERR_FAIL_NULL(p_less);

	// The comparison is user code: it may change or drop this very array
	// while the sort runs. So the body is held for the duration and the
	// sort works on a private element block, which a change made by the
	// comparison can neither move nor free; the sorted block is stored at
	// the end.
	ArrayPrivate *body = _p;
	if (!body->refcount.ref())
		return;

	Vector<Variant> work = body->array;
	int count = work.size();
	Variant *elements = work.ptr(); // unshares: the copy the sort may move within
	if (count > 0 && elements) {
		SortArray<Variant, _ArrayVariantSortWith> avs;
		avs.compare.less = p_less;
		avs.compare.userdata = p_userdata;
		avs.sort(elements, count);
		body->array = work;
	}

	if (body->refcount.unref())
		memdelete(body);
}
