/*************************************************************************/
/*  spatial_sound_2d_server.cpp                                          */
/*************************************************************************/
#include "servers/spatial_sound_2d_server.h"

#include "core/error_macros.h"

SpatialSound2DServer *SpatialSound2DServer::singleton = nullptr;

SpatialSound2DServer *SpatialSound2DServer::get_singleton() {
	return singleton;
}

SpatialSound2DServer::SpatialSound2DServer() {
	ERR_FAIL_COND(singleton!=__null);
	singleton = this;
}

SpatialSound2DServer::~SpatialSound2DServer() {
	// Callers that outlive the server (a World2D released after shut-down)
	// find no server rather than a freed one.
	if (singleton == this)
		singleton = nullptr;
}
