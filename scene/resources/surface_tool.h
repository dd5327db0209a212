/*************************************************************************/
/*  surface_tool.h                                                       */
/*************************************************************************/
// SurfaceTool: builds one Mesh surface vertex by vertex, the way immediate
// drawing does: set the current attributes, add a vertex that copies them,
// optionally merge equal vertices into an index array, then commit.
//
// The attributes a surface carries are fixed by what was set before its
// first vertex; setting another one later is refused. Equal vertices (every
// compared attribute bit for bit; the tangent is not compared) merge in one
// pass through a hash table. Normals (flat or smoothed by the smooth groups
// recorded with add_smooth_group) and tangents (through the generator of
// tangent_space.h) are filled in on request; create_from and append_from
// read surfaces back from meshes.
//
//   surface_tool.cpp ......... vertices, attributes, index/deindex, commit
//   surface_tool_generate.cpp  normals, tangents, reading from meshes
#ifndef VARLO_SCENE_RESOURCES_SURFACE_TOOL_H
#define VARLO_SCENE_RESOURCES_SURFACE_TOOL_H

#include "core/list.h"
#include "core/map.h"
#include "core/math/transform.h"
#include "core/reference.h"
#include "scene/resources/mesh.h"

/// A builder of one mesh surface.
class SurfaceTool : public Reference {
	OBJ_TYPE(SurfaceTool, Reference);

public:
	/// One vertex with every attribute; the binormal is derived.
	struct Vertex {
		Vector3 vertex;
		Color color = Color(0, 0, 0, 1);
		Vector3 normal;
		Vector3 binormal;
		Vector3 tangent;
		Vector2 uv;
		Vector2 uv2;
		Vector<int> bones;
		Vector<float> weights;

		/// Exact comparison of everything but the tangent.
		bool operator==(const Vertex &p_b) const;
	};

	/// djb2 over the bytes of every attribute, the tangent included.
	struct VertexHasher {
		static uint32_t hash(const Vertex &p_vtx);
	};

private:
	bool begun = false;
	bool first = false;
	Mesh::PrimitiveType primitive = Mesh::PRIMITIVE_LINES;
	int format = 0;
	Ref<Material> material;

	List<Vertex> vertex_array;
	List<int> index_array;
	Map<int, bool> smooth_groups;

	Color last_color = Color(0, 0, 0, 1);
	Vector3 last_normal;
	Vector2 last_uv;
	Vector2 last_uv2;
	Vector<int> last_bones;
	Vector<float> last_weights;
	Plane last_tangent; // normal: the tangent; d: the binormal sign

	static void _create_list(const Ref<Mesh> &p_existing, int p_surface, List<Vertex> *r_vertex, List<int> *r_index, int &r_format);

protected:
	static void _bind_methods();

public:
	/// Clears, then opens a surface of p_primitive.
	void begin(Mesh::PrimitiveType p_primitive);

	void add_color(Color p_color);
	void add_normal(const Vector3 &p_normal);
	void add_tangent(const Plane &p_tangent);
	void add_uv(const Vector2 &p_uv);
	void add_uv2(const Vector2 &p_uv2);
	/// Exactly four.
	void add_bones(const Vector<int> &p_bones);
	/// Exactly four.
	void add_weights(const Vector<float> &p_weights);
	/// Smoothing on or off from the next vertex (or index) on.
	void add_smooth_group(bool p_smooth);

	/// Appends a vertex carrying the current attributes.
	void add_vertex(const Vector3 &p_vertex);
	/// Appends an index, unchecked.
	void add_index(int p_index);

	/// Merges equal vertices and builds the index array; nothing when the
	/// surface is indexed already.
	void index();
	/// Expands the index array back into a plain list.
	void deindex();
	/// Flat, or smoothed where smooth groups say so; triangles only.
	void generate_normals();
	/// Tangents and binormal signs; needs uvs and normals.
	void generate_tangents();

	/// Adds flags to the format without any check (for direct edits).
	void add_to_format(int p_flags) { format |= p_flags; }
	void set_material(const Ref<Material> &p_material);
	/// The vertices, for direct reading and editing.
	List<Vertex> &get_vertex_array() { return vertex_array; }

	/// Replaces the contents with surface p_surface of p_existing.
	void create_from(const Ref<Mesh> &p_existing, int p_surface);
	/// Appends surface p_surface of p_existing under p_xform.
	void append_from(const Ref<Mesh> &p_existing, int p_surface, const Transform &p_xform);

	/// Adds the built surface to p_existing (a new mesh when null) and
	/// returns it; the tool keeps its contents.
	Ref<Mesh> commit(const Ref<Mesh> &p_existing = Ref<Mesh>());

	/// Forgets the built surface; the material and the current colour,
	/// normal, uvs and tangent stay.
	void clear();

	SurfaceTool();
};

#endif // VARLO_SCENE_RESOURCES_SURFACE_TOOL_H
