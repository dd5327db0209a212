/*************************************************************************/
/*  spatial_stream_mix.cpp                                               */
/*************************************************************************/
#include "servers/spatial_sound/spatial_stream_mix.h"

#include "core/math/math_funcs.h"
#include "servers/audio/audio_filter_sw.h"

#include <string.h>

SpatialStreamData::SpatialStreamData() :
		panning_x(0),
		panning_y(0),
		panning_z(0),
		reverb(AudioServer::REVERB_HALL),
		reverb_send(0),
		volume(1.0),
		filter_gain(1.0),
		filter_cutoff(5000.0) {
}

void SpatialStreamData::clear_filters() {
	for (int i = 0; i < 4; i++)
		filter_state[i] = FilterState();
}

// One high-shelf step on a 32-bit sample, as the mixer's kernels run it.
static inline int32_t spatial_stream_filter(float p_in, const AudioFilterSW::Coeffs &p_k, float *p_ha, float *p_hb) {
	float out = p_k.b0 * p_in + p_k.b1 * p_hb[0] + p_k.b2 * p_hb[1] + p_k.a1 * p_ha[0] + p_k.a2 * p_ha[1];
	p_ha[1] = p_ha[0];
	p_hb[1] = p_hb[0];
	p_hb[0] = p_in;
	p_ha[0] = out;
	// Held inside the int range before it is converted.
	if (!(out > -2147483520.0f))
		return out != out ? 0 : INT32_MIN;
	if (out > 2147483520.0f)
		return INT32_MAX;
	return Math::fast_ftoi(out);
}

// Added into what the other sources left, saturating at 32 bits.
static inline void spatial_stream_add(int32_t *p_dst, int64_t p_value) {
	int64_t v = (int64_t)*p_dst + p_value;
	*p_dst = (int32_t)(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

bool spatial_stream_mix(AudioServer::AudioStream *p_stream, SpatialStreamData &p_data, int32_t *p_internal_buffer, int32_t *p_out, int p_frames, int p_out_channels) {
	// The internal buffer holds four samples a frame: a wider stream (a 5.1
	// one) would write past it.
	const int channels = p_stream->get_channel_count();
	if (channels != 1 && channels != 2 && channels != 4)
		return false;

	AudioFilterSW filter;
	filter.set_sampling_rate(AudioServer::get_singleton()->get_default_mix_rate());
	filter.set_cutoff(p_data.filter_cutoff);
	filter.set_gain(p_data.filter_gain);
	filter.set_resonance(1);
	filter.set_mode(AudioFilterSW::HIGHSHELF);
	filter.set_stages(1);
	AudioFilterSW::Coeffs coefs;
	filter.prepare_coefficients(&coefs);

	int32_t pan[4];
	// Held where the levels below fit their integers: a dB scale past the
	// float range gave an infinite volume, and NaN with no listener near.
	float volume = p_data.volume;
	if (!(volume >= 0))
		volume = 0;
	else if (volume > (float)AudioServer::MAX_VOLUME_SCALE)
		volume = (float)AudioServer::MAX_VOLUME_SCALE;
	if (p_out_channels == 2) {
		float p = (float)(p_data.panning_x * 0.5 + 0.5);
		pan[0] = Math::fast_ftoi((1.0f - p) * volume * 65536.0f);
		pan[1] = Math::fast_ftoi(p * volume * 65536.0f);
	} else {
		float xp = (float)(p_data.panning_x * 0.5 + 0.5);
		float yp = (float)(p_data.panning_y * 0.5 + 0.5);
		pan[0] = Math::fast_ftoi((float)((1.0 - xp) * (1.0 - yp)) * volume * 65536.0f);
		pan[1] = Math::fast_ftoi((float)(xp * (1.0 - yp)) * volume * 65536.0f);
		pan[2] = Math::fast_ftoi((float)((1.0 - xp) * yp) * volume * 65536.0f);
		pan[3] = Math::fast_ftoi((xp * yp) * volume * 65536.0f);
	}

	int32_t *out = p_out;
	bool wrote = false;
	int todo = p_frames;
	while (todo > 0) {
		int to_mix = todo < SPATIAL_STREAM_BUFFER_FRAMES ? todo : SPATIAL_STREAM_BUFFER_FRAMES;
		// Cleared before each pull, and nothing taken from a stream that
		// gave nothing: a finished stream must not repeat its last block.
		memset(p_internal_buffer, 0, sizeof(int32_t) * to_mix * channels);
		if (!p_stream->mix(p_internal_buffer, to_mix)) {
			out += to_mix * p_out_channels;
			todo -= to_mix;
			continue;
		}
		wrote = true;
		const int32_t *ib = p_internal_buffer;
		for (int f = 0; f < to_mix; f++) {
			int32_t in[4];
			if (p_out_channels == 2) {
				if (channels == 1) {
					in[0] = in[1] = ib[f];
				} else if (channels == 2) {
					in[0] = ib[f * 2];
					in[1] = ib[f * 2 + 1];
				} else {
					in[0] = (int32_t)(((int64_t)ib[f * 4] + ib[f * 4 + 2]) >> 1);
					in[1] = (int32_t)(((int64_t)ib[f * 4 + 1] + ib[f * 4 + 3]) >> 1);
				}
			} else {
				if (channels == 1) {
					in[0] = in[1] = in[2] = in[3] = ib[f];
				} else if (channels == 2) {
					in[0] = in[2] = ib[f * 2];
					in[1] = in[3] = ib[f * 2 + 1];
				} else {
					for (int k = 0; k < 4; k++)
						in[k] = ib[f * 4 + k];
				}
			}
			for (int k = 0; k < p_out_channels; k++) {
				SpatialStreamData::FilterState &fs = p_data.filter_state[k];
				int32_t filtered = spatial_stream_filter((float)in[k], coefs, fs.ha, fs.hb);
				spatial_stream_add(&out[f * p_out_channels + k], (int64_t)pan[k] * (filtered >> 16));
			}
		}
		out += to_mix * p_out_channels;
		todo -= to_mix;
	}
	return wrote;
}
