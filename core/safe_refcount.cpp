/*************************************************************************/
/*  safe_refcount.cpp                                                    */
/*************************************************************************/
#include "core/safe_refcount.h"

// Compare-and-swap loop: a zero count is never raised (no resurrection).
int atomic_conditional_increment(volatile int *pw) {
	int value = __atomic_load_n(pw, __ATOMIC_SEQ_CST);
	while (true) {
		if (value == 0)
			return 0;
		int expected = value;
		if (__atomic_compare_exchange_n(pw, &expected, value + 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
			return value;
		value = expected; // the current value the failed exchange returned
	}
}

int atomic_decrement(volatile int *pw) {
	return __atomic_sub_fetch(pw, 1, __ATOMIC_SEQ_CST) != 0 ? 1 : 0;
}
