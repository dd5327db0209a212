/*************************************************************************/
/*  resource_loader.cpp                                                  */
/*************************************************************************/
#include "core/io/resource_loader.h"

ResourceFormatLoader *ResourceLoader::loader[ResourceLoader::MAX_LOADERS];
int ResourceLoader::loader_count = 0;

void ResourceLoader::add_resource_format_loader(ResourceFormatLoader *p_format_loader) {
	ERR_FAIL_COND(loader_count >= MAX_LOADERS);
	loader[loader_count++] = p_format_loader;
}
