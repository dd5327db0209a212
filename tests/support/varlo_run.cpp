/*************************************************************************/
/*  varlo_run.cpp                                                        */
/*************************************************************************/
#include "support/varlo_run.h"

#include "support/xvfb_server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace varlo_test {

namespace {

double varlo_run_now() {
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The caller's environment with HOME and DISPLAY as the run asks; built
// before the fork, because after it a threaded parent's child may only
// make async-signal-safe calls.
std::vector<std::string> varlo_run_environment(const VarloRunOptions &p_options) {
	std::vector<std::string> env;
	std::string asan = "ASAN_OPTIONS=";
	// The names the options set or remove, each with its "=".
	std::vector<std::string> replaced;
	for (const std::string &e : p_options.environment)
		replaced.push_back(e.substr(0, e.find('=')) + "=");
	for (char **e = environ; e && *e; e++) {
		std::string entry = *e;
		if (entry.compare(0, 8, "DISPLAY=") == 0)
			continue;
		bool taken = false;
		for (const std::string &name : replaced)
			taken = taken || entry.compare(0, name.size(), name) == 0;
		if (taken)
			continue;
		if (entry.compare(0, asan.size(), asan) == 0) {
			asan = entry;
			continue;
		}
		if (!p_options.home.empty() && entry.compare(0, 5, "HOME=") == 0)
			continue;
		env.push_back(entry);
	}
	if (!p_options.home.empty())
		env.push_back("HOME=" + p_options.home);
	if (!p_options.display.empty())
		env.push_back("DISPLAY=" + p_options.display);
	for (const std::string &e : p_options.environment)
		if (e.find('=') != std::string::npos)
			env.push_back(e);
	// A later option of the list wins over an earlier one of the same name.
	if (!p_options.leak_check)
		asan += (asan.back() == '=' ? "" : ":") + std::string("detect_leaks=0");
	if (asan.back() != '=')
		env.push_back(asan);
	return env;
}

void varlo_run_close(int &r_fd) {
	if (r_fd >= 0)
		close(r_fd);
	r_fd = -1;
}

} // namespace

VarloRunResult varlo_run(const VarloRunOptions &p_options) {
	VarloRunResult result;

	std::vector<std::string> env = varlo_run_environment(p_options);
	std::vector<char *> envp;
	for (std::string &e : env)
		envp.push_back(&e[0]);
	envp.push_back(nullptr);

	std::vector<std::string> words;
	words.push_back(p_options.program);
	words.insert(words.end(), p_options.args.begin(), p_options.args.end());
	std::vector<char *> argv;
	for (std::string &w : words)
		argv.push_back(&w[0]);
	argv.push_back(nullptr);

	int out_pipe[2] = { -1, -1 }, err_pipe[2] = { -1, -1 }, report[2] = { -1, -1 };
	if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
		for (int *p : { out_pipe, err_pipe, report }) {
			varlo_run_close(p[0]);
			varlo_run_close(p[1]);
		}
		result.err = "cannot make pipes: " + std::string(strerror(errno));
		return result;
	}

	// The input is in the pipe before the child starts, and its end is
	// closed here, so the child reads it and then the end of input.
	int in_pipe[2] = { -1, -1 };
	if (!p_options.input.empty()) {
		bool written = pipe2(in_pipe, O_CLOEXEC) == 0 && p_options.input.size() <= 65536 && write(in_pipe[1], p_options.input.data(), p_options.input.size()) == (ssize_t)p_options.input.size();
		varlo_run_close(in_pipe[1]);
		if (!written) {
			for (int *p : { in_pipe, out_pipe, err_pipe, report }) {
				varlo_run_close(p[0]);
				varlo_run_close(p[1]);
			}
			result.err = "cannot give the input";
			return result;
		}
	}

	const char *cwd = p_options.cwd.empty() ? nullptr : p_options.cwd.c_str();
	pid_t pid = fork();
	if (pid == 0) {
		// A group of its own, so a time-out kills whatever it started too.
		setpgid(0, 0);
		int fail = 0;
		if (cwd && chdir(cwd) != 0)
			fail = errno;
		if (!fail) {
			int null_in = in_pipe[0] >= 0 ? in_pipe[0] : open("/dev/null", O_RDONLY);
			if (null_in < 0 || dup2(null_in, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0)
				fail = errno;
		}
		if (!fail) {
			execve(argv[0], argv.data(), envp.data());
			fail = errno;
		}
		ssize_t w = write(report[1], &fail, sizeof(fail));
		(void)w;
		_exit(127);
	}
	// Also from this side, so the group exists before any kill below,
	// whichever of the two runs first.
	if (pid > 0)
		setpgid(pid, pid);
	varlo_run_close(in_pipe[0]);
	varlo_run_close(out_pipe[1]);
	varlo_run_close(err_pipe[1]);
	varlo_run_close(report[1]);
	if (pid < 0) {
		varlo_run_close(out_pipe[0]);
		varlo_run_close(err_pipe[0]);
		varlo_run_close(report[0]);
		result.err = "cannot fork: " + std::string(strerror(errno));
		return result;
	}

	// The report pipe closes on a successful exec and carries errno otherwise.
	int exec_error = 0;
	ssize_t got;
	do {
		got = read(report[0], &exec_error, sizeof(exec_error));
	} while (got < 0 && errno == EINTR);
	varlo_run_close(report[0]);
	result.started = got != (ssize_t)sizeof(exec_error);

	const double deadline = varlo_run_now() + p_options.timeout_seconds;
	int fds[2] = { out_pipe[0], err_pipe[0] };
	std::string *sinks[2] = { &result.out, &result.err };
	while (fds[0] >= 0 || fds[1] >= 0) {
		double left = deadline - varlo_run_now();
		if (left <= 0) {
			result.timed_out = true;
			kill(-pid, SIGKILL);
			break;
		}
		pollfd pfd[2];
		for (int i = 0; i < 2; i++) {
			pfd[i].fd = fds[i];
			pfd[i].events = POLLIN;
			pfd[i].revents = 0;
		}
		int n = poll(pfd, 2, left > 0.1 ? 100 : 1 + (int)(left * 1000));
		if (n < 0 && errno != EINTR)
			break;
		for (int i = 0; i < 2; i++) {
			if (fds[i] < 0 || !(pfd[i].revents & (POLLIN | POLLHUP | POLLERR)))
				continue;
			char buf[65536];
			ssize_t r = read(fds[i], buf, sizeof(buf));
			if (r > 0)
				sinks[i]->append(buf, r);
			else if (r == 0 || errno != EINTR)
				varlo_run_close(fds[i]);
		}
		if (p_options.on_tick)
			p_options.on_tick();
		if (p_options.on_output)
			p_options.on_output(result.out);
	}
	varlo_run_close(fds[0]);
	varlo_run_close(fds[1]);

	// A child that closed its output may still run: it gets the rest of the
	// time. Waiting without reaping keeps its process group id taken, so the
	// kill below reaches only what the program left behind.
	while (!result.timed_out) {
		siginfo_t info;
		memset(&info, 0, sizeof(info));
		int w = waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT);
		if (w == 0 && info.si_pid == pid)
			break;
		if (w < 0 && errno != EINTR)
			break;
		if (varlo_run_now() >= deadline) {
			result.timed_out = true;
			break;
		}
		if (p_options.on_tick)
			p_options.on_tick();
		if (p_options.on_output)
			p_options.on_output(result.out);
		usleep(10000);
	}
	kill(-pid, SIGKILL);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	if (!result.started) {
		result.err = "cannot execute " + p_options.program + ": " + strerror(exec_error);
		return result;
	}
	if (WIFEXITED(status))
		result.exit_code = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		result.exit_code = 128 + WTERMSIG(status);
	return result;
}

std::string varlo_test_display() {
	const char *display = getenv("VARLO_TEST_DISPLAY");
	if (display && *display)
		return display;
	return shared_xvfb_display();
}

std::vector<std::string> program_lines(const std::string &p_text) {
	std::vector<std::string> lines;
	std::stringstream ss(p_text);
	std::string line;
	bool skip_at = false;
	while (std::getline(ss, line)) {
		if (skip_at) {
			skip_at = false;
			continue;
		}
		const bool report = line.find("ERROR: ") != std::string::npos;
		if (report && (line.find("init:") != std::string::npos || line.find("initialize:") != std::string::npos || line.find("set_locale:") != std::string::npos)) {
			skip_at = true;
			continue;
		}
		if (line.rfind("PulseAudio ERR", 0) == 0 || line.rfind("ALSA lib", 0) == 0)
			continue;
		lines.push_back(line);
	}
	return lines;
}

} // namespace varlo_test
