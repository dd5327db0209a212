/*************************************************************************/
/*  register_server_types.cpp                                            */
/*************************************************************************/
// The servers' script-visible names.
//
// The objects published are the singletons at the moment of the call (for
// the visual server, the render-thread wrapper when there is one), so every
// server must exist by then and must not be replaced afterwards. The server
// classes register their own types when their first instance is made.
//
// Only the visual server exists so far; the audio, physics and positional
// sound servers join this list, in this order after it, when they are built:
// "AudioServer"/"AS", "PhysicsServer"/"PS", "Physics2DServer"/"PS2D",
// "SpatialSoundServer"/"SS", "SpatialSound2DServer"/"SS2D". The 2D physics
// query and state classes need no server and are registered already.

#include "servers/register_server_types.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"
#include "servers/spatial_sound_2d_server.h"
#include "servers/spatial_sound_server.h"
#include "servers/visual_server.h"

void register_server_types() {
	// The 2D physics query and state classes need no server; scripts make
	// only the query parameters themselves.
	ObjectTypeDB::register_virtual_type<Physics2DDirectBodyState>();
	ObjectTypeDB::register_virtual_type<Physics2DDirectSpaceState>();
	ObjectTypeDB::register_virtual_type<Physics2DShapeQueryResult>();
	ObjectTypeDB::register_virtual_type<Physics2DTestMotionResult>();
	ObjectTypeDB::register_type<Physics2DShapeQueryParameters>();

	Globals *globals = Globals::get_singleton();
	ERR_FAIL_COND(!globals);
	globals->add_singleton(Globals::Singleton("VisualServer", VisualServer::get_singleton()));
	globals->add_singleton(Globals::Singleton("VS", VisualServer::get_singleton()));
	// A program built without sound (tools, tests) has no audio server.
	if (AudioServer::get_singleton()) {
		globals->add_singleton(Globals::Singleton("AudioServer", AudioServer::get_singleton()));
		globals->add_singleton(Globals::Singleton("AS", AudioServer::get_singleton()));
	}
	if (SpatialSoundServer::get_singleton()) {
		globals->add_singleton(Globals::Singleton("SpatialSoundServer", SpatialSoundServer::get_singleton()));
		globals->add_singleton(Globals::Singleton("SS", SpatialSoundServer::get_singleton()));
	}
	if (SpatialSound2DServer::get_singleton()) {
		globals->add_singleton(Globals::Singleton("SpatialSound2DServer", SpatialSound2DServer::get_singleton()));
		globals->add_singleton(Globals::Singleton("SS2D", SpatialSound2DServer::get_singleton()));
	}
}

void unregister_server_types() {
}
