/*************************************************************************/
/*  test_main_program.cpp                                                */
/*************************************************************************/
// The built program run as a child process: exit codes, the usage text and
// the start-up failure reports, exactly as a user sees them. The program is
// built with the same sanitizers as the tests, so a leak or a bad access on
// any of these paths also changes the exit code.

#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A project directory under /tmp, also the child's HOME and working directory.
class MainProgram : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;

	void SetUp() override {
		ASSERT_TRUE(scratch.make("entry_prog_"));
		dir = scratch.path();
	}

	void write(const std::string &p_name, const std::string &p_text) {
		std::ofstream(dir + "/" + p_name) << p_text;
	}

	// Runs the program with p_args (words apart at the spaces) in the
	// project, which is also its HOME; its standard output is returned, its
	// standard error goes to r_err and its exit code to r_code.
	std::string run(const std::string &p_args, int *r_code, std::string *r_err) {
		varlo_test::VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		std::istringstream words(p_args);
		for (std::string word; words >> word;)
			options.args.push_back(word);
		options.cwd = dir;
		options.home = dir;
		options.environment = { "LANG=en_US.UTF-8" };
		const varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
		*r_code = r.exit_code;
		*r_err = r.err;
		return r.out;
	}
};

std::vector<std::string> prog_lines(const std::string &p_text) {
	std::vector<std::string> lines;
	std::stringstream ss(p_text);
	std::string line;
	while (std::getline(ss, line))
		lines.push_back(line);
	return lines;
}

// Checks p_text line by line against the usage text; the driver lists are
// the platform's, so only their frame is fixed here.
void expect_usage(const std::string &p_text) {
	const std::vector<std::string> expected = {
		"Usage: " VARLO_PROGRAM_PATH " [options] [scene]",
		"Options:",
		"\t-path [dir] : Path to a game, containing engine.cfg",
		"\t-test [test] : Run a test.",
		"\t\t()",
		"\t-r WIDTHxHEIGHT\t : Request Screen Resolution",
		"\t-f\t\t : Request Fullscreen",
		"\t-vd DRIVER\t : Video Driver (",
		"\t-ad DRIVER\t : Audio Driver (",
		"\t-rthread <mode>\t : Render Thread Mode ('unsafe', 'safe', 'separate).)",
		"\t-s,-script [script] : Run a script.",
		"\t-d,-debug : Debug (local stdout debugger).",
		"\t-rdebug ADDRESS : Remote debug (<ip>:<port> host address).",
		"\t-fdelay [msec]: Simulate high CPU load (delay each frame by [msec]).",
		"\t-bp : breakpoint list as source::line comma separated pairs, no spaces (%20,%2C,etc instead).",
		"\t-v : Verbose stdout mode",
		"\t-lang [locale]: Use a specific locale",
		"\t-rfs <host/ip>[:<port>] : Remote FileSystem.",
		"\t-rfs_pass <password> : Password for Remote FileSystem.",
		"\t-main_pack <file> : Run the project packed in <file>.",
		"\t-quiet : Print none of the game's lines (error reports still show).",
		"\t-nowindow : No-window mode (this platform opens its window all the same).",
		"\t-timescale <factor> : Speed of the game's time (1 is normal, 0.5 half).",
		"\t-l,-level <text> : Text the game reads with OS.get_custom_level().",
		"\t-h,--help,/? : Print this text.",
		"\t-noop : Ignored.",
		"\t-pack <file> : Accepted, no effect.",
		"\t-e,-editor, -editor_scene <path>, -export, -export_debug, -import, -import_script <value>,",
		"\t\t-dumpstrings <file>, -doctool <file>, -nodocbase, -optimize, -optimize_preset <value>,",
		"\t\t-noquit, -convert_old : Editor options, accepted (no editor is built).",
		"\t[scene] : A scene file to run, its project found from the file's folder;",
		"\t\tor a project folder (the project is looked for in it and in the folders above it).",
	};
	std::vector<std::string> lines = prog_lines(p_text);
	ASSERT_EQ(lines.size(), expected.size() + 1) << p_text;
	EXPECT_EQ(lines[0], "Varlo Engine v1.0 - a 2D and 3D game engine run-time");
	for (size_t i = 0; i < expected.size(); i++) {
		const std::string &got = lines[i + 1];
		const std::string &want = expected[i];
		if (want.back() == '(') {
			EXPECT_EQ(got.substr(0, want.size()), want);
			EXPECT_EQ(got.back(), ')');
			EXPECT_EQ(got.find(", , "), std::string::npos) << got;
		} else {
			EXPECT_EQ(got, want);
		}
	}
	// The text ends with its last line break.
	EXPECT_EQ(p_text.back(), '\n');
}

// A help option prints the usage and succeeds; an option error names the
// option and what is wrong, then prints the usage and fails.
TEST_F(MainProgram, HelpExits0AndOptionErrorsExit255) {
	struct Row {
		const char *args;
		const char *error; // the line before the usage text; empty for none
	};
	const Row rows[] = {
		{ "-h", "" },
		{ "--help", "" },
		{ "/?", "" },
		{ "-r 1024", "error: option -r: '1024' is no size WIDTHxHEIGHT, such as 1024x768 (neither may be 0)" },
		{ "-r 0x768", "error: option -r: '0x768' is no size WIDTHxHEIGHT, such as 1024x768 (neither may be 0)" },
		{ "-r x", "error: option -r: 'x' is no size WIDTHxHEIGHT, such as 1024x768 (neither may be 0)" },
		{ "-v -path", "error: option -path needs a value: a folder" },
		{ "-rdebug 10.0.0.2", "error: option -rdebug: '10.0.0.2' is no host:port, such as 127.0.0.1:6007" },
		{ "-noop -rthread", "error: option -rthread needs a value: unsafe, safe or separate" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.args);
		int code = 0;
		std::string err;
		std::string out = run(row.args, &code, &err);
		const std::string error = row.error;
		EXPECT_EQ(code, error.empty() ? 0 : 255);
		if (!error.empty()) {
			ASSERT_EQ(out.substr(0, error.size() + 1), error + "\n");
			out = out.substr(error.size() + 1);
		}
		expect_usage(out);
		EXPECT_EQ(err, "");
	}
}

TEST_F(MainProgram, StartUpFailuresExit255) {
	struct Row {
		bool project; // engine.cfg in the working directory
		std::string args;
		std::string out_first; // the report lines before the usage text on standard output, what to mend first
		std::string err_first; // the first line of standard error
	};
	const Row rows[] = {
		{ false, "-path /nonexistent/entry_game", "cannot use -path '/nonexistent/entry_game': no such folder\nerror: Couldn't load game path '/nonexistent/entry_game'", "" },
		// Never a fall-back to the project of the working directory.
		{ true, "-path /nonexistent/entry_game", "cannot use -path '/nonexistent/entry_game': no such folder\nerror: Couldn't load game path '/nonexistent/entry_game'", "" },
		{ false, "", "no engine.cfg in '.' or any folder above it\nerror: Couldn't load game path '.'", "" },
		// The folder as given, also once "-path" has entered it.
		{ false, "-path /", "no engine.cfg in '/' or any folder above it\nerror: Couldn't load game path '/'", "" },
		// A loopback port nothing listens on: an outside address may be answered
		// by whatever the network puts in its way, and the password length sent.
		{ true, "-rfs 127.0.0.1", "", "Could not connect to remotefs: 127.0.0.1:6010" },
		{ true, "-rfs localhost:7010 -rfs_pass x", "", "Could not connect to remotefs: localhost:7010" },
		// A driver named by an option must exist, video and audio alike.
		{ true, "-ad no_such_driver", "error: option -ad: no audio driver is named 'no_such_driver' (the drivers: PulseAudio, ALSA)", "ERROR: Invalid Audio Driver: no_such_driver" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.args);
		if (row.project)
			write("engine.cfg", "[application]\nname=\"Entry\"\n");
		else
			unlink((dir + "/engine.cfg").c_str());
		int code = 0;
		std::string err;
		std::string out = run(row.args, &code, &err);
		EXPECT_EQ(code, 255);
		if (!row.out_first.empty()) {
			ASSERT_EQ(out.substr(0, row.out_first.size() + 1), row.out_first + "\n");
			out = out.substr(row.out_first.size() + 1);
		}
		expect_usage(out);
		if (!row.err_first.empty()) {
			std::vector<std::string> err_lines = prog_lines(err);
			EXPECT_NE(std::find(err_lines.begin(), err_lines.end(), row.err_first), err_lines.end()) << err;
		}
	}
}

// A start that fails after a complete start-up ends through the shut-down
// with exit code 1, never 0, and without the usage text.
TEST_F(MainProgram, FailedStartExits1) {
	struct Row {
		const char *engine_cfg;
		const char *args;
	};
	const Row rows[] = {
		{ "[application]\nmain_loop_type=\"NoSuchLoop\"\n", "" },
		{ "[application]\nmain_scene=\"res://missing.scn\"\n", "" },
		{ "", "-script res://missing.kl -level 3" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.engine_cfg + std::string(row.args));
		write("engine.cfg", row.engine_cfg);
		int code = 0;
		std::string err;
		std::string out = run(row.args, &code, &err);
		EXPECT_EQ(code, 1) << out << err;
		EXPECT_EQ(out.find("Usage:"), std::string::npos) << out;
	}
}

// An unknown video driver is reported and start-up goes on with the first
// one (here to the missing script), where an unknown audio driver stops it.
TEST_F(MainProgram, AnUnknownVideoDriverFallsBackToTheFirst) {
	write("engine.cfg", "");
	int code = 0;
	std::string err;
	std::string out = run("-vd no_such_driver -script res://missing.kl", &code, &err);
	EXPECT_EQ(code, 1) << out << err;
	EXPECT_EQ(prog_lines(out).at(0), "warning: option -vd: no video driver is named 'no_such_driver' (the drivers: GLES2); using GLES2") << out;
	std::vector<std::string> err_lines = prog_lines(err);
	EXPECT_NE(std::find(err_lines.begin(), err_lines.end(), "ERROR: Invalid Video Driver: no_such_driver"), err_lines.end()) << err;
}

} // namespace
