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
// The visual server and the 3D physics server exist so far; the others
// join this list, in this order, when they are built: "AudioServer"/"AS"
// before "PhysicsServer"/"PS", then "Physics2DServer"/"PS2D",
// "SpatialSound2DServer"/"SS2D". The physics query and state classes need no
// server and are registered whether or not one exists.

#include "servers/register_server_types.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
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
	// Without a platform (tests, tools) there is no 3D physics server.
	if (PhysicsServer::get_singleton()) {
		globals->add_singleton(Globals::Singleton("PhysicsServer", PhysicsServer::get_singleton()));
		globals->add_singleton(Globals::Singleton("PS", PhysicsServer::get_singleton()));
	}
}

void unregister_server_types() {
}
