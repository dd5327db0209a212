/*************************************************************************/
/*  grid_map.h                                                           */
/*************************************************************************/
// GridMap: places the items of a MeshLibrary (its theme) on an integer
// grid, each occupied cell naming one item and one of the 24 orthogonal
// orientations.
//
// Cells are grouped into octants (blocks of octant_size cells per axis);
// an octant owns one multimesh instance per item it shows. Cell edits only
// record the change and mark the octant dirty; the dirty octants are
// rebuilt once by one deferred "_update_dirty_map_callback", queued while
// the node is inside a world. Each octant also owns one static body of
// the 3D physics server, holding the shapes of its cells at their cell
// transforms and standing where the node stands while it is in the world.
#ifndef VARLO_MODULES_GRIDMAP_GRID_MAP_H
#define VARLO_MODULES_GRIDMAP_GRID_MAP_H

#include "core/map.h"
#include "core/math/triangle_mesh.h"
#include "core/set.h"
#include "modules/gridmap/mesh_library.h"
#include "scene/3d/spatial.h"
#include "scene/resources/multimesh.h"
#include "servers/visual_server.h"

class BakedLightInstance;

class GridMap : public Spatial {
	OBJ_TYPE(GridMap, Spatial);

public:
	enum {
		INVALID_CELL_ITEM = -1,
		// A cell holds 16 bits of item id.
		MAX_CELL_ITEM = 65535,
		MAX_OCTANT_SIZE = 1024,
	};

	/// One cell's key: signed 16-bit coordinates in bits 0-15, 16-31, 32-47.
	union IndexKey {
		struct {
			int16_t x;
			int16_t y;
			int16_t z;
		};
		uint64_t key;
		bool operator<(const IndexKey &p_other) const { return key < p_other.key; }
		IndexKey() { key = 0; }
	};

	/// One octant's key: x, y, z and area, 16 bits each, area highest.
	union OctantKey {
		struct {
			int16_t x;
			int16_t y;
			int16_t z;
			int16_t area;
		};
		uint64_t key;
		bool operator<(const OctantKey &p_other) const { return key < p_other.key; }
		OctantKey() { key = 0; }
	};

	/// One cell's content: item in bits 0-15, orientation in 16-20, layer in 21-28.
	union Cell {
		struct {
			unsigned int item : 16;
			unsigned int rot : 5;
			unsigned int layer : 8;
		};
		uint32_t cell;
		Cell() { cell = 0; }
	};

	struct Octant {
		struct ItemInstances {
			Set<IndexKey> cells;
			Ref<Mesh> mesh;
			Ref<Shape> shape;
			Ref<MultiMesh> multimesh;
			RID multimesh_instance;
		};

		Ref<Mesh> baked;
		RID bake_instance;
		bool dirty = false;
		// A static body with one shape per cell whose item has one; empty
		// when no physics server runs.
		RID static_body;
		Map<int, ItemInstances> items;
	};

	/// A named box of cells, [from, to), whose cells get octants of their own.
	struct Area {
		struct Portal {
			Transform xform;
			RID instance;
		};

		String name;
		RID base_portal;
		RID instance;
		IndexKey from;
		IndexKey to;
		Vector<Portal> portals;
		float portal_disable_distance = 0;
		Color portal_disable_color;
		bool exterior_portal = false;

		Area();
		~Area();
	};

private:
	Transform last_transform;
	float cell_size = 2.0;
	int octant_size = 4;
	bool center_x = true;
	bool center_y = true;
	bool center_z = true;
	float cell_scale = 1.0;
	bool bake = false;
	bool use_baked_light = false;
	// Set while the stored form places its cells: their octants keep the
	// baked meshes about to be restored.
	bool baked_lock = false;
	// The stored baked meshes, kept until the cells are next edited so that
	// areas applied after "data" (each rebuilding the octants) get them back.
	Dictionary pending_baked;
	bool clip = false;
	bool clip_above = true;
	int clip_floor = 0;
	Vector3::Axis clip_axis = Vector3::AXIS_Z;
	Ref<MeshLibrary> theme;
	Map<OctantKey, Octant *> octant_map;
	Map<IndexKey, Cell> cell_map;
	Map<int, Area *> area_map;
	bool awaiting_update = false;
	BakedLightInstance *baked_light_instance = nullptr;

	OctantKey _get_octant_key(const IndexKey &p_key) const;
	Transform _cell_transform(const IndexKey &p_key, const Cell &p_cell, bool p_clip = true) const;
	RID _baked_light_rid() const;
	Transform _octant_bake_transform(const OctantKey &p_key) const;
	Vector3 _octant_offset(const OctantKey &p_key) const;

	struct BakeLight {
		VisualServer::LightType type = VisualServer::LIGHT_DIRECTIONAL;
		Vector3 pos;
		Vector3 dir;
		float param[VisualServer::LIGHT_PARAM_MAX] = {};
	};
	void _octant_bake(const OctantKey &p_key, const Ref<TriangleMesh> &p_tmesh, const Vector<BakeLight> &p_lights, List<Vector3> *r_prebake);
	void _octant_clear_baked(const OctantKey &p_key);
	void _apply_baked(const Dictionary &p_baked);
	void _find_baked_light();
	void _unlink_baked_light();
	void _baked_light_changed();
	Array _get_baked_light_meshes();

	void _octant_enter_world(const OctantKey &p_key);
	void _octant_exit_world(const OctantKey &p_key);
	void _octant_transform(const OctantKey &p_key);
	void _octant_update(const OctantKey &p_key);
	void _queue_dirty_map();
	void _update_dirty_map_callback();
	void _recreate_octant_data();
	void _clear_internal(bool p_keep_areas);
	void _update_area_instances();
	RID _area_room(int p_area) const;

	bool _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_theme(const Ref<MeshLibrary> &p_theme);
	Ref<MeshLibrary> get_theme() const { return theme; }
	void set_cell_size(float p_size);
	float get_cell_size() const { return cell_size; }
	/// Refused below 1 or above 1024: the octant key divides by it.
	void set_octant_size(int p_size);
	int get_octant_size() const { return octant_size; }
	void set_center_x(bool p_enable);
	bool get_center_x() const { return center_x; }
	void set_center_y(bool p_enable);
	bool get_center_y() const { return center_y; }
	void set_center_z(bool p_enable);
	bool get_center_z() const { return center_z; }
	void set_cell_scale(float p_scale);
	float get_cell_scale() const { return cell_scale; }

	/// A negative item empties the cell; items above 65535 are refused.
	void set_cell_item(int p_x, int p_y, int p_z, int p_item, int p_rot = 0);
	int get_cell_item(int p_x, int p_y, int p_z) const;
	int get_cell_item_orientation(int p_x, int p_y, int p_z) const;

	/// Collapses the cells beyond p_floor along p_axis (0 to 2) to points.
	void set_clip(bool p_enabled, bool p_clip_above = true, int p_floor = 0, int p_axis = Vector3::AXIS_X);

	/// Refused: an id in use, 0, one outside 16 bits (octant keys hold 16),
	/// a box without volume, a box overlapping another area.
	Error create_area(int p_id, const AABB &p_bounds);
	AABB area_get_bounds(int p_area) const;
	void area_set_name(int p_area, const String &p_name);
	String area_get_name(int p_area) const;
	void area_set_exterior_portal(int p_area, bool p_enable);
	bool area_is_exterior_portal(int p_area) const;
	void area_set_portal_disable_distance(int p_area, float p_distance);
	float area_get_portal_disable_distance(int p_area) const;
	void area_set_portal_disable_color(int p_area, const Color &p_color);
	Color area_get_portal_disable_color(int p_area) const;
	void erase_area(int p_area);
	/// 1 without areas, else the largest id plus one.
	int get_unused_area_id() const;
	void get_area_list(List<int> *r_areas) const;

	/// Off clears every octant's bake; on changes nothing by itself.
	void set_bake(bool p_enable);
	bool is_baking_enabled() const { return bake; }
	/// Merges each octant's cells into one mesh per octant, shaded by the
	/// directional lights among the node's children.
	void bake_geometry();
	void set_use_baked_light(bool p_use);
	bool is_using_baked_light() const { return use_baked_light; }

	void resource_changed(const Ref<Resource> &p_resource);
	void clear();

	// Read by tests and tools: what the octants hold now.
	const Map<OctantKey, Octant *> &get_octants() const { return octant_map; }
	int get_cell_count() const { return cell_map.size(); }

	GridMap() {}
	~GridMap();
};

#endif // VARLO_MODULES_GRIDMAP_GRID_MAP_H
