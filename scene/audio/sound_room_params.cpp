/*************************************************************************/
/*  sound_room_params.cpp                                                */
/*************************************************************************/
#include "scene/audio/sound_room_params.h"

#include "core/object_type_db.h"
#include "scene/3d/room_instance.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "servers/audio_server.h"

// The params array has no initializer of its own, so this list is what gives each element a value.
// A parameter added to the enum needs a line here too, since _update_sound_room pushes the whole
// array and would otherwise send an indeterminate float.
SoundRoomParams::SoundRoomParams() {
	params[PARAM_SPEED_OF_SOUND_SCALE] = 1;
	params[PARAM_DOPPLER_FACTOR] = 1;
	params[PARAM_PITCH_SCALE] = 1;
	params[PARAM_VOLUME_SCALE_DB] = 0;
	params[PARAM_REVERB_SEND] = 0;
	params[PARAM_CHORUS_SEND] = 0;
	params[PARAM_ATTENUATION_SCALE] = 1;
	params[PARAM_ATTENUATION_HF_CUTOFF] = 5000;
	params[PARAM_ATTENUATION_HF_FLOOR_DB] = -24;
	params[PARAM_ATTENUATION_HF_RATIO_EXP] = 1;
	params[PARAM_ATTENUATION_REVERB_SCALE] = 0;
}

// Pushes the complete kept state to the current room. Without a room or a server it returns early
// and loses nothing: the values stay in the node and go out the next time it enters a tree where a
// room is found.
void SoundRoomParams::_update_sound_room() {
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	if (!room.is_valid() || !ss)
		return;
	// Params takes its numbers from the server's RoomParam, so one index serves both the local
	// array and the cast.
	for (int i = 0; i < PARAM_MAX; i++)
		ss->room_set_param(room, SpatialSoundServer::RoomParam(i), params[i]);
	ss->room_set_reverb(room, SpatialSoundServer::RoomReverb(reverb));
	ss->room_set_force_params_to_all_sources(room, force_params_for_all_sources);
}

void SoundRoomParams::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The nearest Room or Viewport decides; a Room gives its own
			// sound room, a Viewport its world's space, whose default room
			// the server then sets.
			bool below_room = false;
			// The walk starts at this node and ends at the first Room or Viewport. With a Room
			// above a Viewport above this node, it stops at the Viewport, so a room outside the
			// viewport is never picked.
			for (Node *n = this; n; n = n->get_parent()) {
				if (Room *r = Object::cast_to<Room>(n)) {
					room = r->get_sound_room();
					// Set even if the Room returned an empty RID, so a Room without a sound room
					// does not fall through to the world's default one.
					below_room = true;
					break;
				}
				if (Object::cast_to<Viewport>(n))
					break;
			}
			if (!below_room && get_viewport()) {
				Ref<World> world = get_viewport()->find_world();
				if (world.is_valid())
					room = world->get_sound_space();
			}
			// Comes after the lookup because it needs the room; if none was found it does nothing.
			_update_sound_room();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// With the room forgotten, later changes are only stored. Entering the tree again
			// repeats the search, so a node moved under another Room then drives that one.
			room = RID();
		} break;
	}
}

void SoundRoomParams::set_param(Params p_param, float p_value) {
	ERR_FAIL_COND(!audio_on_main_thread());
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	// Stored before the room check, so a value set outside the tree is kept and pushed on entry.
	params[p_param] = p_value;
	if (room.is_valid() && SpatialSoundServer::get_singleton())
		SpatialSoundServer::get_singleton()->room_set_param(room, SpatialSoundServer::RoomParam(p_param), p_value);
}

float SoundRoomParams::get_param(Params p_param) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

void SoundRoomParams::set_reverb_mode(Reverb p_mode) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// Accepts 0 to 3, the positions of the four names in the "reverb/mode" hint below.
	ERR_FAIL_INDEX(p_mode, 4);
	reverb = p_mode;
	if (room.is_valid() && SpatialSoundServer::get_singleton())
		SpatialSoundServer::get_singleton()->room_set_reverb(room, SpatialSoundServer::RoomReverb(p_mode));
}

SoundRoomParams::Reverb SoundRoomParams::get_reverb_mode() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), REVERB_SMALL);
	return reverb;
}

void SoundRoomParams::set_force_params_to_all_sources(bool p_force) {
	ERR_FAIL_COND(!audio_on_main_thread());
	force_params_for_all_sources = p_force;
	if (room.is_valid() && SpatialSoundServer::get_singleton())
		SpatialSoundServer::get_singleton()->room_set_force_params_to_all_sources(room, p_force);
}

bool SoundRoomParams::is_forcing_params_to_all_sources() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	return force_params_for_all_sources;
}

void SoundRoomParams::_bind_methods() {
	ObjectTypeDB::bind_method("set_param", &SoundRoomParams::set_param);
	ObjectTypeDB::bind_method("get_param", &SoundRoomParams::get_param);
	ObjectTypeDB::bind_method("set_reverb_mode", &SoundRoomParams::set_reverb_mode);
	ObjectTypeDB::bind_method("get_reverb_mode", &SoundRoomParams::get_reverb_mode);
	ObjectTypeDB::bind_method("set_force_params_to_all_sources", &SoundRoomParams::set_force_params_to_all_sources);
	ObjectTypeDB::bind_method("is_forcing_params_to_all_sources", &SoundRoomParams::is_forcing_params_to_all_sources);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "reverb/mode", PROPERTY_HINT_ENUM, "Small,Medium,Large,Hall"), "set_reverb_mode", "get_reverb_mode");
	// The row number is the parameter index, so the rows must keep the order of Params. The loop
	// below binds row 3, "params/volume_scale_db", so that writing -6 to it calls set_param(3,
	// -6); swapping two rows would send each name's value to the other parameter.
	struct Prop {
		const char *name;
		const char *hint;
	};
	// "speed_of_scale" is the stored name scenes use.
	const Prop props[PARAM_MAX] = {
		{ "params/speed_of_scale", "0.01,16,0.01" },
		{ "params/doppler_factor", "0.01,16,0.01" },
		{ "params/pitch_scale", "0.01,32,0.01" },
		{ "params/volume_scale_db", "-80,24,0.01" },
		{ "params/reverb_send", "0,1,0.01" },
		{ "params/chorus_send", "0,1,0.01" },
		{ "params/attenuation_scale", "0.01,32,0.01" },
		{ "params/attenuation_hf_cutoff", "30,16384,1" },
		{ "params/attenuation_hf_floor_db", "-80,24,0.01" },
		{ "params/attenuation_hf_ratio_exp", "0.01,32,0.01" },
		{ "params/attenuation_reverb_scale", "0.01,32,0.01" },
	};
	for (int i = 0; i < PARAM_MAX; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, props[i].name, PROPERTY_HINT_RANGE, props[i].hint), "set_param", "get_param", i);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "force_to_all_sources"), "set_force_params_to_all_sources", "is_forcing_params_to_all_sources");
}
