/*************************************************************************/
/*  collision_solver_sat_capsule.cpp                                     */
/*************************************************************************/
// The two capsules' pair function: their nine axes on lanes, then the
// contacts of the deepest. A unit of its own, so that its code and the
// other pair functions' are compiled apart.
#include "servers/physics/collision_solver_sat_internal.h"

#if SAT_HAS_AVX_BUILD
#include <immintrin.h>
#endif

bool sat_3d_avx_paths = sat_cpu_has_avx();

namespace sat3d {

#if defined(__SSE2__)
// The lane steps below are written once, in the compiler's own vector
// operators, for four lanes (__m128, the base build) and for eight
// (SatF8, the AVX build); these helpers are the few steps that differ by
// width. They take and give vectors by reference: an eight-lane vector by
// value would take another calling convention without AVX.
typedef float SatF8 __attribute__((vector_size(32)));
typedef int SatI8 __attribute__((vector_size(32)));
typedef float SatF4 __attribute__((vector_size(16)));

// Two four-lane vectors as one (a macro, for the same reason).
#define SAT_JOIN8(m_lo, m_hi) __builtin_shufflevector((SatF4)(m_lo), (SatF4)(m_hi), 0, 1, 2, 3, 4, 5, 6, 7)

static inline __attribute__((always_inline)) void sat_lanes_fill(__m128 &r_v, float p_value) {
	r_v = _mm_set1_ps(p_value);
}

static inline __attribute__((always_inline)) void sat_lanes_sqrt(__m128 &r_v) {
	r_v = _mm_sqrt_ps(r_v);
}

static inline __attribute__((always_inline)) int sat_lanes_signs(const __m128 &p_v) {
	return _mm_movemask_ps(p_v);
}

static inline __attribute__((always_inline)) void sat_lanes_sub_half_in_double(__m128 &r_v, const __m128 &p_a, const __m128 &p_b) {
	r_v = sat_sub_half_in_double(p_a, p_b);
}

static inline __attribute__((always_inline)) void sat_lanes_add_half_in_double(__m128 &r_v, const __m128 &p_a, const __m128 &p_b) {
	r_v = sat_add_half_in_double(p_a, p_b);
}

#if SAT_HAS_AVX_BUILD
// The eight-lane fills, root and sign mask are single AVX instructions (a
// value broadcast from memory, two blended); these take that target
// themselves and are only reached from the AVX build, which inlines them
// (an always_inline with a target of its own could not be inlined into
// the steps written for both widths).
__attribute__((target("avx"))) static inline void sat_lanes_fill(SatF8 &r_v, float p_value) {
	r_v = (SatF8)_mm256_set1_ps(p_value);
}

// Two values, lo's on the low lanes and hi's on the high ones.
__attribute__((target("avx"))) static inline void sat_lanes_fill(SatF8 &r_v, const float *p_lo, const float *p_hi) {
	r_v = (SatF8)_mm256_blend_ps(_mm256_broadcast_ss(p_lo), _mm256_broadcast_ss(p_hi), 0xF0);
}

__attribute__((target("avx"))) static inline void sat_lanes_sqrt(SatF8 &r_v) {
	r_v = (SatF8)_mm256_sqrt_ps((__m256)r_v);
}

__attribute__((target("avx"))) static inline int sat_lanes_signs(const SatF8 &p_v) {
	return _mm256_movemask_ps((__m256)p_v);
}
#endif

static inline __attribute__((always_inline)) void sat_lanes_sub_half_in_double(SatF8 &r_v, const SatF8 &p_a, const SatF8 &p_b) {
	const __m128 lo = sat_sub_half_in_double(__builtin_shufflevector(p_a, p_a, 0, 1, 2, 3), __builtin_shufflevector(p_b, p_b, 0, 1, 2, 3));
	const __m128 hi = sat_sub_half_in_double(__builtin_shufflevector(p_a, p_a, 4, 5, 6, 7), __builtin_shufflevector(p_b, p_b, 4, 5, 6, 7));
	r_v = SAT_JOIN8(lo, hi);
}

static inline __attribute__((always_inline)) void sat_lanes_add_half_in_double(SatF8 &r_v, const SatF8 &p_a, const SatF8 &p_b) {
	const __m128 lo = sat_add_half_in_double(__builtin_shufflevector(p_a, p_a, 0, 1, 2, 3), __builtin_shufflevector(p_b, p_b, 0, 1, 2, 3));
	const __m128 hi = sat_add_half_in_double(__builtin_shufflevector(p_a, p_a, 4, 5, 6, 7), __builtin_shufflevector(p_b, p_b, 4, 5, 6, 7));
	r_v = SAT_JOIN8(lo, hi);
}

// CapsuleShapeSW::project_range on a vector of axes at once, each lane the
// same steps in the same order: the axis taken into the capsule's frame
// and normalised, the end it leans to, the ball's point out along it and
// the opposite one, both placed in the world and projected on the axis.
// The placement is given on every lane (e: the basis' elements). r_nz is
// the normalised axis' z in the capsule's frame, as the contacts reckon it
// up to its sign (r_nx and r_ny its x and y).
template <class V>
struct SatPlacedLanes {
	const V (&elements)[3][3];
	const V (&place)[3];
	inline __attribute__((always_inline)) void e(V &r_v, int p_row, int p_column, const V &) const { r_v = elements[p_row][p_column]; }
	inline __attribute__((always_inline)) void origin(V &r_v, int p_row, const V &) const { r_v = place[p_row]; }
};

template <class V, class Placed>
static inline __attribute__((always_inline)) void sat_capsule_lanes_project(const Placed &p_placed, const V &p_half_height, const V &p_radius, const V &x, const V &y, const V &z, V &r_min, V &r_max, V &r_nx, V &r_ny, V &r_nz) {
	typedef decltype(x == x) M;
	const M sign = M() + INT32_MIN;
	V e[3][3];
#pragma GCC unroll 4
	for (int r = 0; r < 3; r++) {
#pragma GCC unroll 4
		for (int c = 0; c < 3; c++) {
			p_placed.e(e[r][c], r, c, x);
		}
	}
	V nx = (e[0][0] * x + e[1][0] * y) + e[2][0] * z;
	V ny = (e[0][1] * x + e[1][1] * y) + e[2][1] * z;
	V nz = (e[0][2] * x + e[1][2] * y) + e[2][2] * z;
	// sat_normalized4's steps.
	V length = (nx * nx + ny * ny) + nz * nz;
	sat_lanes_sqrt(length);
	const M keep = ~(length == V());
	nx = (V)((M)(nx / length) & keep);
	ny = (V)((M)(ny / length) & keep);
	nz = (V)((M)(nz / length) & keep);
	r_nx = nx;
	r_ny = ny;
	r_nz = nz;
	// n.z·radius + ±height·0.5 taken in double and rounded to a float is
	// the float sum, half the height being a float.
	const V h = (V)((M)p_half_height ^ (~(nz > V()) & sign));
	nx = nx * p_radius;
	ny = ny * p_radius;
	nz = nz * p_radius + h;
	// Row r of the placement: ((e[r][0]·x + e[r][1]·y) + e[r][2]·z) +
	// origin[r]. The opposite point's products and sums are the same ones
	// negated (rounding is symmetric), so its row is origin[r] less the
	// sum.
	V p[3], q[3];
#pragma GCC unroll 4
	for (int r = 0; r < 3; r++) {
		V e0, e1, e2, o;
		p_placed.e(e0, r, 0, nz);
		p_placed.e(e1, r, 1, nz);
		p_placed.e(e2, r, 2, nz);
		p_placed.origin(o, r, nz);
		const V row = (e0 * nx + e1 * ny) + e2 * nz;
		p[r] = row + o;
		q[r] = o - row;
	}
	r_max = (x * p[0] + y * p[1]) + z * p[2];
	r_min = (x * q[0] + y * q[1]) + z * q[2];
}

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

	// N sets of four axes, interleaved: their chains of roots and divisions
	// are independent.
	template <int N>
	inline __attribute__((always_inline)) void project(const __m128 *p_x, const __m128 *p_y, const __m128 *p_z, __m128 *r_min, __m128 *r_max, __m128 (*r_n)[N]) const {
#pragma GCC unroll 4
		for (int k = 0; k < N; k++) {
			sat_capsule_lanes_project(SatPlacedLanes<SatF4>{ (const SatF4(&)[3][3])e, (const SatF4(&)[3])origin }, half_height, radius, p_x[k], p_y[k], p_z[k], r_min[k], r_max[k], r_n[0][k], r_n[1][k], r_n[2][k]);
		}
	}
};

#if SAT_HAS_AVX_BUILD
// Capsule placements on eight lanes: two capsules on the halves, or one
// on all of them.
struct SatCapsuleLanes8 {
	SatF8 e[3][3];
	SatF8 origin[3];
	SatF8 half_height, radius;

	// Two capsules, lo's lanes low and hi's high, taken from their
	// placements.
	inline __attribute__((always_inline)) void init(const CapsuleShapeSW *p_lo, const Transform &p_xform_lo, const CapsuleShapeSW *p_hi, const Transform &p_xform_hi) {
#pragma GCC unroll 4
		for (int r = 0; r < 3; r++) {
#pragma GCC unroll 4
			for (int c = 0; c < 3; c++) {
				sat_lanes_fill(e[r][c], &p_xform_lo.basis.elements[r][c], &p_xform_hi.basis.elements[r][c]);
			}
			sat_lanes_fill(origin[r], &p_xform_lo.origin[r], &p_xform_hi.origin[r]);
		}
		const float half_lo = float(double(p_lo->get_height()) * 0.5), half_hi = float(double(p_hi->get_height()) * 0.5);
		const float radius_lo = p_lo->get_radius(), radius_hi = p_hi->get_radius();
		sat_lanes_fill(half_height, &half_lo, &half_hi);
		sat_lanes_fill(radius, &radius_lo, &radius_hi);
	}

	// One capsule on all eight lanes, broadcast from its placement.
	inline __attribute__((always_inline)) void init(const CapsuleShapeSW *p_capsule, const Transform &p_xform) {
#pragma GCC unroll 4
		for (int r = 0; r < 3; r++) {
#pragma GCC unroll 4
			for (int c = 0; c < 3; c++) {
				sat_lanes_fill(e[r][c], p_xform.basis.elements[r][c]);
			}
			sat_lanes_fill(origin[r], p_xform.origin[r]);
		}
		sat_lanes_fill(half_height, float(double(p_capsule->get_height()) * 0.5));
		sat_lanes_fill(radius, p_capsule->get_radius());
	}
};

// Both capsules on one eight-lane vector, for the AVX build: four axes on
// both at once, A's lanes low and B's high.
struct SatCapsulePairLanes {
	SatCapsuleLanes8 both;

	inline __attribute__((always_inline)) void init(const CapsuleShapeSW *p_A, const Transform &p_xform_A, const CapsuleShapeSW *p_B, const Transform &p_xform_B) {
		both.init(p_A, p_xform_A, p_B, p_xform_B);
	}

	template <int N>
	inline __attribute__((always_inline)) void project(const __m128 *p_x, const __m128 *p_y, const __m128 *p_z, __m128 *r_min_A, __m128 *r_max_A, __m128 *r_min_B, __m128 *r_max_B, __m128 (*r_n_A)[N], __m128 (*r_n_B)[N]) const {
#pragma GCC unroll 4
		for (int k = 0; k < N; k++) {
			const SatF8 x = SAT_JOIN8(p_x[k], p_x[k]), y = SAT_JOIN8(p_y[k], p_y[k]), z = SAT_JOIN8(p_z[k], p_z[k]);
			SatF8 mn, mx, n[3];
			sat_capsule_lanes_project(SatPlacedLanes<SatF8>{ both.e, both.origin }, both.half_height, both.radius, x, y, z, mn, mx, n[0], n[1], n[2]);
#pragma GCC unroll 4
			for (int c = 0; c < 3; c++) {
				r_n_A[c][k] = __builtin_shufflevector(n[c], n[c], 0, 1, 2, 3);
				r_n_B[c][k] = __builtin_shufflevector(n[c], n[c], 4, 5, 6, 7);
			}
			r_max_A[k] = __builtin_shufflevector(mx, mx, 0, 1, 2, 3);
			r_min_A[k] = __builtin_shufflevector(mn, mn, 0, 1, 2, 3);
			r_max_B[k] = __builtin_shufflevector(mx, mx, 4, 5, 6, 7);
			r_min_B[k] = __builtin_shufflevector(mn, mn, 4, 5, 6, 7);
		}
	}
};

// A placement broadcast to eight lanes where each value is used: a load
// of its own at each use, tied to a value the use waits on anyway, so the
// compiler neither shares one broadcast between uses (spilling it to the
// stack between them) nor hoists them all to the start.
struct SatBroadcastLanes {
	const Transform &xform;
	__attribute__((target("avx"))) static inline void broadcast(SatF8 &r_v, const float &p_value, const SatF8 &p_after) {
		__asm__("vbroadcastss %1, %0"
				: "=x"(r_v)
				: "m"(p_value), "x"(p_after));
	}
	__attribute__((target("avx"))) inline void e(SatF8 &r_v, int p_row, int p_column, const SatF8 &p_after) const { broadcast(r_v, xform.basis.elements[p_row][p_column], p_after); }
	__attribute__((target("avx"))) inline void origin(SatF8 &r_v, int p_row, const SatF8 &p_after) const { broadcast(r_v, xform.origin[p_row], p_after); }
};

// Each capsule on eight lanes of its own, for the AVX build: eight axes on
// each, the placements broadcast where they are used.
struct SatCapsuleEachLanes {
	const Transform &xform_A, &xform_B;
	SatF8 half_height_A, radius_A, half_height_B, radius_B;

	template <int N>
	inline __attribute__((always_inline)) void project(const SatF8 *p_x, const SatF8 *p_y, const SatF8 *p_z, SatF8 *r_min_A, SatF8 *r_max_A, SatF8 *r_min_B, SatF8 *r_max_B, SatF8 (*r_n_A)[N], SatF8 (*r_n_B)[N]) const {
#pragma GCC unroll 4
		for (int k = 0; k < N; k++) {
			sat_capsule_lanes_project(SatBroadcastLanes{ xform_A }, half_height_A, radius_A, p_x[k], p_y[k], p_z[k], r_min_A[k], r_max_A[k], r_n_A[0][k], r_n_A[1][k], r_n_A[2][k]);
			sat_capsule_lanes_project(SatBroadcastLanes{ xform_B }, half_height_B, radius_B, p_x[k], p_y[k], p_z[k], r_min_B[k], r_max_B[k], r_n_B[0][k], r_n_B[1][k], r_n_B[2][k]);
		}
	}
};
#endif

// The overlaps of the pair's axes, a lane an axis: 0-3 the edge-ball
// axes, 4-7 the balls, 8 the edges, 9-11 the previous. For each, the
// depth, the axis and the axis in each capsule's frame as the lanes
// reckon it, all unturned, and in take_max a bit a lane where the axis
// is kept as it is (else it is turned toward A). Turned as the chosen
// lane's bit says, the frame axes are the contacts' directions (A's
// support is toward B, B's toward A): the same bits as generate_contacts'
// but for the sign of a zero part or a NaN's payload where the axis is
// turned. The sign is applied to the chosen lane alone.
struct SatCapsuleRecord {
	real_t depth[12], x[12], y[12], z[12];
	real_t n_A[3][12], n_B[3][12];
	int take_max = 0;
};

// A set of axes, N vectors of V (four lanes or, the AVX build, eight), is
// taken in three steps: sat_capsule_normalize, sat_capsule_project_set
// and sat_capsule_overlap; a pair call takes each step of both sets
// before the next, so that the sets' chains of roots and divisions run
// side by side.
//
// The axes normalised (sat_normalized4's steps), a degenerate one replaced
// by the world vertical as test_axis does; the lanes of p_keep_last as
// given.
template <int N, class V>
static inline __attribute__((always_inline)) void sat_capsule_normalize(V *ax, V *ay, V *az, const V &p_keep_last = V()) {
	typedef decltype(p_keep_last == p_keep_last) M;
	const M abs_mask = M() + 0x7fffffff;
	V eps, one, inf;
	sat_lanes_fill(eps, SAT_CMP_EPSILON_F);
	sat_lanes_fill(inf, INFINITY);
	sat_lanes_fill(one, 1.0f);
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		const V raw_x = ax[k], raw_y = ay[k], raw_z = az[k];
		V length = (ax[k] * ax[k] + ay[k] * ay[k]) + az[k] * az[k];
		sat_lanes_sqrt(length);
		ax[k] = ax[k] / length;
		ay[k] = ay[k] / length;
		az[k] = az[k] / length;
		// Every part of a normalised axis is below the threshold only where
		// the length is zero (sat_normalized4 gives a zero vector), or
		// infinite with every part finite (the parts are then zeros):
		// elsewhere its largest part is over a third, rounding and all. So
		// the test is taken on the length, beside the divisions, and the
		// lanes of a zero length are then replaced with the rest.
		const M finite = (((V)((M)raw_x & abs_mask) < inf) & ((V)((M)raw_y & abs_mask) < inf)) & ((V)((M)raw_z & abs_mask) < inf);
		M tiny = (length == V()) | ((length == inf) & finite);
		if (k == N - 1) {
			// The lanes of p_keep_last are tested as given (the previous
			// axis).
			const M last = (M)p_keep_last;
			ax[k] = (V)(((M)raw_x & last) | (~last & (M)ax[k]));
			ay[k] = (V)(((M)raw_y & last) | (~last & (M)ay[k]));
			az[k] = (V)(((M)raw_z & last) | (~last & (M)az[k]));
			const M tiny_given = (((V)((M)raw_x & abs_mask) < eps) & ((V)((M)raw_y & abs_mask) < eps)) & ((V)((M)raw_z & abs_mask) < eps);
			tiny = (last & tiny_given) | (~last & tiny);
		}
		ax[k] = (V)(~tiny & (M)ax[k]);
		ay[k] = (V)((~tiny & (M)ay[k]) | (tiny & (M)one));
		az[k] = (V)(~tiny & (M)az[k]);
	}
}

template <int L>
struct SatLanesOf;
template <>
struct SatLanesOf<4> {
	typedef __m128 type;
};
#if SAT_HAS_AVX_BUILD
template <>
struct SatLanesOf<8> {
	typedef SatF8 type;
};
#endif

// A set's projections on both capsules, N vectors of L lanes: the ranges
// and the axes in each capsule's frame.
template <int N, int L>
struct SatCapsuleProjections {
	typedef typename SatLanesOf<L>::type V;
	V min_A[N], max_A[N], min_B[N], max_B[N], n_A[3][N], n_B[3][N];
};

// Both capsules projected on the normalised axes.
template <int N, class V, class Pair>
static inline __attribute__((always_inline)) void sat_capsule_project_set(const Pair &p_pair, const SatCapsuleLanes &p_A, const SatCapsuleLanes &p_B, V *ax, V *ay, V *az, SatCapsuleProjections<N, int(sizeof(V) / sizeof(float))> &r) {
	if constexpr (std::is_same<Pair, SatCapsuleLanes>::value) {
		p_A.project<N>(ax, ay, az, r.min_A, r.max_A, r.n_A);
		p_B.project<N>(ax, ay, az, r.min_B, r.max_B, r.n_B);
	} else {
		p_pair.template project<N>(ax, ay, az, r.min_A, r.max_A, r.min_B, r.max_B, r.n_A, r.n_B);
	}
}

// A set's axes and their frame axes written to the record from p_first,
// as soon as they are made (kept, they would be spilled and copied).
template <int N, class V>
static inline __attribute__((always_inline)) void sat_capsule_record_axes(const SatCapsuleProjections<N, int(sizeof(V) / sizeof(float))> &p, const V *ax, const V *ay, const V *az, SatCapsuleRecord &r_record, int p_first) {
	constexpr int lanes = int(sizeof(V) / sizeof(float));
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		const int at = p_first + lanes * k;
		memcpy(r_record.x + at, &ax[k], sizeof(V));
		memcpy(r_record.y + at, &ay[k], sizeof(V));
		memcpy(r_record.z + at, &az[k], sizeof(V));
#pragma GCC unroll 4
		for (int c = 0; c < 3; c++) {
			memcpy(r_record.n_A[c] + at, &p.n_A[c][k], sizeof(V));
			memcpy(r_record.n_B[c] + at, &p.n_B[c][k], sizeof(V));
		}
	}
}

// B's range taken about A's centre as range_about_A takes it. Gives the
// lanes whose ranges are apart (of all vectors together), and writes each
// lane's overlap from p_first of the record.
template <bool withMargin, int N, class V>
static inline __attribute__((always_inline)) int sat_capsule_overlap(SatCapsuleProjections<N, int(sizeof(V) / sizeof(float))> &p, real_t p_margin_A, real_t p_margin_B, V *ax, V *ay, V *az, SatCapsuleRecord &r_record, int p_first) {
	typedef decltype(ax[0] == ax[0]) M;
	constexpr int lanes = int(sizeof(V) / sizeof(float));
	const M abs_mask = M() + 0x7fffffff;
	V *const min_A = p.min_A, *const max_A = p.max_A, *const min_B = p.min_B, *const max_B = p.max_B;

	int apart = 0;
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		if constexpr (withMargin) {
			V margin_A, margin_B;
			sat_lanes_fill(margin_A, p_margin_A);
			sat_lanes_fill(margin_B, p_margin_B);
			min_A[k] = min_A[k] - margin_A;
			max_A[k] = max_A[k] + margin_A;
			min_B[k] = min_B[k] - margin_B;
			max_B[k] = max_B[k] + margin_B;
		}
		// B's ends less half of A's width and centre, taken in double and
		// rounded to floats: the float differences wherever the halves are
		// exact, which is all but widths and centres below 2^-125.
		const V width_A = max_A[k] - min_A[k];
		const V centre_A = min_A[k] + max_A[k];
		const V half_width = width_A * 0.5f;
		const V half_centre = centre_A * 0.5f;
		V dmin, dmax;
		if (sat_lanes_signs((V)(((half_width + half_width) == width_A) & ((half_centre + half_centre) == centre_A))) == (1 << lanes) - 1) {
			dmin = (min_B[k] - half_width) - half_centre;
			dmax = (max_B[k] + half_width) - half_centre;
		} else {
			V t;
			sat_lanes_sub_half_in_double(t, min_B[k], width_A);
			sat_lanes_sub_half_in_double(dmin, t, centre_A);
			sat_lanes_add_half_in_double(t, max_B[k], width_A);
			sat_lanes_sub_half_in_double(dmax, t, centre_A);
		}

		const V dmin_abs = (V)((M)dmin & abs_mask);
		const M take_max = dmax < dmin_abs;
		const V depth = (V)((take_max & (M)dmax) | (~take_max & (M)dmin_abs));
		const int at = p_first + lanes * k;
		memcpy(r_record.depth + at, &depth, sizeof(V));
		r_record.take_max |= sat_lanes_signs((V)take_max) << at;
		apart |= sat_lanes_signs((V)((dmin > V()) | (dmax < V())));
	}
	return apart;
}
#endif

// The axes one at a time, as the shape pair takes them: where the lanes
// cannot give the same bits. Kept out of line, so that the lanes' code has
// the registers to itself.
template <class Separator>
static __attribute__((noinline)) void sat_capsule_pair_axes(Separator &r_separator, const Transform &p_transform_a, const Transform &p_transform_b, const Vector3 &p_axis_A, const Vector3 &p_axis_B) {
	Separator &separator = r_separator;
	const Vector3 &capsule_A_axis = p_axis_A, &capsule_B_axis = p_axis_B;
	Vector3 capsule_A_ball_1 = p_transform_a.origin + capsule_A_axis;
	Vector3 capsule_A_ball_2 = p_transform_a.origin - capsule_A_axis;
	Vector3 capsule_B_ball_1 = p_transform_b.origin + capsule_B_axis;
	Vector3 capsule_B_ball_2 = p_transform_b.origin - capsule_B_axis;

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

template <bool withMargin, bool avx = false>
static inline __attribute__((always_inline)) void sat_capsule_capsule_body(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	const CapsuleShapeSW *capsule_A = static_cast<const CapsuleShapeSW *>(p_a);
	const CapsuleShapeSW *capsule_B = static_cast<const CapsuleShapeSW *>(p_b);

	SeparatorAxisTest<CapsuleShapeSW, CapsuleShapeSW, withMargin> separator(capsule_A, p_transform_a, capsule_B, p_transform_b, p_collector, p_margin_a, p_margin_b);


	Vector3 capsule_A_axis = p_transform_a.basis.get_axis(2) * (capsule_A->get_height() * 0.5);
	Vector3 capsule_B_axis = p_transform_b.basis.get_axis(2) * (capsule_B->get_height() * 0.5);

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
#if SAT_HAS_AVX_BUILD
			// The AVX build projects on both capsules' lanes at once; the base
			// build's pair is unused (it projects on each capsule in turn).
			typedef typename std::conditional<avx, SatCapsulePairLanes, SatCapsuleLanes>::type PairLanes;
			PairLanes pair;
			if constexpr (avx) {
				pair.init(capsule_A, p_transform_a, capsule_B, p_transform_b);
			}
#else
			const SatCapsuleLanes &pair = lanes_A;
#endif
			const Vector3 &ua = capsule_A_axis, &ub = capsule_B_axis;
			const Vector3 &oa = p_transform_a.origin, &ob = p_transform_b.origin;
			__m128 ax[1], ay[1], az[1];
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
			// before it is kept: the edge-ball axes' ranges first, which find
			// most pairs apart, then the balls' four and the edges' one. The
			// overlaps are taken in the axes' order below. The balls' and the
			// edges' axes are made, normalised and projected with the
			// edge-ball set's, before its exit: their roots and divisions run
			// beside that set's chain.
			__m128 bx[2], by[2], bz[2];
			// A1 A1 A2 A2 less B1 B2 B1 B2, both taken from ends2.
			bx[0] = _mm_sub_ps(_mm_unpackhi_ps(ends2[0], ends2[0]), _mm_movelh_ps(ends2[0], ends2[0]));
			by[0] = _mm_sub_ps(_mm_unpackhi_ps(ends2[1], ends2[1]), _mm_movelh_ps(ends2[1], ends2[1]));
			bz[0] = _mm_sub_ps(_mm_unpackhi_ps(ends2[2], ends2[2]), _mm_movelh_ps(ends2[2], ends2[2]));
			sat_cross4(_mm_set1_ps(ua.x), _mm_set1_ps(ua.y), _mm_set1_ps(ua.z), _mm_set1_ps(ub.x), _mm_set1_ps(ub.y), _mm_set1_ps(ub.z), bx[1], by[1], bz[1]);
			// The previous axis, when there is one, rides in the edges'
			// spare lanes, as given: it is the first recorded.
			const bool previous = p_collector && p_collector->prev_axis && *p_collector->prev_axis != Vector3();
			__m128 keep = _mm_setzero_ps();
			if (previous) {
				const Vector3 &pa = *p_collector->prev_axis;
				keep = _mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, -1));
				bx[1] = _mm_or_ps(_mm_and_ps(keep, _mm_set1_ps(pa.x)), _mm_andnot_ps(keep, bx[1]));
				by[1] = _mm_or_ps(_mm_and_ps(keep, _mm_set1_ps(pa.y)), _mm_andnot_ps(keep, by[1]));
				bz[1] = _mm_or_ps(_mm_and_ps(keep, _mm_set1_ps(pa.z)), _mm_andnot_ps(keep, bz[1]));
			}
			sat_capsule_normalize<1>(ax, ay, az);
#if SAT_HAS_AVX_BUILD
			// Both sets on one eight-lane vector: their roots and divisions go
			// together.
			SatF8 ax8 = SAT_JOIN8(bx[0], bx[1]), ay8 = SAT_JOIN8(by[0], by[1]), az8 = SAT_JOIN8(bz[0], bz[1]);
			if constexpr (avx) {
				const SatF8 keep8 = SAT_JOIN8(_mm_setzero_ps(), keep);
				sat_capsule_normalize<1>(&ax8, &ay8, &az8, keep8);
			} else
#endif
			{
				sat_capsule_normalize<2>(bx, by, bz, keep);
			}

			SatCapsuleRecord record;
			SatCapsuleProjections<1, 4> first;
			sat_capsule_project_set(pair, lanes_A, lanes_B, ax, ay, az, first);
			sat_capsule_record_axes(first, ax, ay, az, record, 0);
#if SAT_HAS_AVX_BUILD
			if constexpr (avx) {
				SatCapsuleEachLanes each = { p_transform_a, p_transform_b, SatF8(), SatF8(), SatF8(), SatF8() };
				sat_lanes_fill(each.half_height_A, float(double(capsule_A->get_height()) * 0.5));
				sat_lanes_fill(each.radius_A, capsule_A->get_radius());
				sat_lanes_fill(each.half_height_B, float(double(capsule_B->get_height()) * 0.5));
				sat_lanes_fill(each.radius_B, capsule_B->get_radius());
				SatCapsuleProjections<1, 8> second;
				sat_capsule_project_set(each, lanes_A, lanes_B, &ax8, &ay8, &az8, second);
				if (sat_capsule_overlap<withMargin>(first, p_margin_a, p_margin_b, ax, ay, az, record, 0)) {
					return;
				}
				// Recorded once the first set overlaps: a pair apart on it
				// stores none of them.
				sat_capsule_record_axes(second, &ax8, &ay8, &az8, record, 4);
				if (sat_capsule_overlap<withMargin>(second, p_margin_a, p_margin_b, &ax8, &ay8, &az8, record, 4)) {
					return;
				}
			} else
#endif
			{
				SatCapsuleProjections<2, 4> second;
				sat_capsule_project_set(pair, lanes_A, lanes_B, bx, by, bz, second);
				sat_capsule_record_axes(second, bx, by, bz, record, 4);
				if (sat_capsule_overlap<withMargin>(first, p_margin_a, p_margin_b, ax, ay, az, record, 0)) {
					return;
				}
				if (sat_capsule_overlap<withMargin>(second, p_margin_a, p_margin_b, bx, by, bz, record, 4)) {
					return;
				}
			}
			// The deepest overlap in the axes' order, the first of equals
			// kept: a lane counts when below the best so far (a NaN never
			// does); the least of those, then the first lane holding it in
			// the order previous, balls, edge-ball axes, edges.
			const real_t best0 = separator.get_best_depth();
			const __m128 best_v = _mm_set1_ps(best0);
			const __m128 d_bb = _mm_loadu_ps(record.depth + 4), d_eb = _mm_loadu_ps(record.depth), d_ed = _mm_loadu_ps(record.depth + 8);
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
				int bi;
				if (e_ed & 2) {
					bi = 9;
				} else if (e_bb) {
					bi = 4 + __builtin_ctz(e_bb);
				} else if (e_eb) {
					bi = __builtin_ctz(e_eb);
				} else {
					bi = 8;
				}
				// The axis turned toward A where its lane's bit is clear; A's
				// direction is the axis turned away from A, B's toward A.
				const __m128 turn_A = _mm_castsi128_ps(_mm_cvtsi32_si128(((record.take_max >> bi) & 1) << 31));
				const __m128 turn = _mm_xor_ps(turn_A, _mm_set_ss(-0.0f));
				const auto turned = [](const real_t &p_value, const __m128 &p_sign) {
					return _mm_cvtss_f32(_mm_xor_ps(_mm_load_ss(&p_value), p_sign));
				};
				separator.set_best(record.depth[bi], Vector3(turned(record.x[bi], turn), turned(record.y[bi], turn), turned(record.z[bi], turn)));
				// The contacts' directions are this axis, turned or not, in
				// each capsule's frame, normalised: the lane's, so whether
				// either support is a side is known here. The lane's are
				// taken as they are where no part of either is a zero or a
				// NaN: the supports' points are then the same bits (a zero's
				// sign, the only other difference, reaches a point only
				// through a sum of zero, and a NaN's payload only through a
				// NaN; a part of z alone is never zero but on a side, where
				// it is not read).
				const Vector3 direction_A(turned(record.n_A[0][bi], turn_A), turned(record.n_A[1][bi], turn_A), turned(record.n_A[2][bi], turn_A));
				const Vector3 direction_B(turned(record.n_B[0][bi], turn), turned(record.n_B[1][bi], turn), turned(record.n_B[2][bi], turn));
				const bool side_A = sat_capsule_side(direction_A.z), side_B = sat_capsule_side(direction_B.z);
				const real_t sum_A = (direction_A.x + direction_A.y) + direction_A.z, sum_B = (direction_B.x + direction_B.y) + direction_B.z;
				if ((direction_A.x != 0) & (direction_A.y != 0) & (direction_B.x != 0) & (direction_B.y != 0) & (sum_A == sum_A) & (sum_B == sum_B)) {
					separator.generate_capsule_contacts(direction_A, side_A, direction_B, side_B);
				} else {
					separator.generate_capsule_contacts(side_A, side_B);
				}
				return;
			}
			separator.generate_contacts();
			return;
		}
	}
#endif

	sat_capsule_pair_axes(separator, p_transform_a, p_transform_b, capsule_A_axis, capsule_B_axis);
}

#if SAT_HAS_AVX_BUILD
// The pair built a second time for processors with AVX: its lanes' code in
// the three-operand forms, without the register copies the two-operand
// ones need (the same operations, so the same bits). The contacts
// (SeparatorAxisTest::generate_contacts) stay out of line, in the base
// build.
template <bool withMargin>
__attribute__((target("avx"), noinline)) static void sat_capsule_capsule_avx(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	sat_capsule_capsule_body<withMargin, true>(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_margin_a, p_margin_b);
}

// The base build as a function of its own: the choice between the two then
// saves no registers and makes no frame, it only jumps.
template <bool withMargin>
__attribute__((noinline)) static void sat_capsule_capsule_base(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
	sat_capsule_capsule_body<withMargin>(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_margin_a, p_margin_b);
}
#endif

template <bool withMargin>
void _collision_capsule_capsule(const ShapeSW *p_a, const Transform &p_transform_a, const ShapeSW *p_b, const Transform &p_transform_b, _CollectorCallback *p_collector, float p_margin_a, float p_margin_b) {
#if SAT_HAS_AVX_BUILD
	if (sat_3d_avx_paths) {
		sat_capsule_capsule_avx<withMargin>(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_margin_a, p_margin_b);
	} else {
		sat_capsule_capsule_base<withMargin>(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_margin_a, p_margin_b);
	}
#else
	sat_capsule_capsule_body<withMargin>(p_a, p_transform_a, p_b, p_transform_b, p_collector, p_margin_a, p_margin_b);
#endif
}

template void _collision_capsule_capsule<false>(const ShapeSW *, const Transform &, const ShapeSW *, const Transform &, _CollectorCallback *, float, float);
template void _collision_capsule_capsule<true>(const ShapeSW *, const Transform &, const ShapeSW *, const Transform &, _CollectorCallback *, float, float);

} // namespace sat3d

bool sat_capsule_pair_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, Vector3 *r_prev_axis) {
	// As calculate_penetration sets it up for two capsules: no swap, no
	// margin.
	_CollectorCallback callback = sat3d::sat_collector(p_result_callback, p_userdata, false, r_prev_axis);
	sat3d::_collision_capsule_capsule<false>(p_shape_A, p_transform_A, p_shape_B, p_transform_B, &callback, 0, 0);
	return callback.collided;
}
