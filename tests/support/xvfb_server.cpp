/*************************************************************************/
/*  xvfb_server.cpp                                                      */
/*************************************************************************/
#include "support/xvfb_server.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varlo_test {

bool XvfbServer::start(const std::vector<std::string> &p_args, std::string *r_error) {
	stop();
	int fds[2];
	if (pipe(fds) != 0) {
		*r_error = "cannot make a pipe for Xvfb";
		return false;
	}
	// The child writes errno here when Xvfb cannot be run at all; the pipe
	// closes unread once the exec succeeds.
	int report[2];
	if (pipe2(report, O_CLOEXEC) != 0) {
		close(fds[0]);
		close(fds[1]);
		*r_error = "cannot make a pipe for Xvfb";
		return false;
	}
	// -noreset: without it the server resets whenever its last client
	// leaves, and a client connecting meanwhile (the program a test starts,
	// while xdotool's polls come and go) is refused.
	std::vector<std::string> args = { "Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset" };
	args.insert(args.end(), p_args.begin(), p_args.end());
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(&a[0]);
	argv.push_back(nullptr);

	pid = fork();
	if (pid == 0) {
		// The server goes with the test process, also when that aborts, and
		// keeps nothing of its output: an orphan holding the test's output
		// pipe open would stall whoever reads it.
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		int null_fd = open("/dev/null", O_RDWR);
		dup2(null_fd, 0);
		dup2(null_fd, 1);
		dup2(null_fd, 2);
		close(fds[0]);
		close(report[0]);
		execvp("Xvfb", argv.data());
		int err = errno;
		ssize_t written = write(report[1], &err, sizeof(err));
		(void)written;
		_exit(127);
	}
	const int fork_errno = errno;
	close(fds[1]);
	close(report[1]);
	int exec_error = 0;
	const bool exec_failed = pid > 0 && read(report[0], &exec_error, sizeof(exec_error)) == sizeof(exec_error);
	close(report[0]);
	if (pid < 0 || exec_failed) {
		close(fds[0]);
		if (pid > 0) {
			int status;
			waitpid(pid, &status, 0);
		}
		pid = 0;
		*r_error = "cannot start Xvfb (install the xvfb package): " + std::string(strerror(exec_failed ? exec_error : fork_errno));
		return false;
	}
	std::string number;
	char c;
	while (read(fds[0], &c, 1) == 1 && c != '\n')
		number += c;
	close(fds[0]);
	if (number.empty()) {
		stop();
		*r_error = "Xvfb started but gave no display number";
		return false;
	}
	name = ":" + number;
	return true;
}

std::string shared_xvfb_display() {
	const char *path = getenv("VARLO_TEST_DISPLAY_FILE");
	if (!path || !*path)
		return std::string();
	FILE *f = fopen(path, "r");
	if (!f)
		return std::string();
	char line[64] = {};
	bool read = fgets(line, sizeof(line), f) != nullptr;
	fclose(f);
	if (!read || line[0] != ':')
		return std::string();
	std::string name(line);
	while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
		name.pop_back();
	if (name.size() < 2 || name.find_first_not_of("0123456789", 1) != std::string::npos)
		return std::string();
	return name;
}

void XvfbServer::stop() {
	if (pid > 0) {
		kill(pid, SIGTERM);
		int status;
		waitpid(pid, &status, 0);
	}
	pid = 0;
	name.clear();
}

} // namespace varlo_test
