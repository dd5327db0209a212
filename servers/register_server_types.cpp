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
// The order is "VisualServer"/"VS", "AudioServer"/"AS",
// "PhysicsServer"/"PS", "Physics2DServer"/"PS2D", "SpatialSoundServer"/"SS"
// and "SpatialSound2DServer"/"SS2D". A server that was not made (a test's
// partial engine) is not published: a name must never stand for nothing.
// The physics query and state classes need no server and are registered
// whether or not one exists.

#include "servers/register_server_types.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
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

	ObjectTypeDB::register_virtual_type<PhysicsDirectBodyState>();
	ObjectTypeDB::register_virtual_type<PhysicsDirectSpaceState>();
	ObjectTypeDB::register_virtual_type<PhysicsShapeQueryResult>();
	ObjectTypeDB::register_type<PhysicsShapeQueryParameters>();

	Globals *globals = Globals::get_singleton();
	ERR_FAIL_COND(!globals);
	globals->add_singleton(Globals::Singleton("VisualServer", VisualServer::get_singleton()));
	globals->add_singleton(Globals::Singleton("VS", VisualServer::get_singleton()));
	// A program built without sound (tools, tests) has no audio server.
	if (AudioServer::get_singleton()) {
		globals->add_singleton(Globals::Singleton("AudioServer", AudioServer::get_singleton()));
		globals->add_singleton(Globals::Singleton("AS", AudioServer::get_singleton()));
	}
	// Without a platform (tests, tools) there is no 3D physics server.
	if (PhysicsServer::get_singleton()) {
		globals->add_singleton(Globals::Singleton("PhysicsServer", PhysicsServer::get_singleton()));
		globals->add_singleton(Globals::Singleton("PS", PhysicsServer::get_singleton()));
	}
	if (Physics2DServer::get_singleton()) {
		globals->add_singleton(Globals::Singleton("Physics2DServer", Physics2DServer::get_singleton()));
		globals->add_singleton(Globals::Singleton("PS2D", Physics2DServer::get_singleton()));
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
