/*************************************************************************/
/*  audio_stream.h                                                       */
/*************************************************************************/
// Base of every streamed sound: audio produced while it plays (decoded or
// generated) rather than held whole by the audio server. The resource never
// talks to a server itself; it owns an adapter implementing the server's
// stream interface, which a player registers (audio_stream_create) or hands
// to a positional server.
//
// mix(buffer, frames) writes up to `frames` interleaved frames of
// get_channel_count() channels at get_mix_rate(), each value a 16-bit sample
// shifted left by 16, and returns false when it wrote nothing. It runs on
// the driver's thread under the driver's lock, as get_channel_count is
// called; update runs on the server's stream thread (UPDATE_THREAD) or the
// main thread, under the server's stream lock. The control operations (play,
// stop, the flags, the counts) may be called from any thread, a script's
// Thread among them: each stream says how it guards what they share with
// mix and update, within the audio lock order (the driver's lock, the
// server's mutex, then a stream's own).
#ifndef VARLO_SCENE_RESOURCES_AUDIO_STREAM_H
#define VARLO_SCENE_RESOURCES_AUDIO_STREAM_H

#include "core/resource.h"
#include "servers/audio_server.h"

/// Resource base of streamed sound.
class AudioStream : public Resource {
	OBJ_TYPE(AudioStream, Resource);
	OBJ_SAVE_TYPE(AudioStream);

public:
	/// How the stream wants update called; the server tells only
	/// UPDATE_THREAD from the other two.
	enum UpdateMode {
		UPDATE_NONE,
		UPDATE_IDLE,
		UPDATE_THREAD
	};

private:
	// Forwards the server's pulls to its owner.
	struct InternalAudioStream : public AudioServer::AudioStream {
		::AudioStream *owner;
		virtual int get_channel_count() const override { return owner->get_channel_count(); }
		virtual void set_mix_rate(int p_rate) override { owner->_mix_rate = p_rate; }
		virtual bool mix(int32_t *p_buffer, int p_frames) override { return owner->mix(p_buffer, p_frames); }
		virtual void update() override { owner->update(); }
		virtual bool can_update_mt() const override { return owner->get_update_mode() == UPDATE_THREAD; }
	};

	int _mix_rate = 44100; // the output rate, set at registration
	InternalAudioStream *internal_audio_stream;

protected:
	static void _bind_methods();

public:
	/// Channels per frame that mix writes; 0: nothing to mix.
	virtual int get_channel_count() const = 0;
	/// Writes up to p_frames frames; false when it wrote nothing.
	virtual bool mix(int32_t *p_buffer, int p_frames) = 0;

	virtual void play() = 0;
	virtual void stop() = 0;
	/// A decoder counts frames still buffered as playing.
	virtual bool is_playing() const = 0;
	virtual void set_paused(bool p_paused) = 0;
	virtual bool is_paused() const = 0;
	virtual void set_loop(bool p_enable) = 0;
	virtual bool has_loop() const = 0;
	/// Seconds; 0 when the stream cannot tell.
	virtual float get_length() const = 0;
	virtual String get_stream_name() const = 0;
	virtual int get_loop_count() const = 0;
	/// Seconds.
	virtual float get_pos() const = 0;
	virtual void seek_pos(float p_time) = 0;
	virtual UpdateMode get_update_mode() const = 0;
	/// Prepares data for later mixes (decoding, refilling).
	virtual void update() = 0;

	/// The adapter to register with a server; owned by the resource.
	AudioServer::AudioStream *get_audio_stream() { return internal_audio_stream; }
	/// The output rate.
	int get_mix_rate() const { return _mix_rate; }

	AudioStream();
	~AudioStream();
};

#endif // VARLO_SCENE_RESOURCES_AUDIO_STREAM_H
