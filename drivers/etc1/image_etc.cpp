/*************************************************************************/
/*  image_etc.cpp                                                        */
/*************************************************************************/
// The level and block walks around the ETC1 block coder. Levels below 4 by
// 4 still take one whole block, of which only the level's pixels matter.
#include "drivers/etc1/image_etc.h"

#include "core/error_macros.h"
#include "drivers/etc1/etc1_block.h"

namespace {

bool etc_is_po2(int p_v) {
	return p_v > 0 && (p_v & (p_v - 1)) == 0;
}

int etc_blocks_across(int p_size) {
	return p_size >= 8 ? p_size / 4 : 1;
}

} // namespace

void _compress_etc(Image *p_img) {
	const int imgw = p_img->get_width();
	const int imgh = p_img->get_height();
	// A power of two is its own nearest one; 0 and negatives are not.
	auto nearest_power_of_2 = [](int p_v) { return etc_is_po2(p_v) ? p_v : -1; };
	ERR_FAIL_COND(nearest_power_of_2(imgw)!=imgw || nearest_power_of_2(imgh)!=imgh);

	// Compressed images stay as they are through a conversion; their bytes
	// are not three per pixel and must not be walked as such.
	ERR_FAIL_COND(p_img->get_format()>=Image::FORMAT_BC1);

	Image img = *p_img;
	if (img.get_format() != Image::FORMAT_RGB)
		img.convert(Image::FORMAT_RGB);
	ERR_FAIL_COND(img.get_format()!=Image::FORMAT_RGB);
	if (img.get_mipmaps() == 0)
		img.generate_mipmaps();
	const int levels = img.get_mipmaps();

	// The output is sized by the block walk itself; the image then judges
	// whether its own size rule agrees.
	int out_size = 0;
	for (int k = 0, w = imgw, h = imgh; k <= levels; k++, w = MAX(1, w / 2), h = MAX(1, h / 2))
		out_size += etc_blocks_across(w) * etc_blocks_across(h) * 8;
	DVector<uint8_t> src = img.get_data();
	DVector<uint8_t> out;
	out.resize(out_size);
	{
		DVector<uint8_t>::Read r = src.read();
		DVector<uint8_t>::Write wb = out.write();
		int dst = 0;
		int w = imgw;
		int h = imgh;
		for (int k = 0; k <= levels; k++) {
			const int bw = etc_blocks_across(w);
			const int bh = etc_blocks_across(h);
			const uint8_t *level = r.ptr() + img.get_mipmap_offset(k);
			for (int y = 0; y < bh; y++) {
				for (int x = 0; x < bw; x++) {
					uint8_t block[64] = {};
					for (int yy = 0; yy < MIN(h, 4); yy++) {
						for (int xx = 0; xx < MIN(w, 4); xx++) {
							const uint8_t *px = level + ((y * 4 + yy) * w + x * 4 + xx) * 3;
							uint8_t *bp = block + (yy * 4 + xx) * 4;
							bp[0] = px[0];
							bp[1] = px[1];
							bp[2] = px[2];
							bp[3] = 255;
						}
					}
					ERR_FAIL_COND(dst + 8 > out.size());
					etc1_pack_block(wb.ptr() + dst, block);
					dst += 8;
				}
			}
			w = MAX(1, w / 2);
			h = MAX(1, h / 2);
		}
	}
	// Images smaller than one block have no FORMAT_ETC form of their own
	// size; they stay as they were rather than becoming empty.
	Image result(imgw, imgh, levels, Image::FORMAT_ETC, out);
	ERR_FAIL_COND(result.empty());
	*p_img = result;
}

void _decompress_etc(Image *p_img) {
	ERR_FAIL_COND(p_img->get_format()!=Image::FORMAT_ETC);

	const int levels = p_img->get_mipmaps();
	DVector<uint8_t> src = p_img->get_data();
	DVector<uint8_t> out;
	out.resize(Image::get_image_data_size(p_img->get_width(), p_img->get_height(), Image::FORMAT_RGB, levels));
	{
		DVector<uint8_t>::Read r = src.read();
		DVector<uint8_t>::Write wb = out.write();
		int dst = 0;
		int w = p_img->get_width();
		int h = p_img->get_height();
		for (int k = 0; k <= levels; k++) {
			const int bw = etc_blocks_across(w);
			const int bh = etc_blocks_across(h);
			int ofs = p_img->get_mipmap_offset(k);
			ERR_FAIL_COND(ofs + bw * bh * 8 > src.size() || dst + w * h * 3 > out.size());
			uint8_t *level = wb.ptr() + dst;
			for (int y = 0; y < bh; y++) {
				for (int x = 0; x < bw; x++) {
					uint8_t block[64];
					etc1_unpack_block(r.ptr() + ofs, block);
					ofs += 8;
					for (int yy = 0; yy < MIN(h, 4); yy++) {
						for (int xx = 0; xx < MIN(w, 4); xx++) {
							uint8_t *px = level + ((y * 4 + yy) * w + x * 4 + xx) * 3;
							const uint8_t *bp = block + (yy * 4 + xx) * 4;
							px[0] = bp[0];
							px[1] = bp[1];
							px[2] = bp[2];
						}
					}
				}
			}
			dst += w * h * 3;
			w = MAX(1, w / 2);
			h = MAX(1, h / 2);
		}
	}
	Image result(p_img->get_width(), p_img->get_height(), levels, Image::FORMAT_RGB, out);
	ERR_FAIL_COND(result.empty());
	if (result.get_mipmaps() > 0)
		result.generate_mipmaps(-1, true);
	*p_img = result;
}

void _register_etc1_compress_func() {
	Image::_image_compress_etc_func = _compress_etc;
	Image::_image_decompress_etc = _decompress_etc;
}
