/*************************************************************************/
/*  tp_player_data.cpp                                                   */
/*************************************************************************/
#include "drivers/tundo/tp_player_data.h"

#include "core/error_macros.h"
#include "drivers/tundo/tp_tables.h"

#include <cstring>

// Runs the player's clock and keeps its playing state. The mixer's callback leads to process_tick,
// which runs handle_tick and then sets the time to the next tick. When a row is due, row_step
// feeds its cells to process_note, which works on the channels; setup_voices then links channels
// to voices and copies their state across before update_mixer runs. Channel and voice point at
// each other through slave_voice and master_channel, so both ends must be kept in step. The
// transport methods change control.position, and the next row_step reads from there.
void TPPlayer::Channel_Control::reset() {
	// This volume is set from outside through set_channel_global_volume and must survive the wipe
	// below.
	int16_t host_volume = channel_global_volume;
	memset((void *)this, 0, sizeof(*this));
	channel_global_volume = host_volume;
	// Built anew after the memset, so they hold what their constructors give rather than zero
	// bytes.
	carry = Carry();
	filter = Filter_Control();
	filter.it_cutoff = 255;
	slave_voice = nullptr;
	// 255 stands for none, since 0 is a valid index and note.
	slave_voice_index = 255;
	real_note = 255;
	old_note = 255;
	instrument_index = 255;
	sample_index = 255;
	last_event_usecs = -1;
	current_command = TPNote::EMPTY;
	current_volume_command = TPNote::EMPTY;
}

TPPlayer::TPPlayer(TPMixer *p_mixer, TPSong *p_song) {
	mixer = p_mixer;
	song = p_song;
	for (Channel_Control &c : control.channel) {
		// Must come before reset(), which saves and restores this field and would otherwise carry
		// over whatever it held.
		c.channel_global_volume = 255;
		c.reset();
	}
	control.max_voices = mixer ? mixer->get_total_voice_count() : 0;
	if (control.max_voices > MAX_VOICES)
		control.max_voices = MAX_VOICES; // the voice array holds no more
	if (mixer)
		mixer->set_callback(&TPPlayer::callback_function, this);
	// Last, because it needs the mixer, the song and max_voices. It does nothing if either pointer
	// is null.
	reset();
}

void TPPlayer::callback_function(void *p_userdata) {
	((TPPlayer *)p_userdata)->process_tick();
}

void TPPlayer::process_tick() {
	handle_tick();
	// Microseconds per tick: tempo 125 gives 20000. It is worked out after handle_tick, so a tempo
	// changed in this tick already counts, and a tempo of 0 can't divide by zero.
	int interval = 2500000 / (control.tempo > 0 ? control.tempo : 1);
	if (mixer)
		mixer->set_callback_interval(interval);
	song_usecs += interval;
}

// Linear periods ignore the sample's rate. The other kind takes half the note and half the rate;
// the floor of 2 keeps that half from becoming 0.
int32_t TPPlayer::get_period(uint16_t p_note, int32_t p_c5speed) {
	if (song->has_linear_slides())
		return TPTables::get_linear_period(p_note, 0);
	return TPTables::get_log_period(p_note / 2, (p_c5speed < 2 ? 2 : p_c5speed) / 2);
}

// Must test the same flag as get_period, as the two kinds of period are not interchangeable.
int32_t TPPlayer::get_frequency(int32_t p_period) {
	return song->has_linear_slides() ? TPTables::get_linear_frequency(p_period) : TPTables::get_old_frequency(p_period);
}

/* Tick loop */

void TPPlayer::row_step() {
	Position &pos = control.position;
	// handle_tick adds one at its end, so a row's first tick is 0 and at speed 6 the next row is
	// due after tick 5.
	control.ticks_counter = 0;
	// A pattern delay (S6x, SEx) plays the row it sits on x more times:
	// the effects run again, no row is read. pattern_delay_2 counts the
	// passes left, the current one included, so A and T stay quiet and
	// the delay does not re-arm itself while it runs.
	if (control.pattern_delay_1 > 0) {
		control.pattern_delay_2 = control.pattern_delay_1;
		control.pattern_delay_1 = 0;
	}
	// A count of 3 gives two repeats: 3 becomes 2, then 2 becomes 1, and the third call falls
	// through and reads a row.
	if (control.pattern_delay_2 > 1) {
		control.pattern_delay_2--;
		return;
	}
	control.pattern_delay_2 = 0;

	if (pos.force_next_order >= 0)
		pos.current_order = pos.force_next_order;
	pos.force_next_order = -1;
	// Taken before the notes run and the row advances, so it names the row being played while
	// position moves on to the next.
	control.previous_position = pos;
	pos.forbid_jump = false;

	TPPattern *pattern = song->get_pattern(pos.current_pattern);
	if (!pattern)
		return;
	for (int c = 0; c < TPPattern::WIDTH; c++)
		process_note(c, pattern->get_note(c, pos.current_row));

	pos.current_row++;
	if (pos.current_row >= pattern->get_length()) {
		// Outside song mode the order stays as it is, and the same pattern starts over from row 0.
		if (control.play_mode == PLAY_SONG) {
			int next = get_song_next_order_idx(song, pos.current_order);
			if (next == -1) {
				control.play_mode = PLAY_NOTHING;
				reset();
				control.reached_end = true;
				control.song_wraps++;
				return;
			}
			pos.current_pattern = song->get_order(next);
			// Equal counts as a wrap too: a song with a single playable order follows itself.
			if (next <= pos.current_order) {
				control.reached_end = true; // the order list wrapped
				control.song_wraps++;
			}
			pos.current_order = next;
		}
		pos.current_row = 0;
	}
}

void TPPlayer::handle_tick() {
	if (!song || !mixer)
		return;
	// When nothing plays, no rows are read but the steps below still run, so notes given to
	// play_note are heard.
	if (control.ticks_counter >= control.speed && control.play_mode != PLAY_NOTHING)
		row_step();
	// The order matters: setup_voices copies each channel to its voice and then clears the
	// channel's kick, so work on channel state comes before it and the mixer update after it.
	pre_process_effects();
	process_NNAs();
	setup_voices();
	update_mixer();
	control.ticks_counter++;
}

// The voice gets its own copy of the channel's state, so it keeps the last values once the link is
// cut.
void TPPlayer::update_info_from_master_channel(int p_voice, int p_channel) {
	Voice_Control &v = voice[p_voice];
	Channel_Control &c = control.channel[p_channel];
	v.instrument_ptr = c.instrument_ptr;
	v.sample_ptr = c.sample_ptr;
	v.instrument_index = c.instrument_index;
	v.sample_index = c.sample_index;
	v.note = c.note;
	v.output_volume = c.output_volume;
	v.channel_volume = c.channel_volume;
	v.panning = c.panning;
	v.kick = c.kick;
	v.note_end_flags = c.note_end_flags;
	v.period = c.period;
	// Only the on/off state is copied; the envelope positions belong to the voice and run on
	// undisturbed.
	v.volume_envelope_ctrl.active = c.volume_envelope_on;
	v.panning_envelope_ctrl.active = c.panning_envelope_on;
	v.pitch_envelope_ctrl.active = c.pitch_envelope_on;
	v.NNA_type = c.NNA_type;
	v.reverb_send = c.reverb_send;
	v.chorus_send = c.chorus_send;
	v.sample_start_index = c.sample_start_index;
	v.filter = c.filter;
}

void TPPlayer::setup_voices() {
	// With no voices the clamp below would give index -1.
	if (control.max_voices < 1)
		return;
	for (int i = 0; i < TPPattern::WIDTH; i++) {
		Channel_Control &c = control.channel[i];
		// The kick is left pending, so the note starts once the delay is over.
		if (c.note_delay)
			continue;
		if (c.kick == KICK_NOTE) {
			// Without instruments each channel has a fixed voice, and channels beyond the last
			// voice share it: with 32 voices, channels 31 to 63 all use voice 31.
			if (!song->has_instruments() || control.force_no_nna) {
				int v = i < control.max_voices ? i : control.max_voices - 1;
				c.slave_voice = &voice[v];
				c.slave_voice_index = v;
			} else if (!c.slave_voice) {
				// A negative result leaves the channel without a voice, and as its kick is cleared
				// below, the note is dropped.
				int v = find_empty_voice();
				if (v >= 0) {
					c.slave_voice = &voice[v];
					c.slave_voice_index = v;
				}
			}
			if (c.slave_voice) {
				Voice_Control &v = *c.slave_voice;
				// The voice is taken from another channel. That channel's link is cut, or both
				// would write to the same voice, but only if it still points here.
				if (v.has_master_channel && v.master_channel_index != i) {
					Channel_Control &other = control.channel[v.master_channel_index];
					if (other.slave_voice == &v) {
						other.slave_voice = nullptr;
						other.slave_voice_index = 255;
					}
				}
				v.master_channel = &c;
				v.master_channel_index = i;
				v.has_master_channel = true;
			}
		}
		// Done without a new note too, so volume, panning and period changes reach a sounding
		// voice on each tick.
		if (c.slave_voice)
			update_info_from_master_channel(c.slave_voice_index, i);
		c.kick = KICK_NOTHING;
	}
}

/* Control */

void TPPlayer::reset() {
	// Returns everything to the song's starting values. play_mode, reached_end and song_wraps are
	// left alone; callers set those.
	if (!mixer || !song)
		return;
	for (int i = 0; i < control.max_voices; i++) {
		voice[i].reset();
		mixer->stop_voice(i);
	}
	for (int i = 0; i < TPPattern::WIDTH; i++) {
		Channel_Control &c = control.channel[i];
		c.reset();
		c.channel_volume = song->get_channel_volume(i);
		// Scales 64ths to 0..255: 32 gives 127, the mixer's centre, and 64 gives 255.
		c.channel_panning = song->is_channel_surround(i) ? PAN_SURROUND : song->get_channel_pan(i) * 255 / 64;
		c.mute = song->is_channel_mute(i);
		c.chorus_send = song->get_channel_chorus(i) * 255 / 64;
		c.reverb_send = song->get_channel_reverb(i) * 255 / 64;
	}
	control.speed = song->get_speed();
	control.tempo = song->get_tempo();
	control.global_volume = song->get_global_volume();
	control.position = Position();
	control.pattern_delay_1 = 0;
	control.pattern_delay_2 = 0;
	// Makes the next handle_tick read a row at once instead of waiting out a whole row.
	control.ticks_counter = control.speed;
	song_usecs = 0;
}

void TPPlayer::play_start(int p_pattern, int p_order, int p_row, bool) {
	if (control.play_mode != PLAY_NOTHING)
		play_stop();
	// Before the position is set, since reset() wipes it.
	reset();
	int row = p_row < 0 ? 0 : p_row;
	if (p_pattern == -1) {
		// Searches from one entry before the wanted order, so that the order itself can be the
		// answer: for order 4 the search starts from 3.
		int order = get_song_next_order_idx(song, p_order < 0 ? -1 : p_order - 1);
		if (order >= 0) {
			control.play_mode = PLAY_SONG;
			control.position.current_order = order;
			control.position.current_pattern = song->get_order(order);
			control.position.current_row = row;
		}
	} else if (song->get_pattern(p_pattern)) {
		control.play_mode = PLAY_PATTERN;
		control.position.current_pattern = p_pattern;
		control.position.current_row = row;
	}
	// If neither branch found anything to play, the end counts as reached straight away.
	control.reached_end = control.play_mode == PLAY_NOTHING;
	control.song_wraps = 0;
}

void TPPlayer::play_stop() {
	control.play_mode = PLAY_NOTHING;
	for (int i = 0; i < control.max_voices && mixer; i++) {
		voice[i].reset();
		mixer->stop_voice(i);
	}
	// Also clears the channels when there is no song, where reset() returns early.
	for (Channel_Control &c : control.channel)
		c.reset();
	reset();
}

// Works in song mode only and continues from row 0. Unlike row_step, it doesn't count a wrap.
void TPPlayer::goto_next_order() {
	if (control.play_mode != PLAY_SONG)
		return;
	control.position.current_row = 0;
	int next = get_song_next_order_idx(song, control.position.current_order);
	if (next == -1) {
		reset();
		return;
	}
	control.position.current_order = next;
	control.position.current_pattern = song->get_order(next);
}

void TPPlayer::goto_previous_order() {
	if (control.play_mode != PLAY_SONG)
		return;
	control.position.current_row = 0;
	int current = control.position.current_order;
	int order = get_song_next_order_idx(song, current);
	if (order == -1) {
		reset();
		return;
	}
	// Walk forward to the order whose successor is the current one. When
	// the current entry names no pattern nothing precedes it: stay.
	for (int steps = 0; steps < MAX_ORDER_WALK; steps++) {
		// With orders 0, 1, 2 and the current one 2, the walk starts at 0 and stops at 1, whose
		// successor is 2. From order 0 it ends on 2, the last. The step limit ends a walk that
		// never meets the current order.
		int next = get_song_next_order_idx(song, order);
		if (next == current) {
			control.position.current_order = order;
			control.position.current_pattern = song->get_order(order);
			return;
		}
		order = next;
	}
}

void TPPlayer::play_note(int p_channel, TPNote note, bool p_reserve) {
	ERR_FAIL_INDEX(p_channel, TPPattern::WIDTH);
	// With no rows running, this puts the note on tick 0, like a row's first tick. During playback
	// the row timing is left alone.
	if (control.play_mode == PLAY_NOTHING)
		control.ticks_counter = 0;
	Channel_Control &c = control.channel[p_channel];
	if (p_reserve) {
		c.mute = false;
		c.reserved = true;
	} else {
		c.reserved = false;
	}
	process_note(p_channel, note);
}

// Amounts outside 1..the mixer's or the array's limit are ignored and the old count stays.
void TPPlayer::set_virtual_channels(int p_amount) {
	if (p_amount >= 1 && mixer && p_amount <= mixer->get_total_voice_count() && p_amount <= MAX_VOICES)
		control.max_voices = p_amount;
}

void TPPlayer::set_channel_global_volume(int p_channel, int p_volume) {
	ERR_FAIL_INDEX(p_channel, 64);
	control.channel[p_channel].channel_global_volume = p_volume < 0 ? 0 : (p_volume > 255 ? 255 : p_volume);
}

int TPPlayer::get_channel_global_volume(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, 64, -1);
	return control.channel[p_channel].channel_global_volume;
}

// -1 means no time recorded since the last reset, or a bad channel.
int64_t TPPlayer::get_channel_last_note_time_usec(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, 64, -1);
	return control.channel[p_channel].last_event_usecs;
}

bool TPPlayer::is_voice_active(int p_voice) {
	ERR_FAIL_INDEX_V(p_voice, control.max_voices, false);
	// A start or note-off still waiting in the voice counts as active, even if the mixer doesn't
	// report the voice as playing.
	if (voice[p_voice].kick == KICK_NOTE || voice[p_voice].kick == KICK_NOTEOFF)
		return true;
	return mixer->is_voice_active(p_voice);
}

int TPPlayer::get_channel_voice(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, 64, -1);
	const Channel_Control &c = control.channel[p_channel];
	return c.slave_voice ? c.slave_voice_index : -1;
}

int TPPlayer::get_voice_volume(int p_voice) const {
	ERR_FAIL_INDEX_V(p_voice, control.max_voices, 0);
	return voice[p_voice].display_volume;
}

int TPPlayer::get_voice_sample_index(int p_voice) const {
	ERR_FAIL_INDEX_V(p_voice, control.max_voices, 0);
	return voice[p_voice].sample_index;
}

const char *TPPlayer::get_voice_sample_name(int p_voice) const {
	ERR_FAIL_INDEX_V(p_voice, control.max_voices, nullptr);
	const TPSample *s = voice[p_voice].sample_ptr;
	return s ? s->get_name() : nullptr;
}

const char *TPPlayer::get_voice_instrument_name(int p_voice) const {
	ERR_FAIL_INDEX_V(p_voice, control.max_voices, nullptr);
	const TPInstrument *ins = voice[p_voice].instrument_ptr;
	return ins ? ins->get_name() : nullptr;
}

// Returns the instrument's own envelope, not a copy; null if the voice has no instrument.
TPEnvelope *TPPlayer::get_voice_envelope(int p_voice, TPInstrument::EnvelopeType p_env_type) const {
	ERR_FAIL_INDEX_V(p_voice, control.max_voices, nullptr);
	TPInstrument *ins = voice[p_voice].instrument_ptr;
	if (!ins)
		return nullptr;
	switch (p_env_type) {
		case TPInstrument::VOLUME_ENVELOPE:
			return ins->get_volume_envelope();
		case TPInstrument::PAN_ENVELOPE:
			return ins->get_pan_envelope();
		case TPInstrument::PITCH_ENVELOPE:
			return ins->get_pitch_filter_envelope();
	}
	return nullptr;
}

int TPPlayer::get_voice_envelope_pos(int p_voice, TPInstrument::EnvelopeType p_env_type) {
	ERR_FAIL_INDEX_V(p_voice, control.max_voices, -1);
	const Voice_Control &v = voice[p_voice];
	const Envelope_Control *walk = nullptr;
	switch (p_env_type) {
		case TPInstrument::VOLUME_ENVELOPE:
			walk = &v.volume_envelope_ctrl;
			break;
		case TPInstrument::PAN_ENVELOPE:
			walk = &v.panning_envelope_ctrl;
			break;
		case TPInstrument::PITCH_ENVELOPE:
			walk = &v.pitch_envelope_ctrl;
			break;
	}
	// A walk that is switched off or has terminated has no position to show, and neither has a
	// silent voice.
	if (!walk || !is_voice_active(p_voice) || !walk->active || walk->terminated)
		return -1;
	return walk->pos_index;
}

// Finds the envelope by address, so p_envelope must come from the instrument this voice is
// playing; an equal copy gives -1. A voice that has faded out completely gives -1 as well.
int TPPlayer::get_voice_envelope_pos(int p_voice, TPEnvelope *p_envelope) const {
	ERR_FAIL_INDEX_V(p_voice, control.max_voices, -1);
	const Voice_Control &v = voice[p_voice];
	TPInstrument *ins = v.instrument_ptr;
	if (!song || !song->has_instruments() || !ins || v.fadeout_volume == 0 || !p_envelope || !p_envelope->is_enabled())
		return -1;
	if (p_envelope == ins->get_volume_envelope())
		return v.volume_envelope_ctrl.pos_index;
	if (p_envelope == ins->get_pan_envelope())
		return v.panning_envelope_ctrl.pos_index;
	if (p_envelope == ins->get_pitch_filter_envelope())
		return v.pitch_envelope_ctrl.pos_index;
	return -1;
}
