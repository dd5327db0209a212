/*************************************************************************/
/*  navigation2d.h                                                       */
/*************************************************************************/
// Navigation2D: one graph of convex polygons, built from registered
// NavigationPolygon resources, answering path and nearest-point queries in
// the node's own coordinates.
//
// Each registration is linked at once: its corners are transformed, snapped
// to whole cells of cell_size, and any two polygons (of any registrations)
// with an edge of the same two snapped points are joined across it; an edge
// already shared by two polygons stays a border of a third. Unlinking undoes
// only the joins the registration's polygons take part in.
//
// get_simple_path places both ends (by containment, else on the nearest
// edge), runs a best-first search over the polygons (the search state lives
// in the polygons themselves, so one query at a time) and pulls a funnel
// through the crossed edges from the end back to the start. No spatial
// index: every query scans every polygon. Main thread only.
#ifndef VARLO_SCENE_2D_NAVIGATION2D_H
#define VARLO_SCENE_2D_NAVIGATION2D_H

#include "core/list.h"
#include "core/map.h"
#include "scene/2d/navigation_polygon.h"
#include "scene/2d/node_2d.h"

/// A navigation graph of registered polygons.
class Navigation2D : public Node2D {
	OBJ_TYPE(Navigation2D, Node2D);

	/// A snapped corner in whole cells. Edges are matched and ordered by the
	/// 64-bit key made of the two's-complement bits of x (low) and y (high).
	struct Point {
		int32_t x = 0;
		int32_t y = 0;
		uint64_t key() const { return (uint64_t)(uint32_t)x | ((uint64_t)(uint32_t)y << 32); }
	};

	/// An undirected edge: the smaller key first.
	struct EdgeKey {
		Point a;
		Point b;
		bool operator<(const EdgeKey &p_key) const {
			return (a.key() == p_key.a.key()) ? (b.key() < p_key.b.key()) : (a.key() < p_key.a.key());
		}
		EdgeKey() {}
		EdgeKey(const Point &p_a, const Point &p_b) {
			a = p_a;
			b = p_b;
			if (a.key() > b.key())
				SWAP(a, b);
		}
	};

	struct NavMesh;
	struct Polygon;

	/// One edge of a polygon: from its point to the next polygon's point,
	/// and the polygon across it (C), if any.
	struct Edge {
		Point point;
		Polygon *C = nullptr;
		int C_edge = -1;
	};

	struct Polygon {
		NavMesh *owner = nullptr;
		Vector<Edge> edges;
		Vector2 center;
		// Search state, reset by every path query.
		Vector2 entry;
		float distance = 0;
		int prev_edge = -1;
		bool clockwise = false;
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
		Matrix32 xform;
		bool linked = false;
		Ref<NavigationPolygon> navpoly;
		List<Polygon> polygons;
	};

	Map<EdgeKey, Connection> connections;
	Map<int, NavMesh> navpoly_map;
	float cell_size = 1;
	int last_id = 1;

	Point _get_point(const Vector2 &p_pos) const;
	Vector2 _get_vertex(const Point &p_point) const;
	void _navpoly_link(int p_id);
	void _navpoly_unlink(int p_id);
	// The polygon holding p_point in one of its fan triangles, or null.
	Polygon *_find_containing(const Vector2 &p_point);

protected:
	static void _bind_methods();

public:
	/// Registers a polygon resource under p_xform (into this node's
	/// coordinates) and links it; returns the registration id.
	int navpoly_create(const Ref<NavigationPolygon> &p_mesh, const Matrix32 &p_xform, Object *p_owner = nullptr);
	/// Moves a registration (unlink, store, link) unless p_xform is equal.
	void navpoly_set_transform(int p_id, const Matrix32 &p_xform);
	/// Unlinks and forgets a registration.
	void navpoly_remove(int p_id);

	/// A path from p_start to p_end over the graph; empty when there is no
	/// route. Optimised: only the corners it turns round; else the midpoints
	/// of the crossed edges.
	DVector<Vector2> get_simple_path(const Vector2 &p_start, const Vector2 &p_end, bool p_optimize = true);
	/// p_point when inside a polygon, else the nearest point on an edge;
	/// (0, 0) for an empty graph.
	Vector2 get_closest_point(const Vector2 &p_point);
	/// The owner of the registration get_closest_point lands in; null for an
	/// empty graph.
	Object *get_closest_point_owner(const Vector2 &p_point);

	Navigation2D();
};

#endif // VARLO_SCENE_2D_NAVIGATION2D_H
