/*************************************************************************/
/*  stream_peer_tcp_posix.cpp                                            */
/*************************************************************************/
#include "drivers/unix/stream_peer_tcp_posix.h"

#include "core/os/memory.h"

StreamPeerTCP *StreamPeerTCPPosix::_create() {
	return memnew(StreamPeerTCPPosix);
}

void StreamPeerTCPPosix::make_default() {
	StreamPeerTCP::_create = _create;
}
