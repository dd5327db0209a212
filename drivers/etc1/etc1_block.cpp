/*************************************************************************/
/*  etc1_block.cpp                                                       */
/*************************************************************************/
// The packer tries both half-block splits and both base colour codings
// (two 4-bit colours, or a 5-bit colour and a 3-bit difference) and keeps
// the one with the least error; per half-block it takes the rounded mean
// colour and the brightness table whose best per-pixel choices err least.
// Pixels with alpha 0 are padding (the parts of a block beyond a level
// smaller than the block) and weigh nothing.
#include "drivers/etc1/etc1_block.h"

namespace {

const int etc1_modifiers[8][2] = {
	{ 2, 8 }, { 5, 17 }, { 9, 29 }, { 13, 42 }, { 18, 60 }, { 24, 80 }, { 33, 106 }, { 47, 183 }
};

int etc1_clamp255(int p_v) {
	return p_v < 0 ? 0 : (p_v > 255 ? 255 : p_v);
}

// The offset of pixel index p_index (0, 1: +small, +large; 2, 3: -small,
// -large) in table p_table.
int etc1_offset(int p_table, int p_index) {
	const int m = etc1_modifiers[p_table][p_index & 1];
	return (p_index & 2) ? -m : m;
}

// Whether pixel (p_x, p_y) lies in the second half-block.
bool etc1_in_second(bool p_flip, int p_x, int p_y) {
	return p_flip ? p_y >= 2 : p_x >= 2;
}

// The best table and pixel indices of one half-block for base colour
// p_base; returns the error and fills r_table and r_indices (by pixel).
uint64_t etc1_fit_half(const uint8_t p_pixels[64], bool p_flip, bool p_second, const int p_base[3], int &r_table, int r_indices[16]) {
	uint64_t best = ~uint64_t(0);
	for (int t = 0; t < 8; t++) {
		uint64_t err = 0;
		int indices[16];
		for (int p = 0; p < 16; p++) {
			indices[p] = 0;
			if (etc1_in_second(p_flip, p % 4, p / 4) != p_second || p_pixels[p * 4 + 3] == 0)
				continue;
			uint64_t best_p = ~uint64_t(0);
			for (int i = 0; i < 4; i++) {
				uint64_t e = 0;
				for (int k = 0; k < 3; k++) {
					const int d = etc1_clamp255(p_base[k] + etc1_offset(t, i)) - p_pixels[p * 4 + k];
					e += uint64_t(d * d);
				}
				if (e < best_p) {
					best_p = e;
					indices[p] = i;
				}
			}
			err += best_p;
		}
		if (err < best) {
			best = err;
			r_table = t;
			for (int p = 0; p < 16; p++) {
				if (etc1_in_second(p_flip, p % 4, p / 4) == p_second)
					r_indices[p] = indices[p];
			}
		}
	}
	return best;
}

// The mean colour of one half-block, 0 to 255 per channel; returns how
// many pixels it counted (0 when the half is all padding).
int etc1_mean(const uint8_t p_pixels[64], bool p_flip, bool p_second, int r_mean[3]) {
	int sum[3] = { 0, 0, 0 };
	int count = 0;
	for (int p = 0; p < 16; p++) {
		if (etc1_in_second(p_flip, p % 4, p / 4) != p_second || p_pixels[p * 4 + 3] == 0)
			continue;
		for (int k = 0; k < 3; k++)
			sum[k] += p_pixels[p * 4 + k];
		count++;
	}
	for (int k = 0; k < 3; k++)
		r_mean[k] = count ? (sum[k] + count / 2) / count : 0;
	return count;
}

int etc1_expand4(int p_c) {
	return (p_c << 4) | p_c;
}

int etc1_expand5(int p_c) {
	return (p_c << 3) | (p_c >> 2);
}

void etc1_write(uint8_t p_block[8], uint32_t p_high, const int p_indices[16]) {
	uint32_t low = 0;
	for (int p = 0; p < 16; p++) {
		const int bit = (p % 4) * 4 + p / 4; // column-major
		const int i = p_indices[p];
		if (i & 2)
			low |= 1u << (bit + 16);
		if (i & 1)
			low |= 1u << bit;
	}
	for (int i = 0; i < 4; i++) {
		p_block[i] = uint8_t(p_high >> (24 - 8 * i));
		p_block[4 + i] = uint8_t(low >> (24 - 8 * i));
	}
}

} // namespace

uint64_t etc1_pack_block(uint8_t p_block[8], const uint8_t p_pixels[64]) {
	uint64_t best = ~uint64_t(0);
	for (int flip = 0; flip < 2; flip++) {
		int mean[2][3];
		const int count0 = etc1_mean(p_pixels, flip, false, mean[0]);
		const int count1 = etc1_mean(p_pixels, flip, true, mean[1]);
		// A half of padding alone takes the other half's colour, which
		// keeps the finer 5-bit coding open to the half that matters.
		for (int k = 0; k < 3; k++) {
			if (count0 == 0)
				mean[0][k] = mean[1][k];
			else if (count1 == 0)
				mean[1][k] = mean[0][k];
		}

		// Two 4-bit colours.
		{
			int q[2][3], base[2][3], table[2] = { 0, 0 }, indices[16] = {};
			for (int h = 0; h < 2; h++) {
				for (int k = 0; k < 3; k++) {
					q[h][k] = (mean[h][k] * 15 + 127) / 255;
					base[h][k] = etc1_expand4(q[h][k]);
				}
			}
			uint64_t err = etc1_fit_half(p_pixels, flip, false, base[0], table[0], indices) +
					etc1_fit_half(p_pixels, flip, true, base[1], table[1], indices);
			if (err < best) {
				best = err;
				const uint32_t high = (uint32_t(q[0][0]) << 28) | (uint32_t(q[1][0]) << 24) | (uint32_t(q[0][1]) << 20) |
						(uint32_t(q[1][1]) << 16) | (uint32_t(q[0][2]) << 12) | (uint32_t(q[1][2]) << 8) |
						(uint32_t(table[0]) << 5) | (uint32_t(table[1]) << 2) | uint32_t(flip);
				etc1_write(p_block, high, indices);
			}
		}
		// A 5-bit colour and a difference of -4 to 3 per channel.
		{
			int q[2][3], base[2][3], table[2] = { 0, 0 }, indices[16] = {};
			bool fits = true;
			for (int k = 0; k < 3; k++) {
				q[0][k] = (mean[0][k] * 31 + 127) / 255;
				q[1][k] = (mean[1][k] * 31 + 127) / 255;
				const int d = q[1][k] - q[0][k];
				if (d < -4 || d > 3)
					fits = false;
				base[0][k] = etc1_expand5(q[0][k]);
				base[1][k] = etc1_expand5(q[1][k]);
			}
			if (fits) {
				uint64_t err = etc1_fit_half(p_pixels, flip, false, base[0], table[0], indices) +
						etc1_fit_half(p_pixels, flip, true, base[1], table[1], indices);
				if (err < best) {
					best = err;
					uint32_t high = (uint32_t(table[0]) << 5) | (uint32_t(table[1]) << 2) | 2u | uint32_t(flip);
					for (int k = 0; k < 3; k++) {
						const uint32_t d = uint32_t(q[1][k] - q[0][k]) & 7;
						high |= ((uint32_t(q[0][k]) << 3) | d) << (24 - 8 * k);
					}
					etc1_write(p_block, high, indices);
				}
			}
		}
	}
	return best;
}

void etc1_unpack_block(const uint8_t p_block[8], uint8_t r_pixels[64]) {
	const uint32_t high = (uint32_t(p_block[0]) << 24) | (uint32_t(p_block[1]) << 16) | (uint32_t(p_block[2]) << 8) | p_block[3];
	const uint32_t low = (uint32_t(p_block[4]) << 24) | (uint32_t(p_block[5]) << 16) | (uint32_t(p_block[6]) << 8) | p_block[7];
	const bool flip = high & 1;
	const bool diff = high & 2;
	const int table[2] = { int((high >> 5) & 7), int((high >> 2) & 7) };
	int base[2][3];
	for (int k = 0; k < 3; k++) {
		const int byte = int((high >> (24 - 8 * k)) & 0xff);
		if (diff) {
			const int c = byte >> 3;
			int d = byte & 7;
			if (d >= 4)
				d -= 8;
			base[0][k] = etc1_expand5(c);
			// An out-of-range sum is not a valid block; wrap it as 5 bits.
			base[1][k] = etc1_expand5((c + d) & 31);
		} else {
			base[0][k] = etc1_expand4(byte >> 4);
			base[1][k] = etc1_expand4(byte & 15);
		}
	}
	for (int p = 0; p < 16; p++) {
		const int x = p % 4;
		const int y = p / 4;
		const int bit = x * 4 + y;
		const int index = (((low >> (bit + 16)) & 1) << 1) | ((low >> bit) & 1);
		const int half = etc1_in_second(flip, x, y) ? 1 : 0;
		for (int k = 0; k < 3; k++)
			r_pixels[p * 4 + k] = uint8_t(etc1_clamp255(base[half][k] + etc1_offset(table[half], index)));
		r_pixels[p * 4 + 3] = 255;
	}
}
