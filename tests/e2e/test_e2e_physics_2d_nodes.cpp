/*************************************************************************/
/*  test_e2e_physics_2d_nodes.cpp                                        */
/*************************************************************************/
// The built program running scenes of the 2D physics nodes on its fixed
// step (tests/e2e/projects/physics_2d_nodes): a rigid crate comes to rest on
// a static floor, a kinematic ball slides down a wall with move, and an area
// reports a body entering and leaving through its signals. The script prints
// its checks of the places; the area's lines come from its signal handlers.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(E2EPhysics2DNodes, BodiesRestSlideAndCrossAnAreaInTheProgram) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", std::string(VARLO_E2E_PROJECTS) + "/physics_2d_nodes" }, std::string(VARLO_E2E_PROJECTS) + "/physics_2d_nodes", 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	const std::vector<std::string> expected = {
		"enter visitor True",
		"exit visitor True",
		"crate rests True True",
		"ball slid True True True",
	};
	EXPECT_EQ(varlo_test::program_lines(r.out), expected) << r.out << r.err;
}

} // namespace
