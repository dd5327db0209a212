/*************************************************************************/
/*  audio_driver_sw.cpp                                                  */
/*************************************************************************/
#include "servers/audio/audio_driver_sw.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/os/os.h"

#include <string.h>

AudioDriverSW *AudioDriverSW::singleton = nullptr;
AudioDriverSW::MixFunc AudioDriverSW::mix_func = nullptr;
void *AudioDriverSW::mix_userdata = nullptr;

AudioDriverSW *AudioDriverManagerSW::drivers[MAX_DRIVERS];
int AudioDriverManagerSW::driver_count = 0;

// Milliseconds of sound one period holds unless the project says otherwise.
static const int AUDIO_DEFAULT_LATENCY_MS = 25;
// Ten seconds at 192 kHz is still a period of a few megabytes; anything
// longer is a typing error rather than a wish.
static const int AUDIO_MAX_LATENCY_MS = 10000;

AudioDriverSW::AudioDriverSW() :
		_last_mix_time(0),
		_mix_amount(0) {
}

AudioDriverSW::~AudioDriverSW() {
	if (singleton == this)
		singleton = nullptr;
}

void AudioDriverSW::update_mix_time(int p_frames) {
	_mix_amount += p_frames;
	_last_mix_time = OS::get_singleton()->get_ticks_usec();
}

void AudioDriverSW::audio_server_process(int p_frames, int32_t *p_buffer, bool p_update_mix_time) {
	if (p_update_mix_time)
		update_mix_time(p_frames);
	if (mix_func) {
		mix_func(mix_userdata, p_buffer, p_frames);
		return;
	}
	// No mixer yet: the period is silence, never what the buffer held before.
	int channels = 2;
	switch (get_output_format()) {
		case OUTPUT_MONO: channels = 1; break;
		case OUTPUT_STEREO: channels = 2; break;
		case OUTPUT_QUAD: channels = 4; break;
		case OUTPUT_5_1: channels = 6; break;
	}
	memset(p_buffer, 0, sizeof(int32_t) * (size_t)p_frames * channels);
}

int AudioDriverSW::get_output_latency() {
	int latency = GLOBAL_DEF("audio/output_latency", AUDIO_DEFAULT_LATENCY_MS);
	ERR_FAIL_COND_V(latency < 1 || latency > AUDIO_MAX_LATENCY_MS, AUDIO_DEFAULT_LATENCY_MS);
	return latency;
}

uint32_t AudioDriverSW::get_period_frames(uint32_t p_mix_rate, int p_latency_ms) {
	uint32_t frames = p_mix_rate * (uint32_t)p_latency_ms / 1000;
	return next_power_of_2(frames);
}

double AudioDriverSW::get_mix_time() const {
	// The two counters are read apart: a period accounted in between moves
	// the result by at most one period, which no caller can tell from jitter.
	uint64_t last = _last_mix_time;
	uint64_t amount = _mix_amount;
	double since = 0;
	if (OS::get_singleton()) {
		uint64_t now = OS::get_singleton()->get_ticks_usec();
		since = now > last ? (double)(now - last) / 1000000.0 : 0.0;
	}
	int rate = get_mix_rate();
	return since + (rate > 0 ? (double)amount / (double)rate : 0.0);
}

void AudioDriverSW::set_mix_func(MixFunc p_func, void *p_userdata) {
	mix_func = p_func;
	mix_userdata = p_userdata;
}

AudioDriverSW *AudioDriverSW::get_singleton() {
	return singleton;
}

void AudioDriverSW::set_singleton() {
	singleton = this;
}

void AudioDriverManagerSW::add_driver(AudioDriverSW *p_driver) {
	ERR_FAIL_COND(driver_count>=MAX_DRIVERS);
	drivers[driver_count++] = p_driver;
}

int AudioDriverManagerSW::get_driver_count() {
	return driver_count;
}

AudioDriverSW *AudioDriverManagerSW::get_driver(int p_driver) {
	ERR_FAIL_INDEX_V(p_driver, driver_count, nullptr);
	return drivers[p_driver];
}
