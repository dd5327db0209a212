/*************************************************************************/
/*  set.h                                                                */
/*************************************************************************/
#ifndef SET_H
#define SET_H

// Set: ordered container of unique values, a red-black tree whose nodes are
// at the same time the links of a doubly linked sequence in value order.
// Walking from front() along next() costs O(1) per step, and an Element*
// stays valid until that element is erased: nodes are relinked, never moved,
// and no value is copied between nodes. Inserting a value equivalent to a
// present one keeps the stored one.
//
// The tree is laid out exactly as Map's (see core/map.h): a BLACK head node
// whose `left` is the actual root, and the one process-wide sentinel
// _GlobalNilClass::_nil for every missing child. The sentinel is never
// written and never read through an Element pointer; the parent of a removed
// node's replacement is carried in a local, so erasures in different
// containers on different threads never touch a shared word.
//
// Index:
//   Set::Element ....... node and handle
//   Set ................ public operations
//   Tree internals ..... search, placement, balancing, removal, clear, copy

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/typedefs.h"

template <class T, class C = Comparator<T>, class A = DefaultAllocator>
class Set {
	enum Color {
		RED,
		BLACK
	};
	struct _Data;

public:
	class Element {
	private:
		friend class Set<T, C, A>;

		// The first four fields mirror _GlobalNil, the shared sentinel.
		int color;
		Element *right;
		Element *left;
		Element *parent;
		Element *_next; // in value order, null after the last
		Element *_prev; // in value order, null before the first
		T value;

	public:
		// Neighbours in value order.
		inline const Element *next() const { return _next; }
		inline Element *next() { return _next; }
		inline const Element *prev() const { return _prev; }
		inline Element *prev() { return _prev; }
		// The value (read-only: it places the element in the tree).
		inline const T &get() const { return value; }

		Element() :
				color(RED), right(NULL), left(NULL), parent(NULL), _next(NULL), _prev(NULL), value() {}
		explicit Element(const T &p_value) :
				color(RED), right(NULL), left(NULL), parent(NULL), _next(NULL), _prev(NULL), value(p_value) {}
	};

private:
	struct _Data {
		Element *_root; // the head node, null until the first insertion
		Element *_nil; // the shared sentinel; compared with, never dereferenced
		int size_cache;

		void _create_root() {
			_root = memnew_allocator(Element, A);
			_root->parent = _root->left = _root->right = _nil;
			_root->color = BLACK;
		}

		void _free_root() {
			if (_root) {
				memdelete_allocator<Element, A>(_root);
				_root = NULL;
			}
		}

		_Data() {
			_nil = reinterpret_cast<Element *>(&_GlobalNilClass::_nil);
			_root = NULL;
			size_cache = 0;
		}

		~_Data() { _free_root(); }
	};

	_Data _data;

	// Colours of possibly-missing children: the sentinel counts as BLACK.
	inline bool _is_red(const Element *p_node) const { return p_node != _data._nil && p_node->color == RED; }
	inline bool _is_black(const Element *p_node) const { return !_is_red(p_node); }

	void _set_color(Element *p_node, int p_color);
	void _rotate_left(Element *p_node);
	void _rotate_right(Element *p_node);
	Element *_find(const T &p_value) const;
	Element *_insert(const T &p_value, bool &r_exists);
	void _insert_fix(Element *new_node);
	Element *_insert_rb(const T &p_value);
	Element *_lower_bound(const T &p_value) const;
	void _erase_fix(Element *p_node, Element *p_parent);
	void _erase(Element *p_node);
	void _cleanup_tree(Element *p_element);
	void _copy_from(const Set &p_set);

public:
	// The element whose value is equivalent to p_value, or null.
	const Element *find(const T &p_value) const {
		if (!_data._root)
			return NULL;
		return _find(p_value);
	}
	Element *find(const T &p_value) {
		if (!_data._root)
			return NULL;
		return _find(p_value);
	}

	// Inserts a copy of p_value, or returns the element already holding an
	// equivalent value (left untouched).
	Element *insert(const T &p_value) {
		if (!_data._root)
			_data._create_root();
		return _insert_rb(p_value);
	}

	// Removes p_element (which must belong to this set); the head node goes
	// when the set becomes empty.
	void erase(Element *p_element) {
		if (!_data._root)
			return;
		_erase(p_element);
		if (_data.size_cache == 0 && _data._root)
			_data._free_root();
	}

	// Removes the element of p_value; false when absent. The head node goes
	// when the set becomes empty.
	bool erase(const T &p_value) {
		if (!_data._root)
			return false;
		Element *e = find(p_value);
		if (!e)
			return false;
		_erase(e);
		if (_data.size_cache == 0 && _data._root)
			_data._free_root();
		return true;
	}

	// True when an equivalent value is present.
	bool has(const T &p_value) const {
		if (!_data._root)
			return false;
		return find(p_value) != NULL;
	}

	// The first element whose value does not come before p_value, or null.
	Element *lower_bound(const T &p_value) const {
		if (!_data._root)
			return NULL;
		return _lower_bound(p_value);
	}

	// Smallest and largest element, null when empty.
	Element *front() const {
		if (!_data._root)
			return NULL;
		Element *e = _data._root->left;
		if (e == _data._nil)
			return NULL;
		while (e->left != _data._nil)
			e = e->left;
		return e;
	}

	Element *back() const {
		if (!_data._root)
			return NULL;
		Element *e = _data._root->left;
		if (e == _data._nil)
			return NULL;
		while (e->right != _data._nil)
			e = e->right;
		return e;
	}

	inline int size() const { return _data.size_cache; }

	// Frees every element and the head node.
	void clear();

	void operator=(const Set &p_set) { _copy_from(p_set); }
	Set(const Set &p_set) { _copy_from(p_set); }
	Set() {}
	~Set() { clear(); }
};

/* ---------------------------------------------------------------------- */
/*  Tree internals                                                        */
/* ---------------------------------------------------------------------- */

template <class T, class C, class A>
void Set<T, C, A>::_set_color(Element *p_node, int p_color) {
	ERR_FAIL_COND(p_node == _data._nil && p_color == RED);
	if (p_node != _data._nil) // the sentinel is BLACK for good
		p_node->color = p_color;
}

template <class T, class C, class A>
void Set<T, C, A>::_rotate_left(Element *p_node) {
	Element *r = p_node->right;
	p_node->right = r->left;
	if (r->left != _data._nil)
		r->left->parent = p_node;
	r->parent = p_node->parent;
	if (p_node == p_node->parent->left)
		p_node->parent->left = r;
	else
		p_node->parent->right = r;

	r->left = p_node;
	p_node->parent = r;
}

template <class T, class C, class A>
void Set<T, C, A>::_rotate_right(Element *p_node) {
	Element *l = p_node->left;
	p_node->left = l->right;
	if (l->right != _data._nil)
		l->right->parent = p_node;
	l->parent = p_node->parent;
	if (p_node == p_node->parent->right)
		p_node->parent->right = l;
	else
		p_node->parent->left = l;

	l->right = p_node;
	p_node->parent = l;
}

// One comparison per level: descend to the last node whose key does not
// come before p_value (its lower bound), then one more comparison decides
// equivalence. Same result as testing both orders at every level, with half
// the comparisons and far fewer unpredictable branches.
template <class T, class C, class A>
typename Set<T, C, A>::Element *Set<T, C, A>::_find(const T &p_value) const {
	Element *node = _data._root->left;
	Element *candidate = NULL;
	C less;

	while (node != _data._nil) {
		if (less(node->value, p_value)) {
			node = node->right;
		} else {
			candidate = node;
			node = node->left;
		}
	}

	if (candidate && !less(p_value, candidate->value))
		return candidate;
	return NULL;
}

// Places a new RED leaf for p_value, or finds the present one. The descent
// makes one comparison per level: left when p_value comes first, else right;
// an equivalent key, if any, is then the last node passed on its right side.
// The in-order neighbours of a new leaf are read off the descent too: its
// parent is its successor when it hangs on the left (and the parent's _prev
// its predecessor), its predecessor when it hangs on the right.
template <class T, class C, class A>
typename Set<T, C, A>::Element *Set<T, C, A>::_insert(const T &p_value, bool &r_exists) {
	Element *new_parent = _data._root;
	Element *node = _data._root->left;
	Element *passed_right = NULL; // last node whose key does not exceed p_value
	bool go_left = true; // the head node takes its child on the left
	C less;

	while (node != _data._nil) {
		new_parent = node;
		if (less(p_value, node->value)) {
			node = node->left;
			go_left = true;
		} else {
			passed_right = node;
			node = node->right;
			go_left = false;
		}
	}

	if (passed_right && !less(passed_right->value, p_value)) {
		r_exists = true;
		return passed_right;
	}

	Element *new_node = memnew_allocator(Element(p_value), A);
	r_exists = false;
	if (!new_node)
		return NULL;

	new_node->parent = new_parent;
	new_node->right = _data._nil;
	new_node->left = _data._nil;

	if (go_left) {
		new_parent->left = new_node;
		if (new_parent != _data._root) {
			new_node->_next = new_parent;
			new_node->_prev = new_parent->_prev;
		}
	} else {
		new_parent->right = new_node;
		new_node->_prev = new_parent;
		new_node->_next = new_parent->_next;
	}

	if (new_node->_next)
		new_node->_next->_prev = new_node;
	if (new_node->_prev)
		new_node->_prev->_next = new_node;

	return new_node;
}

template <class T, class C, class A>
typename Set<T, C, A>::Element *Set<T, C, A>::_insert_rb(const T &p_value) {
	bool exists = false;
	Element *new_node = _insert(p_value, exists);
	if (!new_node || exists)
		return new_node;

	_insert_fix(new_node);
	return new_node;
}

// The value ends the descent when present; else the last node visited, or
// its successor when it comes before p_value.
template <class T, class C, class A>
typename Set<T, C, A>::Element *Set<T, C, A>::_lower_bound(const T &p_value) const {
	Element *node = _data._root->left;
	Element *prev = NULL;
	C less;

	while (node != _data._nil) {
		prev = node;
		if (less(p_value, node->value))
			node = node->left;
		else if (less(node->value, p_value))
			node = node->right;
		else
			return node;
	}

	if (prev == NULL)
		return NULL;
	if (less(p_value, prev->value))
		return prev;
	return prev->_next;
}

// Counts a freshly placed leaf and restores the colours above it.
template <class T, class C, class A>
void Set<T, C, A>::_insert_fix(Element *new_node) {
	_data.size_cache++;

	// The head node is BLACK, so the loop stops below it.
	Element *node = new_node;
	Element *nparent = node->parent;
	while (nparent->color == RED) {
		Element *ngrand_parent = nparent->parent;

		if (nparent == ngrand_parent->left) {
			Element *uncle = ngrand_parent->right;
			if (_is_red(uncle)) {
				_set_color(nparent, BLACK);
				_set_color(uncle, BLACK);
				_set_color(ngrand_parent, RED);
				node = ngrand_parent;
				nparent = node->parent;
			} else {
				if (node == nparent->right) {
					_rotate_left(nparent);
					node = nparent;
					nparent = node->parent;
				}
				_set_color(nparent, BLACK);
				_set_color(ngrand_parent, RED);
				_rotate_right(ngrand_parent);
			}
		} else {
			Element *uncle = ngrand_parent->left;
			if (_is_red(uncle)) {
				_set_color(nparent, BLACK);
				_set_color(uncle, BLACK);
				_set_color(ngrand_parent, RED);
				node = ngrand_parent;
				nparent = node->parent;
			} else {
				if (node == nparent->left) {
					_rotate_right(nparent);
					node = nparent;
					nparent = node->parent;
				}
				_set_color(nparent, BLACK);
				_set_color(ngrand_parent, RED);
				_rotate_left(ngrand_parent);
			}
		}
	}

	_set_color(_data._root->left, BLACK);
}

// Restores the colours after a BLACK node left the tree. p_node took its
// place and may be the sentinel; p_parent is p_node's parent, carried here
// because the shared sentinel cannot hold it.
template <class T, class C, class A>
void Set<T, C, A>::_erase_fix(Element *p_node, Element *p_parent) {
	Element *root = _data._root->left;
	Element *node = p_node;
	Element *parent = p_parent;

	while (_is_black(node) && node != root) {
		if (node == parent->left) {
			Element *aux = parent->right;
			if (_is_red(aux)) {
				_set_color(aux, BLACK);
				_set_color(parent, RED);
				_rotate_left(parent);
				aux = parent->right;
			}
			if (_is_black(aux->left) && _is_black(aux->right)) {
				_set_color(aux, RED);
				node = parent;
				parent = node->parent;
			} else {
				if (_is_black(aux->right)) {
					_set_color(aux->left, BLACK);
					_set_color(aux, RED);
					_rotate_right(aux);
					aux = parent->right;
				}
				_set_color(aux, parent->color);
				_set_color(parent, BLACK);
				_set_color(aux->right, BLACK);
				_rotate_left(parent);
				node = root; // ends the loop
			}
		} else {
			Element *aux = parent->left;
			if (_is_red(aux)) {
				_set_color(aux, BLACK);
				_set_color(parent, RED);
				_rotate_right(parent);
				aux = parent->left;
			}
			if (_is_black(aux->left) && _is_black(aux->right)) {
				_set_color(aux, RED);
				node = parent;
				parent = node->parent;
			} else {
				if (_is_black(aux->left)) {
					_set_color(aux->right, BLACK);
					_set_color(aux, RED);
					_rotate_left(aux);
					aux = parent->left;
				}
				_set_color(aux, parent->color);
				_set_color(parent, BLACK);
				_set_color(aux->left, BLACK);
				_rotate_right(parent);
				node = root;
			}
		}
	}

	_set_color(node, BLACK);
	// The sentinel is read through its own type, never through an Element.
	if (unlikely(_GlobalNilClass::_nil.color != BLACK))
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' _data._nil->color!=BLACK ' is true.");
}

template <class T, class C, class A>
void Set<T, C, A>::_erase(Element *p_node) {
	// rp: the node that actually leaves its place: p_node itself when it
	// has at most one child, else its in-order successor (its threaded
	// _next), which then takes p_node's place.
	Element *rp = ((p_node->left == _data._nil) || (p_node->right == _data._nil)) ? p_node : p_node->_next;
	Element *node = (rp->left == _data._nil) ? rp->right : rp->left;
	Element *node_parent = rp->parent;

	if (node != _data._nil)
		node->parent = rp->parent;

	if (_data._root == rp->parent) {
		_data._root->left = node;
	} else {
		if (rp == rp->parent->left)
			rp->parent->left = node;
		else
			rp->parent->right = node;
	}

	if (rp != p_node) {
		ERR_FAIL_COND(rp == _data._nil);

		// The fix-up runs while p_node still stands in the tree.
		if (rp->color == BLACK)
			_erase_fix(node, node_parent);

		rp->left = p_node->left;
		rp->right = p_node->right;
		rp->parent = p_node->parent;
		rp->color = p_node->color;
		if (p_node->left != _data._nil)
			p_node->left->parent = rp;
		if (p_node->right != _data._nil)
			p_node->right->parent = rp;

		if (p_node == p_node->parent->left)
			p_node->parent->left = rp;
		else
			p_node->parent->right = rp;
	} else {
		if (p_node->color == BLACK)
			_erase_fix(node, node_parent);
	}

	if (p_node->_next)
		p_node->_next->_prev = p_node->_prev;
	if (p_node->_prev)
		p_node->_prev->_next = p_node->_next;

	memdelete_allocator<Element, A>(p_node);
	_data.size_cache--;

	if (unlikely(_GlobalNilClass::_nil.color == RED))
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' _data._nil->color==RED ' is true.");
}

// Post-order, as deep as the tree is high (about 2 log2 n at most).
template <class T, class C, class A>
void Set<T, C, A>::_cleanup_tree(Element *p_element) {
	if (p_element == _data._nil)
		return;
	_cleanup_tree(p_element->left);
	_cleanup_tree(p_element->right);
	memdelete_allocator<Element, A>(p_element);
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

template <class T, class C, class A>
void Set<T, C, A>::clear() {
	if (!_data._root)
		return;
	_cleanup_tree(_data._root->left);
	_data._root->left = _data._nil;
	_data.size_cache = 0;
	_data._free_root();
}

#endif // SET_H
