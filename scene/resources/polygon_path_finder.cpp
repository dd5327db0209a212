/*************************************************************************/
/*  polygon_path_finder.cpp                                              */
/*************************************************************************/
#include "scene/resources/polygon_path_finder.h"

#include "core/math/geometry.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

#include <cstdio>

// Finds routes inside a polygon given as corner points and edges. Building turns the corners into
// a graph that links those in sight of each other; a route query adds its two ends to that graph,
// searches it and takes them out again. All of this shares one point list whose last two slots are
// spare, so a query writes to the object and two queries must not overlap. A graph has to be set
// up or loaded first; until then there are no edges and routes come back empty.
bool PolygonPathFinder::_is_point_inside(const Vector2 &p_point) const {
	int crosses = 0;
	for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Edge &e = E->get();
		Vector2 a = points[e.points[0]].pos;
		Vector2 b = points[e.points[1]].pos;
		if (Geometry::segment_intersects_segment_2d(a, b, p_point, outside_point, nullptr))
			crosses++;
	}
	// An odd count means inside. For a square from (0, 0) to (10, 10) and an outside point at (35,
	// 40), the line from (5, 5) crosses the top edge only, so it is inside; the line from (-5, 5)
	// crosses the left and top edges, so it is outside.
	return crosses & 1;
}

void PolygonPathFinder::_build(const Vector<Vector2> &p_points, const Vector<Edge> &p_edges, bool p_connect) {
	const int point_count = p_points.size();
	points.clear();
	edges.clear();
	// The two extra slots at the end hold the start and end of a route while find_path runs;
	// corner indices stay below them.
	points.resize(point_count + 2);
	bounds = Rect2();

	for (int i = 0; i < point_count; i++) {
		points[i].pos = p_points[i];
		points[i].penalty = 0;
		// The first point overwrites instead of competing, since outside_point still holds the
		// previous graph's value here.
		outside_point.x = i == 0 ? p_points[i].x : MAX(p_points[i].x, outside_point.x);
		outside_point.y = i == 0 ? p_points[i].y : MAX(p_points[i].y, outside_point.y);
		if (i == 0)
			bounds.pos = p_points[i];
		else
			bounds.expand_to(p_points[i]);
	}
	// Away from every corner by an amount no polygon shares, so the inside
	// test's ray never runs through a corner.
	outside_point.x = double(Math::randf()) * 10.2039 + 20.451 + outside_point.x;
	// Past both maxima whatever the random part gives: with a largest y of 10, this lands between
	// about 31.19 and 43.73.
	outside_point.y = double(Math::randf()) * 12.5412 + 21.193 + outside_point.y;

	for (int i = 0; i < p_edges.size(); i++) {
		const Edge &e = p_edges[i];
		if (p_connect) {
			points[e.points[0]].connections.insert(e.points[1]);
			points[e.points[1]].connections.insert(e.points[0]);
		}
		// A set, so an edge given twice counts once; counted twice it would cancel itself in the
		// parity test.
		edges.insert(e);
	}
	if (!p_connect)
		return;

	// Runs once all edges are in, because both tests below read the complete edge set. Pairs
	// joined by an edge were linked above and are skipped.
	for (int i = 0; i < point_count; i++) {
		for (int j = i + 1; j < point_count; j++) {
			if (edges.has(Edge(i, j)))
				continue;
			const Vector2 a = points[i].pos;
			const Vector2 b = points[j].pos;
			// Rejects chords that run outside a concave polygon without crossing anything. With
			// corners (0, 0), (10, 0), (10, 10), (5, 2), (0, 10), the chord between the two upper
			// corners meets no edge except at its own ends, but its middle (5, 10) lies in the
			// notch.
			if (!_is_point_inside(a * 0.5 + b * 0.5))
				continue;
			bool valid = true;
			for (const Set<Edge>::Element *E = edges.front(); E && valid; E = E->next()) {
				const Edge &e = E->get();
				// Edges that share a corner with the chord touch it there, and would block every
				// chord if they were tested.
				if (e.points[0] == i || e.points[1] == i || e.points[0] == j || e.points[1] == j)
					continue;
				// The edge first, as in the route's own tests: the test is not
				// symmetric where one segment ends on the other's line.
				if (Geometry::segment_intersects_segment_2d(points[e.points[0]].pos, points[e.points[1]].pos, a, b, nullptr))
					valid = false;
			}
			if (valid) {
				points[i].connections.insert(j);
				points[j].connections.insert(i);
			}
		}
	}
}

// The connections are a flat list of index pairs, one per edge: 0, 1, 1, 2, 2, 3, 3, 0 closes a
// square of four points.
void PolygonPathFinder::setup(const Vector<Vector2> &p_points, const Vector<int> &p_connections) {
	ERR_FAIL_COND(p_connections.size()&1);
	const int point_count = p_points.size();
	Vector<Edge> new_edges;
	for (int i = 0; i < p_connections.size(); i += 2) {
		const Edge e(p_connections[i], p_connections[i + 1]);
		// Every pair is checked before the old graph goes.
		ERR_FAIL_INDEX(e.points[0], point_count);
		ERR_FAIL_INDEX(e.points[1], point_count);
		new_edges.push_back(e);
	}
	_build(p_points, new_edges, true);
}

// The route includes both ends and is empty when none is found. An end that lies outside is moved
// first, so the first or last point returned can differ from the one passed in.
Vector<Vector2> PolygonPathFinder::find_path(const Vector2 &p_from, const Vector2 &p_to) {
	Vector<Vector2> path;
	// Without edges there is no inside to route through.
	if (edges.size() == 0)
		return path;

	Vector2 from = p_from;
	Vector2 to = p_to;
	// Corner indices start at 0, so -1 matches no edge: for an end that is already inside, nothing
	// is ignored.
	Edge ignore_from_edge(-1, -1);
	Edge ignore_to_edge(-1, -1);

	// Points outside are moved onto the nearest boundary point.
	for (int end = 0; end < 2; end++) {
		Vector2 &p = end == 0 ? from : to;
		Edge &ignore = end == 0 ? ignore_from_edge : ignore_to_edge;
		if (_is_point_inside(p))
			continue;
		float closest_dist = 1e20f;
		Vector2 closest_point;
		for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
			const Edge &e = E->get();
			const Vector2 seg[2] = { points[e.points[0]].pos, points[e.points[1]].pos };
			const Vector2 closest = Geometry::get_closest_point_to_segment_2d(p, seg);
			const float d = p.distance_squared_to(closest);
			if (d < closest_dist) {
				// The moved end lies on this edge, which would otherwise seem to block lines
				// leaving it; the sight tests below skip it.
				ignore = e;
				closest_dist = d;
				closest_point = closest;
			}
		}
		p = closest_point;
	}

	// In sight of each other: the direct route.
	{
		bool can_see = true;
		for (const Set<Edge>::Element *E = edges.front(); E && can_see; E = E->next()) {
			const Edge &e = E->get();
			if ((e.points[0] == ignore_from_edge.points[0] && e.points[1] == ignore_from_edge.points[1]) || (e.points[0] == ignore_to_edge.points[0] && e.points[1] == ignore_to_edge.points[1]))
				continue;
			if (Geometry::segment_intersects_segment_2d(points[e.points[0]].pos, points[e.points[1]].pos, from, to, nullptr))
				can_see = false;
		}
		if (can_see) {
			// Returns before the spare slots are touched, so there is nothing to clean up.
			path.push_back(from);
			path.push_back(to);
			return path;
		}
	}

	const int point_count = _point_count();
	// With four corners these are slots 4 and 5.
	const int aidx = point_count;
	const int bidx = point_count + 1;
	points[aidx].pos = from;
	points[bidx].pos = to;
	points[aidx].distance = 0;
	points[bidx].distance = 0;
	points[aidx].prev = -1;
	points[bidx].prev = -1;
	points[aidx].penalty = 0;
	points[bidx].penalty = 0;

	for (int i = 0; i < point_count; i++) {
		bool valid_a = true;
		bool valid_b = true;
		// A prev of -1 marks a point the search has not reached yet.
		points[i].prev = -1;
		points[i].distance = 0;
		// The same midpoint rule as in _build, here for the line from each end to this corner.
		if (!_is_point_inside(from * 0.5 + points[i].pos * 0.5))
			valid_a = false;
		if (!_is_point_inside(to * 0.5 + points[i].pos * 0.5))
			valid_b = false;
		for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
			const Edge &e = E->get();
			if (e.points[0] == i || e.points[1] == i)
				continue;
			const Vector2 a = points[e.points[0]].pos;
			const Vector2 b = points[e.points[1]].pos;
			// Wider than the direct test: edges sharing just one corner with the ignored edge are
			// skipped too, as the moved end may sit exactly on that corner.
			if (valid_a && e.points[0] != ignore_from_edge.points[1] && e.points[1] != ignore_from_edge.points[1] && e.points[0] != ignore_from_edge.points[0] && e.points[1] != ignore_from_edge.points[0]) {
				if (Geometry::segment_intersects_segment_2d(a, b, from, points[i].pos, nullptr))
					valid_a = false;
			}
			if (valid_b && e.points[0] != ignore_to_edge.points[1] && e.points[1] != ignore_to_edge.points[1] && e.points[0] != ignore_to_edge.points[0] && e.points[1] != ignore_to_edge.points[0]) {
				if (Geometry::segment_intersects_segment_2d(a, b, to, points[i].pos, nullptr))
					valid_b = false;
			}
			if (!valid_a && !valid_b)
				break;
		}
		// Links go both ways. The two ends are never linked to each other, so a route found by the
		// search passes at least one corner.
		if (valid_a) {
			points[i].connections.insert(aidx);
			points[aidx].connections.insert(i);
		}
		if (valid_b) {
			points[i].connections.insert(bidx);
			points[bidx].connections.insert(i);
		}
	}

	// Best-first search; it ends when the end slot is first reached.
	Set<int> open_list;
	points[aidx].distance = 0;
	// Being its own predecessor marks the start as reached, so the search never opens it.
	points[aidx].prev = aidx;
	for (Set<int>::Element *E = points[aidx].connections.front(); E; E = E->next()) {
		open_list.insert(E->get());
		points[E->get()].distance = from.distance_to(points[E->get()].pos);
		points[E->get()].prev = aidx;
	}

	bool found_route = false;
	while (true) {
		if (open_list.size() == 0) {
			printf("open list empty\n");
			break;
		}
		float least_cost = 1e30f;
		int least_cost_point = -1;
		for (Set<int>::Element *E = open_list.front(); E; E = E->next()) {
			const Point &p = points[E->get()];
			// Length so far plus straight distance to the end, plus the corner's penalty: 3
			// travelled, 4 to go and a penalty of 10 cost 17. The penalty steers the choice only;
			// it is not added to the distance passed on to neighbours.
			const float cost = p.penalty + (p.pos.distance_to(to) + p.distance);
			if (cost < least_cost) {
				least_cost_point = E->get();
				least_cost = cost;
			}
		}
		// Every cost at or past the start value, or not a number: nothing
		// can be picked, so there is no route.
		if (least_cost_point == -1)
			break;

		Point &np = points[least_cost_point];
		for (Set<int>::Element *E = np.connections.front(); E; E = E->next()) {
			Point &p = points[E->get()];
			const float distance = np.pos.distance_to(p.pos) + np.distance;
			if (p.prev != -1) {
				if (p.distance > distance) {
					p.prev = least_cost_point;
					p.distance = distance;
				}
			} else {
				p.prev = least_cost_point;
				p.distance = distance;
				open_list.insert(E->get());
				if (E->get() == bidx) {
					found_route = true;
					break;
				}
			}
		}
		if (found_route)
			break;
		// Its prev stays set, so it is not opened again. Each corner enters the list at most once,
		// which is why the loop ends.
		open_list.erase(least_cost_point);
	}

	if (found_route) {
		// Follows the predecessors back from the end, so the points come out reversed: slots 5, 2,
		// 4 give end, corner 2, start, and the inversion puts the start first.
		int at = bidx;
		path.push_back(points[at].pos);
		do {
			at = points[at].prev;
			path.push_back(points[at].pos);
		} while (at != aidx);
		path.invert();
	}

	// Takes the borrowed links out again. Left in, they would show later queries a stale end, and
	// _get_data would store an index that _set_data rejects as naming no point.
	for (int i = 0; i < point_count; i++) {
		points[i].connections.erase(aidx);
		points[i].connections.erase(bidx);
		points[i].prev = -1;
		points[i].distance = 0;
	}
	for (int s = aidx; s <= bidx; s++) {
		points[s].connections.clear();
		points[s].prev = -1;
		points[s].distance = 0;
	}
	return path;
}

// Results follow the order of the edge set, not the distance from p_from.
Vector<Vector2> PolygonPathFinder::get_intersections(const Vector2 &p_from, const Vector2 &p_to) const {
	Vector<Vector2> inters;
	for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Vector2 a = points[E->get().points[0]].pos;
		const Vector2 b = points[E->get().points[1]].pos;
		Vector2 res;
		if (Geometry::segment_intersects_segment_2d(a, b, p_from, p_to, &res))
			inters.push_back(res);
	}
	return inters;
}

// Points inside are moved to the boundary as well: in the square from (0, 0) to (10, 10), the
// point (5, 4) gives (5, 0).
Vector2 PolygonPathFinder::get_closest_point(const Vector2 &p_point) const {
	// A double, so the check below can name the bound as 1e20: no float is
	// 1e20 exactly, so it still holds only while no edge came nearer (a
	// float sentinel would never equal the double 1e20).
	double closest_dist = 1e20;
	Vector2 closest_point;
	for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		const Vector2 seg[2] = { points[E->get().points[0]].pos, points[E->get().points[1]].pos };
		const Vector2 closest = Geometry::get_closest_point_to_segment_2d(p_point, seg);
		const float d = p_point.distance_squared_to(closest);
		if (d < closest_dist) {
			closest_dist = d;
			closest_point = closest;
		}
	}
	ERR_FAIL_COND_V(closest_dist==1e20, Vector2());
	return closest_point;
}

bool PolygonPathFinder::is_point_inside(const Vector2 &p_point) const {
	return _is_point_inside(p_point);
}

// Set penalties after setup, which resets them to 0. The range leaves out the two spare slots:
// with four corners, 0 to 3 are accepted.
void PolygonPathFinder::set_point_penalty(int p_point, float p_penalty) {
	ERR_FAIL_INDEX(p_point, points.size()-2);
	points[p_point].penalty = p_penalty;
}

float PolygonPathFinder::get_point_penalty(int p_point) const {
	ERR_FAIL_INDEX_V(p_point, points.size()-2, 0);
	return points[p_point].penalty;
}

Rect2 PolygonPathFinder::get_bounds() const {
	return bounds;
}

/*************************************************************************/
/*  Stored form                                                          */
/*************************************************************************/

void PolygonPathFinder::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("points"));
	ERR_FAIL_COND(!p_data.has("connections"));
	ERR_FAIL_COND(!p_data.has("segments"));
	ERR_FAIL_COND(!p_data.has("bounds"));

	const DVector<Vector2> p = p_data["points"];
	const Array c = p_data["connections"];
	// One list of links per point, matched by index.
	ERR_FAIL_COND(c.size()!=p.size());
	const int pc = p.size();
	const DVector<int> segs = p_data["segments"];
	const int sc = segs.size();
	ERR_FAIL_COND(sc&1);
	DVector<float> penalties;
	if (p_data.has("penalties"))
		penalties = p_data["penalties"];

	// Everything is checked before the old graph goes: an index naming no
	// point would otherwise write outside the list.
	Vector<Edge> new_edges;
	for (int i = 0; i < sc; i += 2) {
		const Edge e(segs[i], segs[i + 1]);
		ERR_FAIL_INDEX(e.points[0], pc);
		ERR_FAIL_INDEX(e.points[1], pc);
		new_edges.push_back(e);
	}
	Vector<Vector<int>> links;
	for (int i = 0; i < pc; i++) {
		const DVector<int> cl = c[i];
		Vector<int> l;
		for (int j = 0; j < cl.size(); j++) {
			ERR_FAIL_INDEX(cl[j], pc);
			l.push_back(cl[j]);
		}
		links.push_back(l);
	}

	Vector<Vector2> pts;
	for (int i = 0; i < pc; i++)
		pts.push_back(p[i]);
	// Bounds and the outside point as setup makes them; the stored
	// connections stand in for the visibility pass.
	_build(pts, new_edges, false);
	// Has to follow _build, which empties the point list. Links are inserted as stored, one
	// direction each, so the data must name a link at both of its points.
	for (int i = 0; i < pc; i++) {
		for (int j = 0; j < links[i].size(); j++)
			points[i].connections.insert(links[i][j]);
		// Penalties are optional: when missing or of another count, they stay at the 0 set by
		// _build.
		if (penalties.size() == pc)
			points[i].penalty = penalties[i];
	}
	// The stored rectangle replaces the one _build has just worked out.
	bounds = p_data["bounds"];
}

// Writes what _set_data reads. The outside point is not stored, since loading draws a new one.
Dictionary PolygonPathFinder::_get_data() const {
	Dictionary d;
	const int pc = _point_count();
	DVector<Vector2> p;
	DVector<float> penalties;
	Array connections;
	for (int i = 0; i < pc; i++) {
		p.push_back(points[i].pos);
		penalties.push_back(points[i].penalty);
		DVector<int> cl;
		for (const Set<int>::Element *E = points[i].connections.front(); E; E = E->next())
			cl.push_back(E->get());
		connections.push_back(cl);
	}
	DVector<int> segs;
	for (const Set<Edge>::Element *E = edges.front(); E; E = E->next()) {
		segs.push_back(E->get().points[0]);
		segs.push_back(E->get().points[1]);
	}
	d["bounds"] = bounds;
	d["points"] = p;
	d["penalties"] = penalties;
	d["connections"] = connections;
	d["segments"] = segs;
	return d;
}

void PolygonPathFinder::_bind_methods() {
	ObjectTypeDB::bind_method("setup", &PolygonPathFinder::setup);
	ObjectTypeDB::bind_method("find_path", &PolygonPathFinder::find_path);
	ObjectTypeDB::bind_method("get_intersections", &PolygonPathFinder::get_intersections);
	ObjectTypeDB::bind_method("get_closest_point", &PolygonPathFinder::get_closest_point);
	ObjectTypeDB::bind_method("is_point_inside", &PolygonPathFinder::is_point_inside);
	ObjectTypeDB::bind_method("set_point_penalty", &PolygonPathFinder::set_point_penalty);
	ObjectTypeDB::bind_method("get_point_penalty", &PolygonPathFinder::get_point_penalty);
	ObjectTypeDB::bind_method("get_bounds", &PolygonPathFinder::get_bounds);
	ObjectTypeDB::bind_method("_set_data", &PolygonPathFinder::_set_data);
	ObjectTypeDB::bind_method("_get_data", &PolygonPathFinder::_get_data);
	// The whole graph travels as this one dictionary, kept out of the editor.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_data", "_get_data");
}

PolygonPathFinder::PolygonPathFinder() {
}
