/*************************************************************************/
/*  tp_mixer.h                                                           */
/*************************************************************************/
// The voice mixer the player drives: it plays TPSample_IDs on numbered
// voices and calls the player back once per tick at the interval the
// player sets. The host implements it (the engine over its AudioMixer).
#ifndef VARLO_DRIVERS_TUNDO_TP_MIXER_H
#define VARLO_DRIVERS_TUNDO_TP_MIXER_H

#include "drivers/tundo/tp_sample_manager.h"

// Fixes the number ranges and the purely abstract interface between TPPlayer and whatever produces
// the sound. The player registers one callback, binds a sample to a voice number with setup_voice,
// and then steers frequency, volume, panning, filter and sends through that same number. Voice
// state can be read back by index too, so the player can ask whether a voice still sounds.
enum {
	TP_VOL_MAX = 512,
	TP_VOL_RAMP_BITS = 9,
	TP_VOL_SHIFT = 2,
	TP_PAN_BITS = 8,
	TP_PAN_LEFT = 0,
	TP_PAN_RIGHT = 255,
	TP_PAN_CENTER = 127,
	// Lies outside 0..255, so surround can't be mistaken for a pan position; a pan value therefore
	// needs more than a byte.
	TP_PAN_SURROUND = 512,
	TP_MIXING_FRAC_BITS = 13,
	TP_MIXING_FRAC_LENGTH = 1 << TP_MIXING_FRAC_BITS,
	// Works as a mask because the length is a power of two: 8192 - 1 = 8191 keeps the low 13 bits.
	TP_MIXING_FRAC_MASK = TP_MIXING_FRAC_LENGTH - 1,
	TP_MIXING_VOL_FRAC_BITS = 8,
	TP_MIXING_FREQ_FRAC_BITS = 8,
	TP_FILTER_SHIFT = 16,
	TP_FILTER_LENGTH = 1 << TP_FILTER_SHIFT,
};

class TPMixer {
public:
	enum ReverbMode {
		REVERB_MODE_ROOM,
		REVERB_MODE_STUDIO_SMALL,
		REVERB_MODE_STUDIO_MEDIUM,
		REVERB_MODE_STUDIO_LARGE,
		REVERB_MODE_HALL,
		REVERB_MODE_SPACE_ECHO,
		REVERB_MODE_ECHO,
		REVERB_MODE_DELAY,
		REVERB_MODE_HALF_ECHO,
	};

	// In microseconds. TPPlayer sets it again after each tick, so a tempo change takes effect from
	// the next interval.
	virtual void set_callback_interval(int p_interval_us) = 0;
	// p_userdata comes back as the callback's only argument; TPPlayer passes itself and casts it
	// back in its static callback.
	virtual void set_callback(void (*p_callback)(void *), void *p_userdata) = 0;
	virtual void setup_voice(int p_voice_index, TPSample_ID p_sample_id, int32_t p_start_index) = 0;
	virtual void stop_voice(int p_voice_index) = 0;
	// C-5 is 66976 (261.6255653006 Hz × 256) whatever the sample's rate.
	virtual void set_voice_frequency(int p_voice_index, int32_t p_freq) = 0;
	virtual void set_voice_panning(int p_voice_index, int p_pan) = 0; // 0..255, 512 surround
	virtual void set_voice_volume(int p_voice_index, int p_vol) = 0; // 0..TP_VOL_MAX
	virtual void set_voice_filter(int p_voice_index, bool p_enabled, uint8_t p_cutoff, uint8_t p_resonance) = 0;
	virtual void set_voice_reverb_send(int p_voice_index, int p_reverb) = 0;
	virtual void set_voice_chorus_send(int p_voice_index, int p_chorus) = 0;
	virtual void set_reverb_mode(ReverbMode p_mode) = 0;
	virtual void set_chorus_params(unsigned int p_delay_ms, unsigned int p_separation_ms, unsigned int p_depth_ms10, unsigned int p_speed_hz10) = 0;
	virtual int32_t get_voice_sample_pos_index(int p_voice_index) = 0;
	virtual int get_voice_panning(int p_voice_index) = 0;
	virtual int get_voice_volume(int p_voice_index) = 0;
	virtual TPSample_ID get_voice_sample_id(int p_voice_index) = 0;
	virtual bool is_voice_active(int p_voice_index) = 0;
	virtual int get_active_voice_count() = 0;
	virtual int get_total_voice_count() = 0; // at most 256
	virtual uint32_t get_mix_frequency() = 0;
	virtual int32_t process(int32_t p_frames) = 0;
	virtual int32_t *get_mixdown_buffer_ptr() = 0;
	virtual void set_mix_frequency(int32_t p_mix_frequency) = 0;

	virtual ~TPMixer() {}
};

#endif // VARLO_DRIVERS_TUNDO_TP_MIXER_H
