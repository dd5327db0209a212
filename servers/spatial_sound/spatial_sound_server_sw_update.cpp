/*************************************************************************/
/*  spatial_sound_server_sw_update.cpp                                   */
/*************************************************************************/
// The per-frame update of SpatialSoundServerSW.
//
// update, for every playing voice or stream (S, i):
//   the room of S (highest level among the rooms whose region holds S, else
//   the space's default room) -> each listener of the space weighted by its
//   share of the summed distances: distance attenuation, high-frequency
//   absorption with the emission and reception cones, panning -> the room's
//   pitch, volume and reverb -> a voice sends what changed; a stream keeps
//   the values for the mix.

#include "servers/spatial_sound/spatial_sound_server_sw.h"

#include "core/error_macros.h"
#include "core/list.h"
#include "core/math/math_funcs.h"

#include <math.h>

// The gain of a cone: 0 dB inside p_angle degrees of the axis, falling along
// a quarter sine to p_attenuation dB straight behind.
static float ss_cone_attenuation(float p_cosine, float p_angle, float p_attenuation) {
	float listener_ang = (float)(Math::rad2deg(acos((double)p_cosine)) - p_angle);
	if (listener_ang > 0 && p_angle < 180.0) {
		listener_ang /= (180.0 - p_angle);
		return (float)Math::db2linear(sin(listener_ang * (Math_PI / 2.0)) * p_attenuation);
	}
	return 1.0;
}

SpatialSoundServerSW::Room *SpatialSoundServerSW::_find_room(Space *p_space, const Vector3 &p_point) {
	Room *room = room_owner.get(p_space->default_room);
	int max_level = -2147483647 - 1;
	int n = p_space->octree.cull_point(p_point, cull_rooms, MAX_CULL_ROOMS, nullptr, 0xFFFFFFFF);
	for (int i = 0; i < n; i++) {
		Room *r = cull_rooms[i];
		ERR_CONTINUE(r->bounds.is_empty());
		if (r->level <= max_level)
			continue;
		if (!r->bounds.point_is_inside(r->inverse_transform.xform(p_point)))
			continue;
		room = r;
		max_level = r->level;
	}
	return room;
}

void SpatialSoundServerSW::update(float p_delta) {
	ERR_FAIL_COND(!audio_on_main_thread());
	List<ActiveVoice> to_disable;

	for (Set<ActiveVoice>::Element *E = active_voices.front(); E; E = E->next()) {
		Source *source = E->get().source;
		int voice = E->get().voice;
		if (voice != VOICE_IS_STREAM) {
			Source::Voice &v = source->voices[voice];
			ERR_CONTINUE(!v.active && !v.restart);
		}

		Space *space = space_owner.get(source->space);
		const Vector3 origin = source->transform.origin;
		Room *room = _find_room(space, origin);

		float volume_attenuation = 0;
		float air_absorption_hf_cutoff = 0;
		float air_absorption = 0;
		float pitch_scale = 1;
		Vector3 panning;

		// Each listener counts by its share of the summed distances; when
		// all stand on the source, they share alike.
		float total_distance = 0;
		double total_wide = 0;
		for (Set<RID>::Element *L = space->listeners.front(); L; L = L->next()) {
			const float d = _length(listener_owner.get(L->get())->transform.origin - origin);
			total_distance += d;
			total_wide += d;
		}
		const int listener_count = space->listeners.size();

		for (Set<RID>::Element *L = space->listeners.front(); L; L = L->next()) {
			Listener *listener = listener_owner.get(L->get());
			Vector3 rel_vector = listener->transform.xform_inv(origin);
			Vector3 source_rel_vector = _direction(source->transform.xform_inv(listener->transform.origin));
			float distance = _length(rel_vector);
			float weight = total_distance > 0 ? _share(distance, total_distance, total_wide) : 1.0f / listener_count;
			float distance_scale = listener->params[LISTENER_PARAM_ATTENUATION_SCALE] * room->params[ROOM_PARAM_ATTENUATION_SCALE];
			float distance_min = source->params[SOURCE_PARAM_ATTENUATION_MIN_DISTANCE] * distance_scale;
			float distance_max = source->params[SOURCE_PARAM_ATTENUATION_MAX_DISTANCE] * distance_scale;
			float attenuation = _distance_attenuation(distance, distance_min, distance_max, source->params[SOURCE_PARAM_ATTENUATION_DISTANCE_EXP]);
			float hf_attenuation_cutoff = room->params[ROOM_PARAM_ATTENUATION_HF_CUTOFF];
			float absorption = _absorption(attenuation, room->params[ROOM_PARAM_ATTENUATION_HF_FLOOR_DB], room->params[ROOM_PARAM_ATTENUATION_HF_RATIO_EXP]);

			absorption *= ss_cone_attenuation(source_rel_vector.dot(Vector3(0, 0, -1)), source->params[SOURCE_PARAM_EMISSION_CONE_DEGREES], source->params[SOURCE_PARAM_EMISSION_CONE_ATTENUATION_DB]);
			Vector3 vpanning = _direction(rel_vector);
			absorption *= ss_cone_attenuation(vpanning.dot(Vector3(0, 0, -1)), listener->params[LISTENER_PARAM_RECEPTION_CONE_DEGREES], listener->params[LISTENER_PARAM_RECEPTION_CONE_ATTENUATION_DB]);

			attenuation = (float)(attenuation * Math::db2linear(listener->params[LISTENER_PARAM_VOLUME_SCALE_DB]));

			volume_attenuation += weight * attenuation;
			air_absorption += weight * absorption;
			air_absorption_hf_cutoff += weight * hf_attenuation_cutoff;
			panning += vpanning * weight;
		}

		pitch_scale *= room->params[ROOM_PARAM_PITCH_SCALE];
		volume_attenuation = (float)(volume_attenuation * Math::db2linear(room->params[ROOM_PARAM_VOLUME_SCALE_DB]));
		RoomReverb reverb_room = room->reverb;
		float reverb_send = Math::lerp(1.0f, volume_attenuation, room->params[ROOM_PARAM_ATTENUATION_REVERB_SCALE]) * room->params[ROOM_PARAM_REVERB_SEND];

		if (voice == VOICE_IS_STREAM) {
			// The driver's thread mixes with these: written under its lock.
			AudioServerLock lock;
			SpatialStreamData &sd = source->stream_data;
			sd.panning_x = panning.x;
			sd.panning_y = panning.y;
			sd.panning_z = panning.z;
			sd.volume = (float)(volume_attenuation * Math::db2linear(source->params[SOURCE_PARAM_VOLUME_DB]));
			sd.reverb = reverb_room;
			sd.reverb_send = reverb_send;
			sd.filter_gain = air_absorption;
			sd.filter_cutoff = air_absorption_hf_cutoff;
			if (!source->stream)
				to_disable.push_back(E->get());
			continue;
		}

		Source::Voice &v = source->voices[voice];
		float volume_scale = (float)(Math::db2linear(v.volume_scale) * Math::db2linear(source->params[SOURCE_PARAM_VOLUME_DB]));
		float volume = volume_attenuation * volume_scale;
		reverb_send *= volume_scale;
		int mix_rate = _mix_rate(float(v.sample_mix_rate) * v.pitch_scale * pitch_scale * source->params[SOURCE_PARAM_PITCH_SCALE]);

		if (!_send_voice(v, volume, mix_rate, air_absorption, air_absorption_hf_cutoff, panning, panning.x, panning.y, panning.z, reverb_room, reverb_send))
			to_disable.push_back(E->get());
	}

	_disable_voices(to_disable);
}
