/*************************************************************************/
/*  tp_player_data.h                                                     */
/*************************************************************************/
// The tick-based player: 64 channels (one per pattern column) driving up
// to 256 voices through a TPMixer. Each tick, in order: the row step when
// due, the effects of every channel, new-note actions, voice assignment,
// and the mixer output.
//
// Built so far: the records, play control, the tick loop with its row and
// order stepping (pattern loops, jumps, breaks and row-repeating pattern
// delays), notes and the volume column turned into channel state, voice
// search and assignment, new-note actions and duplicate checks, the effects
// and volume column, envelopes and the mixer output, and the voice queries
// a display reads.
#ifndef VARLO_DRIVERS_TUNDO_TP_PLAYER_DATA_H
#define VARLO_DRIVERS_TUNDO_TP_PLAYER_DATA_H

#include "drivers/tundo/tp_mixer.h"
#include "drivers/tundo/tp_song.h"

// One step of the Park–Miller minimal standard generator; a seed of 0
// counts as 0x12345987.
int32_t tp_random_generate(int32_t *seed);

class TPPlayer {
public:
	enum {
		PAN_LEFT = 0,
		PAN_CENTER = 128,
		PAN_RIGHT = 255,
		PAN_SURROUND = 512,
		MAX_VOICES = 256,
		// goto_previous_order walks at most this many orders: an entry that
		// names no pattern is never any order's successor.
		MAX_ORDER_WALK = TPSong::MAX_ORDERS,
	};
	enum PlayMode {
		PLAY_NOTHING,
		PLAY_PATTERN,
		PLAY_SONG,
	};
	enum Kick {
		KICK_NOTHING,
		KICK_NOTE, // start the sample and the envelopes
		KICK_NOTEOFF, // restart the sample only
		KICK_ENVELOPE, // restart the envelopes only
	};
	enum EndNote {
		END_NOTE_NOTHING = 0,
		END_NOTE_OFF = 1,
		END_NOTE_FADE = 2,
		END_NOTE_KILL = 4,
	};

	struct Envelope_Control {
		int pos_index = 0;
		int status = 0;
		int value = 0;
		bool sustain_looping = false;
		bool looping = false;
		bool terminated = false;
		bool active = false;
		bool kill = false;
	};

	struct Filter_Control {
		int32_t it_reso = 0;
		int32_t it_cutoff = 255;
		int32_t envelope_cutoff = -1;
		int32_t final_cutoff = 255;

		void process();
	};

	struct Channel_Control;

	struct Voice_Control {
		Filter_Control filter;
		uint16_t reverb_send = 0, chorus_send = 0;
		TPInstrument *instrument_ptr = nullptr;
		TPSample *sample_ptr = nullptr;
		int32_t period = 0;
		int32_t sample_start_index = -1;
		bool has_master_channel = false;
		int master_channel_index = 0;
		int instrument_index = -1, sample_index = 0;
		int8_t NNA_type = 0;
		int note_end_flags = 0;
		int16_t output_volume = 0;
		int8_t channel_volume = 0;
		uint16_t fadeout_volume = 0;
		int32_t total_volume = 0;
		uint8_t kick = KICK_NOTHING;
		uint8_t note = 0;
		int16_t panning = 0;
		Envelope_Control volume_envelope_ctrl, panning_envelope_ctrl, pitch_envelope_ctrl;
		uint16_t auto_vibrato_pos = 0, auto_vibrato_sweep_pos = 0;
		Channel_Control *master_channel = nullptr;
		uint16_t display_volume = 0;

		void reset() { *this = Voice_Control(); }
		void start_envelope(TPEnvelope *p_envelope, Envelope_Control *p_envelope_ctrl, Envelope_Control *p_from_env);
		bool process_envelope(TPEnvelope *p_envelope, Envelope_Control *p_envelope_ctrl);
	};

	struct Carry {
		Envelope_Control vol, pan, pitch;
		bool maybe = false;
	};

	struct Channel_Control {
		uint8_t note;
		uint8_t real_note;
		int32_t sample_start_index;
		uint8_t old_note;
		uint8_t kick;
		Filter_Control filter;
		uint16_t reverb_send, chorus_send;
		int note_end_flags;
		TPInstrument *instrument_ptr;
		TPSample *sample_ptr;
		uint8_t instrument_index, sample_index;
		bool new_instrument;
		int8_t NNA_type, duplicate_check_type, duplicate_check_action;
		bool volume_envelope_on, panning_envelope_on, pitch_envelope_on;
		bool has_own_period, row_has_note;
		int16_t volume, aux_volume;
		bool has_own_volume;
		bool mute;
		int16_t random_volume_variation;
		int16_t channel_volume;
		int16_t output_volume;
		int16_t channel_global_volume;
		int32_t period;
		int16_t panning, channel_panning;
		uint16_t aux_period;
		uint8_t note_delay;
		Voice_Control *slave_voice;
		Carry carry;
		uint8_t slave_voice_index;
		uint8_t current_command, current_parameter;
		uint8_t current_volume_command, current_volume_parameter;
		uint8_t volcol_volume_slide;
		int32_t lo_offset, hi_offset;
		uint8_t panbrello_type, panbrello_position;
		int8_t panbrello_speed;
		uint8_t panbrello_depth, panbrello_info;
		uint8_t arpegio_info;
		int pattern_loop_position;
		int8_t pattern_loop_count;
		bool doing_vibrato;
		int8_t vibrato_position;
		uint8_t vibrato_speed, vibrato_depth, vibrato_type;
		int8_t tremor_position;
		uint8_t tremor_info;
		int8_t tremolo_position;
		uint8_t tremolo_speed, tremolo_depth, tremolo_info, tremolo_type;
		int8_t retrig_counter;
		uint8_t retrig_speed, retrig_volslide;
		uint16_t sample_offset_fine;
		uint16_t slide_to_period;
		uint8_t portamento_speed, volume_slide_info, channel_volume_slide_info, global_volume_slide_info, channel_pan_slide_info,
				pitch_slide_info, tempo_slide_info;
		uint8_t current_S_effect, current_S_data;
		int64_t last_event_usecs;
		bool reserved;

		// Every field 0 but the "none" values; the host's channel volume stays.
		void reset();
	};

	struct Position {
		int current_order = 0;
		int current_pattern = 0;
		int current_row = 0; // the next row to read
		int force_next_order = -1; // becomes current at the next row step
		bool forbid_jump = false; // a pattern loop jumped in this row
	};

	struct Control_Variables {
		bool reached_end = false;
		// Times the order list ran out and play went back to its start;
		// a backward jump within the song does not count.
		int song_wraps = 0;
		char play_mode = PLAY_NOTHING;
		bool filters = true;
		int global_volume = 128;
		int speed = 6;
		int tempo = 125;
		int ticks_counter = 0;
		int pattern_delay_1 = 0, pattern_delay_2 = 0;
		Channel_Control channel[TPPattern::WIDTH];
		int max_voices = 0;
		int voices_used = 0;
		bool force_no_nna = false;
		bool external_vibrato = false;
		int32_t random_seed = 128364;
		Position position;
		Position previous_position;
	};

private:
	TPSong *song;
	TPMixer *mixer;
	Voice_Control voice[MAX_VOICES];
	Control_Variables control;
	uint64_t song_usecs = 0;

	void handle_tick();
	void row_step();
	void setup_voices();
	void update_mixer();
	void update_output_volume(int p_track);
	void update_info_from_master_channel(int p_voice, int p_channel);

	void process_note(int p_track, TPNote p_note);
	bool process_note_and_instrument(int p_track, int p_note, int p_instrument);
	void process_new_note(int p_track, uint8_t p_note);
	bool process_new_instrument(int p_track, uint8_t p_instrument);
	void process_volume_column(int p_track, uint8_t p_volume);
	int find_empty_voice();
	void process_NNAs();

	void pre_process_effects();
	void run_effects(int p_track);
	void do_effect_S(int p_track);
	void run_volume_column_effects(int p_track);
	void do_vibrato(int p_track, bool fine);
	void do_pitch_slide_down(int p_track, uint8_t inf);
	void do_pitch_slide_up(int p_track, uint8_t inf);
	void do_pitch_slide_to_note(int p_track);
	void do_tremor(int p_track);
	void do_pan_slide(int p_track);
	void do_volume_slide(int p_track, int inf);
	void do_channel_volume_slide(int p_track);
	void do_tremolo(int p_track);
	void do_arpegio(int p_track);
	void do_retrig(int p_track);
	void do_global_volume_slide(int p_track);
	void do_panbrello(int p_track);
	void do_portamento(int p_track);
	void jump_to_order(int p_order_after, int p_row, bool p_break = false);

public:
	static const uint8_t auto_vibrato_table[128];
	static const uint8_t vibrato_table[32];
	static const int8_t panbrello_table[256];

	static void callback_function(void *p_userdata);

	void process_tick();
	int32_t get_period(uint16_t p_note, int32_t p_c5speed);
	int32_t get_frequency(int32_t p_period);

	void play_start(int p_pattern, int p_order, int p_row, bool p_lock = true);
	void play_start_pattern(int p_pattern) { play_start(p_pattern, -1, -1); }
	void play_start_song() { play_start(-1, -1, -1); }
	void play_start_song_from_order(int p_order) { play_start(-1, p_order, -1); }
	void play_start_song_from_order_and_row(int p_order, int p_row) { play_start(-1, p_order, p_row); }
	void play_stop();
	void reset();
	void goto_next_order();
	void goto_previous_order();
	void play_note(int p_channel, TPNote note, bool p_reserve = false);

	void set_virtual_channels(int p_amount);
	void set_channel_global_volume(int p_channel, int p_volume);
	int get_channel_global_volume(int p_channel) const;
	int64_t get_channel_last_note_time_usec(int p_channel) const;

	bool reached_end_of_song() const { return control.reached_end; }
	int get_song_wrap_count() const { return control.song_wraps; }
	int get_current_order() const { return control.position.current_order; }
	int get_current_row() const { return control.position.current_row; }
	int get_current_pattern() const { return control.position.current_pattern; }
	int get_play_mode() const { return control.play_mode; }
	int get_speed() const { return control.speed; }
	int get_tempo() const { return control.tempo; }
	uint64_t get_song_usecs() const { return song_usecs; }
	void set_filters_enabled(bool p_enable) { control.filters = p_enable; }
	void set_force_no_nna(bool p_force) { control.force_no_nna = p_force; }
	void set_force_external_vibratos(bool p_force) { control.external_vibrato = p_force; }

	bool is_voice_active(int p_voice);
	int get_channel_voice(int p_channel) const;
	// What a voice plays, for displays. An index outside the voices is
	// reported and answers 0, null or -1.
	int get_voice_volume(int p_voice) const; // for display, 0..65280
	int get_voice_sample_index(int p_voice) const;
	// Null when the voice has no sample (or no instrument).
	const char *get_voice_sample_name(int p_voice) const;
	const char *get_voice_instrument_name(int p_voice) const;
	// The voice's instrument's envelope of that type; null without one.
	TPEnvelope *get_voice_envelope(int p_voice, TPInstrument::EnvelopeType p_env_type) const;
	// Where that envelope's walk stands; -1 unless the voice is active
	// and the walk is running.
	int get_voice_envelope_pos(int p_voice, TPInstrument::EnvelopeType p_env_type);
	// The walk over p_envelope when it is enabled; -1 unless the song uses
	// instruments and the voice has one and has not faded out.
	int get_voice_envelope_pos(int p_voice, TPEnvelope *p_envelope) const;
	// The channel state the host's displays read.
	const Channel_Control &get_channel(int p_channel) const { return control.channel[p_channel & (TPPattern::WIDTH - 1)]; }
	// The voice state, for displays and tests.
	const Voice_Control &get_voice(int p_voice) const { return voice[p_voice & (MAX_VOICES - 1)]; }

	TPPlayer(TPMixer *p_mixer, TPSong *p_song);
};

#endif // VARLO_DRIVERS_TUNDO_TP_PLAYER_DATA_H
