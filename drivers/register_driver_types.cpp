/*************************************************************************/
/*  register_driver_types.cpp                                            */
/*************************************************************************/
#include "drivers/register_driver_types.h"

#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "drivers/dds/texture_loader_dds.h"
#include "drivers/etc1/image_etc.h"
#include "drivers/jpg/image_loader_jpg.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"
#include "drivers/pvr/texture_loader_pvr.h"
#include "drivers/trex/regex.h"
#include "drivers/webp/image_loader_webp.h"

static ImageLoaderPNG *registered_png_loader = nullptr;
static ResourceSaverPNG *registered_png_saver = nullptr;
static ImageLoaderWEBP *registered_webp_loader = nullptr;
static ImageLoaderJPG *registered_jpg_loader = nullptr;

static ResourceFormatDDS *registered_dds_loader = nullptr;
static ResourceFormatPVR *registered_pvr_loader = nullptr;

template <class T>
static void _release_registered_driver(T *&r_slot) {
	if (r_slot)
		memdelete(r_slot);
	r_slot = nullptr;
}

void register_core_driver_types() {
	// The constructors of the PNG loader and saver and of the WebP loader
	// install the Image hooks (decoding from memory, lossless and lossy
	// packing, saving PNG).
	registered_png_loader = memnew(ImageLoaderPNG);
	ImageLoader::add_image_format_loader(registered_png_loader);
	registered_png_saver = memnew(ResourceSaverPNG);
	ResourceSaver::add_resource_format_saver(registered_png_saver);
	registered_webp_loader = memnew(ImageLoaderWEBP);
	ImageLoader::add_image_format_loader(registered_webp_loader);
	registered_jpg_loader = memnew(ImageLoaderJPG);
	ImageLoader::add_image_format_loader(registered_jpg_loader);

	ObjectTypeDB::register_type<RegEx>();
}

void unregister_core_driver_types() {
	_release_registered_driver(registered_png_loader);
	_release_registered_driver(registered_png_saver);
	_release_registered_driver(registered_webp_loader);
	_release_registered_driver(registered_jpg_loader);
}

// The sound stream loaders (Ogg Vorbis, Speex, Musepack), the TLS stream
// and the tracker-module player join these lists when they are built: the
// stream loaders first, the TLS start after the texture loaders and the
// tracker modules last.
void register_driver_types() {
	registered_dds_loader = memnew(ResourceFormatDDS);
	ResourceLoader::add_resource_format_loader(registered_dds_loader);
	registered_pvr_loader = memnew(ResourceFormatPVR);
	ResourceLoader::add_resource_format_loader(registered_pvr_loader);

	_register_etc1_compress_func();
}

void unregister_driver_types() {
	_release_registered_driver(registered_dds_loader);
	_release_registered_driver(registered_pvr_loader);
}
