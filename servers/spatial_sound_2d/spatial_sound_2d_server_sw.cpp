/*************************************************************************/
/*  spatial_sound_2d_server_sw.cpp                                       */
/*************************************************************************/
#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"

#include "core/error_macros.h"
#include "core/math/math_finite.h"

#include <math.h>

// Supplies the starting parameter values and the room side of the 2D sound server, and frees its
// RIDs. Room membership is stored twice, as the room's space and in that space's rooms set, so
// attaching and freeing change both. The per-frame update reads the parameters set here from a
// space's default room.
const float SpatialSound2DTraits::source_defaults[SOURCE_PARAMS] = { 0.0, 1.0, 1.0, 100.0, 1.0 };
const float SpatialSound2DTraits::listener_defaults[LISTENER_PARAMS] = { 0.0, 1.0, 1.0, 128.0 };

bool SpatialSound2DTraits::is_finite(const Matrix32 &p_transform) {
	// The :: is needed: unqualified, the name would find this member and recurse.
	return ::is_finite(p_transform);
}

SpatialSound2DRoomSW::SpatialSound2DRoomSW() {
	// In RoomParam order. The last 0 makes update's lerp(1, volume, 0) yield 1, so distance does
	// not reduce the reverb send.
	const float defaults[SpatialSound2DServer::ROOM_PARAM_MAX] = { 1.0, 0.0, 0.0, 0.0, 1.0, 5000.0, -24.0, 1.0, 0.0 };
	for (int i = 0; i < SpatialSound2DServer::ROOM_PARAM_MAX; i++)
		params[i] = defaults[i];
}

// ---- rooms ----

void SpatialSound2DServerSW::room_set_space(RID p_room, RID p_space) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	if (room->space.is_valid()) {
		Space *old = space_owner.get(room->space);
		old->rooms.erase(p_room);
	}
	// Cleared before the new space is looked up, so an empty or unknown p_space leaves the room
	// detached.
	room->space = RID();
	if (!p_space.is_valid())
		return;
	Space *space = space_owner.get(p_space);
	ERR_FAIL_COND(!space);
	space->rooms.insert(p_room);
	room->space = p_space;
}

void SpatialSound2DServerSW::room_set_bounds(RID p_room, const DVector<Vector2> &p_bounds) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	room->bounds = p_bounds;
}

DVector<Vector2> SpatialSound2DServerSW::room_get_bounds(RID p_room) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), DVector<Point2>());
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, DVector<Point2>());
	return room->bounds;
}

void SpatialSound2DServerSW::room_set_transform(RID p_room, const Matrix32 &p_transform) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	// Checked before either write, so a refused transform leaves the old matrix and its inverse
	// still matching.
	ERR_FAIL_COND(!SpatialSound2DTraits::is_finite(p_transform));
	room->transform = p_transform;
	room->inverse_transform = p_transform.affine_inverse();
}

Matrix32 SpatialSound2DServerSW::room_get_transform(RID p_room) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), Matrix32());
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, Matrix32());
	return room->transform;
}

// ---- free ----

void SpatialSound2DServerSW::free(RID p_id) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// The helper has already done the freeing when it returns true, hence the empty branch.
	if (_free_space_source_or_listener(p_id)) {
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
