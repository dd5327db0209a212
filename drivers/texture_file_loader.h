/*************************************************************************/
/*  texture_file_loader.h                                                */
/*************************************************************************/
// What the loaders of texture files (".dds", ".pvr") share: one extension
// each, texture types only, and a hook that turns the image read into the
// texture resource returned. The core drivers cannot name scene types, so
// the scene layer installs the hook (making an ImageTexture).
#ifndef VARLO_DRIVERS_TEXTURE_FILE_LOADER_H
#define VARLO_DRIVERS_TEXTURE_FILE_LOADER_H

#include "core/image.h"
#include "core/io/resource_loader.h"

class ResourceFormatTextureFile : public ResourceFormatLoader {
	const char *extension;

public:
	// Turns a loaded image into the texture resource with the given flags.
	typedef RES (*TextureMaker)(const Image &p_image, uint32_t p_flags);
	// The installed maker; null until the scene types are registered.
	static TextureMaker texture_maker;

	// The loader's one extension.
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	// True for "Texture" and every type derived from it.
	virtual bool handles_type(const String &p_type) const override;
	// "ImageTexture" for a path with the loader's extension (any case), else "".
	virtual String get_resource_type(const String &p_path) const override;

protected:
	// texture_maker's resource for p_image; null, reported, when no maker
	// is installed.
	static RES make_texture(const Image &p_image, uint32_t p_flags);

	// p_extension is lower case and outlives the loader.
	explicit ResourceFormatTextureFile(const char *p_extension);
};

#endif // VARLO_DRIVERS_TEXTURE_FILE_LOADER_H
