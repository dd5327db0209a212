/*************************************************************************/
/*  spatial_sound_server_sw.cpp                                          */
/*************************************************************************/
#include "servers/spatial_sound/spatial_sound_server_sw.h"

#include "core/error_macros.h"
#include "core/math/math_finite.h"

#include <math.h>

// Keeps each room's record and its element in a space's octree in step, so the update can find the
// room around a source. A room stores bounds and transform whether or not it is in a space;
// entering one turns them into a world box, and later changes move that box. The octree and the
// space's room set change together, and both must drop a room before it is deleted. Calls off the
// audio main thread are refused.
const float SpatialSound3DTraits::source_defaults[SOURCE_PARAMS] = { 0.0, 1.0, 1.0, 100.0, 1.0, 180.0, -6.0 };
const float SpatialSound3DTraits::listener_defaults[LISTENER_PARAMS] = { 0.0, 1.0, 1.0, 60.0, -6.0 };

bool SpatialSound3DTraits::is_finite(const Transform &p_transform) {
	// The leading :: is needed: without it the name resolves to this member, which would call
	// itself forever.
	return ::is_finite(p_transform);
}

// The world box of a room: its bounds' box through its transform, or a box
// of size 0 at its origin for empty bounds (which the octree keeps out of
// its tree, so no search finds the room).
static AABB ss_room_box(const BSP_Tree &p_bounds, const Transform &p_transform) {
	// The result is axis-aligned, so it can exceed the room: a 2x2x2 room turned 45 degrees about
	// Y gets a box about 2.83 wide in X and Z. _find_room therefore tests the point against the
	// BSP too.
	AABB box = p_bounds.is_empty() ? AABB() : p_bounds.get_aabb();
	return p_transform.xform(box);
}

SpatialSoundRoomSW::SpatialSoundRoomSW() {
	// Matched to the room parameters by position, so a reordered enum needs the same reordering
	// here.
	const float defaults[SpatialSoundServer::ROOM_PARAM_MAX] = { 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 5000.0, -24.0, 1.0, 0.0 };
	for (int i = 0; i < SpatialSoundServer::ROOM_PARAM_MAX; i++)
		params[i] = defaults[i];
}

SpatialSoundServerSW::SpatialSoundServerSW() {
	for (int i = 0; i < MAX_CULL_ROOMS; i++)
		cull_rooms[i] = nullptr;
}

// ---- rooms ----

void SpatialSoundServerSW::room_set_space(RID p_room, RID p_space) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	if (room->space.is_valid()) {
		Space *old = space_owner.get(room->space);
		old->rooms.erase(p_room);
		old->octree.erase(room->octree_id);
		room->octree_id = 0;
	}
	// Cleared before p_space is checked, so an unknown space leaves the room outside any space,
	// matching its octree_id of 0.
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

void SpatialSoundServerSW::room_set_bounds(RID p_room, const BSP_Tree &p_bounds) {
	ERR_FAIL_COND(!audio_on_main_thread());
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
	ERR_FAIL_COND_V(!audio_on_main_thread(), BSP_Tree());
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, BSP_Tree());
	return room->bounds;
}

void SpatialSoundServerSW::room_set_transform(RID p_room, const Transform &p_transform) {
	ERR_FAIL_COND(!audio_on_main_thread());
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND(!room);
	// Checked before either matrix is written, so a refused transform leaves the old pair intact.
	ERR_FAIL_COND(!SpatialSound3DTraits::is_finite(p_transform));
	room->transform = p_transform;
	// _find_room uses the inverse to bring a world point into the room's own coordinates, where
	// the bounds are defined.
	room->inverse_transform = p_transform.affine_inverse();
	// With empty bounds there is no box to move; room_set_bounds later builds one from the
	// transform stored here.
	if (!room->space.is_valid() || room->bounds.is_empty())
		return;
	Space *space = space_owner.get(room->space);
	ERR_FAIL_COND(!space);
	space->octree.move(room->octree_id, ss_room_box(room->bounds, room->transform));
}

Transform SpatialSoundServerSW::room_get_transform(RID p_room) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), Transform());
	Room *room = room_owner.get(_room_or_default(p_room));
	ERR_FAIL_COND_V(!room, Transform());
	return room->transform;
}

// ---- free ----

void SpatialSoundServerSW::free(RID p_id) {
	ERR_FAIL_COND(!audio_on_main_thread());
	if (_free_space_source_or_listener(p_id)) {
	} else if (room_owner.owns(p_id)) {
		Room *room = room_owner.get(p_id);
		if (room->space.is_valid()) {
			Space *space = space_owner.get(room->space);
			ERR_FAIL_COND(!space);
			// The octree holds a raw pointer to the room, which _find_room would dereference after
			// the delete below.
			space->octree.erase(room->octree_id);
			space->rooms.erase(p_id);
		}
		room_owner.free(p_id);
		memdelete(room);
	} else {
		ERR_PRINT("Attempt to free invalid ID");
	}
}
