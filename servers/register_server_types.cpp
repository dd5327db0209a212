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
// The visual and 2D physics servers exist so far; the audio, 3D physics and
// positional sound servers join this list, in this order, when they are
// built: "AudioServer"/"AS" and "PhysicsServer"/"PS" before the 2D physics
// server, "SpatialSoundServer"/"SS" and "SpatialSound2DServer"/"SS2D" after
// it. A server that was not made (a test's partial engine) is not
// published: a name must never stand for nothing. The 2D physics query and
// state classes need no server and are registered in any case.

#include "servers/register_server_types.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"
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
	if (Physics2DServer::get_singleton()) {
		globals->add_singleton(Globals::Singleton("Physics2DServer", Physics2DServer::get_singleton()));
		globals->add_singleton(Globals::Singleton("PS2D", Physics2DServer::get_singleton()));
	}
}

void unregister_server_types() {
}
