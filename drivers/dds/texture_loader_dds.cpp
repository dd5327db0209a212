/*************************************************************************/
/*  texture_loader_dds.cpp                                               */
/*************************************************************************/
// DDS reading: header checks, layout recognition, level sums and the
// conversion of the uncompressed layouts to the engine's byte order.
#include "drivers/dds/texture_loader_dds.h"

#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/print_string.h"

#include <cstdio>

namespace {

enum {
	DDS_MAGIC = 0x20534444,
	DDSD_PITCH = 0x00000008,
	DDSD_LINEARSIZE = 0x00080000,
	DDSD_MIPMAPCOUNT = 0x00020000,
	DDPF_FOURCC = 0x00000004,
	DDPF_ALPHAPIXELS = 0x00000001,
	DDPF_INDEXED = 0x00000020,
	DDPF_RGB = 0x00000040,
	DDS_HEADER_BYTES = 128,
	DDS_PALETTE_BYTES = 1024,
	// More levels than a 16384 chain can have; also bounds the level walks.
	DDS_MAX_LEVELS = 32,
};

// The file layouts the loader knows; the values number the rows below.
enum DDSFormat {
	DDS_DXT1,
	DDS_DXT3,
	DDS_DXT5,
	DDS_ATI1,
	DDS_ATI2,
	DDS_BGRA8,
	DDS_BGR8,
	DDS_RGBA8,
	DDS_RGB8,
	DDS_BGR5A1,
	DDS_BGR565,
	DDS_BGR10A2,
	DDS_INDEXED,
	DDS_LUMINANCE,
	DDS_LUMINANCE_ALPHA,
	DDS_MAX
};

// What each layout is and which image format it becomes.
struct DDSFormatInfo {
	const char *name;
	bool compressed;
	bool palette;
	uint32_t divisor;
	uint32_t block_size;
	Image::Format format;
};

const DDSFormatInfo dds_format_info[DDS_MAX] = {
	{ "DXT1", true, false, 4, 8, Image::FORMAT_BC1 },
	{ "DXT3", true, false, 4, 16, Image::FORMAT_BC2 },
	{ "DXT5", true, false, 4, 16, Image::FORMAT_BC3 },
	{ "ATI1", true, false, 4, 8, Image::FORMAT_BC4 },
	{ "ATI2", true, false, 4, 16, Image::FORMAT_BC5 },
	{ "BGRA8", false, false, 1, 4, Image::FORMAT_RGBA },
	{ "BGR8", false, false, 1, 3, Image::FORMAT_RGB },
	{ "RGBA8", false, false, 1, 4, Image::FORMAT_RGBA },
	{ "RGB8", false, false, 1, 3, Image::FORMAT_RGB },
	{ "BGR5A1", false, false, 1, 2, Image::FORMAT_RGBA },
	{ "BGR565", false, false, 1, 2, Image::FORMAT_RGB },
	{ "BGR10A2", false, false, 1, 4, Image::FORMAT_RGBA },
	{ "INDEXED", false, true, 1, 1, Image::FORMAT_INDEXED },
	{ "GRAYSCALE", false, false, 1, 1, Image::FORMAT_GRAYSCALE },
	{ "GRAYSCALE_ALPHA", false, false, 1, 2, Image::FORMAT_GRAYSCALE_ALPHA },
};

uint32_t dds_fourcc(const char *p_code) {
	return uint32_t(uint8_t(p_code[0])) | (uint32_t(uint8_t(p_code[1])) << 8) |
			(uint32_t(uint8_t(p_code[2])) << 16) | (uint32_t(uint8_t(p_code[3])) << 24);
}

// The layout named by the pixel-format words, tested in a fixed order; -1
// when none matches.
int dds_recognize(uint32_t p_fourcc, uint32_t p_flags, uint32_t p_bits, uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a) {
	if (p_flags & DDPF_FOURCC) {
		static const char *codes[] = { "DXT1", "DXT3", "DXT5", "ATI1", "ATI2" };
		for (int i = 0; i < 5; i++) {
			if (p_fourcc == dds_fourcc(codes[i]))
				return DDS_DXT1 + i;
		}
	}
	const bool rgb = p_flags & DDPF_RGB;
	const bool alpha = p_flags & DDPF_ALPHAPIXELS;
	if (rgb && alpha && p_bits == 32 && p_r == 0xff0000 && p_g == 0xff00 && p_b == 0xff && p_a == 0xff000000)
		return DDS_BGRA8;
	if (rgb && !alpha && p_bits == 24 && p_r == 0xff0000 && p_g == 0xff00 && p_b == 0xff)
		return DDS_BGR8;
	if (rgb && alpha && p_bits == 32 && p_r == 0xff && p_g == 0xff00 && p_b == 0xff0000 && p_a == 0xff000000)
		return DDS_RGBA8;
	if (rgb && !alpha && p_bits == 24 && p_r == 0xff && p_g == 0xff00 && p_b == 0xff0000)
		return DDS_RGB8;
	if (rgb && alpha && p_bits == 16 && p_r == 0x7c00 && p_g == 0x3e0 && p_b == 0x1f && p_a == 0x8000)
		return DDS_BGR5A1;
	if (rgb && alpha && p_bits == 32 && p_r == 0x3ff00000 && p_g == 0xffc00 && p_b == 0x3ff && p_a == 0xc0000000)
		return DDS_BGR10A2;
	if (rgb && !alpha && p_bits == 16 && p_r == 0xf800 && p_g == 0x7e0 && p_b == 0x1f)
		return DDS_BGR565;
	if (!alpha && p_bits == 8 && p_r == 0xff && p_g == 0xff && p_b == 0xff)
		return DDS_LUMINANCE;
	if (alpha && p_bits == 16 && p_r == 0xff && p_g == 0xff && p_b == 0xff && p_a == 0xff00)
		return DDS_LUMINANCE_ALPHA;
	if ((p_flags & DDPF_INDEXED) && p_bits == 8)
		return DDS_INDEXED;
	return -1;
}

// Converts the uncompressed layouts in place; p_pixels counts the pixels of
// all levels. The growing layouts run from the last pixel back so nothing is
// overwritten before it is read.
void dds_convert(int p_format, uint8_t *p_data, uint64_t p_pixels) {
	switch (p_format) {
		case DDS_BGRA8: {
			for (uint64_t i = 0; i < p_pixels; i++) {
				uint8_t t = p_data[i * 4];
				p_data[i * 4] = p_data[i * 4 + 2];
				p_data[i * 4 + 2] = t;
			}
		} break;
		case DDS_BGR8: {
			for (uint64_t i = 0; i < p_pixels; i++) {
				uint8_t t = p_data[i * 3];
				p_data[i * 3] = p_data[i * 3 + 2];
				p_data[i * 3 + 2] = t;
			}
		} break;
		case DDS_BGR5A1: {
			for (uint64_t i = p_pixels; i-- > 0;) {
				uint16_t v = uint16_t(p_data[i * 2] | (p_data[i * 2 + 1] << 8));
				p_data[i * 4 + 0] = uint8_t(((v >> 10) & 0x1f) << 3);
				p_data[i * 4 + 1] = uint8_t(((v >> 5) & 0x1f) << 3);
				p_data[i * 4 + 2] = uint8_t((v & 0x1f) << 3);
				p_data[i * 4 + 3] = (v & 0x8000) ? 255 : 0;
			}
		} break;
		case DDS_BGR565: {
			for (uint64_t i = p_pixels; i-- > 0;) {
				uint16_t v = uint16_t(p_data[i * 2] | (p_data[i * 2 + 1] << 8));
				p_data[i * 3 + 0] = uint8_t((v >> 11) << 3);
				p_data[i * 3 + 1] = uint8_t(((v >> 5) & 0x3f) << 2);
				p_data[i * 3 + 2] = uint8_t((v & 0x1f) << 3);
			}
		} break;
		case DDS_BGR10A2: {
			for (uint64_t i = p_pixels; i-- > 0;) {
				uint32_t v = uint32_t(p_data[i * 4]) | (uint32_t(p_data[i * 4 + 1]) << 8) |
						(uint32_t(p_data[i * 4 + 2]) << 16) | (uint32_t(p_data[i * 4 + 3]) << 24);
				uint8_t a = uint8_t((v >> 24) & 0xc0);
				p_data[i * 4 + 0] = uint8_t((v >> 22) & 0xff);
				p_data[i * 4 + 1] = uint8_t((v >> 12) & 0xff);
				p_data[i * 4 + 2] = uint8_t((v >> 2) & 0xff);
				p_data[i * 4 + 3] = a == 0xc0 ? 255 : a;
			}
		} break;
		default:
			break; // used as read
	}
}

// Closes the file on every way out of the loader.
struct DDSFileCloser {
	FileAccess *f;
	~DDSFileCloser() {
		if (f)
			memdelete(f);
	}
};

} // namespace

RES ResourceFormatDDS::load(const String &p_path, const String &p_original_path) {
	Error err = OK;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	DDSFileCloser closer{ f };
	// A missing file is reported like every other loader's failure.
	ERR_FAIL_COND_V(!f, RES());
	ERR_FAIL_COND_V(err!=OK, RES());

	uint32_t header[32];
	// Checked before any field is trusted: a short header reads as zeros.
	ERR_FAIL_COND_V(f->get_len() < DDS_HEADER_BYTES, RES());
	for (int i = 0; i < 32; i++)
		header[i] = f->get_32();

	const uint32_t magic = header[0];
	const uint32_t hsize = header[1];
	const uint32_t flags = header[2];
	const uint32_t height = header[3];
	const uint32_t width = header[4];
	const uint32_t pitch = header[5];
	uint32_t mipmaps = header[7];
	const uint32_t format_flags = header[20];
	const uint32_t format_fourcc = header[21];
	const uint32_t format_rgb_bits = header[22];
	const uint32_t format_red_mask = header[23];
	const uint32_t format_green_mask = header[24];
	const uint32_t format_blue_mask = header[25];
	const uint32_t format_alpha_mask = header[26];

	if (magic != DDS_MAGIC || hsize != 124 || !(flags & 0x1) || !(flags & 0x1000)) {
		ERR_FAIL_V(RES());
	}
	// Sizes are checked before they size anything: a 65536 by 65536 file
	// would otherwise wrap the 32-bit sums to nothing.
	ERR_FAIL_COND_V(width==0 || height==0 || width>Image::MAX_WIDTH || height>Image::MAX_HEIGHT, RES());

	// A count of 0 with the flag set names no level at all; the first one is
	// still there, so it is read alone.
	if (!(flags & DDSD_MIPMAPCOUNT) || mipmaps == 0)
		mipmaps = 1;
	ERR_FAIL_COND_V(mipmaps>DDS_MAX_LEVELS, RES());

	const int dds_format = dds_recognize(format_fourcc, format_flags, format_rgb_bits, format_red_mask, format_green_mask, format_blue_mask, format_alpha_mask);
	if (dds_format < 0) {
		printf("unrecognized fourcc %x format_flags: %x - rgbbits %i - red_mask %x green mask %x blue mask %x alpha mask %x\n",
				format_fourcc, format_flags, format_rgb_bits, format_red_mask, format_green_mask, format_blue_mask, format_alpha_mask);
		fflush(stdout);
		ERR_FAIL_V(RES());
	}
	const DDSFormatInfo &info = dds_format_info[dds_format];
	const uint64_t file_left = f->get_len() - DDS_HEADER_BYTES;

	DVector<uint8_t> src_data;
	Image::Format format = info.format;

	if (info.compressed) {
		uint32_t w = width;
		uint32_t h = height;
		const uint32_t size = ((MAX(info.divisor, w) / info.divisor) * MAX(info.divisor, h)) / info.divisor * info.block_size;
		ERR_FAIL_COND_V(size!=pitch, RES());
		ERR_FAIL_COND_V(!(flags&DDSD_LINEARSIZE), RES());

		uint64_t data_size = 0;
		for (uint32_t i = 0; i < mipmaps; i++) {
			data_size += uint64_t(((MAX(info.divisor, w) / info.divisor) * MAX(info.divisor, h)) / info.divisor * info.block_size);
			w = MAX(1u, w >> 1);
			h = MAX(1u, h >> 1);
		}
		// A short file is refused before its size is allocated.
		ERR_FAIL_COND_V(data_size>file_left, RES());
		src_data.resize(int(data_size));
		DVector<uint8_t>::Write wb = src_data.write();
		f->get_buffer(wb.ptr(), int(data_size));
	} else if (info.palette) {
		ERR_FAIL_COND_V(!(flags&DDSD_PITCH), RES());
		ERR_FAIL_COND_V(format_rgb_bits!=8, RES());
		const uint32_t size = pitch * height;
		ERR_FAIL_COND_V(size != width*height * info.block_size, RES());

		uint64_t index_size = uint64_t(size);
		uint32_t w = width;
		uint32_t h = height;
		for (uint32_t i = 1; i < mipmaps; i++) {
			w = MAX(1u, w >> 1);
			h = MAX(1u, h >> 1);
			index_size += uint64_t(w) * h;
		}
		ERR_FAIL_COND_V(index_size+DDS_PALETTE_BYTES>file_left, RES());

		uint8_t palette[DDS_PALETTE_BYTES];
		f->get_buffer(palette, DDS_PALETTE_BYTES);
		int colsize = 3;
		for (int i = 0; i < 256; i++) {
			if (palette[i * 4 + 3] != 255)
				colsize = 4;
		}
		src_data.resize(int(index_size + 256 * colsize));
		DVector<uint8_t>::Write wb = src_data.write();
		f->get_buffer(wb.ptr(), int(index_size));
		for (int i = 0; i < 256; i++) {
			uint8_t *dst = wb.ptr() + index_size + i * colsize;
			dst[0] = palette[i * 4 + 2];
			dst[1] = palette[i * 4 + 1];
			dst[2] = palette[i * 4 + 0];
			if (colsize == 4)
				dst[3] = palette[i * 4 + 3];
		}
		if (colsize == 4)
			format = Image::FORMAT_INDEXED_ALPHA;
	} else {
		uint64_t pixels = 0;
		uint32_t w = width;
		uint32_t h = height;
		for (uint32_t i = 0; i < mipmaps; i++) {
			pixels += uint64_t(w) * h;
			w = MAX(1u, w >> 1);
			h = MAX(1u, h >> 1);
		}
		const uint64_t size = pixels * info.block_size;
		uint64_t converted = size;
		if (dds_format == DDS_BGR565)
			converted = size * 3 / 2;
		else if (dds_format == DDS_BGR5A1)
			converted = size * 2;
		ERR_FAIL_COND_V(size>file_left, RES());
		src_data.resize(int(converted));
		DVector<uint8_t>::Write wb = src_data.write();
		f->get_buffer(wb.ptr(), int(size));
		dds_convert(dds_format, wb.ptr(), pixels);
	}

	Image img(int(width), int(height), int(mipmaps - 1), format, src_data);
	// The image judges the final size; an empty one is a failure, not a
	// texture without pixels.
	ERR_FAIL_COND_V(img.empty(), RES());
	return make_texture(img, 7);
}

ResourceFormatDDS::ResourceFormatDDS() :
		ResourceFormatTextureFile("dds") {
}
