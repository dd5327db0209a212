// Reads PVR texture files (".pvr") into textures, keeping PVRTC, BC and ETC
// data compressed, and installs the software PVRTC decoder and the 4-bit
// PVRTC compressor as Image hooks.
#ifndef TEXTURE_LOADER_PVR_H
#define TEXTURE_LOADER_PVR_H

#include "core/image.h"
#include "core/io/resource_loader.h"

// The resource loader of ".pvr" files; making one installs the PVRTC hooks.
class ResourceFormatPVR : public ResourceFormatLoader {
public:
	// Turns a loaded image into the texture resource the loader returns; the
	// scene layer installs one making an ImageTexture with the given flags.
	typedef RES (*TextureMaker)(const Image &p_image, uint32_t p_flags);
	// The installed maker; null until the scene types are registered.
	static TextureMaker texture_maker;

	// The file's image handed to texture_maker with flags 6, or 7 when it
	// has mipmaps; null, after one report, on any failure.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	// "pvr".
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	// True for "Texture" and every type derived from it.
	virtual bool handles_type(const String &p_type) const override;
	// "ImageTexture" for a ".pvr" path, else "".
	virtual String get_resource_type(const String &p_path) const override;

	// Installs the decoder and the compressor hooks of Image.
	ResourceFormatPVR();
};

#endif // TEXTURE_LOADER_PVR_H
