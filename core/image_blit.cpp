/*************************************************************************/
/*  image_blit.cpp                                                       */
/*************************************************************************/

// Compositing between images of any two formats, pixel by pixel through the
// 8-bit working colour: copying a rectangle (blit_rect, get_rect) and
// blending toward another image under a brush (brush_transfer, brushed).
// Level 0 only; mipmap levels are left as they are.

#include "core/image.h"

// Float coordinate to pixel, truncated toward zero. Values no pixel can
// have (beyond +-2^30, NaN) map to a position outside every image instead
// of an undefined conversion.
static inline int _to_pixel(float p_v) {
	const float limit = 1073741824.0f; // 2^30
	if (!(p_v > -limit && p_v < limit))
		return -1073741824;
	return (int)p_v;
}

Image Image::get_rect(const Rect2 &p_area) const {
	Image img(_to_pixel(p_area.size.x), _to_pixel(p_area.size.y), mipmaps > 0, format);
	img.blit_rect(*this, p_area, Vector2(0, 0));
	return img;
}

void Image::blit_rect(const Image &p_src, const Rect2 &p_src_rect, const Vector2 &p_dest) {
	int dsize = data.size();
	int srcdsize = p_src.data.size();
	ERR_FAIL_COND(dsize==0);
	ERR_FAIL_COND(srcdsize==0);

	// The requested rectangle limited to the source image.
	Rect2 local_src_rect = Rect2(0, 0, p_src.width, p_src.height).clip(p_src_rect);
	float rx = local_src_rect.pos.x, ry = local_src_rect.pos.y;
	float rw = local_src_rect.size.x, rh = local_src_rect.size.y;

	// Write first: it detaches a shared buffer, which a read lock would pin.
	DVector<uint8_t>::Write wp = data.write();
	DVector<uint8_t>::Read rp = p_src.data.read();
	unsigned char *dst_data = wp.ptr();
	const unsigned char *src_data = rp.ptr();

	bool dst_paletted = format == FORMAT_INDEXED || format == FORMAT_INDEXED_ALPHA;
	bool src_paletted = p_src.format == FORMAT_INDEXED || p_src.format == FORMAT_INDEXED_ALPHA;

	if (dst_paletted && src_paletted) {
		// Index bytes are copied as they are; each image keeps its palette.
		int dx = _to_pixel(p_dest.x), dy = _to_pixel(p_dest.y);
		int sx = _to_pixel(rx), sy = _to_pixel(ry);
		for (int i = 0; i < rh; i++) {
			for (int j = 0; j < rw; j++) {
				int dst_x = dx + j, dst_y = dy + i;
				int src_x = sx + j, src_y = sy + i;
				if (dst_x < 0 || dst_x >= width || dst_y < 0 || dst_y >= height)
					continue;
				// Inside the clipped rectangle by construction; kept as a guard.
				if (src_x < 0 || src_x >= p_src.width || src_y < 0 || src_y >= p_src.height)
					continue;
				dst_data[dst_y * width + dst_x] = src_data[src_y * p_src.width + src_x];
			}
		}
		return;
	}

	// Colours cannot be stored in YUV, block or custom bytes.
	if (format > FORMAT_INDEXED_ALPHA)
		return;

	for (int i = 0; i < rh; i++) {
		for (int j = 0; j < rw; j++) {
			// Each sum is formed in float, then truncated: at a destination
			// x of -0.5, source columns 0 and 1 both land on column 0.
			int src_x = _to_pixel(j + rx), src_y = _to_pixel(i + ry);
			int dst_x = _to_pixel(j + p_dest.x), dst_y = _to_pixel(i + p_dest.y);
			if (dst_x < 0 || dst_x >= width || dst_y < 0 || dst_y >= height)
				continue;
			// A float sum that rounds up onto the source's edge is not read.
			if (src_x < 0 || src_x >= p_src.width || src_y < 0 || src_y >= p_src.height)
				continue;

			BColor col = p_src._get_pixelw(src_x, src_y, p_src.width, src_data, srcdsize);
			_put_pixelw(dst_x, dst_y, width, col, dst_data);
		}
	}
}

void Image::brush_transfer(const Image &p_src, const Image &p_brush, const Vector2 &p_dest) {
	ERR_FAIL_COND(width != p_src.width || height !=p_src.height);

	int dx = _to_pixel(p_dest.x), dy = _to_pixel(p_dest.y);
	int bw = p_brush.width, bh = p_brush.height;
	if (bw <= 0 || bh <= 0 || width <= 0 || height <= 0)
		return; // no pixel is covered

	int dsize = data.size();
	int srcdsize = p_src.data.size();
	int brushdsize = p_brush.data.size();

	DVector<uint8_t>::Write wp = data.write();
	DVector<uint8_t>::Read srcp = p_src.data.read();
	DVector<uint8_t>::Read brushp = p_brush.data.read();
	unsigned char *dst_data = wp.ptr();
	const unsigned char *src_data = srcp.ptr();
	const unsigned char *brush_data = brushp.ptr();

	// Only the rows and columns both covered by the brush and inside the
	// image; 64-bit bounds so a far-off brush cannot overflow them.
	int y_from = (int)MAX((int64_t)dy, (int64_t)0);
	int y_to = (int)MIN((int64_t)dy + bh, (int64_t)height);
	int x_from = (int)MAX((int64_t)dx, (int64_t)0);
	int x_to = (int)MIN((int64_t)dx + bw, (int64_t)width);

	for (int i = y_from; i < y_to; i++) {
		for (int j = x_from; j < x_to; j++) {
			BColor src = p_src._get_pixelw(j, i, p_src.width, src_data, srcdsize);
			BColor dst = _get_pixelw(j, i, width, dst_data, dsize);
			BColor brush = p_brush._get_pixelw(j - dx, i - dy, p_brush.width, brush_data, brushdsize);

			// The brush's red channel (its grey for grey brushes) is how far,
			// in 256ths, the pixel moves toward the source; the shift floors
			// negative steps too.
			int mult = brush.r;
			for (int c = 0; c < 4; c++) {
				int d = dst.col[c];
				dst.col[c] = uint8_t(d + (((int(src.col[c]) - d) * mult) >> 8));
			}

			_put_pixelw(j, i, width, dst, dst_data);
		}
	}
}

Image Image::brushed(const Image &p_src, const Image &p_brush, const Vector2 &p_dest) const {
	Image img = *this;
	img.brush_transfer(p_src, p_brush, p_dest);
	return img;
}
