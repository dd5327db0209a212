/*************************************************************************/
/*  map.h                                                                */
/*************************************************************************/
#ifndef VARLO_CORE_MAP_H
#define VARLO_CORE_MAP_H

// Map: ordered key-to-value container, a red-black tree whose nodes are at
// the same time the links of a doubly linked sequence in key order. Walking
// from front() along next() (or from back() along prev()) costs O(1) per
// step, and an Element* stays valid until that element is erased: nodes are
// relinked, never moved, and no key or value is copied between nodes.
//
// The tree itself (head node, balancing, removal, the shared sentinel that
// is never written) lives in core/rb_tree.h, shared with Set.
//
// Index:
//   Map::Element ....... node and handle
//   Map ................ public operations
//   Map internals ...... insertion with a value, copy, operator[]

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/rb_tree.h"
#include "core/typedefs.h"

template <class K, class V, class C = Comparator<K>, class A = DefaultAllocator>
class Map {
	enum Color {
		RED,
		BLACK
	};

public:
	class Element {
	private:
		friend class Map<K, V, C, A>;
		friend class RBTree<Element, K, C, A>;

		// The first four fields mirror _GlobalNil, the shared sentinel.
		int color;
		Element *right;
		Element *left;
		Element *parent;
		Element *_next; // in key order, null after the last
		Element *_prev; // in key order, null before the first
		K _key;
		V _value;

		// What the tree orders the elements by.
		inline const K &_tree_key() const { return _key; }

	public:
		// Neighbours in key order.
		inline const Element *next() const { return _next; }
		inline Element *next() { return _next; }
		inline const Element *prev() const { return _prev; }
		inline Element *prev() { return _prev; }
		// The key (read-only: it places the element in the tree).
		inline const K &key() const { return _key; }
		// The mapped value.
		inline V &value() { return _value; }
		inline const V &value() const { return _value; }
		inline V &get() { return _value; }
		inline const V &get() const { return _value; }

		// Key and value are value-initialised, so a plain V reads 0.
		Element() :
				color(RED), right(nullptr), left(nullptr), parent(nullptr), _next(nullptr), _prev(nullptr), _key(), _value() {}
		explicit Element(const K &p_key) :
				color(RED), right(nullptr), left(nullptr), parent(nullptr), _next(nullptr), _prev(nullptr), _key(p_key), _value() {}
	};

private:
	typedef RBTree<Element, K, C, A> _Tree;
	_Tree _tree;

	static const V &_error_value();
	Element *_insert_rb(const K &p_key, const V &p_value);
	void _copy_from(const Map &p_map);

public:
	// The element whose key is equivalent to p_key, or null.
	const Element *find(const K &p_key) const {
		if (!_tree._data._root)
			return nullptr;
		return _tree._find(p_key);
	}
	Element *find(const K &p_key) {
		if (!_tree._data._root)
			return nullptr;
		return _tree._find(p_key);
	}

	// Inserts p_key with a copy of p_value, or assigns p_value to the element
	// already holding an equivalent key; returns that element.
	Element *insert(const K &p_key, const V &p_value) {
		if (!_tree._data._root)
			_tree._data._create_root();
		return _insert_rb(p_key, p_value);
	}

	// Removes p_element (which must belong to this map); the head node goes
	// when the map becomes empty.
	void erase(Element *p_element) {
		if (!_tree._data._root)
			return;
		_tree._erase(p_element);
		if (_tree._data.size_cache == 0 && _tree._data._root)
			_tree._data._free_root();
	}

	// Removes the element of p_key; false when absent. The head node stays.
	bool erase(const K &p_key) {
		if (!_tree._data._root)
			return false;
		Element *e = find(p_key);
		if (!e)
			return false;
		_tree._erase(e);
		return true;
	}

	// True when an equivalent key is present.
	bool has(const K &p_key) const {
		if (!_tree._data._root)
			return false;
		return find(p_key) != nullptr;
	}

	// The value of p_key; a default value is inserted first when absent.
	V &operator[](const K &p_key);
	// The value of a present key; a reported default value when absent.
	const V &operator[](const K &p_key) const;

	// Smallest and largest element, null when empty.
	Element *front() const { return _tree.front(); }
	Element *back() const { return _tree.back(); }

	inline bool empty() const { return _tree._data.size_cache == 0; }
	inline int size() const { return _tree._data.size_cache; }

	// Frees every element and the head node.
	void clear() { _tree.clear(); }

	void operator=(const Map &p_map) { _copy_from(p_map); }
	Map(const Map &p_map) { _copy_from(p_map); }
	Map() {}
	~Map() { clear(); }
};

/* ---------------------------------------------------------------------- */
/*  Map internals                                                         */
/* ---------------------------------------------------------------------- */

// What the value lookups hand back after reporting that no value exists: a
// default value, reset on every use. One per thread: the reset is a write,
// and a miss on one thread must not change what another one holds.
template <class K, class V, class C, class A>
const V &Map<K, V, C, A>::_error_value() {
	static thread_local V aux;
	aux = V();
	return aux;
}

template <class K, class V, class C, class A>
typename Map<K, V, C, A>::Element *Map<K, V, C, A>::_insert_rb(const K &p_key, const V &p_value) {
	bool exists = false;
	Element *new_node = _tree._insert(p_key, exists);
	if (!new_node)
		return nullptr;

	new_node->_value = p_value;
	if (exists)
		return new_node;

	_tree._insert_fix(new_node);
	return new_node;
}

template <class K, class V, class C, class A>
void Map<K, V, C, A>::_copy_from(const Map &p_map) {
	if (this == &p_map)
		return;
	clear();
	// Ordinary insertions in ascending order.
	for (const Element *I = p_map.front(); I; I = I->next())
		insert(I->key(), I->value());
}

// The reports below are written out instead of going through
// ERR_FAIL_COND_V: their texts name a null dereference as the returned
// value, and what is actually returned is the reset default value.
template <class K, class V, class C, class A>
V &Map<K, V, C, A>::operator[](const K &p_key) {
	if (!_tree._data._root)
		_tree._data._create_root();

	// One descent: finds the key or places its new leaf (value defaulted).
	bool exists = false;
	Element *e = _tree._insert(p_key, exists);
	if (e && !exists)
		_tree._insert_fix(e);

	if (unlikely(!e)) { // only when the node could not be allocated
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' !e ' is true. returned: *(V*)__null");
		return const_cast<V &>(_error_value());
	}
	return e->_value;
}

template <class K, class V, class C, class A>
const V &Map<K, V, C, A>::operator[](const K &p_key) const {
	if (unlikely(!_tree._data._root)) {
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' !_data._root ' is true. returned: *(V*)__null");
		return _error_value();
	}

	const Element *e = find(p_key);
	if (unlikely(!e)) {
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' !e ' is true. returned: *(V*)__null");
		return _error_value();
	}
	return e->_value;
}

#endif // VARLO_CORE_MAP_H
