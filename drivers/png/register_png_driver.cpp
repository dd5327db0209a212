/*************************************************************************/
/*  register_png_driver.cpp                                              */
/*************************************************************************/
#include "drivers/png/register_png_driver.h"

#include "core/os/memory.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"

// Creates one PNG image loader and one PNG resource saver, hands them to the engine's registries,
// and later takes them back and deletes them. These two pointers own the objects between the two
// calls, and the loader's pointer alone tells whether the driver is registered.
static ImageLoaderPNG *image_loader_png = nullptr;
static ResourceSaverPNG *resource_saver_png = nullptr;

void register_png_driver() {
	if (image_loader_png)
		return;
	image_loader_png = memnew(ImageLoaderPNG);
	ImageLoader::add_image_format_loader(image_loader_png);
	resource_saver_png = memnew(ResourceSaverPNG);
	ResourceSaver::add_resource_format_saver(resource_saver_png);
}

void unregister_png_driver() {
	if (!image_loader_png)
		return;
	// Each object leaves its registry before it is deleted, so the registry never holds a freed
	// pointer.
	ImageLoader::remove_image_format_loader(image_loader_png);
	memdelete(image_loader_png);
	image_loader_png = nullptr;
	ResourceSaver::remove_resource_format_saver(resource_saver_png);
	memdelete(resource_saver_png);
	resource_saver_png = nullptr;
}
