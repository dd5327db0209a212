/*************************************************************************/
/*  tp_test_mixer.h                                                      */
/*************************************************************************/
// A TPMixer for the player's tests and fuzzers: no sound, it records the
// callback, its interval and the voices stopped.
#ifndef VARLO_TESTS_DRIVERS_TUNDO_TP_TEST_MIXER_H
#define VARLO_TESTS_DRIVERS_TUNDO_TP_TEST_MIXER_H

#include "drivers/tundo/tp_mixer.h"

#include <vector>

// Stands in for a mixer by remembering what a player asks of it and playing nothing. Setters store
// the latest value per voice in arrays a test reads directly, while most getters return fixed
// values. No time passes here: process() does nothing and the stored callback is not called, so
// the test has to call it with userdata to advance the player. Voice numbers index the arrays
// unchecked and must lie in 0 to 255.
struct TPTestMixer : TPMixer {
	int interval = 0;
	void (*callback)(void *) = nullptr;
	void *userdata = nullptr;
	// Every stop in call order, repeats and already silent voices included.
	std::vector<int> stopped;
	// The last value sent to each voice.
	int32_t frequency[256] = {};
	int volume[256] = {};
	int panning[256] = {};
	bool filter[256] = {};
	// Counts setups per voice, so a retriggered note shows up even when its other values stay the
	// same.
	int setups[256] = {};
	bool active[256] = {}; // from its setup to its stop

	void set_callback_interval(int p_interval_us) override { interval = p_interval_us; }
	void set_callback(void (*p_callback)(void *), void *p_userdata) override {
		callback = p_callback;
		userdata = p_userdata;
	}
	void setup_voice(int p_voice, TPSample_ID, int32_t) override {
		setups[p_voice]++;
		active[p_voice] = true;
	}
	void stop_voice(int p_voice) override {
		stopped.push_back(p_voice);
		active[p_voice] = false;
	}
	void set_voice_frequency(int p_voice, int32_t p_freq) override { frequency[p_voice] = p_freq; }
	void set_voice_panning(int p_voice, int p_pan) override { panning[p_voice] = p_pan; }
	void set_voice_volume(int p_voice, int p_vol) override { volume[p_voice] = p_vol; }
	void set_voice_filter(int p_voice, bool p_enabled, uint8_t, uint8_t) override { filter[p_voice] = p_enabled; }
	void set_voice_reverb_send(int, int) override {}
	void set_voice_chorus_send(int, int) override {}
	void set_reverb_mode(ReverbMode) override {}
	void set_chorus_params(unsigned int, unsigned int, unsigned int, unsigned int) override {}
	int32_t get_voice_sample_pos_index(int) override { return 0; }
	int get_voice_panning(int) override { return 0; }
	int get_voice_volume(int) override { return 0; }
	TPSample_ID get_voice_sample_id(int) override { return TPSample_ID(); }
	bool is_voice_active(int p_voice) override { return active[p_voice]; }
	// Stays 0 whatever the active array holds; ask is_voice_active() for a single voice.
	int get_active_voice_count() override { return 0; }
	// Writable, so a test can give the player more or fewer voices to work with.
	int total_voices = 8;
	int get_total_voice_count() override { return total_voices; }
	uint32_t get_mix_frequency() override { return 44100; }
	int32_t process(int32_t) override { return 0; }
	int32_t *get_mixdown_buffer_ptr() override { return nullptr; }
	void set_mix_frequency(int32_t) override {}
};

#endif // VARLO_TESTS_DRIVERS_TUNDO_TP_TEST_MIXER_H
