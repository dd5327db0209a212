/*************************************************************************/
/*  pvrtc_encoder.cpp                                                    */
/*************************************************************************/
// 4-bit PVRTC encoding in two passes: block colours first, since a pixel's
// two decoded colours blend four blocks, then the modulation of every pixel
// against what the decoder makes of those colours.
#include "drivers/pvr/pvrtc_encoder.h"

#include "core/error_macros.h"
#include "drivers/pvr/pvrtc_decoder.h"

#include <vector>

namespace {

bool pvrtc_enc_is_po2(int p_v) {
	return p_v > 0 && (p_v & (p_v - 1)) == 0;
}

int pvrtc_enc_next_po2(int p_v) {
	int r = 1;
	while (r < p_v)
		r <<= 1;
	return r;
}

// An 8-bit channel rounded to p_bits bits.
uint32_t pvrtc_quantize(int p_v, int p_bits) {
	const int max = (1 << p_bits) - 1;
	return uint32_t((p_v * max + 127) / 255);
}

// The 16-bit colour word of p_rgba: opaque (5-5-5, or 5-5-4 for colour A
// whose lowest bit is the mode) when p_opaque, else translucent (3-bit
// alpha, 4-4-4, or 4-4-3 for colour A).
uint32_t pvrtc_pack_color(const int p_rgba[4], bool p_opaque, bool p_is_a) {
	if (p_opaque) {
		uint32_t c = 0x8000 | (pvrtc_quantize(p_rgba[0], 5) << 10) | (pvrtc_quantize(p_rgba[1], 5) << 5);
		if (p_is_a)
			c |= pvrtc_quantize(p_rgba[2], 4) << 1;
		else
			c |= pvrtc_quantize(p_rgba[2], 5);
		return c;
	}
	uint32_t c = (pvrtc_quantize(p_rgba[3], 3) << 12) | (pvrtc_quantize(p_rgba[0], 4) << 8) | (pvrtc_quantize(p_rgba[1], 4) << 4);
	if (p_is_a)
		c |= pvrtc_quantize(p_rgba[2], 3) << 1;
	else
		c |= pvrtc_quantize(p_rgba[2], 4);
	return c;
}

void pvrtc_put_word(uint8_t *p_dst, uint32_t p_word) {
	for (int i = 0; i < 4; i++)
		p_dst[i] = uint8_t(p_word >> (8 * i));
}

} // namespace

bool pvrtc_encode_rgba_4bpp(const uint8_t *p_rgba, int p_width, int p_height, uint8_t *p_dst) {
	ERR_FAIL_COND_V(!pvrtc_enc_is_po2(p_width) || !pvrtc_enc_is_po2(p_height) || p_width<8 || p_height<8, false);

	const int bw = p_width / 4;
	const int bh = p_height / 4;
	const int size = bw * bh * 8;
	std::vector<uint8_t> blocks(size);

	// Pass 1: each block's colour box; the two corners are its colours.
	for (int by = 0; by < bh; by++) {
		for (int bx = 0; bx < bw; bx++) {
			int lo[4] = { 255, 255, 255, 255 };
			int hi[4] = { 0, 0, 0, 0 };
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 4; x++) {
					const uint8_t *px = p_rgba + ((by * 4 + y) * p_width + bx * 4 + x) * 4;
					for (int k = 0; k < 4; k++) {
						lo[k] = MIN(lo[k], int(px[k]));
						hi[k] = MAX(hi[k], int(px[k]));
					}
				}
			}
			const bool opaque = lo[3] == 255;
			const uint32_t colors = pvrtc_pack_color(lo, opaque, true) | (pvrtc_pack_color(hi, opaque, false) << 16);
			uint8_t *dst = blocks.data() + pvrtc_twiddle_uv(bh, bw, by, bx) * 8;
			pvrtc_put_word(dst, 0);
			pvrtc_put_word(dst + 4, colors);
		}
	}

	// What the decoder makes of colour A and colour B at every pixel: all
	// modulation values 0, then all 3.
	std::vector<uint8_t> color_a(size_t(p_width) * p_height * 4);
	std::vector<uint8_t> color_b(color_a.size());
	pvrtc_decompress(blocks.data(), size, false, p_width, p_height, false, color_a.data());
	for (int i = 0; i < bw * bh; i++)
		pvrtc_put_word(blocks.data() + i * 8, 0xffffffff);
	pvrtc_decompress(blocks.data(), size, false, p_width, p_height, false, color_b.data());

	// Pass 2: the modulation value of each pixel with the least error.
	static const int weights[4] = { 0, 3, 5, 8 };
	std::vector<uint32_t> modulation(bw * bh, 0);
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			const size_t ofs = (size_t(y) * p_width + x) * 4;
			int best = 0;
			int best_err = -1;
			for (int m = 0; m < 4; m++) {
				int err = 0;
				for (int k = 0; k < 4; k++) {
					const int a = color_a[ofs + k];
					const int b = color_b[ofs + k];
					const int d = ((a * 8 + weights[m] * (b - a)) >> 3) - int(p_rgba[ofs + k]);
					err += d * d;
				}
				if (best_err < 0 || err < best_err) {
					best_err = err;
					best = m;
				}
			}
			modulation[(y / 4) * bw + x / 4] |= uint32_t(best) << (2 * ((y & 3) * 4 + (x & 3)));
		}
	}
	for (int by = 0; by < bh; by++) {
		for (int bx = 0; bx < bw; bx++)
			pvrtc_put_word(blocks.data() + pvrtc_twiddle_uv(bh, bw, by, bx) * 8, modulation[by * bw + bx]);
	}
	for (int i = 0; i < size; i++)
		p_dst[i] = blocks[i];
	return true;
}

void _compress_pvrtc4(Image *p_img) {
	Image img = *p_img;
	const bool had_mipmaps = img.get_mipmaps() > 0;
	int w = img.get_width();
	int h = img.get_height();
	ERR_FAIL_COND(w<=0 || h<=0);
	if (w % 8 != 0 || h % 8 != 0) {
		w = w - (w % 8) + 8;
		h = h - (h % 8) + 8;
	}
	// The blocks are stored in twiddled order, which needs power-of-two
	// sides: a side the step above leaves elsewhere grows to the next one.
	w = pvrtc_enc_next_po2(w);
	h = pvrtc_enc_next_po2(h);
	ERR_FAIL_COND(w>Image::MAX_WIDTH || h>Image::MAX_HEIGHT);
	if (w != img.get_width() || h != img.get_height())
		img.resize(w, h);

	img.convert(Image::FORMAT_RGBA);
	ERR_FAIL_COND(img.get_format()!=Image::FORMAT_RGBA);
	if (had_mipmaps && img.get_mipmaps() == 0)
		img.generate_mipmaps();

	const bool alpha = img.detect_alpha() != Image::ALPHA_NONE;
	Image dst(w, h, true, alpha ? Image::FORMAT_PVRTC4_ALPHA : Image::FORMAT_PVRTC4);
	ERR_FAIL_COND(dst.empty());
	DVector<uint8_t> dst_data = dst.get_data();
	DVector<uint8_t> src_data = img.get_data();
	{
		DVector<uint8_t>::Write wb = dst_data.write();
		DVector<uint8_t>::Read rb = src_data.read();
		for (int i = 0; i <= dst.get_mipmaps(); i++) {
			int dofs, dsize, dw, dh;
			dst.get_mipmap_offset_size_and_dimensions(i, dofs, dsize, dw, dh);
			// A level the source lacks, or has at another size, comes from
			// the first level scaled down.
			Image level;
			if (i <= img.get_mipmaps()) {
				int sofs, ssize, sw, sh;
				img.get_mipmap_offset_size_and_dimensions(i, sofs, ssize, sw, sh);
				if (sw == dw && sh == dh) {
					pvrtc_encode_rgba_4bpp(rb.ptr() + sofs, dw, dh, wb.ptr() + dofs);
					continue;
				}
			}
			DVector<uint8_t> first;
			int sofs, ssize, sw, sh;
			img.get_mipmap_offset_size_and_dimensions(0, sofs, ssize, sw, sh);
			first.resize(ssize);
			{
				DVector<uint8_t>::Write fw = first.write();
				for (int b = 0; b < ssize; b++)
					fw[b] = rb[sofs + b];
			}
			level = Image(sw, sh, 0, Image::FORMAT_RGBA, first);
			level.resize(dw, dh);
			DVector<uint8_t> ld = level.get_data();
			DVector<uint8_t>::Read lr = ld.read();
			pvrtc_encode_rgba_4bpp(lr.ptr(), dw, dh, wb.ptr() + dofs);
		}
	}
	*p_img = Image(w, h, dst.get_mipmaps(), dst.get_format(), dst_data);
}
