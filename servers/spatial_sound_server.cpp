/*************************************************************************/
/*  spatial_sound_server.cpp                                             */
/*************************************************************************/
#include "servers/spatial_sound_server.h"

#include "core/error_macros.h"

SpatialSoundServer *SpatialSoundServer::singleton = nullptr;

SpatialSoundServer *SpatialSoundServer::get_singleton() {
	return singleton;
}

SpatialSoundServer::SpatialSoundServer() {
	ERR_FAIL_COND(singleton!=__null);
	singleton = this;
}

SpatialSoundServer::~SpatialSoundServer() {
	// Callers that outlive the server (a World released after shut-down)
	// find no server rather than a freed one.
	if (singleton == this)
		singleton = nullptr;
}
