/*************************************************************************/
/*  test_e2e_gone_reader.cpp                                             */
/*************************************************************************/
// The built program writing into pipes whose reader has gone: its standard
// output piped into a reader that ended, and its sound device (ALSA's file
// plugin) piping the sound into a program that ended. Either ended the game
// with SIGPIPE's default (status 141); the writes now fail and the game runs
// to its end.

#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct GoneReaderRun {
	bool started = false;
	bool timed_out = false;
	int exit_code = -1; // 128 + signal when a signal ended it
	std::string out, err;
};

std::string gone_reader_read(const std::string &p_path) {
	std::ifstream f(p_path, std::ios::binary);
	std::stringstream ss;
	ss << f.rdbuf();
	return ss.str();
}

// Runs `varlo` with p_args in p_dir (also its HOME and runtime folder) with
// SIGPIPE at its default, as a shell starts a program (this test program
// ignores it, and an ignored signal stays ignored across exec). Its
// standard output is a pipe whose read end is closed before it starts when
// p_out_gone, else a file; its standard error a file. On p_display (empty:
// none) the leak checker of a sanitizer build is off (the GL context's
// blocks); p_environment adds "NAME=value" entries. Killed after two
// minutes.
GoneReaderRun gone_reader_run(const std::vector<std::string> &p_args, const std::string &p_dir, const std::string &p_display, const std::vector<std::string> &p_environment, bool p_out_gone) {
	GoneReaderRun result;
	// Everything the child needs is made before the fork.
	std::vector<std::string> env;
	const char *const dropped[] = { "DISPLAY=", "HOME=", "XDG_RUNTIME_DIR=", "PULSE_SERVER=", "ALSA_CONFIG_PATH=", "ASAN_OPTIONS=" };
	std::string asan;
	for (char **e = environ; e && *e; e++) {
		const std::string entry = *e;
		bool drop = false;
		for (const char *name : dropped)
			drop = drop || entry.compare(0, strlen(name), name) == 0;
		if (entry.compare(0, 13, "ASAN_OPTIONS=") == 0)
			asan = entry;
		if (!drop)
			env.push_back(entry);
	}
	env.push_back("HOME=" + p_dir);
	env.push_back("XDG_RUNTIME_DIR=" + p_dir);
	if (!p_display.empty()) {
		env.push_back("DISPLAY=" + p_display);
		asan = (asan.empty() ? "ASAN_OPTIONS=" : asan + ":") + "detect_leaks=0";
	}
	if (!asan.empty())
		env.push_back(asan);
	env.insert(env.end(), p_environment.begin(), p_environment.end());
	std::vector<char *> envp;
	for (std::string &e : env)
		envp.push_back(&e[0]);
	envp.push_back(nullptr);
	std::vector<std::string> words = { VARLO_PROGRAM_PATH };
	words.insert(words.end(), p_args.begin(), p_args.end());
	std::vector<char *> argv;
	for (std::string &w : words)
		argv.push_back(&w[0]);
	argv.push_back(nullptr);
	struct sigaction pipe_default;
	memset(&pipe_default, 0, sizeof(pipe_default));
	pipe_default.sa_handler = SIG_DFL;
	sigemptyset(&pipe_default.sa_mask);

	const std::string out_path = p_dir + "/out.txt", err_path = p_dir + "/err.txt";
	int out_fd = -1;
	if (p_out_gone) {
		int fds[2];
		if (pipe2(fds, O_CLOEXEC) != 0)
			return result;
		// No reader from the start: every write of the program meets none.
		close(fds[0]);
		out_fd = fds[1];
	} else {
		out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	}
	const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	const int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
	if (out_fd < 0 || err_fd < 0 || in_fd < 0)
		return result;

	const pid_t pid = fork();
	if (pid == 0) {
		// A group of its own, so a time-out kills whatever it started too.
		setpgid(0, 0);
		sigaction(SIGPIPE, &pipe_default, nullptr);
		if (chdir(p_dir.c_str()) == 0 && dup2(in_fd, 0) >= 0 && dup2(out_fd, 1) >= 0 && dup2(err_fd, 2) >= 0)
			execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	close(out_fd);
	close(err_fd);
	close(in_fd);
	if (pid < 0)
		return result;
	setpgid(pid, pid);
	result.started = true;

	timespec start;
	clock_gettime(CLOCK_MONOTONIC, &start);
	int status = 0;
	while (waitpid(pid, &status, WNOHANG) == 0) {
		timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		if (now.tv_sec - start.tv_sec > 120) {
			result.timed_out = true;
			kill(-pid, SIGKILL);
			waitpid(pid, &status, 0);
			break;
		}
		usleep(10000);
	}
	result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1);
	if (!p_out_gone)
		result.out = gone_reader_read(out_path);
	result.err = gone_reader_read(err_path);
	return result;
}

// The script project's main loop prints a line at start, at each of its
// three steps and at its end, all into the gone reader.
TEST(E2EGoneReader, OutputPipedIntoAReaderThatEnded) {
	varlo_test::TempDir dir("varlo_e2e_gone_out_");
	ASSERT_FALSE(dir.path().empty());
	const GoneReaderRun r = gone_reader_run({ "-path", std::string(VARLO_E2E_PROJECTS) + "/script", "-script", "loop.kl" }, dir.path(), "", {}, true);
	ASSERT_TRUE(r.started);
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(r.err, "varlo: no display: DISPLAY is not set, so no window can open. A game needs a desktop or a virtual screen (xvfb-run -a varlo ...); a script given with -script runs without one.\n");
}

// The sound project plays a tone for five seconds through ALSA, whose
// default device is the file plugin piping every period into `true`, which
// ends at once. The game plays on to its end.
TEST(E2EGoneReader, SoundDevicePipedIntoAProgramThatEnded) {
	const std::string display = varlo_test::varlo_test_display();
	ASSERT_NE(display, "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_gone_sound_");
	ASSERT_FALSE(dir.path().empty());
	const std::string config = dir.path() + "/asound.conf";
	std::ofstream(config) << "pcm.!default {\n"
							 "\ttype file\n"
							 "\tslave.pcm \"nowhere\"\n"
							 "\tfile \"|exec true\"\n"
							 "\tformat \"raw\"\n"
							 "}\n"
							 "pcm.nowhere {\n"
							 "\ttype null\n"
							 "}\n";
	const GoneReaderRun r = gone_reader_run({ "-path", std::string(VARLO_E2E_PROJECTS) + "/sound", "-script", "tone.kl", "-ad", "ALSA" }, dir.path(), display, { "ALSA_CONFIG_PATH=" + config }, false);
	ASSERT_TRUE(r.started);
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(r.out, "tone playing\ntone done\n");
}

} // namespace
