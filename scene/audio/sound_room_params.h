/*************************************************************************/
/*  sound_room_params.h                                                  */
/*************************************************************************/
// Sets the acoustics of one room of the 3D positional sound server: the
// room of the nearest Room above it, or, below a Viewport with no Room in
// between, the default room of that viewport's world's sound space. Values
// are pushed on entering the tree and forwarded on every change; leaving
// undoes nothing in the server. Main thread only, as the positional server
// is: from any other thread every operation refuses with a report and
// changes nothing.
#ifndef VARLO_SCENE_AUDIO_SOUND_ROOM_PARAMS_H
#define VARLO_SCENE_AUDIO_SOUND_ROOM_PARAMS_H

#include "scene/main/node.h"
#include "servers/spatial_sound_server.h"

/// Room parameters, reverb and force flag of one 3D sound room.
class SoundRoomParams : public Node {
	OBJ_TYPE(SoundRoomParams, Node);

public:
	/// The server's room parameters, value for value.
	enum Params : int {
		PARAM_SPEED_OF_SOUND_SCALE = SpatialSoundServer::ROOM_PARAM_SPEED_OF_SOUND_SCALE,
		PARAM_DOPPLER_FACTOR = SpatialSoundServer::ROOM_PARAM_DOPPLER_FACTOR,
		PARAM_PITCH_SCALE = SpatialSoundServer::ROOM_PARAM_PITCH_SCALE,
		PARAM_VOLUME_SCALE_DB = SpatialSoundServer::ROOM_PARAM_VOLUME_SCALE_DB,
		PARAM_REVERB_SEND = SpatialSoundServer::ROOM_PARAM_REVERB_SEND,
		PARAM_CHORUS_SEND = SpatialSoundServer::ROOM_PARAM_CHORUS_SEND,
		PARAM_ATTENUATION_SCALE = SpatialSoundServer::ROOM_PARAM_ATTENUATION_SCALE,
		PARAM_ATTENUATION_HF_CUTOFF = SpatialSoundServer::ROOM_PARAM_ATTENUATION_HF_CUTOFF,
		PARAM_ATTENUATION_HF_FLOOR_DB = SpatialSoundServer::ROOM_PARAM_ATTENUATION_HF_FLOOR_DB,
		PARAM_ATTENUATION_HF_RATIO_EXP = SpatialSoundServer::ROOM_PARAM_ATTENUATION_HF_RATIO_EXP,
		PARAM_ATTENUATION_REVERB_SCALE = SpatialSoundServer::ROOM_PARAM_ATTENUATION_REVERB_SCALE,
		PARAM_MAX = SpatialSoundServer::ROOM_PARAM_MAX
	};

	enum Reverb : int {
		REVERB_SMALL = SpatialSoundServer::ROOM_REVERB_SMALL,
		REVERB_MEDIUM = SpatialSoundServer::ROOM_REVERB_MEDIUM,
		REVERB_LARGE = SpatialSoundServer::ROOM_REVERB_LARGE,
		REVERB_HALL = SpatialSoundServer::ROOM_REVERB_HALL
	};

private:
	RID room; // empty outside the tree
	float params[PARAM_MAX];
	Reverb reverb = REVERB_HALL;
	bool force_params_for_all_sources = false;

	void _update_sound_room();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_param(Params p_param, float p_value);
	float get_param(Params p_param) const;
	void set_reverb_mode(Reverb p_mode);
	Reverb get_reverb_mode() const;
	void set_force_params_to_all_sources(bool p_force);
	bool is_forcing_params_to_all_sources() const;

	SoundRoomParams();
};

#endif // VARLO_SCENE_AUDIO_SOUND_ROOM_PARAMS_H
