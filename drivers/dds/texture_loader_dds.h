/*************************************************************************/
/*  texture_loader_dds.h                                                 */
/*************************************************************************/
// Reads DirectDraw Surface files (".dds") into textures: block-compressed
// DXT1/3/5 and ATI1/2 data as it is, the common uncompressed colour layouts
// converted to RGB or RGBA byte order, luminance and 8-bit palette data.
// Only the first surface's levels are read; cube maps and volumes are not
// recognised.
#ifndef VARLO_DRIVERS_DDS_TEXTURE_LOADER_DDS_H
#define VARLO_DRIVERS_DDS_TEXTURE_LOADER_DDS_H

#include "drivers/texture_file_loader.h"

// The resource loader of ".dds" files.
class ResourceFormatDDS : public ResourceFormatTextureFile {
public:
	// The image of the file at p_path handed to texture_maker with flags 7;
	// null, after one report, when the file cannot be read or is malformed.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;

	ResourceFormatDDS();
};

#endif // VARLO_DRIVERS_DDS_TEXTURE_LOADER_DDS_H
