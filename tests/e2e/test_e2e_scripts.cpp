/*************************************************************************/
/*  test_e2e_scripts.cpp                                                 */
/*************************************************************************/
// The built program running a script named with "-script" as the whole
// main loop: it ends with exit code 0 and prints exactly its own lines
// (error reports go to the standard output too, so a clean run shows none
// of them). The demo's runs are in test_e2e_demo.cpp.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
TEST(E2EScripts, ScriptMainLoopRunsUntilAFixedStepEndsIt) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-script", "loop.kl" }, std::string(VARLO_E2E_PROJECTS) + "/script", 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "init 42", "step 1", "step 2", "step 3", "finish" })) << r.out;
}

// A main loop's script that quits while a Thread it started on one of its
// own methods still has that method to run: the method runs to its end
// with the whole script (it calls another function of it) after the
// script's finish, and the engine joins the thread as the script goes,
// with the one report of a thread never joined.
TEST(E2EScripts, QuitLetsAThreadOnTheMainLoopRunItsMethodWithTheScript) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-script", "quit_thread.kl" }, std::string(VARLO_E2E_PROJECTS) + "/script", 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	std::vector<std::string> lines;
	for (const std::string &line : varlo_test::program_lines(r.out)) {
		if (line.rfind("   At: ", 0) != 0) // where the report was made
			lines.push_back(line);
	}
	EXPECT_EQ(lines, (std::vector<std::string>{ "finish", "work 42", "ERROR: ~_Thread: Condition ' active ' is true." })) << r.out << r.err;
}

// get_tree().quit() in a frame's variable step ends the program with that
// frame: no later frame and no later fixed step runs (the project has one
// fixed step a second, so a quit that waited for it ran many more frames).
TEST(E2EScripts, QuitEndsTheProgramWithTheFrameItIsCalledIn) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({}, std::string(VARLO_E2E_PROJECTS) + "/quit", 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "quit in frame 3" })) << r.out;
}

} // namespace
