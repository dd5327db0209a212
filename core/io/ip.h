/*************************************************************************/
/*  ip.h                                                                 */
/*************************************************************************/
#ifndef VARLO_CORE_IO_IP_H
#define VARLO_CORE_IO_IP_H

// The host-name resolver. The platform installs a factory for its own
// resolver class at start-up (before the core types are registered); core
// registration then makes the one instance with create(), which becomes the
// singleton scripts reach as "IP".

#include "core/io/ip_address.h"
#include "core/object.h"

class IP : public Object {
	OBJ_TYPE(IP, Object);

	static IP *singleton;

protected:
	// The platform's factory; null until one is installed.
	static IP *(*_create)();

public:
	// The resolver made by create(), or null.
	static IP *get_singleton() { return singleton; }
	// A new resolver from the installed factory. Null (reported) when a
	// resolver exists already or no factory is installed.
	static IP *create();

	// Becomes the singleton.
	IP();
	// Clears the singleton when it is this resolver, so it never dangles.
	~IP();
};

#endif // VARLO_CORE_IO_IP_H
