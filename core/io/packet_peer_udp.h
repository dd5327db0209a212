/*************************************************************************/
/*  packet_peer_udp.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_IO_PACKET_PEER_UDP_H
#define VARLO_CORE_IO_PACKET_PEER_UDP_H

// A UDP socket. The platform installs the factory of its own implementation
// at start-up; without one, create() answers null.

#include "core/io/packet_peer.h"

class PacketPeerUDP : public PacketPeer {
	OBJ_TYPE(PacketPeerUDP, PacketPeer);

protected:
	// The platform's factory; null until one is installed.
	static PacketPeerUDP *(*_create)();

public:
	// A new peer from the installed factory, or null when there is none.
	static PacketPeerUDP *create();

	PacketPeerUDP() {}
};

#endif // VARLO_CORE_IO_PACKET_PEER_UDP_H
