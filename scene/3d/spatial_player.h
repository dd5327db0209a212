/*************************************************************************/
/*  spatial_player.h                                                     */
/*************************************************************************/
// Base of the 3D nodes that emit positional sound: while inside a world it
// owns one source of the 3D positional sound server, in the World's sound
// space, kept at the node's global transform. The seven source parameters
// live on the node and reach every new source at entry, in index order.
#ifndef VARLO_SCENE_3D_SPATIAL_PLAYER_H
#define VARLO_SCENE_3D_SPATIAL_PLAYER_H

#include "scene/3d/spatial.h"
#include "servers/spatial_sound_server.h"

/// A Spatial with a positional sound source.
class SpatialPlayer : public Spatial {
	OBJ_TYPE(SpatialPlayer, Spatial);

public:
	/// The server's source parameters, value for value.
	enum Param : int {
		PARAM_VOLUME_DB = SpatialSoundServer::SOURCE_PARAM_VOLUME_DB,
		PARAM_PITCH_SCALE = SpatialSoundServer::SOURCE_PARAM_PITCH_SCALE,
		PARAM_ATTENUATION_MIN_DISTANCE = SpatialSoundServer::SOURCE_PARAM_ATTENUATION_MIN_DISTANCE,
		PARAM_ATTENUATION_MAX_DISTANCE = SpatialSoundServer::SOURCE_PARAM_ATTENUATION_MAX_DISTANCE,
		PARAM_ATTENUATION_DISTANCE_EXP = SpatialSoundServer::SOURCE_PARAM_ATTENUATION_DISTANCE_EXP,
		PARAM_EMISSION_CONE_DEGREES = SpatialSoundServer::SOURCE_PARAM_EMISSION_CONE_DEGREES,
		PARAM_EMISSION_CONE_ATTENUATION_DB = SpatialSoundServer::SOURCE_PARAM_EMISSION_CONE_ATTENUATION_DB,
		PARAM_MAX = SpatialSoundServer::SOURCE_PARAM_MAX
	};

private:
	float params[PARAM_MAX];
	RID source_rid; // empty outside a world

protected:
	RID get_source_rid() const { return source_rid; }
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stored unchanged, and sent to the source when there is one.
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;

	SpatialPlayer();
};

#endif // VARLO_SCENE_3D_SPATIAL_PLAYER_H
