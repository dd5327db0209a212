/*************************************************************************/
/*  audio_test_feed.h                                                    */
/*************************************************************************/
#ifndef VARLO_TESTS_DRIVERS_AUDIO_TEST_FEED_H
#define VARLO_TESTS_DRIVERS_AUDIO_TEST_FEED_H

// What the audio output tests feed a driver in place of the mixer, and the
// check of what the device then played. Frame n of the feed carries +k and
// -k in its upper 16 bits (k = n mod 30000 + 1, never 0, so the feed is
// never mistaken for silence) and junk in its lower 16 bits, which the
// driver must drop; a recording thus tells which frame of the feed it holds.

#include "core/os/thread.h"
#include "servers/audio/audio_driver_sw.h"

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace varlo_audio_test {

struct Feed {
	// Periods asked for, and those whose length was not `period`.
	std::atomic<int> calls{ 0 };
	std::atomic<int> wrong_length{ 0 };
	int period = 0;
	// Sleep per period, for devices that take frames as fast as they come.
	int pace_usec = 0;
	// The next frame of the feed; only the driver thread touches it.
	int64_t next = 0;

	static int16_t left(int64_t p_frame) { return (int16_t)(p_frame % 30000 + 1); }
	static int16_t right(int64_t p_frame) { return (int16_t)-left(p_frame); }

	static void mix(void *p_userdata, int32_t *p_buffer, int p_frames) {
		Feed *f = (Feed *)p_userdata;
		if (p_frames != f->period)
			f->wrong_length++;
		for (int i = 0; i < p_frames; i++) {
			int64_t n = f->next++;
			p_buffer[i * 2] = (int32_t)((uint32_t)(uint16_t)left(n) << 16) | 0xffff;
			p_buffer[i * 2 + 1] = (int32_t)((uint32_t)(uint16_t)right(n) << 16) | 0x1234;
		}
		if (f->pace_usec)
			std::this_thread::sleep_for(std::chrono::microseconds(f->pace_usec));
		f->calls++;
	}

	// Waits until at least p_calls periods were asked for; false after 20 s.
	bool wait_calls(int p_calls) const {
		for (int i = 0; i < 2000 && calls.load() < p_calls; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return calls.load() >= p_calls;
	}
};

// What a recording of interleaved 16-bit stereo holds: silence, then the
// feed from its first frame on, then (for a stream that went on) silence.
struct Played {
	int64_t silence_before = 0;
	int64_t feed = 0;
	int64_t silence_after = 0;
	// Empty when the recording has exactly that shape, else the first frame
	// that breaks it.
	std::string fault;
};

inline Played read_played(const int16_t *p_samples, int64_t p_frames) {
	Played p;
	int64_t i = 0;
	while (i < p_frames && p_samples[i * 2] == 0 && p_samples[i * 2 + 1] == 0)
		i++;
	p.silence_before = i;
	while (i < p_frames && p_samples[i * 2] == Feed::left(p.feed) && p_samples[i * 2 + 1] == Feed::right(p.feed)) {
		i++;
		p.feed++;
	}
	while (i < p_frames && p_samples[i * 2] == 0 && p_samples[i * 2 + 1] == 0) {
		i++;
		p.silence_after++;
	}
	if (i < p_frames) {
		std::ostringstream s;
		s << "frame " << i << " is (" << p_samples[i * 2] << ", " << p_samples[i * 2 + 1] << ") after "
		  << p.silence_before << " silent frames, " << p.feed << " frames of the feed and "
		  << p.silence_after << " silent frames";
		p.fault = s.str();
	}
	return p;
}

// While it lives, the platform's thread factory is taken away, so that a
// driver cannot start its output thread.
class NoThreads : public Thread {
	Thread *(*saved)(ThreadCreateCallback, void *, const Settings &);

public:
	NoThreads() :
			saved(create_func) { create_func = nullptr; }
	~NoThreads() { create_func = saved; }
	ID get_ID() const override { return 0; }
};

} // namespace varlo_audio_test

#endif // VARLO_TESTS_DRIVERS_AUDIO_TEST_FEED_H
