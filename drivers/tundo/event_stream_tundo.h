/*************************************************************************/
/*  event_stream_tundo.h                                                 */
/*************************************************************************/
// Tracker modules (it, xm, s3m, mod) as engine resources that play:
//   ResourceFormatLoaderTundo - picks the library loader by extension and
//                               reads through TPFileAccessWrapperImpl;
//   EventStreamTundo          - the loaded song;
//   EventStreamPlaybackTundo  - one player and its mixer bridge, stepped by
//                               the audio server once per mixer step.
// initialize_tundo / finalize_tundo set up and drop the sample store and
// the loader with the other driver formats.
#ifndef VARLO_DRIVERS_TUNDO_EVENT_STREAM_TUNDO_H
#define VARLO_DRIVERS_TUNDO_EVENT_STREAM_TUNDO_H

#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "drivers/tundo/tp_engine_bridge.h"
#include "drivers/tundo/tp_file_access_wrapper.h"
#include "drivers/tundo/tp_player_data.h"
#include "drivers/tundo/tp_song.h"
#include "scene/resources/event_stream.h"

class EventStreamTundo;

class EventStreamPlaybackTundo : public EventStreamPlayback {
	OBJ_TYPE(EventStreamPlaybackTundo, EventStreamPlayback);

	// The mixer bridge and the player belong to the driver's thread while
	// the playback is active: reached from elsewhere under the audio
	// server's lock. The settings and counts below cross threads as atomics.
	TPMixerImpl mixer;
	std::atomic<uint64_t> total_usec{ 0 };
	Ref<EventStreamTundo> stream;
	TPPlayer *player = nullptr;
	std::atomic<bool> loop{ false };
	int last_wraps = 0; // the player's wrap count at the previous update
	std::atomic<int> loops{ 0 };
	std::atomic<float> volume{ 1 };
	std::atomic<float> tempo_scale{ 1 };
	std::atomic<float> pitch_scale{ 1 };

protected:
	virtual Error _play() override;
	virtual bool _update(AudioMixer *p_mixer, uint64_t p_usec) override;
	virtual void _stop() override;

public:
	virtual void set_paused(bool p_paused) override;
	virtual bool is_paused() const override;
	virtual void set_loop(bool p_loop) override;
	virtual bool is_loop_enabled() const override;
	virtual int get_loop_count() const override;
	virtual float get_pos() const override;
	virtual void seek_pos(float p_time) override;
	// Volume and scales outside what EventStreamPlayback takes are refused
	// here, with a report, never on the driver's thread.
	virtual void set_volume(float p_volume) override;
	virtual float get_volume() const override;
	virtual void set_pitch_scale(float p_pitch_scale) override;
	virtual float get_pitch_scale() const override;
	virtual void set_tempo_scale(float p_tempo_scale) override;
	virtual float get_tempo_scale() const override;
	virtual void set_channel_volume(int p_channel, float p_volume) override;
	virtual float get_channel_volume(int p_channel) const override;
	virtual float get_last_note_time(int p_channel) const override;

	/// The player, for displays and tests.
	const TPPlayer *get_player() const { return player; }

	EventStreamPlaybackTundo(const Ref<EventStreamTundo> &p_stream);
	~EventStreamPlaybackTundo();
};

class EventStreamTundo : public EventStream {
	OBJ_TYPE(EventStreamTundo, EventStream);

public:
	TPSong song;

	virtual Ref<EventStreamPlayback> instance_playback() override;
	virtual String get_stream_name() const override;
	/// The song's duration is not computed: always 1.
	virtual float get_length() const override;
	virtual int get_channel_count() const override;
};

/// The library's file reader on the engine's FileAccess; it never writes.
class TPFileAccessWrapperImpl : public TPFileAccessWrapper {
	FileAccess *f = nullptr;

public:
	virtual Error open(const char *p_filename, int p_mode_flags) override;
	virtual void close() override;
	virtual void seek(uint32_t p_position) override;
	virtual void seek_end() override;
	virtual uint32_t get_pos() override;
	virtual bool eof_reached() override;
	virtual uint8_t get_byte() override;
	virtual void get_byte_array(uint8_t *p_dest, int p_elements) override;
	virtual void get_word_array(uint16_t *p_dest, int p_elements) override;
	virtual uint16_t get_word() override;
	virtual uint32_t get_dword() override;
	virtual void set_endian_conversion(bool p_swap) override;
	virtual bool is_open() override;
	virtual Error get_error() override;
	virtual void store_byte(uint8_t p_dest) override;
	virtual void store_byte_array(const uint8_t *p_dest, int p_elements) override;
	virtual void store_word(uint16_t p_dest) override;
	virtual void store_dword(uint32_t p_dest) override;

	~TPFileAccessWrapperImpl();
};

class ResourceFormatLoaderTundo : public ResourceFormatLoader {
public:
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	virtual bool handles_type(const String &p_type) const override;
	virtual String get_resource_type(const String &p_path) const override;
};

void initialize_tundo();
void finalize_tundo();

#endif // VARLO_DRIVERS_TUNDO_EVENT_STREAM_TUNDO_H
