/*************************************************************************/
/*  tp_player_data_output.cpp                                            */
/*************************************************************************/
#include "drivers/tundo/tp_player_data.h"

#include "drivers/tundo/tp_tables.h"

// floor(64 × sin(π i / 128)): one half period, peak 64.
// clang-format off
const uint8_t TPPlayer::auto_vibrato_table[128] = {
	0, 1, 3, 4, 6, 7, 9, 10, 12, 14, 15, 17, 18, 20, 21, 23,
	24, 25, 27, 28, 30, 31, 32, 34, 35, 36, 38, 39, 40, 41, 42, 44,
	45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 54, 55, 56, 57, 57, 58,
	59, 59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 63, 63, 63, 63,
	64, 63, 63, 63, 63, 63, 63, 63, 62, 62, 62, 61, 61, 60, 60, 59,
	59, 58, 57, 57, 56, 55, 54, 54, 53, 52, 51, 50, 49, 48, 47, 46,
	45, 44, 42, 41, 40, 39, 38, 36, 35, 34, 32, 31, 30, 28, 27, 25,
	24, 23, 21, 20, 18, 17, 15, 14, 12, 10, 9, 7, 6, 4, 3, 1,
};
// clang-format on

/* Envelopes */

void TPPlayer::Voice_Control::start_envelope(TPEnvelope *p_envelope, Envelope_Control *p_envelope_ctrl, Envelope_Control *p_from_env) {
	// Carry takes over the whole control block, position and flags included, so the new note goes
	// on where the earlier envelope stood. A source that has terminated is not carried; the
	// envelope then restarts from tick 0.
	if (p_from_env && p_envelope->is_carry_enabled() && !p_from_env->terminated) {
		*p_envelope_ctrl = *p_from_env;
		return;
	}
	// A restart leaves `active` as it was; a carried copy brings the source's flag along.
	p_envelope_ctrl->pos_index = 0;
	p_envelope_ctrl->status = 1;
	p_envelope_ctrl->sustain_looping = p_envelope->is_sustain_loop_enabled();
	p_envelope_ctrl->looping = p_envelope->is_loop_enabled();
	p_envelope_ctrl->terminated = false;
	p_envelope_ctrl->kill = false;
	p_envelope_ctrl->value = p_envelope->get_height_at_pos(0);
}

// Returns false when the envelope has no value to give, either inactive or without a point at the
// position. `value` may then hold NO_POINT, so update_mixer() replaces it with a neutral one.
bool TPPlayer::Voice_Control::process_envelope(TPEnvelope *p_envelope, Envelope_Control *p_envelope_ctrl) {
	if (!p_envelope_ctrl->active)
		return false;
	if (note_end_flags & END_NOTE_OFF)
		p_envelope_ctrl->sustain_looping = false;
	// The value is read before the position moves, so the looping and end checks below prepare the
	// next call.
	p_envelope_ctrl->value = p_envelope->get_height_at_pos(p_envelope_ctrl->pos_index);
	if (p_envelope_ctrl->value == TPEnvelope::NO_POINT)
		return false;
	p_envelope_ctrl->pos_index++;
	int count = p_envelope->get_node_count();
	// The sustain loop wins over the normal loop until note-off clears it. The loop end is itself
	// played: with a loop from 4 to 10, position 10 is read, becomes 11 and wraps to 4.
	if (p_envelope_ctrl->sustain_looping) {
		if (p_envelope_ctrl->pos_index > p_envelope->get_node(p_envelope->get_sustain_loop_end()).tick_offset)
			p_envelope_ctrl->pos_index = p_envelope->get_node(p_envelope->get_sustain_loop_begin()).tick_offset;
	} else if (p_envelope_ctrl->looping) {
		if (p_envelope_ctrl->pos_index > p_envelope->get_node(p_envelope->get_loop_end()).tick_offset)
			p_envelope_ctrl->pos_index = p_envelope->get_node(p_envelope->get_loop_begin()).tick_offset;
	}
	const TPEnvelope::Point &last = p_envelope->get_node(count - 1);
	// Past the last node the position is held there, so later calls keep returning the final
	// value. A final value of 0 also sets `kill`, which lets update_mixer() silence the voice at
	// once instead of fading it.
	if (p_envelope_ctrl->pos_index > last.tick_offset) {
		p_envelope_ctrl->terminated = true;
		p_envelope_ctrl->pos_index = last.tick_offset;
		if (last.value == 0)
			p_envelope_ctrl->kill = true;
	}
	return true;
}

/* Filter */

void TPPlayer::Filter_Control::process() {
	final_cutoff = it_cutoff;
	// A negative envelope_cutoff means no filter envelope. Otherwise 0..64 scales the cutoff: 32
	// becomes 127, and a cutoff of 200 gives 200 * 127 / 255 = 99. The cap at 254 keeps the filter
	// on, since update_mixer() reads 255 as off.
	if (envelope_cutoff >= 0) {
		int scaled = envelope_cutoff * 255 / 64;
		final_cutoff = it_cutoff * scaled / 255;
		if (final_cutoff > 254)
			final_cutoff = 254;
	}
}

/* Output */

void TPPlayer::update_output_volume(int p_track) {
	Channel_Control &c = control.channel[p_track];
	if (!c.sample_ptr || (song->has_instruments() && !c.instrument_ptr))
		return;
	int o;
	// Both branches aim at a scale of 0..256. Without instruments, 64 * 64 / 16 = 256; with an
	// instrument amount of 128, 64 * 64 * 128 / 2048 = 256 as well. The random variation is a
	// percentage and can exceed the scale, hence the final clamp.
	if (song->has_instruments()) {
		o = (uint16_t)(c.volume * c.sample_ptr->get_global_volume() * c.instrument_ptr->get_volume_global_amount() / 2048);
		o = o * c.random_volume_variation / 100;
	} else {
		o = c.volume * c.sample_ptr->get_global_volume() / 16;
	}
	c.output_volume = o < 0 ? 0 : (o > 256 ? 256 : o);
}

// Each call moves envelopes, automatic vibrato and fade-out on by one step, so the number of calls
// sets their speed.
void TPPlayer::update_mixer() {
	control.voices_used = 0;
	bool instruments = song->has_instruments();
	bool linear = song->has_linear_slides();
	TPSampleManager *sm = TPSampleManager::get_singleton();
	for (int i = 0; i < control.max_voices; i++) {
		Voice_Control &v = voice[i];
		// A voice just kicked is not yet active in the mixer, so the kick alone must let it
		// through. A voice skipped here or for lack of data keeps its kick.
		bool kicked = v.kick == KICK_NOTE || v.kick == KICK_NOTEOFF;
		if ((!kicked && !mixer->is_voice_active(i)) || !v.sample_ptr || !sm)
			continue;
		TPSample_ID data = v.sample_ptr->get_sample_data();
		if (data.is_null())
			continue;
		v.period = v.period < 40 ? 40 : (v.period > 50000 ? 50000 : v.period);
		if (kicked) {
			mixer->setup_voice(i, data, v.sample_start_index < 0 ? 0 : v.sample_start_index);
			v.fadeout_volume = 1024;
			v.auto_vibrato_sweep_pos = 0;
		}
		TPInstrument *ins = instruments ? v.instrument_ptr : nullptr;
		// KICK_ENVELOPE restarts the envelopes without setting up the voice again, while
		// KICK_NOTEOFF sets up the voice and leaves the envelopes alone. Without a usable carry
		// the null source forces a restart.
		if (ins && (v.kick == KICK_NOTE || v.kick == KICK_ENVELOPE)) {
			Carry *carry = v.has_master_channel && v.master_channel && v.master_channel->carry.maybe ? &v.master_channel->carry : nullptr;
			v.start_envelope(ins->get_volume_envelope(), &v.volume_envelope_ctrl, carry ? &carry->vol : nullptr);
			v.start_envelope(ins->get_pan_envelope(), &v.panning_envelope_ctrl, carry ? &carry->pan : nullptr);
			v.start_envelope(ins->get_pitch_filter_envelope(), &v.pitch_envelope_ctrl, carry ? &carry->pitch : nullptr);
		}
		// Cleared only after both uses above; left set, it would restart the sample on the next
		// call.
		v.kick = KICK_NOTHING;

		if (ins) {
			if (!v.process_envelope(ins->get_volume_envelope(), &v.volume_envelope_ctrl))
				v.volume_envelope_ctrl.value = 64;
			if (!v.process_envelope(ins->get_pan_envelope(), &v.panning_envelope_ctrl))
				v.panning_envelope_ctrl.value = 0;
			if (!v.process_envelope(ins->get_pitch_filter_envelope(), &v.pitch_envelope_ctrl))
				v.pitch_envelope_ctrl.value = 0;
			if (v.volume_envelope_ctrl.terminated) {
				if (v.volume_envelope_ctrl.kill)
					v.fadeout_volume = 0;
				else
					v.note_end_flags |= END_NOTE_FADE;
			}
		}

		// Volume: a 64-bit product of the six factors.
		int64_t e = ins ? v.volume_envelope_ctrl.value : 64;
		// The 64-bit type of `host` widens the whole product. With 255, 64, 256, 64 and 1024 it is
		// 255 * 2^30, which gives a display volume of 65280; global volume 128 and mixing volume
		// 48 then give a total of 191 before the limit.
		int64_t host = v.master_channel ? v.master_channel->channel_global_volume : 255;
		uint64_t t = (uint64_t)(host * e * v.output_volume * v.channel_volume * v.fadeout_volume);
		v.display_volume = (uint16_t)(t >> 22);
		uint64_t total = ((uint64_t)control.global_volume * song->get_mixing_volume() * t) >> 43;
		v.total_volume = total > TP_VOL_MAX ? TP_VOL_MAX : (int32_t)total;
		// A muted voice is still processed to the end, so its envelopes and fade stay in step and
		// unmuting resumes at the right point. A reserved channel ignores the mute.
		bool muted = v.has_master_channel && song->is_channel_mute(v.master_channel_index) && !control.channel[v.master_channel_index].reserved;
		if (muted) {
			mixer->set_voice_volume(i, 0);
		} else {
			mixer->set_voice_volume(i, v.total_volume);
			if (v.fadeout_volume)
				control.voices_used++;
		}

		// Pan.
		int pan;
		if (!song->is_stereo())
			pan = 128;
		else if (v.panning == PAN_SURROUND)
			pan = PAN_SURROUND;
		else if (!ins)
			pan = v.panning;
		else {
			// The envelope moves the pan in proportion to the distance from the nearer edge. Pan
			// 192 has d = 64, so an envelope value of 16 adds 32 and gives 224.
			int d = v.panning < 128 ? v.panning : 256 - v.panning;
			pan = v.panning + d * v.panning_envelope_ctrl.value / 32;
			pan = pan < 0 ? 0 : (pan > 255 ? 255 : pan);
		}
		mixer->set_voice_panning(i, pan);

		// Automatic vibrato, from the sample.
		TPSample *s = v.sample_ptr;
		if (v.period > 0 && s->get_vibrato_depth() != 0) {
			int pos = v.auto_vibrato_pos;
			int w;
			switch (s->get_vibrato_type()) {
				case TPSample::VIBRATO_SINE:
					// The table holds only the positive half period; bit 7 of the position selects
					// the negated half.
					w = auto_vibrato_table[pos & 127];
					if (pos & 128)
						w = -w;
					break;
				case TPSample::VIBRATO_SAW: w = 63 - ((pos + 128) & 255) / 2; break;
				case TPSample::VIBRATO_SQUARE: w = (pos & 128) ? -64 : 64; break;
				default: w = ((pos + 128) & 255) / 2 - 64; break;
			}
			int depth;
			// The sweep position has 8 fractional bits and grows until it reaches the sample's
			// depth. With speed 16 and depth 2 that takes 512 / 16 = 32 calls.
			if ((v.auto_vibrato_sweep_pos >> 8) < s->get_vibrato_depth()) {
				v.auto_vibrato_sweep_pos += s->get_vibrato_speed();
				depth = v.auto_vibrato_sweep_pos;
			} else {
				depth = s->get_vibrato_depth() << 8;
			}
			// Linear slides get half the shift in period: w = 64 at full depth 32 gives 8 normally
			// and 4 here.
			v.period -= (w * depth) >> (linear ? 17 : 16);
			v.auto_vibrato_pos = (pos + s->get_vibrato_rate()) & 255;
		}

		// Pitch or filter envelope.
		int32_t p = v.period;
		int f = -1;
		int32_t c5 = sm->get_c5_freq(data);
		if (ins && v.pitch_envelope_ctrl.active) {
			if (ins->is_pitch_use_as_filter()) {
				f = v.pitch_envelope_ctrl.value + 32;
			} else {
				int pv = v.pitch_envelope_ctrl.value;
				// Note positions are doubled, so one envelope step is half a semitone. The limit
				// keeps the position from going below 0.
				if (pv + 2 * v.note < 1)
					pv = -2 * v.note;
				int32_t offset = get_period(pv + 2 * v.note, c5) - get_period(2 * v.note, c5);
				if (p + offset >= 0)
					p += offset;
			}
		}

		if (v.fadeout_volume == 0 || (v.note_end_flags & END_NOTE_KILL)) {
			mixer->stop_voice(i);
			continue;
		}

		// The result is relative to the frequency at doubled note 120: an equal frequency gives
		// 66976, twice that gives 133952. A zero reference yields 0 instead of a division by zero.
		uint64_t c5_frequency = (uint64_t)get_frequency(get_period(120, c5));
		uint64_t frequency = c5_frequency ? (uint64_t)get_frequency(p) * 66976 / c5_frequency : 0;
		mixer->set_voice_frequency(i, (int32_t)frequency);

		// The fade is taken after the volume was set, so it is heard from the next call on. With a
		// fade-out of 256, 1024 reaches 0 after four calls and the fifth stops the voice.
		if (ins && (v.note_end_flags & END_NOTE_FADE)) {
			int fade = v.fadeout_volume - ins->get_volume_fadeout();
			v.fadeout_volume = fade < 0 ? 0 : fade;
		}

		v.filter.envelope_cutoff = f;
		v.filter.process();
		if (v.filter.final_cutoff < 255 && control.filters)
			mixer->set_voice_filter(i, true, v.filter.final_cutoff, v.filter.it_reso);
		else
			mixer->set_voice_filter(i, false, 0, 0);
		mixer->set_voice_reverb_send(i, v.reverb_send);
		mixer->set_voice_chorus_send(i, v.chorus_send);
	}
	mixer->set_reverb_mode((TPMixer::ReverbMode)song->get_reverb_mode());
	mixer->set_chorus_params(song->get_chorus_delay_ms(), song->get_chorus_separation_ms(), song->get_chorus_depth_ms10(), song->get_chorus_speed_hz10());
}
