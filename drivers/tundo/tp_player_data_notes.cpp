/*************************************************************************/
/*  tp_player_data_notes.cpp                                             */
/*************************************************************************/
#include "drivers/tundo/tp_player_data.h"

#include "core/error_macros.h"

int32_t tp_random_generate(int32_t *seed) {
	int32_t s = *seed ? *seed : 0x12345987;
	// Schrage's method: 127773 and 2836 are the quotient and remainder of 2147483647 by 16807, so
	// the product modulo 2147483647 is found without leaving 32 bits. The difference can be
	// negative, and adding the modulus once brings it back into range. A seed of 1 gives 16807.
	s = 16807 * (s % 127773) - 2836 * (s / 127773);
	if (s < 0)
		s += 2147483647;
	*seed = s;
	return s & 0x7FFFFFFF;
}

/* Notes */

void TPPlayer::process_new_note(int p_track, uint8_t p_note) {
	Channel_Control &c = control.channel[p_track];
	// 255 stands for no note yet and is not passed on, so old_note keeps its "none" value until a
	// second note arrives; the portamento code checks that.
	if (c.real_note != 255)
		c.old_note = c.real_note;
	c.real_note = p_note;
	c.kick = KICK_NOTE;
	// Drops the start offset of the previous note. Effects run after the row step, so an O or SAx
	// on the same row can still set one for this note.
	c.sample_start_index = -1;
	c.row_has_note = true;
	c.last_event_usecs = song_usecs;
	if (c.panbrello_type)
		c.panbrello_position = 0;
}

bool TPPlayer::process_new_instrument(int p_track, uint8_t p_instrument) {
	ERR_FAIL_INDEX_V(p_instrument, TPSong::MAX_INSTRUMENTS, false);
	Channel_Control &c = control.channel[p_track];
	c.instrument_ptr = song->has_instruments() ? song->get_instrument(p_instrument) : nullptr;
	// With these zeroed, a retrigger on this row fires on its first tick and a tremor begins with
	// its sounding part.
	c.retrig_counter = 0;
	c.tremor_position = 0;
	c.sample_offset_fine = 0;
	bool changed = c.instrument_index != p_instrument;
	c.instrument_index = p_instrument;
	return changed;
}

static int16_t tp_clamp_pan(int p_pan) {
	return p_pan < 0 ? 0 : (p_pan > 255 ? 255 : p_pan);
}

// Returns true only when a playable note has been fully set up. A failed start clears the kick, so
// process_NNAs leaves the old voice alone, but real_note and row_has_note have already changed by
// then.
bool TPPlayer::process_note_and_instrument(int p_track, int p_note, int p_instrument) {
	Channel_Control &c = control.channel[p_track];
	c.row_has_note = false;
	c.new_instrument = false;
	if ((p_note == 255 && p_instrument == 255) || (p_note < 0 && p_instrument < 0))
		return false;
	bool instruments = song->has_instruments();

	if (p_note >= 0 && p_note < TPNote::NOTES) {
		process_new_note(p_track, p_note);
		int sample_index;
		if (p_instrument >= 0 && p_instrument < TPSong::MAX_INSTRUMENTS) {
			process_new_instrument(p_track, p_instrument);
			if (instruments) {
				TPInstrument *ins = c.instrument_ptr;
				// An instrument maps each key to a sample and to a note. From here on c.note is
				// the mapped note that sets the pitch, while real_note stays the key written in
				// the pattern.
				sample_index = ins->get_sample_number(p_note);
				if (sample_index >= TPSong::MAX_SAMPLES) {
					c.kick = KICK_NOTHING;
					return false;
				}
				c.note = ins->get_note_number(p_note);
			} else {
				sample_index = p_instrument;
				c.note = c.real_note;
			}
		} else {
			// A note without an instrument goes on with the channel's current sample and
			// instrument, so it needs an earlier note that set them. The key is mapped to a note
			// again, but not to a sample.
			if (!c.sample_ptr || (instruments && !c.instrument_ptr)) {
				c.kick = KICK_NOTHING;
				return false;
			}
			sample_index = c.sample_index;
			c.note = instruments ? c.instrument_ptr->get_note_number(c.real_note) : c.real_note;
		}
		TPSample *sample = song->get_sample(sample_index);
		TPSampleManager *sm = TPSampleManager::get_singleton();
		// A note whose sample has no data cancels the start.
		if (!sample || sample->get_sample_data().is_null() || !sm || !sm->check(sample->get_sample_data()) || c.note >= TPNote::NOTES) {
			c.kick = KICK_NOTHING;
			return false;
		}
		c.sample_index = sample_index;
		c.sample_ptr = sample;
		// Each note starts from the channel's panning; a sample's own panning wins over the
		// instrument's default. Both scale 0..64 to 0..255, so 32 becomes 127. channel_panning
		// itself is not touched, which keeps these settings to this note.
		c.panning = c.channel_panning;
		if (sample->is_pan_enabled())
			c.panning = sample->get_pan() * 255 / 64;
		else if (instruments && c.instrument_ptr->is_pan_default_enabled())
			c.panning = c.instrument_ptr->get_pan_default_amount() * 255 / 64;
		if (instruments) {
			TPInstrument *ins = c.instrument_ptr;
			// The shift grows with the distance of the written key from the centre: a separation
			// of 8 and a key 12 above it move the pan 12 to the right. Surround is skipped because
			// the clamp would turn 512 into 255, hard right.
			if (ins->get_pan_pitch_separation() != 0 && c.channel_panning != PAN_SURROUND)
				c.panning = tp_clamp_pan(c.panning + ins->get_pan_pitch_separation() * (c.real_note - ins->get_pan_pitch_center()) / 8);
			int variation = ins->get_volume_random_variation();
			// A percentage: a variation of 20 gives 81 to 100. Zero is tested first because it
			// cannot be a divisor.
			c.random_volume_variation = variation ? 100 - tp_random_generate(&control.random_seed) % variation : 100;
			int pan_variation = ins->get_pan_random_variation();
			if (pan_variation && c.panning != PAN_SURROUND) {
				int r = tp_random_generate(&control.random_seed) % (pan_variation * 4);
				if (tp_random_generate(&control.random_seed) & 1)
					r = -r;
				c.panning = tp_clamp_pan(c.panning + r);
			}
			if (ins->filter_use_default_cutoff())
				c.filter.it_cutoff = ins->get_filter_default_cutoff() * 2;
			if (ins->filter_use_default_resonance())
				c.filter.it_reso = ins->get_filter_default_resonance() * 2;
			c.volume_envelope_on = ins->get_volume_envelope()->is_enabled();
			c.panning_envelope_on = ins->get_pan_envelope()->is_enabled();
			c.pitch_envelope_on = ins->get_pitch_filter_envelope()->is_enabled();
			c.NNA_type = ins->get_NNA_type();
			c.duplicate_check_type = ins->get_DC_type();
			c.duplicate_check_action = ins->get_DC_action();
		} else {
			c.random_volume_variation = 100;
			c.NNA_type = 0;
			c.duplicate_check_type = 0;
			c.duplicate_check_action = 0;
		}
		// Only a row that names an instrument resets the volume; a bare note keeps the channel's
		// current one.
		if (p_instrument >= 0 && p_instrument < TPSong::MAX_INSTRUMENTS)
			c.aux_volume = c.volume = sample->get_default_volume();
		// period is left alone here. Without a portamento pre_process_effects copies aux_period
		// into it; with one, it is the pitch the slide starts from and slide_to_period is the
		// goal.
		c.aux_period = c.slide_to_period = get_period(c.note * 2, sm->get_c5_freq(sample->get_sample_data()));
		c.note_end_flags = END_NOTE_NOTHING;
		return true;
	}
	if (p_note == TPNote::CUT) {
		c.aux_volume = 0;
		c.note_end_flags |= END_NOTE_OFF | END_NOTE_KILL;
	} else if (p_note == TPNote::OFF && instruments && c.instrument_ptr) {
		c.note_end_flags |= END_NOTE_OFF;
		TPEnvelope *env = c.instrument_ptr->get_volume_envelope();
		// Without a volume envelope, or with a looping one, the release alone would not bring the
		// note to an end, so it is faded as well. In songs without instruments a note-off does
		// nothing.
		if (!env->is_enabled() || env->is_loop_enabled())
			c.note_end_flags |= END_NOTE_FADE;
	}
	return false;
}

void TPPlayer::process_volume_column(int p_track, uint8_t p_volume) {
	Channel_Control &c = control.channel[p_track];
	// Clearing both fields first stops a command from an earlier row from running again.
	c.current_volume_command = TPNote::EMPTY;
	c.current_volume_parameter = TPNote::EMPTY;
	int v = p_volume;
	if (v <= 64) {
		c.aux_volume = v;
	} else if (v <= 124) {
		// Each block of ten values is one command with a digit: 87 gives (87 - 65) / 10 = 2 and
		// digit 2, a volume slide up by 2. The block from 193 continues with commands 6 and 7, so
		// 205 is a vibrato of depth 2.
		c.current_volume_command = (v - 65) / 10;
		c.current_volume_parameter = (v - 65) % 10;
	} else if (v <= 192) {
		c.channel_panning = c.panning = (v - 128) * 255 / 64;
	} else if (v <= 212) {
		c.current_volume_command = (v - 193) / 10 + 6;
		c.current_volume_parameter = (v - 193) % 10;
	}
}

void TPPlayer::process_note(int p_track, TPNote p_note) {
	if (p_note.note == TPNote::SCRIPT) {
		TPPattern *pattern = song->get_pattern(control.position.current_pattern);
		if (!pattern)
			return;
		process_note(p_track, pattern->get_transformed_script_note(p_track, control.position.current_row));
		pattern->scripted_clone(p_track, control.position.current_row);
		return;
	}
	// The volume column must come after the note, because the note sets the sample's default
	// volume and its panning, and the column's values have to replace them.
	process_note_and_instrument(p_track, p_note.note, p_note.instrument);
	process_volume_column(p_track, p_note.volume);
	Channel_Control &c = control.channel[p_track];
	c.current_command = p_note.command;
	c.current_parameter = p_note.parameter;
}

void TPPlayer::process_NNAs() {
	if (!song->has_instruments())
		return;
	for (int i = 0; i < TPPattern::WIDTH; i++) {
		Channel_Control &c = control.channel[i];
		if (c.kick != KICK_NOTE)
			continue;
		if (Voice_Control *v = c.slave_voice) {
			// Envelope carry: a note of the same instrument continues the
			// walkers where the old note's were.
			c.carry.maybe = v->instrument_index == c.instrument_index;
			// The walkers are copied before the voice is detached below, while the channel can
			// still reach it.
			if (c.carry.maybe) {
				c.carry.vol = v->volume_envelope_ctrl;
				c.carry.pan = v->panning_envelope_ctrl;
				c.carry.pitch = v->pitch_envelope_ctrl;
			}
			// What happens to the old note is decided by the type its voice carries, not by the
			// new note's. With a note cut the voice stays attached to the channel; otherwise it is
			// let go and may sound on beside the new note. Only has_master_channel is cleared:
			// master_channel still points here, and the duplicate check below finds released
			// voices through it.
			if (v->NNA_type != TPInstrument::NNA_NOTE_CUT) {
				c.slave_voice = nullptr;
				c.slave_voice_index = 255;
				v->has_master_channel = false;
				bool loops = v->instrument_ptr && v->instrument_ptr->get_volume_envelope()->is_loop_enabled();
				if (v->NNA_type == TPInstrument::NNA_NOTE_OFF) {
					v->note_end_flags |= END_NOTE_OFF;
					if (!v->volume_envelope_ctrl.active || loops)
						v->note_end_flags |= END_NOTE_FADE;
				} else if (v->NNA_type == TPInstrument::NNA_NOTE_FADE) {
					v->note_end_flags |= END_NOTE_FADE;
				}
			}
		}
		if (c.duplicate_check_type == TPInstrument::DCT_DISABLED)
			continue;
		for (int j = 0; j < control.max_voices; j++) {
			Voice_Control &v = voice[j];
			// Only voices started from this channel with the same instrument can be duplicates,
			// even when the check is by note or by sample.
			if (!mixer->is_voice_active(j) || v.master_channel != &c || v.instrument_index != c.instrument_index)
				continue;
			bool duplicate = c.duplicate_check_type == TPInstrument::DCT_INSTRUMENT ||
					(c.duplicate_check_type == TPInstrument::DCT_NOTE && v.note == c.note) ||
					(c.duplicate_check_type == TPInstrument::DCT_SAMPLE && v.sample_ptr == c.sample_ptr);
			if (!duplicate)
				continue;
			switch (c.duplicate_check_action) {
				case TPInstrument::DCA_NOTE_CUT: v.fadeout_volume = 0; break;
				case TPInstrument::DCA_NOTE_OFF:
					v.note_end_flags |= END_NOTE_OFF;
					if (!v.volume_envelope_ctrl.active || (v.instrument_ptr && v.instrument_ptr->get_volume_envelope()->is_loop_enabled()))
						v.note_end_flags |= END_NOTE_FADE;
					break;
				default: v.note_end_flags |= END_NOTE_FADE; break;
			}
		}
	}
}

int TPPlayer::find_empty_voice() {
	for (int i = 0; i < control.max_voices; i++) {
		// A pending KICK_NOTE or KICK_NOTEOFF marks a voice already claimed for a start, though
		// the mixer may not be playing it yet. Handing it out again would lose that note, so both
		// passes avoid it.
		if ((voice[i].kick == KICK_NOTHING || voice[i].kick == KICK_ENVELOPE) && !mixer->is_voice_active(i))
			return i;
	}
	int best = -1;
	int64_t best_priority = 0;
	for (int i = 0; i < control.max_voices; i++) {
		const Voice_Control &v = voice[i];
		if (v.kick != KICK_NOTHING && v.kick != KICK_ENVELOPE)
			continue;
		// With no idle voice the least important one is taken: the quietest, with looped samples
		// counting double and voices still attached to their channel four times. An attached
		// looped voice at 5000 scores 40000, so a released one-shot at 20000 goes first. Equal
		// scores go to the lower index.
		int64_t priority = v.total_volume;
		TPSampleManager *sm = TPSampleManager::get_singleton();
		if (v.sample_ptr && sm && !v.sample_ptr->get_sample_data().is_null() && sm->get_loop_type(v.sample_ptr->get_sample_data()) != TP_LOOP_NONE)
			priority *= 2;
		if (v.has_master_channel && v.master_channel && v.master_channel->slave_voice == &v)
			priority *= 4;
		if (best == -1 || priority < best_priority) {
			best = i;
			best_priority = priority;
		}
	}
	// A voice scoring above 56000 is not given up and the caller gets -1; an attached looped voice
	// reaches that above a volume of 7000. With no candidate at all, best is still -1.
	return best_priority > 56000 ? -1 : best;
}

/* Effects: the per-tick driver and the command table */

void TPPlayer::pre_process_effects() {
	for (int i = 0; i < TPPattern::WIDTH; i++) {
		Channel_Control &c = control.channel[i];
		// The flags say whether an effect has set period or volume itself this tick. If not, both
		// fall back to their aux_ base, which is how a vibrato or tremolo ends cleanly once its
		// command is gone. The output volume comes last because it needs the settled values.
		c.has_own_period = false;
		c.has_own_volume = false;
		c.doing_vibrato = false;
		if (control.ticks_counter < control.speed) {
			run_effects(i);
			run_volume_column_effects(i);
		}
		if (!c.has_own_period)
			c.period = c.aux_period;
		if (!c.has_own_volume)
			c.volume = c.aux_volume;
		update_output_volume(i);
	}
}

// The next playable order after p_order_after becomes the next row
// step's, at p_row; no playable order stops the player. A break that runs
// past the last order ends the song like the last row does; a jump names
// its order and never does.
void TPPlayer::jump_to_order(int p_order_after, int p_row, bool p_break) {
	Position &pos = control.position;
	// The search begins after the given order, so B passes its target minus one and the target
	// itself is tried first; B00 therefore passes -1.
	int next = get_song_next_order_idx(song, p_order_after);
	if (next == -1) {
		control.play_mode = PLAY_NOTHING;
		reset();
		control.song_wraps++;
		return;
	}
	// A next order at or before the current one means the list has wrapped: from a last order 5 to
	// 0, or from a song's only order to itself.
	if (p_break && next <= p_order_after)
		control.song_wraps++;
	pos.force_next_order = next;
	pos.current_pattern = song->get_order(next);
	TPPattern *pattern = song->get_pattern(pos.current_pattern);
	// A row past the end of the new pattern falls back to 0, as row 70 does in a pattern of 64
	// rows.
	pos.current_row = pattern && p_row < pattern->get_length() ? p_row : 0;
}

void TPPlayer::run_effects(int p_track) {
	Channel_Control &c = control.channel[p_track];
	Position &pos = control.position;
	int p = c.current_parameter;
	bool tick0 = control.ticks_counter == 0;
	switch (c.current_command) {
		case 'A' - 'A':
			// While a row is being repeated by a pattern delay, speed is not set again.
			if (tick0 && control.pattern_delay_2 == 0 && (p & 127))
				control.speed = p & 127;
			break;
		case 'B' - 'A':
			// A pattern loop that jumped earlier in this row wins over B and C in the channels
			// after it. Among several jumps the highest channel wins, since channels run in order
			// and each overwrites the target.
			if (!tick0 || pos.forbid_jump)
				break;
			if (control.play_mode == PLAY_SONG)
				jump_to_order(p - 1, 0);
			else
				pos.current_row = 0;
			break;
		case 'C' - 'A':
			if (!tick0 || pos.forbid_jump)
				break;
			if (control.play_mode == PLAY_SONG) {
				jump_to_order(pos.current_order, p, true);
			} else {
				TPPattern *pattern = song->get_pattern(pos.current_pattern);
				pos.current_row = pattern && p < pattern->get_length() ? p : 0;
			}
			break;
		case 'D' - 'A':
			if (p)
				c.volume_slide_info = p;
			do_volume_slide(p_track, c.volume_slide_info);
			break;
		case 'E' - 'A':
		case 'F' - 'A':
			if (p)
				c.pitch_slide_info = p;
			if (c.current_command == 'E' - 'A')
				do_pitch_slide_down(p_track, c.pitch_slide_info);
			else
				do_pitch_slide_up(p_track, c.pitch_slide_info);
			break;
		case 'G' - 'A':
			if (p)
				c.portamento_speed = p;
			do_portamento(p_track);
			break;
		case 'H' - 'A':
		case 'U' - 'A':
			c.doing_vibrato = true;
			if (tick0) {
				// Each nibble has its own memory, so H04 changes the depth and keeps the speed.
				// The speed is stored times 4 because do_vibrato divides the position by 4.
				if (p & 15)
					c.vibrato_depth = p & 15;
				if (p >> 4)
					c.vibrato_speed = (p >> 4) * 4;
			}
			if (!control.external_vibrato && c.period != 0) {
				do_vibrato(p_track, c.current_command == 'U' - 'A');
				c.has_own_period = true;
			}
			break;
		case 'I' - 'A':
			if (p)
				c.tremor_info = p;
			do_tremor(p_track);
			// Without this flag pre_process_effects would overwrite the tremor's volume with
			// aux_volume.
			c.has_own_volume = true;
			break;
		case 'J' - 'A':
			if (p)
				c.arpegio_info = p;
			do_arpegio(p_track);
			break;
		case 'K' - 'A':
			if (p)
				c.volume_slide_info = p;
			do_volume_slide(p_track, c.volume_slide_info);
			c.doing_vibrato = true;
			if (!control.external_vibrato && c.period != 0) {
				do_vibrato(p_track, false);
				c.has_own_period = true;
			}
			break;
		case 'L' - 'A':
			if (p)
				c.volume_slide_info = p;
			do_volume_slide(p_track, c.volume_slide_info);
			do_portamento(p_track);
			break;
		case 'M' - 'A':
			c.channel_volume = p > 64 ? 64 : p;
			break;
		case 'N' - 'A':
			do_channel_volume_slide(p_track);
			break;
		case 'O' - 'A':
			if (tick0) {
				if (p)
					c.lo_offset = p * 256;
				// O supplies the middle byte of the offset and SAx the part above it: after SA1,
				// O12 starts at 65536 + 4608 = 70144.
				c.sample_start_index = c.hi_offset | c.lo_offset;
			}
			break;
		case 'P' - 'A':
			do_pan_slide(p_track);
			break;
		case 'Q' - 'A':
			do_retrig(p_track);
			break;
		case 'R' - 'A':
			if (p)
				c.tremolo_info = p;
			if (tick0 && c.tremolo_info) {
				if (c.tremolo_info & 15)
					c.tremolo_depth = c.tremolo_info & 15;
				if (c.tremolo_info >> 4)
					c.tremolo_speed = (c.tremolo_info >> 4) * 4;
			}
			do_tremolo(p_track);
			c.has_own_volume = true;
			break;
		case 'W' - 'A':
			do_global_volume_slide(p_track);
			break;
		case 'Y' - 'A':
			if (p)
				c.panbrello_info = p;
			if (tick0) {
				if (c.panbrello_info & 15)
					c.panbrello_depth = c.panbrello_info & 15;
				if (c.panbrello_info >> 4)
					c.panbrello_speed = c.panbrello_info >> 4;
			}
			if (c.panning != PAN_SURROUND)
				do_panbrello(p_track);
			break;
		case 'Z' - 'A':
			// Doubling alone would end at 254, so values above 64 get one more and 127 reaches
			// 255, the filter's default. 128 to 143 set the resonance from 0 to 240, and the rest
			// spread the reverb send over 0..255.
			if (p < 128)
				c.filter.it_cutoff = 2 * p + (2 * p > 128 ? 1 : 0);
			else if (p < 144)
				c.filter.it_reso = (p - 128) * 16;
			else
				c.reverb_send = (p - 144) * 255 / 111;
			break;
		case 'S' - 'A':
			do_effect_S(p_track);
			break;
		case 'T' - 'A': {
			if (control.pattern_delay_2 != 0)
				break;
			if (p)
				c.tempo_slide_info = p;
			int v = c.tempo_slide_info;
			if (v >= 0x20) {
				if (tick0)
					control.tempo = v;
			} else if (!tick0) {
				// Below 0x20 the tempo slides on every tick but the first: at speed 6, T13 adds 3
				// five times, 15 in all.
				int t = control.tempo + ((v >> 4) == 1 ? (v & 15) : -(v & 15));
				control.tempo = t < 32 ? 32 : (t > 255 ? 255 : t);
			}
		} break;
		case 'V' - 'A':
			control.global_volume = p > 128 ? 128 : p;
			break;
		case 'X' - 'A':
			c.channel_panning = c.panning = p;
			break;
		default:
			break;
	}
}

void TPPlayer::do_effect_S(int p_track) {
	Channel_Control &c = control.channel[p_track];
	if (c.current_parameter) {
		c.current_S_effect = c.current_parameter >> 4;
		c.current_S_data = c.current_parameter & 15;
	}
	int x = c.current_S_data;
	bool tick0 = control.ticks_counter == 0;
	switch (c.current_S_effect) {
		case 0x6:
		case 0xE: // SEx: a row delay too, as most trackers read it
		case 0xF:
			// A row under repetition meets its own delay command again; the test keeps it from
			// starting a new delay.
			if (tick0 && control.pattern_delay_2 == 0)
				control.pattern_delay_1 = x + 1;
			break;
		case 0x1:
			c.chorus_send = x * 255 / 15;
			break;
		case 0x3:
			if (x < 4)
				c.vibrato_type = x;
			break;
		case 0x4:
			if (x < 4)
				c.tremolo_type = x;
			break;
		case 0x5:
			if (x < 4)
				c.panbrello_type = x;
			break;
		case 0x7: {
			if (!song->has_instruments())
				break;
			if (x >= 3 && x <= 6) {
				c.NNA_type = x - 3;
				break;
			}
			Voice_Control *v = c.slave_voice;
			if (!v)
				break;
			Envelope_Control *walkers[3] = { &v->volume_envelope_ctrl, &v->panning_envelope_ctrl, &v->pitch_envelope_ctrl };
			// The values pair up as off and on for volume, panning and pitch: 10 gives index 1 and
			// an odd remainder, so it turns panning on. This acts on the sounding voice, not on
			// later notes.
			if (x >= 7 && x <= 12)
				walkers[(x - 7) / 2]->active = (x - 7) % 2 == 1;
		} break;
		case 0x8:
			// Two scales make 8 land exactly on the centre, 128, and 15 on 255.
			c.channel_panning = c.panning = x <= 8 ? x * 16 : x * 17;
			break;
		case 0xA:
			if (c.current_parameter) {
				c.hi_offset = x * 65536;
				c.sample_start_index = c.hi_offset | c.lo_offset;
			}
			break;
		case 0x9:
			c.channel_panning = c.panning = PAN_SURROUND;
			break;
		case 0xB:
			if (!tick0)
				break;
			if (x == 0) {
				// position already names the next row, so the row being played is taken from
				// previous_position.
				c.pattern_loop_position = control.previous_position.current_row;
				break;
			}
			// SB2 sets the count to 2 and jumps, then counts to 1 and jumps, then reaches 0 and
			// goes on, so the section is heard three times.
			if (c.pattern_loop_count <= 0)
				c.pattern_loop_count = x;
			else
				c.pattern_loop_count--;
			if (c.pattern_loop_count > 0) {
				// Restoring the whole position, not just the row, returns to the right order and
				// pattern when this was the pattern's last row or an earlier channel has asked for
				// a jump.
				control.position = control.previous_position;
				control.position.current_row = c.pattern_loop_position;
				control.position.forbid_jump = true;
			}
			break;
		case 0xC:
			// Effects run only on ticks below the speed, so a cut tick at or beyond it does not
			// happen in this row.
			if (control.ticks_counter >= x) {
				c.aux_volume = 0;
				c.note_end_flags |= END_NOTE_OFF | END_NOTE_KILL;
			}
			break;
		case 0xD:
			// The delay counts down to 0 on tick x: SD3 holds 3, 2, 1 and 0 on ticks 0 to 3.
			if (tick0)
				c.note_delay = x;
			else if (c.note_delay)
				c.note_delay--;
			break;
		default:
			break;
	}
}
