/*************************************************************************/
/*  audio_mixer_sw.h                                                     */
/*************************************************************************/
// The software channel mixer: 64 channels, each playing one sample of the
// sample store at its own rate with its own volume, pan, biquad filter and
// reverb send, rendered in chunks of a power-of-two number of frames into
// one interleaved buffer of 32-bit values at a 24-bit scale, plus four
// reverb rooms.
//
// Fixed point: positions and increments in frames with 13 fractional bits
// (8192 is one frame); levels with 12 (4096 is 1.0) and, while they ramp
// across a chunk, 16 more; only the filter works in floats.
//
// Where things live:
//   audio_mixer_sw.cpp ........ construction, the channel operations, the
//                               chunk loop with the rooms, handing out frames
//   audio_mixer_sw_channel.cpp  the per-channel pass (levels, ramps, loops,
//                               sample end) and the resampling kernels
//
// One chunk:
//   mix -> step callback -> mix_chunk
//            clear; audio_mixer_chunk_call
//            active channels in groups of MIX_GROUP:
//              each: clear its room's send once; _pass_begin; _pass_prefetch
//              each: _pass_render
//                -> runs between loop points -> do_resample<...> per run,
//                   the source frames into the pass's scratch
//              the group: _pass_filter (the filters side by side; at
//                steady levels a mono pass's blocks of frames are added
//                into the mix and its room's send there)
//              each: _pass_accumulate (what is left) into the mix and its
//                room's send
//            rooms: ReverbSW::process_pair(send, send, mix_buffer), two
//              rooms at a time (the last alone: ReverbSW::process)
//   (channel_free inside a chunk mixes its channel alone: mix_channel)
//
// The mixer takes no lock: every call (its owner's, an event stream's)
// holds the audio lock (AudioServer::lock, audio_server_sw.h), so one
// thread at a time reaches it.

#ifndef VARLO_SERVERS_AUDIO_AUDIO_MIXER_SW_H
#define VARLO_SERVERS_AUDIO_AUDIO_MIXER_SW_H

#include "servers/audio/audio_filter_sw.h"
#include "servers/audio/reverb_sw.h"
#include "servers/audio/sample_manager_sw.h"
#include "servers/audio_server.h"

class AudioMixerSW : public AudioMixer {
public:
	enum InterpolationType {
		INTERPOLATION_RAW,
		INTERPOLATION_LINEAR,
		INTERPOLATION_CUBIC
	};

	enum MixChannels {
		MIX_STEREO = 2,
		MIX_QUAD = 4
	};

	typedef void (*MixStepCallback)(void *);

	enum {
		MAX_CHANNELS = 64,
		MIX_FRAC_BITS = 13,
		MIX_FRAC_LEN = (1 << MIX_FRAC_BITS),
		MIX_FRAC_MASK = MIX_FRAC_LEN - 1,
		MIX_VOL_FRAC_BITS = 12,
		MIX_VOLRAMP_FRAC_BITS = 16,
		MIX_VOL_MOVE_TO_24 = 4,
		MAX_REVERBS = 4,
		// The largest step per output frame: a fraction plus one step
		// still fits the kernel's 32-bit position.
		MIX_MAX_INCREMENT = 0x7FFFFFFF - MIX_FRAC_MASK,
		// Check numbers stay below this, so that slot + check x 64 fits 32
		// bits and never spells INVALID_CHANNEL.
		CHECK_LIMIT = (1 << 26) - 1
	};

	struct Channel {
		RID sample;
		struct Mix {
			int64_t offset = 0;
			int32_t increment = 1;
			// The step's size for the rate step_speed (when step_known) and
			// the longest run it allows, worked out again only when the
			// rate changes.
			bool step_known = false;
			int step_speed = 0;
			int32_t step_magnitude = 0;
			int64_t step_max_run = 0;
			int32_t vol[4] = {}, reverb_vol[4] = {}, chorus_vol[4] = {};
			int32_t old_vol[4] = {}, old_reverb_vol[4] = {}, old_chorus_vol[4] = {};
			// The settings the levels above were worked out from (volume,
			// pan, depth, reverb, chorus, the mixer's volume), when
			// levels_known.
			enum {
				LEVEL_SETTINGS = 6
			};
			bool levels_known = false;
			float level_settings[LEVEL_SETTINGS] = {};
			struct Filter {
				float ha[2] = {}, hb[2] = {};
			} filter_l, filter_r;
			struct IMA_ADPCM_State {
				int16_t step_index = 0;
				int32_t predictor = 0;
				int16_t loop_step_index = 0;
				int32_t loop_predictor = 0;
				int32_t last_nibble = -1;
				int32_t loop_pos = 0x7FFFFFFF;
				int32_t window_ofs = 0;
				const uint8_t *ptr = nullptr;
			} ima_adpcm;
		} mix;

		float vol = 1;
		float pan = 0;
		float depth = 0;
		float height = 0;
		float chorus_send = 0;
		ReverbRoomType reverb_room = REVERB_HALL;
		float reverb_send = 0;
		int speed = 0;
		int check = -1;
		bool positional = false;
		bool had_prev_reverb = false;

		struct Filter {
			FilterType type = FILTER_NONE;
			float cutoff = 8000;
			float resonance = 0;
			float gain = 0;
			struct Coefs {
				float a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
			} coefs, old_coefs;
		} filter;

		bool first_mix = false;
		bool active = false;
	};

	// The kernels' parameter block, kept across the runs of one pass.
	struct ResamplerState {
		uint32_t amount;
		int32_t increment;
		int32_t pos;
		Channel::Mix::IMA_ADPCM_State *ima_adpcm;
	};

	// One channel's pass over a chunk: what its levels, filter and send do
	// across it, and its source frames (then filtered in place) in scratch.
	struct ChannelPass {
		Channel *channel = nullptr;
		SampleManagerSW::MixInfo sample; // the channel's sample for the chunk
		int frames = 0; // frames rendered (fewer when the sample ended)
		int mixed = 0; // of them, the first already added by the filter
		bool stereo = false; // two sides in the scratch
		bool use_filter = false;
		bool use_fx = false;
		int32_t vol[4] = {}, vol_inc[4] = {};
		int32_t reverb_vol[4] = {}, reverb_vol_inc[4] = {};
		int32_t *reverb_buffer = nullptr;
		Channel::Filter::Coefs coefs, coefs_inc;
		int32_t *side[2] = {}; // chunk-sized scratch of each side
	};

	// The vector loops take AVX2 where the processor has it (set at start);
	// the base loops give the same samples, which tests check by clearing it.
	static bool vector_avx2;

	// Channels mixed side by side: their filters run together, so that
	// the recursion of one overlaps with the others'.
	enum {
		MIX_GROUP = 8
	};

private:
	struct ReverbState {
		bool used_in_chunk = false;
		bool enabled = false;
		ReverbSW *reverb = nullptr;
		int32_t *buffer = nullptr;
	};

	SampleManagerSW *sample_manager;
	Channel channels[MAX_CHANNELS];

	uint32_t mix_rate;
	bool fx_enabled;
	InterpolationType interpolation_type;
	int mix_chunk_bits;
	int mix_chunk_size;
	int32_t *mix_buffer;
	int32_t *zero_buffer;
	MixChannels mix_channels;
	int mix_chunk_left;
	float channel_nrg;
	bool inside_mix;
	MixStepCallback step_callback;
	void *step_udata;
	int max_reverbs;
	ReverbState *reverb_state;

	// The channel a handle names, or null.
	inline Channel *_get_channel(ChannelID p_channel) const;

	// Mixes one channel over the chunk (a pass of its own).
	void mix_channel(Channel &c);
	void mix_chunk();

	// The pass's levels, ramps and filter for the chunk (every member a
	// later step reads, but the scratch); false when the channel has
	// nothing to play (its sample is gone).
	bool _pass_begin(Channel &c, ChannelPass &r_pass);
	// Asks for the cache lines of the source frames the chunk will read
	// (as far as the last step tells), so that they come in together.
	void _pass_prefetch(const ChannelPass &p_pass) const;
	// Renders the source frames of the chunk into the pass's scratch,
	// following loops and the sample's end.
	void _pass_render(ChannelPass &p_pass);
	// Runs the filters of p_count passes over their frames, side by side.
	void _pass_filter(ChannelPass *p_passes, int p_count);
	// Adds the pass's frames at their levels into the mix and its room.
	void _pass_accumulate(const ChannelPass &p_pass);
	void _pass_end(ChannelPass &p_pass);

	template <class Depth, bool is_stereo, bool is_ima_adpcm, InterpolationType type>
	void do_resample(const Depth *p_src, int32_t *p_dst_l, int32_t *p_dst_r, ResamplerState *p_state) const;

	// Picks and runs the kernel of one run.
	template <class Depth, bool is_stereo, bool is_ima_adpcm>
	void _resample_run(const Depth *p_src, int32_t *p_dst_l, int32_t *p_dst_r, ResamplerState *p_state) const;

	// Chunk-sized scratch: two sides for each channel of a group, two for
	// mix_channel, and a spare lane the filters may fill.
	int32_t *pass_samples;

protected:
	// The next check number; tests move it to the end of its range.
	int channel_id_count;

public:
	virtual ChannelID channel_alloc(RID p_sample) override;

	// Volume clamped to 0..3; a NaN or infinite value is ignored, here and
	// in every other setter, so it never reaches the output.
	virtual void channel_set_volume(ChannelID p_channel, float p_gain) override;
	virtual void channel_set_pan(ChannelID p_channel, float p_pan, float p_depth, float p_height) override;
	// Designs the coefficients; same settings change nothing, a new type
	// clears the history and does not ramp.
	virtual void channel_set_filter(ChannelID p_channel, FilterType p_type, float p_cutoff, float p_resonance, float p_gain) override;
	virtual void channel_set_chorus(ChannelID p_channel, float p_chorus) override;
	// The room is checked before the handle.
	virtual void channel_set_reverb(ChannelID p_channel, ReverbRoomType p_room_type, float p_reverb) override;
	// A negative rate is refused; a rate too low to advance (below
	// mix rate / 8192) keeps the channel silent.
	virtual void channel_set_mix_rate(ChannelID p_channel, int p_mix_rate) override;
	virtual void channel_set_positional(ChannelID p_channel, bool p_positional) override;

	virtual float channel_get_volume(ChannelID p_channel) const override;
	virtual float channel_get_pan(ChannelID p_channel) const override;
	virtual float channel_get_pan_depth(ChannelID p_channel) const override;
	virtual float channel_get_pan_height(ChannelID p_channel) const override;
	virtual FilterType channel_get_filter_type(ChannelID p_channel) const override;
	virtual float channel_get_filter_cutoff(ChannelID p_channel) const override;
	virtual float channel_get_filter_resonance(ChannelID p_channel) const override;
	virtual float channel_get_filter_gain(ChannelID p_channel) const override;
	virtual float channel_get_chorus(ChannelID p_channel) const override;
	virtual ReverbRoomType channel_get_reverb_type(ChannelID p_channel) const override;
	virtual float channel_get_reverb(ChannelID p_channel) const override;
	virtual int channel_get_mix_rate(ChannelID p_channel) const override;
	virtual bool channel_is_positional(ChannelID p_channel) const override;

	virtual bool channel_is_valid(ChannelID p_channel) const override;
	// Freed inside a chunk while audible, the channel fades out over it.
	virtual void channel_free(ChannelID p_channel) override;
	virtual void set_mixer_volume(float p_volume) override;

	// Writes p_frames stereo frames (a quad mix folded front over rear),
	// mixing chunks as needed; the number of chunks mixed.
	int mix(int32_t *p_buffer, int p_frames);
	// Microseconds of one chunk.
	uint64_t get_step_usecs() const;
	int get_chunk_size() const { return mix_chunk_size; }

	AudioMixerSW(SampleManagerSW *p_sample_manager, int p_desired_latency_ms, int p_mix_rate, MixChannels p_mix_channels, bool p_use_fx = true, InterpolationType p_interp = INTERPOLATION_LINEAR, MixStepCallback p_step_callback = nullptr, void *p_step_udata = nullptr);
	~AudioMixerSW();
};

#endif // VARLO_SERVERS_AUDIO_AUDIO_MIXER_SW_H
