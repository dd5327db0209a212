/*************************************************************************/
/*  stream_peer.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_IO_STREAM_PEER_H
#define VARLO_CORE_IO_STREAM_PEER_H

// A byte stream to a remote peer; the base of the TCP and TLS peers.
// Registered as a class that cannot be instanced by name.

#include "core/reference.h"

class StreamPeer : public Reference {
	OBJ_TYPE(StreamPeer, Reference);

public:
	StreamPeer() {}
};

#endif // VARLO_CORE_IO_STREAM_PEER_H
