// The rendering interface: every scene node, resource and script reaches the
// graphics driver only through this one singleton, naming each rendering
// object by an RID that a create call handed out and that free releases.
#ifndef VARLO_SERVERS_VISUAL_SERVER_H
#define VARLO_SERVERS_VISUAL_SERVER_H

#include "core/object.h"
#include "core/rid.h"

/// Abstract rendering server; the concrete server and the render-thread
/// wrapper implement it.
class VisualServer : public Object {
	OBJ_TYPE(VisualServer, Object);

	static VisualServer *singleton;

public:
	/// The current server object; null before any is constructed and after
	/// one is destroyed.
	static VisualServer *get_singleton() { return singleton; }

	VisualServer();
	virtual ~VisualServer();
};

#endif // VARLO_SERVERS_VISUAL_SERVER_H
