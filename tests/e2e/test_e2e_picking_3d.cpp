/*************************************************************************/
/*  test_e2e_picking_3d.cpp                                              */
/*************************************************************************/
// Object picking in a running game ("physics/enable_object_picking" on).
// 3D (tests/e2e/projects/picking_3d): the pointer moved onto a box with
// xdotool enters it, and a click on it reaches its "input_event" signal
// with the point and normal of its front face, shape 0 and the current
// camera. 2D (tests/e2e/projects/picking_2d): an area is entered, left and
// entered again as the pointer moves, and a click reaches it with the
// square hit. Each game runs on an X server of the test's own: on the
// shared one other tests' windows stack over it and take the clicks.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the picking game in tests/e2e/projects/<p_project> on an X server of
// its own and sends the xdotool steps once its title reads p_title.
varlo_test::VarloRunResult run_picking_game(const char *p_project, const char *p_title, const std::vector<std::string> &p_steps) {
	varlo_test::VarloRunResult r;
	varlo_test::XvfbServer xvfb;
	std::string error;
	bool up = xvfb.start({ "-screen", "0", "640x480x24" }, &error);
	EXPECT_TRUE(up) << error;
	if (!up)
		return r;
	const std::string display = xvfb.get_name();
	int status = -1;
	varlo_test::run_command("command -v xdotool", &status);
	EXPECT_EQ(status, 0) << "xdotool is missing (tools/install_deps.sh installs it)";
	if (status != 0)
		return r;

	varlo_test::E2EXdotoolSteps driver;
	driver.display = display;
	driver.title = p_title;
	driver.steps = p_steps;
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", std::string(VARLO_E2E_PROJECTS) + "/" + p_project };
	options.cwd = "/tmp";
	options.display = display;
	options.timeout_seconds = 240;
	options.on_output = [&](const std::string &p_out) { driver.tick(p_out); };
	r = varlo_test::varlo_run(options);
	EXPECT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out) << "steps sent: " << driver.sent << "\n"
							  << r.out << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	return r;
}

TEST(E2EPicking3D, AClickOnABoxReachesItsInputEvent) {
	// Once the title says the boxes are built: the pointer to the middle of
	// the 320x240 window, where the camera's axis meets the box, then a
	// click there once the game has seen the pointer enter.
	varlo_test::VarloRunResult r = run_picking_game("picking_3d", "E2E Picking ready", { "mousemove --window W 160 120", "wait enter box", "click 1" });
	// The front face of the box (half size 1) is at z = 1; the 3D renderer
	// reports its freed material shader on the way out.
	EXPECT_EQ(varlo_test::E2EXdotoolSteps::game_lines(r.out), (std::vector<std::string>{ "ready", "enter box", "click box 1 normal 0, 0, 1 shape 0 camera True", "freed code id 1" })) << r.out << r.err;
}

TEST(E2EPicking2D, TheAreaUnderThePointerIsEnteredLeftAndClicked) {
	// Onto the area's second square in the middle of the window, off into
	// an empty corner, back, and a click, each move once the game has seen
	// the one before.
	varlo_test::VarloRunResult r = run_picking_game("picking_2d", "E2E Picking 2D ready",
			{ "mousemove --window W 160 120", "wait enter area", "mousemove --window W 300 20", "wait exit area",
					"mousemove --window W 161 121", "wait enter area", "click 1" });
	EXPECT_EQ(varlo_test::E2EXdotoolSteps::game_lines(r.out), (std::vector<std::string>{ "ready", "enter area", "exit area", "enter area", "click area at 161, 121 shape 1 viewport True" })) << r.out << r.err;
}

} // namespace
