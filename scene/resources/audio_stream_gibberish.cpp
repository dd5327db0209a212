/*************************************************************************/
/*  audio_stream_gibberish.cpp                                           */
/*************************************************************************/
#include "scene/resources/audio_stream_gibberish.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

#include <string.h>

namespace {

// An envelope (0..1, or anything a bad fade gives) as a 16-bit gain;
// clamped while still a float, so that no out-of-range value is converted.
int32_t gibberish_gain(float p_env) {
	if (!(p_env > 0))
		return 0;
	if (p_env >= 1)
		return 65535;
	return int32_t(p_env * 65535.0f);
}

// Adds p_value to *r_dest, saturating to the 32-bit range: two overlapping
// phonemes near full envelope reach twice that range.
inline void gibberish_add(int32_t *r_dest, int64_t p_value) {
	int64_t s = int64_t(*r_dest) + p_value;
	if (s > INT32_MAX)
		s = INT32_MAX;
	else if (s < INT32_MIN)
		s = INT32_MIN;
	*r_dest = int32_t(s);
}

} // namespace

int AudioStreamGibberish::randomize() {
	const int n = _rand_pool.size();
	if (rand_idx == n) {
		for (int i = 0; i < n; i++) {
			const int r = Math::rand() % n;
			const int t = _rand_pool[i];
			_rand_pool.set(i, _rand_pool[r]);
			_rand_pool.set(r, t);
		}
		rand_idx = 0;
	}
	return _rand_pool[rand_idx++];
}

void AudioStreamGibberish::_start_voice(int p_voice) {
	playback[p_voice].idx = randomize();
	playback[p_voice].fp_pos = 0;
	playback[p_voice].scale = Math::random(1.0, 1.0 + pitch_random_scale);
}

float AudioStreamGibberish::_get_vol_at_pos(int p_pos, int p_len, int p_x_fade) {
	// A fade of 0 frames used to divide by zero.
	if (p_x_fade <= 0)
		return p_pos < p_len ? 1.0 : 0.0;
	if (p_pos < p_x_fade)
		return float(p_pos) / float(p_x_fade);
	if (p_pos > p_len - p_x_fade)
		return float(p_len - p_pos) / float(p_x_fade);
	return 1.0;
}

void AudioStreamGibberish::play() {
	if (active)
		stop();
	// The library is read under the lock that set_phonemes takes, and the
	// voices change under the one mix runs under: the same, the driver's.
	AudioServerLock audio_lock;
	if (phonemes.is_null())
		return;
	List<StringName> names;
	phonemes->get_sample_list(&names);
	AudioServer *as = AudioServer::get_singleton();
	ERR_FAIL_COND(!as);
	_samples.clear();
	_rand_pool.clear();
	// Entries without a sample, or in a format that is not PCM, are left
	// out: there is nothing to read as frames.
	for (const List<StringName>::Element *e = names.front(); e; e = e->next()) {
		const Ref<Sample> s = phonemes->get_sample(e->get());
		if (s.is_null() || !s->get_rid().is_valid() || s->get_format() == Sample::FORMAT_IMA_ADPCM)
			continue;
		_rand_pool.push_back(_samples.size());
		_samples.push_back(s);
	}
	rand_idx = 0;
	active_voices = 0;
	active = _samples.size() > 0;
}

bool AudioStreamGibberish::mix(int32_t *p_buffer, int p_frames) {
	if (!active)
		return false;
	memset(p_buffer, 0, sizeof(int32_t) * p_frames);
	if (p_frames <= 0 || get_mix_rate() <= 0)
		return true;
	if (!paused && active_voices == 0) {
		active_voices = 1;
		_start_voice(0);
	}
	AudioServer *as = AudioServer::get_singleton();
	// A block starts one successor at most: with phonemes shorter than the
	// block, each successor ended inside it and started the next, for ever.
	bool successor_started = false;
	for (int i = 0; i < active_voices; i++) {
		Playback &pb = playback[i];
		const RID rid = _samples[pb.idx]->get_rid();
		const uint8_t *data = (const uint8_t *)as->sample_get_data_ptr(rid);
		const bool pcm16 = as->sample_get_format(rid) == AS::SAMPLE_FORMAT_PCM16;
		const bool stereo = as->sample_is_stereo(rid);
		const int length = as->sample_get_length(rid);
		const int sample_rate = as->sample_get_mix_rate(rid);

		const uint64_t len = uint64_t(length) << FP_BITS;
		// A NaN or infinite rate, or one past int64, plays nothing, as a rate
		// of 0 does (converting it was undefined).
		const float rate_f = float(sample_rate) * pitch_scale * pb.scale;
		const int64_t rate = rate_f > 0 && rate_f < 9223372036854775808.0f ? int64_t(rate_f) : 0;
		const uint64_t increment = rate > 0 ? (uint64_t(rate) << FP_BITS) / uint64_t(get_mix_rate()) : 0;
		const float fade_f = float(rate) * xfade_time; // NaN for a NaN fade time: no fade
		const int fade = fade_f > 0 ? int(MIN(fade_f, float(INT32_MAX / 2))) : 0;
		const float e0 = _get_vol_at_pos(int(pb.fp_pos >> FP_BITS), length, fade);
		const uint64_t end_pos = (pb.fp_pos + uint64_t(p_frames) * increment) >> FP_BITS;
		const float e1 = _get_vol_at_pos(int(MIN(end_pos, uint64_t(INT32_MAX))), length, fade);
		int32_t v = gibberish_gain(e0);
		const int32_t v_end = gibberish_gain(e1);
		const int32_t v_inc = (v_end - v) / p_frames;

		bool done = !data || increment == 0;
		for (int j = 0; j < p_frames && !done; j++) {
			if (pb.fp_pos >= len) {
				done = true;
				break;
			}
			uint64_t frame = pb.fp_pos >> FP_BITS;
			if (stereo)
				frame *= 2;
			int64_t s;
			if (pcm16) {
				int16_t s16;
				memcpy(&s16, data + frame * 2, 2);
				s = s16;
			} else {
				s = int64_t(int8_t(data[frame])) * 256;
			}
			gibberish_add(&p_buffer[j], s * v);
			v += v_inc;
			pb.fp_pos += increment;
		}
		if (pb.fp_pos >= len)
			done = true;

		// A voice that cannot move ends at once: a successor would too, and
		// the next, without end.
		if (!paused && !successor_started && active_voices == 1 && (e0 > e1 || done) && increment > 0) {
			active_voices = 2;
			_start_voice(1);
			successor_started = true;
		}
		if (done) {
			if (i == 0 && active_voices == 2) {
				playback[0] = playback[1];
				i--;
			}
			active_voices--;
		}
	}
	return true;
}

void AudioStreamGibberish::set_phonemes(const Ref<SampleLibrary> &p_phonemes) {
	AudioServerLock audio_lock;
	phonemes = p_phonemes;
}

Ref<SampleLibrary> AudioStreamGibberish::get_phonemes() const {
	AudioServerLock audio_lock;
	return phonemes;
}

void AudioStreamGibberish::set_pitch_scale(float p_pitch_scale) { pitch_scale = p_pitch_scale; }
float AudioStreamGibberish::get_pitch_scale() const { return pitch_scale; }
void AudioStreamGibberish::set_pitch_random_scale(float p_pitch_random_scale) { pitch_random_scale = p_pitch_random_scale; }
float AudioStreamGibberish::get_pitch_random_scale() const { return pitch_random_scale; }
void AudioStreamGibberish::set_xfade_time(float p_xfade) { xfade_time = p_xfade; }
float AudioStreamGibberish::get_xfade_time() const { return xfade_time; }

void AudioStreamGibberish::_bind_methods() {
	ObjectTypeDB::bind_method("set_phonemes", &AudioStreamGibberish::set_phonemes);
	ObjectTypeDB::bind_method("get_phonemes", &AudioStreamGibberish::get_phonemes);
	ObjectTypeDB::bind_method("set_pitch_scale", &AudioStreamGibberish::set_pitch_scale);
	ObjectTypeDB::bind_method("get_pitch_scale", &AudioStreamGibberish::get_pitch_scale);
	ObjectTypeDB::bind_method("set_pitch_random_scale", &AudioStreamGibberish::set_pitch_random_scale);
	ObjectTypeDB::bind_method("get_pitch_random_scale", &AudioStreamGibberish::get_pitch_random_scale);
	ObjectTypeDB::bind_method("set_xfade_time", &AudioStreamGibberish::set_xfade_time);
	ObjectTypeDB::bind_method("get_xfade_time", &AudioStreamGibberish::get_xfade_time);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "phonemes", PROPERTY_HINT_RESOURCE_TYPE, "SampleLibrary"), "set_phonemes", "get_phonemes");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,64,0.01"), "set_pitch_scale", "get_pitch_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "pitch_random_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_pitch_random_scale", "get_pitch_random_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "xfade_sec", PROPERTY_HINT_RANGE, "0.001,0.5,0.001"), "set_xfade_time", "get_xfade_time");
}
