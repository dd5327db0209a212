/*************************************************************************/
/*  collision_solver_sat.cpp                                             */
/*************************************************************************/
// Map:
//   contact generators ...... point/edge/face support sets -> point pairs
//   SatSide ................. one side's projections (hulls and triangles
//                             keep their world points for the whole call)
//   SeparatorAxisTest ....... test_previous_axis, test_axis,
//                             generate_contacts
//   pair functions .......... sphere, box, capsule, hull, face rows
//   tables, dispatch ........ sat_calculate_penetration
//
// A pair function's axes point anywhere: test_axis orients the best one
// from B toward A. Zero axes (parallel edges, points on lines) fall back to
// (0, 1, 0) inside test_axis, so pair functions guard nothing themselves.
#include "servers/physics/collision_solver_sat.h"

#include "core/error_macros.h"
#include "core/math/geometry.h"
#include "core/math/math_funcs.h"
#include "core/sort.h"
#include "servers/sat_lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Double: the single-precision squared length is widened to compare.
static constexpr double SAT_EDGE_SKIP = 0.00001;
// Below this on every component an axis counts as zero; also the parallel
// test of two edges.
static constexpr double SAT_CMP_EPSILON = 0.00001;

float sat_float_at_or_above(double p_limit) {
	float f = float(p_limit);
	return double(f) < p_limit ? std::nextafter(f, INFINITY) : f;
}

// The test of every axis compares in single precision with the same
// answers.
static const float SAT_CMP_EPSILON_F = sat_float_at_or_above(SAT_CMP_EPSILON);
static const float SAT_EDGE_SKIP_F = sat_float_at_or_above(SAT_EDGE_SKIP);

// The internals live in their own namespace: unity batches put this file
// beside the 2D narrow phase, whose internals have the same names.
namespace sat3d {

// Vector3::normalized with the square root taken in single precision: a
// square root rounded once to a float equals the one taken in double and
// rounded to a float, so the bits are the same, and the box pairs take
// some twenty of them a call.
static inline __attribute__((always_inline)) Vector3 sat_normalized(const Vector3 &p_v) {
	real_t l = std::sqrt(p_v.length_squared());
	if (l == 0) {
		return Vector3();
	}
	return Vector3(p_v.x / l, p_v.y / l, p_v.z / l);
}

#if defined(__SSE2__)
// sat_normalized on four vectors at once, given their squared lengths: the
// same single-precision root and divisions in each lane, and a zero vector
// for a zero length.
static inline void sat_normalized4(__m128 p_length_squared, __m128 &r_x, __m128 &r_y, __m128 &r_z) {
	const __m128 length = _mm_sqrt_ps(p_length_squared);
	const __m128 zero_length = _mm_cmpeq_ps(length, _mm_setzero_ps());
	r_x = _mm_andnot_ps(zero_length, _mm_div_ps(r_x, length));
	r_y = _mm_andnot_ps(zero_length, _mm_div_ps(r_y, length));
	r_z = _mm_andnot_ps(zero_length, _mm_div_ps(r_z, length));
}
#endif

typedef void (*GenerateContactsFunc)(const Vector3 *, int, const Vector3 *, int, _CollectorCallback *);

// ---- Contact generators ---------------------------------------------------

static void _generate_contacts_point_point(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	p_callback->call(*p_points_A, *p_points_B);
}

static void _generate_contacts_point_edge(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	Vector3 closest_B = Geometry::get_closest_point_to_segment_uncapped(*p_points_A, p_points_B);
	p_callback->call(*p_points_A, closest_B);
}

static void _generate_contacts_point_face(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	Plane plane(p_points_B[0], p_points_B[1], p_points_B[2]);
	Vector3 closest_B = plane.project(*p_points_A);
	p_callback->call(*p_points_A, closest_B);
}

static void _generate_contacts_edge_edge(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	Vector3 rel_A = p_points_A[1] - p_points_A[0];
	Vector3 rel_B = p_points_B[1] - p_points_B[0];

	Vector3 c = rel_A.cross(rel_B).cross(rel_B);

	if (Math::abs(rel_A.dot(c)) < SAT_CMP_EPSILON) {
		// Parallel: the two inner points of the four along the shared axis,
		// which are the ends of the overlap when the edges overlap.
		Vector3 axis = rel_A.normalized();
		Vector3 base_A = p_points_A[0] - axis * axis.dot(p_points_A[0]);
		Vector3 base_B = p_points_B[0] - axis * axis.dot(p_points_B[0]);

		real_t dvec[4];
		dvec[0] = axis.dot(p_points_A[0]);
		dvec[1] = axis.dot(p_points_A[1]);
		dvec[2] = axis.dot(p_points_B[0]);
		dvec[3] = axis.dot(p_points_B[1]);

		SortArray<real_t> sa;
		sa.sort(dvec, 4);

		for (int i = 1; i <= 2; i++) {
			Vector3 a = base_A + axis * dvec[i];
			Vector3 b = base_B + axis * dvec[i];
			p_callback->call(a, b);
		}
		return;
	}

	real_t d = (c.dot(p_points_B[0]) - p_points_A[0].dot(c)) / rel_A.dot(c);

	if (d < 0.0) {
		d = 0.0;
	} else if (d > 1.0) {
		d = 1.0;
	}

	Vector3 closest_A = p_points_A[0] + rel_A * d;
	Vector3 closest_B = Geometry::get_closest_point_to_segment_uncapped(closest_A, p_points_B);
	p_callback->call(closest_A, closest_B);
}

#if defined(__SSE2__)
// A row of points' coordinates closed for the lanes: the first point again
// after the last, then zeros.
static inline __attribute__((always_inline)) void sat_close_row(real_t *p_row, int p_len) {
	p_row[p_len] = p_row[0];
	_mm_storeu_ps(p_row + p_len + 1, _mm_setzero_ps());
}

// The face clipping on lanes: the polygon's points kept a coordinate to a
// row, each row with the first point again after the last and zeros after
// that, so that a lane's next point is one float on. Every lane makes the
// one-point code's operations in its order: a point's distance to a side
// plane, the cut of its segment to the next point, and at the end its
// place on B's plane; the points kept and the cuts are then written in the
// one-point code's order. 16 points clipped by at most 16 side planes stay
// within 32; a row holds room for the point after the last and the zeros
// after it.
static const int SAT_CLIP_MAX = 32;
static const int SAT_CLIP_ROW = SAT_CLIP_MAX + 8;
static const int SAT_FACE_ROW = SAT_CLIP_MAX / 2 + 8;

// Given A's polygon in p_rows_A (which it clips in place and in a buffer of
// its own) and B's corners, both in closed rows.
static void sat_clip_face_rows(real_t (*p_rows_A)[SAT_CLIP_ROW], int p_point_count_A, const real_t (*corner_B)[SAT_FACE_ROW], int p_point_count_B, _CollectorCallback *p_callback) {
	static const int max_clip = SAT_CLIP_MAX;
	static const int row = SAT_CLIP_ROW;

	alignas(16) real_t _clipbuf2[3][row];
	real_t(*clipbuf_src)[row] = p_rows_A;
	real_t(*clipbuf_dst)[row] = _clipbuf2;
	int clipbuf_len = p_point_count_A;

	const __m128 zero = _mm_setzero_ps();
	// Plane(B0, B1, B2) inline: the normal (B0 - B2) x (B0 - B1) normalized,
	// its root in single precision (the same bits).
	Plane plane_B;
	{
		const Vector3 b0(corner_B[0][0], corner_B[1][0], corner_B[2][0]);
		const Vector3 b1(corner_B[0][1], corner_B[1][1], corner_B[2][1]);
		const Vector3 b2(corner_B[0][2], corner_B[1][2], corner_B[2][2]);
		plane_B.normal = sat_normalized((b0 - b2).cross(b0 - b1));
		plane_B.d = plane_B.normal.dot(b0);
	}

	// Clip A's polygon by the side planes of B; their negative side is
	// inside B whichever way B winds.
	const __m128 plane_x = _mm_set1_ps(plane_B.normal.x), plane_y = _mm_set1_ps(plane_B.normal.y), plane_z = _mm_set1_ps(plane_B.normal.z);
	const __m128 lane_index = _mm_setr_ps(0, 1, 2, 3);
	alignas(16) real_t normal_x[4], normal_y[4], normal_z[4];
	for (int i = 0; i < p_point_count_B; i++) {
		const Vector3 edge0_B(corner_B[0][i], corner_B[1][i], corner_B[2][i]);
		if ((i & 3) == 0) {
			// The next four side planes' normals at once, each lane as
			// sat_normalized makes it from (corner - next corner) x B's
			// normal: their square roots and divisions need nothing the
			// clipping makes. A lane past the last side takes (1, 0, 0).
			const __m128 ex = _mm_sub_ps(_mm_load_ps(corner_B[0] + i), _mm_loadu_ps(corner_B[0] + i + 1));
			const __m128 ey = _mm_sub_ps(_mm_load_ps(corner_B[1] + i), _mm_loadu_ps(corner_B[1] + i + 1));
			const __m128 ez = _mm_sub_ps(_mm_load_ps(corner_B[2] + i), _mm_loadu_ps(corner_B[2] + i + 1));
			const __m128 side = _mm_cmplt_ps(lane_index, _mm_set1_ps(float(p_point_count_B - i)));
			__m128 vx = _mm_sub_ps(_mm_mul_ps(ey, plane_z), _mm_mul_ps(ez, plane_y));
			__m128 vy = _mm_sub_ps(_mm_mul_ps(ez, plane_x), _mm_mul_ps(ex, plane_z));
			__m128 vz = _mm_sub_ps(_mm_mul_ps(ex, plane_y), _mm_mul_ps(ey, plane_x));
			vx = _mm_or_ps(_mm_and_ps(side, vx), _mm_andnot_ps(side, _mm_set1_ps(1.0f)));
			vy = _mm_and_ps(side, vy);
			vz = _mm_and_ps(side, vz);
			sat_normalized4(_mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz)), vx, vy, vz);
			_mm_store_ps(normal_x, vx);
			_mm_store_ps(normal_y, vy);
			_mm_store_ps(normal_z, vz);
		}
		const Plane clip(edge0_B, Vector3(normal_x[i & 3], normal_y[i & 3], normal_z[i & 3]));
		const __m128 nx = _mm_set1_ps(clip.normal.x), ny = _mm_set1_ps(clip.normal.y), nz = _mm_set1_ps(clip.normal.z);
		const __m128 nd = _mm_set1_ps(clip.d);

		int dst_idx = 0;
		// A segment is cut once, not again on its way back.
		const int cut_lanes = clipbuf_len == 2 ? 0x1 : 0xf;
		bool unchanged = false;

		for (int first = 0; first < clipbuf_len; first += 4) {
			const __m128 x0 = _mm_load_ps(clipbuf_src[0] + first), y0 = _mm_load_ps(clipbuf_src[1] + first), z0 = _mm_load_ps(clipbuf_src[2] + first);
			const __m128 x1 = _mm_loadu_ps(clipbuf_src[0] + first + 1), y1 = _mm_loadu_ps(clipbuf_src[1] + first + 1), z1 = _mm_loadu_ps(clipbuf_src[2] + first + 1);
			const __m128 dist0 = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x0), _mm_mul_ps(ny, y0)), _mm_mul_ps(nz, z0)), nd);
			const __m128 dist1 = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x1), _mm_mul_ps(ny, y1)), _mm_mul_ps(nz, z1)), nd);
			const int inside = _mm_movemask_ps(_mm_cmple_ps(dist0, zero));
			const int cut = _mm_movemask_ps(_mm_cmplt_ps(_mm_mul_ps(dist0, dist1), zero)) & (first == 0 ? cut_lanes : 0xf);
			alignas(16) real_t cut_x[4], cut_y[4], cut_z[4];
			if (cut) {
				// dist0 is normal·edge0_A - d.
				const __m128 rx = _mm_sub_ps(x1, x0), ry = _mm_sub_ps(y1, y0), rz = _mm_sub_ps(z1, z0);
				const __m128 den = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, rx), _mm_mul_ps(ny, ry)), _mm_mul_ps(nz, rz));
				const __m128 t = _mm_div_ps(_mm_xor_ps(dist0, _mm_set1_ps(-0.0f)), den);
				_mm_store_ps(cut_x, _mm_add_ps(x0, _mm_mul_ps(rx, t)));
				_mm_store_ps(cut_y, _mm_add_ps(y0, _mm_mul_ps(ry, t)));
				_mm_store_ps(cut_z, _mm_add_ps(z0, _mm_mul_ps(rz, t)));
			}
			const int lanes = clipbuf_len - first < 4 ? clipbuf_len - first : 4;
			const int valid = (1 << lanes) - 1;
			if (!(cut & valid) && (inside & valid) == valid && dst_idx + 8 <= max_clip) {
				// Every point kept, none cut: the group as it is (the lanes
				// past the last point are written over below), and a
				// polygon of one group left where it is.
				if (clipbuf_len <= 4) {
					unchanged = true;
					break;
				}
				_mm_storeu_ps(clipbuf_dst[0] + dst_idx, x0);
				_mm_storeu_ps(clipbuf_dst[1] + dst_idx, y0);
				_mm_storeu_ps(clipbuf_dst[2] + dst_idx, z0);
				dst_idx += lanes;
				continue;
			}
			if (dst_idx + 8 <= max_clip) {
				// Room for all: every lane written, the next place moved on only
				// past the points kept and the cuts, without a branch.
				for (int lane = 0; lane < lanes; lane++) {
					clipbuf_dst[0][dst_idx] = clipbuf_src[0][first + lane];
					clipbuf_dst[1][dst_idx] = clipbuf_src[1][first + lane];
					clipbuf_dst[2][dst_idx] = clipbuf_src[2][first + lane];
					dst_idx += (inside >> lane) & 1;
					if (cut) {
						clipbuf_dst[0][dst_idx] = cut_x[lane];
						clipbuf_dst[1][dst_idx] = cut_y[lane];
						clipbuf_dst[2][dst_idx] = cut_z[lane];
						dst_idx += (cut >> lane) & 1;
					}
				}
				continue;
			}
			for (int lane = 0; lane < lanes; lane++) {
				if ((inside >> lane) & 1) {
					ERR_FAIL_COND(dst_idx >= max_clip);
					clipbuf_dst[0][dst_idx] = clipbuf_src[0][first + lane];
					clipbuf_dst[1][dst_idx] = clipbuf_src[1][first + lane];
					clipbuf_dst[2][dst_idx] = clipbuf_src[2][first + lane];
					dst_idx++;
				}
				if ((cut >> lane) & 1) {
					ERR_FAIL_COND(dst_idx >= max_clip);
					clipbuf_dst[0][dst_idx] = cut_x[lane];
					clipbuf_dst[1][dst_idx] = cut_y[lane];
					clipbuf_dst[2][dst_idx] = cut_z[lane];
					dst_idx++;
				}
			}
		}

		if (unchanged) {
			continue;
		}
		SWAP(clipbuf_src, clipbuf_dst);
		clipbuf_len = dst_idx;
		sat_close_row(clipbuf_src[0], clipbuf_len);
		sat_close_row(clipbuf_src[1], clipbuf_len);
		sat_close_row(clipbuf_src[2], clipbuf_len);
	}

	const __m128 bx = _mm_set1_ps(plane_B.normal.x), by = _mm_set1_ps(plane_B.normal.y), bz = _mm_set1_ps(plane_B.normal.z);
	const __m128 bd = _mm_set1_ps(plane_B.d);
	const Vector3 normal = p_callback->normal;
	const __m128 cx = _mm_set1_ps(normal.x), cy = _mm_set1_ps(normal.y), cz = _mm_set1_ps(normal.z);
	for (int first = 0; first < clipbuf_len; first += 4) {
		const __m128 x = _mm_load_ps(clipbuf_src[0] + first), y = _mm_load_ps(clipbuf_src[1] + first), z = _mm_load_ps(clipbuf_src[2] + first);
		const __m128 d = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(bx, x), _mm_mul_ps(by, y)), _mm_mul_ps(bz, z)), bd);
		const __m128 qx = _mm_sub_ps(x, _mm_mul_ps(bx, d)), qy = _mm_sub_ps(y, _mm_mul_ps(by, d)), qz = _mm_sub_ps(z, _mm_mul_ps(bz, d));
		const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, x), _mm_mul_ps(cy, y)), _mm_mul_ps(cz, z));
		const __m128 along_B = _mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, qx), _mm_mul_ps(cy, qy)), _mm_mul_ps(cz, qz));
		// Not below B's surface along the normal: left out.
		const int below = ~_mm_movemask_ps(_mm_cmpge_ps(along, along_B));
		const int lanes = clipbuf_len - first < 4 ? clipbuf_len - first : 4;
		if (!(below & ((1 << lanes) - 1))) {
			continue;
		}
		alignas(16) real_t closest_x[4], closest_y[4], closest_z[4];
		_mm_store_ps(closest_x, qx);
		_mm_store_ps(closest_y, qy);
		_mm_store_ps(closest_z, qz);
		for (int lane = 0; lane < lanes; lane++) {
			if ((below >> lane) & 1) {
				const int k = first + lane;
				p_callback->call(Vector3(clipbuf_src[0][k], clipbuf_src[1][k], clipbuf_src[2][k]), Vector3(closest_x[lane], closest_y[lane], closest_z[lane]));
			}
		}
	}
}
// Points into one row per coordinate, each row closed.
template <int ROW>
static inline void sat_closed_rows(const Vector3 *p_points, int p_count, real_t (&r_rows)[3][ROW]) {
	for (int i = 0; i < p_count; i++) {
		r_rows[0][i] = p_points[i].x;
		r_rows[1][i] = p_points[i].y;
		r_rows[2][i] = p_points[i].z;
	}
	for (int k = 0; k < 3; k++)
		sat_close_row(r_rows[k], p_count);
}
// A's polygon and B's corners into closed rows, then the clipping.
static void _generate_contacts_face_face(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	alignas(16) real_t rows_A[3][SAT_CLIP_ROW];
	sat_closed_rows(p_points_A, p_point_count_A, rows_A);
	alignas(16) real_t corner_B[3][SAT_FACE_ROW];
	sat_closed_rows(p_points_B, p_point_count_B, corner_B);
	sat_clip_face_rows(rows_A, p_point_count_A, corner_B, p_point_count_B, p_callback);
}
// The face BoxShapeSW::get_supports gives for p_direction, its four corners
// a lane each in the same order with the same operations (a coordinate
// times a sign, the whole corner negated on the negative side); false when
// get_supports gives no face.
static inline bool sat_box_face4(const Vector3 &p_he, const Vector3 &p_direction, __m128 &r_x, __m128 &r_y, __m128 &r_z) {
	int i = 0;
	while (i < 3 && !(Math::abs(p_direction[i]) > BoxShapeSW::FACE_SUPPORT_THRESHOLD)) {
		i++;
	}
	if (i == 3) {
		return false;
	}
	const bool positive = p_direction[i] >= 0;
	const __m128 face = _mm_set1_ps(p_he[i]);
	// The corners' signs of the next coordinate and the one after it, the
	// negative side's taken the other way round.
	const __m128 along = _mm_mul_ps(_mm_set1_ps(p_he[i == 2 ? 0 : i + 1]), _mm_setr_ps(-1.0f, 1.0f, 1.0f, -1.0f));
	const __m128 across = _mm_mul_ps(_mm_set1_ps(p_he[i == 0 ? 2 : i - 1]), positive ? _mm_setr_ps(1.0f, 1.0f, -1.0f, -1.0f) : _mm_setr_ps(-1.0f, -1.0f, 1.0f, 1.0f));
	if (i == 0) {
		r_x = face;
		r_y = along;
		r_z = across;
	} else if (i == 1) {
		r_x = across;
		r_y = face;
		r_z = along;
	} else {
		r_x = along;
		r_y = across;
		r_z = face;
	}
	if (!positive) {
		const __m128 sign = _mm_set1_ps(-0.0f);
		r_x = _mm_xor_ps(r_x, sign);
		r_y = _mm_xor_ps(r_y, sign);
		r_z = _mm_xor_ps(r_z, sign);
	}
	return true;
}

// A face's four corners (x, y, z lanes) turned into the world
// (Transform::xform's sums in its order, a corner a lane) into closed rows.
template <int N>
static inline void sat_place_face4(const Transform &p_xform, __m128 p_x, __m128 p_y, __m128 p_z, real_t (*r_rows)[N]) {
	const Vector3 *e = p_xform.basis.elements;
	for (int r = 0; r < 3; r++) {
		const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[r][0]), p_x), _mm_mul_ps(_mm_set1_ps(e[r][1]), p_y)), _mm_mul_ps(_mm_set1_ps(e[r][2]), p_z));
		const __m128 placed = _mm_add_ps(sum, _mm_set1_ps(p_xform.origin[r]));
		_mm_store_ps(r_rows[r], placed);
		r_rows[r][4] = _mm_cvtss_f32(placed);
		_mm_storeu_ps(r_rows[r] + 5, _mm_setzero_ps());
	}
}
#else
static void _generate_contacts_face_face(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	// 16 points clipped by at most 16 side planes stay within 32.
	static const int max_clip = 32;

	Vector3 _clipbuf1[max_clip];
	Vector3 _clipbuf2[max_clip];
	Vector3 *clipbuf_src = _clipbuf1;
	Vector3 *clipbuf_dst = _clipbuf2;
	int clipbuf_len = p_point_count_A;

	for (int i = 0; i < p_point_count_A; i++) {
		clipbuf_src[i] = p_points_A[i];
	}

	Plane plane_B(p_points_B[0], p_points_B[1], p_points_B[2]);

	// Clip A's polygon by the side planes of B; their negative side is
	// inside B whichever way B winds.
	for (int i = 0; i < p_point_count_B; i++) {
		Vector3 edge0_B = p_points_B[i];
		Vector3 edge1_B = p_points_B[i + 1 == p_point_count_B ? 0 : i + 1];
		Vector3 clip_normal = sat_normalized((edge0_B - edge1_B).cross(plane_B.normal));
		Plane clip(edge0_B, clip_normal);

		int dst_idx = 0;
		bool edge = clipbuf_len == 2;

		// Each point's distance once: the segment from it and the one to it
		// both read it.
		real_t distances[max_clip];
		for (int j = 0; j < clipbuf_len; j++) {
			distances[j] = clip.distance_to(clipbuf_src[j]);
		}

		for (int j = 0; j < clipbuf_len; j++) {
			int j_n = j + 1 == clipbuf_len ? 0 : j + 1;

			Vector3 edge0_A = clipbuf_src[j];
			Vector3 edge1_A = clipbuf_src[j_n];

			real_t dist0 = distances[j];
			real_t dist1 = distances[j_n];

			if (dist0 <= 0) {
				ERR_FAIL_COND(dst_idx >= max_clip);
				clipbuf_dst[dst_idx++] = clipbuf_src[j];
			}

			// A segment is cut once, not again on its way back.
			if (dist0 * dist1 < 0 && (!edge || j == 0)) {
				ERR_FAIL_COND(dst_idx >= max_clip);
				Vector3 rel = edge1_A - edge0_A;
				real_t den = clip.normal.dot(rel);
				real_t dist = -dist0 / den; // dist0 is normal·edge0_A - d
				clipbuf_dst[dst_idx++] = edge0_A + rel * dist;
			}
		}

		SWAP(clipbuf_src, clipbuf_dst);
		clipbuf_len = dst_idx;
	}

	for (int i = 0; i < clipbuf_len; i++) {
		real_t d = plane_B.distance_to(clipbuf_src[i]);
		Vector3 closest_B = clipbuf_src[i] - plane_B.normal * d;

		if (p_callback->normal.dot(clipbuf_src[i]) >= p_callback->normal.dot(closest_B)) {
			continue; // not below B's surface along the normal
		}

		p_callback->call(clipbuf_src[i], closest_B);
	}
}
#endif

static void generate_contacts_from_supports(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	if (p_point_count_A <= 0 || p_point_count_B <= 0) {
		return; // a side with no feature has nothing to pair
	}

	if (p_point_count_A > p_point_count_B) {
		// The smaller set goes first; the normal follows the exchange.
		p_callback->swap = !p_callback->swap;
		p_callback->normal = -p_callback->normal;

		SWAP(p_point_count_A, p_point_count_B);
		SWAP(p_points_A, p_points_B);
	}

	int version_A = (p_point_count_A > 3 ? 3 : p_point_count_A) - 1;
	int version_B = (p_point_count_B > 3 ? 3 : p_point_count_B) - 1;

	static const GenerateContactsFunc generate_contacts_func_table[3][3] = {
		{
				_generate_contacts_point_point,
				_generate_contacts_point_edge,
				_generate_contacts_point_face,
		},
		{
				nullptr,
				_generate_contacts_edge_edge,
				_generate_contacts_face_face,
		},
		{
				nullptr,
				nullptr,
				_generate_contacts_face_face,
		}
	};

	GenerateContactsFunc contacts_func = generate_contacts_func_table[version_A][version_B];
	ERR_FAIL_COND(!contacts_func);
	contacts_func(p_points_A, p_point_count_A, p_points_B, p_point_count_B, p_callback);
}

} // namespace sat3d

void _generate_contacts_from_supports(const Vector3 *p_points_A, int p_point_count_A, const Vector3 *p_points_B, int p_point_count_B, _CollectorCallback *p_callback) {
	sat3d::generate_contacts_from_supports(p_points_A, p_point_count_A, p_points_B, p_point_count_B, p_callback);
}

namespace sat3d {

// ---- SatSide --------------------------------------------------------------

// One side of a pair call. Hulls and triangles are projected on every axis
// the pair tests; keeping their world points for the call saves the
// transform per point and axis, with the same products, so the same
// ranges, as the shape's own projection. Other kinds project through the
// shape, called directly rather than through the table.
template <class S>
class SatSide {
	static constexpr bool is_hull = std::is_same<S, ConvexPolygonShapeSW>::value;
	static constexpr bool is_face = std::is_same<S, FaceShapeSW>::value;
	static constexpr int max_points = is_hull ? 64 : (is_face ? 3 : 1);

	const S *shape = nullptr;
	const Transform *xform = nullptr;
	int point_count = 0; // 0: project through the shape

	union PointStore {
		PointStore() {}
		Vector3 at[max_points];
	} store;

public:
	inline void init(const S *p_shape, const Transform *p_xform) {
		shape = p_shape;
		xform = p_xform;
		if constexpr (std::is_same<S, ConvexPolygonShapeSW>::value) {
			const Vector<Vector3> &v = p_shape->get_mesh().vertices;
			int n = v.size();
			if (n <= max_points) {
				const Vector3 *p = v.ptr();
				for (int i = 0; i < n; i++) {
					store.at[i] = p_xform->xform(p[i]);
				}
				point_count = n;
			}
		} else if constexpr (std::is_same<S, FaceShapeSW>::value) {
			for (int i = 0; i < 3; i++) {
				store.at[i] = p_xform->xform(p_shape->vertex[i]);
			}
			point_count = 3;
		}
	}

	// The world points, for pair functions that need them too; null when
	// the side does not keep them.
	inline const Vector3 *points() const { return point_count ? store.at : nullptr; }

	// Always inline: a sphere or a box side is its shape's projection alone.
	inline __attribute__((always_inline)) void project(const Vector3 &p_axis, real_t &r_min, real_t &r_max) const {
		if ((is_hull || is_face) && point_count) {
			real_t mn = p_axis.dot(store.at[0]);
			real_t mx = mn;
			for (int i = 1; i < point_count; i++) {
				real_t d = p_axis.dot(store.at[i]);
				if (d > mx) {
					mx = d;
				}
				if (d < mn) {
					mn = d;
				}
			}
			r_min = mn;
			r_max = mx;
		} else {
			shape->S::project_range(p_axis, *xform, r_min, r_max);
		}
	}
};

// CapsuleShapeSW::get_supports and get_support with the capsule's own
// operations in their order, each point then placed by p_xform: a side of
// the core and the ball (two points) when the direction lies across the
// axis, else the one point. The threshold is the shape's own.
static constexpr double SAT_CAPSULE_SIDE = 0.0002;
static inline __attribute__((always_inline)) int sat_capsule_supports(const CapsuleShapeSW *p_capsule, const Transform &p_xform, const Vector3 &p_normal, Vector3 *r_points) {
	const real_t height = p_capsule->get_height(), radius = p_capsule->get_radius();
	if (Math::abs(p_normal.z) < SAT_CAPSULE_SIDE) {
		const Vector3 n = sat_normalized(Vector3(p_normal.x, p_normal.y, 0)) * radius;
		r_points[0] = p_xform.xform(n + Vector3(0, 0, height * 0.5));
		r_points[1] = p_xform.xform(n - Vector3(0, 0, height * 0.5));
		return 2;
	}
	Vector3 n = p_normal;
	const real_t h = (n.z > 0) ? height : -height;
	n *= radius;
	n.z += h * 0.5;
	r_points[0] = p_xform.xform(n);
	return 1;
}

// ---- SeparatorAxisTest ----------------------------------------------------

template <class ShapeA, class ShapeB, bool withMargin = false>
class SeparatorAxisTest {
	enum {
		max_supports = 16
	};
	union SupportStore {
		SupportStore() {}
		Vector3 at[max_supports];
	};

	const ShapeA *shape_A;
	const ShapeB *shape_B;
	const Transform *transform_A;
	const Transform *transform_B;
	real_t best_depth = 1e15;
	Vector3 best_axis;
	_CollectorCallback *callback;
	real_t margin_A;
	real_t margin_B;

	SatSide<ShapeA> side_A;
	SatSide<ShapeB> side_B;

public:
	inline bool test_previous_axis() {
		if (callback && callback->prev_axis && *callback->prev_axis != Vector3()) {
			return test_axis(*callback->prev_axis);
		}
		return true;
	}

	inline bool test_axis(const Vector3 &p_axis) {
		Vector3 axis;
		real_t dmin, dmax;
		if (!axis_overlaps(p_axis, axis, dmin, dmax)) {
			return false;
		}
		record_overlap(axis, dmin, dmax);
		return true;
	}

	// test_axis without the record: whether the ranges overlap on the axis
	// (a degenerate one replaced, the axis used given back), with B's range
	// taken about A's centre. A pair function that asks it first and
	// records it later reckons the axis once.
	inline bool axis_overlaps(const Vector3 &p_axis, Vector3 &r_axis, real_t &r_dmin, real_t &r_dmax) {
		Vector3 axis = p_axis;

		if (Math::abs(axis.x) < SAT_CMP_EPSILON_F &&
				Math::abs(axis.y) < SAT_CMP_EPSILON_F &&
				Math::abs(axis.z) < SAT_CMP_EPSILON_F) {
			// A degenerate axis: try the world vertical in its place.
			axis = Vector3(0.0, 1.0, 0.0);
		}

		real_t min_A, max_A, min_B, max_B;

		side_A.project(axis, min_A, max_A);
		side_B.project(axis, min_B, max_B);

		r_axis = axis;
		range_about_A(min_A, max_A, min_B, max_B, r_dmin, r_dmax);
		return !(r_dmin > 0.0 || r_dmax < 0.0);
	}

	// The rest of test_axis once both sides are projected on the axis (a
	// degenerate one already replaced).
	inline bool test_ranges(const Vector3 &axis, real_t min_A, real_t max_A, real_t min_B, real_t max_B) {
		real_t dmin, dmax;
		range_about_A(min_A, max_A, min_B, max_B, dmin, dmax);
		return test_overlap(axis, dmin, dmax);
	}

	// B's range about A's centre, widened by half of A's: its ends.
	inline void range_about_A(real_t min_A, real_t max_A, real_t min_B, real_t max_B, real_t &r_dmin, real_t &r_dmax) const {
		if constexpr (withMargin) {
			min_A -= margin_A;
			max_A += margin_A;
			min_B -= margin_B;
			max_B += margin_B;
		}

		min_B -= (max_A - min_A) * 0.5;
		max_B += (max_A - min_A) * 0.5;

		r_dmin = min_B - (min_A + max_A) * 0.5;
		r_dmax = max_B - (min_A + max_A) * 0.5;
	}

	// The rest of test_ranges once B's range is taken about A's centre:
	// dmin and dmax are its ends.
	inline bool test_overlap(const Vector3 &axis, real_t dmin, real_t dmax) {
		if (dmin > 0.0 || dmax < 0.0) {
			return false; // doesn't contain 0
		}
		record_overlap(axis, dmin, dmax);
		return true;
	}

	// The deepest overlap recorded so far (1e15 before any), and a new one
	// taken in its place.
	inline real_t get_best_depth() const { return best_depth; }
	inline void set_best(real_t p_depth, const Vector3 &p_axis) {
		best_depth = p_depth;
		best_axis = p_axis;
	}

	// The rest of test_overlap once the range is known to contain 0.
	inline void record_overlap(const Vector3 &axis, real_t dmin, real_t dmax) {
		// The overlap is the smaller distance to either end.
		dmin = Math::abs(dmin);

		if (dmax < dmin) {
			if (dmax < best_depth) {
				best_depth = dmax;
				best_axis = axis;
			}
		} else {
			if (dmin < best_depth) {
				best_depth = dmin;
				best_axis = -axis; // keep it pointing from B toward A
			}
		}
	}

	inline void generate_contacts() {
		if (best_axis == Vector3(0.0, 0.0, 0.0)) {
			return; // nothing was ever recorded
		}

		if (!callback->callback) {
			// Only whether they touch was asked.
			callback->collided = true;
			if (callback->prev_axis) {
				*callback->prev_axis = best_axis;
			}
			return;
		}

		// The support sets are left unset (the shapes write the points they
		// count, and only those are read): zeroing both tables of sixteen
		// took more than a sphere pair's own work. The shapes' own
		// get_supports are called directly, as their projections are.
#if defined(__SSE2__)
		if constexpr (std::is_same<ShapeA, BoxShapeSW>::value && std::is_same<ShapeB, BoxShapeSW>::value && !withMargin) {
			// Two bare boxes: face on face goes to the clipping with both
			// faces placed on lanes straight into its rows; the rest as
			// below.
			const Vector3 direction_A = sat_normalized(shape_sw_basis_xform_inv(transform_A->basis, -best_axis));
			const Vector3 direction_B = sat_normalized(shape_sw_basis_xform_inv(transform_B->basis, best_axis));
			SupportStore store_A, store_B;
			Vector3 *const supports_A = store_A.at;
			Vector3 *const supports_B = store_B.at;
			callback->normal = best_axis;
			if (callback->prev_axis) {
				*callback->prev_axis = best_axis;
			}
			__m128 ax, ay, az, bx, by, bz;
			if (sat_box_face4(shape_A->get_half_extents(), direction_A, ax, ay, az) && sat_box_face4(shape_B->get_half_extents(), direction_B, bx, by, bz)) {
				alignas(16) real_t rows_A[3][SAT_CLIP_ROW];
				alignas(16) real_t corner_B[3][SAT_FACE_ROW];
				sat_place_face4(*transform_A, ax, ay, az, rows_A);
				sat_place_face4(*transform_B, bx, by, bz, corner_B);
				sat_clip_face_rows(rows_A, 4, corner_B, 4, callback);
			} else {
				int support_count_A = 0, support_count_B = 0;
				shape_A->ShapeA::get_supports(direction_A, max_supports, supports_A, support_count_A);
				shape_B->ShapeB::get_supports(direction_B, max_supports, supports_B, support_count_B);
				for (int i = 0; i < support_count_A; i++) {
					supports_A[i] = transform_A->xform(supports_A[i]);
				}
				for (int i = 0; i < support_count_B; i++) {
					supports_B[i] = transform_B->xform(supports_B[i]);
				}
				generate_contacts_from_supports(supports_A, support_count_A, supports_B, support_count_B, callback);
			}
			callback->collided = true;
			return;
		}
#endif
		if constexpr (std::is_same<ShapeA, CapsuleShapeSW>::value && std::is_same<ShapeB, CapsuleShapeSW>::value) {
			// Two capsules: the supports made here and their pair sent
			// straight to its generator, each step the one below takes.
			Vector3 points_A[2], points_B[2];
			int count_A = sat_capsule_supports(shape_A, *transform_A, sat_normalized(shape_sw_basis_xform_inv(transform_A->basis, -best_axis)), points_A);
			if constexpr (withMargin) {
				for (int i = 0; i < count_A; i++) {
					points_A[i] += -best_axis * margin_A;
				}
			}
			int count_B = sat_capsule_supports(shape_B, *transform_B, sat_normalized(shape_sw_basis_xform_inv(transform_B->basis, best_axis)), points_B);
			if constexpr (withMargin) {
				for (int i = 0; i < count_B; i++) {
					points_B[i] += best_axis * margin_B;
				}
			}
			callback->normal = best_axis;
			if (callback->prev_axis) {
				*callback->prev_axis = best_axis;
			}
			const Vector3 *first = points_A, *second = points_B;
			if (count_A > count_B) {
				// The smaller set goes first; the normal follows the exchange.
				callback->swap = !callback->swap;
				callback->normal = -callback->normal;
				SWAP(count_A, count_B);
				SWAP(first, second);
			}
			if (count_A == 2) {
				_generate_contacts_edge_edge(first, 2, second, 2, callback);
			} else if (count_B == 2) {
				_generate_contacts_point_edge(first, 1, second, 2, callback);
			} else {
				_generate_contacts_point_point(first, 1, second, 1, callback);
			}
			callback->collided = true;
			return;
		}
		int support_count_A = 0;
		SupportStore store_A;
		Vector3 *const supports_A = store_A.at;
		shape_A->ShapeA::get_supports(sat_normalized(shape_sw_basis_xform_inv(transform_A->basis, -best_axis)), max_supports, supports_A, support_count_A);
		for (int i = 0; i < support_count_A; i++) {
			supports_A[i] = transform_A->xform(supports_A[i]);
		}

		if constexpr (withMargin) {
			for (int i = 0; i < support_count_A; i++) {
				supports_A[i] += -best_axis * margin_A;
			}
		}

		int support_count_B = 0;
		SupportStore store_B;
		Vector3 *const supports_B = store_B.at;
		shape_B->ShapeB::get_supports(sat_normalized(shape_sw_basis_xform_inv(transform_B->basis, best_axis)), max_supports, supports_B, support_count_B);
		for (int i = 0; i < support_count_B; i++) {
			supports_B[i] = transform_B->xform(supports_B[i]);
		}

		if constexpr (withMargin) {
			for (int i = 0; i < support_count_B; i++) {
				supports_B[i] += best_axis * margin_B;
			}
		}

		callback->normal = best_axis;
		if (callback->prev_axis) {
			*callback->prev_axis = best_axis;
		}
		generate_contacts_from_supports(supports_A, support_count_A, supports_B, support_count_B, callback);

		callback->collided = true;
	}

	static constexpr bool with_margin = withMargin;

	// The world points of a hull or triangle side, when it keeps them.
	inline const Vector3 *world_points_A() const { return side_A.points(); }
	inline const Vector3 *world_points_B() const { return side_B.points(); }

	SeparatorAxisTest(const ShapeA *p_shape_A, const Transform &p_transform_a, const ShapeB *p_shape_B, const Transform &p_transform_b, _CollectorCallback *p_callback, real_t p_margin_A = 0, real_t p_margin_B = 0) {
		shape_A = p_shape_A;
		shape_B = p_shape_B;
		transform_A = &p_transform_a;
		transform_B = &p_transform_b;
		callback = p_callback;
		margin_A = p_margin_A;
		margin_B = p_margin_B;
		side_A.init(p_shape_A, &p_transform_a);
		side_B.init(p_shape_B, &p_transform_b);
	}
};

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

// Margin axes of two polytopes given as for sat_box_margin_axes: vertex
// against vertex, A's edge lines against B's vertices, then B's edge lines
// against A's vertices.
template <class Separator, class PointA, class EdgeA, class PointB, class EdgeB>
static inline bool sat_polytope_margin_axes(Separator &p_separator, int p_point_count_A, PointA p_point_A, int p_edge_count_A, EdgeA p_edge_A, int p_point_count_B, PointB p_point_B, int p_edge_count_B, EdgeB p_edge_B) {
	for (int i = 0; i < p_point_count_A; i++) {
		Vector3 va = p_point_A(i);

		for (int j = 0; j < p_point_count_B; j++) {
			if (!p_separator.test_axis((va - p_point_B(j)).normalized())) {
				return false;
			}
		}
	}

	for (int i = 0; i < p_edge_count_A; i++) {
		Vector3 e1, e2;
		p_edge_A(i, e1, e2);
		Vector3 n = (e2 - e1);

		for (int j = 0; j < p_point_count_B; j++) {
			if (!p_separator.test_axis((e1 - p_point_B(j)).cross(n).cross(n).normalized())) {
				return false;
			}
		}
	}

	for (int i = 0; i < p_edge_count_B; i++) {
		Vector3 e1, e2;
		p_edge_B(i, e1, e2);
		Vector3 n = (e2 - e1);

		for (int j = 0; j < p_point_count_A; j++) {
			if (!p_separator.test_axis((e1 - p_point_A(j)).cross(n).cross(n).normalized())) {
				return false;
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

// The record a pair function reports through, nothing found yet.
static inline _CollectorCallback sat_collector(CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap, Vector3 *r_prev_axis) {
	_CollectorCallback callback;
	callback.callback = p_result_callback;
	callback.swap = p_swap;
	callback.userdata = p_userdata;
	callback.collided = false;
	callback.prev_axis = r_prev_axis;
	callback.normal = Vector3();
	return callback;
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

// Three cross products a x b of four lanes each, with Vector3::cross's
// operations in its order in every lane.
static inline void sat_cross4(__m128 p_ax, __m128 p_ay, __m128 p_az, __m128 p_bx, __m128 p_by, __m128 p_bz, __m128 &r_x, __m128 &r_y, __m128 &r_z) {
	r_x = _mm_sub_ps(_mm_mul_ps(p_ay, p_bz), _mm_mul_ps(p_az, p_by));
	r_y = _mm_sub_ps(_mm_mul_ps(p_az, p_bx), _mm_mul_ps(p_ax, p_bz));
	r_z = _mm_sub_ps(_mm_mul_ps(p_ax, p_by), _mm_mul_ps(p_ay, p_bx));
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

#if defined(__SSE2__)
// A capsule and its placement on every lane, taken once a pair call. The
// loops over rows and sets of axes here are unrolled: left rolled, the
// compiler kept each row's lanes in memory and looped over them.
struct SatCapsuleLanes {
	__m128 e[3][3]; // the basis' elements
	__m128 origin[3];
	__m128 half_height, radius;

	// False when half the height is no float (far below any size a body
	// has): the double steps of project_range are then not the float ones.
	inline bool init(const CapsuleShapeSW *p_capsule, const Transform &p_xform) {
#pragma GCC unroll 4
		for (int r = 0; r < 3; r++) {
#pragma GCC unroll 4
			for (int c = 0; c < 3; c++) {
				e[r][c] = _mm_set1_ps(p_xform.basis.elements[r][c]);
			}
			origin[r] = _mm_set1_ps(p_xform.origin[r]);
		}
		const double half = double(p_capsule->get_height()) * 0.5;
		half_height = _mm_set1_ps(float(half));
		radius = _mm_set1_ps(p_capsule->get_radius());
		return double(float(half)) == half;
	}

	// CapsuleShapeSW::project_range on N sets of four axes at once, each
	// lane the same steps in the same order: the axis taken into the
	// capsule's frame and normalised, the end it leans to, the ball's point
	// out along it and the opposite one, both placed in the world and
	// projected on the axis. The sets are interleaved, their chains of
	// roots and divisions independent.
	template <int N>
	inline __attribute__((always_inline)) void project(const __m128 *p_x, const __m128 *p_y, const __m128 *p_z, __m128 *r_min, __m128 *r_max) const {
		__m128 nx[N], ny[N], nz[N];
#pragma GCC unroll 4
		for (int k = 0; k < N; k++) {
			nx[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e[0][0], p_x[k]), _mm_mul_ps(e[1][0], p_y[k])), _mm_mul_ps(e[2][0], p_z[k]));
			ny[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e[0][1], p_x[k]), _mm_mul_ps(e[1][1], p_y[k])), _mm_mul_ps(e[2][1], p_z[k]));
			nz[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e[0][2], p_x[k]), _mm_mul_ps(e[1][2], p_y[k])), _mm_mul_ps(e[2][2], p_z[k]));
		}
#pragma GCC unroll 4
		for (int k = 0; k < N; k++) {
			sat_normalized4(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx[k], nx[k]), _mm_mul_ps(ny[k], ny[k])), _mm_mul_ps(nz[k], nz[k])), nx[k], ny[k], nz[k]);
		}

		// n.z·radius + ±height·0.5 taken in double and rounded to a float
		// is the float sum, half the height being a float.
		const __m128 sign = _mm_set1_ps(-0.0f);
#pragma GCC unroll 4
		for (int k = 0; k < N; k++) {
			const __m128 up = _mm_cmpgt_ps(nz[k], _mm_setzero_ps());
			const __m128 h = _mm_xor_ps(half_height, _mm_andnot_ps(up, sign));
			nx[k] = _mm_mul_ps(nx[k], radius);
			ny[k] = _mm_mul_ps(ny[k], radius);
			nz[k] = _mm_add_ps(_mm_mul_ps(nz[k], radius), h);
		}

// Row r of the placement: ((e[r][0]·x + e[r][1]·y) + e[r][2]·z) + origin[r].
// The opposite point's products and sums are the same ones negated
// (rounding is symmetric), so its row is origin[r] less the sum.
#pragma GCC unroll 4
		for (int k = 0; k < N; k++) {
			__m128 p[3], q[3];
#pragma GCC unroll 4
			for (int r = 0; r < 3; r++) {
				const __m128 row = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e[r][0], nx[k]), _mm_mul_ps(e[r][1], ny[k])), _mm_mul_ps(e[r][2], nz[k]));
				p[r] = _mm_add_ps(row, origin[r]);
				q[r] = _mm_sub_ps(origin[r], row);
			}
			r_max[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x[k], p[0]), _mm_mul_ps(p_y[k], p[1])), _mm_mul_ps(p_z[k], p[2]));
			r_min[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x[k], q[0]), _mm_mul_ps(p_y[k], q[1])), _mm_mul_ps(p_z[k], q[2]));
		}
	}
};

// N sets of four axes normalised, a degenerate one replaced by the world
// vertical as test_axis does, both capsules projected on them and B's
// range taken about A's centre as range_about_A takes it. Gives the lanes
// whose ranges are apart (of all sets together), and each lane's overlap
// as record_overlap reckons it: the smaller distance to either end and the
// axis turned toward A.
template <bool withMargin, int N>
static inline __attribute__((always_inline)) int sat_capsule_overlap4(const SatCapsuleLanes &p_A, const SatCapsuleLanes &p_B, real_t p_margin_A, real_t p_margin_B, __m128 *ax, __m128 *ay, __m128 *az, real_t *r_depth, real_t *r_x, real_t *r_y, real_t *r_z, __m128 p_keep_last = _mm_setzero_ps()) {
	const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
	const __m128 eps = _mm_set1_ps(SAT_CMP_EPSILON_F);
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		const __m128 raw_x = ax[k], raw_y = ay[k], raw_z = az[k];
		sat_normalized4(_mm_add_ps(_mm_add_ps(_mm_mul_ps(ax[k], ax[k]), _mm_mul_ps(ay[k], ay[k])), _mm_mul_ps(az[k], az[k])), ax[k], ay[k], az[k]);
		if (k == N - 1) {
			// The lanes of p_keep_last are tested as given (the previous
			// axis).
			ax[k] = _mm_or_ps(_mm_and_ps(p_keep_last, raw_x), _mm_andnot_ps(p_keep_last, ax[k]));
			ay[k] = _mm_or_ps(_mm_and_ps(p_keep_last, raw_y), _mm_andnot_ps(p_keep_last, ay[k]));
			az[k] = _mm_or_ps(_mm_and_ps(p_keep_last, raw_z), _mm_andnot_ps(p_keep_last, az[k]));
		}
		const __m128 tiny = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_and_ps(ax[k], abs_mask), eps), _mm_cmplt_ps(_mm_and_ps(ay[k], abs_mask), eps)), _mm_cmplt_ps(_mm_and_ps(az[k], abs_mask), eps));
		ax[k] = _mm_andnot_ps(tiny, ax[k]);
		ay[k] = _mm_or_ps(_mm_andnot_ps(tiny, ay[k]), _mm_and_ps(tiny, _mm_set1_ps(1.0f)));
		az[k] = _mm_andnot_ps(tiny, az[k]);
	}

	__m128 min_A[N], max_A[N], min_B[N], max_B[N];
	p_A.project<N>(ax, ay, az, min_A, max_A);
	p_B.project<N>(ax, ay, az, min_B, max_B);

	int apart = 0;
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		if constexpr (withMargin) {
			const __m128 margin_A = _mm_set1_ps(p_margin_A), margin_B = _mm_set1_ps(p_margin_B);
			min_A[k] = _mm_sub_ps(min_A[k], margin_A);
			max_A[k] = _mm_add_ps(max_A[k], margin_A);
			min_B[k] = _mm_sub_ps(min_B[k], margin_B);
			max_B[k] = _mm_add_ps(max_B[k], margin_B);
		}
		// B's ends less half of A's width and centre, taken in double and
		// rounded to floats: the float differences wherever the halves are
		// exact, which is all but widths and centres below 2^-125.
		const __m128 width_A = _mm_sub_ps(max_A[k], min_A[k]);
		const __m128 centre_A = _mm_add_ps(min_A[k], max_A[k]);
		const __m128 half_width = _mm_mul_ps(width_A, _mm_set1_ps(0.5f));
		const __m128 half_centre = _mm_mul_ps(centre_A, _mm_set1_ps(0.5f));
		__m128 dmin, dmax;
		if (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_add_ps(half_width, half_width), width_A), _mm_cmpeq_ps(_mm_add_ps(half_centre, half_centre), centre_A))) == 0xF) {
			dmin = _mm_sub_ps(_mm_sub_ps(min_B[k], half_width), half_centre);
			dmax = _mm_sub_ps(_mm_add_ps(max_B[k], half_width), half_centre);
		} else {
			dmin = sat_sub_half_in_double(sat_sub_half_in_double(min_B[k], width_A), centre_A);
			dmax = sat_sub_half_in_double(sat_add_half_in_double(max_B[k], width_A), centre_A);
		}

		const __m128 sign = _mm_set1_ps(-0.0f);
		const __m128 dmin_abs = _mm_and_ps(dmin, abs_mask);
		const __m128 take_max = _mm_cmplt_ps(dmax, dmin_abs);
		const __m128 turn = _mm_andnot_ps(take_max, sign);
		_mm_storeu_ps(r_depth + 4 * k, _mm_or_ps(_mm_and_ps(take_max, dmax), _mm_andnot_ps(take_max, dmin_abs)));
		_mm_storeu_ps(r_x + 4 * k, _mm_xor_ps(ax[k], turn));
		_mm_storeu_ps(r_y + 4 * k, _mm_xor_ps(ay[k], turn));
		_mm_storeu_ps(r_z + 4 * k, _mm_xor_ps(az[k], turn));
		apart |= _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(dmin, _mm_setzero_ps()), _mm_cmplt_ps(dmax, _mm_setzero_ps())));
	}
	return apart;
}
#endif

template <bool withMargin>
static void _collision_capsule_capsule(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const CapsuleShapeSW *capsule_A = static_cast<const CapsuleShapeSW *>(p_a);
	const CapsuleShapeSW *capsule_B = static_cast<const CapsuleShapeSW *>(p_b);

	SeparatorAxisTest<CapsuleShapeSW, CapsuleShapeSW, withMargin> separator(capsule_A, p_transform_a, capsule_B, p_transform_b, p_collector, p_margin_a, p_margin_b);

	// some values
	Vector3 capsule_A_axis = p_transform_a.basis.get_axis(2) * (capsule_A->get_height() * 0.5);
	Vector3 capsule_B_axis = p_transform_b.basis.get_axis(2) * (capsule_B->get_height() * 0.5);

	Vector3 capsule_A_ball_1 = p_transform_a.origin + capsule_A_axis;
	Vector3 capsule_A_ball_2 = p_transform_a.origin - capsule_A_axis;
	Vector3 capsule_B_ball_1 = p_transform_b.origin + capsule_B_axis;
	Vector3 capsule_B_ball_2 = p_transform_b.origin - capsule_B_axis;

#if defined(__SSE2__)
	{
		// The same axes, four on lanes at a time and recorded in the same
		// order:
		// balls-balls A1 - B1, A1 - B2, A2 - B1, A2 - B2; edges-balls the
		// first two crossed twice with A's axis, B1 - A1 and B1 - A2 twice
		// with B's; the edges, A's axis crossed with B's, on every lane.
		SatCapsuleLanes lanes_A, lanes_B;
		const bool exact_A = lanes_A.init(capsule_A, p_transform_a);
		if (exact_A & lanes_B.init(capsule_B, p_transform_b)) {
			const Vector3 &ua = capsule_A_axis, &ub = capsule_B_axis;
			const Vector3 &oa = p_transform_a.origin, &ob = p_transform_b.origin;
			__m128 ax[2], ay[2], az[2];
			const __m128 u_x = _mm_setr_ps(ua.x, ua.x, ub.x, ub.x);
			const __m128 u_y = _mm_setr_ps(ua.y, ua.y, ub.y, ub.y);
			const __m128 u_z = _mm_setr_ps(ua.z, ua.z, ub.z, ub.z);
			// The balls made on lanes with the same sums: ends1 is A1 A1 B1
			// B1, ends2 B1 B2 A1 A2 (an origin less the axis is the origin plus
			// the negated axis).
			const __m128 odd = _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f);
			__m128 ends1[3], ends2[3];
			{
				const __m128 o[3] = { _mm_setr_ps(oa.x, oa.x, ob.x, ob.x), _mm_setr_ps(oa.y, oa.y, ob.y, ob.y), _mm_setr_ps(oa.z, oa.z, ob.z, ob.z) };
				const __m128 u[3] = { u_x, u_y, u_z };
#pragma GCC unroll 4
				for (int c = 0; c < 3; c++) {
					ends1[c] = _mm_add_ps(o[c], u[c]);
					ends2[c] = _mm_add_ps(_mm_shuffle_ps(o[c], o[c], _MM_SHUFFLE(1, 0, 3, 2)), _mm_xor_ps(_mm_shuffle_ps(u[c], u[c], _MM_SHUFFLE(1, 0, 3, 2)), odd));
				}
			}
			const __m128 eb_x = _mm_sub_ps(ends1[0], ends2[0]);
			const __m128 eb_y = _mm_sub_ps(ends1[1], ends2[1]);
			const __m128 eb_z = _mm_sub_ps(ends1[2], ends2[2]);
			__m128 c_x, c_y, c_z;
			sat_cross4(eb_x, eb_y, eb_z, u_x, u_y, u_z, c_x, c_y, c_z);
			sat_cross4(c_x, c_y, c_z, u_x, u_y, u_z, ax[0], ay[0], az[0]);

			// A pair apart on any axis is apart, whichever axis the one at a
			// time order would have stopped on, and nothing of the tests
			// before it is kept: the edge-ball axes first, which find most
			// pairs apart, then the balls' four and the edges' one. The
			// overlaps are taken in the axes' order below. Lanes: 0-3 the
			// balls, 4-7 the edge-ball axes, 8 the edges, 9 the previous.
			real_t depth[16], x[16], y[16], z[16];
			if (sat_capsule_overlap4<withMargin, 1>(lanes_A, lanes_B, p_margin_a, p_margin_b, ax, ay, az, depth + 4, x + 4, y + 4, z + 4)) {
				return;
			}

			// A1 A1 A2 A2 less B1 B2 B1 B2, both taken from ends2.
			ax[0] = _mm_sub_ps(_mm_unpackhi_ps(ends2[0], ends2[0]), _mm_movelh_ps(ends2[0], ends2[0]));
			ay[0] = _mm_sub_ps(_mm_unpackhi_ps(ends2[1], ends2[1]), _mm_movelh_ps(ends2[1], ends2[1]));
			az[0] = _mm_sub_ps(_mm_unpackhi_ps(ends2[2], ends2[2]), _mm_movelh_ps(ends2[2], ends2[2]));
			sat_cross4(_mm_set1_ps(ua.x), _mm_set1_ps(ua.y), _mm_set1_ps(ua.z), _mm_set1_ps(ub.x), _mm_set1_ps(ub.y), _mm_set1_ps(ub.z), ax[1], ay[1], az[1]);
			// The previous axis, when there is one, rides in the edges'
			// spare lanes, as given: it is the first recorded.
			const bool previous = p_collector && p_collector->prev_axis && *p_collector->prev_axis != Vector3();
			__m128 keep = _mm_setzero_ps();
			if (previous) {
				const Vector3 &pa = *p_collector->prev_axis;
				keep = _mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, -1));
				ax[1] = _mm_or_ps(_mm_and_ps(keep, _mm_set1_ps(pa.x)), _mm_andnot_ps(keep, ax[1]));
				ay[1] = _mm_or_ps(_mm_and_ps(keep, _mm_set1_ps(pa.y)), _mm_andnot_ps(keep, ay[1]));
				az[1] = _mm_or_ps(_mm_and_ps(keep, _mm_set1_ps(pa.z)), _mm_andnot_ps(keep, az[1]));
			}
			// The balls' set goes to lanes 0-3 and the edges' to 8-11: the
			// call writes them 8 apart.
			real_t bb_depth[8], bb_x[8], bb_y[8], bb_z[8];
			if (sat_capsule_overlap4<withMargin, 2>(lanes_A, lanes_B, p_margin_a, p_margin_b, ax, ay, az, bb_depth, bb_x, bb_y, bb_z, keep)) {
				return;
			}
			// The deepest overlap in the axes' order, the first of equals
			// kept: a lane counts when below the best so far (a NaN never
			// does); the least of those, then the first lane holding it in
			// the order previous, balls, edge-ball axes, edges.
			const real_t best0 = separator.get_best_depth();
			const __m128 best_v = _mm_set1_ps(best0);
			const __m128 d_bb = _mm_loadu_ps(bb_depth), d_eb = _mm_loadu_ps(depth + 4), d_ed = _mm_loadu_ps(bb_depth + 4);
			const __m128 use_ed = previous ? _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0)) : _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0));
			const __m128 ok_bb = _mm_cmplt_ps(d_bb, best_v), ok_eb = _mm_cmplt_ps(d_eb, best_v), ok_ed = _mm_and_ps(use_ed, _mm_cmplt_ps(d_ed, best_v));
			const int any = _mm_movemask_ps(_mm_or_ps(_mm_or_ps(ok_bb, ok_eb), ok_ed));
			if (any) {
				const __m128 v_bb = _mm_or_ps(_mm_and_ps(ok_bb, d_bb), _mm_andnot_ps(ok_bb, best_v));
				const __m128 v_eb = _mm_or_ps(_mm_and_ps(ok_eb, d_eb), _mm_andnot_ps(ok_eb, best_v));
				const __m128 v_ed = _mm_or_ps(_mm_and_ps(ok_ed, d_ed), _mm_andnot_ps(ok_ed, best_v));
				__m128 m = _mm_min_ps(_mm_min_ps(v_bb, v_eb), v_ed);
				m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
				m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
				const int e_bb = _mm_movemask_ps(_mm_and_ps(ok_bb, _mm_cmpeq_ps(d_bb, m)));
				const int e_eb = _mm_movemask_ps(_mm_and_ps(ok_eb, _mm_cmpeq_ps(d_eb, m)));
				const int e_ed = _mm_movemask_ps(_mm_and_ps(ok_ed, _mm_cmpeq_ps(d_ed, m)));
				const real_t *bd, *bx, *by, *bz;
				int bi;
				if (e_ed & 2) {
					bd = bb_depth, bx = bb_x, by = bb_y, bz = bb_z, bi = 5;
				} else if (e_bb) {
					bd = bb_depth, bx = bb_x, by = bb_y, bz = bb_z, bi = __builtin_ctz(e_bb);
				} else if (e_eb) {
					bd = depth, bx = x, by = y, bz = z, bi = 4 + __builtin_ctz(e_eb);
				} else {
					bd = bb_depth, bx = bb_x, by = bb_y, bz = bb_z, bi = 4;
				}
				separator.set_best(bd[bi], Vector3(bx[bi], by[bi], bz[bi]));
			}
			separator.generate_contacts();
			return;
		}
	}
#endif

	if (!separator.test_previous_axis()) {
		return;
	}

	// balls-balls
	if (!separator.test_axis((capsule_A_ball_1 - capsule_B_ball_1).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_A_ball_1 - capsule_B_ball_2).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_A_ball_2 - capsule_B_ball_1).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_A_ball_2 - capsule_B_ball_2).normalized())) {
		return;
	}

	// edges-balls
	if (!separator.test_axis((capsule_A_ball_1 - capsule_B_ball_1).cross(capsule_A_axis).cross(capsule_A_axis).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_A_ball_1 - capsule_B_ball_2).cross(capsule_A_axis).cross(capsule_A_axis).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_B_ball_1 - capsule_A_ball_1).cross(capsule_B_axis).cross(capsule_B_axis).normalized())) {
		return;
	}
	if (!separator.test_axis((capsule_B_ball_1 - capsule_A_ball_2).cross(capsule_B_axis).cross(capsule_B_axis).normalized())) {
		return;
	}

	// edges
	if (!separator.test_axis(capsule_A_axis.cross(capsule_B_axis).normalized())) {
		return;
	}

	separator.generate_contacts();
}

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
static void _collision_convex_polygon_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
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

bool sat_capsule_pair_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, Vector3 *r_prev_axis) {
	// As calculate_penetration sets it up for two capsules: no swap, no
	// margin.
	_CollectorCallback callback = sat3d::sat_collector(p_result_callback, p_userdata, false, r_prev_axis);
	sat3d::_collision_capsule_capsule<false>(p_shape_A, p_transform_A, p_shape_B, p_transform_B, &callback, 0, 0);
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
