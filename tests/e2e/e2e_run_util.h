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
#include "support/xvfb_server.h"

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
// half a second of the daemon's clock after the program, once the daemon
// has handed out what the program left in its stream.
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
	p_pulse->stop_recorder_after_drain();
	return r;
}

// Starts p_xvfb, an X server of the test's own as large as the shared one,
// for a long run on a display: on the shared server another test's window
// may lie over the run's for seconds, and a window wholly covered draws no
// frame (a capture of the demo waits until it is uncovered), or the run's
// own window over another's for as long. Its display, or empty with the
// reason in r_error.
inline std::string e2e_own_display(XvfbServer *p_xvfb, std::string *r_error) {
	if (!p_xvfb->start({ "-screen", "0", "1280x720x24" }, r_error))
		return std::string();
	return p_xvfb->get_name();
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

// The id of the window titled exactly p_title on p_display once it is
// mapped and viewable, empty until then. Input goes to a window by this id
// (xdotool's --window): a window found before it is viewable, or whichever
// window has the focus, may drop what is sent.
inline std::string e2e_viewable_window(const std::string &p_display, const std::string &p_title) {
	int st = -1;
	std::string found = run_command("DISPLAY=" + p_display + " xdotool search --onlyvisible --name '^" + p_title + "$' 2>/dev/null | head -1", &st);
	while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
		found.pop_back();
	return found;
}

// Runs the xdotool command line p_command on p_display, " W " in it
// standing for p_window. Its standard error is dropped: xdotool warns there
// when the X server's focus is the pointer's root, which says nothing of
// whether the event reached the window.
inline void e2e_xdotool(const std::string &p_display, const std::string &p_window, std::string p_command) {
	for (size_t at = p_command.find(" W "); at != std::string::npos; at = p_command.find(" W "))
		p_command.replace(at, 3, " " + p_window + " ");
	int st = -1;
	run_command("DISPLAY=" + p_display + " xdotool " + p_command + " 2>/dev/null", &st);
}

// How often p_text is in p_out.
inline size_t e2e_count(const std::string &p_out, const std::string &p_text) {
	size_t n = 0;
	for (size_t at = p_out.find(p_text); at != std::string::npos; at = p_out.find(p_text, at + p_text.size()))
		n++;
	return n;
}

// How many whole lines of p_out read p_line.
inline size_t e2e_count_lines(const std::string &p_out, const std::string &p_line) {
	size_t n = 0;
	for (size_t at = 0, end; (end = p_out.find('\n', at)) != std::string::npos; at = end + 1)
		n += p_out.compare(at, end - at, p_line) == 0;
	return n;
}

// Drives a running game with xdotool from a run's on_output: waits for the
// window whose title is exactly p_title on p_display to be viewable, then
// sends the steps in order, each an xdotool command line in which " W "
// stands for that window. After each step goes an F12 to the window, which
// the game answers with a line "synced" a frame after it took the key (the
// root script of each project driven so, whose "_input" keeps F12 from
// every control); the next step waits for that answer, so the game has
// taken all of the step's events and drawn a frame on them before the next
// arrives, however fast or loaded the machine. A step "wait <text>" sends
// nothing: the next step waits until the program's output holds <text> as
// many times as such steps have asked for it, for what the game does on a
// clock of its own (a timer, a submenu's delay). A step starting with "!"
// is the test's own: it goes to local, which says whether it is done
// (false: tried again at the next call).
struct E2EXdotoolSteps {
	std::string display;
	std::string title;
	std::vector<std::string> steps;
	std::function<bool(const std::string &p_step)> local;
	std::string window; // empty until the window is viewable
	size_t sent = 0; // steps done so far
	size_t syncs = 0; // F12s sent so far
	std::map<std::string, size_t> waited; // each awaited text, how often

	static double now() {
		timespec ts;
		clock_gettime(CLOCK_MONOTONIC, &ts);
		return ts.tv_sec + ts.tv_nsec * 1e-9;
	}

	// The game's lines (program_lines) less its answers to the F12s.
	static std::vector<std::string> game_lines(const std::string &p_out) {
		std::vector<std::string> lines;
		for (const std::string &l : program_lines(p_out))
			if (l != "synced")
				lines.push_back(l);
		return lines;
	}

	void sync() {
		e2e_xdotool(display, window, "key --window W F12");
		syncs++;
	}

	void tick(const std::string &p_out) {
		if (window.empty()) {
			window = e2e_viewable_window(display, title);
			// The first step waits for the game to answer on this window.
			if (!window.empty())
				sync();
			return;
		}
		if (e2e_count_lines(p_out, "synced") < syncs)
			return;
		while (sent < steps.size() && steps[sent].rfind("wait ", 0) == 0) {
			const std::string text = steps[sent].substr(5);
			if (e2e_count(p_out, text) <= waited[text])
				return;
			waited[text]++;
			sent++;
		}
		if (sent >= steps.size())
			return;
		if (steps[sent][0] != '!') {
			e2e_xdotool(display, window, steps[sent++]);
			sync();
		} else if (local && local(steps[sent])) {
			sent++;
		}
	}
};

} // namespace varlo_test

#endif // VARLO_TESTS_E2E_E2E_RUN_UTIL_H
