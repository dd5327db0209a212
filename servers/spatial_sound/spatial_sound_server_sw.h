/*************************************************************************/
/*  spatial_sound_server_sw.h                                            */
/*************************************************************************/
// The software 3D positional sound server: the sources, listeners, voices
// and stream mix it shares with the 2D server
// (spatial_sound_server_common_sw.h), plus rooms placed in each space's
// octree by the box of their BSP bounds, the cones of sources and
// listeners, and the 3D update.
//
// Where things live:
//   spatial_sound_server_sw.cpp ......... spaces, rooms and free
//   spatial_sound_server_sw_update.cpp .. the per-frame update

#ifndef VARLO_SERVERS_SPATIAL_SOUND_SPATIAL_SOUND_SERVER_SW_H
#define VARLO_SERVERS_SPATIAL_SOUND_SPATIAL_SOUND_SERVER_SW_H

#include "core/math/octree.h"
#include "servers/spatial_sound/spatial_sound_server_common_sw.h"
#include "servers/spatial_sound_server.h"

// A region of a space with acoustic settings.
struct SpatialSoundRoomSW {
	RID space;
	Transform transform;
	Transform inverse_transform;
	BSP_Tree bounds;
	SpatialSoundServer::RoomReverb reverb = SpatialSoundServer::ROOM_REVERB_HALL;
	float params[SpatialSoundServer::ROOM_PARAM_MAX];
	bool override_other_sources = false;
	// The room's element in its space's octree; 0 outside a space.
	OctreeElementID octree_id = 0;
	// Among rooms that hold a point, the highest level wins.
	int level = -1;
	SpatialSoundRoomSW();
};

// One sound world: its default room and the members by RID, and the world
// boxes of its rooms.
struct SpatialSoundSpaceSW {
	RID default_room;
	Set<RID> rooms;
	Set<RID> sources;
	Set<RID> listeners;
	Octree<SpatialSoundRoomSW> octree;
};

struct SpatialSound3DTraits {
	typedef SpatialSoundServer Interface;
	typedef Transform Xform;
	typedef Vector3 Vec;
	typedef SpatialSoundSpaceSW Space;
	typedef SpatialSoundRoomSW Room;
	enum {
		ROOM_PARAMS = SpatialSoundServer::ROOM_PARAM_MAX,
		SOURCE_PARAMS = SpatialSoundServer::SOURCE_PARAM_MAX,
		LISTENER_PARAMS = SpatialSoundServer::LISTENER_PARAM_MAX
	};
	static const float source_defaults[SOURCE_PARAMS];
	static const float listener_defaults[LISTENER_PARAMS];
	// All twelve values finite: anything else turns every distance of the
	// update into NaN.
	static bool is_finite(const Transform &p_transform);
	// The transform getters' reports name the transform type itself.
	static constexpr const char *source_transform_refusal = "Condition ' !source ' is true. returned: Transform()";
	static constexpr const char *listener_transform_refusal = "Condition ' !listener ' is true. returned: Transform()";
};

class SpatialSoundServerSW : public SpatialSoundServerCommonSW<SpatialSound3DTraits> {
	OBJ_TYPE(SpatialSoundServerSW, SpatialSoundServer);

public:
	enum {
		MAX_CULL_ROOMS = 128
	};

private:
	// The update's room search results.
	Room *cull_rooms[MAX_CULL_ROOMS];

	// The room whose region holds p_point, by level; the default room when
	// none does.
	Room *_find_room(Space *p_space, const Vector3 &p_point);

public:
	virtual void room_set_space(RID p_room, RID p_space) override;
	virtual void room_set_bounds(RID p_room, const BSP_Tree &p_bounds) override;
	virtual BSP_Tree room_get_bounds(RID p_room) const override;
	// A transform with a NaN or infinite value is refused.
	virtual void room_set_transform(RID p_room, const Transform &p_transform) override;
	virtual Transform room_get_transform(RID p_room) const override;

	virtual void free(RID p_id) override;
	virtual void update(float p_delta) override;

	SpatialSoundServerSW();
};

#endif // VARLO_SERVERS_SPATIAL_SOUND_SPATIAL_SOUND_SERVER_SW_H
