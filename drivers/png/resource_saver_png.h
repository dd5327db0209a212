/*************************************************************************/
/*  resource_saver_png.h                                                 */
/*************************************************************************/
#ifndef RESOURCE_SAVER_PNG_H
#define RESOURCE_SAVER_PNG_H

// Writes images as PNG files, 8 bits per sample, in the colour type of the
// image's format (palette and intensity images as RGB or RGBA). Building
// one installs Image::save_png_func.

#include "core/image.h"
#include "core/io/resource_saver.h"

class ResourceSaverPNG : public ResourceFormatSaver {
public:
	// Writes p_img to the file at p_path. The image is converted in place
	// to the form that was written.
	static Error save_image(const String &p_path, Image &p_img);

	ResourceSaverPNG();
};

#endif // RESOURCE_SAVER_PNG_H
