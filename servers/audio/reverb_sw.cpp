/*************************************************************************/
/*  reverb_sw.cpp                                                        */
/*************************************************************************/
#include "servers/audio/reverb_sw.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The presets, fields in the order of ReverbParamsSW.
// clang-format off
static const ReverbParamsSW reverb_params_Room = {
	4960, 28032, 21688, -16688, 0, 0, -17792, 22528, 21248, -32768, -32768, 311, 185, 93, 1, 1238, 819, 1008, 551, 884, 495, 820, 437, 0, 0, 0, 0, 0, 0, 0, 0, 436, 310, 184, 92
};
static const ReverbParamsSW reverb_params_StudioSmall = {
	4000, 28912, 20392, -17184, 17424, -16144, -25600, 21120, 20160, -32768, -32768, 129, 77, 39, 1, 996, 795, 932, 687, 882, 614, 796, 605, 604, 398, 559, 309, 466, 183, 399, 181, 180, 128, 76, 38
};
static const ReverbParamsSW reverb_params_StudioMedium = {
	9248, 28912, 20392, -17184, 17680, -16656, -19264, 21120, 20160, -32768, -32768, 435, 257, 129, 1, 2308, 1899, 2084, 1631, 1954, 1558, 1900, 1517, 1516, 1070, 1295, 773, 1122, 695, 1071, 613, 612, 434, 256, 128
};
static const ReverbParamsSW reverb_params_StudioLarge = {
	14320, 28512, 20392, -17184, 17680, -16656, -22912, 22144, 21184, -32768, -32768, 569, 341, 171, 1, 3579, 2904, 3337, 2620, 3033, 2419, 2905, 2266, 2265, 1513, 2028, 1200, 1775, 978, 1514, 797, 796, 568, 340, 170
};
static const ReverbParamsSW reverb_params_Hall = {
	22256, 24576, 20480, 19456, -18432, -17408, -16384, 24576, 23552, -32768, -32768, 1051, 629, 315, 1, 5562, 4539, 5314, 4285, 4540, 3521, 4544, 3523, 3520, 2497, 3012, 1985, 2560, 1741, 2498, 1473, 1472, 1050, 628, 314
};
static const ReverbParamsSW reverb_params_SpaceEcho = {
	31584, 32256, 20480, -19456, -20480, 19456, -20480, 24576, 21504, -32768, -32768, 1955, 1125, 563, 1, 7894, 6705, 7444, 6203, 7106, 5810, 6706, 5615, 5614, 4181, 4916, 3885, 4598, 3165, 4182, 2785, 2784, 1954, 1124, 562
};
static const ReverbParamsSW reverb_params_Echo = {
	49184, 32767, 32767, 0, 0, 0, -32512, 0, 0, -32768, -32768, 4099, 4097, 3, 1, 8191, 4095, 4101, 5, 0, 0, 4101, 5, 0, 0, 0, 0, 0, 0, 0, 0, 4100, 4098, 4, 2
};
static const ReverbParamsSW reverb_params_Delay = {
	49184, 32767, 32767, 0, 0, 0, 0, 0, 0, -32768, -32768, 4099, 4097, 3, 1, 8191, 4095, 4101, 5, 0, 0, 4101, 5, 0, 0, 0, 0, 0, 0, 0, 0, 4100, 4098, 4, 2
};
static const ReverbParamsSW reverb_params_HalfEcho = {
	7680, 28912, 20392, -17184, 17680, -16656, -31488, 24448, 21696, -32768, -32768, 65, 41, 21, 1, 881, 687, 741, 479, 688, 471, 856, 618, 470, 286, 301, 177, 287, 89, 416, 227, 88, 64, 40, 20
};
// clang-format on

static const ReverbParamsSW *reverb_param_modes[] = {
	&reverb_params_Room, &reverb_params_StudioSmall, &reverb_params_StudioMedium, &reverb_params_StudioLarge, &reverb_params_Hall, &reverb_params_SpaceEcho, &reverb_params_Echo, &reverb_params_Delay, &reverb_params_HalfEcho
};
// The 24 buffer positions of a preset, each converted with the rate.
typedef unsigned int ReverbParamsSW::*ReverbPositionField;
static const ReverbPositionField reverb_positions[] = {
	&ReverbParamsSW::nRevaOldL, &ReverbParamsSW::nRevaOldR, &ReverbParamsSW::nRevbOldL, &ReverbParamsSW::nRevbOldR,
	&ReverbParamsSW::nLwlNew, &ReverbParamsSW::nRwrNew, &ReverbParamsSW::nEcho0L, &ReverbParamsSW::nEcho0R,
	&ReverbParamsSW::nEcho1L, &ReverbParamsSW::nEcho1R, &ReverbParamsSW::nLwlOld, &ReverbParamsSW::nRwrOld,
	&ReverbParamsSW::nLwrNew, &ReverbParamsSW::nRwlNew, &ReverbParamsSW::nEcho2L, &ReverbParamsSW::nEcho2R,
	&ReverbParamsSW::nEcho3L, &ReverbParamsSW::nEcho3R, &ReverbParamsSW::nLwrOld, &ReverbParamsSW::nRwlOld,
	&ReverbParamsSW::nRevaNewL, &ReverbParamsSW::nRevaNewR, &ReverbParamsSW::nRevbNewL, &ReverbParamsSW::nRevbNewR
};
static const int REVERB_POSITION_COUNT = sizeof(reverb_positions) / sizeof(reverb_positions[0]);

// Which of the positions above are written (the rest are read).
static const bool reverb_position_written[REVERB_POSITION_COUNT] = {
	false, false, false, false, true, true, false, false,
	false, false, false, false, true, true, false, false,
	false, false, false, false, true, true, true, true
};

// g times v in Q15: the product in 64 bits, shifted arithmetically.
static inline int reverb_mul(int p_gain, int p_value) {
	return (int)(((int64_t)p_gain * p_value) >> 15);
}

// Blocks give the frame loop's values when no written position lies within
// a block of a position read or another one written, round the buffer
// (so that within a block no frame reads or overwrites what another frame
// of it writes), and every gain is one the block's products hold exactly.
static bool reverb_blocks_safe(const ReverbParamsSW &p_params, unsigned int p_size) {
	const int gains[] = { p_params.gLPF, p_params.gEcho0, p_params.gEcho1, p_params.gEcho2, p_params.gEcho3, p_params.gWall, p_params.gReva, p_params.gRevb, p_params.gInputL, p_params.gInputR };
	for (int g : gains) {
		if (g < -32768 || g > 32767)
			return false;
	}
	for (int w = 0; w < REVERB_POSITION_COUNT; w++) {
		if (!reverb_position_written[w])
			continue;
		for (int o = 0; o < REVERB_POSITION_COUNT; o++) {
			if (o == w)
				continue;
			unsigned int a = p_params.*reverb_positions[w] % p_size, b = p_params.*reverb_positions[o] % p_size;
			unsigned int d = a > b ? a - b : b - a;
			if (d < (unsigned int)ReverbSW::REVERB_BLOCK || p_size - d < (unsigned int)ReverbSW::REVERB_BLOCK)
				return false;
		}
	}
	return true;
}

// The eight-lane helpers are always inlined, so the warning that a 32-byte
// vector's passing differs with AVX is moot.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef int32_t ReverbInt8 __attribute__((vector_size(32)));
typedef uint32_t ReverbUInt8 __attribute__((vector_size(32)));

// reverb_mul of eight values at once in 32-bit lanes: v split into its
// high half (signed) and low half (unsigned), g x v = g x high x 2^16 +
// g x low, of which the first term shifts exactly and the second fits 32
// bits signed for a gain in -32768..32767. The truncation to 32 bits is
// the scalar one; the products wrap unsigned.
__attribute__((always_inline)) static inline ReverbInt8 reverb_mul8_base(int p_gain, const ReverbInt8 &p_value) {
	const ReverbUInt8 g = (ReverbUInt8){} + (uint32_t)p_gain;
	const ReverbUInt8 high = (ReverbUInt8)(p_value >> 16);
	const ReverbUInt8 low = (ReverbUInt8)p_value & 0xFFFFu;
	const ReverbInt8 low_part = (ReverbInt8)(g * low) >> 15;
	return (ReverbInt8)(g * high * 2u + (ReverbUInt8)low_part);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with AVX2: the 64-bit products of the even and of the odd
// lanes (a signed 32 x 32 multiply runs at twice the rate of the 32-bit
// one above, and takes one instead of two), of which bits 15 to 46 are
// the shifted product's low 32 bits, moved into place and merged. Inlined
// into the AVX2 block loops only. The result goes out through a pointer:
// its callers are compiled without AVX, and clang refuses a 32-byte vector
// returned across that boundary (the two pass it differently).
__attribute__((target("avx2"))) static inline void reverb_mul8_avx2(int p_gain, const ReverbInt8 &p_value, ReverbInt8 *r_product) {
	const __m256i g = _mm256_set1_epi32(p_gain);
	const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(g, (__m256i)p_value), 15);
	const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(g, _mm256_shuffle_epi32((__m256i)p_value, 0xF5)), 17);
	*r_product = (ReverbInt8)_mm256_blend_epi32(even, odd, 0xAA);
}
#endif

template <bool p_avx2>
__attribute__((always_inline)) static inline ReverbInt8 reverb_mul8(int p_gain, const ReverbInt8 &p_value) {
#if defined(__x86_64__) && defined(__GNUC__)
	if constexpr (p_avx2) {
		ReverbInt8 product;
		reverb_mul8_avx2(p_gain, p_value, &product);
		return product;
	}
#endif
	return reverb_mul8_base(p_gain, p_value);
}

__attribute__((always_inline)) static inline ReverbInt8 reverb_load8(const int32_t *p_at) {
	ReverbInt8 v;
	memcpy(&v, p_at, sizeof(v));
	return v;
}

__attribute__((always_inline)) static inline void reverb_store8(int32_t *p_at, const ReverbInt8 &p_value) {
	memcpy(p_at, &p_value, sizeof(p_value));
}

// The buffer positions of one run, in the order of reverb_positions.
struct ReverbRun {
	int32_t *at[REVERB_POSITION_COUNT];
};

// The first part of a block of frames at c: the input scaled and the wall
// terms of the four reflections side by side, the sums the low-pass
// recursions take (in the order Lwl, Rwr, Lwr, Rwl). The sums wrap
// unsigned where the frame loop's do not overflow, so they take its values.
template <bool p_avx2>
__attribute__((always_inline)) static inline void reverb_block_in(const ReverbParamsSW &p, const ReverbRun &r, const int *p_input, int p_step, unsigned int c, int32_t (&r_u)[4][ReverbSW::REVERB_BLOCK]) {
	const int B = ReverbSW::REVERB_BLOCK;
	ReverbInt8 in_l, in_r;
	if (p_step == 2) {
		// A stereo buffer: the block's sixteen values in two vectors,
		// taken apart.
		const ReverbInt8 a = reverb_load8(p_input + c * 2), b = reverb_load8(p_input + c * 2 + B);
		in_l = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14) >> 8;
		in_r = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15) >> 8;
	} else {
		for (int j = 0; j < B; j++) {
			in_l[j] = p_input[(c + j) * p_step] >> 8;
			in_r[j] = p_input[(c + j) * p_step + 1] >> 8;
		}
	}
	const ReverbInt8 tL = reverb_mul8<p_avx2>(p.gInputL, in_l);
	const ReverbInt8 tR = reverb_mul8<p_avx2>(p.gInputR, in_r);
	reverb_store8(r_u[0], (ReverbInt8)((ReverbUInt8)tL + (ReverbUInt8)reverb_mul8<p_avx2>(p.gWall, reverb_load8(r.at[10] + c))));
	reverb_store8(r_u[1], (ReverbInt8)((ReverbUInt8)tR + (ReverbUInt8)reverb_mul8<p_avx2>(p.gWall, reverb_load8(r.at[11] + c))));
	reverb_store8(r_u[2], (ReverbInt8)((ReverbUInt8)tL + (ReverbUInt8)reverb_mul8<p_avx2>(p.gWall, reverb_load8(r.at[19] + c))));
	reverb_store8(r_u[3], (ReverbInt8)((ReverbUInt8)tR + (ReverbUInt8)reverb_mul8<p_avx2>(p.gWall, reverb_load8(r.at[18] + c))));
}

// The four low-pass recursions of p_rooms rooms over a block, frame by
// frame, the rooms' side by side so that their latencies overlap, each
// output written straight to its place in its room's buffer (p_out: the
// block's first frame there; read by none of the block's frames). A state
// is held in 64 bits, as are the difference and the product: where the
// frame loop's 32-bit difference and sum do not overflow, each value is
// the one it takes.
template <int p_rooms>
__attribute__((always_inline)) static inline void reverb_block_lpf(const int (&p_g)[p_rooms], int64_t (&r_state)[p_rooms][4], const int32_t (&p_u)[p_rooms][4][ReverbSW::REVERB_BLOCK], int32_t *const (&p_out)[p_rooms][4]) {
	int64_t x[p_rooms][4];
#pragma GCC unroll 4
	for (int k = 0; k < p_rooms; k++) {
#pragma GCC unroll 4
		for (int w = 0; w < 4; w++)
			x[k][w] = r_state[k][w];
	}
#pragma GCC unroll 8
	for (int j = 0; j < ReverbSW::REVERB_BLOCK; j++) {
#pragma GCC unroll 4
		for (int k = 0; k < p_rooms; k++) {
#pragma GCC unroll 4
			for (int w = 0; w < 4; w++) {
				x[k][w] += ((int64_t)p_g[k] * ((int64_t)p_u[k][w][j] - x[k][w])) >> 15;
				p_out[k][w][j] = (int32_t)x[k][w];
			}
		}
	}
#pragma GCC unroll 4
	for (int k = 0; k < p_rooms; k++) {
#pragma GCC unroll 4
		for (int w = 0; w < 4; w++)
			r_state[k][w] = x[k][w];
	}
}

// The rest of a block (the low-pass outputs written): the echoes and both
// all-pass stages side by side, the wet sound added to the output.
template <bool p_avx2>
__attribute__((always_inline)) static inline void reverb_block_out(const ReverbParamsSW &p, const ReverbRun &r, int *p_output, int p_step, unsigned int c, ReverbUInt8 &r_max) {
	const int B = ReverbSW::REVERB_BLOCK;

	ReverbUInt8 eL = (ReverbUInt8)reverb_mul8<p_avx2>(p.gEcho0, reverb_load8(r.at[6] + c)) + (ReverbUInt8)reverb_mul8<p_avx2>(p.gEcho1, reverb_load8(r.at[8] + c));
	eL += (ReverbUInt8)reverb_mul8<p_avx2>(p.gEcho2, reverb_load8(r.at[14] + c)) + (ReverbUInt8)reverb_mul8<p_avx2>(p.gEcho3, reverb_load8(r.at[16] + c));
	ReverbUInt8 eR = (ReverbUInt8)reverb_mul8<p_avx2>(p.gEcho0, reverb_load8(r.at[7] + c)) + (ReverbUInt8)reverb_mul8<p_avx2>(p.gEcho1, reverb_load8(r.at[9] + c));
	eR += (ReverbUInt8)reverb_mul8<p_avx2>(p.gEcho2, reverb_load8(r.at[15] + c)) + (ReverbUInt8)reverb_mul8<p_avx2>(p.gEcho3, reverb_load8(r.at[17] + c));

	const ReverbInt8 aL = reverb_load8(r.at[0] + c), aR = reverb_load8(r.at[1] + c);
	eL -= (ReverbUInt8)reverb_mul8<p_avx2>(p.gReva, aL);
	eR -= (ReverbUInt8)reverb_mul8<p_avx2>(p.gReva, aR);
	reverb_store8(r.at[20] + c, (ReverbInt8)eL);
	reverb_store8(r.at[21] + c, (ReverbInt8)eR);
	ReverbUInt8 fL = (ReverbUInt8)aL + (ReverbUInt8)reverb_mul8<p_avx2>(p.gReva, (ReverbInt8)eL);
	ReverbUInt8 fR = (ReverbUInt8)aR + (ReverbUInt8)reverb_mul8<p_avx2>(p.gReva, (ReverbInt8)eR);

	const ReverbInt8 bL = reverb_load8(r.at[2] + c), bR = reverb_load8(r.at[3] + c);
	fL -= (ReverbUInt8)reverb_mul8<p_avx2>(p.gRevb, bL);
	fR -= (ReverbUInt8)reverb_mul8<p_avx2>(p.gRevb, bR);
	reverb_store8(r.at[22] + c, (ReverbInt8)fL);
	reverb_store8(r.at[23] + c, (ReverbInt8)fR);
	const ReverbInt8 oL = (ReverbInt8)((ReverbUInt8)bL + (ReverbUInt8)reverb_mul8<p_avx2>(p.gRevb, (ReverbInt8)fL));
	const ReverbInt8 oR = (ReverbInt8)((ReverbUInt8)bR + (ReverbUInt8)reverb_mul8<p_avx2>(p.gRevb, (ReverbInt8)fR));

	// The magnitudes as the frame loop takes them (that of -2^31 is 2^31).
	const ReverbUInt8 uL = (ReverbUInt8)oL, uR = (ReverbUInt8)oR;
	r_max |= (oL < 0 ? -uL : uL) | (oR < 0 ? -uR : uR);
	const ReverbUInt8 wet_l = (ReverbUInt8)oL * 256u, wet_r = (ReverbUInt8)oR * 256u;
	if (p_step == 2) {
		// A stereo buffer: the two sides put together, added as two vectors.
		int *out = p_output + c * 2;
		reverb_store8(out, (ReverbInt8)((ReverbUInt8)reverb_load8(out) + __builtin_shufflevector(wet_l, wet_r, 0, 8, 1, 9, 2, 10, 3, 11)));
		reverb_store8(out + B, (ReverbInt8)((ReverbUInt8)reverb_load8(out + B) + __builtin_shufflevector(wet_l, wet_r, 4, 12, 5, 13, 6, 14, 7, 15)));
		return;
	}
	for (int j = 0; j < B; j++) {
		p_output[(c + j) * p_step] = (int)((uint32_t)p_output[(c + j) * p_step] + (uint32_t)wet_l[j]);
		p_output[(c + j) * p_step + 1] = (int)((uint32_t)p_output[(c + j) * p_step + 1] + (uint32_t)wet_r[j]);
	}
}

// One room's run in blocks, as reverb_blocks_body takes it.
struct ReverbRoomRun {
	const ReverbParamsSW *params;
	ReverbRun run;
	const int *input;
	int *output;
	ReverbSW::State *state;
	unsigned int max;
};

// p_frames (a multiple of REVERB_BLOCK) frames of the runs of p_rooms
// rooms in blocks: for each block each room's first part, the low-pass
// recursions of all of them together, then each room's rest.
template <int p_rooms, bool p_avx2>
__attribute__((always_inline)) static inline void reverb_blocks_body(ReverbRoomRun *p_rooms_run, int p_step, unsigned int p_frames) {
	const int B = ReverbSW::REVERB_BLOCK;
	int g[p_rooms];
	int64_t lpf[p_rooms][4];
	ReverbUInt8 max[p_rooms];
	for (int k = 0; k < p_rooms; k++) {
		const ReverbSW::State &s = *p_rooms_run[k].state;
		g[k] = p_rooms_run[k].params->gLPF;
		lpf[k][0] = s.lwl, lpf[k][1] = s.rwr, lpf[k][2] = s.lwr, lpf[k][3] = s.rwl;
		max[k] = (ReverbUInt8){};
	}
	for (unsigned int c = 0; c < p_frames; c += B) {
		int32_t u[p_rooms][4][B];
		int32_t *out[p_rooms][4];
		for (int k = 0; k < p_rooms; k++) {
			const ReverbRun &r = p_rooms_run[k].run;
			reverb_block_in<p_avx2>(*p_rooms_run[k].params, r, p_rooms_run[k].input, p_step, c, u[k]);
			out[k][0] = r.at[4] + c, out[k][1] = r.at[5] + c, out[k][2] = r.at[12] + c, out[k][3] = r.at[13] + c;
		}
		reverb_block_lpf<p_rooms>(g, lpf, u, out);
		for (int k = 0; k < p_rooms; k++)
			reverb_block_out<p_avx2>(*p_rooms_run[k].params, p_rooms_run[k].run, p_rooms_run[k].output, p_step, c, max[k]);
	}
	for (int k = 0; k < p_rooms; k++) {
		ReverbSW::State &s = *p_rooms_run[k].state;
		s.lwl = (int)lpf[k][0], s.rwr = (int)lpf[k][1], s.lwr = (int)lpf[k][2], s.rwl = (int)lpf[k][3];
		for (int j = 0; j < B; j++)
			p_rooms_run[k].max |= max[k][j];
	}
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) static void reverb_blocks1_avx2(ReverbRoomRun *p_rooms_run, int p_step, unsigned int p_frames) {
	reverb_blocks_body<1, true>(p_rooms_run, p_step, p_frames);
}
__attribute__((target("avx2"))) static void reverb_blocks2_avx2(ReverbRoomRun *p_rooms_run, int p_step, unsigned int p_frames) {
	reverb_blocks_body<2, true>(p_rooms_run, p_step, p_frames);
}
#endif
static void reverb_blocks1_base(ReverbRoomRun *p_rooms_run, int p_step, unsigned int p_frames) {
	reverb_blocks_body<1, false>(p_rooms_run, p_step, p_frames);
}
static void reverb_blocks2_base(ReverbRoomRun *p_rooms_run, int p_step, unsigned int p_frames) {
	reverb_blocks_body<2, false>(p_rooms_run, p_step, p_frames);
}

// p_count (1 or 2) rooms' runs of p_frames frames in blocks together.
static void reverb_blocks(ReverbRoomRun *p_rooms_run, int p_count, int p_step, unsigned int p_frames) {
#if defined(__x86_64__) && defined(__GNUC__)
	if (ReverbSW::vector_avx2) {
		(p_count == 2 ? reverb_blocks2_avx2 : reverb_blocks1_avx2)(p_rooms_run, p_step, p_frames);
		return;
	}
#endif
	(p_count == 2 ? reverb_blocks2_base : reverb_blocks1_base)(p_rooms_run, p_step, p_frames);
}

// A block whose frames cross the end of the buffer at some position: the
// frames of each position that wraps within it gathered round the buffer
// into scratch for the run, put back after it where written; the others
// are used in place (reverb_blocks_safe keeps the blocks apart round the
// buffer too, so the values are those of the frame loop).
struct ReverbWrappedBlock {
	int32_t scratch[REVERB_POSITION_COUNT][ReverbSW::REVERB_BLOCK];

	void gather(int32_t *p_buf, unsigned int p_size, const unsigned int *p_at, ReverbRun &r_run) {
		for (int i = 0; i < REVERB_POSITION_COUNT; i++) {
			const unsigned int before = p_size - p_at[i]; // frames up to the end
			if (before >= (unsigned int)ReverbSW::REVERB_BLOCK) {
				r_run.at[i] = p_buf + p_at[i];
				continue;
			}
			memcpy(scratch[i], p_buf + p_at[i], sizeof(int32_t) * before);
			memcpy(scratch[i] + before, p_buf, sizeof(int32_t) * (ReverbSW::REVERB_BLOCK - before));
			r_run.at[i] = scratch[i];
		}
	}

	void scatter(int32_t *p_buf, unsigned int p_size, const unsigned int *p_at) const {
		for (int i = 0; i < REVERB_POSITION_COUNT; i++) {
			const unsigned int before = p_size - p_at[i];
			if (!reverb_position_written[i] || before >= (unsigned int)ReverbSW::REVERB_BLOCK)
				continue;
			memcpy(p_buf + p_at[i], scratch[i], sizeof(int32_t) * before);
			memcpy(p_buf, scratch[i] + before, sizeof(int32_t) * (ReverbSW::REVERB_BLOCK - before));
		}
	}
};

bool ReverbSW::vector_avx2 =
#if defined(__x86_64__) && defined(__GNUC__)
		[] {
			__builtin_cpu_init();
			return __builtin_cpu_supports("avx2") != 0;
		}();
#else
		false;
#endif

ReverbSW::ReverbSW() :
		reverb_buffer(nullptr),
		reverb_buffer_size(0),
		mode(REVERB_MODE_ROOM),
		mix_rate(1) {
	current_params = memnew(ReverbParamsSW);
	*current_params = reverb_params_Room;
}

ReverbSW::~ReverbSW() {
	if (reverb_buffer)
		memdelete_arr(reverb_buffer);
	memdelete(current_params);
}

void ReverbSW::set_mode(ReverbMode p_mode) {
	ERR_FAIL_INDEX(p_mode, REVERB_MODE_MAX);
	if (p_mode == mode)
		return;
	mode = p_mode;
	adjust_current_params();
}

void ReverbSW::set_mix_rate(int p_mix_rate) {
	ERR_FAIL_COND(p_mix_rate < 1);
	if (p_mix_rate == mix_rate)
		return;
	mix_rate = p_mix_rate;
	adjust_current_params();
}

void ReverbSW::adjust_current_params() {
	*current_params = *reverb_param_modes[mode];
	uint32_t maxofs = 0;
	for (int i = 0; i < REVERB_POSITION_COUNT; i++) {
		unsigned int &pos = current_params->*reverb_positions[i];
		int64_t converted = (int64_t)pos * mix_rate * 8 / 44100;
		pos = (unsigned int)converted;
		if (pos > maxofs)
			maxofs = pos;
	}
	if (reverb_buffer)
		memdelete_arr(reverb_buffer);
	reverb_buffer_size = 0;
	blocks = false;
	reverb_buffer = memnew_arr(int32_t, maxofs + 1);
	// Without a buffer process passes the sound through dry.
	ERR_FAIL_COND(!reverb_buffer);
	reverb_buffer_size = maxofs + 1;
	memset(reverb_buffer, 0, sizeof(int32_t) * reverb_buffer_size);
	blocks = reverb_blocks_safe(*current_params, reverb_buffer_size);
	state.reset();
}

unsigned int ReverbSW::positions(unsigned int p_offset, unsigned int *r_at) const {
	const ReverbParamsSW &p = *current_params;
	const unsigned int size = reverb_buffer_size;
	unsigned int run = size;
	for (int i = 0; i < REVERB_POSITION_COUNT; i++) {
		unsigned int pos = p_offset + p.*reverb_positions[i];
		if (pos >= size)
			pos -= size;
		r_at[i] = pos;
		if (size - pos < run)
			run = size - pos;
	}
	return run;
}

void ReverbSW::process_pair(ReverbSW &p_a, int *p_input_a, ReverbSW &p_b, int *p_input_b, int *p_output, int p_frames, int p_stereo_stride, bool &r_loud_a, bool &r_loud_b) {
	const int step = 1 << p_stereo_stride;
	ReverbSW *room[2] = { &p_a, &p_b };
	int *input[2] = { p_input_a, p_input_b };
	unsigned int max[2] = { 0, 0 };
	r_loud_a = r_loud_b = false;
	while (p_frames > 0 && p_a.reverb_buffer && p_b.reverb_buffer && p_a.blocks && p_b.blocks) {
		ReverbRoomRun run[2];
		unsigned int at[2][REVERB_POSITION_COUNT];
		unsigned int frames = (unsigned int)p_frames;
		for (int k = 0; k < 2; k++) {
			const unsigned int n = room[k]->positions(room[k]->state.Offset, at[k]);
			if (n < frames)
				frames = n;
			// Field by field: the positions are all set just below.
			run[k].params = room[k]->current_params;
			run[k].input = input[k];
			run[k].output = p_output;
			run[k].state = &room[k]->state;
			run[k].max = 0;
			for (int i = 0; i < REVERB_POSITION_COUNT; i++)
				run[k].run.at[i] = room[k]->reverb_buffer + at[k][i];
		}
		unsigned int whole = frames / REVERB_BLOCK * REVERB_BLOCK;
		if (whole == 0 && p_frames < REVERB_BLOCK) {
			// The last frames, short of a block, each on its own.
			for (int k = 0; k < 2; k++)
				max[k] |= room[k]->process(input[k], p_output, (int)frames, p_stereo_stride) ? 0x100u : 0u;
		} else {
			ReverbWrappedBlock wrapped[2];
			const bool across = whole == 0;
			if (across) {
				// One of them wraps within the next block.
				for (int k = 0; k < 2; k++)
					wrapped[k].gather(room[k]->reverb_buffer, room[k]->reverb_buffer_size, at[k], run[k].run);
				whole = REVERB_BLOCK;
			}
			reverb_blocks(run, 2, step, whole);
			if (across) {
				for (int k = 0; k < 2; k++)
					wrapped[k].scatter(room[k]->reverb_buffer, room[k]->reverb_buffer_size, at[k]);
			}
			frames = whole;
			for (int k = 0; k < 2; k++) {
				max[k] |= run[k].max;
				unsigned int &offset = room[k]->state.Offset;
				offset += whole;
				if (offset >= room[k]->reverb_buffer_size)
					offset -= room[k]->reverb_buffer_size;
			}
		}
		for (int k = 0; k < 2; k++)
			input[k] += frames * step;
		p_output += frames * step;
		p_frames -= (int)frames;
	}
	if (p_frames > 0) {
		for (int k = 0; k < 2; k++)
			max[k] |= room[k]->process(input[k], p_output, p_frames, p_stereo_stride) ? 0x100u : 0u;
	}
	r_loud_a = (max[0] & 0x7FFFFF00) != 0;
	r_loud_b = (max[1] & 0x7FFFFF00) != 0;
}

bool ReverbSW::process(int *p_input, int *p_output, int p_frames, int p_stereo_stride) {
	if (!reverb_buffer || p_frames <= 0)
		return false;

	const ReverbParamsSW &p = *current_params;
	int32_t *buf = reverb_buffer;
	const unsigned int size = reverb_buffer_size;
	int lwl = state.lwl, lwr = state.lwr, rwl = state.rwl, rwr = state.rwr;
	unsigned int Offset = state.Offset;
	unsigned int max = 0;
	const int step = 1 << p_stereo_stride;

	while (p_frames > 0) {
		unsigned int at[REVERB_POSITION_COUNT];
		unsigned int aSample = positions(Offset, at);
		if (aSample > (unsigned int)p_frames)
			aSample = (unsigned int)p_frames;
		unsigned int c = 0;
		if (blocks && p_frames >= REVERB_BLOCK) {
			State s = state;
			s.lwl = lwl, s.lwr = lwr, s.rwl = rwl, s.rwr = rwr;
			ReverbRoomRun room = { &p, {}, p_input, p_output, &s, 0 };
			ReverbWrappedBlock wrapped;
			// Whole blocks up to the first wrap, or one block across it;
			// the frames short of a block are the next run's.
			const bool across = aSample < (unsigned int)REVERB_BLOCK;
			if (across) {
				wrapped.gather(buf, size, at, room.run);
				aSample = REVERB_BLOCK;
			} else {
				for (int i = 0; i < REVERB_POSITION_COUNT; i++)
					room.run.at[i] = buf + at[i];
				aSample = aSample / REVERB_BLOCK * REVERB_BLOCK;
			}
			reverb_blocks(&room, 1, step, aSample);
			if (across)
				wrapped.scatter(buf, size, at);
			max |= room.max;
			lwl = s.lwl, lwr = s.lwr, rwl = s.rwl, rwr = s.rwr;
			c = aSample;
		}
		int32_t *RevaOldL = buf + at[0], *RevaOldR = buf + at[1], *RevbOldL = buf + at[2], *RevbOldR = buf + at[3];
		int32_t *LwlNew = buf + at[4], *RwrNew = buf + at[5], *Echo0L = buf + at[6], *Echo0R = buf + at[7];
		int32_t *Echo1L = buf + at[8], *Echo1R = buf + at[9], *LwlOld = buf + at[10], *RwrOld = buf + at[11];
		int32_t *LwrNew = buf + at[12], *RwlNew = buf + at[13], *Echo2L = buf + at[14], *Echo2R = buf + at[15];
		int32_t *Echo3L = buf + at[16], *Echo3R = buf + at[17], *LwrOld = buf + at[18], *RwlOld = buf + at[19];
		int32_t *RevaNewL = buf + at[20], *RevaNewR = buf + at[21], *RevbNewL = buf + at[22], *RevbNewR = buf + at[23];

		for (; c < aSample; c++) {
			int inL = p_input[c * step] >> 8;
			int inR = p_input[c * step + 1] >> 8;
			int tL = reverb_mul(p.gInputL, inL);
			int tR = reverb_mul(p.gInputR, inR);

			lwl += reverb_mul(p.gLPF, (tL + reverb_mul(p.gWall, LwlOld[c])) - lwl);
			rwr += reverb_mul(p.gLPF, (tR + reverb_mul(p.gWall, RwrOld[c])) - rwr);
			LwlNew[c] = lwl;
			RwrNew[c] = rwr;

			lwr += reverb_mul(p.gLPF, (tL + reverb_mul(p.gWall, RwlOld[c])) - lwr);
			rwl += reverb_mul(p.gLPF, (tR + reverb_mul(p.gWall, LwrOld[c])) - rwl);
			LwrNew[c] = lwr;
			RwlNew[c] = rwl;

			int eL = reverb_mul(p.gEcho0, Echo0L[c]) + reverb_mul(p.gEcho1, Echo1L[c]) + reverb_mul(p.gEcho2, Echo2L[c]) + reverb_mul(p.gEcho3, Echo3L[c]);
			int eR = reverb_mul(p.gEcho0, Echo0R[c]) + reverb_mul(p.gEcho1, Echo1R[c]) + reverb_mul(p.gEcho2, Echo2R[c]) + reverb_mul(p.gEcho3, Echo3R[c]);

			int aL = RevaOldL[c], aR = RevaOldR[c];
			eL -= reverb_mul(p.gReva, aL);
			eR -= reverb_mul(p.gReva, aR);
			RevaNewL[c] = eL;
			RevaNewR[c] = eR;
			int fL = aL + reverb_mul(p.gReva, eL);
			int fR = aR + reverb_mul(p.gReva, eR);

			int bL = RevbOldL[c], bR = RevbOldR[c];
			fL -= reverb_mul(p.gRevb, bL);
			fR -= reverb_mul(p.gRevb, bR);
			RevbNewL[c] = fL;
			RevbNewR[c] = fR;
			int oL = bL + reverb_mul(p.gRevb, fL);
			int oR = bR + reverb_mul(p.gRevb, fR);

			max |= (unsigned int)(oL < 0 ? -(int64_t)oL : oL) | (unsigned int)(oR < 0 ? -(int64_t)oR : oR);
			// Unsigned, so that a wet value past 2^23 wraps (as the other
			// sums do) instead of overflowing.
			p_output[c * step] = (int)((uint32_t)p_output[c * step] + (uint32_t)oL * 256u);
			p_output[c * step + 1] = (int)((uint32_t)p_output[c * step + 1] + (uint32_t)oR * 256u);
		}

		Offset += aSample;
		if (Offset >= size)
			Offset -= size;
		p_input += aSample * step;
		p_output += aSample * step;
		p_frames -= aSample;
	}

	state.lwl = lwl;
	state.lwr = lwr;
	state.rwl = rwl;
	state.rwr = rwr;
	state.Offset = Offset;
	return (max & 0x7FFFFF00) != 0;
}
