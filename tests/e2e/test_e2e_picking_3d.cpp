/*************************************************************************/
/*  test_e2e_picking_3d.cpp                                              */
/*************************************************************************/
// 3D object picking in a running game (tests/e2e/projects/picking_3d,
// "physics/enable_object_picking" on): the pointer moved onto a box with
// xdotool enters it, and a click on it reaches its "input_event" signal
// with the point and normal of its front face, shape 0 and the current
// camera. The game runs on an X server of the test's own: on the shared one
// other tests' windows stack over it and take the clicks.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(E2EPicking3D, AClickOnABoxReachesItsInputEvent) {
	varlo_test::XvfbServer xvfb;
	std::string error;
	ASSERT_TRUE(xvfb.start({ "-screen", "0", "640x480x24" }, &error)) << error;
	const std::string display = xvfb.get_name();
	int status = -1;
	varlo_test::run_command("command -v xdotool", &status);
	ASSERT_EQ(status, 0) << "xdotool is missing (tools/install_deps.sh installs it)";

	// Once the title says the boxes are built: the pointer to the middle of
	// the 320x240 window, where the camera's axis meets the box, then a
	// click there a second later.
	const std::vector<std::string> steps = { "mousemove --window W 160 120", "click 1" };
	varlo_test::E2EXdotoolSteps driver;
	driver.display = display;
	driver.title = "E2E Picking ready";
	driver.steps = steps;
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", std::string(VARLO_E2E_PROJECTS) + "/picking_3d" };
	options.cwd = "/tmp";
	options.display = display;
	options.timeout_seconds = 60;
	options.on_tick = [&]() { driver.tick(); };
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out) << "steps sent: " << driver.sent << "\n"
							  << r.out << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	// The front face of the box (half size 1) is at z = 1; the 3D renderer
	// reports its freed material shader on the way out.
	EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "ready", "enter box", "click box 1 normal 0, 0, 1 shape 0 camera True", "freed code id 1" })) << r.out << r.err;
}

} // namespace
