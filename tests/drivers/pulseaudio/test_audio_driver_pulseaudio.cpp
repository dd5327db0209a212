/*************************************************************************/
/*  test_audio_driver_pulseaudio.cpp                                     */
/*************************************************************************/
// The PulseAudio driver plays to a server the test starts itself: a user
// daemon of its own (private runtime directory and socket) whose only device
// is a null sink at the driver's format, so that what the driver wrote comes
// out of the sink's monitor unchanged and parec records it.

#include "drivers/pulseaudio/audio_driver_pulseaudio.h"

#include "core/globals.h"
#include "drivers/audio_test_feed.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

extern char **environ;

namespace {

using varlo_audio_test::Feed;
using varlo_audio_test::Played;

class PulseProbe : public AudioDriverPulseAudio {
public:
	uint64_t mix_amount() const { return _mix_amount; }
	unsigned int period() const { return buffer_size; }
	bool exited() const { return thread_exited; }
};

// Starts p_argv with its standard output and error going to p_out; 0 when
// it could not be started.
pid_t spawn(const std::vector<std::string> &p_argv, const std::string &p_out) {
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, p_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_adddup2(&actions, 1, 2);
	std::vector<char *> argv;
	for (const std::string &a : p_argv)
		argv.push_back((char *)a.c_str());
	argv.push_back(nullptr);
	pid_t pid = 0;
	int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	return err == 0 ? pid : 0;
}

void stop(pid_t *r_pid) {
	if (*r_pid <= 0)
		return;
	kill(*r_pid, SIGTERM);
	int status;
	waitpid(*r_pid, &status, 0);
	*r_pid = 0;
}

std::string read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

class PulseOutput : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;
	// The settings the drivers read their latency from.
	Globals *globals = nullptr;
	pid_t daemon = 0;
	pid_t recorder = 0;

	void SetUp() override {
		ASSERT_TRUE(scratch.make("varlo_pulse_")) << "no scratch directory under /tmp";
		dir = scratch.path();
		globals = memnew(Globals);
		// Everything of the client side stays in the scratch directory too:
		// the server to talk to and the cookie file libpulse would otherwise
		// make in the user's home.
		setenv("PULSE_SERVER", ("unix:" + dir + "/native").c_str(), 1);
		setenv("PULSE_COOKIE", (dir + "/cookie").c_str(), 1);
		AudioDriverSW::set_mix_func(nullptr, nullptr);
	}

	void TearDown() override {
		AudioDriverSW::set_mix_func(nullptr, nullptr);
		if (globals)
			memdelete(globals);
		stop(&recorder);
		stop(&daemon);
		unsetenv("PULSE_SERVER");
		unsetenv("PULSE_COOKIE");
	}

	std::string pactl(const std::string &p_args) {
		int status;
		return varlo_test::run_command("pactl " + p_args + " 2>&1", &status);
	}

	// Starts the daemon with its null sink "varlo_null" and waits until it
	// serves; a failure names what is missing.
	void start_daemon() {
		std::string runtime = dir + "/runtime";
		mkdir(runtime.c_str(), 0700);
		std::string home = "HOME=" + dir;
		// Under timeout, so that a test that dies before its tear-down
		// leaves no daemon behind for long.
		daemon = spawn({ "timeout", "300", "env", home, "XDG_RUNTIME_DIR=" + runtime, "PULSE_RUNTIME_PATH=" + runtime,
							   "PULSE_STATE_PATH=" + runtime, "pulseaudio", "-n", "--daemonize=no", "--system=false",
							   "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no", "--high-priority=no",
							   "--log-target=stderr",
							   "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + dir + "/native",
							   "-L", "module-null-sink sink_name=varlo_null format=s16le rate=44100 channels=2" },
				dir + "/daemon.log");
		ASSERT_NE(daemon, 0) << "timeout and env (coreutils) could not be started";
		std::string info;
		for (int i = 0; i < 300; i++) {
			int status;
			if (waitpid(daemon, &status, WNOHANG) == daemon) {
				daemon = 0;
				FAIL() << "the PulseAudio daemon ended at once (is the package pulseaudio installed? "
						  "tools/install_deps.sh installs it); its log:\n"
					   << read_file(dir + "/daemon.log");
			}
			info = pactl("info");
			if (info.find("Default Sink: varlo_null") != std::string::npos)
				return;
			usleep(50000);
		}
		FAIL() << "the PulseAudio daemon does not serve after 15 s (pactl, of the package "
				  "pulseaudio-utils, says: "
			   << info << "); its log:\n"
			   << read_file(dir + "/daemon.log");
	}

	// Records the null sink's monitor into rec.raw and waits until the
	// recording stream exists.
	void start_recorder() {
		recorder = spawn({ "parec", "-d", "varlo_null.monitor", "--format=s16le", "--rate=44100", "--channels=2",
								 "--raw", "--latency-msec=20" },
				dir + "/rec.raw");
		ASSERT_NE(recorder, 0) << "parec could not be started (package pulseaudio-utils, tools/install_deps.sh)";
		for (int i = 0; i < 300; i++) {
			if (!pactl("list short source-outputs").empty())
				return;
			usleep(50000);
		}
		FAIL() << "parec did not start recording after 15 s";
	}

	Played recorded() {
		std::string raw = read_file(dir + "/rec.raw");
		int64_t frames = raw.size() / 4;
		std::vector<int16_t> samples(frames * 2 + 2);
		memcpy(samples.data(), raw.data(), frames * 4);
		return varlo_audio_test::read_played(samples.data(), frames);
	}
};

} // namespace

TEST_F(PulseOutput, StreamGetsSilenceUntilStartThenEveryPeriodOfTheMixer) {
	start_daemon();
	if (HasFatalFailure())
		return;
	start_recorder();
	if (HasFatalFailure())
		return;

	Feed feed;
	feed.period = 2048;
	AudioDriverSW::set_mix_func(Feed::mix, &feed);
	PulseProbe d;
	ASSERT_EQ(d.init(), OK);
	EXPECT_EQ(d.get_mix_rate(), 44100);
	EXPECT_EQ(d.get_output_format(), AudioDriverSW::OUTPUT_STEREO);
	// 2048 frames of 2 samples of 2 bytes: 8192 bytes a write.
	EXPECT_EQ(d.period(), 2048u);
	usleep(200000);
	EXPECT_EQ(feed.calls.load(), 0);
	d.start();

	// The server holds two seconds of the stream before it plays any.
	const int64_t wanted = 6 * 2048;
	Played p;
	for (int i = 0; i < 200; i++) {
		p = recorded();
		if (!p.fault.empty() || p.feed >= wanted)
			break;
		usleep(100000);
	}
	d.finish();
	EXPECT_TRUE(d.exited());
	stop(&recorder);

	p = recorded();
	EXPECT_EQ(p.fault, "");
	EXPECT_GE(p.silence_before, 1);
	EXPECT_GE(p.feed, wanted);
	const int64_t mixed = (int64_t)feed.calls.load() * 2048;
	EXPECT_LE(p.feed, mixed);
	EXPECT_EQ(feed.wrong_length.load(), 0);
	EXPECT_EQ(d.mix_amount(), (uint64_t)mixed);
}

TEST_F(PulseOutput, NoServerFailsInitAndLeavesNothingToFinish) {
	// PULSE_SERVER names a socket nobody listens on.
	PulseProbe d;
	d.lock();
	d.unlock();
	varlo_test::OutputCapture cap;
	EXPECT_EQ(d.init(), ERR_CANT_OPEN);
	std::string line = "PulseAudio ERR: Connection refused\n";
	EXPECT_EQ(cap.text().substr(0, line.size()), line);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' pulse == nullptr ' is true. returned: ERR_CANT_OPEN" });
	cap.take();
	d.lock();
	d.unlock();
	d.finish();
	EXPECT_EQ(cap.text(), "");
}

// The question whether a server is there prints nothing and leaves
// nothing open: no server gives false, the test's daemon true.
TEST_F(PulseOutput, HasDeviceIsWhetherAServerAnswers) {
	for (bool serving : { false, true }) {
		SCOPED_TRACE(serving ? "serving" : "no server");
		if (serving) {
			start_daemon();
			if (HasFatalFailure())
				return;
		}
		const std::string clients = serving ? pactl("list short clients") : std::string();
		PulseProbe d;
		varlo_test::OutputCapture cap;
		EXPECT_EQ(d.has_device(), serving);
		EXPECT_EQ(cap.text(), "");
		// The asking connection is closed again (pactl sees only itself).
		if (serving) {
			const std::string after = pactl("list short clients");
			EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(clients.begin(), clients.end(), '\n')) << after;
		}
		d.finish();
	}
}

TEST_F(PulseOutput, ThreadThatCannotStartLeavesNoStream) {
	start_daemon();
	if (HasFatalFailure())
		return;
	PulseProbe d;
	{
		varlo_audio_test::NoThreads no_threads;
		varlo_test::OutputCapture cap;
		EXPECT_EQ(d.init(), ERR_CANT_CREATE);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !thread ' is true. returned: ERR_CANT_CREATE" });
	}
	// Disconnected: nobody else would free the stream, finish keys on the
	// thread.
	EXPECT_EQ(pactl("list short sink-inputs"), "");
	varlo_test::OutputCapture cap;
	d.lock();
	d.unlock();
	d.finish();
	EXPECT_EQ(cap.text(), "");
}

TEST_F(PulseOutput, LostServerEndsTheThreadWithItsMessage) {
	start_daemon();
	if (HasFatalFailure())
		return;
	Feed feed;
	feed.period = 2048;
	AudioDriverSW::set_mix_func(Feed::mix, &feed);
	PulseProbe d;
	// Capturing before the thread exists, which is what orders the two.
	varlo_test::OutputCapture cap;
	ASSERT_EQ(d.init(), OK);
	d.start();
	ASSERT_TRUE(feed.wait_calls(1));
	stop(&daemon);
	for (int i = 0; i < 2000 && !d.exited(); i++)
		usleep(10000);
	ASSERT_TRUE(d.exited()) << "the output thread still runs 20 s after its server ended";
	EXPECT_EQ(cap.text(), "PulseAudio failed and can't recover: Connection terminated\n");
	// No more mixing once the thread is gone; finish still releases all.
	int calls = feed.calls.load();
	usleep(100000);
	EXPECT_EQ(feed.calls.load(), calls);
	d.finish();
	d.lock();
	d.unlock();
}
