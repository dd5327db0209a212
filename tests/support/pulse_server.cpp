/*************************************************************************/
/*  pulse_server.cpp                                                     */
/*************************************************************************/
#include "support/pulse_server.h"

#include "support/test_env.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Declared at global scope so that it names the C library's variable; inside varlo_test it would
// be another one.
extern char **environ;

namespace varlo_test {

namespace {

// Starts p_argv with standard output and error going to p_out; 0 when it
// could not be started.
pid_t pulse_spawn(const std::vector<std::string> &p_argv, const std::string &p_out) {
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, p_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	// File actions run in the order they were added: 1 must already be the output file when it is
	// copied to 2. Both then share one file offset and do not overwrite each other.
	posix_spawn_file_actions_adddup2(&actions, 1, 2);
	std::vector<char *> argv;
	// The pointers borrow the strings of p_argv, which outlive the spawn call.
	for (const std::string &a : p_argv)
		argv.push_back((char *)a.c_str());
	argv.push_back(nullptr);
	pid_t pid = 0;
	// The error comes back as the result, not in errno. It concerns the first program only: when
	// env later fails to find the program it should run, that shows as an early exit of the child.
	int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	return err == 0 ? pid : 0;
}

void pulse_end(pid_t *r_pid) {
	// A pid of 0 must not reach kill, which would signal the test's whole process group.
	if (*r_pid <= 0)
		return;
	kill(*r_pid, SIGTERM);
	int status;
	// Waiting reaps the child and ensures it writes no more to its output file once this returns.
	// Clearing the pid makes a second call do nothing.
	waitpid(*r_pid, &status, 0);
	*r_pid = 0;
}

std::string pulse_read(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

} // namespace

std::vector<std::string> PulseServer::environment() const {
	return { "PULSE_SERVER=unix:" + dir + "/native", "PULSE_COOKIE=" + dir + "/cookie" };
}

std::string PulseServer::pactl(const std::string &p_args) const {
	int status;
	// Error text is merged into the output because the exit status is dropped; start quotes that
	// text when it gives up. p_args passes through a shell, so quoting is up to the caller.
	return run_command("env PULSE_SERVER=unix:" + dir + "/native PULSE_COOKIE=" + dir + "/cookie pactl " + p_args + " 2>&1", &status);
}

std::string PulseServer::start(const std::string &p_dir) {
	dir = p_dir;
	std::string runtime = dir + "/runtime";
	mkdir(runtime.c_str(), 0700);
	// Under timeout, so that a test that dies before its tear-down leaves
	// no daemon behind for long.
	daemon = pulse_spawn({ "timeout", "300", "env", "HOME=" + dir, "XDG_RUNTIME_DIR=" + runtime, "PULSE_RUNTIME_PATH=" + runtime,
								 "PULSE_STATE_PATH=" + runtime, "pulseaudio", "-n", "--daemonize=no", "--system=false",
								 "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no", "--high-priority=no",
								 "--log-target=stderr",
								 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + dir + "/native",
								 "-L", "module-null-sink sink_name=varlo_null format=s16le rate=44100 channels=2 norewinds=1" },
			dir + "/daemon.log");
	if (!daemon)
		return "timeout and env (coreutils) could not be started";
	std::string info;
	// 300 rounds of 50 ms make the 15 s, not counting the time pactl itself takes. When they run
	// out, daemon stays set, so stop still ends the process.
	for (int i = 0; i < 300; i++) {
		int status;
		if (waitpid(daemon, &status, WNOHANG) == daemon) {
			// waitpid has already reaped the process, so its pid may be reused and stop must not
			// signal it.
			daemon = 0;
			return "the PulseAudio daemon ended at once (package pulseaudio, tools/install_deps.sh); its log:\n" + pulse_read(dir + "/daemon.log");
		}
		info = pactl("info");
		// Waiting for the sink's name, not just for an answer, ensures that the null sink is
		// loaded and is where clients play by default.
		if (info.find("Default Sink: varlo_null") != std::string::npos)
			return "";
		usleep(50000);
	}
	return "the PulseAudio daemon does not serve after 15 s (pactl says: " + info + "); its log:\n" + pulse_read(dir + "/daemon.log");
}

std::string PulseServer::start_recorder() {
	// With --raw parec writes bare samples to its standard output, which pulse_spawn sends to
	// rec.raw. Each start empties that file.
	recorder = pulse_spawn({ "env", "PULSE_SERVER=unix:" + dir + "/native", "PULSE_COOKIE=" + dir + "/cookie", "parec", "-d", "varlo_null.monitor",
								   "--format=s16le", "--rate=44100", "--channels=2", "--raw", "--latency-msec=20" },
			dir + "/rec.raw");
	if (!recorder)
		return "parec could not be started (package pulseaudio-utils, tools/install_deps.sh)";
	for (int i = 0; i < 300; i++) {
		if (!pactl("list short source-outputs").empty())
			return "";
		usleep(50000);
	}
	return "parec did not start recording after 15 s";
}

void PulseServer::stop_recorder() {
	pulse_end(&recorder);
}

void PulseServer::stop_recorder_after_drain() {
	struct stat st;
	const std::string path = dir + "/rec.raw";
	const off_t from = stat(path.c_str(), &st) == 0 ? st.st_size : 0;
	// 22050 frames of 4 bytes (two 16-bit channels) are 88200 bytes. A file that holds 100000
	// bytes at the call must reach 188200.
	const off_t half_second = 44100 / 2 * 4;
	for (int i = 0; i < 3000 && recorder > 0; i++) {
		if (stat(path.c_str(), &st) == 0 && st.st_size >= from + half_second)
			break;
		usleep(10000);
	}
	pulse_end(&recorder);
}

void PulseServer::stop() {
	// A stopped daemon would keep the signal that ends it pending for good.
	set_stopped(false);
	// The recorder goes first, as it is a client of the daemon.
	pulse_end(&recorder);
	pulse_end(&daemon);
}

bool PulseServer::set_stopped(bool p_stopped) {
	if (!p_stopped) {
		// Resuming when nothing is stopped sends no signal and still tells whether there is a
		// daemon.
		if (stopped > 0)
			kill(stopped, SIGCONT);
		stopped = 0;
		return daemon > 0;
	}
	if (daemon <= 0)
		return false;
	// The time limit runs the daemon as its one child (env replaced itself).
	std::istringstream children(pulse_read("/proc/" + std::to_string(daemon) + "/task/" + std::to_string(daemon) + "/children"));
	pid_t pid = 0;
	// An empty or unreadable list fails the extraction and gives false. Only the child is stopped;
	// the time limit in front of it keeps counting.
	if (!(children >> pid) || pid <= 0 || kill(pid, SIGSTOP) != 0)
		return false;
	stopped = pid;
	return true;
}

std::vector<int16_t> PulseServer::recording() const {
	std::string raw = pulse_read(dir + "/rec.raw");
	// An odd last byte, as parec may leave while still writing, is dropped: 7 bytes give 3
	// samples.
	std::vector<int16_t> samples(raw.size() / 2);
	if (!samples.empty())
		memcpy(samples.data(), raw.data(), samples.size() * 2);
	return samples;
}

} // namespace varlo_test
