/*************************************************************************/
/*  visual_server.cpp                                                    */
/*************************************************************************/
// The parts of VisualServer that every implementation shares: the
// singleton, the optional factory and the mipmap policy. The built-in
// resources and script adapters are in visual_server_builtin.cpp, the script
// binding in visual_server_bind.cpp.
//
// VS_OPS_BY_HAND: the bodies of the built-in routines (VS_BUILTIN) of servers/visual_server_ops.h.
#include "servers/visual_server.h"

#include "core/error_macros.h"
#include "core/globals.h"

VisualServer *VisualServer::singleton = nullptr;
VisualServer *(*VisualServer::create_func)() = nullptr;

VisualServer *VisualServer::create() {
	// The platform constructs its servers directly; this path exists for a
	// platform that prefers a factory, and must never make a second server.
	ERR_FAIL_COND_V(singleton, __null);
	if (create_func)
		return create_func();
	return nullptr;
}

void VisualServer::set_mipmap_policy(MipMapPolicy p_policy) {
	mm_policy = p_policy;
}

VisualServer::MipMapPolicy VisualServer::get_mipmap_policy() {
	return (MipMapPolicy)mm_policy;
}

VisualServer::VisualServer() {
	// The last server constructed wins: the platform builds the concrete
	// server first and the render-thread wrapper second, and callers must
	// reach the wrapper.
	singleton = this;
	// Without a settings store (tools and tests that build a server alone)
	// the default holds; asking would only print a report.
	mm_policy = MIPMAPS_ENABLED;
	if (Globals::get_singleton())
		mm_policy = GLOBAL_DEF("render/mipmap_policy", 0);
	if (mm_policy < MIPMAPS_ENABLED || mm_policy > MIPMAPS_DISABLED)
		mm_policy = MIPMAPS_ENABLED;
}

VisualServer::~VisualServer() {
	// Whichever server goes, no caller may keep reaching a half-destroyed
	// pair: the wrapper deletes the server it wraps inside its own destructor.
	singleton = nullptr;
}
