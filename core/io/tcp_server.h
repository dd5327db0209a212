/*************************************************************************/
/*  tcp_server.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_IO_TCP_SERVER_H
#define VARLO_CORE_IO_TCP_SERVER_H

// A listening TCP socket. The platform installs the factory of its own
// implementation at start-up; without one, create() answers null.

#include "core/reference.h"

class TCP_Server : public Reference {
	OBJ_TYPE(TCP_Server, Reference);

protected:
	// The platform's factory; null until one is installed.
	static TCP_Server *(*_create)();

public:
	// A new server from the installed factory, or null when there is none.
	static TCP_Server *create();

	TCP_Server() {}
};

#endif // VARLO_CORE_IO_TCP_SERVER_H
