/*************************************************************************/
/*  proximity_group.h                                                    */
/*************************************************************************/
// ProximityGroup: lets nodes that stand near one another exchange messages.
// The world is cut into cubic cells; each node joins one scene-tree group
// per cell within grid_radius cells of its own (per axis), named
// group_name|x|y|z, so nearby nodes with the same name share groups.
// broadcast calls every member of every shared group, deferred.
//
// The radius sizes how many groups a move joins (the product of the axes'
// spans), so components that are not finite or beyond RADIUS_MAX are
// refused.
#ifndef VARLO_SCENE_3D_PROXIMITY_GROUP_H
#define VARLO_SCENE_3D_PROXIMITY_GROUP_H

#include "core/map.h"
#include "scene/3d/spatial.h"

/// Groups by nearness in a grid of cells.
class ProximityGroup : public Spatial {
	OBJ_TYPE(ProximityGroup, Spatial);

public:
	enum DispatchMode : int {
		MODE_PROXY = 0,
		MODE_SIGNAL = 1,
	};

	/// Largest radius per axis: 33 cells along each, 35,937 groups at most.
	static constexpr float RADIUS_MAX = 16;
	/// Edge of a cell in world units; one grid for every proximity group.
	static constexpr float CELL_SIZE = 1;

private:
	DispatchMode dispatch_mode = MODE_PROXY;
	Map<StringName, uint32_t> groups;
	String group_name;
	float cell_size = CELL_SIZE;
	Vector3 grid_radius = Vector3(1, 1, 1);
	uint32_t group_version = 0;

	void _new_group(const StringName &p_name);
	void _add_groups(int *p_cell, const String &p_base, int p_depth);
	void clear_groups();
	void update_groups();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_group_name(const String &p_group_name);
	void broadcast(const String &p_name, const Variant &p_params);
	void set_dispatch_mode(int p_mode);
	void _proximity_group_broadcast(const String &p_name, const Variant &p_params);
	/// Refuses components that are not finite or beyond RADIUS_MAX.
	void set_grid_radius(const Vector3 &p_radius);
	Vector3 get_grid_radius() const { return grid_radius; }

	ProximityGroup() {}
};

#endif // VARLO_SCENE_3D_PROXIMITY_GROUP_H
