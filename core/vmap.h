/*************************************************************************/
/*  vmap.h                                                               */
/*************************************************************************/
#ifndef VARLO_CORE_VMAP_H
#define VARLO_CORE_VMAP_H

// VMap<T, V>: an ordered map kept in one sorted Vector of (key, value) pairs
// instead of a tree. Lookups are binary searches with no allocation;
// insertions and removals shift the tail of the array. Order and equality come
// from T's operator< alone (a == b when neither is before the other).
//
// Copies share the array (Vector's copy on write) until one of them changes
// it. Writing through the non-const accessors must not change a key's order.

#include "core/vector.h"

template <class T, class V>
class VMap {
public:
	// One entry: the key, then its value.
	struct _Pair {
		T key;
		V value;

		_Pair() :
				key(),
				value() {}
		_Pair(const T &p_key, const V &p_value) :
				key(p_key),
				value(p_value) {}
	};

private:
	Vector<_Pair> _data; // sorted by key, keys unique

	// Binary search. Returns the key's position with r_exact set, or else the
	// position where it would be inserted (the number of keys before it).
	inline int _find(const T &p_val, bool &r_exact) const {
		return sorted_find(
				_data.ptr(), _data.size(), p_val, [](const _Pair &p_pair) -> const T & { return p_pair.key; }, r_exact);
	}

	// Position of the key, -1 when absent.
	inline int _find_exact(const T &p_val) const {
		bool exact;
		int pos = _find(p_val, exact);
		return exact ? pos : -1;
	}

public:
	/// Sets the key's value, adding the key in order when absent; returns its position.
	int insert(const T &p_key, const V &p_val) {
		bool exact;
		int pos = _find(p_key, exact);
		if (exact) {
			_data[pos].value = p_val;
			return pos;
		}
		_data.insert(pos, _Pair(p_key, p_val));
		return pos;
	}

	/// True when the key is present.
	bool has(const T &p_val) const {
		return _find_exact(p_val) != -1;
	}

	/// Removes the key's pair when present.
	void erase(const T &p_val) {
		int pos = _find_exact(p_val);
		if (pos < 0)
			return;
		_data.remove(pos);
	}

	/// Position of the key, -1 when absent.
	int find(const T &p_val) const {
		return _find_exact(p_val);
	}

	/// Position of the key, or where it would be inserted; 0 when empty.
	int find_nearest(const T &p_val) const {
		bool exact;
		return _find(p_val, exact);
	}

	/// Number of pairs.
	inline int size() const { return _data.size(); }
	/// True when there is no pair.
	inline bool empty() const { return _data.empty(); }

	/// The pairs in key order; null when empty. The writable form unshares first.
	const _Pair *get_array() const { return _data.ptr(); }
	_Pair *get_array() { return _data.ptr(); }

	/// Value at a sorted position (index-checked by the Vector).
	inline const V &getv(int p_index) const { return _data[p_index].value; }
	inline V &getv(int p_index) { return _data[p_index].value; }

	/// Key at a sorted position (index-checked by the Vector).
	inline const T &getk(int p_index) const { return _data[p_index].key; }
	inline T &getk(int p_index) { return _data[p_index].key; }

	/// The key's value, inserting the key with a default value first when absent.
	inline V &operator[](const T &p_key) {
		bool exact;
		int pos = _find(p_key, exact);
		if (!exact)
			_data.insert(pos, _Pair(p_key, V()));
		return _data[pos].value;
	}

	VMap() {}
	VMap(const VMap &p_map) :
			_data(p_map._data) {}
	inline void operator=(const VMap &p_map) { _data = p_map._data; }
};

#endif // VARLO_CORE_VMAP_H
