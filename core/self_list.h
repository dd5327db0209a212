/*************************************************************************/
/*  self_list.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_SELF_LIST_H
#define VARLO_CORE_SELF_LIST_H

// SelfList: intrusive doubly linked list. The link record lives inside the
// object it strings together (its owner), so adding and removing never
// allocates. A link is in at most one SelfList::List at a time; new links go
// to the front.

#include "core/error_macros.h"
#include "core/typedefs.h"

template <class T>
class SelfList {
public:
	class List {
		SelfList<T> *_first;

	public:
		// Links p_elem at the front; refused when it is already in a list.
		void add(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root);

			p_elem->_root = this;
			p_elem->_next = _first;
			p_elem->_prev = nullptr;
			if (_first)
				_first->_prev = p_elem;
			_first = p_elem;
		}

		// Unlinks p_elem; refused when it is not in this list.
		void remove(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root!=this);

			if (p_elem->_next)
				p_elem->_next->_prev = p_elem->_prev;
			if (p_elem->_prev)
				p_elem->_prev->_next = p_elem->_next;
			if (_first == p_elem)
				_first = p_elem->_next;

			p_elem->_next = nullptr;
			p_elem->_prev = nullptr;
			p_elem->_root = nullptr;
		}

		// The front link, null when the list is empty.
		inline SelfList<T> *first() { return _first; }
		inline const SelfList<T> *first() const { return _first; }

		List() { _first = nullptr; }
		~List() {
			// Links still here would keep pointing at this dead list and their
			// own destructors would then write into freed memory: cut them
			// loose (they stay unlinked and usable) before reporting.
			for (SelfList<T> *e = _first; e;) {
				SelfList<T> *n = e->_next;
				e->_root = nullptr;
				e->_next = nullptr;
				e->_prev = nullptr;
				e = n;
			}
			ERR_FAIL_COND(_first!=__null);
		}
	};

private:
	List *_root; // the list this link is in, null when in none
	T *_self; // the owner
	SelfList<T> *_next;
	SelfList<T> *_prev;

public:
	// True while the link is in a list.
	inline bool in_list() const { return _root; }
	// Neighbours in the list, null at the ends.
	inline SelfList<T> *next() { return _next; }
	inline SelfList<T> *prev() { return _prev; }
	inline const SelfList<T> *next() const { return _next; }
	inline const SelfList<T> *prev() const { return _prev; }
	// The object this link belongs to.
	inline T *self() const { return _self; }

	inline SelfList(T *p_self) {
		_self = p_self;
		_next = nullptr;
		_prev = nullptr;
		_root = nullptr;
	}

	inline ~SelfList() {
		if (_root)
			_root->remove(this);
	}
};

#endif // VARLO_CORE_SELF_LIST_H
