/*************************************************************************/
/*  resource_loader.h                                                    */
/*************************************************************************/
#ifndef RESOURCE_LOADER_H
#define RESOURCE_LOADER_H

// The resource loader registry: the format loaders that turn files into
// resources, asked in the order they were added. The registry does not own
// them; whoever adds a loader deletes it at shut-down.

#include "core/resource.h"

// One file format's loader.
class ResourceFormatLoader {
public:
	virtual ~ResourceFormatLoader() {}
};

// Loads one resource step by step; never instanced by name.
class ResourceInteractiveLoader : public Reference {
	OBJ_TYPE(ResourceInteractiveLoader, Reference);

public:
	ResourceInteractiveLoader() {}
};

class ResourceLoader {
	enum {
		MAX_LOADERS = 64
	};

	static ResourceFormatLoader *loader[MAX_LOADERS]; // in the order added
	static int loader_count;

public:
	// Appends p_format_loader (not taken over); a full table reports and
	// ignores it.
	static void add_resource_format_loader(ResourceFormatLoader *p_format_loader);
};

#endif // RESOURCE_LOADER_H
