/*************************************************************************/
/*  spatial_player.cpp                                                   */
/*************************************************************************/
#include "scene/3d/spatial_player.h"

#include "core/object_type_db.h"
#include "scene/resources/world.h"

// Keeps one sound source in the spatial sound server in step with this node. Entering a world
// creates the source and pushes all stored parameters to it, transform changes move it, and
// leaving the world frees it and empties source_rid. A valid source_rid is the sign, here and in
// subclasses through get_source_rid, that server calls may be made. Parameters set without a
// source are only stored, and wait for the next entry.
SpatialPlayer::SpatialPlayer() {
	params[PARAM_VOLUME_DB] = 0;
	params[PARAM_PITCH_SCALE] = 1;
	params[PARAM_ATTENUATION_MIN_DISTANCE] = 1;
	params[PARAM_ATTENUATION_MAX_DISTANCE] = 100;
	params[PARAM_ATTENUATION_DISTANCE_EXP] = 1;
	params[PARAM_EMISSION_CONE_DEGREES] = 180;
	params[PARAM_EMISSION_CONE_ATTENUATION_DB] = -6;
}

void SpatialPlayer::_notification(int p_what) {
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			// Without the server (tools that only list types) there is no
			// source to make; the node keeps its values.
			if (!ss)
				break;
			Ref<World> world = get_world();
			ERR_FAIL_COND(world.is_null());
			source_rid = ss->source_create(world->get_sound_space());
			// source_rid has to be assigned before this loop, because set_param forwards a value
			// only when the RID is valid.
			for (int i = 0; i < PARAM_MAX; i++)
				set_param(Param(i), params[i]);
		} break;
		// Also skipped when there is no source, for example after an entry without a server.
		case NOTIFICATION_TRANSFORM_CHANGED: {
			if (source_rid.is_valid() && ss)
				ss->source_set_transform(source_rid, get_global_transform());
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			if (source_rid.is_valid() && ss)
				ss->free(source_rid);
			// Emptied even if the server is gone, so later calls to set_param stop at storing the
			// value.
			source_rid = RID();
		} break;
	}
}

void SpatialPlayer::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	params[p_param] = p_value;
	// Of the parameters, just the cone angle asks for the gizmo to be redrawn.
	if (p_param == PARAM_EMISSION_CONE_DEGREES)
		update_gizmo();
	// The cast relies on Param having the same numbers as the server's enum. The value is passed
	// on unclamped.
	if (source_rid.is_valid())
		SpatialSoundServer::get_singleton()->source_set_param(source_rid, (SpatialSoundServer::SourceParam)p_param, p_value);
}

float SpatialPlayer::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

void SpatialPlayer::_bind_methods() {
	ObjectTypeDB::bind_method("set_param", &SpatialPlayer::set_param);
	ObjectTypeDB::bind_method("get_param", &SpatialPlayer::get_param);

	const StringName type = get_type_static();
	const char *const names[] = { "PARAM_VOLUME_DB", "PARAM_PITCH_SCALE", "PARAM_ATTENUATION_MIN_DISTANCE", "PARAM_ATTENUATION_MAX_DISTANCE", "PARAM_ATTENUATION_DISTANCE_EXP", "PARAM_EMISSION_CONE_DEGREES", "PARAM_EMISSION_CONE_ATTENUATION_DB", "PARAM_MAX" };
	// The loop includes PARAM_MAX itself, so names needs PARAM_MAX + 1 entries in the order of the
	// enum values.
	for (int i = 0; i <= PARAM_MAX; i++)
		ObjectTypeDB::bind_integer_constant(type, names[i], i);

	// One setter and getter pair serves all these properties: the last argument is the index
	// handed to set_param and get_param. The range hints guide the editor only.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/volume_db", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_param", "get_param", PARAM_VOLUME_DB);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/pitch_scale", PROPERTY_HINT_RANGE, "0.001,32,0.001"), "set_param", "get_param", PARAM_PITCH_SCALE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/attenuation/min_distance", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_param", "get_param", PARAM_ATTENUATION_MIN_DISTANCE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/attenuation/max_distance", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_param", "get_param", PARAM_ATTENUATION_MAX_DISTANCE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/attenuation/distance_exp", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_param", "get_param", PARAM_ATTENUATION_DISTANCE_EXP);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/emission_cone/degrees", PROPERTY_HINT_RANGE, "0,180,0.01"), "set_param", "get_param", PARAM_EMISSION_CONE_DEGREES);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/emission_cone/attenuation_db", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_param", "get_param", PARAM_EMISSION_CONE_ATTENUATION_DB);
}
