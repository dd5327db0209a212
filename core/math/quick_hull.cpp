/*************************************************************************/
/*  quick_hull.cpp                                                       */
/*************************************************************************/
// QuickHull::build in stages, one section each below:
//   repeated points ...... points equal after snapping take part in nothing
//                          (found through a hash table of first occurrences)
//   the hull being grown . _Hull: triangles that name their neighbours
//                          across each edge; the farthest point over the
//                          last face lights the faces it sees, which give
//                          way to a fan of new triangles from it to their
//                          horizon. Its geometric tests run in double.
//   starting tetrahedron . four points spanning a volume, or nothing to build
//   merging .............. neighbouring triangles with almost equal planes
//                          become polygons
#include "core/math/quick_hull.h"

#include "core/error_macros.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/sort.h"

#include <cfloat>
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

/* The hull being grown ----------------------------------------------------- */

// A growable array that keeps its block between uses (Vector::clear frees
// it). A push that finds no memory is dropped and sets failed.
template <class T>
class _Scratch {
	Vector<T> block;
	T *data = nullptr;
	int capacity = 0;

	bool _grow() {
		int grown = capacity ? capacity * 2 : 64;
		if (grown < capacity || block.resize(grown) != OK) {
			failed = true;
			return false;
		}
		capacity = grown;
		data = block.ptr();
		return true;
	}

public:
	int count = 0;
	bool failed = false;

	inline void push_back(const T &p_value) {
		if (unlikely(count == capacity) && !_grow())
			return;
		data[count++] = p_value;
	}
	inline T &operator[](int p_index) { return data[p_index]; }
	inline T *ptr() { return data; }
};

// A plane in double precision: the hull's own tests use it, so that they
// decide as the exact geometry of the (float) points would, except where a
// point lies on a plane up to double rounding. In float a thin triangle's
// plane could turn far enough for the hull to lose points.
struct _PlaneD {
	double x, y, z; // normal, unit length (zero for a degenerate triangle)
	double d;

	inline double distance_to(const Vector3 &p_point) const { return x * p_point.x + y * p_point.y + z * p_point.z - d; }
	inline double distance_to(const double *p_point) const { return x * p_point[0] + y * p_point[1] + z * p_point[2] - d; }
	inline Plane to_plane() const { return Plane((real_t)x, (real_t)y, (real_t)z, (real_t)d); }
	inline void flip() {
		x = -x;
		y = -y;
		z = -z;
		d = -d;
	}
};

// The plane through p_a, p_b, p_c, oriented as Plane(p_a, p_b, p_c) is:
// normal along (p_a - p_c) × (p_a - p_b).
_PlaneD _plane_through(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
	const double ux = (double)p_a.x - p_c.x, uy = (double)p_a.y - p_c.y, uz = (double)p_a.z - p_c.z;
	const double vx = (double)p_a.x - p_b.x, vy = (double)p_a.y - p_b.y, vz = (double)p_a.z - p_b.z;
	_PlaneD plane;
	plane.x = uy * vz - uz * vy;
	plane.y = uz * vx - ux * vz;
	plane.z = ux * vy - uy * vx;
	const double length = Math::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
	if (length > 0) {
		plane.x /= length;
		plane.y /= length;
		plane.z /= length;
	}
	plane.d = plane.x * p_a.x + plane.y * p_a.y + plane.z * p_a.z;
	return plane;
}

// A triangle of the hull being grown. Faces live in one array and refer to
// each other by index; freed ones are reused.
struct _HullFace {
	_PlaneD plane; // outward
	int vertices[3]; // corners, clockwise seen from outside
	int neighbours[3]; // the face across the edge vertices[i] -> vertices[(i + 1) % 3]
	// Points more than the tolerance over the plane, chained through
	// _Hull::point_next in the order they came, and the farthest of them (the
	// first of equally far ones): the next corner.
	int points_first;
	int points_last;
	int points_count;
	int far_point;
	double far_d;
	// Place in the face list: neighbours there, and a number that grows from
	// front to back (pushing at the back counts up, moving to the front down).
	int prev;
	int next;
	int64_t rank;
	bool lit; // seen by the point being added (then about to go)
};

// A horizon edge: the edge from -> to of a lit face, whose neighbour across
// it (outer) stays, and the new face on it with its plane. Ordered by the
// key of the undirected edge: larger index · 2^32 + smaller index.
struct _HorizonEdge {
	uint64_t key;
	int from;
	int to;
	int outer;
	_PlaneD plane; // of the new face (corner, smaller, larger index), turned outwards
	bool turned; // the plane is turned: the new face's corners run smaller, corner, larger
	int added; // the new face

	inline bool operator<(const _HorizonEdge &p_edge) const { return key < p_edge.key; }
};

// The corners starting horizon edges and the edge each starts (-1: two
// edges): a small open-addressing table sized to the horizon and filled
// anew for each one, instead of arrays over all points.
class _CornerMap {
	struct Slot {
		int corner;
		int edge;
	};
	Vector<Slot> block;
	Slot *slots = nullptr;
	uint32_t mask = 0;

	inline uint32_t _home(int p_corner) const { return ((uint32_t)p_corner * 0x9E3779B1u >> 7) & mask; }

public:
	// Empties the table, with room for p_count corners; false when that
	// finds no memory.
	bool reset(int p_count) {
		int capacity = 16;
		while (capacity < p_count * 2)
			capacity <<= 1;
		if (block.size() < capacity) {
			if (block.resize(capacity) != OK)
				return false;
			slots = block.ptr();
		}
		mask = (uint32_t)capacity - 1;
		for (int i = 0; i < capacity; i++)
			slots[i].corner = -1;
		return true;
	}
	// Records that p_corner starts edge p_edge; false (and the corner marked
	// -1) when it starts another already.
	bool insert(int p_corner, int p_edge) {
		uint32_t i = _home(p_corner);
		while (slots[i].corner != -1) {
			if (slots[i].corner == p_corner) {
				slots[i].edge = -1;
				return false;
			}
			i = (i + 1) & mask;
		}
		slots[i].corner = p_corner;
		slots[i].edge = p_edge;
		return true;
	}
	// The edge p_corner starts, -1 when it starts two, -2 when none.
	int find(int p_corner) const {
		uint32_t i = _home(p_corner);
		while (slots[i].corner != -1) {
			if (slots[i].corner == p_corner)
				return slots[i].edge;
			i = (i + 1) & mask;
		}
		return -2;
	}
};

// Orders faces by their place in the face list.
struct _RankComparator {
	const _HullFace *faces;
	inline bool operator()(int a, int b) const { return faces[a].rank < faces[b].rank; }
};

// The hull being grown: a closed surface of triangles, each naming its
// neighbour across every edge, kept convex up to double rounding.
class _Hull {
	const Vector3 *p;
	// Fixed for the whole build: every face is oriented away from it. The
	// starting tetrahedron's centroid, in double: in float it may fall out
	// of a thin tetrahedron far from the origin.
	double center[3];
	// A point sees a face when it lies more than this over its plane: the
	// rounding of a plane distance in double, so that a point on a plane is
	// never seen from it by rounding.
	double see_epsilon;

	Vector<_HullFace> face_block;
	_HullFace *faces = nullptr;
	int faces_used = 0;
	int free_face = -1; // freed faces, chained through next

	// The face list. Faces without points stay in front of faces with: the
	// last face has points exactly when any face has, and it is the one grown
	// next. Its order decides which point comes next, and so the result.
	int first = -1;
	int last = -1;
	int64_t front_rank = 0;
	int64_t back_rank = 0;

	Vector<int> point_next_block;
	int *point_next = nullptr;

	_Scratch<int> lit;
	_Scratch<int> pending;
	_Scratch<_HorizonEdge> horizon;
	_CornerMap corners; // of the horizon
	bool out_of_memory = false; // set by any growth that failed

	int _alloc_face();
	inline bool _failed() const { return out_of_memory || lit.failed || pending.failed || horizon.failed; }
	void _free_face(int p_face);
	void _push_back(int p_face);
	void _unlink(int p_face);
	void _move_to_front(int p_face);
	void _add_point(_HullFace &r_face, int p_point, double p_d);
	void _light_from(int p_face, const Vector3 &p_point);
	bool _collect_horizon();
	bool _settle_horizon(int p_corner);
	void _link_new_faces(int p_corner);

public:
	_Hull(const Vector3 *p_points, double p_see_epsilon) :
			p(p_points),
			see_epsilon(p_see_epsilon) {}

	// The starting tetrahedron and the first assignment of points.
	// ERR_BUG when the tetrahedron is flat at double precision (float
	// rounding chose its corners), ERR_OUT_OF_MEMORY.
	Error start(const int *p_simplex, const bool *p_valid, int p_point_count);
	// True while some face has points over it.
	inline bool has_outside_points() const { return last != -1 && faces[last].points_count > 0; }
	// Adds the farthest point over the last face (which must have points).
	// ERR_BUG on a broken invariant, ERR_OUT_OF_MEMORY.
	Error grow();
	// The hull's triangles in list order.
	template <class F>
	void for_each_face(F p_visit) const {
		for (int i = first; i != -1; i = faces[i].next)
			p_visit(faces[i]);
	}
};

int _Hull::_alloc_face() {
	int f;
	if (free_face != -1) {
		f = free_face;
		free_face = faces[f].next;
	} else {
		if (faces_used == face_block.size()) {
			if (face_block.resize(faces_used ? faces_used * 2 : 64) != OK) {
				out_of_memory = true;
				return -1;
			}
			faces = face_block.ptr();
		}
		f = faces_used++;
	}
	_HullFace &face = faces[f];
	face.points_first = face.points_last = -1;
	face.points_count = 0;
	face.far_point = -1;
	face.far_d = 0;
	face.prev = face.next = -1;
	face.neighbours[0] = face.neighbours[1] = face.neighbours[2] = -1;
	face.lit = false;
	return f;
}

void _Hull::_free_face(int p_face) {
	faces[p_face].next = free_face;
	free_face = p_face;
}

void _Hull::_push_back(int p_face) {
	_HullFace &face = faces[p_face];
	face.rank = ++back_rank;
	face.prev = last;
	face.next = -1;
	if (last != -1)
		faces[last].next = p_face;
	else
		first = p_face;
	last = p_face;
}

void _Hull::_unlink(int p_face) {
	_HullFace &face = faces[p_face];
	if (face.prev != -1)
		faces[face.prev].next = face.next;
	else
		first = face.next;
	if (face.next != -1)
		faces[face.next].prev = face.prev;
	else
		last = face.prev;
}

void _Hull::_move_to_front(int p_face) {
	if (first == p_face)
		return;
	_unlink(p_face);
	_HullFace &face = faces[p_face];
	face.rank = --front_rank;
	face.prev = -1;
	face.next = first;
	faces[first].prev = p_face;
	first = p_face;
}

void _Hull::_add_point(_HullFace &r_face, int p_point, double p_d) {
	point_next[p_point] = -1;
	if (r_face.points_last != -1)
		point_next[r_face.points_last] = p_point;
	else
		r_face.points_first = p_point;
	r_face.points_last = p_point;
	r_face.points_count++;
	if (p_d > r_face.far_d) {
		r_face.far_d = p_d;
		r_face.far_point = p_point;
	}
}

Error _Hull::start(const int *p_simplex, const bool *p_valid, int p_point_count) {
	static const int face_order[4][3] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };

	if (point_next_block.resize(p_point_count) != OK)
		return ERR_OUT_OF_MEMORY;
	point_next = point_next_block.ptr();

	for (int i = 0; i < 3; i++)
		center[i] = ((double)p[p_simplex[0]][i] + p[p_simplex[1]][i] + p[p_simplex[2]][i] + p[p_simplex[3]][i]) * 0.25;

	int tetra[4];
	for (int i = 0; i < 4; i++) {
		tetra[i] = _alloc_face();
		if (tetra[i] == -1)
			return ERR_OUT_OF_MEMORY;
		_HullFace &face = faces[tetra[i]];
		for (int j = 0; j < 3; j++)
			face.vertices[j] = p_simplex[face_order[i][j]];
		face.plane = _plane_through(p[face.vertices[0]], p[face.vertices[1]], p[face.vertices[2]]);
		if (face.plane.distance_to(center) > 0) {
			SWAP(face.vertices[0], face.vertices[1]);
			face.plane.flip();
		}
	}

	// Each face has the fourth corner under it (else float rounding chose a
	// flat tetrahedron, or a corner twice), and each of its edges runs
	// backwards in exactly one other face.
	for (int i = 0; i < 4; i++)
		ERR_FAIL_COND_V(!(faces[tetra[i]].plane.distance_to(p[p_simplex[3 - i]]) < 0), ERR_BUG);
	for (int i = 0; i < 4; i++) {
		_HullFace &face = faces[tetra[i]];
		for (int e = 0; e < 3; e++) {
			int a = face.vertices[e], b = face.vertices[(e + 1) % 3];
			for (int j = 0; j < 4; j++) {
				const _HullFace &other = faces[tetra[j]];
				for (int k = 0; k < 3; k++) {
					if (other.vertices[k] == b && other.vertices[(k + 1) % 3] == a)
						face.neighbours[e] = tetra[j];
				}
			}
			ERR_FAIL_COND_V(face.neighbours[e] == -1, ERR_BUG);
		}
	}

	// Each outside point belongs to the first face it lies over.
	for (int i = 0; i < p_point_count; i++) {
		if (!p_valid[i] || i == p_simplex[0] || i == p_simplex[1] || i == p_simplex[2] || i == p_simplex[3])
			continue;
		for (int j = 0; j < 4; j++) {
			_HullFace &face = faces[tetra[j]];
			double d = face.plane.distance_to(p[i]);
			if (d > over_tolerance) {
				_add_point(face, i, d);
				break;
			}
		}
	}

	// Faces without points first, stable.
	int order[4];
	for (int n = 0; n < 4; n++) {
		int k = n;
		while (k > 0 && faces[tetra[n]].points_count < faces[order[k - 1]].points_count) {
			order[k] = order[k - 1];
			k--;
		}
		order[k] = tetra[n];
	}
	for (int i = 0; i < 4; i++)
		_push_back(order[i]);
	return OK;
}

// Lights p_face, then every face reached from it through shared edges that
// p_point sees (lies over by more than rounding). On a convex hull the
// faces a point sees are one piece bounded by one loop of edges. Counting
// only faces it lies more than the outside tolerance over would break that:
// around a corner those may come in two runs, or ring an unseen face, so
// that the fan of new faces passes a corner twice and tears the hull; and a
// face left in place that the point lies slightly over makes the hull
// concave there, where later points get lost.
void _Hull::_light_from(int p_face, const Vector3 &p_point) {
	faces[p_face].lit = true;
	lit.push_back(p_face);
	pending.count = 0;
	pending.push_back(p_face);
	while (pending.count) {
		const _HullFace &face = faces[pending[--pending.count]];
		for (int i = 0; i < 3; i++) {
			int n = face.neighbours[i];
			_HullFace &other = faces[n];
			if (other.lit || !(other.plane.distance_to(p_point) > see_epsilon))
				continue;
			other.lit = true;
			lit.push_back(n);
			pending.push_back(n);
		}
	}
}

// The edges between lit and unlit faces; true when they form one simple
// loop (no corner starts two of them, and following them from one edge
// passes all), as the fan of new faces needs. Fills corners.
bool _Hull::_collect_horizon() {
	horizon.count = 0;
	for (int l = 0; l < lit.count; l++) {
		const _HullFace &face = faces[lit[l]];
		for (int i = 0; i < 3; i++) {
			int n = face.neighbours[i];
			if (faces[n].lit)
				continue;
			_HorizonEdge e;
			e.from = face.vertices[i];
			e.to = face.vertices[(i + 1) % 3];
			e.outer = n;
			e.added = -1;
			e.turned = false;
			e.key = e.from < e.to ? ((uint64_t)e.to << 32) | (uint32_t)e.from : ((uint64_t)e.from << 32) | (uint32_t)e.to;
			horizon.push_back(e);
		}
	}
	if (horizon.failed || !corners.reset(horizon.count)) {
		out_of_memory = true;
		return false;
	}
	bool simple = horizon.count >= 3;
	for (int i = 0; i < horizon.count; i++)
		simple = corners.insert(horizon[i].from, i) && simple;
	if (!simple)
		return false;
	int e = 0, walked = 0;
	do {
		e = corners.find(horizon[e].to);
		if (e < 0)
			return false;
		walked++;
	} while (e != 0 && walked <= horizon.count);
	return e == 0 && walked == horizon.count;
}

// Settles the lit faces for corner p_corner. Their horizon must be one
// simple loop, and the fan of new faces must be a convex cap: each new face,
// turned outwards by its plane, runs its horizon edge the way the lit face
// did, and no corner of a neighbouring face (the outer face, the next new
// face) lies over it. Where rounding breaks this, the point lies on the
// plane of an unlit face up to rounding, or on the line of a horizon edge:
// one more face is lit, the one the point lies highest over among the
// faulty ones (among all outer faces when the loop itself is broken), and
// the horizon is taken again. False when no horizon is left.
bool _Hull::_settle_horizon(int p_corner) {
	const Vector3 &v = p[p_corner];
	while (true) {
		const bool simple = _collect_horizon();
		if (horizon.count < 3 || _failed())
			return false;

		int extra = -1;
		double extra_d = 0;
		for (int i = 0; i < horizon.count && simple; i++) {
			_HorizonEdge &e = horizon[i];
			e.plane = _plane_through(v, p[MIN(e.from, e.to)], p[MAX(e.from, e.to)]);
			e.turned = e.plane.distance_to(center) > 0;
			if (e.turned)
				e.plane.flip();
		}
		for (int i = 0; i < horizon.count; i++) {
			const _HorizonEdge &e = horizon[i];
			int faulty = -1, also = -1;
			if (!simple) {
				faulty = e.outer;
			} else {
				const _HorizonEdge &following = horizon[corners.find(e.to)];
				const _HullFace &outer = faces[e.outer];
				const int across = outer.vertices[0] + outer.vertices[1] + outer.vertices[2] - e.from - e.to;
				// Unturned, the corners run corner, smaller, larger index.
				if (e.turned == (e.from < e.to) || (e.plane.x == 0 && e.plane.y == 0 && e.plane.z == 0) ||
						e.plane.distance_to(p[across]) > see_epsilon)
					faulty = e.outer;
				// The edge from the corner to e.to, between this face and the following one.
				if (e.plane.distance_to(p[following.to]) > see_epsilon || following.plane.distance_to(p[e.from]) > see_epsilon) {
					faulty = e.outer;
					also = following.outer;
				}
			}
			const int candidates[2] = { faulty, also };
			for (int f : candidates) {
				if (f == -1)
					continue;
				double d = faces[f].plane.distance_to(v);
				if (extra == -1 || d > extra_d) {
					extra = f;
					extra_d = d;
				}
			}
		}
		if (extra == -1)
			return true;
		_light_from(extra, v);
	}
}

// Links the new faces (one per horizon edge, from p_corner) with each other
// and with the faces outside the horizon.
void _Hull::_link_new_faces(int p_corner) {
	corners.reset(horizon.count); // no larger than when the horizon was taken
	for (int i = 0; i < horizon.count; i++)
		corners.insert(horizon[i].from, i);
	for (int i = 0; i < horizon.count; i++) {
		const _HorizonEdge &e = horizon[i];
		_HullFace &face = faces[e.added];
		// Its corners run from -> to -> p_corner.
		int s = 0;
		while (face.vertices[s] != e.from)
			s++;
		face.neighbours[s] = e.outer;
		int next_face = horizon[corners.find(e.to)].added;
		face.neighbours[(s + 1) % 3] = next_face;
		_HullFace &next = faces[next_face];
		for (int k = 0; k < 3; k++) {
			if (next.vertices[k] == p_corner)
				next.neighbours[k] = e.added; // its edge p_corner -> e.to
		}
		_HullFace &outer = faces[e.outer];
		for (int k = 0; k < 3; k++) {
			if (outer.vertices[k] == e.to && outer.vertices[(k + 1) % 3] == e.from)
				outer.neighbours[k] = e.added;
		}
	}
}

Error _Hull::grow() {
	const int next = faces[last].far_point;
	ERR_FAIL_COND_V(next==-1, ERR_BUG);

	// The faces the new point sees, reached from the last face through
	// shared edges, so that they are one piece.
	lit.count = 0;
	_light_from(last, p[next]);
	if (!_settle_horizon(next)) {
		if (_failed())
			return ERR_OUT_OF_MEMORY; // reported where it failed
		ERR_FAIL_V(ERR_BUG); // lit up to the last face
	}

	// The lit faces in list order, whose points move in that order; the new
	// faces in the order of their horizon edges' keys, pushed at the back.
	SortArray<int, _RankComparator> lit_sorter;
	lit_sorter.compare.faces = faces;
	lit_sorter.sort(lit.ptr(), lit.count);
	SortArray<_HorizonEdge> horizon_sorter;
	horizon_sorter.sort(horizon.ptr(), horizon.count);

	for (int i = 0; i < horizon.count; i++) {
		_HorizonEdge &e = horizon[i];
		int f = _alloc_face();
		if (f == -1)
			return ERR_OUT_OF_MEMORY;
		_HullFace &face = faces[f];
		face.vertices[0] = next;
		face.vertices[1] = MIN(e.from, e.to);
		face.vertices[2] = MAX(e.from, e.to);
		if (e.turned)
			SWAP(face.vertices[0], face.vertices[1]);
		face.plane = e.plane;
		e.added = f;
		_push_back(f);
	}
	_link_new_faces(next);

	// Points of the lit faces move to the first new face they lie over.
	for (int l = 0; l < lit.count; l++) {
		int pt = faces[lit[l]].points_first;
		while (pt != -1) {
			int following = point_next[pt];
			if (pt != next) {
				const Vector3 &q = p[pt];
				for (int i = 0; i < horizon.count; i++) {
					_HullFace &face = faces[horizon[i].added];
					double d = face.plane.distance_to(q);
					if (d > over_tolerance) {
						_add_point(face, pt, d);
						break;
					}
				}
			}
			pt = following;
		}
	}

	for (int l = 0; l < lit.count; l++) {
		_unlink(lit[l]);
		_free_face(lit[l]);
	}
	for (int i = 0; i < horizon.count; i++) {
		if (faces[horizon[i].added].points_count == 0)
			_move_to_front(horizon[i].added);
	}
	return OK;
}

/* Starting tetrahedron ----------------------------------------------------- */

// The starting tetrahedron: the lowest and highest points along the longest
// axis, the point farthest from their line, the point farthest from the
// plane of those three. Scans visit valid points in index order and take a
// point only when strictly better: ties go to the lowest index. In float
// (p_in_double false) as always; in double when float rounding chose a flat
// tetrahedron (far from the origin, thin). ERR_CANT_CREATE when the points
// lie on one line or plane within the tolerance: a flat tetrahedron's faces
// have no outside, and merging them would follow edges without two sides.
Error _pick_simplex(const Vector3 *p, const bool *p_valid, int p_count, int p_axis, bool p_in_double, int *r_simplex) {
	real_t max = 0, min = 0;
	int max_idx = -1, min_idx = -1;
	for (int i = 0; i < p_count; i++) {
		if (!p_valid[i])
			continue;
		real_t d = p[i][p_axis];
		if (max_idx == -1 || d > max) {
			max_idx = i;
			max = d;
		}
		if (min_idx == -1 || d < min) {
			min_idx = i;
			min = d;
		}
	}
	r_simplex[0] = min_idx;
	r_simplex[1] = max_idx;

	// The valid point farthest by p_distance, or -1 when none is farther
	// than the tolerance.
	auto farthest = [&](auto p_distance) {
		double maxd = 0;
		int maxd_idx = -1;
		for (int i = 0; i < p_count; i++) {
			if (!p_valid[i])
				continue;
			double d = p_distance(p[i]);
			if (maxd_idx == -1 || d > maxd) {
				maxd = d;
				maxd_idx = i;
			}
		}
		return maxd > over_tolerance ? maxd_idx : -1;
	};

	const Vector3 &a = p[r_simplex[0]], &b = p[r_simplex[1]];
	const Vector3 rel = a - b;
	const double rel_x = (double)a.x - b.x, rel_y = (double)a.y - b.y, rel_z = (double)a.z - b.z;
	const double rel_length = Math::sqrt(rel_x * rel_x + rel_y * rel_y + rel_z * rel_z);
	r_simplex[2] = farthest([&](const Vector3 &p_point) -> double {
		if (!p_in_double) {
			Vector3 n = rel.cross(a - p_point).cross(rel).normalized();
			return Math::absf(n.dot(a) - n.dot(p_point));
		}
		const double u_x = (double)a.x - p_point.x, u_y = (double)a.y - p_point.y, u_z = (double)a.z - p_point.z;
		const double c_x = rel_y * u_z - rel_z * u_y, c_y = rel_z * u_x - rel_x * u_z, c_z = rel_x * u_y - rel_y * u_x;
		return Math::sqrt(c_x * c_x + c_y * c_y + c_z * c_z) / rel_length;
	});
	if (r_simplex[2] == -1)
		return ERR_CANT_CREATE;

	const Plane base(a, b, p[r_simplex[2]]);
	const _PlaneD base_d = _plane_through(a, b, p[r_simplex[2]]);
	r_simplex[3] = farthest([&](const Vector3 &p_point) -> double {
		return p_in_double ? Math::absd(base_d.distance_to(p_point)) : Math::absf(base.distance_to(p_point));
	});
	if (r_simplex[3] == -1)
		return ERR_CANT_CREATE;
	return OK;
}

// True when the fourth corner lies off the plane of the other three by more
// than double rounding.
bool _spans_volume(const Vector3 *p, const int *p_simplex, double p_epsilon) {
	const _PlaneD base = _plane_through(p[p_simplex[0]], p[p_simplex[1]], p[p_simplex[2]]);
	return Math::absd(base.distance_to(p[p_simplex[3]])) > p_epsilon;
}

} // namespace

/* Merging coplanar polygons ------------------------------------------------ */

// Key of an undirected edge: the smaller point index first. Keys order by
// id = larger index · 2^32 + smaller index.
struct _Edge {
	uint32_t vertices[2];
	uint64_t id;

	inline bool operator<(const _Edge &p_edge) const { return id < p_edge.id; }

	inline _Edge(int p_vtx_a = 0, int p_vtx_b = 0) {
		uint32_t a = (uint32_t)p_vtx_a, b = (uint32_t)p_vtx_b;
		if (a > b)
			SWAP(a, b);
		vertices[0] = a;
		vertices[1] = b;
		id = ((uint64_t)b << 32) | a;
	}
};

// The two faces sharing an edge: left runs it from its smaller to its
// larger index, right the other way.
struct _RetFaceConnect {
	List<Geometry::MeshData::Face>::Element *left = nullptr;
	List<Geometry::MeshData::Face>::Element *right = nullptr;
};

// Records p_face as the left (runs the edge from smaller to larger index) or
// right face of each of its edges.
template <class C, class F>
static void _connect_edges(Map<_Edge, C> &r_edges, F *p_face, const int *p_indices, int p_count) {
	for (int i = 0; i < p_count; i++) {
		int a = p_indices[i];
		int b = p_indices[(i + 1) % p_count];
		_Edge e(a, b);
		typename Map<_Edge, C>::Element *M = r_edges.find(e);
		if (!M)
			M = r_edges.insert(e, C());
		if ((uint32_t)a == e.vertices[0])
			M->get().left = p_face;
		else
			M->get().right = p_face;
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
static bool _merge_into(Map<_Edge, C> &r_edges, F *p_into, F *p_from, int p_edge, int *r_next) {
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
		typename Map<_Edge, C>::Element *M = r_edges.find(_Edge(e[(s + q) % m], e[(s + q + 1) % m]));
		ERR_CONTINUE(!M);
		r_edges.erase(M);
	}
	for (int q = len; q < n; q++) {
		typename Map<_Edge, C>::Element *F2 = r_edges.find(_Edge(o[(x + q) % n], o[(x + q + 1) % n]));
		ERR_CONTINUE(!F2);
		if (F2->get().left == p_from)
			F2->get().left = p_into;
		if (F2->get().right == p_from)
			F2->get().right = p_into;
	}

	e = merged;
	*r_next = next;
	return true;
}

Error QuickHull::build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh) {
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

	/* Starting tetrahedron. */

	// Rounding of a plane distance in double: three epsilons per unit of
	// the coordinates' magnitudes.
	Vector3 magnitude = aabb.pos.abs();
	Vector3 far_corner = (aabb.pos + aabb.size).abs();
	for (int i = 0; i < 3; i++)
		magnitude[i] = MAX(magnitude[i], far_corner[i]);
	const double see_epsilon = 3 * DBL_EPSILON * ((double)magnitude.x + magnitude.y + magnitude.z);

	const int longest_axis = aabb.get_longest_axis_index();
	int simplex[4];
	Error err = _pick_simplex(p, valid_points, point_count, longest_axis, false, simplex);
	if (err == OK && !_spans_volume(p, simplex, see_epsilon))
		err = _pick_simplex(p, valid_points, point_count, longest_axis, true, simplex);
	if (err != OK)
		return err;

	/* Growth: the farthest point over the last face becomes a corner. */

	_Hull hull(p, see_epsilon);
	err = hull.start(simplex, valid_points, point_count);
	if (err != OK)
		return err;
	uint32_t steps = 0;
	while (steps < debug_stop_after && hull.has_outside_points()) {
		steps++;
		err = hull.grow();
		if (err != OK)
			return err;
	}

	/* Result triangles, then neighbours with almost equal planes merged. */

	typedef List<Geometry::MeshData::Face>::Element RetFace;
	List<Geometry::MeshData::Face> ret_faces;
	Map<_Edge, _RetFaceConnect> ret_edges;
	hull.for_each_face([&](const _HullFace &p_face) {
		Geometry::MeshData::Face f;
		f.plane = p_face.plane.to_plane();
		for (int i = 0; i < 3; i++)
			f.indices.push_back(p_face.vertices[i]);
		RetFace *F = ret_faces.push_back(f);
		_connect_edges(ret_edges, F, p_face.vertices, 3);
	});

	for (RetFace *E = ret_faces.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().indices.size(); i++) {
			Vector<int> &indices = E->get().indices;
			int a = indices[i];
			int b = indices[(i + 1) % indices.size()];

			Map<_Edge, _RetFaceConnect>::Element *F = ret_edges.find(_Edge(a, b));
			ERR_CONTINUE(!F);
			RetFace *O = F->get().left == E ? F->get().right : F->get().left;
			ERR_CONTINUE(O==E);
			ERR_CONTINUE(O==__null);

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
	for (Map<_Edge, _RetFaceConnect>::Element *E = ret_edges.front(); E; E = E->next()) {
		Geometry::MeshData::Edge e;
		e.a = E->key().vertices[0];
		e.b = E->key().vertices[1];
		r_mesh.edges[idx++] = e;
	}

	r_mesh.vertices = p_points;

	return OK;
}
