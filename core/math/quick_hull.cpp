/*************************************************************************/
/*  quick_hull.cpp                                                       */
/*************************************************************************/
#include "core/math/quick_hull.h"

#include "core/error_macros.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/sort.h"

uint32_t QuickHull::debug_stop_after = 0xFFFFFFFF;

// Points must lie more than this over a plane to count as outside. Fixed,
// not scaled by the size of the input.
static const real_t over_tolerance = 0.0001;

// A snapped position and its point index, ordered by position, then index.
struct _SnapEntry {
	Vector3 pos;
	int idx;
	inline bool operator<(const _SnapEntry &p_e) const { return pos < p_e.pos || (pos == p_e.pos && idx < p_e.idx); }
};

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
	   is valid when no earlier point snaps to the same position. Sorting
	   (position, index) pairs finds them without a node allocation per point,
	   as a tree of seen positions would need. */

	Vector<bool> valid_points;
	valid_points.resize(point_count);
	{
		Vector<_SnapEntry> snapped;
		snapped.resize(point_count);
		_SnapEntry *s = snapped.ptr();
		for (int i = 0; i < point_count; i++) {
			s[i].pos = p[i].snapped(0.0001);
			s[i].idx = i;
		}
		SortArray<_SnapEntry> sorter;
		sorter.sort(s, point_count);
		for (int i = 0; i < point_count; i++)
			valid_points[s[i].idx] = i == 0 || s[i].pos != s[i - 1].pos;
	}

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

		// Faces the new point sees, and their edges.
		List<List<Face>::Element *> lit_faces;
		Map<Edge, FaceConnect> lit_edges;
		for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
			if (E->get().plane.distance_to(v) > 0) {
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

		for (List<List<Face>::Element *>::Element *E = lit_faces.front(); E; E = E->next())
			faces.erase(E->get());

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

			// Splice O's corners from a round to b in between a and b, and
			// hand O's other edges to E.
			const Vector<int> &o_indices = O->get().indices;
			int ois = o_indices.size();
			int j = o_indices.find(a);
			if (j == -1)
				continue; // not a neighbour through (a, b) after all: leave O
			bool walked_all = false;
			for (int k = 0; k < ois; k++) {
				int idx = o_indices[(j + k) % ois];
				int idxn = o_indices[(j + k + 1) % ois];
				if (idx == b && idxn == a) {
					walked_all = k == ois - 1;
					break;
				}
				if (idx != a) {
					indices.insert(i + 1, idx);
					i++;
				}
				Map<Edge, RetFaceConnect>::Element *F2 = ret_edges.find(Edge(idx, idxn));
				ERR_CONTINUE(!F2);
				if (F2->get().left == O)
					F2->get().left = E;
				if (F2->get().right == O)
					F2->get().right = E;
			}

			ret_edges.erase(F);
			if (!walked_all) {
				// O's corners were not one clean loop from a to b: clear every
				// remaining link to O so that none outlives it.
				for (Map<Edge, RetFaceConnect>::Element *G = ret_edges.front(); G; G = G->next()) {
					if (G->get().left == O)
						G->get().left = nullptr;
					if (G->get().right == O)
						G->get().right = nullptr;
				}
			}
			ret_faces.erase(O);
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
