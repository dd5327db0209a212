/*************************************************************************/
/*  tp_sample.h                                                          */
/*************************************************************************/
// The playing parameters of one sample slot; the audio data behind `id`
// belongs to the sample and lives in the TPSampleManager.
#ifndef VARLO_DRIVERS_TUNDO_TP_SAMPLE_H
#define VARLO_DRIVERS_TUNDO_TP_SAMPLE_H

#include "drivers/tundo/tp_sample_manager.h"

class TPSample {
public:
	enum {
		NAME_MAX_LEN = 26,
	};
	enum VibratoType {
		VIBRATO_SINE,
		VIBRATO_SAW,
		VIBRATO_SQUARE,
		VIBRATO_RANDOM,
	};

private:
	char name[NAME_MAX_LEN];
	uint8_t default_volume; // 0..64
	uint8_t global_volume; // 0..64
	bool pan_enabled;
	uint8_t pan; // 0..64
	VibratoType vibrato_type;
	uint8_t vibrato_speed;
	uint8_t vibrato_depth;
	uint8_t vibrato_rate;
	TPSample_ID id;

	void copy_fields_from(const TPSample &p_sample);

public:
	// Names of samples, instruments and songs: at most p_len - 1
	// characters, zero after them, always ended; null gives "".
	static void copy_name(char *r_dst, const char *p_src, int p_len);

	const char *get_name() const { return name; }
	void set_name(const char *p_name);

	void set_default_volume(uint8_t p_vol) { default_volume = p_vol; }
	uint8_t get_default_volume() const { return default_volume; }
	void set_global_volume(uint8_t p_vol) { global_volume = p_vol; }
	uint8_t get_global_volume() const { return global_volume; }
	void set_pan_enabled(bool p_vol) { pan_enabled = p_vol; }
	bool is_pan_enabled() const { return pan_enabled; }
	void set_pan(uint8_t p_pan) { pan = p_pan; }
	uint8_t get_pan() const { return pan; }
	void set_vibrato_type(VibratoType p_type) { vibrato_type = p_type; }
	VibratoType get_vibrato_type() const { return vibrato_type; }
	void set_vibrato_speed(uint8_t p_speed) { vibrato_speed = p_speed; }
	uint8_t get_vibrato_speed() const { return vibrato_speed; }
	void set_vibrato_depth(uint8_t p_depth) { vibrato_depth = p_depth; }
	uint8_t get_vibrato_depth() const { return vibrato_depth; }
	void set_vibrato_rate(uint8_t p_rate) { vibrato_rate = p_rate; }
	uint8_t get_vibrato_rate() const { return vibrato_rate; }

	// Storing does not free the previous data: the caller hands over data
	// it owns.
	void set_sample_data(TPSample_ID p_ID) { id = p_ID; }
	TPSample_ID get_sample_data() const { return id; }

	void reset(); // destroys the data
	void copy_from(const TPSample &p_sample); // duplicates the data

	TPSample &operator=(const TPSample &p_sample);
	TPSample(const TPSample &p_from);
	TPSample();
	~TPSample();
};

#endif // VARLO_DRIVERS_TUNDO_TP_SAMPLE_H
