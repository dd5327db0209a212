/*************************************************************************/
/*  image_compress.cpp                                                   */
/*************************************************************************/

// Block decompression and the compression hooks.
//
// The S3TC / RGTC block formats BC1 to BC5 are decoded here into RGBA. The
// PVRTC and ETC codecs live with the texture loaders and reach the image
// only through the hook pointers; so does every compressor.
//
// Block layouts (4 by 4 pixels a block, little-endian words):
//   BC1 (8 bytes):  c0, c1 as 5:6:5 words, then 4 bytes of 2-bit indices,
//                   byte 4 + row, pixel x at bits 2x..2x+1.
//   BC2 (16 bytes): 8 bytes of 4-bit alphas (row r = word of bytes 2r, 2r+1,
//                   pixel x at bits 4x..4x+3), then a BC1 colour block.
//   BC3 (16 bytes): a0, a1, 48 bits of 3-bit alpha indices (pixel (x, y) at
//                   bits 3 (4y + x)), then a BC1 colour block.
//   BC4 (8 bytes):  one BC3-style alpha block, decoded into red.
//   BC5 (16 bytes): two such blocks, decoded into red and green.

#include "core/image.h"
#include "core/print_string.h"

#include <string.h>

// Widens a 5- or 6-bit channel to 8 bits by replicating its high bits into
// the low ones, as the format defines: 31 and 63 both become 255, 0 stays 0.
static inline uint8_t _expand5(uint32_t p_v) {
	return uint8_t((p_v << 3) | (p_v >> 2));
}

static inline uint8_t _expand6(uint32_t p_v) {
	return uint8_t((p_v << 2) | (p_v >> 4));
}

// Decodes the 8-byte colour half of a block into 16 RGBA pixels (row by
// row). p_bc1 selects the BC1 rule: c0 <= c1 gives a three-colour table
// with transparent black as entry 3; BC2 and BC3 always use four colours.
static void _decode_bc_color(const uint8_t *p_block, bool p_bc1, uint8_t r_pixels[16][4]) {
	uint32_t c0 = p_block[0] | (p_block[1] << 8);
	uint32_t c1 = p_block[2] | (p_block[3] << 8);

	uint8_t table[4][4];
	table[0][0] = _expand5(c0 >> 11);
	table[0][1] = _expand6((c0 >> 5) & 63);
	table[0][2] = _expand5(c0 & 31);
	table[0][3] = 255;
	table[1][0] = _expand5(c1 >> 11);
	table[1][1] = _expand6((c1 >> 5) & 63);
	table[1][2] = _expand5(c1 & 31);
	table[1][3] = 255;

	if (!p_bc1 || c0 > c1) {
		for (int c = 0; c < 3; c++) {
			table[2][c] = uint8_t((2 * table[0][c] + table[1][c]) / 3);
			table[3][c] = uint8_t((table[0][c] + 2 * table[1][c]) / 3);
		}
		table[2][3] = 255;
		table[3][3] = 255;
	} else {
		for (int c = 0; c < 3; c++)
			table[2][c] = uint8_t((table[0][c] + table[1][c]) >> 1);
		table[2][3] = 255;
		memset(table[3], 0, 4);
	}

	for (int y = 0; y < 4; y++) {
		uint8_t bits = p_block[4 + y];
		for (int x = 0; x < 4; x++)
			memcpy(r_pixels[y * 4 + x], table[(bits >> (2 * x)) & 3], 4);
	}
}

// Decodes an 8-byte interpolated block (BC3 alpha, BC4 and BC5 channels):
// two 8-bit endpoints and sixteen 3-bit indices; writes channel p_channel of
// the 16 pixels.
static void _decode_bc_interpolated(const uint8_t *p_block, int p_channel, uint8_t r_pixels[16][4]) {
	uint32_t a0 = p_block[0];
	uint32_t a1 = p_block[1];

	uint8_t table[8];
	table[0] = a0;
	table[1] = a1;
	if (a0 > a1) {
		for (int i = 1; i <= 6; i++)
			table[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
	} else {
		for (int i = 1; i <= 4; i++)
			table[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
		table[6] = 0;
		table[7] = 255;
	}

	uint64_t bits = 0;
	for (int i = 0; i < 6; i++)
		bits |= uint64_t(p_block[2 + i]) << (8 * i);

	for (int i = 0; i < 16; i++)
		r_pixels[i][p_channel] = table[(bits >> (3 * i)) & 7];
}

// Decodes one block of p_format into 16 RGBA pixels, row by row.
static void _decode_bc_block(Image::Format p_format, const uint8_t *p_block, uint8_t r_pixels[16][4]) {
	switch (p_format) {
		case Image::FORMAT_BC1: {
			_decode_bc_color(p_block, true, r_pixels);
		} break;
		case Image::FORMAT_BC2: {
			_decode_bc_color(p_block + 8, false, r_pixels);
			for (int y = 0; y < 4; y++) {
				uint32_t row = p_block[2 * y] | (p_block[2 * y + 1] << 8);
				for (int x = 0; x < 4; x++)
					r_pixels[y * 4 + x][3] = uint8_t(((row >> (4 * x)) & 15) * 17); // n * 255 / 15
			}
		} break;
		case Image::FORMAT_BC3: {
			_decode_bc_color(p_block + 8, false, r_pixels);
			_decode_bc_interpolated(p_block, 3, r_pixels);
		} break;
		case Image::FORMAT_BC4: {
			memset(r_pixels, 0, 16 * 4);
			_decode_bc_interpolated(p_block, 0, r_pixels);
			for (int i = 0; i < 16; i++)
				r_pixels[i][3] = 255;
		} break;
		case Image::FORMAT_BC5: {
			memset(r_pixels, 0, 16 * 4);
			_decode_bc_interpolated(p_block, 0, r_pixels);
			_decode_bc_interpolated(p_block + 8, 1, r_pixels);
			for (int i = 0; i < 16; i++)
				r_pixels[i][3] = 255;
		} break;
		default: {
			memset(r_pixels, 0, 16 * 4);
		} break;
	}
}

void Image::_decompress_bc() {
	print_line("decompressing bc");

	int block_bytes = (format == FORMAT_BC1 || format == FORMAT_BC4) ? 8 : 16;

	int out_mm;
	int out_size = _get_dst_image_size(width, height, FORMAT_RGBA, out_mm, mipmaps);
	ERR_FAIL_COND(out_size<0);

	DVector<uint8_t> out;
	if (out_size > 0) {
		ERR_FAIL_COND(out.resize(out_size)!=OK);

		int src_len = data.size();
		DVector<uint8_t>::Read r = data.read();
		DVector<uint8_t>::Write w = out.write();
		const uint8_t *src = r.ptr();
		uint8_t *dst = w.ptr();

		// Output levels follow the RGBA layout (down to 1 by 1); source levels
		// sit where the block layout puts them (never below 4 by 4). A source
		// level is read as whole blocks, left to right and top to bottom; its
		// pixels beyond the output level's sides (a level under 4 pixels, or
		// sides not a multiple of 4) are dropped, and a block the level's bytes
		// do not fully hold is not read.
		int ow = width, oh = height, oofs = 0;
		for (int k = 0; k <= mipmaps; k++) {
			int sofs, sw, sh;
			_get_mipmap_offset_and_size(k, sofs, sw, sh);
			int64_t level_end = sofs + (((int64_t)sw * sh * get_format_pixel_size(format)) >> get_format_pixel_rshift(format));
			level_end = MIN(level_end, (int64_t)src_len);

			int bx = (sw + 3) / 4;
			int by = (sh + 3) / 4;
			int64_t bofs = sofs;
			uint8_t pixels[16][4];

			for (int j = 0; j < by; j++) {
				for (int i = 0; i < bx; i++, bofs += block_bytes) {
					if (bofs + block_bytes > level_end)
						break;
					_decode_bc_block(format, src + bofs, pixels);

					int px = i * 4, py = j * 4;
					int cw = MIN(4, ow - px);
					int ch = MIN(4, oh - py);
					for (int y = 0; y < ch; y++)
						if (cw > 0)
							memcpy(dst + oofs + ((size_t)(py + y) * ow + px) * 4, pixels[y * 4], cw * 4);
				}
			}

			oofs += ow * oh * 4;
			ow = MAX(1, ow >> 1);
			oh = MAX(1, oh >> 1);
		}
	}

	data = out;
	format = FORMAT_RGBA;
}

Error Image::decompress() {
	if (format >= FORMAT_BC1 && format <= FORMAT_BC5) {
		_decompress_bc();
		return OK;
	}
	if (format >= FORMAT_PVRTC2 && format <= FORMAT_PVRTC4_ALPHA && _image_decompress_pvrtc) {
		_image_decompress_pvrtc(this);
		return OK;
	}
	if (format == FORMAT_ETC && _image_decompress_etc) {
		_image_decompress_etc(this);
		return OK;
	}
	return ERR_UNAVAILABLE;
}

Image Image::decompressed() const {
	Image img = *this;
	img.decompress();
	return img;
}

Error Image::compress(CompressMode p_mode) {
	switch (p_mode) {
		case COMPRESS_BC: {
			ERR_FAIL_COND_V(!_image_compress_bc_func, ERR_UNAVAILABLE);
			_image_compress_bc_func(this);
		} break;
		case COMPRESS_PVRTC2: {
			ERR_FAIL_COND_V(!_image_compress_pvrtc2_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc2_func(this);
		} break;
		case COMPRESS_PVRTC4: {
			ERR_FAIL_COND_V(!_image_compress_pvrtc4_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc4_func(this);
		} break;
		case COMPRESS_ETC: {
			ERR_FAIL_COND_V(!_image_compress_etc_func, ERR_UNAVAILABLE);
			_image_compress_etc_func(this);
		} break;
	}
	return OK;
}

Image Image::compressed(int p_mode) {
	Image img = *this;
	// Other numbers name no mode: compress would do nothing for them, and
	// they are no value of the enumeration to pass.
	if (p_mode >= COMPRESS_BC && p_mode <= COMPRESS_ETC)
		img.compress((CompressMode)p_mode);
	return img;
}
