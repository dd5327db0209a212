/*************************************************************************/
/*  image_fixups.cpp                                                     */
/*************************************************************************/

// Texture preparation steps that rewrite pixels in place: sRGB to linear,
// alpha premultiplication, colouring of nearly transparent edge pixels,
// packing a normal map into grey-and-alpha, and building a normal map from
// a height map.

#include "core/image.h"
#include "core/math/math_funcs.h"

// floor(255 * L(c / 255)) for every sRGB-encoded value c, with L the sRGB
// decoding curve of IEC 61966-2-1: s / 12.92 up to s = 0.04045, else
// ((s + 0.055) / 1.055)^2.4, evaluated in double.
// clang-format off
static const uint8_t srgb2lin[256] = {
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3,
	3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7,
	7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12,
	13, 13, 13, 14, 14, 15, 15, 16, 16, 16, 17, 17, 18, 18, 19, 19,
	20, 20, 21, 22, 22, 23, 23, 24, 24, 25, 26, 26, 27, 27, 28, 29,
	29, 30, 31, 31, 32, 33, 33, 34, 35, 36, 36, 37, 38, 38, 39, 40,
	41, 42, 42, 43, 44, 45, 46, 47, 47, 48, 49, 50, 51, 52, 53, 54,
	55, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 70,
	71, 72, 73, 74, 75, 76, 77, 78, 80, 81, 82, 83, 84, 85, 87, 88,
	89, 90, 92, 93, 94, 95, 97, 98, 99, 101, 102, 103, 105, 106, 107, 109,
	110, 112, 113, 114, 116, 117, 119, 120, 122, 123, 125, 126, 128, 129, 131, 132,
	134, 135, 137, 139, 140, 142, 144, 145, 147, 148, 150, 152, 153, 155, 157, 159,
	160, 162, 164, 166, 167, 169, 171, 173, 175, 176, 178, 180, 182, 184, 186, 188,
	190, 192, 193, 195, 197, 199, 201, 203, 205, 207, 209, 211, 213, 215, 218, 220,
	222, 224, 226, 228, 230, 232, 235, 237, 239, 241, 243, 245, 248, 250, 252, 255,
};
// clang-format on

void Image::srgb_to_linear() {
	if (data.size() == 0)
		return;

	ERR_FAIL_COND(format!=FORMAT_RGB && format!=FORMAT_RGBA);

	// Every level at once: the levels are plain pixels one after another.
	int ps = format == FORMAT_RGBA ? 4 : 3;
	int count = data.size() / ps;
	DVector<uint8_t>::Write wp = data.write();
	uint8_t *p = wp.ptr();
	for (int i = 0; i < count; i++, p += ps) {
		p[0] = srgb2lin[p[0]];
		p[1] = srgb2lin[p[1]];
		p[2] = srgb2lin[p[2]];
	}
}

void Image::premultiply_alpha() {
	if (data.size() == 0)
		return;
	if (format != FORMAT_RGBA)
		return;

	DVector<uint8_t>::Write wp = data.write();
	unsigned char *p = wp.ptr();
	int len = data.size();

	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			BColor bc = _get_pixel(x, y, p, len);
			// channel * alpha / 255, rounded to nearest (255 * odd never
			// ties): alpha 255 keeps a channel, alpha 0 clears it.
			for (int c = 0; c < 3; c++)
				bc.col[c] = uint8_t((bc.col[c] * bc.a + 127) / 255);
			_put_pixel(x, y, bc, p);
		}
	}
}

void Image::fix_alpha_edges() {
	if (data.size() == 0)
		return;
	if (format != FORMAT_RGBA)
		return;

	// Half the side of the square search window, the alpha below which a
	// pixel counts as invisible, and "no candidate yet".
	const int max_radius = 4;
	const int alpha_treshold = 20;
	const int max_dist = 0x7FFFFFFF;

	// Reads see the pixels as they were: the read lock on a second
	// reference comes first, then the write lock gives this image a copy.
	DVector<uint8_t> dcopy = data;
	DVector<uint8_t>::Read rp = dcopy.read();
	const uint8_t *srcptr = rp.ptr();
	DVector<uint8_t>::Write wp = data.write();
	unsigned char *data_ptr = wp.ptr();

	for (int i = 0; i < height; i++) {
		for (int j = 0; j < width; j++) {
			const uint8_t *rptr = &srcptr[(i * width + j) * 4];
			if (rptr[3] >= alpha_treshold)
				continue;

			int closest_dist = max_dist;
			const uint8_t *closest = nullptr;

			int from_x = MAX(j - max_radius, 0);
			int to_x = MIN(j + max_radius, width - 1);
			int from_y = MAX(i - max_radius, 0);
			int to_y = MIN(i + max_radius, height - 1);

			for (int k = from_y; k <= to_y; k++) {
				for (int l = from_x; l <= to_x; l++) {
					int dy = i - k;
					int dx = j - l;
					int dist = dy * dy + dx * dx;
					if (dist >= closest_dist)
						continue; // an equally near later candidate never wins

					const uint8_t *rp2 = &srcptr[(k * width + l) * 4];
					if (rp2[3] < alpha_treshold)
						continue;

					closest_dist = dist;
					closest = rp2;
				}
			}

			if (closest) {
				uint8_t *wptr = &data_ptr[(i * width + j) * 4];
				wptr[0] = closest[0];
				wptr[1] = closest[1];
				wptr[2] = closest[2];
			}
		}
	}
}

void Image::normalmap_to_xy() {
	if (data.size() == 0)
		return;

	convert(FORMAT_RGBA);
	// Block and custom bytes are not RGBA pixels: conversion has reported
	// them, and the shuffle must not run.
	if (format != FORMAT_RGBA)
		return;

	{
		int len = data.size() / 4;
		DVector<uint8_t>::Write wp = data.write();
		unsigned char *p = wp.ptr();
		for (int i = 0; i < len; i++, p += 4) {
			p[3] = p[0]; // x into alpha
			p[0] = p[1]; // y into every colour channel
			p[2] = p[1];
		}
	}

	// The grey of equal r, g, b is y itself.
	convert(FORMAT_GRAYSCALE_ALPHA);
}

// Builds a tangent-space normal map (x right, y up, z out of the surface)
// from level 0 read as heights (the grey of each pixel, 0 to 1). Slopes are
// central differences, one-sided at the borders, scaled by p_height_scale;
// the normal (-dh/dx, dh/dy_down, 1) normalised is stored as
// round((n * 0.5 + 0.5) * 255) per channel, so a flat area gives
// (128, 128, 255).
void Image::make_normalmap(float p_height_scale) {
	if (!_can_modify(format)) {
		ERR_FAIL();
	}
	ERR_FAIL_COND(empty());

	Image nm(width, height, false, FORMAT_RGB);
	ERR_FAIL_COND(nm.empty()); // the allocation failed (reported)

	{
		DVector<uint8_t>::Read rp = data.read();
		DVector<uint8_t>::Write wp = nm.data.write();
		const unsigned char *src = rp.ptr();
		unsigned char *dst = wp.ptr();
		int len = data.size();

		for (int y = 0; y < height; y++) {
			int yu = MAX(y - 1, 0), yd = MIN(y + 1, height - 1);
			for (int x = 0; x < width; x++) {
				int xl = MAX(x - 1, 0), xr = MIN(x + 1, width - 1);

				double hl = _get_pixel(xl, y, src, len).gray() / 255.0;
				double hr = _get_pixel(xr, y, src, len).gray() / 255.0;
				double hu = _get_pixel(x, yu, src, len).gray() / 255.0;
				double hd = _get_pixel(x, yd, src, len).gray() / 255.0;

				// Over the distance actually spanned (1 at a border, else 2; 0
				// for an image one pixel across, where the slope is 0).
				double dhdx = xr > xl ? (hr - hl) / (xr - xl) : 0.0;
				double dhdy = yd > yu ? (hd - hu) / (yd - yu) : 0.0;

				double n[3] = { -dhdx * p_height_scale, dhdy * p_height_scale, 1.0 };
				double l = Math::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);

				unsigned char *px = &dst[(y * width + x) * 3];
				for (int c = 0; c < 3; c++) {
					double v = (n[c] / l * 0.5 + 0.5) * 255.0 + 0.5;
					// Also catches the NaN of an infinite or NaN scale.
					if (!(v > 0.0))
						v = 0.0;
					else if (v > 255.0)
						v = 255.0;
					px[c] = uint8_t(v);
				}
			}
		}
	}

	*this = nm;
}
