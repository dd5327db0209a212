/*************************************************************************/
/*  spatial_sound_2d_server.h                                            */
/*************************************************************************/
// The 2D positional sound interface, the twin of SpatialSoundServer: spaces
// (one per 2D world, each with a default room), rooms, sources and
// listeners, named by RID, placed with Matrix32 transforms. Once a frame the
// server turns how the listeners of a space hear each playing source into
// volume, pan, pitch, high shelf and reverb of AudioServer voices. Every
// source uses its space's default room; other rooms only keep their
// settings. Nothing is bound for scripts. Main thread only: the software
// server refuses other threads. The one implementation is
// SpatialSound2DServerSW (servers/spatial_sound_2d/).

#ifndef VARLO_SERVERS_SPATIAL_SOUND_2D_SERVER_H
#define VARLO_SERVERS_SPATIAL_SOUND_2D_SERVER_H

#include "core/dvector.h"
#include "core/math/math_2d.h"
#include "core/object.h"
#include "servers/audio_server.h"

class SpatialSound2DServer : public Object {
	OBJ_TYPE(SpatialSound2DServer, Object);

	static SpatialSound2DServer *singleton;

public:
	enum {
		SOURCE_INVALID_VOICE = -1,
		SOURCE_NEXT_VOICE = -2,
	};

	typedef int SourceVoiceID;

	enum RoomParam : int {
		ROOM_PARAM_PITCH_SCALE,
		ROOM_PARAM_VOLUME_SCALE_DB,
		ROOM_PARAM_REVERB_SEND,
		ROOM_PARAM_CHORUS_SEND,
		ROOM_PARAM_ATTENUATION_SCALE,
		ROOM_PARAM_ATTENUATION_HF_CUTOFF,
		ROOM_PARAM_ATTENUATION_HF_FLOOR_DB,
		ROOM_PARAM_ATTENUATION_HF_RATIO_EXP,
		ROOM_PARAM_ATTENUATION_REVERB_SCALE,
		ROOM_PARAM_MAX
	};

	enum RoomReverb : int {
		ROOM_REVERB_SMALL,
		ROOM_REVERB_MEDIUM,
		ROOM_REVERB_LARGE,
		ROOM_REVERB_HALL
	};

	enum SourceParam : int {
		SOURCE_PARAM_VOLUME_DB,
		SOURCE_PARAM_PITCH_SCALE,
		SOURCE_PARAM_ATTENUATION_MIN_DISTANCE,
		SOURCE_PARAM_ATTENUATION_MAX_DISTANCE,
		SOURCE_PARAM_ATTENUATION_DISTANCE_EXP,
		SOURCE_PARAM_MAX
	};

	enum ListenerParam : int {
		LISTENER_PARAM_VOLUME_SCALE_DB,
		LISTENER_PARAM_PITCH_SCALE,
		LISTENER_PARAM_ATTENUATION_SCALE,
		LISTENER_PARAM_PAN_RANGE,
		LISTENER_PARAM_MAX
	};

	// A space always holds a default room of its own.
	virtual RID space_create() = 0;

	// ---- rooms; the transform, param, reverb and force operations also
	// take a space, meaning its default room ----
	virtual RID room_create() = 0;
	virtual void room_set_space(RID p_room, RID p_space) = 0;
	virtual RID room_get_space(RID p_room) const = 0;
	virtual void room_set_bounds(RID p_room, const DVector<Vector2> &p_bounds) = 0;
	virtual DVector<Vector2> room_get_bounds(RID p_room) const = 0;
	virtual void room_set_transform(RID p_room, const Matrix32 &p_transform) = 0;
	virtual Matrix32 room_get_transform(RID p_room) const = 0;
	virtual void room_set_param(RID p_room, RoomParam p_param, float p_value) = 0;
	virtual float room_get_param(RID p_room, RoomParam p_param) const = 0;
	virtual void room_set_reverb(RID p_room, RoomReverb p_reverb) = 0;
	virtual RoomReverb room_get_reverb(RID p_room) const = 0;
	// Kept only: every source uses its space's default room.
	virtual void room_set_level(RID p_room, int p_level) = 0;
	virtual int room_get_level(RID p_room) const = 0;
	virtual void room_set_force_params_to_all_sources(RID p_room, bool p_force) = 0;
	virtual bool room_is_forcing_params_to_all_sources(RID p_room) const = 0;

	// ---- sources ----
	virtual RID source_create(RID p_space) = 0;
	virtual void source_set_transform(RID p_source, const Matrix32 &p_transform) = 0;
	virtual Matrix32 source_get_transform(RID p_source) const = 0;
	// 1 to 32 voices.
	virtual void source_set_polyphony(RID p_source, int p_voice_count) = 0;
	virtual int source_get_polyphony(RID p_source) const = 0;
	virtual void source_set_param(RID p_source, SourceParam p_param, float p_value) = 0;
	virtual float source_get_param(RID p_source, SourceParam p_param) const = 0;
	// Plays p_stream in place of samples; null detaches it. Not owned.
	virtual void source_set_audio_stream(RID p_source, AudioServer::AudioStream *p_stream) = 0;
	// The voice used, or SOURCE_INVALID_VOICE; SOURCE_NEXT_VOICE takes the
	// one after the last played.
	virtual SourceVoiceID source_play_sample(RID p_source, RID p_sample, int p_mix_rate, int p_voice = SOURCE_NEXT_VOICE) = 0;
	virtual void source_voice_set_pitch_scale(RID p_source, SourceVoiceID p_voice, float p_pitch_scale) = 0;
	virtual void source_voice_set_volume_scale_db(RID p_source, SourceVoiceID p_voice, float p_volume) = 0;
	// The voice plays or is about to start.
	virtual bool source_is_voice_active(RID p_source, SourceVoiceID p_voice) const = 0;
	virtual void source_stop_voice(RID p_source, SourceVoiceID p_voice) = 0;

	// ---- listeners ----
	virtual RID listener_create() = 0;
	virtual void listener_set_space(RID p_listener, RID p_space) = 0;
	virtual void listener_set_transform(RID p_listener, const Matrix32 &p_transform) = 0;
	virtual Matrix32 listener_get_transform(RID p_listener) const = 0;
	virtual void listener_set_param(RID p_listener, ListenerParam p_param, float p_value) = 0;
	virtual float listener_get_param(RID p_listener, ListenerParam p_param) const = 0;

	virtual void free(RID p_id) = 0;

	// Once the AudioServer runs.
	virtual void init() = 0;
	// Once a frame, on the main thread.
	virtual void update(float p_delta) = 0;
	// Releases everything, while the AudioServer still exists.
	virtual void finish() = 0;

	static SpatialSound2DServer *get_singleton();

	// Becomes the singleton unless one exists (reported).
	SpatialSound2DServer();
	// Clears the singleton when it is this server.
	virtual ~SpatialSound2DServer();
};

typedef SpatialSound2DServer SS2D;

#endif // VARLO_SERVERS_SPATIAL_SOUND_2D_SERVER_H
