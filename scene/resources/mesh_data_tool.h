/*************************************************************************/
/*  mesh_data_tool.h                                                     */
/*************************************************************************/
// MeshDataTool: takes one triangle surface of a Mesh apart into a record per
// vertex, edge and face (with the adjacency between them and a free "meta"
// value on each), lets scripts edit them, and appends the result to a mesh
// as a new surface.
//
// Edges are the distinct unordered vertex pairs of the triangle sides, in
// order of first appearance; a vertex lists, once per corner, the face and
// the side leaving that corner in winding order. Only create_from_surface
// rebuilds the adjacency.
#ifndef VARLO_SCENE_RESOURCES_MESH_DATA_TOOL_H
#define VARLO_SCENE_RESOURCES_MESH_DATA_TOOL_H

#include "core/math/plane.h"
#include "core/reference.h"
#include "scene/resources/mesh.h"

/// Editable vertex, edge and face records of one triangle surface.
class MeshDataTool : public Reference {
	OBJ_TYPE(MeshDataTool, Reference);

	struct Vertex {
		Vector3 vertex;
		Color color;
		Vector3 normal;
		Plane tangent; // normal part: x, y, z; d: the fourth component
		Vector2 uv;
		Vector2 uv2;
		Vector<int> bones;
		Vector<float> weights;
		Vector<int> edges; // per corner: the side leaving it
		Vector<int> faces; // per corner: its face
		Variant meta;
	};

	struct Edge {
		int vertex[2]; // smaller index first
		Vector<int> faces; // ascending
		Variant meta;
	};

	struct Face {
		int v[3]; // winding order
		int edges[3]; // edge j joins v[j] and v[(j + 1) % 3]
		Variant meta;
	};

	int format = 0;
	Vector<Vertex> vertices;
	Vector<Edge> edges;
	Vector<Face> faces;
	Ref<Material> material;

protected:
	static void _bind_methods();

public:
	/// Empties every record, drops the material and the format.
	void clear();
	/// Replaces the records with those of a PRIMITIVE_TRIANGLES surface; on
	/// any refusal the tool is left as it was.
	Error create_from_surface(const Ref<Mesh> &p_mesh, int p_surface);
	/// Appends the records as a new triangle surface with the material.
	Error commit_to_surface(Ref<Mesh> p_mesh);

	int get_format() const;
	int get_vertex_count() const;
	int get_edge_count() const;
	int get_face_count() const;

	void set_vertex(int p_idx, const Vector3 &p_vertex);
	Vector3 get_vertex(int p_idx) const;
	void set_vertex_normal(int p_idx, const Vector3 &p_normal);
	Vector3 get_vertex_normal(int p_idx) const;
	void set_vertex_tangent(int p_idx, const Plane &p_tangent);
	Plane get_vertex_tangent(int p_idx) const;
	void set_vertex_uv(int p_idx, const Vector2 &p_uv);
	Vector2 get_vertex_uv(int p_idx) const;
	void set_vertex_uv2(int p_idx, const Vector2 &p_uv2);
	Vector2 get_vertex_uv2(int p_idx) const;
	void set_vertex_color(int p_idx, const Color &p_color);
	Color get_vertex_color(int p_idx) const;
	void set_vertex_bones(int p_idx, const Vector<int> &p_bones);
	Vector<int> get_vertex_bones(int p_idx) const;
	void set_vertex_weights(int p_idx, const Vector<float> &p_weights);
	Vector<float> get_vertex_weights(int p_idx) const;
	void set_vertex_meta(int p_idx, const Variant &p_meta);
	Variant get_vertex_meta(int p_idx) const;
	Vector<int> get_vertex_edges(int p_idx) const;
	Vector<int> get_vertex_faces(int p_idx) const;

	/// -1 for a bad edge or p_vertex outside 0..1.
	int get_edge_vertex(int p_edge, int p_vertex) const;
	Vector<int> get_edge_faces(int p_edge) const;
	void set_edge_meta(int p_idx, const Variant &p_meta);
	Variant get_edge_meta(int p_idx) const;

	/// -1 for a bad face or p_vertex outside 0..2.
	int get_face_vertex(int p_face, int p_vertex) const;
	int get_face_edge(int p_face, int p_vertex) const;
	void set_face_meta(int p_face, const Variant &p_meta);
	Variant get_face_meta(int p_face) const;
	/// (p0 - p2) x (p0 - p1), normalized; zero for a degenerate face.
	Vector3 get_face_normal(int p_face) const;

	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const;

	MeshDataTool();
};

#endif // VARLO_SCENE_RESOURCES_MESH_DATA_TOOL_H
