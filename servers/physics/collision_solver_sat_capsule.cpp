/*************************************************************************/
/*  collision_solver_sat_capsule.cpp                                     */
/*************************************************************************/
// The two capsules' pair function: their nine axes on lanes, then the
// contacts of the deepest. A unit of its own, so that its code and the
// other pair functions' are compiled apart.
#include "servers/physics/collision_solver_sat_internal.h"

bool sat_3d_avx_paths = sat_cpu_has_avx();

namespace sat3d {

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
		const __m128 sign = _mm_set1_ps(-0.0f);
#pragma GCC unroll 4
		for (int k = 0; k < N; k++) {
			__m128 nx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e[0][0], p_x[k]), _mm_mul_ps(e[1][0], p_y[k])), _mm_mul_ps(e[2][0], p_z[k]));
			__m128 ny = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e[0][1], p_x[k]), _mm_mul_ps(e[1][1], p_y[k])), _mm_mul_ps(e[2][1], p_z[k]));
			__m128 nz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e[0][2], p_x[k]), _mm_mul_ps(e[1][2], p_y[k])), _mm_mul_ps(e[2][2], p_z[k]));
			sat_normalized4(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)), nx, ny, nz);
			// n.z·radius + ±height·0.5 taken in double and rounded to a
			// float is the float sum, half the height being a float.
			const __m128 up = _mm_cmpgt_ps(nz, _mm_setzero_ps());
			const __m128 h = _mm_xor_ps(half_height, _mm_andnot_ps(up, sign));
			nx = _mm_mul_ps(nx, radius);
			ny = _mm_mul_ps(ny, radius);
			nz = _mm_add_ps(_mm_mul_ps(nz, radius), h);
			// Row r of the placement: ((e[r][0]·x + e[r][1]·y) + e[r][2]·z)
			// + origin[r]. The opposite point's products and sums are the
			// same ones negated (rounding is symmetric), so its row is
			// origin[r] less the sum.
			__m128 p[3], q[3];
#pragma GCC unroll 4
			for (int r = 0; r < 3; r++) {
				const __m128 row = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e[r][0], nx), _mm_mul_ps(e[r][1], ny)), _mm_mul_ps(e[r][2], nz));
				p[r] = _mm_add_ps(row, origin[r]);
				q[r] = _mm_sub_ps(origin[r], row);
			}
			r_max[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x[k], p[0]), _mm_mul_ps(p_y[k], p[1])), _mm_mul_ps(p_z[k], p[2]));
			r_min[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_x[k], q[0]), _mm_mul_ps(p_y[k], q[1])), _mm_mul_ps(p_z[k], q[2]));
		}
	}
};

#if SAT_HAS_AVX_BUILD
// Both capsules on one eight-lane vector's halves (A low, B high), for the
// AVX build: SatCapsuleLanes::project's steps once for both, each lane the
// same operations. Written in the compiler's own vector types, so that it
// inlines into the AVX build (where they are single instructions) without
// a target of its own; the roots are taken a half at a time.
typedef float SatF8 __attribute__((vector_size(32)));
typedef int SatI8 __attribute__((vector_size(32)));
typedef float SatF4 __attribute__((vector_size(16)));

// Two four-lane vectors as one (a macro: a function returning the eight
// lanes would take another calling convention without AVX).
#define SAT_JOIN8(m_lo, m_hi) __builtin_shufflevector((SatF4)(m_lo), (SatF4)(m_hi), 0, 1, 2, 3, 4, 5, 6, 7)

struct SatCapsulePairLanes {
	SatF8 e[3][3];
	SatF8 origin[3];
	SatF8 half_height, radius;

	inline __attribute__((always_inline)) void init(const SatCapsuleLanes &p_A, const SatCapsuleLanes &p_B) {
#pragma GCC unroll 4
		for (int r = 0; r < 3; r++) {
#pragma GCC unroll 4
			for (int c = 0; c < 3; c++) {
				e[r][c] = SAT_JOIN8(p_A.e[r][c], p_B.e[r][c]);
			}
			origin[r] = SAT_JOIN8(p_A.origin[r], p_B.origin[r]);
		}
		half_height = SAT_JOIN8(p_A.half_height, p_B.half_height);
		radius = SAT_JOIN8(p_A.radius, p_B.radius);
	}

	template <int N>
	inline __attribute__((always_inline)) void project(const __m128 *p_x, const __m128 *p_y, const __m128 *p_z, __m128 *r_min_A, __m128 *r_max_A, __m128 *r_min_B, __m128 *r_max_B) const {
		const SatI8 sign = (SatI8)(SatF8){ -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f };
		const SatF8 zero = {};
#pragma GCC unroll 4
		for (int k = 0; k < N; k++) {
			const SatF8 x = SAT_JOIN8(p_x[k], p_x[k]), y = SAT_JOIN8(p_y[k], p_y[k]), z = SAT_JOIN8(p_z[k], p_z[k]);
			SatF8 nx = (e[0][0] * x + e[1][0] * y) + e[2][0] * z;
			SatF8 ny = (e[0][1] * x + e[1][1] * y) + e[2][1] * z;
			SatF8 nz = (e[0][2] * x + e[1][2] * y) + e[2][2] * z;
			const SatF8 squared = (nx * nx + ny * ny) + nz * nz;
			const __m128 sq_lo = __builtin_shufflevector(squared, squared, 0, 1, 2, 3);
			const __m128 sq_hi = __builtin_shufflevector(squared, squared, 4, 5, 6, 7);
			const SatF8 length = SAT_JOIN8(_mm_sqrt_ps(sq_lo), _mm_sqrt_ps(sq_hi));
			const SatI8 keep = ~(length == zero);
			nx = (SatF8)((SatI8)(nx / length) & keep);
			ny = (SatF8)((SatI8)(ny / length) & keep);
			nz = (SatF8)((SatI8)(nz / length) & keep);
			const SatF8 h = (SatF8)((SatI8)half_height ^ (~(nz > zero) & sign));
			nx = nx * radius;
			ny = ny * radius;
			nz = nz * radius + h;
			SatF8 p[3], q[3];
#pragma GCC unroll 4
			for (int r = 0; r < 3; r++) {
				const SatF8 row = (e[r][0] * nx + e[r][1] * ny) + e[r][2] * nz;
				p[r] = row + origin[r];
				q[r] = origin[r] - row;
			}
			const SatF8 mx = (x * p[0] + y * p[1]) + z * p[2];
			const SatF8 mn = (x * q[0] + y * q[1]) + z * q[2];
			r_max_A[k] = __builtin_shufflevector(mx, mx, 0, 1, 2, 3);
			r_min_A[k] = __builtin_shufflevector(mn, mn, 0, 1, 2, 3);
			r_max_B[k] = __builtin_shufflevector(mx, mx, 4, 5, 6, 7);
			r_min_B[k] = __builtin_shufflevector(mn, mn, 4, 5, 6, 7);
		}
	}
};
#endif

// N sets of four axes normalised, a degenerate one replaced by the world
// vertical as test_axis does, both capsules projected on them and B's
// range taken about A's centre as range_about_A takes it. Gives the lanes
// whose ranges are apart (of all sets together), and each lane's overlap
// as record_overlap reckons it: the smaller distance to either end and the
// axis turned toward A.
template <bool withMargin, int N, class Pair>
static inline __attribute__((always_inline)) int sat_capsule_overlap4(const Pair &p_pair, const SatCapsuleLanes &p_A, const SatCapsuleLanes &p_B, real_t p_margin_A, real_t p_margin_B, __m128 *ax, __m128 *ay, __m128 *az, real_t *r_depth, real_t *r_x, real_t *r_y, real_t *r_z, __m128 p_keep_last = _mm_setzero_ps()) {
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
	if constexpr (std::is_same<Pair, SatCapsuleLanes>::value) {
		p_A.project<N>(ax, ay, az, min_A, max_A);
		p_B.project<N>(ax, ay, az, min_B, max_B);
	} else {
		p_pair.template project<N>(ax, ay, az, min_A, max_A, min_B, max_B);
	}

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
				pair.init(lanes_A, lanes_B);
			}
#else
			const SatCapsuleLanes &pair = lanes_A;
#endif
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
			if (sat_capsule_overlap4<withMargin, 1>(pair, lanes_A, lanes_B, p_margin_a, p_margin_b, ax, ay, az, depth + 4, x + 4, y + 4, z + 4)) {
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
			if (sat_capsule_overlap4<withMargin, 2>(pair, lanes_A, lanes_B, p_margin_a, p_margin_b, ax, ay, az, bb_depth, bb_x, bb_y, bb_z, keep)) {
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
