/*************************************************************************/
/*  image_loader_webp.h                                                  */
/*************************************************************************/
#ifndef VARLO_DRIVERS_WEBP_IMAGE_LOADER_WEBP_H
#define VARLO_DRIVERS_WEBP_IMAGE_LOADER_WEBP_H

// WebP, the engine's lossy image format, over libwebp: the image file
// decoder for ".webp" files and the two Image hooks that pack an image into
// the lossy packed form and back. The packed form is the four bytes "WEBP"
// followed by a complete lossy WebP file (RIFF container), as the binary
// resource format stores images that ask for lossy compression.
//
// Decoded images are FORMAT_RGBA when the stream reports alpha, else
// FORMAT_RGB; no mipmaps.

#include "core/dvector.h"
#include "core/image.h"
#include "core/io/image_loader.h"

class ImageLoaderWEBP : public ImageFormatLoader {
public:
	// Decodes the open file into p_image (left as it was on failure) and
	// prints its width, height and alpha. The file stays open.
	Error load_image(Image *p_image, FileAccess *p_fileaccess) override;
	// "webp".
	void get_recognized_extensions(List<String> *p_extensions) const override;

	// Installs Image::lossy_packer and Image::lossy_unpacker.
	ImageLoaderWEBP();
};

// The lossy packer hook: "WEBP" and the encoded image at p_quality (0 to 1,
// clamped); empty bytes on failure.
DVector<uint8_t> _webp_lossy_pack(const Image &p_image, float p_quality);
// The lossy unpacker hook: the image of a packed form; empty on failure.
Image _webp_lossy_unpack(const DVector<uint8_t> &p_buffer);

// Creates one ImageLoaderWEBP (installing the hooks) and registers it with
// ImageLoader; later calls do nothing until unregister_webp_driver.
void register_webp_driver();
/// Takes the loader out of the registry and deletes it.
void unregister_webp_driver();

#endif // VARLO_DRIVERS_WEBP_IMAGE_LOADER_WEBP_H
