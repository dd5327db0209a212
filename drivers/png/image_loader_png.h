/*************************************************************************/
/*  image_loader_png.h                                                   */
/*************************************************************************/
#ifndef VARLO_DRIVERS_PNG_IMAGE_LOADER_PNG_H
#define VARLO_DRIVERS_PNG_IMAGE_LOADER_PNG_H

// PNG decoding on top of libpng: the ".png" image format loader, the
// in-memory decoder of the built-in images and the lossless packed form of
// images ("PNG " then a complete PNG file) that the binary resource format
// stores. Building one ImageLoaderPNG installs the three Image hooks.
//
// Every PNG decodes to 8 bits per sample: smaller depths are unpacked to one
// byte per sample without rescaling (a 1-bit grey image reads 0 and 1),
// 16-bit samples keep their high byte. Palette images keep their indices
// and carry the 256-entry palette after the pixels.
//
// The header's sizes come from outside: they are checked against the image
// size limits and against the bytes the stream still holds (deflate cannot
// expand data more than 1032 times) before anything is allocated for them.
// So are chunk lengths: only the chunks that make the image are read, the
// others are skipped unbuffered, and libpng gets no block larger than its
// working set plus the bytes the stream holds.

#include "core/dvector.h"
#include "core/image.h"
#include "core/io/image_loader.h"

#include <png.h>

// Where the in-memory reader stands in a PNG stream.
struct PNGReadStatus {
	int32_t offset = 0; // bytes consumed so far
	const uint8_t *image = nullptr; // first byte of the stream
	int32_t size = 0; // bytes of the stream; nothing past them is read
};

class ImageLoaderPNG : public ImageFormatLoader {
public:
	// Reads the open file into p_image and closes the file, whatever the
	// outcome.
	Error load_image(Image *p_image, FileAccess *p_fileaccess) override;
	// Adds "png".
	void get_recognized_extensions(List<String> *p_extensions) const override;

	// Decodes one PNG stream read through p_read_func with p_state as its
	// I/O pointer; p_available is the number of bytes the stream can still
	// deliver. p_image is only written on success.
	static Error _load_image(void *p_state, png_rw_ptr p_read_func, int64_t p_available, Image *p_image);

	// Installs the in-memory decoder and the lossless packer hooks.
	ImageLoaderPNG();
};

// The in-memory decoder hook: p_size bytes at p_png; an empty image on
// failure.
Image _load_mem_png(const uint8_t *p_png, int p_size);
// The lossless unpacker hook: "PNG " then a PNG stream; empty on failure.
Image _lossless_unpack_png(const DVector<uint8_t> &p_data);
// The lossless packer hook: "PNG " then an 8-bit PNG of the image; empty
// bytes on failure.
DVector<uint8_t> _lossless_pack_png(const Image &p_image);

#endif // VARLO_DRIVERS_PNG_IMAGE_LOADER_PNG_H
