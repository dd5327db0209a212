/*************************************************************************/
/*  tcp_server_posix.h                                                   */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_TCP_SERVER_POSIX_H
#define VARLO_DRIVERS_UNIX_TCP_SERVER_POSIX_H

// The POSIX listening TCP socket.
// The platform's core initialization installs it with make_default, so
// that TCP_Server::create() answers with one of these.

#include "core/io/tcp_server.h"

class TCPServerPosix : public TCP_Server {
	OBJ_TYPE(TCPServerPosix, TCP_Server);

	static TCP_Server *_create();

public:
	// Makes this class the one TCP_Server::create() builds.
	static void make_default();

	TCPServerPosix() {}
};

#endif // VARLO_DRIVERS_UNIX_TCP_SERVER_POSIX_H
