/*************************************************************************/
/*  audio_server_sw.h                                                    */
/*************************************************************************/
// The software audio server: the sample store, the channel mixer, the voices
// and the streams, fed to the platform audio driver.
//
// Three threads meet here, and any a game adds. The main thread calls the
// interface and, once a frame, update; a script's threads may call it too.
// The stream update thread refreshes the streams that may be refreshed off
// the main thread, pausing 5 ms between passes. The driver's thread pulls
// mixed frames through the mix function the server installs on the driver
// (AudioDriverSW::set_mix_func), holding the audio lock; all sound is made
// there.
//
// Where things live:
//   audio_server_sw.cpp ......... construction, settings, init/finish, the
//                                 streams, the update thread, the driver
//                                 hand-off, the global scales
//   audio_server_sw_voice.cpp ... the voices and the voice-command ring
//
// One chunk on the driver's thread (at most INTERNAL_BUFFER_SIZE frames):
//   clear -> apply the queued voice commands -> mixer->mix (event streams
//   stepped before each mixer step) -> add the audio streams -> retire the
//   voices whose channel ended -> clamp to 24 bits, scale to 32.
//
// Every public operation may be called from any thread (a script's Thread,
// a worker) but init, finish, update and set_mixer_params, which are the
// main thread's and refuse others.
//
// Lock order, for every thread (a thread holding a later lock never waits
// for an earlier one):
//   0. a caller's own, held around its calls here (a SamplePlayer's);
//   1. the driver's lock (AudioDriverSW::lock, recursive), held by the
//      driver's thread around each pull;
//   2. mix_mutex, the server's own (recursive), taken inside each pull and
//      after the driver's lock everywhere else. The two are the audio lock,
//      lock()/unlock() (AudioServerLock): the server holds it around every
//      change of what the mix reads (the mixer, the voices' channels, the
//      stream list, the sample store, the tables' contents), and streams
//      and the positional servers around theirs;
//   3. the server mutex (_THREAD_SAFE_, recursive), which guards the active
//      stream list against the update thread: held by a whole update pass,
//      and by a change of the list, with the audio lock;
//   4. a positional server's mutex, then a stream's own (a decoder's),
//      taken inside a stream's update or its control operations;
//   and three leaves, held for a few steps and never while another lock is
//   waited for, nor while a report is made: a report takes the global
//   lock, which comes before all of these (core/object.h), so a lookup
//   under a leaf that finds nothing is reported once it is let go
//   (core/report_after_lock.h):
//   - table_mutex, for the callers without the audio lock that read the
//     voice and stream tables (voice_play, voice_is_active, the stream
//     flags and scales);
//   - the sample store's table mutex, for the fixed fields of a sample
//     (sample_manager_sw.h);
//   - the ring's producer lock, for one push.
// The update thread takes only 3 and 4. Voice play, stop and changes take
// only the leaves: they travel through a ring with one consumer. When the
// ring is full the caller takes the audio lock and applies what waits
// itself (the consumer only ever runs under that lock), so no command is
// lost while a mixer exists.
//
// A stream deactivated or freed on the driver's thread while a chunk walks
// the active list (an event stream that ends inside its own update, an
// audio stream that frees its record inside its mix) stays listed, inactive
// and skipped, until the chunk ends; only then is it unlisted (and its
// record deleted), so no walk meets an erased element.

#ifndef VARLO_SERVERS_AUDIO_AUDIO_SERVER_SW_H
#define VARLO_SERVERS_AUDIO_AUDIO_SERVER_SW_H

#include "core/list.h"
#include "core/os/thread.h"
#include "core/os/thread_safe.h"
#include "core/self_list.h"
#include "servers/audio/audio_driver_sw.h"
#include "servers/audio/audio_mixer_sw.h"
#include "servers/audio/sample_manager_sw.h"
#include "servers/audio_server.h"

#include <atomic>
#include <mutex>

// The voice-command ring: 1024 slots, one producer at a time (the main
// thread or a script's thread, in turn under producer_lock), one consumer
// at a time (the driver's thread, or a producer that found it full, under
// the audio lock). At most 1023 commands wait; each side moves its
// position only after it is done with the slot, with release ordering, and
// reads the other's with acquire.
class VoiceRBSW {
public:
	enum {
		VOICE_RB_SIZE = 1024
	};

	struct Command {
		enum Type {
			CMD_NONE,
			CMD_PLAY,
			CMD_STOP,
			CMD_SET_VOLUME,
			CMD_SET_PAN,
			CMD_SET_FILTER,
			CMD_SET_CHORUS,
			CMD_SET_REVERB,
			CMD_SET_MIX_RATE,
			CMD_SET_POSITIONAL,
			CMD_CHANGE_ALL_FX_VOLUMES
		};

		Type type = CMD_NONE;
		RID voice;
		struct {
			RID sample;
		} play;

		union {
			struct {
				float volume;
			} volume;
			struct {
				float pan, depth, height;
			} pan;
			struct {
				AS::FilterType type;
				float cutoff;
				float resonance;
				float gain;
			} filter;
			struct {
				float send;
			} chorus;
			struct {
				float send;
				AS::ReverbRoomType room;
			} reverb;
			struct {
				int mix_rate;
			} mix_rate;
			struct {
				bool positional;
			} positional;
		};

		Command() { filter = { AS::FILTER_NONE, 0, 0, 0 }; }
	};

private:
	Command voice_cmd_rb[VOICE_RB_SIZE];
	std::atomic<int> read_pos;
	std::atomic<int> write_pos;
	// Held by a producer for one push and nothing else, so it may be taken
	// under any other lock.
	std::mutex producer_lock;

public:
	// Producer side; false (and nothing queued) when the ring is full.
	// Producers take turns: a script thread may play voices beside the main
	// thread, and two of them would claim the same slot.
	inline bool push_command(const Command &p_command) {
		std::lock_guard<std::mutex> producing(producer_lock);
		int w = write_pos.load(std::memory_order_relaxed);
		int next = (w + 1) % VOICE_RB_SIZE;
		if (next == read_pos.load(std::memory_order_acquire))
			return false;
		voice_cmd_rb[w] = p_command;
		write_pos.store(next, std::memory_order_release);
		return true;
	}
	// Consumer side: the oldest command; a CMD_NONE one, reported, when
	// nothing waits.
	Command pop_command();
	inline bool commands_left() const {
		return read_pos.load(std::memory_order_relaxed) != write_pos.load(std::memory_order_acquire);
	}

	VoiceRBSW() :
			read_pos(0),
			write_pos(0) {}
};

class AudioServerSW : public AudioServer {
	OBJ_TYPE(AudioServerSW, AudioServer);

	// The server mutex (3 in the lock order): after the audio lock, before
	// any stream's.
	_THREAD_SAFE_CLASS_

public:
	enum {
		INTERNAL_BUFFER_SIZE = 4096,
		STREAM_SCALE_BITS = 12
	};

private:
	struct Voice {
		enum {
			STATE_ACTIVE = 1,
			STATE_PLAY = 2
		};
		// The voice's own gain; driver thread only.
		float volume = 1;
		// Whether the voice is active (STATE_ACTIVE, what voice_is_active
		// answers) and the plays queued and not yet applied (the rest, in
		// steps of STATE_PLAY). While a play waits the driver's thread
		// leaves active, and the voice's place on active_list, to the play
		// that decides it. One word changed only by compare-and-swap: the
		// driver's "no play waits" and its clearing of active used to be
		// two steps, and a play made between them was overwritten.
		std::atomic<uint32_t> play_state;
		SelfList<Voice> active_item;
		AudioMixer::ChannelID channel = AudioMixer::INVALID_CHANNEL;

		Voice() :
				play_state(0),
				active_item(this) {}
	};

	struct Stream {
		// Written under the audio lock; read by the update thread and by
		// stream_is_active (under table_mutex) without it.
		std::atomic<bool> active;
		// The place on active_audio_streams; null while unlisted. Changed
		// under the audio lock and the server mutex.
		List<Stream *>::Element *E = nullptr;
		AudioStream *audio_stream = nullptr;
		EventStream *event_stream = nullptr;
		std::atomic<float> volume_scale;
		// Freed during a walk: deleted when the chunk ends.
		bool freed = false;
		Stream() :
				active(false),
				volume_scale(1.0f) {}
	};

	SampleManagerSW *sample_manager;
	AudioMixerSW *mixer;

	// The server's half of the audio lock (2 in the lock order). Where no
	// driver thread runs (no sound device) the driver's lock is no lock at
	// all, and two callers that found the ring full applied it at once, or
	// one changed the mixer while another applied: this one holds either
	// way. Recursive: a stream's mix may free its record, which takes it.
	Mutex *mix_mutex;
	// Guards the voice and stream tables for the callers that do not hold
	// the audio lock, and their records' lives: a record is registered,
	// unregistered and deleted with both held, so either lets a thread look
	// one up and use it. A leaf: held for a lookup and a word or two.
	Mutex *table_mutex;

	mutable RID_Owner<Voice> voice_owner;
	SelfList<Voice>::List active_list;

	List<Stream *> active_audio_streams;
	mutable RID_Owner<Stream> stream_owner;

	int32_t *internal_buffer;
	int internal_buffer_channels;
	int32_t *stream_buffer;
	// The stereo chunk before it is spread to a driver of another width.
	int32_t *spread_buffer;

	float stream_volume;
	std::atomic<float> stream_volume_scale;
	std::atomic<float> fx_volume_scale;
	std::atomic<float> event_voice_volume_scale;
	mutable std::atomic<uint32_t> max_peak;
	std::atomic<double> _output_delay;

	// A chunk is walking the active streams (audio lock held), and a
	// stream left them during the walk: both driver's thread only.
	bool walking_streams;
	bool streams_left;

	VoiceRBSW voice_rb;
	// A full ring has been warned about; any producer may be first.
	std::atomic<bool> voice_rb_warned;

	std::atomic<bool> exit_update_thread;
	Thread *thread;

	AudioMixerSW::InterpolationType mixer_interp;
	bool mixer_use_fx;
	uint64_t mixer_step_usecs;

	// The audio lock for a scope: the driver's lock, then mix_mutex.
	class AudioLock {
		const AudioServerSW *server;

	public:
		explicit AudioLock(const AudioServerSW *p_server) :
				server(p_server) { server->_lock_audio(); }
		~AudioLock() { server->_unlock_audio(); }
	};
	void _lock_audio() const;
	void _unlock_audio() const;

	// finish's work, which the destructor does on whatever thread it runs.
	void _finish();
	static void _thread_func(void *p_udata);
	void _update_streams(bool p_thread);
	static void _mixer_callback(void *p_udata);
	// The driver's mix function: p_frames frames of the driver's width.
	static void _driver_mix(void *p_udata, int32_t *p_buffer, int p_frames);

	void driver_process_chunk(int p_frames, int32_t *p_buffer);
	// Lists or unlists s as it turns active or not; during a walk an
	// unlisting waits for _unlist_left_streams. Audio lock held.
	void _list_stream(Stream *s, bool p_active);
	// After a walk: unlists the streams that left during it and deletes
	// the records freed meanwhile.
	void _unlist_left_streams();
	// Another active record already mixes p_stream.
	bool _audio_stream_listed(const AudioStream *p_stream) const;
	void driver_process(int p_frames, int32_t *p_buffer);

	// Queues p_command; on a full ring the queue is applied here first,
	// under the audio lock. False when it could not be queued at all (no
	// mixer yet to apply to), with a warning once.
	bool _push_voice_command(const VoiceRBSW::Command &p_command);
	// Applies every queued command; audio lock held.
	void _apply_voice_commands();
	void _apply_voice_command(const VoiceRBSW::Command &p_command);
	// Unlinks the voices whose channel ended; audio lock held.
	void _sweep_voices();
	// Takes p_plays applied plays off v's count, then, unless p_sounds,
	// clears active when no later play waits: true then. With p_sounds
	// active is set.
	bool _settle_voice(Voice *v, uint32_t p_plays, bool p_sounds);

protected:
	// Called once a thread (the driver's, but for a play it could not
	// queue) has seen that no play of a voice waits and before it clears
	// the voice's active flag (a stop applied, a play of no sample, a sample
	// played out): the moment a play from another thread may land. Nothing
	// here; a test plays just then.
	virtual void _voice_lowering() {}

public:
	virtual AudioMixer *get_mixer() override;
	virtual void audio_mixer_chunk_callback(int p_frames) override;

	virtual RID sample_create(SampleFormat p_format, bool p_stereo, int p_length) override;
	virtual void sample_set_description(RID p_sample, const String &p_description) override;
	virtual String sample_get_description(RID p_sample, const String &p_description) const override;
	virtual SampleFormat sample_get_format(RID p_sample) const override;
	virtual bool sample_is_stereo(RID p_sample) const override;
	virtual int sample_get_length(RID p_sample) const override;
	virtual const void *sample_get_data_ptr(RID p_sample) const override;
	virtual void sample_set_data(RID p_sample, const DVector<uint8_t> &p_buffer) override;
	virtual const DVector<uint8_t> sample_get_data(RID p_sample) const override;
	virtual void sample_set_mix_rate(RID p_sample, int p_rate) override;
	virtual int sample_get_mix_rate(RID p_sample) const override;
	virtual void sample_set_loop_format(RID p_sample, SampleLoopFormat p_format) override;
	virtual SampleLoopFormat sample_get_loop_format(RID p_sample) const override;
	virtual void sample_set_loop_begin(RID p_sample, int p_pos) override;
	virtual int sample_get_loop_begin(RID p_sample) const override;
	virtual void sample_set_loop_end(RID p_sample, int p_pos) override;
	virtual int sample_get_loop_end(RID p_sample) const override;

	virtual RID voice_create() override;
	// active is set only once the play is queued.
	virtual void voice_play(RID p_voice, RID p_sample) override;
	// Non-finite volumes, pans and sends, and rates below 0 or above
	// MAX_VOICE_MIX_RATE, are refused here, with a report, before they are
	// queued.
	virtual void voice_set_volume(RID p_voice, float p_volume) override;
	virtual void voice_set_pan(RID p_voice, float p_pan, float p_depth = 0, float p_height = 0) override;
	virtual void voice_set_filter(RID p_voice, FilterType p_type, float p_cutoff, float p_resonance, float p_gain = 0) override;
	virtual void voice_set_chorus(RID p_voice, float p_chorus) override;
	virtual void voice_set_reverb(RID p_voice, ReverbRoomType p_room_type, float p_reverb) override;
	virtual void voice_set_mix_rate(RID p_voice, int p_mix_rate) override;
	virtual void voice_set_positional(RID p_voice, bool p_positional) override;
	virtual float voice_get_volume(RID p_voice) const override;
	virtual float voice_get_pan(RID p_voice) const override;
	virtual float voice_get_pan_depth(RID p_voice) const override;
	virtual float voice_get_pan_height(RID p_voice) const override;
	virtual FilterType voice_get_filter_type(RID p_voice) const override;
	virtual float voice_get_filter_cutoff(RID p_voice) const override;
	virtual float voice_get_filter_resonance(RID p_voice) const override;
	virtual float voice_get_chorus(RID p_voice) const override;
	virtual ReverbRoomType voice_get_reverb_type(RID p_voice) const override;
	virtual float voice_get_reverb(RID p_voice) const override;
	virtual int voice_get_mix_rate(RID p_voice) const override;
	virtual bool voice_is_positional(RID p_voice) const override;
	virtual void voice_stop(RID p_voice) override;
	virtual bool voice_is_active(RID p_voice) const override;

	virtual RID audio_stream_create(AudioStream *p_stream) override;
	virtual RID event_stream_create(EventStream *p_stream) override;
	// Refuses, with a report, to activate a second record of an audio
	// stream another active record already mixes.
	virtual void stream_set_active(RID p_stream, bool p_active) override;
	virtual bool stream_is_active(RID p_stream) const override;
	virtual void stream_set_volume_scale(RID p_stream, float p_scale) override;
	virtual float stream_set_volume_scale(RID p_stream) const override;

	virtual void free(RID p_id) override;

	// Builds the mixer (always a stereo one: the driver is handed two
	// samples a frame) and the buffers, starts the driver and the update
	// thread. Main thread only, as finish and update.
	virtual void init() override;
	virtual void finish() override;
	virtual void update() override;
	// The audio lock: the driver's lock (none without a driver), then the
	// server's own.
	virtual void lock() override;
	virtual void unlock() override;
	virtual int get_default_channel_count() const override;
	virtual int get_default_mix_rate() const override;

	// The volume scales are refused, with a report, unless they lie within
	// 0..MAX_VOLUME_SCALE.
	virtual void set_stream_global_volume_scale(float p_volume) override;
	virtual void set_fx_global_volume_scale(float p_volume) override;
	virtual void set_event_voice_global_volume_scale(float p_volume) override;
	virtual float get_stream_global_volume_scale() const override;
	virtual float get_fx_global_volume_scale() const override;
	virtual float get_event_voice_global_volume_scale() const override;

	// Peak of the chunks since the last call, at the 24-bit scale.
	virtual uint32_t read_output_peak() const override;
	virtual double get_mix_time() const override;
	virtual double get_output_delay() const override;

	// Takes effect at init. Main thread only.
	void set_mixer_params(AudioMixerSW::InterpolationType p_interp, bool p_use_fx);

	// Reads the audio settings; allocates nothing until init.
	AudioServerSW(SampleManagerSW *p_sample_manager);
	~AudioServerSW();
};

#endif // VARLO_SERVERS_AUDIO_AUDIO_SERVER_SW_H
