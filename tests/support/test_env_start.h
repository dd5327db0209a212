/*************************************************************************/
/*  test_env_start.h                                                     */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_TEST_ENV_START_H
#define VARLO_TESTS_SUPPORT_TEST_ENV_START_H

// What the shared start-up of every test program (test_env.cpp) left before
// the first test ran, for the tests of that start-up itself: a whole program
// runs its tests in any order (--gtest_shuffle), so a test cannot count on
// being the first to see the state.

#include <stdint.h>

namespace varlo_test {

// The generator state (Math::default_seed) as the platform object and the
// core's start left it.
uint32_t seed_at_start();

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_TEST_ENV_START_H
