/*************************************************************************/
/*  core_bind.cpp                                                        */
/*************************************************************************/
#include "core/bind/core_bind.h"

// A singleton is cleared only by its own object, so destroying an older
// instance leaves a newer one in place.

_ResourceLoader *_ResourceLoader::singleton = nullptr;

_ResourceLoader::_ResourceLoader() {
	singleton = this;
}

_ResourceLoader::~_ResourceLoader() {
	if (singleton == this)
		singleton = nullptr;
}

_ResourceSaver *_ResourceSaver::singleton = nullptr;

_ResourceSaver::_ResourceSaver() {
	singleton = this;
}

_ResourceSaver::~_ResourceSaver() {
	if (singleton == this)
		singleton = nullptr;
}

_OS *_OS::singleton = nullptr;

_OS::_OS() {
	singleton = this;
}

_OS::~_OS() {
	if (singleton == this)
		singleton = nullptr;
}

_Geometry *_Geometry::singleton = nullptr;

_Geometry::_Geometry() {
	singleton = this;
}

_Geometry::~_Geometry() {
	if (singleton == this)
		singleton = nullptr;
}
