/*************************************************************************/
/*  resource_saver_png.h                                                 */
/*************************************************************************/
#ifndef VARLO_DRIVERS_PNG_RESOURCE_SAVER_PNG_H
#define VARLO_DRIVERS_PNG_RESOURCE_SAVER_PNG_H

// Writes images as PNG files, 8 bits per sample, in the colour type of the
// image's format (palette and intensity images as RGB or RGBA). Building
// one installs Image::save_png_func.
//
// As a resource saver it writes an ImageTexture's image, and beside it a
// ".flags" file with the texture flags that differ from the project's image
// loader defaults, which the image resource loader reads back. The texture
// is reached through the object model (is_type, bound getters), so that
// this driver needs nothing from the scene library.

#include "core/image.h"
#include "core/io/resource_saver.h"

class ResourceSaverPNG : public ResourceFormatSaver {
public:
	// Writes p_img to the file at p_path. The image is converted in place
	// to the form that was written.
	static Error save_image(const String &p_path, Image &p_img);

	// The ".flags" text for texture flags p_flags: "filter", "gen_mipmaps"
	// and "repeat" lines where the flag differs from the "image_loader/"
	// setting (missing settings count as false), then "anisotropic" and
	// "tolinear" lines when those flags are set.
	static String make_flags_text(uint32_t p_flags);

	// Writes an ImageTexture as p_path and its ".flags" file; p_flags is
	// not used.
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	// True for a valid ImageTexture (or a type derived from it).
	bool recognize(const RES &p_resource) const override;
	// Adds "png" for an ImageTexture.
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;

	ResourceSaverPNG();
};

#endif // VARLO_DRIVERS_PNG_RESOURCE_SAVER_PNG_H
