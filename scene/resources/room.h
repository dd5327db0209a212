/*************************************************************************/
/*  room.h                                                               */
/*************************************************************************/
// RoomBounds: the resource behind a Room node. It owns one visual-server
// room and gives it a BSP tree of the room's bounding planes; the tree lives
// in the server only and is read back from it for saving. The faces kept as
// the geometry hint let the tree be rebuilt.
#ifndef VARLO_SCENE_RESOURCES_ROOM_H
#define VARLO_SCENE_RESOURCES_ROOM_H

#include "core/dvector.h"
#include "core/math/bsp_tree.h"
#include "core/math/face3.h"
#include "core/resource.h"

/// A room's bounds in the visual server.
class RoomBounds : public Resource {
	OBJ_TYPE(RoomBounds, Resource);

	RID area;
	DVector<Face3> geometry_hint;

	void _regenerate_bsp();
	void _regenerate_bsp_cubic();
	void _set_bounds_dict(const Dictionary &p_bounds);
	Dictionary _get_bounds_dict() const;
	void _set_geometry_hint_array(const DVector<Vector3> &p_faces);
	DVector<Vector3> _get_geometry_hint_array() const;

protected:
	static void _bind_methods();

public:
	/// Registers the base extension "room".
	static void register_custom_data_to_otdb();

	RID get_rid() const override { return area; }
	/// Sends the tree to the server and emits "changed".
	void set_bounds(const BSP_Tree &p_bounds);
	/// What the server holds.
	BSP_Tree get_bounds() const;
	void set_geometry_hint(const DVector<Face3> &p_geometry_hint);
	DVector<Face3> get_geometry_hint() const { return geometry_hint; }

	String get_base_extension() const override { return "room"; }

	RoomBounds();
	~RoomBounds();
};

#endif // VARLO_SCENE_RESOURCES_ROOM_H
