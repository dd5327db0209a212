/*************************************************************************/
/*  image_loader_jpg.cpp                                                 */
/*************************************************************************/

#include "drivers/jpg/image_loader_jpg.h"

#include "core/dvector.h"
#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "drivers/jpg/jpeg_decoder.h"

#include <limits.h>

Error ImageLoaderJPG::load_image_from_buffer(Image *p_image, const uint8_t *p_data, int p_size) {
	JPEGDecoder *jdec = memnew(JPEGDecoder);
	ERR_FAIL_COND_V(!jdec, ERR_UNAVAILABLE);

	int ret = jdec->parse_header(p_data, p_size);
	if (ret != 0) {
		memdelete(jdec);
	}
	ERR_FAIL_COND_V(ret!=0, ERR_FILE_CORRUPT);

	int width, height;
	jdec->get_size(width, height);
	// The header's sizes are outside input: bound them before the pixels
	// are allocated (Image refuses them later anyway, after the allocation).
	const bool bad_size = width < 1 || height < 1 || width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT || int64_t(width) * height * 3 > INT_MAX;
	if (bad_size) {
		memdelete(jdec);
	}
	ERR_FAIL_COND_V(bad_size, ERR_FILE_CORRUPT);

	// The plane grows with the rows decoded, doubling from about a
	// megabyte: a header is free to claim a size its data cannot fill, and
	// the decode fails at the first row the data does not hold.
	const int stride = width * 3;
	const int band_rows = MAX(1, MIN(height, (1 << 20) / stride));
	DVector<uint8_t> data;
	int errdec = jdec->start_decode();
	int rows = 0;
	while (!errdec && rows < height) {
		const int capacity = MIN(height, MAX(band_rows, data.size() / stride * 2));
		const bool no_memory = data.resize(capacity * stride) != OK;
		if (no_memory) {
			memdelete(jdec);
		}
		ERR_FAIL_COND_V(no_memory, ERR_OUT_OF_MEMORY);
		DVector<uint8_t>::Write w = data.write();
		for (; rows < capacity && !errdec; rows++)
			errdec = jdec->read_row(w.ptr() + size_t(rows) * stride);
	}
	if (!errdec)
		errdec = jdec->finish_decode();
	memdelete(jdec);
	ERR_FAIL_COND_V(errdec, ERR_FILE_CORRUPT);

	Image result(width, height, 0, Image::FORMAT_RGB, data);
	ERR_FAIL_COND_V(result.empty(), ERR_FILE_CORRUPT);
	*p_image = result;
	return OK;
}

Error ImageLoaderJPG::load_image(Image *p_image, FileAccess *f) {
	uint64_t src_image_len = f->get_len();
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);
	// The whole file goes through one int-sized read.
	ERR_FAIL_COND_V(src_image_len > uint64_t(INT_MAX), ERR_FILE_CORRUPT);

	DVector<uint8_t> src_image;
	src_image.resize((int)src_image_len);
	ERR_FAIL_COND_V(src_image.size() != (int)src_image_len, ERR_OUT_OF_MEMORY);
	int read;
	{
		DVector<uint8_t>::Write w = src_image.write();
		read = f->get_buffer(w.ptr(), (int)src_image_len);
	}
	f->close();
	// Only the bytes that were read are handed to the decoder.
	ERR_FAIL_COND_V(read <= 0, ERR_FILE_CORRUPT);

	DVector<uint8_t>::Read r = src_image.read();
	return load_image_from_buffer(p_image, r.ptr(), read);
}

void ImageLoaderJPG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("jpg");
	p_extensions->push_back("jpeg");
}

static ImageLoaderJPG *registered_jpg_loader = nullptr;

void register_jpg_driver() {
	if (registered_jpg_loader)
		return;
	registered_jpg_loader = memnew(ImageLoaderJPG);
	ImageLoader::add_image_format_loader(registered_jpg_loader);
}

void unregister_jpg_driver() {
	if (!registered_jpg_loader)
		return;
	ImageLoader::remove_image_format_loader(registered_jpg_loader);
	memdelete(registered_jpg_loader);
	registered_jpg_loader = nullptr;
}
