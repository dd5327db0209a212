/*************************************************************************/
/*  sample_player.cpp                                                    */
/*************************************************************************/
#include "scene/audio/sample_player.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "core/report_after_lock.h"
#include "servers/audio_server.h"

#include <math.h>

// ---- refusals made after the node's lock ----
//
// The node's checks under its lock note their refusals in a ReportAfterLock
// declared before the lock guard, reported once the guard has let the lock
// go (core/report_after_lock.h). The macros below are ERR_FAIL_COND(_V) and
// ERR_FAIL_INDEX(_V) noting into `refusal` instead of reporting.

#define SAMPLE_PLAYER_REFUSE_COND(m_cond)           \
	do {                                            \
		if (unlikely(m_cond)) {                     \
			refusal.note(REPORT_NOTE_COND(m_cond)); \
			return;                                 \
		}                                           \
		_ERR_CLEAR_PENDING();                       \
	} while (0)

#define SAMPLE_PLAYER_REFUSE_COND_V(m_cond, m_retval)           \
	do {                                                        \
		if (unlikely(m_cond)) {                                 \
			refusal.note(REPORT_NOTE_COND_V(m_cond, m_retval)); \
			return m_retval;                                    \
		}                                                       \
		_ERR_CLEAR_PENDING();                                   \
	} while (0)

#define SAMPLE_PLAYER_REFUSE_INDEX(m_index, m_size)             \
	do {                                                        \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) { \
			refusal.note(REPORT_NOTE_INDEX(m_index, m_size));   \
			return;                                             \
		}                                                       \
		_ERR_CLEAR_PENDING();                                   \
	} while (0)

#define SAMPLE_PLAYER_REFUSE_INDEX_V(m_index, m_size, m_retval) \
	do {                                                        \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) { \
			refusal.note(REPORT_NOTE_INDEX(m_index, m_size));   \
			return m_retval;                                    \
		}                                                       \
		_ERR_CLEAR_PENDING();                                   \
	} while (0)

// The node's lock, then the ID checks every per-voice operation starts
// with: a slot out of range is refused, a stale ID (its slot taken by a
// later play) is ignored silently, an inactive slot is refused. Leaves the
// slot in `v`.
#define SAMPLE_PLAYER_VOICE_V(m_id, m_ret)                                   \
	ReportAfterLock refusal;                                                 \
	_THREAD_SAFE_METHOD_                                                     \
	const uint32_t voice_idx = (m_id)&0xFFFF;                                \
	SAMPLE_PLAYER_REFUSE_INDEX_V(voice_idx, uint32_t(voices.size()), m_ret); \
	Voice &v = *voices[voice_idx];                                           \
	if (v.check != ((m_id) >> 16))                                           \
		return m_ret;                                                        \
	SAMPLE_PLAYER_REFUSE_COND_V(!v.active, m_ret);

#define SAMPLE_PLAYER_VOICE(m_id)                                   \
	ReportAfterLock refusal;                                        \
	_THREAD_SAFE_METHOD_                                            \
	const uint32_t voice_idx = (m_id)&0xFFFF;                       \
	SAMPLE_PLAYER_REFUSE_INDEX(voice_idx, uint32_t(voices.size())); \
	Voice &v = *voices[voice_idx];                                  \
	if (v.check != ((m_id) >> 16))                                  \
		return;                                                     \
	SAMPLE_PLAYER_REFUSE_COND(!v.active);

namespace {

// The playback rate a pitch gives, or -1 (the refusal noted in r_refusal)
// when the server would not take it: a float beyond an int must not be
// converted at all.
int sample_player_rate(float p_rate, ReportAfterLock &r_refusal) {
	ReportAfterLock &refusal = r_refusal;
	SAMPLE_PLAYER_REFUSE_COND_V(!(p_rate >= 0 && p_rate <= float(AudioServer::MAX_VOICE_MIX_RATE)), -1);
	return int(p_rate);
}

// Silence reads as the bottom of the dB range instead of -inf, which would
// be stored with the scene.
float sample_player_linear2db(float p_linear) {
	if (!(p_linear > 0))
		return -80;
	return Math::linear2db(p_linear);
}

} // namespace

// Without an audio server (tools that only list classes) a slot holds no
// voice, and play refuses, so no slot ever becomes active.
SamplePlayer::Voice::Voice() {
	if (AudioServer::get_singleton())
		voice = AudioServer::get_singleton()->voice_create();
}

SamplePlayer::Voice::~Voice() {
	if (voice.is_valid() && AudioServer::get_singleton())
		AudioServer::get_singleton()->free(voice);
}

void SamplePlayer::set_sample_library(const Ref<SampleLibrary> &p_library) {
	// The old library is let go after the lock: its last reference may
	// free it, and nothing else runs under the node's lock.
	Ref<SampleLibrary> old = p_library;
	_THREAD_SAFE_METHOD_
	SWAP(library, old);
}

Ref<SampleLibrary> SamplePlayer::get_sample_library() const {
	_THREAD_SAFE_METHOD_
	return library;
}

void SamplePlayer::set_voice_count(int p_voice_count) {
	// Before the lock: the count alone decides.
	ERR_FAIL_COND(p_voice_count <1 || p_voice_count >0xFFFE);
	_THREAD_SAFE_METHOD_
	while (voices.size() > p_voice_count) {
		memdelete(voices[voices.size() - 1]);
		voices.resize(voices.size() - 1);
	}
	while (voices.size() < p_voice_count)
		voices.push_back(memnew(Voice));
}

int SamplePlayer::get_voice_count() const {
	_THREAD_SAFE_METHOD_
	return voices.size();
}

SamplePlayer::VoiceID SamplePlayer::play(const String &p_name, bool p_unique) {
	// Made before the lock and let go after it: making a name takes the
	// global lock, and the last reference to the sample may free it.
	const StringName name = p_name;
	Ref<Sample> sample;
	ReportAfterLock refusal;
	_THREAD_SAFE_METHOD_
	if (library.is_null())
		return INVALID_VOICE_ID;
	if (unlikely(!library->has_sample(name))) {
		// The fixed text of the check as it was written on p_name.
		refusal.note(ReportNote{ __FUNCTION__, __FILE__, __LINE__, "Condition ' !library->has_sample(p_name) ' is true. returned: INVALID_VOICE_ID" });
		return INVALID_VOICE_ID;
	}
	sample = library->get_sample(name);
	// An entry may hold no sample; there is nothing to play then.
	SAMPLE_PLAYER_REFUSE_COND_V(sample.is_null(), INVALID_VOICE_ID);
	const float vol_db = library->sample_get_volume_db(name);
	const float pitch = library->sample_get_pitch_scale(name);
	AudioServer *as = AudioServer::get_singleton();
	SAMPLE_PLAYER_REFUSE_COND_V(!as, INVALID_VOICE_ID);
	const int mix_rate = sample_player_rate(_default.pitch_scale * pitch * float(sample->get_mix_rate()), refusal);
	if (mix_rate < 0)
		return INVALID_VOICE_ID;

	last_check++;
	last_id = (last_id + 1) % voices.size();
	Voice &v = *voices[last_id];
	v.clear();
	v.mix_rate = mix_rate;
	v.sample_mix_rate = sample->get_mix_rate();
	v.check = last_check;
	v.volume = Math::db2linear(_default.volume_db + vol_db);
	v.pan = _default.pan;
	v.pan_depth = _default.depth;
	v.pan_height = _default.height;
	v.filter_type = _default.filter_type;
	v.filter_cutoff = _default.filter_cutoff;
	v.filter_resonance = _default.filter_resonance;
	v.filter_gain = _default.filter_gain;
	v.chorus_send = _default.chorus_send;
	v.reverb_room = _default.reverb_room;
	v.reverb_send = _default.reverb_send;

	as->voice_play(v.voice, sample->get_rid());
	as->voice_set_mix_rate(v.voice, v.mix_rate);
	as->voice_set_volume(v.voice, v.volume);
	as->voice_set_pan(v.voice, v.pan, v.pan_depth, v.pan_height);
	as->voice_set_filter(v.voice, (AS::FilterType)v.filter_type, v.filter_cutoff, v.filter_resonance, v.filter_gain);
	as->voice_set_chorus(v.voice, v.chorus_send);
	as->voice_set_reverb(v.voice, (AS::ReverbRoomType)v.reverb_room, v.reverb_send);
	v.active = true;

	if (p_unique) {
		for (int i = 0; i < voices.size(); i++) {
			if (uint32_t(i) == last_id || !voices[i]->active)
				continue;
			as->voice_stop(voices[i]->voice);
			voices[i]->clear();
		}
	}
	return last_id | (uint32_t(last_check) << 16);
}

void SamplePlayer::stop(VoiceID p_voice) {
	SAMPLE_PLAYER_VOICE(p_voice);
	AudioServer::get_singleton()->voice_stop(v.voice);
	v.active = false;
}

void SamplePlayer::stop_all() {
	_THREAD_SAFE_METHOD_
	for (int i = 0; i < voices.size(); i++) {
		if (!voices[i]->active)
			continue;
		AudioServer::get_singleton()->voice_stop(voices[i]->voice);
		voices[i]->clear();
	}
}

bool SamplePlayer::is_voice_active(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, false);
	return AudioServer::get_singleton()->voice_is_active(v.voice);
}

bool SamplePlayer::is_active() const {
	_THREAD_SAFE_METHOD_
	for (int i = 0; i < voices.size(); i++) {
		if (voices[i]->active && AudioServer::get_singleton()->voice_is_active(voices[i]->voice))
			return true;
	}
	return false;
}

//////////////////////////////////////////////////////////////////////////
// Per-voice setters and getters
//////////////////////////////////////////////////////////////////////////

void SamplePlayer::set_mix_rate(VoiceID p_voice, int p_mix_rate) {
	SAMPLE_PLAYER_VOICE(p_voice);
	v.mix_rate = p_mix_rate;
	AudioServer::get_singleton()->voice_set_mix_rate(v.voice, v.mix_rate);
}

void SamplePlayer::set_pitch_scale(VoiceID p_voice, float p_pitch_scale) {
	SAMPLE_PLAYER_VOICE(p_voice);
	const int mix_rate = sample_player_rate(float(v.sample_mix_rate) * p_pitch_scale, refusal);
	if (mix_rate < 0)
		return;
	v.mix_rate = mix_rate;
	AudioServer::get_singleton()->voice_set_mix_rate(v.voice, v.mix_rate);
}

void SamplePlayer::set_volume(VoiceID p_voice, float p_volume) {
	SAMPLE_PLAYER_VOICE(p_voice);
	v.volume = p_volume;
	AudioServer::get_singleton()->voice_set_volume(v.voice, v.volume);
}

void SamplePlayer::set_volume_db(VoiceID p_voice, float p_db) {
	SAMPLE_PLAYER_VOICE(p_voice);
	v.volume = Math::db2linear(p_db);
	AudioServer::get_singleton()->voice_set_volume(v.voice, v.volume);
}

void SamplePlayer::set_pan(VoiceID p_voice, float p_pan, float p_pan_depth, float p_pan_height) {
	SAMPLE_PLAYER_VOICE(p_voice);
	v.pan = p_pan;
	v.pan_depth = p_pan_depth;
	v.pan_height = p_pan_height;
	AudioServer::get_singleton()->voice_set_pan(v.voice, v.pan, v.pan_depth, v.pan_height);
}

void SamplePlayer::set_filter(VoiceID p_voice, FilterType p_filter, float p_cutoff, float p_resonance, float p_gain) {
	SAMPLE_PLAYER_VOICE(p_voice);
	SAMPLE_PLAYER_REFUSE_INDEX(p_filter, FILTER_HIGH_SHELF + 1);
	v.filter_type = p_filter;
	v.filter_cutoff = p_cutoff;
	v.filter_resonance = p_resonance;
	v.filter_gain = p_gain;
	AudioServer::get_singleton()->voice_set_filter(v.voice, (AS::FilterType)p_filter, p_cutoff, p_resonance, p_gain);
}

void SamplePlayer::set_chorus(VoiceID p_voice, float p_send) {
	SAMPLE_PLAYER_VOICE(p_voice);
	v.chorus_send = p_send;
	AudioServer::get_singleton()->voice_set_chorus(v.voice, p_send);
}

void SamplePlayer::set_reverb(VoiceID p_voice, ReverbRoomType p_room, float p_send) {
	SAMPLE_PLAYER_VOICE(p_voice);
	SAMPLE_PLAYER_REFUSE_INDEX(p_room, REVERB_HALL + 1);
	v.reverb_room = p_room;
	v.reverb_send = p_send;
	AudioServer::get_singleton()->voice_set_reverb(v.voice, (AS::ReverbRoomType)p_room, p_send);
}

int SamplePlayer::get_mix_rate(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.mix_rate;
}

float SamplePlayer::get_pitch_scale(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return float(v.mix_rate) / float(v.sample_mix_rate);
}

float SamplePlayer::get_volume(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.volume;
}

float SamplePlayer::get_volume_db(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return sample_player_linear2db(v.volume);
}

float SamplePlayer::get_pan(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.pan;
}

float SamplePlayer::get_pan_depth(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.pan_depth;
}

float SamplePlayer::get_pan_height(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.pan_height;
}

SamplePlayer::FilterType SamplePlayer::get_filter_type(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, FILTER_NONE);
	return v.filter_type;
}

float SamplePlayer::get_filter_cutoff(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.filter_cutoff;
}

float SamplePlayer::get_filter_resonance(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.filter_resonance;
}

float SamplePlayer::get_filter_gain(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.filter_gain;
}

float SamplePlayer::get_chorus(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.chorus_send;
}

float SamplePlayer::get_reverb_room(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return float(v.reverb_room);
}

float SamplePlayer::get_reverb(VoiceID p_voice) const {
	SAMPLE_PLAYER_VOICE_V(p_voice, 0);
	return v.reverb_send;
}

//////////////////////////////////////////////////////////////////////////
// Defaults
//////////////////////////////////////////////////////////////////////////

// The defaults' checks look at the arguments alone: made before the lock.

void SamplePlayer::set_default_pitch_scale(float p_pitch_scale) {
	ERR_FAIL_COND(!isfinite(p_pitch_scale));
	_THREAD_SAFE_METHOD_
	_default.pitch_scale = p_pitch_scale;
}

void SamplePlayer::set_default_volume(float p_volume) {
	_THREAD_SAFE_METHOD_
	_default.volume_db = sample_player_linear2db(p_volume);
}

void SamplePlayer::set_default_volume_db(float p_db) {
	_THREAD_SAFE_METHOD_
	_default.volume_db = p_db;
}

void SamplePlayer::set_default_pan(float p_pan, float p_pan_depth, float p_pan_height) {
	_THREAD_SAFE_METHOD_
	_default.pan = p_pan;
	_default.depth = p_pan_depth;
	_default.height = p_pan_height;
}

void SamplePlayer::set_default_filter(FilterType p_filter, float p_cutoff, float p_resonance, float p_gain) {
	ERR_FAIL_INDEX(p_filter, FILTER_HIGH_SHELF + 1);
	_THREAD_SAFE_METHOD_
	_default.filter_type = p_filter;
	_default.filter_cutoff = p_cutoff;
	_default.filter_resonance = p_resonance;
	_default.filter_gain = p_gain;
}

void SamplePlayer::set_default_chorus(float p_send) {
	_THREAD_SAFE_METHOD_
	_default.chorus_send = p_send;
}

void SamplePlayer::set_default_reverb(ReverbRoomType p_room, float p_send) {
	ERR_FAIL_INDEX(p_room, REVERB_HALL + 1);
	_THREAD_SAFE_METHOD_
	_default.reverb_room = p_room;
	_default.reverb_send = p_send;
}

// The defaults' getters, each under the node's lock.
#define SAMPLE_PLAYER_DEFAULT_GETTER(m_type, m_name, m_value) \
	m_type SamplePlayer::m_name() const {                     \
		_THREAD_SAFE_METHOD_                                  \
		return m_value;                                       \
	}

SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_pitch_scale, _default.pitch_scale)
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_volume, Math::db2linear(_default.volume_db))
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_volume_db, _default.volume_db)
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_pan, _default.pan)
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_pan_depth, _default.depth)
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_pan_height, _default.height)
SAMPLE_PLAYER_DEFAULT_GETTER(SamplePlayer::FilterType, get_default_filter_type, _default.filter_type)
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_filter_cutoff, _default.filter_cutoff)
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_filter_resonance, _default.filter_resonance)
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_filter_gain, _default.filter_gain)
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_chorus, _default.chorus_send)
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_reverb_room, float(_default.reverb_room))
SAMPLE_PLAYER_DEFAULT_GETTER(float, get_default_reverb, _default.reverb_send)

#undef SAMPLE_PLAYER_DEFAULT_GETTER

//////////////////////////////////////////////////////////////////////////
// Properties
//////////////////////////////////////////////////////////////////////////

bool SamplePlayer::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	// The operations called here take the node's lock themselves and
	// report once they have let it go, so none runs under this method's:
	// it is taken only for the fields written here.
	if (name == "config/samples") {
		set_sample_library(Ref<SampleLibrary>(p_value));
		return true;
	}
	if (name == "play/play") {
		if (get_sample_library().is_valid()) {
			const String what = p_value;
			if (what == "")
				stop_all();
			else
				play(what, false);
			_THREAD_SAFE_METHOD_
			played_back = what;
		}
		return true;
	}
	if (name == "config/voices") {
		set_voice_count(p_value);
		return true;
	}
	if (!name.begins_with("default/"))
		return false;
	const String what = name.substr(8, name.length() - 8);
	if (what == "volume_db") {
		set_default_volume_db(p_value);
		return true;
	}
	if (what == "pitch_scale") {
		set_default_pitch_scale(p_value);
		return true;
	}
	_THREAD_SAFE_METHOD_
	if (what == "pan")
		_default.pan = p_value;
	else if (what == "depth")
		_default.depth = p_value;
	else if (what == "height")
		_default.height = p_value;
	else if (what == "filter/type")
		_default.filter_type = FilterType(int(p_value));
	else if (what == "filter/cutoff")
		_default.filter_cutoff = p_value;
	else if (what == "filter/resonance")
		_default.filter_resonance = p_value;
	else if (what == "filter/gain")
		_default.filter_gain = p_value;
	else if (what == "reverb_room")
		_default.reverb_room = ReverbRoomType(int(p_value));
	else if (what == "reverb_send")
		_default.reverb_send = p_value;
	else if (what == "chorus_send")
		_default.chorus_send = p_value;
	else
		return false;
	return true;
}

bool SamplePlayer::_get(const StringName &p_name, Variant &r_ret) const {
	_THREAD_SAFE_METHOD_
	const String name = p_name;
	if (name == "play/play") {
		r_ret = played_back;
		return true;
	}
	if (name == "config/voices") {
		r_ret = get_voice_count();
		return true;
	}
	if (name == "config/samples") {
		r_ret = get_sample_library();
		return true;
	}
	if (!name.begins_with("default/"))
		return false;
	const String what = name.substr(8, name.length() - 8);
	if (what == "volume_db")
		r_ret = get_default_volume_db();
	else if (what == "pitch_scale")
		r_ret = get_default_pitch_scale();
	else if (what == "pan")
		r_ret = _default.pan;
	else if (what == "depth")
		r_ret = _default.depth;
	else if (what == "height")
		r_ret = _default.height;
	else if (what == "filter/type")
		r_ret = int(_default.filter_type);
	else if (what == "filter/cutoff")
		r_ret = _default.filter_cutoff;
	else if (what == "filter/resonance")
		r_ret = _default.filter_resonance;
	else if (what == "filter/gain")
		r_ret = _default.filter_gain;
	else if (what == "reverb_room")
		r_ret = int(_default.reverb_room);
	else if (what == "reverb_send")
		r_ret = _default.reverb_send;
	else if (what == "chorus_send")
		r_ret = _default.chorus_send;
	else
		return false;
	return true;
}

void SamplePlayer::_get_property_list(List<PropertyInfo> *p_list) const {
	_THREAD_SAFE_METHOD_
	String names;
	if (library.is_valid()) {
		List<StringName> samples;
		library->get_sample_list(&samples);
		for (const List<StringName>::Element *e = samples.front(); e; e = e->next())
			names += "," + String(e->get());
	}
	p_list->push_back(PropertyInfo(Variant::STRING, "play/play", PROPERTY_HINT_ENUM, names, PROPERTY_USAGE_EDITOR));
	p_list->push_back(PropertyInfo(Variant::INT, "config/voices", PROPERTY_HINT_RANGE, "1,256,1"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "config/samples", PROPERTY_HINT_RESOURCE_TYPE, "SampleLibrary"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/volume_db", PROPERTY_HINT_RANGE, "-80,24,0.01"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/pitch_scale", PROPERTY_HINT_RANGE, "0.01,48,0.01"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/pan", PROPERTY_HINT_RANGE, "-1,1,0.01"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/depth", PROPERTY_HINT_RANGE, "-1,1,0.01"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/height", PROPERTY_HINT_RANGE, "-1,1,0.01"));
	p_list->push_back(PropertyInfo(Variant::INT, "default/filter/type", PROPERTY_HINT_ENUM, "Disabled,Lowpass,Bandpass,Highpass,Notch,Peak,BandLimit,LowShelf,HighShelf"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/filter/cutoff", PROPERTY_HINT_RANGE, "20,16384.0,0.01"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/filter/resonance", PROPERTY_HINT_RANGE, "0,4,0.01"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/filter/gain", PROPERTY_HINT_RANGE, "0,2,0.01"));
	p_list->push_back(PropertyInfo(Variant::INT, "default/reverb_room", PROPERTY_HINT_ENUM, "Small,Medimum,Large,Hall"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/reverb_send", PROPERTY_HINT_RANGE, "0,1,0.01"));
	p_list->push_back(PropertyInfo(Variant::REAL, "default/chorus_send", PROPERTY_HINT_RANGE, "0,1,0.01"));
}

void SamplePlayer::_bind_methods() {
	ObjectTypeDB::bind_method("set_sample_library", &SamplePlayer::set_sample_library);
	ObjectTypeDB::bind_method("get_sample_library:SampleLibrary", &SamplePlayer::get_sample_library);
	ObjectTypeDB::bind_method("set_voice_count", &SamplePlayer::set_voice_count);
	ObjectTypeDB::bind_method("get_voice_count", &SamplePlayer::get_voice_count);
	ObjectTypeDB::bind_method("play", &SamplePlayer::play, false);
	ObjectTypeDB::bind_method("stop", &SamplePlayer::stop);
	ObjectTypeDB::bind_method("stop_all", &SamplePlayer::stop_all);
	ObjectTypeDB::bind_method("set_mix_rate", &SamplePlayer::set_mix_rate);
	ObjectTypeDB::bind_method("set_pitch_scale", &SamplePlayer::set_pitch_scale);
	ObjectTypeDB::bind_method("set_volume", &SamplePlayer::set_volume);
	ObjectTypeDB::bind_method("set_volume_db", &SamplePlayer::set_volume_db);
	ObjectTypeDB::bind_method("set_pan", &SamplePlayer::set_pan, 0, 0);
	ObjectTypeDB::bind_method("set_filter", &SamplePlayer::set_filter, 0);
	ObjectTypeDB::bind_method("set_chorus", &SamplePlayer::set_chorus);
	ObjectTypeDB::bind_method("set_reverb", &SamplePlayer::set_reverb);
	ObjectTypeDB::bind_method("get_mix_rate", &SamplePlayer::get_mix_rate);
	ObjectTypeDB::bind_method("get_pitch_scale", &SamplePlayer::get_pitch_scale);
	ObjectTypeDB::bind_method("get_volume", &SamplePlayer::get_volume);
	ObjectTypeDB::bind_method("get_volume_db", &SamplePlayer::get_volume_db);
	ObjectTypeDB::bind_method("get_pan", &SamplePlayer::get_pan);
	ObjectTypeDB::bind_method("get_pan_depth", &SamplePlayer::get_pan_depth);
	ObjectTypeDB::bind_method("get_pan_height", &SamplePlayer::get_pan_height);
	ObjectTypeDB::bind_method("get_filter_type", &SamplePlayer::get_filter_type);
	ObjectTypeDB::bind_method("get_filter_cutoff", &SamplePlayer::get_filter_cutoff);
	ObjectTypeDB::bind_method("get_filter_resonance", &SamplePlayer::get_filter_resonance);
	ObjectTypeDB::bind_method("get_filter_gain", &SamplePlayer::get_filter_gain);
	ObjectTypeDB::bind_method("get_chorus", &SamplePlayer::get_chorus);
	ObjectTypeDB::bind_method("get_reverb_room", &SamplePlayer::get_reverb_room);
	ObjectTypeDB::bind_method("get_reverb", &SamplePlayer::get_reverb);
	ObjectTypeDB::bind_method("set_default_pitch_scale", &SamplePlayer::set_default_pitch_scale);
	ObjectTypeDB::bind_method("set_default_volume", &SamplePlayer::set_default_volume);
	ObjectTypeDB::bind_method("set_default_volume_db", &SamplePlayer::set_default_volume_db);
	ObjectTypeDB::bind_method("set_default_pan", &SamplePlayer::set_default_pan, 0, 0);
	ObjectTypeDB::bind_method("set_default_filter", &SamplePlayer::set_default_filter, 0);
	ObjectTypeDB::bind_method("set_default_chorus", &SamplePlayer::set_default_chorus);
	ObjectTypeDB::bind_method("set_default_reverb", &SamplePlayer::set_default_reverb);
	ObjectTypeDB::bind_method("get_default_pitch_scale", &SamplePlayer::get_default_pitch_scale);
	ObjectTypeDB::bind_method("get_default_volume", &SamplePlayer::get_default_volume);
	ObjectTypeDB::bind_method("get_default_volume_db", &SamplePlayer::get_default_volume_db);
	ObjectTypeDB::bind_method("get_default_pan", &SamplePlayer::get_default_pan);
	ObjectTypeDB::bind_method("get_default_pan_depth", &SamplePlayer::get_default_pan_depth);
	ObjectTypeDB::bind_method("get_default_pan_height", &SamplePlayer::get_default_pan_height);
	ObjectTypeDB::bind_method("get_default_filter_type", &SamplePlayer::get_default_filter_type);
	ObjectTypeDB::bind_method("get_default_filter_cutoff", &SamplePlayer::get_default_filter_cutoff);
	ObjectTypeDB::bind_method("get_default_filter_resonance", &SamplePlayer::get_default_filter_resonance);
	ObjectTypeDB::bind_method("get_default_filter_gain", &SamplePlayer::get_default_filter_gain);
	ObjectTypeDB::bind_method("get_default_chorus", &SamplePlayer::get_default_chorus);
	ObjectTypeDB::bind_method("get_default_reverb_room", &SamplePlayer::get_default_reverb_room);
	ObjectTypeDB::bind_method("get_default_reverb", &SamplePlayer::get_default_reverb);
	ObjectTypeDB::bind_method("is_active", &SamplePlayer::is_active);
	ObjectTypeDB::bind_method("is_voice_active", &SamplePlayer::is_voice_active);

	const StringName type = get_type_static();
	const char *const filters[] = { "FILTER_NONE", "FILTER_LOWPASS", "FILTER_BANDPASS", "FILTER_HIPASS", "FILTER_NOTCH", "FILTER_PEAK", "FILTER_BANDLIMIT", "FILTER_LOW_SHELF", "FILTER_HIGH_SHELF" };
	for (int i = 0; i < 9; i++)
		ObjectTypeDB::bind_integer_constant(type, filters[i], i);
	const char *const rooms[] = { "REVERB_SMALL", "REVERB_MEDIUM", "REVERB_LARGE", "REVERB_HALL" };
	for (int i = 0; i < 4; i++)
		ObjectTypeDB::bind_integer_constant(type, rooms[i], i);
}

SamplePlayer::SamplePlayer() {
	voices.push_back(memnew(Voice));
}

SamplePlayer::~SamplePlayer() {
	for (int i = 0; i < voices.size(); i++)
		memdelete(voices[i]);
}
