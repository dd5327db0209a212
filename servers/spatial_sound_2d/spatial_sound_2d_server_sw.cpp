/*************************************************************************/
/*  spatial_sound_2d_server_sw.cpp                                       */
/*************************************************************************/
#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"

#include "core/error_macros.h"

#include <math.h>

const float SpatialSound2DTraits::source_defaults[SOURCE_PARAMS] = { 0.0, 1.0, 1.0, 100.0, 1.0 };
const float SpatialSound2DTraits::listener_defaults[LISTENER_PARAMS] = { 0.0, 1.0, 1.0, 128.0 };

bool SpatialSound2DTraits::is_finite(const Matrix32 &p_transform) {
	for (int i = 0; i < 3; i++) {
		if (!isfinite(p_transform.elements[i].x) || !isfinite(p_transform.elements[i].y))
			return false;
	}
	return true;
}

SpatialSound2DRoomSW::SpatialSound2DRoomSW() {
	const float defaults[SpatialSound2DServer::ROOM_PARAM_MAX] = { 1.0, 0.0, 0.0, 0.0, 1.0, 5000.0, -24.0, 1.0, 0.0 };
	for (int i = 0; i < SpatialSound2DServer::ROOM_PARAM_MAX; i++)
		params[i] = defaults[i];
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
	ERR_FAIL_COND(!SpatialSound2DTraits::is_finite(p_transform));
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

// ---- free ----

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
	} else if (_free_source_or_listener(p_id)) {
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
