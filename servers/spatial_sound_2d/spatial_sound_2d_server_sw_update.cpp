/*************************************************************************/
/*  spatial_sound_2d_server_sw_update.cpp                                */
/*************************************************************************/
// The per-frame update of SpatialSound2DServerSW.
//
// update, for every playing voice or stream (S, i): the default room of S's
// space -> each listener of the space weighted by its share of the summed
// distances: distance attenuation, high-frequency absorption, a panning
// vector that grows to length 1 at the listener's pan range, the listener's
// volume and pitch -> the room's pitch, volume and reverb -> a voice sends
// what changed; a stream keeps the values for the mix.

#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"

#include "core/error_macros.h"
#include "core/list.h"
#include "core/math/math_funcs.h"

#include <math.h>

// The distance a listener on the source counts for, so that it shares in
// the weights rather than dividing by zero.
static const float SS2D_MIN_DISTANCE = 0.1f;

void SpatialSound2DServerSW::update(float p_delta) {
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
		Room *room = room_owner.get(space->default_room);
		const Vector2 origin = source->transform.get_origin();

		float total_distance = 0;
		double total_wide = 0;
		for (Set<RID>::Element *L = space->listeners.front(); L; L = L->next()) {
			float d = _length(listener_owner.get(L->get())->transform.get_origin() - origin);
			d = d == 0 ? SS2D_MIN_DISTANCE : d;
			total_distance += d;
			total_wide += d;
		}

		float volume_attenuation = 0;
		float air_absorption = 0;
		float air_absorption_hf_cutoff = 0;
		// Weighted over the listeners; a space without any keeps the
		// sources' own pitch, as in 3D (a weighted 0 left no voice playable).
		float pitch_scale = space->listeners.size() ? 0 : 1;
		Vector2 panning;

		for (Set<RID>::Element *L = space->listeners.front(); L; L = L->next()) {
			Listener *listener = listener_owner.get(L->get());
			Vector2 rel_vector = -listener->transform.xform_inv(origin);
			float distance = _length(rel_vector);
			// A listener on the source counts as the total does.
			float weight = _share(distance == 0 ? SS2D_MIN_DISTANCE : distance, total_distance, total_wide);
			float distance_scale = room->params[ROOM_PARAM_ATTENUATION_SCALE] * listener->params[LISTENER_PARAM_ATTENUATION_SCALE];
			float distance_min = source->params[SOURCE_PARAM_ATTENUATION_MIN_DISTANCE] * distance_scale;
			float distance_max = source->params[SOURCE_PARAM_ATTENUATION_MAX_DISTANCE] * distance_scale;
			float attenuation = _distance_attenuation(distance, distance_min, distance_max, source->params[SOURCE_PARAM_ATTENUATION_DISTANCE_EXP]);
			float pscale = 1;
			float hf_attenuation_cutoff = room->params[ROOM_PARAM_ATTENUATION_HF_CUTOFF];
			float absorption = _absorption(attenuation, room->params[ROOM_PARAM_ATTENUATION_HF_FLOOR_DB], room->params[ROOM_PARAM_ATTENUATION_HF_RATIO_EXP]);

			Vector2 vpanning = _direction(rel_vector);
			float pan_range = listener->params[LISTENER_PARAM_PAN_RANGE];
			if (pan_range > distance)
				vpanning *= distance / pan_range;

			attenuation = (float)(attenuation * Math::db2linear(listener->params[LISTENER_PARAM_VOLUME_SCALE_DB]));
			pscale *= listener->params[LISTENER_PARAM_PITCH_SCALE];

			volume_attenuation += weight * attenuation;
			air_absorption += weight * absorption;
			air_absorption_hf_cutoff += weight * hf_attenuation_cutoff;
			panning += vpanning * weight;
			pitch_scale += weight * pscale;
		}

		pitch_scale *= room->params[ROOM_PARAM_PITCH_SCALE];
		volume_attenuation = (float)(volume_attenuation * Math::db2linear(room->params[ROOM_PARAM_VOLUME_SCALE_DB]));
		RoomReverb reverb_room = room->reverb;
		float reverb_send = room->params[ROOM_PARAM_REVERB_SEND] * Math::lerp(1.0f, volume_attenuation, room->params[ROOM_PARAM_ATTENUATION_REVERB_SCALE]);

		if (voice == VOICE_IS_STREAM) {
			// The driver's thread mixes with these: written under its lock.
			AudioServerLock lock;
			SpatialStreamData &sd = source->stream_data;
			sd.panning_x = -panning.x;
			sd.panning_y = panning.y;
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

		if (!_send_voice(v, volume, mix_rate, air_absorption, air_absorption_hf_cutoff, panning, -panning.x, panning.y, 0.0, reverb_room, reverb_send))
			to_disable.push_back(E->get());
	}

	_disable_voices(to_disable);
}
