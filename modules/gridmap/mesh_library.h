/*************************************************************************/
/*  mesh_library.h                                                       */
/*************************************************************************/
// MeshLibrary: the numbered items a grid map places in its cells, each with
// a name, a mesh to draw, a collision shape and a preview texture.
//
// The library has no fixed properties: an item's fields are the dynamic
// properties "item/<id>/<field>", so a saved library is just their list.
// Mesh and shape changes, removals and clearing reach the owners (the grid
// maps using the library, through "resource_changed"); name and preview
// changes only emit "changed".
#ifndef VARLO_MODULES_GRIDMAP_MESH_LIBRARY_H
#define VARLO_MODULES_GRIDMAP_MESH_LIBRARY_H

#include "core/map.h"
#include "core/resource.h"
#include "scene/resources/mesh.h"
#include "scene/resources/shape.h"
#include "scene/resources/texture.h"

class MeshLibrary : public Resource {
	OBJ_TYPE(MeshLibrary, Resource);

public:
	struct Item {
		String name;
		Ref<Mesh> mesh;
		Ref<Shape> shape;
		Ref<Texture> preview;
	};

private:
	Map<int, Item> item_map;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	/// Adds an empty item; refused for a negative or existing id.
	void create_item(int p_item);
	void set_item_name(int p_item, const String &p_name);
	void set_item_mesh(int p_item, const Ref<Mesh> &p_mesh);
	void set_item_shape(int p_item, const Ref<Shape> &p_shape);
	void set_item_preview(int p_item, const Ref<Texture> &p_preview);
	String get_item_name(int p_item) const;
	Ref<Mesh> get_item_mesh(int p_item) const;
	Ref<Shape> get_item_shape(int p_item) const;
	Ref<Texture> get_item_preview(int p_item) const;
	bool has_item(int p_item) const { return item_map.has(p_item); }

	void remove_item(int p_item);
	void clear();

	/// Every id, ascending.
	Vector<int> get_item_list() const;
	/// The smallest id with exactly this name; -1 when none has it.
	int find_item_name(const String &p_name) const;
	/// The largest id plus one (gaps below it are not reported); 0 when empty.
	int get_last_unused_item_id() const;

	String get_base_extension() const override { return "gt"; }
};

#endif // VARLO_MODULES_GRIDMAP_MESH_LIBRARY_H
