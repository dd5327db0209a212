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

	int listen_sockfd;
	List<String> accepted_hosts; // empty: any host

	static TCP_Server *_create();

public:
	// Makes this class the one TCP_Server::create() builds.
	static void make_default();

	virtual Error listen(uint16_t p_port, const List<String> *p_accepted_hosts = nullptr) override;
	virtual bool is_connection_available() const override;
	virtual Ref<StreamPeerTCP> take_connection() override;
	virtual void stop() override;

	TCPServerPosix();
	~TCPServerPosix();
};

#endif // VARLO_DRIVERS_UNIX_TCP_SERVER_POSIX_H
