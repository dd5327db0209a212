/*************************************************************************/
/*  child_run.h                                                          */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_CHILD_RUN_H
#define VARLO_TESTS_SUPPORT_CHILD_RUN_H

// A test body run in a forked child of the test process, for code that
// changes the process for good (a platform object that becomes the OS and
// registers its drivers): the child hands back what it saw as a report, and
// what it printed is kept apart from the test's own output.

#include <functional>
#include <string>

namespace varlo_test {

// What a child reported and printed.
struct ChildRun {
	std::string report; // the string the body returned
	std::string output; // the child's standard output and error, together
	int status = -1; // its wait status; -1 when it could not be run
};

// Runs p_body in a forked child with its standard output and error kept,
// waits for it and returns what it reported and printed.
ChildRun run_in_child(const std::function<std::string()> &p_body);

// Runs p_checks, the checks of a test that must start from the state the
// start-up leaves and that no call sets back (classes registered for good,
// the frame loop's clocks), in a fresh process: the test program started
// anew to run only the calling test (GoogleTest's "threadsafe" death-test
// style), so the tests run before it in this process, shuffled or not,
// cannot have changed that state, and what the checks change goes with the
// child. A check that fails there fails the calling test, its message shown
// as the child's output.
void expect_in_fresh_process(const std::function<void()> &p_checks);

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_CHILD_RUN_H
