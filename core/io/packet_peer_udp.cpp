/*************************************************************************/
/*  packet_peer_udp.cpp                                                  */
/*************************************************************************/
#include "core/io/packet_peer_udp.h"

PacketPeerUDP *(*PacketPeerUDP::_create)() = nullptr;

PacketPeerUDP *PacketPeerUDP::create() {
	if (!_create)
		return nullptr;
	return _create();
}
