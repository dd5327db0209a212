/*************************************************************************/
/*  room_instance.h                                                      */
/*************************************************************************/
// Room: a VisualInstance whose base is a RoomBounds' room. The visual
// instances below it (geometry and portals) put themselves into its
// instance on entering the world, and it can compute its own bounds from
// the enclosing faces of the geometry below it.
#ifndef VARLO_SCENE_3D_ROOM_INSTANCE_H
#define VARLO_SCENE_3D_ROOM_INSTANCE_H

#include "scene/3d/visual_instance.h"
#include "scene/resources/room.h"

/// A closed region of the world, culled through its portals.
class Room : public VisualInstance {
	OBJ_TYPE(Room, VisualInstance);

	Ref<RoomBounds> room;

	void _parse_node_faces(DVector<Face3> &all_faces, const Node *p_node) const;

protected:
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

	/// The box of the bounds; empty without a resource.
	AABB get_aabb() const override;
	/// Always empty.
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	Room() {}
};

#endif // VARLO_SCENE_3D_ROOM_INSTANCE_H
