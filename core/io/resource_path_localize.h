/*************************************************************************/
/*  resource_path_localize.h                                             */
/*************************************************************************/
#ifndef VARLO_CORE_IO_RESOURCE_PATH_LOCALIZE_H
#define VARLO_CORE_IO_RESOURCE_PATH_LOCALIZE_H

// Private to the resource registries, the formats and their script-facing
// faces: the project's "res://" form of a path.

#include "core/globals.h"

// Globals::localize_path(p_path), or p_path while there is no store (early
// start-up, late shut-down).
inline String resource_localize_path(const String &p_path) {
	Globals *globals = Globals::get_singleton();
	return globals ? globals->localize_path(p_path) : p_path;
}

#endif // VARLO_CORE_IO_RESOURCE_PATH_LOCALIZE_H
