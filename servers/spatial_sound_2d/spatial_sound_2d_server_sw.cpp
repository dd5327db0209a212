/*************************************************************************/
/*  spatial_sound_2d_server_sw.cpp                                       */
/*************************************************************************/
#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"

#include "core/error_macros.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <math.h>

// A transform whose six values are all finite: anything else would turn
// every distance and pan of the update into NaN.
static bool ss2d_transform_is_finite(const Matrix32 &p_transform) {
	for (int i = 0; i < 3; i++) {
		if (!isfinite(p_transform.elements[i].x) || !isfinite(p_transform.elements[i].y))
			return false;
	}
	return true;
}

SpatialSound2DServerSW::Room::Room() {
	const float defaults[ROOM_PARAM_MAX] = { 1.0, 0.0, 0.0, 0.0, 1.0, 5000.0, -24.0, 1.0, 0.0 };
	for (int i = 0; i < ROOM_PARAM_MAX; i++)
		params[i] = defaults[i];
}

SpatialSound2DServerSW::Source::Voice::Voice() {
	voice_rid = AudioServer::get_singleton()->voice_create();
}

// Vector copies its elements when it grows: a copy owns a voice of its own.
SpatialSound2DServerSW::Source::Voice::Voice(const Voice &p_other) {
	voice_rid = AudioServer::get_singleton()->voice_create();
	sample_rid = p_other.sample_rid;
}

SpatialSound2DServerSW::Source::Voice &SpatialSound2DServerSW::Source::Voice::operator=(const Voice &p_other) {
	sample_rid = p_other.sample_rid;
	return *this;
}

SpatialSound2DServerSW::Source::Voice::~Voice() {
	AudioServer::get_singleton()->free(voice_rid);
}

SpatialSound2DServerSW::Source::Source() {
	const float defaults[SOURCE_PARAM_MAX] = { 0.0, 1.0, 1.0, 100.0, 1.0 };
	for (int i = 0; i < SOURCE_PARAM_MAX; i++)
		params[i] = defaults[i];
	voices.resize(1);
}

SpatialSound2DServerSW::Listener::Listener() {
	const float defaults[LISTENER_PARAM_MAX] = { 0.0, 1.0, 1.0, 128.0 };
	for (int i = 0; i < LISTENER_PARAM_MAX; i++)
		params[i] = defaults[i];
}

SpatialSound2DServerSW::SpatialSound2DServerSW() :
		internal_audio_stream(nullptr),
		internal_buffer(nullptr),
		internal_buffer_channels(0) {
}

// ---- spaces ----

RID SpatialSound2DServerSW::space_create() {
	Space *space = memnew(Space);
	RID space_rid = space_owner.make_rid(space);
	space->default_room = room_create();
	room_set_space(space->default_room, space_rid);
	return space_rid;
}

// ---- rooms ----

RID SpatialSound2DServerSW::_room_or_default(RID p_room) const {
	if (space_owner.owns(p_room))
		return space_owner.get(p_room)->default_room;
	return p_room;
}

RID SpatialSound2DServerSW::room_create() {
	return room_owner.make_rid(memnew(Room));
}

void SpatialSound2DServerSW::room_set_space(RID p_room, RID p_space) {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	if (room->space.is_valid()) {
		Space *old = space_owner.get(room->space);
		old->rooms.erase(p_room);
	}
	room->space = RID();
	if (!p_space.is_valid())
		return;
	Space *space = space_owner.get(p_space);
	ERR_FAIL_COND(!space);
	space->rooms.insert(p_room);
	room->space = p_space;
}

RID SpatialSound2DServerSW::room_get_space(RID p_room) const {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, RID());
	return room->space;
}

void SpatialSound2DServerSW::room_set_bounds(RID p_room, const DVector<Vector2> &p_bounds) {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	room->bounds = p_bounds;
}

DVector<Vector2> SpatialSound2DServerSW::room_get_bounds(RID p_room) const {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, DVector<Point2>());
	return room->bounds;
}

void SpatialSound2DServerSW::room_set_transform(RID p_room, const Matrix32 &p_transform) {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	ERR_FAIL_COND(!ss2d_transform_is_finite(p_transform));
	room->transform = p_transform;
	room->inverse_transform = p_transform.affine_inverse();
}

Matrix32 SpatialSound2DServerSW::room_get_transform(RID p_room) const {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, Matrix32());
	return room->transform;
}

void SpatialSound2DServerSW::room_set_param(RID p_room, RoomParam p_param, float p_value) {
	RID rid = _room_or_default(p_room);
	ERR_FAIL_INDEX(p_param, ROOM_PARAM_MAX);
	Room *room = room_owner.get(rid);
	ERR_FAIL_COND(!room);
	ERR_FAIL_COND(!isfinite(p_value));
	room->params[p_param] = p_value;
}

float SpatialSound2DServerSW::room_get_param(RID p_room, RoomParam p_param) const {
	RID rid = _room_or_default(p_room);
	ERR_FAIL_INDEX_V(p_param, ROOM_PARAM_MAX, 0);
	Room *room = room_owner.get(rid);
	ERR_FAIL_COND_V(!room, 0);
	return room->params[p_param];
}

void SpatialSound2DServerSW::room_set_reverb(RID p_room, RoomReverb p_reverb) {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	room->reverb = p_reverb;
}

SpatialSound2DServer::RoomReverb SpatialSound2DServerSW::room_get_reverb(RID p_room) const {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, ROOM_REVERB_SMALL);
	return room->reverb;
}

void SpatialSound2DServerSW::room_set_level(RID p_room, int p_level) {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	room->level = p_level;
}

int SpatialSound2DServerSW::room_get_level(RID p_room) const {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, 0);
	return room->level;
}

void SpatialSound2DServerSW::room_set_force_params_to_all_sources(RID p_room, bool p_force) {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	room->override_other_sources = p_force;
}

bool SpatialSound2DServerSW::room_is_forcing_params_to_all_sources(RID p_room) const {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, false);
	return room->override_other_sources;
}

// ---- sources ----

RID SpatialSound2DServerSW::source_create(RID p_space) {
	Space *space = space_owner.get(p_space);
	ERR_FAIL_COND_V(!space, RID());
	Source *source = memnew(Source);
	source->space = p_space;
	RID rid = source_owner.make_rid(source);
	space->sources.insert(rid);
	return rid;
}

void SpatialSound2DServerSW::source_set_transform(RID p_source, const Matrix32 &p_transform) {
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	ERR_FAIL_COND(!ss2d_transform_is_finite(p_transform));
	source->transform = p_transform;
	source->transform.orthonormalize();
}

Matrix32 SpatialSound2DServerSW::source_get_transform(RID p_source) const {
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND_V(!source, Matrix32());
	return source->transform;
}

void SpatialSound2DServerSW::source_set_polyphony(RID p_source, int p_voice_count) {
	ERR_FAIL_COND(p_voice_count<=0);
	if (p_voice_count > 32) {
		ERR_PRINT("Voices will be clipped to 32");
		p_voice_count = 32;
	}
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	for (int i = p_voice_count; i < source->voices.size(); i++)
		active_voices.erase(ActiveVoice(source, i));
	source->voices.resize(p_voice_count);
}

int SpatialSound2DServerSW::source_get_polyphony(RID p_source) const {
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND_V(!source, -1);
	return source->voices.size();
}

void SpatialSound2DServerSW::source_set_param(RID p_source, SourceParam p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, SOURCE_PARAM_MAX);
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	// A NaN would reach every volume, pan and pitch of the source.
	ERR_FAIL_COND(!isfinite(p_value));
	source->params[p_param] = p_value;
}

float SpatialSound2DServerSW::source_get_param(RID p_source, SourceParam p_param) const {
	ERR_FAIL_INDEX_V(p_param, SOURCE_PARAM_MAX, 0);
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND_V(!source, 0);
	return source->params[p_param];
}

void SpatialSound2DServerSW::source_set_audio_stream(RID p_source, AudioServer::AudioStream *p_stream) {
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	AudioServer::get_singleton()->lock();
	{
		_THREAD_SAFE_METHOD_
		source->stream = p_stream;
		if (p_stream) {
			streaming_sources.insert(source);
			active_voices.insert(ActiveVoice(source, VOICE_IS_STREAM));
			source->stream_data.clear_filters();
			p_stream->set_mix_rate(AudioServer::get_singleton()->get_default_mix_rate());
		} else {
			streaming_sources.erase(source);
			active_voices.erase(ActiveVoice(source, VOICE_IS_STREAM));
		}
	}
	AudioServer::get_singleton()->unlock();
}

SpatialSound2DServer::SourceVoiceID SpatialSound2DServerSW::source_play_sample(RID p_source, RID p_sample, int p_mix_rate, int p_voice) {
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND_V(!source, SOURCE_INVALID_VOICE);
	int to_play = p_voice;
	if (to_play == SOURCE_NEXT_VOICE) {
		to_play = source->last_voice + 1;
		if (to_play >= source->voices.size())
			to_play = 0;
	}
	ERR_FAIL_INDEX_V(to_play, source->voices.size(), SOURCE_INVALID_VOICE);
	Source::Voice &v = source->voices[to_play];
	v.restart = true;
	v.sample_rid = p_sample;
	v.sample_mix_rate = p_mix_rate;
	v.pitch_scale = 1.0;
	v.volume_scale = 0.0;
	source->last_voice = to_play;
	active_voices.insert(ActiveVoice(source, to_play));
	return to_play;
}

void SpatialSound2DServerSW::source_voice_set_pitch_scale(RID p_source, SourceVoiceID p_voice, float p_pitch_scale) {
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	ERR_FAIL_INDEX(p_voice, source->voices.size());
	source->voices[p_voice].pitch_scale = p_pitch_scale;
}

void SpatialSound2DServerSW::source_voice_set_volume_scale_db(RID p_source, SourceVoiceID p_voice, float p_volume) {
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	ERR_FAIL_INDEX(p_voice, source->voices.size());
	ERR_FAIL_COND(!isfinite(p_volume));
	source->voices[p_voice].volume_scale = p_volume;
}

bool SpatialSound2DServerSW::source_is_voice_active(RID p_source, SourceVoiceID p_voice) const {
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND_V(!source, false);
	ERR_FAIL_INDEX_V(p_voice, source->voices.size(), false);
	return source->voices[p_voice].active || source->voices[p_voice].restart;
}

void SpatialSound2DServerSW::source_stop_voice(RID p_source, SourceVoiceID p_voice) {
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	ERR_FAIL_INDEX(p_voice, source->voices.size());
	Source::Voice &v = source->voices[p_voice];
	if (v.active)
		AudioServer::get_singleton()->voice_stop(v.voice_rid);
	v.active = false;
	v.restart = false;
	active_voices.erase(ActiveVoice(source, p_voice));
}

// ---- listeners ----

RID SpatialSound2DServerSW::listener_create() {
	return listener_owner.make_rid(memnew(Listener));
}

void SpatialSound2DServerSW::listener_set_space(RID p_listener, RID p_space) {
	Listener *listener = listener_owner.get(p_listener);
	ERR_FAIL_COND(!listener);
	if (listener->space.is_valid()) {
		Space *lspace = space_owner.get(listener->space);
		ERR_FAIL_COND(!lspace);
		lspace->listeners.erase(p_listener);
	}
	listener->space = RID();
	if (!p_space.is_valid())
		return;
	Space *space = space_owner.get(p_space);
	ERR_FAIL_COND(!space);
	listener->space = p_space;
	space->listeners.insert(p_listener);
}

void SpatialSound2DServerSW::listener_set_transform(RID p_listener, const Matrix32 &p_transform) {
	Listener *listener = listener_owner.get(p_listener);
	ERR_FAIL_COND(!listener);
	ERR_FAIL_COND(!ss2d_transform_is_finite(p_transform));
	listener->transform = p_transform;
	listener->transform.orthonormalize();
}

Matrix32 SpatialSound2DServerSW::listener_get_transform(RID p_listener) const {
	Listener *listener = listener_owner.get(p_listener);
	ERR_FAIL_COND_V(!listener, Matrix32());
	return listener->transform;
}

void SpatialSound2DServerSW::listener_set_param(RID p_listener, ListenerParam p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, LISTENER_PARAM_MAX);
	Listener *listener = listener_owner.get(p_listener);
	ERR_FAIL_COND(!listener);
	ERR_FAIL_COND(!isfinite(p_value));
	listener->params[p_param] = p_value;
}

float SpatialSound2DServerSW::listener_get_param(RID p_listener, ListenerParam p_param) const {
	ERR_FAIL_INDEX_V(p_param, LISTENER_PARAM_MAX, 0);
	Listener *listener = listener_owner.get(p_listener);
	ERR_FAIL_COND_V(!listener, 0);
	return listener->params[p_param];
}

// ---- free and lifecycle ----

void SpatialSound2DServerSW::free(RID p_id) {
	if (space_owner.owns(p_id)) {
		Space *space = space_owner.get(p_id);
		free(space->default_room);
		while (space->listeners.size())
			listener_set_space(space->listeners.front()->get(), RID());
		while (space->sources.size())
			free(space->sources.front()->get());
		while (space->rooms.size())
			room_set_space(space->rooms.front()->get(), RID());
		space_owner.free(p_id);
		memdelete(space);
	} else if (source_owner.owns(p_id)) {
		Source *source = source_owner.get(p_id);
		if (source->stream)
			source_set_audio_stream(p_id, nullptr);
		Space *space = space_owner.get(source->space);
		ERR_FAIL_COND(!space);
		space->sources.erase(p_id);
		for (int i = 0; i < source->voices.size(); i++)
			active_voices.erase(ActiveVoice(source, i));
		source_owner.free(p_id);
		memdelete(source);
	} else if (listener_owner.owns(p_id)) {
		Listener *listener = listener_owner.get(p_id);
		if (listener->space.is_valid()) {
			Space *space = space_owner.get(listener->space);
			ERR_FAIL_COND(!space);
			space->listeners.erase(p_id);
		}
		listener_owner.free(p_id);
		memdelete(listener);
	} else if (room_owner.owns(p_id)) {
		Room *room = room_owner.get(p_id);
		if (room->space.is_valid()) {
			Space *space = space_owner.get(room->space);
			ERR_FAIL_COND(!space);
			space->rooms.erase(p_id);
		}
		room_owner.free(p_id);
		memdelete(room);
	} else {
		ERR_PRINT("Attempt to free invalid ID");
	}
}

void SpatialSound2DServerSW::init() {
	internal_buffer = memnew_arr(int32_t, INTERNAL_BUFFER_SIZE * INTERNAL_BUFFER_MAX_CHANNELS);
	internal_buffer_channels = AudioServer::get_singleton()->get_default_channel_count();
	internal_audio_stream = memnew(InternalAudioStream);
	internal_audio_stream->owner = this;
	internal_audio_stream_rid = AudioServer::get_singleton()->audio_stream_create(internal_audio_stream);
	AudioServer::get_singleton()->stream_set_active(internal_audio_stream_rid, true);
}

void SpatialSound2DServerSW::_clean_up_owner(RID_OwnerBase *p_owner, const char *p_area) {
	List<RID> rids;
	p_owner->get_owned_list(&rids);
	for (List<RID>::Element *E = rids.front(); E; E = E->next()) {
		if (OS::get_singleton()->is_stdout_verbose())
			print_line("Leaked RID (" + itos(E->get().get_id()) + ") of type " + String(p_area));
		free(E->get());
	}
}

void SpatialSound2DServerSW::finish() {
	AudioServer::get_singleton()->free(internal_audio_stream_rid);
	internal_audio_stream_rid = RID();
	memdelete(internal_audio_stream);
	internal_audio_stream = nullptr;
	_clean_up_owner(&source_owner, "Source");
	_clean_up_owner(&listener_owner, "Listener");
	_clean_up_owner(&room_owner, "Room");
	_clean_up_owner(&space_owner, "Space");
	memdelete_arr(internal_buffer);
	internal_buffer = nullptr;
}
