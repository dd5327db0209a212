/*************************************************************************/
/*  sound_player_2d.h                                                    */
/*************************************************************************/
// Base of the 2D nodes that emit positional sound: while inside the tree it
// owns one source of the 2D positional sound server, in its World2D's sound
// space, kept at the node's global transform. The five source parameters
// live on the node and reach every new source at entry, in index order,
// before its position.
#ifndef VARLO_SCENE_2D_SOUND_PLAYER_2D_H
#define VARLO_SCENE_2D_SOUND_PLAYER_2D_H

#include "scene/2d/node_2d.h"
#include "servers/spatial_sound_2d_server.h"

/// A Node2D with a positional sound source.
class SoundPlayer2D : public Node2D {
	OBJ_TYPE(SoundPlayer2D, Node2D);

public:
	/// The server's source parameters, value for value.
	enum Param : int {
		PARAM_VOLUME_DB = SpatialSound2DServer::SOURCE_PARAM_VOLUME_DB,
		PARAM_PITCH_SCALE = SpatialSound2DServer::SOURCE_PARAM_PITCH_SCALE,
		PARAM_ATTENUATION_MIN_DISTANCE = SpatialSound2DServer::SOURCE_PARAM_ATTENUATION_MIN_DISTANCE,
		PARAM_ATTENUATION_MAX_DISTANCE = SpatialSound2DServer::SOURCE_PARAM_ATTENUATION_MAX_DISTANCE,
		PARAM_ATTENUATION_DISTANCE_EXP = SpatialSound2DServer::SOURCE_PARAM_ATTENUATION_DISTANCE_EXP,
		PARAM_MAX = SpatialSound2DServer::SOURCE_PARAM_MAX
	};

private:
	float params[PARAM_MAX];
	RID source_rid; // empty outside the tree

protected:
	RID get_source_rid() const { return source_rid; }
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stored, and sent to the source when there is one.
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;

	SoundPlayer2D();
};

#endif // VARLO_SCENE_2D_SOUND_PLAYER_2D_H
