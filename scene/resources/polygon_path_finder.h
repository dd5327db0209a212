/*************************************************************************/
/*  polygon_path_finder.h                                                */
/*************************************************************************/
// PolygonPathFinder: routes between two points inside a 2D polygon (holes
// allowed: it is given as points and boundary segments). setup builds a
// visibility graph over the corners once; find_path joins the start and end
// to it through two spare slots, runs a best-first search and restores the
// graph before it returns.
//
// Every refusal (setup or the stored form) is checked in full before
// anything changes, so a refused call leaves the finder as it was.
#ifndef VARLO_SCENE_RESOURCES_POLYGON_PATH_FINDER_H
#define VARLO_SCENE_RESOURCES_POLYGON_PATH_FINDER_H

#include "core/math/math_2d.h"
#include "core/resource.h"
#include "core/set.h"

/// A visibility graph over a polygon's corners, stored as "data".
class PolygonPathFinder : public Resource {
	OBJ_TYPE(PolygonPathFinder, Resource);

	struct Point {
		Vector2 pos;
		Set<int> connections; // ascending
		float distance = 0;
		float penalty = 0;
		int prev = -1;
	};

	struct Edge {
		int points[2]; // smaller first
		bool operator<(const Edge &p_edge) const {
			return points[0] == p_edge.points[0] ? points[1] < p_edge.points[1] : points[0] < p_edge.points[0];
		}
		Edge(int p_a = 0, int p_b = 0) {
			points[0] = MIN(p_a, p_b);
			points[1] = MAX(p_a, p_b);
		}
	};

	Vector2 outside_point; // beyond the largest x and y: the inside test's ray end
	Rect2 bounds;
	Vector<Point> points; // the polygon's, then the start and end slots
	Set<Edge> edges;

	bool _is_point_inside(const Vector2 &p_point) const;
	// The polygon's points without the two slots.
	int _point_count() const { return points.size() < 2 ? 0 : points.size() - 2; }
	// Replaces the graph; the visibility pass runs only when p_connect.
	void _build(const Vector<Vector2> &p_points, const Vector<Edge> &p_edges, bool p_connect);

protected:
	static void _bind_methods();

public:
	/// p_connections holds point index pairs; an odd count or an index
	/// outside the points is refused whole.
	void setup(const Vector<Vector2> &p_points, const Vector<int> &p_connections);
	/// The route from p_from to p_to (each snapped onto the boundary when
	/// outside); empty when there is none or the finder is not set up.
	Vector<Vector2> find_path(const Vector2 &p_from, const Vector2 &p_to);
	/// Where the segment crosses the boundary, in edge order.
	Vector<Vector2> get_intersections(const Vector2 &p_from, const Vector2 &p_to) const;
	/// The nearest point of the boundary; (0, 0) with a report when none.
	Vector2 get_closest_point(const Vector2 &p_point) const;
	bool is_point_inside(const Vector2 &p_point) const;
	void set_point_penalty(int p_point, float p_penalty);
	float get_point_penalty(int p_point) const;
	Rect2 get_bounds() const;

	/// Restores a stored graph; anything inconsistent is refused whole.
	void _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;

	PolygonPathFinder();
};

#endif // VARLO_SCENE_RESOURCES_POLYGON_PATH_FINDER_H
