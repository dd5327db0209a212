/*************************************************************************/
/*  spatial_sound_2d_server_sw.h                                         */
/*************************************************************************/
// The software 2D positional sound server, the twin of the 3D one
// (servers/spatial_sound/spatial_sound_server_sw.h) without room regions or
// cones: every source uses its space's default room.
//
// Where things live:
//   spatial_sound_2d_server_sw.cpp ......... spaces, rooms, listeners,
//                                            sources, free, init, finish
//   spatial_sound_2d_server_sw_update.cpp .. the per-frame update and the
//                                            internal mix of stream sources
//
// Locks: everything runs on the main thread without a lock except the
// stream paths. source_set_audio_stream takes the audio driver's lock, then
// the server's mutex, and changes the source's stream only with both held;
// the mix relies on the driver's lock, the stream update pass on the mutex.

#ifndef VARLO_SERVERS_SPATIAL_SOUND_2D_SPATIAL_SOUND_2D_SERVER_SW_H
#define VARLO_SERVERS_SPATIAL_SOUND_2D_SPATIAL_SOUND_2D_SERVER_SW_H

#include "core/os/thread_safe.h"
#include "core/set.h"
#include "core/vector.h"
#include "servers/spatial_sound/spatial_stream_mix.h"
#include "servers/spatial_sound_2d_server.h"

class SpatialSound2DServerSW : public SpatialSound2DServer {
	OBJ_TYPE(SpatialSound2DServerSW, SpatialSound2DServer);

	_THREAD_SAFE_CLASS_

public:
	enum {
		INTERNAL_BUFFER_SIZE = 4096,
		INTERNAL_BUFFER_MAX_CHANNELS = 4,
		VOICE_IS_STREAM = -1
	};

private:
	class InternalAudioStream : public AudioServer::AudioStream {
	public:
		SpatialSound2DServerSW *owner = nullptr;
		virtual int get_channel_count() const override;
		virtual void set_mix_rate(int p_rate) override {}
		virtual bool mix(int32_t *p_buffer, int p_frames) override;
		virtual void update() override;
	};

	struct Room;

	struct Space {
		RID default_room;
		Set<RID> rooms;
		Set<RID> sources;
		Set<RID> listeners;
	};

	struct Room {
		RID space;
		Matrix32 transform;
		Matrix32 inverse_transform;
		DVector<Vector2> bounds;
		RoomReverb reverb = ROOM_REVERB_HALL;
		float params[ROOM_PARAM_MAX];
		bool override_other_sources = false;
		int level = -1;
		Room();
	};

	struct Source {
		SpatialStreamData stream_data;

		struct Voice {
			RID voice_rid;
			RID sample_rid;
			bool active = false;
			bool restart = false;
			float pitch_scale = 1.0;
			float volume_scale = 0.0;
			int sample_mix_rate = 0;
			float last_volume = 0;
			float last_filter_gain = 0;
			float last_filter_cutoff = 0;
			Vector2 last_panning;
			int last_mix_rate = 0;
			RoomReverb last_reverb_room = ROOM_REVERB_HALL;
			float last_reverb_send = 0;
			Voice();
			Voice(const Voice &p_other);
			Voice &operator=(const Voice &p_other);
			~Voice();
		};

		RID space;
		Matrix32 transform;
		float params[SOURCE_PARAM_MAX];
		AudioServer::AudioStream *stream = nullptr;
		Vector<Voice> voices;
		int last_voice = 0;
		Source();
	};

	struct Listener {
		RID space;
		Matrix32 transform;
		float params[LISTENER_PARAM_MAX];
		Listener();
	};

	struct ActiveVoice {
		Source *source;
		int voice;
		bool operator<(const ActiveVoice &p_other) const { return voice == p_other.voice ? source < p_other.source : voice < p_other.voice; }
		ActiveVoice(Source *p_source = nullptr, int p_voice = 0) :
				source(p_source),
				voice(p_voice) {}
	};

	InternalAudioStream *internal_audio_stream;
	RID internal_audio_stream_rid;
	int32_t *internal_buffer;
	int internal_buffer_channels;

	mutable RID_Owner<Space> space_owner;
	mutable RID_Owner<Room> room_owner;
	mutable RID_Owner<Source> source_owner;
	mutable RID_Owner<Listener> listener_owner;

	Set<Source *> streaming_sources;
	Set<ActiveVoice> active_voices;

	void _clean_up_owner(RID_OwnerBase *p_owner, const char *p_area);
	// A room RID, or a space's default room (reports nothing).
	RID _room_or_default(RID p_room) const;
	// Called by the internal stream on the stream update thread.
	void _update_sources();
	// Called by the internal stream on the mixing thread.
	bool internal_buffer_mix(int32_t *p_buffer, int p_frames);

public:
	virtual RID space_create() override;

	virtual RID room_create() override;
	virtual void room_set_space(RID p_room, RID p_space) override;
	virtual RID room_get_space(RID p_room) const override;
	virtual void room_set_bounds(RID p_room, const DVector<Vector2> &p_bounds) override;
	virtual DVector<Vector2> room_get_bounds(RID p_room) const override;
	// A transform with a NaN or infinite value is refused.
	virtual void room_set_transform(RID p_room, const Matrix32 &p_transform) override;
	virtual Matrix32 room_get_transform(RID p_room) const override;
	virtual void room_set_param(RID p_room, RoomParam p_param, float p_value) override;
	virtual float room_get_param(RID p_room, RoomParam p_param) const override;
	virtual void room_set_reverb(RID p_room, RoomReverb p_reverb) override;
	virtual RoomReverb room_get_reverb(RID p_room) const override;
	virtual void room_set_level(RID p_room, int p_level) override;
	virtual int room_get_level(RID p_room) const override;
	virtual void room_set_force_params_to_all_sources(RID p_room, bool p_force) override;
	virtual bool room_is_forcing_params_to_all_sources(RID p_room) const override;

	virtual RID source_create(RID p_space) override;
	virtual void source_set_transform(RID p_source, const Matrix32 &p_transform) override;
	virtual Matrix32 source_get_transform(RID p_source) const override;
	virtual void source_set_polyphony(RID p_source, int p_voice_count) override;
	virtual int source_get_polyphony(RID p_source) const override;
	virtual void source_set_param(RID p_source, SourceParam p_param, float p_value) override;
	virtual float source_get_param(RID p_source, SourceParam p_param) const override;
	virtual void source_set_audio_stream(RID p_source, AudioServer::AudioStream *p_stream) override;
	virtual SourceVoiceID source_play_sample(RID p_source, RID p_sample, int p_mix_rate, int p_voice = SOURCE_NEXT_VOICE) override;
	virtual void source_voice_set_pitch_scale(RID p_source, SourceVoiceID p_voice, float p_pitch_scale) override;
	virtual void source_voice_set_volume_scale_db(RID p_source, SourceVoiceID p_voice, float p_volume) override;
	virtual bool source_is_voice_active(RID p_source, SourceVoiceID p_voice) const override;
	virtual void source_stop_voice(RID p_source, SourceVoiceID p_voice) override;

	virtual RID listener_create() override;
	virtual void listener_set_space(RID p_listener, RID p_space) override;
	virtual void listener_set_transform(RID p_listener, const Matrix32 &p_transform) override;
	virtual Matrix32 listener_get_transform(RID p_listener) const override;
	virtual void listener_set_param(RID p_listener, ListenerParam p_param, float p_value) override;
	virtual float listener_get_param(RID p_listener, ListenerParam p_param) const override;

	virtual void free(RID p_id) override;

	virtual void init() override;
	virtual void update(float p_delta) override;
	virtual void finish() override;

	SpatialSound2DServerSW();
};

#endif // VARLO_SERVERS_SPATIAL_SOUND_2D_SPATIAL_SOUND_2D_SERVER_SW_H
