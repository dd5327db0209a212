/*************************************************************************/
/*  image_loader_png.cpp                                                 */
/*************************************************************************/
#include "drivers/png/image_loader_png.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "drivers/png/png_write.h"

#include <string.h>

// ---- libpng callbacks --------------------------------------------------------
// libpng leaves through longjmp: these functions hold nothing that needs a
// destructor when they call png_error.

static void _png_error_function(png_structp p_png, png_const_charp p_message) {
	ERR_PRINT(p_message);
	png_longjmp(p_png, 1);
}

static void _png_warn_function(png_structp p_png, png_const_charp p_message) {
	ERR_PRINT(p_message);
}

namespace {

// The largest block libpng may ask for while it reads one stream: its own
// working state and rows (the width limit bounds them) plus a chunk's data,
// which the stream must hold. A request past it comes from a length the file
// claims but does not have: refusing it makes libpng fail the stream before
// it allocates and clears the claimed size.
struct PNGAllocBound {
	size_t largest = 0;
};

// A row of the widest image at 64 bits a pixel, and room for zlib's window
// and state and libpng's own structures.
const size_t PNG_WORKING_SET = (size_t)Image::MAX_WIDTH * 8 + 64 * 1024;

} // namespace

static png_voidp _png_malloc_fn(png_structp p_png, png_size_t p_size) {
	const PNGAllocBound *bound = (const PNGAllocBound *)png_get_mem_ptr(p_png);
	if (bound && p_size > bound->largest) {
		ERR_PRINT("PNG asks for more memory than its data can fill");
		return nullptr;
	}
	return Memory::alloc_static(p_size);
}

static void _png_free_fn(png_structp p_png, png_voidp p_ptr) {
	if (p_ptr)
		Memory::free_static(p_ptr);
}

// Reads from a FileAccess; a short read is a truncated file.
static void _read_png_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	FileAccess *f = (FileAccess *)png_get_io_ptr(p_png);
	if (p_length > (png_size_t)INT32_MAX || f->get_buffer((uint8_t *)p_data, (int)p_length) != (int)p_length)
		png_error(p_png, "PNG file ends before its data");
}

// Reads from a PNGReadStatus; asking for bytes past its size is a truncated
// stream.
static void user_read_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	PNGReadStatus *rstatus = (PNGReadStatus *)png_get_io_ptr(p_png);
	if (p_length > (png_size_t)(rstatus->size - rstatus->offset))
		png_error(p_png, "PNG data ends before its stream");
	memcpy(p_data, rstatus->image + rstatus->offset, p_length);
	rstatus->offset += (int32_t)p_length;
}

// ---- Decoding ----------------------------------------------------------------

namespace {

// What the decoding fills; it lives outside the frame that libpng jumps
// back to, so the jump skips no destructor.
struct PNGDecodeResult {
	DVector<uint8_t> data;
	// Holds data in place while libpng writes through the row pointers (the
	// pool may move unlocked blocks); released before the image is built.
	DVector<uint8_t>::Write lock;
	int width = 0;
	int height = 0;
	Image::Format format = Image::FORMAT_GRAYSCALE;
	png_bytep *rows = nullptr; // row pointers into data, freed by the caller
};

// deflate's largest expansion: 258 bytes out of 2 bits, 1032 to 1.
const uint64_t PNG_MAX_INFLATE_RATIO = 1032;

} // namespace

// Reads the header, checks it and reads the pixels into p_result. The only
// function here with a jump point.
static Error _png_decode(png_structp p_png, png_infop p_info, void *p_state, png_rw_ptr p_read_func, int64_t p_available, PNGDecodeResult *p_result) {
	if (setjmp(png_jmpbuf(p_png))) {
		ERR_PRINT("PNG Corrupted");
		return ERR_FILE_CORRUPT;
	}

	png_set_user_limits(p_png, Image::MAX_WIDTH, Image::MAX_HEIGHT);
	// Only the header, palette, transparency and pixels make the image:
	// every other chunk is skipped as it is read, never buffered, so no text
	// or profile is held or inflated (a kilobyte of zTXt inflates to a
	// megabyte, and a stream may carry a thousand of them).
	png_set_keep_unknown_chunks(p_png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
	png_set_read_fn(p_png, p_state, p_read_func);
	png_read_info(p_png, p_info);

	png_uint_32 width, height;
	int depth, color;
	png_get_IHDR(p_png, p_info, &width, &height, &depth, &color, nullptr, nullptr, nullptr);

	// The uncompressed size of the stream's pixels, rows' filter bytes left
	// out, cannot be more than the bytes left can inflate to.
	const uint64_t raw_bytes = ((uint64_t)width * png_get_channels(p_png, p_info) * depth + 7) / 8 * height;
	if (p_available < 0 || raw_bytes > (uint64_t)p_available * PNG_MAX_INFLATE_RATIO)
		png_error(p_png, "PNG image larger than its data");

	if (depth < 8)
		png_set_packing(p_png);
	else if (depth > 8)
		png_set_strip_16(p_png);
	png_set_interlace_handling(p_png);
	png_read_update_info(p_png, p_info);

	int pixel_size = 0;
	int palette_size = 0;
	Image::Format format = Image::FORMAT_GRAYSCALE;
	switch (color) {
		case PNG_COLOR_TYPE_GRAY: {
			format = Image::FORMAT_GRAYSCALE;
			pixel_size = 1;
		} break;
		case PNG_COLOR_TYPE_RGB: {
			format = Image::FORMAT_RGB;
			pixel_size = 3;
		} break;
		case PNG_COLOR_TYPE_PALETTE: {
			png_bytep trans = nullptr;
			int num_trans = 0;
			png_get_tRNS(p_png, p_info, &trans, &num_trans, nullptr);
			format = num_trans > 0 ? Image::FORMAT_INDEXED_ALPHA : Image::FORMAT_INDEXED;
			palette_size = num_trans > 0 ? 256 * 4 : 256 * 3;
			pixel_size = 1;
		} break;
		case PNG_COLOR_TYPE_GRAY_ALPHA: {
			format = Image::FORMAT_GRAYSCALE_ALPHA;
			pixel_size = 2;
		} break;
		case PNG_COLOR_TYPE_RGB_ALPHA: {
			format = Image::FORMAT_RGBA;
			pixel_size = 4;
		} break;
		default: {
			ERR_PRINT("INVALID PNG TYPE");
			return ERR_UNAVAILABLE;
		}
	}

	// The limits above keep this within 16384 * 16384 * 4 + 1024 bytes.
	const int row_bytes = (int)width * pixel_size;
	if (png_get_rowbytes(p_png, p_info) != (png_size_t)row_bytes)
		png_error(p_png, "PNG row size does not match its format");
	const int pixel_bytes = row_bytes * (int)height;
	if (p_result->data.resize(pixel_bytes + palette_size) != OK)
		png_error(p_png, "Out of Memory");
	p_result->rows = (png_bytep *)Memory::alloc_static(sizeof(png_bytep) * height);
	if (!p_result->rows)
		png_error(p_png, "Out of Memory");

	p_result->lock = p_result->data.write();
	uint8_t *dst = p_result->lock.ptr();
	memset(dst + pixel_bytes, 0, palette_size);
	for (png_uint_32 r = 0; r < height; r++)
		p_result->rows[r] = dst + r * row_bytes;
	png_read_image(p_png, p_result->rows);

	if (palette_size) {
		png_colorp palette = nullptr;
		int num_palette = 0;
		png_get_PLTE(p_png, p_info, &palette, &num_palette);
		png_bytep trans = nullptr;
		int num_trans = 0;
		png_get_tRNS(p_png, p_info, &trans, &num_trans, nullptr);
		const int entry = format == Image::FORMAT_INDEXED_ALPHA ? 4 : 3;

		uint8_t *pal = dst + pixel_bytes;
		for (int i = 0; i < num_palette && i < 256; i++) {
			pal[i * entry + 0] = palette[i].red;
			pal[i * entry + 1] = palette[i].green;
			pal[i * entry + 2] = palette[i].blue;
			if (entry == 4)
				pal[i * entry + 3] = 255;
		}
		for (int i = 0; entry == 4 && i < num_trans && i < 256; i++)
			pal[i * 4 + 3] = trans[i];
	}

	p_result->width = (int)width;
	p_result->height = (int)height;
	p_result->format = format;
	return OK;
}

Error ImageLoaderPNG::_load_image(void *p_state, png_rw_ptr p_read_func, int64_t p_available, Image *p_image) {
	PNGAllocBound bound;
	bound.largest = PNG_WORKING_SET + (size_t)MAX(p_available, (int64_t)0);
	png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, _png_error_function, _png_warn_function, &bound, _png_malloc_fn, _png_free_fn);
	ERR_FAIL_COND_V(!png, ERR_OUT_OF_MEMORY);

	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		ERR_PRINT("Out of Memory");
		return ERR_OUT_OF_MEMORY;
	}

	PNGDecodeResult result;
	Error err = _png_decode(png, info, p_state, p_read_func, p_available, &result);
	png_destroy_read_struct(&png, &info, nullptr);
	if (result.rows)
		Memory::free_static(result.rows);
	result.lock = DVector<uint8_t>::Write();
	if (err != OK)
		return err;

	p_image->create(result.width, result.height, 0, result.format, result.data);
	return OK;
}

Error ImageLoaderPNG::load_image(Image *p_image, FileAccess *p_fileaccess) {
	const uint64_t len = p_fileaccess->get_len();
	const uint64_t pos = p_fileaccess->get_pos();
	Error err = _load_image(p_fileaccess, _read_png_data, pos <= len ? (int64_t)(len - pos) : 0, p_image);
	p_fileaccess->close();
	return err;
}

void ImageLoaderPNG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("png");
}

// ---- Hooks -------------------------------------------------------------------

Image _load_mem_png(const uint8_t *p_png, int p_size) {
	PNGReadStatus prs;
	prs.image = p_png;
	prs.size = p_png ? MAX(p_size, 0) : 0;

	Image img;
	Error err = ImageLoaderPNG::_load_image(&prs, user_read_data, prs.size, &img);
	ERR_FAIL_COND_V(err, Image());
	return img;
}

Image _lossless_unpack_png(const DVector<uint8_t> &p_data) {
	const int len = p_data.size();
	DVector<uint8_t>::Read r = p_data.read();
	if (len < 4 || r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' ') {
		ERR_PRINT("Condition ' r[0]!='P' || r[1]!='N' || r[2]!='G' || r[3]!=' ' ' is true. returned: Image()");
		return Image();
	}
	return _load_mem_png(r.ptr() + 4, len - 4);
}

// Appends what libpng writes to the DVector given as the I/O pointer.
static void _png_pack_write_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	DVector<uint8_t> *out = (DVector<uint8_t> *)png_get_io_ptr(p_png);
	const int at = out->size();
	if (p_length > (png_size_t)(INT32_MAX - at) || out->resize(at + (int)p_length) != OK)
		png_error(p_png, "Out of Memory");
	memcpy(out->write().ptr() + at, p_data, p_length);
}

DVector<uint8_t> _lossless_pack_png(const Image &p_image) {
	Image img = p_image;
	if (!_png_prepare_image(img)) {
		ERR_PRINT("Condition ' img.get_format() > Image::FORMAT_INDEXED_ALPHA ' is true. returned: DVector<uint8_t>()");
		return DVector<uint8_t>();
	}

	png_structp png_ptr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	ERR_FAIL_COND_V(!png_ptr, DVector<uint8_t>());
	png_infop info_ptr = png_create_info_struct(png_ptr);
	if (!info_ptr) {
		png_destroy_write_struct(&png_ptr, nullptr);
		ERR_FAIL_COND_V(!info_ptr, DVector<uint8_t>());
	}

	DVector<uint8_t> out;
	const uint8_t prefix[4] = { 'P', 'N', 'G', ' ' };
	bool ok = out.resize(4) == OK;
	if (ok) {
		memcpy(out.write().ptr(), prefix, 4);
		ok = _png_write_prepared(png_ptr, info_ptr, img, _png_pack_write_data, &out);
	}
	png_destroy_write_struct(&png_ptr, &info_ptr);
	if (!ok)
		ERR_FAIL_V(DVector<uint8_t>());
	return out;
}

ImageLoaderPNG::ImageLoaderPNG() {
	Image::_png_mem_loader_func = _load_mem_png;
	Image::lossless_unpacker = _lossless_unpack_png;
	Image::lossless_packer = _lossless_pack_png;
}
