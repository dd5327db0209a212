/*************************************************************************/
/*  stream_peer_ssl.cpp                                                  */
/*************************************************************************/
#include "core/io/stream_peer_ssl.h"

StreamPeerSSL *(*StreamPeerSSL::_create)() = nullptr;

StreamPeerSSL *StreamPeerSSL::create() {
	if (!_create)
		return nullptr;
	return _create();
}
