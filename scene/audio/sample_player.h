/*************************************************************************/
/*  sample_player.h                                                      */
/*************************************************************************/
// A node that plays the samples of a SampleLibrary by name on audio server
// voices, without a position in the world. It owns a fixed number of voice
// slots, reused round robin; each play returns a VoiceID naming the slot
// (low 16 bits) and the play's check value (high 16 bits), so that an ID
// whose slot has since been taken by a later play is ignored silently.
// Defaults apply to every new play; a playing voice is changed through its
// ID. The node has no processing: the tree does not affect its voices.
//
// Every operation may be called from any thread (a script's Thread plays a
// sound as well as the main one): each holds the node's own mutex, which
// comes before the audio server's locks, so two plays never take one slot
// or one check value. Nothing else runs under it: a library or a sample let
// go is released after it, a sample's name is made before it, and the
// node's own refusals are reported after it, since a report takes the
// global lock, which comes first (core/object.h). The server's refusal of
// a value (a NaN volume) is still made inside it: the node calls the
// server under it, to keep a slot's record and its voice's commands in one
// order.
#ifndef VARLO_SCENE_AUDIO_SAMPLE_PLAYER_H
#define VARLO_SCENE_AUDIO_SAMPLE_PLAYER_H

#include "core/os/thread_safe.h"
#include "scene/main/node.h"
#include "scene/resources/sample_library.h"

/// Plays library samples by name on a ring of voice slots.
class SamplePlayer : public Node {
	OBJ_TYPE(SamplePlayer, Node);

public:
	/// The server's filter types, value for value.
	enum FilterType : int {
		FILTER_NONE,
		FILTER_LOWPASS,
		FILTER_BANDPASS,
		FILTER_HIPASS,
		FILTER_NOTCH,
		FILTER_PEAK,
		FILTER_BANDLIMIT,
		FILTER_LOW_SHELF,
		FILTER_HIGH_SHELF
	};
	/// The server's reverb rooms, value for value.
	enum ReverbRoomType : int {
		REVERB_SMALL,
		REVERB_MEDIUM,
		REVERB_LARGE,
		REVERB_HALL
	};
	enum {
		INVALID_VOICE_ID = 0xFFFFFFFF
	};
	typedef uint32_t VoiceID;

private:
	// One slot; it owns its server voice from construction to destruction,
	// so records are held by pointer and never copied.
	struct Voice {
		RID voice;
		uint32_t check = 0;
		bool active = false;
		int sample_mix_rate = 0;
		int mix_rate = 0;
		float volume = 0;
		float pan = 0;
		float pan_depth = 0;
		float pan_height = 0;
		FilterType filter_type = FILTER_NONE;
		float filter_cutoff = 0;
		float filter_resonance = 0;
		float filter_gain = 0;
		float chorus_send = 0;
		ReverbRoomType reverb_room = REVERB_SMALL;
		float reverb_send = 0;

		void clear() {
			check = 0;
			active = false;
		}
		Voice();
		~Voice();
	};

	struct Default {
		float reverb_send = 0;
		float pitch_scale = 1.0;
		float volume_db = 0;
		float pan = 0;
		float depth = 0;
		float height = 0;
		FilterType filter_type = FILTER_NONE;
		float filter_cutoff = 5000;
		float filter_resonance = 1.0;
		float filter_gain = 1.0;
		float chorus_send = 0;
		ReverbRoomType reverb_room = REVERB_LARGE;
	};

	// Guards everything below, and the slots' records.
	_THREAD_SAFE_CLASS_

	Ref<SampleLibrary> library;
	Vector<Voice *> voices;
	Default _default;
	uint32_t last_id = 0;
	uint16_t last_check = 0;
	String played_back;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void set_sample_library(const Ref<SampleLibrary> &p_library);
	Ref<SampleLibrary> get_sample_library() const;

	/// 1 to 65534 slots; surviving slots keep playing.
	void set_voice_count(int p_voice_count);
	int get_voice_count() const;

	/// Plays the named sample on the next slot (cutting off what it held);
	/// unique stops every other slot. INVALID_VOICE_ID without a library or
	/// for an unknown name.
	VoiceID play(const String &p_name, bool p_unique = false);
	void stop(VoiceID p_voice);
	void stop_all();
	bool is_voice_active(VoiceID p_voice) const;
	bool is_active() const;

	void set_mix_rate(VoiceID p_voice, int p_mix_rate);
	void set_pitch_scale(VoiceID p_voice, float p_pitch_scale);
	void set_volume(VoiceID p_voice, float p_volume);
	void set_volume_db(VoiceID p_voice, float p_db);
	void set_pan(VoiceID p_voice, float p_pan, float p_pan_depth = 0, float p_pan_height = 0);
	void set_filter(VoiceID p_voice, FilterType p_filter, float p_cutoff, float p_resonance, float p_gain = 0);
	void set_chorus(VoiceID p_voice, float p_send);
	void set_reverb(VoiceID p_voice, ReverbRoomType p_room, float p_send);

	int get_mix_rate(VoiceID p_voice) const;
	float get_pitch_scale(VoiceID p_voice) const;
	float get_volume(VoiceID p_voice) const;
	/// -80 for a silent voice.
	float get_volume_db(VoiceID p_voice) const;
	float get_pan(VoiceID p_voice) const;
	float get_pan_depth(VoiceID p_voice) const;
	float get_pan_height(VoiceID p_voice) const;
	FilterType get_filter_type(VoiceID p_voice) const;
	float get_filter_cutoff(VoiceID p_voice) const;
	float get_filter_resonance(VoiceID p_voice) const;
	float get_filter_gain(VoiceID p_voice) const;
	float get_chorus(VoiceID p_voice) const;
	float get_reverb_room(VoiceID p_voice) const;
	float get_reverb(VoiceID p_voice) const;

	void set_default_pitch_scale(float p_pitch_scale);
	/// Linear view of the default volume; 0 stores -80 dB.
	void set_default_volume(float p_volume);
	void set_default_volume_db(float p_db);
	void set_default_pan(float p_pan, float p_pan_depth = 0, float p_pan_height = 0);
	void set_default_filter(FilterType p_filter, float p_cutoff, float p_resonance, float p_gain = 0);
	void set_default_chorus(float p_send);
	void set_default_reverb(ReverbRoomType p_room, float p_send);

	float get_default_pitch_scale() const;
	float get_default_volume() const;
	float get_default_volume_db() const;
	float get_default_pan() const;
	float get_default_pan_depth() const;
	float get_default_pan_height() const;
	FilterType get_default_filter_type() const;
	float get_default_filter_cutoff() const;
	float get_default_filter_resonance() const;
	float get_default_filter_gain() const;
	float get_default_chorus() const;
	float get_default_reverb_room() const;
	float get_default_reverb() const;

	SamplePlayer();
	~SamplePlayer();
};

#endif // VARLO_SCENE_AUDIO_SAMPLE_PLAYER_H
