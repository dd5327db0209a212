/*************************************************************************/
/*  test_e2e_first_project.cpp                                           */
/*************************************************************************/
// The README's "Your first project", run as written: its files are taken
// from the section's code blocks (the fence label is the file's path), its
// commands from the "sh" blocks, each with the "text" block after it as
// the output it promises. The commands run in a fresh folder with the built
// program in place of ./build/varlo; during the game's run (the command
// without "-script") Space is pressed twice, as the README asks.

#include "e2e/e2e_guide.h"
#include "e2e/e2e_run_util.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

TEST(E2EFirstProject, ReadmeSectionRunsAsWritten) {
	const std::string display = varlo_test::varlo_test_display();
	ASSERT_NE(display, "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	int status = -1;
	varlo_test::run_command("command -v xdotool", &status);
	ASSERT_EQ(status, 0) << "xdotool is missing (tools/install_deps.sh installs it)";

	const std::string section = varlo_test::guide_section(varlo_test::guide_read(VARLO_README), "## Your first project");
	ASSERT_NE(section, "") << "README.md has no \"## Your first project\" section";

	varlo_test::TempDir dir("varlo_e2e_first_");
	ASSERT_FALSE(dir.path().empty());
	ASSERT_EQ(mkdir((dir.path() + "/first_game").c_str(), 0755), 0);

	std::vector<varlo_test::GuideStep> steps;
	const std::vector<std::string> files = varlo_test::guide_lay_out(varlo_test::guide_blocks(section), "first_game", dir.path(), &steps);
	EXPECT_EQ(files, (std::vector<std::string>{ "first_game/engine.cfg", "first_game/game.kl", "first_game/make_scene.kl" }));
	ASSERT_EQ(steps.size(), 2u);

	for (const varlo_test::GuideStep &step : steps) {
		ASSERT_FALSE(step.words.empty()) << "a command without its output, or more than one command in a block";
		ASSERT_EQ(step.words[0], "./build/varlo");
		std::string shown;
		for (const std::string &w : step.words)
			shown += w + " ";
		SCOPED_TRACE(shown);
		bool game = true;
		for (const std::string &w : step.words)
			game = game && w != "-script";

		varlo_test::VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.args.assign(step.words.begin() + 1, step.words.end());
		options.cwd = dir.path();
		options.display = display;
		options.leak_check = false; // the GL context's blocks, as in the GL tests
		options.timeout_seconds = 120;
		// In the game's run: Space once its window is viewable and it has
		// said it is ready, and again once it has counted the first jump.
		// Sent to the window, a key's events carry no time, and the X
		// platform takes a release followed at once by a press of the same
		// key as the key held down (the press an echo, which the game
		// ignores): where the game has not yet read the first Space's
		// release when the second Space comes, as on a loaded machine, the
		// two would meet so. A Shift, which the game ignores, goes between.
		std::string window;
		int sent = 0;
		if (game) {
			options.on_output = [&](const std::string &p_out) {
				if (window.empty())
					window = varlo_test::e2e_viewable_window(display, "First Game");
				const bool due = sent == 0 ? p_out.find("ready: press Space") != std::string::npos : sent == 1 && p_out.find("jump 1") != std::string::npos;
				if (!window.empty() && due) {
					varlo_test::e2e_xdotool(display, window, sent == 0 ? "key --window W space" : "key --window W shift space");
					sent++;
				}
			};
		}
		varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out) << "keys sent: " << sent << "\n"
								  << r.out;
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		EXPECT_EQ(varlo_test::program_lines(r.out), step.expected) << r.out;
	}
}

// The scene maker of the section over SSH, where no display is: it says so
// in one line first and makes the same scene, byte for byte; the game
// itself says it needs a display and does not start.
TEST(E2EFirstProject, SceneMakerRunsWithoutADisplay) {
	const std::string section = varlo_test::guide_section(varlo_test::guide_read(VARLO_README), "## Your first project");
	ASSERT_NE(section, "") << "README.md has no \"## Your first project\" section";
	varlo_test::TempDir dir("varlo_e2e_first_headless_");
	ASSERT_FALSE(dir.path().empty());
	ASSERT_EQ(mkdir((dir.path() + "/first_game").c_str(), 0755), 0);
	std::vector<varlo_test::GuideStep> steps;
	varlo_test::guide_lay_out(varlo_test::guide_blocks(section), "first_game", dir.path(), &steps);
	ASSERT_EQ(steps.size(), 2u);
	ASSERT_GT(steps[0].words.size(), 1u);

	const char *no_display = "varlo: no display: DISPLAY is not set, so no window can open. A game needs a desktop or a virtual screen (xvfb-run -a varlo ...); a script given with -script runs without one.";
	struct Row {
		const varlo_test::GuideStep *step;
		int exit_code;
		std::vector<std::string> out; // with the platform's own report of no display left out
	};
	const Row rows[] = {
		{ &steps[0], 0, steps[0].expected },
		{ &steps[1], 1, { "cannot run the game without a display (see the first line above); a script given with -script runs without one" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.step->words.back());
		varlo_test::VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.args.assign(row.step->words.begin() + 1, row.step->words.end());
		options.cwd = dir.path();
		options.display = ""; // no DISPLAY at all
		options.timeout_seconds = 120;
		varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out) << r.out;
		EXPECT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
		EXPECT_EQ(varlo_test::guide_output(r.out), row.out) << r.out;
		const std::vector<std::string> err = varlo_test::guide_lines(r.err);
		ASSERT_FALSE(err.empty());
		EXPECT_EQ(err[0], no_display);
	}
	// What a display's run makes.
	const std::string made = varlo_test::guide_read(dir.path() + "/first_game/main.xml");
	ASSERT_NE(made, "");
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args.assign(steps[0].words.begin() + 1, steps[0].words.end());
	options.cwd = dir.path();
	options.display = varlo_test::varlo_test_display();
	ASSERT_NE(options.display, "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	options.leak_check = false;
	ASSERT_EQ(varlo_test::varlo_run(options).exit_code, 0);
	EXPECT_EQ(varlo_test::guide_read(dir.path() + "/first_game/main.xml"), made);
}

} // namespace
