/*************************************************************************/
/*  test_e2e_demo.cpp                                                    */
/*************************************************************************/
// The demo game through the built program, as a player and as CI see it:
// a scripted play-through whose frame is compared with a reference picture,
// the demo's self-check from its folder and from a pack written by the pack
// tool, each ending with exit code 0 and printing no error report.
//
// The play-through is deterministic (scripts/test_input.kl says how): the
// demo steps by 1/60 s whatever the frame took, its keys come on fixed
// frames, its coins are all out before the player moves ("-fdelay 10"
// makes every frame last at least 10 ms), and its FPS figure is hidden. So
// the frame it captures is the same on every run; the tolerance below only
// absorbs rounding of a different software GL build.

#include "e2e/e2e_run_util.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// A picture channel may be this far off the reference...
const int DEMO_FRAME_TOLERANCE = 8;
// ...in at most this many of the frame's 640x360 pixels (0.2 %).
const int DEMO_FRAME_MAX_DIFFERING = 460;

TEST(E2EDemo, ScriptedPlayThroughMatchesTheReferenceFrame) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_demo_");
	ASSERT_FALSE(dir.path().empty());
	const std::string capture = dir.path() + "/frame.png";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", VARLO_DEMO_PROJECT, "-fdelay", "10", "-demo_test=" + capture }, dir.path(), 240);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	// Two coins picked up on the way right and down; the key held during
	// the pause moved nothing; the final key moved the player 30 up.
	EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "Varlo demo: paused", "Varlo demo: resumed", "Varlo demo: score 2, player at 400,230, capture saved" })) << r.out;
	EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;

	Image frame = varlo_test::e2e_read_png(capture);
	ASSERT_EQ(frame.get_width(), 640);
	ASSERT_EQ(frame.get_height(), 360);
	EXPECT_TRUE(varlo_test::image_matches_reference(frame, "e2e/data/demo_frame.png", DEMO_FRAME_TOLERANCE, DEMO_FRAME_MAX_DIFFERING));
}

// The self-check from the folder named by "-path", from the folder as the
// working directory, and from a "data.pck" the pack tool makes of the folder
// (the last two found in the working directory, no "-path").
TEST(E2EDemo, SelfCheckPassesFromTheFolderAndFromAPack) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_demo_");
	ASSERT_FALSE(dir.path().empty());
	const std::string tool = std::string(VARLO_DEMO_PROJECT) + "/../tools/varlo_pack.py";
	int status = -1;
	const std::string packed = varlo_test::run_command("python3 '" + tool + "' '" + VARLO_DEMO_PROJECT + "' '" + dir.path() + "/data.pck' 2>&1", &status);
	ASSERT_EQ(status, 0) << packed;

	struct Layout {
		const char *name;
		std::vector<std::string> args;
		std::string cwd;
	};
	const Layout layouts[] = {
		{ "-path", { "-path", VARLO_DEMO_PROJECT, "-script", "check.kl" }, "/tmp" },
		{ "working directory", { "-script", "check.kl" }, VARLO_DEMO_PROJECT },
		{ "data.pck", { "-script", "check.kl" }, dir.path() },
	};
	for (const Layout &l : layouts) {
		varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display(l.args, l.cwd, 240);
		ASSERT_TRUE(r.started) << l.name << r.err;
		EXPECT_FALSE(r.timed_out) << l.name;
		EXPECT_EQ(r.exit_code, 0) << l.name << r.out << r.err;
		EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "demo check: ok (100 checks)" })) << l.name << r.out;
	}
}

// Real key presses, sent by xdotool to the demo's window through the X
// server, reach the game's input actions: Escape pauses and resumes (the
// pause label hears it while the game stands still), Q quits. The demo runs
// from a copy whose window title is its own, since other tests' windows
// share the X server.
TEST(E2EDemo, KeysSentToTheWindowPauseResumeAndQuit) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	int status = -1;
	varlo_test::run_command("command -v xdotool", &status);
	ASSERT_EQ(status, 0) << "xdotool is missing (tools/install_deps.sh installs it)";
	varlo_test::TempDir dir("varlo_e2e_demo_");
	ASSERT_FALSE(dir.path().empty());
	const std::string title = "Varlo Demo " + dir.path().substr(dir.path().size() - 6);
	const std::string copied = varlo_test::run_command("cp -r '" + std::string(VARLO_DEMO_PROJECT) + "' '" + dir.path() + "/demo' && sed -i 's/^name=.*/name=\"" + title + "\"/' '" + dir.path() + "/demo/engine.cfg' 2>&1", &status);
	ASSERT_EQ(status, 0) << copied;
	const std::string display = varlo_test::varlo_test_display();
	std::string window;
	int ticks_since_found = 0;
	std::vector<std::string> sent;
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", dir.path() + "/demo" };
	options.cwd = "/tmp";
	options.display = display;
	options.timeout_seconds = 120;
	// One key every half second once the window is there, so each press
	// lands in a frame of its own.
	options.on_tick = [&]() {
		int st = -1;
		if (window.empty()) {
			std::string found = varlo_test::run_command("DISPLAY=" + display + " xdotool search --name '^" + title + "$' 2>/dev/null | head -1", &st);
			while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
				found.pop_back();
			window = found;
			return;
		}
		ticks_since_found++;
		const char *keys[] = { "Escape", "Escape", "q" };
		const int next = ticks_since_found / 5 - 1;
		if (ticks_since_found % 5 == 0 && next >= 0 && next < 3) {
			varlo_test::run_command("DISPLAY=" + display + " xdotool key --window " + window + " " + keys[next], &st);
			sent.push_back(keys[next]);
		}
	};
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out) << "keys sent: " << sent.size() << r.out;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "Varlo demo: paused", "Varlo demo: resumed", "Varlo demo: quit with score 0" })) << r.out;
}

// A demo whose settings lack an action fails its self-check and names what
// failed. Scripts cannot set the program's exit status, so the verdict is
// the check's last line.
TEST(E2EDemo, SelfCheckNamesWhatFailed) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_demo_");
	ASSERT_FALSE(dir.path().empty());
	int status = -1;
	const std::string copied = varlo_test::run_command("cp -r '" + std::string(VARLO_DEMO_PROJECT) + "' '" + dir.path() + "/demo' && sed -i '/^pause=/d' '" + dir.path() + "/demo/engine.cfg' 2>&1", &status);
	ASSERT_EQ(status, 0) << copied;
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", dir.path() + "/demo", "-script", "check.kl" }, "/tmp", 240);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "demo check: failed: action pause is declared", "demo check: 1 of 100 failed" })) << r.out;
}

} // namespace
