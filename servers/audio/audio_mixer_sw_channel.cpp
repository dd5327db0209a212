/*************************************************************************/
/*  audio_mixer_sw_channel.cpp                                           */
/*************************************************************************/
// The per-channel pass and the resampling kernels of AudioMixerSW.
//
// The pass works out once per chunk what does not change within it (levels
// and their ramps, the coefficient ramp, the increment), then cuts the
// chunk into runs that never cross a loop point or the sample's end, so the
// kernel needs no bound or loop test per frame. Each run is rendered by one
// kernel specialised at compile time for depth, stereo source, IMA-ADPCM,
// filter, effect send, interpolation and output width.

#include "servers/audio/audio_mixer_sw.h"

#include "core/math/math_funcs.h"

// Level targets stay within what a 16-bit shift keeps inside 32 bits.
static const float MIXER_LEVEL_LIMIT = 32767.0f;
// A filter's output is held within twice the 16-bit range: a resonant peak
// keeps its headroom, and level x value still fits 32 bits.
static const float MIXER_FILTER_LIMIT = 65535.0f;

static const int16_t mixer_ima_adpcm_step_table[89] = {
	// clang-format off
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17,
	19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
	50, 55, 60, 66, 73, 80, 88, 97, 107, 118,
	130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
	337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
	876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
	2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358,
	5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
	15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767
	// clang-format on
};

static const int8_t mixer_ima_adpcm_index_table[16] = {
	-1, -1, -1, -1, 2, 4, 6, 8,
	-1, -1, -1, -1, 2, 4, 6, 8
};

static inline int32_t mixer_level(float p_value) {
	if (p_value > MIXER_LEVEL_LIMIT)
		p_value = MIXER_LEVEL_LIMIT;
	else if (p_value < -MIXER_LEVEL_LIMIT)
		p_value = -MIXER_LEVEL_LIMIT;
	return Math::fast_ftoi(p_value);
}

static inline int32_t mixer_filter_out(float p_value) {
	if (p_value > MIXER_FILTER_LIMIT)
		p_value = MIXER_FILTER_LIMIT;
	else if (p_value < -MIXER_FILTER_LIMIT)
		p_value = -MIXER_FILTER_LIMIT;
	else if (p_value != p_value)
		return 0;
	return Math::fast_ftoi(p_value);
}

// The per-frame step of a level ramp over a chunk of 1 << p_bits frames,
// in the 16 extra fractional bits; held in 32 bits for 1-frame chunks.
static inline int32_t mixer_ramp_inc(int32_t p_from, int32_t p_to, int p_bits) {
	int64_t inc = ((int64_t)(p_to - p_from) * 65536) >> p_bits;
	if (inc > INT32_MAX)
		inc = INT32_MAX;
	else if (inc < INT32_MIN)
		inc = INT32_MIN;
	return (int32_t)inc;
}

// Adds, wrapping as two's complement: many loud channels may pass 32 bits
// before the server clamps the sum.
static inline void mixer_accumulate(int32_t *p_dst, int32_t p_value) {
	*p_dst = (int32_t)((uint32_t)*p_dst + (uint32_t)p_value);
}

// The state is read into locals for the run and stored back after it: the
// output and send buffers are 32-bit values like the levels, so kept in the
// block every store to them would make the compiler read the levels, the
// position and the filter again for each frame. The arithmetic is the same,
// in the same order.
template <class Depth, bool is_stereo, bool is_ima_adpcm, bool use_filter, bool use_fx, AudioMixerSW::InterpolationType type, AudioMixerSW::MixChannels mix_mode>
void AudioMixerSW::do_resample(const Depth *p_src, int32_t *p_dst, ResamplerState *p_state) const {
	int32_t *reverb_dst = p_state->reverb_buffer;
	const int scale = sizeof(Depth) == 1 ? 256 : 1;

	uint32_t amount = p_state->amount;
	const int32_t increment = p_state->increment;
	int32_t position = p_state->pos;
	int32_t vol[mix_mode], vol_inc[mix_mode], reverb_vol[mix_mode], reverb_vol_inc[mix_mode];
	for (int k = 0; k < mix_mode; k++) {
		vol[k] = p_state->vol[k];
		vol_inc[k] = p_state->vol_inc[k];
		reverb_vol[k] = p_state->reverb_vol[k];
		reverb_vol_inc[k] = p_state->reverb_vol_inc[k];
	}
	Channel::Filter::Coefs k = p_state->coefs;
	const Channel::Filter::Coefs k_inc = p_state->coefs_inc;
	Channel::Mix::Filter fl = *p_state->filter_l;
	Channel::Mix::Filter fr = *p_state->filter_r;

	while (amount--) {
		int32_t pos = position >> MIX_FRAC_BITS;
		if (is_stereo && !is_ima_adpcm)
			pos *= 2;

		int32_t final = 0, final_r = 0;
		if (is_ima_adpcm) {
			Channel::Mix::IMA_ADPCM_State &ima = *p_state->ima_adpcm;
			int32_t sample_pos = pos + ima.window_ofs;
			while (sample_pos > ima.last_nibble) {
				ima.last_nibble++;
				uint8_t byte = ima.ptr[ima.last_nibble >> 1];
				uint8_t nibble = (ima.last_nibble & 1) ? (byte >> 4) : (byte & 0xF);
				int32_t step = mixer_ima_adpcm_step_table[ima.step_index];
				int si = ima.step_index + mixer_ima_adpcm_index_table[nibble];
				ima.step_index = (int16_t)(si < 0 ? 0 : (si > 88 ? 88 : si));
				int32_t diff = step >> 3;
				if (nibble & 1)
					diff += step >> 2;
				if (nibble & 2)
					diff += step >> 1;
				if (nibble & 4)
					diff += step;
				if (nibble & 8)
					diff = -diff;
				int32_t predictor = ima.predictor + diff;
				ima.predictor = predictor < -32768 ? -32768 : (predictor > 32767 ? 32767 : predictor);
				if (ima.last_nibble == ima.loop_pos) {
					ima.loop_step_index = ima.step_index;
					ima.loop_predictor = ima.predictor;
				}
			}
			final = ima.predictor;
		} else {
			final = p_src[pos] * scale;
			if (is_stereo)
				final_r = p_src[pos + 1] * scale;
			if (type == INTERPOLATION_LINEAR) {
				int32_t frac = position & MIX_FRAC_MASK;
				if (is_stereo) {
					int32_t next = p_src[pos + 2] * scale;
					int32_t next_r = p_src[pos + 3] * scale;
					final = final + (((next - final) * frac) >> MIX_FRAC_BITS);
					final_r = final_r + (((next_r - final_r) * frac) >> MIX_FRAC_BITS);
				} else {
					int32_t next = p_src[pos + 1] * scale;
					final = final + (((next - final) * frac) >> MIX_FRAC_BITS);
				}
			}
		}

		if (use_filter) {
			float pre = (float) final;
			float out = k.b0 * pre + k.b1 * fl.hb[0] + k.b2 * fl.hb[1] + k.a1 * fl.ha[0] + k.a2 * fl.ha[1];
			fl.ha[1] = fl.ha[0];
			fl.hb[1] = fl.hb[0];
			fl.hb[0] = pre;
			fl.ha[0] = out;
			final = mixer_filter_out(out);
			if (is_stereo) {
				float pre_r = (float)final_r;
				float out_r = k.b0 * pre_r + k.b1 * fr.hb[0] + k.b2 * fr.hb[1] + k.a1 * fr.ha[0] + k.a2 * fr.ha[1];
				fr.ha[1] = fr.ha[0];
				fr.hb[1] = fr.hb[0];
				fr.hb[0] = pre_r;
				fr.ha[0] = out_r;
				final_r = mixer_filter_out(out_r);
			}
			k.b0 += k_inc.b0;
			k.b1 += k_inc.b1;
			k.b2 += k_inc.b2;
			k.a1 += k_inc.a1;
			k.a2 += k_inc.a2;
		}

		if (!is_stereo || is_ima_adpcm)
			final_r = final;

		for (int c = 0; c < mix_mode; c++) {
			int32_t s = (c & 1) ? final_r : final;
			mixer_accumulate(p_dst++, ((vol[c] >> MIX_VOLRAMP_FRAC_BITS) * s) >> MIX_VOL_MOVE_TO_24);
			vol[c] += vol_inc[c];
		}
		if (use_fx) {
			for (int c = 0; c < mix_mode; c++) {
				int32_t s = (c & 1) ? final_r : final;
				mixer_accumulate(reverb_dst++, ((reverb_vol[c] >> MIX_VOLRAMP_FRAC_BITS) * s) >> MIX_VOL_MOVE_TO_24);
				reverb_vol[c] += reverb_vol_inc[c];
			}
		}

		position += increment;
	}

	p_state->amount = amount;
	p_state->pos = position;
	for (int c = 0; c < mix_mode; c++) {
		p_state->vol[c] = vol[c];
		p_state->reverb_vol[c] = reverb_vol[c];
	}
	if (use_filter) {
		p_state->coefs = k;
		*p_state->filter_l = fl;
		if (is_stereo)
			*p_state->filter_r = fr;
	}
}

// Cubic renders as raw: no cubic kernel exists.
#define MIXER_RESAMPLE_MODES(m_filter, m_fx)                                                                                      \
	if (mix_channels == MIX_STEREO) {                                                                                             \
		if (interpolation_type == INTERPOLATION_LINEAR)                                                                           \
			do_resample<Depth, is_stereo, is_ima_adpcm, m_filter, m_fx, INTERPOLATION_LINEAR, MIX_STEREO>(p_src, p_dst, p_state); \
		else if (interpolation_type == INTERPOLATION_RAW || interpolation_type == INTERPOLATION_CUBIC)                            \
			do_resample<Depth, is_stereo, is_ima_adpcm, m_filter, m_fx, INTERPOLATION_RAW, MIX_STEREO>(p_src, p_dst, p_state);    \
	} else {                                                                                                                      \
		if (interpolation_type == INTERPOLATION_LINEAR)                                                                           \
			do_resample<Depth, is_stereo, is_ima_adpcm, m_filter, m_fx, INTERPOLATION_LINEAR, MIX_QUAD>(p_src, p_dst, p_state);   \
		else if (interpolation_type == INTERPOLATION_RAW || interpolation_type == INTERPOLATION_CUBIC)                            \
			do_resample<Depth, is_stereo, is_ima_adpcm, m_filter, m_fx, INTERPOLATION_RAW, MIX_QUAD>(p_src, p_dst, p_state);      \
	}

template <class Depth, bool is_stereo, bool is_ima_adpcm>
void AudioMixerSW::_resample_run(const Depth *p_src, int32_t *p_dst, ResamplerState *p_state, bool p_use_filter, bool p_use_fx) const {
	if (p_use_filter) {
		if (p_use_fx) {
			MIXER_RESAMPLE_MODES(true, true)
		} else {
			MIXER_RESAMPLE_MODES(true, false)
		}
	} else {
		if (p_use_fx) {
			MIXER_RESAMPLE_MODES(false, true)
		} else {
			MIXER_RESAMPLE_MODES(false, false)
		}
	}
}

#undef MIXER_RESAMPLE_MODES

void AudioMixerSW::mix_channel(Channel &c) {
	if (!sample_manager->is_sample(c.sample)) {
		c.active = false;
		return;
	}

	int loop_begin = sample_manager->sample_get_loop_begin(c.sample);
	int loop_end = sample_manager->sample_get_loop_end(c.sample);
	int length = sample_manager->sample_get_length(c.sample);
	AS::SampleLoopFormat loop_format = sample_manager->sample_get_loop_format(c.sample);
	AS::SampleFormat format = sample_manager->sample_get_format(c.sample);
	bool is_stereo = sample_manager->sample_is_stereo(c.sample);
	// A loop that is empty, backwards or outside the data would send the
	// runs past the block: such a sample plays as if it did not loop.
	if (loop_format != AS::SAMPLE_LOOP_NONE && !(loop_begin >= 0 && loop_begin < loop_end && loop_end <= length))
		loop_format = AS::SAMPLE_LOOP_NONE;

	int64_t loop_begin_fp = (int64_t)loop_begin * MIX_FRAC_LEN;
	int64_t loop_end_fp = (int64_t)loop_end * MIX_FRAC_LEN;
	int64_t length_fp = (int64_t)length * MIX_FRAC_LEN;
	int64_t begin_limit = loop_format != AS::SAMPLE_LOOP_NONE ? loop_begin_fp : 0;
	int64_t end_limit = loop_format != AS::SAMPLE_LOOP_NONE ? loop_end_fp : length_fp;
	int todo = mix_chunk_size;
	bool use_filter = false;

	for (int i = 0; i < mix_channels; i++) {
		c.mix.old_vol[i] = c.mix.vol[i];
		c.mix.old_reverb_vol[i] = c.mix.reverb_vol[i];
		c.mix.old_chorus_vol[i] = c.mix.chorus_vol[i];
	}

	// Levels: a linear pan law, 4096 standing for 1.0.
	float vol = c.vol * channel_nrg;
	float reverb = c.reverb_send * channel_nrg;
	float chorus = c.chorus_send * channel_nrg;
	float panv[4];
	if (mix_channels == MIX_STEREO) {
		float p = c.pan * 0.5f + 0.5f;
		panv[0] = (float)((1.0 - p) * 4096.0);
		panv[1] = (float)(p * 4096.0);
	} else {
		float x = c.pan * 0.5f + 0.5f;
		float y = c.depth * 0.5f + 0.5f;
		panv[0] = (float)((1.0 - x) * (1.0 - y) * 4096.0);
		panv[1] = (float)(x * (1.0 - y) * 4096.0);
		panv[2] = (float)((1.0 - x) * y * 4096.0);
		panv[3] = (float)(x * y * 4096.0);
	}
	for (int i = 0; i < mix_channels; i++) {
		c.mix.vol[i] = mixer_level(vol * panv[i]);
		c.mix.reverb_vol[i] = mixer_level(reverb * panv[i]);
		c.mix.chorus_vol[i] = mixer_level(chorus * panv[i]);
	}
	if (c.first_mix) {
		for (int i = 0; i < mix_channels; i++) {
			c.mix.old_vol[i] = c.mix.vol[i];
			c.mix.old_reverb_vol[i] = c.mix.reverb_vol[i];
			c.mix.old_chorus_vol[i] = c.mix.chorus_vol[i];
		}
		c.first_mix = false;
	}

	Channel::Filter::Coefs filter_coefs, filter_inc;
	if (c.filter.type != FILTER_NONE) {
		filter_coefs = c.filter.old_coefs;
		float chunk = (float)(1 << mix_chunk_bits);
		filter_inc.b0 = (c.filter.coefs.b0 - filter_coefs.b0) / chunk;
		filter_inc.b1 = (c.filter.coefs.b1 - filter_coefs.b1) / chunk;
		filter_inc.b2 = (c.filter.coefs.b2 - filter_coefs.b2) / chunk;
		filter_inc.a1 = (c.filter.coefs.a1 - filter_coefs.a1) / chunk;
		filter_inc.a2 = (c.filter.coefs.a2 - filter_coefs.a2) / chunk;
		use_filter = true;
	}

	// The direction stays; only the size follows the current rate. Held
	// where a fraction plus one step still fits the kernel's 32 bits.
	int64_t step = ((int64_t)c.speed * MIX_FRAC_LEN) / (int64_t)mix_rate;
	int32_t magnitude = (int32_t)(step < MIX_MAX_INCREMENT ? step : MIX_MAX_INCREMENT);
	// A zero step keeps the old one, and with it the direction.
	if (magnitude != 0)
		c.mix.increment = c.mix.increment > 0 ? magnitude : -magnitude;

	ResamplerState rstate;
	for (int i = 0; i < mix_channels; i++) {
		rstate.vol[i] = c.mix.old_vol[i] * 65536;
		rstate.vol_inc[i] = mixer_ramp_inc(c.mix.old_vol[i], c.mix.vol[i], mix_chunk_bits);
		rstate.reverb_vol[i] = c.mix.old_reverb_vol[i] * 65536;
		rstate.reverb_vol_inc[i] = mixer_ramp_inc(c.mix.old_reverb_vol[i], c.mix.reverb_vol[i], mix_chunk_bits);
		rstate.chorus_vol[i] = c.mix.old_chorus_vol[i] * 65536;
		rstate.chorus_vol_inc[i] = mixer_ramp_inc(c.mix.old_chorus_vol[i], c.mix.chorus_vol[i], mix_chunk_bits);
	}

	bool use_fx = false;
	if (fx_enabled) {
		for (int i = 0; i < mix_channels; i++) {
			if (c.mix.old_reverb_vol[i] || c.mix.reverb_vol[i] || c.mix.old_chorus_vol[i] || c.mix.chorus_vol[i]) {
				use_fx = true;
				break;
			}
		}
	}

	rstate.reverb_buffer = reverb_state[c.reverb_room].buffer;
	rstate.coefs = filter_coefs;
	rstate.coefs_inc = filter_inc;
	rstate.filter_l = &c.mix.filter_l;
	rstate.filter_r = &c.mix.filter_r;
	const void *data = sample_manager->sample_get_data_ptr(c.sample);
	int32_t *dst_buff = mix_buffer;

	if (format == AS::SAMPLE_FORMAT_IMA_ADPCM) {
		rstate.ima_adpcm = &c.mix.ima_adpcm;
		if (loop_format != AS::SAMPLE_LOOP_NONE) {
			c.mix.ima_adpcm.loop_pos = (int32_t)(loop_begin_fp >> MIX_FRAC_BITS);
			// Decoding runs forwards only: a ping-pong loop plays forwards.
			loop_format = AS::SAMPLE_LOOP_FORWARD;
		}
	}

	// A rate too low to move the position (below mix rate / 8192) would
	// divide by zero below: the channel stays silent and keeps its place.
	if (magnitude == 0)
		todo = 0;
	// The kernel's position is 32 bits from the run's first frame: a run
	// never takes it further than they hold.
	const int64_t max_run = magnitude ? (INT32_MAX - MIX_FRAC_MASK) / magnitude : 0;
	// A step may pass the whole loop, several times: the overshoot wraps by
	// the loop's length (a ping-pong turn by twice it, there and back).
	const int64_t loop_len_fp = loop_end_fp - loop_begin_fp;

	while (todo > 0) {
		int64_t &offset = c.mix.offset;
		int32_t &increment = c.mix.increment;

		if (increment < 0) {
			if (loop_format != AS::SAMPLE_LOOP_NONE && offset < loop_begin_fp) {
				int64_t over = loop_begin_fp - offset;
				if (loop_format == AS::SAMPLE_LOOP_PING_PONG) {
					over %= 2 * loop_len_fp;
					if (over <= loop_len_fp) {
						offset = loop_begin_fp + over;
						increment = -increment;
					} else {
						offset = loop_end_fp - (over - loop_len_fp);
					}
				} else {
					offset = loop_end_fp - over % loop_len_fp;
				}
			} else if (offset < 0) {
				c.active = false;
				break;
			}
		} else {
			if (loop_format != AS::SAMPLE_LOOP_NONE && offset >= loop_end_fp) {
				int64_t over = offset - loop_end_fp;
				if (loop_format == AS::SAMPLE_LOOP_PING_PONG) {
					over %= 2 * loop_len_fp;
					if (over <= loop_len_fp) {
						offset = loop_end_fp - over;
						increment = -increment;
					} else {
						offset = loop_begin_fp + (over - loop_len_fp);
					}
				} else if (format == AS::SAMPLE_FORMAT_IMA_ADPCM) {
					Channel::Mix::IMA_ADPCM_State &ima = c.mix.ima_adpcm;
					ima.step_index = ima.loop_step_index;
					ima.predictor = ima.loop_predictor;
					ima.last_nibble = (int32_t)(loop_begin_fp >> MIX_FRAC_BITS);
					offset = loop_begin_fp;
				} else {
					offset = loop_begin_fp + over % loop_len_fp;
				}
			} else if (offset >= length_fp) {
				c.active = false;
				break;
			}
		}

		// Up to and including a position that lands on the limit.
		int64_t limit = increment < 0 ? begin_limit : end_limit;
		// Bounded by the chunk before it is narrowed to 32 bits.
		int64_t target = (limit - offset) / increment + 1;
		if (target > max_run)
			target = max_run;
		int32_t aux = (int32_t)(target < todo ? target : todo);
		if (aux <= 0) {
			c.active = false;
			break;
		}
		todo -= aux;

		int32_t pos_frac = (int32_t)(offset & MIX_FRAC_MASK);
		offset -= pos_frac;
		rstate.increment = increment;
		rstate.amount = aux;
		rstate.pos = pos_frac;

		int64_t frame = offset >> MIX_FRAC_BITS;
		switch (format) {
			case AS::SAMPLE_FORMAT_PCM8: {
				const int8_t *src = (const int8_t *)data + frame * (is_stereo ? 2 : 1);
				if (is_stereo)
					_resample_run<int8_t, true, false>(src, dst_buff, &rstate, use_filter, use_fx);
				else
					_resample_run<int8_t, false, false>(src, dst_buff, &rstate, use_filter, use_fx);
			} break;
			case AS::SAMPLE_FORMAT_PCM16: {
				const int16_t *src = (const int16_t *)data + frame * (is_stereo ? 2 : 1);
				if (is_stereo)
					_resample_run<int16_t, true, false>(src, dst_buff, &rstate, use_filter, use_fx);
				else
					_resample_run<int16_t, false, false>(src, dst_buff, &rstate, use_filter, use_fx);
			} break;
			case AS::SAMPLE_FORMAT_IMA_ADPCM: {
				c.mix.ima_adpcm.window_ofs = (int32_t)frame;
				c.mix.ima_adpcm.ptr = (const uint8_t *)data;
				_resample_run<int8_t, false, true>(nullptr, dst_buff, &rstate, use_filter, use_fx);
			} break;
		}

		offset += rstate.pos;
		dst_buff += aux * mix_channels;
		rstate.reverb_buffer += aux * mix_channels;
	}

	c.filter.old_coefs = c.filter.coefs;
}
