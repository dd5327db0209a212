/*************************************************************************/
/*  test_e2e_widgets.cpp                                                 */
/*************************************************************************/
// Widgets of a running game driven by X input injected with xdotool: a
// click on a button, a click on a slider, typing a number into a spin box
// and a wheel turn over a scroll container, each seen in what the game
// prints from the widgets' signals. The game runs on an X server of the
// test's own: on the shared one other tests' windows stack over it and
// take the clicks.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(E2EWidgets, ClicksTypingAndTheWheelReachTheWidgets) {
	varlo_test::XvfbServer xvfb;
	std::string error;
	ASSERT_TRUE(xvfb.start({ "-screen", "0", "640x480x24" }, &error)) << error;
	const std::string display = xvfb.get_name();
	int status = -1;
	varlo_test::run_command("command -v xdotool", &status);
	ASSERT_EQ(status, 0) << "xdotool is missing (tools/install_deps.sh installs it)";

	// The steps, once the title says the widgets are built and the window
	// is viewable, each once the game has taken the one before, in window
	// coordinates of the 320x240 window; the pointer moves to a place first
	// and clicks there at the next step, and each widget is left once the
	// game has said what it heard.
	const std::vector<std::string> steps = {
		"mousemove --window W 50 22", "click 1", "wait pressed", // the button
		"mousemove --window W 60 58", "click 1", "wait slider 25", // a quarter along the slider
		"mousemove --window W 40 92", "click 1", // into the spin box's field
		"key --window W End BackSpace 4 2 Return", "wait spin 42",
		"mousemove --window W 290 150", "click 5", // the wheel over the list, beside the items
	};
	varlo_test::E2EXdotoolSteps driver;
	driver.display = display;
	driver.title = "E2E Widgets ready";
	driver.steps = steps;
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", std::string(VARLO_E2E_PROJECTS) + "/widgets" };
	options.cwd = "/tmp";
	options.display = display;
	options.timeout_seconds = 240;
	options.on_output = [&](const std::string &p_out) { driver.tick(p_out); };
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out) << "steps sent: " << driver.sent << "\n"
							  << r.out << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::E2EXdotoolSteps::game_lines(r.out), (std::vector<std::string>{ "ready", "pressed", "slider 25", "spin 42", "scrolled True" })) << r.out << r.err;
}

} // namespace
