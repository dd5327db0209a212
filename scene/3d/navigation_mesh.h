/*************************************************************************/
/*  navigation_mesh.h                                                    */
/*************************************************************************/
// NavigationMesh, walkable 3D space as index polygons over a vertex list,
// and NavigationMeshInstance, the node that registers one with the nearest
// Navigation above it.
//
// The resource only stores geometry: nothing keeps the polygons consistent
// with the vertices, so the graph checks every index when it links a mesh
// (and drops a polygon with a bad one). Changes of the resource emit nothing
// and reach a graph only when the registration is renewed or moved.
//
// The instance is registered exactly while it is in the tree, found a
// Navigation among its Spatial ancestors on entering, is enabled and holds
// a mesh; the registration carries its transform relative to that
// Navigation and follows every transform change. Main thread only.
#ifndef VARLO_SCENE_3D_NAVIGATION_MESH_H
#define VARLO_SCENE_3D_NAVIGATION_MESH_H

#include "core/dvector.h"
#include "core/resource.h"
#include "scene/3d/spatial.h"

class Mesh;
class Navigation;

/// Vertices and polygons of walkable space.
class NavigationMesh : public Resource {
	OBJ_TYPE(NavigationMesh, Resource);

	/// One polygon: its corners as indices into vertices, in order round it.
	struct Polygon {
		Vector<int> indices;
	};

	DVector<Vector3> vertices;
	Vector<Polygon> polygons;

protected:
	static void _bind_methods();

public:
	/// Replaces the vertex list.
	void set_vertices(const DVector<Vector3> &p_vertices);
	/// The vertex list.
	DVector<Vector3> get_vertices() const;

	/// Appends a polygon; the indices are not checked here.
	void add_polygon(const Vector<int> &p_polygon);
	/// Number of polygons.
	int get_polygon_count() const;
	/// The indices of one polygon; empty after a report when out of range.
	Vector<int> get_polygon(int p_idx);
	/// Removes every polygon; the vertices stay.
	void clear_polygons();

	/// Replaces vertices and polygons by the triangles of the mesh's
	/// indexed triangle surfaces (vertices appended per surface, unmerged);
	/// an incomplete last triangle of a surface is left out.
	void create_from_mesh(const Ref<Mesh> &p_mesh);

	/// "polygons": one IntArray per polygon.
	void _set_polygons(const Array &p_array);
	Array _get_polygons() const;

	NavigationMesh();
};

/// Places a NavigationMesh in the nearest Navigation above it.
class NavigationMeshInstance : public Spatial {
	OBJ_TYPE(NavigationMeshInstance, Spatial);

	bool enabled = true;
	int nav_id = -1; // the registration, -1 when none
	Navigation *navigation = nullptr; // found on entering the tree; not owned
	Ref<NavigationMesh> navmesh;

	void _register();
	void _unregister();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Replaces the mesh, moving the registration with it.
	void set_navigation_mesh(const Ref<NavigationMesh> &p_navmesh);
	/// The mesh.
	Ref<NavigationMesh> get_navigation_mesh() const;
	/// Registers or withdraws the mesh while in the tree.
	void set_enabled(bool p_enabled);
	/// Whether the mesh is registered while in the tree.
	bool is_enabled() const;

	NavigationMeshInstance();
};

#endif // VARLO_SCENE_3D_NAVIGATION_MESH_H
