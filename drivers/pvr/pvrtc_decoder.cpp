/*************************************************************************/
/*  pvrtc_decoder.cpp                                                    */
/*************************************************************************/
// PVRTC decoding: each pixel blends the two colours of the four blocks
// around it (bilinear over block centres) and then picks between the two
// blends by its modulation value.
#include "drivers/pvr/pvrtc_decoder.h"

#include "core/error_macros.h"

namespace {

// Modulation tables of one 2 by 2 neighbourhood of blocks: 8 rows by 16
// columns so that 2-bit blocks (8 pixels wide) fit side by side.
struct PVRTCModulation {
	// Indexed by row, then column, within the neighbourhood. 4-bit blocks fill only the first 8
	// columns. In 2-bit blocks of mode 1, half of the cells are not written and must not be read
	// directly.
	int values[8][16];
	int modes[8][16];
};

// One 8-byte block as two words. Bit 0 of colors is not colour data but the block's modulation
// mode.
struct PVRTCBlockWords {
	uint32_t modulation;
	uint32_t colors;
};

PVRTCBlockWords pvrtc_block_at(const uint8_t *p_data, uint32_t p_index) {
	const uint8_t *b = p_data + p_index * 8;
	PVRTCBlockWords w;
	// Assembled byte by byte, so the words are little-endian on any host and p_data needs no
	// alignment.
	w.modulation = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
	w.colors = uint32_t(b[4]) | (uint32_t(b[5]) << 8) | (uint32_t(b[6]) << 16) | (uint32_t(b[7]) << 24);
	return w;
}

bool pvrtc_is_po2(uint32_t p_value) {
	return p_value != 0 && (p_value & (p_value - 1)) == 0;
}

// The two colours of a block: 5-bit red, green, blue and 4-bit alpha.
void pvrtc_unpack_5554(const PVRTCBlockWords &p_block, int r_a[4], int r_b[4]) {
	// Colour A is the low half with the mode bit masked off; colour B is the whole high half.
	const uint32_t raw[2] = { p_block.colors & 0xfffe, p_block.colors >> 16 };
	for (int i = 0; i < 2; i++) {
		int *out = i == 0 ? r_a : r_b;
		const uint32_t c = raw[i];
		// The top bit selects an opaque colour with 5 bits per channel. Otherwise the colour has
		// 4-bit channels and a 3-bit alpha.
		if (c & 0x8000) {
			out[0] = (c >> 10) & 0x1f;
			out[1] = (c >> 5) & 0x1f;
			out[2] = c & 0x1f;
			if (i == 0)
				out[2] |= out[2] >> 4; // colour A has no lowest blue bit
			out[3] = 15;
		} else {
			// Four bits are widened to five by copying the top bit into the lowest: 9 becomes 18,
			// then 19, and 15 becomes 31, so full intensity is kept.
			out[0] = (c >> 7) & 0x1e;
			out[0] |= out[0] >> 4;
			out[1] = (c >> 3) & 0x1e;
			out[1] |= out[1] >> 4;
			out[2] = (c & 0xf) << 1;
			// Colour A has only 3 blue bits here, as the mode bit took the fourth, so its top two
			// bits fill the gap: 0xe gives 28, then 31.
			out[2] |= out[2] >> (i == 0 ? 3 : 4);
			// The 3-bit alpha is doubled, so it reaches at most 14; only the opaque form gives 15.
			out[3] = (c >> 11) & 0xe;
		}
	}
}

void pvrtc_unpack_modulations(const PVRTCBlockWords &p_block, bool p_2bit, PVRTCModulation &r_mod, int p_x0, int p_y0) {
	const int mode = p_block.colors & 1;
	uint32_t bits = p_block.modulation;
	if (!p_2bit) {
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				r_mod.modes[p_y0 + y][p_x0 + x] = mode;
				r_mod.values[p_y0 + y][p_x0 + x] = bits & 3;
				bits >>= 2;
			}
		}
	} else if (mode == 0) {
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 8; x++) {
				r_mod.modes[p_y0 + y][p_x0 + x] = 0;
				// One bit per pixel, stored as 0 or 3 so that pvrtc_standard turns it into pure
				// colour A or pure colour B.
				r_mod.values[p_y0 + y][p_x0 + x] = (bits & 1) ? 3 : 0;
				bits >>= 1;
			}
		}
	} else {
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 8; x++) {
				r_mod.modes[p_y0 + y][p_x0 + x] = 1;
				// Only every other pixel, in a checkerboard, has a stored value: 16 pixels of 2
				// bits use up the word. pvrtc_get_modulation_value averages the rest from their
				// neighbours. Blocks start at even rows and columns of the table, so the parity is
				// the same there.
				if (((x ^ y) & 1) == 0) {
					r_mod.values[p_y0 + y][p_x0 + x] = bits & 3;
					bits >>= 2;
				}
			}
		}
	}
}

void pvrtc_interpolate_colors(const int p_p[4], const int p_q[4], const int p_r[4], const int p_s[4], bool p_2bit, int p_x, int p_y, int r_out[4]) {
	int u, scale;
	if (!p_2bit) {
		// Distance from the centre of block P, to match the half-block shift in pvrtc_decompress:
		// x & 3 of 0, 1, 2, 3 gives 2, 3, 0, 1. At 2 the pixel sits on the centre and takes
		// nothing from Q.
		u = ((p_x & 3) | ((~p_x & 2) << 1)) - 2;
		scale = 4;
	} else {
		u = ((p_x & 7) | ((~p_x & 4) << 1)) - 4;
		scale = 8;
	}
	const int v = ((p_y & 3) | ((~p_y & 2) << 1)) - 2;
	for (int k = 0; k < 4; k++) {
		const int t1 = p_p[k] * scale + u * (p_q[k] - p_p[k]);
		const int t2 = p_r[k] * scale + u * (p_s[k] - p_r[k]);
		// The blend is left scaled by 16 for 4-bit data and by 32 for 2-bit data; the shifts below
		// bring it to 8 bits.
		r_out[k] = t1 * 4 + v * (t2 - t1);
	}
	if (!p_2bit) {
		for (int k = 0; k < 3; k++)
			r_out[k] >>= 1;
	} else {
		for (int k = 0; k < 3; k++)
			r_out[k] >>= 2;
		r_out[3] >>= 1;
	}
	// Copies the top bits into the low ones to reach the full range. In 4-bit data, red 31 becomes
	// 496, then 248, then 255; alpha 15 becomes 240, then 255.
	for (int k = 0; k < 3; k++)
		r_out[k] += r_out[k] >> 5;
	r_out[3] += r_out[3] >> 4;
}

// Weights of colour B in eighths: 0 is all A, 8 is all B.
const int pvrtc_standard[4] = { 0, 3, 5, 8 };
// Values 1 and 2 both blend half and half, but 2 also makes the pixel transparent.
const int pvrtc_punch_through[4] = { 0, 4, 4, 8 };

void pvrtc_get_modulation_value(int p_x, int p_y, bool p_2bit, const PVRTCModulation &p_mod, int &r_mod, bool &r_punch) {
	// Gives rows 2 to 5, and rx gives columns 2 to 5, or 4 to 11 for 2-bit data. The neighbours
	// read at one step in each direction therefore stay inside the table.
	const int ry = (p_y & 3) | ((~p_y & 2) << 1);
	const int rx = p_2bit ? ((p_x & 7) | ((~p_x & 4) << 1)) : ((p_x & 3) | ((~p_x & 2) << 1));
	const int value = p_mod.values[ry][rx];
	r_punch = false;
	if (p_mod.modes[ry][rx] == 0) {
		r_mod = pvrtc_standard[value];
	} else if (!p_2bit) {
		r_mod = pvrtc_punch_through[value];
		r_punch = value == 2;
	} else if (((rx ^ ry) & 1) == 0) {
		r_mod = pvrtc_standard[value];
	} else {
		// The four direct neighbours have the other parity, so their values are stored ones,
		// whichever block they lie in. Adding 2 rounds to nearest: weights 3, 3, 5 and 8 sum to 19
		// and give 5.
		r_mod = (pvrtc_standard[p_mod.values[ry - 1][rx]] + pvrtc_standard[p_mod.values[ry + 1][rx]] +
						pvrtc_standard[p_mod.values[ry][rx - 1]] + pvrtc_standard[p_mod.values[ry][rx + 1]] + 2) /
				4;
	}
}

int pvrtc_clamp(int p_v, int p_max) {
	return p_v < 0 ? 0 : (p_v > p_max ? p_max : p_v);
}

} // namespace

// Index of a block in the data: the bits of y and x are interleaved, y lowest, and what remains of
// the longer side goes on top. With height 4, width 8, y 1 and x 6, the interleaved part is 9 and
// the remainder adds 16, giving 25. Bad sizes or positions report an error and return 0.
uint32_t pvrtc_twiddle_uv(uint32_t p_height, uint32_t p_width, uint32_t p_y, uint32_t p_x) {
	ERR_FAIL_COND_V(p_y >= p_height, 0);
	ERR_FAIL_COND_V(p_x >= p_width, 0);
	auto is_po2 = pvrtc_is_po2;
	ERR_FAIL_COND_V(!is_po2(p_height), 0);
	ERR_FAIL_COND_V(!is_po2(p_width), 0);

	uint32_t min = p_width;
	uint32_t rest = p_y;
	if (p_height < p_width) {
		min = p_height;
		rest = p_x;
	}
	uint32_t result = 0;
	uint32_t shift = 0;
	for (uint32_t bit = 1; bit < min; bit <<= 1, shift++) {
		if (p_y & bit)
			result |= 1u << (2 * shift);
		if (p_x & bit)
			result |= 1u << (2 * shift + 1);
	}
	return result | ((rest >> shift) << (2 * shift));
}

bool pvrtc_decompress(const uint8_t *p_data, int p_data_size, bool p_2bit, int p_width, int p_height, bool p_tiled, uint8_t *p_dst) {
	const int xb = p_2bit ? 8 : 4;
	// Each side counts at least two blocks, so even a 4 by 4 image needs 32 bytes of data.
	const int bw = MAX(2, p_width / xb);
	const int bh = MAX(2, p_height / 4);
	// The block walk trusts the twiddled indices to stay inside the data.
	ERR_FAIL_COND_V(p_width<=0 || p_height<=0 || int64_t(bw) * bh * 8 > p_data_size, false);

	PVRTCModulation mod = {};
	int colors[4][2][4]; // P, Q, R, S; colour A and B
	// No block has this index, so the first pixel always loads all four.
	uint32_t last[4] = { ~0u, ~0u, ~0u, ~0u };

	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			// Moving back half a block makes the division find the block whose centre is at or
			// before the pixel: with 4-bit data, x = 5 gives block 0 and x = 6 gives block 1.
			int px = x - xb / 2;
			int py = y - 2;
			int bx, by, bx1, by1;
			if (p_tiled) {
				// The masks wrap around the edges and rely on power-of-two sizes: at width 8, -2
				// becomes 6.
				px &= p_width - 1;
				py &= p_height - 1;
				bx = px / xb;
				by = py / 4;
				bx1 = (bx + 1) & (bw - 1);
				by1 = (by + 1) & (bh - 1);
			} else {
				// The blocks, not the pixel, are clamped: a pixel of the first
				// rows or columns lies before the first block centre, so both its
				// neighbours are the first block and its own block gives its
				// modulation. Clamping the pixel instead would pair it with the
				// next block and read that block's modulation bits.
				const int fbx = px < 0 ? -1 : px / xb;
				// Division truncates toward zero, so -2 / 4 would give 0 instead of -1; hence the
				// separate case.
				const int fby = py < 0 ? -1 : py / 4;
				bx = pvrtc_clamp(fbx, bw - 1);
				by = pvrtc_clamp(fby, bh - 1);
				bx1 = pvrtc_clamp(fbx + 1, bw - 1);
				by1 = pvrtc_clamp(fby + 1, bh - 1);
			}
			const uint32_t blocks[4] = {
				pvrtc_twiddle_uv(bh, bw, by, bx),
				pvrtc_twiddle_uv(bh, bw, by, bx1),
				pvrtc_twiddle_uv(bh, bw, by1, bx),
				pvrtc_twiddle_uv(bh, bw, by1, bx1),
			};
			// Neighbouring pixels mostly share their four blocks, so these are unpacked again only
			// when an index changes.
			if (blocks[0] != last[0] || blocks[1] != last[1] || blocks[2] != last[2] || blocks[3] != last[3]) {
				static const int corner_x[4] = { 0, 1, 0, 1 };
				static const int corner_y[4] = { 0, 0, 4, 4 };
				for (int j = 0; j < 4; j++) {
					const PVRTCBlockWords block = pvrtc_block_at(p_data, blocks[j]);
					pvrtc_unpack_5554(block, colors[j][0], colors[j][1]);
					pvrtc_unpack_modulations(block, p_2bit, mod, corner_x[j] * xb, corner_y[j]);
					last[j] = blocks[j];
				}
			}
			int a[4], b[4];
			// x and y go in unshifted, because the helpers apply the half-block offset themselves.
			pvrtc_interpolate_colors(colors[0][0], colors[1][0], colors[2][0], colors[3][0], p_2bit, x, y, a);
			pvrtc_interpolate_colors(colors[0][1], colors[1][1], colors[2][1], colors[3][1], p_2bit, x, y, b);
			int m;
			bool punch;
			pvrtc_get_modulation_value(x, y, p_2bit, mod, m, punch);
			uint8_t *dst = p_dst + (size_t(x) + size_t(y) * p_width) * 4;
			// m counts eighths: a = 100, b = 200 and m = 3 give 1100 >> 3 = 137. The result lies
			// between a and b, so it fits a byte.
			for (int k = 0; k < 4; k++)
				dst[k] = uint8_t((a[k] * 8 + m * (b[k] - a[k])) >> 3);
			if (punch)
				dst[3] = 0;
		}
	}
	return true;
}

// Replaces the image with an RGBA one. Only the largest level is decoded; smaller ones are
// generated anew if the source had any. On failure p_img stays as it was.
void _pvrtc_decompress(Image *p_img) {
	ERR_FAIL_COND(p_img->get_format()!=Image::FORMAT_PVRTC2 && p_img->get_format()!=Image::FORMAT_PVRTC2_ALPHA && p_img->get_format()!=Image::FORMAT_PVRTC4 && p_img->get_format()!=Image::FORMAT_PVRTC4_ALPHA);

	const bool is_2bit = p_img->get_format() == Image::FORMAT_PVRTC2 || p_img->get_format() == Image::FORMAT_PVRTC2_ALPHA;
	const int w = p_img->get_width();
	const int h = p_img->get_height();

	DVector<uint8_t> src = p_img->get_data();
	DVector<uint8_t> dst;
	dst.resize(w * h * 4);
	{
		// Both accessors end with this block, before dst is handed to the new image.
		DVector<uint8_t>::Read r = src.read();
		DVector<uint8_t>::Write wb = dst.write();
		if (!pvrtc_decompress(r.ptr(), src.size(), is_2bit, w, h, false, wb.ptr()))
			return;
	}
	const bool had_mipmaps = p_img->get_mipmaps() > 0;
	Image result(w, h, 0, Image::FORMAT_RGBA, dst);
	if (had_mipmaps)
		result.generate_mipmaps();
	*p_img = result;
}
