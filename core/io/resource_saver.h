/*************************************************************************/
/*  resource_saver.h                                                     */
/*************************************************************************/
#ifndef RESOURCE_SAVER_H
#define RESOURCE_SAVER_H

// The resource saver registry: the format savers that write resources to
// files, asked in the order they were added. The registry does not own them;
// whoever adds a saver deletes it at shut-down.

#include "core/resource.h"

// One file format's saver.
class ResourceFormatSaver {
public:
	virtual ~ResourceFormatSaver() {}
};

class ResourceSaver {
	enum {
		MAX_SAVERS = 64
	};

	static ResourceFormatSaver *saver[MAX_SAVERS]; // in the order added
	static int saver_count;

public:
	// Appends p_format_saver (not taken over); a full table reports and
	// ignores it.
	static void add_resource_format_saver(ResourceFormatSaver *p_format_saver);
};

#endif // RESOURCE_SAVER_H
