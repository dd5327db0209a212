/*************************************************************************/
/*  test_audio_driver_alsa.cpp                                           */
/*************************************************************************/
// The ALSA driver plays into a device of the test's own: ALSA_CONFIG_PATH
// names a configuration whose "default" is the "file" plugin writing a WAV
// (over the "null" device), which is then read back sample by sample.

#include "drivers/alsa/audio_driver_alsa.h"

#include "core/globals.h"
#include "drivers/audio_test_feed.h"
#include "support/loopback_socket.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

namespace {

using varlo_audio_test::Feed;
using varlo_audio_test::Played;

class AlsaProbe : public AudioDriverALSA {
public:
	uint64_t mix_amount() const { return _mix_amount; }
	uint64_t period() const { return buffer_size; }
	bool exited() const { return thread_exited; }
};

class AlsaOutput : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;
	// The settings the drivers read their latency from.
	Globals *globals = nullptr;
	int configs = 0;

	void SetUp() override {
		ASSERT_TRUE(scratch.make("varlo_alsa_")) << "no scratch directory under /tmp";
		dir = scratch.path();
		globals = memnew(Globals);
		AudioDriverSW::set_mix_func(nullptr, nullptr);
	}
	void TearDown() override {
		AudioDriverSW::set_mix_func(nullptr, nullptr);
		if (globals)
			memdelete(globals);
		unsetenv("ALSA_CONFIG_PATH");
	}

	// Makes p_config the whole ALSA configuration of this process. ALSA
	// keeps the configuration it read until the path or the file's time
	// changes, so every configuration gets a file of its own; and the one
	// read is dropped, since a new file that got the inode of the last
	// test's within the same second passes for it.
	void use_config(const std::string &p_config) {
		std::string path = dir + "/asound" + std::to_string(configs++) + ".conf";
		std::ofstream(path) << p_config;
		setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
		snd_config_update_free_global();
	}
	std::string wav_path() const { return dir + "/out.wav"; }
	void use_wav_device() {
		use_config("pcm.!default {\n"
				   "  type file\n"
				   "  slave.pcm { type null }\n"
				   "  file \"" +
				wav_path() + "\"\n"
							 "  format \"wav\"\n"
							 "}\n");
	}
	// Whether this process still has the WAV open.
	bool wav_open() const {
		DIR *fds = opendir("/proc/self/fd");
		bool found = false;
		while (struct dirent *e = readdir(fds)) {
			char target[4096];
			ssize_t len = readlinkat(dirfd(fds), e->d_name, target, sizeof(target) - 1);
			if (len > 0 && std::string(target, len) == wav_path())
				found = true;
		}
		closedir(fds);
		return found;
	}
	long long wav_size() const {
		struct stat st;
		return stat(wav_path().c_str(), &st) == 0 ? (long long)st.st_size : -1;
	}
};

// What the process wrote to its standard error while p_body ran (the sound
// library writes there directly, past the engine's printing).
std::string stderr_of(const std::function<void()> &p_body) {
	char tmpl[] = "/tmp/varlo_alsa_err_XXXXXX";
	int fd = mkstemp(tmpl);
	if (fd < 0)
		return "(no scratch file)";
	unlink(tmpl);
	fflush(stderr);
	int saved = dup(2);
	dup2(fd, 2);
	p_body();
	fflush(stderr);
	dup2(saved, 2);
	close(saved);
	std::string text;
	char buf[4096];
	lseek(fd, 0, SEEK_SET);
	ssize_t n;
	while ((n = read(fd, buf, sizeof(buf))) > 0)
		text.append(buf, n);
	close(fd);
	return text;
}

// The threads of this process as the system lists them: an ended thread is
// gone from the list whether or not it was joined yet.
std::set<std::string> alsa_threads() {
	std::set<std::string> tids;
	DIR *tasks = opendir("/proc/self/task");
	while (struct dirent *e = readdir(tasks))
		if (e->d_name[0] != '.')
			tids.insert(e->d_name);
	closedir(tasks);
	return tids;
}

// Waits until the pipe p_reader reads from holds bytes and has not taken
// more for 200 ms: its writer waits on it. False after 20 s.
bool alsa_pipe_stalls(int p_reader) {
	for (int i = 0; i < 100; i++) {
		int before = 0, after = 0;
		ioctl(p_reader, FIONREAD, &before);
		usleep(200000);
		ioctl(p_reader, FIONREAD, &after);
		if (before > 0 && after == before)
			return true;
	}
	return false;
}

uint32_t le32(const std::string &p_bytes, size_t p_at) {
	const unsigned char *b = (const unsigned char *)p_bytes.data() + p_at;
	return b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
}

uint16_t le16(const std::string &p_bytes, size_t p_at) {
	const unsigned char *b = (const unsigned char *)p_bytes.data() + p_at;
	return b[0] | (b[1] << 8);
}

} // namespace

TEST_F(AlsaOutput, PlaysSilenceUntilStartThenEveryPeriodOfTheMixer) {
	struct Row {
		int latency_ms; // 0: the setting is left unset
		uint32_t period;
	};
	const Row rows[] = { { 0, 2048 }, { 10, 512 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.latency_ms);
		if (r.latency_ms)
			globals->set("audio/output_latency", r.latency_ms);
		else if (globals->has("audio/output_latency"))
			globals->clear("audio/output_latency");
		use_wav_device();
		unlink(wav_path().c_str());

		Feed feed;
		feed.period = r.period;
		// The null device takes frames as fast as they come.
		feed.pace_usec = 2000;
		AudioDriverSW::set_mix_func(Feed::mix, &feed);

		AlsaProbe d;
		ASSERT_EQ(d.init(), OK);
		EXPECT_EQ(d.get_mix_rate(), 44100);
		EXPECT_EQ(d.get_output_format(), AudioDriverSW::OUTPUT_STEREO);
		EXPECT_EQ(d.period(), r.period);

		// At least one silent period reaches the file before the mixer is
		// asked for anything.
		const long long header = 44;
		for (int i = 0; i < 2000 && wav_size() < header + r.period * 4; i++)
			usleep(10000);
		EXPECT_EQ(feed.calls.load(), 0);
		d.start();
		ASSERT_TRUE(feed.wait_calls(6)) << "the driver asked the mixer for " << feed.calls.load() << " periods";
		d.finish();
		EXPECT_TRUE(d.exited());

		const int64_t mixed = (int64_t)feed.calls.load() * r.period;
		EXPECT_EQ(feed.wrong_length.load(), 0);
		EXPECT_EQ(d.mix_amount(), (uint64_t)mixed);

		std::ifstream in(wav_path(), std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		std::string wav = ss.str();
		ASSERT_GE(wav.size(), (size_t)header);
		EXPECT_EQ(wav.substr(0, 4), "RIFF");
		EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
		EXPECT_EQ(le16(wav, 20), 1); // integer samples
		EXPECT_EQ(le16(wav, 22), 2); // channels
		EXPECT_EQ(le32(wav, 24), 44100u);
		EXPECT_EQ(le16(wav, 34), 16); // bits per sample
		EXPECT_EQ(wav.substr(36, 4), "data");
		ASSERT_EQ(le32(wav, 40), wav.size() - header);

		int64_t frames = (wav.size() - header) / 4;
		std::vector<int16_t> samples(frames * 2 + 2);
		memcpy(samples.data(), wav.data() + header, frames * 4);
		Played p = varlo_audio_test::read_played(samples.data(), frames);
		EXPECT_EQ(p.fault, "");
		EXPECT_GE(p.silence_before, (int64_t)r.period);
		EXPECT_EQ(p.silence_before % r.period, 0);
		// Whole periods, in order; the last one mixed may have been stopped
		// before its write.
		EXPECT_EQ(p.feed % r.period, 0);
		EXPECT_GE(p.feed, mixed - r.period);
		EXPECT_LE(p.feed, mixed);
		EXPECT_EQ(p.silence_after, 0);
		AudioDriverSW::set_mix_func(nullptr, nullptr);
	}
}

TEST_F(AlsaOutput, LockHoldsTheMixerBackAndIsRecursive) {
	use_wav_device();
	Feed feed;
	feed.period = 2048;
	feed.pace_usec = 2000;
	AudioDriverSW::set_mix_func(Feed::mix, &feed);

	AlsaProbe d;
	ASSERT_EQ(d.init(), OK);
	d.start();
	ASSERT_TRUE(feed.wait_calls(2));
	d.lock();
	d.lock();
	int held = feed.calls.load();
	usleep(100000); // some fifty periods' time
	EXPECT_EQ(feed.calls.load(), held);
	d.unlock();
	d.unlock();
	EXPECT_TRUE(feed.wait_calls(held + 2));
	d.finish();

	// After finish the lock is gone: nothing to take, nothing to wait for.
	d.lock();
	d.lock();
	d.unlock();
	d.unlock();
	d.finish();
}

TEST_F(AlsaOutput, DeviceThatCannotBeUsedFailsInitAndLeavesNothingToFinish) {
	struct Row {
		const char *name;
		const char *config;
		const char *printed;
	};
	const Row rows[] = {
		{ "no default device", "", "" },
		// Every frame of this device has one channel: two are refused.
		{ "one channel only",
				"pcm.!default { type multi; slaves.a { pcm { type null } channels 1 } bindings.0 { slave a; channel 0 } }\n",
				"ALSA ERR: Invalid argument\n" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		use_config(r.config);
		AlsaProbe d;
		// Before init the lock does nothing.
		d.lock();
		d.unlock();
		varlo_test::OutputCapture cap;
		EXPECT_EQ(d.init(), ERR_CANT_OPEN);
		std::string text = cap.text();
		EXPECT_EQ(text.substr(0, strlen(r.printed)), r.printed);
		EXPECT_EQ(text.find("ALSA ERR: ", strlen(r.printed)), std::string::npos);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' status < 0 ' is true. returned: ERR_CANT_OPEN" });
		cap.take();
		d.lock();
		d.unlock();
		d.finish();
		EXPECT_EQ(cap.text(), "");
	}
}

// Asking for the device prints nothing, neither through the engine nor
// from the library itself; a device that is there but refuses the format
// is there (init then reports why it cannot be used).
TEST_F(AlsaOutput, HasDeviceAsksWithoutAWord) {
	struct Row {
		const char *name;
		const char *config; // null: the WAV device
		bool there;
	};
	const Row rows[] = {
		{ "no default device", "", false },
		{ "no such card", "pcm.!default { type hw card 99 }\n", false },
		{ "a WAV file", nullptr, true },
		{ "one channel only",
				"pcm.!default { type multi; slaves.a { pcm { type null } channels 1 } bindings.0 { slave a; channel 0 } }\n",
				true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		if (r.config)
			use_config(r.config);
		else
			use_wav_device();
		AlsaProbe d;
		varlo_test::OutputCapture cap;
		bool there = !r.there;
		EXPECT_EQ(stderr_of([&]() { there = d.has_device(); }), "");
		EXPECT_EQ(there, r.there);
		EXPECT_EQ(cap.text(), "");
		d.finish();
	}
}

TEST_F(AlsaOutput, ThreadThatCannotStartLeavesTheDeviceClosed) {
	use_wav_device();
	AlsaProbe d;
	{
		varlo_audio_test::NoThreads no_threads;
		varlo_test::OutputCapture cap;
		EXPECT_EQ(d.init(), ERR_CANT_CREATE);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !thread ' is true. returned: ERR_CANT_CREATE" });
	}
	// Closed: nobody else would close it, finish keys on the thread.
	EXPECT_FALSE(wav_open());
	EXPECT_EQ(wav_size(), 44);
	varlo_test::OutputCapture cap;
	d.lock();
	d.unlock();
	d.finish();
	EXPECT_EQ(cap.text(), "");
}

TEST_F(AlsaOutput, DestroyingARunningDriverStopsItsThread) {
	use_wav_device();
	Feed feed;
	feed.period = 2048;
	feed.pace_usec = 2000;
	AudioDriverSW::set_mix_func(Feed::mix, &feed);
	{
		// The driver itself, not a probe whose destructor would change the
		// object's type under the running thread before the driver's own
		// destructor stops it.
		AudioDriverALSA d;
		ASSERT_EQ(d.init(), OK);
		d.start();
		ASSERT_TRUE(feed.wait_calls(2));
	}
	int calls = feed.calls.load();
	usleep(50000); // some twenty periods' time
	EXPECT_EQ(feed.calls.load(), calls);
	EXPECT_FALSE(wav_open());
}

// The "file" plugin writes into a FIFO whose reading end the test holds
// open and never reads: once the pipe is full, the plugin's own write
// blocks inside the library, where no flag of the driver is looked at.
// finish leaves the thread to itself after a second and returns; the
// driver is gone before the pipe is read, so the thread, once let go, must
// close the device without touching the driver (a use after free otherwise).
// The time is checked with three times that second to spare for a loaded
// machine; a finish that waited for the device would return only once the
// pipe is read, twenty seconds after the test began.
TEST_F(AlsaOutput, FinishReturnsWithinASecondWhenTheDeviceTakesNoFrames) {
	const std::string fifo = dir + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
	ASSERT_GE(reader, 0);
	use_config("pcm.!default { type file; slave.pcm { type null }; file \"" + fifo + "\"; format raw }\n");

	// Reads the pipe to its end, which comes once the device is closed (or
	// for 20 s, when a failed check left the driver playing). It starts once
	// the driver is gone, or after 20 s when finish does not return.
	std::atomic<long long> drained{ 0 };
	varlo_test::Watchdog drain(20, [&]() {
		fcntl(reader, F_SETFL, 0);
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		char buf[65536];
		ssize_t n;
		while (std::chrono::steady_clock::now() < end && (n = read(reader, buf, sizeof(buf))) > 0)
			drained += n;
	});

	Feed feed;
	feed.period = 2048;
	AudioDriverSW::set_mix_func(Feed::mix, &feed);
	const std::set<std::string> threads_before = alsa_threads();
	AudioDriverALSA *d = memnew(AudioDriverALSA);
	ASSERT_EQ(d->init(), OK);
	std::set<std::string> output_thread;
	for (const std::string &tid : alsa_threads())
		if (!threads_before.count(tid))
			output_thread.insert(tid);
	ASSERT_EQ(output_thread.size(), 1u);
	d->start();
	// Silence or the feed, whichever came first, fills the pipe.
	ASSERT_TRUE(alsa_pipe_stalls(reader)) << "the FIFO takes frames: " << feed.calls.load() << " periods";
	EXPECT_EQ(drained.load(), 0);

	varlo_test::OutputCapture cap;
	auto begin = std::chrono::steady_clock::now();
	d->finish();
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
	EXPECT_LT(seconds, 3.0);
	EXPECT_GE(seconds, 0.9);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "The sound device held its output thread past finish's second: the thread is left to close the device and end on its own." });
	// Nothing is mixed after finish, even once the device goes on.
	int calls = feed.calls.load();
	AudioDriverSW::set_mix_func(nullptr, nullptr);
	memdelete(d);

	drain.finish();
	EXPECT_GT(drained.load(), 0);
	EXPECT_EQ(feed.calls.load(), calls);
	const std::string task = "/proc/self/task/" + *output_thread.begin();
	for (int i = 0; i < 2000 && access(task.c_str(), F_OK) == 0; i++)
		usleep(10000);
	EXPECT_NE(access(task.c_str(), F_OK), 0) << "the thread left to itself still runs";
	// A later finish joins the thread that was left.
	AudioDriverALSA later;
	later.finish();
	close(reader);
}

// Another thread takes and releases the lock all along while the driver is
// started and finished again and again: the lock keeps the mixer out while
// it is held, and finish never frees it under that thread.
TEST_F(AlsaOutput, LockFromAnotherThreadDuringFinish) {
	use_wav_device();
	struct Exclusion {
		std::atomic<bool> held{ false };
		std::atomic<int> overlaps{ 0 };
		std::atomic<int> mixes{ 0 };
		static void mix(void *p_userdata, int32_t *p_buffer, int p_frames) {
			Exclusion *e = (Exclusion *)p_userdata;
			if (e->held)
				e->overlaps++;
			memset(p_buffer, 0, sizeof(int32_t) * 2 * p_frames);
			e->mixes++;
		}
	} exclusion;
	AudioDriverSW::set_mix_func(Exclusion::mix, &exclusion);

	AlsaProbe d;
	std::atomic<bool> done{ false };
	std::atomic<int> held{ 0 };
	std::thread locker;
	for (int i = 0; i < 100; i++) {
		SCOPED_TRACE(i);
		if (d.init() != OK) {
			ADD_FAILURE() << "init failed";
			break;
		}
		// From the first init on: before it the lock does nothing, and an
		// unlock after it would release what was never taken.
		if (i == 0) {
			locker = std::thread([&]() {
				while (!done) {
					d.lock();
					exclusion.held = true;
					std::this_thread::yield();
					exclusion.held = false;
					d.unlock();
					held++;
					// Room for the output thread, which a lock taken back at
					// once would starve on a busy machine.
					usleep(20);
				}
			});
		}
		d.start();
		int mixes = exclusion.mixes.load();
		for (int w = 0; w < 100000 && exclusion.mixes.load() < mixes + 2; w++)
			usleep(100);
		EXPECT_GE(exclusion.mixes.load(), mixes + 2);
		d.finish();
	}
	done = true;
	if (locker.joinable())
		locker.join();
	EXPECT_GT(held.load(), 0);
	EXPECT_EQ(exclusion.overlaps.load(), 0);
}
