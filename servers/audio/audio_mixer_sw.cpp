/*************************************************************************/
/*  audio_mixer_sw.cpp                                                   */
/*************************************************************************/
#include "servers/audio/audio_mixer_sw.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <math.h>
#include <string.h>

// The designer's mode for each filter type (FILTER_NONE is never designed).
static const AudioFilterSW::Mode mixer_filter_modes[] = {
	AudioFilterSW::LOWPASS, // FILTER_NONE
	AudioFilterSW::LOWPASS,
	AudioFilterSW::BANDPASS,
	AudioFilterSW::HIGHPASS,
	AudioFilterSW::NOTCH,
	AudioFilterSW::PEAK,
	AudioFilterSW::BANDLIMIT,
	AudioFilterSW::LOWSHELF,
	AudioFilterSW::HIGHSHELF
};

// The preset of each room, in the order of ReverbRoomType.
static const ReverbSW::ReverbMode mixer_room_modes[AudioMixerSW::MAX_REVERBS] = {
	ReverbSW::REVERB_MODE_STUDIO_SMALL,
	ReverbSW::REVERB_MODE_STUDIO_MEDIUM,
	ReverbSW::REVERB_MODE_STUDIO_LARGE,
	ReverbSW::REVERB_MODE_HALL
};

// Fixes the chunk length, the channel layout and the buffer sizes for the mixer's lifetime. The
// sample manager is borrowed: the destructor does not free it.
AudioMixerSW::AudioMixerSW(SampleManagerSW *p_sample_manager, int p_desired_latency_ms, int p_mix_rate, MixChannels p_mix_channels, bool p_use_fx, InterpolationType p_interp, MixStepCallback p_step_callback, void *p_step_udata) {
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		print_line("AudioServerSW Params: ");
		print_line(" -mix chans: " + itos(p_mix_channels));
		print_line(" -mix rate: " + itos(p_mix_rate));
		print_line(" -latency: " + itos(p_desired_latency_ms));
		print_line(" -fx: " + itos(p_use_fx));
		print_line(" -interp: " + itos(p_interp));
	}
	sample_manager = p_sample_manager;
	mix_channels = p_mix_channels;
	mix_rate = p_mix_rate;
	step_callback = p_step_callback;
	step_udata = p_step_udata;

	// The smallest power of two above the latency's frames.
	int n = p_desired_latency_ms * p_mix_rate / 1000;
	// 25 ms at 44100 Hz is 1102 frames, which gives 11 bits and a chunk of 2048 frames.
	mix_chunk_bits = nearest_shift(n < 0 ? 0 : n);
	mix_chunk_size = 1 << mix_chunk_bits;

	mix_buffer = memnew_arr(int32_t, mix_chunk_size * mix_channels);
	// Counted in chunks of mono samples; mix_chunk hands out the first MIX_GROUP * 2 as the two
	// sides of each channel in a group.
	const size_t scratch = (size_t)(MIX_GROUP * 2 + 3) * mix_chunk_size;
	pass_samples = memnew_arr(int32_t, scratch);
	memset(pass_samples, 0, sizeof(int32_t) * scratch);
	// Input for a reverberator whose room got no send in a chunk, so that its tail can go on. It
	// must stay all zero.
	zero_buffer = memnew_arr(int32_t, mix_chunk_size * mix_channels);
	memset(zero_buffer, 0, sizeof(int32_t) * mix_chunk_size * mix_channels);

	max_reverbs = MAX_REVERBS;
	reverb_state = memnew_arr(ReverbState, max_reverbs);
	for (int r = 0; r < max_reverbs; r++) {
		ReverbState &rs = reverb_state[r];
		rs.enabled = false;
		// One reverberator per stereo pair: one for a stereo mix, two for quad.
		rs.reverb = memnew_arr(ReverbSW, mix_channels / 2);
		rs.buffer = memnew_arr(int32_t, mix_chunk_size * mix_channels);
		for (int j = 0; j < mix_channels / 2; j++) {
			rs.reverb[j].set_mix_rate(p_mix_rate);
			rs.reverb[j].set_mode(mixer_room_modes[r]);
		}
	}

	fx_enabled = p_use_fx;
	// Nothing is ready yet, so the first call to mix builds a chunk.
	mix_chunk_left = 0;
	interpolation_type = p_interp;
	// Starts at 1, and wraps back to 1, so channel_alloc issues no handle below MAX_CHANNELS.
	channel_id_count = 1;
	inside_mix = false;
	channel_nrg = 1.0;
}

AudioMixerSW::~AudioMixerSW() {
	memdelete_arr(mix_buffer);
	memdelete_arr(zero_buffer);
	memdelete_arr(pass_samples);
	for (int r = 0; r < max_reverbs; r++) {
		memdelete_arr(reverb_state[r].reverb);
		memdelete_arr(reverb_state[r].buffer);
	}
	memdelete_arr(reverb_state);
}

// Splits a handle into its slot and the check number given at allocation. Once a slot is reused
// its check differs, so an old handle yields null instead of reaching the new sound. The const
// getters and the setters share this lookup, hence the cast.
AudioMixerSW::Channel *AudioMixerSW::_get_channel(ChannelID p_channel) const {
	uint32_t slot = p_channel % MAX_CHANNELS;
	int check = (int)(p_channel / MAX_CHANNELS);
	const Channel &c = channels[slot];
	if (c.check != check || !c.active)
		return nullptr;
	return const_cast<Channel *>(&c);
}

// ---- channels ----

AudioMixer::ChannelID AudioMixerSW::channel_alloc(RID p_sample) {
	ERR_FAIL_COND_V(!sample_manager->is_sample(p_sample), INVALID_CHANNEL);

	// Takes the lowest free slot. When all are busy the caller gets INVALID_CHANNEL without an
	// error report, and no playing channel is stopped to make room.
	int index = -1;
	for (int i = 0; i < MAX_CHANNELS; i++) {
		if (!channels[i].active) {
			index = i;
			break;
		}
	}
	if (index == -1)
		return INVALID_CHANNEL;

	Channel &c = channels[index];
	c.sample = p_sample;
	c.vol = 1;
	c.pan = 0;
	c.depth = 0;
	c.height = 0;
	c.chorus_send = 0;
	c.reverb_send = 0;
	c.reverb_room = REVERB_HALL;
	c.positional = false;
	// Also makes the next real filter count as a type change in channel_set_filter, which clears
	// the filter history left by the slot's previous sound.
	c.filter.type = FILTER_NONE;
	c.speed = sample_manager->sample_get_mix_rate(p_sample);
	c.active = true;
	c.check = channel_id_count++;
	// Wrapped, so that handles keep resolving after 2^26 allocations.
	if (channel_id_count >= CHECK_LIMIT)
		channel_id_count = 1;
	c.first_mix = true;
	c.mix.offset = 0;
	c.mix.increment = 1;
	// The previous levels start at zero, so none carry over from the sound that used the slot
	// before.
	for (int i = 0; i < 4; i++) {
		c.mix.old_vol[i] = 0;
		c.mix.old_reverb_vol[i] = 0;
		c.mix.old_chorus_vol[i] = 0;
	}
	c.had_prev_reverb = false;

	// ADPCM decodes each sample from the one before it, so the decoder has to start from a known
	// state; other formats leave these fields alone.
	if (sample_manager->sample_get_format(p_sample) == AS::SAMPLE_FORMAT_IMA_ADPCM) {
		Channel::Mix::IMA_ADPCM_State &ima = c.mix.ima_adpcm;
		ima.step_index = 0;
		ima.predictor = 0;
		ima.loop_step_index = 0;
		ima.loop_predictor = 0;
		ima.last_nibble = -1;
		ima.loop_pos = 0x7FFFFFFF;
		ima.window_ofs = 0;
		ima.ptr = nullptr;
	}
	// Slot 5 with check 3 becomes 3 * MAX_CHANNELS + 5, which _get_channel takes apart again.
	return (ChannelID)index + (ChannelID)c.check * MAX_CHANNELS;
}

// Limits the gain to 0 to 3. A stale handle or a non-finite value is ignored without a report; NaN
// would slip through both comparisons. Frames already in the current chunk keep the old level.
void AudioMixerSW::channel_set_volume(ChannelID p_channel, float p_gain) {
	Channel *c = _get_channel(p_channel);
	if (!c || !isfinite(p_gain))
		return;
	if (p_gain > 3)
		p_gain = 3;
	if (p_gain < 0)
		p_gain = 0;
	c->vol = p_gain;
}

// The three values are taken together or not at all: one non-finite value leaves the whole
// position as it was. No range is enforced here.
void AudioMixerSW::channel_set_pan(ChannelID p_channel, float p_pan, float p_depth, float p_height) {
	Channel *c = _get_channel(p_channel);
	if (!c || !isfinite(p_pan) || !isfinite(p_depth) || !isfinite(p_height))
		return;
	c->pan = p_pan;
	c->depth = p_depth;
	c->height = p_height;
}

void AudioMixerSW::channel_set_filter(ChannelID p_channel, FilterType p_type, float p_cutoff, float p_resonance, float p_gain) {
	Channel *c = _get_channel(p_channel);
	if (!c || !isfinite(p_cutoff) || !isfinite(p_resonance) || !isfinite(p_gain))
		return;
	// Besides saving a redesign, this protects old_coefs: a repeated call would copy the current
	// set over it and lose the previous one.
	if (c->filter.type == p_type && c->filter.cutoff == p_cutoff && c->filter.resonance == p_resonance && c->filter.gain == p_gain)
		return;

	bool type_changed = p_type != c->filter.type;
	c->filter.type = p_type;
	c->filter.cutoff = p_cutoff;
	c->filter.resonance = p_resonance;
	c->filter.gain = p_gain;
	// The old coefficients stay in place unused; turning a filter on again counts as a type change
	// and replaces both sets.
	if (p_type == FILTER_NONE)
		return;

	AudioFilterSW filter;
	// The range test guards the table index; a type outside it keeps the designer's default
	// low-pass.
	if (p_type > FILTER_NONE && p_type <= FILTER_HIGH_SHELF)
		filter.set_mode(mixer_filter_modes[p_type]);
	filter.set_cutoff(p_cutoff);
	filter.set_resonance(p_resonance);
	filter.set_gain(p_gain);
	// Filters run on a channel's rendered output, so they are designed for the mixer's rate and
	// not for the channel's own speed.
	filter.set_sampling_rate((float)mix_rate);
	filter.set_stages(1);

	AudioFilterSW::Coeffs coefs;
	filter.prepare_coefficients(&coefs);

	// With the type unchanged, old_coefs keeps the set being replaced, so it must be copied before
	// coefs is written. After a type change both sets are the new one and the histories are
	// cleared, because state from a different design does not fit.
	if (!type_changed)
		c->filter.old_coefs = c->filter.coefs;
	c->filter.coefs.a1 = coefs.a1;
	c->filter.coefs.a2 = coefs.a2;
	c->filter.coefs.b0 = coefs.b0;
	c->filter.coefs.b1 = coefs.b1;
	c->filter.coefs.b2 = coefs.b2;
	if (type_changed) {
		c->filter.old_coefs = c->filter.coefs;
		c->mix.filter_l = Channel::Mix::Filter();
		c->mix.filter_r = Channel::Mix::Filter();
	}
}

void AudioMixerSW::channel_set_chorus(ChannelID p_channel, float p_chorus) {
	Channel *c = _get_channel(p_channel);
	if (!c || !isfinite(p_chorus))
		return;
	c->chorus_send = p_chorus;
}

void AudioMixerSW::channel_set_reverb(ChannelID p_channel, ReverbRoomType p_room, float p_reverb) {
	// mix_chunk indexes the rooms with this value unchecked, so a bad room is refused here, and
	// reported even when the handle is stale.
	int p_room_type = p_room;
	ERR_FAIL_INDEX(p_room_type, MAX_REVERBS);
	Channel *c = _get_channel(p_channel);
	if (!c || !isfinite(p_reverb))
		return;
	c->reverb_room = p_room;
	c->reverb_send = p_reverb;
}

void AudioMixerSW::channel_set_mix_rate(ChannelID p_channel, int p_mix_rate) {
	// A negative rate would turn the channel round at every chunk.
	ERR_FAIL_COND(p_mix_rate < 0);
	Channel *c = _get_channel(p_channel);
	if (!c)
		return;
	c->speed = p_mix_rate;
}

void AudioMixerSW::channel_set_positional(ChannelID p_channel, bool p_positional) {
	Channel *c = _get_channel(p_channel);
	if (!c)
		return;
	c->positional = p_positional;
}

// Like the other getters, returns a neutral value for a stale handle. Zero can also be a real
// setting; channel_is_valid tells the two apart.
float AudioMixerSW::channel_get_volume(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->vol : 0;
}

float AudioMixerSW::channel_get_pan(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->pan : 0;
}

float AudioMixerSW::channel_get_pan_depth(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->depth : 0;
}

float AudioMixerSW::channel_get_pan_height(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->height : 0;
}

AudioMixer::FilterType AudioMixerSW::channel_get_filter_type(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->filter.type : FILTER_NONE;
}

float AudioMixerSW::channel_get_filter_cutoff(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->filter.cutoff : 0;
}

float AudioMixerSW::channel_get_filter_resonance(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->filter.resonance : 0;
}

float AudioMixerSW::channel_get_filter_gain(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->filter.gain : 0;
}

float AudioMixerSW::channel_get_chorus(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->chorus_send : 0;
}

AudioMixer::ReverbRoomType AudioMixerSW::channel_get_reverb_type(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->reverb_room : REVERB_HALL;
}

float AudioMixerSW::channel_get_reverb(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->reverb_send : 0;
}

int AudioMixerSW::channel_get_mix_rate(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->speed : 0;
}

bool AudioMixerSW::channel_is_positional(ChannelID p_channel) const {
	const Channel *c = _get_channel(p_channel);
	return c ? c->positional : false;
}

bool AudioMixerSW::channel_is_valid(ChannelID p_channel) const {
	return _get_channel(p_channel) != nullptr;
}

void AudioMixerSW::channel_free(ChannelID p_channel) {
	Channel *c = _get_channel(p_channel);
	if (!c || !c->active)
		return;

	// True while mix_chunk runs, including its call to audio_mixer_chunk_call. Freed at any other
	// time, a channel simply stops at the next chunk.
	if (inside_mix) {
		bool audible = false;
		// With every level at zero there is nothing to fade, so the extra pass is skipped.
		for (int i = 0; i < mix_channels; i++) {
			if (c->mix.vol[i] || c->mix.reverb_vol[i] || c->mix.chorus_vol[i])
				audible = true;
		}
		if (audible) {
			// Fades out over the chunk being built instead of stopping on
			// one frame.
			c->vol = 0;
			c->reverb_send = 0;
			c->chorus_send = 0;
			// Adds the fade straight into the chunk. Clearing active afterwards keeps the channel
			// loop from mixing it a second time.
			mix_channel(*c);
		}
	}
	c->active = false;
}

void AudioMixerSW::set_mixer_volume(float p_volume) {
	if (!isfinite(p_volume))
		return;
	channel_nrg = p_volume;
}

// ---- chunks ----

void AudioMixerSW::mix_chunk() {
	// Building a chunk while frames are left would overwrite sound not yet handed out.
	ERR_FAIL_COND(mix_chunk_left);

	inside_mix = true;
	memset(mix_buffer, 0, sizeof(int32_t) * mix_chunk_size * mix_channels);
	// Only the marks are reset. A room's buffer is cleared when the first channel needs it, so
	// idle rooms cost nothing.
	for (int r = 0; r < max_reverbs; r++)
		reverb_state[r].used_in_chunk = false;

	// Comes before the channel loop so that changes made in it are heard in this chunk, and after
	// the clearing because a channel_free made from it mixes its fade into mix_buffer.
	audio_mixer_chunk_call(mix_chunk_size);

	// The channels in groups: each rendered into its scratch, the group's
	// filters run side by side, then each added at its levels. The sums
	// wrap as two's complement, so their order changes no value.
	ChannelPass group[MIX_GROUP];
	// Not reset between groups: each group resumes at the slot where the last one stopped.
	int i = 0;
	while (i < MAX_CHANNELS) {
		int count = 0;
		for (; i < MAX_CHANNELS && count < MIX_GROUP; i++) {
			Channel &c = channels[i];
			if (!c.active)
				continue;
			bool has_reverb = (double)c.reverb_send > 0.00001 && fx_enabled;
			// A channel that sent in the previous chunk still needs its room's buffer for one
			// more, in which the old send level can fade to zero.
			if (has_reverb || c.had_prev_reverb) {
				ReverbState &rs = reverb_state[c.reverb_room];
				if (!rs.used_in_chunk) {
					memset(rs.buffer, 0, sizeof(int32_t) * mix_chunk_size * mix_channels);
					rs.used_in_chunk = true;
				}
			}
			c.had_prev_reverb = has_reverb;
			// Reused from the group before: _pass_begin sets what is read.
			ChannelPass &p = group[count];
			// Each group place owns two chunks of scratch: with 2048 frames, place 1 has its sides
			// at 4096 and 6144. A channel that _pass_begin turns down does not advance count, so
			// the next one reuses the place.
			p.side[0] = pass_samples + (size_t)(count * 2) * mix_chunk_size;
			p.side[1] = p.side[0] + mix_chunk_size;
			if (!_pass_begin(c, p))
				continue;
			_pass_prefetch(p);
			count++;
		}
		// Rendered once the whole group's source frames are on their way.
		for (int g = 0; g < count; g++)
			_pass_render(group[g]);
		_pass_filter(group, count);
		for (int g = 0; g < count; g++) {
			_pass_accumulate(group[g]);
			_pass_end(group[g]);
		}
	}

	if (fx_enabled) {
		// The rooms' reverberators two at a time, so that their recursions
		// overlap; the sums wrap, so the order changes no value.
		const int stride = mix_channels / 2;
		for (int j = 0; j < mix_channels / 2; j++) {
			int waiting = -1;
			for (int r = 0; r < max_reverbs; r++) {
				ReverbState &rs = reverb_state[r];
				// A room runs if it got a send in this chunk or has been marked enabled by earlier
				// output.
				if (!rs.enabled && !rs.used_in_chunk)
					continue;
				// Holds a room until a partner turns up: with rooms 0, 2 and 3 running, 0 is
				// paired with 2, and 3 is left for the single call below.
				if (waiting < 0) {
					waiting = r;
					continue;
				}
				ReverbState &ws = reverb_state[waiting];
				bool loud_w = false, loud_r = false;
				ReverbSW::process_pair(ws.reverb[j], (ws.used_in_chunk ? ws.buffer : zero_buffer) + j * 2, rs.reverb[j], (rs.used_in_chunk ? rs.buffer : zero_buffer) + j * 2, mix_buffer + j * 2, mix_chunk_size, stride, loud_w, loud_r);
				// Reported output keeps the room running in later chunks without a send, so its
				// tail is heard. This loop only ever sets the mark.
				ws.enabled = ws.enabled || loud_w;
				rs.enabled = rs.enabled || loud_r;
				waiting = -1;
			}
			if (waiting >= 0) {
				ReverbState &ws = reverb_state[waiting];
				if (ws.reverb[j].process((ws.used_in_chunk ? ws.buffer : zero_buffer) + j * 2, mix_buffer + j * 2, mix_chunk_size, stride))
					ws.enabled = true;
			}
		}
	}

	mix_chunk_left = mix_chunk_size;
	inside_mix = false;
}

// Hands out p_frames stereo frames, so p_buffer needs twice that many values, and returns how many
// chunks were built. Leftover frames wait for the next call: with chunks of 2048, a first request
// for 3000 builds two and leaves 1096.
int AudioMixerSW::mix(int32_t *p_buffer, int p_frames) {
	int todo = p_frames;
	int mixes = 0;
	while (todo > 0) {
		if (!mix_chunk_left) {
			// Runs before the chunk is built and outside inside_mix, so a channel freed from the
			// callback stops without a fade.
			if (step_callback)
				step_callback(step_udata);
			mix_chunk();
			mixes++;
		}
		int to_mix = mix_chunk_left < todo ? mix_chunk_left : todo;
		// The frames already handed out from this chunk, which is where reading resumes.
		int from = mix_chunk_size - mix_chunk_left;
		if (mix_channels == MIX_STEREO) {
			memcpy(p_buffer, &mix_buffer[from * 2], sizeof(int32_t) * to_mix * 2);
		} else {
			// Four values a frame: each side's front and rear, halved, so
			// a quad mix reaches a stereo output whole.
			const int32_t *src = &mix_buffer[from * mix_channels];
			// Summed in 64 bits because two loud samples can exceed 32; their half fits again.
			for (int i = 0; i < to_mix; i++) {
				p_buffer[i * 2] = (int32_t)(((int64_t)src[i * 4] + src[i * 4 + 2]) >> 1);
				p_buffer[i * 2 + 1] = (int32_t)(((int64_t)src[i * 4 + 1] + src[i * 4 + 3]) >> 1);
			}
		}
		p_buffer += to_mix * 2;
		mix_chunk_left -= to_mix;
		todo -= to_mix;
	}
	return mixes;
}

// The playing time of one chunk, rounded down: 2048 frames at 44100 Hz give 46439 microseconds.
uint64_t AudioMixerSW::get_step_usecs() const {
	double mixsize = (double)(1 << mix_chunk_bits);
	return (uint64_t)(mixsize / (double)mix_rate * 1000000.0);
}
