/*************************************************************************/
/*  audio_stream_mpc.h                                                   */
/*************************************************************************/
// A Musepack file, read whole into memory when it starts and decoded with
// libmpcdec through a reader over those bytes; update (on the server's
// stream thread) converts each decoded frame of floats to 16 bits into the
// resampled stream's ring.
//
// Every operation may be called from any thread (a script's Thread among
// them). Those that touch the decoder, the data, the path, the loop count
// or the ring's size hold the stream's recursive mutex: play, stop, update,
// set_file, get_file, get_loop_count and is_playing; the flags (paused,
// loop) are atomic; mix, on the driver's thread, reads only the ring and
// the pause flag.
//
// The end of the file keeps the ring's frames so that the end is heard; a
// stop from outside also empties the ring, so that a stopped stream does not
// report frames it will never play.
#ifndef VARLO_SCENE_RESOURCES_AUDIO_STREAM_MPC_H
#define VARLO_SCENE_RESOURCES_AUDIO_STREAM_MPC_H

#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/os/thread_safe.h"
#include "scene/resources/audio_stream_resampled.h"

#include <atomic>

#include <mpc/mpcdec.h>

/// Streams a Musepack file from memory.
class AudioStreamMPC : public AudioStreamResampled {
	OBJ_TYPE(AudioStreamMPC, AudioStreamResampled);
	// The stream's mutex: last in the audio lock order (the driver's lock,
	// the server's mutex, then this one), so play, stop and the destructor,
	// which set the ring up or free it, take the audio server's lock before
	// it; the update thread comes to it holding the server's mutex, and
	// takes nothing after it.
	_THREAD_SAFE_CLASS_

	FileAccess *f = nullptr;
	String file;
	DVector<uint8_t> data;
	int data_ofs = 0;
	int streamlen = 0;
	// Read without the mutex by the flags' getters and setters and the
	// driver's thread (through _can_mix), so atomic.
	std::atomic<bool> active{ false };
	std::atomic<bool> paused{ false };
	std::atomic<bool> loop{ false };
	int loops = 0;
	mpc_reader reader;
	mpc_demux *demux = nullptr;
	mpc_streaminfo si;
	MPC_SAMPLE_FORMAT sample_buffer[MPC_DECODER_BUFFER_LENGTH];

	static mpc_int32_t _mpc_read(mpc_reader *p_reader, void *p_dst, mpc_int32_t p_bytes);
	static mpc_bool_t _mpc_seek(mpc_reader *p_reader, mpc_int32_t p_offset);
	static mpc_int32_t _mpc_tell(mpc_reader *p_reader);
	static mpc_int32_t _mpc_get_size(mpc_reader *p_reader);
	static mpc_bool_t _mpc_canseek(mpc_reader *p_reader);

	Error _open_file();
	void _close_file();
	Error _reload();
	// Closes the decoder and the data; the ring goes too unless the end of
	// the file is still to be heard from it.
	void _stop(bool p_keep_ring);

protected:
	virtual bool _can_mix() const override { return !paused; }
	static void _bind_methods();

public:
	void set_file(const String &p_file);
	String get_file() const;

	virtual void play() override;
	virtual void stop() override;
	virtual bool is_playing() const override;
	virtual void set_paused(bool p_paused) override { paused = p_paused; }
	virtual bool is_paused() const override { return paused; }
	virtual void set_loop(bool p_enable) override { loop = p_enable; }
	virtual bool has_loop() const override { return loop; }
	/// Not known: 0.
	virtual float get_length() const override { return 0; }
	virtual String get_stream_name() const override { return ""; }
	virtual int get_loop_count() const override;
	/// Not known: 0.
	virtual float get_pos() const override { return 0; }
	/// Not supported.
	virtual void seek_pos(float p_time) override {}
	virtual UpdateMode get_update_mode() const override { return UPDATE_THREAD; }
	virtual void update() override;

	/// A float sample at full scale 1.0 as 16 bits, halves away from zero.
	static int16_t float_to_16(float p_sample);

	AudioStreamMPC();
	~AudioStreamMPC();
};

/// Makes AudioStreamMPC resources of ".mpc" paths.
class ResourceFormatLoaderAudioStreamMPC : public ResourceFormatLoader {
public:
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	virtual bool handles_type(const String &p_type) const override;
	virtual String get_resource_type(const String &p_path) const override;
};

#endif // VARLO_SCENE_RESOURCES_AUDIO_STREAM_MPC_H
