/*************************************************************************/
/*  test_e2e_first_project.cpp                                           */
/*************************************************************************/
// The README's "Your first project", run as written: its files are taken
// from the section's code blocks (the fence label is the file's path), its
// commands from the "sh" blocks, each with the "text" block after it as
// the output it promises. The commands run in a fresh folder with the built
// program in place of ./build/varlo; during the game's run (the command
// without "-script") Space is pressed twice, as the README asks.

#include "e2e/e2e_run_util.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct ReadmeBlock {
	std::string label; // the fence's info string
	std::string text; // the lines between the fences, each ending in "\n"
};

// The text from the heading p_heading to the next heading of its level.
std::string readme_section(const std::string &p_readme, const std::string &p_heading) {
	const size_t at = p_readme.find("\n" + p_heading + "\n");
	if (at == std::string::npos)
		return std::string();
	const size_t end = p_readme.find("\n## ", at + 1);
	return p_readme.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The fenced blocks of p_text, in order.
std::vector<ReadmeBlock> readme_blocks(const std::string &p_text) {
	std::vector<ReadmeBlock> blocks;
	std::istringstream in(p_text);
	std::string line;
	bool inside = false;
	while (std::getline(in, line)) {
		if (line.rfind("```", 0) == 0) {
			if (inside) {
				inside = false;
			} else {
				inside = true;
				blocks.push_back({ line.substr(3), std::string() });
			}
			continue;
		}
		if (inside)
			blocks.back().text += line + "\n";
	}
	return blocks;
}

std::vector<std::string> split_lines(const std::string &p_text) {
	std::vector<std::string> lines;
	std::istringstream in(p_text);
	std::string line;
	while (std::getline(in, line))
		lines.push_back(line);
	return lines;
}

std::vector<std::string> split_words(const std::string &p_line) {
	std::vector<std::string> words;
	std::istringstream in(p_line);
	std::string w;
	while (in >> w)
		words.push_back(w);
	return words;
}

TEST(E2EFirstProject, ReadmeSectionRunsAsWritten) {
	const std::string display = varlo_test::varlo_test_display();
	ASSERT_NE(display, "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	int status = -1;
	varlo_test::run_command("command -v xdotool", &status);
	ASSERT_EQ(status, 0) << "xdotool is missing (tools/install_deps.sh installs it)";

	std::ifstream readme_file(VARLO_README);
	std::stringstream readme;
	readme << readme_file.rdbuf();
	const std::string section = readme_section(readme.str(), "## Your first project");
	ASSERT_NE(section, "") << "README.md has no \"## Your first project\" section";

	varlo_test::TempDir dir("varlo_e2e_first_");
	ASSERT_FALSE(dir.path().empty());
	ASSERT_EQ(mkdir((dir.path() + "/first_game").c_str(), 0755), 0);

	const std::vector<ReadmeBlock> blocks = readme_blocks(section);
	std::vector<std::string> files;
	struct Step {
		std::vector<std::string> words;
		std::vector<std::string> expected;
	};
	std::vector<Step> steps;
	for (size_t i = 0; i < blocks.size(); i++) {
		const ReadmeBlock &b = blocks[i];
		if (b.label.rfind("first_game/", 0) == 0) {
			std::ofstream(dir.path() + "/" + b.label, std::ios::binary) << b.text;
			files.push_back(b.label);
		} else if (b.label == "sh") {
			ASSERT_LT(i + 1, blocks.size()) << "a command without its output: " << b.text;
			ASSERT_EQ(blocks[i + 1].label, "text") << "a command without its output: " << b.text;
			const std::vector<std::string> lines = split_lines(b.text);
			ASSERT_EQ(lines.size(), 1u) << "one command per block: " << b.text;
			steps.push_back({ split_words(lines[0]), split_lines(blocks[i + 1].text) });
		}
	}
	EXPECT_EQ(files, (std::vector<std::string>{ "first_game/engine.cfg", "first_game/game.kl", "first_game/make_scene.kl" }));
	ASSERT_EQ(steps.size(), 2u);

	for (const Step &step : steps) {
		ASSERT_FALSE(step.words.empty());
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
		options.timeout_seconds = 60;
		// In the game's run: Space twice, half a second apart, once its
		// window is up.
		std::string window;
		int ticks_since_found = 0;
		int sent = 0;
		if (game) {
			options.on_tick = [&]() {
				int st = -1;
				if (window.empty()) {
					std::string found = varlo_test::run_command("DISPLAY=" + display + " xdotool search --name '^First Game$' 2>/dev/null | head -1", &st);
					while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
						found.pop_back();
					window = found;
					return;
				}
				ticks_since_found++;
				if (ticks_since_found % 5 == 0 && sent < 2) {
					varlo_test::run_command("DISPLAY=" + display + " xdotool key --window " + window + " space", &st);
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

} // namespace
