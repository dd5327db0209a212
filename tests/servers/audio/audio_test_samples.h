/*************************************************************************/
/*  audio_test_samples.h                                                 */
/*************************************************************************/
#ifndef VARLO_TESTS_SERVERS_AUDIO_AUDIO_TEST_SAMPLES_H
#define VARLO_TESTS_SERVERS_AUDIO_AUDIO_TEST_SAMPLES_H

// The driver and stream doubles the audio tests use, the samples they play: 16-bit frames made from a function of the
// frame index, stored in a sample store, and the frequency and level
// measures the tests read back from mixed output.

#include "servers/audio/audio_driver_output_thread.h"
#include "servers/audio/audio_driver_sw.h"
#include "servers/audio/sample_manager_sw.h"

#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varlo_audio_samples {

// A mono (or, with p_right, stereo) PCM16 sample of p_frames frames whose
// frame i holds p_left(i) (and p_right(i)).
inline RID make_pcm16(SampleManagerSW *p_store, int p_frames, const std::function<int16_t(int)> &p_left, const std::function<int16_t(int)> &p_right = nullptr) {
	bool stereo = (bool)p_right;
	RID s = p_store->sample_create(AS::SAMPLE_FORMAT_PCM16, stereo, p_frames);
	DVector<uint8_t> bytes;
	bytes.resize(p_frames * (stereo ? 4 : 2));
	{
		DVector<uint8_t>::Write w = bytes.write();
		int16_t *d = (int16_t *)w.ptr();
		for (int i = 0; i < p_frames; i++) {
			if (stereo) {
				d[i * 2] = p_left(i);
				d[i * 2 + 1] = p_right(i);
			} else {
				d[i] = p_left(i);
			}
		}
	}
	p_store->sample_set_data(s, bytes);
	return s;
}

// One channel (0 left, 1 right) of interleaved stereo frames.
inline std::vector<double> side(const std::vector<int32_t> &p_frames, int p_side) {
	std::vector<double> out;
	for (size_t i = p_side; i < p_frames.size(); i += 2)
		out.push_back(p_frames[i]);
	return out;
}

// The line an operation kept to the main thread prints when another thread
// calls it (audio_on_main_thread); p_returned as its check writes it, null
// for an operation that returns nothing.
inline std::string main_thread_refusal(const char *p_function, const char *p_returned = nullptr) {
	std::string line = std::string("ERROR: ") + p_function + ": Condition ' !audio_on_main_thread() ' is true.";
	if (p_returned)
		line += std::string(" returned: ") + p_returned;
	return line;
}

// A driver the test pulls by hand, standing in for the driver's thread.
class HandDriver : public AudioDriverSW {
public:
	OutputFormat format = OUTPUT_STEREO;
	int started = 0;

	const char *get_name() const override { return "Hand"; }
	Error init() override { return OK; }
	void start() override { started++; }
	int get_mix_rate() const override { return 44100; }
	OutputFormat get_output_format() const override { return format; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}

	// One period of p_frames frames, as the driver's thread would ask.
	std::vector<int32_t> pull(int p_frames, int p_channels = 2) {
		std::vector<int32_t> out(p_frames * p_channels + 8, 0x5A5A5A5A);
		audio_server_process(p_frames, out.data());
		// Nothing past the period.
		for (int i = 0; i < 8; i++)
			EXPECT_EQ(out[p_frames * p_channels + i], 0x5A5A5A5A);
		out.resize(p_frames * p_channels);
		return out;
	}
};

// A hand-pulled driver whose lock is a real recursive mutex, as a started
// driver's is, for the tests where other threads call the server while the
// test pulls (or nobody does).
class LockedHandDriver : public HandDriver {
	std::recursive_mutex mutex;

public:
	void lock() override { mutex.lock(); }
	void unlock() override { mutex.unlock(); }
};

// A driver whose own thread mixes period after period as fast as it can,
// under a real (recursive) lock, for the tests of what crosses threads; a
// file that uses it is a thread suite.
class SpinDriver : public AudioDriverOutputThread {
	// Takes every period at once, measuring it.
	class SpinDevice : public Device {
		SpinDriver *driver;

	public:
		WriteResult write(const int16_t *p_samples, size_t p_frames, const std::atomic<bool> &, const char *&) override {
			for (size_t i = 0; i < p_frames * 2; i++) {
				const int m = p_samples[i] < 0 ? -p_samples[i] : p_samples[i];
				if (m > driver->peak.load(std::memory_order_relaxed))
					driver->peak.store(m, std::memory_order_relaxed);
			}
			driver->frames += (int64_t)p_frames;
			// Leaves the lock to the other threads between periods.
			std::this_thread::yield();
			if (driver->period_pause_ms > 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(driver->period_pause_ms));
			return WRITE_DONE;
		}
		void close() override {}
		explicit SpinDevice(SpinDriver *p_driver) :
				Device(""),
				driver(p_driver) {}
	};

public:
	// Frames mixed so far; the largest magnitude of the 16-bit output.
	std::atomic<int64_t> frames{ 0 };
	std::atomic<int> peak{ 0 };
	// A pause after each period, in milliseconds, for a driver that must
	// not outrun the decoders it feeds; 0 for none. Set before init.
	int period_pause_ms = 0;

	const int rate;
	explicit SpinDriver(int p_rate = 44100) :
			rate(p_rate) {}

	const char *get_name() const override { return "Spin"; }
	Error init() override {
		mix_rate = rate;
		buffer_size = 1024;
		return start_output(memnew(SpinDevice(this)));
	}
	~SpinDriver() { finish(); }

	// Waits until p_frames more frames are mixed; false after 60 s.
	bool wait_frames(int64_t p_frames) {
		const int64_t target = frames.load() + p_frames;
		for (int i = 0; i < 600000 && frames.load() < target; i++)
			std::this_thread::sleep_for(std::chrono::microseconds(100));
		return frames.load() >= target;
	}
};

// A stream that writes a fixed frame and counts what it is asked.
class FixedStream : public AudioServer::AudioStream {
public:
	int channels = 2;
	std::vector<int32_t> frame = { 0, 0, 0, 0 };
	bool gives = true;
	std::vector<int> mixed;
	std::atomic<int> updates{ 0 };
	std::atomic<bool> thread_updates{ true };
	std::function<void()> during_mix;

	int get_channel_count() const override { return channels; }
	void set_mix_rate(int) override {}
	bool mix(int32_t *p_buffer, int p_frames) override {
		mixed.push_back(p_frames);
		for (int i = 0; i < p_frames; i++)
			for (int c = 0; c < channels && c < 4; c++)
				p_buffer[i * channels + c] = frame[c];
		if (during_mix)
			during_mix();
		return gives;
	}
	void update() override { updates++; }
	bool can_update_mt() const override { return thread_updates; }
};

} // namespace varlo_audio_samples

#endif // VARLO_TESTS_SERVERS_AUDIO_AUDIO_TEST_SAMPLES_H
