/*************************************************************************/
/*  register_driver_types.cpp                                            */
/*************************************************************************/
#include "drivers/register_driver_types.h"

#include "core/io/resource_loader.h"
#include "core/os/memory.h"
#include "drivers/dds/texture_loader_dds.h"
#include "drivers/etc1/image_etc.h"
#include "drivers/jpg/image_loader_jpg.h"
#include "drivers/png/register_png_driver.h"
#include "drivers/pvr/texture_loader_pvr.h"
#include "drivers/webp/image_loader_webp.h"

namespace {

ResourceFormatDDS *register_driver_dds_loader = nullptr;
ResourceFormatPVR *register_driver_pvr_loader = nullptr;

} // namespace

void register_driver_types() {
	register_png_driver();
	register_jpg_driver();
	register_webp_driver();
	if (!register_driver_dds_loader) {
		register_driver_dds_loader = memnew(ResourceFormatDDS);
		ResourceLoader::add_resource_format_loader(register_driver_dds_loader);
	}
	if (!register_driver_pvr_loader) {
		// Its constructor installs the PVRTC hooks of Image.
		register_driver_pvr_loader = memnew(ResourceFormatPVR);
		ResourceLoader::add_resource_format_loader(register_driver_pvr_loader);
	}
	_register_etc1_compress_func();
}

void unregister_driver_types() {
	// Out of the registry before deleted: the registry would otherwise keep
	// asking a deleted loader.
	if (register_driver_dds_loader) {
		ResourceLoader::remove_resource_format_loader(register_driver_dds_loader);
		memdelete(register_driver_dds_loader);
		register_driver_dds_loader = nullptr;
	}
	if (register_driver_pvr_loader) {
		ResourceLoader::remove_resource_format_loader(register_driver_pvr_loader);
		memdelete(register_driver_pvr_loader);
		register_driver_pvr_loader = nullptr;
	}
}
