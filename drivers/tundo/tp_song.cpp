/*************************************************************************/
/*  tp_song.cpp                                                          */
/*************************************************************************/
#include "drivers/tundo/tp_song.h"

#include "core/error_macros.h"

#include <cstring>

void TPSong::set_name(const char *p_name) {
	TPSample::copy_name(variables.name, p_name, MAX_SONG_NAME);
}

void TPSong::set_message(const char *p_message) {
	TPSample::copy_name(variables.message, p_message, MAX_MESSAGE_LEN);
}

void TPSong::set_speed(int p_speed) {
	// A value outside the limits is refused and the previous speed stays.
	ERR_FAIL_COND(p_speed<MIN_SPEED);
	ERR_FAIL_COND(p_speed>MAX_SPEED);
	initial_variables.speed = p_speed;
}

void TPSong::set_tempo(int p_tempo) {
	ERR_FAIL_COND(p_tempo<MIN_TEMPO);
	ERR_FAIL_COND(p_tempo>MAX_TEMPO);
	initial_variables.tempo = p_tempo;
}

/* Channels */

void TPSong::set_channel_pan(int p_channel, int p_pan) {
	ERR_FAIL_INDEX(p_channel, TPPattern::WIDTH);
	// The macro checks against an exclusive bound, so the +1 lets the maximum itself through. The
	// other channel setters do the same.
	ERR_FAIL_INDEX(p_pan, CHANNEL_MAX_PAN+1);
	initial_variables.channel[p_channel].pan = p_pan;
}

int TPSong::get_channel_pan(int p_channel) const {
	// A bad channel gives -1, which no accepted setting can equal.
	ERR_FAIL_INDEX_V(p_channel, TPPattern::WIDTH, -1);
	return initial_variables.channel[p_channel].pan;
}

void TPSong::set_channel_volume(int p_channel, int p_volume) {
	ERR_FAIL_INDEX(p_channel, TPPattern::WIDTH);
	ERR_FAIL_INDEX(p_volume, CHANNEL_MAX_VOLUME+1);
	initial_variables.channel[p_channel].volume = p_volume;
}

int TPSong::get_channel_volume(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, TPPattern::WIDTH, -1);
	return initial_variables.channel[p_channel].volume;
}

void TPSong::set_channel_chorus(int p_channel, int p_chorus) {
	ERR_FAIL_INDEX(p_channel, TPPattern::WIDTH);
	ERR_FAIL_INDEX(p_chorus, CHANNEL_MAX_CHORUS+1);
	initial_variables.channel[p_channel].chorus = p_chorus;
}

int TPSong::get_channel_chorus(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, TPPattern::WIDTH, -1);
	return initial_variables.channel[p_channel].chorus;
}

void TPSong::set_channel_reverb(int p_channel, int p_reverb) {
	ERR_FAIL_INDEX(p_channel, TPPattern::WIDTH);
	ERR_FAIL_INDEX(p_reverb, CHANNEL_MAX_REVERB+1);
	initial_variables.channel[p_channel].reverb = p_reverb;
}

int TPSong::get_channel_reverb(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, TPPattern::WIDTH, -1);
	return initial_variables.channel[p_channel].reverb;
}

void TPSong::set_channel_surround(int p_channel, bool p_surround) {
	ERR_FAIL_INDEX(p_channel, TPPattern::WIDTH);
	initial_variables.channel[p_channel].surround = p_surround;
}

bool TPSong::is_channel_surround(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, TPPattern::WIDTH, false);
	return initial_variables.channel[p_channel].surround;
}

void TPSong::set_channel_mute(int p_channel, bool p_mute) {
	ERR_FAIL_INDEX(p_channel, TPPattern::WIDTH);
	initial_variables.channel[p_channel].mute = p_mute;
}

bool TPSong::is_channel_mute(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, TPPattern::WIDTH, false);
	return initial_variables.channel[p_channel].mute;
}

/* Elements */

TPPattern *TPSong::get_pattern(int p_pattern) {
	ERR_FAIL_INDEX_V(p_pattern, MAX_PATTERNS, nullptr);
	return &pattern[p_pattern];
}

TPSample *TPSong::get_sample(int p_sample) {
	// Out-of-range numbers give null, and the editing helpers below rely on that to detect keys
	// without a sample.
	ERR_FAIL_INDEX_V(p_sample, MAX_SAMPLES, nullptr);
	return &sample[p_sample];
}

TPInstrument *TPSong::get_instrument(int p_instrument) {
	ERR_FAIL_INDEX_V(p_instrument, MAX_INSTRUMENTS, nullptr);
	return &instrument[p_instrument];
}

int TPSong::get_order(int p_order) const {
	// 255 marks an empty order, so reading outside the list looks like an empty entry.
	ERR_FAIL_INDEX_V(p_order, MAX_ORDERS, 255);
	return order[p_order];
}

void TPSong::set_order(int p_order, int p_pattern) {
	ERR_FAIL_INDEX(p_order, MAX_ORDERS);
	order[p_order] = p_pattern;
}

void TPSong::reset(bool p_clear_patterns, bool p_clear_samples, bool p_clear_instruments, bool p_clear_variables) {
	if (p_clear_variables) {
		memset(variables.name, 0, sizeof(variables.name));
		memset(variables.message, 0, sizeof(variables.message));
		variables.row_highlight_minor = 4;
		variables.row_highlight_major = 16;
		variables.mixing_volume = 48;
		variables.old_effects = false;
		// Instrument mode is switched off only when the instruments go too; otherwise the kept
		// ones would no longer be used.
		if (p_clear_instruments)
			variables.use_instruments = false;
		variables.stereo_separation = 128;
		variables.use_linear_slides = true;
		variables.use_stereo = true;
		initial_variables.global_volume = 128;
		initial_variables.speed = 6;
		initial_variables.tempo = 125;
		for (int i = 0; i < TPPattern::WIDTH; i++) {
			Initial_Variables::Channel_State &c = initial_variables.channel[i];
			c.pan = 32;
			c.volume = 64;
			c.surround = false;
			c.mute = false;
			c.chorus = 0;
			c.reverb = 0;
		}
		effects.chorus.delay_ms = 6;
		effects.chorus.separation_ms = 3;
		effects.chorus.depth_ms10 = 6;
		effects.chorus.speed_hz10 = 5;
		effects.reverb_mode = REVERB_MODE_ROOM;
	}
	// Resetting a sample also destroys its audio data through the sample manager.
	if (p_clear_samples) {
		for (int i = 0; i < MAX_SAMPLES; i++)
			sample[i].reset();
	}
	if (p_clear_instruments) {
		for (int i = 0; i < MAX_INSTRUMENTS; i++)
			instrument[i].reset();
	}
	if (p_clear_patterns) {
		for (int i = 0; i < MAX_PATTERNS; i++)
			pattern[i].clear();
		memset(order, 255, sizeof(order));
	}
}

/* Editing helpers */

// Calls p_visit(note, column) for every cell of every non-empty pattern.
template <class F>
static void tp_song_each_cell(TPPattern *p_patterns, F p_visit) {
	for (int p = 0; p < TPSong::MAX_PATTERNS; p++) {
		TPPattern &pat = p_patterns[p];
		if (pat.is_empty())
			continue;
		for (int row = 0; row < pat.get_length(); row++) {
			for (int c = 0; c < TPPattern::WIDTH; c++)
				p_visit(pat.get_note(c, row), c);
		}
	}
}

void TPSong::cleanup_unused_patterns() {
	for (int p = 0; p < MAX_PATTERNS; p++) {
		if (pattern[p].is_empty())
			continue;
		bool used = false;
		// The whole list is searched, so a pattern named only after an empty order still counts as
		// used.
		for (int o = 0; o < MAX_ORDERS && !used; o++)
			used = order[o] == p;
		if (!used)
			pattern[p].clear();
	}
}

void TPSong::cleanup_unused_instruments() {
	// Without instruments the number in a cell names a sample, so the patterns say nothing about
	// which instruments are needed.
	if (!variables.use_instruments)
		return;
	bool used[MAX_INSTRUMENTS] = {};
	tp_song_each_cell(pattern, [&](const TPNote &n, int) {
		// The range check also protects the array from cells whose number names no instrument.
		if (n.instrument < MAX_INSTRUMENTS)
			used[n.instrument] = true;
	});
	for (int i = 0; i < MAX_INSTRUMENTS; i++) {
		if (!used[i])
			instrument[i].reset();
	}
}

void TPSong::cleanup_unused_samples() {
	bool used[MAX_SAMPLES] = {};
	tp_song_each_cell(pattern, [&](const TPNote &n, int) {
		if (n.instrument >= MAX_SAMPLES)
			return;
		// In sample mode the cell names the sample directly. In instrument mode every sample
		// mapped by a used instrument is kept, even for keys that no pattern plays.
		if (!variables.use_instruments) {
			used[n.instrument] = true;
			return;
		}
		for (int k = 0; k < TPNote::NOTES; k++) {
			uint8_t s = instrument[n.instrument].get_sample_number(k);
			if (s < MAX_SAMPLES)
				used[s] = true;
		}
	});
	for (int i = 0; i < MAX_SAMPLES; i++) {
		if (!used[i])
			sample[i].reset();
	}
}

void TPSong::cleanup_unused_orders() {
	// Everything after the first empty entry is dropped, not moved up: 3, 5, 255, 7 becomes 3, 5,
	// 255, 255.
	bool cleared = false;
	for (int i = 0; i < MAX_ORDERS; i++) {
		if (order[i] == 255)
			cleared = true;
		if (cleared)
			order[i] = 255;
	}
}

void TPSong::clear_all_default_pan() {
	for (int i = 0; i < MAX_INSTRUMENTS; i++)
		instrument[i].set_pan_default_enabled(false);
	for (int i = 0; i < MAX_SAMPLES; i++)
		sample[i].set_pan_enabled(false);
}

void TPSong::clear_all_default_vol() {
	for (int i = 0; i < MAX_SAMPLES; i++)
		sample[i].set_default_volume(64);
	for (int i = 0; i < MAX_INSTRUMENTS; i++)
		instrument[i].set_volume_global_amount(TPInstrument::MAX_VOLUME);
}

void TPSong::clear_instrument_with_samples(int p_instrument) {
	TPInstrument *ins = get_instrument(p_instrument);
	if (!ins)
		return;
	for (int k = 0; k < TPNote::NOTES; k++) {
		// Keys without a sample give null here. A sample mapped to many keys is reset once,
		// because its handle is null afterwards. Samples that other instruments map as well are
		// cleared too.
		TPSample *s = get_sample(ins->get_sample_number(k));
		if (s && !s->get_sample_data().is_null())
			s->reset();
	}
	// Comes last, since the loop above still reads the key map.
	ins->reset();
}

void TPSong::make_instrument_from_sample(int p_sample) {
	if (!variables.use_instruments)
		return;
	ERR_FAIL_COND(!get_sample( p_sample ));
	for (int i = 0; i < MAX_INSTRUMENTS; i++) {
		// A slot is free when none of its keys maps a valid sample, whatever its name. The first
		// such slot is taken; if there is none, the song stays unchanged.
		bool free_slot = true;
		for (int k = 0; k < TPNote::NOTES && free_slot; k++)
			free_slot = instrument[i].get_sample_number(k) >= MAX_SAMPLES;
		if (!free_slot)
			continue;
		for (int k = 0; k < TPNote::NOTES; k++) {
			instrument[i].set_sample_number(k, p_sample);
			// Mapping each key to its own number makes the sample follow the keyboard.
			instrument[i].set_note_number(k, k);
		}
		instrument[i].set_name(sample[p_sample].get_name());
		return;
	}
}

void TPSong::make_instruments_from_samples() {
	// Overwrites every instrument, pairing instrument i with sample i, so MAX_INSTRUMENTS must not
	// exceed MAX_SAMPLES. A sample without data passes on only its name.
	for (int i = 0; i < MAX_INSTRUMENTS; i++) {
		instrument[i].reset();
		instrument[i].set_name(sample[i].get_name());
		if (sample[i].get_sample_data().is_null())
			continue;
		for (int k = 0; k < TPNote::NOTES; k++)
			instrument[i].set_sample_number(k, i);
	}
}

/* Counts */

int TPSong::get_order_in_use_count() const {
	// Searching from the end gives the length up to the last used entry, gaps included: 0, 255, 2
	// counts as 3.
	for (int i = MAX_ORDERS - 1; i >= 0; i--) {
		if (order[i] != 255)
			return i + 1;
	}
	return 0;
}

int TPSong::get_pattern_in_use_count() const {
	for (int i = MAX_PATTERNS - 1; i >= 0; i--) {
		if (!pattern[i].is_empty())
			return i + 1;
	}
	return 0;
}

int TPSong::get_instrument_in_use_count() {
	for (int i = MAX_INSTRUMENTS - 1; i >= 0; i--) {
		for (int k = 0; k < TPNote::NOTES; k++) {
			uint8_t s = instrument[i].get_sample_number(k);
			// An instrument counts only if some key reaches a sample with audio data; a name or an
			// empty sample is not enough.
			if (s < MAX_SAMPLES && !sample[s].get_sample_data().is_null())
				return i + 1;
		}
	}
	return 0;
}

int TPSong::get_channels_in_use() {
	// Starting at -1 makes a song without notes return 0. Notes in channels 0 and 5 alone give 6,
	// since the count covers the gap.
	int highest = -1;
	tp_song_each_cell(pattern, [&](const TPNote &n, int c) {
		if (!n.is_empty() && c > highest)
			highest = c;
	});
	return highest + 1;
}

TPSong::TPSong() {
	// The sample handles are still null at this point, so this sets the defaults without
	// destroying any data.
	reset(true, true, true, true);
}

int get_song_next_order_idx(TPSong *p_song, int p_order_idx) {
	int idx = p_order_idx;
	// The search starts after the given index and wraps, skipping entries that name no pattern. It
	// visits each order once and the starting one last, so a song with a single valid order
	// returns that same index; -1 means there is none.
	for (int i = 0; i < TPSong::MAX_ORDERS; i++) {
		idx++;
		if (idx >= TPSong::MAX_ORDERS)
			idx = 0;
		if (p_song->get_order(idx) < TPSong::MAX_PATTERNS)
			return idx;
	}
	return -1;
}
