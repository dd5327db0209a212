/*************************************************************************/
/*  image_convert.cpp                                                    */
/*************************************************************************/

// Conversion between the uncompressed formats. Level 0 is decoded pixel by
// pixel into the 8-bit working colour and encoded in the new format; the
// mipmap levels are not converted but rebuilt from the new level 0.

#include "core/image.h"

#include <string.h>

void Image::convert(Format p_new_format) {
	if (data.size() == 0)
		return;
	if (p_new_format == format)
		return;

	// Compressed and custom bytes cannot be decoded or encoded here.
	if (format > FORMAT_YUV_444 || p_new_format > FORMAT_YUV_444 || (int)p_new_format < 0) {
		ERR_FAIL();
	}

	// No palette is ever built.
	if (p_new_format == FORMAT_INDEXED || p_new_format == FORMAT_INDEXED_ALPHA)
		return;

	// The codec has no YUV encoder: such a target would silently hold
	// nothing but zero bytes, so it is refused.
	ERR_FAIL_COND(p_new_format == FORMAT_YUV_422 || p_new_format == FORMAT_YUV_444);

	Image new_img(width, height, false, p_new_format);
	int len = data.size();
	ERR_FAIL_COND(new_img.data.size() == 0);

	{
		DVector<uint8_t>::Read r = data.read();
		DVector<uint8_t>::Write w = new_img.data.write();
		const unsigned char *rptr = r.ptr();
		unsigned char *wptr = w.ptr();

		if (format == FORMAT_INDEXED_ALPHA && p_new_format == FORMAT_RGBA) {
			// A palette entry is already an RGBA pixel: one 4-byte copy each.
			const unsigned char *pal = &rptr[len - 1024];
			int count = width * height;
			for (int i = 0; i < count; i++)
				memcpy(&wptr[i * 4], &pal[rptr[i] * 4], 4);
		} else {
			for (int x = 0; x < width; x++) {
				for (int y = 0; y < height; y++)
					new_img._put_pixel(x, y, _get_pixel(x, y, rptr, len), wptr);
			}
		}
	}

	bool had_mipmaps = mipmaps > 0;
	*this = new_img;
	if (had_mipmaps)
		generate_mipmaps();
}

Image Image::converted(int p_new_format) const {
	ERR_FAIL_INDEX_V(p_new_format, FORMAT_MAX, Image());

	Image img = *this;
	img.convert((Format)p_new_format);
	return img;
}
