/*************************************************************************/
/*  texture_loader_pvr.h                                                 */
/*************************************************************************/
// Reads PVR texture files (".pvr") into textures, keeping PVRTC, BC and ETC
// data compressed, and installs the software PVRTC decoder and the 4-bit
// PVRTC compressor as Image hooks.
#ifndef VARLO_DRIVERS_PVR_TEXTURE_LOADER_PVR_H
#define VARLO_DRIVERS_PVR_TEXTURE_LOADER_PVR_H

#include "drivers/texture_file_loader.h"

// The resource loader of ".pvr" files; making one installs the PVRTC hooks.
class ResourceFormatPVR : public ResourceFormatTextureFile {
public:
	// The file's image handed to texture_maker with flags 6, or 7 when it
	// has mipmaps; null, after one report, on any failure.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;

	// Installs the decoder and the compressor hooks of Image.
	ResourceFormatPVR();
};

#endif // VARLO_DRIVERS_PVR_TEXTURE_LOADER_PVR_H
