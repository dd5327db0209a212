/*************************************************************************/
/*  stream_peer_tcp.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_IO_STREAM_PEER_TCP_H
#define VARLO_CORE_IO_STREAM_PEER_TCP_H

// A TCP connection. The platform installs the factory of its own
// implementation at start-up; without one, create() answers null.

#include "core/io/stream_peer.h"

class StreamPeerTCP : public StreamPeer {
	OBJ_TYPE(StreamPeerTCP, StreamPeer);

protected:
	// The platform's factory; null until one is installed.
	static StreamPeerTCP *(*_create)();

public:
	// A new peer from the installed factory, or null when there is none.
	static StreamPeerTCP *create();

	StreamPeerTCP() {}
};

#endif // VARLO_CORE_IO_STREAM_PEER_TCP_H
