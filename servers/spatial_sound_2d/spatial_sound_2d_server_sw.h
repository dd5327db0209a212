/*************************************************************************/
/*  spatial_sound_2d_server_sw.h                                         */
/*************************************************************************/
// The software 2D positional sound server: the sources, listeners, voices
// and stream mix it shares with the 3D server
// (servers/spatial_sound/spatial_sound_server_common_sw.h), plus rooms that
// only keep their settings (every source uses its space's default room) and
// the 2D update: no cones, a pan that grows with the distance up to the
// listener's pan range, and the listeners' pitch weighted in.
//
// Where things live:
//   spatial_sound_2d_server_sw.cpp ......... spaces, rooms and free
//   spatial_sound_2d_server_sw_update.cpp .. the per-frame update

#ifndef VARLO_SERVERS_SPATIAL_SOUND_2D_SPATIAL_SOUND_2D_SERVER_SW_H
#define VARLO_SERVERS_SPATIAL_SOUND_2D_SPATIAL_SOUND_2D_SERVER_SW_H

#include "servers/spatial_sound/spatial_sound_server_common_sw.h"
#include "servers/spatial_sound_2d_server.h"

// A room: settings kept and returned; only a space's default room is heard.
struct SpatialSound2DRoomSW {
	RID space;
	Matrix32 transform;
	Matrix32 inverse_transform;
	DVector<Vector2> bounds;
	SpatialSound2DServer::RoomReverb reverb = SpatialSound2DServer::ROOM_REVERB_HALL;
	float params[SpatialSound2DServer::ROOM_PARAM_MAX];
	bool override_other_sources = false;
	int level = -1;
	SpatialSound2DRoomSW();
};

// One 2D sound world: its default room and the members by RID.
struct SpatialSound2DSpaceSW {
	RID default_room;
	Set<RID> rooms;
	Set<RID> sources;
	Set<RID> listeners;
};

struct SpatialSound2DTraits {
	typedef SpatialSound2DServer Interface;
	typedef Matrix32 Xform;
	typedef Vector2 Vec;
	typedef SpatialSound2DSpaceSW Space;
	typedef SpatialSound2DRoomSW Room;
	enum {
		ROOM_PARAMS = SpatialSound2DServer::ROOM_PARAM_MAX,
		SOURCE_PARAMS = SpatialSound2DServer::SOURCE_PARAM_MAX,
		LISTENER_PARAMS = SpatialSound2DServer::LISTENER_PARAM_MAX
	};
	static const float source_defaults[SOURCE_PARAMS];
	static const float listener_defaults[LISTENER_PARAMS];
	// All six values finite.
	static bool is_finite(const Matrix32 &p_transform);
	// The transform getters' reports name the transform type itself.
	static constexpr const char *source_transform_refusal = "Condition ' !source ' is true. returned: Matrix32()";
	static constexpr const char *listener_transform_refusal = "Condition ' !listener ' is true. returned: Matrix32()";
};

class SpatialSound2DServerSW : public SpatialSoundServerCommonSW<SpatialSound2DTraits> {
	OBJ_TYPE(SpatialSound2DServerSW, SpatialSound2DServer);

public:
	virtual void room_set_space(RID p_room, RID p_space) override;
	virtual void room_set_bounds(RID p_room, const DVector<Vector2> &p_bounds) override;
	virtual DVector<Vector2> room_get_bounds(RID p_room) const override;
	// A transform with a NaN or infinite value is refused.
	virtual void room_set_transform(RID p_room, const Matrix32 &p_transform) override;
	virtual Matrix32 room_get_transform(RID p_room) const override;

	virtual void free(RID p_id) override;
	virtual void update(float p_delta) override;
};

#endif // VARLO_SERVERS_SPATIAL_SOUND_2D_SPATIAL_SOUND_2D_SERVER_SW_H
