/*************************************************************************/
/*  image_loader_jpg.h                                                   */
/*************************************************************************/
#ifndef VARLO_DRIVERS_JPG_IMAGE_LOADER_JPG_H
#define VARLO_DRIVERS_JPG_IMAGE_LOADER_JPG_H

// The image file decoder for JPEG ("jpg", "jpeg"). The whole file is read
// into memory and decoded into a FORMAT_RGB image, whatever the colour
// model of the file; no mipmaps. It installs no Image hook.
//
// Outside sizes are checked before they size anything: an image wider or
// taller than Image::MAX_WIDTH / MAX_HEIGHT is refused before its pixels
// are allocated, and a decode that fails or runs out of data is refused
// instead of handing back rows the decoder never wrote.

#include "core/image.h"
#include "core/io/image_loader.h"

class ImageLoaderJPG : public ImageFormatLoader {
public:
	// Decodes the open file (closed afterwards) into p_image; p_image is
	// left as it was unless OK is returned.
	Error load_image(Image *p_image, FileAccess *p_fileaccess) override;
	// "jpg", then "jpeg".
	void get_recognized_extensions(List<String> *p_extensions) const override;

	// The decode of load_image on bytes already in memory.
	static Error load_image_from_buffer(Image *p_image, const uint8_t *p_data, int p_size);
};

// Creates one ImageLoaderJPG and registers it with ImageLoader; later calls
// do nothing until unregister_jpg_driver.
void register_jpg_driver();
/// Takes the loader out of the registry and deletes it.
void unregister_jpg_driver();

#endif // VARLO_DRIVERS_JPG_IMAGE_LOADER_JPG_H
