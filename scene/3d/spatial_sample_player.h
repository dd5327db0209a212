/*************************************************************************/
/*  spatial_sample_player.h                                              */
/*************************************************************************/
// Plays SampleLibrary samples as positional 3D sound on its source's
// voices, with the library's volume and pitch. Voice numbers are the 3D
// server's own; the node keeps no per-voice state, and outside a world (no
// source) every voice operation is a silent no-op.
#ifndef VARLO_SCENE_3D_SPATIAL_SAMPLE_PLAYER_H
#define VARLO_SCENE_3D_SPATIAL_SAMPLE_PLAYER_H

#include "scene/3d/spatial_player.h"
#include "scene/resources/sample_library.h"

/// Positional 3D player of library samples.
class SpatialSamplePlayer : public SpatialPlayer {
	OBJ_TYPE(SpatialSamplePlayer, SpatialPlayer);

public:
	enum {
		INVALID_VOICE = SpatialSoundServer::SOURCE_INVALID_VOICE,
		NEXT_VOICE = SpatialSoundServer::SOURCE_NEXT_VOICE
	};
	typedef int VoiceID;

private:
	Ref<SampleLibrary> library;
	int polyphony = 1;
	String played_back;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_sample_library(const Ref<SampleLibrary> &p_library);
	Ref<SampleLibrary> get_sample_library() const;
	/// 0 to 64 voices asked of the source.
	void set_polyphony(int p_voice_count);
	int get_polyphony() const;

	/// The voice started; INVALID_VOICE without a source, a library or the
	/// name.
	VoiceID play(const String &p_name, int p_voice = NEXT_VOICE);
	void voice_set_pitch_scale(VoiceID p_voice, float p_pitch_scale);
	void voice_set_volume_scale_db(VoiceID p_voice, float p_volume_db);
	bool is_voice_active(VoiceID p_voice) const;
	void stop_voice(VoiceID p_voice);
	void stop_all();

	SpatialSamplePlayer() {}
};

#endif // VARLO_SCENE_3D_SPATIAL_SAMPLE_PLAYER_H
