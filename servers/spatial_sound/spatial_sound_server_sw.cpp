/*************************************************************************/
/*  spatial_sound_server_sw.cpp                                          */
/*************************************************************************/
#include "servers/spatial_sound/spatial_sound_server_sw.h"

#include "core/error_macros.h"

#include <math.h>

const float SpatialSound3DTraits::source_defaults[SOURCE_PARAMS] = { 0.0, 1.0, 1.0, 100.0, 1.0, 180.0, -6.0 };
const float SpatialSound3DTraits::listener_defaults[LISTENER_PARAMS] = { 0.0, 1.0, 1.0, 60.0, -6.0 };

bool SpatialSound3DTraits::is_finite(const Transform &p_transform) {
	for (int i = 0; i < 3; i++) {
		if (!isfinite(p_transform.origin[i]))
			return false;
		for (int j = 0; j < 3; j++) {
			if (!isfinite(p_transform.basis.elements[i][j]))
				return false;
		}
	}
	return true;
}

// The world box of a room: its bounds' box through its transform, or a box
// of size 0 at its origin for empty bounds (which the octree keeps out of
// its tree, so no search finds the room).
static AABB ss_room_box(const BSP_Tree &p_bounds, const Transform &p_transform) {
	AABB box = p_bounds.is_empty() ? AABB() : p_bounds.get_aabb();
	return p_transform.xform(box);
}

SpatialSoundRoomSW::SpatialSoundRoomSW() {
	const float defaults[SpatialSoundServer::ROOM_PARAM_MAX] = { 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 5000.0, -24.0, 1.0, 0.0 };
	for (int i = 0; i < SpatialSoundServer::ROOM_PARAM_MAX; i++)
		params[i] = defaults[i];
}

SpatialSoundServerSW::SpatialSoundServerSW() {
	for (int i = 0; i < MAX_CULL_ROOMS; i++)
		cull_rooms[i] = nullptr;
}

// ---- spaces ----

RID SpatialSoundServerSW::space_create() {
	Space *space = memnew(Space);
	RID space_rid = space_owner.make_rid(space);
	space->default_room = room_create();
	room_set_space(space->default_room, space_rid);
	return space_rid;
}

// ---- rooms ----

RID SpatialSoundServerSW::room_create() {
	return room_owner.make_rid(memnew(Room));
}

void SpatialSoundServerSW::room_set_space(RID p_room, RID p_space) {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	if (room->space.is_valid()) {
		Space *old = space_owner.get(room->space);
		old->rooms.erase(p_room);
		old->octree.erase(room->octree_id);
		room->octree_id = 0;
	}
	room->space = RID();
	if (!p_space.is_valid())
		return;
	Space *space = space_owner.get(p_space);
	ERR_FAIL_COND(!space);
	space->rooms.insert(p_room);
	room->octree_id = space->octree.create(room, AABB(), 0, false, 0, 1);
	space->octree.move(room->octree_id, ss_room_box(room->bounds, room->transform));
	room->space = p_space;
}

RID SpatialSoundServerSW::room_get_space(RID p_room) const {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, RID());
	return room->space;
}

void SpatialSoundServerSW::room_set_bounds(RID p_room, const BSP_Tree &p_bounds) {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	room->bounds = p_bounds;
	if (!room->space.is_valid())
		return;
	Space *space = space_owner.get(room->space);
	ERR_FAIL_COND(!space);
	space->octree.move(room->octree_id, ss_room_box(room->bounds, room->transform));
}

BSP_Tree SpatialSoundServerSW::room_get_bounds(RID p_room) const {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, BSP_Tree());
	return room->bounds;
}

void SpatialSoundServerSW::room_set_transform(RID p_room, const Transform &p_transform) {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	ERR_FAIL_COND(!SpatialSound3DTraits::is_finite(p_transform));
	room->transform = p_transform;
	room->inverse_transform = p_transform.affine_inverse();
	if (!room->space.is_valid() || room->bounds.is_empty())
		return;
	Space *space = space_owner.get(room->space);
	ERR_FAIL_COND(!space);
	space->octree.move(room->octree_id, ss_room_box(room->bounds, room->transform));
}

Transform SpatialSoundServerSW::room_get_transform(RID p_room) const {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, Transform());
	return room->transform;
}

void SpatialSoundServerSW::room_set_param(RID p_room, RoomParam p_param, float p_value) {
	RID rid = _room_or_default(p_room);
	ERR_FAIL_INDEX(p_param, ROOM_PARAM_MAX);
	Room *room = room_owner.get(rid);
	ERR_FAIL_COND(!room);
	ERR_FAIL_COND(!isfinite(p_value));
	room->params[p_param] = p_value;
}

float SpatialSoundServerSW::room_get_param(RID p_room, RoomParam p_param) const {
	RID rid = _room_or_default(p_room);
	ERR_FAIL_INDEX_V(p_param, ROOM_PARAM_MAX, 0);
	Room *room = room_owner.get(rid);
	ERR_FAIL_COND_V(!room, 0);
	return room->params[p_param];
}

void SpatialSoundServerSW::room_set_reverb(RID p_room, RoomReverb p_reverb) {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	room->reverb = p_reverb;
}

SpatialSoundServer::RoomReverb SpatialSoundServerSW::room_get_reverb(RID p_room) const {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, ROOM_REVERB_SMALL);
	return room->reverb;
}

void SpatialSoundServerSW::room_set_level(RID p_room, int p_level) {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	room->level = p_level;
}

int SpatialSoundServerSW::room_get_level(RID p_room) const {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, 0);
	return room->level;
}

void SpatialSoundServerSW::room_set_force_params_to_all_sources(RID p_room, bool p_force) {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	room->override_other_sources = p_force;
}

bool SpatialSoundServerSW::room_is_forcing_params_to_all_sources(RID p_room) const {
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, false);
	return room->override_other_sources;
}

// ---- free ----

void SpatialSoundServerSW::free(RID p_id) {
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
			space->octree.erase(room->octree_id);
			space->rooms.erase(p_id);
		}
		room_owner.free(p_id);
		memdelete(room);
	} else {
		ERR_PRINT("Attempt to free invalid ID");
	}
}
