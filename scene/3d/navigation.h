/*************************************************************************/
/*  navigation.h                                                         */
/*************************************************************************/
// Navigation: one graph of polygons built from registered NavigationMesh
// resources, answering path and closest-point queries in the node's own
// space.
//
// Linking a registration transforms its vertices, snaps them to cells of
// cell_size (0.01) and joins any two polygons, of any registrations, that
// have an edge of the same two snapped points; an edge two polygons already
// share stays a border of a third. Unlinking undoes only the joins its own
// polygons take part in, so a refused third polygon leaves the other two
// joined.
//
// get_simple_path places both ends on the nearest point of the surface (the
// fan triangles of every polygon), runs a best-first search over the
// polygons that stops when the end polygon is first reached (the search
// state lives in the polygons, so one query at a time), then walks the
// route back through the crossed edges: their midpoints, or a funnel that
// keeps only the corners it turns round plus the points where a leg to a
// new corner crosses the edges between, to follow the surface's height.
// No spatial index: every query scans every polygon. Main thread only.
#ifndef VARLO_SCENE_3D_NAVIGATION_H
#define VARLO_SCENE_3D_NAVIGATION_H

#include "core/list.h"
#include "core/map.h"
#include "core/math/face3.h"
#include "scene/3d/navigation_mesh.h"
#include "scene/3d/spatial.h"

/// A navigation graph of registered navigation meshes.
class Navigation : public Spatial {
	OBJ_TYPE(Navigation, Spatial);

	/// A snapped vertex in whole cells, packed into one 64-bit key: x in
	/// bits 0-20, y in 21-42, z in 43-63 (two's complement, low bits kept).
	/// Two points are equal exactly when their keys are.
	struct Point {
		uint64_t key = 0;
		bool operator==(const Point &p_point) const { return key == p_point.key; }
	};

	/// An undirected edge: the smaller key first.
	struct EdgeKey {
		Point a;
		Point b;
		bool operator<(const EdgeKey &p_key) const {
			return (a.key == p_key.a.key) ? (b.key < p_key.b.key) : (a.key < p_key.a.key);
		}
		EdgeKey() {}
		EdgeKey(const Point &p_a, const Point &p_b) {
			a = p_a;
			b = p_b;
			if (a.key > b.key)
				SWAP(a, b);
		}
	};

	struct NavMesh;
	struct Polygon;

	/// One edge of a polygon: from its point to the next edge's point, and
	/// the polygon across it (C), if any.
	struct Edge {
		Point point;
		Polygon *C = nullptr;
		int C_edge = -1;
	};

	struct Polygon {
		Vector<Edge> edges;
		Vector3 center;
		// Search state, reset by every path query.
		float distance = 0;
		int prev_edge = -1;
		bool clockwise = false;
		NavMesh *owner = nullptr;
	};

	/// The polygons sharing one snapped edge; B null while only A has it.
	struct Connection {
		Polygon *A = nullptr;
		int A_edge = -1;
		Polygon *B = nullptr;
		int B_edge = -1;
	};

	/// One registration. Polygons sit in a List: edges and connections point
	/// at them, so they must not move while linked.
	struct NavMesh {
		Object *owner = nullptr;
		Transform xform;
		bool linked = false;
		Ref<NavigationMesh> navmesh;
		List<Polygon> polygons;
	};

	Map<EdgeKey, Connection> connections;
	float cell_size = 0.01;
	Map<int, NavMesh> navmesh_map;
	int last_id = 1;
	Vector3 up = Vector3(0, 1, 0);

	Point _get_point(const Vector3 &p_pos) const;
	Vector3 _get_vertex(const Point &p_point) const;
	/// Fan triangle p_i (2 .. edges - 1) of a polygon: corners 0, p_i - 1
	/// and p_i, unsnapped.
	Face3 _fan_triangle(const Polygon &p_poly, int p_i) const;
	void _navmesh_link(int p_id);
	void _navmesh_unlink(int p_id);
	/// Appends to r_path the points where the straight leg from its last
	/// point to p_to_point crosses the portals from p_from_poly up to
	/// p_to_poly.
	void _clip_path(Vector<Vector3> &r_path, Polygon *p_from_poly, const Vector3 &p_to_point, Polygon *p_to_poly);
	/// The nearest surface point to p_point and the polygon and fan
	/// triangle it lies in; false for a graph without triangles.
	bool _closest(const Vector3 &p_point, Vector3 *r_point, Polygon **r_poly, Face3 *r_face);

protected:
	static void _bind_methods();

public:
	/// Registers a mesh under p_xform (into this node's space) and links it;
	/// returns the registration id. An empty reference is reported and
	/// stays unlinked.
	int navmesh_create(const Ref<NavigationMesh> &p_mesh, const Transform &p_xform, Object *p_owner = nullptr);
	/// Moves a registration (unlink, store, link) unless p_xform is equal.
	void navmesh_set_transform(int p_id, const Transform &p_xform);
	/// Unlinks and forgets a registration.
	void navmesh_remove(int p_id);

	/// A path from p_start to p_end over the graph, from and to their
	/// nearest surface points; empty when there is no route. Optimised: the
	/// funnel pull; else the midpoints of the crossed edges.
	DVector<Vector3> get_simple_path(const Vector3 &p_start, const Vector3 &p_end, bool p_optimize = true);
	/// Where the segment first crosses the surface (nearest p_from); when
	/// it crosses nothing, the nearest border point, or (0, 0, 0) with
	/// p_use_collision.
	Vector3 get_closest_point_to_segment(const Vector3 &p_from, const Vector3 &p_to, bool p_use_collision = false);
	/// The nearest surface point; (0, 0, 0) for an empty graph.
	Vector3 get_closest_point(const Vector3 &p_point);
	/// The unit normal of the triangle holding the nearest surface point.
	Vector3 get_closest_point_normal(const Vector3 &p_point);
	/// The owner of the registration holding the nearest surface point.
	Object *get_closest_point_owner(const Vector3 &p_point);

	/// The up direction for windings, the funnel and the leg clipping;
	/// stored as given. Linked polygons keep the windings of their linking.
	void set_up_vector(const Vector3 &p_up);
	Vector3 get_up_vector() const;

	Navigation();
};

#endif // VARLO_SCENE_3D_NAVIGATION_H
