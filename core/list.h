/*************************************************************************/
/*  list.h                                                               */
/*************************************************************************/
#ifndef VARLO_CORE_LIST_H
#define VARLO_CORE_LIST_H

// List: doubly linked list with stable element handles. Callers keep
// Element pointers, walk with next()/prev() and erase or move single
// elements in constant time; sorting relinks the elements without copying
// or moving a value, so handles follow their values.
//
// Storage: one head record (_Data) made at the first insertion and freed
// when the last element goes, plus one allocation per element, all through
// the allocator policy A. Every element points at its list's head, which is
// how a list tells its own elements from another list's.
//
// Index:
//   List::Element ...... the node and handle
//   List ............... push/pop/erase/find/index/move/sort
//   List bodies ........ below the class

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/sort.h"

template <class T, class A = DefaultAllocator>
class List {
	struct _Data;

public:
	class Element {
	private:
		friend class List<T, A>;

		T value;
		Element *next_ptr;
		Element *prev_ptr;
		_Data *data; // head of the list this element belongs to

	public:
		// The following element, null after the last.
		inline const Element *next() const { return next_ptr; }
		inline Element *next() { return next_ptr; }
		// The preceding element, null before the first.
		inline const Element *prev() const { return prev_ptr; }
		inline Element *prev() { return prev_ptr; }

		// The stored value.
		inline const T &operator*() const { return value; }
		inline const T *operator->() const { return &value; }
		inline T &operator*() { return value; }
		inline T *operator->() { return &value; }
		inline T &get() { return value; }
		inline const T &get() const { return value; }
		// Assigns the stored value.
		inline void set(const T &p_value) { value = p_value; }

		// Copy-constructs the value, so T needs no default constructor
		// unless indexing is used.
		explicit Element(const T &p_value) :
				value(p_value), next_ptr(nullptr), prev_ptr(nullptr), data(nullptr) {}
	};

private:
	struct _Data {
		Element *first;
		Element *last;
		int size_cache;

		// Unlinks and frees p_I when it belongs to this head.
		bool erase(const Element *p_I);
	};

	_Data *_data; // null while the list holds no element

	// Sorts element pointers by applying C to their values.
	template <class C>
	struct AuxiliaryComparator {
		C compare;
		inline bool operator()(const Element *a, const Element *b) const { return compare(a->value, b->value); }
	};

	// What indexing hands back after reporting that no element exists there:
	// a default value, reset on every use so a caller's write never leaks
	// into a later failed access.
	static T &_error_value();

	// Allocates the head record when there is none.
	inline void _make_head() {
		if (_data)
			return;
		_data = memnew_allocator(_Data, A);
		_data->first = nullptr;
		_data->last = nullptr;
		_data->size_cache = 0;
	}

public:
	// First and last element, null when the list is empty.
	inline const Element *front() const { return _data ? _data->first : nullptr; }
	inline Element *front() { return _data ? _data->first : nullptr; }
	inline const Element *back() const { return _data ? _data->last : nullptr; }
	inline Element *back() { return _data ? _data->last : nullptr; }

	// Appends a copy of p_value; returns its element.
	Element *push_back(const T &p_value);
	// Erases the last element, if any.
	void pop_back() {
		if (_data && _data->last)
			erase(_data->last);
	}
	// Prepends a copy of p_value; returns its element.
	Element *push_front(const T &p_value);
	// Erases the first element, if any.
	void pop_front() {
		if (_data && _data->first)
			erase(_data->first);
	}

	// First element from the front whose value == p_val, else null.
	template <class T_v>
	Element *find(const T_v &p_val);

	// Unlinks and frees p_I; false (after a report) for null or an element of
	// another list; false silently on an empty list.
	bool erase(const Element *p_I);
	// erase(find(p_value)).
	bool erase(const T &p_value) { return erase(find(p_value)); }

	// True when the list holds no element.
	inline bool empty() const { return (!_data || !_data->size_cache); }
	// Number of elements, cached.
	inline int size() const { return _data ? _data->size_cache : 0; }

	// Erases every element; the head goes with the last one.
	void clear() {
		while (front())
			erase(front());
	}

	// The value at p_index, found by walking from the front.
	T &operator[](int p_index);
	const T &operator[](int p_index) const;

	// Makes p_I the first element; it must belong to this list.
	void move_to_front(Element *p_I);

	// Orders the elements by T's operator< (not stable).
	void sort() { sort_custom<Comparator<T> >(); }
	// Orders the elements by C (not stable); elements keep their addresses.
	template <class C>
	void sort_custom();

	void operator=(const List &p_list) {
		clear();
		for (const Element *it = p_list.front(); it; it = it->next())
			push_back(it->get());
	}

	List(const List &p_list) {
		_data = nullptr;
		for (const Element *it = p_list.front(); it; it = it->next())
			push_back(it->get());
	}

	List() { _data = nullptr; }
	~List();
};

/* ---------------------------------------------------------------------- */
/*  Bodies                                                                */
/* ---------------------------------------------------------------------- */

template <class T, class A>
T &List<T, A>::_error_value() {
	static T aux;
	aux = T();
	return aux;
}

template <class T, class A>
bool List<T, A>::_Data::erase(const Element *p_I) {
	ERR_FAIL_COND_V(!p_I, false);
	ERR_FAIL_COND_V(p_I->data!=this, false);

	if (first == p_I)
		first = p_I->next_ptr;
	if (last == p_I)
		last = p_I->prev_ptr;
	if (p_I->prev_ptr)
		p_I->prev_ptr->next_ptr = p_I->next_ptr;
	if (p_I->next_ptr)
		p_I->next_ptr->prev_ptr = p_I->prev_ptr;

	memdelete_allocator<Element, A>(const_cast<Element *>(p_I));
	size_cache--;
	return true;
}

template <class T, class A>
typename List<T, A>::Element *List<T, A>::push_back(const T &p_value) {
	_make_head();

	Element *n = memnew_allocator(Element(p_value), A);
	n->prev_ptr = _data->last;
	n->next_ptr = nullptr;
	n->data = _data;

	if (_data->last)
		_data->last->next_ptr = n;
	_data->last = n;
	if (!_data->first)
		_data->first = n;

	_data->size_cache++;
	return n;
}

template <class T, class A>
typename List<T, A>::Element *List<T, A>::push_front(const T &p_value) {
	_make_head();

	Element *n = memnew_allocator(Element(p_value), A);
	n->prev_ptr = nullptr;
	n->next_ptr = _data->first;
	n->data = _data;

	if (_data->first)
		_data->first->prev_ptr = n;
	_data->first = n;
	if (!_data->last)
		_data->last = n;

	_data->size_cache++;
	return n;
}

template <class T, class A>
template <class T_v>
typename List<T, A>::Element *List<T, A>::find(const T_v &p_val) {
	Element *it = front();
	while (it) {
		if (it->value == p_val)
			return it;
		it = it->next();
	}
	return nullptr;
}

template <class T, class A>
bool List<T, A>::erase(const Element *p_I) {
	if (!_data)
		return false;

	bool ret = _data->erase(p_I);
	if (_data->size_cache == 0) {
		memdelete_allocator<_Data, A>(_data);
		_data = nullptr;
	}
	return ret;
}

// The failed-index reports are written out instead of going through
// ERR_FAIL_COND_V: their texts name a null dereference as the returned value,
// and what is actually returned is the reset default value above.
template <class T, class A>
const T &List<T, A>::operator[](int p_index) const {
	if (unlikely(p_index < 0 || p_index >= size())) {
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux");
		return _error_value();
	}

	const Element *I = front();
	int c = 0;
	while (I) {
		if (c == p_index)
			return I->get();
		I = I->next();
		c++;
	}

	// Only reached when size_cache disagrees with the links.
	_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Method/Function Failed, returning: *((T*)0)");
	return _error_value();
}

// The element is the caller's to change; the walk and its reports are the
// const one's.
template <class T, class A>
T &List<T, A>::operator[](int p_index) {
	return const_cast<T &>(static_cast<const List<T, A> &>(*this)[p_index]);
}

template <class T, class A>
void List<T, A>::move_to_front(Element *p_I) {
	ERR_FAIL_COND(p_I->data!=_data);
	if (!p_I->prev_ptr)
		return; // first already

	// Unlink; it has a predecessor, so only `last` may need to move.
	p_I->prev_ptr->next_ptr = p_I->next_ptr;
	if (_data->last == p_I)
		_data->last = p_I->prev_ptr;
	else
		p_I->next_ptr->prev_ptr = p_I->prev_ptr;

	p_I->prev_ptr = nullptr;
	p_I->next_ptr = _data->first;
	_data->first->prev_ptr = p_I;
	_data->first = p_I;
}

template <class T, class A>
template <class C>
void List<T, A>::sort_custom() {
	if (size() < 2)
		return;

	// Sort an array of element pointers, then relink in that order: no value
	// is copied, so handles held by callers stay valid.
	int s = _data->size_cache;
	Element **aux_buffer = memnew_arr(Element *, s);

	int idx = 0;
	for (Element *E = front(); E; E = E->next_ptr)
		aux_buffer[idx++] = E;

	SortArray<Element *, AuxiliaryComparator<C> > sort;
	sort.sort(aux_buffer, s);

	_data->first = aux_buffer[0];
	aux_buffer[0]->prev_ptr = nullptr;
	aux_buffer[0]->next_ptr = aux_buffer[1];

	_data->last = aux_buffer[s - 1];
	aux_buffer[s - 1]->prev_ptr = aux_buffer[s - 2];
	aux_buffer[s - 1]->next_ptr = nullptr;

	for (int i = 1; i < s - 1; i++) {
		aux_buffer[i]->prev_ptr = aux_buffer[i - 1];
		aux_buffer[i]->next_ptr = aux_buffer[i + 1];
	}

	memdelete_arr(aux_buffer);
}

template <class T, class A>
List<T, A>::~List() {
	clear();
	if (_data) {
		ERR_FAIL_COND(_data->size_cache);
		memdelete_allocator<_Data, A>(_data);
	}
}

#endif // VARLO_CORE_LIST_H
