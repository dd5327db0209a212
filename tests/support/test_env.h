/*************************************************************************/
/*  test_env.h                                                           */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_TEST_ENV_H
#define VARLO_TESTS_SUPPORT_TEST_ENV_H

// What every test program shares: the platform object that tests print
// through, started the way the platform starts the engine's core (static pool,
// mutex factory, then the class registry and register_core_types; shut down
// with unregister_core_types after the last test), and a capture of printed
// text so that tests can check the fixed messages exactly.

#include "drivers/unix/os_unix.h"

#include <functional>
#include <string>
#include <vector>

namespace varlo_test {

// The UTF-8 text of an engine string, for comparisons and messages.
inline std::string str(const String &p_text) {
	return p_text.utf8().get_data();
}

// While an OutputCapture lives, everything printed through OS::print (lines
// and error reports) is kept here instead of reaching the standard output.
class OutputCapture {
public:
	OutputCapture();
	~OutputCapture();
	// All captured text so far.
	std::string text() const;
	// The captured text, then forget it.
	std::string take();
	// The messages of the error reports captured so far, one per report, with
	// the colour codes and the "At:" line stripped: "Condition ' x ' is true."
	std::vector<std::string> errors() const;
	// The first line of each error report as it is printed, without its
	// colour codes: "ERROR: create_item: Condition ' p_item<0 ' is true.".
	std::vector<std::string> report_lines() const;
};

// One row of a table of failure reports: what it checks, the call, and the
// first line of every report the call must print, in order, as
// OutputCapture::report_lines gives them.
struct ReportRow {
	const char *what;
	std::function<void()> call;
	std::vector<std::string> lines;
};

// Runs each row's call under a capture of its own and expects exactly the
// row's report lines: the whole printed line, so a change of one character
// of a fixed text (a blank inside a quoted check) fails.
void expect_report_lines(const std::vector<ReportRow> &p_rows);

// Runs p_body(i) for i in [0, p_count) on threads of their own that all
// wait until every one is ready, so the bodies start together; returns once
// all have finished.
void run_together(int p_count, const std::function<void(int)> &p_body);

// Runs p_command through the shell (peer tools: xmllint, openssl, base64…)
// and returns what it wrote to its standard output; r_status gets the wait
// status pclose gives (0 for a clean exit), or -1 when it could not start.
std::string run_command(const std::string &p_command, int *r_status);

// The two-line error report exactly as the platform prints it.
std::string error_report(const char *p_function, const char *p_file, int p_line, const char *p_message);

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_TEST_ENV_H
