/*************************************************************************/
/*  tp_song.h                                                            */
/*************************************************************************/
// A whole module in memory: settings, the order list, 200 patterns, 99
// samples and 99 instruments. Loaders fill it, the player reads it.
#ifndef VARLO_DRIVERS_TUNDO_TP_SONG_H
#define VARLO_DRIVERS_TUNDO_TP_SONG_H

#include "drivers/tundo/tp_instrument.h"
#include "drivers/tundo/tp_pattern.h"
#include "drivers/tundo/tp_sample.h"

// Keeps everything that describes one song in a single object. Song-wide settings sit in
// variables, the values playback begins with in initial_variables, and reverb and chorus in
// effects, each reached through the accessors below. The order list holds pattern numbers, which
// is how entries in order lead to entries in pattern. Simple setters store their argument
// unchecked, so keeping values in range is up to the caller. reset and the editing helpers work on
// the same arrays and structs the accessors expose.
class TPSong {
public:
	// The counts size the arrays below, so valid indexes stop one short: orders run 0 to 199,
	// samples 0 to 98. The two text limits are buffer sizes that include the terminating zero, so
	// a name has at most 25 characters.
	enum {
		MAX_SONG_NAME = 26,
		MAX_ORDERS = 200,
		MAX_PATTERNS = 200,
		MAX_SAMPLES = 99,
		MAX_INSTRUMENTS = 99,
		MAX_MESSAGE_LEN = 8000,
		CHANNEL_MAX_PAN = 64,
		CHANNEL_MAX_VOLUME = 64,
		CHANNEL_MAX_CHORUS = 64,
		CHANNEL_MAX_REVERB = 64,
		MIN_TEMPO = 31,
		MAX_TEMPO = 255,
		MIN_SPEED = 1,
		MAX_SPEED = 255,
	};
	// Values follow the listing, from 0 for REVERB_MODE_ROOM to 8 for REVERB_MODE_HALF_ECHO;
	// inserting a mode in the middle renumbers those after it.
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

private:
	// One byte per entry. Pattern numbers take 0 to 199, which leaves 200 to 255 for entries that
	// name no pattern; raising MAX_PATTERNS eats into that room.
	uint8_t order[MAX_ORDERS];
	// Patterns, samples and instruments are held by value, so they live exactly as long as the
	// song and make the object large.
	TPPattern pattern[MAX_PATTERNS];
	TPSample sample[MAX_SAMPLES];
	TPInstrument instrument[MAX_INSTRUMENTS];

	struct Song_Variables {
		char name[MAX_SONG_NAME];
		char message[MAX_MESSAGE_LEN];
		int row_highlight_minor;
		int row_highlight_major;
		int mixing_volume;
		int stereo_separation;
		bool use_stereo;
		bool use_instruments;
		bool use_linear_slides;
		bool old_effects;
		// False from construction on. The other members of this struct have no initializer here
		// and need their value assigned.
		bool compatible_gxx = false;
	} variables;

	struct Initial_Variables {
		int global_volume;
		int speed;
		int tempo;
		// One entry per pattern column, so a channel index must stay below TPPattern::WIDTH.
		struct Channel_State {
			int pan;
			int volume;
			bool surround;
			bool mute;
			int chorus;
			int reverb;
		} channel[TPPattern::WIDTH];
	} initial_variables;

	struct Effects {
		ReverbMode reverb_mode;
		struct Chorus {
			unsigned int delay_ms;
			unsigned int separation_ms;
			unsigned int depth_ms10;
			unsigned int speed_hz10;
		} chorus;
	} effects;

public:
	void set_name(const char *p_name);
	// Points into the song's own buffer: a later set_name shows through it, and it dies with the
	// song. get_message works the same way.
	const char *get_name() const { return variables.name; }
	void set_message(const char *p_message);
	const char *get_message() const { return variables.message; }

	void set_row_highlight_minor(int p_hl) { variables.row_highlight_minor = p_hl; }
	int get_row_highlight_minor() const { return variables.row_highlight_minor; }
	void set_row_highlight_major(int p_hl) { variables.row_highlight_major = p_hl; }
	int get_row_highlight_major() const { return variables.row_highlight_major; }
	void set_mixing_volume(int p_mix_volume) { variables.mixing_volume = p_mix_volume; }
	int get_mixing_volume() const { return variables.mixing_volume; }
	// Kept in initial_variables, unlike the settings around it.
	void set_global_volume(int p_volume) { initial_variables.global_volume = p_volume; }
	int get_global_volume() const { return initial_variables.global_volume; }
	void set_stereo_separation(int p_separation) { variables.stereo_separation = p_separation; }
	int get_stereo_separation() const { return variables.stereo_separation; }
	void set_stereo(bool p_stereo) { variables.use_stereo = p_stereo; }
	bool is_stereo() const { return variables.use_stereo; }
	void set_instruments(bool p_instruments) { variables.use_instruments = p_instruments; }
	bool has_instruments() const { return variables.use_instruments; }
	void set_linear_slides(bool p_linear_slides) { variables.use_linear_slides = p_linear_slides; }
	bool has_linear_slides() const { return variables.use_linear_slides; }
	void set_old_effects(bool p_old_effects) { variables.old_effects = p_old_effects; }
	bool has_old_effects() const { return variables.old_effects; }
	void set_compatible_gxx(bool p_compatible_gxx) { variables.compatible_gxx = p_compatible_gxx; }
	bool has_compatible_gxx() const { return variables.compatible_gxx; }

	void set_speed(int p_speed);
	int get_speed() const { return initial_variables.speed; }
	void set_tempo(int p_tempo);
	int get_tempo() const { return initial_variables.tempo; }

	void set_channel_pan(int p_channel, int p_pan);
	int get_channel_pan(int p_channel) const;
	void set_channel_volume(int p_channel, int p_volume);
	int get_channel_volume(int p_channel) const;
	void set_channel_chorus(int p_channel, int p_chorus);
	int get_channel_chorus(int p_channel) const;
	void set_channel_reverb(int p_channel, int p_reverb);
	int get_channel_reverb(int p_channel) const;
	void set_channel_surround(int p_channel, bool p_surround);
	bool is_channel_surround(int p_channel) const;
	void set_channel_mute(int p_channel, bool p_mute);
	bool is_channel_mute(int p_channel) const;

	void set_reverb_mode(ReverbMode p_mode) { effects.reverb_mode = p_mode; }
	ReverbMode get_reverb_mode() const { return effects.reverb_mode; }
	// The chorus amounts are unsigned and unchecked: passing -1 stores the largest unsigned value,
	// not a negative one.
	void set_chorus_delay_ms(unsigned int p_amount) { effects.chorus.delay_ms = p_amount; }
	unsigned int get_chorus_delay_ms() const { return effects.chorus.delay_ms; }
	void set_chorus_separation_ms(unsigned int p_amount) { effects.chorus.separation_ms = p_amount; }
	unsigned int get_chorus_separation_ms() const { return effects.chorus.separation_ms; }
	void set_chorus_depth_ms10(unsigned int p_amount) { effects.chorus.depth_ms10 = p_amount; }
	unsigned int get_chorus_depth_ms10() const { return effects.chorus.depth_ms10; }
	void set_chorus_speed_hz10(unsigned int p_amount) { effects.chorus.speed_hz10 = p_amount; }
	unsigned int get_chorus_speed_hz10() const { return effects.chorus.speed_hz10; }

	// These three are not const, so they cannot be called through a const TPSong.
	TPPattern *get_pattern(int p_pattern);
	TPSample *get_sample(int p_sample);
	TPInstrument *get_instrument(int p_instrument);
	int get_order(int p_order) const;
	void set_order(int p_order, int p_pattern);

	// Plain reset() asks for everything to be cleared. The flags are positional: reset(true,
	// false) spares only the samples.
	void reset(bool p_clear_patterns = true, bool p_clear_samples = true, bool p_clear_instruments = true, bool p_clear_variables = true);

	// Editing helpers.
	void cleanup_unused_patterns();
	void cleanup_unused_instruments();
	void cleanup_unused_samples();
	void cleanup_unused_orders();
	void clear_all_default_pan();
	void clear_all_default_vol();
	void clear_instrument_with_samples(int p_instrument);
	void make_instrument_from_sample(int p_sample);
	void make_instruments_from_samples();

	int get_order_in_use_count() const;
	int get_pattern_in_use_count() const;
	// Unlike the two counts above, this and get_channels_in_use need a non-const song.
	int get_instrument_in_use_count();
	int get_channels_in_use();

	TPSong();
	// Deleting the copies rules out implicit moves too, so songs are handed around by pointer.
	TPSong(const TPSong &) = delete;
	TPSong &operator=(const TPSong &) = delete;
};

// The order after p_order_idx that names a pattern, wrapping; -1 when no
// entry does. From -1 it finds the first one.
int get_song_next_order_idx(TPSong *p_song, int p_order_idx);

#endif // VARLO_DRIVERS_TUNDO_TP_SONG_H
