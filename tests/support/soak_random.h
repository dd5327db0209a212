/*************************************************************************/
/*  soak_random.h                                                        */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_SOAK_RANDOM_H
#define VARLO_TESTS_SUPPORT_SOAK_RANDOM_H

// A small generator of its own (xorshift32) for soak tests that build their
// cases from a fixed seed: the same sequence on every machine and in every
// process, so a hostile peer and the test agree on each case.

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace varlo_test {

struct SoakRandom {
	uint32_t state; // not 0

	uint32_t next() {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return state;
	}
	// 0 .. p_n - 1 (p_n > 0).
	uint32_t below(uint32_t p_n) { return next() % p_n; }
	// p_size lower-case letters.
	std::string text(size_t p_size) {
		std::string s(p_size, ' ');
		for (char &c : s)
			c = char('a' + below(26));
		return s;
	}
	template <class T, size_t N>
	const T &pick(const T (&p_items)[N]) { return p_items[below(N)]; }
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_SOAK_RANDOM_H
