/*************************************************************************/
/*  array.h                                                              */
/*************************************************************************/
#ifndef VARLO_CORE_ARRAY_H
#define VARLO_CORE_ARRAY_H

// Array: the ordered list of Variant values that an ARRAY Variant holds.
//
// An Array is a handle to a reference-counted body (ArrayPrivate, private to
// array.cpp) with the elements in a copy-on-write Vector<Variant> and a
// `shared` flag fixed when the body is made:
//   - shared body: every handle copied from another refers to the one body,
//     so a change through one handle is seen through all;
//   - unshared body: copying a handle gives the copy a body of its own whose
//     element vector starts as a copy-on-write copy of the source's (one small
//     allocation, no element copied until one side writes).
// Assigning from a shared array makes the target a holder of that shared body,
// whatever it held before; assigning from an unshared one gives it a new
// unshared body.
//
// == is identity of bodies (a copy of an unshared array never equals its
// source); hash() covers the contents, so equal contents hash alike.
//
// Only the body's count is atomic: a body changed from several threads needs
// the caller's lock.

#include "core/error_list.h"
#include "core/typedefs.h"

class ArrayPrivate;
class Object;
class StringName;
class Variant;
template <class T>
class Vector;

class Array {
	mutable ArrayPrivate *_p; // the body; null only after a failed copy

	// Where get_ptr_inline finds what it reads, in bytes: Variant, the body
	// and its element vector are incomplete here, so it reads their words
	// at these offsets, which array.cpp checks against them (the block's
	// against Vector's layout note, by the tests). The body's element
	// vector's one field (the block, a void *); in a block, its share count
	// and its element count (ints) and its first element; the size of an
	// element.
	enum {
		_BODY_VECTOR = 8,
		_BLOCK_SHARES = 0,
		_BLOCK_COUNT = 4,
		_BLOCK_ELEMENTS = 8,
		_ELEMENT_BYTES = 24,
	};

	// Makes this handle a copy of p_from under the sharing rule above.
	void _ref(const Array &p_from) const;
	// Drops this handle's reference; the last one frees the body.
	void _unref() const;
	// A handle on p_body, whose count is already set for it.
	explicit Array(ArrayPrivate *p_body) :
			_p(p_body) {}
	// get_ptr_inline's read of a body without an element block.
	const Variant *_get_ptr_unblocked(int p_idx) const;

public:
	/// Writable element access (index-checked by the element vector; a bad index reports and gives a scratch NIL).
	Variant &operator[](int p_idx);
	/// Read-only element access (index-checked as above).
	const Variant &operator[](int p_idx) const;

	/// The element at p_idx becomes a copy of p_value.
	void set(int p_idx, const Variant &p_value);
	/// The element at p_idx (a reference into the body).
	const Variant &get(int p_idx) const;
	/// The element at p_idx for a read, or null (no report) when p_idx is
	/// outside: one call for the interpreter's indexed read, which checks
	/// the index itself and would otherwise ask for the size first.
	const Variant *get_ptr(int p_idx) const;
	/// The element at p_idx for a write, as set writes it (the element
	/// block unshared first), or null (no report) when p_idx is outside or
	/// the block could not be unshared: the interpreter's store of a value
	/// into a row, which checks the index itself.
	Variant *get_write_ptr(int p_idx);
	/// get_write_ptr inline (below) for a block of its own, the writer's
	/// case, for the interpreter's store into a row out of its loop.
	inline Variant *get_write_ptr_inline(int p_idx);
	/// get_ptr inline (below), for a reader out of the interpreter's loop
	/// that makes several reads (a fused read of a[i][j]): there the call
	/// and its return were a fifth of a walk over an array of arrays. The
	/// loop itself keeps the call: inline in it, the read's registers made
	/// calls and methods 5 to 19% slower.
	inline const Variant *get_ptr_inline(int p_idx) const;

	/// A walk over many arrays asks the cache for the ones it reads next:
	/// first the body (prefetch_body), then, once that has had time to
	/// arrive, the first elements (prefetch_elements, which reads the body).
	/// Only advice: nothing changes.
	void prefetch_body() const { __builtin_prefetch(_p); }
	void prefetch_elements() const;
	/// Number of elements.
	int size() const;
	/// True when there is no element.
	bool empty() const;
	/// Drops every element and the element buffer; the body stays.
	void clear();

	/// The body's shared flag.
	bool is_shared() const;

	/// True when both handles refer to the same body; contents are not compared.
	bool operator==(const Array &p_array) const { return _p == p_array._p; }

	/// djb2 over the elements' Variant hashes, seeded with 5381*33 (empty: 177573).
	uint32_t hash() const;

	/// Copies p_array under the sharing rule (see the header note).
	void operator=(const Array &p_array);

	/// Appends a copy of p_value (a failed growth is reported, nothing appended).
	void push_back(const Variant &p_value);
	/// Appends p_value itself, moved in with no copy: p_value is NIL after,
	/// whether or not the growth succeeds (a failed one is reported and
	/// appends nothing).
	void push_back(Variant &&p_value);
	/// Same as push_back.
	inline void append(const Variant &p_value) { push_back(p_value); }
	inline void append(Variant &&p_value) { push_back(static_cast<Variant &&>(p_value)); }
	/// The elements become those of p_elements: its block is shared
	/// copy-on-write, no element is copied until one side writes.
	void set_elements(const Vector<Variant> &p_elements);
	/// Grows with NIL elements or drops elements from the end; OK or the element vector's error.
	Error resize(int p_new_size);

	/// Stores a copy of p_value at p_pos (0..size()), later elements move up.
	void insert(int p_pos, const Variant &p_value);
	/// Takes out the element at p_pos, later elements move down.
	void remove(int p_pos);

	/// Sorts by Variant OP_LESS (invalid pairs count as not less); not stable.
	void sort();
	/// Sorts by p_obj->call(p_function, left, right) converted to bool; a failing call counts as not less.
	void sort_custom(Object *p_obj, const StringName &p_function);
	/// Sorts by p_less(p_userdata, left, right), guarded as sort_custom is:
	/// the comparison may change or drop this very array meanwhile.
	void sort_with(bool (*p_less)(void *p_userdata, const Variant &p_left, const Variant &p_right), void *p_userdata);
	/// Reverses the order of the elements.
	void invert();

	/// Index of the first element == p_value (Variant equality), or -1.
	int find(const Variant &p_value) const;
	/// Removes the first element == p_value, when there is one.
	void erase(const Variant &p_value);

	/// Shares or copies p_from's body by its shared flag.
	Array(const Array &p_from);
	/// A new empty body with the given flag.
	Array(bool p_shared = false);
	/// A new array of p_count NIL elements: what Array(p_shared) and then
	/// resize(p_count) give, without the empty body that resize replaces
	/// (a small one is a single allocation).
	static Array sized(int p_count, bool p_shared = false);
	~Array();
};

// Only the element vector's case is read inline; a body with no block (its
// elements kept after it, or none) is asked out of line.
inline const Variant *Array::get_ptr_inline(int p_idx) const {
	const char *const body = reinterpret_cast<const char *>(_p);
	const char *const block = static_cast<const char *>(*reinterpret_cast<void *const *>(body + _BODY_VECTOR));
	if (__builtin_expect(!block, 0))
		return _get_ptr_unblocked(p_idx);
	if (uint32_t(p_idx) >= uint32_t(*reinterpret_cast<const int *>(block + _BLOCK_COUNT)))
		return nullptr;
	return reinterpret_cast<const Variant *>(block + _BLOCK_ELEMENTS + size_t(uint32_t(p_idx)) * _ELEMENT_BYTES);
}

// A block of count 1 is this body's alone (core/vector.h), written in
// place; the acquire load is the one the element vector's unsharing makes.
// Any other body asks out of line, which unshares.
inline Variant *Array::get_write_ptr_inline(int p_idx) {
	char *const body = reinterpret_cast<char *>(_p);
	char *const block = static_cast<char *>(*reinterpret_cast<void **>(body + _BODY_VECTOR));
	if (__builtin_expect(!block || __atomic_load_n(reinterpret_cast<const int *>(block + _BLOCK_SHARES), __ATOMIC_ACQUIRE) != 1, 0))
		return get_write_ptr(p_idx);
	if (uint32_t(p_idx) >= uint32_t(*reinterpret_cast<const int *>(block + _BLOCK_COUNT)))
		return nullptr;
	return reinterpret_cast<Variant *>(block + _BLOCK_ELEMENTS + size_t(uint32_t(p_idx)) * _ELEMENT_BYTES);
}

#endif // VARLO_CORE_ARRAY_H
