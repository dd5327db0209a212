/*************************************************************************/
/*  path_remap.h                                                         */
/*************************************************************************/
#ifndef PATH_REMAP_H
#define PATH_REMAP_H

// The resource path remapping service (one instance, reached by scripts as
// the singleton "PathRemap").

#include "core/object.h"

class PathRemap : public Object {
	OBJ_TYPE(PathRemap, Object);

	static PathRemap *singleton;

public:
	// The service, or null while none exists.
	static PathRemap *get_singleton() { return singleton; }

	PathRemap();
	~PathRemap();
};

#endif // PATH_REMAP_H
