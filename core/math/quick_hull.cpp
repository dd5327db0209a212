/*************************************************************************/
/*  quick_hull.cpp                                                       */
/*************************************************************************/
#include "core/math/quick_hull.h"

#include "core/error_macros.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/sort.h"

#include <cmath>
#include <cstring>

uint32_t QuickHull::debug_stop_after = 0xFFFFFFFF;

// Points must lie more than this over a plane to count as outside. Fixed,
// not scaled by the size of the input.
static const real_t over_tolerance = 0.0001;

// Grid on which points that snap together count as one.
static const real_t snap_step = 0.0001;

namespace {

/* Repeated points ---------------------------------------------------------- */

// Vector3::snapped(snap_step) of one component, bit for bit, without its
// fmod (an exact long division, most of the time of finding repeats). The
// result is floor(c / step) · step rounded to real_t, for c the value plus
// half a step rounded to real_t. The quotient taken through the reciprocal
// may floor one off, but q · step and c - q · step are exact in double (q
// below 2^29, step a float, and c a multiple of step's last bit once
// |c| >= 2^-14, the power of two just under the step), so the remainder's
// sign corrects q. Other values (huge, tiny, not finite) take the general
// path.
inline real_t _snap_component(real_t p_value) {
	const double step = (double)snap_step;
	const double inverse_step = 1.0 / step;
	const real_t c = (real_t)((double)p_value + step / 2.0);
	const double t = (double)c * inverse_step;
	if (unlikely(!(Math::absd(t) < 536870912.0) || !(Math::absf(c) >= 6.103515625e-05f)))
		return Vector3(p_value, 0, 0).snapped(snap_step).x;
	int64_t q = (int64_t)t;
	q -= (double)q > t; // truncated toward zero: floor
	double r = (double)c - (double)q * step;
	while (unlikely(r < 0)) {
		q--;
		r += step;
	}
	while (unlikely(r >= step)) {
		q++;
		r -= step;
	}
	return (real_t)((double)q * step);
}

inline Vector3 _snapped(const Vector3 &p_point) {
	return Vector3(_snap_component(p_point.x), _snap_component(p_point.y), _snap_component(p_point.z));
}

// False when two coordinates cannot snap to the same value: they differ by
// more than the step plus the float spacing at their size (bounded with
// room). Finite values only; others never rule a pair out.
inline bool _may_snap_together(real_t p_a, real_t p_b) {
	real_t gap = Math::absf(p_a - p_b);
	real_t reach = 2 * snap_step + MAX(Math::absf(p_a), Math::absf(p_b)) * (real_t)(1.0 / (1 << 20));
	return !(gap > reach) || !(gap == gap) || gap == (real_t)INFINITY;
}

// Marks p_points[i] valid when no earlier point snaps to the same position,
// through an open-addressing table of first occurrences keyed by the
// snapped position: no sort and no allocation per point. A slot holds only
// the point's index; the occupant's snapped position is taken again only
// when its coordinates are near enough to snap together. False when the
// table finds no memory.
bool _mark_first_occurrences(const Vector3 *p_points, int p_count, bool *r_valid) {
	int capacity = 16;
	while (capacity < p_count * 2)
		capacity <<= 1;
	const uint32_t mask = (uint32_t)capacity - 1;
	Vector<int> table;
	if (table.resize(capacity) != OK)
		return false;
	int *slots = table.ptr();
	for (int i = 0; i < capacity; i++)
		slots[i] = -1;

	for (int i = 0; i < p_count; i++) {
		const Vector3 &point = p_points[i];
		const Vector3 snapped = _snapped(point);
		// + 0 turns -0 into +0, which compare equal and so must hash alike.
		uint32_t bits[3];
		const real_t comps[3] = { snapped.x + 0.0f, snapped.y + 0.0f, snapped.z + 0.0f };
		memcpy(bits, comps, sizeof(bits));
		uint64_t h = ((uint64_t)bits[0] * 0x9E3779B97F4A7C15ull) ^ ((uint64_t)bits[1] * 0xC2B2AE3D27D4EB4Full) ^ ((uint64_t)bits[2] * 0x165667B19E3779F9ull);
		uint32_t slot = (uint32_t)(h >> 32) & mask;
		r_valid[i] = true;
		while (slots[slot] != -1) {
			const Vector3 &other = p_points[slots[slot]];
			if (_may_snap_together(point.x, other.x) && _may_snap_together(point.y, other.y) && _may_snap_together(point.z, other.z) &&
					_snapped(other) == snapped) {
				r_valid[i] = false;
				break;
			}
			slot = (slot + 1) & mask;
		}
		if (r_valid[i])
			slots[slot] = i;
	}
	return true;
}

} // namespace

// Orients a triangle away from p_center: corners clockwise seen from outside.
static void _orient_face(QuickHull::Face &r_face, const Vector3 *p_points, const Vector3 &p_center) {
	r_face.plane = Plane(p_points[r_face.vertices[0]], p_points[r_face.vertices[1]], p_points[r_face.vertices[2]]);
	if (r_face.plane.is_point_over(p_center)) {
		SWAP(r_face.vertices[0], r_face.vertices[1]);
		r_face.plane = -r_face.plane;
	}
}

// Records p_face as the left (runs the edge from smaller to larger index) or
// right face of each of its edges.
template <class C, class F>
static void _connect_edges(Map<QuickHull::Edge, C> &r_edges, F *p_face, const int *p_indices, int p_count) {
	for (int i = 0; i < p_count; i++) {
		int a = p_indices[i];
		int b = p_indices[(i + 1) % p_count];
		QuickHull::Edge e(a, b);
		typename Map<QuickHull::Edge, C>::Element *M = r_edges.find(e);
		if (!M)
			M = r_edges.insert(e, C());
		if ((uint32_t)a == e.vertices[0])
			M->get().left = p_face;
		else
			M->get().right = p_face;
	}
}

// Drops p_face from the record of each of its edges; an edge left with no
// face goes.
template <class C>
static void _disconnect_edges(Map<QuickHull::Edge, C> &r_edges, List<QuickHull::Face>::Element *p_face) {
	const int *vertices = p_face->get().vertices;
	for (int i = 0; i < 3; i++) {
		typename Map<QuickHull::Edge, C>::Element *M = r_edges.find(QuickHull::Edge(vertices[i], vertices[(i + 1) % 3]));
		ERR_CONTINUE(!M);
		if (M->get().left == p_face)
			M->get().left = nullptr;
		if (M->get().right == p_face)
			M->get().right = nullptr;
		if (!M->get().left && !M->get().right)
			r_edges.erase(M);
	}
}

// Marks p_start lit, then every face reached from it through shared edges
// over which p_point lies more than the tolerance.
template <class C>
static void _light_faces(const Map<QuickHull::Edge, C> &p_edges, List<QuickHull::Face>::Element *p_start, const Vector3 &p_point) {
	Vector<List<QuickHull::Face>::Element *> pending;
	p_start->get().lit = true;
	pending.push_back(p_start);
	while (pending.size()) {
		List<QuickHull::Face>::Element *F = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		const int *vertices = F->get().vertices;
		for (int i = 0; i < 3; i++) {
			const typename Map<QuickHull::Edge, C>::Element *M = p_edges.find(QuickHull::Edge(vertices[i], vertices[(i + 1) % 3]));
			ERR_CONTINUE(!M);
			List<QuickHull::Face>::Element *N = M->get().left == F ? M->get().right : M->get().left;
			if (!N || N->get().lit || !(N->get().plane.distance_to(p_point) > over_tolerance))
				continue;
			N->get().lit = true;
			pending.push_back(N);
		}
	}
}

// Merges polygon p_from into its neighbour p_into across p_into's edge
// starting at corner p_edge. The two share a run of edges (one, or more where
// a corner of the outline had only these two faces): the run goes, with the
// corners inside it, and p_from's other corners take its place. Every edge
// of p_from then names p_into or is gone, so p_from can be freed. Refused,
// changing nothing, when p_from does not run the edge backwards or when the
// two touch anywhere else: the merged outline would pass a corner twice.
// r_next is the corner after which p_into's walk goes on.
template <class C, class F>
static bool _merge_into(Map<QuickHull::Edge, C> &r_edges, F *p_into, F *p_from, int p_edge, int *r_next) {
	Vector<int> &e = p_into->get().indices;
	const Vector<int> &o = p_from->get().indices;
	const int m = e.size();
	const int n = o.size();

	// p_into runs the shared run c0..cL forward from e[s]; p_from runs it
	// backwards from o[x] (o[x] = cL, o[x + L] = c0).
	int s = p_edge;
	int x = o.find(e[(s + 1) % m]);
	if (x == -1 || o[(x + 1) % n] != e[s])
		return false;
	int len = 1;
	while (len < m - 1 && len < n - 1 && e[(s + len + 1) % m] == o[(x - 1 + n) % n]) {
		len++;
		x = (x - 1 + n) % n;
	}
	while (len < m - 1 && len < n - 1 && e[(s - 1 + m) % m] == o[(x + len + 1) % n]) {
		len++;
		s = (s - 1 + m) % m;
	}
	if (m + n - 2 * len < 3)
		return false;
	for (int q = len + 1; q < n; q++) {
		if (e.find(o[(x + q) % n]) != -1)
			return false;
	}

	// The new outline keeps p_into's order: the corners inside the run go,
	// p_from's others follow c0.
	Vector<int> merged;
	int next = 0;
	for (int q = 0; q < m; q++) {
		int rel = (q - s + m) % m;
		if (rel > 0 && rel < len)
			continue;
		merged.push_back(e[q]);
		if (rel == 0) {
			for (int k = len + 1; k < n; k++)
				merged.push_back(o[(x + k) % n]);
			next = merged.size() - 1;
		}
	}

	for (int q = 0; q < len; q++) {
		typename Map<QuickHull::Edge, C>::Element *M = r_edges.find(QuickHull::Edge(e[(s + q) % m], e[(s + q + 1) % m]));
		ERR_CONTINUE(!M);
		r_edges.erase(M);
	}
	for (int q = len; q < n; q++) {
		typename Map<QuickHull::Edge, C>::Element *M = r_edges.find(QuickHull::Edge(o[(x + q) % n], o[(x + q + 1) % n]));
		ERR_CONTINUE(!M);
		if (M->get().left == p_from)
			M->get().left = p_into;
		if (M->get().right == p_from)
			M->get().right = p_into;
	}

	e = merged;
	*r_next = next;
	return true;
}

Error QuickHull::build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh) {
	static const int face_order[4][3] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };

	const int point_count = p_points.size();
	const Vector3 *p = p_points.ptr();

	/* Bounding box: nothing to build when it has no extent. */

	if (point_count == 0)
		return ERR_CANT_CREATE;
	AABB aabb;
	aabb.pos = p[0];
	for (int i = 1; i < point_count; i++)
		aabb.expand_to(p[i]);
	if (aabb.size == Vector3())
		return ERR_CANT_CREATE;

	/* Repeated points (equal after snapping) take part in nothing: a point
	   is valid when no earlier point snaps to the same position. */

	Vector<bool> valid_block;
	ERR_FAIL_COND_V(valid_block.resize(point_count) != OK, ERR_OUT_OF_MEMORY);
	bool *valid_points = valid_block.ptr();
	ERR_FAIL_COND_V(!_mark_first_occurrences(p, point_count, valid_points), ERR_OUT_OF_MEMORY);

	/* Starting tetrahedron. Scans visit valid points in index order and
	   replace the best only when strictly better: ties go to the lowest index. */

	int simplex[4];

	{
		int longest_axis = aabb.get_longest_axis_index();
		real_t max = 0, min = 0;
		int max_idx = -1, min_idx = -1;
		for (int i = 0; i < point_count; i++) {
			if (!valid_points[i])
				continue;
			real_t d = p[i][longest_axis];
			if (max_idx == -1 || d > max) {
				max_idx = i;
				max = d;
			}
			if (min_idx == -1 || d < min) {
				min_idx = i;
				min = d;
			}
		}
		simplex[0] = min_idx;
		simplex[1] = max_idx;
	}

	// Flat input (all points on one line or plane, within the tolerance)
	// encloses no volume: the faces of a flat tetrahedron have no outside
	// and merging them would follow edges without two sides.
	{
		Vector3 rel = p[simplex[0]] - p[simplex[1]];
		real_t maxd = 0;
		int maxd_idx = -1;
		for (int i = 0; i < point_count; i++) {
			if (!valid_points[i])
				continue;
			Vector3 n = rel.cross(p[simplex[0]] - p[i]).cross(rel).normalized();
			real_t d = Math::absf(n.dot(p[simplex[0]]) - n.dot(p[i]));
			if (maxd_idx == -1 || d > maxd) {
				maxd = d;
				maxd_idx = i;
			}
		}
		if (!(maxd > over_tolerance))
			return ERR_CANT_CREATE;
		simplex[2] = maxd_idx;
	}

	{
		Plane base(p[simplex[0]], p[simplex[1]], p[simplex[2]]);
		real_t maxd = 0;
		int maxd_idx = -1;
		for (int i = 0; i < point_count; i++) {
			if (!valid_points[i])
				continue;
			real_t d = Math::absf(base.distance_to(p[i]));
			if (maxd_idx == -1 || d > maxd) {
				maxd = d;
				maxd_idx = i;
			}
		}
		if (!(maxd > over_tolerance))
			return ERR_CANT_CREATE;
		simplex[3] = maxd_idx;
	}

	// Fixed for the whole build: every face is oriented away from it.
	Vector3 center = (p[simplex[0]] + p[simplex[1]] + p[simplex[2]] + p[simplex[3]]) * 0.25;

	List<Face> faces;
	for (int i = 0; i < 4; i++) {
		Face f;
		for (int j = 0; j < 3; j++)
			f.vertices[j] = simplex[face_order[i][j]];
		_orient_face(f, p, center);
		faces.push_back(f);
	}

	// Every edge of the hull being grown and its two faces, kept in step as
	// faces come and go: the faces a new point lights are found by walking
	// from the face that owns the point.
	Map<Edge, FaceConnect> hull_edges;
	for (List<Face>::Element *E = faces.front(); E; E = E->next())
		_connect_edges(hull_edges, E, E->get().vertices, 3);

	/* Each outside point belongs to the first face it lies over. */

	for (int i = 0; i < point_count; i++) {
		if (!valid_points[i] || i == simplex[0] || i == simplex[1] || i == simplex[2] || i == simplex[3])
			continue;
		for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
			if (E->get().plane.distance_to(p[i]) > over_tolerance) {
				E->get().points_over.push_back(i);
				break;
			}
		}
	}

	// Faces without points first, stable: from here on the last face has
	// points exactly when any face has.
	{
		List<Face>::Element *order[4];
		int n = 0;
		for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
			int k = n++;
			while (k > 0 && E->get() < order[k - 1]->get()) {
				order[k] = order[k - 1];
				k--;
			}
			order[k] = E;
		}
		for (int i = n - 1; i >= 0; i--)
			faces.move_to_front(order[i]);
	}

	/* Growth: the farthest point over the last face becomes a corner. */

	uint32_t steps = 0;
	while (steps < debug_stop_after && faces.back()->get().points_over.size()) {
		steps++;
		Face &f = faces.back()->get();

		int next = -1;
		real_t next_d = 0;
		for (int i = 0; i < f.points_over.size(); i++) {
			real_t d = f.plane.distance_to(p[f.points_over[i]]);
			if (d > next_d) {
				next_d = d;
				next = f.points_over[i];
			}
		}
		ERR_FAIL_COND_V(next==-1, ERR_BUG);

		const Vector3 &v = p[next];

		// Faces the new point lies more than the tolerance over, reached from
		// f through shared edges. A face it lies on (up to rounding) stays
		// unlit: lighting it could leave the lit faces in two pieces, whose two
		// horizons around one point would fold the hull onto itself.
		_light_faces(hull_edges, faces.back(), v);

		// The lit faces in list order, and their edges.
		List<List<Face>::Element *> lit_faces;
		Map<Edge, FaceConnect> lit_edges;
		for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
			if (E->get().lit) {
				lit_faces.push_back(E);
				_connect_edges(lit_edges, E, E->get().vertices, 3);
			}
		}

		// Edges with one lit side form the horizon; each gets a new face.
		List<List<Face>::Element *> new_faces;
		for (Map<Edge, FaceConnect>::Element *E = lit_edges.front(); E; E = E->next()) {
			if (E->get().left && E->get().right)
				continue;
			Face face;
			face.vertices[0] = next;
			face.vertices[1] = E->key().vertices[0];
			face.vertices[2] = E->key().vertices[1];
			_orient_face(face, p, center);
			new_faces.push_back(faces.push_back(face));
		}

		// Points of the lit faces move to the first new face they lie over.
		for (List<List<Face>::Element *>::Element *E = lit_faces.front(); E; E = E->next()) {
			const Vector<int> &over = E->get()->get().points_over;
			for (int i = 0; i < over.size(); i++) {
				if (over[i] == next)
					continue;
				for (List<List<Face>::Element *>::Element *F = new_faces.front(); F; F = F->next()) {
					Face &nf = F->get()->get();
					if (nf.plane.distance_to(p[over[i]]) > over_tolerance) {
						nf.points_over.push_back(over[i]);
						break;
					}
				}
			}
		}

		for (List<List<Face>::Element *>::Element *E = lit_faces.front(); E; E = E->next()) {
			_disconnect_edges(hull_edges, E->get());
			faces.erase(E->get());
		}
		for (List<List<Face>::Element *>::Element *E = new_faces.front(); E; E = E->next())
			_connect_edges(hull_edges, E->get(), E->get()->get().vertices, 3);

		for (List<List<Face>::Element *>::Element *E = new_faces.front(); E; E = E->next()) {
			if (E->get()->get().points_over.size() == 0)
				faces.move_to_front(E->get());
		}
	}

	/* Result triangles, then neighbours with almost equal planes merged. */

	typedef List<Geometry::MeshData::Face>::Element RetFace;
	List<Geometry::MeshData::Face> ret_faces;
	Map<Edge, RetFaceConnect> ret_edges;
	for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
		Geometry::MeshData::Face f;
		f.plane = E->get().plane;
		for (int i = 0; i < 3; i++)
			f.indices.push_back(E->get().vertices[i]);
		RetFace *F = ret_faces.push_back(f);
		_connect_edges(ret_edges, F, E->get().vertices, 3);
	}

	for (RetFace *E = ret_faces.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().indices.size(); i++) {
			Vector<int> &indices = E->get().indices;
			int a = indices[i];
			int b = indices[(i + 1) % indices.size()];

			Map<Edge, RetFaceConnect>::Element *F = ret_edges.find(Edge(a, b));
			ERR_CONTINUE(!F);
			RetFace *O = F->get().left == E ? F->get().right : F->get().left;
			ERR_CONTINUE(O==E);
			ERR_CONTINUE(O==NULL);

			if (!O->get().plane.is_almost_like(E->get().plane))
				continue;

			int next_i;
			if (!_merge_into(ret_edges, E, O, i, &next_i))
				continue; // no clean merge: both stay, still a closed hull
			ret_faces.erase(O);
			i = next_i;
		}
	}

	/* Output. */

	r_mesh.faces.clear();
	r_mesh.faces.resize(ret_faces.size());
	int idx = 0;
	for (RetFace *E = ret_faces.front(); E; E = E->next())
		r_mesh.faces[idx++] = E->get();

	r_mesh.edges.resize(ret_edges.size());
	idx = 0;
	for (Map<Edge, RetFaceConnect>::Element *E = ret_edges.front(); E; E = E->next()) {
		Geometry::MeshData::Edge e;
		e.a = E->key().vertices[0];
		e.b = E->key().vertices[1];
		r_mesh.edges[idx++] = e;
	}

	r_mesh.vertices = p_points;

	return OK;
}
