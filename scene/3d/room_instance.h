/*************************************************************************/
/*  room_instance.h                                                      */
/*************************************************************************/
// Room: a VisualInstance whose base is a RoomBounds' room. The visual
// instances below it (geometry and portals) put themselves into its
// instance on entering the world, and it can compute its own bounds from
// the enclosing faces of the geometry below it.
//
// Each Room also owns a room of the positional sound server, placed at the
// node and, while "room/simulate_acoustics" is on and the node is in the
// world, in the world's sound space. Its bounds are sent on entering the
// world and on every set_room inside it (empty bounds without a resource),
// so a loaded room or a cleared one tells the sound server what it is.
#ifndef VARLO_SCENE_3D_ROOM_INSTANCE_H
#define VARLO_SCENE_3D_ROOM_INSTANCE_H

#include "scene/3d/visual_instance.h"
#include "scene/resources/room.h"

/// A closed region of the world, culled through its portals.
class Room : public VisualInstance {
	OBJ_TYPE(Room, VisualInstance);

	Ref<RoomBounds> room;
	RID sound_room;
	bool sound_enabled = false;

	void _parse_node_faces(DVector<Face3> &all_faces, const Node *p_node) const;
	void _send_sound_bounds();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		/// Sent to the room's subtree when its bounds resource changes in the tree.
		NOTIFICATION_AREA_CHANGED = 60,
	};

	void set_room(const Ref<RoomBounds> &p_room);
	Ref<RoomBounds> get_room() const { return room; }
	/// Bounds wrapped around the enclosing faces of the subtree.
	void compute_room_from_subtree();
	/// Puts the sound room into the world's sound space while in the world.
	void set_simulate_acoustics(bool p_enable);
	bool is_simulating_acoustics() const { return sound_enabled; }
	/// The sound server's room of this node; empty without that server.
	RID get_sound_room() const { return sound_room; }

	/// The box of the bounds; empty without a resource.
	AABB get_aabb() const override;
	/// Always empty.
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	Room();
	~Room();
};

#endif // VARLO_SCENE_3D_ROOM_INSTANCE_H
