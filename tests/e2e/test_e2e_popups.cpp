/*************************************************************************/
/*  test_e2e_popups.cpp                                                  */
/*************************************************************************/
// Popups of a running game driven by X input injected with xdotool: a menu
// item chosen by mouse, another by keyboard, one from a submenu; a modal
// dialog that eats a click outside it; tabs switched; a colour picked on a
// slider; two graph nodes wired by dragging from a port to a port; and a
// file dialog browsing a real temporary folder, returning the file chosen.
// The game runs on an X server of the test's own.

#include "e2e/e2e_run_util.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(E2EPopups, MenusDialogsTabsPickerGraphAndFileDialogTakeRealInput) {
	varlo_test::TempDir dir;
	ASSERT_TRUE(dir.make("varlo_e2e_popups_"));
	std::filesystem::create_directory(dir.file("docs"));
	std::ofstream(dir.file("docs/note.txt")) << "x";
	std::ofstream(dir.file("top.txt")) << "x";

	varlo_test::XvfbServer xvfb;
	std::string error;
	ASSERT_TRUE(xvfb.start({ "-screen", "0", "800x600x24" }, &error)) << error;
	const std::string display = xvfb.get_name();
	int status = -1;
	varlo_test::run_command("command -v xdotool", &status);
	ASSERT_EQ(status, 0) << "xdotool is missing (tools/install_deps.sh installs it)";

	// Once the title says the controls are built and the window is
	// viewable, each once the game has taken the one before, in
	// coordinates of the 640x480 window; a control is left once the game
	// has said what it heard.
	const std::vector<std::string> steps = {
		// The menu by keyboard: opened, Down to the first row, Return.
		"mousemove --window W 50 22",
		"click 1",
		"key --window W Down Return",
		"wait item 1",
		// By mouse: opened, "Beta" (the second row) clicked.
		"mousemove --window W 50 22",
		"click 1",
		"mousemove --window W 50 69",
		"click 1",
		"wait item 2",
		// The submenu: opened by resting on "More", its item clicked.
		"mousemove --window W 50 22",
		"click 1",
		"mousemove --window W 50 86",
		"wait submenu",
		"mousemove --window W 115 86",
		"click 1",
		"wait item 3",
		// The dialog: asked, a click on "Probe" outside it eaten, OK, then Probe.
		"mousemove --window W 130 22",
		"click 1",
		"wait asked",
		"mousemove --window W 50 452",
		"click 1",
		"mousemove --window W 320 260",
		"click 1",
		"wait confirmed",
		"mousemove --window W 50 452",
		"click 1",
		"wait probe",
		// Tabs: the second.
		"mousemove --window W 275 25",
		"click 1",
		"wait tab 1",
		// The colour: a click at the right end of the red slider (blue before).
		"mousemove --window W 453 21",
		"click 1",
		"wait color ",
		// The graph: a drag from n0's output port onto n1's input port.
		"mousemove --window W 95 270",
		"mousedown 1",
		"mousemove --window W 100 300",
		"mousemove --window W 190 270",
		"mouseup 1",
		"wait connect ",
		// The file dialog: "/docs" typed at the end of its "Path:" line, then
		// "note.txt" into its "File:" line.
		"mousemove --window W 300 126",
		"click 1",
		"key --window W End",
		"type --window W /docs",
		"key --window W Return",
		"mousemove --window W 300 294",
		"click 1",
		"type --window W note.txt",
		"key --window W Return",
	};
	varlo_test::E2EXdotoolSteps driver;
	driver.display = display;
	driver.title = "E2E Popups ready";
	driver.steps = steps;
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", std::string(VARLO_E2E_PROJECTS) + "/popups" };
	options.cwd = "/tmp";
	options.display = display;
	options.environment = { "E2E_POPUPS_DIR=" + dir.path() };
	options.timeout_seconds = 240;
	options.on_output = [&](const std::string &p_out) { driver.tick(p_out); };
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out) << "steps sent: " << driver.sent << "\n"
							  << r.out << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::E2EXdotoolSteps::game_lines(r.out), (std::vector<std::string>{ "ready", "item 1", "item 2", "submenu", "item 3", "asked", "confirmed", "probe", "tab 1", "color f000ff", "connect n0 0 n1 0", "file DIR/docs/note.txt" })) << r.out << r.err;
}

} // namespace
