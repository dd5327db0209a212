/*************************************************************************/
/*  resource_saver_png.cpp                                               */
/*************************************************************************/
#include "drivers/png/resource_saver_png.h"

#include "core/os/file_access.h"
#include "drivers/png/png_write.h"

// Passes what libpng writes to the FileAccess given as the I/O pointer.
static void _write_png_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	FileAccess *f = (FileAccess *)png_get_io_ptr(p_png);
	f->store_buffer((const uint8_t *)p_data, (int)p_length);
}

Error ResourceSaverPNG::save_image(const String &p_path, Image &p_img) {
	if (!_png_prepare_image(p_img)) {
		ERR_PRINT("Condition ' p_img.get_format() > Image::FORMAT_INDEXED_ALPHA ' is true. returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}

	png_structp png_ptr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	ERR_FAIL_COND_V(!png_ptr, ERR_CANT_CREATE);
	png_infop info_ptr = png_create_info_struct(png_ptr);
	if (!info_ptr) {
		png_destroy_write_struct(&png_ptr, nullptr);
		ERR_FAIL_COND_V(!info_ptr, ERR_CANT_CREATE);
	}

	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (!f) {
		png_destroy_write_struct(&png_ptr, &info_ptr);
		ERR_FAIL_V(err);
	}

	const bool ok = _png_write_prepared(png_ptr, info_ptr, p_img, _write_png_data, f);
	png_destroy_write_struct(&png_ptr, &info_ptr);
	f->close();
	memdelete(f);
	if (!ok)
		ERR_FAIL_V(ERR_CANT_OPEN);
	return OK;
}

ResourceSaverPNG::ResourceSaverPNG() {
	Image::save_png_func = save_image;
}
