/*************************************************************************/
/*  varlo_run.h                                                          */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_VARLO_RUN_H
#define VARLO_TESTS_SUPPORT_VARLO_RUN_H

// Runs a built program (the engine's `varlo`) as a child process the way a
// user starts it: its own words (no shell in between, so no word is split or
// expanded), a working directory, HOME, optionally an X display, and a time
// limit after which the child and everything it started are killed.
// Standard output and standard error are captured apart.

#include <functional>
#include <string>
#include <vector>

namespace varlo_test {

// How to start one run.
struct VarloRunOptions {
	// Path of the program (a test program knows the built `varlo` as
	// VARLO_PROGRAM_PATH).
	std::string program;
	// The words after the program name.
	std::vector<std::string> args;
	// Working directory of the child; empty keeps the caller's.
	std::string cwd;
	// HOME of the child (where "user://" lives); empty keeps the caller's.
	std::string home;
	// The X display (":N"); empty runs the child with no DISPLAY at all, so
	// it can never reach a display the test did not choose.
	std::string display;
	// More of the child's environment: "NAME=value" sets NAME, a bare
	// "NAME" removes it from what the child inherits. HOME and DISPLAY are
	// the two options above.
	std::vector<std::string> environment;
	// False turns the leak checker of a sanitizer build off in the child
	// (its other checks stay).
	bool leak_check = true;
	// Called about ten times a second while the child runs, on the calling
	// thread, so a test can act on the running program (find its window,
	// send it a request); it must return quickly, the outputs wait for it.
	std::function<void()> on_tick;
	// Called right after each on_tick with the standard output so far, so
	// that a test can act on what the program said rather than on how long
	// it has run (the same limits as on_tick).
	std::function<void(const std::string &p_out)> on_output;
	// The child's standard input, which ends after it (at most 64 KiB, a
	// pipe's buffer); empty gives it /dev/null.
	std::string input;
	// Seconds before the child's process group is killed: a guard against
	// a program that hangs, generous for a loaded machine, never a measure
	// of how fast it ran.
	double timeout_seconds = 120.0;
};

// What one run did.
struct VarloRunResult {
	bool started = false; // false: the program could not be executed
	bool timed_out = false; // killed at the time limit
	int exit_code = -1; // the exit status; 128 + signal when a signal ended it
	std::string out; // standard output
	std::string err; // standard error
};

// Starts the program, waits for it (at most the time limit) and returns
// what it printed and how it ended.
VarloRunResult varlo_run(const VarloRunOptions &p_options);

// The display of the tests' shared Xvfb server (VARLO_TEST_DISPLAY, or the
// file named by VARLO_TEST_DISPLAY_FILE under ctest); empty when none.
std::string varlo_test_display();

// The lines of a run's output less what this machine always prints: the
// sound drivers' reports of finding no device and the locale check's report
// (each with its "At:" line), and the sound libraries' own lines.
std::vector<std::string> program_lines(const std::string &p_text);

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_VARLO_RUN_H
