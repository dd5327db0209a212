/*************************************************************************/
/*  x11win_server.h                                                      */
/*************************************************************************/
#ifndef X11WIN_SERVER_H
#define X11WIN_SERVER_H

// A bare Xvfb of one test's own (no window manager, nothing interned by
// earlier tests), started on a free display number and stopped with the
// object, and a connection to it. The window-manager atoms exist on such a
// server only once someone makes them, which is the case the window code
// must survive.

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace x11win_test {

class BareServer {
	pid_t pid = 0;
	std::string name;
	Display *display = nullptr;

public:
	// Why the server could not be had; empty when it runs.
	std::string error;

	// Starts Xvfb with p_args after the display options and connects.
	explicit BareServer(const std::vector<std::string> &p_args = { "-screen", "0", "1280x720x24" }) {
		int fds[2];
		if (pipe(fds) != 0) {
			error = "cannot make a pipe for Xvfb";
			return;
		}
		std::vector<std::string> args = { "Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp" };
		args.insert(args.end(), p_args.begin(), p_args.end());
		pid = fork();
		if (pid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			int null_fd = open("/dev/null", O_RDWR);
			dup2(null_fd, 0);
			dup2(null_fd, 1);
			dup2(null_fd, 2);
			close(fds[0]);
			std::vector<char *> argv;
			for (std::string &a : args) {
				argv.push_back(&a[0]);
			}
			argv.push_back(nullptr);
			execvp("Xvfb", argv.data());
			_exit(127);
		}
		close(fds[1]);
		std::string number;
		char c;
		while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
			number += c;
		}
		close(fds[0]);
		if (number.empty()) {
			error = "cannot start Xvfb (install the xvfb package)";
			return;
		}
		name = ":" + number;
		display = XOpenDisplay(name.c_str());
		if (!display) {
			error = "cannot connect to Xvfb at " + name;
		}
	}

	~BareServer() {
		if (display) {
			XCloseDisplay(display);
		}
		if (pid > 0) {
			kill(pid, SIGTERM);
			int status;
			waitpid(pid, &status, 0);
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

	// Runs p_command with DISPLAY set to this server; its standard output,
	// and its exit status in r_status.
	std::string run(const std::string &p_command, int *r_status = nullptr) const {
		std::string command = "export DISPLAY=" + name + "; " + p_command;
		FILE *f = popen(command.c_str(), "r");
		std::string out;
		if (!f) {
			if (r_status) {
				*r_status = -1;
			}
			return out;
		}
		char buf[256];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
			out.append(buf, n);
		}
		int status = pclose(f);
		if (r_status) {
			*r_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		}
		return out;
	}
};

} // namespace x11win_test

#endif // X11WIN_SERVER_H
