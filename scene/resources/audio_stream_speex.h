/*************************************************************************/
/*  audio_stream_speex.h                                                 */
/*************************************************************************/
// Mono Speex speech in an Ogg container, held whole in memory so that it
// can be bundled inside a scene and needs no file of its own at run time.
// update (on the server's stream thread) hands the bytes to libogg in
// pieces of at most 1024 bytes, takes Speex packets out of the pages,
// decodes them with libspeex and writes the 16-bit frames into the
// resampled stream's ring. Decoding goes by whole packets and only while
// the ring has room for more than one packet.
//
// Every operation may be called from any thread (a script's Thread among
// them). Those that touch the decoder, the bytes, the path, the loop count
// or the ring hold the stream's recursive mutex (play and update reload,
// which unloads; set_file, get_file, the stored form, get_loop_count and
// is_playing); the flags (paused, loop, and whether data is there) are
// atomic; mix, on the driver's thread, reads only the ring and has_data.
//
// reload stops taking pages out of the sync state once the header pages
// are read, so the audio pages that arrived in the same 1024-byte piece
// are decoded, not dropped. A loop restart keeps the frames still queued
// in the ring, and the restarts are counted until the next play. A restart
// runs on the update thread, which may not set a ring up: data of another
// rate put in place while the stream played (_set_bundled) ends it at the
// restart instead, and the next play sets the ring up.
#ifndef VARLO_SCENE_RESOURCES_AUDIO_STREAM_SPEEX_H
#define VARLO_SCENE_RESOURCES_AUDIO_STREAM_SPEEX_H

#include "core/dictionary.h"
#include "core/io/resource_loader.h"
#include "core/os/thread_safe.h"
#include "scene/resources/audio_stream_resampled.h"

#include <ogg/ogg.h>
#include <speex/speex.h>

#include <atomic>

/// Streams an Ogg Speex file from memory.
class AudioStreamSpeex : public AudioStreamResampled {
	OBJ_TYPE(AudioStreamSpeex, AudioStreamResampled);
	// The stream's mutex: last in the audio lock order (the driver's lock,
	// the server's mutex, then this one), so what sets the ring up or frees
	// it (play, stop, set_file, reload) takes the audio server's lock before
	// it; the update thread comes to it holding the server's mutex, and
	// takes nothing after it.
	_THREAD_SAFE_CLASS_

	void *st = nullptr; // the decoder, while active
	SpeexBits bits;
	bool bits_ready = false;
	DVector<uint8_t> data;
	// mix runs on the driver's thread and asks only whether data is there.
	std::atomic<bool> has_data{ false };
	int read_ofs = 0;
	std::atomic<bool> active{ false };
	String filename;
	int loop_count = 0;
	std::atomic<bool> loops{ false };
	int page_size = 0; // frames one packet decodes to
	// Set without the mutex (set_paused) and read by update: atomic.
	std::atomic<bool> playing{ false };
	std::atomic<bool> paused{ false };
	bool packets_available = false;
	bool end_of_stream = false; // the packet marked last was decoded
	// What the ring was set up for, so that a loop restart can keep it.
	int ring_rate = 0;
	int ring_page_size = 0;
	int frames_since_reload = 0;

	ogg_sync_state oy;
	ogg_page og;
	ogg_packet op;
	ogg_stream_state os;
	bool sync_ready = false;
	bool stream_ready = false;

	int nframes = 0;
	int frame_size = 0;
	int packet_no = 0;
	int64_t page_granule = 0;
	int64_t last_granule = 0;
	int skip_samples = 0;
	int page_nb_packets = 0;

	// The decoder for the header packet, or nothing (the reason printed).
	void *_process_header(ogg_packet *p_op, int *r_rate, int *r_extra_headers);
	// Hands the next piece of data (at most 1024 bytes) to the sync state.
	void _feed_sync();
	// Feeds og into the stream state and records its granule position.
	void _page_in();
	// Decodes op into the ring; returns the frames written.
	int _decode_packet();
	// The header pages read again from the start of data, the ring set up
	// for them under the driver's lock the caller holds. p_restart: a loop
	// restart on the update thread, which keeps the ring as it is; a header
	// that needs another leaves the stream inactive.
	void _reload(bool p_restart);

protected:
	virtual bool _can_mix() const override { return has_data; }
	static void _bind_methods();

public:
	/// Reads the whole file and its header; an empty or unreadable path
	/// leaves no data.
	void set_file(const String &p_file);
	String get_file() const;
	/// The stored form: {"filename": path, "data": the file's bytes}.
	void _set_bundled(const Dictionary &dict);
	Dictionary _get_bundled() const;

	/// Starts over from the beginning of the header pages.
	void reload();
	/// Releases the decoder and the framing state; the data stays.
	void unload();

	virtual void play() override;
	virtual void stop() override;
	/// Also while frames wait in the ring.
	virtual bool is_playing() const override;
	/// Unpausing a loaded stream starts decoding.
	virtual void set_paused(bool p_paused) override;
	virtual bool is_paused() const override { return paused; }
	virtual void set_loop(bool p_enable) override { loops = p_enable; }
	virtual bool has_loop() const override { return loops; }
	/// Not known: 0.
	virtual float get_length() const override { return 0; }
	virtual String get_stream_name() const override { return ""; }
	/// Restarts at the end of the data since the last play.
	virtual int get_loop_count() const override;
	/// Not known: 0.
	virtual float get_pos() const override { return 0; }
	/// Not supported.
	virtual void seek_pos(float p_time) override {}
	virtual UpdateMode get_update_mode() const override { return UPDATE_THREAD; }
	virtual void update() override;

	bool is_active() const { return active; }

	AudioStreamSpeex();
	~AudioStreamSpeex();
};

/// Makes AudioStreamSpeex resources of ".spx" paths.
class ResourceFormatLoaderAudioStreamSpeex : public ResourceFormatLoader {
public:
	/// The stream with the file read in, also when reading failed.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	virtual bool handles_type(const String &p_type) const override;
	virtual String get_resource_type(const String &p_path) const override;
};

#endif // VARLO_SCENE_RESOURCES_AUDIO_STREAM_SPEEX_H
