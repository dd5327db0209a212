/*************************************************************************/
/*  test_e2e_startup.cpp                                                 */
/*************************************************************************/
// The built program started on the projects under tests/e2e/projects, found
// in each way a user can lay a project out: a directory (also from one of
// its subdirectories, or named with "-path"), its files packed as
// "data.pck", packed and named with "-main_pack", packed and glued to the
// end of a copy of the program. Which settings file was read shows in what
// start-up does with the audio driver name it holds. Start-up also gets
// past a sound server that does not answer within one wait.

#include "core/cfb_test_bytes.h"
#include "core/io/pack_test_bytes.h"
#include "e2e/e2e_run_util.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using varlo_test::VarloRunOptions;
using varlo_test::VarloRunResult;

enum ProjectLayout {
	LAYOUT_DIRECTORY, // the working directory is the project
	LAYOUT_SUBDIRECTORY, // the working directory is two levels below it
	LAYOUT_PATH_OPTION, // "-path <project>" from an empty directory
	LAYOUT_DATA_PCK, // "data.pck" in the working directory
	LAYOUT_MAIN_PACK, // "-main_pack <file>" from an empty directory
	LAYOUT_GLUED, // the pack at the end of a copy of the program
	LAYOUT_COUNT,
};

// Test names of the layouts.
const char *const e2e_layout_names[LAYOUT_COUNT] = {
	"Directory",
	"Subdirectory",
	"PathOption",
	"DataPck",
	"MainPack",
	"Glued",
};

std::string e2e_read(const std::string &p_path) {
	std::ifstream f(p_path, std::ios::binary);
	std::stringstream ss;
	ss << f.rdbuf();
	return ss.str();
}

void e2e_write(const std::string &p_path, const std::string &p_bytes) {
	std::ofstream(p_path, std::ios::binary) << p_bytes;
}

std::vector<std::string> e2e_lines(const std::string &p_text) {
	std::vector<std::string> lines;
	std::stringstream ss(p_text);
	std::string line;
	while (std::getline(ss, line))
		lines.push_back(line);
	return lines;
}

bool e2e_has_line(const std::string &p_text, const std::string &p_line) {
	for (const std::string &l : e2e_lines(p_text))
		if (l == p_line)
			return true;
	return false;
}

// A scratch directory under /tmp, also the child's HOME.
class E2EStartup : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string tmp;

	void SetUp() override {
		ASSERT_TRUE(scratch.make("e2e_start_"));
		tmp = scratch.path();
	}

	// Lays out the project p_project of tests/e2e/projects (with its
	// "override.cfg" when p_override) below a fresh directory p_case of the
	// scratch directory, the way p_layout says, and returns how to start it.
	VarloRunOptions lay_out(const std::string &p_case, const std::string &p_project, ProjectLayout p_layout, bool p_override) {
		const std::string src = std::string(VARLO_E2E_PROJECTS) + "/" + p_project;
		std::vector<std::string> names = { "engine.cfg" };
		if (p_override)
			names.push_back("override.cfg");
		std::vector<pack_test::PackEntry> entries;
		for (const std::string &n : names)
			entries.push_back({ "res://" + n, e2e_read(src + "/" + n) });

		const std::string root = tmp + "/" + p_case;
		const std::string game = root + "/game";
		const std::string empty = root + "/run";
		mkdir(root.c_str(), 0755);
		mkdir(empty.c_str(), 0755);

		VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.home = tmp;
		options.cwd = empty;
		switch (p_layout) {
			case LAYOUT_DIRECTORY:
			case LAYOUT_SUBDIRECTORY:
			case LAYOUT_PATH_OPTION:
				mkdir(game.c_str(), 0755);
				for (const pack_test::PackEntry &e : entries)
					e2e_write(game + "/" + e.path.substr(6), e.data);
				if (p_layout == LAYOUT_DIRECTORY) {
					options.cwd = game;
				} else if (p_layout == LAYOUT_SUBDIRECTORY) {
					mkdir((game + "/levels").c_str(), 0755);
					mkdir((game + "/levels/one").c_str(), 0755);
					options.cwd = game + "/levels/one";
				} else {
					options.args = { "-path", game };
				}
				break;
			case LAYOUT_DATA_PCK:
				e2e_write(empty + "/data.pck", pack_test::build_pack(entries));
				break;
			case LAYOUT_MAIN_PACK:
				e2e_write(root + "/game.pck", pack_test::build_pack(entries));
				options.args = { "-main_pack", root + "/game.pck" };
				break;
			case LAYOUT_GLUED: {
				// The program is large: copied by the system, the pack and
				// its trailer appended as glue_pack lays them out.
				options.program = root + "/varlo_game";
				int status = 0;
				varlo_test::run_command("cp '" VARLO_PROGRAM_PATH "' '" + options.program + "'", &status);
				EXPECT_EQ(status, 0);
				struct stat st;
				EXPECT_EQ(stat(options.program.c_str(), &st), 0);
				const std::string pack = pack_test::build_pack(entries, (uint64_t)st.st_size);
				std::ofstream(options.program, std::ios::binary | std::ios::app) << pack << pack_test::u64le(pack.size()) << "KLPC";
				break;
			}
			case LAYOUT_COUNT:
				break;
		}
		return options;
	}
};

// One case per layout, each a test process of its own.
class E2ELayout : public E2EStartup, public ::testing::WithParamInterface<int> {};

// The audio driver name of the settings file that was read: that of
// "override.cfg" wherever it lies beside "engine.cfg", and the "-ad" option
// over both. No platform has a driver of that name, so start-up ends with
// the alert, the usage text (the program named as it was started) and exit
// code 255.
TEST_P(E2ELayout, SettingsComeFromTheProjectFound) {
	struct Source {
		const char *name;
		bool override_cfg;
		const char *option; // the "-ad" value, or none
		const char *driver; // the name the alert shows
	};
	const Source sources[] = {
		{ "engine.cfg", false, nullptr, "e2e_from_engine_cfg" },
		{ "override.cfg", true, nullptr, "e2e_from_override_cfg" },
		{ "-ad", true, "e2e_from_option", "e2e_from_option" },
	};
	const ProjectLayout layout = (ProjectLayout)GetParam();
	int case_index = 0;
	for (const Source &source : sources) {
		SCOPED_TRACE(source.name);
		VarloRunOptions options = lay_out("case" + std::to_string(case_index++), "game", layout, source.override_cfg);
		if (source.option) {
			options.args.push_back("-ad");
			options.args.push_back(source.option);
		}
		VarloRunResult r = varlo_test::varlo_run(options);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, 255) << r.out << r.err;
		EXPECT_TRUE(e2e_has_line(r.err, std::string("ERROR: Invalid Audio Driver: ") + source.driver)) << r.err;
		std::vector<std::string> out = e2e_lines(r.out);
		// The option's own error line comes before the usage text.
		const size_t banner = source.option ? 1 : 0;
		ASSERT_GE(out.size(), banner + 2) << r.out;
		if (source.option) {
			EXPECT_EQ(out[0], std::string("error: option -ad: no audio driver is named '") + source.driver + "' (the drivers: PulseAudio, ALSA)");
		}
		EXPECT_EQ(out[banner + 1], "Usage: " + options.program + " [options] [scene]");
	}
}

// A project found in this way goes through the whole start-up to the
// choice of the main loop, where its main loop class is refused: exit code
// 1 through the shut-down, never the usage text of a start-up failure.
TEST_P(E2ELayout, ReachesTheMainLoopChoice) {
	VarloRunOptions options = lay_out("stage", "stage", (ProjectLayout)GetParam(), false);
	// Start-up opens the window and its GL context on the tests' display.
	options.display = varlo_test::varlo_test_display();
	VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
	EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find("Couldn't load game path"), std::string::npos) << r.out;
	EXPECT_TRUE(e2e_has_line(r.err, "ERROR: varlo: error: MainLoop type doesn't exist: E2eNoSuchLoop")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(EachWay, E2ELayout, ::testing::Range(0, (int)LAYOUT_COUNT),
		[](const ::testing::TestParamInfo<int> &p_info) { return std::string(e2e_layout_names[p_info.param]); });

// Where no project can be found start-up stops before anything runs: no
// settings file anywhere up to the root (from the working directory, from a
// folder named as the first word or with "-path"), a "-path" folder that is
// not there (also from inside a project, which is not run in its place), a
// main pack that is missing or is no pack. The first line names what the
// user gave and what is wrong with it (after the fixed report of a pack the
// settings store cannot mount); the fixed line and the usage text follow.
TEST_F(E2EStartup, NoProjectStopsStartUp) {
	struct Row {
		std::vector<std::string> args;
		bool in_project; // the working directory holds a project
		std::vector<std::string> report; // the lines before the usage text
	};
	// A settings file in a folder above the scratch one is a project that
	// every row would find.
	for (std::string dir = tmp; dir.size() > 1;) {
		dir = dir.substr(0, std::max<size_t>(dir.rfind('/'), 1));
		for (const char *name : { "/engine.cfg", "/engine.cfb" }) {
			struct stat st;
			ASSERT_NE(stat((dir + name).c_str(), &st), 0) << "remove " << dir << name << ": start-up finds it from the test's folder below";
		}
	}
	const std::string missing = tmp + "/missing.pck";
	const std::string not_a_pack = tmp + "/plain.pck";
	e2e_write(not_a_pack, "[application]\nname=\"Not a pack\"\n");
	mkdir((tmp + "/emptydir").c_str(), 0755);
	mkdir((tmp + "/project").c_str(), 0755);
	e2e_write(tmp + "/project/engine.cfg", "[application]\nname=\"Elsewhere\"\n");
	const Row rows[] = {
		{ {}, false, { "no engine.cfg in '.' or any folder above it", "error: Couldn't load game path '.'" } },
		{ { "emptydir" }, false, { "no engine.cfg in 'emptydir' or any folder above it", "error: Couldn't load game path 'emptydir'" } },
		// The folder as given, not the "." it became once entered.
		{ { "-path", "emptydir" }, false, { "no engine.cfg in 'emptydir' or any folder above it", "error: Couldn't load game path 'emptydir'" } },
		{ { "-path", "nowhere" }, true, { "cannot use -path 'nowhere': no such folder", "error: Couldn't load game path 'nowhere'" } },
		{ { "-path", "engine.cfg" }, true, { "cannot use -path 'engine.cfg': not a folder", "error: Couldn't load game path 'engine.cfg'" } },
		{ { "-main_pack", missing }, false,
				{ "cannot open the pack '" + missing + "' given with -main_pack: file not found", "error: Couldn't load game path '.'" } },
		{ { "-main_pack", not_a_pack }, false,
				{ "cannot open the pack '" + not_a_pack + "' given with -main_pack: not a pack file, or a damaged one", "error: Couldn't load game path '.'" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.args.empty() ? std::string("no words") : row.args.back());
		VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.args = row.args;
		options.cwd = row.in_project ? tmp + "/project" : tmp;
		options.home = tmp;
		VarloRunResult r = varlo_test::varlo_run(options);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_EQ(r.exit_code, 255) << r.out << r.err;
		// The report from the first line on, then the usage text: its
		// banner, then its first line.
		std::vector<std::string> out = e2e_lines(r.out);
		const size_t at = row.args.empty() || row.args[0] != "-main_pack" ? 0 : 2;
		if (at) {
			EXPECT_EQ(out[0].find("ERROR: setup: Condition ' !ok ' is true. returned: ERR_CANT_OPEN"), 0u) << r.out;
		}
		ASSERT_LT(at + row.report.size() + 1, out.size()) << r.out;
		for (size_t i = 0; i < row.report.size(); i++)
			EXPECT_EQ(out[at + i], row.report[i]);
		EXPECT_EQ(out[at + row.report.size() + 1], "Usage: " VARLO_PROGRAM_PATH " [options] [scene]");
	}
}

// The line that ends the start-up on the damaged "engine.cfb" of p_folder.
std::string e2e_damaged_cfb_line(const std::string &p_folder) {
	return "cannot load the project in '" + p_folder + "': its engine.cfb is damaged (reported above); replace it with a good one, or remove it and give the folder an engine.cfg, which is read before any engine.cfb";
}

// A project folder whose only settings file is a damaged "engine.cfb"
// (not one at all, or cut short) is the project all the same: start-up
// ends at once with the failure exit, naming the folder, rather than run
// it as an empty game that never ends or run the project of a folder above.
TEST_F(E2EStartup, DamagedBinarySettingsEndStartUp) {
	char real[PATH_MAX];
	ASSERT_NE(realpath(tmp.c_str(), real), nullptr);
	const std::string outer = std::string(real) + "/outer";
	mkdir(outer.c_str(), 0755);
	e2e_write(outer + "/engine.cfg", "[application]\nname=\"Outer\"\n");
	struct Row {
		const char *label;
		std::string bytes;
	};
	const Row rows[] = {
		{ "wrong magic", std::string("ECFX\0\0\0\0", 8) },
		{ "cut short", std::string("ECFG\2\0\0\0\1\0\0\0a", 13) },
	};
	int n = 0;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		const std::string game = outer + "/game" + std::to_string(n++);
		mkdir(game.c_str(), 0755);
		e2e_write(game + "/engine.cfb", row.bytes);
		VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.cwd = game;
		options.home = tmp;
		// A run that wrongly starts a game would wait for its window to close.
		options.display = varlo_test::varlo_test_display();
		options.timeout_seconds = 60;
		VarloRunResult r = varlo_test::varlo_run(options);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, 255) << r.out << r.err;
		EXPECT_TRUE(e2e_has_line(r.out, e2e_damaged_cfb_line(game))) << r.out;
		EXPECT_TRUE(e2e_has_line(r.out, "error: Couldn't load game path '.'")) << r.out;
		EXPECT_TRUE(e2e_has_line(r.out, "Usage: " VARLO_PROGRAM_PATH " [options] [scene]")) << r.out;
	}
}

// Each damaged "engine.cfb" the settings reader refuses (made from a good
// one) ends start-up the same way, however the damage lies: the failure
// exit, and before the fixed line only the one report, the plain line after
// it naming the file, and the line that names the folder and says what to
// do. A project that wrongly loads meets the missing display instead.
TEST_F(E2EStartup, DamagedBinarySettingsEntriesEndStartUpWithOneReport) {
	char real[PATH_MAX];
	ASSERT_NE(realpath(tmp.c_str(), real), nullptr);
	int n = 0;
	for (const cfb_test::Damaged &row : cfb_test::damaged_files()) {
		SCOPED_TRACE(row.label);
		const std::string game = std::string(real) + "/game" + std::to_string(n++);
		mkdir(game.c_str(), 0755);
		e2e_write(game + "/engine.cfb", row.bytes);
		VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.cwd = game;
		options.home = tmp;
		options.timeout_seconds = 60;
		VarloRunResult r = varlo_test::varlo_run(options);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, 255) << r.out << r.err;
		std::vector<std::string> out = e2e_lines(r.out);
		size_t end = 0;
		while (end < out.size() && out[end] != "error: Couldn't load game path '.'")
			end++;
		ASSERT_LT(end, out.size()) << r.out;
		std::vector<std::string> head(out.begin(), out.begin() + end);
		if (!row.before.empty()) {
			ASSERT_FALSE(head.empty()) << r.out;
			EXPECT_EQ(head[0], row.before);
			head.erase(head.begin());
		}
		ASSERT_EQ(head.size(), 4u) << r.out;
		EXPECT_EQ(head[0].rfind("ERROR: ", 0), 0u) << r.out;
		EXPECT_EQ(head[0].substr(head[0].size() - std::min(head[0].size(), row.report.size())), row.report) << r.out;
		EXPECT_EQ(head[1].rfind("   At: ", 0), 0u) << r.out;
		EXPECT_EQ(head[2], game + "/engine.cfb: " + row.note);
		EXPECT_EQ(head[3], e2e_damaged_cfb_line(game));
	}
}

// The first word names the project as a user types it: its folder, or one
// of its scenes (also one in a folder below the project's), relative to the
// working directory or absolute. The scene that runs says which it is.
TEST_F(E2EStartup, FirstWordRunsThatProjectAndScene) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	const std::string projects = VARLO_E2E_PROJECTS;
	struct Row {
		std::vector<std::string> words;
		std::string cwd;
		const char *scene;
	};
	const Row rows[] = {
		{ { "discover" }, projects, "res://main.xml" },
		{ { "discover/levels/boss.xml" }, projects, "res://levels/boss.xml" },
		{ { projects + "/discover" }, tmp, "res://main.xml" },
		{ { projects + "/discover/levels/boss.xml" }, tmp, "res://levels/boss.xml" },
		// An empty "-path" is no path: the folder after it is the project.
		{ { "-path", "", "discover" }, projects, "res://main.xml" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.words.back());
		VarloRunResult r = varlo_test::e2e_run_on_display(row.words, row.cwd, 120);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ std::string("scene ") + row.scene + " of E2E Discover" })) << r.out;
	}
}

// A PulseAudio server that stopped with its socket still there accepts the
// connection and answers nothing. Start-up waits for it once, not once to
// ask whether it is there and again to open the stream, then goes on as
// always: to ALSA, or silent where ALSA has no device either, with the
// reports it always gave. The wait is measured against a start with no
// server at all, which finds none at once and says only that it runs silent.
TEST_F(E2EStartup, AudioFallsBackAfterOneWaitForAStoppedSoundServer) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	const std::string pulse_dir = tmp + "/pulse";
	mkdir(pulse_dir.c_str(), 0700);
	varlo_test::PulseServer pulse;
	ASSERT_EQ(pulse.start(pulse_dir), "");
	ASSERT_TRUE(pulse.set_stopped(true));
	const std::string no_device = tmp + "/no_device.conf";
	e2e_write(no_device, "");
	const std::string wav_device = tmp + "/wav_device.conf";
	e2e_write(wav_device, "pcm.!default { type file slave.pcm { type null } file \"" + tmp + "/out.wav\" format \"wav\" }\n");

	// The reports come through the error macros, whose "At:" lines name
	// source lines; they are left out of the comparison.
	const std::string pulse_failed = "ERROR: init: Condition ' pulse == nullptr ' is true. returned: ERR_CANT_OPEN";
	struct Row {
		const char *name;
		bool stopped_server; // else no server
		const std::string &alsa_config;
		std::vector<std::string> out;
		std::string err;
	};
	const Row rows[] = {
		{ "no server, no ALSA device", false, no_device, { "quit in frame 3" }, "no audio device: running silent\n" },
		{ "stopped server, ALSA", true, wav_device, { pulse_failed, "Audio Driver Failed: PulseAudio", "Using alternate audio driver: ALSA", "quit in frame 3" }, "PulseAudio ERR: Timeout\n" },
		{ "stopped server, no ALSA device", true, no_device, { pulse_failed, "ERROR: initialize: Initializing audio failed.", "quit in frame 3" }, "PulseAudio ERR: Timeout\n" },
	};
	// The server's one wait for answers, five seconds, with three to spare
	// for a loaded machine: a wait to ask and another to open take ten.
	const double one_wait = 5.0, spare = 3.0;
	double no_wait = 0.0;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.args = { "-path", std::string(VARLO_E2E_PROJECTS) + "/quit", "-ad", "PulseAudio" };
		options.cwd = tmp;
		options.home = tmp;
		options.display = varlo_test::varlo_test_display();
		options.timeout_seconds = 120;
		options.environment = row.stopped_server ? pulse.environment() : std::vector<std::string>{ "PULSE_SERVER=unix:" + tmp + "/no_server" };
		options.environment.push_back("ALSA_CONFIG_PATH=" + row.alsa_config);
		const auto begin = std::chrono::steady_clock::now();
		VarloRunResult r = varlo_test::varlo_run(options);
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		std::vector<std::string> out;
		for (const std::string &line : e2e_lines(r.out))
			if (line.rfind("   At: ", 0) != 0)
				out.push_back(line);
		EXPECT_EQ(out, row.out) << r.out;
		EXPECT_EQ(r.err, row.err);
		if (!row.stopped_server) {
			no_wait = seconds;
			continue;
		}
		EXPECT_GE(seconds, one_wait - 0.1);
		EXPECT_LT(seconds, no_wait + one_wait + spare) << "a start with no server took " << no_wait << " s";
	}
}

} // namespace
