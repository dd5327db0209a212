/*************************************************************************/
/*  png_write.cpp                                                        */
/*************************************************************************/
#include "drivers/png/png_write.h"

#include "core/os/memory.h"

bool _png_prepare_image(Image &p_image) {
	if (p_image.get_format() > Image::FORMAT_INDEXED_ALPHA)
		p_image.decompress();
	if (p_image.get_format() > Image::FORMAT_INDEXED_ALPHA)
		return false;
	switch (p_image.get_format()) {
		case Image::FORMAT_INTENSITY:
		case Image::FORMAT_INDEXED:
		case Image::FORMAT_INDEXED_ALPHA: {
			p_image.convert(p_image.detect_alpha() != Image::ALPHA_NONE ? Image::FORMAT_RGBA : Image::FORMAT_RGB);
		} break;
		default: {
		}
	}
	return true;
}

// Nothing is buffered on our side; this only keeps libpng from flushing the
// I/O pointer as a C stream.
static void _png_no_flush(png_structp p_png) {
}

bool _png_write_prepared(png_structp p_png, png_infop p_info, const Image &p_image, png_rw_ptr p_write_func, void *p_io) {
	int color = PNG_COLOR_TYPE_GRAY;
	int pixel_size = 1;
	switch (p_image.get_format()) {
		case Image::FORMAT_GRAYSCALE: {
			color = PNG_COLOR_TYPE_GRAY;
			pixel_size = 1;
		} break;
		case Image::FORMAT_GRAYSCALE_ALPHA: {
			color = PNG_COLOR_TYPE_GRAY_ALPHA;
			pixel_size = 2;
		} break;
		case Image::FORMAT_RGB: {
			color = PNG_COLOR_TYPE_RGB;
			pixel_size = 3;
		} break;
		case Image::FORMAT_RGBA: {
			color = PNG_COLOR_TYPE_RGB_ALPHA;
			pixel_size = 4;
		} break;
		default: {
			return false;
		}
	}

	const int width = p_image.get_width();
	const int height = p_image.get_height();
	// Held until the jump point is left, so a jump skips no destructor of
	// this frame's later objects; the pool keeps the locked block in place.
	DVector<uint8_t>::Read r = p_image.get_data().read();
	png_bytep *rows = (png_bytep *)Memory::alloc_static(sizeof(png_bytep) * MAX(height, 1));
	if (!rows)
		return false;
	for (int i = 0; i < height; i++)
		rows[i] = (png_bytep)r.ptr() + (size_t)i * width * pixel_size;

	if (setjmp(png_jmpbuf(p_png))) {
		Memory::free_static(rows);
		return false;
	}
	png_set_write_fn(p_png, p_io, p_write_func, _png_no_flush);
	png_set_IHDR(p_png, p_info, width, height, 8, color, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(p_png, p_info);
	png_write_image(p_png, rows);
	png_write_end(p_png, nullptr);
	Memory::free_static(rows);
	return true;
}
