/*************************************************************************/
/*  vset.h                                                               */
/*************************************************************************/
#ifndef VARLO_CORE_VSET_H
#define VARLO_CORE_VSET_H

// VSet<T>: an ordered set kept in one sorted Vector instead of a tree.
// Lookups are binary searches with no allocation; insertions and removals
// shift the tail of the array. Order and equality come from T's operator<
// alone (a == b when neither is before the other).
//
// Copies share the array (Vector's copy on write) until one of them changes
// it. Writing through the non-const accessor must not change a value's order.

#include "core/vector.h"

template <class T>
class VSet {
	Vector<T> _data; // sorted, values unique

	// Binary search. Returns the value's position with r_exact set, or else
	// the position where it would be inserted (the number of values before it).
	inline int _find(const T &p_val, bool &r_exact) const {
		return sorted_find(
				_data.ptr(), _data.size(), p_val, [](const T &p_v) -> const T & { return p_v; }, r_exact);
	}

	// Position of the value, -1 when absent.
	inline int _find_exact(const T &p_val) const {
		bool exact;
		int pos = _find(p_val, exact);
		return exact ? pos : -1;
	}

public:
	/// Adds the value in order unless an equal one is present.
	void insert(const T &p_val) {
		bool exact;
		int pos = _find(p_val, exact);
		if (exact)
			return;
		_data.insert(pos, p_val);
	}

	/// True when the value is present.
	bool has(const T &p_val) const {
		return _find_exact(p_val) != -1;
	}

	/// Removes the value when present.
	void erase(const T &p_val) {
		int pos = _find_exact(p_val);
		if (pos < 0)
			return;
		_data.remove(pos);
	}

	/// Position of the value, -1 when absent.
	int find(const T &p_val) const {
		return _find_exact(p_val);
	}

	/// True when there is no value.
	inline bool empty() const { return _data.empty(); }
	/// Number of values.
	inline int size() const { return _data.size(); }

	/// Value at a sorted position (index-checked by the Vector).
	inline T &operator[](int p_index) { return _data[p_index]; }
	inline const T &operator[](int p_index) const { return _data[p_index]; }
};

#endif // VARLO_CORE_VSET_H
