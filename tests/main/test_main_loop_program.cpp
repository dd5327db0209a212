/*************************************************************************/
/*  test_main_loop_program.cpp                                           */
/*************************************************************************/
// The main loop choice seen from outside: the built program on a project
// whose start must fail, so that it ends without entering a run loop.

#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

namespace {

class MainLoopProgram : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;

	void SetUp() override {
		ASSERT_TRUE(scratch.make("mainloop_prog_"));
		dir = scratch.path();
	}

	// Runs the program in the project with p_engine_cfg, which is also its
	// HOME; returns standard output and standard error one after the other,
	// the exit code in r_code.
	std::string run(const std::string &p_engine_cfg, int *r_code) {
		std::ofstream(dir + "/engine.cfg") << p_engine_cfg;
		varlo_test::VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.cwd = dir;
		options.home = dir;
		const varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
		*r_code = r.exit_code;
		return r.out + r.err;
	}
};

bool has_line(const std::string &p_text, const std::string &p_line) {
	std::stringstream ss(p_text);
	std::string line;
	while (std::getline(ss, line)) {
		if (line == p_line)
			return true;
	}
	return false;
}

TEST_F(MainLoopProgram, UnusableMainLoopClassFailsTheStart) {
	struct Row {
		const char *engine_cfg;
		const char *expected; // a line of the output, which is a pipe: no colour codes
		const char *absent;
	};
	const Row rows[] = {
		{ "[application]\nmain_loop_type=\"NoSuchLoop\"\n", "ERROR: varlo: error: MainLoop type doesn't exist: NoSuchLoop", "Method/Function Failed" },
		// A registered class that is no main loop.
		{ "[application]\nmain_loop_type=\"Reference\"\n", "ERROR: start: Method/Function Failed, returning: false", "MainLoop type doesn't exist" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.engine_cfg);
		int code = 0;
		std::string out = run(row.engine_cfg, &code);
		EXPECT_EQ(code, 1);
		EXPECT_TRUE(has_line(out, row.expected)) << out;
		EXPECT_EQ(out.find(row.absent), std::string::npos) << out;
	}
}

// A fixed rate below 1 would leave the main loop without a single step, so
// nothing could end the program: it is refused at start-up.
TEST_F(MainLoopProgram, FixedRateBelowOneIsRefused) {
	struct Row {
		const char *fixed_fps;
		bool refused;
	};
	const Row rows[] = { { "0", true }, { "-5", true }, { "1", false }, { "30", false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.fixed_fps);
		int code = 0;
		std::string cfg = std::string("[application]\nmain_loop_type=\"NoSuchLoop\"\n[physics]\nfixed_fps=") + row.fixed_fps + "\n";
		std::string out = run(cfg, &code);
		// The start still goes on to choose the main loop.
		EXPECT_EQ(code, 1);
		EXPECT_TRUE(has_line(out, "ERROR: varlo: error: MainLoop type doesn't exist: NoSuchLoop")) << out;
		std::string report = std::string("ERROR: _setup_project: Invalid \"physics/fixed_fps\": ") + row.fixed_fps + " (must be 1 or more); using 60.";
		EXPECT_EQ(has_line(out, report), row.refused) << out;
	}
}

} // namespace
