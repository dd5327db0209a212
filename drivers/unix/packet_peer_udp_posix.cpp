/*************************************************************************/
/*  packet_peer_udp_posix.cpp                                            */
/*************************************************************************/
#include "drivers/unix/packet_peer_udp_posix.h"

#include "core/os/memory.h"

PacketPeerUDP *PacketPeerUDPPosix::_create() {
	return memnew(PacketPeerUDPPosix);
}

void PacketPeerUDPPosix::make_default() {
	PacketPeerUDP::_create = _create;
}
