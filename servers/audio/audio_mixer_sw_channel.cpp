/*************************************************************************/
/*  audio_mixer_sw_channel.cpp                                           */
/*************************************************************************/
// The per-channel pass and the resampling kernels of AudioMixerSW.
//
// The pass works out once per chunk what does not change within it (levels
// and their ramps, the coefficient ramp, the increment), then cuts the
// chunk into runs that never cross a loop point or the sample's end, so the
// kernel needs no bound or loop test per frame. Each run is rendered by one
// kernel made at compile time for its depth, stereo source, IMA-ADPCM
// and interpolation, into the pass's scratch. The filters of a group of
// passes then run side by side, and each pass is summed at its levels into
// the mix and its room's send. Every value is the one a frame-by-frame
// loop doing all of it computes: the same integer and float steps in the
// same order; only the order of the wrapping sums differs, which changes
// no sum.

#include "servers/audio/audio_mixer_sw.h"

#include "core/math/math_funcs.h"

#include <string.h>

#include <type_traits>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// Level targets stay within what a 16-bit shift keeps inside 32 bits.
static const float MIXER_LEVEL_LIMIT = 32767.0f;
// A filter's output is held within twice the 16-bit range: a resonant peak
// keeps its headroom, and level x value still fits 32 bits.
static const float MIXER_FILTER_LIMIT = 65535.0f;

static const int16_t mixer_ima_adpcm_step_table[89] = {
	// clang-format off
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17,
	19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
	50, 55, 60, 66, 73, 80, 88, 97, 107, 118,
	130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
	337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
	876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
	2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358,
	5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
	15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767
	// clang-format on
};

static const int8_t mixer_ima_adpcm_index_table[16] = {
	-1, -1, -1, -1, 2, 4, 6, 8,
	-1, -1, -1, -1, 2, 4, 6, 8
};

static inline int32_t mixer_level(float p_value) {
	if (p_value > MIXER_LEVEL_LIMIT)
		p_value = MIXER_LEVEL_LIMIT;
	else if (p_value < -MIXER_LEVEL_LIMIT)
		p_value = -MIXER_LEVEL_LIMIT;
	return Math::fast_ftoi(p_value);
}

static inline int32_t mixer_filter_out(float p_value) {
	if (p_value > MIXER_FILTER_LIMIT)
		p_value = MIXER_FILTER_LIMIT;
	else if (p_value < -MIXER_FILTER_LIMIT)
		p_value = -MIXER_FILTER_LIMIT;
	else if (p_value != p_value)
		return 0;
	return Math::fast_ftoi(p_value);
}

// The per-frame step of a level ramp over a chunk of 1 << p_bits frames,
// in the 16 extra fractional bits; held in 32 bits for 1-frame chunks.
static inline int32_t mixer_ramp_inc(int32_t p_from, int32_t p_to, int p_bits) {
	int64_t inc = ((int64_t)(p_to - p_from) * 65536) >> p_bits;
	if (inc > INT32_MAX)
		inc = INT32_MAX;
	else if (inc < INT32_MIN)
		inc = INT32_MIN;
	return (int32_t)inc;
}

// Adds, wrapping as two's complement: many loud channels may pass 32 bits
// before the server clamps the sum.
static inline void mixer_accumulate(int32_t *p_dst, int32_t p_value) {
	*p_dst = (int32_t)((uint32_t)*p_dst + (uint32_t)p_value);
}

typedef float MixerFloat4 __attribute__((vector_size(16)));

// The vector loops are built twice, for the base instruction set and for
// AVX2 (a 32-bit multiply in one instruction), and picked by what the
// processor has. The same operations either way: no fused multiply-add
// (contraction is off), integer steps exact.
#if defined(__x86_64__) && defined(__GNUC__)
#define MIXER_HAS_AVX2_BUILD 1
#define MIXER_BUILD_TWICE(m_name, m_params, m_args)                                              \
	__attribute__((target("avx2"))) static void m_name##_avx2 m_params { m_name##_body m_args; } \
	static void m_name##_base m_params { m_name##_body m_args; }                                 \
	static inline void m_name m_params {                                                         \
		if (AudioMixerSW::vector_avx2)                                                           \
			m_name##_avx2 m_args;                                                                \
		else                                                                                     \
			m_name##_base m_args;                                                                \
	}
#define MIXER_BUILD_TWICE_V(m_type, m_name, m_params, m_args)                                             \
	__attribute__((target("avx2"))) static m_type m_name##_avx2 m_params { return m_name##_body m_args; } \
	static m_type m_name##_base m_params { return m_name##_body m_args; }                                 \
	static inline m_type m_name m_params {                                                                \
		if (AudioMixerSW::vector_avx2)                                                                    \
			return m_name##_avx2 m_args;                                                                  \
		return m_name##_base m_args;                                                                      \
	}
// The same for a body that takes whether it is the AVX2 build (for what
// only that build has an instruction for).
#define MIXER_BUILD_TWICE_T(m_name, m_params, m_args)                                                  \
	__attribute__((target("avx2"))) static void m_name##_avx2 m_params { m_name##_body<true> m_args; } \
	static void m_name##_base m_params { m_name##_body<false> m_args; }                                \
	static inline void m_name m_params {                                                               \
		if (AudioMixerSW::vector_avx2)                                                                 \
			m_name##_avx2 m_args;                                                                      \
		else                                                                                           \
			m_name##_base m_args;                                                                      \
	}
#else
#define MIXER_HAS_AVX2_BUILD 0
#define MIXER_BUILD_TWICE(m_name, m_params, m_args) \
	static inline void m_name m_params { m_name##_body m_args; }
#define MIXER_BUILD_TWICE_T(m_name, m_params, m_args) \
	static inline void m_name m_params { m_name##_body<false> m_args; }
#define MIXER_BUILD_TWICE_V(m_type, m_name, m_params, m_args) \
	static inline m_type m_name m_params { return m_name##_body m_args; }
#endif

// Read while the program starts, maybe before the C library's own probe of
// the processor: the probe is run here first.
bool AudioMixerSW::vector_avx2 =
#if MIXER_HAS_AVX2_BUILD
		[] {
			__builtin_cpu_init();
			return __builtin_cpu_supports("avx2") != 0;
		}();
#else
		false;
#endif

typedef int32_t MixerInt4 __attribute__((vector_size(16)));
typedef uint32_t MixerUInt4 __attribute__((vector_size(16)));
typedef int32_t MixerInt2 __attribute__((vector_size(8)));

// The linear kernel of a mono 16-bit run, four frames at a time: a frame
// and the next one are one 32-bit word, and frame x (8192 - frac) + next x
// frac, shifted down 13 bits, is frame + ((next - frame) x frac >> 13) to
// the bit (the first product is a multiple of 8192); both products and
// their sum fit 32 bits, so one multiply-add of 16-bit pairs makes them.
// The position after the run.
__attribute__((always_inline)) static inline int32_t mixer_resample_mono16_linear_body(const int16_t *p_src, int32_t *p_dst, uint32_t p_amount, int32_t p_position, int32_t p_increment) {
	uint32_t i = 0;
	int32_t position = p_position;
#if defined(__x86_64__)
	const MixerInt4 mask = { AudioMixerSW::MIX_FRAC_MASK, AudioMixerSW::MIX_FRAC_MASK, AudioMixerSW::MIX_FRAC_MASK, AudioMixerSW::MIX_FRAC_MASK };
	const MixerInt4 one = { AudioMixerSW::MIX_FRAC_LEN, AudioMixerSW::MIX_FRAC_LEN, AudioMixerSW::MIX_FRAC_LEN, AudioMixerSW::MIX_FRAC_LEN };
	// The four positions as a vector too, stepped as the scalar ones are
	// (wrapping, though a run never takes them out of 32 bits).
	const uint32_t inc = (uint32_t)p_increment;
	MixerUInt4 pos = { (uint32_t)position, (uint32_t)position + inc, (uint32_t)position + inc * 2u, (uint32_t)position + inc * 3u };
	const MixerUInt4 step4 = (MixerUInt4){} + inc * 4u;
	// The scalar positions in 64 bits, so that they index the source with
	// no widening (the same values: a run keeps them within 32 bits).
	int64_t at = position;
	const int64_t step = p_increment;
	int32_t *dst = p_dst;
	int32_t *const dst_end = p_dst + (p_amount & ~3u);
	for (; dst != dst_end; dst += 4) {
		const int64_t p0 = at, p1 = p0 + step, p2 = p1 + step, p3 = p2 + step;
		int32_t w0, w1, w2, w3;
		memcpy(&w0, p_src + (p0 >> AudioMixerSW::MIX_FRAC_BITS), sizeof(w0));
		memcpy(&w1, p_src + (p1 >> AudioMixerSW::MIX_FRAC_BITS), sizeof(w1));
		memcpy(&w2, p_src + (p2 >> AudioMixerSW::MIX_FRAC_BITS), sizeof(w2));
		memcpy(&w3, p_src + (p3 >> AudioMixerSW::MIX_FRAC_BITS), sizeof(w3));
		const MixerInt4 pairs = { w0, w1, w2, w3 };
		const MixerInt4 frac = (MixerInt4)pos & mask;
		pos += step4;
		const MixerInt4 weights = (one - frac) | (frac << 16);
		const MixerInt4 out = (MixerInt4)_mm_madd_epi16((__m128i)pairs, (__m128i)weights) >> (int)AudioMixerSW::MIX_FRAC_BITS;
		memcpy(dst, &out, sizeof(out));
		at = p3 + step;
	}
	i = p_amount & ~3u;
	position = (int32_t)at;
#endif
	for (; i < p_amount; i++) {
		const int32_t pos = position >> AudioMixerSW::MIX_FRAC_BITS;
		const int32_t frac = position & AudioMixerSW::MIX_FRAC_MASK;
		const int32_t a = p_src[pos];
		p_dst[i] = a + (((p_src[pos + 1] - a) * frac) >> AudioMixerSW::MIX_FRAC_BITS);
		position += p_increment;
	}
	return position;
}
MIXER_BUILD_TWICE_V(int32_t, mixer_resample_mono16_linear, (const int16_t *p_src, int32_t *p_dst, uint32_t p_amount, int32_t p_position, int32_t p_increment), (p_src, p_dst, p_amount, p_position, p_increment))

// One run of source frames into the pass's scratch, one value a frame and
// side, as the levels will take them. The position is kept in a local for
// the run and stored back after it.
template <class Depth, bool is_stereo, bool is_ima_adpcm, AudioMixerSW::InterpolationType type>
void AudioMixerSW::do_resample(const Depth *p_src, int32_t *p_dst_l, int32_t *p_dst_r, ResamplerState *p_state) const {
	const int scale = sizeof(Depth) == 1 ? 256 : 1;
	const uint32_t amount = p_state->amount;
	const int32_t increment = p_state->increment;
	int32_t position = p_state->pos;
	if constexpr (sizeof(Depth) == 2 && !is_stereo && !is_ima_adpcm && type == INTERPOLATION_LINEAR) {
		p_state->pos = mixer_resample_mono16_linear((const int16_t *)p_src, p_dst_l, amount, position, increment);
		return;
	}

	for (uint32_t i = 0; i < amount; i++) {
		int32_t pos = position >> MIX_FRAC_BITS;
		if (is_stereo && !is_ima_adpcm)
			pos *= 2;

		int32_t final = 0, final_r = 0;
		if (is_ima_adpcm) {
			Channel::Mix::IMA_ADPCM_State &ima = *p_state->ima_adpcm;
			int32_t sample_pos = pos + ima.window_ofs;
			while (sample_pos > ima.last_nibble) {
				ima.last_nibble++;
				uint8_t byte = ima.ptr[ima.last_nibble >> 1];
				uint8_t nibble = (ima.last_nibble & 1) ? (byte >> 4) : (byte & 0xF);
				int32_t step = mixer_ima_adpcm_step_table[ima.step_index];
				int si = ima.step_index + mixer_ima_adpcm_index_table[nibble];
				ima.step_index = (int16_t)(si < 0 ? 0 : (si > 88 ? 88 : si));
				int32_t diff = step >> 3;
				if (nibble & 1)
					diff += step >> 2;
				if (nibble & 2)
					diff += step >> 1;
				if (nibble & 4)
					diff += step;
				if (nibble & 8)
					diff = -diff;
				int32_t predictor = ima.predictor + diff;
				ima.predictor = predictor < -32768 ? -32768 : (predictor > 32767 ? 32767 : predictor);
				if (ima.last_nibble == ima.loop_pos) {
					ima.loop_step_index = ima.step_index;
					ima.loop_predictor = ima.predictor;
				}
			}
			final = ima.predictor;
		} else {
			final = p_src[pos] * scale;
			if (is_stereo)
				final_r = p_src[pos + 1] * scale;
			if (type == INTERPOLATION_LINEAR) {
				int32_t frac = position & MIX_FRAC_MASK;
				if (is_stereo) {
					int32_t next = p_src[pos + 2] * scale;
					int32_t next_r = p_src[pos + 3] * scale;
					final = final + (((next - final) * frac) >> MIX_FRAC_BITS);
					final_r = final_r + (((next_r - final_r) * frac) >> MIX_FRAC_BITS);
				} else {
					int32_t next = p_src[pos + 1] * scale;
					final = final + (((next - final) * frac) >> MIX_FRAC_BITS);
				}
			}
		}
		p_dst_l[i] = final;
		if (is_stereo && !is_ima_adpcm)
			p_dst_r[i] = final_r;

		position += increment;
	}
	p_state->pos = position;
}

// Cubic renders as raw: no cubic kernel exists.
template <class Depth, bool is_stereo, bool is_ima_adpcm>
void AudioMixerSW::_resample_run(const Depth *p_src, int32_t *p_dst_l, int32_t *p_dst_r, ResamplerState *p_state) const {
	if (interpolation_type == INTERPOLATION_LINEAR)
		do_resample<Depth, is_stereo, is_ima_adpcm, INTERPOLATION_LINEAR>(p_src, p_dst_l, p_dst_r, p_state);
	else if (interpolation_type == INTERPOLATION_RAW || interpolation_type == INTERPOLATION_CUBIC)
		do_resample<Depth, is_stereo, is_ima_adpcm, INTERPOLATION_RAW>(p_src, p_dst_l, p_dst_r, p_state);
}

#if defined(__x86_64__)
// A stereo mix at steady levels (no ramp step), as one multiply-add of
// 16-bit pairs per level instead of a 32-bit multiply: a level is at most
// 32767 either way. A sample that fits 16 bits (every kernel's output) is
// its own low half, the level's pair (level, 0). A filter's output, up to
// 65535 either way, is split into h = s >> 1 and h - s, both 16-bit, whose
// pair with (level, -level) sums to level x s. Either way the product is
// exact and the rest is the scalar loop's.
static inline int32_t mixer_steady_pair(int32_t p_vol, bool p_wide) {
	const int32_t l = p_vol >> AudioMixerSW::MIX_VOLRAMP_FRAC_BITS;
	return (int32_t)(((uint32_t)l & 0xFFFFu) | (p_wide ? (uint32_t)-l << 16 : 0u));
}

// The two frames of p_s (pairs as mixer_steady_pairs makes them) at the
// level pairs p_level, as they are added to the mix.
__attribute__((always_inline)) static inline MixerUInt4 mixer_steady_product(MixerInt4 p_s, MixerInt4 p_level) {
	return (MixerUInt4)((MixerInt4)_mm_madd_epi16((__m128i)p_s, (__m128i)p_level) >> (int)AudioMixerSW::MIX_VOL_MOVE_TO_24);
}

__attribute__((always_inline)) static inline void mixer_add4(int32_t *p_dst, MixerUInt4 p_add) {
	MixerUInt4 d;
	memcpy(&d, p_dst, sizeof(d));
	d += p_add;
	memcpy(p_dst, &d, sizeof(d));
}

struct MixerSteadyLevel2 {
	MixerInt4 pairs;

	__attribute__((always_inline)) inline MixerSteadyLevel2(const int32_t *p_vol, bool p_wide) {
		const int32_t pl = mixer_steady_pair(p_vol[0], p_wide), pr = mixer_steady_pair(p_vol[1], p_wide);
		pairs = (MixerInt4){ pl, pr, pl, pr };
	}
	// Adds the two frames of p_s (pairs as mixer_steady_pairs makes them)
	// at p_dst.
	__attribute__((always_inline)) inline void add(int32_t *p_dst, MixerInt4 p_s) const {
		mixer_add4(p_dst, mixer_steady_product(p_s, pairs));
	}
};

template <bool wide>
__attribute__((always_inline)) static inline MixerInt4 mixer_steady_pairs(MixerInt4 p_s) {
	if (!wide)
		return p_s;
	const MixerInt4 h = p_s >> 1;
	return (h & 0xFFFF) | (MixerInt4)((MixerUInt4)(h - p_s) << 16);
}

typedef int16_t MixerShort8 __attribute__((vector_size(16)));

// mixer_steady_pairs<true>, with AVX2 (p_avx2) the halves merged by one
// blend of 16-bit elements instead of a mask and an or.
template <bool p_avx2>
__attribute__((always_inline)) static inline MixerInt4 mixer_wide_pairs(MixerInt4 p_s) {
	if (!p_avx2)
		return mixer_steady_pairs<true>(p_s);
	const MixerInt4 h = p_s >> 1;
	return (MixerInt4)__builtin_shufflevector((MixerShort8)h, (MixerShort8)((MixerUInt4)(h - p_s) << 16), 0, 9, 2, 11, 4, 13, 6, 15);
}
#define MIXER_HAS_STEADY_KERNEL 1
#else
#define MIXER_HAS_STEADY_KERNEL 0
#endif

// ---- the filter ----

// One side of a filtered pass: its frames (filtered in place), its
// coefficient ramp and its history. Each side ramps its own copy of the
// coefficients, which takes the same values frame by frame as one copy
// shared by both sides.
// A filter's coefficients as the lanes hold them (no initial values, so
// that a group's lanes take no clearing before they are set).
struct MixerFilterCoefs {
	float a1, a2, b0, b1, b2;
};

static inline MixerFilterCoefs mixer_filter_coefs(const AudioMixerSW::Channel::Filter::Coefs &p_coefs) {
	return { p_coefs.a1, p_coefs.a2, p_coefs.b0, p_coefs.b1, p_coefs.b2 };
}

struct MixerFilterLane {
	int32_t *samples;
	int frames;
	MixerFilterCoefs k, inc;
	AudioMixerSW::Channel::Mix::Filter *history;
	// A mono pass at steady levels into a stereo mix may have its blocks
	// of frames added into the mix (and with send into its room's send)
	// as they come out of the filter: the level pairs of each side as
	// mixer_steady_pair makes them for a wide sample, and where the count
	// of frames so added goes.
	bool fuse;
	int32_t level[2], send_level[2];
	int32_t *send;
	int *mixed;

	// Every member set, the fused mix off.
	void set(int32_t *p_samples, int p_frames, const MixerFilterCoefs &p_k, const MixerFilterCoefs &p_inc, AudioMixerSW::Channel::Mix::Filter *p_history) {
		samples = p_samples;
		frames = p_frames;
		k = p_k;
		inc = p_inc;
		history = p_history;
		fuse = false;
		level[0] = level[1] = send_level[0] = send_level[1] = 0;
		send = nullptr;
		mixed = nullptr;
	}
};

// One frame of one lane, in float, the terms summed in this order; the
// output as the levels take it.
static inline void mixer_filter_frame(MixerFilterLane &l, AudioMixerSW::Channel::Mix::Filter &h, int i) {
	const MixerFilterCoefs &k = l.k;
	float pre = (float)l.samples[i];
	float out = k.b0 * pre + k.b1 * h.hb[0] + k.b2 * h.hb[1] + k.a1 * h.ha[0] + k.a2 * h.ha[1];
	h.ha[1] = h.ha[0];
	h.hb[1] = h.hb[0];
	h.hb[0] = pre;
	h.ha[0] = out;
	l.samples[i] = mixer_filter_out(out);
	l.k.b0 += l.inc.b0;
	l.k.b1 += l.inc.b1;
	l.k.b2 += l.inc.b2;
	l.k.a1 += l.inc.a1;
	l.k.a2 += l.inc.a2;
}

// A 4 x 4 block turned over: element j of row i becomes element i of row j.
template <class T>
__attribute__((always_inline)) static inline void mixer_transpose4(T &r0, T &r1, T &r2, T &r3) {
	const T t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5), t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
	const T t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5), t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
	r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
	r1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
	r2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
	r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// mixer_filter_out of four values without a branch: held within the
// limit, NaN to 0, then rounded as fast_ftoi rounds (half added away from
// zero, truncated; a zero either way rounds to 0), each value the scalar
// one.
__attribute__((always_inline)) static inline MixerInt4 mixer_filter_out4(MixerFloat4 v) {
	const MixerFloat4 limit = { MIXER_FILTER_LIMIT, MIXER_FILTER_LIMIT, MIXER_FILTER_LIMIT, MIXER_FILTER_LIMIT };
	const MixerInt4 half = { 0x3F000000, 0x3F000000, 0x3F000000, 0x3F000000 }; // 0.5f
	const MixerInt4 sign = { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN };
	const MixerInt4 number = v == v;
#if defined(__x86_64__)
	// A NaN comes out of these as a limit, and is cleared below.
	v = _mm_min_ps(_mm_max_ps(v, -limit), limit);
#else
	v = v > limit ? limit : v;
	v = v < -limit ? -limit : v;
#endif
	const MixerFloat4 r = v + (MixerFloat4)(((MixerInt4)v & sign) | half);
	return __builtin_convertvector(r, MixerInt4) & number;
}

#if defined(__x86_64__)
// mixer_filter_out4 for values that only go on to a wide level product
// (mixer_steady_pairs<true>): the same held and rounded values, but a NaN
// is kept through the limits (each takes the other operand when one is a
// NaN) and comes out of the conversion as -2^31, whose pair of halves
// (-2^30 and 2^30, shifted out) is zero, as that of 0 is. Two operations
// fewer than clearing it.
__attribute__((always_inline)) static inline MixerInt4 mixer_filter_out4_for_pairs(MixerFloat4 v) {
	const MixerFloat4 limit = { MIXER_FILTER_LIMIT, MIXER_FILTER_LIMIT, MIXER_FILTER_LIMIT, MIXER_FILTER_LIMIT };
	const MixerInt4 half = { 0x3F000000, 0x3F000000, 0x3F000000, 0x3F000000 }; // 0.5f
	const MixerInt4 sign = { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN };
	v = _mm_min_ps(limit, _mm_max_ps(-limit, v));
	const MixerFloat4 r = v + (MixerFloat4)(((MixerInt4)v & sign) | half);
	return (MixerInt4)_mm_cvttps_epi32(r);
}
#endif

// One quad of lanes: an element each, its coefficients, their steps and
// its history.
struct MixerFilterQuad {
	MixerFloat4 b0, b1, b2, a1, a2, ib0, ib1, ib2, ia1, ia2, ha0, ha1, hb0, hb1;
};

// p_quads quads of four lanes side by side over p_frames frames (a multiple
// of 4) they all have, in blocks of four frames: each lane's four inputs
// loaded and turned over into one vector a frame, the recursion a frame at
// a time in every quad (each element takes exactly the scalar steps: IEEE
// products and sums in the same order, never fused; the coefficients step
// only with p_ramp, as steps of zero leave them as they are), the outputs
// held and rounded, turned back and stored over the inputs; or, with
// p_mix, each lane's four frames added at its levels: into the mix at
// p_mix_dst summed over the lanes first, into the lane's send on their own
// (the sums wrap, so their order changes no value).
template <int p_quads, bool p_ramp, bool p_mix, bool p_avx2>
__attribute__((always_inline)) static inline void mixer_filter_quads_body(MixerFilterLane *p_lanes, MixerFilterQuad *p_q, int p_frames, int32_t *p_mix_dst) {
#if MIXER_HAS_STEADY_KERNEL
	MixerInt4 level[p_quads * 4], send_level[p_quads * 4];
	// The same levels' narrow pairs (mixer_steady_pair's low half).
	MixerInt4 level_narrow[p_quads * 4], send_level_narrow[p_quads * 4];
	int32_t *send[p_quads * 4];
	if (p_mix) {
		for (int j = 0; j < p_quads * 4; j++) {
			const MixerFilterLane &l = p_lanes[j];
			level[j] = (MixerInt4){ l.level[0], l.level[1], l.level[0], l.level[1] };
			send_level[j] = (MixerInt4){ l.send_level[0], l.send_level[1], l.send_level[0], l.send_level[1] };
			level_narrow[j] = level[j] & 0xFFFF;
			send_level_narrow[j] = send_level[j] & 0xFFFF;
			send[j] = l.send;
		}
	}
#else
	static_assert(!p_mix, "the filter adds into the mix only with the steady kernels");
	(void)p_mix_dst;
#endif
	MixerFilterQuad q[p_quads];
#pragma GCC unroll 4
	for (int g = 0; g < p_quads; g++)
		q[g] = p_q[g];
	for (int i = 0; i < p_frames; i += 4) {
		MixerFloat4 x[p_quads][4];
#pragma GCC unroll 4
		for (int g = 0; g < p_quads; g++) {
			MixerInt4 r[4];
#pragma GCC unroll 4
			for (int j = 0; j < 4; j++)
				memcpy(&r[j], p_lanes[g * 4 + j].samples + i, sizeof(r[j]));
#pragma GCC unroll 4
			for (int j = 0; j < 4; j++)
				x[g][j] = __builtin_convertvector(r[j], MixerFloat4);
			mixer_transpose4(x[g][0], x[g][1], x[g][2], x[g][3]);
		}
		MixerInt4 y[p_quads][4];
#pragma GCC unroll 4
		for (int f = 0; f < 4; f++) {
#pragma GCC unroll 4
			for (int g = 0; g < p_quads; g++) {
				MixerFilterQuad &k = q[g];
				const MixerFloat4 pre = x[g][f];
				const MixerFloat4 out = k.b0 * pre + k.b1 * k.hb0 + k.b2 * k.hb1 + k.a1 * k.ha0 + k.a2 * k.ha1;
				k.ha1 = k.ha0;
				k.hb1 = k.hb0;
				k.hb0 = pre;
				k.ha0 = out;
#if MIXER_HAS_STEADY_KERNEL
				if (p_mix)
					y[g][f] = mixer_filter_out4_for_pairs(out);
				else
#endif
					y[g][f] = mixer_filter_out4(out);
				if (p_ramp) {
					k.b0 += k.ib0;
					k.b1 += k.ib1;
					k.b2 += k.ib2;
					k.a1 += k.ia1;
					k.a2 += k.ia2;
				}
			}
		}
#pragma GCC unroll 4
		for (int g = 0; g < p_quads; g++)
			mixer_transpose4(y[g][0], y[g][1], y[g][2], y[g][3]);
#if MIXER_HAS_STEADY_KERNEL
		if (p_mix) {
			// Each lane's four frames at its levels; p_wide: split into
			// pairs for the wide levels, or else (every value of the block
			// within 16 bits, and so none a NaN) each value its own pair,
			// at the levels' narrow pairs (level, 0).
			auto add_lanes = [&](auto p_wide) __attribute__((always_inline)) {
				constexpr bool wide = decltype(p_wide)::value;
				MixerUInt4 mix0 = {}, mix1 = {};
#pragma GCC unroll 4
				for (int g = 0; g < p_quads; g++) {
#pragma GCC unroll 4
					for (int j = 0; j < 4; j++) {
						const int lane = g * 4 + j;
						const MixerInt4 pairs = wide ? mixer_wide_pairs<p_avx2>(y[g][j]) : y[g][j];
						const MixerInt4 first = __builtin_shufflevector(pairs, pairs, 0, 0, 1, 1);
						const MixerInt4 second = __builtin_shufflevector(pairs, pairs, 2, 2, 3, 3);
						const MixerInt4 lv = wide ? level[lane] : level_narrow[lane];
						mix0 += mixer_steady_product(first, lv);
						mix1 += mixer_steady_product(second, lv);
						if (send[lane]) {
							const MixerInt4 sv = wide ? send_level[lane] : send_level_narrow[lane];
							mixer_add4(send[lane] + i * 2, mixer_steady_product(first, sv));
							mixer_add4(send[lane] + i * 2 + 4, mixer_steady_product(second, sv));
						}
					}
				}
				mixer_add4(p_mix_dst + i * 2, mix0);
				mixer_add4(p_mix_dst + i * 2 + 4, mix1);
			};
			// Within 16 bits: the value plus 2^15 within 16 bits unsigned.
			MixerUInt4 range = {};
#pragma GCC unroll 4
			for (int g = 0; g < p_quads; g++) {
#pragma GCC unroll 4
				for (int j = 0; j < 4; j++)
					range |= (MixerUInt4)y[g][j] + 32768u;
			}
			if (_mm_movemask_epi8((__m128i)((MixerInt4)(range >> 16) == 0)) == 0xFFFF)
				add_lanes(std::false_type());
			else
				add_lanes(std::true_type());
			continue;
		}
#endif
#pragma GCC unroll 4
		for (int g = 0; g < p_quads; g++) {
#pragma GCC unroll 4
			for (int j = 0; j < 4; j++)
				memcpy(p_lanes[g * 4 + j].samples + i, &y[g][j], sizeof(y[g][j]));
		}
	}
#pragma GCC unroll 4
	for (int g = 0; g < p_quads; g++)
		p_q[g] = q[g];
}
#define MIXER_FILTER_QUADS(m_name, m_quads, m_ramp, m_mix)                                                                                              \
	template <bool p_avx2>                                                                                                                              \
	__attribute__((always_inline)) static inline void m_name##_body(MixerFilterLane *p_lanes, MixerFilterQuad *p_q, int p_frames, int32_t *p_mix_dst) { \
		mixer_filter_quads_body<m_quads, m_ramp, m_mix, p_avx2>(p_lanes, p_q, p_frames, p_mix_dst);                                                     \
	}                                                                                                                                                   \
	MIXER_BUILD_TWICE_T(m_name, (MixerFilterLane * p_lanes, MixerFilterQuad * p_q, int p_frames, int32_t *p_mix_dst), (p_lanes, p_q, p_frames, p_mix_dst))
MIXER_FILTER_QUADS(mixer_filter_quads1, 1, false, false)
MIXER_FILTER_QUADS(mixer_filter_quads1_ramp, 1, true, false)
MIXER_FILTER_QUADS(mixer_filter_quads2, 2, false, false)
MIXER_FILTER_QUADS(mixer_filter_quads2_ramp, 2, true, false)
#if MIXER_HAS_STEADY_KERNEL
MIXER_FILTER_QUADS(mixer_filter_quads1_mix, 1, false, true)
MIXER_FILTER_QUADS(mixer_filter_quads1_ramp_mix, 1, true, true)
MIXER_FILTER_QUADS(mixer_filter_quads2_mix, 2, false, true)
MIXER_FILTER_QUADS(mixer_filter_quads2_ramp_mix, 2, true, true)
#endif
#undef MIXER_FILTER_QUADS

// p_count lanes (a multiple of 4), their quads two at a time (the
// recursion of one overlaps the other's) over the whole blocks of frames
// they all have, the rest of each lane one frame at a time. Where every
// lane of the quads may (fuse), their blocks are added into the mix at
// p_mix_dst and the sends there, and only the rest is stored.
static void mixer_filter_lanes(MixerFilterLane *p_lanes, int p_count, int32_t *p_mix_dst) {
	for (int at = 0; at < p_count; at += 8) {
		const int quads = p_count - at >= 8 ? 2 : 1;
		MixerFilterLane *lanes = p_lanes + at;
		int common = lanes[0].frames;
		bool ramp = false;
		bool fuse = MIXER_HAS_STEADY_KERNEL;
		for (int j = 0; j < quads * 4; j++) {
			const MixerFilterLane &l = lanes[j];
			common = MIN(common, l.frames);
			if (l.inc.b0 != 0 || l.inc.b1 != 0 || l.inc.b2 != 0 || l.inc.a1 != 0 || l.inc.a2 != 0)
				ramp = true;
			fuse = fuse && l.fuse;
		}
		const int blocks = common > 0 ? common & ~3 : 0;
		if (blocks > 0) {
			MixerFilterQuad q[2];
			for (int g = 0; g < quads; g++) {
				for (int j = 0; j < 4; j++) {
					const MixerFilterLane &l = lanes[g * 4 + j];
					MixerFilterQuad &k = q[g];
					k.b0[j] = l.k.b0, k.b1[j] = l.k.b1, k.b2[j] = l.k.b2, k.a1[j] = l.k.a1, k.a2[j] = l.k.a2;
					k.ib0[j] = l.inc.b0, k.ib1[j] = l.inc.b1, k.ib2[j] = l.inc.b2, k.ia1[j] = l.inc.a1, k.ia2[j] = l.inc.a2;
					k.ha0[j] = l.history->ha[0], k.ha1[j] = l.history->ha[1];
					k.hb0[j] = l.history->hb[0], k.hb1[j] = l.history->hb[1];
				}
			}
			bool added = false;
#if MIXER_HAS_STEADY_KERNEL
			if (fuse) {
				if (quads == 2)
					(ramp ? mixer_filter_quads2_ramp_mix : mixer_filter_quads2_mix)(lanes, q, blocks, p_mix_dst);
				else
					(ramp ? mixer_filter_quads1_ramp_mix : mixer_filter_quads1_mix)(lanes, q, blocks, p_mix_dst);
				for (int j = 0; j < quads * 4; j++) {
					if (lanes[j].mixed)
						*lanes[j].mixed = blocks;
				}
				added = true;
			}
#endif
			if (!added && quads == 2)
				(ramp ? mixer_filter_quads2_ramp : mixer_filter_quads2)(lanes, q, blocks, nullptr);
			else if (!added)
				(ramp ? mixer_filter_quads1_ramp : mixer_filter_quads1)(lanes, q, blocks, nullptr);
			for (int g = 0; g < quads; g++) {
				for (int j = 0; j < 4; j++) {
					MixerFilterLane &l = lanes[g * 4 + j];
					const MixerFilterQuad &k = q[g];
					l.k.b0 = k.b0[j], l.k.b1 = k.b1[j], l.k.b2 = k.b2[j], l.k.a1 = k.a1[j], l.k.a2 = k.a2[j];
					l.history->ha[0] = k.ha0[j], l.history->ha[1] = k.ha1[j];
					l.history->hb[0] = k.hb0[j], l.history->hb[1] = k.hb1[j];
				}
			}
		}
		for (int j = 0; j < quads * 4; j++) {
			MixerFilterLane &l = lanes[j];
			for (int i = blocks; i < l.frames; i++)
				mixer_filter_frame(l, *l.history, i);
		}
	}
}

void AudioMixerSW::_pass_filter(ChannelPass *p_passes, int p_count) {
	// Every filtered side a lane; the lanes run four at a time, the last
	// four filled up with spare lanes of no frames.
	MixerFilterLane lanes[MIX_GROUP * 2 + 3];
	Channel::Mix::Filter spare_history[3];
	int n = 0;
	for (int i = 0; i < p_count; i++) {
		ChannelPass &p = p_passes[i];
		if (!p.use_filter || p.frames <= 0)
			continue;
		for (int side = 0; side < (p.stereo ? 2 : 1); side++) {
			Channel::Mix &m = p.channel->mix;
			lanes[n++].set(p.side[side], p.frames, mixer_filter_coefs(p.coefs), mixer_filter_coefs(p.coefs_inc), side ? &m.filter_r : &m.filter_l);
		}
#if MIXER_HAS_STEADY_KERNEL
		const bool steady = p.vol_inc[0] == 0 && p.vol_inc[1] == 0 && (!p.use_fx || (p.reverb_vol_inc[0] == 0 && p.reverb_vol_inc[1] == 0));
		if (mix_channels == MIX_STEREO && !p.stereo && steady) {
			MixerFilterLane &l = lanes[n - 1];
			l.fuse = true;
			l.level[0] = mixer_steady_pair(p.vol[0], true);
			l.level[1] = mixer_steady_pair(p.vol[1], true);
			if (p.use_fx) {
				l.send = p.reverb_buffer;
				l.send_level[0] = mixer_steady_pair(p.reverb_vol[0], true);
				l.send_level[1] = mixer_steady_pair(p.reverb_vol[1], true);
			}
			l.mixed = &p.mixed;
		}
#endif
	}
	if (n == 0)
		return;
	// Spare lanes filter zeros (to zeros) in the spare scratch, as far as
	// the longest lane, so that they hold back none of the four.
	int longest = 0;
	for (int i = 0; i < n; i++)
		longest = MAX(longest, lanes[i].frames);
	int32_t *spare = pass_samples + (size_t)(MIX_GROUP * 2 + 2) * mix_chunk_size;
	// They add nothing to the mix either (levels of zero).
	for (int j = 0; n % 4; j++) {
		lanes[n++].set(spare, longest, MixerFilterCoefs(), MixerFilterCoefs(), &spare_history[j]);
		lanes[n - 1].fuse = true;
	}
	mixer_filter_lanes(lanes, n, mix_buffer);
}

// One level of a stereo mix over two frames: the levels of both sides for
// both frames in one vector, each stepped by two ramp steps (the sums the
// scalar loop makes, as the ramp never leaves 32 bits), the products and
// the wrapping sums per element as the scalar loop makes them.
struct MixerLevel2 {
	MixerInt4 vol;
	MixerUInt4 step;

	__attribute__((always_inline)) inline MixerLevel2(const int32_t *p_vol, const int32_t *p_vol_inc) {
		// Wrapping steps, unsigned, as the ramp adds them.
		const uint32_t inc_l = (uint32_t)p_vol_inc[0], inc_r = (uint32_t)p_vol_inc[1];
		vol = (MixerInt4){ p_vol[0], p_vol[1], (int32_t)((uint32_t)p_vol[0] + inc_l), (int32_t)((uint32_t)p_vol[1] + inc_r) };
		step = (MixerUInt4){ inc_l * 2u, inc_r * 2u, inc_l * 2u, inc_r * 2u };
	}
	// Adds the two frames of p_s (left, right, left, right) at p_dst.
	__attribute__((always_inline)) inline void add(int32_t *p_dst, MixerInt4 p_s) {
		const MixerInt4 add = ((vol >> (int)AudioMixerSW::MIX_VOLRAMP_FRAC_BITS) * p_s) >> (int)AudioMixerSW::MIX_VOL_MOVE_TO_24;
		MixerUInt4 d;
		memcpy(&d, p_dst, sizeof(d));
		d += (MixerUInt4)add;
		memcpy(p_dst, &d, sizeof(d));
		vol = (MixerInt4)((MixerUInt4)vol + step);
	}
	__attribute__((always_inline)) inline void store(int32_t *r_vol) const {
		r_vol[0] = vol[0];
		r_vol[1] = vol[1];
	}
};

// Frames p_at and p_at + 1 as left, right, left, right: a mono source's
// one channel on both sides.
template <bool stereo>
__attribute__((always_inline)) static inline MixerInt4 mixer_frame_pair(const int32_t *p_left, const int32_t *p_right, int p_at) {
	if (stereo)
		return (MixerInt4){ p_left[p_at], p_right[p_at], p_left[p_at + 1], p_right[p_at + 1] };
	MixerInt2 pair;
	memcpy(&pair, p_left + p_at, sizeof(pair));
	return __builtin_shufflevector(pair, pair, 0, 0, 1, 1);
}

// The pairs of frames of a stereo mix: each pair read once, added at its
// levels into the mix and, with p_send, at the send's into the room.
template <bool stereo, bool send>
__attribute__((always_inline)) static inline void mixer_accumulate_stereo2_body(int32_t *p_dst, int32_t *p_send_dst, const int32_t *p_left, const int32_t *p_right, int p_frames, int32_t *r_vol, const int32_t *p_vol_inc, int32_t *r_send_vol, const int32_t *p_send_vol_inc) {
	if (p_frames < 2)
		return;
	MixerLevel2 level(r_vol, p_vol_inc);
	MixerLevel2 send_level(r_send_vol, p_send_vol_inc);
	for (int i = 0; i + 2 <= p_frames; i += 2) {
		const MixerInt4 s = mixer_frame_pair<stereo>(p_left, p_right, i);
		level.add(p_dst + i * 2, s);
		if (send)
			send_level.add(p_send_dst + i * 2, s);
	}
	level.store(r_vol);
	if (send)
		send_level.store(r_send_vol);
}
#define MIXER_ACCUMULATE_STEREO2(m_name, m_stereo, m_send)                                                                                                                                                                                                            \
	__attribute__((always_inline)) static inline void m_name##_body(int32_t *p_dst, int32_t *p_send_dst, const int32_t *p_left, const int32_t *p_right, int p_frames, int32_t *r_vol, const int32_t *p_vol_inc, int32_t *r_send_vol, const int32_t *p_send_vol_inc) { \
		mixer_accumulate_stereo2_body<m_stereo, m_send>(p_dst, p_send_dst, p_left, p_right, p_frames, r_vol, p_vol_inc, r_send_vol, p_send_vol_inc);                                                                                                                  \
	}                                                                                                                                                                                                                                                                 \
	MIXER_BUILD_TWICE(m_name, (int32_t * p_dst, int32_t * p_send_dst, const int32_t *p_left, const int32_t *p_right, int p_frames, int32_t *r_vol, const int32_t *p_vol_inc, int32_t *r_send_vol, const int32_t *p_send_vol_inc), (p_dst, p_send_dst, p_left, p_right, p_frames, r_vol, p_vol_inc, r_send_vol, p_send_vol_inc))
MIXER_ACCUMULATE_STEREO2(mixer_accumulate_stereo2_mono, false, false)
MIXER_ACCUMULATE_STEREO2(mixer_accumulate_stereo2_mono_send, false, true)
MIXER_ACCUMULATE_STEREO2(mixer_accumulate_stereo2_stereo, true, false)
MIXER_ACCUMULATE_STEREO2(mixer_accumulate_stereo2_stereo_send, true, true)
#undef MIXER_ACCUMULATE_STEREO2

#if defined(__x86_64__)
// mixer_accumulate_stereo2 at steady levels: the pairs of frames (a mono
// source's four at a time), each read and split once.
template <bool stereo, bool send, bool wide>
__attribute__((always_inline)) static inline void mixer_accumulate_steady2_body(int32_t *p_dst, int32_t *p_send_dst, const int32_t *p_left, const int32_t *p_right, int p_frames, const int32_t *p_vol, const int32_t *p_send_vol) {
	const MixerSteadyLevel2 level(p_vol, wide);
	const MixerSteadyLevel2 send_level(p_send_vol, wide);
	int i = 0;
	if (!stereo) {
		for (; i + 4 <= p_frames; i += 4) {
			MixerInt4 s;
			memcpy(&s, p_left + i, sizeof(s));
			const MixerInt4 pairs = mixer_steady_pairs<wide>(s);
			const MixerInt4 first = __builtin_shufflevector(pairs, pairs, 0, 0, 1, 1);
			const MixerInt4 second = __builtin_shufflevector(pairs, pairs, 2, 2, 3, 3);
			level.add(p_dst + i * 2, first);
			level.add(p_dst + i * 2 + 4, second);
			if (send) {
				send_level.add(p_send_dst + i * 2, first);
				send_level.add(p_send_dst + i * 2 + 4, second);
			}
		}
	}
	for (; i + 2 <= p_frames; i += 2) {
		const MixerInt4 s = mixer_frame_pair<stereo>(p_left, p_right, i);
		const MixerInt4 pairs = mixer_steady_pairs<wide>(s);
		level.add(p_dst + i * 2, pairs);
		if (send)
			send_level.add(p_send_dst + i * 2, pairs);
	}
}
#define MIXER_ACCUMULATE_STEADY2(m_name, m_stereo, m_send, m_wide)                                                                                                                                                       \
	__attribute__((always_inline)) static inline void m_name##_body(int32_t *p_dst, int32_t *p_send_dst, const int32_t *p_left, const int32_t *p_right, int p_frames, const int32_t *p_vol, const int32_t *p_send_vol) { \
		mixer_accumulate_steady2_body<m_stereo, m_send, m_wide>(p_dst, p_send_dst, p_left, p_right, p_frames, p_vol, p_send_vol);                                                                                        \
	}                                                                                                                                                                                                                    \
	MIXER_BUILD_TWICE(m_name, (int32_t * p_dst, int32_t * p_send_dst, const int32_t *p_left, const int32_t *p_right, int p_frames, const int32_t *p_vol, const int32_t *p_send_vol), (p_dst, p_send_dst, p_left, p_right, p_frames, p_vol, p_send_vol))
MIXER_ACCUMULATE_STEADY2(mixer_accumulate_steady2_mono, false, false, false)
MIXER_ACCUMULATE_STEADY2(mixer_accumulate_steady2_mono_send, false, true, false)
MIXER_ACCUMULATE_STEADY2(mixer_accumulate_steady2_stereo, true, false, false)
MIXER_ACCUMULATE_STEADY2(mixer_accumulate_steady2_stereo_send, true, true, false)
MIXER_ACCUMULATE_STEADY2(mixer_accumulate_steady2_mono_wide, false, false, true)
MIXER_ACCUMULATE_STEADY2(mixer_accumulate_steady2_mono_send_wide, false, true, true)
MIXER_ACCUMULATE_STEADY2(mixer_accumulate_steady2_stereo_wide, true, false, true)
MIXER_ACCUMULATE_STEADY2(mixer_accumulate_steady2_stereo_send_wide, true, true, true)
#undef MIXER_ACCUMULATE_STEADY2
#endif

template <int mix_mode, bool stereo, bool use_fx>
static void mixer_accumulate_pass(const AudioMixerSW::ChannelPass &p_pass, int32_t *p_dst) {
	const int32_t *left = p_pass.side[0];
	const int32_t *right = stereo ? p_pass.side[1] : p_pass.side[0];
	int32_t *reverb_dst = p_pass.reverb_buffer;
	int32_t vol[mix_mode], vol_inc[mix_mode], reverb_vol[mix_mode], reverb_vol_inc[mix_mode];
	for (int k = 0; k < mix_mode; k++) {
		vol[k] = p_pass.vol[k];
		vol_inc[k] = p_pass.vol_inc[k];
		reverb_vol[k] = p_pass.reverb_vol[k];
		reverb_vol_inc[k] = p_pass.reverb_vol_inc[k];
	}
	const int frames = p_pass.frames;
	int i = 0;
	if (mix_mode == AudioMixerSW::MIX_STEREO) {
		// The pairs of frames, then the last one below.
		bool steady = vol_inc[0] == 0 && vol_inc[1] == 0 && (!use_fx || (reverb_vol_inc[0] == 0 && reverb_vol_inc[1] == 0));
		if (steady && MIXER_HAS_STEADY_KERNEL) {
#if MIXER_HAS_STEADY_KERNEL
#define MIXER_STEADY(m_suffix) \
	(p_pass.use_filter ? mixer_accumulate_steady2_##m_suffix##_wide : mixer_accumulate_steady2_##m_suffix)(p_dst, reverb_dst, left, right, frames, vol, reverb_vol)
			if (stereo && use_fx)
				MIXER_STEADY(stereo_send);
			else if (stereo)
				MIXER_STEADY(stereo);
			else if (use_fx)
				MIXER_STEADY(mono_send);
			else
				MIXER_STEADY(mono);
#undef MIXER_STEADY
#endif
		} else if (stereo && use_fx)
			mixer_accumulate_stereo2_stereo_send(p_dst, reverb_dst, left, right, frames, vol, vol_inc, reverb_vol, reverb_vol_inc);
		else if (stereo)
			mixer_accumulate_stereo2_stereo(p_dst, reverb_dst, left, right, frames, vol, vol_inc, reverb_vol, reverb_vol_inc);
		else if (use_fx)
			mixer_accumulate_stereo2_mono_send(p_dst, reverb_dst, left, right, frames, vol, vol_inc, reverb_vol, reverb_vol_inc);
		else
			mixer_accumulate_stereo2_mono(p_dst, reverb_dst, left, right, frames, vol, vol_inc, reverb_vol, reverb_vol_inc);
		i = frames & ~1;
		p_dst += i * 2;
		reverb_dst += i * 2;
	}
	for (; i < frames; i++) {
		const int32_t final = left[i], final_r = right[i];
		for (int k = 0; k < mix_mode; k++) {
			int32_t s = (k & 1) ? final_r : final;
			mixer_accumulate(p_dst++, ((vol[k] >> AudioMixerSW::MIX_VOLRAMP_FRAC_BITS) * s) >> AudioMixerSW::MIX_VOL_MOVE_TO_24);
			vol[k] += vol_inc[k];
		}
		if (use_fx) {
			for (int k = 0; k < mix_mode; k++) {
				int32_t s = (k & 1) ? final_r : final;
				mixer_accumulate(reverb_dst++, ((reverb_vol[k] >> AudioMixerSW::MIX_VOLRAMP_FRAC_BITS) * s) >> AudioMixerSW::MIX_VOL_MOVE_TO_24);
				reverb_vol[k] += reverb_vol_inc[k];
			}
		}
	}
}

void AudioMixerSW::_pass_accumulate(const ChannelPass &p_pass) {
	if (p_pass.frames <= p_pass.mixed)
		return;
	// What the filter added leaves the frames after it, at the same
	// (steady) levels.
	ChannelPass rest = p_pass;
	int32_t *dst = mix_buffer;
	if (p_pass.mixed > 0) {
		rest.frames -= p_pass.mixed;
		rest.side[0] += p_pass.mixed;
		rest.side[1] += p_pass.mixed;
		rest.reverb_buffer += (size_t)p_pass.mixed * mix_channels;
		dst += (size_t)p_pass.mixed * mix_channels;
	}
#define MIXER_ACCUMULATE(m_mode)                                    \
	if (rest.stereo) {                                              \
		if (rest.use_fx)                                            \
			mixer_accumulate_pass<m_mode, true, true>(rest, dst);   \
		else                                                        \
			mixer_accumulate_pass<m_mode, true, false>(rest, dst);  \
	} else {                                                        \
		if (rest.use_fx)                                            \
			mixer_accumulate_pass<m_mode, false, true>(rest, dst);  \
		else                                                        \
			mixer_accumulate_pass<m_mode, false, false>(rest, dst); \
	}
	if (mix_channels == MIX_STEREO) {
		MIXER_ACCUMULATE(MIX_STEREO)
	} else {
		MIXER_ACCUMULATE(MIX_QUAD)
	}
#undef MIXER_ACCUMULATE
}

bool AudioMixerSW::_pass_begin(Channel &c, ChannelPass &r_pass) {
	r_pass.channel = &c;
	r_pass.frames = 0;
	r_pass.mixed = 0;
	if (!sample_manager->sample_get_mix_info(c.sample, &r_pass.sample)) {
		c.active = false;
		return false;
	}

	for (int i = 0; i < mix_channels; i++) {
		c.mix.old_vol[i] = c.mix.vol[i];
		c.mix.old_reverb_vol[i] = c.mix.reverb_vol[i];
		c.mix.old_chorus_vol[i] = c.mix.chorus_vol[i];
	}

	// Levels: a linear pan law, 4096 standing for 1.0; worked out again
	// only when a setting they follow changed (the same settings give the
	// same levels).
	const float settings[Channel::Mix::LEVEL_SETTINGS] = { c.vol, c.pan, c.depth, c.reverb_send, c.chorus_send, channel_nrg };
	if (!c.mix.levels_known || memcmp(settings, c.mix.level_settings, sizeof(settings)) != 0) {
		memcpy(c.mix.level_settings, settings, sizeof(settings));
		c.mix.levels_known = true;
		float vol = c.vol * channel_nrg;
		float reverb = c.reverb_send * channel_nrg;
		float chorus = c.chorus_send * channel_nrg;
		float panv[4];
		if (mix_channels == MIX_STEREO) {
			float p = c.pan * 0.5f + 0.5f;
			panv[0] = (float)((1.0 - p) * 4096.0);
			panv[1] = (float)(p * 4096.0);
		} else {
			float x = c.pan * 0.5f + 0.5f;
			float y = c.depth * 0.5f + 0.5f;
			panv[0] = (float)((1.0 - x) * (1.0 - y) * 4096.0);
			panv[1] = (float)(x * (1.0 - y) * 4096.0);
			panv[2] = (float)((1.0 - x) * y * 4096.0);
			panv[3] = (float)(x * y * 4096.0);
		}
		for (int i = 0; i < mix_channels; i++) {
			c.mix.vol[i] = mixer_level(vol * panv[i]);
			c.mix.reverb_vol[i] = mixer_level(reverb * panv[i]);
			c.mix.chorus_vol[i] = mixer_level(chorus * panv[i]);
		}
	}
	if (c.first_mix) {
		for (int i = 0; i < mix_channels; i++) {
			c.mix.old_vol[i] = c.mix.vol[i];
			c.mix.old_reverb_vol[i] = c.mix.reverb_vol[i];
			c.mix.old_chorus_vol[i] = c.mix.chorus_vol[i];
		}
		c.first_mix = false;
	}

	r_pass.use_filter = false;
	if (c.filter.type != FILTER_NONE) {
		Channel::Filter::Coefs &from = r_pass.coefs, &inc = r_pass.coefs_inc;
		from = c.filter.old_coefs;
		float chunk = (float)(1 << mix_chunk_bits);
		inc.b0 = (c.filter.coefs.b0 - from.b0) / chunk;
		inc.b1 = (c.filter.coefs.b1 - from.b1) / chunk;
		inc.b2 = (c.filter.coefs.b2 - from.b2) / chunk;
		inc.a1 = (c.filter.coefs.a1 - from.a1) / chunk;
		inc.a2 = (c.filter.coefs.a2 - from.a2) / chunk;
		r_pass.use_filter = true;
	}

	for (int i = 0; i < mix_channels; i++) {
		r_pass.vol[i] = c.mix.old_vol[i] * 65536;
		r_pass.vol_inc[i] = mixer_ramp_inc(c.mix.old_vol[i], c.mix.vol[i], mix_chunk_bits);
		r_pass.reverb_vol[i] = c.mix.old_reverb_vol[i] * 65536;
		r_pass.reverb_vol_inc[i] = mixer_ramp_inc(c.mix.old_reverb_vol[i], c.mix.reverb_vol[i], mix_chunk_bits);
	}

	r_pass.use_fx = false;
	if (fx_enabled) {
		for (int i = 0; i < mix_channels; i++) {
			if (c.mix.old_reverb_vol[i] || c.mix.reverb_vol[i] || c.mix.old_chorus_vol[i] || c.mix.chorus_vol[i]) {
				r_pass.use_fx = true;
				break;
			}
		}
	}
	r_pass.reverb_buffer = reverb_state[c.reverb_room].buffer;
	// Two sides only for a stereo source (IMA-ADPCM is mono).
	r_pass.stereo = r_pass.sample.stereo && r_pass.sample.format != AS::SAMPLE_FORMAT_IMA_ADPCM;
	return true;
}

void AudioMixerSW::_pass_prefetch(const ChannelPass &p_pass) const {
	const Channel &c = *p_pass.channel;
	const SampleManagerSW::MixInfo &sample = p_pass.sample;
	int frame_bytes;
	if (sample.format == AS::SAMPLE_FORMAT_PCM16)
		frame_bytes = sample.stereo ? 4 : 2;
	else if (sample.format == AS::SAMPLE_FORMAT_PCM8)
		frame_bytes = sample.stereo ? 2 : 1;
	else
		return;
	// The frames from the position on, in the direction of play, up to
	// the chunk's worth at the last step and within the sample; at most
	// 64 lines.
	const int64_t from = c.mix.offset >> MIX_FRAC_BITS;
	const int64_t span = (((int64_t)c.mix.increment * mix_chunk_size) >> MIX_FRAC_BITS) + (c.mix.increment < 0 ? -1 : 2);
	int64_t first = MIN(from, from + span), last = MAX(from, from + span);
	first = MAX(first, (int64_t)0);
	last = MIN(last, (int64_t)sample.length - 1);
	if (first > last || !sample.data)
		return;
	const int64_t bytes = MIN((last - first + 1) * frame_bytes, (int64_t)64 * 64);
	const char *at = (const char *)sample.data + first * frame_bytes;
	for (int64_t b = 0; b < bytes; b += 64)
		__builtin_prefetch(at + b);
	__builtin_prefetch(at + bytes - 1);
}

void AudioMixerSW::_pass_render(ChannelPass &p_pass) {
	Channel &c = *p_pass.channel;
	const SampleManagerSW::MixInfo &sample = p_pass.sample;
	int loop_begin = sample.loop_begin;
	int loop_end = sample.loop_end;
	int length = sample.length;
	AS::SampleLoopFormat loop_format = sample.loop_format;
	AS::SampleFormat format = sample.format;
	bool is_stereo = sample.stereo;
	// A loop that is empty, backwards or outside the data would send the
	// runs past the block: such a sample plays as if it did not loop.
	if (loop_format != AS::SAMPLE_LOOP_NONE && !(loop_begin >= 0 && loop_begin < loop_end && loop_end <= length))
		loop_format = AS::SAMPLE_LOOP_NONE;

	int64_t loop_begin_fp = (int64_t)loop_begin * MIX_FRAC_LEN;
	int64_t loop_end_fp = (int64_t)loop_end * MIX_FRAC_LEN;
	int64_t length_fp = (int64_t)length * MIX_FRAC_LEN;
	int64_t begin_limit = loop_format != AS::SAMPLE_LOOP_NONE ? loop_begin_fp : 0;
	int64_t end_limit = loop_format != AS::SAMPLE_LOOP_NONE ? loop_end_fp : length_fp;
	int todo = mix_chunk_size;

	// The direction stays; only the size follows the current rate. Held
	// where a fraction plus one step still fits the kernel's 32 bits.
	if (!c.mix.step_known || c.mix.step_speed != c.speed) {
		int64_t step = ((int64_t)c.speed * MIX_FRAC_LEN) / (int64_t)mix_rate;
		c.mix.step_magnitude = (int32_t)(step < MIX_MAX_INCREMENT ? step : MIX_MAX_INCREMENT);
		// The kernel's position is 32 bits from the run's first frame: a
		// run never takes it further than they hold.
		c.mix.step_max_run = c.mix.step_magnitude ? (INT32_MAX - MIX_FRAC_MASK) / c.mix.step_magnitude : 0;
		c.mix.step_speed = c.speed;
		c.mix.step_known = true;
	}
	const int32_t magnitude = c.mix.step_magnitude;
	// A zero step keeps the old one, and with it the direction.
	if (magnitude != 0)
		c.mix.increment = c.mix.increment > 0 ? magnitude : -magnitude;

	ResamplerState rstate;
	rstate.ima_adpcm = nullptr;
	const void *data = sample.data;
	int32_t *dst_l = p_pass.side[0];
	int32_t *dst_r = p_pass.side[1];

	if (format == AS::SAMPLE_FORMAT_IMA_ADPCM) {
		rstate.ima_adpcm = &c.mix.ima_adpcm;
		if (loop_format != AS::SAMPLE_LOOP_NONE) {
			c.mix.ima_adpcm.loop_pos = (int32_t)(loop_begin_fp >> MIX_FRAC_BITS);
			// Decoding runs forwards only: a ping-pong loop plays forwards.
			loop_format = AS::SAMPLE_LOOP_FORWARD;
		}
	}

	// A rate too low to move the position (below mix rate / 8192) would
	// divide by zero below: the channel stays silent and keeps its place.
	if (magnitude == 0)
		todo = 0;
	const int64_t max_run = c.mix.step_max_run;
	// A step may pass the whole loop, several times: the overshoot wraps by
	// the loop's length (a ping-pong turn by twice it, there and back).
	const int64_t loop_len_fp = loop_end_fp - loop_begin_fp;

	while (todo > 0) {
		int64_t &offset = c.mix.offset;
		int32_t &increment = c.mix.increment;

		if (increment < 0) {
			if (loop_format != AS::SAMPLE_LOOP_NONE && offset < loop_begin_fp) {
				int64_t over = loop_begin_fp - offset;
				if (loop_format == AS::SAMPLE_LOOP_PING_PONG) {
					over %= 2 * loop_len_fp;
					if (over <= loop_len_fp) {
						offset = loop_begin_fp + over;
						increment = -increment;
					} else {
						offset = loop_end_fp - (over - loop_len_fp);
					}
				} else {
					offset = loop_end_fp - over % loop_len_fp;
				}
			} else if (offset < 0) {
				c.active = false;
				break;
			}
		} else {
			if (loop_format != AS::SAMPLE_LOOP_NONE && offset >= loop_end_fp) {
				int64_t over = offset - loop_end_fp;
				if (loop_format == AS::SAMPLE_LOOP_PING_PONG) {
					over %= 2 * loop_len_fp;
					if (over <= loop_len_fp) {
						offset = loop_end_fp - over;
						increment = -increment;
					} else {
						offset = loop_begin_fp + (over - loop_len_fp);
					}
				} else if (format == AS::SAMPLE_FORMAT_IMA_ADPCM) {
					Channel::Mix::IMA_ADPCM_State &ima = c.mix.ima_adpcm;
					ima.step_index = ima.loop_step_index;
					ima.predictor = ima.loop_predictor;
					ima.last_nibble = (int32_t)(loop_begin_fp >> MIX_FRAC_BITS);
					offset = loop_begin_fp;
				} else {
					offset = loop_begin_fp + over % loop_len_fp;
				}
			} else if (offset >= length_fp) {
				c.active = false;
				break;
			}
		}

		// Up to and including a position that lands on the limit.
		int64_t limit = increment < 0 ? begin_limit : end_limit;
		// Bounded by the chunk before it is narrowed to 32 bits. A limit
		// at least the rest of the chunk away (the quotient then at least
		// todo - 1) takes the rest of it, as the quotient would.
		const int64_t span = limit - offset;
		const int64_t rest = (int64_t)(todo - 1) * increment;
		int64_t target;
		if (increment > 0 ? span >= rest : span <= rest)
			target = todo;
		else
			target = span / increment + 1;
		if (target > max_run)
			target = max_run;
		int32_t aux = (int32_t)(target < todo ? target : todo);
		if (aux <= 0) {
			c.active = false;
			break;
		}
		todo -= aux;

		int32_t pos_frac = (int32_t)(offset & MIX_FRAC_MASK);
		offset -= pos_frac;
		rstate.increment = increment;
		rstate.amount = aux;
		rstate.pos = pos_frac;

		int64_t frame = offset >> MIX_FRAC_BITS;
		switch (format) {
			case AS::SAMPLE_FORMAT_PCM8: {
				const int8_t *src = (const int8_t *)data + frame * (is_stereo ? 2 : 1);
				if (is_stereo)
					_resample_run<int8_t, true, false>(src, dst_l, dst_r, &rstate);
				else
					_resample_run<int8_t, false, false>(src, dst_l, dst_r, &rstate);
			} break;
			case AS::SAMPLE_FORMAT_PCM16: {
				const int16_t *src = (const int16_t *)data + frame * (is_stereo ? 2 : 1);
				if (is_stereo)
					_resample_run<int16_t, true, false>(src, dst_l, dst_r, &rstate);
				else
					_resample_run<int16_t, false, false>(src, dst_l, dst_r, &rstate);
			} break;
			case AS::SAMPLE_FORMAT_IMA_ADPCM: {
				c.mix.ima_adpcm.window_ofs = (int32_t)frame;
				c.mix.ima_adpcm.ptr = (const uint8_t *)data;
				_resample_run<int8_t, false, true>(nullptr, dst_l, dst_r, &rstate);
			} break;
		}

		offset += rstate.pos;
		dst_l += aux;
		dst_r += aux;
		p_pass.frames += aux;
	}
}

void AudioMixerSW::_pass_end(ChannelPass &p_pass) {
	p_pass.channel->filter.old_coefs = p_pass.channel->filter.coefs;
}

void AudioMixerSW::mix_channel(Channel &c) {
	// The scratch after the group's.
	ChannelPass pass;
	pass.side[0] = pass_samples + (size_t)(MIX_GROUP * 2) * mix_chunk_size;
	pass.side[1] = pass.side[0] + mix_chunk_size;
	if (!_pass_begin(c, pass))
		return;
	_pass_render(pass);
	_pass_filter(&pass, 1);
	_pass_accumulate(pass);
	_pass_end(pass);
}
