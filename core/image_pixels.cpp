/*************************************************************************/
/*  image_pixels.cpp                                                     */
/*************************************************************************/

// Single-pixel access of any level, the index bytes and the palette of the
// paletted formats, and the whole-image scans detect_alpha and
// get_used_rect. Every pixel goes through the inline codec of image.h.

#include "core/image.h"

// Colour to working colour: * 255 in float, truncated toward zero, low 8
// bits kept. Nothing is clamped (1.5 gives 126, -0.1 gives 231); the
// truncation goes through a 64-bit integer so that huge or NaN channels do
// not overflow the conversion.
static inline uint8_t _channel_to_byte(float p_channel) {
	float v = p_channel * 255.0f;
	if (!(v > -2147483648.0f && v < 2147483648.0f))
		return 0; // no 32-bit value to keep the low bits of
	return (uint8_t)(uint32_t)(int32_t)v;
}

static inline Image::BColor _color_to_bcolor(const Color &p_color) {
	return Image::BColor(_channel_to_byte(p_color.r), _channel_to_byte(p_color.g), _channel_to_byte(p_color.b), _channel_to_byte(p_color.a));
}

static inline Color _bcolor_to_color(const Image::BColor &p_color) {
	return Color(p_color.r / 255.0, p_color.g / 255.0, p_color.b / 255.0, p_color.a / 255.0);
}

Color Image::get_pixel(int p_x, int p_y, int p_mipmap) const {
	ERR_FAIL_INDEX_V(p_mipmap, mipmaps+1, Color());
	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	ERR_FAIL_INDEX_V(p_x, w, Color());
	ERR_FAIL_INDEX_V(p_y, h, Color());

	// Compressed and custom bytes are opaque to the codec; a custom buffer
	// may even be empty, so it is not touched at all.
	if (format > FORMAT_YUV_444)
		return Color(0, 0, 0, 0);

	int len = data.size();
	DVector<uint8_t>::Read r = data.read();
	const unsigned char *ptr = r.ptr();
	return _bcolor_to_color(_get_pixelw(p_x, p_y, w, &ptr[ofs], len - ofs));
}

void Image::put_pixel(int p_x, int p_y, const Color &p_color, int p_mipmap) {
	ERR_FAIL_INDEX(p_mipmap, mipmaps+1);
	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	ERR_FAIL_INDEX(p_x, w);
	ERR_FAIL_INDEX(p_y, h);

	// Nothing can be written into these (see get_pixel); not unsharing the
	// buffer for nothing.
	if (format > FORMAT_YUV_444)
		return;

	DVector<uint8_t>::Write wr = data.write();
	unsigned char *ptr = wr.ptr();
	_put_pixelw(p_x, p_y, w, _color_to_bcolor(p_color), &ptr[ofs]);
}

uint8_t Image::get_indexed_pixel(int p_x, int p_y, int p_mipmap) const {
	ERR_FAIL_COND_V(format != FORMAT_INDEXED && format != FORMAT_INDEXED_ALPHA, 0);
	ERR_FAIL_INDEX_V(p_mipmap, mipmaps+1, 0);
	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	ERR_FAIL_INDEX_V(p_x, w, 0);
	ERR_FAIL_INDEX_V(p_y, h, 0);

	return data[ofs + p_y * w + p_x];
}

void Image::put_indexed_pixel(int p_x, int p_y, uint8_t p_idx, int p_mipmap) {
	ERR_FAIL_COND(format != FORMAT_INDEXED && format != FORMAT_INDEXED_ALPHA);
	ERR_FAIL_INDEX(p_mipmap, mipmaps+1);
	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	ERR_FAIL_INDEX(p_x, w);
	ERR_FAIL_INDEX(p_y, h);

	data.set(ofs + p_y * w + p_x, p_idx);
}

void Image::set_pallete(const DVector<uint8_t> &p_data) {
	int len = p_data.size();

	ERR_FAIL_COND(format != FORMAT_INDEXED && format != FORMAT_INDEXED_ALPHA);
	ERR_FAIL_COND(format == FORMAT_INDEXED && len!=(256*3));
	ERR_FAIL_COND(format == FORMAT_INDEXED_ALPHA && len!=(256*4));

	// The palette starts where the pixel part ends: at level mipmaps + 1.
	int ofs, w, h;
	_get_mipmap_offset_and_size(mipmaps + 1, ofs, w, h);

	if (data.resize(ofs + len) != OK)
		return; // reported by the resize

	DVector<uint8_t>::Write wr = data.write();
	DVector<uint8_t>::Read r = p_data.read();
	unsigned char *dst = wr.ptr();
	const unsigned char *src = r.ptr();
	for (int i = 0; i < len; i++)
		dst[ofs + i] = src[i];
}

Image::AlphaMode Image::detect_alpha() const {
	int len = data.size();
	if (len == 0)
		return ALPHA_NONE;

	bool bit = false;
	bool blend = false;

	// Alpha bytes sit every `stride` bytes from `first`; 254 and 255 count
	// as opaque, below 2 as cut out, anything between as blended.
	int first = 0, stride = 0;
	switch (format) {
		case FORMAT_INTENSITY: {
			first = 0;
			stride = 1;
		} break;
		case FORMAT_GRAYSCALE_ALPHA: {
			first = 1;
			stride = 2;
		} break;
		case FORMAT_RGBA: {
			first = 3;
			stride = 4;
		} break;
		case FORMAT_INDEXED_ALPHA:
		case FORMAT_BC2:
		case FORMAT_BC3:
		case FORMAT_PVRTC2_ALPHA:
		case FORMAT_PVRTC4_ALPHA: {
			// The palette is not scanned; the block formats are not decoded.
			blend = true;
		} break;
		default: {
		}
	}

	if (stride) {
		// Only level 0 is examined.
		int ofs, size;
		get_mipmap_offset_and_size(0, ofs, size);
		size = MIN(size, len);

		DVector<uint8_t>::Read r = data.read();
		const unsigned char *ptr = r.ptr();
		int count = size / stride;
		for (int i = 0; i < count; i++) {
			uint8_t a = ptr[i * stride + first];
			if (a < 2) {
				bit = true;
			} else if (a < 254) {
				blend = true;
				break;
			}
		}
	}

	if (blend)
		return ALPHA_BLEND;
	if (bit)
		return ALPHA_BIT;
	return ALPHA_NONE;
}

Rect2 Image::get_used_rect() const {
	if (format == FORMAT_GRAYSCALE || format == FORMAT_RGB || format == FORMAT_INDEXED || format > FORMAT_INDEXED_ALPHA)
		return Rect2(Point2(), Size2(width, height));

	int len = data.size();
	if (len == 0)
		return Rect2();

	DVector<uint8_t>::Read r = data.read();
	const unsigned char *ptr = r.ptr();

	int minx = 0x7FFFFFFF, miny = 0x7FFFFFFF; // above any coordinate
	int maxx = -1, maxy = -1;
	for (int i = 0; i < width; i++) {
		for (int j = 0; j < height; j++) {
			if (_get_pixel(i, j, ptr, len).a <= 2)
				continue;
			if (i > maxx)
				maxx = i;
			if (j > maxy)
				maxy = j;
			if (i < minx)
				minx = i;
			if (j < miny)
				miny = j;
		}
	}

	if (maxx == -1)
		return Rect2();
	return Rect2(minx, miny, maxx - minx + 1, maxy - miny + 1);
}
