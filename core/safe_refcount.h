/*************************************************************************/
/*  safe_refcount.h                                                      */
/*************************************************************************/
#ifndef VARLO_CORE_SAFE_REFCOUNT_H
#define VARLO_CORE_SAFE_REFCOUNT_H

// Atomic 32-bit counts. A count that reached 0 means the shared thing is being
// destroyed, so `ref` refuses to raise it again: a holder that obtained a
// reference through `ref` may rely on the object outliving it.

#include "core/typedefs.h"

// If *pw is 0 nothing happens and 0 is returned; otherwise it is raised by
// p_by (one, or more for a caller that hands the counts to several holders)
// atomically and the value before the increment is returned. Inline: every
// copy of a String, StringName, Ref or shared array passes through here.
inline int atomic_conditional_increment(volatile int *pw, int p_by = 1) {
	// Compare-and-swap loop: a zero count is never raised (no resurrection).
	int value = __atomic_load_n(pw, __ATOMIC_RELAXED);
	while (value != 0) {
		if (__atomic_compare_exchange_n(pw, &value, value + p_by, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED))
			return value;
		// value now holds what the failed exchange found.
	}
	return 0;
}

// Lowers *pw by one atomically; returns 1 when the new value is not 0, else 0
// (a truth value, not the new count).
inline int atomic_decrement(volatile int *pw) {
	return __atomic_sub_fetch(pw, 1, __ATOMIC_SEQ_CST) != 0 ? 1 : 0;
}

struct SafeRefCount {
	volatile int count; // left uninitialised: the owner calls init()

	// Plain store of the start value; must happen before the count is shared.
	inline void init(int p_value = 1) { count = p_value; }
	// True when the count was raised (by p_by), false when it was 0.
	inline bool ref(int p_by = 1) { return atomic_conditional_increment(&count, p_by) != 0; }
	// The count before the increment, 0 when it was 0.
	inline int refval() { return atomic_conditional_increment(&count); }
	// One more count for a caller that already holds one, so the count
	// cannot be 0: a plain atomic increment, without ref's check.
	inline void ref_held() { __atomic_add_fetch(&count, 1, __ATOMIC_RELAXED); }
	// True when the count reached 0: the caller then destroys the shared thing.
	inline bool unref() { return atomic_decrement(&count) == 0; }
	// unref for a count that only its holders raise (through ref_held): at
	// 1 the caller holds the last count and nothing can raise it again, so
	// the thing goes without the locked decrement.
	inline bool unref_held() { return get() == 1 || unref(); }
	// Acquire load. Copy-on-write holders read a count of 1 as "sole owner,
	// write in place": the acquire pairs with the release of the holder that
	// let go, so its last reads of the shared data happen before our writes.
	inline long get() const { return __atomic_load_n(&count, __ATOMIC_ACQUIRE); }
	// Moves the count from 1 to 0 in one atomic step; true only for the one
	// caller that did it.
	inline bool clear_if_one() {
		int expected = 1;
		return __atomic_compare_exchange_n(&count, &expected, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
	}
};

// The process-wide recursive lock (see core/os/mutex.h). Taking it before it
// exists, or after it is gone, does nothing.
void _global_lock();
void _global_unlock();

// Scoped holder of the global lock.
struct _GlobalLock {
	_GlobalLock() { _global_lock(); }
	~_GlobalLock() { _global_unlock(); }
};

#define GLOBAL_LOCK_FUNCTION _GlobalLock _global_lock_;

#endif // VARLO_CORE_SAFE_REFCOUNT_H
