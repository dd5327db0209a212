/*************************************************************************/
/*  spatial_sound_server_common_sw.h                                     */
/*************************************************************************/
// What the software 3D and 2D positional sound servers share: sources with
// their sample voices and stream, listeners, the active-voice set, the
// internal AudioServer stream that mixes the stream sources, init and
// finish. Each server adds its spaces and rooms, free and the per-frame
// update, and names its world in a traits record:
//   Interface ..... SpatialSoundServer or SpatialSound2DServer
//   Xform, Vec .... Transform and Vector3, or Matrix32 and Vector2
//   Space, Room ... the server's records of those
//   SOURCE_PARAMS, LISTENER_PARAMS, source_defaults, listener_defaults
//   is_finite(Xform), orthonormalize(Xform&)
//   source_transform_refusal, listener_transform_refusal (report texts)
//
// A sample voice owns one AudioServer voice for its whole life. The update
// starts and steers it; source_play_sample only marks it to (re)start.
//
// Threads: every public operation is the main thread's (the sound nodes,
// worlds and viewports call them from the tree, and the update walks what
// they change without a lock); from any other thread it refuses with a
// report and changes nothing. Only the internal stream runs elsewhere: its
// mix on the driver's thread, its update on the audio server's update
// thread. Locks: source_set_audio_stream takes the audio lock, then the
// server's mutex, and changes the source's stream only with both held; the
// mix relies on the audio lock, the stream update pass on the mutex.

#ifndef VARLO_SERVERS_SPATIAL_SOUND_SPATIAL_SOUND_SERVER_COMMON_SW_H
#define VARLO_SERVERS_SPATIAL_SOUND_SPATIAL_SOUND_SERVER_COMMON_SW_H

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/os/thread_safe.h"
#include "core/print_string.h"
#include "core/set.h"
#include "core/vector.h"
#include "servers/spatial_sound/spatial_stream_mix.h"

#include <float.h>
#include <math.h>
#include <string.h>

template <class T>
class SpatialSoundServerCommonSW : public T::Interface {
protected:
	typedef typename T::Interface Interface;
	typedef typename T::Xform Xform;
	typedef typename T::Vec Vec;
	typedef typename T::Space Space;
	typedef typename T::Room Room;
	typedef typename Interface::RoomParam RoomParam;
	typedef typename Interface::SourceParam SourceParam;
	typedef typename Interface::ListenerParam ListenerParam;
	typedef typename Interface::RoomReverb RoomReverb;
	typedef typename Interface::SourceVoiceID SourceVoiceID;

	static constexpr int ROOM_PARAM_MAX = T::ROOM_PARAMS;
	static constexpr int SOURCE_PARAM_MAX = T::SOURCE_PARAMS;
	static constexpr int LISTENER_PARAM_MAX = T::LISTENER_PARAMS;
	static constexpr int SOURCE_INVALID_VOICE = -1;
	static constexpr int SOURCE_NEXT_VOICE = -2;
	static constexpr typename Interface::RoomReverb ROOM_REVERB_SMALL = Interface::ROOM_REVERB_SMALL;

public:
	enum {
		INTERNAL_BUFFER_SIZE = SPATIAL_STREAM_BUFFER_FRAMES,
		INTERNAL_BUFFER_MAX_CHANNELS = SPATIAL_STREAM_BUFFER_CHANNELS,
		VOICE_IS_STREAM = -1
	};

protected:
	// The server's mutex: after the audio lock and the audio server's
	// mutex, before a stream's (the audio lock order, audio_server_sw.h).
	_THREAD_SAFE_CLASS_

	class InternalAudioStream : public AudioServer::AudioStream {
	public:
		SpatialSoundServerCommonSW *owner = nullptr;
		virtual int get_channel_count() const override { return AudioServer::get_singleton()->get_default_channel_count(); }
		virtual void set_mix_rate(int p_rate) override {}
		virtual bool mix(int32_t *p_buffer, int p_frames) override { return owner->internal_buffer_mix(p_buffer, p_frames); }
		virtual void update() override { owner->_update_sources(); }
	};

	struct Source {
		SpatialStreamData stream_data;

		struct Voice {
			RID voice_rid;
			RID sample_rid;
			bool active = false;
			bool restart = false;
			float pitch_scale = 1.0;
			float volume_scale = 0.0;
			int sample_mix_rate = 0;
			float last_volume = 0;
			float last_filter_gain = 0;
			float last_filter_cutoff = 0;
			Vec last_panning;
			int last_mix_rate = 0;
			RoomReverb last_reverb_room = Interface::ROOM_REVERB_HALL;
			float last_reverb_send = 0;
			Voice() { voice_rid = AudioServer::get_singleton()->voice_create(); }
			// A copy owns a voice of its own.
			Voice(const Voice &p_other) :
					sample_rid(p_other.sample_rid) { voice_rid = AudioServer::get_singleton()->voice_create(); }
			Voice &operator=(const Voice &p_other) {
				sample_rid = p_other.sample_rid;
				return *this;
			}
			~Voice() { AudioServer::get_singleton()->free(voice_rid); }
		};

		RID space;
		Xform transform;
		float params[T::SOURCE_PARAMS];
		AudioServer::AudioStream *stream = nullptr;
		Vector<Voice> voices;
		int last_voice = 0;
		Source() {
			for (int i = 0; i < T::SOURCE_PARAMS; i++)
				params[i] = T::source_defaults[i];
			voices.resize(1);
		}
	};

	struct Listener {
		RID space;
		Xform transform;
		float params[T::LISTENER_PARAMS];
		Listener() {
			for (int i = 0; i < T::LISTENER_PARAMS; i++)
				params[i] = T::listener_defaults[i];
		}
	};

	struct ActiveVoice {
		Source *source;
		int voice;
		// Streams first, then every source's voice 0, then voice 1...
		bool operator<(const ActiveVoice &p_other) const { return voice == p_other.voice ? source < p_other.source : voice < p_other.voice; }
		ActiveVoice(Source *p_source = nullptr, int p_voice = 0) :
				source(p_source),
				voice(p_voice) {}
	};

	InternalAudioStream *internal_audio_stream = nullptr;
	RID internal_audio_stream_rid;
	int32_t *internal_buffer = nullptr;
	int internal_buffer_channels = 0;

	mutable RID_Owner<Space> space_owner;
	mutable RID_Owner<Room> room_owner;
	mutable RID_Owner<Source> source_owner;
	mutable RID_Owner<Listener> listener_owner;

	Set<Source *> streaming_sources;
	Set<ActiveVoice> active_voices;

	// The free of a space, a source or a listener; false when p_id is none
	// of them. A space takes its default room and its sources with it and
	// leaves its other rooms and its listeners in no space.
	bool _free_space_source_or_listener(RID p_id);
	void _clean_up_owner(RID_OwnerBase *p_owner, const char *p_area);
	// A room RID, or a space's default room (reports nothing).
	RID _room_or_default(RID p_room) const;
	// The length of p_v: the float one while it is finite; beyond (a square
	// past the float range, from about 1.8e19 on) worked out in double and
	// held at the largest float. An infinite distance made every listener's
	// share of the summed distances NaN, and NaN reached the voice.
	static float _length(const Vec &p_v);
	// p_v over its length, as normalized() gives it while the length is
	// finite; the zero vector when p_v points nowhere a float can say.
	static Vec _direction(const Vec &p_v);
	// p_distance's share of the summed distances: in float while the float
	// sum p_total is finite, else of the sum kept in double.
	static float _share(float p_distance, float p_total, double p_total_wide) {
		return isfinite(p_total) ? p_distance / p_total : (float)(p_distance / p_total_wide);
	}
	// The pitch of a voice, or 0 when it cannot be played: not positive,
	// not a number or above the highest rate a voice takes.
	static int _mix_rate(float p_rate);
	// The distance law: 1 up to p_min, falling as a power of the way left
	// to p_max, 0 beyond; none at all for a p_max of 0 or less. Clamps
	// r_distance to the range it used; equal limits leave no range to fade
	// over, so inside them the source is heard whole.
	static float _distance_attenuation(float &r_distance, float p_min, float p_max, float p_exp);
	// The high shelf's gain: the floor in dB scaled by how much of the
	// attenuation (raised to p_ratio_exp) is missing.
	static float _absorption(float p_attenuation, float p_floor_db, float p_ratio_exp);
	// A voice's update once its values are worked out. A pitch that cannot
	// play (p_mix_rate 0) is reported and sends nothing, not even a pending
	// play, and a voice that sounds is stopped: false, retire it. Otherwise
	// a pending play is sent first, then each value that changed since the
	// last update (p_pan, p_depth and p_height are what the pan takes); false
	// once its sample has played out.
	bool _send_voice(typename Source::Voice &v, float p_volume, int p_mix_rate, float p_filter_gain, float p_filter_cutoff, const Vec &p_panning, float p_pan, float p_depth, float p_height, RoomReverb p_reverb_room, float p_reverb_send);
	// Retires the entries collected by an update: their voices go idle.
	void _disable_voices(const List<ActiveVoice> &p_to_disable);
	// On the stream update thread, through the internal stream.
	void _update_sources();
	// On the mixing thread, through the internal stream.
	bool internal_buffer_mix(int32_t *p_buffer, int p_frames);

public:
	// A space always holds a default room of its own.
	virtual RID space_create() override;

	virtual RID room_create() override;
	virtual RID room_get_space(RID p_room) const override;
	// The settings below also take a space, meaning its default room (but
	// the level only a room).
	virtual void room_set_param(RID p_room, RoomParam p_param, float p_value) override;
	virtual float room_get_param(RID p_room, RoomParam p_param) const override;
	virtual void room_set_reverb(RID p_room, RoomReverb p_reverb) override;
	virtual RoomReverb room_get_reverb(RID p_room) const override;
	virtual void room_set_level(RID p_room, int p_level) override;
	virtual int room_get_level(RID p_room) const override;
	virtual void room_set_force_params_to_all_sources(RID p_room, bool p_force) override;
	virtual bool room_is_forcing_params_to_all_sources(RID p_room) const override;

	virtual RID source_create(RID p_space) override;
	// A transform with a NaN or infinite value is refused, here and for
	// listeners.
	virtual void source_set_transform(RID p_source, const Xform &p_transform) override;
	virtual Xform source_get_transform(RID p_source) const override;
	virtual void source_set_polyphony(RID p_source, int p_voice_count) override;
	virtual int source_get_polyphony(RID p_source) const override;
	// Non-finite values are refused, here and for voices and listeners.
	virtual void source_set_param(RID p_source, SourceParam p_param, float p_value) override;
	virtual float source_get_param(RID p_source, SourceParam p_param) const override;
	virtual void source_set_audio_stream(RID p_source, AudioServer::AudioStream *p_stream) override;
	virtual SourceVoiceID source_play_sample(RID p_source, RID p_sample, int p_mix_rate, int p_voice = -2) override;
	virtual void source_voice_set_pitch_scale(RID p_source, SourceVoiceID p_voice, float p_pitch_scale) override;
	virtual void source_voice_set_volume_scale_db(RID p_source, SourceVoiceID p_voice, float p_volume) override;
	virtual bool source_is_voice_active(RID p_source, SourceVoiceID p_voice) const override;
	virtual void source_stop_voice(RID p_source, SourceVoiceID p_voice) override;

	virtual RID listener_create() override;
	virtual void listener_set_space(RID p_listener, RID p_space) override;
	virtual void listener_set_transform(RID p_listener, const Xform &p_transform) override;
	virtual Xform listener_get_transform(RID p_listener) const override;
	virtual void listener_set_param(RID p_listener, ListenerParam p_param, float p_value) override;
	virtual float listener_get_param(RID p_listener, ListenerParam p_param) const override;

	virtual void init() override;
	virtual void finish() override;
};

// ---- inline bodies ----

template <class T>
RID SpatialSoundServerCommonSW<T>::_room_or_default(RID p_room) const {
	if (space_owner.owns(p_room))
		return space_owner.get(p_room)->default_room;
	return p_room;
}

// The squared length in double, for vectors too long for the float one.
static inline double ss_length_squared_double(const Vector3 &p_v) {
	return (double)p_v.x * p_v.x + (double)p_v.y * p_v.y + (double)p_v.z * p_v.z;
}

static inline double ss_length_squared_double(const Vector2 &p_v) {
	return (double)p_v.x * p_v.x + (double)p_v.y * p_v.y;
}

template <class T>
float SpatialSoundServerCommonSW<T>::_length(const Vec &p_v) {
	const float l = p_v.length();
	if (isfinite(l))
		return l;
	const double d = sqrt(ss_length_squared_double(p_v));
	return d < (double)FLT_MAX ? (float)d : FLT_MAX;
}

template <class T>
typename T::Vec SpatialSoundServerCommonSW<T>::_direction(const Vec &p_v) {
	if (isfinite(p_v.length()))
		return p_v.normalized();
	if (!isfinite(ss_length_squared_double(p_v)))
		return Vec();
	// Scaled by 2^-80, exactly: the float length is then finite.
	return (p_v * (float)(1.0 / 1208925819614629174706176.0)).normalized();
}

template <class T>
int SpatialSoundServerCommonSW<T>::_mix_rate(float p_rate) {
	if (!(p_rate >= 1.0f) || p_rate > (float)AudioServer::MAX_VOICE_MIX_RATE)
		return 0;
	return (int)p_rate;
}

template <class T>
RID SpatialSoundServerCommonSW<T>::space_create() {
	ERR_FAIL_COND_V(!audio_on_main_thread(), RID());
	Space *space = memnew(Space);
	RID space_rid = space_owner.make_rid(space);
	space->default_room = room_create();
	this->room_set_space(space->default_room, space_rid);
	return space_rid;
}

template <class T>
RID SpatialSoundServerCommonSW<T>::room_create() {
	ERR_FAIL_COND_V(!audio_on_main_thread(), RID());
	return room_owner.make_rid(memnew(Room));
}

template <class T>
RID SpatialSoundServerCommonSW<T>::room_get_space(RID p_room) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), RID());
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, RID());
	return room->space;
}

template <class T>
void SpatialSoundServerCommonSW<T>::room_set_param(RID p_room, RoomParam p_param, float p_value) {
	ERR_FAIL_COND(!audio_on_main_thread());
	RID rid = _room_or_default(p_room);
	ERR_FAIL_INDEX(p_param, ROOM_PARAM_MAX);
	Room *room = room_owner.get(rid);
	ERR_FAIL_COND(!room);
	ERR_FAIL_COND(!isfinite(p_value));
	room->params[p_param] = p_value;
}

template <class T>
float SpatialSoundServerCommonSW<T>::room_get_param(RID p_room, RoomParam p_param) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	RID rid = _room_or_default(p_room);
	ERR_FAIL_INDEX_V(p_param, ROOM_PARAM_MAX, 0);
	Room *room = room_owner.get(rid);
	ERR_FAIL_COND_V(!room, 0);
	return room->params[p_param];
}

template <class T>
void SpatialSoundServerCommonSW<T>::room_set_reverb(RID p_room, RoomReverb p_reverb) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	room->reverb = p_reverb;
}

template <class T>
typename T::Interface::RoomReverb SpatialSoundServerCommonSW<T>::room_get_reverb(RID p_room) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), ROOM_REVERB_SMALL);
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, ROOM_REVERB_SMALL);
	return room->reverb;
}

template <class T>
void SpatialSoundServerCommonSW<T>::room_set_level(RID p_room, int p_level) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	room->level = p_level;
}

template <class T>
int SpatialSoundServerCommonSW<T>::room_get_level(RID p_room) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, 0);
	return room->level;
}

template <class T>
void SpatialSoundServerCommonSW<T>::room_set_force_params_to_all_sources(RID p_room, bool p_force) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	room->override_other_sources = p_force;
}

template <class T>
bool SpatialSoundServerCommonSW<T>::room_is_forcing_params_to_all_sources(RID p_room) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, false);
	return room->override_other_sources;
}

template <class T>
RID SpatialSoundServerCommonSW<T>::source_create(RID p_space) {
	ERR_FAIL_COND_V(!audio_on_main_thread(), RID());
	Space *space = space_owner.get(p_space);
	ERR_FAIL_COND_V(!space, RID());
	Source *source = memnew(Source);
	source->space = p_space;
	RID rid = source_owner.make_rid(source);
	space->sources.insert(rid);
	return rid;
}

template <class T>
void SpatialSoundServerCommonSW<T>::source_set_transform(RID p_source, const Xform &p_transform) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	ERR_FAIL_COND(!T::is_finite(p_transform));
	source->transform = p_transform;
	source->transform.orthonormalize();
}

template <class T>
typename T::Xform SpatialSoundServerCommonSW<T>::source_get_transform(RID p_source) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), Xform());
	Source *source = source_owner.get(p_source);
	if (unlikely(!source)) {
		ERR_PRINT(T::source_transform_refusal);
		return Xform();
	}
	return source->transform;
}

template <class T>
void SpatialSoundServerCommonSW<T>::source_set_polyphony(RID p_source, int p_voice_count) {
	ERR_FAIL_COND(!audio_on_main_thread());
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

template <class T>
int SpatialSoundServerCommonSW<T>::source_get_polyphony(RID p_source) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), -1);
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND_V(!source, -1);
	return source->voices.size();
}

template <class T>
void SpatialSoundServerCommonSW<T>::source_set_param(RID p_source, SourceParam p_param, float p_value) {
	ERR_FAIL_COND(!audio_on_main_thread());
	ERR_FAIL_INDEX(p_param, SOURCE_PARAM_MAX);
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	// A NaN would reach every volume, pan and pitch of the source.
	ERR_FAIL_COND(!isfinite(p_value));
	source->params[p_param] = p_value;
}

template <class T>
float SpatialSoundServerCommonSW<T>::source_get_param(RID p_source, SourceParam p_param) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	ERR_FAIL_INDEX_V(p_param, SOURCE_PARAM_MAX, 0);
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND_V(!source, 0);
	return source->params[p_param];
}

template <class T>
void SpatialSoundServerCommonSW<T>::source_set_audio_stream(RID p_source, AudioServer::AudioStream *p_stream) {
	ERR_FAIL_COND(!audio_on_main_thread());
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

template <class T>
typename T::Interface::SourceVoiceID SpatialSoundServerCommonSW<T>::source_play_sample(RID p_source, RID p_sample, int p_mix_rate, int p_voice) {
	ERR_FAIL_COND_V(!audio_on_main_thread(), SOURCE_INVALID_VOICE);
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND_V(!source, SOURCE_INVALID_VOICE);
	int to_play = p_voice;
	if (to_play == SOURCE_NEXT_VOICE) {
		to_play = source->last_voice + 1;
		if (to_play >= source->voices.size())
			to_play = 0;
	}
	ERR_FAIL_INDEX_V(to_play, source->voices.size(), SOURCE_INVALID_VOICE);
	typename Source::Voice &v = source->voices[to_play];
	v.restart = true;
	v.sample_rid = p_sample;
	v.sample_mix_rate = p_mix_rate;
	v.pitch_scale = 1.0;
	v.volume_scale = 0.0;
	source->last_voice = to_play;
	active_voices.insert(ActiveVoice(source, to_play));
	return to_play;
}

template <class T>
void SpatialSoundServerCommonSW<T>::source_voice_set_pitch_scale(RID p_source, SourceVoiceID p_voice, float p_pitch_scale) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	ERR_FAIL_INDEX(p_voice, source->voices.size());
	ERR_FAIL_COND(!isfinite(p_pitch_scale));
	source->voices[p_voice].pitch_scale = p_pitch_scale;
}

template <class T>
void SpatialSoundServerCommonSW<T>::source_voice_set_volume_scale_db(RID p_source, SourceVoiceID p_voice, float p_volume) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	ERR_FAIL_INDEX(p_voice, source->voices.size());
	ERR_FAIL_COND(!isfinite(p_volume));
	source->voices[p_voice].volume_scale = p_volume;
}

template <class T>
bool SpatialSoundServerCommonSW<T>::source_is_voice_active(RID p_source, SourceVoiceID p_voice) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND_V(!source, false);
	ERR_FAIL_INDEX_V(p_voice, source->voices.size(), false);
	return source->voices[p_voice].active || source->voices[p_voice].restart;
}

template <class T>
void SpatialSoundServerCommonSW<T>::source_stop_voice(RID p_source, SourceVoiceID p_voice) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Source *source = source_owner.get(p_source);
	ERR_FAIL_COND(!source);
	ERR_FAIL_INDEX(p_voice, source->voices.size());
	typename Source::Voice &v = source->voices[p_voice];
	if (v.active)
		AudioServer::get_singleton()->voice_stop(v.voice_rid);
	v.active = false;
	v.restart = false;
	active_voices.erase(ActiveVoice(source, p_voice));
}

template <class T>
RID SpatialSoundServerCommonSW<T>::listener_create() {
	ERR_FAIL_COND_V(!audio_on_main_thread(), RID());
	return listener_owner.make_rid(memnew(Listener));
}

template <class T>
void SpatialSoundServerCommonSW<T>::listener_set_space(RID p_listener, RID p_space) {
	ERR_FAIL_COND(!audio_on_main_thread());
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

template <class T>
void SpatialSoundServerCommonSW<T>::listener_set_transform(RID p_listener, const Xform &p_transform) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Listener *listener = listener_owner.get(p_listener);
	ERR_FAIL_COND(!listener);
	ERR_FAIL_COND(!T::is_finite(p_transform));
	listener->transform = p_transform;
	listener->transform.orthonormalize();
}

template <class T>
typename T::Xform SpatialSoundServerCommonSW<T>::listener_get_transform(RID p_listener) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), Xform());
	Listener *listener = listener_owner.get(p_listener);
	if (unlikely(!listener)) {
		ERR_PRINT(T::listener_transform_refusal);
		return Xform();
	}
	return listener->transform;
}

template <class T>
void SpatialSoundServerCommonSW<T>::listener_set_param(RID p_listener, ListenerParam p_param, float p_value) {
	ERR_FAIL_COND(!audio_on_main_thread());
	ERR_FAIL_INDEX(p_param, LISTENER_PARAM_MAX);
	Listener *listener = listener_owner.get(p_listener);
	ERR_FAIL_COND(!listener);
	ERR_FAIL_COND(!isfinite(p_value));
	listener->params[p_param] = p_value;
}

template <class T>
float SpatialSoundServerCommonSW<T>::listener_get_param(RID p_listener, ListenerParam p_param) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	ERR_FAIL_INDEX_V(p_param, LISTENER_PARAM_MAX, 0);
	Listener *listener = listener_owner.get(p_listener);
	ERR_FAIL_COND_V(!listener, 0);
	return listener->params[p_param];
}

template <class T>
bool SpatialSoundServerCommonSW<T>::_free_space_source_or_listener(RID p_id) {
	if (space_owner.owns(p_id)) {
		Space *space = space_owner.get(p_id);
		this->free(space->default_room);
		while (space->listeners.size())
			listener_set_space(space->listeners.front()->get(), RID());
		while (space->sources.size())
			this->free(space->sources.front()->get());
		while (space->rooms.size())
			this->room_set_space(space->rooms.front()->get(), RID());
		space_owner.free(p_id);
		memdelete(space);
		return true;
	}
	if (source_owner.owns(p_id)) {
		Source *source = source_owner.get(p_id);
		if (source->stream)
			source_set_audio_stream(p_id, nullptr);
		Space *space = space_owner.get(source->space);
		ERR_FAIL_COND_V(!space, true);
		space->sources.erase(p_id);
		for (int i = 0; i < source->voices.size(); i++)
			active_voices.erase(ActiveVoice(source, i));
		source_owner.free(p_id);
		memdelete(source);
		return true;
	}
	if (listener_owner.owns(p_id)) {
		Listener *listener = listener_owner.get(p_id);
		if (listener->space.is_valid()) {
			Space *space = space_owner.get(listener->space);
			ERR_FAIL_COND_V(!space, true);
			space->listeners.erase(p_id);
		}
		listener_owner.free(p_id);
		memdelete(listener);
		return true;
	}
	return false;
}

template <class T>
void SpatialSoundServerCommonSW<T>::init() {
	ERR_FAIL_COND(!audio_on_main_thread());
	internal_buffer = memnew_arr(int32_t, INTERNAL_BUFFER_SIZE * INTERNAL_BUFFER_MAX_CHANNELS);
	internal_buffer_channels = AudioServer::get_singleton()->get_default_channel_count();
	internal_audio_stream = memnew(InternalAudioStream);
	internal_audio_stream->owner = this;
	internal_audio_stream_rid = AudioServer::get_singleton()->audio_stream_create(internal_audio_stream);
	AudioServer::get_singleton()->stream_set_active(internal_audio_stream_rid, true);
}

template <class T>
void SpatialSoundServerCommonSW<T>::_clean_up_owner(RID_OwnerBase *p_owner, const char *p_area) {
	List<RID> rids;
	p_owner->get_owned_list(&rids);
	for (List<RID>::Element *E = rids.front(); E; E = E->next()) {
		if (OS::get_singleton()->is_stdout_verbose())
			print_line("Leaked RID (" + itos(E->get().get_id()) + ") of type " + String(p_area));
		this->free(E->get());
	}
}

template <class T>
void SpatialSoundServerCommonSW<T>::finish() {
	ERR_FAIL_COND(!audio_on_main_thread());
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

template <class T>
float SpatialSoundServerCommonSW<T>::_distance_attenuation(float &r_distance, float p_min, float p_max, float p_exp) {
	if (!(p_max > 0))
		return 1;
	if (r_distance < p_min)
		r_distance = p_min;
	else if (r_distance > p_max)
		r_distance = p_max;
	float span = p_max - p_min;
	float fraction = span > 0 ? (r_distance - p_min) / span : 0.0f;
	float e = p_exp < 0.001f ? 0.001f : (p_exp > 16.0f ? 16.0f : p_exp);
	return (float)pow(1.0 - fraction, (double)e);
}

template <class T>
float SpatialSoundServerCommonSW<T>::_absorption(float p_attenuation, float p_floor_db, float p_ratio_exp) {
	return (float)Math::db2linear(Math::lerp(p_floor_db, 0.0f, (float)pow((double)p_attenuation, (double)p_ratio_exp)));
}

template <class T>
bool SpatialSoundServerCommonSW<T>::_send_voice(typename Source::Voice &v, float p_volume, int p_mix_rate, float p_filter_gain, float p_filter_cutoff, const Vec &p_panning, float p_pan, float p_depth, float p_height, RoomReverb p_reverb_room, float p_reverb_send) {
	AudioServer *as = AudioServer::get_singleton();
	// Checked before anything is sent: a play sent first would sound on at
	// the mixer's defaults, and a voice retired while it sounds could no
	// longer be stopped.
	if (p_mix_rate <= 0) {
		ERR_PRINT("Invalid mix rate for voice (0) check for invalid pitch_scale param.");
		if (v.active)
			as->voice_stop(v.voice_rid);
		return false;
	}
	// A gain that is no number (a dB scale past the float range) would be
	// refused by the server at every frame: it is silence instead.
	if (!isfinite(p_volume))
		p_volume = 0;
	if (!isfinite(p_reverb_send))
		p_reverb_send = 0;
	if (v.restart)
		as->voice_play(v.voice_rid, v.sample_rid);
	if (v.restart || p_volume != v.last_volume)
		as->voice_set_volume(v.voice_rid, p_volume);
	if (v.restart || p_mix_rate != v.last_mix_rate)
		as->voice_set_mix_rate(v.voice_rid, p_mix_rate);
	if (v.restart || p_filter_gain != v.last_filter_gain || p_filter_cutoff != v.last_filter_cutoff)
		as->voice_set_filter(v.voice_rid, AudioServer::FILTER_HIGH_SHELF, p_filter_cutoff, 1.0, p_filter_gain);
	if (v.restart || p_panning != v.last_panning)
		as->voice_set_pan(v.voice_rid, p_pan, p_depth, p_height);
	if (v.restart || p_reverb_room != v.last_reverb_room || p_reverb_send != v.last_reverb_send)
		as->voice_set_reverb(v.voice_rid, (AudioServer::ReverbRoomType)p_reverb_room, p_reverb_send);

	v.last_volume = p_volume;
	v.last_mix_rate = p_mix_rate;
	v.last_filter_gain = p_filter_gain;
	v.last_filter_cutoff = p_filter_cutoff;
	v.last_panning = p_panning;
	v.last_reverb_room = p_reverb_room;
	v.last_reverb_send = p_reverb_send;
	v.restart = false;
	v.active = true;
	return as->voice_is_active(v.voice_rid);
}

template <class T>
void SpatialSoundServerCommonSW<T>::_disable_voices(const List<ActiveVoice> &p_to_disable) {
	for (const typename List<ActiveVoice>::Element *E = p_to_disable.front(); E; E = E->next()) {
		const ActiveVoice &av = E->get();
		if (av.voice >= 0) {
			typename Source::Voice &v = av.source->voices[av.voice];
			v.active = false;
			v.restart = false;
		}
		active_voices.erase(av);
	}
}

template <class T>
void SpatialSoundServerCommonSW<T>::_update_sources() {
	_THREAD_SAFE_METHOD_
	for (typename Set<Source *>::Element *E = streaming_sources.front(); E; E = E->next()) {
		Source *s = E->get();
		ERR_CONTINUE(!s->stream);
		s->stream->update();
	}
}

template <class T>
bool SpatialSoundServerCommonSW<T>::internal_buffer_mix(int32_t *p_buffer, int p_frames) {
	if (streaming_sources.size() == 0)
		return false;
	const int out_channels = internal_buffer_channels;
	if (out_channels != 2 && out_channels != 4)
		return false;
	// Every source adds into the same frames: they start silent.
	memset(p_buffer, 0, sizeof(int32_t) * p_frames * out_channels);
	bool wrote = false;
	for (typename Set<Source *>::Element *E = streaming_sources.front(); E; E = E->next()) {
		Source *s = E->get();
		ERR_CONTINUE(!s->stream);
		if (spatial_stream_mix(s->stream, s->stream_data, internal_buffer, p_buffer, p_frames, out_channels))
			wrote = true;
	}
	return wrote;
}

#endif // VARLO_SERVERS_SPATIAL_SOUND_SPATIAL_SOUND_SERVER_COMMON_SW_H
