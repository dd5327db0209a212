/*************************************************************************/
/*  resource_format_image.h                                              */
/*************************************************************************/
// The resource loader that turns plain image files into ImageTexture
// resources and ".cube" text files into CubeMap resources.
//
// An image's flags come from an optional ".flags" text file beside it
// (ship.png -> ship.png.flags, lines key=value), falling back to the
// "image_loader/" project settings this loader defines. A ".cube" file names
// six images, one a line, relative to its own folder, in side order left,
// right, bottom, top, front, back.
#ifndef VARLO_SCENE_IO_RESOURCE_FORMAT_IMAGE_H
#define VARLO_SCENE_IO_RESOURCE_FORMAT_IMAGE_H

#include "core/io/resource_loader.h"

/// Loads image files as ImageTexture and ".cube" files as CubeMap.
class ResourceFormatLoaderImage : public ResourceFormatLoader {
	bool debug_load_times = false; // "debug/image_load_times", read once

	/// The CubeMap named by the ".cube" file at p_path; null on failure.
	RES _load_cube(const String &p_path);
	/// The texture flags for the image at p_path (".flags" file, settings).
	uint32_t _read_flags(const String &p_path);

public:
	/// A texture or cube map; null (after one error report) on failure.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	/// Every image decoder's extensions, then "cube".
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	/// True for Texture, CubeMap and classes derived from either.
	virtual bool handles_type(const String &p_type) const override;
	/// "CubeMap", "ImageTexture" or "" by the path's extension (any case).
	virtual String get_resource_type(const String &p_path) const override;

	/// Defines the loader's project settings and reads the debug one.
	ResourceFormatLoaderImage();
};

#endif // VARLO_SCENE_IO_RESOURCE_FORMAT_IMAGE_H
