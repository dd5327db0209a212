/*************************************************************************/
/*  navigation2d.cpp                                                     */
/*************************************************************************/
// The navigation graph: linking, unlinking and the path and nearest-point
// queries; see navigation2d.h.
//
// get_simple_path
//   place both ends    containment in fan triangles, else nearest edge
//   search             best first: cost = distance so far + centre to end
//   walk back          midpoints of crossed edges, or the funnel pull
#include "scene/2d/navigation2d.h"

#include "core/math/geometry.h"
#include "core/object_type_db.h"
#include "core/print_string.h"

#include <cmath>

// Cell coordinates of a snapped position: floor in double precision of the
// single-precision quotient. Values beyond the int range (or NaN) would be
// undefined to convert; they are pinned to the range's ends.
static int32_t nav2d_snap_coord(float p_quotient) {
	// Floor, not truncation, so cells have the same width on both sides of zero: 2.7 gives 2 and
	// -0.3 gives -1. Truncation would merge the cells around zero into one of double width.
	double f = std::floor((double)p_quotient);
	// Negated so that NaN takes this branch too and is pinned to the lowest cell.
	if (!(f >= -2147483648.0))
		return INT32_MIN;
	if (f > 2147483647.0)
		return INT32_MAX;
	return (int32_t)f;
}

// Vertices are compared by cell rather than by float value, which lets polygons from different
// registrations connect despite small rounding differences. With cell_size 0.5, 1.3 and 1.4 both
// fall in cell 2 and count as the same coordinate.
Navigation2D::Point Navigation2D::_get_point(const Vector2 &p_pos) const {
	Point p;
	p.x = nav2d_snap_coord(p_pos.x / cell_size);
	p.y = nav2d_snap_coord(p_pos.y / cell_size);
	return p;
}

Vector2 Navigation2D::_get_vertex(const Point &p_point) const {
	return Vector2(p_point.x, p_point.y) * cell_size;
}

// ---- Registration ------------------------------------------------------------

void Navigation2D::_navpoly_link(int p_id) {
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	// Linking twice would append the polygons a second time and compete for the same edges, so a
	// linked registration has to be unlinked first.
	ERR_FAIL_COND(nm.linked);

	print_line("LINK");

	// An empty resource reference links like one without vertices: the
	// registration stays unlinked.
	if (nm.navpoly.is_null())
		return;
	DVector<Vector2> vertices = nm.navpoly->get_vertices();
	int len = vertices.size();
	if (len == 0)
		return;
	DVector<Vector2>::Read r = vertices.read();

	for (int i = 0; i < nm.navpoly->get_polygon_count(); i++) {
		// The polygon is put in the list before it is filled, because connections and neighbouring
		// edges keep its address. List elements do not move when others are added; a growing array
		// would leave those pointers dangling.
		nm.polygons.push_back(Polygon());
		Polygon &p = nm.polygons.back()->get();
		p.owner = &nm;

		Vector<int> poly = nm.navpoly->get_polygon(i);
		int plen = poly.size();
		const int *indices = poly.ptr();
		bool valid = true;
		p.edges.resize(plen);

		Vector2 center;
		float sum = 0;
		for (int j = 0; j < plen; j++) {
			int idx = indices[j];
			if (idx < 0 || idx >= len) {
				valid = false;
				break;
			}
			Edge e;
			// Corners go through the registration's transform once, at link time. A later change
			// of transform or vertices reaches the graph by linking again.
			Vector2 ep = nm.xform.xform(r[idx]);
			center += ep;
			e.point = _get_point(ep);
			p.edges[j] = e;

			int idxn = indices[(j + 1) % plen];
			if (idxn < 0 || idxn >= len) {
				valid = false;
				break;
			}
			Vector2 epn = nm.xform.xform(r[idxn]);
			// Accumulates the signed area, whose sign gives the winding. For (0,0), (1,0), (1,1),
			// (0,1) the terms are 0, 0, -2 and 0, so the sum is -2 and clockwise is false; the
			// reverse order gives +2. The funnel uses the flag to tell left from right.
			sum += (epn.x - ep.x) * (epn.y + ep.y);
		}
		p.clockwise = sum > 0;

		// A polygon with a bad index is dropped whole, and the next one is tried. This has to
		// happen before the connection loop below, since afterwards the map would hold pointers to
		// the removed polygon.
		if (!valid) {
			nm.polygons.pop_back();
			ERR_CONTINUE(!valid);
		}

		// The average of the transformed, unsnapped corners. The search uses it to estimate the
		// distance left to the end.
		p.center = center / plen;

		for (int j = 0; j < plen; j++) {
			int next = (j + 1) % plen;
			// The key uses snapped cells, so two polygons meet on an edge when both its ends fall
			// in the same cells. The last corner pairs with the first.
			EdgeKey ek(p.edges[j].point, p.edges[next].point);

			Map<EdgeKey, Connection>::Element *C = connections.find(ek);
			if (!C) {
				// The first polygon on an edge takes side A and has no neighbour yet; the edge is
				// a border until a second polygon turns up.
				Connection c;
				c.A = &p;
				c.A_edge = j;
				connections[ek] = c;
			} else {
				if (C->get().B != nullptr) {
					print_line(String::num(ek.a.x) + "," + String::num(ek.a.y) + " -> " + String::num(ek.b.x) + "," + String::num(ek.b.y));
				}
				// An edge joins two polygons at most. A third one is reported and its edge stays
				// without a neighbour, while its other edges are still connected.
				ERR_CONTINUE(C->get().B!=__null);
				// Both polygons are wired to each other, each with the index of the edge on the
				// other side. The search relies on this symmetry: it enters through C and later
				// walks back through C_edge.
				C->get().B = &p;
				C->get().B_edge = j;
				C->get().A->edges[C->get().A_edge].C = &p;
				C->get().A->edges[C->get().A_edge].C_edge = j;
				p.edges[j].C = C->get().A;
				p.edges[j].C_edge = C->get().A_edge;
			}
		}
	}

	nm.linked = true;
}

void Navigation2D::_navpoly_unlink(int p_id) {
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	ERR_FAIL_COND(!nm.linked);

	print_line("UNLINK");

	// Undoes the connections edge by edge. If P and Q share an edge as A and B, unlinking P clears
	// both neighbour pointers and moves Q to side A; when Q is unlinked later, it finds B empty
	// and erases the entry. This also covers two polygons of the same registration.
	for (List<Polygon>::Element *E = nm.polygons.front(); E; E = E->next()) {
		Polygon &p = E->get();
		int ec = p.edges.size();
		Edge *edges = p.edges.ptr();

		for (int i = 0; i < ec; i++) {
			int next = (i + 1) % ec;
			EdgeKey ek(edges[i].point, edges[next].point);
			Map<EdgeKey, Connection>::Element *C = connections.find(ek);
			ERR_CONTINUE(!C);

			Connection &c = C->get();
			// An edge refused as a third polygon's is held by two others:
			// it is not this polygon's to undo.
			if (c.A != &p && c.B != &p)
				continue;

			if (c.B) {
				c.A->edges[c.A_edge].C = nullptr;
				c.A->edges[c.A_edge].C_edge = -1;
				c.B->edges[c.B_edge].C = nullptr;
				c.B->edges[c.B_edge].C_edge = -1;
				// Keeps the rule that a lone polygon sits on side A, which linking depends on when
				// it fills B.
				if (c.A == &p) {
					c.A = c.B;
					c.A_edge = c.B_edge;
				}
				c.B = nullptr;
				c.B_edge = -1;
			} else {
				connections.erase(C);
			}
		}
	}

	// Comes last: until the loop is done, map entries and neighbours still point into this list.
	nm.polygons.clear();
	nm.linked = false;
}

int Navigation2D::navpoly_create(const Ref<NavigationPolygon> &p_mesh, const Matrix32 &p_xform, Object *p_owner) {
	// Ids count upward and are not handed out again after a removal, so an old id cannot reach a
	// newer registration.
	int id = last_id++;
	NavMesh nm;
	nm.linked = false;
	nm.navpoly = p_mesh;
	nm.xform = p_xform;
	nm.owner = p_owner;
	navpoly_map[id] = nm;

	// Links the copy in the map, not the local nm. Polygons store the address of their
	// registration, and the local one is gone after the return. The id is valid even if nothing
	// could be linked.
	_navpoly_link(id);
	return id;
}

void Navigation2D::navpoly_set_transform(int p_id, const Matrix32 &p_xform) {
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	NavMesh &nm = navpoly_map[p_id];
	// Relinking rebuilds the registration's polygons and connections, so an equal transform skips
	// it.
	if (nm.xform == p_xform)
		return;
	_navpoly_unlink(p_id);
	nm.xform = p_xform;
	_navpoly_link(p_id);
}

void Navigation2D::navpoly_remove(int p_id) {
	ERR_FAIL_COND(!navpoly_map.has(p_id));
	// Must precede the erase, because other registrations' polygons may point to polygons of this
	// one.
	_navpoly_unlink(p_id);
	navpoly_map.erase(p_id);
}

// ---- Queries -------------------------------------------------------------------

// Whether p_point lies in one of the fan triangles of p_poly.
static bool nav2d_in_fan(const Vector2 &p_point, const Vector2 *p_corners, int p_count) {
	// Splits the polygon into triangles around corner 0: a quad is tested as (0, 1, 2) and (0, 2,
	// 3). The fan matches the outline for convex polygons. With fewer than three corners the
	// result is false.
	for (int i = 2; i < p_count; i++) {
		if (Geometry::is_point_in_triangle(p_point, p_corners[0], p_corners[i - 1], p_corners[i]))
			return true;
	}
	return false;
}

// Where polygons overlap, the first in map order wins, and within a registration the first linked.
// The pointer is good until that registration is unlinked.
Navigation2D::Polygon *Navigation2D::_find_containing(const Vector2 &p_point) {
	Vector<Vector2> corners;
	for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->get().linked)
			continue;
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			corners.resize(p.edges.size());
			for (int i = 0; i < p.edges.size(); i++)
				corners[i] = _get_vertex(p.edges[i].point);
			if (nav2d_in_fan(p_point, corners.ptr(), corners.size()))
				return &p;
		}
	}
	return nullptr;
}

// Runs in stages: place both ends on polygons, search from the start, then walk back from the end.
// Search state lives in the polygons themselves, so two searches on one graph must not overlap. An
// empty array means no route.
DVector<Vector2> Navigation2D::get_simple_path(const Vector2 &p_start, const Vector2 &p_end, bool p_optimize) {
	Polygon *begin_poly = nullptr;
	Polygon *end_poly = nullptr;
	Vector2 begin_point;
	Vector2 end_point;
	// Doubles as a state: a large value means not placed yet, a positive one the distance to the
	// nearest edge so far, and 0 inside a polygon.
	float begin_d = 1e20;
	float end_d = 1e20;

	// Place the ends by containment; every polygon's search state is reset
	// on the way.
	for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->get().linked)
			continue;
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			if (begin_d || end_d) {
				for (int i = 2; i < p.edges.size(); i++) {
					Vector2 a = _get_vertex(p.edges[0].point);
					Vector2 b = _get_vertex(p.edges[i - 1].point);
					Vector2 c = _get_vertex(p.edges[i].point);
					if (begin_d > 0 && Geometry::is_point_in_triangle(p_start, a, b, c)) {
						begin_poly = &p;
						begin_point = p_start;
						begin_d = 0;
					}
					if (end_d > 0 && Geometry::is_point_in_triangle(p_end, a, b, c)) {
						end_poly = &p;
						end_point = p_end;
						end_d = 0;
					}
					if (begin_d == 0 && end_d == 0)
						break;
				}
			}
			// Stands outside the test above because it must run for all linked polygons, even
			// after both ends are placed. -1 means not reached; a value left by an earlier query
			// would make the search take the polygon for visited.
			p.prev_edge = -1;
		}
	}

	// Else on the nearest edge; the first edge keeps a tie.
	if (begin_d || end_d) {
		for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
			if (!E->get().linked)
				continue;
			for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
				Polygon &p = F->get();
				int es = p.edges.size();
				for (int i = 0; i < es; i++) {
					Vector2 edge[2] = { _get_vertex(p.edges[i].point), _get_vertex(p.edges[(i + 1) % es].point) };
					// An end found inside a polygon has distance 0 and is left alone, so one end
					// can be exact while the other is moved to an edge.
					if (begin_d > 0) {
						Vector2 spoint = Geometry::get_closest_point_to_segment_2d(p_start, edge);
						float d = spoint.distance_to(p_start);
						if (d < begin_d) {
							begin_poly = &p;
							begin_point = spoint;
							begin_d = d;
						}
					}
					if (end_d > 0) {
						Vector2 spoint = Geometry::get_closest_point_to_segment_2d(p_end, edge);
						float d = spoint.distance_to(p_end);
						if (d < end_d) {
							end_poly = &p;
							end_point = spoint;
							end_d = d;
						}
					}
				}
			}
		}
	}

	if (!begin_poly || !end_poly)
		return DVector<Vector2>();

	// Start and end in one polygon need no search: the answer is two points, even if they
	// coincide.
	if (begin_poly == end_poly) {
		DVector<Vector2> path;
		path.resize(2);
		path.set(0, begin_point);
		path.set(1, end_point);
		return path;
	}

	// ---- Search
	bool found_route = false;
	List<Polygon *> open_list;

	begin_poly->entry = p_start;
	// Seeds the search with the start polygon's neighbours. Each remembers in prev_edge which of
	// its own edges leads back, so following edges[prev_edge].C retraces the route.
	for (int i = 0; i < begin_poly->edges.size(); i++) {
		if (begin_poly->edges[i].C) {
			Polygon *C = begin_poly->edges[i].C;
			C->prev_edge = begin_poly->edges[i].C_edge;
			Vector2 edge[2] = { _get_vertex(begin_poly->edges[i].point), _get_vertex(begin_poly->edges[(i + 1) % begin_poly->edges.size()].point) };
			// The route is assumed to cross the shared edge at the point nearest to the previous
			// entry. From (0, 0) over an edge from (3, -1) to (3, 5), the entry is (3, 0) and the
			// distance 3.
			C->entry = Geometry::get_closest_point_to_segment_2d(begin_poly->entry, edge);
			C->distance = begin_poly->entry.distance_to(C->entry);
			open_list.push_back(C);
			if (C == end_poly)
				found_route = true;
		}
	}

	while (!found_route) {
		if (open_list.size() == 0)
			break;

		List<Polygon *>::Element *least_cost_poly = nullptr;
		float least_cost = 1e30;
		for (List<Polygon *>::Element *E = open_list.front(); E; E = E->next()) {
			Polygon *p = E->get();
			// A polygon reached after 4 units with its centre 6 from the end costs 10 and is
			// expanded before one at 5 + 7 = 12.
			float cost = p->distance + p->center.distance_to(end_point);
			if (cost < least_cost) {
				least_cost_poly = E;
				least_cost = cost;
			}
		}
		// Only non-finite or enormous coordinates leave no candidate; the
		// search ends without a route instead of reading a null entry.
		if (!least_cost_poly)
			break;

		Polygon *p = least_cost_poly->get();
		int es = p->edges.size();
		for (int i = 0; i < es; i++) {
			Edge &e = p->edges[i];
			if (!e.C)
				continue;
			Vector2 edge[2] = { _get_vertex(e.point), _get_vertex(p->edges[(i + 1) % es].point) };
			Vector2 entry = Geometry::get_closest_point_to_segment_2d(p->entry, edge);
			float distance = p->entry.distance_to(entry) + p->distance;

			if (e.C->prev_edge != -1) {
				// An already reached polygon is rerouted if the new way is shorter. It is not
				// pushed again; if it is still in the list, the next round compares its new cost.
				if (distance < e.C->distance) {
					e.C->prev_edge = e.C_edge;
					e.C->distance = distance;
					e.C->entry = entry;
				}
			} else {
				e.C->prev_edge = e.C_edge;
				e.C->distance = distance;
				e.C->entry = entry;
				open_list.push_back(e.C);
				// The search ends when the end polygon is first reached, without comparing other
				// ways into it.
				if (e.C == end_poly) {
					found_route = true;
					break;
				}
			}
		}

		if (found_route)
			break;
		// The expanded polygon leaves the list but keeps its prev_edge, so it is not pushed again.
		// That is what makes the loop run out when the end cannot be reached.
		open_list.erase(least_cost_poly);
	}

	if (!found_route)
		return DVector<Vector2>();

	Vector<Vector2> path;

	if (p_optimize) {
		// ---- Funnel, from the end back to the start
		Vector2 apex_point = end_point;
		// The funnel starts with both sides on the apex, that is, with no width. The first portal
		// then opens it.
		Vector2 portal_left = apex_point;
		Vector2 portal_right = apex_point;
		Polygon *left_poly = end_poly;
		Polygon *right_poly = end_poly;
		Polygon *p = end_poly;
		path.push_back(end_point);

		// Moves from the end polygon toward the start. At each polygon the portal is the edge it
		// was entered by, and the funnel between apex and portal is narrowed until one side
		// crosses the other, which marks a corner the path must touch.
		while (p) {
			Vector2 left;
			Vector2 right;

// Its sign tells on which side of the line from c to a the point b lies. With a = (0, 0), b = (1,
// 0) and c = (0, 1) the cross product is (0, -1) x (1, -1) = 1; swapping a and b gives -1.
#define NAV2D_CLOCK_TANGENT(m_a, m_b, m_c) (((m_a) - (m_c)).cross((m_b) - (m_c)))

			if (p == begin_poly) {
				// The start acts as a final portal of no width, which forces any corner still
				// needed to show up before the path closes.
				left = begin_point;
				right = begin_point;
			} else {
				int prev = p->prev_edge;
				int prev_n = (p->prev_edge + 1) % p->edges.size();
				left = _get_vertex(p->edges[prev].point);
				right = _get_vertex(p->edges[prev_n].point);
				// Edge order follows the polygon's winding. Swapping for clockwise polygons keeps
				// left and right on the same sides when neighbours are wound differently.
				if (p->clockwise)
					SWAP(left, right);
			}

			bool skip = false;

			if (NAV2D_CLOCK_TANGENT(apex_point, portal_left, left) >= 0) {
				// The left side narrows, or has crossed the right.
				if (portal_left.distance_squared_to(apex_point) < 1e-5 || NAV2D_CLOCK_TANGENT(apex_point, left, portal_right) > 0) {
					// Remembers the polygon along with the point, so the scan can restart there if
					// this corner becomes the next apex.
					left_poly = p;
					portal_left = left;
				} else {
					// The left side went past the right one, so the path bends at the right
					// corner. It becomes the new apex and the scan returns to the polygon where
					// that corner was found, since later portals were judged from the old apex.
					apex_point = portal_right;
					p = right_poly;
					left_poly = p;
					portal_left = apex_point;
					portal_right = apex_point;
					// Several portals can share a corner; the distance check keeps it from
					// entering the path twice.
					if (path[path.size() - 1].distance_to(apex_point) > 1e-5)
						path.push_back(apex_point);
					// The right point in hand belongs to the portal before the restart, so it must
					// not be tested against the reset funnel.
					skip = true;
				}
			}

			if (!skip && NAV2D_CLOCK_TANGENT(apex_point, portal_right, right) <= 0) {
				if (portal_right.distance_squared_to(apex_point) < 1e-5 || NAV2D_CLOCK_TANGENT(apex_point, right, portal_left) < 0) {
					right_poly = p;
					portal_right = right;
				} else {
					// Mirror case: the right side crossed the left, and the left corner becomes
					// the apex. No skip flag is needed, as nothing else in this round uses the old
					// portal.
					apex_point = portal_left;
					p = left_poly;
					right_poly = p;
					portal_right = apex_point;
					portal_left = apex_point;
					if (path[path.size() - 1].distance_to(apex_point) > 1e-5)
						path.push_back(apex_point);
				}
			}

#undef NAV2D_CLOCK_TANGENT

			// After a restart p is the polygon of the new apex, so the scan goes on with the
			// portal behind it.
			if (p != begin_poly)
				p = p->edges[p->prev_edge].C;
			else
				p = nullptr;
		}

		if (path[path.size() - 1].distance_to(begin_point) > 1e-5)
			path.push_back(begin_point);

	} else {
		// ---- Midpoints of the crossed edges
		path.push_back(end_point);
		Polygon *p = end_poly;
		while (p != begin_poly) {
			int es = p->edges.size();
			int k = p->prev_edge;
			// Crossing an edge from (2, 0) to (2, 4) adds (2, 2). A route through 3 polygons has 2
			// crossings and gives 4 points with both ends.
			path.push_back((_get_vertex(p->edges[k].point) + _get_vertex(p->edges[(k + 1) % es].point)) * 0.5);
			p = p->edges[k].C;
		}
		path.push_back(begin_point);
	}

	// Both variants collect points from end to start, while callers expect start to end.
	path.invert();
	DVector<Vector2> ret;
	ret.resize(path.size());
	DVector<Vector2>::Write w = ret.write();
	for (int i = 0; i < path.size(); i++)
		w[i] = path[i];
	return ret;
}

// A point inside a polygon is its own answer and comes back unsnapped. Otherwise the nearest point
// on any linked edge is returned, the first found on a tie. With nothing linked the result is a
// default Vector2, which cannot be told apart from a real answer at the origin.
Vector2 Navigation2D::get_closest_point(const Vector2 &p_point) {
	if (_find_containing(p_point))
		return p_point;

	float d = 1e20;
	Vector2 closest_point;
	for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->get().linked)
			continue;
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			int es = p.edges.size();
			for (int i = 0; i < es; i++) {
				Vector2 edge[2] = { _get_vertex(p.edges[i].point), _get_vertex(p.edges[(i + 1) % es].point) };
				Vector2 spoint = Geometry::get_closest_point_to_segment_2d(p_point, edge);
				// Squared distances are enough for comparing and save the square root. The
				// starting limit of 1e20 thus stands for a distance of 1e10 units.
				float dpoint = spoint.distance_squared_to(p_point);
				if (dpoint < d) {
					closest_point = spoint;
					d = dpoint;
				}
			}
		}
	}
	return closest_point;
}

// Same scan as get_closest_point, but it yields the object given to navpoly_create for the nearest
// registration. Null means that nothing is linked, or that the registration was created without an
// owner.
Object *Navigation2D::get_closest_point_owner(const Vector2 &p_point) {
	Polygon *inside = _find_containing(p_point);
	// Two different owners: the polygon's is its registration, and the registration's is the
	// caller's object.
	if (inside)
		return inside->owner->owner;

	float d = 1e20;
	Object *owner = nullptr;
	for (Map<int, NavMesh>::Element *E = navpoly_map.front(); E; E = E->next()) {
		if (!E->get().linked)
			continue;
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			int es = p.edges.size();
			for (int i = 0; i < es; i++) {
				Vector2 edge[2] = { _get_vertex(p.edges[i].point), _get_vertex(p.edges[(i + 1) % es].point) };
				Vector2 spoint = Geometry::get_closest_point_to_segment_2d(p_point, edge);
				float dpoint = spoint.distance_squared_to(p_point);
				if (dpoint < d) {
					owner = E->get().owner;
					d = dpoint;
				}
			}
		}
	}
	return owner;
}

void Navigation2D::_bind_methods() {
	// The trailing values are defaults for the last argument: scripts may leave out the owner
	// here, and get_simple_path optimizes unless told otherwise.
	ObjectTypeDB::bind_method("navpoly_create", &Navigation2D::navpoly_create, Variant());
	ObjectTypeDB::bind_method("navpoly_set_transform", &Navigation2D::navpoly_set_transform);
	ObjectTypeDB::bind_method("navpoly_remove", &Navigation2D::navpoly_remove);
	ObjectTypeDB::bind_method("get_simple_path", &Navigation2D::get_simple_path, Variant(true));
	ObjectTypeDB::bind_method("get_closest_point", &Navigation2D::get_closest_point);
	ObjectTypeDB::bind_method("get_closest_point_owner", &Navigation2D::get_closest_point_owner);
}

Navigation2D::Navigation2D() {
}
