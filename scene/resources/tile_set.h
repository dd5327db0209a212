/*************************************************************************/
/*  tile_set.h                                                           */
/*************************************************************************/
// TileSet: a library of tiles by integer id, each with what a tile map
// needs to draw it (texture, region, offset, material), collide with it
// (shapes and their offset), cast shadows from it (an occluder) and walk on
// it (a navigation polygon).
//
// The set has no fixed properties: a tile's fields are the dynamic
// properties "<id>/<field>", so a saved set is just their list. Setting a
// property of an unknown id creates the tile first. Most setters emit
// "changed" (every tile map using the set rebuilds); the occluder and
// navigation setters do not, and take effect at the next rebuild.
#ifndef VARLO_SCENE_RESOURCES_TILE_SET_H
#define VARLO_SCENE_RESOURCES_TILE_SET_H

#include "core/map.h"
#include "core/resource.h"
#include "scene/2d/canvas_item.h"
#include "scene/2d/light_occluder_2d.h"
#include "scene/2d/navigation_polygon.h"
#include "scene/resources/shape_2d.h"
#include "scene/resources/texture.h"

/// Tiles by id for tile maps.
class TileSet : public Resource {
	OBJ_TYPE(TileSet, Resource);

	/// One tile.
	struct Data {
		String name;
		Ref<Texture> texture;
		Vector2 offset;
		Vector2 shape_offset;
		Rect2i region; // all zero: the whole texture
		Vector<Ref<Shape2D> > shapes;
		Vector2 occluder_offset;
		Ref<OccluderPolygon2D> occluder;
		Vector2 navigation_polygon_offset;
		Ref<NavigationPolygon> navigation_polygon;
		Ref<CanvasItemMaterial> material;
	};

	Map<int, Data> tile_map;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

	void _tile_set_shapes(int p_id, const Array &p_shapes);
	Array _tile_get_shapes(int p_id) const;
	Array _get_tiles_ids() const;

public:
	/// Adds a tile with the default record; refused for an existing id.
	void create_tile(int p_id);

	void tile_set_name(int p_id, const String &p_name);
	String tile_get_name(int p_id) const;
	void tile_set_texture(int p_id, const Ref<Texture> &p_texture);
	Ref<Texture> tile_get_texture(int p_id) const;
	void tile_set_texture_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_texture_offset(int p_id) const;
	/// Stored as integers, each component truncated toward zero.
	void tile_set_region(int p_id, const Rect2 &p_region);
	Rect2 tile_get_region(int p_id) const;
	void tile_set_material(int p_id, const Ref<CanvasItemMaterial> &p_material);
	Ref<CanvasItemMaterial> tile_get_material(int p_id) const;
	void tile_set_shape_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_shape_offset(int p_id) const;
	/// Replaces the shape list by exactly { p_shape } (also when null).
	void tile_set_shape(int p_id, const Ref<Shape2D> &p_shape);
	/// The first shape, or null.
	Ref<Shape2D> tile_get_shape(int p_id) const;
	/// Stores a copy of the list, null entries included.
	void tile_set_shapes(int p_id, const Vector<Ref<Shape2D> > &p_shapes);
	Vector<Ref<Shape2D> > tile_get_shapes(int p_id) const;
	/// These four emit no "changed".
	void tile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_navigation_polygon);
	Ref<NavigationPolygon> tile_get_navigation_polygon(int p_id) const;
	void tile_set_navigation_polygon_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_navigation_polygon_offset(int p_id) const;
	void tile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_light_occluder);
	Ref<OccluderPolygon2D> tile_get_light_occluder(int p_id) const;
	void tile_set_occluder_offset(int p_id, const Vector2 &p_offset);
	Vector2 tile_get_occluder_offset(int p_id) const;

	void remove_tile(int p_id);
	/// Whether a tile has this id (no report).
	bool has_tile(int p_id) const;
	/// The lowest id of that exact name, or -1.
	int find_tile_by_name(const String &p_name) const;
	/// Appends every id in ascending order.
	void get_tile_list(List<int> *p_tiles) const;
	/// Removes every tile; one "changed".
	void clear();
	/// The highest id plus one; 0 when empty.
	int get_last_unused_tile_id() const;

	TileSet();
};

#endif // VARLO_SCENE_RESOURCES_TILE_SET_H
