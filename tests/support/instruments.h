/*************************************************************************/
/*  instruments.h                                                        */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_INSTRUMENTS_H
#define VARLO_TESTS_SUPPORT_INSTRUMENTS_H

// The instruments a few tests need beyond the program itself, which only
// the sanitizer builds carry, and the one way such a test says what it
// could not check in a build without one: it skips, naming the instrument
// and the build that has it. A plain build (no sanitizer options) thus
// passes or skips every test, and nothing is skipped silently.
//
// The reason of such a skip starts "missing instrument <key>: ", the key
// one word per instrument (below), so that tools/test.sh can tell these
// skips from the others and fail a sanitizer stage whose build should have
// carried the instrument: a change of the sanitizer options that dropped
// one would otherwise pass as a few more skips.
//
// A test checks all it can first and skips at the end, so what holds in
// any build is still checked there:
//
//     VARLO_SKIP_WITHOUT(varlo_test::INSTRUMENT_ALLOCATOR_HOOKS, "the bound on the largest block");

#include <gtest/gtest.h>

#include <string>

namespace varlo_test {

enum Instrument {
	// A sanitizer's allocator hooks (AddressSanitizer or ThreadSanitizer):
	// every block allocated is seen (support/allocation_watch.h).
	INSTRUMENT_ALLOCATOR_HOOKS,
	// UndefinedBehaviorSanitizer's checks, signed overflow among them.
	INSTRUMENT_UNDEFINED_BEHAVIOUR,
	// LeakSanitizer, which the AddressSanitizer build runs at exit
	// (VARLO_LEAK_CHECKED of drivers/gl_context/gl_driver_residency.h).
	INSTRUMENT_LEAK_CHECKER,
};

// Whether this test program was built with p_instrument.
bool instrument_built(Instrument p_instrument);

// The reason of a skip for want of p_instrument: "missing instrument <key>:
// <p_unchecked> needs <the instrument>, which this build lacks (<the build
// that has it>)", the key "allocator-hooks", "undefined-behaviour" or
// "leak-checker".
std::string instrument_missing_text(Instrument p_instrument, const std::string &p_unchecked);

} // namespace varlo_test

// Ends the running test as skipped, with the reason, when the program lacks
// m_instrument; a failure met before still fails the test.
#define VARLO_SKIP_WITHOUT(m_instrument, m_unchecked) \
	if (varlo_test::instrument_built(m_instrument)) { \
	} else                                            \
		GTEST_SKIP() << varlo_test::instrument_missing_text(m_instrument, m_unchecked)

#endif // VARLO_TESTS_SUPPORT_INSTRUMENTS_H
