/*************************************************************************/
/*  stream_peer_tcp.cpp                                                  */
/*************************************************************************/
#include "core/io/stream_peer_tcp.h"

StreamPeerTCP *(*StreamPeerTCP::_create)() = nullptr;

StreamPeerTCP *StreamPeerTCP::create() {
	if (!_create)
		return nullptr;
	return _create();
}
