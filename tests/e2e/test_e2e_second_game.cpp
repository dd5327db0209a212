/*************************************************************************/
/*  test_e2e_second_game.cpp                                             */
/*************************************************************************/
// The guide docs/second_game.md, run as written: its files are taken from
// the page's code blocks (the fence label is the file's path), its commands
// from the "sh" blocks, each with the "text" block after it as the output it
// promises. The commands run in a fresh folder with the built program in
// place of ./build/varlo. The scene maker runs without a display, as the
// page says it may; during the game's run the Right arrow key is held down
// from the moment the window is up, as the page asks, until the game ends.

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

// The guide beside the README: docs/second_game.md.
std::string second_game_page() {
	std::string readme = VARLO_README;
	return varlo_test::guide_read(readme.substr(0, readme.rfind('/') + 1) + "docs/second_game.md");
}

TEST(E2ESecondGame, GuideRunsAsWritten) {
	const std::string display = varlo_test::varlo_test_display();
	ASSERT_NE(display, "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	int status = -1;
	varlo_test::run_command("command -v xdotool", &status);
	ASSERT_EQ(status, 0) << "xdotool is missing (tools/install_deps.sh installs it)";
	const std::string page = second_game_page();
	ASSERT_NE(page, "") << "docs/second_game.md cannot be read";

	varlo_test::TempDir dir("varlo_e2e_second_");
	ASSERT_FALSE(dir.path().empty());
	ASSERT_EQ(mkdir((dir.path() + "/second_game").c_str(), 0755), 0);
	const std::vector<varlo_test::GuideBlock> blocks = varlo_test::guide_blocks(page);
	std::vector<varlo_test::GuideStep> steps;
	const std::vector<std::string> files = varlo_test::guide_lay_out(blocks, "second_game", dir.path(), &steps);
	EXPECT_EQ(files, (std::vector<std::string>{ "second_game/engine.cfg", "second_game/brick.xml", "second_game/player.kl", "second_game/coin.kl", "second_game/level.kl", "second_game/make_level.kl" }));
	// The page's promise: fewer than a hundred lines of script in all.
	size_t script_lines = 0;
	for (const varlo_test::GuideBlock &b : blocks)
		if (b.label.size() > 3 && b.label.compare(b.label.size() - 3, 3, ".kl") == 0)
			script_lines += varlo_test::guide_lines(b.text).size();
	EXPECT_LT(script_lines, 100u);
	ASSERT_EQ(steps.size(), 2u);

	for (size_t s = 0; s < steps.size(); s++) {
		const varlo_test::GuideStep &step = steps[s];
		ASSERT_FALSE(step.words.empty()) << "a command without its output, or more than one command in a block";
		ASSERT_EQ(step.words[0], "./build/varlo");
		const bool game = s == 1;
		SCOPED_TRACE(game ? "the game" : "the scene maker");
		varlo_test::VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.args.assign(step.words.begin() + 1, step.words.end());
		options.cwd = dir.path();
		options.display = game ? display : std::string();
		options.leak_check = !game; // the GL context's blocks, as in the GL tests
		options.timeout_seconds = 120;
		std::string window;
		if (game) {
			options.on_tick = [&]() {
				if (!window.empty())
					return;
				window = varlo_test::e2e_viewable_window(display, "Second Game");
				if (!window.empty())
					varlo_test::e2e_xdotool(display, window, "keydown --window W Right");
			};
		}
		const varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out) << (window.empty() ? "the window never came up\n" : "") << r.out;
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		EXPECT_EQ(varlo_test::guide_output(r.out), step.expected) << r.out << r.err;
		EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
	}
}

} // namespace
