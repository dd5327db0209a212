/*************************************************************************/
/*  resource_format_binary.h                                             */
/*************************************************************************/
#ifndef RESOURCE_FORMAT_BINARY_H
#define RESOURCE_FORMAT_BINARY_H

// The loader and saver of the binary resource format.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class ResourceFormatLoaderBinary : public ResourceFormatLoader {
public:
	ResourceFormatLoaderBinary() {}
};

class ResourceFormatSaverBinary : public ResourceFormatSaver {
public:
	ResourceFormatSaverBinary() {}
};

#endif // RESOURCE_FORMAT_BINARY_H
