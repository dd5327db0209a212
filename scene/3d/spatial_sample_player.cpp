/*************************************************************************/
/*  spatial_sample_player.cpp                                            */
/*************************************************************************/
#include "scene/3d/spatial_sample_player.h"

#include "core/object_type_db.h"

// Starts library samples by name on voices of the source owned by the base class. The polyphony is
// kept on the node and sent when a world is entered, which needs the base to have created the
// source by then. play looks the sample up, works out its mix rate and returns the voice number
// that the other voice calls take. The editor drives the same play and stop_all through the
// "play/play" property.
void SpatialSamplePlayer::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_WORLD && get_source_rid().is_valid())
		SpatialSoundServer::get_singleton()->source_set_polyphony(get_source_rid(), polyphony);
}

// Swaps the reference only: voices already started are not stopped, and the new library counts
// from the next play.
void SpatialSamplePlayer::set_sample_library(const Ref<SampleLibrary> &p_library) { library = p_library; }
Ref<SampleLibrary> SpatialSamplePlayer::get_sample_library() const { return library; }

void SpatialSamplePlayer::set_polyphony(int p_voice_count) {
	ERR_FAIL_COND(p_voice_count<0 || p_voice_count>64);
	// Stored whether or not there is a source, so a value set outside a world reaches the source
	// on entry.
	polyphony = p_voice_count;
	if (get_source_rid().is_valid())
		SpatialSoundServer::get_singleton()->source_set_polyphony(get_source_rid(), polyphony);
}

int SpatialSamplePlayer::get_polyphony() const { return polyphony; }

// With the default NEXT_VOICE the server picks the voice; another p_voice asks for that one.
SpatialSamplePlayer::VoiceID SpatialSamplePlayer::play(const String &p_name, int p_voice) {
	if (!get_source_rid().is_valid() || library.is_null())
		return INVALID_VOICE;
	if (!library->has_sample(p_name))
		return INVALID_VOICE;
	const Ref<Sample> sample = library->get_sample(p_name);
	// An entry without a sample has nothing to play.
	if (sample.is_null())
		return INVALID_VOICE;
	const float vol = library->sample_get_volume_db(p_name);
	const float pitch = library->sample_get_pitch_scale(p_name);
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	const RID source = get_source_rid();
	// The library's pitch is applied through the playing rate, cut to a whole number: 22050 Hz at
	// pitch 1.5 gives 33075.
	const int rate = int(float(sample->get_mix_rate()) * pitch);
	const VoiceID voice = ss->source_play_sample(source, sample->get_rid(), rate, p_voice);
	// Has to follow the start, since the voice number is known only then. 0 dB changes nothing, so
	// the call is left out.
	if (vol != 0)
		ss->source_voice_set_volume_scale_db(source, voice, vol);
	return voice;
}

void SpatialSamplePlayer::voice_set_pitch_scale(VoiceID p_voice, float p_pitch_scale) {
	if (get_source_rid().is_valid())
		SpatialSoundServer::get_singleton()->source_voice_set_pitch_scale(get_source_rid(), p_voice, p_pitch_scale);
}

void SpatialSamplePlayer::voice_set_volume_scale_db(VoiceID p_voice, float p_volume_db) {
	if (get_source_rid().is_valid())
		SpatialSoundServer::get_singleton()->source_voice_set_volume_scale_db(get_source_rid(), p_voice, p_volume_db);
}

bool SpatialSamplePlayer::is_voice_active(VoiceID p_voice) const {
	if (!get_source_rid().is_valid())
		return false;
	return SpatialSoundServer::get_singleton()->source_is_voice_active(get_source_rid(), p_voice);
}

void SpatialSamplePlayer::stop_voice(VoiceID p_voice) {
	if (get_source_rid().is_valid())
		SpatialSoundServer::get_singleton()->source_stop_voice(get_source_rid(), p_voice);
}

void SpatialSamplePlayer::stop_all() {
	if (!get_source_rid().is_valid())
		return;
	// Voices are numbered from 0, so a polyphony of 4 stops voices 0 to 3.
	for (int i = 0; i < polyphony; i++)
		SpatialSoundServer::get_singleton()->source_stop_voice(get_source_rid(), i);
}

// Handles the one dynamic property, "play/play"; false tells the caller that the name is not
// handled here. Without a library the name is still accepted, but nothing plays and played_back
// keeps its value.
bool SpatialSamplePlayer::_set(const StringName &p_name, const Variant &p_value) {
	if (String(p_name) != "play/play")
		return false;
	if (library.is_valid()) {
		const String what = p_value;
		if (what == "")
			stop_all();
		else
			play(what, NEXT_VOICE);
		// Records what was asked for, even when play returned INVALID_VOICE.
		played_back = what;
	}
	return true;
}

bool SpatialSamplePlayer::_get(const StringName &p_name, Variant &r_ret) const {
	if (String(p_name) != "play/play")
		return false;
	r_ret = played_back;
	return true;
}

void SpatialSamplePlayer::_get_property_list(List<PropertyInfo> *p_list) const {
	String names;
	if (library.is_valid()) {
		List<StringName> samples;
		library->get_sample_list(&samples);
		// Each name gets a comma in front, so samples a and b give ",a,b" and the list opens with
		// a blank choice.
		for (const List<StringName>::Element *e = samples.front(); e; e = e->next())
			names += "," + String(e->get());
	}
	// Editor usage alone shows the property in the inspector without storing it in the scene.
	p_list->push_back(PropertyInfo(Variant::STRING, "play/play", PROPERTY_HINT_ENUM, names, PROPERTY_USAGE_EDITOR));
}

void SpatialSamplePlayer::_bind_methods() {
	ObjectTypeDB::bind_method("set_sample_library", &SpatialSamplePlayer::set_sample_library);
	ObjectTypeDB::bind_method("get_sample_library:SampleLibrary", &SpatialSamplePlayer::get_sample_library);
	ObjectTypeDB::bind_method("set_polyphony", &SpatialSamplePlayer::set_polyphony);
	ObjectTypeDB::bind_method("get_polyphony", &SpatialSamplePlayer::get_polyphony);
	ObjectTypeDB::bind_method("play", &SpatialSamplePlayer::play, int(NEXT_VOICE));
	ObjectTypeDB::bind_method("voice_set_pitch_scale", &SpatialSamplePlayer::voice_set_pitch_scale);
	ObjectTypeDB::bind_method("voice_set_volume_scale_db", &SpatialSamplePlayer::voice_set_volume_scale_db);
	ObjectTypeDB::bind_method("is_voice_active", &SpatialSamplePlayer::is_voice_active);
	ObjectTypeDB::bind_method("stop_voice", &SpatialSamplePlayer::stop_voice);
	ObjectTypeDB::bind_method("stop_all", &SpatialSamplePlayer::stop_all);

	const StringName type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "INVALID_VOICE", INVALID_VOICE);
	ObjectTypeDB::bind_integer_constant(type, "NEXT_VOICE", NEXT_VOICE);
	// The editor offers 1 to 64, while set_polyphony itself also takes 0.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "config/polyphony", PROPERTY_HINT_RANGE, "1,64,1"), "set_polyphony", "get_polyphony");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "config/samples", PROPERTY_HINT_RESOURCE_TYPE, "SampleLibrary"), "set_sample_library", "get_sample_library");
}
