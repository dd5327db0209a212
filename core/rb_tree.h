/*************************************************************************/
/*  rb_tree.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_RB_TREE_H
#define VARLO_CORE_RB_TREE_H

// RBTree: the red-black tree shared by Map and Set (include it only from
// core/map.h and core/set.h). It owns the head node, places and removes
// nodes, keeps the colours balanced and the in-order links (_next/_prev)
// threaded; the containers own the payload and the public interface.
//
// What a node type E must provide (its fields private, this class a friend):
// `int color; E *right, *left, *parent;` as its first four fields (they
// mirror _GlobalNil, the shared sentinel), `E *_next, *_prev;`, a default
// and an explicit key constructor, and `const K &_tree_key() const`.
//
// Tree layout: a head node (holding no key) is made at the first insertion;
// its `left` is the actual root, its `right` and `parent` are the sentinel,
// and it is BLACK, so every parent chain ends at it and a rotation at the
// root needs no special case. Every missing child is the one process-wide
// sentinel _GlobalNilClass::_nil, shared by all Maps and Sets.
//
// The sentinel is never written and never read through a node pointer: a
// child link is compared with it, its colour is BLACK by definition, and the
// parent of a removed node's replacement is carried in a local instead of
// being parked in the sentinel's `parent` field. Erasures in different
// containers on different threads therefore never touch a shared word.

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/typedefs.h"

template <class E, class K, class C, class A>
class RBTree {
public:
	enum Color {
		RED,
		BLACK
	};

	struct _Data {
		E *_root; // the head node, null until the first insertion
		E *_nil; // the shared sentinel; compared with, never dereferenced
		int size_cache;

		void _create_root() {
			_root = memnew_allocator(E, A);
			_root->parent = _root->left = _root->right = _nil;
			_root->color = BLACK;
		}

		void _free_root() {
			if (_root) {
				memdelete_allocator<E, A>(_root);
				_root = nullptr;
			}
		}

		_Data() {
			_nil = reinterpret_cast<E *>(&_GlobalNilClass::_nil);
			_root = nullptr;
			size_cache = 0;
		}

		~_Data() { _free_root(); }
	};

	_Data _data;

	// Colours of possibly-missing children: the sentinel counts as BLACK.
	inline bool _is_red(const E *p_node) const { return p_node != _data._nil && p_node->color == RED; }
	inline bool _is_black(const E *p_node) const { return !_is_red(p_node); }

	void _set_color(E *p_node, int p_color);
	void _rotate(E *p_node, E *E::*p_up, E *E::*p_down);
	E *_find(const K &p_key) const;
	E *_insert(const K &p_key, bool &r_exists);
	void _insert_fix(E *new_node);
	E *_lower_bound(const K &p_key) const;
	void _erase_fix(E *p_node, E *p_parent);
	void _erase(E *p_node);
	void _cleanup_tree(E *p_element);

	// Smallest and largest node, null when empty.
	E *front() const {
		if (!_data._root)
			return nullptr;
		E *e = _data._root->left;
		if (e == _data._nil)
			return nullptr;
		while (e->left != _data._nil)
			e = e->left;
		return e;
	}

	E *back() const {
		if (!_data._root)
			return nullptr;
		E *e = _data._root->left;
		if (e == _data._nil)
			return nullptr;
		while (e->right != _data._nil)
			e = e->right;
		return e;
	}

	// Frees every node and the head node.
	void clear() {
		if (!_data._root)
			return;
		_cleanup_tree(_data._root->left);
		_data._root->left = _data._nil;
		_data.size_cache = 0;
		_data._free_root();
	}
};

template <class E, class K, class C, class A>
void RBTree<E, K, C, A>::_set_color(E *p_node, int p_color) {
	ERR_FAIL_COND(p_node == _data._nil && p_color == RED);
	if (p_node != _data._nil) // the sentinel is BLACK for good
		p_node->color = p_color;
}

// One rotation for both directions: p_node's child on the p_up side takes
// p_node's place, and p_node becomes that child's p_down child. A left
// rotation is (right, left), a right one (left, right); the fix-ups below
// name the sides of the case at hand the same way.
template <class E, class K, class C, class A>
void RBTree<E, K, C, A>::_rotate(E *p_node, E *E::*p_up, E *E::*p_down) {
	E *c = p_node->*p_up;
	p_node->*p_up = c->*p_down;
	if (c->*p_down != _data._nil)
		(c->*p_down)->parent = p_node;
	c->parent = p_node->parent;
	if (p_node == p_node->parent->*p_down)
		p_node->parent->*p_down = c;
	else
		p_node->parent->*p_up = c;

	c->*p_down = p_node;
	p_node->parent = c;
}

// One comparison per level: descend to the last node whose key does not
// come before p_key (its lower bound), then one more comparison decides
// equivalence. Same result as testing both orders at every level, with half
// the comparisons and far fewer unpredictable branches.
template <class E, class K, class C, class A>
E *RBTree<E, K, C, A>::_find(const K &p_key) const {
	E *node = _data._root->left;
	E *candidate = nullptr;
	C less;

	while (node != _data._nil) {
		if (less(node->_tree_key(), p_key)) {
			node = node->right;
		} else {
			candidate = node;
			node = node->left;
		}
	}

	if (candidate && !less(p_key, candidate->_tree_key()))
		return candidate;
	return nullptr;
}

// Places a new RED leaf for p_key (not yet counted nor balanced: see
// _insert_fix), or finds the present one. The descent makes one comparison
// per level: left when p_key comes first, else right; an equivalent key, if
// any, is then the last node passed on its right side.
// The in-order neighbours of a new leaf are read off the descent too: its
// parent is its successor when it hangs on the left (and the parent's _prev
// its predecessor), its predecessor when it hangs on the right.
template <class E, class K, class C, class A>
E *RBTree<E, K, C, A>::_insert(const K &p_key, bool &r_exists) {
	E *new_parent = _data._root;
	E *node = _data._root->left;
	E *passed_right = nullptr; // last node whose key does not exceed p_key
	bool go_left = true; // the head node takes its child on the left
	C less;

	while (node != _data._nil) {
		new_parent = node;
		if (less(p_key, node->_tree_key())) {
			node = node->left;
			go_left = true;
		} else {
			passed_right = node;
			node = node->right;
			go_left = false;
		}
	}

	if (passed_right && !less(passed_right->_tree_key(), p_key)) {
		r_exists = true;
		return passed_right;
	}

	E *new_node = memnew_allocator(E(p_key), A);
	r_exists = false;
	if (!new_node)
		return nullptr;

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

// The key ends the descent when present; else the last node visited, or
// its successor when it comes before p_key.
template <class E, class K, class C, class A>
E *RBTree<E, K, C, A>::_lower_bound(const K &p_key) const {
	E *node = _data._root->left;
	E *prev = nullptr;
	C less;

	while (node != _data._nil) {
		prev = node;
		if (less(p_key, node->_tree_key()))
			node = node->left;
		else if (less(node->_tree_key(), p_key))
			node = node->right;
		else
			return node;
	}

	if (prev == nullptr)
		return nullptr;
	if (less(p_key, prev->_tree_key()))
		return prev;
	return prev->_next;
}

// Counts a freshly placed leaf and restores the colours above it.
template <class E, class K, class C, class A>
void RBTree<E, K, C, A>::_insert_fix(E *new_node) {
	_data.size_cache++;

	// The head node is BLACK, so the loop stops below it.
	E *node = new_node;
	E *nparent = node->parent;
	while (nparent->color == RED) {
		E *ngrand_parent = nparent->parent;
		// side: where nparent hangs; other: the uncle's side.
		E *E::*side = (nparent == ngrand_parent->left) ? &E::left : &E::right;
		E *E::*other = (side == &E::left) ? &E::right : &E::left;

		E *uncle = ngrand_parent->*other;
		if (_is_red(uncle)) {
			_set_color(nparent, BLACK);
			_set_color(uncle, BLACK);
			_set_color(ngrand_parent, RED);
			node = ngrand_parent;
			nparent = node->parent;
		} else {
			if (node == nparent->*other) {
				_rotate(nparent, other, side);
				node = nparent;
				nparent = node->parent;
			}
			_set_color(nparent, BLACK);
			_set_color(ngrand_parent, RED);
			_rotate(ngrand_parent, side, other);
		}
	}

	_set_color(_data._root->left, BLACK);
}
// Restores the colours after a BLACK node left the tree. p_node took its
// place and may be the sentinel; p_parent is p_node's parent, carried here
// because the shared sentinel cannot hold it.
template <class E, class K, class C, class A>
void RBTree<E, K, C, A>::_erase_fix(E *p_node, E *p_parent) {
	E *root = _data._root->left;
	E *node = p_node;
	E *parent = p_parent;

	while (_is_black(node) && node != root) {
		// side: where node hangs; other: its sibling's side.
		E *E::*side = (node == parent->left) ? &E::left : &E::right;
		E *E::*other = (side == &E::left) ? &E::right : &E::left;

		E *aux = parent->*other;
		if (_is_red(aux)) {
			_set_color(aux, BLACK);
			_set_color(parent, RED);
			_rotate(parent, other, side);
			aux = parent->*other;
		}
		if (_is_black(aux->left) && _is_black(aux->right)) {
			_set_color(aux, RED);
			node = parent;
			parent = node->parent;
		} else {
			if (_is_black(aux->*other)) {
				_set_color(aux->*side, BLACK);
				_set_color(aux, RED);
				_rotate(aux, side, other);
				aux = parent->*other;
			}
			_set_color(aux, parent->color);
			_set_color(parent, BLACK);
			_set_color(aux->*other, BLACK);
			_rotate(parent, other, side);
			node = root; // ends the loop
		}
	}

	_set_color(node, BLACK);
	// The sentinel is read through its own type, never through a node.
	if (unlikely(_GlobalNilClass::_nil.color != BLACK))
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' _data._nil->color!=BLACK ' is true.");
}

template <class E, class K, class C, class A>
void RBTree<E, K, C, A>::_erase(E *p_node) {
	// rp: the node that actually leaves its place: p_node itself when it
	// has at most one child, else its in-order successor (its threaded
	// _next), which then takes p_node's place.
	E *rp = ((p_node->left == _data._nil) || (p_node->right == _data._nil)) ? p_node : p_node->_next;
	E *node = (rp->left == _data._nil) ? rp->right : rp->left;
	E *node_parent = rp->parent;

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

	memdelete_allocator<E, A>(p_node);
	_data.size_cache--;

	if (unlikely(_GlobalNilClass::_nil.color == RED))
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' _data._nil->color==RED ' is true.");
}

// Post-order, as deep as the tree is high (about 2 log2 n at most).
template <class E, class K, class C, class A>
void RBTree<E, K, C, A>::_cleanup_tree(E *p_element) {
	if (p_element == _data._nil)
		return;
	_cleanup_tree(p_element->left);
	_cleanup_tree(p_element->right);
	memdelete_allocator<E, A>(p_element);
}

#endif // VARLO_CORE_RB_TREE_H
