/*************************************************************************/
/*  stream_peer_tcp_posix.h                                              */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_STREAM_PEER_TCP_POSIX_H
#define VARLO_DRIVERS_UNIX_STREAM_PEER_TCP_POSIX_H

// The POSIX TCP connection.
// The platform's core initialization installs it with make_default, so
// that StreamPeerTCP::create() answers with one of these.

#include "core/io/stream_peer_tcp.h"

class StreamPeerTCPPosix : public StreamPeerTCP {
	OBJ_TYPE(StreamPeerTCPPosix, StreamPeerTCP);

	static StreamPeerTCP *_create();

public:
	// Makes this class the one StreamPeerTCP::create() builds.
	static void make_default();

	StreamPeerTCPPosix() {}
};

#endif // VARLO_DRIVERS_UNIX_STREAM_PEER_TCP_POSIX_H
