/*************************************************************************/
/*  event_stream.h                                                       */
/*************************************************************************/
// Sequenced music (tracker modules and the like): a stream of note events
// played on the audio server's channel mixer, stepped with it. EventStream
// is the loaded piece; EventStreamPlayback one playing instance, which
// registers itself with the server as an event stream for its whole life,
// turns the record on and off around play and stop, and routes the
// server's time steps (on the driver's thread, under the driver's lock) to
// the implementation's _update.
//
// The driver's thread steps a playback while the main thread sets its
// volume, scales and loop: an implementation keeps those in atomics, and
// reaches its sequencer state from outside _update only under the audio
// server's lock. An implementation stops in its destructor, under that
// lock, before its own parts go: an active record is stepped until then.
#ifndef VARLO_SCENE_RESOURCES_EVENT_STREAM_H
#define VARLO_SCENE_RESOURCES_EVENT_STREAM_H

#include "core/resource.h"
#include "servers/audio_server.h"

#include <atomic>

/// One playing instance of an event stream.
class EventStreamPlayback : public Reference {
	OBJ_TYPE(EventStreamPlayback, Reference);

	struct InternalEventStream : public AudioServer::EventStream {
		EventStreamPlayback *playback = nullptr;
		virtual void update(uint64_t p_usec) override { playback->_update(get_mixer(), p_usec); }
		AudioMixer *_get_mixer() const { return get_mixer(); }
	};

	InternalEventStream estream;
	RID stream;
	// Lowered by a stop on the driver's thread (a song that ends itself).
	std::atomic<bool> playing{ false };

protected:
	/// Starts the sequence from the beginning; an error refuses the start.
	virtual Error _play() = 0;
	/// Advances the sequence by p_usec of audio on p_mixer's channels.
	virtual bool _update(AudioMixer *p_mixer, uint64_t p_usec) = 0;
	/// Silences and stops the sequence.
	virtual void _stop() = 0;

public:
	/// The largest volume (40 dB), tempo and pitch scale a playback takes:
	/// far above any musical use, and low enough that one mixer step runs a
	/// bounded number of sequencer ticks.
	static constexpr float MAX_SCALE = 100;
	/// Whether a volume, tempo or pitch scale may be set (NaN may not);
	/// others are refused, with a report, at the call.
	static bool is_volume(float p_volume) { return p_volume >= 0 && p_volume <= MAX_SCALE; }
	static bool is_tempo_scale(float p_scale) { return p_scale > 0 && p_scale <= MAX_SCALE; }
	static bool is_pitch_scale(float p_scale) { return p_scale >= 0 && p_scale <= MAX_SCALE; }

	/// The server's channel mixer.
	virtual AudioMixer *_get_mixer();
	/// Stops, then starts from the beginning; the record turns on only when
	/// _play accepts.
	virtual Error play();
	virtual void stop();
	virtual bool is_playing() const;

	virtual void set_paused(bool p_paused) = 0;
	virtual bool is_paused() const = 0;
	virtual void set_loop(bool p_enable) = 0;
	virtual bool is_loop_enabled() const = 0;
	virtual int get_loop_count() const = 0;
	virtual float get_pos() const = 0;
	virtual void seek_pos(float p_time) = 0;
	virtual void set_volume(float p_volume) = 0;
	virtual float get_volume() const = 0;
	virtual void set_pitch_scale(float p_scale) = 0;
	virtual float get_pitch_scale() const = 0;
	virtual void set_tempo_scale(float p_scale) = 0;
	virtual float get_tempo_scale() const = 0;
	virtual void set_channel_volume(int p_channel, float p_volume) = 0;
	virtual float get_channel_volume(int p_channel) const = 0;
	/// Seconds on the playback's clock; negative before the first note.
	virtual float get_last_note_time(int p_channel) const = 0;

	EventStreamPlayback();
	~EventStreamPlayback();
};

/// A loaded piece of sequenced music.
class EventStream : public Resource {
	OBJ_TYPE(EventStream, Resource);
	OBJ_SAVE_TYPE(EventStream);

public:
	/// A new, stopped playback of this stream.
	virtual Ref<EventStreamPlayback> instance_playback() = 0;
	virtual String get_stream_name() const = 0;
	/// Seconds.
	virtual float get_length() const = 0;
	/// Sequencer channels the piece uses.
	virtual int get_channel_count() const = 0;
};

#endif // VARLO_SCENE_RESOURCES_EVENT_STREAM_H
