/*************************************************************************/
/*  image_resize.cpp                                                     */
/*************************************************************************/

// Geometry edits of the plain formats (grey, intensity, grey-alpha, RGB,
// RGBA): scaling, scaling up to power-of-two sides, cropping from the
// top-left corner and mirroring. Each works on level 0 and rebuilds a full
// mipmap chain afterwards when the image had one.

#include "core/image.h"
#include "core/image_kernels.h"

#include <string.h>

// Runs the scaler of the pixel size (1 to 4 bytes, the plain formats).
template <template <int> class Kernel>
static void _scale_by_pixel_size(int p_pixel_size, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_sw, uint32_t p_sh, uint32_t p_dw, uint32_t p_dh) {
	switch (p_pixel_size) {
		case 1: Kernel<1>::run(p_src, p_dst, p_sw, p_sh, p_dw, p_dh); break;
		case 2: Kernel<2>::run(p_src, p_dst, p_sw, p_sh, p_dw, p_dh); break;
		case 3: Kernel<3>::run(p_src, p_dst, p_sw, p_sh, p_dw, p_dh); break;
		case 4: Kernel<4>::run(p_src, p_dst, p_sw, p_sh, p_dw, p_dh); break;
	}
}

template <int CC>
struct _NearestKernel {
	static void run(const uint8_t *s, uint8_t *d, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) { _scale_nearest<CC>(s, d, sw, sh, dw, dh); }
};

template <int CC>
struct _BilinearKernel {
	static void run(const uint8_t *s, uint8_t *d, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) { _scale_bilinear<CC>(s, d, sw, sh, dw, dh); }
};

void Image::resize(int p_width, int p_height, Interpolation p_interpolation) {
	resize(p_width, p_height, (int)p_interpolation);
}

// The interpolation as a number, so that resized can pass on a script's
// number that names no interpolation without forming an enumeration value
// outside its range (such a number leaves the zero bytes).
void Image::resize(int p_width, int p_height, int p_interpolation) {
	if (!_can_modify(format)) {
		ERR_FAIL();
	}
	ERR_FAIL_COND(p_width<=0);
	ERR_FAIL_COND(p_height<=0);
	ERR_FAIL_COND(p_width>MAX_WIDTH);
	ERR_FAIL_COND(p_height>MAX_HEIGHT);

	if (p_width == width && p_height == height)
		return;

	Image dst(p_width, p_height, false, format);
	ERR_FAIL_COND(dst.data.size() == 0); // the allocation failed (reported)

	// An image without pixels (a side of 0) has no source to sample: the
	// result keeps the zero bytes of its creation. So does an unknown
	// interpolation.
	if (width > 0 && height > 0 && data.size() > 0) {
		DVector<uint8_t>::Read r = data.read();
		DVector<uint8_t>::Write w = dst.data.write();
		int ps = get_format_pixel_size(format);

		switch (p_interpolation) {
			case INTERPOLATE_NEAREST:
				_scale_by_pixel_size<_NearestKernel>(ps, r.ptr(), w.ptr(), width, height, p_width, p_height);
				break;
			case INTERPOLATE_BILINEAR:
				_scale_by_pixel_size<_BilinearKernel>(ps, r.ptr(), w.ptr(), width, height, p_width, p_height);
				break;
		}
	}

	// The locks are released here: generate_mipmaps resizes the buffer.
	if (mipmaps > 0)
		dst.generate_mipmaps();

	*this = dst;
}

Image Image::resized(int p_width, int p_height, int p_interpolation) const {
	Image img = *this;
	img.resize(p_width, p_height, p_interpolation);
	return img;
}

void Image::resize_to_po2(bool p_square) {
	if (!_can_modify(format)) {
		ERR_FAIL();
	}

	int w = nearest_power_of_2(width);
	int h = nearest_power_of_2(height);

	// With p_square, sides that are powers of two but unequal go on to a
	// resize to the size they already have, which changes nothing: the flag
	// never picks a square size.
	if (w == width && h == height) {
		if (!p_square || w == h)
			return;
	}

	resize(w, h, INTERPOLATE_BILINEAR);
}

void Image::crop(int p_width, int p_height) {
	if (!_can_modify(format)) {
		ERR_FAIL();
	}
	ERR_FAIL_COND(p_width<=0);
	ERR_FAIL_COND(p_height<=0);
	ERR_FAIL_COND(p_width>MAX_WIDTH);
	ERR_FAIL_COND(p_height>MAX_HEIGHT);

	if (p_width == width && p_height == height)
		return;

	Image dst(p_width, p_height, false, format);
	ERR_FAIL_COND(dst.data.size() == 0); // the allocation failed (reported)

	{
		// The byte codec directly: the same bytes as a get_pixel / put_pixel
		// round trip (which keeps every byte value), without a level lookup
		// and a lock per pixel.
		DVector<uint8_t>::Read r = data.read();
		DVector<uint8_t>::Write w = dst.data.write();
		const unsigned char *rptr = r.ptr();
		unsigned char *wptr = w.ptr();
		int len = data.size();
		const BColor black(0, 0, 0, 255);

		for (int y = 0; y < p_height; y++) {
			for (int x = 0; x < p_width; x++) {
				BColor col = (x < width && y < height) ? _get_pixel(x, y, rptr, len) : black;
				dst._put_pixel(x, y, col, wptr);
			}
		}
	}

	if (mipmaps > 0)
		dst.generate_mipmaps();

	*this = dst;
}

// Mirrors level 0; p_vertical swaps rows, else columns. Swapping raw pixel
// bytes equals the get_pixel / put_pixel swap for the plain formats, whose
// codec round trip keeps every byte.
static void _flip_level(uint8_t *p_data, int p_width, int p_height, int p_pixel_size, bool p_vertical) {
	uint8_t tmp[4];
	if (p_vertical) {
		size_t pitch = (size_t)p_width * p_pixel_size;
		for (int y = 0; y < p_height / 2; y++) {
			uint8_t *a = p_data + (size_t)y * pitch;
			uint8_t *b = p_data + (size_t)(p_height - 1 - y) * pitch;
			for (size_t i = 0; i < pitch; i++) {
				uint8_t t = a[i];
				a[i] = b[i];
				b[i] = t;
			}
		}
	} else {
		for (int y = 0; y < p_height; y++) {
			uint8_t *row = p_data + (size_t)y * p_width * p_pixel_size;
			for (int x = 0; x < p_width / 2; x++) {
				uint8_t *a = row + (size_t)x * p_pixel_size;
				uint8_t *b = row + (size_t)(p_width - 1 - x) * p_pixel_size;
				memcpy(tmp, a, p_pixel_size);
				memcpy(a, b, p_pixel_size);
				memcpy(b, tmp, p_pixel_size);
			}
		}
	}
}

void Image::_flip(bool p_vertical) {
	bool had_mipmaps = mipmaps > 0;
	if (had_mipmaps)
		clear_mipmaps();

	if (data.size() > 0) {
		DVector<uint8_t>::Write w = data.write();
		_flip_level(w.ptr(), width, height, get_format_pixel_size(format), p_vertical);
	}

	if (had_mipmaps)
		generate_mipmaps();
}

void Image::flip_x() {
	if (!_can_modify(format)) {
		ERR_FAIL();
	}
	_flip(false);
}

void Image::flip_y() {
	if (!_can_modify(format)) {
		ERR_FAIL();
	}
	_flip(true);
}
