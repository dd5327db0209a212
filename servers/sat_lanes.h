/*************************************************************************/
/*  sat_lanes.h                                                          */
/*************************************************************************/
// Lane helpers the 2D and 3D pair tests share: the half-width steps of a
// range made as C++ makes `float ± float * 0.5` (0.5 is a double), so that
// four axes at once give the bits one axis at a time gives.
#ifndef VARLO_SERVERS_SAT_LANES_H
#define VARLO_SERVERS_SAT_LANES_H

// Whether the processor has AVX, for the flags that pick the pairs built a
// second time for it (the same operations in the three-operand forms, so
// the same bits): each flag takes it once, while the program starts, maybe
// before the C library's own probe of the processor, so the probe is run
// here first. No guard of its own (one changed what GCC inlined in the 2D
// unit).
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define SAT_HAS_AVX_BUILD 1
inline bool sat_cpu_has_avx() {
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx") != 0;
}
#else
#define SAT_HAS_AVX_BUILD 0
inline bool sat_cpu_has_avx() {
	return false;
}
#endif

// Set when the processor has AVX: the 3D capsule pair's AVX build runs then
// (collision_solver_sat_capsule.cpp). The tests clear it to compare both
// builds.
extern bool sat_3d_avx_paths;

#if defined(__SSE2__)
#include <emmintrin.h>
#include <string.h>

// Two floats (a Vector2, or two fields side by side) into the low half of a
// vector: the 8 bytes are copied, as a Vector2 is only 4-aligned and may
// not be read through a double pointer (the same MOVSD).
static inline __attribute__((always_inline)) __m128d sat_load_two_floats(const void *p_from) {
	double both;
	memcpy(&both, p_from, sizeof(both));
	return _mm_set_sd(both);
}

// a - b * 0.5 made in double, the result rounded to float, lane by lane.
static inline __attribute__((always_inline)) __m128 sat_sub_half_in_double(__m128 p_a, __m128 p_b) {
	const __m128d half = _mm_set1_pd(0.5);
	__m128d lo = _mm_sub_pd(_mm_cvtps_pd(p_a), _mm_mul_pd(_mm_cvtps_pd(p_b), half));
	__m128d hi = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(p_a, p_a)), _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(p_b, p_b)), half));
	return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// The same with a + b * 0.5.
static inline __attribute__((always_inline)) __m128 sat_add_half_in_double(__m128 p_a, __m128 p_b) {
	const __m128d half = _mm_set1_pd(0.5);
	__m128d lo = _mm_add_pd(_mm_cvtps_pd(p_a), _mm_mul_pd(_mm_cvtps_pd(p_b), half));
	__m128d hi = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(p_a, p_a)), _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(p_b, p_b)), half));
	return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
#endif

#endif // VARLO_SERVERS_SAT_LANES_H
