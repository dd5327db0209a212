/*************************************************************************/
/*  thread_census.h                                                      */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_THREAD_CENSUS_H
#define VARLO_TESTS_SUPPORT_THREAD_CENSUS_H

// Every thread a test starts is checked against the list of test files that
// run under ThreadSanitizer (VARLO_THREAD_SUITES in tests/CMakeLists.txt):
// the test support defines pthread_create itself, forwards each call to the
// C library (or to the sanitizer in front of it) and fails the running test
// when its file starts a thread without being on the list. So a suite cannot
// start threads and stay out of the race checker's build unnoticed, whatever
// starts them: std::thread, the engine's Thread, a server's own thread.
//
// Threads the GL driver starts for itself are not counted.

namespace varlo_test {

// True when p_file (a test's source path, as GoogleTest reports it) is on
// the list of files that run under ThreadSanitizer.
bool thread_census_declares(const char *p_file);

// How many threads tests of this process have started so far (the driver's
// own not counted).
int thread_census_count();

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_THREAD_CENSUS_H
