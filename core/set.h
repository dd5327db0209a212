/*************************************************************************/
/*  set.h                                                                */
/*************************************************************************/
#ifndef VARLO_CORE_SET_H
#define VARLO_CORE_SET_H

// Set: ordered container of unique values, a red-black tree whose nodes are
// at the same time the links of a doubly linked sequence in value order.
// Walking from front() along next() costs O(1) per step, and an Element*
// stays valid until that element is erased: nodes are relinked, never moved,
// and no value is copied between nodes. Inserting a value equivalent to a
// present one keeps the stored one.
//
// The tree itself (head node, balancing, removal, the shared sentinel that
// is never written) lives in core/rb_tree.h, shared with Map.
//
// Index:
//   Set::Element ....... node and handle
//   Set ................ public operations
//   Set internals ...... insertion, copy

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/rb_tree.h"
#include "core/typedefs.h"

template <class T, class C = Comparator<T>, class A = DefaultAllocator>
class Set {
	enum Color {
		RED,
		BLACK
	};

public:
	class Element {
	private:
		friend class Set<T, C, A>;
		friend class RBTree<Element, T, C, A>;

		// The first four fields mirror _GlobalNil, the shared sentinel.
		int color;
		Element *right;
		Element *left;
		Element *parent;
		Element *_next; // in value order, null after the last
		Element *_prev; // in value order, null before the first
		T value;

		// What the tree orders the elements by.
		inline const T &_tree_key() const { return value; }

	public:
		// Neighbours in value order.
		inline const Element *next() const { return _next; }
		inline Element *next() { return _next; }
		inline const Element *prev() const { return _prev; }
		inline Element *prev() { return _prev; }
		// The value (read-only: it places the element in the tree).
		inline const T &get() const { return value; }

		Element() :
				color(RED), right(nullptr), left(nullptr), parent(nullptr), _next(nullptr), _prev(nullptr), value() {}
		explicit Element(const T &p_value) :
				color(RED), right(nullptr), left(nullptr), parent(nullptr), _next(nullptr), _prev(nullptr), value(p_value) {}
	};

private:
	typedef RBTree<Element, T, C, A> _Tree;
	_Tree _tree;

	Element *_insert_rb(const T &p_value);
	void _copy_from(const Set &p_set);

public:
	// The element whose value is equivalent to p_value, or null.
	const Element *find(const T &p_value) const {
		if (!_tree._data._root)
			return nullptr;
		return _tree._find(p_value);
	}
	Element *find(const T &p_value) {
		if (!_tree._data._root)
			return nullptr;
		return _tree._find(p_value);
	}

	// Inserts a copy of p_value, or returns the element already holding an
	// equivalent value (left untouched).
	Element *insert(const T &p_value) {
		if (!_tree._data._root)
			_tree._data._create_root();
		return _insert_rb(p_value);
	}

	// Removes p_element (which must belong to this set); the head node goes
	// when the set becomes empty.
	void erase(Element *p_element) {
		if (!_tree._data._root)
			return;
		_tree._erase(p_element);
		if (_tree._data.size_cache == 0 && _tree._data._root)
			_tree._data._free_root();
	}

	// Removes the element of p_value; false when absent. The head node goes
	// when the set becomes empty.
	bool erase(const T &p_value) {
		if (!_tree._data._root)
			return false;
		Element *e = find(p_value);
		if (!e)
			return false;
		_tree._erase(e);
		if (_tree._data.size_cache == 0 && _tree._data._root)
			_tree._data._free_root();
		return true;
	}

	// True when an equivalent value is present.
	bool has(const T &p_value) const {
		if (!_tree._data._root)
			return false;
		return find(p_value) != nullptr;
	}

	// The first element whose value does not come before p_value, or null.
	Element *lower_bound(const T &p_value) const {
		if (!_tree._data._root)
			return nullptr;
		return _tree._lower_bound(p_value);
	}

	// Smallest and largest element, null when empty.
	Element *front() const { return _tree.front(); }
	Element *back() const { return _tree.back(); }

	inline int size() const { return _tree._data.size_cache; }

	// Frees every element and the head node.
	void clear() { _tree.clear(); }

	void operator=(const Set &p_set) { _copy_from(p_set); }
	Set(const Set &p_set) { _copy_from(p_set); }
	Set() {}
	~Set() { clear(); }
};

/* ---------------------------------------------------------------------- */
/*  Set internals                                                         */
/* ---------------------------------------------------------------------- */

template <class T, class C, class A>
typename Set<T, C, A>::Element *Set<T, C, A>::_insert_rb(const T &p_value) {
	bool exists = false;
	Element *new_node = _tree._insert(p_value, exists);
	if (!new_node || exists)
		return new_node;

	_tree._insert_fix(new_node);
	return new_node;
}

template <class T, class C, class A>
void Set<T, C, A>::_copy_from(const Set &p_set) {
	if (this == &p_set)
		return;
	clear();
	// Ordinary insertions in ascending order.
	for (const Element *I = p_set.front(); I; I = I->next())
		insert(I->get());
}

#endif // VARLO_CORE_SET_H
