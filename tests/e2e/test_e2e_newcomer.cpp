/*************************************************************************/
/*  test_e2e_newcomer.cpp                                                */
/*************************************************************************/
// The mistakes a new user makes in a first game, each of which must say so
// in one line that comes first: a misspelt action polled every frame, a
// project with autoloads and no main scene, a breakpoint written as the
// usage text writes it, a script or picture that is not there. Each runs
// the built program on a throw-away project of the test's own.

#include "e2e/e2e_run_util.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// A project folder of the test's own: engine.cfg and the given files.
class E2ENewcomer : public ::testing::Test {
protected:
	varlo_test::TempDir dir;

	void SetUp() override {
		ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
		ASSERT_TRUE(dir.make("e2e_newcomer_"));
	}
	void write(const std::string &p_name, const std::string &p_text) {
		std::ofstream(dir.path() + "/" + p_name) << p_text;
	}
	varlo_test::VarloRunResult run(const std::vector<std::string> &p_args, const std::string &p_input = std::string()) {
		varlo_test::VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.args = p_args;
		options.cwd = dir.path();
		options.home = dir.path();
		options.display = varlo_test::varlo_test_display();
		options.input = p_input;
		return varlo_test::varlo_run(options);
	}
};

// The output's lines with the report colours taken out.
std::vector<std::string> newcomer_lines(const std::string &p_text) {
	std::vector<std::string> lines;
	for (const std::string &line : varlo_test::program_lines(p_text)) {
		std::string plain;
		for (size_t i = 0; i < line.size(); i++) {
			if (line[i] != '\x1b')
				plain += line[i];
			else if ((i = line.find('m', i)) == std::string::npos)
				break;
		}
		lines.push_back(plain);
	}
	return lines;
}

// An action name misspelt in a polling script is named once, with the
// actions there are, however often it is polled; the game runs on.
TEST_F(E2ENewcomer, MisspeltActionPolledIsNamedOnce) {
	write("engine.cfg", "[application]\nname=\"Newcomer\"\n[input]\nmove_right=[key(Right)]\n");
	write("poll.kl", "extends MainLoop\nvar frames = 0\n"
					 "func iteration(delta):\n"
					 "\tif Input.is_action_pressed(\"move_rigth\"):\n\t\tprint(\"pressed\")\n"
					 "\tframes += 1\n\treturn frames == 5\n"
					 "func finish():\n\tprint(\"polled \", frames)\n");
	varlo_test::VarloRunResult r = run({ "-script", "poll.kl" });
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	const std::vector<std::string> lines = newcomer_lines(r.out);
	ASSERT_EQ(lines.size(), 2u) << r.out;
	EXPECT_EQ(lines[0].rfind("Unknown input action \"move_rigth\" (reported once); the actions of the [input] settings are: move_right, ", 0), 0u) << lines[0];
	EXPECT_EQ(lines[1], "polled 5");
}

// A project with autoloads and no main scene opens an empty window and
// starts none of them (the window is closed as a user would): one line
// says so and names the setting.
TEST_F(E2ENewcomer, AutoloadsWithoutAMainSceneSaySo) {
	write("engine.cfg", "[application]\nname=\"Newcomer Autoloads\"\n[autoload]\ngame=\"res://game.kl\"\n");
	write("game.kl", "extends Node\nfunc _ready():\n\tprint(\"game ready\")\n");
	const std::string display_name = varlo_test::varlo_test_display();
	Display *display = XOpenDisplay(display_name.c_str());
	ASSERT_NE(display, nullptr) << display_name;
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.cwd = dir.path();
	options.home = dir.path();
	options.display = display_name;
	options.timeout_seconds = 120;
	bool closed = false;
	options.on_tick = [&]() {
		const std::string window = closed ? std::string() : varlo_test::e2e_viewable_window(display_name, "Newcomer Autoloads");
		if (window.empty())
			return;
		XEvent ev = {};
		ev.xclient.type = ClientMessage;
		ev.xclient.window = (Window)strtoul(window.c_str(), nullptr, 10);
		ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
		ev.xclient.format = 32;
		ev.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
		ev.xclient.data.l[1] = CurrentTime;
		XSendEvent(display, ev.xclient.window, False, NoEventMask, &ev);
		XFlush(display);
		closed = true;
	};
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	XCloseDisplay(display);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_TRUE(closed);
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(newcomer_lines(r.out), std::vector<std::string>{ "the autoloads are not started: no scene to run, so the window stays empty; name the game's scene in the setting application/main_scene" }) << r.out;
}

// "-bp" takes a breakpoint as the usage text writes it, "source::line", as
// well as "source:line": the console debugger stops there.
TEST_F(E2ENewcomer, BreakpointAsTheUsageWritesItStops) {
	write("engine.cfg", "[application]\nname=\"Newcomer\"\n");
	write("main.kl", "extends MainLoop\nfunc init():\n\tvar a = 1\n\tprint(\"a is \", a)\nfunc iteration(delta):\n\treturn true\n");
	for (const char *place : { "res://main.kl::4", "res://main.kl:4" }) {
		SCOPED_TRACE(place);
		varlo_test::VarloRunResult r = run({ "-d", "-bp", place, "-script", "res://main.kl" }, "c\n");
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		const std::vector<std::string> lines = newcomer_lines(r.out);
		ASSERT_GE(lines.size(), 2u) << r.out;
		EXPECT_EQ(lines[0], "Debugger Break, Reason: 'Breakpoint'") << r.out;
		EXPECT_EQ(lines[1], "*Frame 0 - res://main.kl:4 in function 'init'") << r.out;
		EXPECT_EQ(lines.back(), "debug> a is 1") << r.out; // after "c" at the prompt
	}
}

// A file that is not there, given with -script or loaded by a script: the
// line that names it is the first the program prints, before the reports
// of the same failure.
TEST_F(E2ENewcomer, MissingFileLineComesFirst) {
	write("engine.cfg", "[application]\nname=\"Newcomer\"\n");
	write("main.kl", "extends MainLoop\nfunc init():\n\tvar picture = load(\"res://missing.png\")\n\tprint(\"picture \", picture)\nfunc iteration(delta):\n\treturn true\n");
	struct Row {
		std::vector<std::string> args;
		int exit_code;
		const char *first;
	};
	const Row rows[] = {
		{ { "-script", "nope.kl" }, 1, "cannot load 'res://nope.kl', given with -script: file not found" },
		{ { "-script", "main.kl" }, 0, "cannot load 'res://missing.png': file not found" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.args.back());
		varlo_test::VarloRunResult r = run(row.args);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
		const std::vector<std::string> lines = newcomer_lines(r.out);
		ASSERT_GE(lines.size(), 3u) << r.out;
		EXPECT_EQ(lines[0], row.first) << r.out;
		EXPECT_EQ(lines[1].rfind("ERROR: ", 0), 0u) << r.out; // the reports follow it
	}
}

} // namespace
