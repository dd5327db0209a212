/*************************************************************************/
/*  stream_peer_ssl.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_IO_STREAM_PEER_SSL_H
#define VARLO_CORE_IO_STREAM_PEER_SSL_H

// A TLS connection over another stream peer. The TLS layer installs the
// factory of its implementation at start-up; without one, create() answers
// null instead of calling through an empty factory.

#include "core/io/stream_peer.h"

class StreamPeerSSL : public StreamPeer {
	OBJ_TYPE(StreamPeerSSL, StreamPeer);

protected:
	// The TLS layer's factory; null until one is installed.
	static StreamPeerSSL *(*_create)();

public:
	// A new peer from the installed factory, or null when there is none.
	static StreamPeerSSL *create();

	StreamPeerSSL() {}
};

#endif // VARLO_CORE_IO_STREAM_PEER_SSL_H
