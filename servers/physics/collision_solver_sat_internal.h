/*************************************************************************/
/*  collision_solver_sat_internal.h                                      */
/*************************************************************************/
// What the 3D pair functions share, for the units they are split into
// (collision_solver_sat.cpp, collision_solver_sat_capsule.cpp,
// collision_solver_sat_hull.cpp): the contact generators, SatSide,
// SeparatorAxisTest and the lane helpers. Each unit is compiled on its
// own, so a change to the capsule or the hull pair function no longer
// moves what the compiler inlines in the others.
#ifndef VARLO_SERVERS_PHYSICS_COLLISION_SOLVER_SAT_INTERNAL_H
#define VARLO_SERVERS_PHYSICS_COLLISION_SOLVER_SAT_INTERNAL_H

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

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Double: the single-precision squared length is widened to compare.
static constexpr double SAT_EDGE_SKIP = 0.00001;
// Below this on every component an axis counts as zero; also the parallel
// test of two edges.
static constexpr double SAT_CMP_EPSILON = 0.00001;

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

// Geometry::get_closest_point_to_segment_uncapped's steps in their order,
// inline: the capsule pair's contacts hand it the points they have just
// made, which the call took back through memory. The length's root in
// single precision, as sat_normalized takes it (the same bits).
static inline __attribute__((always_inline)) Vector3 sat_closest_on_line(const Vector3 &p_point, const Vector3 *p_segment) {
	Vector3 p = p_point - p_segment[0];
	Vector3 n = p_segment[1] - p_segment[0];
	real_t l = std::sqrt(n.length_squared());
	if (l < 1e-10) {
		return p_segment[0]; // the segment is a point
	}
	n = n / l;
	real_t d = n.dot(p);
	return p_segment[0] + n * d;
}

// _generate_contacts_edge_edge for the capsule pair's two sides, inline
// with the closest point's steps: the edges that are not parallel (the
// parallel ones, rare, take the shared function).
static inline __attribute__((always_inline)) void sat_capsule_edge_edge(const Vector3 *p_points_A, const Vector3 *p_points_B, _CollectorCallback *p_callback) {
	Vector3 rel_A = p_points_A[1] - p_points_A[0];
	Vector3 rel_B = p_points_B[1] - p_points_B[0];

	Vector3 c = rel_A.cross(rel_B).cross(rel_B);

	if (Math::abs(rel_A.dot(c)) < SAT_CMP_EPSILON) {
		_generate_contacts_edge_edge(p_points_A, 2, p_points_B, 2, p_callback);
		return;
	}

	real_t d = (c.dot(p_points_B[0]) - p_points_A[0].dot(c)) / rel_A.dot(c);

	if (d < 0.0) {
		d = 0.0;
	} else if (d > 1.0) {
		d = 1.0;
	}

	Vector3 closest_A = p_points_A[0] + rel_A * d;
	Vector3 closest_B = sat_closest_on_line(closest_A, p_points_B);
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
// axis, else the one point. The threshold is the shape's own; p_side is
// the test of it (sat_capsule_side), which a caller may have made before.
static constexpr double SAT_CAPSULE_SIDE = 0.0002;
static inline __attribute__((always_inline)) bool sat_capsule_side(real_t p_normal_z) {
	return Math::abs(p_normal_z) < SAT_CAPSULE_SIDE;
}
static inline __attribute__((always_inline)) int sat_capsule_supports(const CapsuleShapeSW *p_capsule, const Transform &p_xform, const Vector3 &p_normal, bool p_side, Vector3 *r_points) {
	const real_t height = p_capsule->get_height(), radius = p_capsule->get_radius();
	if (p_side) {
		const Vector3 n = sat_normalized(Vector3(p_normal.x, p_normal.y, 0)) * radius;
		r_points[0] = p_xform.xform(n + Vector3(0, 0, height * 0.5));
		r_points[1] = p_xform.xform(n - Vector3(0, 0, height * 0.5));
		return 2;
	}
	Vector3 n = p_normal;
#if defined(__SSE2__)
	// The height's sign without a branch: n.z leans either way as often,
	// and a branch on it is missed every other call. Negating is flipping
	// the sign bit, and a NaN n.z takes the negated height, as the
	// comparison gives.
	const __m128 flip = _mm_andnot_ps(_mm_cmpgt_ss(_mm_set_ss(n.z), _mm_setzero_ps()), _mm_set_ss(-0.0f));
	const real_t h = _mm_cvtss_f32(_mm_xor_ps(_mm_set_ss(height), flip));
#else
	const real_t h = (n.z > 0) ? height : -height;
#endif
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

	// Whether contacts are to be made: false when nothing was ever
	// recorded, or when only whether they touch was asked (then answered).
	inline __attribute__((always_inline)) bool contacts_wanted() {
		if (best_axis == Vector3(0.0, 0.0, 0.0)) {
			return false; // nothing was ever recorded
		}

		if (!callback->callback) {
			// Only whether they touch was asked.
			callback->collided = true;
			if (callback->prev_axis) {
				*callback->prev_axis = best_axis;
			}
			return false;
		}
		return true;
	}

	// Two capsules: the supports made here and their pair sent straight to
	// its generator, each step the general path takes.
	inline __attribute__((always_inline)) void capsule_contacts(const Vector3 &p_direction_A, bool p_side_A, const Vector3 &p_direction_B, bool p_side_B) {
		Vector3 points_A[2], points_B[2];
		int count_A = sat_capsule_supports(shape_A, *transform_A, p_direction_A, p_side_A, points_A);
		if constexpr (withMargin) {
			for (int i = 0; i < count_A; i++) {
				points_A[i] += -best_axis * margin_A;
			}
		}
		int count_B = sat_capsule_supports(shape_B, *transform_B, p_direction_B, p_side_B, points_B);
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
			sat_capsule_edge_edge(first, second, callback);
		} else if (count_B == 2) {
			callback->call(first[0], sat_closest_on_line(first[0], second));
		} else {
			_generate_contacts_point_point(first, 1, second, 1, callback);
		}
		callback->collided = true;
	}

	// Two capsules' contacts where the caller already knows whether each
	// one's support is a side (sat_capsule_side of the z of the directions
	// generate_contacts takes): those branches then need no root nor
	// division to be decided.
	inline void generate_capsule_contacts(bool p_side_A, bool p_side_B) {
		if (!contacts_wanted()) {
			return;
		}
		const Vector3 direction_A = sat_normalized(shape_sw_basis_xform_inv(transform_A->basis, -best_axis));
		const Vector3 direction_B = sat_normalized(shape_sw_basis_xform_inv(transform_B->basis, best_axis));
		capsule_contacts(direction_A, p_side_A, direction_B, p_side_B);
	}

	// The same with the directions themselves made by the caller, to the
	// bits generate_contacts would make them.
	inline void generate_capsule_contacts(const Vector3 &p_direction_A, bool p_side_A, const Vector3 &p_direction_B, bool p_side_B) {
		if (!contacts_wanted()) {
			return;
		}
		capsule_contacts(p_direction_A, p_side_A, p_direction_B, p_side_B);
	}

	inline void generate_contacts() {
		if (!contacts_wanted()) {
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
			const Vector3 direction_A = sat_normalized(shape_sw_basis_xform_inv(transform_A->basis, -best_axis));
			const Vector3 direction_B = sat_normalized(shape_sw_basis_xform_inv(transform_B->basis, best_axis));
			capsule_contacts(direction_A, sat_capsule_side(direction_A.z), direction_B, sat_capsule_side(direction_B.z));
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

#if defined(__SSE2__)
// Three cross products a x b of four lanes each, with Vector3::cross's
// operations in its order in every lane.
static inline void sat_cross4(__m128 p_ax, __m128 p_ay, __m128 p_az, __m128 p_bx, __m128 p_by, __m128 p_bz, __m128 &r_x, __m128 &r_y, __m128 &r_z) {
	r_x = _mm_sub_ps(_mm_mul_ps(p_ay, p_bz), _mm_mul_ps(p_az, p_by));
	r_y = _mm_sub_ps(_mm_mul_ps(p_az, p_bx), _mm_mul_ps(p_ax, p_bz));
	r_z = _mm_sub_ps(_mm_mul_ps(p_ax, p_by), _mm_mul_ps(p_ay, p_bx));
}
#endif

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

// Margin axes of two polytopes, each given by p_point(i) (world vertices)
// and p_edge(e, a, b) (world edge ends): vertex against vertex, A's edge
// lines against B's vertices, then B's edge lines against A's vertices.
// False as soon as one separates.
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

// Two hulls' pair function, in collision_solver_sat_hull.cpp.
template <bool withMargin>
void _collision_convex_polygon_convex_polygon(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b);

// The two capsules' pair function, in collision_solver_sat_capsule.cpp.
template <bool withMargin>
void _collision_capsule_capsule(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b);

} // namespace sat3d

#endif // VARLO_SERVERS_PHYSICS_COLLISION_SOLVER_SAT_INTERNAL_H
