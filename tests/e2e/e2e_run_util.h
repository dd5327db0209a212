/*************************************************************************/
/*  e2e_run_util.h                                                       */
/*************************************************************************/
#ifndef VARLO_TESTS_E2E_E2E_RUN_UTIL_H
#define VARLO_TESTS_E2E_E2E_RUN_UTIL_H

// The built program started the way a user starts a game, on the tests'
// shared X display.

#include "core/image.h"
#include "drivers/png/image_loader_png.h"
#include "support/pulse_server.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace varlo_test {

// Runs `varlo` with p_args in p_cwd on the shared display, killed after
// p_timeout_seconds.
inline VarloRunResult e2e_run_on_display(const std::vector<std::string> &p_args, const std::string &p_cwd, double p_timeout_seconds) {
	VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = p_args;
	options.cwd = p_cwd;
	options.display = varlo_test_display();
	options.timeout_seconds = p_timeout_seconds;
	return varlo_run(options);
}

// Runs `varlo` with p_args and the PulseAudio driver on p_pulse's daemon
// (started, its recorder running) and the shared display, in p_dir as its
// working and home folder, killed after two minutes. The recorder stops
// half a second after the program, once the daemon has handed out what the
// program left in its stream.
inline VarloRunResult e2e_run_on_pulse(std::vector<std::string> p_args, const std::string &p_dir, PulseServer *p_pulse) {
	VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	p_args.push_back("-ad");
	p_args.push_back("PulseAudio");
	options.args = p_args;
	options.cwd = p_dir;
	options.home = p_dir;
	options.display = varlo_test_display();
	options.environment = p_pulse->environment();
	options.timeout_seconds = 120;
	VarloRunResult r = varlo_run(options);
	usleep(500000);
	p_pulse->stop_recorder();
	return r;
}

// The PNG file a run saved, as RGBA; empty when it is missing or unreadable.
inline Image e2e_read_png(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (bytes.empty())
		return Image();
	Image img = _load_mem_png(bytes.data(), (int)bytes.size());
	if (!img.empty() && img.get_format() != Image::FORMAT_RGBA)
		img.convert(Image::FORMAT_RGBA);
	return img;
}

// Every file of the tree under p_root with its bytes (a copy is cheaper to
// compare than a hash and says exactly what changed).
inline std::map<std::string, std::string> e2e_tree_files(const std::string &p_root) {
	std::map<std::string, std::string> files;
	for (const std::filesystem::directory_entry &e : std::filesystem::recursive_directory_iterator(p_root)) {
		if (!e.is_regular_file())
			continue;
		std::ifstream in(e.path(), std::ios::binary);
		files[e.path().lexically_relative(p_root).string()] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}
	return files;
}

// Drives a running game with xdotool from a run's on_tick: waits for a
// window whose title is exactly p_title on p_display, then sends one step
// a second (every tenth tick), each an xdotool command line in which " W "
// stands for that window.
struct E2EXdotoolSteps {
	std::string display;
	std::string title;
	std::vector<std::string> steps;
	std::string window; // empty until the title shows
	size_t sent = 0; // steps sent so far
	int ticks = 0;

	void tick() {
		int st = -1;
		if (window.empty()) {
			std::string found = run_command("DISPLAY=" + display + " xdotool search --name '^" + title + "$' 2>/dev/null | head -1", &st);
			while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
				found.pop_back();
			window = found;
			return;
		}
		ticks++;
		if (ticks % 10 == 0 && sent < steps.size()) {
			std::string cmd = steps[sent++];
			for (size_t at = cmd.find(" W "); at != std::string::npos; at = cmd.find(" W "))
				cmd.replace(at, 3, " " + window + " ");
			run_command("DISPLAY=" + display + " xdotool " + cmd, &st);
		}
	}
};

} // namespace varlo_test

#endif // VARLO_TESTS_E2E_E2E_RUN_UTIL_H
