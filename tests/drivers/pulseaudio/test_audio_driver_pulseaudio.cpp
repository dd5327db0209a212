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
#include "support/loopback_socket.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

using varlo_audio_test::Feed;
using varlo_audio_test::Played;

class PulseProbe : public AudioDriverPulseAudio {
public:
	uint64_t mix_amount() const { return _mix_amount; }
	unsigned int period() const { return buffer_size; }
	bool exited() const { return thread_exited; }
};

class PulseOutput : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;
	// The settings the drivers read their latency from.
	Globals *globals = nullptr;
	varlo_test::PulseServer pulse;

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
		pulse.stop();
		unsetenv("PULSE_SERVER");
		unsetenv("PULSE_COOKIE");
	}

	std::string pactl(const std::string &p_args) { return pulse.pactl(p_args); }

	// Starts the daemon with its null sink "varlo_null" and waits until it
	// serves; a failure names what is missing.
	void start_daemon() {
		std::string fault = pulse.start(dir);
		ASSERT_EQ(fault, "");
	}

	// Records the null sink's monitor and waits until the recording stream
	// exists.
	void start_recorder() {
		std::string fault = pulse.start_recorder();
		ASSERT_EQ(fault, "");
	}

	// d plays p_feed in periods of 2048 frames until it has asked for one.
	void start_feed(PulseProbe &d, Feed &p_feed) {
		p_feed.period = 2048;
		AudioDriverSW::set_mix_func(Feed::mix, &p_feed);
		ASSERT_EQ(d.init(), OK);
		d.start();
		ASSERT_TRUE(p_feed.wait_calls(1));
	}

	// pactl's answer to p_args once it has p_lines lines, or its last answer
	// after 5 s: a server that was stopped handles what its clients did
	// meanwhile in its own time.
	std::string pactl_settles(const std::string &p_args, long p_lines) {
		std::string answer = pactl(p_args);
		for (int i = 0; i < 100 && std::count(answer.begin(), answer.end(), '\n') != p_lines; i++) {
			usleep(50000);
			answer = pactl(p_args);
		}
		return answer;
	}

	// Seconds p_body takes.
	static double seconds_of(const std::function<void()> &p_body) {
		auto begin = std::chrono::steady_clock::now();
		p_body();
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
	}

	Played recorded() {
		std::vector<int16_t> samples = pulse.recording();
		int64_t frames = samples.size() / 2;
		samples.resize(frames * 2 + 2);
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
	pulse.stop_recorder();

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
	PulseProbe d;
	// Capturing before the thread exists, which is what orders the two.
	varlo_test::OutputCapture cap;
	start_feed(d, feed);
	if (HasFatalFailure())
		return;
	pulse.stop();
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

// A server that stopped (SIGSTOP) still has its socket but takes no more
// frames: the stream's room runs out and the output thread waits for the
// server; finish ends it within one turn of that wait all the same, well
// inside finish's second (the thread is not left to itself, which would
// report). The time is checked with three times that second to spare for
// a loaded machine; a finish that waited for the server would return only
// once the server goes on again, ten seconds later.
TEST_F(PulseOutput, FinishReturnsWithinASecondWhenTheServerTakesNoFrames) {
	start_daemon();
	if (HasFatalFailure())
		return;
	Feed feed;
	PulseProbe d;
	start_feed(d, feed);
	if (HasFatalFailure())
		return;
	ASSERT_TRUE(pulse.set_stopped(true));
	// The stream's two seconds fill up, then the feed stalls.
	int calls = -1;
	for (int i = 0; i < 100 && calls != feed.calls.load(); i++) {
		calls = feed.calls.load();
		usleep(500000);
	}
	EXPECT_EQ(feed.calls.load(), calls) << "the stopped server still takes frames";
	varlo_test::Watchdog resume(10, [&]() { pulse.set_stopped(false); });
	varlo_test::OutputCapture cap;
	EXPECT_LT(seconds_of([&]() { d.finish(); }), 3.0);
	EXPECT_TRUE(d.exited());
	EXPECT_EQ(cap.text(), "");
	resume.finish();
	// Disconnected: the server, going on, lists no stream of ours.
	EXPECT_EQ(pactl_settles("list short sink-inputs", 0), "");
}

// A server that stopped before the driver connects accepts the connection
// (the system does that for it) and never answers: init gives up after the
// five seconds it waits for an answer, and the platform tries ALSA. The
// time is checked with three times those seconds to spare for a loaded
// machine; an init without a limit would wait until the server goes on
// again, thirty seconds later, and then succeed.
TEST_F(PulseOutput, InitGivesUpOnAServerThatDoesNotAnswer) {
	start_daemon();
	if (HasFatalFailure())
		return;
	const std::string clients = pactl("list short clients");
	ASSERT_TRUE(pulse.set_stopped(true));
	varlo_test::Watchdog resume(30, [&]() { pulse.set_stopped(false); });
	PulseProbe d;
	varlo_test::OutputCapture cap;
	Error err = OK;
	double seconds = seconds_of([&]() { err = d.init(); });
	EXPECT_EQ(err, ERR_CANT_OPEN);
	EXPECT_GE(seconds, 4.9);
	EXPECT_LT(seconds, 15.0);
	const std::string line = "PulseAudio ERR: Timeout\n";
	EXPECT_EQ(cap.text().substr(0, line.size()), line);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' pulse == nullptr ' is true. returned: ERR_CANT_OPEN" });
	resume.finish();
	cap.take();
	d.finish();
	EXPECT_EQ(cap.text(), "");
	// Nothing of the attempt is left connected once the server goes on
	// (pactl sees only itself, as before).
	const std::string after = pactl_settles("list short clients", std::count(clients.begin(), clients.end(), '\n'));
	EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(clients.begin(), clients.end(), '\n')) << after;
}

// Start-up asks whether a server is there, then opens the stream on it. On
// a server that stopped the two wait once between them: the question takes
// the whole wait and counts the server as there, and init, right after,
// gives up at once with the report it always gave. The carried wait is
// init's only: once the server goes on, the question and init find it.
TEST_F(PulseOutput, QuestionAndInitWaitOnceInAllForAServerThatDoesNotAnswer) {
	start_daemon();
	if (HasFatalFailure())
		return;
	ASSERT_TRUE(pulse.set_stopped(true));
	varlo_test::Watchdog resume(30, [&]() { pulse.set_stopped(false); });
	PulseProbe d;
	varlo_test::OutputCapture cap;
	bool there = false;
	Error err = OK;
	const double seconds = seconds_of([&]() {
		there = d.has_device();
		err = d.init();
	});
	EXPECT_TRUE(there);
	EXPECT_EQ(err, ERR_CANT_OPEN);
	// One wait of five seconds, with three to spare for a loaded machine:
	// a wait of each would take ten.
	EXPECT_GE(seconds, 4.9);
	EXPECT_LT(seconds, 8.0);
	const std::string line = "PulseAudio ERR: Timeout\n";
	EXPECT_EQ(cap.text().substr(0, line.size()), line);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' pulse == nullptr ' is true. returned: ERR_CANT_OPEN" });
	resume.finish();
	cap.take();

	EXPECT_TRUE(d.has_device());
	EXPECT_EQ(d.init(), OK);
	d.finish();
	EXPECT_EQ(cap.text(), "");
}
