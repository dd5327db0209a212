/*************************************************************************/
/*  navigation.cpp                                                       */
/*************************************************************************/
// The navigation graph: linking, unlinking and the path and closest-point
// queries; see navigation.h.
//
// get_simple_path
//   place both ends    nearest point of any fan triangle
//   search             best first: cost = distance so far + centre to end,
//                      stopping when the end polygon is first reached
//   walk back          midpoints of crossed edges, or the funnel pull with
//                      each leg to a new corner clipped on the portals
#include "scene/3d/navigation.h"

#include "core/math/geometry.h"
#include "core/object_type_db.h"
#include "core/print_string.h"

#include <cmath>

// Distances below this count as none (compared after widening to double).
static const double NAV_EPSILON = 0.00001;

// Cell index of a snapped coordinate: floor in double precision of the
// single-precision quotient. Values beyond the int range (or NaN) would be
// undefined to convert; they are pinned to the range's ends.
static int32_t nav_snap_coord(float p_quotient) {
	double f = std::floor((double)p_quotient);
	if (!(f >= -2147483648.0))
		return INT32_MIN;
	if (f > 2147483647.0)
		return INT32_MAX;
	return (int32_t)f;
}

// The p_bits-wide field at p_shift of p_key, sign-extended.
static int32_t nav_unpack_field(uint64_t p_key, int p_shift, int p_bits) {
	int64_t v = (int64_t)((p_key >> p_shift) & ((uint64_t(1) << p_bits) - 1));
	if (v & (int64_t(1) << (p_bits - 1)))
		v -= int64_t(1) << p_bits;
	return (int32_t)v;
}

Navigation::Point Navigation::_get_point(const Vector3 &p_pos) const {
	uint64_t x = (uint32_t)nav_snap_coord(p_pos.x / cell_size);
	uint64_t y = (uint32_t)nav_snap_coord(p_pos.y / cell_size);
	uint64_t z = (uint32_t)nav_snap_coord(p_pos.z / cell_size);
	Point p;
	p.key = (x & 0x1FFFFF) | ((y & 0x3FFFFF) << 21) | ((z & 0x1FFFFF) << 43);
	return p;
}

Vector3 Navigation::_get_vertex(const Point &p_point) const {
	return Vector3(nav_unpack_field(p_point.key, 0, 21), nav_unpack_field(p_point.key, 21, 22), nav_unpack_field(p_point.key, 43, 21)) * cell_size;
}

Face3 Navigation::_fan_triangle(const Polygon &p_poly, int p_i) const {
	return Face3(_get_vertex(p_poly.edges[0].point), _get_vertex(p_poly.edges[p_i - 1].point), _get_vertex(p_poly.edges[p_i].point));
}

// ---- Registration ------------------------------------------------------------

void Navigation::_navmesh_link(int p_id) {
	ERR_FAIL_COND(!navmesh_map.has(p_id));
	NavMesh &nm = navmesh_map[p_id];
	ERR_FAIL_COND(nm.linked);

	print_line("LINK");

	// A registration without a mesh stays unlinked, as one without
	// vertices does: there is nothing to read.
	ERR_FAIL_COND(nm.navmesh.is_null());
	DVector<Vector3> vertices = nm.navmesh->get_vertices();
	int len = vertices.size();
	if (len == 0)
		return;
	DVector<Vector3>::Read r = vertices.read();

	for (int i = 0; i < nm.navmesh->get_polygon_count(); i++) {
		nm.polygons.push_back(Polygon());
		Polygon &p = nm.polygons.back()->get();
		p.owner = &nm;

		Vector<int> poly = nm.navmesh->get_polygon(i);
		int plen = poly.size();
		const int *indices = poly.ptr();
		p.edges.resize(plen);

		Vector3 center;
		float sum = 0;
		bool valid = true;
		for (int j = 0; j < plen; j++) {
			int idx = indices[j];
			if (idx < 0 || idx >= len) {
				valid = false;
				break;
			}
			Vector3 ep = nm.xform.xform(r[idx]);
			center += ep;
			p.edges[j].point = _get_point(ep);
			if (j >= 2) {
				Vector3 epa = nm.xform.xform(r[indices[j - 2]]);
				Vector3 epb = nm.xform.xform(r[indices[j - 1]]);
				sum += up.dot((epb - epa).cross(ep - epa));
			}
		}
		p.clockwise = sum > 0;

		if (!valid) {
			nm.polygons.pop_back();
			ERR_CONTINUE(!valid);
		}

		// A polygon without indices keeps its zero centre; no query uses it.
		if (plen > 0)
			p.center = center / plen;

		for (int j = 0; j < plen; j++) {
			int next = (j + 1) % plen;
			EdgeKey ek(p.edges[j].point, p.edges[next].point);

			Map<EdgeKey, Connection>::Element *C = connections.find(ek);
			if (!C) {
				Connection c;
				c.A = &p;
				c.A_edge = j;
				connections[ek] = c;
			} else {
				if (C->get().B != nullptr)
					print_line(String(_get_vertex(ek.a)) + " -> " + String(_get_vertex(ek.b)));
				ERR_CONTINUE(C->get().B!=__null);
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

void Navigation::_navmesh_unlink(int p_id) {
	ERR_FAIL_COND(!navmesh_map.has(p_id));
	NavMesh &nm = navmesh_map[p_id];
	ERR_FAIL_COND(!nm.linked);

	print_line("UNLINK");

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
				c.B->edges[c.B_edge].C = nullptr;
				c.B->edges[c.B_edge].C_edge = -1;
				c.A->edges[c.A_edge].C = nullptr;
				c.A->edges[c.A_edge].C_edge = -1;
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

	nm.polygons.clear();
	nm.linked = false;
}

int Navigation::navmesh_create(const Ref<NavigationMesh> &p_mesh, const Transform &p_xform, Object *p_owner) {
	int id = last_id++;
	NavMesh nm;
	nm.linked = false;
	nm.navmesh = p_mesh;
	nm.xform = p_xform;
	nm.owner = p_owner;
	navmesh_map[id] = nm;

	_navmesh_link(id);
	return id;
}

void Navigation::navmesh_set_transform(int p_id, const Transform &p_xform) {
	ERR_FAIL_COND(!navmesh_map.has(p_id));
	NavMesh &nm = navmesh_map[p_id];
	if (nm.xform == p_xform)
		return;
	_navmesh_unlink(p_id);
	nm.xform = p_xform;
	_navmesh_link(p_id);
}

void Navigation::navmesh_remove(int p_id) {
	ERR_FAIL_COND(!navmesh_map.has(p_id));
	_navmesh_unlink(p_id);
	navmesh_map.erase(p_id);
}

// ---- Queries -------------------------------------------------------------------

bool Navigation::_closest(const Vector3 &p_point, Vector3 *r_point, Polygon **r_poly, Face3 *r_face) {
	float d = 1e20;
	bool found = false;
	for (Map<int, NavMesh>::Element *E = navmesh_map.front(); E; E = E->next()) {
		if (!E->get().linked)
			continue;
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			for (int i = 2; i < p.edges.size(); i++) {
				Face3 f = _fan_triangle(p, i);
				Vector3 inters = f.get_closest_point_to(p_point);
				float nd = inters.distance_to(p_point);
				if (nd < d) {
					d = nd;
					*r_point = inters;
					*r_poly = &p;
					*r_face = f;
					found = true;
				}
			}
		}
	}
	return found;
}

void Navigation::_clip_path(Vector<Vector3> &r_path, Polygon *p_from_poly, const Vector3 &p_to_point, Polygon *p_to_poly) {
	Vector3 from = r_path[r_path.size() - 1];
	if ((double)from.distance_to(p_to_point) < NAV_EPSILON)
		return;
	Plane cut_plane;
	cut_plane.normal = (from - p_to_point).cross(up);
	if (cut_plane.normal == Vector3())
		return;
	cut_plane.normal.normalize();
	cut_plane.d = cut_plane.normal.dot(from);

	Polygon *from_poly = p_from_poly;
	while (from_poly != p_to_poly) {
		int pe = from_poly->prev_edge;
		// A polygon off the route has no portal; the chain is broken.
		ERR_FAIL_INDEX(pe, from_poly->edges.size());
		Vector3 a = _get_vertex(from_poly->edges[pe].point);
		Vector3 b = _get_vertex(from_poly->edges[(pe + 1) % from_poly->edges.size()].point);

		from_poly = from_poly->edges[pe].C;
		ERR_FAIL_COND(!from_poly);

		if ((double)a.distance_to(b) > NAV_EPSILON) {
			Vector3 inters;
			if (cut_plane.intersects_segment(a, b, &inters)) {
				if ((double)inters.distance_to(p_to_point) > NAV_EPSILON && (double)inters.distance_to(r_path[r_path.size() - 1]) > NAV_EPSILON)
					r_path.push_back(inters);
			}
		}
	}
}

DVector<Vector3> Navigation::get_simple_path(const Vector3 &p_start, const Vector3 &p_end, bool p_optimize) {
	Polygon *begin_poly = nullptr;
	Polygon *end_poly = nullptr;
	Vector3 begin_point;
	Vector3 end_point;
	float begin_d = 1e20;
	float end_d = 1e20;
	int poly_count = 0;

	// ---- Place the ends; every polygon's search state is reset on the way.
	for (Map<int, NavMesh>::Element *E = navmesh_map.front(); E; E = E->next()) {
		if (!E->get().linked)
			continue;
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			for (int i = 2; i < p.edges.size(); i++) {
				Face3 f = _fan_triangle(p, i);
				Vector3 spoint = f.get_closest_point_to(p_start);
				float dpoint = spoint.distance_to(p_start);
				if (dpoint < begin_d) {
					begin_d = dpoint;
					begin_poly = &p;
					begin_point = spoint;
				}
				spoint = f.get_closest_point_to(p_end);
				dpoint = spoint.distance_to(p_end);
				if (dpoint < end_d) {
					end_d = dpoint;
					end_poly = &p;
					end_point = spoint;
				}
			}
			p.prev_edge = -1;
			poly_count++;
		}
	}

	if (!begin_poly || !end_poly)
		return DVector<Vector3>();

	if (begin_poly == end_poly) {
		DVector<Vector3> path;
		path.resize(2);
		path.set(0, begin_point);
		path.set(1, end_point);
		return path;
	}

	// ---- Search
	bool found_route = false;
	List<Polygon *> open_list;

	for (int i = 0; i < begin_poly->edges.size(); i++) {
		Polygon *C = begin_poly->edges[i].C;
		if (!C)
			continue;
		C->prev_edge = begin_poly->edges[i].C_edge;
		C->distance = begin_poly->center.distance_to(C->center);
		open_list.push_back(C);
		if (C == end_poly)
			found_route = true;
	}

	while (!found_route) {
		if (open_list.size() == 0)
			break;

		List<Polygon *>::Element *least_cost_poly = nullptr;
		float least_cost = 1e30;
		for (List<Polygon *>::Element *E = open_list.front(); E; E = E->next()) {
			Polygon *p = E->get();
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
		for (int i = 0; i < p->edges.size(); i++) {
			Edge &e = p->edges[i];
			if (!e.C)
				continue;
			float distance = p->center.distance_to(e.C->center) + p->distance;
			if (e.C->prev_edge != -1) {
				if (e.C->distance > distance) {
					e.C->prev_edge = e.C_edge;
					e.C->distance = distance;
				}
			} else {
				e.C->prev_edge = e.C_edge;
				e.C->distance = distance;
				open_list.push_back(e.C);
				if (e.C == end_poly) {
					found_route = true;
					break;
				}
			}
		}

		if (found_route)
			break;
		open_list.erase(least_cost_poly);
	}

	if (!found_route)
		return DVector<Vector3>();

	// Every polygon on the route names its predecessor; check the chain
	// back to the start once (each polygon at most once), so the walks
	// below can trust it.
	int route_len = 0;
	for (Polygon *p = end_poly; p != begin_poly; p = p->edges[p->prev_edge].C) {
		ERR_FAIL_INDEX_V(p->prev_edge, p->edges.size(), DVector<Vector3>());
		ERR_FAIL_COND_V(route_len > poly_count, DVector<Vector3>());
		ERR_FAIL_COND_V(!p->edges[p->prev_edge].C, DVector<Vector3>());
		route_len++;
	}

	Vector<Vector3> path;

	if (p_optimize) {
		// ---- Funnel, from the end back to the start
		Vector3 apex_point = end_point;
		Vector3 portal_left = apex_point;
		Vector3 portal_right = apex_point;
		Polygon *left_poly = end_poly;
		Polygon *right_poly = end_poly;
		Polygon *apex_poly = end_poly;
		Polygon *p = end_poly;
		path.push_back(end_point);

		// Every restart moves the apex to a polygon further along the
		// route, so the loop ends within this many steps.
		int64_t steps_left = (int64_t)(route_len + 2) * (route_len + 2);

#define NAV_CLOCK_TANGENT(m_a, m_b, m_c) (up.dot(((m_a) - (m_c)).cross((m_a) - (m_b))))

		while (p) {
			ERR_BREAK(--steps_left < 0);
			Vector3 left;
			Vector3 right;

			if (p == begin_poly) {
				left = begin_point;
				right = begin_point;
			} else {
				int prev = p->prev_edge;
				int prev_n = (prev + 1) % p->edges.size();
				left = _get_vertex(p->edges[prev].point);
				right = _get_vertex(p->edges[prev_n].point);
				if (p->clockwise)
					SWAP(left, right);
			}

			bool skip = false;
			bool left_taken = false;

			if (NAV_CLOCK_TANGENT(apex_point, portal_left, left) >= 0) {
				// The left side narrows, or has crossed the right.
				if (portal_left == apex_point || NAV_CLOCK_TANGENT(apex_point, left, portal_right) > 0) {
					left_poly = p;
					portal_left = left;
					left_taken = true;
				} else {
					_clip_path(path, apex_poly, portal_right, right_poly);
					apex_point = portal_right;
					p = right_poly;
					left_poly = p;
					apex_poly = p;
					portal_left = apex_point;
					portal_right = apex_point;
					path.push_back(apex_point);
					skip = true;
				}
			}

			if (!skip && NAV_CLOCK_TANGENT(apex_point, portal_right, right) <= 0) {
				// The point the left side has just taken lies on both sides'
				// lines when the portal closes on it (the start's portal is
				// one point): it is inside, not a crossing, or a straight
				// route would restart at the start and gain one clipped
				// point per crossed edge.
				if (portal_right == apex_point || (left_taken && right == portal_left) || NAV_CLOCK_TANGENT(apex_point, right, portal_left) < 0) {
					right_poly = p;
					portal_right = right;
				} else {
					_clip_path(path, apex_poly, portal_left, left_poly);
					apex_point = portal_left;
					p = left_poly;
					right_poly = p;
					apex_poly = p;
					portal_right = apex_point;
					portal_left = apex_point;
					path.push_back(apex_point);
				}
			}

#undef NAV_CLOCK_TANGENT

			if (p != begin_poly)
				p = p->edges[p->prev_edge].C;
			else
				p = nullptr;
		}

		if (path[path.size() - 1] != begin_point)
			path.push_back(begin_point);

	} else {
		// ---- Midpoints of the crossed edges
		path.push_back(end_point);
		for (Polygon *p = end_poly; p != begin_poly; p = p->edges[p->prev_edge].C) {
			int es = p->edges.size();
			int k = p->prev_edge;
			path.push_back((_get_vertex(p->edges[k].point) + _get_vertex(p->edges[(k + 1) % es].point)) * 0.5);
		}
		path.push_back(begin_point);
	}

	path.invert();
	DVector<Vector3> ret;
	ret.resize(path.size());
	DVector<Vector3>::Write w = ret.write();
	for (int i = 0; i < path.size(); i++)
		w[i] = path[i];
	return ret;
}

Vector3 Navigation::get_closest_point_to_segment(const Vector3 &p_from, const Vector3 &p_to, bool p_use_collision) {
	bool use_collision = p_use_collision;
	Vector3 closest_point;
	float closest_point_d = 1e20;

	for (Map<int, NavMesh>::Element *E = navmesh_map.front(); E; E = E->next()) {
		if (!E->get().linked)
			continue;
		for (List<Polygon>::Element *F = E->get().polygons.front(); F; F = F->next()) {
			Polygon &p = F->get();
			int es = p.edges.size();
			for (int i = 2; i < es; i++) {
				Face3 f = _fan_triangle(p, i);
				Vector3 inters;
				if (f.intersects_segment(p_from, p_to, &inters)) {
					// The first crossing restarts the measure: border
					// points found before never beat a crossing.
					if (!use_collision) {
						closest_point = inters;
						use_collision = true;
						closest_point_d = p_from.distance_to(inters);
					} else if (closest_point_d > inters.distance_to(p_from)) {
						closest_point = inters;
						closest_point_d = p_from.distance_to(inters);
					}
				}
			}

			if (!use_collision) {
				for (int i = 0; i < es; i++) {
					Vector3 a, b;
					Geometry::get_closest_points_between_segments(p_from, p_to, _get_vertex(p.edges[i].point), _get_vertex(p.edges[(i + 1) % es].point), a, b);
					float d = a.distance_to(b);
					if (d < closest_point_d) {
						closest_point_d = d;
						closest_point = b;
					}
				}
			}
		}
	}
	return closest_point;
}

Vector3 Navigation::get_closest_point(const Vector3 &p_point) {
	Vector3 point;
	Polygon *poly = nullptr;
	Face3 face;
	_closest(p_point, &point, &poly, &face);
	return point;
}

Vector3 Navigation::get_closest_point_normal(const Vector3 &p_point) {
	Vector3 point;
	Polygon *poly = nullptr;
	Face3 face;
	if (!_closest(p_point, &point, &poly, &face))
		return Vector3();
	return (face.vertex[0] - face.vertex[2]).cross(face.vertex[0] - face.vertex[1]).normalized();
}

Object *Navigation::get_closest_point_owner(const Vector3 &p_point) {
	Vector3 point;
	Polygon *poly = nullptr;
	Face3 face;
	if (!_closest(p_point, &point, &poly, &face))
		return nullptr;
	return poly->owner->owner;
}

void Navigation::set_up_vector(const Vector3 &p_up) {
	up = p_up;
}

Vector3 Navigation::get_up_vector() const {
	return up;
}

void Navigation::_bind_methods() {
	ObjectTypeDB::bind_method("navmesh_create", &Navigation::navmesh_create, Variant());
	ObjectTypeDB::bind_method("navmesh_set_transform", &Navigation::navmesh_set_transform);
	ObjectTypeDB::bind_method("navmesh_remove", &Navigation::navmesh_remove);
	ObjectTypeDB::bind_method("get_simple_path", &Navigation::get_simple_path, Variant(true));
	ObjectTypeDB::bind_method("get_closest_point_to_segment", &Navigation::get_closest_point_to_segment, Variant(false));
	ObjectTypeDB::bind_method("get_closest_point", &Navigation::get_closest_point);
	ObjectTypeDB::bind_method("get_closest_point_normal", &Navigation::get_closest_point_normal);
	ObjectTypeDB::bind_method("get_closest_point_owner", &Navigation::get_closest_point_owner);
	ObjectTypeDB::bind_method("set_up_vector", &Navigation::set_up_vector);
	ObjectTypeDB::bind_method("get_up_vector", &Navigation::get_up_vector);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR3, "up_vector"), "set_up_vector", "get_up_vector");
}

Navigation::Navigation() {
}
