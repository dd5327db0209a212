/*************************************************************************/
/*  image_mipmaps.cpp                                                    */
/*************************************************************************/

// The mipmap chain: sizing it and computing every level from the one above
// (2 by 2 box filter when both sides are powers of two, the bilinear scaler
// otherwise), and dropping it again.

#include "core/image.h"
#include "core/image_kernels.h"

#include <string.h>

// Computes one level of CC-byte pixels from the level above it.
template <int CC>
static void _make_level(bool p_po2, const uint8_t *p_src, uint8_t *p_dst, int p_pw, int p_ph, int p_w, int p_h) {
	if (!p_po2) {
		_scale_bilinear<CC>(p_src, p_dst, p_pw, p_ph, p_w, p_h);
	} else if (p_pw >= 2 && p_ph >= 2) {
		_generate_po2_mipmap<CC>(p_src, p_dst, p_pw, p_ph);
	} else {
		// A line (the longer side of a non-square image after the shorter
		// one reached 1) or a level asked for past the full chain.
		_generate_thin_mipmap<CC>(p_src, p_dst, p_pw, p_ph);
	}
}

Error Image::generate_mipmaps(int p_mipmaps, bool p_keep_existing) {
	if (!_can_modify(format)) {
		ERR_FAIL_V(ERR_UNAVAILABLE);
	}
	// The size rule would give a 0 by 0 image a 1 by 1 level: nothing to
	// reduce, so an image without pixels is refused.
	ERR_FAIL_COND_V(width<=0 || height<=0, ERR_UNCONFIGURED);

	// Levels that exist are kept only when asked; taken before the count
	// changes.
	int from_mm = p_keep_existing ? mipmaps + 1 : 1;

	int mm;
	int size = _get_dst_image_size(width, height, format, mm, p_mipmaps);
	// A count so large that no int holds the buffer's size.
	ERR_FAIL_COND_V(size<0, ERR_OUT_OF_MEMORY);
	// Level 0 (and kept levels) are the front of the buffer and stay.
	ERR_FAIL_COND_V(data.resize(size)!=OK, ERR_OUT_OF_MEMORY);
	mipmaps = mm;

	if (from_mm > mipmaps)
		return OK; // every level asked for is kept: the buffer stays shared

	bool po2 = nearest_power_of_2(width) == uint32_t(width) && nearest_power_of_2(height) == uint32_t(height);
	int ps = get_format_pixel_size(format);

	DVector<uint8_t>::Write wr = data.write();
	uint8_t *base = wr.ptr();

	// Each level is made from the one just computed (or the last kept one),
	// a quarter of the work of the level before.
	int prev_ofs, pw, ph;
	_get_mipmap_offset_and_size(from_mm - 1, prev_ofs, pw, ph);
	for (int i = from_mm; i <= mipmaps; i++) {
		int ofs, w, h;
		_get_mipmap_offset_and_size(i, ofs, w, h);
		const uint8_t *src = base + prev_ofs;
		uint8_t *dst = base + ofs;

		switch (ps) {
			case 1: _make_level<1>(po2, src, dst, pw, ph, w, h); break;
			case 2: _make_level<2>(po2, src, dst, pw, ph, w, h); break;
			case 3: _make_level<3>(po2, src, dst, pw, ph, w, h); break;
			case 4: _make_level<4>(po2, src, dst, pw, ph, w, h); break;
		}

		prev_ofs = ofs;
		pw = w;
		ph = h;
	}

	return OK;
}

void Image::clear_mipmaps() {
	if (mipmaps == 0)
		return;

	if (format == FORMAT_CUSTOM) {
		ERR_FAIL();
	}

	if (empty())
		return;

	int ofs, w, h;
	_get_mipmap_offset_and_size(1, ofs, w, h);
	int palsize = get_format_pallete_size(format);

	ERR_FAIL_COND(ofs+palsize > data.size());

	uint8_t palette[1024];
	if (palsize) {
		DVector<uint8_t>::Read r = data.read();
		memcpy(palette, r.ptr() + data.size() - palsize, palsize);
	}

	ERR_FAIL_COND(data.resize(ofs + palsize) != OK);
	if (palsize) {
		DVector<uint8_t>::Write wr = data.write();
		memcpy(wr.ptr() + ofs, palette, palsize);
	}

	mipmaps = 0;
}
