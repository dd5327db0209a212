/*************************************************************************/
/*  image.h                                                              */
/*************************************************************************/
#ifndef VARLO_CORE_IMAGE_H
#define VARLO_CORE_IMAGE_H

// Image: the in-memory picture, a value type. One byte buffer holds every
// mipmap level, level 0 first and each following level right after the one
// before, with no gaps; the two paletted formats append their palette (256
// entries of 3 or 4 bytes) after the last level, so the palette is always
// the last 768 or 1024 bytes of the buffer.
//
// A level of w by h pixels takes (w * h * pixel size) >> shift bytes, where
// the shift gives the bits per pixel of the block formats. Level k + 1 is
// max(w >> 1, min w) by max(h >> 1, min h) of level k; level 0 is never
// raised to the format's minimum, and no level is rounded up to whole blocks.
//
// Copies share the buffer copy-on-write through DVector, so copying or
// assigning an image never copies its bytes. Every pixel read and write goes
// through the 8-bit working colour BColor and the per-format codec
// _get_pixelw / _put_pixelw defined at the end of this header.
//
// Codecs of other modules install themselves through the static hook
// pointers; an empty hook means the service is unavailable.
//
// Where the members are defined:
//   image.cpp ........... sizes, levels, create, load/save, equality, hooks
//   image_pixels.cpp .... pixel access, palette, alpha detection, used rect
//   image_convert.cpp ... format conversion
//   image_xpm.cpp ....... creation from XPM text
//   the editing operations have files of their own (see the marked region)

#include "core/color.h"
#include "core/dvector.h"
#include "core/error_macros.h"
#include "core/math/math_2d.h"
#include "core/typedefs.h"
#include "core/ustring.h"

#include <stdint.h>

class Image;

// Writes p_img as a PNG file at p_path.
typedef Error (*SavePNGFunc)(const String &p_path, Image &p_img);

class Image {
public:
	// The PNG writer; empty until a PNG saver registers.
	static SavePNGFunc save_png_func;

	// Largest width and height that create with data, resize and crop accept.
	enum {
		MAX_WIDTH = 16384,
		MAX_HEIGHT = 16384
	};

	// The pixel formats; values are stored in files and must never move.
	// The underlying type is fixed so that any 32-bit number read from a file
	// or a script is a valid Format value, which the checks can then refuse.
	enum Format : int32_t {
		FORMAT_GRAYSCALE, // luminance, 1 byte
		FORMAT_INTENSITY, // alpha over white, 1 byte
		FORMAT_GRAYSCALE_ALPHA, // luminance, alpha
		FORMAT_RGB,
		FORMAT_RGBA,
		FORMAT_INDEXED, // 1 index byte; palette of 256 r, g, b entries
		FORMAT_INDEXED_ALPHA, // 1 index byte; palette of 256 r, g, b, a entries
		FORMAT_YUV_422, // per pixel pair: Y even, U, Y odd, V
		FORMAT_YUV_444,
		FORMAT_BC1, // 4 bits per pixel
		FORMAT_BC2,
		FORMAT_BC3,
		FORMAT_BC4, // 4 bits per pixel
		FORMAT_BC5,
		FORMAT_PVRTC2, // 2 bits per pixel
		FORMAT_PVRTC2_ALPHA,
		FORMAT_PVRTC4, // 4 bits per pixel
		FORMAT_PVRTC4_ALPHA,
		FORMAT_ETC, // 4 bits per pixel
		FORMAT_ATC, // 4 bits per pixel
		FORMAT_ATC_ALPHA_EXPLICIT,
		FORMAT_ATC_ALPHA_INTERPOLATED,
		FORMAT_CUSTOM, // the caller's own layout, opaque here
		FORMAT_MAX
	};

	enum Interpolation {
		INTERPOLATE_NEAREST,
		INTERPOLATE_BILINEAR
	};

	// What detect_alpha finds in level 0.
	enum AlphaMode {
		ALPHA_NONE, // every alpha 254 or 255
		ALPHA_BIT, // alphas only near 0 or near 255
		ALPHA_BLEND // some alpha strictly between
	};

	enum CompressMode {
		COMPRESS_BC,
		COMPRESS_PVRTC2,
		COMPRESS_PVRTC4,
		COMPRESS_ETC
	};

	// The 8-bit working colour of every pixel read and write.
	struct BColor {
		union {
			struct {
				uint8_t r, g, b, a;
			};
			uint8_t col[4]; // col[0] is r
		};

		// (r + g + b) / 3, fraction dropped.
		inline uint8_t gray() const { return (uint32_t(r) + uint32_t(g) + uint32_t(b)) / 3; }

		inline BColor(uint8_t p_r = 0, uint8_t p_g = 0, uint8_t p_b = 0, uint8_t p_a = 0) {
			r = p_r;
			g = p_g;
			b = p_b;
			a = p_a;
		}
	};

	// ---- Codec hooks (installed by the codecs at start-up) ----------------

	// Decodes the PNG file held in the p_size bytes at p_png; nothing past
	// them is read.
	static Image (*_png_mem_loader_func)(const uint8_t *p_png, int p_size);
	static void (*_image_compress_pvrtc2_func)(Image *);
	static void (*_image_compress_pvrtc4_func)(Image *);
	static void (*_image_compress_etc_func)(Image *);
	static void (*_image_decompress_pvrtc)(Image *);
	// Kept for codecs that set it; BC images always use the built-in decoder.
	static void (*_image_decompress_bc)(Image *);
	static void (*_image_decompress_etc)(Image *);
	// Lossy encoding of an image (p_quality 0..1) and its decoding.
	static DVector<uint8_t> (*lossy_packer)(const Image &p_image, float p_quality);
	static Image (*lossy_unpacker)(const DVector<uint8_t> &p_buffer);
	// Lossless encoding of an image and its decoding.
	static DVector<uint8_t> (*lossless_packer)(const Image &p_image);
	static Image (*lossless_unpacker)(const DVector<uint8_t> &p_buffer);

	// Installs the BC compressor; the only way to set that hook.
	static void set_compress_bc_func(void (*p_compress_func)(Image *));

private:
	static void (*_image_compress_bc_func)(Image *);

	Format format;
	DVector<uint8_t> data; // every level, then the palette
	int width, height; // of level 0
	int mipmaps; // levels stored after level 0

	// The size rule: bytes of p_mipmaps levels after level 0 (negative: a
	// full chain down to the minimum level), palette included; r_mipmaps gets
	// the number of levels after level 0.
	static int _get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps = -1);
	// Smallest width and height of a level after level 0.
	static inline void _get_format_min_data_size(Format p_format, int &r_w, int &r_h);
	// Offset of level p_mipmap and its width and height (unchecked).
	inline void _get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_width, int &r_height) const;
	// True for the plain formats the editing operations can change (0 to 4).
	bool _can_modify(Format p_format) const;
	// The work of flip_x / flip_y on a format they accept: mirrors level 0,
	// regenerating any mipmaps.
	void _flip(bool p_vertical);

	// Pixel codec. p_data is the first byte of a level of width p_width;
	// p_data_size counts the bytes from p_data to the end of the whole
	// buffer, so the palette is the last 768 or 1024 bytes before that end.
	inline BColor _get_pixelw(int p_x, int p_y, int p_width, const unsigned char *p_data, int p_data_size) const;
	inline BColor _get_pixel(int p_x, int p_y, const unsigned char *p_data, int p_data_size) const;
	inline void _put_pixelw(int p_x, int p_y, int p_width, const BColor &p_color, unsigned char *p_data);
	inline void _put_pixel(int p_x, int p_y, const BColor &p_color, unsigned char *p_data);

public:
	// ---- Sizes -----------------------------------------------------------

	// Bytes per pixel before the shift; FORMAT_CUSTOM and unknown values
	// report and give 1.
	static int get_format_pixel_size(Format p_format);
	// Right shift applied to w * h * pixel size (2 for 2 bits per pixel).
	static int get_format_pixel_rshift(Format p_format);
	// 768, 1024 or 0.
	static int get_format_pallete_size(Format p_format);
	// Bytes of an image with p_mipmaps levels after level 0 (negative: full
	// chain), palette included.
	static int get_image_data_size(int p_width, int p_height, Format p_format, int p_mipmaps = 0);
	// Number of levels after level 0 of a full chain.
	static int get_image_required_mipmaps(int p_width, int p_height, Format p_format);

	// ---- Fields ----------------------------------------------------------

	int get_width() const { return width; }
	int get_height() const { return height; }
	int get_mipmaps() const { return mipmaps; }
	Format get_format() const { return format; }
	// Shares the buffer (palette included).
	DVector<uint8_t> get_data() const { return data; }
	// True when the buffer holds no bytes.
	bool empty() const { return data.size() == 0; }

	// ---- Levels ----------------------------------------------------------

	// Byte offset of level p_mipmap; reported and -1 outside 0..mipmaps.
	int get_mipmap_offset(int p_mipmap) const;
	// Offset and byte size of a level (unchecked: the halving goes on past
	// the stored chain).
	void get_mipmap_offset_and_size(int p_mipmap, int &r_ofs, int &r_size) const;
	// Offset, byte size, width and height of a level (unchecked).
	void get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_ofs, int &r_size, int &w, int &h) const;

	// ---- Creation --------------------------------------------------------

	// Zero-filled image, full chain when p_use_mipmaps. A negative side, one
	// above MAX_WIDTH / MAX_HEIGHT or an unknown format is reported and
	// leaves the image unchanged; a zero side gives an image without bytes.
	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	// Image over p_data (shared, not copied); its size must match the size
	// rule unless p_format is FORMAT_CUSTOM.
	void create(int p_width, int p_height, int p_mipmaps, Format p_format, const DVector<uint8_t> &p_data);
	// Image from XPM text: header line, colour lines, one line per row
	// (exactly as many as the header promises; a NULL line stops reading).
	// A refused header leaves the image unchanged; a bad row stops with the
	// rows before it written.
	void create(const char **p_xpm);

	// Empty FORMAT_GRAYSCALE image.
	Image();
	Image(const char **p_xpm);
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	Image(int p_width, int p_height, int p_mipmaps, Format p_format, const DVector<uint8_t> &p_data);
	// Decodes the p_size PNG bytes at p_png through _png_mem_loader_func;
	// empty without it.
	Image(const uint8_t *p_png, int p_size);

	// ---- Files -----------------------------------------------------------

	// Fills this image through the image loader registry.
	Error load(const String &p_path);
	// ERR_UNAVAILABLE (silently) while no PNG saver is installed.
	Error save_png(const String &p_path);

	// Both empty, or sharing the same buffer; contents are not compared.
	bool operator==(const Image &p_image) const;

	// ---- Pixels ----------------------------------------------------------

	// Pixel of a level as a Color (each byte / 255). Out of range: reported,
	// opaque black. Compressed and custom formats read (0, 0, 0, 0).
	Color get_pixel(int p_x, int p_y, int p_mipmap = 0) const;
	// Writes a Color (each channel * 255, truncated, low 8 bits kept). Paletted
	// formats report; compressed, YUV and custom formats write nothing.
	void put_pixel(int p_x, int p_y, const Color &p_color, int p_mipmap = 0);
	// Palette index of a pixel of a paletted image; 0 on failure.
	uint8_t get_indexed_pixel(int p_x, int p_y, int p_mipmap = 0) const;
	void put_indexed_pixel(int p_x, int p_y, uint8_t p_idx, int p_mipmap = 0);
	// Replaces the palette: 768 bytes for FORMAT_INDEXED, 1024 for
	// FORMAT_INDEXED_ALPHA.
	void set_pallete(const DVector<uint8_t> &p_data);
	// Kind of alpha found in level 0.
	AlphaMode detect_alpha() const;
	// Smallest rectangle of level 0 holding every pixel of alpha above 2
	// (formats without alpha: the whole image).
	Rect2 get_used_rect() const;

	// ---- Format conversion -------------------------------------------------

	// Converts level 0 between the uncompressed formats, then rebuilds a full
	// mipmap chain if there was one. Paletted targets are ignored.
	void convert(Format p_new_format);
	// A converted copy; p_new_format is a plain number for scripts.
	Image converted(int p_new_format) const;

	// ---- BEGIN editing operations (resize, mipmaps, compression, blit, fix-ups) ----
	// Defined in image_resize.cpp, image_mipmaps.cpp, image_compress.cpp,
	// image_blit.cpp and image_fixups.cpp. Geometry and mipmap edits accept
	// only the plain formats 0 to 4 and report "Method/Function Failed."
	// for the others.
public:
	// ---- Geometry (image_resize.cpp) ----

	// Scales level 0 to p_width by p_height (1 to MAX_WIDTH / MAX_HEIGHT);
	// rebuilds a full chain if the image had mipmaps. The same size is a no-op.
	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	// A resized copy; p_interpolation is a plain number for scripts (one
	// naming no interpolation gives zero bytes of the new size).
	Image resized(int p_width, int p_height, int p_interpolation = INTERPOLATE_BILINEAR) const;
	// Scales up to the nearest power-of-two sides, each side on its own,
	// bilinear. p_square changes nothing in the result.
	void resize_to_po2(bool p_square = false);
	// Keeps the top-left p_width by p_height pixels, extending with opaque
	// black; rebuilds a full chain if the image had mipmaps.
	void crop(int p_width, int p_height);
	// Mirrors left to right / top to bottom (rebuilding any mipmaps).
	void flip_x();
	void flip_y();

	// ---- Mipmaps (image_mipmaps.cpp) ----

	// Sizes the chain to p_mipmaps levels after level 0 (-1: full chain) and
	// computes them from level 0, or from the last kept level when
	// p_keep_existing. ERR_UNAVAILABLE for formats other than 0 to 4.
	Error generate_mipmaps(int p_mipmaps = -1, bool p_keep_existing = false);
	// Drops every level after level 0, keeping the palette; any format but
	// FORMAT_CUSTOM.
	void clear_mipmaps();

	// ---- Block formats and codec hooks (image_compress.cpp) ----

	// BC1 to BC5 decode in place to FORMAT_RGBA (same sizes and level count);
	// PVRTC and ETC go to their hooks. ERR_UNAVAILABLE, silently and without
	// change, for anything else or a missing hook.
	Error decompress();
	// A decompressed copy (the result code is dropped).
	Image decompressed() const;
	// Calls the compressor hook of p_mode; reports and ERR_UNAVAILABLE when
	// it is empty.
	Error compress(CompressMode p_mode = COMPRESS_BC);
	// A compressed copy; p_mode is a plain number for scripts.
	Image compressed(int p_mode);

	// ---- Compositing (image_blit.cpp), level 0 only ----

	// Copies the part of p_src inside p_src_rect so that its top-left corner
	// lands at p_dest; pixels falling outside this image are skipped.
	void blit_rect(const Image &p_src, const Rect2 &p_src_rect, const Vector2 &p_dest);
	// Moves each pixel covered by p_brush (top-left at p_dest) toward the
	// same pixel of p_src by brush red / 256; p_src must have this size.
	void brush_transfer(const Image &p_src, const Image &p_brush, const Vector2 &p_dest);
	Image brushed(const Image &p_src, const Image &p_brush, const Vector2 &p_dest) const;
	// A new image of this format holding p_area (zeroed mipmaps if this image
	// has mipmaps).
	Image get_rect(const Rect2 &p_area) const;

	// ---- Pixel fix-ups (image_fixups.cpp) ----

	// sRGB to linear colour on every level of an RGB or RGBA image.
	void srgb_to_linear();
	// RGBA level 0: each colour channel times alpha / 255, rounded.
	void premultiply_alpha();
	// RGBA level 0: pixels of alpha under 20 take the colour of the nearest
	// pixel of alpha 20 or more within 4 pixels, keeping their alpha.
	void fix_alpha_edges();
	// Packs a normal map into FORMAT_GRAYSCALE_ALPHA: grey y, alpha x.
	void normalmap_to_xy();
	// Replaces a height map (grey of formats 0 to 4) by a FORMAT_RGB normal
	// map of the same size, slopes scaled by p_height_scale.
	void make_normalmap(float p_height_scale = 1.0);

private:
	// resize with the interpolation as a number (see resized).
	void resize(int p_width, int p_height, int p_interpolation);
	// The built-in BC1 to BC5 decoder.
	void _decompress_bc();
	// ---- END editing operations ----
};

/*************************************************************************/
/* Inline bodies                                                          */
/*************************************************************************/

void Image::_get_format_min_data_size(Format p_format, int &r_w, int &r_h) {
	switch (p_format) {
		case FORMAT_BC1:
		case FORMAT_BC2:
		case FORMAT_BC3:
		case FORMAT_BC4:
		case FORMAT_BC5:
		case FORMAT_ETC: {
			r_w = 4;
			r_h = 4;
		} break;
		case FORMAT_PVRTC2:
		case FORMAT_PVRTC2_ALPHA: {
			r_w = 16;
			r_h = 8;
		} break;
		case FORMAT_PVRTC4:
		case FORMAT_PVRTC4_ALPHA:
		case FORMAT_ATC:
		case FORMAT_ATC_ALPHA_EXPLICIT:
		case FORMAT_ATC_ALPHA_INTERPOLATED: {
			r_w = 8;
			r_h = 8;
		} break;
		default: {
			r_w = 1;
			r_h = 1;
		} break;
	}
}

void Image::_get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_width, int &r_height) const {
	int w = width;
	int h = height;
	int ofs = 0;

	// The paletted formats count one index byte per pixel here; their
	// palette sits after the last level and never moves a level.
	int pixel_size = get_format_pixel_size(format);
	int pixel_rshift = get_format_pixel_rshift(format);
	int minw, minh;
	_get_format_min_data_size(format, minw, minh);

	for (int i = 0; i < p_mipmap; i++) {
		ofs += (w * h * pixel_size) >> pixel_rshift;
		w = MAX(minw, w >> 1);
		h = MAX(minh, h >> 1);
	}

	r_offset = ofs;
	r_width = w;
	r_height = h;
}

Image::BColor Image::_get_pixelw(int p_x, int p_y, int p_width, const unsigned char *p_data, int p_data_size) const {
	int ofs = p_y * p_width + p_x;
	BColor result(0, 0, 0, 0);
	switch (format) {
		case FORMAT_GRAYSCALE: {
			uint8_t l = p_data[ofs];
			result = BColor(l, l, l, 255);
		} break;
		case FORMAT_INTENSITY: {
			result = BColor(255, 255, 255, p_data[ofs]);
		} break;
		case FORMAT_GRAYSCALE_ALPHA: {
			uint8_t l = p_data[ofs * 2];
			result = BColor(l, l, l, p_data[ofs * 2 + 1]);
		} break;
		case FORMAT_RGB: {
			const unsigned char *p = &p_data[ofs * 3];
			result = BColor(p[0], p[1], p[2], 255);
		} break;
		case FORMAT_RGBA: {
			const unsigned char *p = &p_data[ofs * 4];
			result = BColor(p[0], p[1], p[2], p[3]);
		} break;
		case FORMAT_INDEXED: {
			const unsigned char *pal = &p_data[p_data_size - 768];
			int k = p_data[ofs];
			result = BColor(pal[k * 3], pal[k * 3 + 1], pal[k * 3 + 2], 255);
		} break;
		case FORMAT_INDEXED_ALPHA: {
			const unsigned char *pal = &p_data[p_data_size - 1024];
			int k = p_data[ofs];
			result = BColor(pal[k * 4], pal[k * 4 + 1], pal[k * 4 + 2], pal[k * 4 + 3]);
		} break;
		case FORMAT_YUV_422:
		case FORMAT_YUV_444: {
			int y, u, v;
			if (format == FORMAT_YUV_422) {
				// Each pixel pair shares one U and one V: Y0 U Y1 V.
				int q = ofs * 2;
				if ((p_x & 1) == 0) {
					y = p_data[q];
					u = p_data[q + 1];
					// The last pixel of a row of odd width has no partner
					// and so no V byte; neutral red difference then, rather
					// than a byte of the next row or past the buffer.
					v = p_x + 1 < p_width ? p_data[q + 3] : 128;
				} else {
					u = p_data[q - 1];
					y = p_data[q];
					v = p_data[q + 1];
				}
			} else {
				const unsigned char *p = &p_data[ofs * 3];
				y = p[0];
				u = p[1];
				v = p[2];
			}

			// Studio-range YUV (BT.601) to RGB, in double.
			double yp = 1.164 * (y - 16);
			int rgb[3] = {
				int(yp + 1.596 * (v - 128)),
				int((yp - 0.813 * (v - 128)) - 0.391 * (u - 128)),
				int(yp + 2.018 * (u - 128))
			};
			for (int i = 0; i < 3; i++)
				rgb[i] = CLAMP(rgb[i], 0, 255);
			result = BColor(rgb[0], rgb[1], rgb[2], 255);
		} break;
		default: {
		} // compressed and custom bytes are opaque here: transparent black
	}
	return result;
}

Image::BColor Image::_get_pixel(int p_x, int p_y, const unsigned char *p_data, int p_data_size) const {
	return _get_pixelw(p_x, p_y, width, p_data, p_data_size);
}

void Image::_put_pixelw(int p_x, int p_y, int p_width, const BColor &p_color, unsigned char *p_data) {
	int ofs = p_y * p_width + p_x;
	switch (format) {
		case FORMAT_GRAYSCALE: {
			p_data[ofs] = p_color.gray();
		} break;
		case FORMAT_INTENSITY: {
			p_data[ofs] = p_color.a;
		} break;
		case FORMAT_GRAYSCALE_ALPHA: {
			p_data[ofs * 2] = p_color.gray();
			p_data[ofs * 2 + 1] = p_color.a;
		} break;
		case FORMAT_RGB: {
			unsigned char *p = &p_data[ofs * 3];
			p[0] = p_color.r;
			p[1] = p_color.g;
			p[2] = p_color.b;
		} break;
		case FORMAT_RGBA: {
			unsigned char *p = &p_data[ofs * 4];
			p[0] = p_color.r;
			p[1] = p_color.g;
			p[2] = p_color.b;
			p[3] = p_color.a;
		} break;
		case FORMAT_INDEXED:
		case FORMAT_INDEXED_ALPHA: {
			// No palette search: a colour cannot be written as an index.
			ERR_FAIL();
		} break;
		default: {
		} // YUV, compressed and custom: nothing is written
	}
}

void Image::_put_pixel(int p_x, int p_y, const BColor &p_color, unsigned char *p_data) {
	_put_pixelw(p_x, p_y, width, p_color, p_data);
}

#endif // VARLO_CORE_IMAGE_H
