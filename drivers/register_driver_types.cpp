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

static ImageLoaderPNG *image_loader_png = nullptr;
static ResourceSaverPNG *resource_saver_png = nullptr;
static ImageLoaderWEBP *image_loader_webp = nullptr;
static ImageLoaderJPG *image_loader_jpg = nullptr;

static ResourceFormatDDS *resource_loader_dds = nullptr;
static ResourceFormatPVR *resource_loader_pvr = nullptr;

template <class T>
static void _release_driver(T *&r_slot) {
	if (r_slot)
		memdelete(r_slot);
	r_slot = nullptr;
}

void register_core_driver_types() {
	// The constructors of the PNG loader and saver and of the WebP loader
	// install the Image hooks (decoding from memory, lossless and lossy
	// packing, saving PNG).
	image_loader_png = memnew(ImageLoaderPNG);
	ImageLoader::add_image_format_loader(image_loader_png);
	resource_saver_png = memnew(ResourceSaverPNG);
	ResourceSaver::add_resource_format_saver(resource_saver_png);
	image_loader_webp = memnew(ImageLoaderWEBP);
	ImageLoader::add_image_format_loader(image_loader_webp);
	image_loader_jpg = memnew(ImageLoaderJPG);
	ImageLoader::add_image_format_loader(image_loader_jpg);

	ObjectTypeDB::register_type<RegEx>();
}

void unregister_core_driver_types() {
	_release_driver(image_loader_png);
	_release_driver(resource_saver_png);
	_release_driver(image_loader_webp);
	_release_driver(image_loader_jpg);
}

// The sound stream loaders (Ogg Vorbis, Speex, Musepack), the TLS stream
// and the tracker-module player join these lists when they are built: the
// stream loaders first, the TLS start after the texture loaders and the
// tracker modules last.
void register_driver_types() {
	resource_loader_dds = memnew(ResourceFormatDDS);
	ResourceLoader::add_resource_format_loader(resource_loader_dds);
	resource_loader_pvr = memnew(ResourceFormatPVR);
	ResourceLoader::add_resource_format_loader(resource_loader_pvr);

	_register_etc1_compress_func();
}

void unregister_driver_types() {
	_release_driver(resource_loader_dds);
	_release_driver(resource_loader_pvr);
}
