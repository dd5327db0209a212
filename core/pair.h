/*************************************************************************/
/*  pair.h                                                               */
/*************************************************************************/
#ifndef VARLO_CORE_PAIR_H
#define VARLO_CORE_PAIR_H

// Pair<F, S>: a plain two-field record, first then second. Copy and
// assignment copy both fields.

template <class F, class S>
struct Pair {
	F first;
	S second;

	/// Both fields value-initialised (a scalar field starts at 0).
	Pair() :
			first(),
			second() {}

	/// Both fields copied from the arguments.
	Pair(const F &p_first, const S &p_second) :
			first(p_first),
			second(p_second) {}
};

#endif // VARLO_CORE_PAIR_H
