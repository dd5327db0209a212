/*************************************************************************/
/*  mesh.h                                                               */
/*************************************************************************/
// Mesh: renderable 3D geometry as an ordered list of surfaces, each drawn
// with one primitive type from up to ARRAY_MAX parallel vertex arrays, plus
// named morph targets shared by every surface.
//
// The vertex data lives only in the visual server: arrays, lengths, format
// and primitive type are asked of it on every call. The resource keeps only
// what the server does not hold for it: each surface's name, box, alpha-sort
// flag and material; the morph-target names and mode; the union and custom
// boxes; and a cache of the triangle mesh of its triangle surfaces.
//
// A surface is checked here before the server sees it (array count, equal
// array lengths, index range, morph arrays), so a surface the server would
// refuse is never recorded locally and the two stay in step.
//
// Stored form: "morph_target/names", "morph_target/mode", one dictionary
// per surface under "surfaces/<n>", "custom_aabb/custom_aabb"; see _set.
// Main thread only.
#ifndef VARLO_SCENE_RESOURCES_MESH_H
#define VARLO_SCENE_RESOURCES_MESH_H

#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "core/math/triangle_mesh.h"
#include "core/resource.h"
#include "core/rid.h"
#include "scene/resources/material.h"
#include "scene/resources/shape.h"
#include "servers/visual_server.h"

/// Surfaces of vertex arrays with their materials, owned by the visual server.
class Mesh : public Resource {
	OBJ_TYPE(Mesh, Resource);

public:
	enum {
		NO_INDEX_ARRAY = VisualServer::NO_INDEX_ARRAY,
		ARRAY_WEIGHTS_SIZE = VisualServer::ARRAY_WEIGHTS_SIZE,
	};

	/// Slot of each array in a surface's Array of ARRAY_MAX entries.
	enum ArrayType : int {
		ARRAY_VERTEX = VisualServer::ARRAY_VERTEX,
		ARRAY_NORMAL = VisualServer::ARRAY_NORMAL,
		ARRAY_TANGENT = VisualServer::ARRAY_TANGENT,
		ARRAY_COLOR = VisualServer::ARRAY_COLOR,
		ARRAY_TEX_UV = VisualServer::ARRAY_TEX_UV,
		ARRAY_TEX_UV2 = VisualServer::ARRAY_TEX_UV2,
		ARRAY_BONES = VisualServer::ARRAY_BONES,
		ARRAY_WEIGHTS = VisualServer::ARRAY_WEIGHTS,
		ARRAY_INDEX = VisualServer::ARRAY_INDEX,
		ARRAY_MAX = VisualServer::ARRAY_MAX,
	};

	/// Bit set of the arrays a surface has: bit i is array i.
	enum ArrayFormat : int {
		ARRAY_FORMAT_VERTEX = VisualServer::ARRAY_FORMAT_VERTEX,
		ARRAY_FORMAT_NORMAL = VisualServer::ARRAY_FORMAT_NORMAL,
		ARRAY_FORMAT_TANGENT = VisualServer::ARRAY_FORMAT_TANGENT,
		ARRAY_FORMAT_COLOR = VisualServer::ARRAY_FORMAT_COLOR,
		ARRAY_FORMAT_TEX_UV = VisualServer::ARRAY_FORMAT_TEX_UV,
		ARRAY_FORMAT_TEX_UV2 = VisualServer::ARRAY_FORMAT_TEX_UV2,
		ARRAY_FORMAT_BONES = VisualServer::ARRAY_FORMAT_BONES,
		ARRAY_FORMAT_WEIGHTS = VisualServer::ARRAY_FORMAT_WEIGHTS,
		ARRAY_FORMAT_INDEX = VisualServer::ARRAY_FORMAT_INDEX,
	};

	enum PrimitiveType : int {
		PRIMITIVE_POINTS = VisualServer::PRIMITIVE_POINTS,
		PRIMITIVE_LINES = VisualServer::PRIMITIVE_LINES,
		PRIMITIVE_LINE_STRIP = VisualServer::PRIMITIVE_LINE_STRIP,
		PRIMITIVE_LINE_LOOP = VisualServer::PRIMITIVE_LINE_LOOP,
		PRIMITIVE_TRIANGLES = VisualServer::PRIMITIVE_TRIANGLES,
		PRIMITIVE_TRIANGLE_STRIP = VisualServer::PRIMITIVE_TRIANGLE_STRIP,
		PRIMITIVE_TRIANGLE_FAN = VisualServer::PRIMITIVE_TRIANGLE_FAN,
	};

	enum MorphTargetMode : int {
		MORPH_MODE_NORMALIZED = VisualServer::MORPH_MODE_NORMALIZED,
		MORPH_MODE_RELATIVE = VisualServer::MORPH_MODE_RELATIVE,
	};

private:
	/// What the resource keeps of one surface; the arrays stay in the server.
	struct Surface {
		String name;
		AABB aabb; // box of the vertices, or the one set by surface_set_custom_aabb
		bool alphasort = false;
		Ref<Material> material;
	};

	Vector<Surface> surfaces; // record i is surface i of the server mesh
	RID mesh; // owned
	AABB aabb; // union of the surface boxes; zero box with none
	MorphTargetMode morph_target_mode = MORPH_MODE_RELATIVE;
	Vector<StringName> morph_targets; // unique, in the order added
	AABB custom_aabb;
	mutable Ref<TriangleMesh> triangle_mesh; // dropped by every surface list change

	void _recompute_aabb();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// ---- Surfaces --------------------------------------------------------

	/// Appends a surface of ARRAY_MAX arrays and one array list per morph
	/// target. Arrays of unequal length, indices past the vertices, a bad
	/// primitive type or morph arrays that do not fit are reported and add
	/// nothing, here or in the server.
	void add_surface(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes = Array(), bool p_alphasort = false);
	/// The surface's arrays, from the server; empty on a bad index.
	Array surface_get_arrays(int p_surface) const;
	/// One array list per morph target, from the server.
	virtual Array surface_get_morph_arrays(int p_surface) const;
	/// Hands opaque data to the server and appends a bare record.
	void add_custom_surface(const Variant &p_data);
	int get_surface_count() const;
	void surface_remove(int p_idx);
	/// Vertex count; -1 on a bad index.
	int surface_get_array_len(int p_idx) const;
	/// Index count; -1 on a bad index.
	int surface_get_array_index_len(int p_idx) const;
	/// ArrayFormat bits; 0 on a bad index.
	uint32_t surface_get_format(int p_idx) const;
	/// PRIMITIVE_LINES on a bad index.
	PrimitiveType surface_get_primitive_type(int p_idx) const;
	bool surface_is_alpha_sorting_enabled(int p_idx) const;
	/// Sent to the server only when it is another material.
	void surface_set_material(int p_idx, const Ref<Material> &p_material);
	Ref<Material> surface_get_material(int p_idx) const;
	/// Local label only; the server is not told.
	void surface_set_name(int p_idx, const String &p_name);
	String surface_get_name(int p_idx) const;
	/// Replaces the surface's box; the union box waits for the next change.
	void surface_set_custom_aabb(int p_idx, const AABB &p_aabb);

	// ---- Morph targets (only while the mesh has no surfaces) -------------

	/// A name already present gets " 2", " 3", ... appended.
	void add_morph_target(const StringName &p_name);
	int get_morph_target_count() const;
	StringName get_morph_target_name(int p_index) const;
	void clear_morph_targets();
	void set_morph_target_mode(MorphTargetMode p_mode);
	MorphTargetMode get_morph_target_mode() const;

	// ---- Boxes -----------------------------------------------------------

	/// Forwarded to the server, which culls with it.
	void set_custom_aabb(const AABB &p_custom);
	AABB get_custom_aabb() const;
	/// Union of the surface boxes; the custom box plays no part.
	AABB get_aabb() const;

	// ---- Derived geometry (mesh_geometry.cpp) ----------------------------

	/// Appends a triangle surface made from convex mesh data (a fan per face,
	/// each corner with its face's normal).
	void add_surface_from_mesh_data(const Geometry::MeshData &p_mesh_data);
	/// The triangle mesh of every PRIMITIVE_TRIANGLES surface, built once and
	/// cached; null when they hold no whole triangle.
	Ref<TriangleMesh> generate_triangle_mesh() const;
	/// One face per triangle of generate_triangle_mesh.
	DVector<Face3> get_faces() const;
	/// The triangle surfaces merged, every vertex moved p_margin along the
	/// smoothed normal of its position and the winding reversed; null when
	/// there is no triangle.
	Ref<Mesh> create_outline(float p_margin) const;
	/// A new ConcavePolygonShape of get_faces(); null when there is none.
	Ref<Shape> create_trimesh_shape() const;
	/// A new ConvexPolygonShape of every surface's vertices as they are (the
	/// server builds the hull); no points for a mesh without surfaces.
	Ref<Shape> create_convex_shape() const;
	/// Rebuilds every surface with tangents through the surface builder.
	void regen_normalmaps();
	/// Leaves the geometry where it is.
	void center_geometry();

	String get_base_extension() const override { return "msh"; }
	/// The server mesh.
	RID get_rid() const override;

	/// Claims "msh" for Mesh in the type registry.
	static void register_custom_data_to_otdb();

	Mesh();
	~Mesh() override;
};

#endif // VARLO_SCENE_RESOURCES_MESH_H
