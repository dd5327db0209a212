/*************************************************************************/
/*  collision_solver_sat.cpp                                             */
/*************************************************************************/
// Map:
//   contact generators ...... point/edge/face support sets -> point pairs
//                             (collision_solver_sat_internal.h)
//   SatSide ................. one side's projections (hulls and triangles
//                             keep their world points for the whole call)
//   SeparatorAxisTest ....... test_previous_axis, test_axis,
//                             generate_contacts (both in the same header)
//   pair functions .......... sphere, box, capsule, hull, face rows; two
//                             capsules in collision_solver_sat_capsule.cpp,
//                             two hulls in collision_solver_sat_hull.cpp
//   tables, dispatch ........ sat_calculate_penetration
//
// A pair function's axes point anywhere: test_axis orients the best one
// from B toward A. Zero axes (parallel edges, points on lines) fall back to
// (0, 1, 0) inside test_axis, so pair functions guard nothing themselves.
#include "servers/physics/collision_solver_sat_internal.h"

#include <typeinfo>

float sat_float_at_or_above(double p_limit) {
	float f = float(p_limit);
	return double(f) < p_limit ? std::nextafter(f, INFINITY) : f;
}

void _generate_contacts_from_supports(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	sat3d::generate_contacts_from_supports(p_points_A, p_point_count_A, p_points_B, p_point_count_B, p_callback);
}

namespace sat3d {

/****** SAT TESTS *******/

typedef void (*CollisionFunc)(const ShapeSW *, const Transform &, const ShapeSW *, const Transform &, _CollectorCallback *p_collector, float, float);

// The box corner on the side of p_point: a zero box-frame coordinate takes
// the positive half extent.
static inline Vector3 sat_box_corner_towards(const Transform &p_box_xform, const Vector3 &p_half_extents, const Vector3 &p_point) {
	Vector3 cnormal = p_box_xform.xform_inv(p_point);
	Vector3 corner(
			(cnormal.x < 0) ? -p_half_extents.x : p_half_extents.x,
			(cnormal.y < 0) ? -p_half_extents.y : p_half_extents.y,
			(cnormal.z < 0) ? -p_half_extents.z : p_half_extents.z);
	return p_box_xform.xform(corner);
}

// The box's corners in the order (-,-,-), (-,-,+), (-,+,-) ... (+,+,+).
static inline Vector3 sat_box_corner(const Transform &p_box_xform, const Vector3 &p_half_extents, int p_i, int p_j, int p_k) {
	Vector3 he = p_half_extents;
	he.x *= (p_i * 2 - 1);
	he.y *= (p_j * 2 - 1);
	he.z *= (p_k * 2 - 1);
	Vector3 point = p_box_xform.origin;
	point += p_box_xform.basis.get_axis(0) * he.x;
	point += p_box_xform.basis.get_axis(1) * he.y;
	point += p_box_xform.basis.get_axis(2) * he.z;
	return point;
}

// Margin axes of a box against a polytope given by p_point(i) (world
// vertices) and p_edge(e, a, b) (world edge ends): each vertex against the
// box corner facing it and that corner's edge lines, then each box corner
// against each edge line. False as soon as one separates.
template <class Separator, class PointFn, class EdgeFn>
static inline bool sat_box_margin_axes(Separator &p_separator, const Transform &p_box_xform, const Vector3 &p_he, int p_point_count, PointFn p_point, int p_edge_count, EdgeFn p_edge) {
	for (int v = 0; v < p_point_count; v++) {
		Vector3 vtxb = p_point(v);
		Vector3 axis_ab = sat_box_corner_towards(p_box_xform, p_he, vtxb) - vtxb;

		if (!p_separator.test_axis(axis_ab.normalized())) {
			return false;
		}

		// now try edges, which become cylinders!
		for (int i = 0; i < 3; i++) {
			Vector3 axis_a = p_box_xform.basis.get_axis(i);

			if (!p_separator.test_axis(axis_ab.cross(axis_a).cross(axis_a).normalized())) {
				return false;
			}
		}
	}

	for (int i = 0; i < 2; i++) {
		for (int j = 0; j < 2; j++) {
			for (int k = 0; k < 2; k++) {
				Vector3 point = sat_box_corner(p_box_xform, p_he, i, j, k);

				for (int e = 0; e < p_edge_count; e++) {
					Vector3 p1, p2;
					p_edge(e, p1, p2);
					Vector3 n = (p2 - p1);

					if (!p_separator.test_axis((point - p2).cross(n).cross(n).normalized())) {
						return false;
					}
				}
			}
		}
	}
	return true;
}

// ---- Sphere rows ----------------------------------------------------------

template <bool withMargin>
static void _collision_sphere_sphere(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const SphereShapeSW *sphere_B = static_cast<const SphereShapeSW *>(p_b);

	SeparatorAxisTest<SphereShapeSW, SphereShapeSW, withMargin> separator(sphere_A, p_transform_a, sphere_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	// sat_normalized: Vector3::normalized's bits, inline.
	if (!separator.test_axis(sat_normalized(p_transform_a.origin - p_transform_b.origin))) {
		return;
	}

	separator.generate_contacts();
}

#if defined(__SSE2__)
template <class Separator>
static inline bool sat_sphere_box_axes(Separator &p_separator, const Transform &p_xform_A, real_t p_radius, const Transform &p_xform_B, const Vector3 &p_he);
#endif

template <bool withMargin>
static void _collision_sphere_box(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const BoxShapeSW *box_B = static_cast<const BoxShapeSW *>(p_b);

	SeparatorAxisTest<SphereShapeSW, BoxShapeSW, withMargin> separator(sphere_A, p_transform_a, box_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

#if defined(__SSE2__)
	if constexpr (!withMargin) {
		// Every ball on a floor takes this each step: the rest in lanes.
		if (sat_sphere_box_axes(separator, p_transform_a, sphere_A->get_radius(), p_transform_b, box_B->get_half_extents()))
			separator.generate_contacts();
		return;
	}
#endif

	// test faces
	for (int i = 0; i < 3; i++) {
		Vector3 axis = p_transform_b.basis.get_axis(i).normalized();
		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// calculate closest point to sphere
	Vector3 cpoint = sat_box_corner_towards(p_transform_b, box_B->get_half_extents(), p_transform_a.origin);

	// use point to test axis
	Vector3 point_axis = (p_transform_a.origin - cpoint).normalized();
	if (!separator.test_axis(point_axis)) {
		return;
	}

	// test edges
	for (int i = 0; i < 3; i++) {
		Vector3 axis = point_axis.cross(p_transform_b.basis.get_axis(i)).cross(p_transform_b.basis.get_axis(i)).normalized();
		if (!separator.test_axis(axis)) {
			return;
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
static void _collision_sphere_capsule(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const CapsuleShapeSW *capsule_B = static_cast<const CapsuleShapeSW *>(p_b);

	SeparatorAxisTest<SphereShapeSW, CapsuleShapeSW, withMargin> separator(sphere_A, p_transform_a, capsule_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	// capsule sphere 1, sphere
	Vector3 capsule_axis = p_transform_b.basis.get_axis(2) * (capsule_B->get_height() * 0.5);

	Vector3 capsule_ball_1 = p_transform_b.origin + capsule_axis;
	if (!separator.test_axis((capsule_ball_1 - p_transform_a.origin).normalized())) {
		return;
	}

	// capsule sphere 2, sphere
	Vector3 capsule_ball_2 = p_transform_b.origin - capsule_axis;
	if (!separator.test_axis((capsule_ball_2 - p_transform_a.origin).normalized())) {
		return;
	}

	// capsule edge, sphere
	Vector3 b2a = p_transform_a.origin - p_transform_b.origin;
	Vector3 axis = b2a.cross(capsule_axis).cross(capsule_axis).normalized();
	if (!separator.test_axis(axis)) {
		return;
	}

	separator.generate_contacts();
}

template <bool withMargin>
static void _collision_sphere_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const ConvexPolygonShapeSW *convex_polygon_B = static_cast<const ConvexPolygonShapeSW *>(p_b);

	SeparatorAxisTest<SphereShapeSW, ConvexPolygonShapeSW, withMargin> separator(sphere_A, p_transform_a, convex_polygon_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Geometry::MeshData &mesh = convex_polygon_B->get_mesh();

	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	int face_count = mesh.faces.size();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	int edge_count = mesh.edges.size();
	const Vector3 *vertices = mesh.vertices.ptr();
	int vertex_count = mesh.vertices.size();

	// faces of B
	for (int i = 0; i < face_count; i++) {
		Vector3 axis = p_transform_b.xform(faces[i].plane).normal;
		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// edges of B
	for (int i = 0; i < edge_count; i++) {
		Vector3 v1 = p_transform_b.xform(vertices[edges[i].a]);
		Vector3 v2 = p_transform_b.xform(vertices[edges[i].b]);
		Vector3 v3 = p_transform_a.origin;

		Vector3 n1 = v2 - v1;
		Vector3 n2 = v2 - v3;

		Vector3 axis = n1.cross(n2).cross(n1).normalized();
		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// vertices of B
	for (int i = 0; i < vertex_count; i++) {
		Vector3 v1 = p_transform_b.xform(vertices[i]);
		Vector3 v2 = p_transform_a.origin;

		Vector3 axis = (v2 - v1).normalized();
		if (!separator.test_axis(axis)) {
			return;
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
static void _collision_sphere_face(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const SphereShapeSW *sphere_A = static_cast<const SphereShapeSW *>(p_a);
	const FaceShapeSW *face_B = static_cast<const FaceShapeSW *>(p_b);

	SeparatorAxisTest<SphereShapeSW, FaceShapeSW, withMargin> separator(sphere_A, p_transform_a, face_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	const Vector3 *vertex = separator.world_points_B();

#if defined(__SSE2__)
	if constexpr (!withMargin) {
		// The seven axes (the face's normal, then a vertex's and its edge's
		// for each vertex) made on lanes, the same vectors as below, then
		// normalized and both sides projected on them four at a time, each
		// lane in the steps of the one-axis test, so with its bits: the
		// vertices' axes in the lanes after the normal's, the edges' in a
		// group of their own.
		const Vector3 normal_axis = (vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]);
		const Vector3 &o = p_transform_a.origin;
		const __m128 vx = _mm_setr_ps(vertex[0].x, vertex[1].x, vertex[2].x, 0);
		const __m128 vy = _mm_setr_ps(vertex[0].y, vertex[1].y, vertex[2].y, 0);
		const __m128 vz = _mm_setr_ps(vertex[0].z, vertex[1].z, vertex[2].z, 0);
		const __m128 n1x = _mm_sub_ps(vx, _mm_set1_ps(o.x));
		const __m128 n1y = _mm_sub_ps(vy, _mm_set1_ps(o.y));
		const __m128 n1z = _mm_sub_ps(vz, _mm_set1_ps(o.z));
		// The next vertex's less this one's.
		const __m128 n2x = _mm_sub_ps(_mm_shuffle_ps(vx, vx, _MM_SHUFFLE(3, 0, 2, 1)), vx);
		const __m128 n2y = _mm_sub_ps(_mm_shuffle_ps(vy, vy, _MM_SHUFFLE(3, 0, 2, 1)), vy);
		const __m128 n2z = _mm_sub_ps(_mm_shuffle_ps(vz, vz, _MM_SHUFFLE(3, 0, 2, 1)), vz);
		// (n1 × n2) × n2.
		const __m128 cx = _mm_sub_ps(_mm_mul_ps(n1y, n2z), _mm_mul_ps(n1z, n2y));
		const __m128 cy = _mm_sub_ps(_mm_mul_ps(n1z, n2x), _mm_mul_ps(n1x, n2z));
		const __m128 cz = _mm_sub_ps(_mm_mul_ps(n1x, n2y), _mm_mul_ps(n1y, n2x));
		const __m128 ex = _mm_sub_ps(_mm_mul_ps(cy, n2z), _mm_mul_ps(cz, n2y));
		const __m128 ey = _mm_sub_ps(_mm_mul_ps(cz, n2x), _mm_mul_ps(cx, n2z));
		const __m128 ez = _mm_sub_ps(_mm_mul_ps(cx, n2y), _mm_mul_ps(cy, n2x));
		// Lane 3 of the edges' group is no axis: its ends are made to
		// overlap and never to win.
		const __m128 raw[2][3] = {
			{ _mm_move_ss(_mm_shuffle_ps(n1x, n1x, _MM_SHUFFLE(2, 1, 0, 0)), _mm_set_ss(normal_axis.x)),
					_mm_move_ss(_mm_shuffle_ps(n1y, n1y, _MM_SHUFFLE(2, 1, 0, 0)), _mm_set_ss(normal_axis.y)),
					_mm_move_ss(_mm_shuffle_ps(n1z, n1z, _MM_SHUFFLE(2, 1, 0, 0)), _mm_set_ss(normal_axis.z)) },
			{ ex, ey, ez },
		};

		const Vector3 *e = p_transform_a.basis.elements;
		const __m128 radius = _mm_set1_ps(sphere_A->get_radius());
		const __m128 sign = _mm_set1_ps(-0.0f);
		const __m128 epsilon = _mm_set1_ps(SAT_CMP_EPSILON_F);
		alignas(16) real_t axes[3][8];
		alignas(16) real_t depth[8];
		__m128 flip[2];
		for (int g = 0; g < 2; g++) {
			__m128 x = raw[g][0];
			__m128 y = raw[g][1];
			__m128 z = raw[g][2];
			sat_normalized4(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)), x, y, z);
			// A degenerate axis: the world vertical in its place.
			const __m128 degenerate = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, x), epsilon), _mm_cmplt_ps(_mm_andnot_ps(sign, y), epsilon)), _mm_cmplt_ps(_mm_andnot_ps(sign, z), epsilon));
			x = _mm_andnot_ps(degenerate, x);
			y = _mm_or_ps(_mm_andnot_ps(degenerate, y), _mm_and_ps(degenerate, _mm_set1_ps(1.0f)));
			z = _mm_andnot_ps(degenerate, z);
			_mm_store_ps(&axes[0][g * 4], x);
			_mm_store_ps(&axes[1][g * 4], y);
			_mm_store_ps(&axes[2][g * 4], z);

			// SphereShapeSW::project_range.
			const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(o.x)), _mm_mul_ps(y, _mm_set1_ps(o.y))), _mm_mul_ps(z, _mm_set1_ps(o.z)));
			const __m128 lx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0].x), x), _mm_mul_ps(_mm_set1_ps(e[1].x), y)), _mm_mul_ps(_mm_set1_ps(e[2].x), z));
			const __m128 ly = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0].y), x), _mm_mul_ps(_mm_set1_ps(e[1].y), y)), _mm_mul_ps(_mm_set1_ps(e[2].y), z));
			const __m128 lz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0].z), x), _mm_mul_ps(_mm_set1_ps(e[1].z), y)), _mm_mul_ps(_mm_set1_ps(e[2].z), z));
			const __m128 scale = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, lx), _mm_mul_ps(ly, ly)), _mm_mul_ps(lz, lz)));
			const __m128 reach = _mm_mul_ps(radius, scale);
			const __m128 min_A = _mm_sub_ps(d, reach);
			const __m128 max_A = _mm_add_ps(d, reach);

			// The face's three points, the first taken as both ends.
			__m128 min_B = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(vertex[0].x)), _mm_mul_ps(y, _mm_set1_ps(vertex[0].y))), _mm_mul_ps(z, _mm_set1_ps(vertex[0].z)));
			__m128 max_B = min_B;
			for (int k = 1; k < 3; k++) {
				const __m128 dk = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(vertex[k].x)), _mm_mul_ps(y, _mm_set1_ps(vertex[k].y))), _mm_mul_ps(z, _mm_set1_ps(vertex[k].z)));
				max_B = _mm_max_ps(dk, max_B);
				min_B = _mm_min_ps(dk, min_B);
			}

			// range_about_A, its halves taken in double.
			const __m128 width_A = _mm_sub_ps(max_A, min_A);
			const __m128 sum_A = _mm_add_ps(min_A, max_A);
			__m128 dmin = sat_sub_half_in_double(sat_sub_half_in_double(min_B, width_A), sum_A);
			__m128 dmax = sat_sub_half_in_double(sat_add_half_in_double(max_B, width_A), sum_A);
			if (g == 1) {
				const __m128 last = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
				dmin = _mm_andnot_ps(last, dmin);
				dmax = _mm_or_ps(_mm_andnot_ps(last, dmax), _mm_and_ps(last, _mm_set1_ps(NAN)));
			}
			// Any axis that separates ends the test, whichever it is: nothing
			// before it is kept.
			if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(dmin, _mm_setzero_ps()), _mm_cmplt_ps(dmax, _mm_setzero_ps())))) {
				return;
			}
			// record_overlap's choice: the nearer end, the axis turned when
			// it is the low one. A NaN depth is never taken.
			const __m128 abs_min = _mm_andnot_ps(sign, dmin);
			const __m128 high = _mm_cmplt_ps(dmax, abs_min);
			flip[g] = high;
			_mm_store_ps(&depth[g * 4], _mm_or_ps(_mm_and_ps(high, dmax), _mm_andnot_ps(high, abs_min)));
		}
		// The records in the order below; the first strictly smaller one
		// wins.
		static const int order[7] = { 0, 1, 4, 2, 5, 3, 6 };
		const int high_mask = _mm_movemask_ps(flip[0]) | (_mm_movemask_ps(flip[1]) << 4);
		real_t best_depth = separator.get_best_depth();
		int best = -1;
		for (int i = 0; i < 7; i++) {
			const int lane = order[i];
			if (depth[lane] < best_depth) {
				best_depth = depth[lane];
				best = lane;
			}
		}
		if (best >= 0) {
			const Vector3 axis(axes[0][best], axes[1][best], axes[2][best]);
			separator.set_best(best_depth, (high_mask >> best) & 1 ? axis : -axis);
		}
		separator.generate_contacts();
		return;
	}
#endif

	if (!separator.test_axis((vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]).normalized())) {
		return;
	}

	// edges and points of B
	for (int i = 0; i < 3; i++) {
		Vector3 n1 = vertex[i] - p_transform_a.origin;

		if (!separator.test_axis(n1.normalized())) {
			return;
		}

		Vector3 n2 = vertex[(i + 1) % 3] - vertex[i];

		Vector3 axis = n1.cross(n2).cross(n2).normalized();

		if (!separator.test_axis(axis)) {
			return;
		}
	}

	separator.generate_contacts();
}

} // namespace sat3d

bool CollisionSolverSW::sphere_face_penetration(const ShapeSW *p_sphere, const Transform &p_transform_A, const ShapeSW *p_face, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, float p_margin_A, float p_margin_B) {
	// sat_calculate_penetration's steps for a sphere and a face: the sphere
	// first, nothing to exchange, the table chosen by the margins.
	_CollectorCallback callback = sat3d::sat_collector(p_result_callback, p_userdata, p_swap_result, nullptr);
	// A NaN margin is not zero either.
	if (!(p_margin_A == 0) || !(p_margin_B == 0)) {
		sat3d::_collision_sphere_face<true>(p_sphere, p_transform_A, p_face, p_transform_B, &callback, p_margin_A, p_margin_B);
	} else {
		sat3d::_collision_sphere_face<false>(p_sphere, p_transform_A, p_face, p_transform_B, &callback, p_margin_A, p_margin_B);
	}
	return callback.collided;
}

namespace sat3d {

// ---- Box rows -------------------------------------------------------------

#if defined(__SSE2__)
// test_ranges' arithmetic up to the ends of the overlap of four axes' ranges,
// its doubles in double lanes.
static inline __attribute__((always_inline)) void sat_overlap_ends4(__m128 p_min_A, __m128 p_max_A, __m128 p_min_B, __m128 p_max_B, __m128 &r_dmin, __m128 &r_dmax) {
	const __m128 width_A = _mm_sub_ps(p_max_A, p_min_A);
	const __m128 sum_A = _mm_add_ps(p_min_A, p_max_A);
	// A float's half that doubles back to it is exact, and a float's sum
	// or difference taken in double (more than twice a float's digits and
	// two more) and rounded to a float is the one taken in float: the
	// float steps give the same bits then. A half that lost a digit (below
	// the normal range) or a NaN takes the double steps.
	const __m128 half = _mm_set1_ps(0.5f);
	const __m128 half_width = _mm_mul_ps(width_A, half);
	const __m128 centre = _mm_mul_ps(sum_A, half);
	if (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_add_ps(half_width, half_width), width_A), _mm_cmpeq_ps(_mm_add_ps(centre, centre), sum_A))) == 0xf) {
		r_dmin = _mm_sub_ps(_mm_sub_ps(p_min_B, half_width), centre);
		r_dmax = _mm_sub_ps(_mm_add_ps(p_max_B, half_width), centre);
		return;
	}
	r_dmin = sat_sub_half_in_double(sat_sub_half_in_double(p_min_B, width_A), sum_A);
	r_dmax = sat_sub_half_in_double(sat_add_half_in_double(p_max_B, width_A), sum_A);
}

// A box's range on four axes, one a lane: each lane does
// BoxShapeSW::project_range's operations in its order, so the bits are the
// same.
static inline void sat_box_ranges4(const Transform &p_xform, const Vector3 &p_he, __m128 p_x, __m128 p_y, __m128 p_z, __m128 &r_min, __m128 &r_max) {
	const Vector3 *e = p_xform.basis.elements;
	const __m128 sign = _mm_set1_ps(-0.0f);
	__m128 lx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0][0]), p_x), _mm_mul_ps(_mm_set1_ps(e[1][0]), p_y)), _mm_mul_ps(_mm_set1_ps(e[2][0]), p_z));
	__m128 ly = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0][1]), p_x), _mm_mul_ps(_mm_set1_ps(e[1][1]), p_y)), _mm_mul_ps(_mm_set1_ps(e[2][1]), p_z));
	__m128 lz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0][2]), p_x), _mm_mul_ps(_mm_set1_ps(e[1][2]), p_y)), _mm_mul_ps(_mm_set1_ps(e[2][2]), p_z));
	__m128 length = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(sign, lx), _mm_set1_ps(p_he.x)), _mm_mul_ps(_mm_andnot_ps(sign, ly), _mm_set1_ps(p_he.y))),
			_mm_mul_ps(_mm_andnot_ps(sign, lz), _mm_set1_ps(p_he.z)));
	const Vector3 &o = p_xform.origin;
	__m128 distance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x, _mm_set1_ps(o.x)), _mm_mul_ps(p_y, _mm_set1_ps(o.y))), _mm_mul_ps(p_z, _mm_set1_ps(o.z)));
	r_min = _mm_sub_ps(distance, length);
	r_max = _mm_add_ps(distance, length);
}

// A basis' row as four lanes, the last one zero.
static inline __m128 sat_row4(const Vector3 &p_row) {
	return _mm_setr_ps(p_row.x, p_row.y, p_row.z, 0.0f);
}

// record_overlap on each lane of p_compared in turn keeps the first lane of
// the least overlap, if that is below the best so far: the least is found
// across the lanes at once. An end's depth is its distance, the nearer
// end's taken (the lower one's on a tie), and a NaN depth, like a lane not
// compared, is never taken.
template <class Separator>
static inline void sat_record_least(Separator &p_separator, __m128 p_dmin, __m128 p_dmax, int p_compared, const real_t *p_x, const real_t *p_y, const real_t *p_z) {
	if (!p_compared)
		return;
	const __m128 sign = _mm_set1_ps(-0.0f);
	const __m128 depth_min = _mm_andnot_ps(sign, p_dmin);
	const __m128 upper = _mm_cmplt_ps(p_dmax, depth_min);
	__m128 depth = _mm_or_ps(_mm_and_ps(upper, p_dmax), _mm_andnot_ps(upper, depth_min));
	const __m128 lane_bits = _mm_castsi128_ps(_mm_setr_epi32(1, 2, 4, 8));
	const __m128 taken = _mm_and_ps(_mm_cmpord_ps(depth, depth), _mm_cmpneq_ps(_mm_and_ps(_mm_castsi128_ps(_mm_set1_epi32(p_compared)), lane_bits), _mm_setzero_ps()));
	depth = _mm_or_ps(_mm_and_ps(taken, depth), _mm_andnot_ps(taken, _mm_set1_ps(INFINITY)));
	__m128 least = _mm_min_ps(depth, _mm_shuffle_ps(depth, depth, _MM_SHUFFLE(2, 3, 0, 1)));
	least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
	if (_mm_cvtss_f32(least) < p_separator.get_best_depth()) {
		const int lane = __builtin_ctz(_mm_movemask_ps(_mm_and_ps(taken, _mm_cmpeq_ps(depth, least))));
		alignas(16) real_t depths[4];
		_mm_store_ps(depths, depth);
		const Vector3 axis(p_x[lane], p_y[lane], p_z[lane]);
		p_separator.set_best(depths[lane], (_mm_movemask_ps(upper) >> lane) & 1 ? axis : -axis);
	}
}

// The fifteen axes of two boxes (A's faces, B's faces, then each edge of A
// crossed with each of B), four at a time, as the loops that test them one
// by one would: each lane normalizes, skips a short edge cross product,
// replaces a degenerate axis and projects both boxes with the scalar
// code's operations in its order, and the ranges are then compared axis by
// axis in the same order, stopping at the first that separates. The edge
// cross products are made in lanes too: a basis' row holds the x (or y, or
// z) of its three axes.
template <class Separator>
static inline bool sat_box_box_axes(Separator &p_separator, const Transform &p_xform_A, const Vector3 &p_he_A, const Transform &p_xform_B, const Vector3 &p_he_B, const Vector3 *p_prev_axis) {
	// Each row: the x (y, z) of the axes 0, 1 and 2, then a zero; one load
	// a row (the last row's fourth float is the origin's x, cleared).
	static_assert(sizeof(Transform) >= sizeof(Matrix3) + sizeof(real_t), "a basis row loads a float past the basis");
	const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
	const real_t *eA = &p_xform_A.basis.elements[0].x, *eB = &p_xform_B.basis.elements[0].x;
	const __m128 ax = _mm_and_ps(_mm_loadu_ps(eA), xyz), ay = _mm_and_ps(_mm_loadu_ps(eA + 3), xyz), az = _mm_and_ps(_mm_loadu_ps(eA + 6), xyz);
	const __m128 bx = _mm_and_ps(_mm_loadu_ps(eB), xyz), by = _mm_and_ps(_mm_loadu_ps(eB + 3), xyz), bz = _mm_and_ps(_mm_loadu_ps(eB + 6), xyz);
	// The lanes' axes: A0 A1 A2 B0 | B1 B2 A0xB0 A0xB1 | A0xB2 A1xB0 A1xB1
	// A1xB2 | A2xB0 A2xB1 A2xB2 and a last lane never compared.
	__m128 gx[4], gy[4], gz[4];
	{
		// A0 and A2 against B0, B1, B2 (and the zero lane).
		__m128 c0x, c0y, c0z, c2x, c2y, c2z, mx, my, mz;
		sat_cross4(_mm_shuffle_ps(ax, ax, 0x00), _mm_shuffle_ps(ay, ay, 0x00), _mm_shuffle_ps(az, az, 0x00), bx, by, bz, c0x, c0y, c0z);
		sat_cross4(_mm_shuffle_ps(ax, ax, 0xaa), _mm_shuffle_ps(ay, ay, 0xaa), _mm_shuffle_ps(az, az, 0xaa), bx, by, bz, c2x, c2y, c2z);
		// A0 A1 A1 A1 against B2 B0 B1 B2.
		sat_cross4(_mm_shuffle_ps(ax, ax, _MM_SHUFFLE(1, 1, 1, 0)), _mm_shuffle_ps(ay, ay, _MM_SHUFFLE(1, 1, 1, 0)), _mm_shuffle_ps(az, az, _MM_SHUFFLE(1, 1, 1, 0)),
				_mm_shuffle_ps(bx, bx, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(by, by, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(bz, bz, _MM_SHUFFLE(2, 1, 0, 2)), mx, my, mz);
		// A's row with B0's coordinate last: lanes A0 A1 A2 B0.
		gx[0] = _mm_shuffle_ps(ax, _mm_shuffle_ps(ax, bx, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
		gy[0] = _mm_shuffle_ps(ay, _mm_shuffle_ps(ay, by, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
		gz[0] = _mm_shuffle_ps(az, _mm_shuffle_ps(az, bz, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
		// B1 B2 from B's rows, A0xB0 A0xB1 from c0.
		gx[1] = _mm_shuffle_ps(bx, c0x, _MM_SHUFFLE(1, 0, 2, 1));
		gy[1] = _mm_shuffle_ps(by, c0y, _MM_SHUFFLE(1, 0, 2, 1));
		gz[1] = _mm_shuffle_ps(bz, c0z, _MM_SHUFFLE(1, 0, 2, 1));
		gx[2] = mx;
		gy[2] = my;
		gz[2] = mz;
		gx[3] = c2x;
		gy[3] = c2y;
		gz[3] = c2z;
	}
	alignas(16) real_t x[16], y[16], z[16];
	const __m128 sign = _mm_set1_ps(-0.0f);
	const __m128 eps = _mm_set1_ps(SAT_CMP_EPSILON_F);
	const __m128 skip_below = _mm_set1_ps(SAT_EDGE_SKIP_F);
	// The last group goes first, its last lane the axis kept from the
	// step before (as given, not normalized), which the one-axis code
	// tests before all others: any axis that separates ends the test, in
	// whatever order they are taken, and the overlaps are recorded in the
	// one-axis code's order, the kept axis's first and the last group's
	// other three after the rest.
	const bool prev = p_prev_axis != nullptr;
	const __m128 prev_lane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
	__m128 last_dmin = _mm_setzero_ps(), last_dmax = _mm_setzero_ps();
	int last_compared = 0;
	// Unrolled: each turn's group is then a constant, its rows and lanes
	// picked at compile time instead of read back from the stack.
#pragma GCC unroll 4
	for (int turn = 0; turn < 4; turn++) {
		const int group = Separator::with_margin ? turn : (turn + 3) & 3;
		const int first = group * 4;
		__m128 vx = gx[group], vy = gy[group], vz = gz[group];
		__m128 length_squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz));
		int skip = _mm_movemask_ps(_mm_cmplt_ps(length_squared, skip_below));
		sat_normalized4(length_squared, vx, vy, vz);
		if (group == 3 && prev) {
			vx = _mm_or_ps(_mm_andnot_ps(prev_lane, vx), _mm_and_ps(prev_lane, _mm_set1_ps(p_prev_axis->x)));
			vy = _mm_or_ps(_mm_andnot_ps(prev_lane, vy), _mm_and_ps(prev_lane, _mm_set1_ps(p_prev_axis->y)));
			vz = _mm_or_ps(_mm_andnot_ps(prev_lane, vz), _mm_and_ps(prev_lane, _mm_set1_ps(p_prev_axis->z)));
		}
		__m128 degenerate = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, vx), eps), _mm_cmplt_ps(_mm_andnot_ps(sign, vy), eps)), _mm_cmplt_ps(_mm_andnot_ps(sign, vz), eps));
		vx = _mm_andnot_ps(degenerate, vx);
		vy = _mm_or_ps(_mm_andnot_ps(degenerate, vy), _mm_and_ps(degenerate, _mm_set1_ps(1.0f)));
		vz = _mm_andnot_ps(degenerate, vz);
		_mm_store_ps(x + first, vx);
		_mm_store_ps(y + first, vy);
		_mm_store_ps(z + first, vz);
		__m128 min_A, max_A, min_B, max_B;
		sat_box_ranges4(p_xform_A, p_he_A, vx, vy, vz, min_A, max_A);
		sat_box_ranges4(p_xform_B, p_he_B, vx, vy, vz, min_B, max_B);
		if constexpr (Separator::with_margin) {
			// Grown boxes: the margins first, each axis through test_ranges.
			alignas(16) real_t lo_A[4], hi_A[4], lo_B[4], hi_B[4];
			_mm_store_ps(lo_A, min_A);
			_mm_store_ps(hi_A, max_A);
			_mm_store_ps(lo_B, min_B);
			_mm_store_ps(hi_B, max_B);
			for (int lane = 0; lane < 4; lane++) {
				int k = first + lane;
				if (k == 15 || (k >= 6 && (skip & (1 << lane))))
					continue;
				if (!p_separator.test_ranges(Vector3(x[k], y[k], z[k]), lo_A[lane], hi_A[lane], lo_B[lane], hi_B[lane]))
					return false;
			}
			continue;
		}
		__m128 dmin4, dmax4;
		sat_overlap_ends4(min_A, max_A, min_B, max_B, dmin4, dmax4);
		// The lanes compared: not a short cross product, nor the last lane
		// without a kept axis.
		const int compared = group == 3 ? (~skip & 0x7) | (prev ? 0x8 : 0) : ~(group == 0 ? 0 : (group == 1 ? skip & 0xc : skip)) & 0xf;
		// A separating axis ends the test, whatever the axes before it
		// recorded: nothing of theirs is kept then.
		const __m128 zero = _mm_setzero_ps();
		if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(dmin4, zero), _mm_cmplt_ps(dmax4, zero))) & compared)
			return false;
		if (group == 3) {
			// The kept axis now, the other three last.
			last_dmin = dmin4;
			last_dmax = dmax4;
			last_compared = compared & 0x7;
			sat_record_least(p_separator, dmin4, dmax4, compared & 0x8, x + first, y + first, z + first);
			continue;
		}
		sat_record_least(p_separator, dmin4, dmax4, compared, x + first, y + first, z + first);
	}
	sat_record_least(p_separator, last_dmin, last_dmax, last_compared, x + 12, y + 12, z + 12);
	return true;
}

// A sphere's range on four axes, one a lane: each lane does
// SphereShapeSW::project_range's operations in its order.
static inline void sat_sphere_ranges4(const Transform &p_xform, real_t p_radius, __m128 p_x, __m128 p_y, __m128 p_z, __m128 &r_min, __m128 &r_max) {
	const Vector3 *e = p_xform.basis.elements;
	const Vector3 &o = p_xform.origin;
	__m128 distance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x, _mm_set1_ps(o.x)), _mm_mul_ps(p_y, _mm_set1_ps(o.y))), _mm_mul_ps(p_z, _mm_set1_ps(o.z)));
	__m128 lx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0][0]), p_x), _mm_mul_ps(_mm_set1_ps(e[1][0]), p_y)), _mm_mul_ps(_mm_set1_ps(e[2][0]), p_z));
	__m128 ly = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0][1]), p_x), _mm_mul_ps(_mm_set1_ps(e[1][1]), p_y)), _mm_mul_ps(_mm_set1_ps(e[2][1]), p_z));
	__m128 lz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0][2]), p_x), _mm_mul_ps(_mm_set1_ps(e[1][2]), p_y)), _mm_mul_ps(_mm_set1_ps(e[2][2]), p_z));
	// The root of a float's double, rounded back, is the float root.
	__m128 scale = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, lx), _mm_mul_ps(ly, ly)), _mm_mul_ps(lz, lz)));
	__m128 reach = _mm_mul_ps(_mm_set1_ps(p_radius), scale);
	r_min = _mm_sub_ps(distance, reach);
	r_max = _mm_add_ps(distance, reach);
}

// The seven axes of a sphere and a bare box after the kept one, in two
// groups of lanes: the box's three faces and the line from the box's
// nearest corner to the centre, then the three edges turned towards that
// line. Each lane normalizes, replaces a degenerate axis and projects both
// shapes with the one-axis code's operations, an axis that separates ends
// the test and the overlaps are recorded in the one-axis code's order.
template <class Separator>
static inline bool sat_sphere_box_axes(Separator &p_separator, const Transform &p_xform_A, real_t p_radius, const Transform &p_xform_B, const Vector3 &p_he) {
	const Vector3 *eB = p_xform_B.basis.elements;
	// Each row: the x (y, z) of the box's axes 0, 1 and 2, then a zero.
	const __m128 bx = sat_row4(eB[0]), by = sat_row4(eB[1]), bz = sat_row4(eB[2]);
	const Vector3 cpoint = sat_box_corner_towards(p_xform_B, p_he, p_xform_A.origin);
	const Vector3 point_axis = (p_xform_A.origin - cpoint).normalized();
	const __m128 sign = _mm_set1_ps(-0.0f);
	const __m128 eps = _mm_set1_ps(SAT_CMP_EPSILON_F);
	const __m128 last_lane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
	const __m128 zero = _mm_setzero_ps();
	for (int group = 0; group < 2; group++) {
		__m128 vx, vy, vz;
		if (group == 0) {
			vx = bx;
			vy = by;
			vz = bz;
		} else {
			// point_axis x axis, then that x axis again.
			__m128 cx, cy, cz;
			sat_cross4(_mm_set1_ps(point_axis.x), _mm_set1_ps(point_axis.y), _mm_set1_ps(point_axis.z), bx, by, bz, cx, cy, cz);
			sat_cross4(cx, cy, cz, bx, by, bz, vx, vy, vz);
		}
		sat_normalized4(_mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz)), vx, vy, vz);
		if (group == 0) {
			vx = _mm_or_ps(_mm_andnot_ps(last_lane, vx), _mm_and_ps(last_lane, _mm_set1_ps(point_axis.x)));
			vy = _mm_or_ps(_mm_andnot_ps(last_lane, vy), _mm_and_ps(last_lane, _mm_set1_ps(point_axis.y)));
			vz = _mm_or_ps(_mm_andnot_ps(last_lane, vz), _mm_and_ps(last_lane, _mm_set1_ps(point_axis.z)));
		}
		__m128 degenerate = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, vx), eps), _mm_cmplt_ps(_mm_andnot_ps(sign, vy), eps)), _mm_cmplt_ps(_mm_andnot_ps(sign, vz), eps));
		vx = _mm_andnot_ps(degenerate, vx);
		vy = _mm_or_ps(_mm_andnot_ps(degenerate, vy), _mm_and_ps(degenerate, _mm_set1_ps(1.0f)));
		vz = _mm_andnot_ps(degenerate, vz);
		__m128 min_A, max_A, min_B, max_B;
		sat_sphere_ranges4(p_xform_A, p_radius, vx, vy, vz, min_A, max_A);
		sat_box_ranges4(p_xform_B, p_he, vx, vy, vz, min_B, max_B);
		__m128 dmin4, dmax4;
		sat_overlap_ends4(min_A, max_A, min_B, max_B, dmin4, dmax4);
		const int compared = group == 0 ? 0xf : 0x7;
		if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(dmin4, zero), _mm_cmplt_ps(dmax4, zero))) & compared)
			return false;
		alignas(16) real_t x[4], y[4], z[4];
		_mm_store_ps(x, vx);
		_mm_store_ps(y, vy);
		_mm_store_ps(z, vz);
		sat_record_least(p_separator, dmin4, dmax4, compared, x, y, z);
	}
	return true;
}

#endif

template <bool withMargin>
static void _collision_box_box(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const BoxShapeSW *box_A = static_cast<const BoxShapeSW *>(p_a);
	const BoxShapeSW *box_B = static_cast<const BoxShapeSW *>(p_b);

	SeparatorAxisTest<BoxShapeSW, BoxShapeSW, withMargin> separator(box_A, p_transform_a, box_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

#if defined(__SSE2__)
	// Bare boxes take the kept axis in the lanes; grown ones first, alone.
	const Vector3 *prev_axis = nullptr;
	if constexpr (withMargin) {
		if (!separator.test_previous_axis()) {
			return;
		}
	} else if (p_collector && p_collector->prev_axis && *p_collector->prev_axis != Vector3()) {
		prev_axis = p_collector->prev_axis;
	}
	if (!sat_box_box_axes(separator, p_transform_a, box_A->get_half_extents(), p_transform_b, box_B->get_half_extents(), prev_axis)) {
		return;
	}
#else
	if (!separator.test_previous_axis()) {
		return;
	}

	// test faces of A
	for (int i = 0; i < 3; i++) {
		Vector3 axis = sat_normalized(p_transform_a.basis.get_axis(i));
		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// test faces of B
	for (int i = 0; i < 3; i++) {
		Vector3 axis = sat_normalized(p_transform_b.basis.get_axis(i));
		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// test combined edges
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			Vector3 axis = p_transform_a.basis.get_axis(i).cross(p_transform_b.basis.get_axis(j));

			if (axis.length_squared() < SAT_EDGE_SKIP_F) {
				continue;
			}
			axis = sat_normalized(axis);

			if (!separator.test_axis(axis)) {
				return;
			}
		}
	}
#endif

	if constexpr (withMargin) {
		// Grown boxes round their corners and edges: the corners that face
		// each other, and the edge lines through them, give the axes.
		Vector3 ab_vec = p_transform_b.origin - p_transform_a.origin;
		Vector3 support_a = sat_box_corner_towards(p_transform_a, box_A->get_half_extents(), p_transform_a.origin + ab_vec);
		Vector3 support_b = sat_box_corner_towards(p_transform_b, box_B->get_half_extents(), p_transform_b.origin - ab_vec);

		Vector3 axis_ab = (support_a - support_b);

		if (!separator.test_axis(axis_ab.normalized())) {
			return;
		}

		// now try edges, which become cylinders!
		for (int i = 0; i < 3; i++) {
			// a ->b
			Vector3 axis_a = p_transform_a.basis.get_axis(i);

			if (!separator.test_axis(axis_ab.cross(axis_a).cross(axis_a).normalized())) {
				return;
			}

			// b ->a
			Vector3 axis_b = p_transform_b.basis.get_axis(i);

			if (!separator.test_axis(axis_ab.cross(axis_b).cross(axis_b).normalized())) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
static void _collision_box_capsule(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const BoxShapeSW *box_A = static_cast<const BoxShapeSW *>(p_a);
	const CapsuleShapeSW *capsule_B = static_cast<const CapsuleShapeSW *>(p_b);

	SeparatorAxisTest<BoxShapeSW, CapsuleShapeSW, withMargin> separator(box_A, p_transform_a, capsule_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	// faces of A
	for (int i = 0; i < 3; i++) {
		Vector3 axis = p_transform_a.basis.get_axis(i);

		if (!separator.test_axis(axis)) {
			return;
		}
	}

	Vector3 cyl_axis = p_transform_b.basis.get_axis(2).normalized();

	// edges of A, capsule cylinder
	for (int i = 0; i < 3; i++) {
		// cylinder
		Vector3 box_axis = p_transform_a.basis.get_axis(i);
		Vector3 axis = box_axis.cross(cyl_axis);
		if (axis.length_squared() < SAT_EDGE_SKIP) {
			continue;
		}

		if (!separator.test_axis(axis.normalized())) {
			return;
		}
	}

	// points of A, capsule cylinder: from the core line (through the
	// capsule's origin) to each corner, so a corner beside the side is
	// judged across the true gap wherever the pair stands in the world.
	for (int i = 0; i < 2; i++) {
		for (int j = 0; j < 2; j++) {
			for (int k = 0; k < 2; k++) {
				Vector3 point = sat_box_corner(p_transform_a, box_A->get_half_extents(), i, j, k);
				Vector3 rel = point - p_transform_b.origin;
				Vector3 axis = rel - cyl_axis * cyl_axis.dot(rel);

				if (!separator.test_axis(axis.normalized())) {
					return;
				}
			}
		}
	}

	// capsule balls, edges of A
	for (int i = 0; i < 2; i++) {
		Vector3 capsule_axis = p_transform_b.basis.get_axis(2) * (capsule_B->get_height() * 0.5);

		Vector3 sphere_pos = p_transform_b.origin + ((i == 0) ? capsule_axis : -capsule_axis);

		Vector3 cpoint = sat_box_corner_towards(p_transform_a, box_A->get_half_extents(), sphere_pos);

		// use point to test axis
		Vector3 point_axis = (sphere_pos - cpoint).normalized();

		if (!separator.test_axis(point_axis)) {
			return;
		}

		// test edges of A
		for (int j = 0; j < 3; j++) {
			Vector3 axis = point_axis.cross(p_transform_a.basis.get_axis(j)).cross(p_transform_a.basis.get_axis(j)).normalized();

			if (!separator.test_axis(axis)) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
static void _collision_box_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const BoxShapeSW *box_A = static_cast<const BoxShapeSW *>(p_a);
	const ConvexPolygonShapeSW *convex_polygon_B = static_cast<const ConvexPolygonShapeSW *>(p_b);

	SeparatorAxisTest<BoxShapeSW, ConvexPolygonShapeSW, withMargin> separator(box_A, p_transform_a, convex_polygon_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Geometry::MeshData &mesh = convex_polygon_B->get_mesh();

	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	int face_count = mesh.faces.size();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	int edge_count = mesh.edges.size();
	const Vector3 *vertices = mesh.vertices.ptr();
	int vertex_count = mesh.vertices.size();

	// faces of A
	for (int i = 0; i < 3; i++) {
		Vector3 axis = p_transform_a.basis.get_axis(i).normalized();

		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// faces of B
	for (int i = 0; i < face_count; i++) {
		Vector3 axis = p_transform_b.xform(faces[i].plane).normal;

		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// A<->B edges
	for (int i = 0; i < 3; i++) {
		Vector3 e1 = p_transform_a.basis.get_axis(i);

		for (int j = 0; j < edge_count; j++) {
			Vector3 e2 = p_transform_b.basis.xform(vertices[edges[j].a]) - p_transform_b.basis.xform(vertices[edges[j].b]);

			Vector3 axis = e1.cross(e2).normalized();

			if (!separator.test_axis(axis)) {
				return;
			}
		}
	}

	if constexpr (withMargin) {
		auto point = [&](int p_v) { return p_transform_b.xform(vertices[p_v]); };
		auto edge = [&](int p_e, Vector3 &r_a, Vector3 &r_b) {
			r_a = p_transform_b.xform(vertices[edges[p_e].a]);
			r_b = p_transform_b.xform(vertices[edges[p_e].b]);
		};
		if (!sat_box_margin_axes(separator, p_transform_a, box_A->get_half_extents(), vertex_count, point, edge_count, edge)) {
			return;
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
static void _collision_box_face(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const BoxShapeSW *box_A = static_cast<const BoxShapeSW *>(p_a);
	const FaceShapeSW *face_B = static_cast<const FaceShapeSW *>(p_b);

	SeparatorAxisTest<BoxShapeSW, FaceShapeSW, withMargin> separator(box_A, p_transform_a, face_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	const Vector3 *vertex = separator.world_points_B();

	if (!separator.test_axis((vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]).normalized())) {
		return;
	}

	// faces of A
	for (int i = 0; i < 3; i++) {
		Vector3 axis = p_transform_a.basis.get_axis(i).normalized();

		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// combined edges
	for (int i = 0; i < 3; i++) {
		Vector3 e = vertex[i] - vertex[(i + 1) % 3];

		for (int j = 0; j < 3; j++) {
			Vector3 axis = p_transform_a.basis.get_axis(j);

			if (!separator.test_axis(e.cross(axis).normalized())) {
				return;
			}
		}
	}

	if constexpr (withMargin) {
		auto point = [&](int p_v) { return vertex[p_v]; };
		auto edge = [&](int p_e, Vector3 &r_a, Vector3 &r_b) {
			r_a = vertex[p_e];
			r_b = vertex[(p_e + 1) % 3];
		};
		if (!sat_box_margin_axes(separator, p_transform_a, box_A->get_half_extents(), 3, point, 3, edge)) {
			return;
		}
	}

	separator.generate_contacts();
}

// ---- Capsule rows ---------------------------------------------------------

template <bool withMargin>
static void _collision_capsule_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const CapsuleShapeSW *capsule_A = static_cast<const CapsuleShapeSW *>(p_a);
	const ConvexPolygonShapeSW *convex_polygon_B = static_cast<const ConvexPolygonShapeSW *>(p_b);

	SeparatorAxisTest<CapsuleShapeSW, ConvexPolygonShapeSW, withMargin> separator(capsule_A, p_transform_a, convex_polygon_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	if (!separator.test_previous_axis()) {
		return;
	}

	const Geometry::MeshData &mesh = convex_polygon_B->get_mesh();

	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	int face_count = mesh.faces.size();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	int edge_count = mesh.edges.size();
	const Vector3 *vertices = mesh.vertices.ptr();

	// faces of B
	for (int i = 0; i < face_count; i++) {
		Vector3 axis = p_transform_b.xform(faces[i].plane).normal;

		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// edges of B, capsule cylinder
	for (int i = 0; i < edge_count; i++) {
		// cylinder
		Vector3 edge_axis = p_transform_b.basis.xform(vertices[edges[i].a]) - p_transform_b.basis.xform(vertices[edges[i].b]);
		Vector3 axis = edge_axis.cross(p_transform_a.basis.get_axis(2)).normalized();

		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// capsule balls, edges of B
	for (int i = 0; i < 2; i++) {
		// edges of B, capsule cylinder
		Vector3 capsule_axis = p_transform_a.basis.get_axis(2) * (capsule_A->get_height() * 0.5);

		Vector3 sphere_pos = p_transform_a.origin + ((i == 0) ? capsule_axis : -capsule_axis);

		for (int j = 0; j < edge_count; j++) {
			Vector3 n1 = sphere_pos - p_transform_b.xform(vertices[edges[j].a]);
			Vector3 n2 = p_transform_b.basis.xform(vertices[edges[j].a]) - p_transform_b.basis.xform(vertices[edges[j].b]);

			Vector3 axis = n1.cross(n2).cross(n2).normalized();

			if (!separator.test_axis(axis)) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
static void _collision_capsule_face(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const CapsuleShapeSW *capsule_A = static_cast<const CapsuleShapeSW *>(p_a);
	const FaceShapeSW *face_B = static_cast<const FaceShapeSW *>(p_b);

	SeparatorAxisTest<CapsuleShapeSW, FaceShapeSW, withMargin> separator(capsule_A, p_transform_a, face_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	const Vector3 *vertex = separator.world_points_B();

	if (!separator.test_axis((vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]).normalized())) {
		return;
	}

	// edges of B, capsule cylinder
	Vector3 capsule_axis = p_transform_a.basis.get_axis(2) * (capsule_A->get_height() * 0.5);

	for (int i = 0; i < 3; i++) {
		// edge-cylinder
		Vector3 edge_axis = vertex[i] - vertex[(i + 1) % 3];
		Vector3 axis = edge_axis.cross(capsule_axis).normalized();

		if (!separator.test_axis(axis)) {
			return;
		}

		if (!separator.test_axis((p_transform_a.origin - vertex[i]).cross(capsule_axis).cross(capsule_axis).normalized())) {
			return;
		}

		for (int j = 0; j < 2; j++) {
			// point-spheres
			Vector3 sphere_pos = p_transform_a.origin + ((j == 0) ? capsule_axis : -capsule_axis);

			Vector3 n1 = sphere_pos - vertex[i];

			if (!separator.test_axis(n1.normalized())) {
				return;
			}

			Vector3 n2 = edge_axis;

			axis = n1.cross(n2).cross(n2);

			if (!separator.test_axis(axis.normalized())) {
				return;
			}
		}
	}

	separator.generate_contacts();
}

template <bool withMargin>
static void _collision_convex_polygon_face(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const ConvexPolygonShapeSW *convex_polygon_A = static_cast<const ConvexPolygonShapeSW *>(p_a);
	const FaceShapeSW *face_B = static_cast<const FaceShapeSW *>(p_b);

	SeparatorAxisTest<ConvexPolygonShapeSW, FaceShapeSW, withMargin> separator(convex_polygon_A, p_transform_a, face_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	const Geometry::MeshData &mesh = convex_polygon_A->get_mesh();

	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	int face_count = mesh.faces.size();
	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();
	int edge_count = mesh.edges.size();
	const Vector3 *vertices = mesh.vertices.ptr();
	int vertex_count = mesh.vertices.size();

	const Vector3 *vertex = separator.world_points_B();

	if (!separator.test_axis((vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]).normalized())) {
		return;
	}

	// faces of A
	for (int i = 0; i < face_count; i++) {
		Vector3 axis = p_transform_a.xform(faces[i].plane).normal;

		if (!separator.test_axis(axis)) {
			return;
		}
	}

	// A<->B edges
	for (int i = 0; i < edge_count; i++) {
		Vector3 e1 = p_transform_a.xform(vertices[edges[i].a]) - p_transform_a.xform(vertices[edges[i].b]);

		for (int j = 0; j < 3; j++) {
			Vector3 e2 = vertex[j] - vertex[(j + 1) % 3];

			Vector3 axis = e1.cross(e2).normalized();

			if (!separator.test_axis(axis)) {
				return;
			}
		}
	}

	if constexpr (withMargin) {
		auto point_A = [&](int p_v) { return p_transform_a.xform(vertices[p_v]); };
		auto edge_A = [&](int p_e, Vector3 &r_a, Vector3 &r_b) {
			r_a = p_transform_a.xform(vertices[edges[p_e].a]);
			r_b = p_transform_a.xform(vertices[edges[p_e].b]);
		};
		auto point_B = [&](int p_v) { return vertex[p_v]; };
		auto edge_B = [&](int p_e, Vector3 &r_a, Vector3 &r_b) {
			r_a = vertex[p_e];
			r_b = vertex[(p_e + 1) % 3];
		};
		if (!sat_polytope_margin_axes(separator, vertex_count, point_A, edge_count, edge_A, 3, point_B, 3, edge_B)) {
			return;
		}
	}

	separator.generate_contacts();
}

// ---- Tables and dispatch --------------------------------------------------

// Rows and columns from SHAPE_SPHERE to SHAPE_CONCAVE_POLYGON, whose place
// the face takes; below the diagonal never looked up.
// clang-format off
#define SAT3D_TABLE(m_margin) {                                                                                        \
	{ _collision_sphere_sphere<m_margin>, _collision_sphere_box<m_margin>, _collision_sphere_capsule<m_margin>,       \
			_collision_sphere_convex_polygon<m_margin>, _collision_sphere_face<m_margin> },                            \
	{ nullptr, _collision_box_box<m_margin>, _collision_box_capsule<m_margin>,                                       \
			_collision_box_convex_polygon<m_margin>, _collision_box_face<m_margin> },                                  \
	{ nullptr, nullptr, _collision_capsule_capsule<m_margin>,                                                        \
			_collision_capsule_convex_polygon<m_margin>, _collision_capsule_face<m_margin> },                          \
	{ nullptr, nullptr, nullptr, _collision_convex_polygon_convex_polygon<m_margin>, _collision_convex_polygon_face<m_margin> }, \
	{ nullptr, nullptr, nullptr, nullptr, nullptr },                                                                 \
}

static const CollisionFunc collision_table[5][5] = SAT3D_TABLE(false);
static const CollisionFunc collision_table_margin[5][5] = SAT3D_TABLE(true);

#undef SAT3D_TABLE
// clang-format on

// A kind the tables hold whose class matches it: the pair functions cast
// without looking. The motion shape reports the hull kind but is known only
// by its support points, and a hull without points has nothing to project.
static bool sat_shape_usable(const ShapeSW *p_shape, PhysicsServer::ShapeType p_type) {
	if (p_type < PhysicsServer::SHAPE_SPHERE || p_type > PhysicsServer::SHAPE_CONCAVE_POLYGON) {
		return false;
	}
	// The classes are final in use: a type comparison is enough, and cheap
	// enough for every triangle of a mesh.
	if (p_type == PhysicsServer::SHAPE_CONVEX_POLYGON) {
		return typeid(*p_shape) == typeid(ConvexPolygonShapeSW) && static_cast<const ConvexPolygonShapeSW *>(p_shape)->get_mesh().vertices.size() > 0;
	}
	if (p_type == PhysicsServer::SHAPE_CONCAVE_POLYGON) {
		return typeid(*p_shape) == typeid(FaceShapeSW);
	}
	return true;
}

static bool calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap, Vector3 *r_prev_axis, float p_margin_a, float p_margin_b) {
	PhysicsServer::ShapeType type_A = p_shape_A->get_type();
	PhysicsServer::ShapeType type_B = p_shape_B->get_type();

	// The checks all pass for two plain kinds (and the table's check after
	// them spends a pending explanation as they would).
	if (!(sat_plain_kind(type_A) && sat_plain_kind(type_B))) {
		ERR_FAIL_COND_V(type_A==PhysicsServer::SHAPE_PLANE, false);
		ERR_FAIL_COND_V(type_A==PhysicsServer::SHAPE_RAY, false);
		ERR_FAIL_COND_V(p_shape_A->is_concave(), false);

		ERR_FAIL_COND_V(type_B==PhysicsServer::SHAPE_PLANE, false);
		ERR_FAIL_COND_V(type_B==PhysicsServer::SHAPE_RAY, false);
		ERR_FAIL_COND_V(p_shape_B->is_concave(), false);

		if (!sat_shape_usable(p_shape_A, type_A) || !sat_shape_usable(p_shape_B, type_B)) {
			return false;
		}
	}

	_CollectorCallback callback = sat_collector(p_result_callback, p_userdata, p_swap, r_prev_axis);

	const ShapeSW *A = p_shape_A;
	const ShapeSW *B = p_shape_B;
	const Transform *transform_A = &p_transform_A;
	const Transform *transform_B = &p_transform_B;
	float margin_A = p_margin_a;
	float margin_B = p_margin_b;

	if (type_A > type_B) {
		SWAP(A, B);
		SWAP(transform_A, transform_B);
		SWAP(type_A, type_B);
		SWAP(margin_A, margin_B);
		callback.swap = !callback.swap;
	}

	bool use_margin = !sat_no_margins(margin_A, margin_B);
	CollisionFunc collision_func;
	if (use_margin) {
		collision_func = collision_table_margin[type_A - 2][type_B - 2];
	} else {
		collision_func = collision_table[type_A - 2][type_B - 2];
	}
	ERR_FAIL_COND_V(!collision_func, false);

	collision_func(A, *transform_A, B, *transform_B, &callback, margin_A, margin_B);

	return callback.collided;
}

} // namespace sat3d

bool sat_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap, Vector3 *r_prev_axis, float p_margin_a, float p_margin_b) {
	return sat3d::calculate_penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, p_swap, r_prev_axis, p_margin_a, p_margin_b);
}

bool sat_spheres_apart(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B) {
	// The last axis the sphere pair function tests, the line of centres:
	// when it separates, the function reports nothing whatever the previous
	// axis said, and leaves that axis as it was.
	sat3d::SeparatorAxisTest<SphereShapeSW, SphereShapeSW, false> separator(static_cast<const SphereShapeSW *>(p_shape_A), p_transform_A, static_cast<const SphereShapeSW *>(p_shape_B), p_transform_B, nullptr);
	return !separator.test_axis(sat3d::sat_normalized(p_transform_A.origin - p_transform_B.origin));
}

bool sat_sphere_pair_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, Vector3 *r_prev_axis) {
	// As calculate_penetration sets it up for two spheres: no swap, no
	// margin.
	// The pair function's tests in its order, the line of centres reckoned
	// once and asked first: when it separates, nothing is reported and the
	// previous axis is left as it was, whatever that axis says.
	_CollectorCallback callback = sat3d::sat_collector(p_result_callback, p_userdata, false, r_prev_axis);
	sat3d::SeparatorAxisTest<SphereShapeSW, SphereShapeSW, false> separator(static_cast<const SphereShapeSW *>(p_shape_A), p_transform_A, static_cast<const SphereShapeSW *>(p_shape_B), p_transform_B, &callback);
	Vector3 centres_axis;
	real_t dmin, dmax;
	if (!separator.axis_overlaps(sat3d::sat_normalized(p_transform_A.origin - p_transform_B.origin), centres_axis, dmin, dmax)) {
		return false;
	}
	if (!separator.test_previous_axis()) {
		return false;
	}
	separator.record_overlap(centres_axis, dmin, dmax);
	separator.generate_contacts();
	return callback.collided;
}

bool sat_sphere_box_penetration(const ShapeSW *p_sphere, const Transform &p_sphere_xform, const ShapeSW *p_box, const Transform &p_box_xform, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap, Vector3 *r_prev_axis) {
	// As calculate_penetration sets it up for a sphere and a box: the sphere
	// first (a box given first is exchanged, and the report with it), no
	// margin.
	_CollectorCallback callback = sat3d::sat_collector(p_result_callback, p_userdata, p_swap, r_prev_axis);
	sat3d::_collision_sphere_box<false>(p_sphere, p_sphere_xform, p_box, p_box_xform, &callback, 0, 0);
	return callback.collided;
}

bool sat_box_pair_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, Vector3 *r_prev_axis) {
	// As calculate_penetration sets it up for two boxes: no swap, no margin.
	_CollectorCallback callback = sat3d::sat_collector(p_result_callback, p_userdata, false, r_prev_axis);
	sat3d::_collision_box_box<false>(p_shape_A, p_transform_A, p_shape_B, p_transform_B, &callback, 0, 0);
	return callback.collided;
}
