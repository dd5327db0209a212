// Reads DirectDraw Surface files (".dds") into textures: block-compressed
// DXT1/3/5 and ATI1/2 data as it is, the common uncompressed colour layouts
// converted to RGB or RGBA byte order, luminance and 8-bit palette data.
// Only the first surface's levels are read; cube maps and volumes are not
// recognised.
#ifndef TEXTURE_LOADER_DDS_H
#define TEXTURE_LOADER_DDS_H

#include "core/image.h"
#include "core/io/resource_loader.h"

// The resource loader of ".dds" files.
class ResourceFormatDDS : public ResourceFormatLoader {
public:
	// Turns a loaded image into the texture resource the loader returns; the
	// scene layer installs one making an ImageTexture with the given flags
	// (the core drivers cannot name scene types themselves).
	typedef RES (*TextureMaker)(const Image &p_image, uint32_t p_flags);
	// The installed maker; null until the scene types are registered.
	static TextureMaker texture_maker;

	// The image of the file at p_path handed to texture_maker with flags 7;
	// null, after one report, when the file cannot be read or is malformed.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	// "dds".
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	// True for "Texture" and every type derived from it.
	virtual bool handles_type(const String &p_type) const override;
	// "ImageTexture" for a ".dds" path, else "".
	virtual String get_resource_type(const String &p_path) const override;
};

#endif // TEXTURE_LOADER_DDS_H
