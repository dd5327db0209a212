/*************************************************************************/
/*  test_gl_driver_residency.cpp                                         */
/*************************************************************************/
#include "support/gl_test_context.h"
#include "support/instruments.h"
#include "support/test_env.h"

#include "drivers/gl_context/gl_driver_residency.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>

namespace {

struct ProbeRun {
	int status = -1;
	std::string output;
};

// Runs the probe program on the test display (with p_env before it, as
// "NAME=value "); its standard error is folded into the output.
ProbeRun run_probe(const std::string &p_kept, const std::string &p_mode, const std::string &p_env = std::string()) {
	std::string error;
	ProbeRun run;
	if (!varlo_test::GLTestContext::ensure(&error)) {
		run.output = error;
		return run;
	}
	run.output = varlo_test::run_command(p_env + "DISPLAY=" + varlo_test::GLTestContext::get_display_name() + " " +
					VARLO_GL_LEAK_PROBE + " " + p_kept + " " + p_mode + " 2>&1",
			&run.status);
	return run;
}

bool exited_cleanly(const ProbeRun &p_run) {
	return p_run.status != -1 && WIFEXITED(p_run.status) && WEXITSTATUS(p_run.status) == 0;
}

} // namespace

// The GL library unloads its driver when the display closes, unless the
// libraries were kept.
TEST(GLDriverResidency, DriverOutlivesItsDisplayOnlyWhenKept) {
	ProbeRun kept = run_probe("kept", "list");
	ASSERT_TRUE(exited_cleanly(kept)) << kept.output;
	EXPECT_NE(kept.output.find("loaded /"), std::string::npos) << kept.output;
	EXPECT_NE(kept.output.find("_dri.so"), std::string::npos) << kept.output;

	// The driver gone, what it held looks lost (on some machines): that
	// is the other test's business.
	ProbeRun unkept = run_probe("unkept", "list", "ASAN_OPTIONS=detect_leaks=0 ");
	ASSERT_TRUE(exited_cleanly(unkept)) << unkept.output;
	EXPECT_EQ(unkept.output.find("loaded "), std::string::npos) << unkept.output;
}

// A block the driver leaks is suppressed once the driver stays loaded,
// while a block the engine leaks next to a GL context is reported, and
// alone, whatever the driver's frames look like: kept or not, beside a
// driver leak or not. Without the driver kept, its block is reported too
// (the failure keeping it fixes), from the probe's callback whatever the
// unwinder makes of the driver's frames below it.
TEST(GLDriverResidency, LeakCheckerSuppressesTheDriverAndReportsTheEngine) {
#ifndef VARLO_LEAK_CHECKED
	GTEST_SKIP() << varlo_test::instrument_missing_text(varlo_test::INSTRUMENT_LEAK_CHECKER, "what the checker reports next to the GL driver");
#else
	static const char *const LEAK_REPORT = "LeakSanitizer: detected memory leaks";
	struct Row {
		const char *kept;
		const char *mode;
		const char *named; // a frame the report must show; null: no report
		bool alone; // the named block is the whole report
	} rows[] = {
		{ "kept", "driver", nullptr, false },
		{ "unkept", "driver", "probe_driver_leak", false },
		{ "kept", "engine", "probe_engine_leak", true },
		{ "unkept", "engine", "probe_engine_leak", false },
		{ "kept", "both", "probe_engine_leak", true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.kept) + " " + row.mode);
		ProbeRun run = run_probe(row.kept, row.mode);
		ASSERT_EQ(run.output.find("gl_leak_probe:"), std::string::npos) << run.output;
		if (!row.named) {
			EXPECT_TRUE(exited_cleanly(run)) << run.output;
			EXPECT_EQ(run.output.find(LEAK_REPORT), std::string::npos) << run.output;
			continue;
		}
		EXPECT_FALSE(exited_cleanly(run)) << run.output;
		EXPECT_NE(run.output.find(LEAK_REPORT), std::string::npos) << run.output;
		EXPECT_NE(run.output.find(row.named), std::string::npos) << run.output;
		if (row.alone) {
			EXPECT_NE(run.output.find("leaked in 1 allocation(s)"), std::string::npos) << run.output;
			EXPECT_EQ(run.output.find("probe_driver_leak"), std::string::npos) << run.output;
		}
	}
#endif
}
