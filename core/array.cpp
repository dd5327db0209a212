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

// The body that handles share. Field order is fixed: count, fixed count,
// elements, flag.
//
// A small array given its size all at once (resize of a new, empty body, as
// the JSON reader and most builders of a known length do) keeps its
// elements right after the body, in the same allocation and of exactly
// their size, instead of in a Vector block of its own rounded up to a power
// of two: one block instead of two, and the elements next to the count a
// walk reads first. Reads and writes of an element work there in place;
// anything that changes the count first moves the elements into the Vector
// (moved, so each value is still released once), after which the body is
// an ordinary one. A copy of such an unshared array gets its own elements
// at once (a few values; the body is one allocation either way).
class ArrayPrivate {
public:
	SafeRefCount refcount; // number of Array handles on this body
	uint16_t fixed_count = 0; // elements after the body (then `array` is empty)
	bool shared; // fixed at creation
	Vector<Variant> array; // the elements; copy-on-write between bodies

	// The most elements a body keeps after itself.
	static const int FIXED_MAX = 16;

	inline Variant *fixed() { return reinterpret_cast<Variant *>(this + 1); }
	inline const Variant *fixed() const { return reinterpret_cast<const Variant *>(this + 1); }
	inline int count() const { return fixed_count ? int(fixed_count) : array.size(); }
	inline const Variant *data() const { return fixed_count ? fixed() : array.ptr(); }
	// The element vector for a change of the count; the elements kept
	// after the body move into it first.
	Vector<Variant> &vector() {
		if (unlikely(fixed_count))
			_unfix();
		return array;
	}
	void _unfix();

	// A body with p_count NIL elements after it; null when out of memory.
	static ArrayPrivate *make_fixed(int p_count, bool p_shared);

	~ArrayPrivate() {
		Variant *f = fixed();
		for (uint32_t i = 0; i < fixed_count; i++)
			f[i].~Variant();
	}
};
static_assert(sizeof(ArrayPrivate) % alignof(Variant) == 0, "elements follow the body");
// The count and the flag share the word after the share count: a parsed
// array of three texts is 16 + 72 bytes, not 24 + 72, which malloc's
// 16-byte steps make one step less.
static_assert(sizeof(void *) != 8 || sizeof(ArrayPrivate) == 16, "the body packs its count and flag beside the share count");
static_assert(ArrayPrivate::FIXED_MAX <= UINT16_MAX, "a fixed count fits its field");

ArrayPrivate *ArrayPrivate::make_fixed(int p_count, bool p_shared) {
	void *memory = Memory::alloc_static(sizeof(ArrayPrivate) + sizeof(Variant) * size_t(p_count), "");
	ERR_FAIL_COND_V(!memory, nullptr);
	ArrayPrivate *p = new (memory) ArrayPrivate;
	p->refcount.init();
	p->shared = p_shared;
	Variant *f = p->fixed();
	for (int i = 0; i < p_count; i++)
		new (&f[i]) Variant;
	p->fixed_count = uint16_t(p_count);
	return p;
}

void ArrayPrivate::_unfix() {
	const int n = int(fixed_count);
	// The Vector's own rule sizes its block; should it fail (reported), the
	// elements stay where they are and the change finds the vector empty.
	ERR_FAIL_COND(array.resize(n) != OK);
	Variant *to = array.ptr();
	Variant *from = fixed();
	for (int i = 0; i < n; i++) {
		to[i] = std::move(from[i]);
		from[i].~Variant();
	}
	fixed_count = 0;
}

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
		ArrayPrivate *own;
		if (_fp->fixed_count) {
			own = ArrayPrivate::make_fixed(int(_fp->fixed_count), false);
			if (own) {
				const Variant *from = _fp->fixed();
				Variant *to = own->fixed();
				for (uint32_t i = 0; i < _fp->fixed_count; i++)
					to[i] = from[i];
			}
		} else {
			own = memnew(ArrayPrivate);
			if (own) {
				own->shared = false;
				own->refcount.init();
				own->array = _fp->array; // shares the element block until a write
			}
		}
		_p = own; // null after a report: this handle then holds nothing

		if (_fp->refcount.unref())
			memdelete(_fp);
	}
}

void Array::_unref() const {
	if (!_p)
		return;

	ArrayPrivate *body = _p;
	_p = nullptr; // never seen half-destroyed through this handle
	if (body->refcount.unref_held())
		memdelete(body);
}

Array::Array(const Array &p_from) {
	_p = nullptr;
	_ref(p_from);
}

Array::Array(bool p_shared) {
	// The offsets get_ptr_inline reads at (array.h); those inside the
	// element vector's block, which Vector keeps to itself, are checked by
	// the tests.
	static_assert(offsetof(ArrayPrivate, array) == _BODY_VECTOR && sizeof(Vector<Variant>) == sizeof(void *), "get_ptr_inline reads the element vector's block there");
	static_assert(sizeof(Variant) == _ELEMENT_BYTES, "get_ptr_inline steps by an element's size");
	_p = memnew(ArrayPrivate);
	_p->refcount.init();
	_p->shared = p_shared;
}

Array Array::sized(int p_count, bool p_shared) {
	if (p_count > 0 && p_count <= ArrayPrivate::FIXED_MAX) {
		if (ArrayPrivate *fixed = ArrayPrivate::make_fixed(p_count, p_shared))
			return Array(fixed);
	}
	ArrayPrivate *p = memnew(ArrayPrivate);
	p->refcount.init();
	p->shared = p_shared;
	if (p_count > 0)
		p->array.resize(p_count);
	return Array(p);
}

Array::~Array() {
	_unref();
}

void Array::operator=(const Array &p_array) {
	_ref(p_array);
}

/* Queries ------------------------------------------------------------------ */

Variant &Array::operator[](int p_idx) {
	if (_p->fixed_count && uint32_t(p_idx) < _p->fixed_count)
		return _p->fixed()[p_idx];
	return _p->array[p_idx]; // out of range there too: the vector reports
}

const Variant &Array::operator[](int p_idx) const {
	if (_p->fixed_count && uint32_t(p_idx) < _p->fixed_count)
		return _p->fixed()[p_idx];
	// Through the read-only access: a read never unshares the element block.
	const Vector<Variant> &elements = _p->array;
	return elements[p_idx];
}

void Array::prefetch_elements() const {
	if (_p)
		__builtin_prefetch(_p->data());
}

int Array::size() const {
	return _p->count();
}

bool Array::empty() const {
	return _p->count() == 0;
}

bool Array::is_shared() const {
	return _p->shared;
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

	const Variant *elements = _p->data(); // read-only: never unshares
	int count = _p->count();
	for (int i = 0; i < count; i++)
		h = hash_djb2_one_32(elements[i].hash(), h);

	_array_hash_top = frame.up;
	return h;
}

int Array::find(const Variant &p_value) const {
	const Variant *elements = _p->data();
	const int count = _p->count();
	for (int i = 0; i < count; i++) {
		if (elements[i] == p_value)
			return i;
	}
	return -1;
}

/* Changes ------------------------------------------------------------------ */

void Array::set(int p_idx, const Variant &p_value) {
	operator[](p_idx) = p_value;
}

const Variant &Array::get(int p_idx) const {
	return operator[](p_idx);
}

const Variant *Array::get_ptr(int p_idx) const {
	return get_ptr_inline(p_idx);
}

Variant *Array::get_write_ptr(int p_idx) {
	if (_p->fixed_count)
		return uint32_t(p_idx) < _p->fixed_count ? _p->fixed() + p_idx : nullptr;
	if (uint32_t(p_idx) >= uint32_t(_p->array.size()))
		return nullptr;
	Variant *const elements = _p->array.ptr();
	return elements ? elements + p_idx : nullptr;
}

const Variant *Array::_get_ptr_unblocked(int p_idx) const {
	return uint32_t(p_idx) < _p->fixed_count ? _p->fixed() + p_idx : nullptr;
}

void Array::clear() {
	_p->vector().clear();
}

// p_value may be one of the elements kept after the body, which the move
// into the vector leaves NIL: such a change takes its own copy first.
void Array::push_back(const Variant &p_value) {
	if (unlikely(_p->fixed_count)) {
		Variant value = p_value;
		_p->vector().push_back(std::move(value));
		return;
	}
	_p->array.push_back(p_value);
}

void Array::push_back(Variant &&p_value) {
	if (unlikely(_p->fixed_count)) {
		Variant value = std::move(p_value);
		_p->vector().push_back(std::move(value));
		return;
	}
	_p->array.push_back(std::move(p_value));
}

void Array::set_elements(const Vector<Variant> &p_elements) {
	_p->vector() = p_elements;
}

Error Array::resize(int p_new_size) {
	ArrayPrivate *p = _p;
	if (p_new_size > 0 && p_new_size <= ArrayPrivate::FIXED_MAX && !p->fixed_count && p->array.empty() && p->refcount.get() == 1) {
		// Nobody else sees this body: the one with the elements after it
		// takes its place.
		if (ArrayPrivate *fixed = ArrayPrivate::make_fixed(p_new_size, p->shared)) {
			_p = fixed;
			memdelete(p);
			return OK;
		}
	}
	return p->vector().resize(p_new_size);
}

void Array::insert(int p_pos, const Variant &p_value) {
	if (unlikely(_p->fixed_count)) {
		const Variant value = p_value; // see push_back
		_p->vector().insert(p_pos, value);
		return;
	}
	_p->array.insert(p_pos, p_value);
}

void Array::remove(int p_pos) {
	_p->vector().remove(p_pos);
}

void Array::erase(const Variant &p_value) {
	if (unlikely(_p->fixed_count)) {
		const Variant value = p_value; // see push_back
		_p->vector().erase(value);
		return;
	}
	_p->array.erase(p_value);
}

void Array::invert() {
	_p->vector().invert();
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
	_p->vector().sort_custom<_ArrayVariantSort>();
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
	// the whole sort, not only for the call that asked for it (the deletion
	// rule, core/object.h).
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

	Vector<Variant> work = body->vector();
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
