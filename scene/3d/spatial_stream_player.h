/*************************************************************************/
/*  spatial_stream_player.h                                              */
/*************************************************************************/
// Plays one AudioStream from the node's place in the 3D world: playing
// hands the stream's server side to the node's source, which mixes it; the
// node never activates the stream in the audio server itself.
#ifndef VARLO_SCENE_3D_SPATIAL_STREAM_PLAYER_H
#define VARLO_SCENE_3D_SPATIAL_STREAM_PLAYER_H

#include "scene/3d/spatial_player.h"
#include "scene/resources/audio_stream.h"

/// Positional 3D player of one stream.
class SpatialStreamPlayer : public SpatialPlayer {
	OBJ_TYPE(SpatialStreamPlayer, SpatialPlayer);

	Ref<AudioStream> stream;
	bool loops = false;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stops the old stream; the new one takes the loop flag and waits for play.
	void set_stream(const Ref<AudioStream> &p_stream);
	Ref<AudioStream> get_stream() const;

	/// Inside the tree only; a playing stream starts anew.
	void play();
	void stop();
	bool is_playing() const;

	void set_loop(bool p_enable);
	bool has_loop() const;

	String get_stream_name() const;
	int get_loop_count() const;
	float get_pos() const;
	void seek_pos(float p_time);

	SpatialStreamPlayer() {}
};

#endif // VARLO_SCENE_3D_SPATIAL_STREAM_PLAYER_H
