/*************************************************************************/
/*  tp_player_data_effects.cpp                                           */
/*************************************************************************/
#include "drivers/tundo/tp_player_data.h"

// One half period of a sine, peak 255: vibrato and tremolo.
const uint8_t TPPlayer::vibrato_table[32] = { 0, 24, 49, 74, 97, 120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253, 255, 253, 250, 244,
	235, 224, 212, 197, 180, 161, 141, 120, 97, 74, 49, 24 };

// round(64 × sin(2π i / 256)): one full period.
// clang-format off
const int8_t TPPlayer::panbrello_table[256] = {
	0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 16, 17, 19, 20, 22, 23,
	24, 26, 27, 29, 30, 32, 33, 34, 36, 37, 38, 39, 41, 42, 43, 44,
	45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 56, 57, 58, 59,
	59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64,
	64, 64, 64, 64, 64, 64, 63, 63, 63, 62, 62, 62, 61, 61, 60, 60,
	59, 59, 58, 57, 56, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
	45, 44, 43, 42, 41, 39, 38, 37, 36, 34, 33, 32, 30, 29, 27, 26,
	24, 23, 22, 20, 19, 17, 16, 14, 12, 11, 9, 8, 6, 5, 3, 2,
	0, -2, -3, -5, -6, -8, -9, -11, -12, -14, -16, -17, -19, -20, -22, -23,
	-24, -26, -27, -29, -30, -32, -33, -34, -36, -37, -38, -39, -41, -42, -43, -44,
	-45, -46, -47, -48, -49, -50, -51, -52, -53, -54, -55, -56, -56, -57, -58, -59,
	-59, -60, -60, -61, -61, -62, -62, -62, -63, -63, -63, -64, -64, -64, -64, -64,
	-64, -64, -64, -64, -64, -64, -63, -63, -63, -62, -62, -62, -61, -61, -60, -60,
	-59, -59, -58, -57, -56, -56, -55, -54, -53, -52, -51, -50, -49, -48, -47, -46,
	-45, -44, -43, -42, -41, -39, -38, -37, -36, -34, -33, -32, -30, -29, -27, -26,
	-24, -23, -22, -20, -19, -17, -16, -14, -12, -11, -9, -8, -6, -5, -3, -2,
};
// clang-format on

static int tp_clamp(int p_value, int p_min, int p_max) {
	return p_value < p_min ? p_min : (p_value > p_max ? p_max : p_value);
}

// The nibble rule of D and W: x0 up and 0y down on every tick but tick 0;
// xF up and Fy down on tick 0 only; anything else does nothing. Returns
// the change, or INT32_MIN for "nothing".
static int tp_slide_amount(int p_param, bool p_tick0) {
	// The order of the tests settles the overlaps: 0xF0 still means up 15 on later ticks, 0x0F
	// down 15, and 0xFF up 15 on tick 0. With both nibbles between 1 and 14, as in 0x44, no test
	// matches.
	int x = p_param >> 4, y = p_param & 15;
	if (y == 0)
		return p_tick0 ? 0 : x;
	if (x == 0)
		return p_tick0 ? 0 : -y;
	if (y == 15)
		return p_tick0 ? x : 0;
	if (x == 15)
		return p_tick0 ? -y : 0;
	return INT32_MIN;
}

// N and P: 0y and x0 on every tick, tick 0 included; Fy and xF on tick 0.
static int tp_slide_amount_every_tick(int p_param, bool p_tick0, int *r_x) {
	// Here x is tested first, so 0xFF goes down 15 on tick 0, where tp_slide_amount goes up.
	int x = p_param >> 4, y = p_param & 15;
	*r_x = 0;
	if (x == 0)
		return -y;
	if (y == 0)
		return x;
	if (x == 15)
		return p_tick0 ? -y : 0;
	if (y == 15)
		return p_tick0 ? x : 0;
	return INT32_MIN;
}

// Moves aux_volume, the base that lasts from tick to tick; pre_process_effects copies it into
// volume unless tremor or tremolo has set a volume of its own. The caller has already replaced a
// zero parameter by its remembered one.
void TPPlayer::do_volume_slide(int p_track, int inf) {
	Channel_Control &c = control.channel[p_track];
	int d = tp_slide_amount(inf, control.ticks_counter == 0);
	if (d != INT32_MIN)
		c.aux_volume = tp_clamp(c.aux_volume + d, 0, 64);
}

void TPPlayer::do_global_volume_slide(int p_track) {
	Channel_Control &c = control.channel[p_track];
	if (c.current_parameter)
		c.global_volume_slide_info = c.current_parameter;
	int d = tp_slide_amount(c.global_volume_slide_info, control.ticks_counter == 0);
	if (d != INT32_MIN)
		control.global_volume = tp_clamp(control.global_volume + d, 0, 128);
}

void TPPlayer::do_channel_volume_slide(int p_track) {
	Channel_Control &c = control.channel[p_track];
	if (c.current_parameter)
		c.channel_volume_slide_info = c.current_parameter;
	int unused;
	int d = tp_slide_amount_every_tick(c.channel_volume_slide_info, control.ticks_counter == 0, &unused);
	if (d != INT32_MIN)
		c.channel_volume = tp_clamp(c.channel_volume + d, 0, 64);
}

void TPPlayer::do_pan_slide(int p_track) {
	Channel_Control &c = control.channel[p_track];
	if (c.current_parameter)
		c.channel_pan_slide_info = c.current_parameter;
	int unused;
	// Up the nibble is "left", so the sign turns: 0y goes right.
	int d = tp_slide_amount_every_tick(c.channel_pan_slide_info, control.ticks_counter == 0, &unused);
	if (d == INT32_MIN)
		return;
	// Surround (512) lies outside the 0..255 range, so a slide starts from the centre and leaves
	// surround. Writing channel_panning as well lets later notes start from the new position. For
	// example, 0x02 gives d = -2 and moves the pan 8 to the right.
	int pan = c.panning == PAN_SURROUND ? 128 : c.panning;
	c.panning = c.channel_panning = tp_clamp(pan - d * 4, 0, 255);
}

// Fy: y × 4 on tick 0; Ey: y on tick 0; any other v: v × 4 on every tick
// but tick 0.
static int tp_pitch_slide_amount(uint8_t p_inf, bool p_tick0) {
	if ((p_inf & 0xF0) == 0xF0)
		return p_tick0 ? (p_inf & 15) * 4 : 0;
	if ((p_inf & 0xF0) == 0xE0)
		return p_tick0 ? (p_inf & 15) : 0;
	return p_tick0 ? 0 : p_inf * 4;
}

// Down raises the period.
void TPPlayer::do_pitch_slide_down(int p_track, uint8_t inf) {
	// The sum is made in int and clamped before it is stored, because aux_period is 16 bits wide
	// and would otherwise wrap from a very low pitch to a very high one.
	Channel_Control &c = control.channel[p_track];
	c.aux_period = tp_clamp(c.aux_period + tp_pitch_slide_amount(inf, control.ticks_counter == 0), 0, 65535);
}

void TPPlayer::do_pitch_slide_up(int p_track, uint8_t inf) {
	Channel_Control &c = control.channel[p_track];
	c.aux_period = tp_clamp(c.aux_period - tp_pitch_slide_amount(inf, control.ticks_counter == 0), 0, 65535);
}

void TPPlayer::do_pitch_slide_to_note(int p_track) {
	Channel_Control &c = control.channel[p_track];
	// A note on this row has already put its own pitch into aux_period, while period still holds
	// what was sounding. Copying it back on tick 0 makes the slide start from the old pitch rather
	// than the new one.
	if (control.ticks_counter == 0) {
		c.aux_period = c.period;
		return;
	}
	int d = c.period - c.slide_to_period;
	int s = c.portamento_speed * 4;
	// Snapping when less than one step is left prevents overshoot. With speed 10 the step is 40:
	// from 5000 towards 4950 the period goes to 4960, then lands on 4950.
	if (d == 0 || (d < 0 ? -d : d) < s) {
		c.period = c.aux_period = c.slide_to_period;
	} else {
		c.period = d > 0 ? c.period - s : c.period + s;
		c.aux_period = c.period;
	}
}

void TPPlayer::do_portamento(int p_track) {
	Channel_Control &c = control.channel[p_track];
	// Without an earlier pitch and note there is nothing to slide from, so the row's note keeps
	// its kick and starts at its own pitch.
	if (c.period == 0 || c.old_note > 120)
		return;
	if (control.ticks_counter == 0 && c.new_instrument) {
		c.kick = KICK_NOTE;
		c.sample_start_index = 0;
	} else {
		// A note reached by sliding must not restart its sample, so its kick is reduced to the
		// envelopes. This also keeps process_NNAs from treating it as a new note, since that looks
		// for KICK_NOTE only.
		c.kick = c.kick == KICK_NOTE ? KICK_ENVELOPE : KICK_NOTHING;
	}
	do_pitch_slide_to_note(p_track);
	c.has_own_period = true;
}

void TPPlayer::do_vibrato(int p_track, bool fine) {
	Channel_Control &c = control.channel[p_track];
	bool tick0 = control.ticks_counter == 0;
	if (tick0 && c.row_has_note)
		c.vibrato_position = 0;
	// The signed 8-bit position is the phase: its low part picks one of 32 steps of a half wave,
	// and its sign picks the direction. At position 64 with depth 4, w is 255 and the amount is
	// 1020 >> 8 = 3, times 4 = 12 period units, or 28 with old effects.
	int q = c.vibrato_position >> 2;
	int w;
	switch (c.vibrato_type) {
		case 0: w = vibrato_table[q & 31]; break;
		case 1: w = 255; break;
		case 2:
			// For positions from 0 up this climbs from 0 to 248; the inversion makes the negative
			// half fall from 255 to 7. Since that half is subtracted, the whole cycle is one
			// steady ramp from -255 to 248.
			w = (uint8_t)(q * 8);
			if (c.vibrato_position < 0)
				w = (uint8_t)~w;
			break;
		case 3: w = tp_random_generate(&control.random_seed) & 255; break;
		default: w = 0; break;
	}
	int amount = (w * c.vibrato_depth) >> (song->has_old_effects() ? 7 : 8);
	if (!fine)
		amount *= 4;
	// The offset is taken from aux_period each time, so it does not pile up and the base pitch
	// survives the vibrato.
	c.period = c.vibrato_position < 0 ? c.aux_period - amount : c.aux_period + amount;
	if (!(tick0 && song->has_old_effects()))
		c.vibrato_position += c.vibrato_speed;
}

void TPPlayer::do_tremolo(int p_track) {
	Channel_Control &c = control.channel[p_track];
	if (control.ticks_counter == 0 && c.row_has_note)
		c.tremolo_position = 0;
	int q = c.tremolo_position >> 2;
	int w;
	// Types 1 and 2 are numbered the other way round from do_vibrato: 1 is the ramp and 2 the
	// constant level. At the peak with depth 8 the amount is 2040 >> 7 = 15, so a base volume of
	// 40 swings between 25 and 55.
	switch (c.tremolo_type) {
		case 0: w = vibrato_table[q & 31]; break;
		case 1:
			w = (uint8_t)(q * 8);
			if (c.tremolo_position < 0)
				w = (uint8_t)~w;
			break;
		case 2: w = 255; break;
		default: w = tp_random_generate(&control.random_seed) & 255; break;
	}
	int amount = (w * c.tremolo_depth) >> 7;
	c.volume = c.tremolo_position < 0 ? tp_clamp(c.aux_volume - amount, 0, 64) : tp_clamp(c.aux_volume + amount, 0, 64);
	c.tremolo_position += c.tremolo_speed;
}

void TPPlayer::do_tremor(int p_track) {
	Channel_Control &c = control.channel[p_track];
	int on = c.tremor_info >> 4, off = c.tremor_info & 15;
	if (on + off == 0)
		return;
	// The remainder keeps the phase valid when the tremor lengths change. With 0x31 the channel
	// sounds for three ticks and is silent for one; the phase carries on across rows.
	c.tremor_position = c.tremor_position % (on + off);
	c.volume = c.tremor_position < on ? c.aux_volume : 0;
	c.tremor_position++;
}

void TPPlayer::do_arpegio(int p_track) {
	Channel_Control &c = control.channel[p_track];
	int m = c.arpegio_info;
	if (!m)
		return;
	int step = control.ticks_counter % 3;
	int offset = step == 0 ? 0 : (step == 1 ? m >> 4 : m & 15);
	TPSampleManager *sm = TPSampleManager::get_singleton();
	// Linear slides count 64 period units a semitone, so 0x47 cycles through the base, 256 below
	// and 448 below it. Otherwise the period is worked out afresh from the note, and earlier pitch
	// slides in aux_period do not count.
	if (song->has_linear_slides())
		c.period = c.aux_period - offset * 64;
	else if (c.sample_ptr && sm && !c.sample_ptr->get_sample_data().is_null())
		c.period = get_period((c.note + offset) * 2, sm->get_c5_freq(c.sample_ptr->get_sample_data()));
	c.has_own_period = true;
}

void TPPlayer::do_retrig(int p_track) {
	Channel_Control &c = control.channel[p_track];
	if (c.current_parameter) {
		c.retrig_volslide = c.current_parameter >> 4;
		c.retrig_speed = c.current_parameter & 15;
	}
	if (!c.retrig_speed)
		return;
	// The counter runs on across rows, and a row naming an instrument with its note zeroes it, so
	// that row fires at once. With speed 3 the sample restarts on ticks 0, 3, 6. A pending
	// KICK_NOTE is kept because it starts the envelopes too.
	if (c.retrig_counter <= 0) {
		if (c.kick != KICK_NOTE)
			c.kick = KICK_NOTEOFF;
		c.retrig_counter = c.retrig_speed;
		if (control.ticks_counter != 0) {
			int v = c.aux_volume;
			static const int steps[16] = { 0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0 };
			switch (c.retrig_volslide) {
				case 6: v = v * 2 / 3; break;
				case 7: v /= 2; break;
				case 14: v = v * 3 / 2; break;
				case 15: v *= 2; break;
				default: v += steps[c.retrig_volslide & 15]; break;
			}
			c.aux_volume = tp_clamp(v, 0, 64);
		}
	}
	c.retrig_counter--;
}

void TPPlayer::do_panbrello(int p_track) {
	Channel_Control &c = control.channel[p_track];
	int p = c.panbrello_position;
	int value;
	switch (c.panbrello_type) {
		case 0: value = panbrello_table[p]; break;
		case 1: value = (int8_t)p < 0 ? 0 : 64; break;
		case 2: value = (uint8_t)(p * 8); break;
		default:
			if (c.panbrello_speed <= p) {
				c.panbrello_position = 0;
				value = tp_random_generate(&control.random_seed) % 256;
			} else {
				value = 0;
			}
			break;
	}
	// The swing is measured from channel_panning, so it does not accumulate in panning. Depth 5 at
	// the sine's peak gives 5 * 64 / 15 = 21, doubled to 42.
	int offset = (c.panbrello_depth * value / 15) * 2;
	c.panning = tp_clamp(c.channel_panning == PAN_SURROUND ? offset : c.channel_panning + offset, 0, 255);
	c.panbrello_position += c.panbrello_speed;
}

void TPPlayer::run_volume_column_effects(int p_track) {
	Channel_Control &c = control.channel[p_track];
	int p = c.current_volume_parameter;
	switch (c.current_volume_command) {
		case 0:
		case 1:
		case 2:
		case 3: {
			if (p)
				c.volcol_volume_slide = p;
			int v = c.volcol_volume_slide;
			// Rebuilds a D-style byte from the single digit; -1 marks the nibble that takes it.
			// Command 2 with digit 3 becomes 0x30, up 3 on later ticks, and command 0 becomes
			// 0x3F, up 3 once. The digit's memory is separate from D's.
			static const int forms[4][2] = { { -1, 15 }, { 15, -1 }, { -1, 0 }, { 0, -1 } };
			int x = forms[c.current_volume_command][0] < 0 ? v : forms[c.current_volume_command][0];
			int y = forms[c.current_volume_command][1] < 0 ? v : forms[c.current_volume_command][1];
			do_volume_slide(p_track, x << 4 | y);
		} break;
		case 4:
		case 5: {
			// The memory is shared with E and F, hence the scaling to their units: digit 3 is
			// stored as 12 and moves the period by 48 a tick.
			int amount = (p & 63) * 4;
			if (amount)
				c.pitch_slide_info = amount;
			if (c.current_volume_command == 4)
				do_pitch_slide_down(p_track, c.pitch_slide_info);
			else
				do_pitch_slide_up(p_track, c.pitch_slide_info);
		} break;
		case 6: {
			static const uint8_t speeds[10] = { 0, 1, 4, 8, 16, 32, 64, 96, 128, 255 };
			if (p)
				c.portamento_speed = speeds[p % 10];
			if (c.period != 0 && c.old_note <= 120 && (control.ticks_counter != 0 || !c.new_instrument)) {
				c.kick = c.kick == KICK_NOTE ? KICK_ENVELOPE : KICK_NOTHING;
				do_pitch_slide_to_note(p_track);
				c.has_own_period = true;
			}
		} break;
		case 7:
			// Only the depth comes from the digit; the speed is whatever H, U or K last used.
			if (control.ticks_counter == 0 && (p & 15))
				c.vibrato_depth = p;
			c.doing_vibrato = true;
			if (!control.external_vibrato && c.period != 0) {
				do_vibrato(p_track, false);
				c.has_own_period = true;
			}
			break;
		default:
			break;
	}
}
