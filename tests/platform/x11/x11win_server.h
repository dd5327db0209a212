/*************************************************************************/
/*  x11win_server.h                                                      */
/*************************************************************************/
#ifndef VARLO_TESTS_PLATFORM_X11_X11WIN_SERVER_H
#define VARLO_TESTS_PLATFORM_X11_X11WIN_SERVER_H

// A bare Xvfb of one test's own (no window manager, nothing interned by
// earlier tests), started on a free display number and stopped with the
// object, and a connection to it. The window-manager atoms exist on such a
// server only once someone makes them, which is the case the window code
// must survive.

#include "support/test_env.h"
#include "support/xvfb_server.h"

#include <X11/Xlib.h>

#include <sys/wait.h>

#include <string>
#include <vector>

namespace x11win_test {

class BareServer {
	varlo_test::XvfbServer server;
	std::string name;
	Display *display = nullptr;

public:
	// Why the server could not be had; empty when it runs.
	std::string error;

	// Starts Xvfb with p_args after the display options and connects.
	explicit BareServer(const std::vector<std::string> &p_args = { "-screen", "0", "1280x720x24" }) {
		if (!server.start(p_args, &error))
			return;
		name = server.get_name();
		display = XOpenDisplay(name.c_str());
		if (!display) {
			error = "cannot connect to Xvfb at " + name;
		}
	}

	~BareServer() {
		if (display) {
			XCloseDisplay(display);
		}
	}

	BareServer(const BareServer &) = delete;
	BareServer &operator=(const BareServer &) = delete;

	Display *get_display() const { return display; }
	// ":N", for the programs a test runs against the server.
	const std::string &get_name() const { return name; }

	// A mapped 200x100 window at (30, 40) of the root window.
	Window make_window() const {
		Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 30, 40, 200, 100, 0, 0, 0);
		XMapWindow(display, w);
		XSync(display, False);
		return w;
	}

	// Runs p_command through the shell with DISPLAY set to this server; its
	// standard output, and its exit code in r_status (-1 when it did not
	// exit by itself).
	std::string run(const std::string &p_command, int *r_status = nullptr) const {
		int status = -1;
		std::string out = varlo_test::run_command("export DISPLAY=" + name + "; " + p_command, &status);
		if (r_status) {
			*r_status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		}
		return out;
	}
};

} // namespace x11win_test

#endif // VARLO_TESTS_PLATFORM_X11_X11WIN_SERVER_H
