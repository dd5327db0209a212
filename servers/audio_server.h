/*************************************************************************/
/*  audio_server.h                                                       */
/*************************************************************************/
// The sound interface: everything that makes sound (sample players, stream
// players, the positional sound servers, scripts) talks to the one server
// reached through AudioServer::get_singleton(), naming samples, voices and
// streams by RID.
//
// Map:
//   AudioMixer ............ the channel mixer voices and event streams play on
//   AudioServer ........... enumerations, the server's operations (all pure
//                           but sample_set_signed_data), the singleton
//   AudioServer::AudioStream  pulled for blocks of frames on the mixing thread
//   AudioServer::EventStream  stepped once per mixer step on the mixing thread
//
// Threads: the operations may be called from any thread but init, finish
// and update, the main thread's; the audio driver's thread mixes, holding
// the audio lock, which lock()/unlock() take (re-entrant). The one
// implementation is AudioServerSW (servers/audio/audio_server_sw.h), whose
// header gives the lock order.

#ifndef VARLO_SERVERS_AUDIO_SERVER_H
#define VARLO_SERVERS_AUDIO_SERVER_H

#include "core/dvector.h"
#include "core/object.h"
#include "core/os/thread.h"
#include "core/rid.h"
#include "core/ustring.h"

#include <stdint.h>

// The channels of a mixer, named by handle. A handle is the slot plus the
// slot's check number times the channel count, so a stale handle never
// reaches the slot's next tenant.
class AudioMixer {
protected:
	// Tells the audio server that a chunk of p_frames frames is being mixed.
	void audio_mixer_chunk_call(int p_frames);

public:
	typedef uint32_t ChannelID;
	// Names no channel; never a valid handle.
	static constexpr ChannelID INVALID_CHANNEL = 0xFFFFFFFF;

	// Same names and values as AudioServer's.
	enum FilterType : int {
		FILTER_NONE,
		FILTER_LOWPASS,
		FILTER_BANDPASS,
		FILTER_HIPASS,
		FILTER_NOTCH,
		FILTER_PEAK,
		FILTER_BANDLIMIT,
		FILTER_LOW_SHELF,
		FILTER_HIGH_SHELF
	};

	enum ReverbRoomType : int {
		REVERB_SMALL,
		REVERB_MEDIUM,
		REVERB_LARGE,
		REVERB_HALL
	};

	// A channel playing p_sample from its start; INVALID_CHANNEL when the
	// RID is no sample or every channel is taken.
	virtual ChannelID channel_alloc(RID p_sample) = 0;

	// Setters; a handle that does not resolve is ignored.
	virtual void channel_set_volume(ChannelID p_channel, float p_gain) = 0;
	virtual void channel_set_pan(ChannelID p_channel, float p_pan, float p_depth, float p_height) = 0;
	virtual void channel_set_filter(ChannelID p_channel, FilterType p_type, float p_cutoff, float p_resonance, float p_gain) = 0;
	virtual void channel_set_chorus(ChannelID p_channel, float p_chorus) = 0;
	virtual void channel_set_reverb(ChannelID p_channel, ReverbRoomType p_room_type, float p_reverb) = 0;
	virtual void channel_set_mix_rate(ChannelID p_channel, int p_mix_rate) = 0;
	virtual void channel_set_positional(ChannelID p_channel, bool p_positional) = 0;

	// Getters; the neutral value for a handle that does not resolve.
	virtual float channel_get_volume(ChannelID p_channel) const = 0;
	virtual float channel_get_pan(ChannelID p_channel) const = 0;
	virtual float channel_get_pan_depth(ChannelID p_channel) const = 0;
	virtual float channel_get_pan_height(ChannelID p_channel) const = 0;
	virtual FilterType channel_get_filter_type(ChannelID p_channel) const = 0;
	virtual float channel_get_filter_cutoff(ChannelID p_channel) const = 0;
	virtual float channel_get_filter_resonance(ChannelID p_channel) const = 0;
	virtual float channel_get_filter_gain(ChannelID p_channel) const = 0;
	virtual float channel_get_chorus(ChannelID p_channel) const = 0;
	virtual ReverbRoomType channel_get_reverb_type(ChannelID p_channel) const = 0;
	virtual float channel_get_reverb(ChannelID p_channel) const = 0;
	virtual int channel_get_mix_rate(ChannelID p_channel) const = 0;
	virtual bool channel_is_positional(ChannelID p_channel) const = 0;

	// The handle still names a playing channel.
	virtual bool channel_is_valid(ChannelID p_channel) const = 0;
	virtual void channel_free(ChannelID p_channel) = 0;
	// Overall gain on every channel and send.
	virtual void set_mixer_volume(float p_volume) = 0;

	virtual ~AudioMixer() {}
};

class AudioServer : public Object {
	OBJ_TYPE(AudioServer, Object);

	static AudioServer *singleton;

protected:
	static void _bind_methods();

public:
	enum SampleFormat : int {
		SAMPLE_FORMAT_PCM8,
		SAMPLE_FORMAT_PCM16,
		SAMPLE_FORMAT_IMA_ADPCM
	};

	enum SampleLoopFormat : int {
		SAMPLE_LOOP_NONE,
		SAMPLE_LOOP_FORWARD,
		SAMPLE_LOOP_PING_PONG
	};

	enum FilterType : int {
		FILTER_NONE,
		FILTER_LOWPASS,
		FILTER_BANDPASS,
		FILTER_HIPASS,
		FILTER_NOTCH,
		FILTER_PEAK,
		FILTER_BANDLIMIT,
		FILTER_LOW_SHELF,
		FILTER_HIGH_SHELF
	};

	enum ReverbRoomType : int {
		REVERB_SMALL,
		REVERB_MEDIUM,
		REVERB_LARGE,
		REVERB_HALL
	};

	enum {
		// The highest playback rate a voice takes, in Hz (380 times 44100):
		// decoding work grows with the rate, and nothing above is a pitch.
		MAX_VOICE_MIX_RATE = 1 << 24,
		// The largest volume scale (a stream's, or a global one): 60 dB.
		MAX_VOLUME_SCALE = 1000
	};

	// A source of interleaved frames pulled by the server.
	class AudioStream {
	public:
		// Channels per frame of the next block; 0 gives nothing this time.
		virtual int get_channel_count() const = 0;
		// Called once, at registration, with the output rate.
		virtual void set_mix_rate(int p_rate) = 0;
		// Fills p_frames frames at 32-bit full scale; false when it wrote
		// nothing. On the mixing thread, under the driver's lock.
		virtual bool mix(int32_t *p_buffer, int p_frames) = 0;
		// Housekeeping (decoding ahead), on the thread can_update_mt says.
		virtual void update() = 0;
		// Whether update may run on the server's stream update thread.
		virtual bool can_update_mt() const { return true; }
		virtual ~AudioStream() {}
	};

	// A sequencer stepped before every mixer step, playing on mixer channels.
	class EventStream {
	protected:
		AudioMixer *get_mixer() const;

	public:
		virtual void update(uint64_t p_usec) = 0;
		virtual ~EventStream() {}
	};

	// The mixer the voices and event streams play on; null before init. It
	// takes no lock: its channels are used under lock() (on the driver's
	// thread, inside a mix, the lock is held already).
	virtual AudioMixer *get_mixer() = 0;
	virtual void audio_mixer_chunk_callback(int p_frames) = 0;

	// ---- samples ----
	virtual RID sample_create(SampleFormat p_format, bool p_stereo, int p_length) = 0;
	virtual void sample_set_description(RID p_sample, const String &p_description) = 0;
	// p_description plays no part; scripts call the getter with two arguments.
	virtual String sample_get_description(RID p_sample, const String &p_description) const = 0;
	virtual SampleFormat sample_get_format(RID p_sample) const = 0;
	virtual bool sample_is_stereo(RID p_sample) const = 0;
	virtual int sample_get_length(RID p_sample) const = 0;
	virtual const void *sample_get_data_ptr(RID p_sample) const = 0;
	// Floats of -1..1 (interleaved for stereo) as a 16-bit sample image.
	virtual void sample_set_signed_data(RID p_sample, const DVector<float> &p_buffer);
	virtual void sample_set_data(RID p_sample, const DVector<uint8_t> &p_buffer) = 0;
	virtual const DVector<uint8_t> sample_get_data(RID p_sample) const = 0;
	virtual void sample_set_mix_rate(RID p_sample, int p_rate) = 0;
	virtual int sample_get_mix_rate(RID p_sample) const = 0;
	virtual void sample_set_loop_format(RID p_sample, SampleLoopFormat p_format) = 0;
	virtual SampleLoopFormat sample_get_loop_format(RID p_sample) const = 0;
	virtual void sample_set_loop_begin(RID p_sample, int p_pos) = 0;
	virtual int sample_get_loop_begin(RID p_sample) const = 0;
	virtual void sample_set_loop_end(RID p_sample, int p_pos) = 0;
	virtual int sample_get_loop_end(RID p_sample) const = 0;

	// ---- voices ----
	virtual RID voice_create() = 0;
	virtual void voice_play(RID p_voice, RID p_sample) = 0;
	virtual void voice_set_volume(RID p_voice, float p_volume) = 0;
	virtual void voice_set_pan(RID p_voice, float p_pan, float p_depth = 0, float p_height = 0) = 0;
	virtual void voice_set_filter(RID p_voice, FilterType p_type, float p_cutoff, float p_resonance, float p_gain = 0) = 0;
	virtual void voice_set_chorus(RID p_voice, float p_chorus) = 0;
	virtual void voice_set_reverb(RID p_voice, ReverbRoomType p_room_type, float p_reverb) = 0;
	virtual void voice_set_mix_rate(RID p_voice, int p_mix_rate) = 0;
	virtual void voice_set_positional(RID p_voice, bool p_positional) = 0;
	virtual float voice_get_volume(RID p_voice) const = 0;
	virtual float voice_get_pan(RID p_voice) const = 0;
	virtual float voice_get_pan_depth(RID p_voice) const = 0;
	virtual float voice_get_pan_height(RID p_voice) const = 0;
	virtual FilterType voice_get_filter_type(RID p_voice) const = 0;
	virtual float voice_get_filter_cutoff(RID p_voice) const = 0;
	virtual float voice_get_filter_resonance(RID p_voice) const = 0;
	virtual float voice_get_chorus(RID p_voice) const = 0;
	virtual ReverbRoomType voice_get_reverb_type(RID p_voice) const = 0;
	virtual float voice_get_reverb(RID p_voice) const = 0;
	virtual int voice_get_mix_rate(RID p_voice) const = 0;
	virtual bool voice_is_positional(RID p_voice) const = 0;
	virtual void voice_stop(RID p_voice) = 0;
	// True from voice_play until the voice stops or its sample played out.
	virtual bool voice_is_active(RID p_voice) const = 0;

	// ---- streams ----
	virtual RID audio_stream_create(AudioStream *p_stream) = 0;
	virtual RID event_stream_create(EventStream *p_stream) = 0;
	virtual void stream_set_active(RID p_stream, bool p_active) = 0;
	virtual bool stream_is_active(RID p_stream) const = 0;
	virtual void stream_set_volume_scale(RID p_stream, float p_scale) = 0;
	// The getter carries the setter's name.
	virtual float stream_set_volume_scale(RID p_stream) const = 0;

	virtual void free(RID p_id) = 0;

	// ---- lifecycle ----
	virtual void init() = 0;
	virtual void finish() = 0;
	virtual void update() = 0;
	// Exclude the mixing thread; re-entrant.
	virtual void lock() = 0;
	virtual void unlock() = 0;
	virtual int get_default_channel_count() const = 0;
	virtual int get_default_mix_rate() const = 0;

	// ---- global scales ----
	virtual void set_stream_global_volume_scale(float p_volume) = 0;
	virtual void set_fx_global_volume_scale(float p_volume) = 0;
	virtual void set_event_voice_global_volume_scale(float p_volume) = 0;
	virtual float get_stream_global_volume_scale() const = 0;
	virtual float get_fx_global_volume_scale() const = 0;
	virtual float get_event_voice_global_volume_scale() const = 0;

	// ---- metering ----
	// The peak since the last call, which resets it.
	virtual uint32_t read_output_peak() const = 0;
	virtual double get_mix_time() const = 0;
	virtual double get_output_delay() const = 0;

	static AudioServer *get_singleton();

	// Becomes the singleton.
	AudioServer();
	// Clears the singleton when it is this server.
	virtual ~AudioServer();
};

// Short name used throughout the audio code.
typedef AudioServer AS;

// Whether the caller may run what the sound code keeps to the main thread:
// it is the main thread, or none is recorded yet (a tool, or a test, that
// never ran the start-up sequence). Such an operation refuses any other
// thread with ERR_FAIL_COND(!audio_on_main_thread()) and changes nothing.
inline bool audio_on_main_thread() {
	return Thread::get_main_ID() == 0 || Thread::get_caller_ID() == Thread::get_main_ID();
}

// Holds the audio server's lock (the driver's, first in the audio lock
// order) for its scope; nothing without a server.
class AudioServerLock {
	AudioServer *server;

public:
	AudioServerLock() :
			server(AudioServer::get_singleton()) {
		if (server)
			server->lock();
	}
	~AudioServerLock() {
		if (server)
			server->unlock();
	}
};

#endif // VARLO_SERVERS_AUDIO_SERVER_H
