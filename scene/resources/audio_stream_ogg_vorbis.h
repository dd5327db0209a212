/*************************************************************************/
/*  audio_stream_ogg_vorbis.h                                            */
/*************************************************************************/
// An Ogg Vorbis file played straight from disk: update (on the server's
// stream thread) decodes 16-bit frames with vorbisfile ahead of the mix
// into the resampled stream's ring. The file is read through FileAccess,
// handed to the decoder as four callbacks, so files inside packs play like
// files on disk.
//
// Every operation may be called from any thread (a script's Thread among
// them). Those that touch the decoder, the path, the counts or the ring's
// size hold the stream's recursive mutex for their whole run: play, stop,
// update, seek_pos, set_file, get_pos, get_loop_count, is_playing and
// get_length; the flags (paused, loop) are atomic; mix, on the driver's
// thread, reads only the ring and the pause flag.
//
// The decoder and the file are released where they end (end of file, a
// failed reopen at a loop) and forgotten there, so that a later play, stop
// or the destructor never releases them twice.
#ifndef VARLO_SCENE_RESOURCES_AUDIO_STREAM_OGG_VORBIS_H
#define VARLO_SCENE_RESOURCES_AUDIO_STREAM_OGG_VORBIS_H

#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/os/thread_safe.h"
#include "scene/resources/audio_stream_resampled.h"

#include <vorbis/vorbisfile.h>

#include <atomic>

/// Streams an Ogg Vorbis file.
class AudioStreamOGGVorbis : public AudioStreamResampled {
	OBJ_TYPE(AudioStreamOGGVorbis, AudioStreamResampled);
	// The stream's mutex: last in the audio lock order (the driver's lock,
	// the server's mutex, then this one), so play, stop and a first load,
	// which set the ring up or free it, take the audio server's lock before
	// it; the update thread comes to it holding the server's mutex, and
	// takes nothing after it.
	_THREAD_SAFE_CLASS_

	FileAccess *f = nullptr;
	ov_callbacks _ov_callbacks;
	float length = 0; // seconds
	String file;
	int64_t frames_mixed = 0;
	int64_t pass_frames = 0; // decoded since the file was last opened
	bool stream_loaded = false; // length, channels and rate are known
	bool decoder_open = false; // vf holds a decoder over f
	// Read without the mutex by the flags' getters and the driver's thread
	// (through _can_mix), so atomic.
	std::atomic<bool> playing{ false };
	OggVorbis_File vf;
	int stream_channels = 0;
	int stream_srate = 0;
	int current_section = 0;
	std::atomic<bool> setting_up{ false };
	std::atomic<bool> paused{ true };
	std::atomic<bool> loops{ false };
	int repeats = 0;

	static size_t _ov_read_func(void *p_dst, size_t p_data, size_t p_count, void *_f);
	static int _ov_seek_func(void *_f, ogg_int64_t offs, int whence);
	static int _ov_close_func(void *_f);
	static long _ov_tell_func(void *_f);

	// Opens f and the decoder on file; reports and returns the error.
	Error _open_decoder();
	// The same at a loop restart, where a failure ends decoding silently.
	Error _reopen_quietly();
	// Releases whichever of the decoder and the file is present.
	void _close_decoder();
	void _clear_stream();
	Error _load_stream();

protected:
	virtual bool _can_mix() const override { return !paused; }

public:
	/// Records the path; nothing is opened.
	void set_file(const String &p_file);

	virtual void play() override;
	virtual void stop() override;
	/// Also while frames wait in the ring.
	virtual bool is_playing() const override;
	virtual void set_paused(bool p_paused) override;
	virtual bool is_paused() const override;
	virtual void set_loop(bool p_enable) override;
	virtual bool has_loop() const override;
	/// Loads the stream first if need be; 0 when that fails.
	virtual float get_length() const override;
	virtual String get_stream_name() const override;
	virtual int get_loop_count() const override;
	virtual float get_pos() const override;
	virtual void seek_pos(float p_time) override;
	virtual UpdateMode get_update_mode() const override { return UPDATE_THREAD; }
	virtual void update() override;

	AudioStreamOGGVorbis();
	~AudioStreamOGGVorbis();
};

/// Makes AudioStreamOGGVorbis resources of ".ogg" paths.
class ResourceFormatLoaderAudioStreamOGGVorbis : public ResourceFormatLoader {
public:
	/// A stream over the path; the file is first opened when played.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	virtual bool handles_type(const String &p_type) const override;
	virtual String get_resource_type(const String &p_path) const override;
};

#endif // VARLO_SCENE_RESOURCES_AUDIO_STREAM_OGG_VORBIS_H
