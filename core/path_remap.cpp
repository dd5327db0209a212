/*************************************************************************/
/*  path_remap.cpp                                                       */
/*************************************************************************/
#include "core/path_remap.h"

PathRemap *PathRemap::singleton = nullptr;

PathRemap::PathRemap() {
	singleton = this;
}

PathRemap::~PathRemap() {
	if (singleton == this)
		singleton = nullptr;
}
