/*************************************************************************/
/*  sort.h                                                               */
/*************************************************************************/
#ifndef VARLO_CORE_SORT_H
#define VARLO_CORE_SORT_H

// SortArray: the engine's one sorting engine over a plain array of T.
//
//   sort / sort_range ... introsort: median-of-three quicksort that hands a
//                         range to heap sort once the recursion is deeper than
//                         2*floor(log2 n), then one insertion-sort pass finishes
//                         every range of INTROSORT_TRESHOLD or fewer elements.
//   nth_element ......... introselect on the same partitioner.
//   partial_sort / partial_select and the heap steps (max-heaps, children of
//                         k at 2k+1 and 2k+2 relative to the range start).
//
// Not stable. Allocates nothing; every element move is a copy assignment of T
// and every exchange goes through __swap_tmpl.
//
// With a strict weak order the pivot, an element of the range, stops the
// partition scans and the smallest element (among the first 16 after the
// introsort) stops the insertion scans, so the classic versions need no bound
// checks. A comparator that breaks the order (a script callback, say) would
// walk them off the array; here every scan also stops at its range's edge and
// reports once per sort, so a bad comparator gives an unsorted array, never a
// wild memory access.

#include "core/error_macros.h"
#include "core/typedefs.h"

// Ordering of the plain sorts: a before b when a < b.
template <class T>
struct _DefaultComparator {
	inline bool operator()(const T &a, const T &b) const { return (a < b); }
};

#define _SORT_BAD_COMPARATOR_TEXT "Bad comparison function: it is not a strict weak order, so the array is left partly unsorted."

template <class T, class Comparator = _DefaultComparator<T> >
class SortArray {
	// Set when a scan hit its range edge; reported once when the sort ends.
	mutable bool bad_order = false;

	void _report_bad_order() const {
		if (unlikely(bad_order)) {
			bad_order = false;
			ERR_PRINT(_SORT_BAD_COMPARATOR_TEXT);
		}
	}

public:
	// Ranges of this many elements or fewer are left to the insertion sorts.
	enum {
		INTROSORT_TRESHOLD = 16
	};

	// Mutable so that a comparator with a non-const call still serves the
	// const operations.
	mutable Comparator compare;

	// floor(log2 n) for n >= 1.
	inline int bitlog(int n) const {
		int k;
		for (k = 0; n != 1; n >>= 1)
			++k;
		return k;
	}

	// One of a, b, c: the median in the order of compare.
	inline const T &median_of_3(const T &a, const T &b, const T &c) const {
		if (compare(a, b)) {
			if (compare(b, c))
				return b;
			else if (compare(a, c))
				return c;
			else
				return a;
		} else if (compare(a, c)) {
			return a;
		} else if (compare(b, c)) {
			return c;
		} else {
			return b;
		}
	}

	/* Heaps ------------------------------------------------------------ */

	// Lifts p_value from the hole towards p_top_index while its parent is before it.
	inline void push_heap(int p_first, int p_hole_idx, int p_top_index, T p_value, T *p_array) const {
		int parent = (p_hole_idx - 1) / 2;
		while (p_hole_idx > p_top_index && compare(p_array[p_first + parent], p_value)) {
			p_array[p_first + p_hole_idx] = p_array[p_first + parent];
			p_hole_idx = parent;
			parent = (p_hole_idx - 1) / 2;
		}
		p_array[p_first + p_hole_idx] = p_value;
	}

	// Sinks the hole to a leaf along the larger children, then pushes p_value back up.
	inline void adjust_heap(int p_first, int p_hole_idx, int p_len, T p_value, T *p_array) const {
		int top_index = p_hole_idx;
		int second_child = 2 * p_hole_idx + 2;

		while (second_child < p_len) {
			if (compare(p_array[p_first + second_child], p_array[p_first + (second_child - 1)]))
				second_child--;

			p_array[p_first + p_hole_idx] = p_array[p_first + second_child];
			p_hole_idx = second_child;
			second_child = 2 * (second_child + 1);
		}

		if (second_child == p_len) {
			p_array[p_first + p_hole_idx] = p_array[p_first + (second_child - 1)];
			p_hole_idx = second_child - 1;
		}
		push_heap(p_first, p_hole_idx, top_index, p_value, p_array);
	}

	// Moves the top to p_result and re-heaps [p_first, p_last) around p_value.
	inline void pop_heap(int p_first, int p_last, int p_result, T p_value, T *p_array) const {
		p_array[p_result] = p_array[p_first];
		adjust_heap(p_first, 0, p_last - p_first, p_value, p_array);
	}

	// Moves the top to p_last - 1; the range [p_first, p_last - 1) stays a heap.
	inline void pop_heap(int p_first, int p_last, T *p_array) const {
		pop_heap(p_first, p_last - 1, p_last - 1, p_array[p_last - 1], p_array);
	}

	void make_heap(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first < 2)
			return;
		int len = p_last - p_first;
		int parent = (len - 2) / 2;

		while (true) {
			adjust_heap(p_first, parent, len, p_array[p_first + parent], p_array);
			if (parent == 0)
				return;
			parent--;
		}
	}

	void sort_heap(int p_first, int p_last, T *p_array) const {
		while (p_last - p_first > 1) {
			pop_heap(p_first, p_last--, p_array);
		}
	}

	// [p_first, p_middle) receives the smallest elements of the range, as a heap.
	void partial_select(int p_first, int p_last, int p_middle, T *p_array) const {
		make_heap(p_first, p_middle, p_array);
		for (int i = p_middle; i < p_last; i++)
			if (compare(p_array[i], p_array[p_first]))
				pop_heap(p_first, p_middle, i, p_array[i], p_array);
	}

	// [p_first, p_middle) receives the smallest elements of the range, sorted.
	void partial_sort(int p_first, int p_last, int p_middle, T *p_array) const {
		partial_select(p_first, p_last, p_middle, p_array);
		sort_heap(p_first, p_middle, p_array);
	}

	/* Partition and introsort ------------------------------------------ */

	// Hoare partition of [p_first, p_last) around a copy of the pivot; returns the cut.
	int partitioner(int p_first, int p_last, T p_pivot, T *p_array) const {
		const int unmodified_first = p_first;
		const int unmodified_last = p_last;

		while (true) {
			while (compare(p_array[p_first], p_pivot)) {
				if (unlikely(p_first == unmodified_last - 1)) {
					bad_order = true;
					break;
				}
				p_first++;
			}
			p_last--;
			while (compare(p_pivot, p_array[p_last])) {
				if (unlikely(p_last == unmodified_first)) {
					bad_order = true;
					break;
				}
				p_last--;
			}

			if (!(p_first < p_last))
				return p_first;

			__swap_tmpl(p_array[p_first], p_array[p_last]);
			p_first++;
		}
	}

	// Partitions [p_first, p_last) around the median of its first, middle and
	// last elements; returns the cut.
	int partition_at_median(int p_first, int p_last, T *p_array) const {
		return partitioner(
				p_first,
				p_last,
				median_of_3(
						p_array[p_first],
						p_array[p_first + (p_last - p_first) / 2],
						p_array[p_last - 1]),
				p_array);
	}

	void introsort(int p_first, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > INTROSORT_TRESHOLD) {
			if (p_max_depth == 0) {
				partial_sort(p_first, p_last, p_last, p_array);
				return;
			}

			p_max_depth--;

			int cut = partition_at_median(p_first, p_last, p_array);

			introsort(cut, p_last, p_array, p_max_depth);
			p_last = cut;
		}
	}

	void introselect(int p_first, int p_nth, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > 3) {
			if (p_max_depth == 0) {
				partial_select(p_first, p_last, p_nth + 1, p_array);
				__swap_tmpl(p_array[p_first], p_array[p_nth]);
				return;
			}

			p_max_depth--;

			int cut = partition_at_median(p_first, p_last, p_array);

			if (cut <= p_nth)
				p_first = cut;
			else
				p_last = cut;
		}

		insertion_sort(p_first, p_last, p_array);
	}

	/* Insertion sorts -------------------------------------------------- */

	// Moves p_value down from p_last while it is before its lower neighbour.
	// The classic form has no lower bound (the range's minimum stops it);
	// p_first is the bound that holds it inside the range for a bad comparator.
	inline void unguarded_linear_insert(int p_last, T p_value, T *p_array, int p_first = 0) const {
		int next = p_last - 1;
		while (compare(p_value, p_array[next])) {
			p_array[p_last] = p_array[next];
			p_last = next;
			if (unlikely(next == p_first)) {
				bad_order = true;
				break;
			}
			next--;
		}
		p_array[p_last] = p_value;
	}

	inline void linear_insert(int p_first, int p_last, T *p_array) const {
		T val = p_array[p_last];
		if (compare(val, p_array[p_first])) {
			for (int i = p_last; i > p_first; i--)
				p_array[i] = p_array[i - 1];

			p_array[p_first] = val;
		} else {
			unguarded_linear_insert(p_last, val, p_array, p_first);
		}
	}

	void insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_first == p_last)
			return;
		for (int i = p_first + 1; i != p_last; i++)
			linear_insert(p_first, i, p_array);
	}

	// p_bound: the lowest index the scans may reach (the start of the sorted range).
	void unguarded_insertion_sort(int p_first, int p_last, T *p_array, int p_bound = 0) const {
		for (int i = p_first; i != p_last; i++)
			unguarded_linear_insert(i, p_array[i], p_array, p_bound);
	}

	void final_insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first > INTROSORT_TRESHOLD) {
			insertion_sort(p_first, p_first + INTROSORT_TRESHOLD, p_array);
			unguarded_insertion_sort(p_first + INTROSORT_TRESHOLD, p_last, p_array, p_first);
		} else {
			insertion_sort(p_first, p_last, p_array);
		}
	}

	/* Entry points ----------------------------------------------------- */

	// Sorts [p_first, p_last); nothing for an empty range.
	void sort_range(int p_first, int p_last, T *p_array) const {
		if (p_first != p_last) {
			introsort(p_first, p_last, p_array, bitlog(p_last - p_first) * 2);
			final_insertion_sort(p_first, p_last, p_array);
			_report_bad_order();
		}
	}

	// Sorts the first p_len elements of p_array.
	void sort(T *p_array, int p_len) const {
		sort_range(0, p_len, p_array);
	}

	// Puts at p_nth the element a full sort would put there, nothing after it
	// before it and nothing before it after it.
	void nth_element(int p_first, int p_last, int p_nth, T *p_array) const {
		if (p_first == p_last || p_nth == p_last)
			return;
		introselect(p_first, p_nth, p_last, p_array, bitlog(p_last - p_first) * 2);
		_report_bad_order();
	}
};

// Binary search of p_val among p_size elements sorted by p_key(element)
// under operator<. Returns the position of an equal key with r_exact set, or
// else where the key would be inserted (the number of keys before it). Each
// probe costs at most two operator< calls, the key sought first.
template <class E, class K, class KeyOf>
inline int sorted_find(const E *p_array, int p_size, const K &p_val, KeyOf p_key, bool &r_exact) {
	r_exact = false;
	if (p_size == 0)
		return 0;

	int low = 0;
	int high = p_size - 1;
	int middle = 0;

	while (low <= high) {
		middle = (low + high) / 2;

		if (p_val < p_key(p_array[middle])) {
			high = middle - 1;
		} else if (p_key(p_array[middle]) < p_val) {
			low = middle + 1;
		} else {
			r_exact = true;
			return middle;
		}
	}

	if (p_key(p_array[middle]) < p_val)
		middle++;
	return middle;
}

#endif // VARLO_CORE_SORT_H
