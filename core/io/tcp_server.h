/*************************************************************************/
/*  tcp_server.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_IO_TCP_SERVER_H
#define VARLO_CORE_IO_TCP_SERVER_H

// A listening TCP socket. The platform installs the factory of its own
// implementation at start-up; without one, create() answers null.

#include "core/dvector.h"
#include "core/io/stream_peer_tcp.h"
#include "core/list.h"
#include "core/reference.h"

class TCP_Server : public Reference {
	OBJ_TYPE(TCP_Server, Reference);

	Error _listen(int p_port, const DVector<String> &p_accepted_hosts);

protected:
	// The platform's factory; null until one is installed.
	static TCP_Server *(*_create)();

	static void _bind_methods();

public:
	// A new server from the installed factory, or null when there is none.
	static TCP_Server *create();
	static Ref<TCP_Server> create_ref();

	// No list means any host may connect.
	virtual Error listen(uint16_t p_port, const List<String> *p_accepted_hosts = nullptr) = 0;
	virtual bool is_connection_available() const = 0;
	virtual Ref<StreamPeerTCP> take_connection() = 0;
	virtual void stop() = 0;

	TCP_Server() {}
};

#endif // VARLO_CORE_IO_TCP_SERVER_H
