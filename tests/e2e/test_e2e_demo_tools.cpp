/*************************************************************************/
/*  test_e2e_demo_tools.cpp                                              */
/*************************************************************************/
// The demo's made files come back byte for byte from its tools. A fresh
// folder gets copies of tools/demo/ and demo/ (as tools/demo and demo, so
// each tool writes into the copy), and the copy of demo/ loses every file
// the tools make, keeping only what is written by hand: engine.cfg, the
// self-check and the scripts. The four tools then run there in the order
// the README gives (the pictures, the font's picture, the sounds and music,
// then the scene maker through the built program on the shared display),
// and the copy must hold exactly the committed files, each with the
// committed bytes.

#include "e2e/e2e_run_util.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The absolute path of p_tool as the shell finds it on PATH; empty when it
// is missing.
std::string demo_tools_find(const std::string &p_tool) {
	int status = -1;
	std::string found = varlo_test::run_command("command -v " + p_tool + " 2>/dev/null", &status);
	while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
		found.pop_back();
	return status == 0 && !found.empty() && found[0] == '/' ? found : std::string();
}

// Whether p_rel (a path below the demo's folder) is written by hand rather
// than made by one of the tools.
bool demo_tools_hand_written(const std::string &p_rel) {
	return p_rel == "engine.cfg" || p_rel == "check.kl" || p_rel.rfind("scripts/", 0) == 0;
}

// What differs between the committed files and the made ones, one line per
// file; empty when they are the same.
std::string demo_tools_differences(const std::map<std::string, std::string> &p_committed, const std::map<std::string, std::string> &p_made) {
	std::string out;
	for (const std::pair<const std::string, std::string> &c : p_committed) {
		std::map<std::string, std::string>::const_iterator m = p_made.find(c.first);
		if (m == p_made.end()) {
			out += "not made: " + c.first + "\n";
			continue;
		}
		if (m->second == c.second)
			continue;
		size_t at = 0;
		while (at < c.second.size() && at < m->second.size() && c.second[at] == m->second[at])
			at++;
		out += "differs: " + c.first + " (" + std::to_string(m->second.size()) + " bytes made, " + std::to_string(c.second.size()) + " committed, first difference at byte " + std::to_string(at) + ")\n";
	}
	for (const std::pair<const std::string, std::string> &m : p_made)
		if (!p_committed.count(m.first))
			out += "added: " + m.first + "\n";
	return out;
}

TEST(E2EDemoTools, MakeTheCommittedFilesByteForByte) {
	const std::string display = varlo_test::varlo_test_display();
	ASSERT_NE(display, "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	// What the tools run on: a missing one fails here, by name, rather than
	// somewhere inside a tool's run.
	const std::string bash = demo_tools_find("bash");
	const std::string python = demo_tools_find("python3");
	ASSERT_NE(bash, "") << "bash is missing";
	ASSERT_NE(python, "") << "python3 is missing (tools/install_deps.sh installs it)";
	ASSERT_NE(demo_tools_find("convert"), "") << "convert is missing: make_pictures.sh draws with ImageMagick (tools/install_deps.sh installs it)";
	ASSERT_NE(demo_tools_find("oggenc"), "") << "oggenc is missing: make_sounds.py encodes the title tune with it (vorbis-tools; tools/install_deps.sh installs it)";

	const std::map<std::string, std::string> committed = varlo_test::e2e_tree_files(VARLO_DEMO_PROJECT);
	ASSERT_FALSE(committed.empty()) << VARLO_DEMO_PROJECT;

	varlo_test::TempDir dir("varlo_e2e_demo_tools_");
	ASSERT_FALSE(dir.path().empty());
	const std::filesystem::path root = dir.path();
	std::error_code ec;
	std::filesystem::create_directories(root / "tools", ec);
	ASSERT_FALSE(ec) << ec.message();
	std::filesystem::copy(VARLO_DEMO_TOOLS, root / "tools" / "demo", std::filesystem::copy_options::recursive, ec);
	ASSERT_FALSE(ec) << "copying " << VARLO_DEMO_TOOLS << ": " << ec.message();
	std::filesystem::copy(VARLO_DEMO_PROJECT, root / "demo", std::filesystem::copy_options::recursive, ec);
	ASSERT_FALSE(ec) << "copying " << VARLO_DEMO_PROJECT << ": " << ec.message();

	// Only the hand-written files stay, so every other file has to be made
	// anew for the comparison below to pass.
	size_t removed = 0;
	for (const std::pair<const std::string, std::string> &c : committed) {
		if (demo_tools_hand_written(c.first))
			continue;
		ASSERT_TRUE(std::filesystem::remove(root / "demo" / c.first, ec)) << c.first << ": " << ec.message();
		removed++;
	}
	ASSERT_GT(removed, 0u);
	ASSERT_EQ(varlo_test::e2e_tree_files((root / "demo").string()).size(), committed.size() - removed);

	struct Tool {
		std::string program;
		std::vector<std::string> args;
		// The built program runs on the shared display, with the folder as
		// its home (so "user://" is in it too); the others keep the caller's
		// home, where their own installations may live.
		bool engine;
	};
	const Tool tools[] = {
		{ bash, { "tools/demo/make_pictures.sh" }, false },
		{ python, { "tools/demo/make_font.py" }, false },
		{ python, { "tools/demo/make_sounds.py" }, false },
		// The script's path is absolute, or it would be taken below "res://".
		{ VARLO_PROGRAM_PATH, { "-path", "demo", "-script", (root / "tools" / "demo" / "make_scenes.kl").string() }, true },
	};
	for (const Tool &t : tools) {
		std::string shown = t.program;
		for (const std::string &a : t.args)
			shown += " " + a;
		SCOPED_TRACE(shown);
		varlo_test::VarloRunOptions options;
		options.program = t.program;
		options.args = t.args;
		options.cwd = root.string();
		if (t.engine) {
			options.home = root.string();
			options.display = display;
		}
		options.timeout_seconds = 120;
		const varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
		ASSERT_TRUE(r.started) << r.err;
		ASSERT_FALSE(r.timed_out) << r.out << r.err;
		ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
		// The scene maker prints "failed <path>: <error>" for a file its
		// saver refused; the engine's reports hold "ERROR: " (those of this
		// machine's missing sound device left out).
		std::vector<std::string> reports;
		for (const std::string &line : varlo_test::program_lines(r.out + "\n" + r.err))
			if (line.rfind("failed ", 0) == 0 || line.find("ERROR: ") != std::string::npos)
				reports.push_back(line);
		EXPECT_EQ(reports, std::vector<std::string>()) << r.out << r.err;
		EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
	}

	const std::map<std::string, std::string> made = varlo_test::e2e_tree_files((root / "demo").string());
	EXPECT_EQ(demo_tools_differences(committed, made), "");

	EXPECT_TRUE(dir.remove());
	EXPECT_FALSE(std::filesystem::exists(root, ec));
}

// The scene maker needs no display: run where none is (DISPLAY unset, as
// over SSH), it makes the font, the theme and the scenes from the committed
// pictures and sounds with the same bytes as on a display. The program says
// first, in one line, that there is no display and what to do about it.
TEST(E2EDemoTools, SceneMakerWithoutADisplayMakesTheSameFiles) {
	const std::map<std::string, std::string> committed = varlo_test::e2e_tree_files(VARLO_DEMO_PROJECT);
	ASSERT_FALSE(committed.empty()) << VARLO_DEMO_PROJECT;
	const std::vector<std::string> made_by_scene_maker = { "fonts/heading.fnt", "theme.xml", "coin.xml", "main.scn", "title.xml", "room.xml" };

	varlo_test::TempDir dir("varlo_e2e_demo_headless_");
	ASSERT_FALSE(dir.path().empty());
	const std::filesystem::path root = dir.path();
	std::error_code ec;
	std::filesystem::copy(VARLO_DEMO_PROJECT, root / "demo", std::filesystem::copy_options::recursive, ec);
	ASSERT_FALSE(ec) << "copying " << VARLO_DEMO_PROJECT << ": " << ec.message();
	for (const std::string &f : made_by_scene_maker) {
		ASSERT_EQ(committed.count(f), 1u) << f;
		ASSERT_TRUE(std::filesystem::remove(root / "demo" / f, ec)) << f << ": " << ec.message();
	}

	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", "demo", "-script", std::string(VARLO_DEMO_TOOLS) + "/make_scenes.kl" };
	options.cwd = root.string();
	options.home = root.string();
	options.display = ""; // no DISPLAY at all
	options.timeout_seconds = 120;
	const varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	ASSERT_FALSE(r.timed_out) << r.out << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	const std::vector<std::string> err = varlo_test::program_lines(r.err);
	ASSERT_FALSE(err.empty()) << r.out;
	EXPECT_EQ(err[0], "varlo: no display: DISPLAY is not set, so no window can open. A game needs a desktop or a virtual screen (xvfb-run -a varlo ...); a script given with -script runs without one.");
	for (const std::string &line : varlo_test::program_lines(r.out))
		EXPECT_EQ(line.rfind("failed ", 0), std::string::npos) << line;
	EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;

	EXPECT_EQ(demo_tools_differences(committed, varlo_test::e2e_tree_files((root / "demo").string())), "");
	EXPECT_TRUE(dir.remove());
}

} // namespace
