/*************************************************************************/
/*  collision_solver_sat_hull.cpp                                        */
/*************************************************************************/
// Two hulls' pair function: the face and edge axes of both on lanes, the
// edge pairs narrowed by the faces they join, then the contacts of the
// deepest. A unit of its own, so that its code and the other pair
// functions' are compiled apart.
#include "servers/physics/collision_solver_sat_internal.h"

namespace sat3d {

// A rotation with one scale for all axes: the plane transform then gives
// the true face normals, which the edge-pair pruning below relies on.
static inline bool sat_basis_is_conformal(const Matrix3 &p_basis) {
	Vector3 c0 = p_basis.get_axis(0), c1 = p_basis.get_axis(1), c2 = p_basis.get_axis(2);
	real_t l0 = c0.length_squared();
	real_t tolerance = l0 * 1e-4;
	return Math::abs(c1.length_squared() - l0) < tolerance && Math::abs(c2.length_squared() - l0) < tolerance &&
			Math::abs(c0.dot(c1)) < tolerance && Math::abs(c1.dot(c2)) < tolerance && Math::abs(c2.dot(c0)) < tolerance;
}

// Whether an edge of A between faces of normals a, b and an edge of B
// between faces of normals c, d bound a face of the Minkowski difference
// A - B: on the sphere of directions, arc (a, b) must cross arc (-c, -d).
// Only such edge pairs can give the axis of least overlap or a separating
// axis that the face normals miss. p_bxa is b × a, p_dxc is d × c, both
// made once per edge.
static inline bool sat_edges_build_a_face(const Vector3 &a, const Vector3 &b, const Vector3 &p_bxa, const Vector3 &c, const Vector3 &d, const Vector3 &p_dxc) {
	real_t cba = -c.dot(p_bxa);
	real_t dba = -d.dot(p_bxa);
	if (!(cba * dba < 0)) {
		return false;
	}
	real_t adc = a.dot(p_dxc);
	real_t bdc = b.dot(p_dxc);
	return adc * bdc < 0 && cba * bdc > 0;
}

// ---- Convex polygon rows --------------------------------------------------

#if defined(__SSE2__)
// A hull's world points, each coordinate spread over four lanes, so that
// four axes are projected at once. Each lane's dot product is made in the
// steps of Vector3::dot, so it has the same bits.
struct SatHullLanes {
	static const int max_points = 64;
	__m128 x[max_points], y[max_points], z[max_points];
	int count = 0;

	void set(const Vector3 *p_points, int p_count) {
		count = p_count;
		for (int i = 0; i < p_count; i++) {
			x[i] = _mm_set1_ps(p_points[i].x);
			y[i] = _mm_set1_ps(p_points[i].y);
			z[i] = _mm_set1_ps(p_points[i].z);
		}
	}

	// The least and greatest dot product on each of four axes, and their
	// sum: a NaN there flags a lane where a NaN product could make the
	// point by point scan keep other bits (it keeps or skips one by its
	// place).
	inline __attribute__((always_inline)) void project(__m128 p_ax, __m128 p_ay, __m128 p_az, __m128 &r_min, __m128 &r_max, __m128 &r_sum) const {
		// Two chains, odd and even points, joined at the end: the least and
		// greatest are the same whatever the order once no product is NaN
		// and no end is zero, the only cases taken.
		// Point k's projection, the scalar dot's sums in order.
		auto along = [&](int k) { return _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_ax, x[k]), _mm_mul_ps(p_ay, y[k])), _mm_mul_ps(p_az, z[k])); };
		__m128 d = along(0);
		__m128 mn = d, mx = d, sum = d;
		__m128 mn2 = d, mx2 = d, sum2 = _mm_setzero_ps();
		int i = 1;
		for (; i + 1 < count; i += 2) {
			d = along(i);
			__m128 d2 = along(i + 1);
			mn = _mm_min_ps(mn, d);
			mx = _mm_max_ps(mx, d);
			sum = _mm_add_ps(sum, d);
			mn2 = _mm_min_ps(mn2, d2);
			mx2 = _mm_max_ps(mx2, d2);
			sum2 = _mm_add_ps(sum2, d2);
		}
		if (i < count) {
			d = along(i);
			mn = _mm_min_ps(mn, d);
			mx = _mm_max_ps(mx, d);
			sum = _mm_add_ps(sum, d);
		}
		r_min = _mm_min_ps(mn, mn2);
		r_max = _mm_max_ps(mx, mx2);
		r_sum = _mm_add_ps(sum, sum2);
	}
};

// The separator's test_axis for two hulls, four axes taken at once: axes
// wait in a queue and are tested in their order when it is full or
// flushed, the first separating one ending the tests as one at a time
// would. A lane whose range could differ from the separator's own scan (a
// NaN product, an end at zero where the scan keeps the first of -0 and +0)
// goes through the separator's own test.
template <class Separator, bool withMargin>
struct SatHullAxisQueue {
	Separator &separator;
	const SatHullLanes &lanes_A;
	const SatHullLanes &lanes_B;
	Vector3 given[4], axes[4];
	float ax[4], ay[4], az[4];
	int count = 0;

	SatHullAxisQueue(Separator &r_separator, const SatHullLanes &p_A, const SatHullLanes &p_B) :
			separator(r_separator), lanes_A(p_A), lanes_B(p_B) {}

	inline bool push(const Vector3 &p_axis) {
		Vector3 axis = p_axis;
		if (Math::abs(axis.x) < SAT_CMP_EPSILON_F &&
				Math::abs(axis.y) < SAT_CMP_EPSILON_F &&
				Math::abs(axis.z) < SAT_CMP_EPSILON_F) {
			axis = Vector3(0.0, 1.0, 0.0);
		}
		given[count] = p_axis;
		axes[count] = axis;
		ax[count] = axis.x;
		ay[count] = axis.y;
		az[count] = axis.z;
		count++;
		return count < 4 || flush();
	}

	bool flush() {
		int n = count;
		count = 0;
		for (int k = n; k < 4; k++) {
			ax[k] = ay[k] = az[k] = 0.0f;
		}
		const __m128 lx = _mm_loadu_ps(ax), ly = _mm_loadu_ps(ay), lz = _mm_loadu_ps(az);
		__m128 min_A, max_A, sum_A, min_B, max_B, sum_B;
		lanes_A.project(lx, ly, lz, min_A, max_A, sum_A);
		lanes_B.project(lx, ly, lz, min_B, max_B, sum_B);
		const __m128 zero = _mm_setzero_ps();
		__m128 odd = _mm_or_ps(_mm_or_ps(_mm_cmpunord_ps(sum_A, sum_B), _mm_cmpeq_ps(min_A, zero)),
				_mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(max_A, zero), _mm_cmpeq_ps(min_B, zero)), _mm_cmpeq_ps(max_B, zero)));
		int odd_lanes = _mm_movemask_ps(odd);
		if constexpr (withMargin) {
			float mn_A[4], mx_A[4], mn_B[4], mx_B[4];
			_mm_storeu_ps(mn_A, min_A);
			_mm_storeu_ps(mx_A, max_A);
			_mm_storeu_ps(mn_B, min_B);
			_mm_storeu_ps(mx_B, max_B);
			for (int k = 0; k < n; k++) {
				bool overlap = (odd_lanes >> k) & 1 ? separator.test_axis(given[k]) : separator.test_ranges(axes[k], mn_A[k], mx_A[k], mn_B[k], mx_B[k]);
				if (!overlap) {
					return false;
				}
			}
		} else {
			// The separator's range_about_A on lanes (the halves in double,
			// as there), then its overlap test and record axis by axis.
			const __m128 width_A = _mm_sub_ps(max_A, min_A);
			const __m128 centre_A = _mm_add_ps(min_A, max_A);
			float dmin[4], dmax[4];
			_mm_storeu_ps(dmin, sat_sub_half_in_double(sat_sub_half_in_double(min_B, width_A), centre_A));
			_mm_storeu_ps(dmax, sat_sub_half_in_double(sat_add_half_in_double(max_B, width_A), centre_A));
			for (int k = 0; k < n; k++) {
				bool overlap = (odd_lanes >> k) & 1 ? separator.test_axis(given[k]) : separator.test_overlap(axes[k], dmin[k], dmax[k]);
				if (!overlap) {
					return false;
				}
			}
		}
		return true;
	}
};

// Transform::xform(Plane)'s normal for four faces at once, from the face
// rows a hull keeps (ConvexPolygonShapeSW::get_face_rows): both points
// placed, their difference normalized, each lane in the steps and order of
// the one face form (a float square root is the double one rounded).
// Writes whole rows: room for the face count rounded up to four.
static inline void sat_place_face_normals(const float *p_rows, int p_face_count, const Transform &p_xform, Vector3 *r_normals) {
	const Matrix3 &m = p_xform.basis;
	const __m128 e00 = _mm_set1_ps(m.elements[0][0]), e01 = _mm_set1_ps(m.elements[0][1]), e02 = _mm_set1_ps(m.elements[0][2]);
	const __m128 e10 = _mm_set1_ps(m.elements[1][0]), e11 = _mm_set1_ps(m.elements[1][1]), e12 = _mm_set1_ps(m.elements[1][2]);
	const __m128 e20 = _mm_set1_ps(m.elements[2][0]), e21 = _mm_set1_ps(m.elements[2][1]), e22 = _mm_set1_ps(m.elements[2][2]);
	const __m128 o0 = _mm_set1_ps(p_xform.origin.x), o1 = _mm_set1_ps(p_xform.origin.y), o2 = _mm_set1_ps(p_xform.origin.z);
	const __m128 zero = _mm_setzero_ps();
	int rows = (p_face_count + 3) / 4;
	for (int r = 0; r < rows; r++) {
		const float *row = p_rows + r * 24;
		__m128 px = _mm_loadu_ps(row), py = _mm_loadu_ps(row + 4), pz = _mm_loadu_ps(row + 8);
		__m128 qx = _mm_loadu_ps(row + 12), qy = _mm_loadu_ps(row + 16), qz = _mm_loadu_ps(row + 20);
		__m128 wpx = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e00, px), _mm_mul_ps(e01, py)), _mm_mul_ps(e02, pz)), o0);
		__m128 wpy = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e10, px), _mm_mul_ps(e11, py)), _mm_mul_ps(e12, pz)), o1);
		__m128 wpz = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e20, px), _mm_mul_ps(e21, py)), _mm_mul_ps(e22, pz)), o2);
		__m128 wqx = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e00, qx), _mm_mul_ps(e01, qy)), _mm_mul_ps(e02, qz)), o0);
		__m128 wqy = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e10, qx), _mm_mul_ps(e11, qy)), _mm_mul_ps(e12, qz)), o1);
		__m128 wqz = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e20, qx), _mm_mul_ps(e21, qy)), _mm_mul_ps(e22, qz)), o2);
		__m128 nx = _mm_sub_ps(wqx, wpx), ny = _mm_sub_ps(wqy, wpy), nz = _mm_sub_ps(wqz, wpz);
		__m128 l = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)));
		// A zero length gives the zero normal, as Vector3::normalize.
		__m128 flat = _mm_cmpeq_ps(l, zero);
		float out[3][4];
		_mm_storeu_ps(out[0], _mm_andnot_ps(flat, _mm_div_ps(nx, l)));
		_mm_storeu_ps(out[1], _mm_andnot_ps(flat, _mm_div_ps(ny, l)));
		_mm_storeu_ps(out[2], _mm_andnot_ps(flat, _mm_div_ps(nz, l)));
		for (int k = 0; k < 4; k++) {
			r_normals[r * 4 + k] = Vector3(out[0][k], out[1][k], out[2][k]);
		}
	}
}
#endif

template <bool withMargin>
void _collision_convex_polygon_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const ConvexPolygonShapeSW *convex_polygon_A = static_cast<const ConvexPolygonShapeSW *>(p_a);
	const ConvexPolygonShapeSW *convex_polygon_B = static_cast<const ConvexPolygonShapeSW *>(p_b);

	SeparatorAxisTest<ConvexPolygonShapeSW, ConvexPolygonShapeSW, withMargin> separator(convex_polygon_A, p_transform_a, convex_polygon_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Geometry::MeshData &mesh_A = convex_polygon_A->get_mesh();

	const Geometry::MeshData::Face *faces_A = mesh_A.faces.ptr();
	int face_count_A = mesh_A.faces.size();
	const Geometry::MeshData::Edge *edges_A = mesh_A.edges.ptr();
	int edge_count_A = mesh_A.edges.size();
	const Vector3 *vertices_A = mesh_A.vertices.ptr();
	int vertex_count_A = mesh_A.vertices.size();

	const Geometry::MeshData &mesh_B = convex_polygon_B->get_mesh();

	const Geometry::MeshData::Face *faces_B = mesh_B.faces.ptr();
	int face_count_B = mesh_B.faces.size();
	const Geometry::MeshData::Edge *edges_B = mesh_B.edges.ptr();
	int edge_count_B = mesh_B.edges.size();
	const Vector3 *vertices_B = mesh_B.vertices.ptr();
	int vertex_count_B = mesh_B.vertices.size();

#if defined(__SSE2__)
	// Both hulls' world points on lanes, when the separator keeps them:
	// the axes are then tested four at a time, flushed before the margins.
	SatHullLanes lanes_A, lanes_B;
	const Vector3 *world_A = separator.world_points_A();
	const Vector3 *world_B = separator.world_points_B();
	const bool lanes = world_A && world_B;
	if (lanes) {
		lanes_A.set(world_A, vertex_count_A);
		lanes_B.set(world_B, vertex_count_B);
	}
	SatHullAxisQueue<decltype(separator), withMargin> queue(separator, lanes_A, lanes_B);
	auto test_axis = [&](const Vector3 &p_axis) {
		return lanes ? queue.push(p_axis) : separator.test_axis(p_axis);
	};
	auto flush_axes = [&]() { return !lanes || queue.flush(); };
#else
	auto test_axis = [&](const Vector3 &p_axis) { return separator.test_axis(p_axis); };
	auto flush_axes = []() { return true; };
#endif

	// The world face normals, kept for the edge pairs when both hulls are
	// small and placed without shear or uneven scale.
	static const int max_normals = 64;
	static const int max_edges = 128;
	// Left unset as the stores below: only what is written is read.
	union NormalStore {
		NormalStore() {}
		Vector3 at[max_normals];
	} normal_store_A, normal_store_B;
	union ArcStore {
		ArcStore() {}
		Vector3 at[max_edges];
	} arc_store_A, arc_store_B;
	Vector3 *const normals_A = normal_store_A.at;
	Vector3 *const normals_B = normal_store_B.at;
	Vector3 *const arcs_A = arc_store_A.at;
	Vector3 *const arcs_B = arc_store_B.at;
	const Vector<int> &edge_faces_A = convex_polygon_A->get_edge_faces();
	const Vector<int> &edge_faces_B = convex_polygon_B->get_edge_faces();
	bool prune = face_count_A <= max_normals && face_count_B <= max_normals &&
			edge_count_A <= max_edges && edge_count_B <= max_edges &&
			edge_faces_A.size() == edge_count_A * 2 && edge_faces_B.size() == edge_count_B * 2 &&
			sat_basis_is_conformal(p_transform_a.basis) && sat_basis_is_conformal(p_transform_b.basis);

	// The face normals of both hulls placed four at a time where the hull
	// keeps its face rows (room for whole rows: at most max_normals faces).
#if defined(__SSE2__)
	const Vector<float> &face_rows_A = convex_polygon_A->get_face_rows();
	const Vector<float> &face_rows_B = convex_polygon_B->get_face_rows();
	const bool placed_A = face_count_A <= max_normals && face_rows_A.size() == (face_count_A + 3) / 4 * 24;
	const bool placed_B = face_count_B <= max_normals && face_rows_B.size() == (face_count_B + 3) / 4 * 24;
	if (placed_A) {
		sat_place_face_normals(face_rows_A.ptr(), face_count_A, p_transform_a, normals_A);
	}
	if (placed_B) {
		sat_place_face_normals(face_rows_B.ptr(), face_count_B, p_transform_b, normals_B);
	}
#else
	const bool placed_A = false, placed_B = false;
#endif

	// faces of A
	for (int i = 0; i < face_count_A; i++) {
		Vector3 axis = placed_A ? normals_A[i] : p_transform_a.xform(faces_A[i].plane).normal;
		if (prune) {
			normals_A[i] = axis;
		}

		if (!test_axis(axis)) {
			return;
		}
	}

	// faces of B
	for (int i = 0; i < face_count_B; i++) {
		Vector3 axis = placed_B ? normals_B[i] : p_transform_b.xform(faces_B[i].plane).normal;
		if (prune) {
			normals_B[i] = axis;
		}

		if (!test_axis(axis)) {
			return;
		}
	}

	// Per edge: the normals of its two faces and their cross product. An
	// edge with a side that has no face takes part in every pair.
	union SideStore {
		SideStore() {}
		Vector3 at[max_edges][2];
	} side_store_A, side_store_B;
	Vector3(*const sides_A)[2] = side_store_A.at;
	Vector3(*const sides_B)[2] = side_store_B.at;
	bool pruned_A[max_edges], pruned_B[max_edges];
	if (prune) {
		const int *ef_A = edge_faces_A.ptr();
		const int *ef_B = edge_faces_B.ptr();
		for (int i = 0; i < edge_count_A; i++) {
			pruned_A[i] = ef_A[i * 2] >= 0 && ef_A[i * 2 + 1] >= 0;
			if (pruned_A[i]) {
				const Vector3 &a = normals_A[ef_A[i * 2]];
				const Vector3 &b = normals_A[ef_A[i * 2 + 1]];
				sides_A[i][0] = a;
				sides_A[i][1] = b;
				arcs_A[i] = b.cross(a);
			}
		}
		for (int j = 0; j < edge_count_B; j++) {
			pruned_B[j] = ef_B[j * 2] >= 0 && ef_B[j * 2 + 1] >= 0;
#if !defined(__SSE2__)
			// On lanes B's sides and arcs are made in its rows below.
			if (pruned_B[j]) {
				sides_B[j][0] = normals_B[ef_B[j * 2]];
				sides_B[j][1] = normals_B[ef_B[j * 2 + 1]];
				arcs_B[j] = sides_B[j][1].cross(sides_B[j][0]);
			}
#endif
		}
	}

	// Both hulls' points turned into the world (no offset), each once, and
	// B's edges from them, made once for every edge of A. Left unset: only
	// what is written is read.
	static const int max_turned = 64;
	union TurnedStore {
		TurnedStore() {}
		Vector3 at[max_turned];
	} turned_A, turned_B;
	union EdgeStore {
		EdgeStore() {}
		Vector3 at[max_edges];
	} edge_store_B;
	Vector3 *const world_edges_B = edge_store_B.at;
	const bool turn_A = vertex_count_A <= max_turned;
	if (turn_A) {
		for (int k = 0; k < vertex_count_A; k++) {
			turned_A.at[k] = p_transform_a.basis.xform(vertices_A[k]);
		}
	}
	const bool keep_edges_B = edge_count_B <= max_edges;
	if (keep_edges_B) {
		if (vertex_count_B <= max_turned) {
			for (int k = 0; k < vertex_count_B; k++) {
				turned_B.at[k] = p_transform_b.basis.xform(vertices_B[k]);
			}
			for (int j = 0; j < edge_count_B; j++) {
				world_edges_B[j] = turned_B.at[edges_B[j].a] - turned_B.at[edges_B[j].b];
			}
		} else {
			for (int j = 0; j < edge_count_B; j++) {
				world_edges_B[j] = p_transform_b.basis.xform(vertices_B[edges_B[j].a]) - p_transform_b.basis.xform(vertices_B[edges_B[j].b]);
			}
		}
	}

	// A<->B edges
	auto test_edges = [&](const Vector3 &p_e1, int p_j) {
		Vector3 e2 = keep_edges_B ? world_edges_B[p_j] : p_transform_b.basis.xform(vertices_B[edges_B[p_j].a]) - p_transform_b.basis.xform(vertices_B[edges_B[p_j].b]);

		Vector3 axis = p_e1.cross(e2).normalized();

		return test_axis(axis);
	};

#if defined(__SSE2__)
	// B's edges' face normals and arcs in rows of four, for the face test
	// of sat_edges_build_a_face on lanes: the same products in the same
	// order. A lane whose edge lacks a face is always taken; lanes past the
	// last edge never.
	static const int max_edge_rows = max_edges / 4;
	__m128 c_x[max_edge_rows], c_y[max_edge_rows], c_z[max_edge_rows];
	__m128 d_x[max_edge_rows], d_y[max_edge_rows], d_z[max_edge_rows];
	__m128 q_x[max_edge_rows], q_y[max_edge_rows], q_z[max_edge_rows];
	int always_B[max_edge_rows], valid_B[max_edge_rows];
	const int edge_rows_B = (edge_count_B + 3) / 4;
	// The same bits in one word, where B has at most 64 edges.
	static const int max_word_rows = 16;
	uint64_t always_word_B = 0, valid_word_B = 0;
	if (prune) {
		const int *ef_B = edge_faces_B.ptr();
		for (int r = 0; r < edge_rows_B; r++) {
			float l[6][4];
			always_B[r] = 0;
			valid_B[r] = 0;
			for (int k = 0; k < 4; k++) {
				int j = r * 4 + k;
				bool side = j < edge_count_B && pruned_B[j];
				const Vector3 zero;
				const Vector3 &c = side ? normals_B[ef_B[j * 2]] : zero;
				const Vector3 &d = side ? normals_B[ef_B[j * 2 + 1]] : zero;
				l[0][k] = c.x;
				l[1][k] = c.y;
				l[2][k] = c.z;
				l[3][k] = d.x;
				l[4][k] = d.y;
				l[5][k] = d.z;
				if (j < edge_count_B) {
					valid_B[r] |= 1 << k;
					if (!pruned_B[j]) {
						always_B[r] |= 1 << k;
					}
				}
			}
			c_x[r] = _mm_loadu_ps(l[0]);
			c_y[r] = _mm_loadu_ps(l[1]);
			c_z[r] = _mm_loadu_ps(l[2]);
			d_x[r] = _mm_loadu_ps(l[3]);
			d_y[r] = _mm_loadu_ps(l[4]);
			d_z[r] = _mm_loadu_ps(l[5]);
			// The arcs d x c, Vector3::cross lane by lane (zero where c
			// and d are).
			q_x[r] = _mm_sub_ps(_mm_mul_ps(d_y[r], c_z[r]), _mm_mul_ps(d_z[r], c_y[r]));
			q_y[r] = _mm_sub_ps(_mm_mul_ps(d_z[r], c_x[r]), _mm_mul_ps(d_x[r], c_z[r]));
			q_z[r] = _mm_sub_ps(_mm_mul_ps(d_x[r], c_y[r]), _mm_mul_ps(d_y[r], c_x[r]));
			if (r < max_word_rows) {
				always_word_B |= uint64_t(always_B[r]) << (r * 4);
				valid_word_B |= uint64_t(valid_B[r]) << (r * 4);
			}
		}
	}
	const __m128 zero = _mm_setzero_ps();

	// Each face normal of A dotted with each of B's arcs (d x c), rows of
	// four B edges per face: shared by the edges of A about that face.
	auto face_arc_rows = [&](const Vector3 &p_normal, __m128 *r_rows) {
		const __m128 n_x = _mm_set1_ps(p_normal.x), n_y = _mm_set1_ps(p_normal.y), n_z = _mm_set1_ps(p_normal.z);
		for (int r = 0; r < edge_rows_B; r++) {
			r_rows[r] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n_x, q_x[r]), _mm_mul_ps(n_y, q_y[r])), _mm_mul_ps(n_z, q_z[r]));
		}
	};
	static const int max_face_arcs = 1024;
	union FaceArcStore {
		FaceArcStore() {}
		__m128 at[max_face_arcs];
	} face_arc_store;
	__m128 *const face_arcs = face_arc_store.at;
	__m128 own_adc[max_edge_rows], own_bdc[max_edge_rows];
	int takes[max_edge_rows];
	const bool face_rows = prune && face_count_A * edge_rows_B <= max_face_arcs;
	if (face_rows) {
		for (int f = 0; f < face_count_A; f++) {
			face_arc_rows(normals_A[f], &face_arcs[f * edge_rows_B]);
		}
	}
	// Where B has at most 64 edges: the sign bits of each face's row, one
	// word a face of A.
	const bool sign_words = face_rows && edge_rows_B <= max_word_rows;
	uint64_t face_signs_A[max_normals];
	if (sign_words) {
		for (int f = 0; f < face_count_A; f++) {
			const __m128 *rows = &face_arcs[f * edge_rows_B];
			// Four rows at a time: the sign bits kept through two
			// saturating packs, rows past the last taken as zero.
			auto four = [&](__m128i p_0, __m128i p_1, __m128i p_2, __m128i p_3) {
				return uint64_t(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(p_0, p_1), _mm_packs_epi32(p_2, p_3))));
			};
			auto row = [&](int p_r) { return p_r < edge_rows_B ? _mm_castps_si128(rows[p_r]) : _mm_setzero_si128(); };
			uint64_t signs = 0;
			int r = 0;
			for (; r + 4 <= edge_rows_B; r += 4) {
				signs |= four(_mm_castps_si128(rows[r]), _mm_castps_si128(rows[r + 1]), _mm_castps_si128(rows[r + 2]), _mm_castps_si128(rows[r + 3])) << (r * 4);
			}
			if (r < edge_rows_B) {
				signs |= four(row(r), row(r + 1), row(r + 2), row(r + 3)) << (r * 4);
			}
			face_signs_A[f] = signs;
		}
	}
#endif

	for (int i = 0; i < edge_count_A; i++) {
		Vector3 e1 = turn_A ? turned_A.at[edges_A[i].a] - turned_A.at[edges_A[i].b] : p_transform_a.basis.xform(vertices_A[edges_A[i].a]) - p_transform_a.basis.xform(vertices_A[edges_A[i].b]);
		bool prune_i = prune && pruned_A[i];

#if defined(__SSE2__)
		if (prune_i) {
			const __m128 *adc_rows = nullptr, *bdc_rows = nullptr;
			if (face_rows) {
				const int *ef_A = edge_faces_A.ptr();
				adc_rows = &face_arcs[ef_A[i * 2] * edge_rows_B];
				bdc_rows = &face_arcs[ef_A[i * 2 + 1] * edge_rows_B];
			} else {
				face_arc_rows(sides_A[i][0], own_adc);
				face_arc_rows(sides_A[i][1], own_bdc);
				adc_rows = own_adc;
				bdc_rows = own_bdc;
			}
			const Vector3 &bxa = arcs_A[i];
			const __m128 p_x = _mm_set1_ps(bxa.x), p_y = _mm_set1_ps(bxa.y), p_z = _mm_set1_ps(bxa.z);
			// The face test's lanes of row r, one bit a B edge.
			auto face_bits = [&](int r) {
				// c.(b x a) and d.(b x a) without the sign: their product is
				// the same, and -x * y > 0 is x * y < 0.
				__m128 cb = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c_x[r], p_x), _mm_mul_ps(c_y[r], p_y)), _mm_mul_ps(c_z[r], p_z));
				__m128 db = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d_x[r], p_x), _mm_mul_ps(d_y[r], p_y)), _mm_mul_ps(d_z[r], p_z));
				__m128 adc = adc_rows[r], bdc = bdc_rows[r];
				__m128 face = _mm_and_ps(_mm_cmplt_ps(_mm_mul_ps(cb, db), zero),
						_mm_and_ps(_mm_cmplt_ps(_mm_mul_ps(adc, bdc), zero), _mm_cmplt_ps(_mm_mul_ps(cb, bdc), zero)));
				return _mm_movemask_ps(face);
			};
			if (sign_words) {
				// All of B's edges in one word, the pairs taken found bit by
				// bit in B's order. A lane's adc * bdc is below zero only
				// where the two differ in sign, so only the rows with such a
				// lane (from A's two faces' sign words, a bit a row) make
				// the face test.
				const int *ef_A = edge_faces_A.ptr();
				const uint64_t differ = face_signs_A[ef_A[i * 2]] ^ face_signs_A[ef_A[i * 2 + 1]];
				uint64_t listed = differ | (differ >> 1);
				listed = (listed | (listed >> 2)) & 0x1111111111111111ull;
				uint64_t take = 0;
				while (listed) {
					const int r = __builtin_ctzll(listed) >> 2;
					listed &= listed - 1;
					take |= uint64_t(face_bits(r)) << (r * 4);
				}
				take = (take | always_word_B) & valid_word_B;
				while (take) {
					const int j = __builtin_ctzll(take);
					take &= take - 1;
					if (!test_edges(e1, j)) {
						return;
					}
				}
				continue;
			}
			for (int r = 0; r < edge_rows_B; r++) {
				takes[r] = (face_bits(r) | always_B[r]) & valid_B[r];
			}
			// The pairs taken, tested in B's order once the rows are done.
			for (int r = 0; r < edge_rows_B; r++) {
				int take = takes[r];
				while (take) {
					int k = __builtin_ctz(take);
					take &= take - 1;
					if (!test_edges(e1, r * 4 + k)) {
						return;
					}
				}
			}
			continue;
		}
#endif

		for (int j = 0; j < edge_count_B; j++) {
			if (prune_i && pruned_B[j] && !sat_edges_build_a_face(sides_A[i][0], sides_A[i][1], arcs_A[i], sides_B[j][0], sides_B[j][1], arcs_B[j])) {
				continue;
			}

			if (!test_edges(e1, j)) {
				return;
			}
		}
	}

	if (!flush_axes()) {
		return;
	}

	if constexpr (withMargin) {
		auto point_A = [&](int p_v) { return p_transform_a.xform(vertices_A[p_v]); };
		auto edge_A = [&](int p_e, Vector3 &r_a, Vector3 &r_b) {
			r_a = p_transform_a.xform(vertices_A[edges_A[p_e].a]);
			r_b = p_transform_a.xform(vertices_A[edges_A[p_e].b]);
		};
		auto point_B = [&](int p_v) { return p_transform_b.xform(vertices_B[p_v]); };
		auto edge_B = [&](int p_e, Vector3 &r_a, Vector3 &r_b) {
			r_a = p_transform_b.xform(vertices_B[edges_B[p_e].a]);
			r_b = p_transform_b.xform(vertices_B[edges_B[p_e].b]);
		};
		if (!sat_polytope_margin_axes(separator, vertex_count_A, point_A, edge_count_A, edge_A, vertex_count_B, point_B, edge_count_B, edge_B)) {
			return;
		}
	}

	separator.generate_contacts();
}

template void _collision_convex_polygon_convex_polygon<false>(const ShapeSW *, const Transform &, const ShapeSW *, const Transform &, _CollectorCallback *, float, float);
template void _collision_convex_polygon_convex_polygon<true>(const ShapeSW *, const Transform &, const ShapeSW *, const Transform &, _CollectorCallback *, float, float);

} // namespace sat3d
