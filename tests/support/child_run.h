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

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_CHILD_RUN_H
