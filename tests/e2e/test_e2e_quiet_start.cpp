/*************************************************************************/
/*  test_e2e_quiet_start.cpp                                             */
/*************************************************************************/
// The demo on a machine without sound and with the plain "C" locale, as a
// fresh container or a CI box is: no PulseAudio server (none named, none
// in the runtime folder) and no ALSA device. Its standard output holds the
// game's own lines and nothing else, and its standard error the one line
// that says the game runs silent: no driver's report, no line of the sound
// libraries, no complaint about the locale.

#include "e2e/e2e_demo_expect.h"
#include "e2e/e2e_run_util.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool quiet_exists(const std::string &p_path) {
	struct stat st;
	return stat(p_path.c_str(), &st) == 0;
}

TEST(E2EQuietStart, DemoWithoutSoundPrintsOnlyTheGamesLines) {
	varlo_test::XvfbServer xvfb;
	std::string xvfb_error;
	const std::string display = varlo_test::e2e_own_display(&xvfb, &xvfb_error);
	ASSERT_NE(display, "") << xvfb_error;
	if (quiet_exists("/run/pulse/native") || quiet_exists("/var/run/pulse/native"))
		GTEST_SKIP() << "a system-wide PulseAudio server runs here: this machine has sound";
	// The child's HOME and runtime folder.
	varlo_test::TempDir dir("varlo_e2e_quiet_");
	ASSERT_FALSE(dir.path().empty());
	const std::string no_device = dir.path() + "/asound.conf";
	std::ofstream(no_device) << "";

	struct Row {
		const char *name;
		std::vector<std::string> args;
		const char *lang;
		// The ALSA configuration: one that defines no device, or (null) the
		// system's own, used only where the machine has no sound card.
		const char *alsa_config;
		std::vector<std::string> lines;
	};
	const Row rows[] = {
		{ "play-through", { "-path", VARLO_DEMO_PROJECT, "-demo_test=" + dir.path() }, "C.UTF-8", no_device.c_str(), varlo_test::e2e_demo_play_lines() },
		{ "self-check", { "-path", VARLO_DEMO_PROJECT, "-script", "check.kl" }, "POSIX", nullptr, { varlo_test::e2e_demo_check_ok() } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		if (!row.alsa_config && quiet_exists("/dev/snd")) {
			std::cout << "[ SKIPPED  ] " << row.name << ": this machine has a sound card" << std::endl;
			continue;
		}
		varlo_test::VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.args = row.args;
		options.cwd = dir.path();
		options.home = dir.path();
		options.display = display;
		options.leak_check = false; // the GL context's blocks, as in the GL tests
		options.timeout_seconds = 240;
		options.environment = { "PULSE_SERVER", "XDG_RUNTIME_DIR=" + dir.path(), std::string("LANG=") + row.lang, "LC_ALL" };
		options.environment.push_back(row.alsa_config ? "ALSA_CONFIG_PATH=" + std::string(row.alsa_config) : "ALSA_CONFIG_PATH");
		varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		std::string expected;
		for (const std::string &l : row.lines)
			expected += l + "\n";
		EXPECT_EQ(r.out, expected);
		EXPECT_EQ(r.err, "no audio device: running silent\n");
	}
}

} // namespace
