/*************************************************************************/
/*  image_kernels.h                                                      */
/*************************************************************************/
#ifndef VARLO_CORE_IMAGE_KERNELS_H
#define VARLO_CORE_IMAGE_KERNELS_H

// Resampling kernels of the image module, shared by resizing and mipmap
// generation. Private to core/image_*.cpp (and their tests).
//
// Every kernel works on one level of packed pixels: CC bytes a pixel
// (CC = 1..4, the pixel size of the format), rows top to bottom with no
// padding, so channel c of pixel (x, y) is byte (y * width + x) * CC + c.
// The channel count is a template parameter so the per-pixel channel loop
// has a constant bound and unrolls.
//
// All arithmetic is integer: results are the same bytes on every machine.

#include <stdint.h>

// Smallest power of two not below p_x, for p_x in 1..2^31; 0 gives 0.
static inline uint32_t nearest_power_of_2(uint32_t p_x) {
	p_x--;
	p_x |= p_x >> 1;
	p_x |= p_x >> 2;
	p_x |= p_x >> 4;
	p_x |= p_x >> 8;
	p_x |= p_x >> 16;
	return p_x + 1;
}

// Walks n * p_step / p_div for n = 0, 1, 2... without a division per step:
// the quotient and remainder advance by those of p_step / p_div, carrying
// one when the remainder passes p_div. Exact for any 32-bit step.
struct _ImageFracStepper {
	uint64_t quot = 0, rem = 0;
	uint64_t step_quot, step_rem, div;

	_ImageFracStepper(uint64_t p_step, uint64_t p_div) :
			step_quot(p_step / p_div), step_rem(p_step % p_div), div(p_div) {}

	inline void next() {
		quot += step_quot;
		rem += step_rem;
		if (rem >= div) {
			rem -= div;
			quot++;
		}
	}
};

// Nearest neighbour: destination pixel (j, i) copies source pixel
// (floor(j * sw / dw), floor(i * sh / dh)), the top-left pixel of its cell.
template <int CC>
static void _scale_nearest(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	_ImageFracStepper ys(p_src_height, p_dst_height);
	for (uint32_t i = 0; i < p_dst_height; i++, ys.next()) {
		const uint8_t *src_row = p_src + (size_t)ys.quot * p_src_width * CC;
		uint8_t *dst = p_dst + (size_t)i * p_dst_width * CC;

		_ImageFracStepper xs(p_src_width, p_dst_width);
		for (uint32_t j = 0; j < p_dst_width; j++, xs.next()) {
			const uint8_t *src = src_row + (size_t)xs.quot * CC;
			for (int c = 0; c < CC; c++)
				dst[c] = src[c];
			dst += CC;
		}
	}
}

// Bilinear in 8.8 fixed point. The first sample of destination pixel j is
// at j * sw / dw (integer part = left column, low 8 bits = fraction); the
// second sample is the start of the next destination pixel's span,
// floor((j + 1) * sw / dw), clamped to the last column, so halving blends
// columns 2j and 2j + 2 with fraction 0 (that is: takes column 2j). Rows
// likewise. Differences are shifted arithmetically (floor), and the final
// >> 8 drops the fraction, so a result never leaves the range of its four
// samples. Positions are 64-bit: 16384 * 16384 * 256 is 2^36.
template <int CC>
static void _scale_bilinear(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	_ImageFracStepper up(uint64_t(p_src_height) << 8, p_dst_height);
	_ImageFracStepper down(p_src_height, p_dst_height);
	down.next(); // row i samples floor((i + 1) * sh / dh)

	for (uint32_t i = 0; i < p_dst_height; i++, up.next(), down.next()) {
		uint32_t src_yofs_up = uint32_t(up.quot >> 8);
		int32_t src_yofs_frac = int32_t(up.quot & 0xFF);
		uint32_t src_yofs_down = down.quot < p_src_height ? uint32_t(down.quot) : p_src_height - 1;

		const uint8_t *row_up = p_src + (size_t)src_yofs_up * p_src_width * CC;
		const uint8_t *row_down = p_src + (size_t)src_yofs_down * p_src_width * CC;
		uint8_t *dst = p_dst + (size_t)i * p_dst_width * CC;

		_ImageFracStepper left(uint64_t(p_src_width) << 8, p_dst_width);
		_ImageFracStepper right(p_src_width, p_dst_width);
		right.next();

		for (uint32_t j = 0; j < p_dst_width; j++, left.next(), right.next()) {
			uint32_t src_xofs_left = uint32_t(left.quot >> 8);
			int32_t src_xofs_frac = int32_t(left.quot & 0xFF);
			uint32_t src_xofs_right = right.quot < p_src_width ? uint32_t(right.quot) : p_src_width - 1;

			const uint8_t *s00 = row_up + (size_t)src_xofs_left * CC;
			const uint8_t *s10 = row_up + (size_t)src_xofs_right * CC;
			const uint8_t *s01 = row_down + (size_t)src_xofs_left * CC;
			const uint8_t *s11 = row_down + (size_t)src_xofs_right * CC;

			for (int c = 0; c < CC; c++) {
				int32_t p00 = int32_t(s00[c]) << 8;
				int32_t p10 = int32_t(s10[c]) << 8;
				int32_t p01 = int32_t(s01[c]) << 8;
				int32_t p11 = int32_t(s11[c]) << 8;

				// >> of a negative int is an arithmetic shift (floor) on
				// every compiler this engine builds with.
				int32_t interp_up = p00 + (((p10 - p00) * src_xofs_frac) >> 8);
				int32_t interp_down = p01 + (((p11 - p01) * src_xofs_frac) >> 8);
				int32_t interp = interp_up + (((interp_down - interp_up) * src_yofs_frac) >> 8);
				dst[c] = uint8_t(interp >> 8);
			}
			dst += CC;
		}
	}
}

// 2 by 2 box filter of a level with both sides at least 2 into the next
// level of p_width / 2 by p_height / 2: the floor of the average of each
// block (sum in 16 bits, >> 2, never rounded up).
template <int CC>
static void _generate_po2_mipmap(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_width, uint32_t p_height) {
	uint32_t dst_w = p_width >> 1;
	uint32_t dst_h = p_height >> 1;
	size_t src_pitch = (size_t)p_width * CC;

	for (uint32_t y = 0; y < dst_h; y++) {
		const uint8_t *rup = p_src + (size_t)(y * 2) * src_pitch;
		const uint8_t *rdown = rup + src_pitch;
		uint8_t *dst = p_dst + (size_t)y * dst_w * CC;

		for (uint32_t x = 0; x < dst_w; x++) {
			for (int c = 0; c < CC; c++) {
				uint16_t sum = uint16_t(rup[c]) + uint16_t(rup[c + CC]) + uint16_t(rdown[c]) + uint16_t(rdown[c + CC]);
				dst[c] = uint8_t(sum >> 2);
			}
			rup += CC * 2;
			rdown += CC * 2;
			dst += CC;
		}
	}
}

// The reduction of a level that is 1 pixel wide or high, where the box
// filter above finds no 2 by 2 block. Such a level is a line of
// n = p_width * p_height pixels; the next level is a line of n / 2 pixels,
// each the floor of the average of source pixels 2k and 2k + 1. A 1 by 1
// level is copied (the levels asked for beyond the full chain).
template <int CC>
static void _generate_thin_mipmap(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_width, uint32_t p_height) {
	size_t n = (size_t)p_width * p_height;
	if (n == 1) {
		for (int c = 0; c < CC; c++)
			p_dst[c] = p_src[c];
		return;
	}
	for (size_t k = 0; k < n / 2; k++) {
		const uint8_t *a = p_src + k * 2 * CC;
		for (int c = 0; c < CC; c++)
			p_dst[k * CC + c] = uint8_t((uint16_t(a[c]) + uint16_t(a[c + CC])) >> 1);
	}
}

#endif // VARLO_CORE_IMAGE_KERNELS_H
