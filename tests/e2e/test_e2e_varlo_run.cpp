/*************************************************************************/
/*  test_e2e_varlo_run.cpp                                               */
/*************************************************************************/
// The child-process runner of the end-to-end tests, on small system
// programs: words reach the child unsplit, its environment is the one asked
// for, its two outputs stay apart, and a hanging child is killed at the
// time limit together with what it started.

#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

namespace {

using varlo_test::VarloRunOptions;
using varlo_test::VarloRunResult;

double e2e_run_now() {
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec + ts.tv_nsec / 1e9;
}

TEST(VarloRun, OutputsExitCodeAndEnvironment) {
	struct Row {
		const char *script; // run by /bin/sh -c, with "a b" and "$HOME" as $1 and $2
		const char *home;
		const char *display;
		int exit_code;
		const char *out;
		const char *err;
	};
	const Row rows[] = {
		{ "printf '%s|' \"$@\"; printf E >&2; exit 3", "", "", 3, "a b|*|", "E" },
		{ "printf '%s' \"$HOME\"", "/tmp/e2e_home", "", 0, "/tmp/e2e_home", "" },
		{ "printf '%s' \"${DISPLAY-unset}\"", "", "", 0, "unset", "" },
		{ "printf '%s' \"$DISPLAY\"", "", ":57", 0, ":57", "" },
		{ "pwd", "", "", 0, "/tmp\n", "" },
		{ "kill -TERM $$", "", "", 128 + 15, "", "" },
	};
	setenv("DISPLAY", ":99", 1);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.script);
		VarloRunOptions options;
		options.program = "/bin/sh";
		options.args = { "-c", row.script, "sh", "a b", "*" };
		options.cwd = "/tmp";
		options.home = row.home;
		options.display = row.display;
		VarloRunResult r = varlo_test::varlo_run(options);
		EXPECT_TRUE(r.started);
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, row.exit_code);
		EXPECT_EQ(r.out, row.out);
		EXPECT_EQ(r.err, row.err);
	}
	unsetenv("DISPLAY");
}

// Entries of the environment option set a name or remove an inherited one.
TEST(VarloRun, EnvironmentSetsAndRemovesNames) {
	setenv("VARLO_RUN_KEPT", "kept", 1);
	setenv("VARLO_RUN_GONE", "gone", 1);
	setenv("VARLO_RUN_NEW", "old", 1);
	VarloRunOptions options;
	options.program = "/bin/sh";
	options.args = { "-c", "printf '%s|%s|%s' \"$VARLO_RUN_KEPT\" \"${VARLO_RUN_GONE-unset}\" \"$VARLO_RUN_NEW\"" };
	options.environment = { "VARLO_RUN_GONE", "VARLO_RUN_NEW=a=b" };
	VarloRunResult r = varlo_test::varlo_run(options);
	EXPECT_EQ(r.exit_code, 0);
	EXPECT_EQ(r.out, "kept|unset|a=b");
	unsetenv("VARLO_RUN_KEPT");
	unsetenv("VARLO_RUN_GONE");
	unsetenv("VARLO_RUN_NEW");
}

// Switching the leak checker off keeps the caller's other sanitizer options.
TEST(VarloRun, LeakCheckOffKeepsTheOtherOptions) {
	struct Row {
		const char *parent; // the caller's ASAN_OPTIONS, or unset
		bool leak_check;
		const char *child; // what the child sees
	};
	const Row rows[] = {
		{ "abort_on_error=1:detect_leaks=1", true, "abort_on_error=1:detect_leaks=1" },
		{ "abort_on_error=1:detect_leaks=1", false, "abort_on_error=1:detect_leaks=1:detect_leaks=0" },
		{ nullptr, false, "detect_leaks=0" },
		{ nullptr, true, "unset" },
	};
	const char *saved = getenv("ASAN_OPTIONS");
	const std::string old = saved ? saved : "";
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.parent ? row.parent : "unset") + (row.leak_check ? "" : " -leaks"));
		if (row.parent)
			setenv("ASAN_OPTIONS", row.parent, 1);
		else
			unsetenv("ASAN_OPTIONS");
		VarloRunOptions options;
		options.program = "/bin/sh";
		options.args = { "-c", "printf '%s' \"${ASAN_OPTIONS-unset}\"" };
		options.leak_check = row.leak_check;
		VarloRunResult r = varlo_test::varlo_run(options);
		EXPECT_EQ(r.exit_code, 0);
		EXPECT_EQ(r.out, row.child);
	}
	if (saved)
		setenv("ASAN_OPTIONS", old.c_str(), 1);
	else
		unsetenv("ASAN_OPTIONS");
}

TEST(VarloRun, MissingProgramOrDirectoryIsNotStarted) {
	struct Row {
		const char *program;
		const char *cwd;
		const char *err;
	};
	const Row rows[] = {
		{ "/nonexistent/e2e_program", "/tmp", "cannot execute /nonexistent/e2e_program: No such file or directory" },
		{ "/bin/true", "/nonexistent/e2e_dir", "cannot execute /bin/true: No such file or directory" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.program);
		VarloRunOptions options;
		options.program = row.program;
		options.cwd = row.cwd;
		VarloRunResult r = varlo_test::varlo_run(options);
		EXPECT_FALSE(r.started);
		EXPECT_EQ(r.exit_code, -1);
		EXPECT_EQ(r.err, row.err);
	}
}

// The shell waits on a sleeping child of its own; both die at the limit,
// also the grandchild that holds the output pipe open.
TEST(VarloRun, TimeOutKillsTheWholeGroup) {
	VarloRunOptions options;
	options.program = "/bin/sh";
	options.args = { "-c", "printf started; sleep 30; printf never" };
	options.timeout_seconds = 0.5;
	int ticks = 0;
	options.on_tick = [&ticks]() { ticks++; };
	const double begin = e2e_run_now();
	VarloRunResult r = varlo_test::varlo_run(options);
	const double took = e2e_run_now() - begin;
	EXPECT_GE(ticks, 4);
	EXPECT_TRUE(r.started);
	EXPECT_TRUE(r.timed_out);
	EXPECT_EQ(r.exit_code, 128 + 9);
	EXPECT_EQ(r.out, "started");
	EXPECT_GE(took, 0.5);
	EXPECT_LT(took, 10.0);
}

// A child that closes its outputs and goes on running is still bound by
// the limit.
TEST(VarloRun, TimeOutAfterOutputsClose) {
	VarloRunOptions options;
	options.program = "/bin/sh";
	options.args = { "-c", "exec >&- 2>&-; sleep 30" };
	options.timeout_seconds = 0.5;
	const double begin = e2e_run_now();
	VarloRunResult r = varlo_test::varlo_run(options);
	EXPECT_TRUE(r.timed_out);
	EXPECT_EQ(r.exit_code, 128 + 9);
	EXPECT_LT(e2e_run_now() - begin, 10.0);
}

} // namespace
